// The race flows' screen handlers (race menu, result screen, messages and
// presence, race flows A and B) and race flow B: its holds for either
// player, its result buttons, its finish and result record, and mode 2's
// script from the front end's request to the return.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flow_test.h"
#include "online_user_fixture.h"
#include "console/user_services.h"
#include "game/controllers/controller_record.h"
#include "game/front_end/screen_object.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/game_flow.h"
#include "game/game_flow/load_chains.h"
#include "game/game_flow/race_capture.h"
#include "game/game_flow/race_flow_a.h"
#include "game/game_flow/race_flow_b.h"
#include "game/game_flow/race_flow_c.h"
#include "game/game_flow/screen_tasks.h"
#include "game/hud/coded_streams.h"
#include "game/online/presence.h"
#include "game/race/race_controller.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_mode.h"
#include "game/save_data/progress_block.h"
#include "game/system_services/system_services.h"

namespace {

using game::kGameStateObjectAddress;
using rex::GuestRef;
using rex::Load;
using rex::Store;


// The four modes with their activities (FlowModesTest), and a race
// controller of ours in both race flows whose race mode gates holds (+776)
// and result buttons (+848).
class RaceFlowHandlersTest : public flowtest::FlowModesTest {
 protected:
  static constexpr uint32_t kController = 0x40010000;
  static constexpr uint32_t kControllerTable = 0x40011000;
  static constexpr uint32_t kRaceMode = 0x40012000;

  void SetUp() override {
    FlowModesTest::SetUp();
    Claim(kController, 0x3000);
    WriteBE<uint32_t>(kController, kControllerTable);
    WriteBE<uint32_t>(kController + offsetof(game::RaceController, raceMode), kRaceMode);
    WriteBE<uint32_t>(kControllerTable + 8, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      calls_.push_back("step");
      ctx.r3.u64 = update_result_;
    }));
    a_ = game::RaceFlowAObject();
    b_ = game::RaceFlowBObject();
    Store<uint32_t>(a_ + game::kRaceFlowControllerOffset, kController);
    Store<uint32_t>(b_ + game::kRaceFlowBControllerOffset, kController);
    // Both players have a pad.
    for (int player : {0, 1}) {
      Pad(player).slot = uint8_t(player);
      game::PadClaimEntry(player) = 0;
    }
    game::Results().recordTotal = -1;
    game::Results().recordBestLap = -1;
  }
  std::vector<int32_t> Events(uint32_t mode) {
    std::vector<int32_t> events;
    auto& m = *GuestRef<game::FlowModeObject>(mode);
    for (uint32_t i = m.readIndex; i != m.writeIndex; i = (i + 1) & 15) events.push_back(m.ring[i]);
    return events;
  }
  void ClearEvents(uint32_t mode) {
    auto& m = *GuestRef<game::FlowModeObject>(mode);
    m.readIndex = m.writeIndex;
  }
  void SetGates(uint32_t hold, uint32_t buttons) {
    WriteBE<uint32_t>(kRaceMode + offsetof(game::RaceMode, openRace), hold);
    WriteBE<uint32_t>(kRaceMode + offsetof(game::RaceMode, presetClockPassed), buttons);
  }
  game::PadChannel& Pad(int player) {
    return GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(player))->channel;
  }
  game::SystemServices& System() { return *GuestRef<game::SystemServices>(game::kSystemServices); }
  game::GameObject& Game() { return *GuestRef<game::GameObject>(kGame); }
  uint32_t ResultScreen() { return game::ScreenSetObject() + game::kScreenSetResultScreen; }
  game::ScreenObject& Screen(uint32_t screen) { return *GuestRef<game::ScreenObject>(screen); }
  int32_t Selector() { return Load<int32_t>(game::ScreenSetObject() + game::kScreenSetSelectorOffset); }

  uint32_t a_ = 0;
  uint32_t b_ = 0;
  uint32_t update_result_ = 0;
};

