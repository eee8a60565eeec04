// The front-end flow's phase handlers: each entry's condition and what it
// starts, posts and clears; the main menu poll with a menu whose answers the
// test sets on the front-end screen (presence, the screen-key reload, the choices, the connection
// and the checks); the front-end race's run (hold bits by play mode, the
// sign-in stop) and the race request by race type.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "flow_test.h"
#include "online_user_fixture.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/audio_control/race_music.h"
#include "game/controllers/controller_record.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/front_end_flow.h"
#include "game/game_flow/front_end_handlers.h"
#include "game/game_flow/race_flow_a.h"
#include "game/game_flow/screen_tasks.h"
#include "game/online/presence.h"
#include "game/online_manager/online_manager.h"
#include "game/session_transport/session_transport.h"
#include "game/online_manager/online_manager_object.h"
#include "game/race/race_controller.h"
#include "game/race_modes/race_mode.h"
#include "game/save_data/progress_block.h"
#include "game/system_services/system_services.h"

namespace {

using rex::GuestRef;
using rex::Load;
using rex::Store;

constexpr uint32_t kFrontEndHandlersManager = 0x40E02000;
constexpr uint32_t kTransport = 0x40E04000;
constexpr uint32_t kFrontEndHandlersController = 0x40E10000;
constexpr uint32_t kFrontEndHandlersControllerTable = 0x40E11000;
constexpr uint32_t kFrontEndHandlersRaceMode = 0x40E12000;

class FrontEndHandlersTest : public flowtest::FlowModesTest {
 protected:
  void SetUp() override {
    FlowModesTest::SetUp();
    Claim(game::CaptureRecord(), 32);
    Claim(game::FrontEndSelectionRecordAddress(), sizeof(game::FrontEndSelectionRecord));
    Claim(game::kFrontEndImageData, game::kFrontEndImageDataEnd - game::kFrontEndImageData);
    Claim(game::kSystemServices, sizeof(game::SystemServices));
    for (uint32_t activity : {game::FrontEndActivityObject(), game::LoadingActivityObject(),
                              game::MessageActivityObject()}) {
      Claim(activity, 0x200);
    }
    game::WriteFrontEndImageData();
    mode_ = game::FrontEndFlowObjectAddress();
    game::ConstructFrontEndFlow();
    // The menu answers only what a case sets: no stand-in player.
    Store<uint32_t>(game::FrontEndMenuPlayerHook(), 0);
    LoadKeyItems();
    ClearAnswers();
    for (int32_t n = 0; n < game::kFrontEndFlowHandlers; ++n) {
      Store<uint32_t>(mode_ + game::kFlowHandlerTableOffset + 4 * uint32_t(n), game::FrontEndHandlerRoutine(n));
    }
    Store<int32_t>(game::ScreenSetObject() + game::kScreenSetSelectorOffset, 0);
  }
  void TearDown() override {
    game::ReleaseRecordTables(Menu() + game::kFrontEndRecordTables);
    FlowModesTest::TearDown();
  }

