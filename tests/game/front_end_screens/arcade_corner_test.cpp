// The arcade corner (start, B to stop, six closing frames, the kept score
// and the achievement entry), the arcade screen (its texture list, the
// machine's start and steps, its values, text and release) and the screen
// inset (the arcade picture snapped into the rectangle, its input mask, the
// looping movie band). The arcade machine's routines are recording fakes at
// their addresses; the pad is written per frame.
#include <gtest/gtest.h>

#include <cmath>

#include "front_end_screen_fixture.h"
#include "game/achievements/achievement_table.h"
#include "game/controllers/menu_input.h"
#include "game/draw2d/font_system.h"
#include "game/draw2d/layer_2d.h"
#include "game/front_end_screens/arcade_corner.h"
#include "game/movie/movie_player.h"
#include "game/save_data/progress_block.h"
#include "game/support/class_table.h"
#include "game/support/once_flag.h"
#include "game/support/system_imports.h"

namespace {

using fetest::FrontEndScreenTest;
using Calls = std::vector<std::string>;
namespace rb = game::record_button;

// Fixture for the corner and the inset. The game code runs for real against the claimed memory,
// while the machine, movie and text routines become fakes that append one line each to the call
// list. FakeCalls hands out that list and starts it afresh, so a test that doesn't want its setup
// calls compared takes the list once and throws it away. The fields at the end are the answers the
// fakes give; change them before the call that is to see them.
class ArcadeCorner : public FrontEndScreenTest {
 protected:
  static constexpr uint32_t kPicture = 0x4B000010;
  static constexpr uint32_t kLayer = 0x40400000;
  static constexpr uint32_t kLayerClass = 0x40401000;
  // Stored as the first record of the 2D target set below. The movie band's quad prints this
  // number as its texture, which shows that the band samples the target the layer was rendered
  // into and not the layer itself.
  static constexpr uint32_t kTargetRecord = 0x4A100000;

  void SetUp() override {
    FrontEndScreenTest::SetUp();
    Claim(game::kMenuInputRepeat, sizeof(game::MenuInputRepeat));
    Claim(game::GameStateFlags(), sizeof(game::GameStateFlagBlock));
    Claim(game::InsetMovieReady(), 4);
    Claim(kLayer, sizeof(game::MovieLayer));
    // Room for seven four-byte routine slots. The draw and ready fakes are stored at four times
    // their slot number, so a slot number above 6 would fall outside this claim.
    Claim(kLayerClass, 4 * 7);
    Claim(game::kTargetSet2d, sizeof(game::TargetSet2d));
    rex::Store<uint32_t>(game::kTargetSet2dPointer, game::kTargetSet2d);
    rex::GuestRef<game::TargetSet2d>(game::kTargetSet2d)->records[0] = kTargetRecord;
    RecordDrawingCalls();
    // The lambda's string becomes the call list entry. The score is printed in hex, so
    // expectations write it as 0x12345, whereas the log line gives the same score in decimal.
    Record<&game::ArcadeMachineStart>([](rex::PPCContext& c) {
      return fmt::format("ArcadeMachineStart({}, {:#x}, {})", c.r3.u32, c.r4.u32, c.r5.u32);
    });
    // The update's fake keeps the mask it was given (r3 is its result).
    fakes_.Add(rex::HostRoutineAddress<&game::ArcadeMachineUpdate>(), [this](rex::PPCContext& c, uint8_t*) {
      // This fake writes to the call list directly, so it drains the trace first to keep drawing
      // calls and machine calls in one order. The same pattern repeats in the text and layer
      // fakes.
      DrainTrace();
      calls_.push_back(fmt::format("ArcadeMachineUpdate({:#x})", c.r3.u32));
      c.r3.u64 = picture_;
    });
    Record<&game::ReadArcadeRam24>([this](rex::PPCContext& c) {
      c.r3.u64 = ram_score_;
      return std::string("ReadArcadeRam24");
    });
    // The recorded name differs from the routine's: a MarkAchievement call appears as
    // ToggleEntryFlag, and expectations have to use that text. The table address is reduced to
    // "table" or "other" to keep the text independent of it.
    Record<&game::MarkAchievement>([](rex::PPCContext& c) {
      return fmt::format("ToggleEntryFlag({}, {})", c.r3.u32 == game::AwardEntryTable ? "table" : "other", c.r4.s32);
    });
    Record<&game::QueueSetQueueParam26>([](rex::PPCContext& c) {
      return fmt::format("QueueSetQueueParam26({}, {})", c.r4.u32, c.r5.u32);
    });
    Record<&game::QueueSetQueueParam27>([](rex::PPCContext& c) {
      return fmt::format("QueueSetQueueParam27({})", c.r4.u32);
    });
    // The layer number in r4 goes into the text, and r3 carries the result back. An open_result_
    // of 0 plays a failed open.
    Record<&game::OpenMovieLayer>([this](rex::PPCContext& c) {
      c.r3.u64 = open_result_;
      return fmt::format("OpenMovieLayer({})", c.r4.u32);
    });
    Record<&game::Begin2dBatch>([](rex::PPCContext&) { return std::string("Begin2dBatch"); });
    // This answers the system's language query, which the arcade screen tests set through
    // language_. The corner tests set the language word in the system services instead, so the two
    // are not interchangeable.
    fakes_.Add(game::kXGetLanguageAddress, [this](rex::PPCContext& c, uint8_t*) { c.r3.u64 = language_; });
    fakes_.Add(game::kDrawTextByIdAddress, [this](rex::PPCContext& c, uint8_t*) {
      DrainTrace();
      calls_.push_back(fmt::format("DrawTextSlot({}, {}, {} rgba {} {} {} {} flags {})", c.r6.s32, c.f1.f64, c.f2.f64,
                                   c.f3.f64, c.f4.f64, c.f5.f64, c.f6.f64, c.r5.u32));
    });
    // The first word of the layer points at the class table, so virtual calls on the layer end in
    // the two fakes stored there.
    rex::Store<uint32_t>(kLayer, kLayerClass);
    // The flag starts at 1 so that a test can see the inset clear it.
    rex::GuestRef<game::MovieLayer>(kLayer)->drawFlag = 1;
    // The frame size gives the band quad its right texture edge, 320, and both numbers are
    // multiplied by the size factor for the layer's x and y.
    rex::Store<int32_t>(kLayer + game::kScreenVideoWidthOffset, 320);
    rex::Store<int32_t>(kLayer + game::kScreenVideoHeightOffset, 240);
    const uint32_t draw = fakes_.AddAnywhere([this](rex::PPCContext& c, uint8_t*) {
      DrainTrace();
      calls_.push_back(fmt::format("LayerRenderFrame({:#x})", c.r3.u32));
    });
    const uint32_t ready = fakes_.AddAnywhere([this](rex::PPCContext& c, uint8_t*) {
      DrainTrace();
      calls_.push_back("LayerReadyQuery");
      c.r3.u64 = ready_;
    });
    rex::Store<uint32_t>(kLayerClass + 4 * game::kMovieSlotDraw, draw);
    rex::Store<uint32_t>(kLayerClass + 4 * game::kMovieSlotWaiting, ready);
    LinkHost(0);
  }
  static game::ProgressBlock& P() { return *rex::GuestRef<game::ProgressBlock>(game::kProgressBlock); }
  static game::ControllerRecord& Pad() { return *rex::GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(0)); }
  static game::GameStateFlagBlock& Flags() { return *rex::GuestRef<game::GameStateFlagBlock>(game::GameStateFlags()); }
  static game::SystemServices& Services() { return *rex::GuestRef<game::SystemServices>(game::kSystemServices); }
  // Magnitudes of the first record: left, right, up, down.
  static void Magnitudes(uint16_t left, uint16_t right, uint16_t up, uint16_t down) {
    const uint32_t r = game::ControllerRecordAddress(0);
    // Each direction has its own unsigned halfword, so left and right can both be nonzero at once.
    // Equal opposites cancel out in the input mask, as the first case of the mask table shows.
    rex::Store<uint16_t>(r + 56, left);
    rex::Store<uint16_t>(r + 58, right);
    rex::Store<uint16_t>(r + 60, up);
    rex::Store<uint16_t>(r + 62, down);
  }
  void Inset(float x, float y, float w, float h, int32_t kind, float red = 0.25f) {
    // Just red can be varied by the caller; the other colour parts stay fixed. Kind 2 is the
    // arcade picture, while the kinds 0, 1 and 5 used below show the movie.
    game::DrawScreenInset(Host(0), x, y, w, h, red, 0.5f, 0.75f, 1.0f, kind);
  }