// Race flow B's running race: either player's hold button, a pad without a
// user or a pad gone holds the race (player 1 first) when the race mode
// allows it; with both players present the system interface holds it and
// the sign-in and invitation checks run, all behind the same gate.
TEST_F(RaceFlowHandlersTest, RaceFlowBHoldsForEitherPlayerBehindTheRaceModesGate) {
  struct Player {
    uint32_t pressed = 0;
    int8_t user = 0;
    uint8_t kind = 0;
  };
  struct Case {
    const char* what;
    uint32_t allowed;
    Player first, second;
    uint32_t ui, sign_in, invite, ended;
    std::vector<int32_t> events;
    int32_t holding;
  };
  const Player present, pressed{0x0008, 0, 0}, no_user{0, -1, 0}, gone{0, 0, 4};
  const Case cases[] = {
      {"both present", 1, present, present, 0, 0, 0, 0, {}, -1},
      {"the second maps to no user", 1, present, no_user, 0, 0, 0, 0, {4}, 1},
      {"the second's pad gone", 1, present, gone, 0, 0, 0, 0, {4}, 1},
      {"the second presses hold", 1, present, pressed, 0, 0, 0, 0, {4}, 1},
      {"the first presses hold, the second is missing", 1, pressed, no_user, 0, 0, 0, 0, {4}, 0},
      {"the first maps to no user", 1, no_user, present, 0, 0, 0, 0, {4}, 0},
      {"a missing player ends the checks", 1, present, no_user, 0, 1, 1, 0, {4}, 1},
      {"the second is missing, holds not allowed", 0, present, no_user, 0, 0, 0, 0, {}, -1},
      {"nothing is allowed", 0, present, present, 1, 1, 1, 0, {}, -1},
      {"the system interface", 1, present, present, 1, 0, 0, 0, {4}, -1},
      {"sign-in changed", 1, present, present, 0, 1, 0, 0, {5}, -1},
      {"an invitation", 1, present, present, 0, 0, 1, 0, {6}, -1},
      {"the race is over and a player missing", 1, present, gone, 0, 0, 0, 1, {3, 4}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearEvents(b_);
    calls_.clear();
    SetGates(c.allowed, 0);
    for (int player : {0, 1}) {
      const Player& p = player == 0 ? c.first : c.second;
      Pad(player).pressed = p.pressed;
      Pad(player).kind = p.kind;
      game::PadClaimEntry(player) = p.user;
    }
    System().systemUiShowing = c.ui;
    System().signInChanged = c.sign_in;
    System().invitePending = c.invite;
    update_result_ = c.ended;
    Store<int32_t>(b_ + game::kRaceFlowBHoldingPlayerOffset, -1);
    Store<int32_t>(b_ + game::kRaceFlowBMessageContextOffset, 7);
    game::RunRaceB(b_, 13);
    EXPECT_EQ(calls_, std::vector<std::string>{"step"});
    EXPECT_EQ(Events(b_), c.events);
    EXPECT_EQ(Load<int32_t>(b_ + game::kRaceFlowBHoldingPlayerOffset), c.holding);
    EXPECT_EQ(Load<int32_t>(b_ + game::kRaceFlowBMessageContextOffset), 0);
    EXPECT_EQ(System().signInChanged, c.events == std::vector<int32_t>{5} ? 0u : c.sign_in);
  }
}

// Phase 34: the active controller's record (game state +214544) leads to the
// results with either button test, only while the race mode allows it; the
// sign-in and invitation checks sit behind the same gate.
TEST_F(RaceFlowHandlersTest, RaceFlowBResultButtonsAreTheActiveControllers) {
  struct Case {
    const char* what;
    uint32_t allowed;
    int32_t active;
    int pressing;  // the record whose button is pressed
    uint32_t button, sign_in;
    std::vector<int32_t> events;
  };
  const Case cases[] = {
      {"confirm on the active record", 1, 1, 1, 0x4000, 0, {12}},
      {"start on the active record", 1, 1, 1, 0x0008, 0, {12}},
      {"cancel on the active record", 1, 0, 0, 0x2000, 0, {12}},
      {"back on the active record", 1, 0, 0, 0x0001, 0, {12}},
      {"another button", 1, 0, 0, 0x1000, 0, {}},
      {"another record's confirm", 1, 1, 0, 0x4000, 0, {}},
      {"not allowed", 0, 1, 1, 0x4000, 1, {}},
      {"an active index past the records", 1, 7, 0, 0x4000, 0, {}},
      {"sign-in changed", 1, 0, 0, 0, 1, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearEvents(b_);
    SetGates(0, c.allowed);
    Pad(0).pressed = 0;
    Pad(1).pressed = 0;
    Pad(c.pressing).pressed = c.button;
    game::GameRaceSetup().controllingSlot = int32_t(c.active);
    System().signInChanged = c.sign_in;
    game::RunHeldRaceB(b_, 34);
    EXPECT_EQ(Events(b_), c.events);
    EXPECT_EQ(Load<int32_t>(b_ + game::kRaceFlowBMessageContextOffset), 1);
  }
}

// Phase 16 of race flow B waits for the countdown, then posts 7 only when
// both race-mode record words are -1.
TEST_F(RaceFlowHandlersTest, RaceFlowBPostsNoRecordOnlyWhenBothRecordWordsAreMissing) {
  struct Case {
    uint32_t countdown;
    int32_t total, best;
    std::vector<int32_t> events;
  };
  for (const Case& c : {Case{1, -1, -1, {}}, Case{0, -1, -1, {7}}, Case{0, 61000, -1, {3}}, Case{0, -1, 20000, {3}}}) {
    SCOPED_TRACE(fmt::format("{} {} {}", c.countdown, c.total, c.best));
    ClearEvents(b_);
    Game().settleFrames = c.countdown;
    game::Results().recordTotal = c.total;
    game::Results().recordBestLap = c.best;
    game::WaitCountdownForResultB(b_, 16);
    EXPECT_EQ(Events(b_), c.events);
  }
}

// The race menu (phase 19) answers only on the update in which its movies
// report completion: A posts 9, 10 or the selection kind's page and 5; B
// posts 8, 9 or page 6 and 10; a selection of 3 or more posts nothing. The
// sign-in and invitation checks need no gate.
TEST_F(RaceFlowHandlersTest, TheRaceMenusAnswerWhenTheirMoviesComplete) {
  struct Case {
    bool completed;
    int32_t selection;
    std::vector<int32_t> a, b;
    int32_t a_page, b_page;
  };
  const Case cases[] = {
      {false, 0, {}, {}, -1, -1},    {true, 0, {9}, {8}, -1, -1},  {true, 1, {10}, {9}, -1, -1},
      {true, 2, {5}, {10}, 4, 6},    {true, 3, {}, {}, -1, -1},    {true, 7, {}, {}, -1, -1},
  };
  game::GameStateRecord().courseSelection.listMode = int32_t(1);  // page 4
  SetGates(0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("completed {} selection {}", c.completed, c.selection));
    for (const bool flow_a : {true, false}) {
      const uint32_t mode = flow_a ? a_ : b_;
      const uint32_t menu = flow_a ? game::RaceMenuScreenA() : game::RaceMenuScreenB();
      ClearEvents(mode);
      calls_.clear();
      Store<int32_t>(game::ScreenSetObject() + game::kScreenSetSelectorOffset, -1);
      Screen(menu).resultReady = c.completed ? 1 : 0;
      Store<int32_t>(menu + game::kSelectionScreenSelection, c.selection);
      if (flow_a) {
        game::RunRaceMenuA(mode, 19);
      } else {
        game::RunRaceMenuB(mode, 19);
      }
      EXPECT_EQ(calls_, std::vector<std::string>{"step"}) << "the held race is stepped";
      EXPECT_EQ(Events(mode), flow_a ? c.a : c.b);
      EXPECT_EQ(Selector(), flow_a ? c.a_page : c.b_page);
    }
  }
  // The checks without a gate: a sign-in change, then an invitation.
  System().signInChanged = 1;
  System().invitePending = 1;
  ClearEvents(a_);
  ClearEvents(b_);
  game::RunRaceMenuA(a_, 19);
  System().signInChanged = 1;
  game::RunRaceMenuB(b_, 19);
  EXPECT_EQ(Events(a_), (std::vector<int32_t>{6, 7}));
  EXPECT_EQ(Events(b_), (std::vector<int32_t>{5, 6}));
}

// The result screen (phase 44) posts 13 for a lost link and 13 again for a
// lost Live connection (not while a sign-in change waits), then the
// sign-in and invitation events (the invitation not while the screen shows
// the system interface): A 6 and 7, B 5 and 6.
TEST_F(RaceFlowHandlersTest, TheResultScreenPostsEachLossAndTheSystemEvents) {
  struct Case {
    const char* what;
    uint32_t link_lost, live_lost, sign_in, invite, shown;
    std::vector<int32_t> a, b;
  };
  const Case cases[] = {
      {"both connections lost", 1, 1, 0, 0, 0, {13, 13}, {13, 13}},
      {"link lost, sign-in and invitation", 1, 1, 1, 1, 0, {13, 6, 7}, {13, 5, 6}},
      {"invitation under the system interface", 0, 0, 0, 1, 1, {}, {}},
      {"nothing", 0, 0, 0, 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool flow_a : {true, false}) {
      const uint32_t mode = flow_a ? a_ : b_;
      ClearEvents(mode);
      System().linkState = 0;
      System().linkDown = c.link_lost;
      System().liveConnected = 0;
      System().liveConnectionChanged = c.live_lost;
      System().signInChanged = c.sign_in;
      System().invitePending = c.invite;
      Screen(ResultScreen()).suspended = uint8_t(c.shown);
      if (flow_a) {
        game::RunResultScreenA(mode, 44);
        EXPECT_EQ(Load<int32_t>(mode + game::kMessageContextOffset), 2);
      } else {
        game::RunResultScreenB(mode, 44);
        EXPECT_EQ(Load<int32_t>(mode + game::kRaceFlowBMessageContextOffset), 2);
      }
      EXPECT_EQ(Events(mode), flow_a ? c.a : c.b);
    }
  }
}

// Phase 46 takes the lost link's word and, only without a pending sign-in
// change, the Live connection's; it sets the result screen's flags and
// starts a run of the message.
TEST_F(RaceFlowHandlersTest, TheConnectionMessageTakesTheLiveWordOnlyWithoutASignInChange) {
  auto& message = *GuestRef<game::ActivityObject>(game::MessageActivityObject());
  for (const uint32_t sign_in : {0u, 1u}) {
    SCOPED_TRACE(sign_in);
    System().linkState = 0;
    System().linkDown = 1;
    System().liveConnected = 0;
    System().liveConnectionChanged = 1;
    System().signInChanged = sign_in;
    message.request = 0;
    Screen(ResultScreen()).logicHeld = 0;
    game::OpenConnectionMessage(b_, 46);
    EXPECT_EQ(System().linkDown, 0u);
    EXPECT_EQ(System().liveConnectionChanged, sign_in);
    EXPECT_EQ(Screen(ResultScreen()).logicHeld, 1);
    EXPECT_EQ(message.request, 1);
  }
}

// The messages over each background: context 0 (the running race) changes
// neither the pause byte nor the result screen's flags, 1 pauses and
// resumes the held race (stepped while the message runs), 2 sets and clears
// the result screen's flags (its movies stepped). Race flow A keeps its
// context at +380, B at +372.
TEST_F(RaceFlowHandlersTest, MessagesRestoreTheBackgroundTheirContextNames) {
  auto& message = *GuestRef<game::ActivityObject>(game::MessageActivityObject());
  for (const bool flow_a : {true, false}) {
    for (const int32_t context : {0, 1, 2}) {
      SCOPED_TRACE(fmt::format("flow {} context {}", flow_a ? "A" : "B", context));
      const uint32_t mode = flow_a ? a_ : b_;
      Store<int32_t>(mode + (flow_a ? game::kMessageContextOffset : game::kRaceFlowBMessageContextOffset), context);
      // The other flow's context word names another background.
      Store<int32_t>(mode + (flow_a ? game::kRaceFlowBMessageContextOffset : game::kMessageContextOffset), 3 - context);
      Game().pauseFlagA = 0;
      Screen(ResultScreen()).logicHeld = 0;
      message.request = 0;
      flow_a ? game::ShowMessageA(mode, 51) : game::ShowMessageB(mode, 51);
      EXPECT_EQ(Game().pauseFlagA, context == 1 ? 1 : 0);
      EXPECT_EQ(Screen(ResultScreen()).logicHeld, context == 2 ? 1 : 0);
      EXPECT_EQ(message.request, 1);

      ClearEvents(mode);
      calls_.clear();
      message.done = 0;
      flow_a ? game::RunMessageA(mode, 52) : game::RunMessageB(mode, 52);
      EXPECT_TRUE(Events(mode).empty()) << "the message runs";
      EXPECT_EQ(calls_, context == 1 ? std::vector<std::string>{"step"} : std::vector<std::string>{});
      message.done = 1;
      flow_a ? game::RunMessageA(mode, 52) : game::RunMessageB(mode, 52);
      EXPECT_EQ(Events(mode), std::vector<int32_t>{3});
      EXPECT_EQ(message.done, 0) << "re-armed";

      Store<int32_t>(game::ScreenSetObject() + game::kScreenSetSelectorOffset, 9);
      flow_a ? game::LeaveMessageA(mode, 53) : game::LeaveMessageB(mode, 53);
      EXPECT_EQ(Game().pauseFlagA, 0);
      EXPECT_EQ(Screen(ResultScreen()).logicHeld, 0);
      EXPECT_EQ(Selector(), 1);
    }
  }
}

// After the result screen: A's selection 1 posts 10 whether or not the set-up
// blocks are copied, 2 counts the race (14), 0 opens the selection kind's
// page (5); B's 0 opens page 6 (10) and 1 posts 9. Other values post nothing.
TEST_F(RaceFlowHandlersTest, TheChoiceAfterTheResultsFollowsTheSelection) {
  struct Case {
    int32_t selection, race_kind;
    std::vector<int32_t> a, b;
    int32_t a_page, b_page;
    uint8_t counted;
  };
  const Case cases[] = {
      {0, 0, {5}, {10}, 3, 6, 0},  {1, 2, {10}, {9}, -1, -1, 0}, {1, 0, {10}, {9}, -1, -1, 0},
      {2, 0, {14}, {}, -1, -1, 1}, {4, 0, {}, {}, -1, -1, 0},
  };
  game::GameStateRecord().courseSelection.listMode = int32_t(10);  // page 3
  Store<int32_t>(game::kProgressBlock + 112, 1);
  Store<int32_t>(a_ + game::kRaceResultCopyOffset, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("selection {} race kind {}", c.selection, c.race_kind));
    game::GameRaceSetup().event.raceKind = int32_t(c.race_kind);
    Store<int32_t>(ResultScreen() + game::kSmallListSelectionWord, c.selection);
    for (const bool flow_a : {true, false}) {
      const uint32_t mode = flow_a ? a_ : b_;
      ClearEvents(mode);
      Store<int32_t>(game::ScreenSetObject() + game::kScreenSetSelectorOffset, -1);
      flow_a ? game::ChooseAfterResultA(mode, 49) : game::ChooseAfterResultB(mode, 49);
      EXPECT_EQ(Events(mode), flow_a ? c.a : c.b);
      EXPECT_EQ(Selector(), flow_a ? c.a_page : c.b_page);
    }
    EXPECT_EQ(Load<uint8_t>(a_ + game::kCountRaceOffset), c.counted);
  }
}

