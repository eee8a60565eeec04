// The default drawer's movie function calls (the built-in names switch the
// handle's direction source and busy word, other names reach the screen's
// listener) and the default sound hook's callbacks.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "game/draw2d/font_system.h"
#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_movie_player/movie_companions.h"
#include "game/ui_movie_player/movie_numbering.h"
#include "game/ui_movie_player/update_pass.h"
#include "guest_test.h"
#include "rex/ppc/guest_call.h"
#include "ui_movie_fixture.h"

namespace {

using vk8test::UiMovieBuilder;

// Copies a zero-terminated string out of guest memory, so the recorded text stays valid after the
// guest bytes change.
std::string Text(uint32_t address) { return reinterpret_cast<const char*>(game::GuestToHost(address)); }

class MovieCompanions : public vk8test::UiMovieTest {
 protected:
  static constexpr uint32_t kListener = 0x4D780000;  // {class table}, its 23 slots at +0x10

  void SetUp() override {
    UiMovieTest::SetUp();
    // The listener is 16 bytes, of which the first word points to the class table right behind it,
    // followed by 23 slots of 4 bytes. Slot 22, the last, receives function calls.
    Claim(kListener, 0x10 + 4 * 23);
    WriteBE<uint32_t>(kListener, kListener + 0x10);
    WriteBE<uint32_t>(kListener + 0x10 + 4 * 22, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      // Each call is kept as the name and a 1 or 0 telling whether the target in r5 is the root,
      // as in "go 1".
      heard_.push_back(Text(ctx.r4.u32) + " " + std::to_string(ctx.r5.u32 == Root()));
    }));
    game::UiHandleAt(kHandle)->listener = kListener;
    UiMovieBuilder b;
    // A function is called by its position in this table, so Index must list the same names in the
    // same order.
    b.Names(game::kFunctionNames, {"busy", "go", "pad_off", "pad_on"});
    b.Names(game::kSoundNames, {"ding"});
    const uint32_t root = b.Sprite(1);
    b.Frame(root, {});
    b.Root(root);
    ASSERT_EQ(Instantiate(PlaceMovie(b)), 1u);
  }
  void Call(const std::string& name) {
    game::SendHostCommand(Player(), uint32_t(Index(name)), Root(), 0);
  }
  int32_t Index(const std::string& name) const {
    const char* names[] = {"busy", "go", "pad_off", "pad_on"};
    for (int32_t i = 0; i < 4; ++i) {
      if (name == names[i]) return i;
    }
    // 99 lies past the four names, which lets a test send a call that has no name.
    return 99;
  }
  // Finds a character's record in the loaded movie: the word at +4 of its entry is an offset from
  // the resource. The resource is read from the handle, so call this only after the movie built by
  // b has been instantiated.
  uint32_t PlaceOf(const UiMovieBuilder& b, uint32_t character) const {
    const uint32_t resource = game::UiHandleAt(kHandle)->resource;
    return resource + ReadBE<uint32_t>(resource + b.CharacterEntryOffset(character) + 4);
  }
  std::vector<std::string> heard_;
};

TEST_F(MovieCompanions, BuiltInFunctionsSwitchTheHandleAndOthersReachTheListener) {
  auto h = game::UiHandleAt(kHandle);
  // Starting at 1 makes the switch to 0 by "pad_off" visible.
  h->directionSource = 1;
  Call("pad_off");
  EXPECT_EQ(h->directionSource, 0);
  Call("pad_on");
  EXPECT_EQ(h->directionSource, 1);
  EXPECT_EQ(h->busy, 0u);
  Call("busy");
  EXPECT_EQ(h->busy, 1u);
  EXPECT_TRUE(heard_.empty());
  Call("go");
  EXPECT_EQ(heard_, (std::vector<std::string>{"go 1"})) << "the name, and the target unchanged";
  Call("nothing");  // an index past the movie's function names
  EXPECT_EQ(heard_.size(), 1u);
  // Without the handle's addresses the built-in names go to the listener.
  auto d = game::GuestRef<game::MovieDrawer>(game::PlayerAt(Player())->drawer);
  // The drawer reaches the handle's busy word through this address. With it zero, "busy" is no
  // longer handled as built in and is passed on like "go".
  d->busyWord = 0;
  Call("busy");
  EXPECT_EQ(heard_.back(), "busy 1");
}

