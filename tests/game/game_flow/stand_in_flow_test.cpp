// The front end with the stand-in menu player on the flow manager with our
// image's scripts: the events in turn, the front end's loads at each visit
// and the menu's messages.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "flow_test.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end/screen_object.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_build.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/game_flow/front_end_flow.h"
#include "game/game_flow/front_end_handlers.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_screens.h"
#include "game/front_end_screens/movie_menu_screen.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/race_flow_a.h"
#include "game/game_flow/load_chains.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/online_manager/online_manager.h"
#include "game/packages/package_globals.h"
#include "game/race/race_controller.h"
#include "game/race/race_data.h"
#include "game/save_data/progress_block.h"
#include "game/system_services/system_services.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::FlowManager;
using game::FlowModeObjectAddress;
using game::GameStateObject;
using game::kGameStateObjectAddress;
using rex::GuestRef;


class StandInFlowTest : public flowtest::FlowModesTest {
 protected:
  void SetUp() override {
    FlowModesTest::SetUp();
    Claim(game::FrontEndActivityObject(), 0x200);
    game::ConstructFrontEndActivity();
  }
  void TearDown() override {
    game::ReleaseRecordTables(MenuScreen() + game::kFrontEndRecordTables);
    FlowModesTest::TearDown();
  }
  // One game update as the frame update makes it (the countdown counted
  // down first), with the menu's buttons pressed.
  void Frame() {
    auto game_object = GuestRef<game::GameObject>(kGame);
    game_object->frameNumber = game_object->frameNumber + 1;
    if (game_object->settleFrames != 0) game_object->settleFrames = game_object->settleFrames - 1;
    PressMenu();
    game::UpdateFlowManager(manager_);
    game::RunScreenTasks(kGameStateObjectAddress);
  }
  // No menu movie runs here: the test's hand leaves on the front-end screen
  // what the folder menu's buttons' commands leave, one button a visit of
  // the running menu (its poll's phase, the countdown run out): Showcase
  // the detail record of item 0 (query 6 reports its name), Attract race
  // play mode 1 (query 1), then the races of the stand-in's event list (its
  // set-up first, once the save dialog rests): Race's and Two players'
  // selection codes (and Event race's) with the set's end (the screen's
  // result).
  enum class Button { kShowcase, kAttract };
  std::vector<Button> buttons_;
  bool pressed_ = false;
  bool hand_ = true;
  void PressMenu() {
    if (Manager().currentMode != 0 || Phase() != kMenuPhase) {
      pressed_ = false;
      return;
    }
    game::FrontEndScreen& s = game::FrontEndAt(MenuScreen());
    if (!hand_ || pressed_ || ScreenSet().state != game::kActivityRunning) return;
    if (GuestRef<game::GameObject>(kGame)->settleFrames != 0) return;
    if (!buttons_.empty()) {
      if (buttons_.front() == Button::kShowcase) s.detailCopy = 0;
      if (buttons_.front() == Button::kAttract) s.answer1 = 1;
      buttons_.erase(buttons_.begin());
      pressed_ = true;
      return;
    }
    if (!game::FrontEndDialogAtRest()) return;
    const int32_t event = rex::Load<int32_t>(game::FrontEndEventIndexAddress());
    game::ConfirmStandInRace();
    constexpr int32_t kCodes[] = {game::kSelectionCodeRace, game::kSelectionCodeTimeTrial, game::kSelectionCodeTwoPlayers,
                                  game::kSelectionCodeEventRace};
    static_assert(std::size(kCodes) == std::size(game::kFrontEndEvents));
    s.selectionCode = kCodes[event];
    s.base.resultReady = 1;
    pressed_ = true;
  }
  // Frames until the flow runs another mode than `from` (at most 600: the
  // progress saves' check or save holds the menu for up to some 200
  // frames); the frames it took.
  int FramesUntilModeLeaves(int32_t from) {
    int frames = 0;
    while (Manager().currentMode == from && frames < 600) {
      Frame();
      ++frames;
    }
    return frames;
  }
  game::ActivityObject& ScreenSet() { return *GuestRef<game::ActivityObject>(game::ScreenSetObject()); }
  game::ActivityObject& Message() { return *GuestRef<game::ActivityObject>(game::MessageActivityObject()); }
  game::SystemServices& System() { return *GuestRef<game::SystemServices>(game::kSystemServices); }
  int32_t Phase() { return GuestRef<game::FlowModeObject>(FlowModeObjectAddress(0))->phase; }
  int32_t Selector() { return rex::Load<int32_t>(game::ScreenSetObject() + game::kScreenSetSelectorOffset); }
  static uint32_t MenuScreen() { return game::ScreenSetObject() + game::kScreenSetMenuScreen; }
  // The player answers the message: its screen reports that it has
  // finished (once).
  void AnswerMessage() { GuestRef<game::ScreenObject>(game::MessageScreenObject())->resultReady = 1; }
  // The front end made current and entered (as the flow manager's switch
  // does).
  void EnterFrontEnd() {
    Manager().requestedMode = 0;
    Manager().currentMode = 0;
    Manager().currentModeObject = FlowModeObjectAddress(0);
    game::EnterFlowMode(FlowModeObjectAddress(0));
  }
  // Frames until the front end is in `phase` (at most 200); false when it
  // never got there.
  bool FramesUntilPhase(int32_t phase) {
    for (int frames = 0; frames < 200; ++frames) {
      if (Manager().currentMode == 0 && Phase() == phase) return true;
      Frame();
    }
    return false;
  }
  // Our script's phases: the menu, the connection message, the online
  // status message of a sign-in change and the invitation's online screen.
  static constexpr int32_t kMenuPhase = 30;
  static constexpr int32_t kConnectionPhase = 20;
  static constexpr int32_t kSignInPhase = 9;
  static constexpr int32_t kInvitationPhase = 22;
  // The menu screen's flag pair (its first byte).
  static constexpr uint32_t kFlagPairByte = 184;
  // The menu screen's logic runs: the Save's progress save (operation 4)
  // opens the dialog and the screen's per-frame step moves it on.
  void ExpectTheSaveDialogRuns(const game::FrontEndScreen& s) {
    ASSERT_NE(game::CheckMenuItemAction(MenuScreen() + game::kFrontEndMenuRecord, 4, 0), 0u);
    const int32_t opened = s.menuRecord.state;
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_NE(s.menuRecord.state, opened) << "the dialog's runner ran";
  }
};