  // What the machine's update returns: the texture of the picture to draw, or 0 for a machine that
  // has stopped.
  uint32_t picture_ = kPicture;
  uint32_t ram_score_ = 0;
  uint32_t language_ = 1;
  // The default is the prepared layer, so an open succeeds unless a test puts 0 here.
  uint32_t open_result_ = kLayer;
  // The layer's answer to the ready poll. It starts at 0, so a freshly opened movie isn't shown
  // until a test raises it.
  uint32_t ready_ = 0;
};

// --- The corner ---------------------------------------------------------

TEST_F(ArcadeCorner, AStartRequestStartsTheMachineWithTheKeptScoreOnce) {
  struct Case {
    uint32_t language;
    uint32_t option;
  };
  // Language 2 leads to option 0, and the languages 1 and 5 lead to option 1.
  for (const Case c : {Case{1, 1}, Case{2, 0}, Case{5, 1}}) {
    SCOPED_TRACE(c.language);
    // The previous round left the machine running, and a running machine ignores start requests,
    // so it has to be stopped by hand here.
    Screen().arcadeRunning = 0;
    Screen().arcadeStartRequest = 1;
    Services().language = c.language;
    P().arcadeScore = 0x012345;
    vk8test::LogCapture log;
    game::RunArcadeCorner(kScreen);
    EXPECT_EQ(FakeCalls(), (Calls{"StopSoundObjectCues", fmt::format("ArcadeMachineStart(0, 0x12345, {})", c.option)}));
    EXPECT_EQ(Screen().arcadeRunning, 1);
    EXPECT_EQ(Screen().arcadeStartRequest, 0);
    // 0x12345 is 74565 in decimal, the form the log uses.
    EXPECT_TRUE(log.Contains("[arcade] corner started, high score 74565"));
  }
  // A request while the machine runs is ignored and stays set.
  Screen().arcadeStartRequest = 1;
  game::RunArcadeCorner(kScreen);
  EXPECT_EQ(FakeCalls(), Calls{});
  EXPECT_EQ(Screen().arcadeStartRequest, 1);
  // StartArcadeCorner itself does nothing while the machine runs.
  game::StartArcadeCorner(kScreen);
  EXPECT_EQ(FakeCalls(), Calls{});
}