TEST_F(MovieCompanions, SoundsReachTheCallbacksWithTheirNameFirst) {
  const uint32_t hook = game::PlayerAt(Player())->soundHook;
  std::vector<std::string> calls;
  auto s = game::GuestRef<game::MovieSoundHook>(hook);
  Claim(0x4D781000, 8);
  rex::WriteGuestString(0x4D781000, "ding");
  // Slot 2 starts a sound and slot 3 stops it. Both are first called with no callback set, which
  // must do nothing.
  rex::CallGuest(game::VirtualRoutine(hook, 2), hook, uint32_t(0x4D781000), uint32_t(1), 0.5f);
  rex::CallGuest(game::VirtualRoutine(hook, 3), hook, uint32_t(0x4D781000));
  EXPECT_TRUE(calls.empty()) << "no callbacks: nothing";
  // The callback does not get the hook object, so the arguments move down one register: the name
  // arrives in r3 and the integer in r4, with the volume-like float still in f1.
  s->startCallback = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    calls.push_back("start " + Text(ctx.r3.u32) + " " + std::to_string(ctx.r4.u32) + " " + std::to_string(ctx.f1.f64));
  });
  s->stopCallback = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) { calls.push_back("stop " + Text(ctx.r3.u32)); });
  rex::CallGuest(game::VirtualRoutine(hook, 2), hook, uint32_t(0x4D781000), uint32_t(1), 0.5f);
  rex::CallGuest(game::VirtualRoutine(hook, 3), hook, uint32_t(0x4D781000));
  EXPECT_EQ(calls, (std::vector<std::string>{"start ding 1 " + std::to_string(0.5), "stop ding"}));
}

TEST_F(MovieCompanions, TextNumbersAndSizeCodesComeFromTheRecord) {
  constexpr uint32_t kName = 0x4D782000;
  Claim(kName, 0x40);
  struct Case {
    const char* name;
    int32_t number;
  };
  // The number follows a four-character prefix. Names with nothing after it, or shorter than it,
  // give 0; leading spaces and a minus sign are accepted, parsing stops at the first other
  // character, and a number too large is held at 2147483647.
  const Case cases[] = {{"txt_12", 12}, {"abcd", 0}, {"ab", 0}, {"lbl_  -7x", -7}, {"num_99999999999", 2147483647}};
  for (const Case& c : cases) {
    rex::WriteGuestString(kName, c.name);
    EXPECT_EQ(game::TextNumberOfName(kName), c.number) << c.name;
  }
  // Sizes are in twentieths, and the code holds the decimal digits in hex places: 240 / 20 = 12
  // becomes 0x012. For 1234 the hundreds are 12, which fills the third place as C and gives 0xC34.
  EXPECT_EQ(game::TextSizeCode(240), 0x012u) << "12";
  EXPECT_EQ(game::TextSizeCode(20 * 345), 0x345u);
  EXPECT_EQ(game::TextSizeCode(20 * 1234), 0xC34u) << "the hundreds are not one digit";
}

// A text record offered to the listener (slot 21), then drawn as a run by
// the renderer (slot 9) unless the listener took it.
TEST_F(MovieCompanions, ATextRecordGoesToTheListenerThenToTheRenderer) {
  UiMovieBuilder b;
  b.Names(game::kTextFieldNames, {"txt_12"});
  const uint32_t root = b.Sprite(1);
  std::vector<uint8_t> record(32, 0);
  // Record fields are big-endian: 0x01 and 0x2C make 256 + 44 = 300. The four colour bytes later
  // read as the single word 0xFF0033FF, and the text starts at byte 28.
  record[10] = 0x01, record[11] = 0x2C;  // box width 300
  record[20] = 0x00, record[21] = 240;   // size 12
  record[24] = 255, record[25] = 0, record[26] = 51, record[27] = 255;
  const uint32_t field = b.Character(game::kCharacterTextField, record);
  b.Frame(root, {});
  b.Root(root);
  ASSERT_EQ(Instantiate(PlaceMovie(b)), 1u);
  const uint32_t data = PlaceOf(b, field);
  constexpr uint32_t kRenderer = 0x4D783000, kState = 0x4D783100;
  Claim(kRenderer, 0x10 + 4 * game::kRendererSlotCount);
  Claim(kState, sizeof(game::MovieDrawState));
  WriteBE<uint32_t>(kRenderer, kRenderer + 0x10);
  std::vector<std::array<uint32_t, 5>> runs;
  // The renderer's slot 9 gets a run header in r4 and the text address in r5. The header has the
  // text number at +0, the size code at +6, the box width at +8 and the colour at +20.
  WriteBE<uint32_t>(kRenderer + 0x10 + 4 * 9, fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    const uint32_t h = ctx.r4.u32;
    runs.push_back({ReadBE<uint32_t>(h), ReadBE<uint16_t>(h + 6), ReadBE<uint32_t>(h + 8), ReadBE<uint32_t>(h + 20),
                    ctx.r5.u32});
  }));
  auto s = game::GuestRef<game::MovieDrawState>(kState);
  for (uint32_t i = 0; i < 4; ++i) s->transform.colour.multiply[i] = 1.0f;
  // Only blue is halved, so the two paths can be told apart: the listener gets the multiplied
  // colour, while the renderer's header keeps the record's raw colour bytes.
  s->transform.colour.multiply[2] = 0.5f;
  s->transform.matrix.m[12] = 40.0f;
  s->transform.matrix.m[13] = 60.0f;
  uint32_t take = 0;
  std::vector<std::string> offered;
  WriteBE<uint32_t>(kListener + 0x10 + 4 * 21, fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    // r7 is the size code, printed in decimal, so 0x012 appears as 18; r8 is the box width. f1 and
    // f2 are the translation of the state's matrix.
    offered.push_back(std::to_string(ctx.r7.u32) + " " + std::to_string(int32_t(ctx.r8.u32)) + " " +
                      std::to_string(ctx.r9.u32) + " at " + std::to_string(ctx.f1.f64) + "," +
                      std::to_string(ctx.f2.f64) + " blue " + std::to_string(ctx.f5.f64));
    // The listener's answer goes back in r3: 0 lets the renderer draw the text, 1 keeps the run
    // from being made. The variable is captured by reference, so the test can change it between
    // calls.
    ctx.r3.u64 = take;
  }));
  const uint32_t drawer = game::PlayerAt(Player())->drawer;
  rex::CallGuest(game::VirtualRoutine(drawer, 9), drawer, kRenderer, Root(), data, data + 28, kState);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], "18 300 12 at " + std::to_string(40.0) + "," + std::to_string(60.0) + " blue " +
                            std::to_string(double(51.0f * game::ColourByteScale() * 0.5f)));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (std::array<uint32_t, 5>{12, 0x012, 300, 0xFF0033FF, data + 28}));
  take = 1;
  rex::CallGuest(game::VirtualRoutine(drawer, 9), drawer, kRenderer, Root(), data, data + 28, kState);
  EXPECT_EQ(runs.size(), 1u) << "the listener took it";
}