TEST_F(StandInFlowTest, TheFrontEndOffersItsEventsInTurn) {
  // The race type the screen's leave makes of the button's selection code
  // (Race 1, Time trial 2, Two players 3, Event race 0) and the race flow it
  // chooses.
  struct Step {
    int32_t event;
    int32_t race_type;
    int32_t mode;
  };
  for (const Step& step : {Step{1, 1, 1}, Step{6, 2, 1}, Step{2, 3, 2}, Step{5, 0, 1}, Step{1, 1, 1}}) {
    SCOPED_TRACE(step.event);
    Manager().requestedMode = 0;
    Manager().currentMode = 0;
    Manager().currentModeObject = FlowModeObjectAddress(0);
    game::EnterFlowMode(FlowModeObjectAddress(0));
    // What the last race left in the set-up.
    State().raceSetup.laps = 9;
    vk8test::LogCapture log;
    FramesUntilModeLeaves(0);
    // The button sets the race type (the screen's leave); the race start
    // builds the set-up from the progress block (here without record
    // tables: it stays cleared), then the player creates a new in-race menu
    // and sets the chase camera.
    EXPECT_EQ(State().raceSetup.laps, 0) << "cleared by the build";
    EXPECT_EQ(rex::Load<int32_t>(game::kProgressBlock + game::kProgressRaceTypeOffset), step.race_type);
    EXPECT_TRUE(log.Contains("[stand-in] Front end: race " + std::to_string(step.event) + ": the button of race type " +
                             std::to_string(step.race_type)));
    EXPECT_NE(State().raceSetup.menu, 0u) << "created after the build, which releases the last one";
    EXPECT_EQ(State().raceSetup.cameraView, 1);
    EXPECT_EQ(Manager().currentMode, step.mode);
    EXPECT_EQ(Manager().currentModeObject, FlowModeObjectAddress(step.mode));
  }
}