// Start together with B still ends the game, because it isn't one of the face buttons A, X and Y
// that block the stop.
TEST_F(ArcadeCorner, BAloneEndsTheGameAndBWithAnotherFaceButtonDoesNot) {
  struct Case {
    uint32_t pressed;
    bool ends;
  };
  const Case cases[] = {{rb::kB, true},           {rb::kB | rb::kA, false}, {rb::kB | rb::kX, false},
                        {rb::kB | rb::kY, false}, {rb::kA, false},          {rb::kB | rb::kStart, true},
                        {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressed);
    Screen().arcadeRunning = 1;
    Screen().arcadeClosing = 0;
    // A leftover count of 4 is planted so that the clearing on a running frame can be seen.
    // Starting from 0 would prove nothing.
    Screen().arcadeClosingFrames = 4;
    Pad().channel.pressed = c.pressed;
    game::RunArcadeCorner(kScreen);
    const Calls ends = {"CloseArcadeSoundStream", "PlayGameCue(7, 0)"};
    EXPECT_EQ(FakeCalls(), c.ends ? ends : Calls{});
    EXPECT_EQ(Screen().arcadeClosing, c.ends ? 1 : 0);
    // This holds on the frame that begins the closing as well: it leaves the count at 0, and the
    // next frame makes it 1.
    EXPECT_EQ(Screen().arcadeClosingFrames, 0) << "cleared on every running frame";
  }
}