// Race flow A's tear-down: a counted race (the choice after the results)
// counts one more race in the progress block's event cursor and builds the
// race set-up again from the progress block, for the next race; another
// leaves both alone. (Without record tables the build zeroes the block and
// keeps the progress block's second profile option, then finds no item.)
TEST_F(RaceFlowHandlersTest, ACountedRaceCountsAndBuildsTheNextRacesSetUp) {
  struct Case {
    uint8_t counted;
    int32_t cursor, laps, profile_option;
  };
  for (const Case& c : {Case{0, 2, 7, 0}, Case{1, 3, 0, 5}}) {
    SCOPED_TRACE(int(c.counted));
    game::ProgressBlock& progress = *GuestRef<game::ProgressBlock>(game::kProgressBlock);
    progress.raceType = 1;
    progress.secondProfileOption = 5;
    progress.eventCursor = 2;
    game::GameRaceSetup().laps = 7;
    game::GameRaceSetup().profileOption = 0;
    Store<uint8_t>(a_ + game::kCountRaceOffset, c.counted);
    game::TearDownRaceA(a_, 0);
    EXPECT_EQ(progress.eventCursor, c.cursor);
    EXPECT_EQ(game::GameRaceSetup().laps, c.laps);
    EXPECT_EQ(game::GameRaceSetup().profileOption, c.profile_option);
  }
}

