// Race flow C: the online check's state sets, the online race panel, the
// running race's leave requests, the leave of the online session, the
// choice of the next screen, the per-frame update's presence and online
// manager steps, the named-entry binding and mode 3's script from the
// front end's request to the return.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "flow_test.h"
#include "online_user_fixture.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/controllers/controller_record.h"
#include "game/front_end/screen_object.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/game_flow.h"
#include "game/game_flow/race_flow_a.h"
#include "game/game_flow/race_flow_c.h"
#include "game/hud/race_pause_menu.h"
#include "game/online/presence.h"
#include "game/online_manager/online_manager.h"
#include "game/race/race_controller.h"
#include "game/race_modes/race_mode.h"
#include "game/save_data/progress_block.h"
#include "game/screen_elements/screen_element.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/session_transport.h"
#include "game/system_services/system_services.h"

namespace {

using game::kGameStateObjectAddress;
using rex::GuestRef;
using rex::Load;
using rex::Store;


// The four modes (FlowModesTest) with a race controller of ours in race
// flow C, its race mode, and an online manager of ours whose class slots 3
// and 16 are recorded, with a session transport.
class RaceFlowCTest : public flowtest::FlowModesTest {
 protected:
  static constexpr uint32_t kController = 0x40010000;
  static constexpr uint32_t kControllerTable = 0x40011000;
  static constexpr uint32_t kRaceMode = 0x40012000;
  static constexpr uint32_t kLeaveObject = 0x40013000;
  static constexpr uint32_t kManager = 0x40020000;
  static constexpr uint32_t kManagerTable = 0x40021000;
  static constexpr uint32_t kTransport = 0x40022000;

  void SetUp() override {
    FlowModesTest::SetUp();
    Claim(kController, 0x4000);
    WriteBE<uint32_t>(kController, kControllerTable);
    WriteBE<uint32_t>(kController + offsetof(game::RaceController, raceMode), kRaceMode);
    WriteBE<uint32_t>(kController + 784, kLeaveObject);
    WriteBE<uint32_t>(kControllerTable + 8, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      calls_.push_back("step");
      ctx.r3.u64 = update_result_;
    }));
    Claim(kManager, 0x3000);
    WriteBE<uint32_t>(kManager, kManagerTable);
    WriteBE<uint32_t>(kManager + 24, kTransport);
    Claim(kTransport, game::kSessionTransportSize);
    game::SessionTransportAt(kTransport).sessionHandle = -1;
    WriteBE<uint32_t>(kManagerTable + 12, Recorder("manager 3"));
    WriteBE<uint32_t>(kManagerTable + 64, Recorder("manager 16"));
    game::GameStateRecord().onlineManager = uint32_t(kManager);
    c_ = game::RaceFlowCObject();
    Store<uint32_t>(c_ + game::kRaceFlowCControllerOffset, kController);
    for (int player : {0, 1}) {
      Pad(player).slot = uint8_t(player);
      game::PadClaimEntry(player) = 0;
    }
    // The pause menu's methods are recorded; the update answers as the
    // test says.
    menu_ = {};
    fakes_.Add(game::kResetRacePauseMenuAddress, [this](rex::PPCContext&, uint8_t*) { ++menu_.resets; });
    fakes_.Add(game::kUpdateRacePauseMenuAddress, [this](rex::PPCContext& ctx, uint8_t*) {
      ++menu_.updates;
      ctx.r3.s64 = menu_.answer;
    });
    fakes_.Add(game::kDrawRacePauseMenuAddress, [this](rex::PPCContext&, uint8_t*) { ++menu_.draws; });
    fakes_.Add(game::kReleaseRacePauseMenuAddress, [this](rex::PPCContext&, uint8_t*) { ++menu_.releases; });
  }
  struct MenuCalls {
    int32_t answer = 1;
    int resets = 0, updates = 0, draws = 0, releases = 0;
  };
  MenuCalls menu_;
  std::vector<int32_t> Events() {
    std::vector<int32_t> events;
    auto& m = *GuestRef<game::FlowModeObject>(c_);
    for (uint32_t i = m.readIndex; i != m.writeIndex; i = (i + 1) & 15) events.push_back(m.ring[i]);
    return events;
  }
  void ClearEvents() {
    auto& m = *GuestRef<game::FlowModeObject>(c_);
    m.readIndex = m.writeIndex;
  }
  void SetRaceType(int32_t type) { Store<int32_t>(game::kProgressBlock + game::kProgressRaceTypeOffset, type); }
  void SetState(uint32_t state) { WriteBE<uint32_t>(kManager + 96, state); }
  void SetLeave(uint8_t flag, int32_t mode) {
    Store<uint8_t>(c_ + game::kRaceFlowCLeaveFlagOffset, flag);
    Store<int32_t>(c_ + game::kRaceFlowCLeaveModeOffset, mode);
  }
  uint8_t LeaveFlag() { return Load<uint8_t>(c_ + game::kRaceFlowCLeaveFlagOffset); }
  int32_t LeaveMode() { return Load<int32_t>(c_ + game::kRaceFlowCLeaveModeOffset); }
  int32_t Selector() { return Load<int32_t>(game::ScreenSetObject() + game::kScreenSetSelectorOffset); }
  void SetSelector(int32_t s) { Store<int32_t>(game::ScreenSetObject() + game::kScreenSetSelectorOffset, s); }
  game::PadChannel& Pad(int player) {
    return GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(player))->channel;
  }
  game::SystemServices& System() { return *GuestRef<game::SystemServices>(game::kSystemServices); }
  uint32_t OnlineLost() { return Load<uint32_t>(kController + 764); }

  uint32_t c_ = 0;
  uint32_t update_result_ = 0;
};