// The first visit starts the title and the screen-set object, whose start
// loads the front end's packages (chain 0 with the invitation's key) a task
// a frame; once loaded the title ends and the menu opens; the player's
// confirmation finishes it, the screens close (the front-end release runs)
// and the race is requested. A return starts the loading screen and the
// screen set together: chain 0 loads again behind the loading screen, which
// finishes once the set is in.
TEST_F(StandInFlowTest, EachVisitLoadsTheFrontEndThroughTheScreenSet) {
  vk8test::LogCapture log;
  auto& loading = *GuestRef<game::ActivityObject>(game::LoadingActivityObject());
  Frame();  // phase 0: the countdown is 0
  Frame();  // phase 6: the title and the screen set are asked to start
  EXPECT_EQ(GuestRef<game::FlowModeObject>(FlowModeObjectAddress(0))->phase, 6);
  EXPECT_EQ(GuestRef<game::ActivityObject>(game::FrontEndActivityObject())->state, 1);
  EXPECT_EQ(ScreenSet().state, 1);
  Frame();  // init: the invitation's load starts chain 0
  EXPECT_EQ(ScreenSet().state, 2);
  EXPECT_EQ(State().chainSelector, 0);
  EXPECT_EQ(rex::ReadGuestString(State().screenKey), game::kFlowNameTexts[game::kInvitationKeyName]);
  EXPECT_NE(State().currentScreenTask, 0u) << "one task a frame";
  EXPECT_EQ(loading.state, 0) << "a first start shows no loading screen";
  const int frames = FramesUntilModeLeaves(0);
  EXPECT_GT(frames, 5) << "the chain's tasks, a frame each";
  EXPECT_EQ(Manager().currentMode, 1);
  EXPECT_TRUE(log.Contains("[flow] chain 0 done"));
  EXPECT_EQ(ScreenSet().state, 0) << "finished by the race request";
  EXPECT_EQ(State().releaseRoutine, 0u) << "the front-end release ran";
  for (const auto& package : State().packageObjects) EXPECT_EQ(package.slot, -1);

  // Back in the front end: the loading screen runs while chain 0 loads.
  log.Clear();
  Manager().requestedMode = 0;
  Manager().currentMode = 0;
  Manager().currentModeObject = FlowModeObjectAddress(0);
  game::EnterFlowMode(FlowModeObjectAddress(0));
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(GuestRef<game::FlowModeObject>(FlowModeObjectAddress(0))->phase, 2);
  EXPECT_NE(loading.state, 0) << "the loading screen shows";
  EXPECT_EQ(ScreenSet().state, 2) << "chain 0 loads";
  EXPECT_GT(FramesUntilModeLeaves(0), 5);
  EXPECT_TRUE(log.Contains("[flow] chain 0 done"));
  EXPECT_EQ(loading.state, 0);
  EXPECT_EQ(Manager().currentMode, 1) << "the player's next event (the time trial, race flow A)";
}

