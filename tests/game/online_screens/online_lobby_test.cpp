#include "game/online_screens/online_lobby.h"

#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "console/heap.h"
#include "console/online_stats.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/game_flow/game_state.h"
#include "game/front_end_screens/screen_build.h"
#include "game/online_screens/online_player_list.h"
#include "game/online_screens/online_race_settings.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "lobby_fixture.h"

namespace {

using namespace game;

class Lobby : public lobbytest::LobbyTest {
 protected:
  static constexpr uint32_t kScreen = 0x40600000;
  static constexpr uint32_t kQos = 0x40610000;
  void SetUp() override {
    LobbyTest::SetUp();
    Claim(kQos, 0x4000);
    BuildOnScreen(kScreen);
    Tables({{.key = 36, .value = 1, .classWord = 1, .selectionA = 2}, {.key = 50, .value = 2, .classWord = 3, .selectionA = 4}},
           {{.descriptor = 7, .wordS = 1, .map = {10.0f, 20.0f, 2.0f, 0.0f}}, {.descriptor = 11, .wordS = 3}});
    // The screen's own option tables.
    game::LoadRecordTables(kScreen + kFrontEndRecordTables, game::kDataRegistry);
    Record<&RestartMovie>([](rex::PPCContext& c) { return fmt::format("Restart({:#x})", c.r3.u32); });
    Record<&AdvanceMovie>([](rex::PPCContext&) { return std::string("Advance"); });
    Record<&GotoNamedObjectLabel>([](rex::PPCContext& c) {
      return fmt::format("Look({}, {})", Text(c.r4.u32), Text(c.r5.u32));
    });
    Record<&PlayNamedObject>([](rex::PPCContext& c) { return fmt::format("Play({})", Text(c.r4.u32)); });
    Record<&SetNamedObjectPosition>([](rex::PPCContext& c) {
      return fmt::format("{} {:.3f} {:.3f}", Text(c.r4.u32), c.f1.f64, c.f2.f64);
    });
  }
  void TearDown() override {
    game::ReleaseRecordTables(kScreen + kFrontEndRecordTables);
    if (S().sessionEntries != 0) console::OperatorDeleteArray(S().sessionEntries);
    S().sessionEntries = 0;
    LobbyTest::TearDown();
  }
  template <auto Fn> void Record(std::function<std::string(rex::PPCContext&)> describe) {
    fakes_.Add(rex::HostRoutineAddress<Fn>(), [this, describe](rex::PPCContext& c, uint8_t*) { calls_.push_back(describe(c)); });
  }
  static std::string Text(uint32_t a) { return reinterpret_cast<const char*>(rex::GuestToHost(a)); }
  static FrontEndScreen& S() { return FrontEndAt(kScreen); }
  static SystemServices& Services() { return *rex::GuestRef<SystemServices>(kSystemServices); }
  std::vector<std::string> Calls() {
    auto c = calls_;
    calls_.clear();
    return c;
  }
  void Step() { RunOnlineLobbyScreen(kScreen); }
  std::vector<std::string> calls_;
};

// One step of the machine from a state with the dialog and manager words
// set: the next state, the text shown and what the step changed.
TEST_F(Lobby, EachWaitingStateMovesOnlyWhenItsWordSaysSo) {
  struct Case {
    const char* what;
    int32_t state;
    std::function<void(game::OnlineManagerBase&)> setup;
    int32_t next;
    int32_t text;  // -1 none posted
  };
  const Case cases[] = {
      {"0 returns at once even without Live", 0, [](game::OnlineManagerBase&) { Services().liveConnected = 0; }, 0, -1},
      {"5 does nothing without Live", 5, [](game::OnlineManagerBase&) { Services().liveConnected = 0; }, 5, -1},
      {"3 is the idle hub", 3, nullptr, 3, -1},
      {"19 has no body", 19, nullptr, 19, -1},
      {"21 has no body", 21, nullptr, 21, -1},
      {"47 is past the machine", 47, nullptr, 47, -1},
      {"4 waits while the notice shows", 4, [](game::OnlineManagerBase&) { S().exchangeValue = 1; }, 4, -1},
      {"4 returns to idle once dismissed", 4, [](game::OnlineManagerBase&) { S().exchangeValue = 0; }, 3, -1},
      {"23 waits for the dialog", 23, [](game::OnlineManagerBase&) { S().exchangeValue = 0; }, 23, -1},
      {"23 asks the question", 23, [](game::OnlineManagerBase&) { S().exchangeValue = 1; }, 24, 6040001},
      {"25 tells the host left", 25, [](game::OnlineManagerBase&) { S().exchangeValue = 1; }, 26, 6045012},
      {"26 back to the session", 26, [](game::OnlineManagerBase&) { S().exchangeValue = 0; }, 22, -1},
      {"27 tells the session is over", 27, [](game::OnlineManagerBase&) { S().exchangeValue = 1; }, 28, 6049001},
      {"34 waits for a settled state", 34, [](game::OnlineManagerBase& b) { b.state = 2; }, 34, -1},
      {"34 ends on state 0", 34, [](game::OnlineManagerBase& b) { b.state = 0; }, 44, -1},
      {"34 ends on state 5", 34, [](game::OnlineManagerBase& b) { b.state = 5; }, 44, -1},
      {"43 waits for the system screen", 43, [](game::OnlineManagerBase&) { Services().systemUiShowing = 1; }, 43, -1},
      {"43 back to idle", 43, [](game::OnlineManagerBase&) { Services().systemUiShowing = 0; }, 3, -1},
      {"9 waits for the dialog", 9, [](game::OnlineManagerBase&) { S().exchangeValue = 0; }, 9, -1},
      {"9 starts the custom search", 9, [](game::OnlineManagerBase&) { S().exchangeValue = 1; }, 10, 6004001},
      {"6 standard starts the quick match", 6, [](game::OnlineManagerBase&) { S().exchangeValue = 1; S().gameType = 1; }, 7, 6028069},
      {"6 ranked reads the own row first", 6, [](game::OnlineManagerBase&) { S().exchangeValue = 1; S().gameType = 0; }, 5, 6028069},
      {"14 standard joins the pick", 14, [](game::OnlineManagerBase&) { S().exchangeValue = 1; S().gameType = 1; }, 15, -1},
      {"17 standard creates", 17, [](game::OnlineManagerBase&) { S().exchangeValue = 1; S().gameType = 1; }, 18, 6052001},
      {"17 ranked reads the own row first", 17, [](game::OnlineManagerBase&) { S().exchangeValue = 1; S().gameType = 0; }, 16, 6052001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    S().lobbyState = c.state;
    S().exchangeA = -1;
    Services().liveConnected = 1;
    if (c.setup) c.setup(B());
    Step();
    EXPECT_EQ(S().lobbyState, c.next);
    EXPECT_EQ(S().exchangeA, c.text);
  }
}

TEST_F(Lobby, TheStartQuestionsNoAnswerCallsNothingAndTheBoardNoticeClosesOnThe61stFrame) {
  S().lobbyState = 24;
  S().exchangeValue = 0;
  S().exchangeIdle = 0;
  S().base.inputHeldA = 1;
  const int32_t sub_state = B().subState;
  Step();
  EXPECT_EQ(S().lobbyState, 22);
  EXPECT_EQ(S().base.inputHeldA, 0);
  EXPECT_EQ(B().subState, sub_state);
  // 42: 60 frames stay, the 61st closes.
  S().lobbyState = 42;
  game::Lobby().boardCounter = 0;
  for (int f = 1; f <= 60; ++f) {
    Step();
    ASSERT_EQ(S().lobbyState, 42) << f;
  }
  Step();
  EXPECT_EQ(S().lobbyState, 4);
  EXPECT_EQ(game::Lobby().boardCounter, 0);
}

TEST_F(Lobby, State44ClearsTheManagersFlagInBothBranches) {
  S().lobbyState = 44;
  B().flowByte = 1;
  Step();
  EXPECT_EQ(S().lobbyState, 45);
  EXPECT_EQ(B().flowByte, 0);
  S().lobbyState = 44;
  Step();
  EXPECT_EQ(S().lobbyState, 2);
  EXPECT_EQ(S().base.inputHeldA, 1);
  EXPECT_EQ(B().flowByte, 0);
}

// Back from a session (its close-down or the race's end: state 44 without
// the manager's flag) the lobby starts again (own row, bind, idle hub 3)
// with no player of the left session in its list: the rows the lobby page
// draws from the list's names show nobody, the local player ("root") too.
TEST_F(Lobby, TheLobbysRestartAfterASessionListsNoPlayerOfIt) {
  constexpr uint32_t kNames = kQos + 0x3000;
  rex::WriteGuestString(kNames, "root");
  rex::WriteGuestString(kNames + 32, "Beta");
  OnlinePlayerList& l = S().playerList;
  l.nameRef[0] = kNames;
  l.nameRef[1] = kNames + 32;
  l.playerId[0] = 0x0009000000000001;
  l.playerId[1] = 0x0009000000000002;
  l.playerCount = 2;
  l.voiceAge[1] = 7;
  S().lobbyState = 44;
  B().flowByte = 0;
  Step();
  ASSERT_EQ(S().lobbyState, 2);
  for (int f = 0; f < 100 && S().lobbyState == 2; ++f) Step();
  ASSERT_EQ(S().lobbyState, 3) << "the idle hub";
  EXPECT_EQ(int32_t(l.playerCount), 0);
  for (uint32_t k = 0; k < std::size(l.nameRef); ++k) {
    EXPECT_EQ(uint32_t(l.nameRef[k]), 0u) << k;
    EXPECT_EQ(uint64_t(l.playerId[k]), 0u) << k;
  }
  EXPECT_EQ(uint32_t(l.voiceAge[1]), 7u) << "the voice ages are kept";
}

TEST_F(Lobby, QosRepliesSetLinkQualityAndTheAdvertisedPlayersWithTheirAverage) {
  AllocateScreenArray(kScreen);
  ASSERT_NE(S().sessionEntries, 0u);
  // Four hosts: 100 ms, 299 ms, 300 ms and an incomplete one; then one whose
  // advertisement claims 0 players and one claiming 17.
  const uint16_t rtts[] = {100, 299, 300, 50, 10, 10};
  const uint8_t flags[] = {1, 1, 1, 0, 1, 1};
  const uint8_t counts[] = {2, 1, 1, 1, 0, 17};
  WriteBE<uint32_t>(kQos, 6);
  for (uint32_t i = 0; i < 6; ++i) {
    const uint32_t info = kQos + 8 + 24 * i, data = kQos + 0x400 + 0x300 * i;
    base()[info] = flags[i];
    WriteBE<uint16_t>(info + 6, uint16_t(kSessionAdvertSize));
    WriteBE<uint32_t>(info + 8, data);
    WriteBE<uint16_t>(info + 14, rtts[i]);
    base()[data] = counts[i];
    for (uint32_t k = 0; k < 2; ++k) {
      WriteString(data + 8 + 40 * k, fmt::format("host{}-{}", i, k));
      WriteBE<uint64_t>(data + 24 + 40 * k, 0x100 * (i + 1) + k);
      WriteBE<int32_t>(data + 32 + 40 * k, int32_t(1000 + 501 * k));
      WriteBE<int32_t>(data + 36 + 40 * k, int32_t(7 + k));
      WriteBE<int32_t>(data + 40 + 40 * k, int32_t(9 + k));
    }
  }
  game::Lobby().qosResult = kQos;
  for (uint32_t i = 0; i < 6; ++i) {
    SearchEntryAt(S().sessionEntries + 960 * i).linkQuality = 7;
    SearchEntryAt(S().sessionEntries + 960 * i).averageValueA = 5;
  }
  UpdateSessionEntriesFromQos(kScreen);
  const auto entry = [](uint32_t i) -> SessionSearchEntry& { return SearchEntryAt(S().sessionEntries + 960 * i); };
  EXPECT_EQ(entry(0).linkQuality, 2);
  EXPECT_EQ(entry(1).linkQuality, 1);
  EXPECT_EQ(entry(2).linkQuality, 7);  // 300 ms or more: unchanged
  EXPECT_EQ(entry(3).linkQuality, 7);  // incomplete: the entry is untouched
  EXPECT_EQ(entry(3).averageValueA, 5);
  EXPECT_EQ(entry(0).averageValueA, (1000 + 1501) / 2);
  EXPECT_EQ(entry(1).averageValueA, 1000);
  EXPECT_STREQ(entry(0).names[1], "host0-1");
  EXPECT_EQ(entry(0).playerIds[1], 0x101u);
  EXPECT_EQ(entry(0).valueB[1], 8u);
  EXPECT_EQ(entry(0).valueC[0], 9u);
  EXPECT_EQ(entry(0).present[1], 1u);
  EXPECT_EQ(entry(1).present[1], 0u);
  // Counts of 0 and 17 leave their entries as they were.
  EXPECT_EQ(entry(4).averageValueA, 5);
  EXPECT_EQ(entry(4).linkQuality, 7);
  EXPECT_EQ(entry(5).averageValueA, 5);
  EXPECT_EQ(entry(5).present[0], 0u);
  CloseOnlineLobby(kScreen, 0);
  EXPECT_EQ(S().sessionEntries, 0u);
  EXPECT_EQ(S().onlineManager, 0u);
  // A second close finds neither and only sets the state.
  S().lobbyState = 9;
  CloseOnlineLobby(kScreen, 0);
  EXPECT_EQ(S().lobbyState, 0);
}

TEST_F(Lobby, TheSetUpRoutinesWriteTheSessionSettingsFromTheOnlineOptions) {
  auto& o = Progress().onlineOptions;
  // Custom search, standard: unmatched key choice 36, choice 0 gives -1.
  for (int i = 0; i < 24; ++i) o[i] = 0;
  o[15] = 4;
  o[14] = 9;  // no record with selection 9
  o[13] = 3;
  o[12] = 2;  // no course with word S 2
  o[19] = 2;
  BeginCustomMatchSearch(kScreen, 1);
  EXPECT_EQ(S().lobbyState, 9);
  EXPECT_EQ(S().menuActionFlag, 1);
  EXPECT_EQ(S().setupFlag, 1);
  EXPECT_EQ(S().base.extrasHeldA, 1);
  EXPECT_EQ(B().gameType, 1);
  EXPECT_EQ(M().context14, 0);
  EXPECT_EQ(M().context2, 36);
  EXPECT_EQ(M().context9, -1);
  EXPECT_EQ(M().context10, 2);
  EXPECT_EQ(B().context11, 7);
  EXPECT_EQ(B().totalSlots, -1);
  EXPECT_EQ(B().context16, -1);
  o[15] = 0;
  o[14] = 0;
  o[12] = 3;
  BeginCustomMatchSearch(kScreen, 1);
  EXPECT_EQ(M().context14, -1);
  EXPECT_EQ(M().context2, -1);
  EXPECT_EQ(M().context9, 11);
  // The key choice found in the class of word 13.
  o[14] = 4;
  BeginCustomMatchSearch(kScreen, 1);
  EXPECT_EQ(M().context2, 50);
  // Create: key choice 0 and an unmatched one both give 36; an unmatched
  // descriptor choice gives 0; ranked takes setting B from word 9.
  o[4] = 0;
  o[2] = 5;
  o[3] = 1;
  o[9] = 6;
  BeginSessionCreate(kScreen, 0);
  EXPECT_EQ(S().lobbyState, 17);
  EXPECT_EQ(B().gameType, 0);
  EXPECT_EQ(M().context2, 36);
  EXPECT_EQ(M().context9, 0);
  EXPECT_EQ(M().context10, 0);
  EXPECT_EQ(B().sessionProperty2F, 6);
  EXPECT_EQ(M().context13, 2);
  o[4] = 8;
  BeginSessionCreate(kScreen, 0);
  EXPECT_EQ(M().context2, 36);
  o[4] = 2;  // selection 2 in class 1 (context 0 maps to class 1)
  o[2] = 1;
  BeginSessionCreate(kScreen, 0);
  EXPECT_EQ(M().context2, 36);
  EXPECT_EQ(M().context9, 7);
  // Quick match, ranked: context 16 from word 17, the step counter reset.
  o[17] = 2;
  game::Lobby().stepCounter = 99;
  BeginQuickMatch(kScreen, 0);
  EXPECT_EQ(S().lobbyState, 6);
  EXPECT_EQ(B().context16, 1);
  EXPECT_EQ(game::Lobby().stepCounter, 0);
}

// A created session's places: online option word 6 when the player chose
// one, else (a fresh profile's 0) the transport's fifteen places.
TEST_F(Lobby, ACreatedSessionOffersTheTransportsPlacesUntilThePlayerChoosesACount) {
  auto& o = Progress().onlineOptions;
  for (int i = 0; i < 24; ++i) o[i] = 0;
  for (const int32_t game_type : {0, 1}) {
    o[6] = 0;
    BeginSessionCreate(kScreen, game_type);
    EXPECT_EQ(B().totalSlots, kDefaultSessionSlots) << game_type;
    EXPECT_EQ(B().privateSlots, 0);
    o[6] = 4;
    o[7] = 1;
    BeginSessionCreate(kScreen, game_type);
    EXPECT_EQ(B().totalSlots, 4) << game_type;
    EXPECT_EQ(B().privateSlots, 1);
    o[7] = 0;
  }
}

TEST_F(Lobby, OptionMapsAndTheOwnNetValues) {
  const std::vector<std::pair<int32_t, int32_t>> index = {{0, -1}, {2, 7}, {9, 3}, {10, -1}, {-1, -1}};
  for (auto [v, m] : index) EXPECT_EQ(MapSessionOptionIndex(v), m) << v;
  const std::vector<std::pair<int32_t, int32_t>> value = {{1, 0}, {6, 5}, {0, -1}, {7, -1}};
  for (auto [v, m] : value) EXPECT_EQ(OptionValueToIndex(v), m) << v;
  S().gameType = 1;
  Progress().onlineOptions[21] = 12345;
  Progress().onlineOptions[22] = 17;
  M().localNetState.resultValue = 77;
  SetNetStateFromScreen(kScreen);
  EXPECT_EQ(M().localNetState.raceWordA, 9999u);
  EXPECT_EQ(M().localNetState.raceWordB, 17u);
  EXPECT_EQ(M().localNetState.resultValue, 77);
  S().gameType = 0;
  S().ownRow.rank = 0;
  SetNetStateFromScreen(kScreen);
  EXPECT_EQ(M().localNetState.resultValue, 1000);
  EXPECT_EQ(M().localNetState.raceWordA, 0u);
  S().ownRow.rank = 3;
  S().ownRow.rating = 1800;
  S().ownRow.column3 = 40;
  S().ownRow.column2 = 12;
  SetNetStateFromScreen(kScreen);
  EXPECT_EQ(M().localNetState.resultValue, 1800);
  EXPECT_EQ(M().localNetState.raceWordA, 40u);
  EXPECT_EQ(M().localNetState.raceWordB, 12u);
}

TEST_F(Lobby, ATargetIsCountedAmongOccupiedRecordsAndKicksTakeListedEntriesOnly) {
  Join(2, 5);
  Join(6, 5);
  SetPlayerTarget(kScreen, 1, 2);
  EXPECT_EQ(Local().role, 2);
  EXPECT_EQ(Local().roleIndex, 6);
  Local().roleIndex = 0;
  SetPlayerTarget(kScreen, 1, 3);  // past the occupied records
  EXPECT_EQ(Local().role, 2);
  EXPECT_EQ(Local().roleIndex, 0);
  SetPlayerTarget(kScreen, 0, 1);
  EXPECT_EQ(Local().role, 1);
  // Entry 0 and entries past the list are not kicked; KickPeer on a console
  // that does not host refuses anyway, so only the bounds are seen here.
  S().playerList.wordF[0] = 5;
  KickListedPlayer(kScreen, 0);
  KickListedPlayer(kScreen, 16);
  KickListedPlayer(kScreen, -1);
}

TEST_F(Lobby, ARaceStartNeedsTheLocalPlayerReadyAndAsksWhenSomeoneIsNot) {
  struct Case {
    int32_t gameType, players, marked;
    std::vector<int32_t> states;  // entry 0 first
    int32_t state;                // the lobby state after the call
    int32_t busy;
  };
  const Case cases[] = {
      {1, 1, 1, {5}, 22, 1},           // one player, marked: starts at once
      {1, 1, 1, {4}, 22, 0},           // not ready: nothing
      {1, 2, 1, {5, 5}, 22, 0},        // two players, one marked: nothing
      {1, 2, 2, {5, 4}, 22, 0},        // nobody else ready
      {1, 3, 2, {5, 5, 4}, 23, 1},     // asks
      {0, 2, 2, {5, 5}, 22, 1},        // ranked, all ready: starts
      {0, 2, 1, {5, 5}, 22, 0},        // ranked needs two marked
  };
  for (const Case& c : cases) {
    S().lobbyState = 22;
    S().base.inputHeldA = 0;
    S().gameType = c.gameType;
    S().playerList.playerCount = c.players;
    S().playerList.markedCount = c.marked;
    for (std::size_t j = 0; j < c.states.size(); ++j) S().playerList.playerState[j] = uint32_t(c.states[j]);
    RequestLobbyRaceStart(kScreen);
    EXPECT_EQ(S().lobbyState, c.state) << c.players << " " << c.marked;
    EXPECT_EQ(S().base.inputHeldA, c.busy) << c.players << " " << c.marked;
  }
}

TEST_F(Lobby, TheCourseMapPlacesRacingMarkedPlayersAndParksTheRest) {
  B().subState = 5;
  S().onlineStateCopy = 3;
  Local().state = 5;
  B().state = 3;
  auto& l = S().playerList;
  l.descriptorIndex = 0;
  l.playerCount = 3;
  for (int j = 1; j < 4; ++j) {
    l.playerState[j] = 7;
    l.marked[j] = 1;
    l.netX[j] = float(j);
    l.netY[j] = -1.0f;
  }
  l.marked[2] = 0;
  S().lobbyState = 22;
  RunInSessionLobby(kScreen);
  std::vector<std::string> markers;
  for (const std::string& c : Calls()) {
    if (c.rfind("Marker", 0) == 0) markers.push_back(c);
  }
  ASSERT_EQ(markers.size(), 15u);
  EXPECT_EQ(markers[0], "Marker1 12.000 18.000");         // (1, -1) x 2 + bases
  EXPECT_EQ(markers[1], "Marker2 0.000 -10000.000");      // not marked
  EXPECT_EQ(markers[2], "Marker3 0.000 -10000.000");      // at the player count
  EXPECT_EQ(S().lobbyState, 22);
}

// The ranked start, as both consoles' lobbies see it: the host's start puts
// the session in sub-state 2 (every player ready), then 3, 4 and 5, each
// frame's sub-state also in the manager's outcome word. With the local
// player ready (then started, then racing) neither lobby leaves the session,
// so the race started in sub-state 5 is handed off.
TEST_F(Lobby, ARankedStartWithEveryPlayerReadyStaysInTheSessionUntilTheRaceIsHandedOff) {
  Claim(OnlineRaceSettingsRecord(), sizeof(OnlineRaceSettings));
  for (const bool host : {true, false}) {
    SCOPED_TRACE(host ? "host" : "guest");
    T().hosting = host ? 1 : 0;
    B().state = 1;
    B().gameType = 0;
    S().gameType = 0;
    B().subState = 1;
    B().statusSubState = 1;
    B().sessionPlayerCount = 2;
    B().raceStarted = 0;
    Local().state = kPlayerStateReady;
    Local().role = 1;  // marked
    Join(0, kPlayerStateReady, "Beta");
    Remote(0).role = 1;
    S().lobbyState = 22;
    S().exchangeA = -1;
    Step();
    ASSERT_EQ(S().lobbyState, 22);
    ASSERT_EQ(S().playerList.playerCount, 2);
    ASSERT_EQ(S().playerList.markedCount, 2);
    if (host) {
      RequestLobbyRaceStart(kScreen);  // everyone ready: the manager's start, no question
      ASSERT_EQ(B().subState, 2);
      ASSERT_EQ(S().lobbyState, 22);
    }
    for (const int32_t sub : {2, 3, 4, 5}) {
      B().subState = sub;
      B().statusSubState = sub;
      if (sub == 4) Local().state = kPlayerStateStarted;
      if (sub == 5) {
        Local().state = kPlayerStateRacing;
        B().raceStarted = 1;
      }
      Step();
      EXPECT_EQ(S().lobbyState, 22) << "sub-state " << sub;
      EXPECT_EQ(S().exchangeA, -1) << "sub-state " << sub;
    }
    EXPECT_EQ(TakeStartedSessionRace(kScreen, 0), kSessionRaceRanked);
  }
}

// What still ends the in-session lobby: outcome 2 while the local player is
// not ready (or already ending), outcome 6, and an ended online state.
TEST_F(Lobby, TheSessionEndsForAnUnreadyPlayerAnEndedSessionAndOutcome6) {
  struct Case {
    const char* what;
    bool host;
    int32_t local, outcome, online;
    int32_t next, text;  // text -1: none posted this frame
  };
  const Case cases[] = {
      {"ready guest, the ranked start", false, 5, 2, 1, 22, -1},
      {"started host", true, 6, 2, 1, 22, -1},
      {"unready guest", false, 4, 2, 1, 31, 6025001},
      {"unready host", true, 4, 2, 1, 25, -1},
      {"guest ending", false, 9, 2, 1, 31, 6025001},
      {"outcome 6, ready host", true, 5, 6, 1, 27, -1},
      {"ready guest, ended by the host", false, 5, 3, 8, 31, 6025001},
      {"ready guest, connection lost", false, 5, 1, 12, 31, 6028088},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T().hosting = c.host ? 1 : 0;
    B().state = c.online;
    B().subState = c.outcome;
    B().statusSubState = c.outcome;
    B().sessionPlayerCount = 1;
    Local().state = c.local;
    S().lobbyState = 22;
    S().exchangeA = -1;
    Step();
    EXPECT_EQ(S().lobbyState, c.next);
    EXPECT_EQ(S().exchangeA, c.text);
  }
}

}  // namespace

// The race hand-off: the started race is taken once, by the ask of its own
// game type, and only in the session; it leaves the race's selection code
// and the online race settings of the session.
TEST(LobbyRaceHandOffCodes, AreTheOnlineRacesRaceTypes) {
  EXPECT_EQ(RaceTypeOfSelection(kSessionRaceStandard), 5);
  EXPECT_EQ(RaceTypeOfSelection(kSessionRaceRanked), 4);
}

TEST_F(Lobby, TheStartedRaceIsHandedOffOnceWithTheSessionsCourseAndOneLap) {
  Claim(OnlineRaceSettingsRecord(), sizeof(OnlineRaceSettings));
  struct Case {
    const char* what;
    int32_t gameType, lobbyState, descriptorIndex;
    uint8_t started;
    int32_t askStandard;
    int32_t code;    // the answer; 0: nothing taken
    int32_t course;  // the settings' course when taken
  };
  const Case cases[] = {
      {"standard, not started", 1, 22, 1, 0, 1, 0, 0},
      {"standard, started", 1, 22, 1, 1, 1, kSessionRaceStandard, 1},
      {"standard race, ranked asked", 1, 22, 1, 1, 0, 0, 0},
      {"ranked, started", 0, 22, 0, 1, 0, kSessionRaceRanked, 0},
      {"ranked race, standard asked", 0, 22, 0, 1, 1, 0, 0},
      {"started, lobby at its idle hub", 1, 3, 1, 1, 1, 0, 0},
      {"a descriptor that names no course races the first", 1, 22, 9, 1, 1, kSessionRaceStandard, 0},
      {"a negative descriptor index", 0, 22, -1, 1, 0, kSessionRaceRanked, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    S().gameType = c.gameType;
    S().lobbyState = c.lobbyState;
    S().playerList.descriptorIndex = c.descriptorIndex;
    S().playerList.playerCount = 1;
    NetEntryWord(OnlineManagerAt(manager_).localNetState) = 1;
    B().raceStarted = c.started;
    OnlineRaceSettings& r = OnlineSettings();
    std::memset(&r, 0x4D, sizeof r);  // every field 0x4D4D4D4D until filled
    EXPECT_EQ(TakeStartedSessionRace(kScreen, c.askStandard), c.code);
    if (c.code == 0) {
      EXPECT_EQ(B().raceStarted, c.started);  // left for the right ask
      EXPECT_EQ(r.stageIndex, 0x4D4D4D4D);
      EXPECT_EQ(r.lapCount, 0x4D4D4D4D);
      EXPECT_EQ(r.localItemIndex, 0x4D4D4D4D);
      continue;
    }
    EXPECT_EQ(B().raceStarted, 0);
    EXPECT_EQ(r.stageIndex, c.course);
    EXPECT_EQ(r.lapCount, 1);
    EXPECT_EQ(r.optionB, 0);
    EXPECT_EQ(r.optionD, 0);
    EXPECT_EQ(r.localItemIndex, 1);  // the local player's entry record
    // Handed off once: the next ask finds nothing.
    EXPECT_EQ(TakeStartedSessionRace(kScreen, c.askStandard), 0);
    EXPECT_EQ(r.lapCount, 1);
  }
  S().onlineManager = 0;
  B().raceStarted = 1;
  S().lobbyState = 22;
  S().gameType = 1;
  EXPECT_EQ(TakeStartedSessionRace(kScreen, 1), 0);  // no manager bound
}