  // The menu's answers are the front-end screen's result words, as its
  // movies' commands leave them: query 1 the play mode (taken once), 2 the
  // online choice, 3 the screen key (a new one, not yet taken), 8 the
  // presence, 9 the status, 10 the page.
  static uint32_t Menu() { return game::ScreenSetObject() + game::kScreenSetMenuScreen; }
  static game::FrontEndScreen& Screen() { return game::FrontEndAt(Menu()); }
  void Answer(uint32_t query, int32_t value) {
    game::FrontEndScreen& s = Screen();
    switch (query) {
      case game::kMenuQueryPlayMode: s.answer1 = value; break;
      case game::kMenuQueryOnline: s.pendingChoice = value; break;
      case game::kMenuQueryScreenKey:
        s.answer3 = value;
        s.answer3Taken = 0;
        break;
      case game::kMenuQueryPresence: s.ownRow.rank = value; break;
      case game::kMenuQueryStatus: s.answer9 = value; break;
      case game::kMenuQueryPage: s.answer10 = value; break;
      default: FAIL() << "query " << query << " reports a key";
    }
  }
  // Every result word reports nothing (-1; the screen key -1, taken).
  void ClearAnswers() {
    for (uint32_t q : {game::kMenuQueryPlayMode, game::kMenuQueryOnline, game::kMenuQueryPresence, game::kMenuQueryStatus,
                       game::kMenuQueryPage}) {
      Answer(q, -1);
    }
    Screen().answer3 = -1;
    Screen().answer3Taken = 1;
    Screen().detailCopy = -1;
    Screen().recordTables.unlockListCount = 0;
    Screen().recordTables.itemListCount = 0;
    if (const uint32_t menu = game::MovieMenuScreenObject(); menu != 0) GuestRef<game::MovieMenuScreen>(menu)->suspended = 0;
  }
  // The keys (queries 4 to 6) are item names of the screen's record tables
  // (the items "key_0" to "key_2"): the item list of the movie menu (4),
  // the unlock stack (5), the detail record (6).
  static constexpr uint32_t kKeyLists = 0x40E20000;
  static constexpr uint32_t kMovieMenu = 0x40E28000;
  void LoadKeyItems() {
    LoadMenuItems({"key_0", "key_1", "key_2"});
    game::LoadRecordTables(Menu() + game::kFrontEndRecordTables, game::kDataRegistry);
    ASSERT_EQ(Screen().recordTables.itemCount, 3);
    Claim(kKeyLists, 16);
    Claim(kMovieMenu, game::kMovieMenuScreenSize);
    WriteBE<uint32_t>(game::kMovieMenuScreenPointer, kMovieMenu);
    Store<uint32_t>(game::ScreenListCursor(), 0);
  }
  void ReportKey(uint32_t query, int32_t index) {
    game::RecordTableSet& t = Screen().recordTables;
    switch (query) {
      case game::kMenuQueryKeyB:
        GuestRef<game::MovieMenuScreen>(kMovieMenu)->suspended = 1;
        Store<int32_t>(kKeyLists, index);
        t.itemList = kKeyLists;
        t.itemListCount = 1;
        break;
      case game::kMenuQueryKeyA:
        Store<int32_t>(kKeyLists + 8, index);
        t.unlockList = kKeyLists + 8;
        t.unlockListCount = 1;
        break;
      case game::kMenuQueryKeyC: Screen().detailCopy = index; break;
      default: FAIL() << "query " << query << " reports no key";
    }
  }
  std::string KeyName(uint32_t key) { return key != 0 ? rex::ReadGuestString(key) : std::string(); }

  // Runs entry n and returns the events it posted.
  std::vector<int32_t> Run(int32_t n) {
    auto m = GuestRef<game::FlowModeObject>(mode_);
    m->readIndex = 0;
    m->writeIndex = 0;
    game::DispatchFlowPhaseHandler(mode_, n);
    std::vector<int32_t> events;
    for (uint32_t i = m->readIndex; i != m->writeIndex; i = (i + 1) % 16) events.push_back(m->ring[i]);
    return events;
  }
  game::FrontEndFlowObject& Mode() { return *GuestRef<game::FrontEndFlowObject>(mode_); }
  game::ActivityObject& Activity(uint32_t a) { return *GuestRef<game::ActivityObject>(a); }
  game::SystemServices& System() { return *GuestRef<game::SystemServices>(game::kSystemServices); }
  game::FrontEndSelectionRecord& Selection() {
    return *GuestRef<game::FrontEndSelectionRecord>(game::FrontEndSelectionRecordAddress());
  }
  game::GameObject& Game() { return *GuestRef<game::GameObject>(kGame); }
  int32_t Selector() { return Load<int32_t>(game::ScreenSetObject() + game::kScreenSetSelectorOffset); }

  // An online manager in `state` whose transport has (or has no) open session.
  void AddOnlineManager(uint32_t state, uint32_t sub_state, uint32_t session) {
    Claim(kFrontEndHandlersManager, game::kOnlineManagerSize);
    Claim(kTransport, game::kSessionTransportSize);
    WriteBE<uint32_t>(kFrontEndHandlersManager + game::kOnlineManagerStateOffset, state);
    WriteBE<uint32_t>(kFrontEndHandlersManager + game::kOnlineSubStateOffset, sub_state);
    WriteBE<uint32_t>(kFrontEndHandlersManager + 24, kTransport);
    game::SessionTransportAt(kTransport).hosting = session;
    game::SessionTransportAt(kTransport).sessionHandle = -1;
    Store<uint8_t>(kFrontEndHandlersManager + 20, 1);
    game::GameStateRecord().onlineManager = uint32_t(kFrontEndHandlersManager);
  }