// 0x14FFF is one below the limit and 0x15000 is exactly on it, so the limit itself counts. Sign-in
// states 1 and 2 both mark the entry and 0 does not, even though the score is kept in each case.
TEST_F(ArcadeCorner, TheScoreIsKeptOnTheSixthClosingFrameAndMarksTheEntryOnlyAtTheLimitSignedIn) {
  struct Case {
    uint32_t score;
    uint32_t signed_in;
    bool marks;
  };
  const Case cases[] = {{0x14FFF, 1, false}, {0x15000, 1, true}, {0x15000, 0, false}, {0x12, 2, false},
                        {0xFFFFFF, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    Screen().arcadeRunning = 1;
    // Raised while the machine runs, so it has to survive the whole closing and is used up on the
    // frame after the release.
    Screen().arcadeStartRequest = 1;
    Pad().channel.pressed = rb::kB;
    // This frame only begins the closing, with the count left at 0. The loop below then takes it
    // from 1 to 5, and the call after the loop is the sixth.
    game::RunArcadeCorner(kScreen);
    Pad().channel.pressed = 0;
    // Drops the stream and cue calls of the B press, so that the empty list expected after the
    // five frames speaks for those frames alone.
    FakeCalls();
    // A marker value that none of the cases uses as its score. While it is still there, the score
    // has not been written.
    P().arcadeScore = 7;
    ram_score_ = c.score;
    signin_state_ = c.signed_in;
    // Five frames only count; B again changes nothing while closing.
    for (int frame = 1; frame < 6; ++frame) {
      Pad().channel.pressed = rb::kB;
      game::RunArcadeCorner(kScreen);
      EXPECT_EQ(Screen().arcadeClosingFrames, frame);
      EXPECT_EQ(P().arcadeScore, 7);
    }
    EXPECT_EQ(FakeCalls(), Calls{});
    vk8test::LogCapture log;
    game::RunArcadeCorner(kScreen);
    // The order matters here: the score is read out of the machine's memory before the machine is
    // released. The sign-in state is asked for only once the score reaches the limit, so low
    // scores make no such call.
    Calls expected = {"ReadArcadeRam24"};
    if (c.score >= 0x15000) expected.push_back("GetPlayerSigninState");
    if (c.marks) expected.push_back("ToggleEntryFlag(table, 2)");
    expected.push_back("ReleaseArcadeMachine");
    EXPECT_EQ(FakeCalls(), expected);
    EXPECT_EQ(uint32_t(P().arcadeScore), c.score);
    EXPECT_EQ(Screen().arcadeRunning, 0);
    EXPECT_EQ(Screen().arcadeClosing, 0);
    EXPECT_EQ(Screen().arcadeClosingFrames, 0);
    EXPECT_TRUE(log.Contains(fmt::format("[arcade] game over, score {} kept", c.score)));
    // The start request set while running starts the next game now.
    game::RunArcadeCorner(kScreen);
    // The score kept one frame earlier comes back as the high score given to the new game.
    EXPECT_EQ(FakeCalls(), (Calls{"StopSoundObjectCues", fmt::format("ArcadeMachineStart(0, {:#x}, 1)", c.score)}));
    Screen().arcadeRunning = 0;
  }
}

TEST_F(ArcadeCorner, TheDispatcherStepsTheCornerAfterTheSaveDialog) {
  Screen().arcadeStartRequest = 1;
  Screen().movieMenuRuns = 0;
  game::RunFrontEndScreen(kScreen);
  const Calls all = AllCalls();
  const auto dialog = std::find(all.begin(), all.end(), "RunSaveDataDialog");
  const auto start = std::find(all.begin(), all.end(), "ArcadeMachineStart(0, 0x0, 1)");
  // Only the start needs this guard. If the dialog were absent its iterator would equal the end,
  // and the comparison below would fail by itself.
  ASSERT_NE(start, all.end());
  EXPECT_LT(dialog, start);
  EXPECT_EQ(Screen().arcadeRunning, 1);
}

// --- The arcade inset ----------------------------------------------------

const std::string kPictureAt10 =
    "Quad (10,20 0,0) (110,20 224,0) (110,70 224,288) (10,70 0,288) rgba 1 1 1 1 texture 0x4b000010";

TEST_F(ArcadeCorner, TheArcadeInsetStepsTheMachineOnceAndSnapsItsPictureIntoTheRectangle) {
  Screen().arcadeRunning = 1;
  // Through the host's marked-image slots, as a screen movie draws them.
  for (uint32_t slot : {uint32_t(game::kListenerMarkedImageSlot), uint32_t(game::kListenerMarkedImageSlot) + 1}) {
    // Position and size are cut to whole numbers before they are added. The right edge is 10 + 100
    // = 110, whereas cutting the sum 111.6 would give 111. The tint passed here has no effect: the
    // picture is drawn with 1 1 1 1.
    rex::CallGuest(game::VirtualRoutine(Host(0), slot), Host(0), 10.7f, 20.2f, 100.9f, 50.5f, 0.25f, 0.5f, 0.75f,
                   1.0f, int32_t(2));
    // Both queue parameters are set to 0 before the quad and to 1 after it, in reverse order. A
    // changed order, or a missing restore, fails the comparison.
    EXPECT_EQ(FakeCalls(), (Calls{"ArcadeMachineUpdate(0x0)", "QueueSetQueueParam26(0, 0)", "QueueSetQueueParam27(0)",
                                  kPictureAt10, "QueueSetQueueParam27(1)", "QueueSetQueueParam26(1, 1)"}))
        << slot;
  }
  // Negative values snap toward zero too; a value past the 32-bit range
  // gives the limit (2^31 as a float, printed in its shortest form).
  Inset(-3.9f, 0.5f, 4.5f, 1e12f, 2);
  const Calls calls = FakeCalls();
  ASSERT_EQ(calls.size(), 6u);
  // The left edge is -3, cut from -3.9, and the width is 4, cut from 4.5, so the right edge is 1.
  // Rounding down would give -4 and 0 instead.
  EXPECT_EQ(calls[3], "Quad (-3,0 0,0) (1,0 224,0) (1,2147483600 224,288) (-3,2147483600 0,288) rgba 1 1 1 1 "
                      "texture 0x4b000010");
}

TEST_F(ArcadeCorner, TheArcadeInsetDrawsNothingUnlessItsMachineRunsAndEndsOnTheFlagWord) {
  // Not running, or closing: the machine is not stepped.
  Inset(10, 20, 100, 50, 2);
  Screen().arcadeRunning = 1;
  Screen().arcadeClosing = 1;
  Inset(10, 20, 100, 50, 2);
  EXPECT_EQ(FakeCalls(), Calls{});
  // The flag word ends the inset once: the stream closes, nothing is drawn.
  Screen().arcadeClosing = 0;
  // The word stays set for the next two insets. The second draws and closes nothing because the
  // closing mark is already up, which is what keeps the stream from being closed twice.
  Flags().endArcadeInset = 1;
  Inset(10, 20, 100, 50, 2);
  EXPECT_EQ(FakeCalls(), Calls{"CloseArcadeSoundStream"});
  EXPECT_EQ(Screen().arcadeClosing, 1);
  Inset(10, 20, 100, 50, 2);
  EXPECT_EQ(FakeCalls(), Calls{});
  // A stopped machine (no picture) draws no quad.
  Flags().endArcadeInset = 0;
  Screen().arcadeClosing = 0;
  picture_ = 0;
  Inset(10, 20, 100, 50, 2);
  // The queue parameters aren't touched either when there is no picture. Unlike the arcade
  // screen's frame, the inset leaves the sound stream open here.
  EXPECT_EQ(FakeCalls(), Calls{"ArcadeMachineUpdate(0x0)"});
}

// Each row is one pad state and the mask it must give. Bits 0x1, 0x2, 0x4 and 0x8 are up, down,
// left and right; 0x1000 is start held and 0x2000 is start newly pressed. Bit 0x4000 appears for a
// port without a user, for no controller, and for a pause word of exactly 1.
TEST_F(ArcadeCorner, TheInsetInputMaskComesFromTheFirstRecordAndTheFlags) {
  struct Case {
    const char* what;
    uint32_t held, pressed;
    uint8_t port_user;
    int8_t kind;
    int32_t pause;
    uint16_t left, right, up, down;
    uint32_t mask;
  };
  // The stick gives at most one direction, that of the larger axis, and only when its length is
  // above 64. Right 45 with down 46 has length 64.35 and gives down, though neither axis alone
  // passes 64. Pad bits are added to the stick's: up 0x1, start 0x1000 and stick right 0x8 make
  // 0x1009.
  const Case cases[] = {
      {"nothing, magnitudes equal in pairs", 0, 0, 0, 0, 0, 200, 200, 90, 90, 0},
      {"up", rb::kDpadUp, 0, 0, 0, 0, 0, 0, 0, 0, 0x1},
      {"down", rb::kDpadDown, 0, 0, 0, 0, 0, 0, 0, 0, 0x2},
      {"left", rb::kDpadLeft, 0, 0, 0, 0, 0, 0, 0, 0, 0x4},
      {"right", rb::kDpadRight, 0, 0, 0, 0, 0, 0, 0, 0, 0x8},
      {"start held", rb::kStart, 0, 0, 0, 0, 0, 0, 0, 0, 0x1000},
      {"start pressed", 0, rb::kStart, 0, 0, 0, 0, 0, 0, 0, 0x2000},
      {"B is not a machine control", rb::kB, rb::kB, 0, 0, 0, 0, 0, 0, 0, 0},
      {"no user on the port", 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0x4000},
      {"no controller", 0, 0, 0, game::kKindNoController, 0, 0, 0, 0, 0, 0x4000},
      {"the pause word", 0, 0, 0, 0, 1, 0, 0, 0, 0, 0x4000},
      {"the pause word at 2", 0, 0, 0, 0, 2, 0, 0, 0, 0, 0},
      {"stick right", 0, 0, 0, 0, 0, 0, 200, 0, 0, 0x8},
      {"stick left", 0, 0, 0, 0, 0, 200, 0, 0, 0, 0x4},
      {"stick up", 0, 0, 0, 0, 0, 0, 0, 200, 0, 0x1},
      {"stick down", 0, 0, 0, 0, 0, 0, 0, 0, 200, 0x2},
      {"up and right, more right", 0, 0, 0, 0, 0, 0, 200, 150, 0, 0x8},
      {"up and right, more up", 0, 0, 0, 0, 0, 0, 150, 200, 0, 0x1},
      {"down and left, more left", 0, 0, 0, 0, 0, 200, 0, 0, 150, 0x4},
      {"at the dead zone: no direction", 0, 0, 0, 0, 0, 0, 64, 0, 0, 0},
      {"just past it", 0, 0, 0, 0, 0, 0, 65, 0, 0, 0x8},
      {"a diagonal just past the dead zone (length 64.35)", 0, 0, 0, 0, 0, 0, 45, 0, 46, 0x2},
      {"a diagonal below it (length 63.6)", 0, 0, 0, 0, 0, 0, 45, 45, 0, 0},
      {"pad and stick together", rb::kDpadUp | rb::kStart, 0, 0, 0, 0, 0, 200, 0, 0, 0x1009},
  };
  // Without a running machine the inset makes no update call, and the mask could not be read back
  // from the call list.
  Screen().arcadeRunning = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pad().channel.held = c.held;
    Pad().channel.pressed = c.pressed;
    // Slot 1 rather than 0 makes the user lookup go through the slot stored in the record; an
    // index fixed at 0 would miss the planted user.
    Pad().channel.slot = 1;
    Flags().portUsers[1] = c.port_user;
    Pad().channel.kind = c.kind;
    Flags().pauseInput = c.pause;
    Magnitudes(c.left, c.right, c.up, c.down);
    // The mask is checked twice: as returned by the routine, and as it arrives at the machine
    // through a drawn inset.
    EXPECT_EQ(game::ArcadeInsetInput(), c.mask);
    Inset(10, 20, 100, 50, 2);
    const Calls calls = FakeCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], fmt::format("ArcadeMachineUpdate({:#x})", c.mask));
  }
}