// The menu's messages through our mode-0 script: a lost link posts the
// connection event, whose phase opens the connection message (the menu's
// flag pair set, the message activity asked to start) and waits on it; the
// player's answer ends it (with the page query's answer choosing the menu
// page) and the menu goes on to the confirmed race.
TEST_F(StandInFlowTest, ALostLinkShowsTheConnectionMessageUntilItIsAnswered) {
  // The player confirms its events in turn: the race, then the time trial,
  // both race flow A's.
  struct Case {
    int32_t page_answer;
    int32_t selector;
    int32_t race_mode;
  };
  for (const Case c : {Case{-1, 1, 1}, Case{1, 5, 1}}) {
    SCOPED_TRACE(c.page_answer);
    EnterFrontEnd();
    // The menu's status 0 (the connection checks run) and its page answer:
    // the screen's result words 9 and 10, held until the message.
    hand_ = false;
    ASSERT_TRUE(FramesUntilPhase(kMenuPhase));
    game::FrontEndAt(MenuScreen()).answer9 = 0;
    game::FrontEndAt(MenuScreen()).answer10 = c.page_answer;
    System().linkState = 0;
    System().linkDown = 1;
    ASSERT_TRUE(FramesUntilPhase(kConnectionPhase));
    EXPECT_EQ(System().linkDown, 0) << "the message takes the link's change";
    EXPECT_EQ(rex::Load<uint8_t>(MenuScreen() + kFlagPairByte), 1);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(Phase(), kConnectionPhase) << "the message waits for its answer";
    EXPECT_NE(Message().state, 0) << "the message shows";
    EXPECT_EQ(Manager().currentMode, 0);

    AnswerMessage();
    hand_ = true;
    EXPECT_GT(FramesUntilModeLeaves(0), 0);
    EXPECT_EQ(Manager().currentMode, c.race_mode) << "the menu went on to the confirmed race";
    EXPECT_EQ(rex::Load<uint8_t>(MenuScreen() + kFlagPairByte), 0);
    EXPECT_EQ(Selector(), c.selector);
  }
}

// A sign-in change on the menu opens the online status message (the menu's
// flag pair set, the message asked to start); it waits for the online
// screen's network word as well as for its answer: without the online
// screen's network the flow holds there. Once the network is reported the
// menu goes on with its flag pair cleared and its screen running (the
// Save's dialog moves on).
TEST_F(StandInFlowTest, ASignInChangeOpensTheStatusMessageWhichWaitsForTheOnlineScreen) {
  hand_ = false;  // no race pressed on the menu
  EnterFrontEnd();
  ASSERT_TRUE(FramesUntilPhase(kMenuPhase));
  System().signInChanged = 1;
  ASSERT_TRUE(FramesUntilPhase(kSignInPhase));
  Frame();  // the phase's entered event opens the message
  EXPECT_EQ(System().signInChanged, 0) << "the menu took the change";
  game::FrontEndScreen& s = game::FrontEndAt(MenuScreen());
  EXPECT_EQ(s.base.logicHeld, 1);
  EXPECT_EQ(s.base.inputHeldB, 1);
  AnswerMessage();
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_NE(Message().done, 0) << "answered";
  EXPECT_EQ(Phase(), kSignInPhase) << "the online screen reports no network";
  EXPECT_EQ(Selector(), 1);
  // The online screen's network (its manager's state 1).
  const uint32_t manager = rex::memory::AllocateGuestData(sizeof(game::OnlineManager));
  GuestRef<game::OnlineManager>(manager)->base.state = 1;
  s.onlineManager = manager;
  ASSERT_TRUE(FramesUntilPhase(kMenuPhase));
  EXPECT_EQ(s.base.logicHeld, 0);
  EXPECT_EQ(s.base.inputHeldB, 0);
  s.onlineManager = 0;
  ExpectTheSaveDialogRuns(s);
}

// A race that left the menu screen held (the online lobby holds the
// screen's logic while its race runs; a message holds both bytes of the
// flag pair): the menu opens again with the screen's logic running, so that
// the Save's dialog, which the screen's per-frame step runs, moves on from
// its opening state.
TEST_F(StandInFlowTest, TheMenuComesBackFromAHeldRaceWithItsScreenRunning) {
  hand_ = false;
  EnterFrontEnd();
  ASSERT_TRUE(FramesUntilPhase(kMenuPhase));
  game::FrontEndScreen& s = game::FrontEndAt(MenuScreen());
  s.base.logicHeld = 1;
  s.base.inputHeldB = 1;
  // The race: the front end is left and entered again.
  hand_ = true;
  ASSERT_GT(FramesUntilModeLeaves(0), 0);
  hand_ = false;
  EnterFrontEnd();
  ASSERT_TRUE(FramesUntilPhase(kMenuPhase));
  EXPECT_EQ(s.base.logicHeld, 0);
  EXPECT_EQ(s.base.inputHeldB, 0);
  ExpectTheSaveDialogRuns(s);
}