  // A race controller whose update answers `over` and records its calls,
  // with a race mode whose hold word (+848) is `may_hold`.
  void AddController(uint32_t over, int32_t may_hold) {
    Claim(kFrontEndHandlersController, 0x1000);
    Claim(kFrontEndHandlersControllerTable, 0x40);
    Claim(kFrontEndHandlersRaceMode, 0x1000);
    WriteBE<uint32_t>(kFrontEndHandlersController, kFrontEndHandlersControllerTable);
    WriteBE<uint32_t>(kFrontEndHandlersController + 792, kFrontEndHandlersRaceMode);
    WriteBE<int32_t>(kFrontEndHandlersRaceMode + offsetof(game::RaceMode, presetClockPassed), may_hold);
    WriteBE<uint32_t>(kFrontEndHandlersControllerTable + 0, Recorder("delete"));
    WriteBE<uint32_t>(kFrontEndHandlersControllerTable + 8, fakes_.AddAnywhere([this, over](rex::PPCContext& ctx, uint8_t*) {
      calls_.push_back("update");
      ctx.r3.u64 = over;
    }));
    WriteBE<uint32_t>(kFrontEndHandlersControllerTable + 12, Recorder("finish"));
    Mode().raceController = kFrontEndHandlersController;
  }

  uint32_t mode_ = 0;
};

TEST_F(FrontEndHandlersTest, EachEntryActsOnlyWhenItsConditionHolds) {
  struct Case {
    std::string name;
    int32_t entry;
    std::function<void()> given;
    std::vector<int32_t> events;
    std::function<void()> then;
  };
  const uint32_t fe = game::FrontEndActivityObject();
  const uint32_t loading = game::LoadingActivityObject();
  const uint32_t screen_set = game::ScreenSetObject();
  const uint32_t message = game::MessageActivityObject();
  const std::vector<Case> cases = {
      {"1: first start (selector 0) starts only the front-end activity", 1, [] {}, {3},
       [&] {
         EXPECT_EQ(Activity(fe).request, 1);
         EXPECT_EQ(Activity(loading).request, 0);
         EXPECT_EQ(Activity(screen_set).request, 0);
       }},
      {"1: a return starts the loading activity and the screen set", 1,
       [&] { Store<int32_t>(screen_set + game::kScreenSetSelectorOffset, 4); }, {4},
       [&] {
         EXPECT_EQ(Activity(fe).request, 0);
         EXPECT_EQ(Activity(loading).request, 1);
         EXPECT_EQ(Activity(screen_set).request, 1);
         EXPECT_EQ(Selector(), 4);
       }},
      {"1: a return with an accepted invitation selects page 10", 1,
       [&] {
         Store<int32_t>(screen_set + game::kScreenSetSelectorOffset, 4);
         System().invitePending = 1;
       },
       {4}, [&] { EXPECT_EQ(Selector(), 10); }},
      {"1: waits for the countdown", 1, [&] { Game().settleFrames = 1; }, {},
       [&] { EXPECT_EQ(Activity(fe).request, 0); }},
      {"4: the loaded screen set lets the title finish; done posts 5", 4,
       [&] {
         Activity(screen_set).state = 3;
         Activity(fe).done = 1;
       },
       {5}, [&] { EXPECT_EQ(Load<uint8_t>(fe + 268), 1); }},
      {"4: nothing before the title is done", 4, [] {}, {}, [&] { EXPECT_EQ(Load<uint8_t>(fe + 268), 0); }},
      {"10: an idle loading activity is asked to finish", 10, [&] { Activity(loading).state = 0; }, {5},
       [&] { EXPECT_EQ(Activity(loading).request, 2); }},
      {"10: a running one is left", 10, [&] { Activity(loading).state = 4; }, {},
       [&] { EXPECT_EQ(Activity(loading).request, 0); }},
      {"11: an invitation whose loading screen answered 1 selects page 10", 11,
       [&] {
         System().invitePending = 1;
         WriteBE<int32_t>(loading + 284, 1);
       },
       {}, [&] { EXPECT_EQ(Selector(), 10); }},
      {"11: otherwise page 2", 11, [&] { System().invitePending = 1; }, {}, [&] { EXPECT_EQ(Selector(), 2); }},
      {"11: no invitation, no page", 11, [] {}, {}, [&] { EXPECT_EQ(Selector(), 0); }},
      {"16: the menu opens with a capture buffer and a countdown", 16,
       [&] { Selection().busy = 1; }, {5},
       [&] {
         const auto capture = GuestRef<game::CaptureRecordFields>(game::CaptureRecord());
         EXPECT_NE(capture->buffer, 0u);
         EXPECT_EQ(capture->size, game::kCaptureBufferBytes);
         EXPECT_EQ(Selection().busy, 0);
         EXPECT_EQ(Activity(screen_set).request, 1);
         EXPECT_EQ(Game().settleFrames, 2u);
       }},
      {"19: a lost link keeps the sound bank", 19,
       [&] {
         System().linkState = 0;
         System().linkDown = 1;
         Mode().menuSoundBank = 0;
       },
       {}, [&] { EXPECT_EQ(Mode().menuSoundBank, 0u); }},
      {"19: online state 13 keeps it too", 19,
       [&] {
         System().linkState = 1;
         Mode().onlineState = 13;
         Mode().menuSoundBank = 0;
       },
       {}, [&] { EXPECT_EQ(Mode().menuSoundBank, 0u); }},
      {"19: otherwise the bank is unloaded", 19,
       [&] {
         System().linkState = 1;
         Mode().menuSoundBank = 0;
       },
       {}, [&] { EXPECT_EQ(int32_t(Mode().menuSoundBank), -1); }},
      {"35: without a showcase scene the showcase is over", 35, [] {}, {5}, [] {}},
      {"35: a key the menu reports ends it with 12", 35, [&] { ReportKey(game::kMenuQueryKeyB, 1); }, {12},
       [&] { EXPECT_EQ(KeyName(State().screenKey), "key_1"); }},
      {"44: waits for the countdown", 44, [&] { Game().settleFrames = 2; }, {}, [] {}},
      {"44: then posts 5", 44, [] {}, {5}, [] {}},
      {"66: the race is deleted and its record ended", 66, [&] { AddController(0, 0); }, {},
       [&] {
         EXPECT_EQ(calls_, (std::vector<std::string>{"delete"}));
         EXPECT_EQ(Mode().raceController, 0u);
       }},
      {"70: the race is finished and the countdown set", 70, [&] { AddController(0, 0); }, {},
       [&] {
         EXPECT_EQ(calls_, (std::vector<std::string>{"finish"}));
         EXPECT_EQ(Game().settleFrames, 2u);
       }},
      {"72: without a race nothing is deleted", 72, [] {}, {}, [&] { EXPECT_TRUE(calls_.empty()); }},
      {"74: a done message with the network word 0 waits", 74, [&] { Activity(message).done = 1; }, {}, [] {}},
      {"79: waits for the countdown", 79, [&] { Game().settleFrames = 1; }, {}, [] {}},
      {"83: selects page 10", 83, [] {}, {}, [&] { EXPECT_EQ(Selector(), 10); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t a : {fe, loading, screen_set, message}) {
      Activity(a).state = 0;
      Activity(a).request = 0;
      Activity(a).done = 0;
    }
    Store<uint8_t>(fe + 268, 0);
    Store<int32_t>(loading + 284, 0);
    Store<int32_t>(screen_set + game::kScreenSetSelectorOffset, 0);
    System().invitePending = 0;
    System().linkState = 1;
    System().linkDown = 0;
    Mode().onlineState = 0;
    Mode().raceController = 0;
    Game().settleFrames = 0;
    ClearAnswers();
    calls_.clear();
    c.given();
    EXPECT_EQ(Run(c.entry), c.events);
    c.then();
  }
}

TEST_F(FrontEndHandlersTest, MainMenuPollKeysPostSixEachAndTheLastWins) {
  ReportKey(game::kMenuQueryKeyA, 0);
  ReportKey(game::kMenuQueryKeyB, 1);
  ReportKey(game::kMenuQueryKeyC, 2);
  Answer(game::kMenuQueryStatus, 1);
  EXPECT_EQ(Run(18), (std::vector<int32_t>{6, 6, 6}));
  EXPECT_EQ(KeyName(State().screenKey), "key_2");
  EXPECT_EQ(Mode().menuStatus, 1);
  // Each key was taken: the next poll reports none.
  EXPECT_EQ(Run(18), std::vector<int32_t>{});
}

TEST_F(FrontEndHandlersTest, MainMenuPollReloadsTheWantedKeyWhateverTheMenuAnswers) {
  Answer(game::kMenuQueryStatus, 1);
  // A reload of 0x500 is running; the menu now asks for 0x600.
  Selection().busy = 1;
  Selection().loadedScreenKey = 0x500;
  State().currentScreenTask = 0x1234;  // the chain still runs
  Answer(game::kMenuQueryScreenKey, 0x600);
  Run(18);
  EXPECT_EQ(Selection().wantedScreenKey, 0x600);
  EXPECT_EQ(Selection().busy, 1);
  // The chain ends: the reload completes (0x500 was not the wanted key, so
  // no entries are registered); the next call reloads the wanted key even
  // though the menu now answers another one.
  State().currentScreenTask = 0;
  Answer(game::kMenuQueryScreenKey, -1);
  Run(18);
  EXPECT_EQ(Selection().busy, 0);
  EXPECT_EQ(Selection().loadedScreenKey, 0);
  Run(18);
  EXPECT_EQ(State().screenKey, 0x600u);
  EXPECT_EQ(State().chainSelector, 4);
  EXPECT_EQ(Selection().loadedScreenKey, 0x600);
  EXPECT_EQ(Selection().busy, 1);
  // Its completion registers the entries: countdown 6, both keys cleared.
  State().currentScreenTask = 0;
  Run(18);
  EXPECT_EQ(Selection().busy, 0);
  EXPECT_EQ(Selection().wantedScreenKey, 0);
  EXPECT_EQ(Game().settleFrames, 6u);
  // While the countdown runs nothing is reloaded, chosen or checked.
  Answer(game::kMenuQueryScreenKey, 0x600);
  Answer(game::kMenuQueryPlayMode, 1);
  Activity(game::ScreenSetObject()).done = 1;
  EXPECT_EQ(Run(18), std::vector<int32_t>{});
  EXPECT_EQ(Selection().busy, 0);
  EXPECT_EQ(Selection().wantedScreenKey, 0x600) << "the bookkeeping of the key still runs";
  EXPECT_EQ(Mode().playMode, 1);
  // Once it has run out the same key is reloaded again.
  Game().settleFrames = 0;
  Run(18);
  EXPECT_EQ(Selection().busy, 1);
  EXPECT_EQ(Selection().loadedScreenKey, 0x600);
}

TEST_F(FrontEndHandlersTest, MainMenuPollChoicesPresenceAndChecks) {
  vk8test::ScopedOnlineService service;
  // Status 0 and offline: presence 10, then 7 when the achievement list refreshes.
  Answer(game::kMenuQueryStatus, 0);
  Answer(game::kMenuQueryPlayMode, 3);
  EXPECT_EQ(Run(18), std::vector<int32_t>{7});
  EXPECT_EQ(Mode().presenceA, 1);
  EXPECT_EQ(State().useCourseOrder, 1);
  // This fixture has no achievement list to refresh: presence 10 stays.
  EXPECT_EQ(service.Presence(), 10u);
  EXPECT_EQ(service.Context(6), std::nullopt);
  // Play mode 4 marks the selection.
  Answer(game::kMenuQueryPlayMode, 4);
  EXPECT_EQ(Run(18), std::vector<int32_t>{8});
  EXPECT_EQ(Selection().playModeChosen, 1);
  EXPECT_EQ(State().useCourseOrder, 0);
  Answer(game::kMenuQueryPlayMode, -1);
  // A lost link posts 11 and none of the checks runs.
  System().linkState = 0;
  System().linkDown = 1;
  System().signInChanged = 1;
  EXPECT_EQ(Run(18), std::vector<int32_t>{11});
  EXPECT_EQ(System().signInChanged, 1u);
  System().linkDown = 0;
  // Online state 12 posts 11 too.
  AddOnlineManager(12, 0, 0);
  EXPECT_EQ(Run(18), std::vector<int32_t>{11});
  EXPECT_EQ(Mode().onlineState, 12);
  // A sign-in change leaves the online session and posts 9: a console that
  // does not host begins to leave, which changes nothing there (no close).
  WriteBE<uint32_t>(kFrontEndHandlersManager + game::kOnlineManagerStateOffset, 5);
  WriteBE<uint32_t>(kFrontEndHandlersManager + game::kOnlineSubStateOffset, 4);
  EXPECT_EQ(Run(18), std::vector<int32_t>{9});
  EXPECT_EQ(System().signInChanged, 0u);
  EXPECT_EQ(game::OnlineManagerGet100(kFrontEndHandlersManager), 4u);
  EXPECT_EQ(game::SessionTransportAt(kTransport).deleteState, game::kDeleteNone);
  EXPECT_EQ(Load<uint8_t>(kFrontEndHandlersManager + 20), 0);
  // An invitation with a hosted session ends it (the transport closes at
  // once: no console session); posts 10.
  Store<uint8_t>(kFrontEndHandlersManager + 20, 1);
  game::SessionTransportAt(kTransport).hosting = 1;
  System().invitePending = 1;
  EXPECT_EQ(Run(18), std::vector<int32_t>{10});
  EXPECT_EQ(game::SessionTransportAt(kTransport).deleteState, game::kDeleteDone);
  EXPECT_EQ(game::OnlineManagerGet100(kFrontEndHandlersManager), 0u);
  // The screen set's done word posts 5.
  System().invitePending = 0;
  Activity(game::ScreenSetObject()).done = 1;
  EXPECT_EQ(Run(18), std::vector<int32_t>{5});
  // Online (q2 = 1, sub-state 1): the presence properties.
  Answer(game::kMenuQueryOnline, 1);
  Answer(game::kMenuQueryPresence, 3);
  WriteBE<uint32_t>(kFrontEndHandlersManager + game::kOnlineSubStateOffset, 1);
  WriteBE<uint32_t>(kFrontEndHandlersManager + 144, 77);
  Run(18);
  EXPECT_EQ(Mode().presenceB, 1);
  EXPECT_EQ(service.Presence(), 2u);
  EXPECT_EQ(service.Property(0x10000014), 77);
}

TEST_F(FrontEndHandlersTest, TheFrontEndRaceHoldsByThePlayModesBits) {
  struct Case {
    int32_t play;
    uint32_t pressed;
    int32_t may_hold;
    std::vector<int32_t> events;
  };
  const Case cases[] = {
      {1, 0x0008, 1, {13}}, {1, 0x4000, 1, {13}}, {1, 0x2000, 1, {}},  {4, 0x2000, 1, {13}},
      {4, 0x4000, 1, {}},   {2, 0x2000, 1, {13}}, {2, 0x0008, 1, {}},  {1, 0x0008, 0, {}},
  };
  Claim(game::ControllerRecordAddress(0), game::kControllerRecordSize);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "play mode " << c.play << " bits " << c.pressed << " hold " << c.may_hold);
    AddController(0, c.may_hold);
    Mode().playMode = c.play;
    GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(0))->channel.pressed = c.pressed;
    EXPECT_EQ(Run(59), c.events);
  }
  // The race over: 13 in play mode 1, 5 otherwise.
  GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(0))->channel.pressed = 0;
  AddController(1, 0);
  Mode().playMode = 1;
  EXPECT_EQ(Run(59), std::vector<int32_t>{13});
  Mode().playMode = 2;
  EXPECT_EQ(Run(59), std::vector<int32_t>{5});
}

