/*
 * Exercises the string values of the UI script runtime: how they convert to integers and booleans,
 * how they are cloned and destroyed, and how other cells turn into text. The fixture puts values
 * at fixed guest addresses, and two helpers build the two forms a string can take, one that refers
 * to a name key and one that owns its text. Some calls go through a routine's guest address and
 * others straight to the C++ function, so both ways in are covered. The last test moves on to the
 * script context, whose operand stack and text buffer supply the text of the top operand.
 */
#include <cstdint>
#include <limits>
#include <string>

#include "game/ui_runtime/script_string.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/value_text.h"
#include "game/ui_script/script_context.h"
#include "ui_script_fixture.h"

namespace {

using game::ScriptContext;

// The word in front of a value is part of its block, which is why SetUp claims from kString - 4.
// The 60 bytes claimed are 4 for that word, 28 up to the text, and 28 for the pool string at +28.
constexpr uint32_t kString = 0x40001004;  // 4 bytes into a "block"
constexpr uint32_t kScriptStringOther = 0x40001104;
constexpr uint32_t kScriptStringText = 0x40001200;
constexpr uint32_t kScriptStringRef = 0x40001300;
constexpr uint32_t kNode = 0x40001400;

class ScriptStrings : public vk8test::UiScriptTest {
 protected:
  void SetUp() override {
    UiScriptTest::SetUp();
    SetUpScript({"", "0x1F", "010", "2147483648", "letters"});
    Claim(kString - 4, 60);
    Claim(kScriptStringOther - 4, 60);
    Claim(kScriptStringText, 28);
    // Room for two references of 8 bytes; the last test uses the one at +0 for the operand stack
    // and the one at +8 for index arguments.
    Claim(kScriptStringRef, 16);
  }
  // A string value whose text is the name key of the text.
  uint32_t NamedString(uint32_t s, std::string_view text) {
    game::ConstructNameString(s, MakeKey(text));
    return s;
  }
  // The text at kScriptStringText is only a temporary and is tidied before the value is used. The
  // value must therefore hold its own copy by then, or the later reads of its text would fail.
  uint32_t OwningString(uint32_t s, std::string_view text) {
    NewString(kScriptStringText, text);
    game::ConstructScriptString(s, kScriptStringText);
    game::PoolStringTidy(kScriptStringText, 1, 0);
    return s;
  }
};

TEST_F(ScriptStrings, TextsConvertToIntegersAndBooleans) {
  struct Case {
    const char* text;
    int32_t integer;
    uint32_t boolean;
  };
  // The prefix picks the base: "0x1F" is 31 and "010" is octal 8. Texts out of range clamp, so
  // "2147483648" gives 2147483647. The boolean does not follow the integer: "letters" converts to
  // 0 and is still true, while the empty text is false.
  const Case cases[] = {
      {"0x1F", 31, 1}, {"010", 8, 1}, {"letters", 0, 1}, {"2147483648", std::numeric_limits<int32_t>::max(), 1},
      {"", 0, 0},      {"-2147483649", std::numeric_limits<int32_t>::min(), 1}, {" 42", 42, 1},
  };
  for (const Case& c : cases) {
    for (bool named : {true, false}) {
      // Texts with a space or a leading minus are not in the list given to SetUpScript, so they
      // take the owning form on both passes. The others are tried once as a name and once as owned
      // text, with the same results expected.
      if (named && std::string(c.text).find(' ') == std::string::npos && c.text[0] != '-') {
        NamedString(kString, c.text);
        // An index of -1 means there is no symbol, as the owning string in the next test shows.
        // Without this check a text dropped from SetUpScript would go unnoticed.
        ASSERT_NE(rex::Load<int32_t>(kString + 16), -1) << c.text << " is a symbol";
      } else {
        OwningString(kString, c.text);
      }
      EXPECT_EQ(game::ScriptStringText(kString), c.text);
      EXPECT_EQ(rex::CallGuest<int32_t>(game::kStringToIntegerAddress, kString), c.integer) << c.text;
      EXPECT_EQ(rex::CallGuest<uint32_t>(game::kStringToBooleanAddress, kString), c.boolean) << c.text;
      // The next pass builds a new value at the same address, so the old one has to give up its
      // text first.
      game::DestroyScriptString(kString);
    }
  }
}

TEST_F(ScriptStrings, ConstructionCopiesAndDestruction) {
  OwningString(kString, "a text of its own, long enough");
  auto s = rex::GuestRef<game::ScriptString>(kString);
  EXPECT_EQ(s->classTable, game::kScriptStringClassTable);
  EXPECT_EQ(s->ownsText, 1);
  EXPECT_EQ(s->name.symbolIndex, -1);
  const uint32_t clone = rex::CallGuest<uint32_t>(game::kStringCloneAddress, kString);
  EXPECT_EQ(rex::Load<uint32_t>(clone - 4), 60u);
  EXPECT_EQ(game::ScriptStringText(clone), "a text of its own, long enough");
  EXPECT_NE(game::StringData(clone + 28), game::StringData(kString + 28)) << "its own copy";
  NamedString(kScriptStringOther, "letters");
  const uint32_t named_clone = game::StringClone(kScriptStringOther);
  EXPECT_EQ(rex::Load<uint8_t>(named_clone + 8), 0);
  EXPECT_EQ(game::ScriptStringText(named_clone), "letters");
  // The deleting destructor: the text released, the block freed.
  const uint64_t free = game::PoolFreeBytes();
  rex::CallGuest<uint32_t>(game::kDeleteStringValueAddress, clone, uint32_t{1});
  EXPECT_GT(game::PoolFreeBytes(), free);
  // The destructor ends in the base class, which leaves the base's table in the first word, and
  // freeing the block does not overwrite that word.
  EXPECT_EQ(rex::Load<uint32_t>(clone), game::kScriptValueClass);
  EXPECT_EQ(rex::CallGuest<int32_t>(game::kStringKindAddress, kString), 7);
  EXPECT_EQ(rex::CallGuest<uint32_t>(game::kStringTypeNameAddress, kString), 0x8201107Cu);
  // Pool string equality.
  NewString(kScriptStringText, "abc");
  NewString(kScriptStringText + 0x40, "abc");
  Claim(kScriptStringText + 0x40, 28);
  EXPECT_EQ(rex::CallGuest<uint32_t>(game::kPoolStringEqualsAddress, kScriptStringText, kScriptStringText + 0x40), 1u);
  NewString(kScriptStringText + 0x40, "abd");
  EXPECT_EQ(game::PoolStringEquals(kScriptStringText, kScriptStringText + 0x40), 0u);
}

TEST_F(ScriptStrings, TheCellsFormatTheirValues) {
  struct Case {
    uint32_t value;
    const char* text;
  };
  // The numbers show how many digits are kept: 1234567 comes out whole, where six significant
  // digits would give 1.23457e+06, and 0.1 shows none of the error of its binary form.
  const Case cases[] = {
      {game::NewIntegerCell(-42), "-42"},  {game::NewNumberCell(2.5), "2.5"},
      {game::NewNumberCell(0.1), "0.1"},   {game::NewNumberCell(1234567.0), "1234567"},
      {game::NewNumberCell(-1e30), "-1e+30"}, {game::NewBooleanCell(1), "true"},
      {game::NewBooleanCell(0), "false"},
  };
  for (const Case& c : cases) {
    game::PoolStringTidy(kScriptStringText, 0, 0);
    rex::CallGuest<uint32_t>(game::ValueSlotThunkAddress(game::ValueSlot::ToScriptString), kScriptStringText, c.value);
    EXPECT_EQ(game::StringText(kScriptStringText), c.text);
    game::PoolStringTidy(kScriptStringText, 1, 0);
  }
}

TEST_F(ScriptStrings, TheTopOperandsTextAndIndexArguments) {
  const uint32_t stack = kContext + offsetof(ScriptContext, operandStack);
  EXPECT_EQ(rex::CallGuest<uint32_t>(game::kTopOperandTextAddress, kContext), game::kEmptyImageText);
  HoldIn(kScriptStringRef, game::NewIntegerCell(1234));
  PushBack(stack, kScriptStringRef);
  const uint32_t text = game::TopOperandText(kContext);
  EXPECT_EQ(rex::ReadGuestString(text), "1234");
  game::ReleaseSharedRef(kScriptStringRef);
  HoldIn(kScriptStringRef, game::NewBooleanCell(1));
  PushBack(stack, kScriptStringRef);
  // Both calls answer with the same address, so the second text replaces the first. A caller that
  // needs a text beyond the next call has to copy it.
  EXPECT_EQ(game::TopOperandText(kContext), text) << "the context's buffer";
  EXPECT_EQ(rex::ReadGuestString(text), "true");

  struct Case {
    uint32_t value;
    uint32_t display_object;
    int32_t index;
  };
  game::ReleaseSharedRef(kScriptStringRef);
  // Index arguments count from one and the result from zero: 1 gives 0, and 3.9 is cut to 3 and
  // gives 2. An argument of 0 gives -1, as does a text that is no number.
  const Case cases[] = {
      {game::NewIntegerCell(1), 0, 0},        {game::NewIntegerCell(0), 0, -1},
      {game::NewNumberCell(3.9), 0, 2},       {NamedString(kString, "letters"), 0, -1},
      {NamedString(kScriptStringOther, "letters"), kNode, -1},  // no path resolves in this build
  };
  for (const Case& c : cases) {
    HoldIn(kScriptStringRef + 8, c.value);
    EXPECT_EQ(rex::CallGuest<int32_t>(game::kResolveIndexArgumentAddress, kContext, c.display_object, kScriptStringRef + 8),
              c.index);
    game::ReleaseSharedRef(kScriptStringRef + 8);
  }
}

}  // namespace
