/*
 * Checks how key names become scancodes and virtual-key codes, and how named binds react to key
 * events. Binds live in a registry outside the fixture: a test registers actions that append to
 * fired_, sends events through Press and compares the order in which the actions ran. The
 * virtual-key test needs no binds and compares the conversions with one table.
 */
#include "rex/ui/key_binds.h"

#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "guest_test.h"
#include "rex/ui/virtual_keys.h"

namespace {

using rex::ui::KeyEvent;

class KeyBindsTest : public ::testing::Test {
 protected:
  // The actions capture the fixture, so their binds must be gone before it is destroyed. Only
  // names starting with "test_" are removed; a new test has to keep that prefix.
  void TearDown() override {
    for (auto& bind : rex::ui::ListBinds()) {
      if (bind.name.starts_with("test_")) rex::ui::UnregisterBind(bind.name);
    }
  }
  bool Press(SDL_Scancode key, bool pressed = true, bool repeat = false) {
    KeyEvent e(nullptr, nullptr, key, pressed, repeat);
    bool fired = rex::ui::ProcessKeyEvent(e);
    // The event's handled flag and the return value must agree: an event that fired no bind stays
    // unhandled for others.
    EXPECT_EQ(e.is_handled(), fired);
    return fired;
  }
  std::vector<std::string> fired_;
};

TEST_F(KeyBindsTest, KeyNamesFollowSdlPlusBacktick) {
  struct NameCase {
    std::string name;
    std::optional<int32_t> scancode;
  };
  // Names match without regard to case, and the grave key has two further names, the word and the
  // character itself. An unknown name gives nullopt, not SDL_SCANCODE_UNKNOWN.
  const NameCase cases[] = {
      {"F3", SDL_SCANCODE_F3},   {"f4", SDL_SCANCODE_F4},          {"Backtick", SDL_SCANCODE_GRAVE},
      {"BACKTICK", SDL_SCANCODE_GRAVE}, {"`", SDL_SCANCODE_GRAVE}, {"Escape", SDL_SCANCODE_ESCAPE},
      {"A", SDL_SCANCODE_A},     {"NoSuchKey", std::nullopt},      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(rex::ui::ScancodeFromKeyName(c.name), c.scancode) << c.name;
}

TEST_F(KeyBindsTest, ABindFiresOncePerPressOfItsKey) {
  ASSERT_TRUE(rex::ui::RegisterBind("test_one", "F3", "One", [&] { fired_.push_back("one"); }));
  // Two binds may share a key; one press runs both, in the order they were registered.
  ASSERT_TRUE(rex::ui::RegisterBind("test_two", "F3", "Two", [&] { fired_.push_back("two"); }));
  ASSERT_TRUE(rex::ui::RegisterBind("test_three", "Backtick", "Three", [&] { fired_.push_back("three"); }));
  EXPECT_TRUE(Press(SDL_SCANCODE_F3));
  EXPECT_FALSE(Press(SDL_SCANCODE_F3, true, true)) << "auto-repeat";
  EXPECT_FALSE(Press(SDL_SCANCODE_F3, false)) << "release";
  EXPECT_TRUE(Press(SDL_SCANCODE_GRAVE));
  EXPECT_FALSE(Press(SDL_SCANCODE_F4));
  EXPECT_EQ(fired_, (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(KeyBindsTest, BindsAreReplacedAndRemovedByName) {
  vk8test::LogCapture log;
  EXPECT_FALSE(rex::ui::RegisterBind("test_bad", "Hyper", "Bad", [] {}));
  EXPECT_TRUE(log.Contains("core|error|Bind test_bad: unknown key 'Hyper'"));
  ASSERT_TRUE(rex::ui::RegisterBind("test_bind", "F3", "Old", [&] { fired_.push_back("old"); }));
  // Registering a known name replaces the whole bind, key, description and action, so F3 does
  // nothing afterwards and "old" never appears in fired_.
  ASSERT_TRUE(rex::ui::RegisterBind("test_bind", "F4", "New", [&] { fired_.push_back("new"); }));
  EXPECT_FALSE(Press(SDL_SCANCODE_F3));
  EXPECT_TRUE(Press(SDL_SCANCODE_F4));
  auto binds = rex::ui::ListBinds();
  auto it = std::find_if(binds.begin(), binds.end(), [](auto& b) { return b.name == "test_bind"; });
  ASSERT_NE(it, binds.end());
  EXPECT_EQ(it->key, "F4");
  EXPECT_EQ(it->description, "New");
  // An action may remove binds, its own among them.
  ASSERT_TRUE(rex::ui::RegisterBind("test_bind", "F4", "Self", [&] {
    fired_.push_back("self");
    rex::ui::UnregisterBind("test_bind");
  }));
  // The bind is removed while its own action runs; this press still counts as handled, and the
  // next one finds no bind.
  EXPECT_TRUE(Press(SDL_SCANCODE_F4));
  EXPECT_FALSE(Press(SDL_SCANCODE_F4));
  // Removing a name that has no bind does nothing.
  rex::ui::UnregisterBind("test_unknown");
  EXPECT_EQ(fired_, (std::vector<std::string>{"new", "self"}));
}

// The key names of the settings' key bindings name Windows virtual-key
// codes; a key event carries the code of its key.
TEST(VirtualKeysTest, NamesCodesAndScancodesAgree) {
  struct Case {
    const char* name;
    uint16_t code;
    SDL_Scancode scancode;
  };
  // The rows take the ends of ranges where codes and scancodes run differently. Virtual keys go
  // from "0" at 48 to "9" at 57, and from F1 at 112 to F24 at 135 (112 + 23), but SDL places 0
  // after 9, on the keypad too, and leaves a gap between F12 and F13. One fixed offset per range
  // would fail here.
  const Case cases[] = {
      {"Backspace", 8, SDL_SCANCODE_BACKSPACE}, {"Tab", 9, SDL_SCANCODE_TAB},
      {"Return", 13, SDL_SCANCODE_RETURN},      {"Escape", 27, SDL_SCANCODE_ESCAPE},
      {"Space", 32, SDL_SCANCODE_SPACE},        {"PageUp", 33, SDL_SCANCODE_PAGEUP},
      {"Home", 36, SDL_SCANCODE_HOME},          {"Down", 40, SDL_SCANCODE_DOWN},
      {"Delete", 46, SDL_SCANCODE_DELETE},      {"0", 48, SDL_SCANCODE_0},
      {"9", 57, SDL_SCANCODE_9},                {"A", 65, SDL_SCANCODE_A},
      {"Y", 89, SDL_SCANCODE_Y},                {"Numpad0", 96, SDL_SCANCODE_KP_0},
      {"Numpad9", 105, SDL_SCANCODE_KP_9},      {"NumpadStar", 106, SDL_SCANCODE_KP_MULTIPLY},
      {"F1", 112, SDL_SCANCODE_F1},             {"F10", 121, SDL_SCANCODE_F10},
      {"F12", 123, SDL_SCANCODE_F12},           {"F13", 124, SDL_SCANCODE_F13},
      {"F24", 135, SDL_SCANCODE_F24},           {"Plus", 187, SDL_SCANCODE_EQUALS},
      {"Backtick", 192, SDL_SCANCODE_GRAVE},    {"Quote", 222, SDL_SCANCODE_APOSTROPHE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rex::ui::ParseVirtualKey(c.name), c.code) << c.name;
    EXPECT_EQ(rex::ui::ScancodeOfVirtualKey(c.code), c.scancode) << c.name;
    EXPECT_EQ(rex::ui::VirtualKeyOfScancode(c.scancode), c.code) << c.name;
    EXPECT_EQ(KeyEvent(nullptr, nullptr, c.scancode, true, false).virtual_key(), c.code) << c.name;
  }
  // Names are spelled exactly; other names match no key.
  for (const char* name : {"escape", "Esc", "F0", "F25", "F01", "a", "Numpad", "NumpadA", "", "Enter", "10"})
    EXPECT_EQ(rex::ui::ParseVirtualKey(name), std::nullopt) << name;
  // Two scancodes share code 13, so the way back from 13 gives the main Return key, as in the
  // table above.
  EXPECT_EQ(rex::ui::VirtualKeyOfScancode(SDL_SCANCODE_KP_ENTER), 13) << "the keypad's Enter is Return";
  // Code 0 stands for a key without a virtual-key code in this mapping.
  EXPECT_EQ(rex::ui::VirtualKeyOfScancode(SDL_SCANCODE_LSHIFT), 0);
  EXPECT_EQ(rex::ui::ScancodeOfVirtualKey(110), SDL_SCANCODE_UNKNOWN) << "the keypad's decimal key has no name";
}

}  // namespace