// Phase 0 sets the presence of the race kind: A for kinds 0 and 10
// (presence 1, context 5 = the player order of game-state +219384, property
// +219380), 1 (presence 4, context 2 = +214628) and 2 (presence 3); B only
// for the two-player race (presence 5, context 2 = +214628). Both clear the
// controller word.
TEST_F(RaceFlowHandlersTest, PhaseZeroSetsThePresenceOfTheRaceKind) {
  game::GameRaceSetup().event.word28 = 3;  // player order 4
  game::GameRaceSetup().event.word24 = 77;
  game::GameRaceSetup().players[0].words[20] = 5;  // the presence context word
  // The menu's answer to command 7: the free run's property 0x10000019.
  game::FrontEndAt(game::ScreenSetObject() + game::kScreenSetMenuScreen).answer7 = 12;
  struct Case {
    int32_t kind;
    std::optional<uint32_t> a_presence;
    uint32_t a_context;
    std::optional<uint32_t> a_value;
    std::optional<uint32_t> b_presence;
  };
  const std::optional<uint32_t> none;
  for (const Case c : {Case{0, 1, 5, 4, none}, Case{10, 1, 5, 4, none}, Case{1, 4, 2, 5, none}, Case{2, 3, 0, none, none},
                       Case{3, none, 0, none, 5}}) {
    SCOPED_TRACE(c.kind);
    game::GameRaceSetup().event.raceKind = int32_t(c.kind);
    {
      vk8test::ScopedOnlineService service;
      game::SetRaceFlowPresence(a_, 0);
      EXPECT_EQ(Load<uint32_t>(a_ + game::kRaceFlowControllerOffset), 0u);
      EXPECT_EQ(service.Presence(), c.a_presence);
      if (c.a_context != 0) {
        EXPECT_EQ(service.Context(c.a_context), c.a_value);
      }
      if (c.kind == 0 || c.kind == 10) {
        EXPECT_EQ(service.Property(0x10000013), 77);
      }
      EXPECT_EQ(service.Property(0x10000019), c.kind == 2 ? std::optional<int32_t>(12) : std::nullopt);
    }
    {
      vk8test::ScopedOnlineService service;
      game::SetRaceFlowPresenceB(b_, 0);
      EXPECT_EQ(Load<uint32_t>(b_ + game::kRaceFlowBControllerOffset), 0u);
      EXPECT_EQ(service.Presence(), c.b_presence);
      if (c.b_presence) {
        EXPECT_EQ(service.Context(2), 5u);
      }
    }
    Store<uint32_t>(a_ + game::kRaceFlowControllerOffset, kController);
    Store<uint32_t>(b_ + game::kRaceFlowBControllerOffset, kController);
  }
  // A free run whose menu answers 0 sets presence 9 and no property.
  game::FrontEndAt(game::ScreenSetObject() + game::kScreenSetMenuScreen).answer7 = 0;
  game::GameRaceSetup().event.raceKind = 2;
  vk8test::ScopedOnlineService service;
  game::SetRaceFlowPresence(a_, 0);
  EXPECT_EQ(service.Presence(), 9u);
  EXPECT_EQ(service.Property(0x10000019), std::nullopt);
}