TEST_F(RaceFlowCTest, TheOnlineStateClassesAreTheManagersStateSets) {
  for (uint32_t state = 0; state <= 17; ++state) {
    SetState(state);
    const int32_t expected = (state == 0 || state == 4 || state == 8 || state == 16)  ? 2
                             : (state == 5 || state == 9 || state == 17)               ? 4
                                                                                       : 1;
    EXPECT_EQ(game::GetOnlineStateClass(kManager), expected) << state;
  }
}

// The online check: every closing state (0, 4, 5, 8, 9, 12, 13, 16, 17)
// marks the race online-lost; only a lost link answers 1, leaves (flag 1,
// mode 2), posts 6 and chooses the next screen: 7 or 9 by race type after
// states 16 and 17, else 2.
TEST_F(RaceFlowCTest, TheOnlineCheckMarksClosingStatesAndLeavesOnALostLink) {
  const std::vector<uint32_t> closing = {0, 4, 5, 8, 9, 12, 13, 16, 17};
  for (uint32_t state = 0; state <= 17; ++state) {
    for (const uint32_t link_lost : {0u, 1u}) {
      for (const int32_t type : {4, 5, 3}) {
        SCOPED_TRACE(fmt::format("state {} link lost {} race type {}", state, link_lost, type));
        ClearEvents();
        SetState(state);
        SetRaceType(type);
        SetSelector(-1);
        SetLeave(0, 0);
        WriteBE<uint32_t>(kController + 764, 0);
        System().linkState = 0;
        System().linkDown = link_lost;
        EXPECT_EQ(game::CheckOnlineRaceState(c_), int32_t(link_lost));
        EXPECT_EQ(Load<uint32_t>(c_ + game::kRaceFlowCOnlineStateOffset), state);
        const bool closes = std::find(closing.begin(), closing.end(), state) != closing.end();
        EXPECT_EQ(OnlineLost(), closes ? 1u : 0u);
        if (link_lost == 0) {
          EXPECT_TRUE(Events().empty());
          EXPECT_EQ(Selector(), -1);
          EXPECT_EQ(LeaveFlag(), 0);
          continue;
        }
        EXPECT_EQ(Events(), std::vector<int32_t>{6});
        EXPECT_EQ(LeaveFlag(), 1);
        EXPECT_EQ(LeaveMode(), 2);
        const bool late = state == 16 || state == 17;
        EXPECT_EQ(Selector(), late && type == 4 ? 7 : late && type == 5 ? 9 : 2);
      }
    }
  }
}