TEST_F(FrontEndHandlersTest, ASignInChangeWhileTheRaceMayNotBeHeldEndsTheCallBeforeTheInvitation) {
  Claim(game::ControllerRecordAddress(0), game::kControllerRecordSize);
  AddController(0, 0);
  Mode().playMode = 2;
  System().signInChanged = 1;
  System().invitePending = 1;
  EXPECT_EQ(Run(59), std::vector<int32_t>{});
  EXPECT_EQ(System().signInChanged, 1u);
  // Once it may be held: the sign-in is taken (9) and the invitation holds
  // (13); the in-race menu's music player, speaking its line (state 3),
  // gets the stop (request 2) and goes to its stopping state 4.
  constexpr uint32_t kMenu = 0x40E13000, kPlayer = 0x40E13100;
  Claim(kMenu, 32);
  Claim(kPlayer, sizeof(game::RaceMusicPlayer));
  WriteBE<uint32_t>(kFrontEndHandlersController + offsetof(game::RaceController, menu), kMenu);
  WriteBE<uint32_t>(kMenu + 28, kPlayer);
  auto& player = *GuestRef<game::RaceMusicPlayer>(kPlayer);
  player.state = 3;
  WriteBE<int32_t>(kFrontEndHandlersRaceMode + offsetof(game::RaceMode, presetClockPassed), 1);
  EXPECT_EQ(Run(59), (std::vector<int32_t>{9, 13}));
  EXPECT_EQ(System().signInChanged, 0u);
  EXPECT_EQ(player.request, game::kMusicStop);
  EXPECT_EQ(player.state, 4);
  // In play mode 1 the sign-in is cleared without an event, and the music
  // plays on.
  player.state = 3;
  player.request = 0;
  Mode().playMode = 1;
  System().signInChanged = 1;
  System().invitePending = 0;
  EXPECT_EQ(Run(59), std::vector<int32_t>{});
  EXPECT_EQ(System().signInChanged, 0u);
  EXPECT_EQ(player.state, 3);
  EXPECT_EQ(player.request, 0);
}

