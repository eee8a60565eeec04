// The sign-in and profile step (its states, what each asks of the system
// services and the menu) and the screen's drawing-time video step (the map
// menu's tick, the layer opened, sized, drawn as one quad and stopped).
#include <gtest/gtest.h>

#include <algorithm>

#include "front_end_screen_fixture.h"
#include "game/draw2d/layer_2d.h"
#include "game/front_end/unlock_evaluation.h"
#include "game/movie/movie_player.h"
#include "game/support/class_table.h"

namespace {

using fetest::FrontEndScreenTest;
using Calls = std::vector<std::string>;

// Runs the sign-in step against recording fakes. The platform's answers (sign-in state, profile
// read, poll) are fixture members that a test changes between steps. One call to
// RunSigninProfileStep makes at most one state change, so a test walks the machine by calling it
// again after changing an answer.
class SigninStep : public FrontEndScreenTest {
 protected:
  void SetUp() override {
    FrontEndScreenTest::SetUp();
    Record<&game::OpenSigninUi>([](rex::PPCContext& c) { return fmt::format("OpenSigninUi({})", c.r4.u32); });
    // Captures the fixture, so the poll answers with whatever poll_ holds when the step asks. 0
    // keeps the step in state 5 and 1 lets it go on to state 6.
    Record<&game::PollProfileSettingsRequest>([this](rex::PPCContext& c) {
      c.r3.u64 = poll_;
      return std::string("PollProfileSettingsRequest");
    });
    Record<&game::ReleaseProfileSettings>([](rex::PPCContext&) { return std::string("ReleaseProfileSettings"); });
    // Recorded under the name BuildRecordListView, which the expected lists below use. The
    // argument is part of the text: an address other than kSet would read "other" and fail the
    // comparison.
    Record<&game::EvaluateUnlocks>([](rex::PPCContext& c) {
      return fmt::format("BuildRecordListView({})", c.r3.u32 == kSet ? "S+15500" : "other");
    });
  }
  // A reference into guest memory, so a write here is what the step reads next, and the step's own
  // writes can be checked through it.
  static game::SystemServices& Services() { return *rex::GuestRef<game::SystemServices>(game::kSystemServices); }
  uint32_t poll_ = 0;
};

// The two calls made when state 1 gets its answer. They are expected together and in this order,
// the apply before the play.
const std::string kTransition = "MovieApplyChildPathA(T, ProfileTransition, AskSignin)";
const std::string kTransitionPlays = "MovieApplyChildB(T, ProfileTransition)";
// The refresh after a profile (or without one): the record view, the
// options, the map movie (slot 16) restarted and the map menu bound again.
const Calls kRefresh = {"BuildRecordListView(S+15500)", "ApplyOptionSettings", "MovieGotoFrame(slot 16)"};

// Puts call lists end to end in the order given. It lets a case name its own calls and then add
// kRefresh, the tail shared by the paths that end in state 0.
Calls Join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Runs one step per row from a fully set state, so no row depends on the one before. The walk it
// covers is 1 to 2 on an answer, 2 to 3 when the sign-in screen is asked for, 3 to 4 once it
// shows, then 5 while settings are read and 6 until the menu is ready, back to 0.
TEST_F(SigninStep, EachStateAsksWhatItNeedsAndMovesOn) {
  struct Case {
    const char* what;
    int32_t state;
    int32_t answer, asked;  // +12168, +12176
    uint32_t signin, read, ui_showing, poll;
    uint8_t menu_ready;
    int32_t next;
    Calls calls;
    // Expected as 1 in the three rows where the profile question is settled: no one signed in,
    // nothing to read, or the read finished. A row that starts a read or still waits for it
    // expects 0.
    uint32_t watch;  // SystemServices +156 after the step
  };
  // The calls when the settings read answers 1: nothing needs loading, so the step goes straight
  // to state 6.
  const Calls check_ready = {"GetPlayerSigninState", "ReadActiveUserProfileSettings", "CheckMenuItemAction(8, 0)",
                             "EnumerateAchievements"};
  // The calls when the settings read answers 0: a read for the user is started and the step waits
  // in state 5. The choice follows the read's answer, as rows with sign-in state 2 and with 1 both
  // take this path.
  const Calls check_read = {"GetPlayerSigninState", "ReadActiveUserProfileSettings", "ReadProfileSettingsForUser",
                            "EnumerateAchievements"};
  // A row lists state, answer, asked, sign-in, read, screen showing, poll, menu ready, next state,
  // calls and watch. For the pending read, "5, 0, 0, 1, 1, 0, 0, 1, 5" is state 5 with poll 0,
  // which stays at 5 after one poll call.
  const Case cases[] = {
      {"idle", 0, 1, 0, 1, 1, 0, 1, 1, 0, {}, 0},
      {"waits for the menu's answer", 1, 0, 0, 1, 1, 0, 1, 1, 1, {}, 0},
      {"answered: the transition plays", 1, 1, 0, 1, 1, 0, 1, 1, 2, {kTransition, kTransitionPlays}, 0},
      {"waits for the answer to clear", 2, 1, 0, 1, 1, 0, 1, 1, 2, {}, 0},
      {"the sign-in screen asked for", 2, 0, 1, 1, 1, 0, 1, 1, 3, {"OpenSigninUi(1)"}, 0},
      {"not signed in: on without a profile", 2, 0, 0, 0, 1, 0, 1, 1, 0,
       Join({{"GetPlayerSigninState"}, kRefresh}), 1},
      {"signed in locally, nothing to read", 2, 0, 0, 1, 1, 0, 1, 1, 6, check_ready, 1},
      {"signed in online, a read started", 2, 0, 0, 2, 0, 0, 1, 1, 5, check_read, 0},
      {"waits for the sign-in screen", 3, 0, 0, 1, 1, 0, 1, 1, 3, {}, 0},
      {"the sign-in screen shows", 3, 0, 0, 1, 1, 1, 1, 1, 4, {}, 0},
      {"waits while it shows", 4, 0, 0, 1, 1, 1, 1, 1, 4, {}, 0},
      {"still not signed in: asked again", 4, 0, 0, 0, 1, 0, 1, 1, 1, {"GetPlayerSigninState", "MovieGotoFrame(T)"}, 0},
      {"signed in on the sign-in screen", 4, 0, 0, 1, 0, 0, 1, 1, 5, check_read, 0},
      {"the read pending (997)", 5, 0, 0, 1, 1, 0, 0, 1, 5, {"PollProfileSettingsRequest"}, 0},
      {"the read done: buffer released", 5, 0, 0, 1, 1, 0, 1, 1, 6,
       {"PollProfileSettingsRequest", "ReleaseProfileSettings", "CheckMenuItemAction(8, 0)", "ResetGameSettings",
        "BuildRecordListView(S+15500)"},
       1},
      {"waits for the menu to be ready", 6, 0, 0, 1, 1, 0, 1, 0, 6, {}, 0},
      {"ready: the refresh", 6, 0, 0, 1, 1, 0, 1, 1, 0, kRefresh, 0},
      {"a state past the table", 7, 1, 1, 1, 1, 1, 1, 1, 7, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen().profileStep = c.state;
    Screen().exchangeValue = c.answer;
    // The flags that a step may clear start at values other than 0 and 1. This table checks the
    // step, the calls, the watch and the menu; the next test checks the flags.
    Screen().exchangeB = 9;
    Screen().exchangeIdle = c.asked;
    Screen().menuActionFlag = 7;
    Screen().menuRecord.finished = c.menu_ready;
    Screen().base.extrasHeldA = 7;
    signin_state_ = c.signin;
    profile_read_ = c.read;
    poll_ = c.poll;
    Services().systemUiShowing = c.ui_showing;
    // Cleared for each row, so a 1 found afterwards was written by this row's step.
    Services().signInWatch = 0;
    // Movie 0 and state 7 are values the refresh does not write. A row without the refresh must
    // leave both as they are.
    Menu().movie = 0;
    Menu().state = 7;
    game::RunSigninProfileStep(kScreen);
    EXPECT_EQ(Screen().profileStep, c.next);
    // AllCalls hands over the calls made since it was last asked, so each row is compared with its
    // own calls alone.
    EXPECT_EQ(AllCalls(), c.calls);
    EXPECT_EQ(Services().signInWatch, c.watch);
    // The refresh binds the map menu to slot 16 again, idle.
    const bool refreshed = std::find(c.calls.begin(), c.calls.end(), "MovieGotoFrame(slot 16)") != c.calls.end();
    // Whether the menu was bound again is worked out from the row's expected calls, so the table
    // needs no column for it. The two go together: a refresh without the binding fails here.
    EXPECT_EQ(uint32_t(Menu().movie), refreshed ? game::PoolSlot(kScreen, 16) : 0u);
    EXPECT_EQ(int32_t(Menu().state), refreshed ? -1 : 7);
  }
}

TEST_F(SigninStep, TheStepsSetTheFlagsTheMenuAndTransitionRead) {
  // State 2 clears +12172 when it proceeds, and the sign-in request turns
  // the transition's input off.
  Screen().profileStep = 2;
  // Answer 0 with the request flag at 1 sends state 2 to the sign-in screen, not to the profile
  // check.
  Screen().exchangeValue = 0;
  Screen().exchangeB = 9;
  Screen().exchangeIdle = 1;
  Screen().menuActionFlag = 1;
  game::RunSigninProfileStep(kScreen);
  EXPECT_EQ(Screen().exchangeB, 0);
  EXPECT_EQ(Screen().menuActionFlag, 0);
  // Without a profile every step flag is cleared.
  Screen().profileStep = 2;
  // With the request flag at 0, state 2 looks at the sign-in state instead. That is 0 below, which
  // gives the path without a profile.
  Screen().exchangeIdle = 0;
  Screen().menuActionFlag = 1;
  for (uint8_t* b : {&Screen().base.extrasHeldA, &Screen().base.inputHeldA, &Screen().base.extrasFrozenA}) *b = 1;
  signin_state_ = 0;
  game::RunSigninProfileStep(kScreen);
  EXPECT_EQ(Screen().base.extrasHeldA, 0);
  EXPECT_EQ(Screen().base.inputHeldA, 0);
  EXPECT_EQ(Screen().base.extrasFrozenA, 0);
  EXPECT_EQ(Screen().menuActionFlag, 0);
  // Still not signed in after the sign-in screen: the transition's input on
  // again, byte +181 set.
  Screen().profileStep = 4;
  // Starts from 0 so that the 1 expected below is the step's own write. menuActionFlag is already
  // 0 from the step before, and signin_state_ is still 0, which makes state 4 ask again.
  Screen().base.extrasHeldA = 0;
  Services().systemUiShowing = 0;
  game::RunSigninProfileStep(kScreen);
  EXPECT_EQ(Screen().base.extrasHeldA, 1);
  EXPECT_EQ(Screen().menuActionFlag, 1);
  // Takes the calls of the three steps off the record, since this test compares flags and not
  // calls.
  AllCalls();
}

// Walks the machine with the state it left itself, where the table above sets the state for each
// row. An answer is changed only between steps, as the system would change it between frames.
TEST_F(SigninStep, AFullSigninRunReadsTheProfileAndEndsIdle) {
  // The user asks for the sign-in screen, signs in, the read completes on
  // its third poll and the menu is ready once more.
  Screen().profileStep = 1;
  Screen().exchangeValue = 1;
  Screen().exchangeIdle = 1;
  game::RunSigninProfileStep(kScreen);
  // State 2 goes on only after the answer has cleared. Leaving it at 1 would hold the run here.
  Screen().exchangeValue = 0;
  game::RunSigninProfileStep(kScreen);
  Services().systemUiShowing = 1;
  game::RunSigninProfileStep(kScreen);
  // The second step with the screen showing stays in state 4 and makes no call, so the expected
  // list has nothing for it.
  game::RunSigninProfileStep(kScreen);
  Services().systemUiShowing = 0;
  signin_state_ = 1;
  profile_read_ = 0;
  game::RunSigninProfileStep(kScreen);
  // poll_ is still 0, so both steps poll and stay in state 5. The poll after them finds 1, which
  // gives the three poll calls in the expected list.
  for (int i = 0; i < 2; ++i) game::RunSigninProfileStep(kScreen);
  poll_ = 1;
  game::RunSigninProfileStep(kScreen);
  Screen().menuRecord.finished = 1;
  game::RunSigninProfileStep(kScreen);
  EXPECT_EQ(Screen().profileStep, 0);
  // The sign-in state is asked for once, when the sign-in screen has closed. kRefresh comes from
  // the last step, after the menu was marked ready.
  EXPECT_EQ(AllCalls(), Join({{kTransition, kTransitionPlays, "OpenSigninUi(1)", "GetPlayerSigninState",
                               "ReadActiveUserProfileSettings", "ReadProfileSettingsForUser", "EnumerateAchievements",
                               "PollProfileSettingsRequest", "PollProfileSettingsRequest", "PollProfileSettingsRequest",
                               "ReleaseProfileSettings", "CheckMenuItemAction(8, 0)", "ResetGameSettings",
                               "BuildRecordListView(S+15500)"},
                              kRefresh}));
}

// --- The screen's video -------------------------------------------------------

class ScreenVideo : public FrontEndScreenTest {
 protected:
  // Guest addresses picked for the test. The layer and its class table are claimed as memory;
  // kTargetRecord is not, because it only has to come back as the quad's texture address.
  static constexpr uint32_t kLayer = 0x40400000;
  static constexpr uint32_t kLayerClass = 0x40401000;
  static constexpr uint32_t kTargetRecord = 0x4A100000;

  // Builds a layer whose class table leads to fakes, so the step's calls through the table are
  // recorded in line with its direct calls.
  void SetUp() override {
    FrontEndScreenTest::SetUp();
    Claim(kLayer, sizeof(game::MovieLayer));
    Claim(kLayerClass, 4 * 7);
    Claim(game::kScreenVideoFirstFrame, 4);
    Claim(game::kTargetSet2d, sizeof(game::TargetSet2d));
    rex::Store<uint32_t>(game::kTargetSet2dPointer, game::kTargetSet2d);
    rex::GuestRef<game::TargetSet2d>(game::kTargetSet2d)->records[0] = kTargetRecord;
    // Starts at 3, so that "target 0" in the recorded batch shows the step chose the target itself
    // before the batch began.
    rex::GuestRef<game::TargetSet2d>(game::kTargetSet2d)->targetIndex = 3;
    // The layer's first word is its class table's address. The step's indirect calls find the
    // fakes through it.
    rex::Store<uint32_t>(kLayer, kLayerClass);
    rex::GuestRef<game::MovieLayer>(kLayer)->drawFlag = 1;
    rex::Store<int32_t>(kLayer + game::kMovieLayerVideo + game::kVideoWidthOffset, 640);
    rex::Store<int32_t>(kLayer + game::kMovieLayerVideo + game::kVideoHeightOffset, 360);
    // Puts a fake in entry n of the class table, at 4 * n. The answer is kept as a pointer and
    // read at each call, so a test can change ready_ or ended_ between frames; a null pointer
    // makes the fake return 0.
    auto slot = [this](uint32_t n, const char* name, uint32_t* answer) {
      const uint32_t at = fakes_.AddAnywhere([this, name, answer](rex::PPCContext& c, uint8_t*) {
        DrainTrace();
        calls_.push_back(fmt::format("{}({:#x})", name, c.r3.u32));
        c.r3.u64 = answer != nullptr ? *answer : 0;
      });
      rex::Store<uint32_t>(kLayerClass + 4 * n, at);
    };
    slot(game::kMovieSlotDraw, "LayerDraw", nullptr);
    slot(game::kMovieSlotWaiting, "LayerReady", &ready_);
    slot(game::kMovieSlotFinished, "LayerEnded", &ended_);
    Record<&game::OpenMovieLayer>([this](rex::PPCContext& c) {
      c.r3.u64 = open_result_;
      return fmt::format("OpenMovieLayer({})", c.r4.u32);
    });
    RecordDrawingCalls();
    // Reads the target index at the moment of the call, which proves it was set before the batch
    // and not after.
    Record<&game::Begin2dBatch>([](rex::PPCContext&) {
      return fmt::format("Begin2dBatch(target {})",
                         int32_t(rex::GuestRef<game::TargetSet2d>(game::kTargetSet2d)->targetIndex));
    });
    Screen().videoPlay = 1;
  }
  // Replaces the whole pressed mask of controller 0. It stays until the next call, so a loop has
  // to set it for each case, 0 included.
  void Pressed(uint32_t buttons) {
    rex::GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(0))->channel.pressed = buttons;
  }
  static game::MovieLayer& Layer() { return *rex::GuestRef<game::MovieLayer>(kLayer); }
  static game::SystemServices& Services() { return *rex::GuestRef<game::SystemServices>(game::kSystemServices); }

  uint32_t ready_ = 0, ended_ = 0, open_result_ = kLayer;
};

// One drawn frame: the layer is drawn into the target first, and the target is then shown as a
// quad. The corners carry two equal pairs each, at the 640 by 360 size set in SetUp.
const std::string kDrawn[] = {"Set2dDrawModeB", "Begin2dBatch(target 0)", "LayerDraw(0x40400000)", "End2dBatch",
                              "Set2dDrawMode",
                              "Quad (0,0 0,0) (640,0 640,0) (640,360 640,360) (0,360 0,360) rgba 1 1 1 1 texture "
                              "0x4a100000"};
// The calls when a video with a layer is stopped. Without a layer only the cue is played.
const std::string kStopped[] = {"ReleaseMovieLayer(0x40400000)", "PlayGameCue(0, 0)"};

// Follows one video through its frames. The opening frame asks the layer nothing, a frame that is
// not ready makes the two queries, the sizing frame draws nothing, and the quads start on the
// frame after.
TEST_F(ScreenVideo, ARequestOpensALayerTheFirstFrameSizesItAndEachLaterFrameIsOneQuad) {
  Screen().videoOpenRequest = 1;
  game::RunScreenVideoLayer(kScreen);
  EXPECT_EQ(AllCalls(), (Calls{"StopSoundObjectCues", "OpenMovieLayer(0)"}));
  EXPECT_EQ(Screen().videoLayer, kLayer);
  EXPECT_EQ(Screen().videoOpenRequest, 0);
  // Not ready yet: only the layer's two queries.
  game::RunScreenVideoLayer(kScreen);
  EXPECT_EQ(AllCalls(), (Calls{"LayerReady(0x40400000)", "LayerEnded(0x40400000)"}));
  // Its first frame: started, its own drawing off, sized, played once.
  ready_ = 1;
  game::RunScreenVideoLayer(kScreen);
  EXPECT_EQ(AllCalls(), (Calls{"LayerReady(0x40400000)", "PlayMovieLayer(0x40400000)",
                               "SetMovieLayerLoop(0x40400000, 0)"}));
  EXPECT_EQ(Layer().drawFlag, 0);
  // Half the video's size: 640 / 2 = 320 and 360 / 2 = 180.
  EXPECT_EQ(float(Layer().x), 320.0f);
  EXPECT_EQ(float(Layer().y), 180.0f);
  // This word, not the ready query, decides between sizing and drawing. That is why the frames
  // below still draw when the query answers 0.
  EXPECT_EQ(rex::Load<uint32_t>(game::kScreenVideoFirstFrame), 1u);
  // Then one quad a frame, whatever the ready query says.
  for (uint32_t r : {1u, 0u}) {
    ready_ = r;
    game::RunScreenVideoLayer(kScreen);
    Calls expected = {"LayerReady(0x40400000)"};
    expected.insert(expected.end(), std::begin(kDrawn), std::end(kDrawn));
    expected.push_back("LayerEnded(0x40400000)");
    EXPECT_EQ(AllCalls(), expected);
  }
  EXPECT_EQ(Screen().videoPlay, 1);
}

TEST_F(ScreenVideo, TheVideoStopsAtItsEndOnASkipOrOnTheServicesWord) {
  struct Case {
    const char* what;
    uint32_t layer, first_shown, ended, buttons, services204;
    int32_t request;
    bool stops;
    Calls calls;
  };
  // The end query comes after the drawing, so the frame on which the video ends is still shown
  // before the layer is released.
  const Calls drawn_end = [] {
    Calls c = {"LayerReady(0x40400000)"};
    c.insert(c.end(), std::begin(kDrawn), std::end(kDrawn));
    c.push_back("LayerEnded(0x40400000)");
    c.insert(c.end(), std::begin(kStopped), std::end(kStopped));
    return c;
  }();
  const Calls skipped_before = {"LayerReady(0x40400000)", "LayerEnded(0x40400000)", kStopped[0], kStopped[1]};
  // In the last row the stop comes before anything else: the layer is not queried, and the pending
  // request opens nothing. The rows with no layer show that a skip works without one.
  const Case cases[] = {
      {"at its end", kLayer, 1, 1, 0, 0, 0, true, drawn_end},
      {"skipped with 0x4000 before it was sized", kLayer, 0, 0, 0x4000, 0, 0, true, skipped_before},
      {"skipped with 0x0008", kLayer, 0, 0, 0x0008, 0, 0, true, skipped_before},
      {"other buttons do not skip", kLayer, 0, 0, 0x2000 | 0x1000, 0, 0, false,
       {"LayerReady(0x40400000)", "LayerEnded(0x40400000)"}},
      {"no layer: only the skip buttons end it", 0, 0, 0, 0, 0, 0, false, {}},
      {"no layer, skipped", 0, 0, 0, 0x4000, 0, 0, true, {"PlayGameCue(0, 0)"}},
      {"the services' word, a request pending", kLayer, 1, 0, 0, 1, 1, true, {kStopped[0], kStopped[1]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen().videoPlay = 1;
    Screen().videoLayer = c.layer;
    Screen().videoOpenRequest = c.request;
    // Starts at 1, so a stop is seen to clear it and a frame that goes on is seen to leave it.
    Screen().base.suspended = 1;
    rex::Store<uint32_t>(game::kScreenVideoFirstFrame, c.first_shown);
    ended_ = c.ended;
    ready_ = 0;
    Pressed(c.buttons);
    Services().invitePending = c.services204;
    game::RunScreenVideoLayer(kScreen);
    EXPECT_EQ(AllCalls(), c.calls);
    EXPECT_EQ(Screen().videoPlay, c.stops ? 0 : 1);
    EXPECT_EQ(Screen().videoLayer, c.stops ? 0u : c.layer);
    EXPECT_EQ(Screen().base.suspended, c.stops ? 0 : 1);
    EXPECT_EQ(Screen().videoOpenRequest, c.request) << "the request stays for a later step";
  }
}

TEST_F(ScreenVideo, ANewRequestWhilePlayingClosesTheLayerAndNothingRunsWithoutThePlayFlag) {
  Screen().videoLayer = kLayer;
  Screen().videoOpenRequest = 1;
  rex::Store<uint32_t>(game::kScreenVideoFirstFrame, 1);
  // A second address tells the new layer from the old one. It needs no layer behind it, because
  // the frame that opens a layer makes no call through it.
  open_result_ = kLayer + 0x1000;
  game::RunScreenVideoLayer(kScreen);
  EXPECT_EQ(AllCalls(), (Calls{"StopSoundObjectCues", "ReleaseMovieLayer(0x40400000)", "OpenMovieLayer(0)"}));
  EXPECT_EQ(Screen().videoLayer, kLayer + 0x1000);
  // Cleared together with the old layer. If it stayed 1, the new layer would be drawn without
  // having been sized.
  EXPECT_EQ(rex::Load<uint32_t>(game::kScreenVideoFirstFrame), 0u);
  Screen().videoPlay = 0;
  Screen().videoOpenRequest = 1;
  // A skip button and an open request are both waiting, and with the play flag at 0 neither is
  // acted on.
  Pressed(0x4000);
  game::RunScreenVideoLayer(kScreen);
  EXPECT_EQ(AllCalls(), Calls{});
  EXPECT_EQ(Screen().videoOpenRequest, 1);
}

TEST_F(ScreenVideo, TheMapMenuTicksFirstUnlessSuspendedAndTradesItsTwoBytes) {
  struct Case {
    int32_t runs;
    uint8_t suspended;
    bool ticks;
  };
  // The first row ticks; the second has the menu not running and the third has it suspended, and
  // either one stops both the tick and the trade.
  for (const Case c : {Case{1, 0, true}, Case{0, 0, false}, Case{1, 1, false}}) {
    // Keeps the video part out of it: 0x4000 would otherwise also count as a skip and add its
    // calls.
    Screen().videoPlay = 0;
    Screen().movieMenuRuns = c.runs;
    // 5 is neither 0 nor 1, so a value that was not traded can be told from one that was. After a
    // trade the screen holds the menu's videoPlaying and the menu holds the screen's inputHeldB.
    Screen().base.suspended = 5;
    Screen().base.inputHeldB = 1;
    Menu().suspended = c.suspended;
    Menu().videoPlaying = 1;
    Menu().ownerFlag = 0;
    // The menu's first prompt state with confirm pressed: its frame plays
    // cue 4 and leaves to state 1.
    Menu().state = 2;
    Pressed(0x4000);
    game::RunScreenVideoLayer(kScreen);
    EXPECT_EQ(AllCalls(), c.ticks ? Calls{"PlayMenuCue(4)"} : Calls{});
    EXPECT_EQ(int32_t(Menu().state), c.ticks ? 1 : 2);
    EXPECT_EQ(Screen().base.suspended, c.ticks ? 1 : 5);
    EXPECT_EQ(Menu().ownerFlag, c.ticks ? 1 : 0);
  }
}

// Run after the per-frame step of the same frame, the drawing-time step
// ticks the map only when the dispatcher gave it none (an input hold set),
// so that the frame's presses reach the map once; the two bytes are traded
// either way while the map runs and is not suspended.
TEST_F(ScreenVideo, AfterTheDispatchTheMapTicksOnlyWhereTheDispatcherGaveItNone) {
  struct Case {
    int32_t runs;
    uint8_t held_a, held_b, suspended;
    bool ticks, trades;
  };
  // Row by row: no hold, so the dispatcher has ticked and only the trade is left; hold A; hold B;
  // hold B with the menu suspended; and the menu not running.
  for (const Case c : {Case{1, 0, 0, 0, false, true}, Case{1, 1, 0, 0, true, true}, Case{1, 0, 1, 0, true, true},
                       Case{1, 0, 1, 1, false, false}, Case{0, 0, 1, 0, false, false}}) {
    // The byte fields are cast to int because a stream would print a uint8_t as a character.
    SCOPED_TRACE(testing::Message() << "runs " << c.runs << " holds " << int(c.held_a) << int(c.held_b) << " suspended "
                                    << int(c.suspended));
    Screen().videoPlay = 0;
    Screen().movieMenuRuns = c.runs;
    Screen().base.suspended = 5;
    Screen().base.inputHeldA = c.held_a;
    Screen().base.inputHeldB = c.held_b;
    Menu().suspended = c.suspended;
    Menu().videoPlaying = 1;
    Menu().ownerFlag = 7;
    Menu().state = 2;
    Pressed(0x4000);
    // The dispatcher's rule is that the menu runs and neither hold is set. The step after it ticks
    // exactly where this is false, provided the menu runs and is not suspended.
    EXPECT_EQ(game::DispatcherRunsMovieMenu(kScreen), c.runs == 1 && c.held_a == 0 && c.held_b == 0);
    game::RunScreenVideoLayerAfterDispatch(kScreen);
    EXPECT_EQ(AllCalls(), c.ticks ? Calls{"PlayMenuCue(4)"} : Calls{});
    EXPECT_EQ(int32_t(Menu().state), c.ticks ? 1 : 2);
    EXPECT_EQ(Screen().base.suspended, c.trades ? 1 : 5);
    // Hold B is the one handed over: the row with hold A alone leaves 0 here. 7 marks a row
    // without a trade.
    EXPECT_EQ(Menu().ownerFlag, c.trades ? c.held_b : 7);
  }
}

}  // namespace