// The panel: with race type 4 the panel button does not ask to leave, with
// type 5 it does (while the stop is allowed); an open panel's answer 1
// closes it, 2 and 3 choose the next screen by race type and post 4, others
// keep it drawn; the race mode's lock word keeps it closed.
TEST_F(RaceFlowCTest, ThePanelOpensByRaceTypeAndActsOnItsAnswer) {
  WriteBE<uint32_t>(kRaceMode + offsetof(game::RaceMode, openRace), 1);
  Pad(0).pressed = 0x0008;
  for (const int32_t type : {4, 5}) {
    SetRaceType(type);
    SetLeave(0, 0);
    game::UpdateOnlineRacePanel(c_);
    EXPECT_EQ(LeaveFlag(), type == 5 ? 1 : 0) << type;
  }
  Pad(0).pressed = 0;
  struct Case {
    int32_t answer, type;
    uint8_t flag;
    int32_t selector;
    std::vector<int32_t> events;
    int draws;
  };
  const Case cases[] = {
      {1, 5, 0, -1, {}, 0},  {2, 4, 1, 7, {4}, 1},  {2, 5, 1, 9, {4}, 1}, {2, 3, 1, 2, {4}, 1},
      {3, 4, 1, 8, {4}, 1},  {3, 5, 1, 10, {4}, 1}, {3, 0, 1, 2, {4}, 1}, {0, 5, 1, -1, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("answer {} race type {}", c.answer, c.type));
    ClearEvents();
    SetRaceType(c.type);
    SetSelector(-1);
    SetLeave(1, 0);
    menu_ = {};
    menu_.answer = c.answer;
    game::UpdateOnlineRacePanel(c_);
    EXPECT_EQ(LeaveFlag(), c.flag);
    EXPECT_EQ(LeaveMode(), c.answer);
    EXPECT_EQ(Selector(), c.selector);
    EXPECT_EQ(Events(), c.events);
    EXPECT_EQ(menu_.draws, c.draws);
  }
  WriteBE<uint32_t>(kRaceMode + 852, 1);
  SetLeave(1, 0);
  game::UpdateOnlineRacePanel(c_);
  EXPECT_EQ(LeaveFlag(), 0);
  EXPECT_EQ(menu_.updates, 1) << "not updated while locked";
}