// --- The movie inset -----------------------------------------------------

TEST_F(ArcadeCorner, AMovieInsetOpensTheChosenMovieAndShowsItsBandOnceReady) {
  // Only a number to recognise in the release call. The release routine is a fake, so nothing is
  // claimed at this address.
  constexpr uint32_t kOld = 0x40500000;
  Screen().videoLayer = kOld;
  Screen().insetMovieRequest = 1;
  Screen().spinItem = 0;
  rex::Store<uint32_t>(game::InsetMovieReady(), 1);
  // The old layer goes before the new one opens; not ready: nothing drawn.
  Inset(40, 60, 200, 100, 0);
  // The poll comes in the same frame as the open, and its answer 0 stops the drawing there. Spin
  // item 0 opens layer 7.
  EXPECT_EQ(FakeCalls(), (Calls{"ReleaseMovieLayer(0x40500000)", "OpenMovieLayer(7)", "LayerReadyQuery"}));
  EXPECT_EQ(uint32_t(Screen().videoLayer), kLayer);
  EXPECT_EQ(Screen().insetMovieRequest, 0);
  EXPECT_EQ(rex::GuestRef<game::MovieLayer>(kLayer)->drawFlag, 0);
  EXPECT_EQ(rex::Load<uint32_t>(game::InsetMovieReady()), 0u);
  // The request was used up by the first frame, so this one neither releases nor opens anything
  // and just polls again.
  Inset(40, 60, 200, 100, 0);
  EXPECT_EQ(FakeCalls(), Calls{"LayerReadyQuery"});
  // Ready: it plays and loops, sized by the factor, and the band of rows
  // 72 to 223 over the frame's width shows, tinted.
  ready_ = 1;
  // Raised again because the opening frame cleared it; the check below then proves that the
  // drawing frame clears it too.
  rex::GuestRef<game::MovieLayer>(kLayer)->drawFlag = 1;
  Inset(40, 60, 200, 100, 5);
  const std::string band =
      "Quad (40,60 0,72) (240,60 320,72) (240,160 320,223) (40,160 0,223) rgba 0.25 0.5 0.75 1 texture 0x4a100000";
  // The layer is rendered inside its own batch first, and the quad that samples the target follows
  // after the draw mode is set back. Play and loop are called on the first ready frame.
  EXPECT_EQ(FakeCalls(), (Calls{"LayerReadyQuery", "PlayMovieLayer(0x40400000)", "SetMovieLayerLoop(0x40400000, 1)",
                                "Set2dDrawModeB", "Begin2dBatch", "LayerRenderFrame(0x40400000)", "End2dBatch",
                                "Set2dDrawMode", band}));
  EXPECT_EQ(rex::GuestRef<game::MovieLayer>(kLayer)->drawFlag, 0);
  EXPECT_EQ(float(rex::GuestRef<game::MovieLayer>(kLayer)->x), 320.0f * game::kInsetLayerSizeFactor);
  EXPECT_EQ(float(rex::GuestRef<game::MovieLayer>(kLayer)->y), 240.0f * game::kInsetLayerSizeFactor);
  EXPECT_EQ(rex::Load<uint32_t>(game::InsetMovieReady()), 1u);
  // Once it plays, a poll answering 0 still draws.
  ready_ = 0;
  Inset(40, 60, 200, 100, 1, 0.5f);
  const Calls calls = FakeCalls();
  // Seven calls are the nine of the first ready frame without play and loop, which are not
  // repeated.
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[0], "LayerReadyQuery");
  EXPECT_EQ(calls[6], "Quad (40,60 0,72) (240,60 320,72) (240,160 320,223) (40,160 0,223) rgba 0.5 0.5 0.75 1 "
                      "texture 0x4a100000");
}