// Phase 18 of race flow B pauses the game and tells the menu which player
// holds the race (owner word 1 for player 2); phase 4 starts chain 2 only on
// its phase's first frame.
TEST_F(RaceFlowHandlersTest, RaceFlowBHoldsForThePlayerAndLoadsItsChain) {
  for (const int32_t holding : {0, 1}) {
    Game().pauseFlagA = 0;
    Store<int32_t>(b_ + game::kRaceFlowBHoldingPlayerOffset, holding);
    game::HoldRaceForMenuB(b_, 18);
    EXPECT_EQ(Game().pauseFlagA, 1);
    EXPECT_EQ(Load<uint32_t>(game::RaceMenuScreenB() + game::kSelectionScreenOwner), uint32_t(holding));
  }
  auto& m = *GuestRef<game::FlowModeObject>(b_);
  State().chainSelector = 7;
  for (const uint32_t frames : {0u, 2u}) {
    m.framesInPhase = frames;
    game::StartRaceLoadTasksB(b_, 4);
    EXPECT_EQ(State().chainSelector, 7) << frames;
  }
  m.framesInPhase = 1;
  game::StartRaceLoadTasksB(b_, 4);
  EXPECT_EQ(State().chainSelector, 2);
  EXPECT_NE(State().currentScreenTask, 0u);
}