// The running online race: a vanished first controller asks to leave
// except in race type 4; the leave flag goes to the controller's +844 and
// the +784 object's +816; the sign-in and invitation checks leave (mode 2)
// only while the stop is allowed (+776, or +848 once the race has ended).
TEST_F(RaceFlowCTest, TheRunningRaceLeavesForAVanishedPlayerOrTheSystem) {
  SetState(7);
  for (const int32_t type : {4, 5}) {
    SCOPED_TRACE(type);
    SetRaceType(type);
    SetLeave(0, 0);
    game::PadClaimEntry(0) = -1;
    game::RunOnlineRace(c_, 13);
    EXPECT_EQ(LeaveFlag(), type == 5 ? 1 : 0);
    EXPECT_EQ(Load<uint32_t>(kController + 844), 0u) << "written before the pad check";
    menu_.answer = 0;  // the panel stays open
    game::RunOnlineRace(c_, 13);
    EXPECT_EQ(Load<uint32_t>(kController + 844), type == 5 ? 1u : 0u);
    EXPECT_EQ(Load<uint32_t>(kLeaveObject + 816), type == 5 ? 1u : 0u);
  }
  game::PadClaimEntry(0) = 0;
  SetRaceType(5);
  struct Case {
    const char* what;
    uint32_t hold, buttons, ended, sign_in, invite;
    std::vector<int32_t> events;
  };
  const Case cases[] = {
      {"sign-in, stop allowed", 1, 0, 0, 1, 1, {5}},
      {"invitation, stop allowed", 1, 0, 0, 0, 1, {7}},
      {"sign-in, stop not allowed", 0, 1, 0, 1, 0, {}},
      {"after the end the buttons' word allows it", 0, 1, 1, 1, 0, {5}},
      {"after the end the hold word does not", 1, 0, 1, 0, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearEvents();
    calls_.clear();
    SetLeave(0, 0);
    WriteBE<uint32_t>(kRaceMode + offsetof(game::RaceMode, openRace), c.hold);
    WriteBE<uint32_t>(kRaceMode + offsetof(game::RaceMode, presetClockPassed), c.buttons);
    game::GameRaceSetup().presentation = uint32_t(c.ended);
    System().signInChanged = c.sign_in;
    System().invitePending = c.invite;
    game::RunOnlineRace(c_, 13);
    EXPECT_EQ(calls_, std::vector<std::string>{"step"});
    EXPECT_EQ(Events(), c.events);
    EXPECT_EQ(LeaveFlag(), c.events.empty() ? 0 : 1);
    if (!c.events.empty()) {
      EXPECT_EQ(LeaveMode(), 2);
    }
  }
  // A lost link ends the call before the race is stepped.
  System().signInChanged = 0;
  System().invitePending = 0;
  System().linkDown = 1;
  calls_.clear();
  ClearEvents();
  game::RunOnlineRace(c_, 13);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(Events(), std::vector<int32_t>{6});
}

// Phase 19 waits for the countdown; without a leave (flag 0 or mode 1) it
// posts 3; mode 3 ends at once; mode 2 starts leaving on its first call
// (BeginLeaveSession with an open transport session, else
// EndOnlineSession) and posts 3 only once the state is 4 or 0 (open
// session) or the state class is 2 (none); other modes wait.
TEST_F(RaceFlowCTest, LeavingTheOnlineRaceWaitsForTheSessionToClose) {
  auto& game_object = *GuestRef<game::GameObject>(kGame);
  game_object.settleFrames = 1;
  SetLeave(1, 1);
  game::LeaveOnlineRace(c_, 19);
  EXPECT_TRUE(Events().empty()) << "the countdown runs";
  game_object.settleFrames = 0;
  for (const auto& [flag, mode] : {std::pair<uint8_t, int32_t>{0, 2}, {1, 1}}) {
    ClearEvents();
    SetLeave(flag, mode);
    game::LeaveOnlineRace(c_, 19);
    EXPECT_EQ(Events(), std::vector<int32_t>{3});
  }
  ClearEvents();
  SetLeave(1, 0);
  game::LeaveOnlineRace(c_, 19);
  EXPECT_TRUE(Events().empty()) << "a panel answer of 0 waits";

  ClearEvents();
  SetLeave(1, 3);
  WriteBE<uint32_t>(kManager + 152 + 80, 7);
  WriteBE<uint32_t>(kManager + 1244 + 4, 9);
  game::LeaveOnlineRace(c_, 19);
  EXPECT_EQ(Events(), std::vector<int32_t>{3});
  EXPECT_EQ(OnlineLost(), 1u);
  EXPECT_EQ(Load<uint32_t>(kManager + 152 + 80), 1u);
  EXPECT_EQ(Load<uint32_t>(kManager + 1244 + 4), 0u);

  for (const uint32_t session : {1u, 0u}) {
    SCOPED_TRACE(session);
    game::SessionTransport& t = game::SessionTransportAt(kTransport);
    t.hosting = session;
    t.deleteState = game::kDeleteNone;
    WriteBE<uint32_t>(kManager + game::kOnlineSubStateOffset, 5);
    WriteBE<uint32_t>(kController + 764, 0);
    Store<uint8_t>(kManager + 20, 1);
    ClearEvents();
    SetLeave(1, 2);
    Store<int32_t>(c_ + game::kRaceFlowCLeaveStepOffset, 0);
    SetState(7);
    game::LeaveOnlineRace(c_, 19);
    EXPECT_TRUE(Events().empty()) << "the first call only starts leaving";
    // The host begins to leave (sub-state 7); a client closes its transport
    // (at once: there is no console session), which ends the sub-state.
    EXPECT_EQ(game::OnlineManagerGet100(kManager), session == 1 ? 7u : 0u);
    EXPECT_EQ(t.deleteState, session == 1 ? game::kDeleteNone : game::kDeleteDone);
    // States that do not finish, then one that does.
    const std::vector<uint32_t> waiting = session == 1 ? std::vector<uint32_t>{7, 8, 5} : std::vector<uint32_t>{7, 5, 9};
    for (const uint32_t state : waiting) {
      SetState(state);
      game::LeaveOnlineRace(c_, 19);
      EXPECT_TRUE(Events().empty()) << state;
    }
    SetState(session == 1 ? 4 : 16);
    game::LeaveOnlineRace(c_, 19);
    EXPECT_EQ(Events(), std::vector<int32_t>{3});
    EXPECT_EQ(OnlineLost(), 1u);
    EXPECT_EQ(Load<uint8_t>(kManager + 20), 0);
  }
}

// Phase 31: the result screen's selection 0 chooses 7 or 9, 3 chooses 8 or
// 10 by race type (another type keeps the selector), any other non-zero
// selection 2; each posts 4. A lost connection first waits for its
// message, then leaves with selector 2.
TEST_F(RaceFlowCTest, TheNextScreenFollowsTheSelectionAndTheRaceType) {
  const uint32_t result = game::ScreenSetObject() + game::kScreenSetResultScreen;
  struct Case {
    int32_t selection, type, selector;
  };
  for (const Case c : {Case{0, 4, 7}, Case{0, 5, 9}, Case{0, 3, -1}, Case{3, 4, 8}, Case{3, 5, 10}, Case{3, 2, -1},
                       Case{1, 4, 2}, Case{6, 5, 2}}) {
    SCOPED_TRACE(fmt::format("selection {} race type {}", c.selection, c.type));
    ClearEvents();
    SetSelector(-1);
    SetRaceType(c.type);
    Store<int32_t>(result + game::kSmallListSelectionWord, c.selection);
    game::ChooseNextScreenC(c_, 31);
    EXPECT_EQ(Selector(), c.selector);
    EXPECT_EQ(Events(), std::vector<int32_t>{4});
  }
  auto& message = *GuestRef<game::ActivityObject>(game::MessageActivityObject());
  Store<uint8_t>(c_ + game::kRaceFlowCConnectionLostOffset, 1);
  System().liveConnectionChanged = 1;
  ClearEvents();
  SetSelector(-1);
  SetLeave(0, 0);
  message.done = 0;
  game::ChooseNextScreenC(c_, 31);
  EXPECT_TRUE(Events().empty());
  message.done = 1;
  game::ChooseNextScreenC(c_, 31);
  EXPECT_EQ(Events(), std::vector<int32_t>{4});
  EXPECT_EQ(Selector(), 2);
  EXPECT_EQ(System().liveConnectionChanged, 0u);
  EXPECT_EQ(LeaveFlag(), 1);
  EXPECT_EQ(LeaveMode(), 2);
}

// The per-frame update steps the online manager before (slot 3) and after
// (slot 16) everything else, sets the presence with the menu's answer to
// command 8 (context 2 only when it is positive) and marks a lost Live
// connection.
TEST_F(RaceFlowCTest, TheUpdateServicesTheManagerAndKeepsThePresence) {
  WriteBE<uint32_t>(kManager + 144, 31);
  WriteBE<uint32_t>(kManager + 40, 32);
  Store<uint32_t>(game::kProgressBlock + 7596, 33);
  Store<uint32_t>(game::kProgressBlock + 7592, 34);
  // The menu's answer to command 8: the front-end screen's result word.
  auto& menu = game::FrontEndAt(game::ScreenSetObject() + game::kScreenSetMenuScreen);
  for (const int32_t answer : {3, 0, -1}) {
    SCOPED_TRACE(answer);
    calls_.clear();
    menu.ownRow.rank = answer;
    vk8test::ScopedOnlineService service;
    game::UpdateRaceFlowC(c_);
    EXPECT_EQ(calls_, (std::vector<std::string>{"manager 3", "manager 16"}));
    EXPECT_EQ(service.Presence(), answer > 0 ? 2u : 11u);
    EXPECT_EQ(service.Property(0x10000014), 31);
    EXPECT_EQ(service.Property(0x10000015), 32);
    EXPECT_EQ(service.Property(0x10000018), answer);
    EXPECT_EQ(service.Property(0x10000016), 33);
    EXPECT_EQ(service.Property(0x10000017), 34);
  }
  EXPECT_EQ(Load<uint8_t>(c_ + game::kRaceFlowCConnectionLostOffset), 0);
  System().liveConnected = 0;
  System().liveConnectionChanged = 1;
  Store<uint8_t>(kManager + 20, 1);
  game::UpdateRaceFlowC(c_);
  EXPECT_EQ(Load<uint8_t>(c_ + game::kRaceFlowCConnectionLostOffset), 1);
  EXPECT_EQ(Load<uint8_t>(kManager + 20), 0);

  calls_.clear();
  game::ServiceOnlineManager();
  EXPECT_EQ(calls_, (std::vector<std::string>{"manager 3", "manager 16"}));
  game::GameStateRecord().onlineManager = uint32_t(0);
  calls_.clear();
  game::ServiceOnlineManager();
  EXPECT_TRUE(calls_.empty());
}

// The named-entry binding stores the NamedEntry of each of its three names
// (0 for a name the element does not have).
TEST_F(RaceFlowCTest, TheNamedEntriesAreBoundByName) {
  constexpr uint32_t kObject = 0x40030000, kElement = 0x40031000, kTable = 0x40032000, kNames = 0x40033000;
  Claim(kObject, 32);
  Claim(kElement, sizeof(game::ScreenElement));
  const char* names[] = {"panel_help", "other", "panel_title"};
  for (uint32_t i = 0; i < 3; ++i) {
    WriteString(kNames + 32 * i, names[i]);
    WriteBE<uint32_t>(kTable + 12 * i, kNames + 32 * i);
  }
  Claim(kTable, 36);
  auto& element = *GuestRef<game::ScreenElement>(kElement);
  element.namedEntries = kTable;
  element.namedEntryCount = 3;
  WriteBE<uint32_t>(kObject + 4, kElement);
  game::BindNamedEntries(kObject);
  EXPECT_EQ(Load<uint32_t>(kObject + 8), kTable + 24) << "panel_title";
  EXPECT_EQ(Load<uint32_t>(kObject + 12), 0u) << "panel_options";
  EXPECT_EQ(Load<uint32_t>(kObject + 16), kTable) << "panel_help";
}

// Mode 3 on the flow manager with our image's script: the online race from
// the front end's request, through chain 3 (the online wait callback set
// only while the race is set up), the race, the result screen run through
// its class (entered once, run until it has its result, released by the
// tear-down) and the leave, to the return.
TEST_F(RaceFlowCTest, AnOnlineRaceRunsFromItsPreparationToTheReturnToTheFrontEnd) {
  vk8test::LogCapture log;
  // The result screen's class: enter, release and the per-frame step, which
  // has the result (selection 1) on its third frame.
  RecordResultScreen(0x40038000, 3, 1);
  RenderSideReady();
  game::GameStateRecord().onlineManager = uint32_t(0);  // offline: the check sees state 0
  Manager().requestedMode = 3;
  game::SwitchFlowModeIfRequested(manager_);
  Store<uint32_t>(c_ + game::kRaceFlowCControllerOffset, 0);
  auto& game_object = *GuestRef<game::GameObject>(kGame);
  game_object.settleFrames = 2;
  auto frame = [&] {
    game::UpdateFlowManager(manager_);
    game::RunScreenTasks(kGameStateObjectAddress);
    if (game_object.settleFrames != 0) game_object.settleFrames = game_object.settleFrames - 1;
  };
  int frames = 0;
  while (GuestRef<game::FlowModeObject>(c_)->phase != 13 && frames < 100) {
    frame();
    ++frames;
  }
  ASSERT_EQ(GuestRef<game::FlowModeObject>(c_)->phase, 13) << "no race after " << frames << " frames";
  const uint32_t created = Load<uint32_t>(c_ + game::kRaceFlowCControllerOffset);
  ASSERT_NE(created, 0u);
  EXPECT_TRUE(log.Contains("[flow] chain 3 done"));
  EXPECT_EQ(game_object.waitCallback, 0u);
  EXPECT_EQ(Load<uint8_t>(game::RaceDisplaySwitchAddress()), 1);
  EXPECT_EQ(menu_.resets, 1);
  const uint32_t hud = uint32_t(game::GameRaceSetup().overlay);
  ASSERT_NE(hud, 0u);
  EXPECT_EQ(Load<uint32_t>(hud), game::kOnlineRaceHudClassTable);
  EXPECT_EQ(Load<uint32_t>(created + 764), 1u) << "state 0 marks the race online-lost";

  Store<uint32_t>(c_ + game::kRaceFlowCControllerOffset, FakeRaceController(created));
  frames = 0;
  while (Manager().currentMode == 3 && frames < 60) {
    frame();
    ++frames;
  }
  EXPECT_EQ(Manager().currentMode, 0);
  EXPECT_EQ(race_calls_, (std::vector<std::string>{"step", "step", "step", "finish", "delete 1"}));
  EXPECT_EQ(screen_calls_, (std::vector<std::string>{"enter", "run", "run", "run", "release"}));
  EXPECT_EQ(Load<int32_t>(game::ScreenSetObject() + game::kScreenSetSelectorOffset), 2) << "the result's choice 1";
  EXPECT_EQ(Load<uint32_t>(c_ + game::kRaceFlowCControllerOffset), 0u);
  EXPECT_EQ(uint32_t(game::GameRaceSetup().overlay), 0u);
  EXPECT_EQ(State().releaseRoutine, 0u) << "the race release ran";
  EXPECT_EQ(menu_.releases, 1);
  EXPECT_TRUE(log.Contains("[flow] mode 3 -> 0"));
}

}  // namespace