TEST_F(FrontEndHandlersTest, TheRaceRequestFollowsTheRaceType) {
  struct Case {
    uint32_t race_type;
    int32_t mode;  // -1: none requested
  };
  const Case cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {6, -1}, {9, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.race_type);
    Manager().requestedMode = -1;
    Game().settleFrames = 0;
    Store<uint32_t>(game::kProgressBlock + game::kProgressRaceTypeOffset, c.race_type);
    EXPECT_EQ(Run(80), std::vector<int32_t>{});
    EXPECT_EQ(Manager().requestedMode, c.mode);
    EXPECT_EQ(Game().settleFrames, 2u);
  }
}

TEST_F(FrontEndHandlersTest, RaceTypeTwoKeepsTheSetUpBeforeTheBufferIsFreed) {
  auto capture = GuestRef<game::CaptureRecordFields>(game::CaptureRecord());
  Run(16);  // the menu's capture buffer
  ASSERT_NE(capture->buffer, 0u);
  Store<uint32_t>(game::kProgressBlock + game::kProgressRaceTypeOffset, 2);
  Store<uint32_t>(game::kProgressBlock + 112, 0);
  Store<uint32_t>(game::kGameStateRaceSetupAddress + 100, 0xABCD);
  Run(80);
  EXPECT_EQ(capture->buffer, 0u);
  EXPECT_EQ(Load<uint32_t>(game::kGameStateObjectAddress + 220712 + 100), 0xABCDu) << "the set-up block saved";
  // Any other race type only frees the buffer.
  Run(16);
  Store<uint32_t>(game::kProgressBlock + game::kProgressRaceTypeOffset, 0);
  Store<uint32_t>(game::kGameStateRaceSetupAddress + 100, 0x1111);
  Run(80);
  EXPECT_EQ(capture->buffer, 0u);
  EXPECT_EQ(Load<uint32_t>(game::kGameStateObjectAddress + 220712 + 100), 0xABCDu);
  EXPECT_EQ(State().twoPlayer, 0);
}

}  // namespace