// Each race flow's frame steps the message activity: a start request left
// on it is taken (state 0 -> 1) by the flow's update.
TEST_F(RaceFlowHandlersTest, EachRaceFlowsFrameStepsTheMessageActivity) {
  const std::pair<uint32_t, uint32_t (*)(uint32_t)> flows[] = {
      {a_, &game::UpdateRaceFlowA}, {b_, &game::UpdateRaceFlowB}, {game::RaceFlowCObject(), &game::UpdateRaceFlowC}};
  for (const auto& [mode, update] : flows) {
    auto& message = *GuestRef<game::ActivityObject>(game::MessageActivityObject());
    message.state = 0;
    message.request = 1;
    message.done = 0;
    update(mode);
    EXPECT_EQ(int32_t(message.state), 1) << std::hex << mode;
  }
}

// Phase 39 of race flow B: the result record takes the active player's
// entry words (+0 and +72 of its 140-byte entry from +214580) and the first
// race-mode record word; an active index past the entries reads nothing.
TEST_F(RaceFlowHandlersTest, RaceFlowBFillsTheResultRecordFromTheActivePlayersEntry) {
  const uint32_t result = game::RaceResultRecord();
  Claim(result, game::kResultRecordSize);
  game::GameRaceSetup().event.raceKind = int32_t(3);
  game::GameRaceSetup().course.courseKey = uint32_t(12);
  for (int32_t k = 0; k < 4; ++k) {
    game::GameRaceSetup().players[k].words[game::kEntryClassKey / 4] = 100 + uint32_t(k);
    game::GameRaceSetup().players[k].words[game::kEntryCarKey / 4] = 200 + uint32_t(k);
  }
  game::Results().recordTotal = 61000;
  struct Case {
    int32_t active;
    uint32_t first, second;
  };
  for (const Case c : {Case{1, 101, 201}, Case{3, 103, 203}, Case{4, 0, 0}, Case{-1, 0, 0}}) {
    SCOPED_TRACE(c.active);
    std::memset(rex::GuestToHost(result), 0xEE, game::kResultRecordSize);
    game::GameRaceSetup().controllingSlot = int32_t(c.active);
    game::FillTwoPlayerResultRecord();
    EXPECT_EQ(Load<int32_t>(result + game::kResultRaceKind), 3);
    EXPECT_EQ(Load<uint32_t>(result + game::kResultRecordRow), 12u);
    EXPECT_EQ(Load<uint32_t>(result + game::kResultRecordColumn), c.first);
    EXPECT_EQ(Load<uint32_t>(result + game::kResultPlayerWord), c.second);
    EXPECT_EQ(Load<int32_t>(result + game::kResultTimeWord), 61000);
  }
}