TEST_F(ArcadeCorner, AMovieInsetWithoutALayerShowsNothing) {
  // A failed open leaves the inset empty until the next request.
  open_result_ = 0;
  Screen().insetMovieRequest = 1;
  Inset(40, 60, 200, 100, 0);
  // With no layer in hand there is no ready poll, and nothing to release either.
  EXPECT_EQ(FakeCalls(), Calls{"OpenMovieLayer(7)"});
  Inset(40, 60, 200, 100, 0);
  EXPECT_EQ(FakeCalls(), Calls{});
  // A chosen movie past the layer kinds opens nothing, told once.
  for (int32_t spin : {1, -8, 0x7FFFFFFF}) {
    SCOPED_TRACE(spin);
    vk8test::LogCapture log;
    // The message is given once per run, so its mark has to be cleared for each value; otherwise
    // just the first value would log anything.
    game::OnceFlag::ResetAll();
    Screen().spinItem = spin;
    Screen().insetMovieRequest = 1;
    Inset(40, 60, 200, 100, 0);
    EXPECT_EQ(FakeCalls(), Calls{});
    EXPECT_TRUE(log.Contains("which has no layer")) << spin;
    log.Clear();
    // The request is raised again to send the bad value through a second time. It must stay
    // silent.
    Screen().insetMovieRequest = 1;
    Inset(40, 60, 200, 100, 0);
    EXPECT_TRUE(log.Lines().empty());
  }
}

// --- The arcade screen ---------------------------------------------------

class ArcadeScreenObject : public ArcadeCorner {
 protected:
  static constexpr uint32_t kA = 0x40600000;
  // The screen's frame, value and text routines are given this context and find the screen through
  // the pointer at offset 8. Creation and release take the screen's address directly.
  static constexpr uint32_t kContext = 0x40601000;
  static constexpr uint32_t kList = 0x40610000;
  // Passed along to the movie's start as a bare number and never read here, so it isn't claimed.
  static constexpr uint32_t kResource = 0x40620000;
  void SetUp() override {
    ArcadeCorner::SetUp();
    Claim(kA, sizeof(game::ArcadeScreen));
    Claim(kContext, 12);
    Claim(kList, game::kArcadeTextureListLimit);
    rex::Store<uint32_t>(kContext + 8, kA);
    // The screen's own slot, named A+192.
    Record<&game::InstantiateMovie>([](rex::PPCContext& c) {
      // The fake fills the handle's player word, as a loaded movie would, so that later code sees
      // a movie in the slot.
      game::UiHandleAt(c.r3.u32)->player = c.r4.u32;
      return fmt::format("InstantiateMovie({}, {:#x}, {:#x})", Name(c.r3.u32), c.r4.u32, c.r5.u32);
    });
    Record<&game::SetMovieSoundCallbacks>([](rex::PPCContext& c) {
      return fmt::format("SetMovieRootCallback({}, {})", Name(c.r3.u32), c.r4.u32 == game::OnMovieSoundCommandAddress());
    });
    Record<&game::ReleaseUiMovieHandle>([](rex::PPCContext& c) {
      return fmt::format("ResolveMovieResource({})", Name(c.r3.u32));
    });
  }
  static std::string Name(uint32_t slot) { return slot == kA + 192 ? "A+192" : fmt::format("{:#x}", slot); }
  static game::ArcadeScreen& A() { return *rex::GuestRef<game::ArcadeScreen>(kA); }
  static game::MenuInputRepeat& Input() { return *rex::GuestRef<game::MenuInputRepeat>(game::kMenuInputRepeat); }
  // A texture list: entries {name, index, word}, names stored after them.
  void WriteList(const std::vector<std::pair<std::string, int32_t>>& entries, uint32_t count_word) {
    // The count is given apart from the entries so that a test can write a count that doesn't
    // match them.
    rex::Store<uint32_t>(kList + 4, count_word);
    // Name offsets count from the start of the list. Four entries put the first name at 8 + 12 * 4
    // = 56, and a name of nine letters plus its end byte puts the next one at 66.
    uint32_t name_at = 8 + 12 * uint32_t(entries.size());
    for (uint32_t i = 0; i < entries.size(); ++i) {
      rex::Store<uint32_t>(kList + 8 + 12 * i, name_at);
      rex::Store<int32_t>(kList + 12 + 12 * i, entries[i].second);
      WriteString(kList + name_at, entries[i].first);
      name_at += uint32_t(entries[i].first.size()) + 1;
    }
  }
};