// An accepted invitation leaves the menu: its phase frees the capture
// buffer and drops the menu's sound bank, calls the online screen and waits
// for its network word (which the unbuilt online screens never report).
TEST_F(StandInFlowTest, AnInvitationLeavesTheMenuForTheOnlineScreen) {
  EnterFrontEnd();
  ASSERT_TRUE(FramesUntilPhase(kMenuPhase));
  EXPECT_NE(rex::Load<uint32_t>(game::CaptureRecord() + 12), 0u) << "the menu's capture buffer";
  System().invitePending = 1;
  ASSERT_TRUE(FramesUntilPhase(kInvitationPhase));
  EXPECT_EQ(rex::Load<uint32_t>(game::CaptureRecord() + 12), 0u) << "freed";
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(Phase(), kInvitationPhase);
  EXPECT_EQ(Manager().currentMode, 0);
}


// On its first visit of the menu Showcase is pressed (its detail record's
// item name is the key that query 6 reports, once): chain 5 loads behind
// the loading screen, the showcase is built (without its screen-table
// record: freed, so that its run ends at once), ended, and chain 7 loads
// the menu's packages again. On the second Attract race (play mode 1 from
// query 1, once): chain 8 loads the next course variant, whose capture the
// folder lacks (refused: the set-up stays as it was), chain 9 loads the
// race, the race runs (a race of ours in place of the one created) until it
// is over, is finished, deleted and released, and chain 10 loads the front
// end's screen records again; back on the menu, a third visit, Race leaves
// its selection code and ends the set: the leave makes race type 1 of it.
TEST_F(StandInFlowTest, TheFirstVisitsChooseTheShowcaseAndTheAttractRaceAndTheNextConfirmsTheRace) {
  vk8test::LogCapture log;
  RenderSideReady();
  LoadMenuItems({"showcase_car"});
  buttons_ = {Button::kShowcase, Button::kAttract};
  auto& front_end = *GuestRef<game::FrontEndFlowObject>(FlowModeObjectAddress(0));
  std::vector<int32_t> phases;
  int frames = 0;
  while (Manager().currentMode == 0 && frames++ < 600) {
    Frame();
    if (phases.empty() || phases.back() != Phase()) phases.push_back(Phase());
    if (const uint32_t created = front_end.raceController; created != 0 && created != kFakeController) {
      front_end.raceController = FakeRaceController(created);
    }
  }
  EXPECT_EQ(Manager().currentMode, 1);
  EXPECT_EQ(rex::Load<int32_t>(game::kProgressBlock + game::kProgressRaceTypeOffset), 1);
  EXPECT_EQ(rex::ReadGuestString(State().screenKey), "showcase_car");
  // Menu, showcase chain, its loading screen's end, the showcase, the
  // menu's chain, its loading screen's end, the menu again; the attract
  // race's chain 8, chain 9, the race, the countdown, the loading screen's
  // end, the countdown, chain 10, the menu's opening, the menu again; the
  // race request.
  const std::vector<int32_t> expected = {kMenuPhase, 25, 15, 17, 28, 8, kMenuPhase, 19, 11, 14,
                                         13,         1,  7,  3,  12, kMenuPhase, 24};
  auto from_menu = std::find(phases.begin(), phases.end(), kMenuPhase);
  EXPECT_EQ(std::vector<int32_t>(from_menu, phases.end()), expected);
  // The attract race: stepped until over, finished, deleted.
  EXPECT_EQ(race_calls_, (std::vector<std::string>{"step", "step", "step", "finish", "delete 1"}));
  EXPECT_EQ(front_end.raceController, 0u);
  EXPECT_EQ(State().releaseRoutine, 0u) << "the front end's release ran at the race request";
  // The log's lines in order.
  const std::vector<std::string> lines = log.Lines();
  auto at = lines.begin();
  for (const char* line : {"[flow] chain 5 done", "[flow] chain 7 done", "[flow] chain 8 done",
                           "[flow] race capture refused", "[flow] chain 9 done", "[flow] chain 10 done",
                           "[stand-in] Front end: race 1: the button of race type 1"}) {
    at = std::find_if(at, lines.end(), [&](const std::string& l) { return l.find(line) != std::string::npos; });
    EXPECT_NE(at, lines.end()) << line;
  }
  // Each answer was taken once.
  for (const uint32_t query : {game::kMenuQueryKeyC, game::kMenuQueryPlayMode}) {
    EXPECT_EQ(game::RunScreenHandlerA(MenuScreen(), query), 0) << "query " << query;
  }
}