// Mode 2 on the flow manager with our image's script: the two-player race
// from the front end's request, through chain 2 and the race, to the
// return; the HUD element is the two-player race HUD's.
class RaceFlowBScriptTest : public flowtest::FlowModesTest {
 protected:
  void SetUp() override {
    FlowModesTest::SetUp();
    RenderSideReady();
    EnterRequestedMode(2);
  }
  void Frame() { ScriptFrame(); }
};

// The finished race shows the result screen (entered, run every frame until
// its result on its third run), whose first choice tears the race down and
// selects the two players' menu page.
TEST_F(RaceFlowBScriptTest, ATwoPlayerRaceRunsFromItsPreparationThroughItsResultScreenToTheReturn) {
  vk8test::LogCapture log;
  RecordResultScreen(0x40038000, 3, 0);
  const uint32_t mode = game::RaceFlowBObject();
  GuestRef<game::GameObject>(kGame)->settleFrames = 2;
  int frames = 0;
  while (Load<uint32_t>(mode + game::kRaceFlowBControllerOffset) == 0 && frames < 80) {
    Frame();
    ++frames;
  }
  const uint32_t created = Load<uint32_t>(mode + game::kRaceFlowBControllerOffset);
  ASSERT_NE(created, 0u) << "no race after " << frames << " frames";
  EXPECT_EQ(GuestRef<game::FlowModeObject>(mode)->phase, 12);
  EXPECT_EQ(State().chainSelector, 2);
  EXPECT_TRUE(log.Contains("[flow] chain 2 done"));
  const auto& loading = *GuestRef<game::LoadingActivity>(game::LoadingActivityObject());
  EXPECT_EQ(loading.head.state, 0);
  EXPECT_EQ(loading.screen.panelFlag, 1);
  const uint32_t hud = uint32_t(game::GameRaceSetup().overlay);
  ASSERT_NE(hud, 0u);
  EXPECT_EQ(Load<uint32_t>(hud), game::kTwoPlayerRaceHudClassTable);

  Store<uint32_t>(mode + game::kRaceFlowBControllerOffset, FakeRaceController(created));
  frames = 0;
  while (Manager().currentMode == 2 && frames < 60) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(Manager().currentMode, 0);
  EXPECT_EQ(race_calls_, (std::vector<std::string>{"step", "step", "step", "finish", "delete 1"}));
  EXPECT_EQ(screen_calls_, (std::vector<std::string>{"enter", "run", "run", "run", "release"}));
  EXPECT_EQ(Load<int32_t>(game::ScreenSetObject() + game::kScreenSetSelectorOffset), 6) << "the two players' page";
  EXPECT_EQ(Load<uint32_t>(mode + game::kRaceFlowBControllerOffset), 0u);
  EXPECT_EQ(uint32_t(game::GameRaceSetup().overlay), 0u) << "released";
  EXPECT_EQ(State().releaseRoutine, 0u) << "the race release ran";
  EXPECT_TRUE(log.Contains("[flow] mode 2 -> 0"));
}