TEST_F(ArcadeScreenObject, CreationBindsTheListedTexturesAndStartsTheMachineWhenAvailable) {
  // Only the first entry can be bound. Index 20 is past the last texture slot and -1 is before the
  // first; index 19 is valid by itself, so the bad name offset written next is what drops that
  // entry.
  WriteList({{"cab_frame", 3}, {"cab_glow", 20}, {"cab_back", -1}, {"cab_logo", 19}}, 4);
  // A name offset outside the list's block is skipped too.
  rex::Store<uint32_t>(kList + 8 + 12 * 3, game::kArcadeTextureListLimit);
  P().arcadeAvailable = 1;
  P().arcadeScore = 0x2345;
  language_ = 2;
  game::CreateArcadeScreen(kA, kResource, kList);
  // The machine starts last, after the movie is set up. Its first argument is 1 here, where the
  // corner passes 0, and language 2 again gives option 0.
  EXPECT_EQ(FakeCalls(), (Calls{"AcquireNamedTexture(cab_frame, 14, 0xa000800)",
                                "InstantiateMovie(A+192, 0x40620000, 0x406000fc)",
                                "SetMovieRootCallback(A+192, true)", "ArcadeMachineStart(1, 0x2345, 0)"}));
  EXPECT_EQ(uint32_t(A().textures[3]), fetest::FrontEndScreenTest::kTextureEntry + 0x800);
  for (int32_t i : {0, 19}) EXPECT_EQ(uint32_t(A().textures[i]), 0u);
  EXPECT_EQ(uint32_t(game::UiHandleAt(kA + 192)->listener), kA + 236);
  EXPECT_EQ(uint32_t(A().host.handle), kA + 192);
  EXPECT_EQ(uint32_t(A().host.owner), kA);
  EXPECT_EQ(uint32_t(A().base.movieSlots[10]), kA + 192);
  EXPECT_EQ(A().valueIds[0], 4);
  EXPECT_EQ(A().valueIds[1], 0);
  // The value with id 4 is bound to a word inside the progress block instead of being copied, so
  // later queries see the block as it is at that moment.
  EXPECT_EQ(uint32_t(A().valueTargets[0]), game::kProgressBlock + 188);
  EXPECT_EQ(A().mode, 0);
  EXPECT_EQ(uint32_t(A().lastPicture), 0u);
  EXPECT_EQ(A().base.resultReady, 0);
  // Not available: no start; a count that runs past the list's block
  // binds nothing.
  game::ReleaseArcadeScreen(kA);
  FakeCalls();
  P().arcadeAvailable = 0;
  // The list holds one good entry, yet it isn't bound: a count that can't fit rejects the whole
  // list rather than reading up to the limit.
  WriteList({{"cab_frame", 0}}, 0xFFFFFFFF);
  language_ = 1;
  vk8test::LogCapture log;
  game::OnceFlag::ResetAll();
  game::CreateArcadeScreen(kA, kResource, kList);
  EXPECT_EQ(FakeCalls(), (Calls{"InstantiateMovie(A+192, 0x40620000, 0x406000fc)", "SetMovieRootCallback(A+192, true)"}));
  EXPECT_TRUE(log.Contains("arcade texture list's count runs past its block"));
}

TEST_F(ArcadeScreenObject, EachFrameStepsTheMachineWithTheMenuInputAndDrawsItsPicture) {
  P().arcadeAvailable = 1;
  game::CreateArcadeScreen(kA, kResource, 0);
  FakeCalls();
  // Up gives 0x1 and fire gives 0x1000, the stick at 200 adds 0x8, and 0x20 is dropped, which
  // makes the 0x1009 expected below.
  Input().currentButtons = 0x1 | 0x10 | 0x20;  // up, fire; a button the machine has no use for
  Input().menuStickX = 200;
  Input().menuStickY = 0;
  game::RunArcadeScreen(kContext, 10.7f, 20.2f, 100.9f, 50.5f);
  EXPECT_EQ(FakeCalls(), (Calls{"ArcadeMachineUpdate(0x1009)", "QueueSetQueueParam26(0, 0)", "QueueSetQueueParam27(0)",
                                kPictureAt10, "QueueSetQueueParam27(1)", "QueueSetQueueParam26(1, 1)"}));
  EXPECT_EQ(uint32_t(A().lastPicture), kPicture);
  EXPECT_EQ(A().base.resultReady, 0);
  // The stick at the dead zone adds nothing; past it down.
  Input().currentButtons = 0;
  Input().menuStickX = 64;
  game::RunArcadeScreen(kContext, 0, 0, 1, 1);
  EXPECT_EQ(FakeCalls().front(), "ArcadeMachineUpdate(0x0)");
  Input().menuStickX = 0;
  // The stick's y grows upward, so -65 is down, and it is just past the dead zone of 64.
  Input().menuStickY = -65;
  game::RunArcadeScreen(kContext, 0, 0, 1, 1);
  EXPECT_EQ(FakeCalls().front(), "ArcadeMachineUpdate(0x2)");
  // The machine stops: the stream closes, the screen finishes, the score
  // is kept and nothing is drawn.
  picture_ = 0;
  ram_score_ = 0x4321;
  game::RunArcadeScreen(kContext, 0, 0, 1, 1);
  // The stick is still at -65 from the frame before, hence the mask 0x2. The score is kept in the
  // same frame, without the corner's closing frames, and the machine isn't released here;
  // ReleaseArcadeScreen does that.
  EXPECT_EQ(FakeCalls(), (Calls{"ArcadeMachineUpdate(0x2)", "CloseArcadeSoundStream", "ReadArcadeRam24"}));
  EXPECT_EQ(A().base.resultReady, 1);
  EXPECT_EQ(P().arcadeScore, 0x4321);
}