// A text run drawn with the font system through the two text entries: the
// run's colour bytes under the state's multipliers, the size code as the
// flags, unscaled when the face's measure equals the box width.
TEST_F(MovieCompanions, ATextRunDrawsThroughTheFontSystemScaledToItsBox) {
  Claim(game::kFontSystem, sizeof(game::FontSystem));
  Claim(game::kFallbackText, 8);
  // This makes the measured width 150, the number that the box width is compared with.
  game::GuestRef<game::FontSystem>(game::kFontSystem)->faceSize[0] = 150;  // the fallback text's face 0
  std::vector<std::string> drawn;
  // The fakes sit at the addresses of the two text entries themselves, so the default renderer's
  // choice between plain and scaled drawing is what gets recorded.
  fakes_.Add(game::kDrawTextByIdAddress, [&](rex::PPCContext& ctx, uint8_t*) {
    drawn.push_back("plain " + std::to_string(ctx.f1.f64) + "," + std::to_string(ctx.f2.f64) + " red " +
                    std::to_string(ctx.f3.f64) + " flags " + std::to_string(ctx.r5.u32) + " id " +
                    std::to_string(ctx.r6.u32));
  });
  fakes_.Add(game::kDrawTextByIdScaledAddress, [&](rex::PPCContext& ctx, uint8_t*) {
    drawn.push_back("scaled " + std::to_string(ctx.f3.f64) + " flags " + std::to_string(ctx.r5.u32) + " id " +
                    std::to_string(ctx.r6.u32));
  });
  constexpr uint32_t kHeader = 0x4D784000, kState = 0x4D784100;
  Claim(kHeader, 24);
  Claim(kState, sizeof(game::MovieDrawState));
  WriteBE<uint32_t>(kHeader, 31);
  // The size code is passed on unchanged as the flags: 0x024 is the 36 in the expected strings.
  WriteBE<uint16_t>(kHeader + 6, 0x024);
  WriteBE<uint32_t>(kHeader + 8, 300);
  WriteBE<uint32_t>(kHeader + 20, 0xFF000000);
  auto s = game::GuestRef<game::MovieDrawState>(kState);
  for (uint32_t i = 0; i < 4; ++i) s->transform.colour.multiply[i] = 0.5f;
  s->transform.matrix.m[12] = 170.0f;
  s->transform.matrix.m[13] = 160.0f;
  const uint32_t renderer = game::PlayerAt(Player())->renderer;
  rex::CallGuest(game::VirtualRoutine(renderer, 9), renderer, kHeader, kHeader + 24, kState);
  // The same header is drawn again with its box as wide as the measure. The first call has scale
  // 300 / 150 = 2; this one has ratio 1 and takes the plain entry.
  WriteBE<uint32_t>(kHeader + 8, 150);
  rex::CallGuest(game::VirtualRoutine(renderer, 9), renderer, kHeader, kHeader + 24, kState);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0], "scaled " + std::to_string(2.0) + " flags 36 id 31") << "300 over the measure 150";
  EXPECT_EQ(drawn[1], "plain " + std::to_string(170.0) + "," + std::to_string(160.0) + " red " +
                          std::to_string(double(255.0f * game::ColourByteScale() * 0.5f)) + " flags 36 id 31");
}

}  // namespace