// A hold request (player 2's pad gone) moves the script to the race menu,
// which holds the race; the menu's first answer resumes it.
TEST_F(RaceFlowBScriptTest, AHoldOpensTheRaceMenuAndItsFirstAnswerResumes) {
  const uint32_t mode = game::RaceFlowBObject();
  GuestRef<game::GameObject>(kGame)->settleFrames = 2;
  for (int frames = 0; Load<uint32_t>(mode + game::kRaceFlowBControllerOffset) == 0 && frames < 80; ++frames) Frame();
  const uint32_t created = Load<uint32_t>(mode + game::kRaceFlowBControllerOffset);
  ASSERT_NE(created, 0u);
  const uint32_t controller = FakeRaceController(created);
  Store<uint32_t>(mode + game::kRaceFlowBControllerOffset, controller);
  // A race mode that allows holds; player 1 present, player 2's pad gone.
  constexpr uint32_t kRaceModeObject = 0x40004000;
  Claim(kRaceModeObject, 0x400);
  WriteBE<uint32_t>(controller + offsetof(game::RaceController, raceMode), kRaceModeObject);
  WriteBE<uint32_t>(kRaceModeObject + offsetof(game::RaceMode, openRace), 1);
  for (int player : {0, 1}) {
    GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(player))->channel.slot = uint8_t(player);
    game::PadClaimEntry(player) = 0;
  }
  GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(1))->channel.kind = 4;
  race_steps_ = -100;  // the race goes on
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(GuestRef<game::FlowModeObject>(mode)->phase, 19) << "the race menu";
  EXPECT_EQ(GuestRef<game::GameObject>(kGame)->pauseFlagA, 1);
  EXPECT_EQ(Load<uint32_t>(game::RaceMenuScreenB() + game::kSelectionScreenOwner), 1u) << "player 2 holds";
  // Player 2 is back and answers "resume".
  GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(1))->channel.kind = 0;
  Store<int32_t>(game::RaceMenuScreenB() + game::kSelectionScreenSelection, 0);
  GuestRef<game::ScreenObject>(game::RaceMenuScreenB())->resultReady = 1;
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(GuestRef<game::FlowModeObject>(mode)->phase, 13) << "running again";
  EXPECT_EQ(GuestRef<game::GameObject>(kGame)->pauseFlagA, 0);
}

}  // namespace