// An online race leaves the screen-set selector on the lobby's page (9:
// the session over); the attract race sets none of its own, and its
// return restores the menu screen on the main page (entered: its exchange
// word -1, the lobby never started) with the main page's selector.
TEST_F(StandInFlowTest, TheAttractRaceComesBackToTheMainPageAfterAnOnlineRacesPage) {
  RenderSideReady();
  hand_ = false;
  ASSERT_TRUE(FramesUntilPhase(kMenuPhase));
  constexpr int32_t kSessionOverSelector = 9;
  rex::Store<int32_t>(game::ScreenSetObject() + game::kScreenSetSelectorOffset, kSessionOverSelector);
  game::FrontEndScreen& s = game::FrontEndAt(MenuScreen());
  s.exchangeA = 3;
  s.lobbyState = 0;
  buttons_ = {Button::kAttract};
  hand_ = true;
  auto& front_end = *GuestRef<game::FrontEndFlowObject>(FlowModeObjectAddress(0));
  bool raced = false;
  std::vector<int32_t> lobby_states;
  for (int frames = 0; frames < 600 && !(raced && Phase() == kMenuPhase); ++frames) {
    Frame();
    raced = raced || Phase() == 14;
    if (raced && s.lobbyState != 0) lobby_states.push_back(s.lobbyState);
    if (const uint32_t created = front_end.raceController; created != 0 && created != kFakeController) {
      front_end.raceController = FakeRaceController(created);
    }
    if (raced) hand_ = false;
  }
  ASSERT_TRUE(raced);
  ASSERT_EQ(Phase(), kMenuPhase);
  EXPECT_EQ(Selector(), 1);
  EXPECT_EQ(int32_t(s.exchangeA), -1) << "the page was entered";
  EXPECT_EQ(lobby_states, std::vector<int32_t>{}) << "the lobby's page never opened";
}

// The stand-in player presses the menu's buttons and nothing else: with no
// main menu running (nothing to press) the menu stays on show, whatever the
// frames; the race's press (here the test's hand) moves the flow on.
TEST_F(StandInFlowTest, WithoutAMainMenuThePlayerPressesNothing) {
  hand_ = false;
  ASSERT_TRUE(FramesUntilPhase(kMenuPhase));
  for (int i = 0; i < 300; ++i) Frame();
  EXPECT_EQ(Manager().currentMode, 0);
  EXPECT_EQ(Phase(), kMenuPhase);
  EXPECT_EQ(ScreenSet().state, game::kActivityRunning);
  EXPECT_EQ(rex::Load<int32_t>(game::FrontEndEventIndexAddress()), 0) << "no race set up";
  hand_ = true;
  EXPECT_GT(FramesUntilModeLeaves(0), 0);
  EXPECT_EQ(Manager().currentMode, 1);
}
}  // namespace