// In these cases the machine keeps returning a picture, so a closing can only come from the
// buttons or the invitation. The first case sets both and must stay open because the mode is off.
TEST_F(ArcadeScreenObject, InModeTheBackButtonsAndAPendingInviteCloseTheScreen) {
  P().arcadeAvailable = 1;
  struct Case {
    const char* what;
    uint8_t mode;
    uint32_t new_buttons;
    uint32_t invite, ui;
    bool closes;
  };
  const Case cases[] = {
      {"mode off", 0, 0x10, 1, 0, false},  {"start pressed", 1, 0x10, 0, 0, true},
      {"bit 0x40", 1, 0x40, 0, 0, true},   {"another button", 1, 0x20, 0, 0, false},
      {"a bit above the low byte", 1, 0x1010 & 0xFF00, 0, 0, false},
      {"invite", 1, 0, 1, 0, true},        {"invite behind a system screen", 1, 0, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    A().mode = c.mode;
    // Cleared for each case, since a case that closes the screen would otherwise leave its mark
    // for the next one.
    A().base.resultReady = 0;
    Input().newButtons = c.new_buttons;
    Services().invitePending = c.invite;
    Services().systemUiShowing = c.ui;
    game::RunArcadeScreen(kContext, 0, 0, 1, 1);
    const Calls calls = FakeCalls();
    EXPECT_EQ(A().base.resultReady, c.closes ? 1 : 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "CloseArcadeSoundStream"), c.closes ? 1 : 0);
  }
  // Not available: neither stepped nor drawn, even with a picture kept.
  P().arcadeAvailable = 0;
  A().lastPicture = 0;
  game::RunArcadeScreen(kContext, 0, 0, 1, 1);
  EXPECT_EQ(FakeCalls(), Calls{});
}

TEST_F(ArcadeScreenObject, ValuesTextAndRelease) {
  P().arcadeAvailable = 1;
  game::CreateArcadeScreen(kA, kResource, 0);
  FakeCalls();
  EXPECT_EQ(game::QueryArcadeScreenValue(kContext, 3), 1);
  EXPECT_EQ(game::QueryArcadeScreenValue(kContext, 4), 1);
  EXPECT_EQ(game::QueryArcadeScreenValue(kContext, 77), 0);
  // The unknown id 77 answered 0 as well, but only an availability of 0 finishes the screen.
  EXPECT_EQ(A().base.resultReady, 0);
  // The availability 0 answers 0 and finishes the screen.
  P().arcadeAvailable = 0;
  EXPECT_EQ(game::QueryArcadeScreenValue(kContext, 4), 0);
  EXPECT_EQ(A().base.resultReady, 1);
  // A second binding with id 9 reads its own word; id 0 reads the unbound
  // second target (none) as 0.
  Claim(0x40630000, 4);
  rex::Store<int32_t>(0x40630000, -5);
  A().valueIds[1] = 9;
  A().valueTargets[1] = 0x40630000;
  EXPECT_EQ(game::QueryArcadeScreenValue(kContext, 9), -5);
  // The text: only element 4013001 in mode, drawn as text 4013002.
  auto text = [&](int32_t id) {
    return game::DrawArcadeScreenText(kContext, 0, 0, 0, 0x20, 0, id, 12.5f, 30.0f, 1.0f, 0.5f, 0.25f, 0.75f);
  };
  EXPECT_EQ(text(4013001), 0u);
  A().mode = 1;
  // 4013002 is the number of the text that gets drawn, not of an element that may ask for it, so
  // the request is refused even in mode.
  EXPECT_EQ(text(4013002), 0u);
  EXPECT_EQ(text(4013001), 1u);
  EXPECT_EQ(FakeCalls(), Calls{"DrawTextSlot(4013002, 12.5, 30 rgba 1 0.5 0.25 0.75 flags 32)"});
  // Release: the textures cleared, the group and the movie released, the
  // machine only when available.
  for (auto& t : A().textures) t = 5;
  // Release looks at the availability word at that moment. The query part above set it to 0, so it
  // has to be raised again for the machine to be released.
  P().arcadeAvailable = 1;
  game::ReleaseArcadeScreen(kA);
  EXPECT_EQ(FakeCalls(), (Calls{"UnloadTextureGroup(14)", "ResolveMovieResource(A+192)", "ReleaseArcadeMachine"}));
  for (const auto& t : A().textures) EXPECT_EQ(uint32_t(t), 0u);
  P().arcadeAvailable = 0;
  // A second release of the same screen unloads the group and the movie again; the availability
  // word decides about the machine alone.
  game::ReleaseArcadeScreen(kA);
  EXPECT_EQ(FakeCalls(), (Calls{"UnloadTextureGroup(14)", "ResolveMovieResource(A+192)"}));
}

}  // namespace