namespace {

// The menu screen's class is the front-end screen's: slot 3 builds it, 4
// leaves it, 7 is its drawing-time step after the per-frame step of the
// same update, 6 runs its per-frame step (its copy of the online record
// reaches the shared one) and lets the screen draw in the menu's phases
// only (12 its opening, 30 its poll), and 5, while the screen is suspended
// (the map's video plays), runs the per-frame step alone.
TEST_F(StandInFlowTest, TheMenuScreensClassSlotsAreTheFrontEndScreens) {
  const uint32_t menu = MenuScreen();
  const uint32_t table = rex::Load<uint32_t>(menu);
  EXPECT_EQ(rex::Load<uint32_t>(table + 4 * game::kScreenTextsSlot), rex::HostRoutineAddress<&game::BuildLargeListScreen>());
  EXPECT_EQ(rex::Load<uint32_t>(table + 4 * game::kScreenFinishSlot), rex::HostRoutineAddress<&game::LeaveFrontEndScreen>());
  EXPECT_EQ(rex::Load<uint32_t>(table + 4 * game::kScreenPostDrawUpdateSlot),
            rex::HostRoutineAddress<&game::LargeListPostDrawUpdate>());
  struct Case {
    int32_t phase;
    uint32_t hidden;
  };
  uint32_t word = 0x1000;
  for (const Case c : {Case{12, 0}, Case{30, 0}, Case{25, 1}, Case{14, 1}, Case{3, 1}, Case{6, 1}}) {
    SCOPED_TRACE(c.phase);
    GuestRef<game::FlowModeObject>(FlowModeObjectAddress(0))->phase = c.phase;
    rex::Store<uint32_t>(menu + game::kFrontEndOnlineRecord + 8, ++word);
    EXPECT_EQ(rex::CallGuest<uint32_t>(rex::Load<uint32_t>(table + 4 * game::kScreenPreDrawUpdateSlot), menu), c.hidden);
    EXPECT_EQ(rex::Load<uint32_t>(game::SharedOnlineScreenRecord() + 8), word) << "the per-frame step ran";
  }
  rex::Store<uint32_t>(menu + game::kFrontEndOnlineRecord + 8, ++word);
  rex::CallGuest<uint32_t>(rex::Load<uint32_t>(table + 4 * game::kScreenSuspendedUpdateSlot), menu);
  EXPECT_EQ(rex::Load<uint32_t>(game::SharedOnlineScreenRecord() + 8), word) << "the per-frame step ran while suspended";
}

}  // namespace

namespace {

// The event list an event race starts from: a route the map keeps is
// raced; without one (or with no event at the list's cursor) the list a
// route to the folder's event would leave (here without record tables: no
// event found, -1), the cursor back at its start; other race types keep
// what they have.
TEST_F(StandInFlowTest, AnEventRaceWithoutAMapRouteGetsTheFoldersEvent) {
  struct Case {
    const char* what;
    int32_t race_type, route_length, cursor;
    std::vector<int32_t> list, expected;
    int32_t expected_cursor;
  };
  const std::vector<Case> cases = {
      {"a route kept", 0, 2, 1, {3, 7, -1}, {3, 7, -1}, 1},
      {"a route popped", 0, 0, 0, {3, -1, -1}, {-1, -1, -1}, 0},
      {"no event at the cursor", 0, 1, 1, {3, -1, -1}, {-1, -1, -1}, 0},
      {"a cursor outside the list", 0, 1, game::kSelectedEventCount, {3, -1, -1}, {-1, -1, -1}, 0},
      {"a race of another type", 1, 0, 0, {3, -1, -1}, {3, -1, -1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game::ProgressBlock& p = *GuestRef<game::ProgressBlock>(game::kProgressBlock);
    p.raceType = c.race_type;
    p.eventCursor = c.cursor;
    for (int32_t k = 0; k < game::kSelectedEventCount; ++k) p.selectedEvents[k] = k < 3 ? c.list[size_t(k)] : 9;
    GuestRef<game::MovieMenuScreen>(game::MovieMenuScreenObject())->routeLength = c.route_length;
    vk8test::LogCapture log;
    game::FillStandInEventList();
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(p.selectedEvents[k], c.expected[k]) << k;
    const bool filled = c.expected != c.list;
    EXPECT_EQ(p.selectedEvents[game::kSelectedEventCount - 1], filled ? -1 : 9) << "the rest of the list";
    EXPECT_EQ(p.eventCursor, c.expected_cursor);
    EXPECT_EQ(log.Contains("[stand-in] Front end: the event race has no map route"), filled);
  }
}

}  // namespace
