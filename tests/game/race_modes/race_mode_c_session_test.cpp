// Race mode C between consoles on the loopback address: three session
// transports opened and admitted as the session tests admit them (the host
// on 127.0.0.2, clients on .3 and .4), one test clock moved a frame at a
// time, each transport's session clock ticked from it. The local console
// runs race mode C over its online manager and transport; the other
// transports carry what the other consoles' race modes would do. As a
// client it takes the start mark from the host's session block and starts
// with the host's countdown, is timed to the finish and reports it, and
// loses the opponent car of the host's slot when the host leaves; as the
// host it sets the mark itself and hands the finishing order to the
// clients at the end.

#include <cstdlib>
#include <cstring>
#include <string>

#include "console/heap.h"
#include "game/achievements/achievement_table.h"
#include "game/audio_control/voice_system.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/game_state.h"
#include "game/online_manager/online_manager.h"
#include "game/online_screens/online_player_list.h"
#include "game/online_screens/online_result_screen.h"
#include "game/race/race_controller.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_mode_c.h"
#include "game/race_modes/race_mode_classes.h"
#include "game/session_transport/peer_messages.h"
#include "game/session_transport/peer_network.h"
#include "game/session_transport/session_clock.h"
#include "game/session_transport/session_transport.h"
#include "ranking_test.h"
#include "session_consoles.h"

namespace racemodestest {
namespace {

using namespace game;

constexpr int32_t kRaceModeCSessionLeadIn = 2;
// The test clock's ticks a frame (50,000,000 a second) and the session
// clock's units a frame (1,000 a second), to the unit.
constexpr uint64_t kTicksAFrame = 50'000'000 / 60;
constexpr int32_t kSessionUnitsAFrame = 17;
// The race clock counts 3,000 units a second: a countdown of 15,000 + 50 x
// the lead-in is (15,000 + 50 x lead-in) / 3 session units long.
constexpr int32_t kCountdownUnits = (15000 + 50 * kRaceModeCSessionLeadIn) * 1000 / 3000;
constexpr int32_t kCountdownFrames = 300 + kRaceModeCSessionLeadIn;
constexpr uint32_t kNetTimeOffset = 32;
constexpr uint32_t kNetLapsOffset = 36;
constexpr int kOpponents = 3;

class RaceModeCSession : public vk8test::SessionConsolesOn<RankingTest> {
 protected:
  void SetUp() override {
    SessionConsolesOn::SetUp();
    UseRaceEndServices();
    record_ = Area(0x3000, sizeof(RaceModeSetupRecord));
    mode_ = Area(0x4000, kRaceModeSizeC);
    AdmitClients();
  }
  void TearDown() override {
    if (mode_ != 0) DeleteRaceModeC(mode_, 0);
    SessionConsolesOn::TearDown();
  }

  // The local console's online manager over transport `local`, racing with
  // a result that counts; every remote player a racing driver.
  void BindLocalConsole(uint32_t local, uint32_t gameType) {
    online_ = BindOnlineManager(local);
    OnlineManager& om = OnlineManagerAt(online_);
    om.base.gameType = gameType;
    om.base.localPlayer.state = kPlayerStateRacing;
    om.base.localPlayer.role = kPlayerRoleDriver;
    for (int32_t k = 0; k < kRemotePlayerRecords; ++k) {
      PlayerRecord& r = PlayerRecordAt(RemotePlayerRecord(online_, k));
      r.state = kPlayerStateRacing;
      r.role = kPlayerRoleDriver;
    }
  }
  void SetSession(uint32_t phase, uint32_t subState = 0) {
    WriteBE<uint32_t>(online_ + kOnlineSessionWordOffset, phase);
    WriteBE<uint32_t>(online_ + kOnlineSubStateOffset, subState);
  }
  // The race: the local car and one opponent for each remote peer slot of
  // the local console (1 to 3), a two-lap race on the 100-point loop.
  void SetUpRace() {
    Field(1, kOpponents, kOnlineRaceKind);
    for (int o = 0; o < kOpponents; ++o) C(kOpponentSlot + o).kind = 3;
    RaceModeSetupRecord& r = *GuestRef<RaceModeSetupRecord>(record_);
    r.manager = manager_;
    r.laps = 2;
    r.leadInFrames = kRaceModeCSessionLeadIn;
    WriteBE<int32_t>(record_ + 60, kOnlineRaceKind);
    WriteSplits(record_, {50, 0});
    Place(0, 99.5f, -1);
    Place(kOpponentSlot, 99.0f, -1);
    Place(kOpponentSlot + 1, 98.0f, -1);
    Place(kOpponentSlot + 2, 97.0f, -1);
    ConstructRaceModeC(mode_);
    SetUpRaceModeC(mode_, record_);
  }
  RaceModeC& M() { return RaceModeCAt(mode_); }
  static uint32_t Clock(uint32_t t) { return ClockOfNetwork(Network(t)); }
  static int32_t SessionTime(uint32_t t) { return int32_t(uint32_t(T(t).peerNetwork.clock.sharedTime)); }
  static int32_t StartMark(uint32_t t) { return T(t).peerNetwork.table.block.startMark; }
  int32_t NetWord(uint32_t offset) { return ReadBE<int32_t>(online_ + kOnlinePositionRecordOffset + offset); }
  // The client takes the host's session clock: a request, the host's reply.
  void SyncClientClock() {
    T(client_).peerNetwork.clock.sharedTime = uint32_t(SessionTime(host_) + 7777);
    ASSERT_NE(SendTimeProbe(Network(client_), kHostAddress), 0u);
    ASSERT_TRUE(Deliver(host_));
    ASSERT_TRUE(Deliver(client_));
    ASSERT_EQ(SessionTime(client_), SessionTime(host_));
  }
  // One frame: the clock moves a frame, the consoles' session clocks tick,
  // the local car moves `speed` points (the opponents 0.9, 0.8 and 0.7 of it),
  // the mode steps.
  int32_t Frame(float speed) {
    clock_.Advance(kTicksAFrame);
    for (uint32_t t : {host_, client_, other_}) TickSessionClock(Clock(t));
    Move(0, speed);
    Move(kOpponentSlot, 0.9f * speed);
    Move(kOpponentSlot + 1, 0.8f * speed);
    Move(kOpponentSlot + 2, 0.7f * speed);
    return StepRaceMode(mode_);
  }
  // The remote slot of the console at `address` in transport t's table.
  static int32_t SlotOf(uint32_t t, uint32_t address) {
    const uint32_t record = FindPeerByAddress(Table(t), address);
    return record == 0 ? -1 : int32_t((record - PeerRecordAt(Table(t), 0)) / sizeof(PeerRecord));
  }

  // From the start: laps at full speed to the result, then the session's
  // end until the mode reports it.
  void RaceToTheSessionsEnd(int& frames) {
    while (M().phase != kRaceCResult && frames < 1000) {
      Frame(1.0f);
      ++frames;
    }
    ASSERT_EQ(M().phase, kRaceCResult);
    SetSession(kSessionPhaseOver, 1);
    int32_t report = 0;
    while (report == 0 && frames < 2000) {
      report = Frame(0.0f);
      ++frames;
    }
    ASSERT_EQ(report, 1);
  }

  // The local console hosts a rated race: its own rating 1000, the
  // clients' 3000 and 2000; the result screen's statistics set up; the
  // countdown run. The frames it took.
  int RatedRaceToTheStart(uint32_t screen) {
    BindLocalConsole(host_, 0);
    OnlineManager& om = OnlineManagerAt(online_);
    om.base.localPlayer.xuid = kHostId;
    NetWord1(om.localNetState) = 1000;
    const uint64_t ids[] = {kClientId, kOtherId};
    const int32_t ratings[] = {3000, 2000};
    for (int32_t k = 0; k < 2; ++k) {
      PlayerRecordAt(RemotePlayerRecord(online_, k)).xuid = ids[k];
      NetWord1(PlayerNetStateAt(RemoteNetState(online_, k))) = ratings[k];
    }
    WriteOnlineResultImageData();
    InitResultScreenStats(screen);
    SetUpRace();
    SetSession(kSessionPhaseStartMark);
    int frames = 0;
    while (M().phase == kRaceCCountdown && frames < 400) {
      Frame(0.0f);
      ++frames;
    }
    return frames;
  }

  uint32_t record_ = 0, mode_ = 0, online_ = 0;
};

// The host's race mode sets the mark a countdown ahead of its session clock
// in its first counted frame and starts kCountdownFrames later, when its
// session clock reaches the mark. The client receives the host's session
// block (type 11) in frame `late` of its countdown and counts from the
// session clock from then on: it starts in the host's frame, within a frame
// of the mark on its own session clock, however late the mark came.
TEST_F(RaceModeCSession, AClientStartsWithTheHostsCountdownAndIsTimedToItsReportedFinish) {
  struct Case {
    const char* what;
    int late;
  };
  const Case cases[] = {{"the mark in the host's first frame", 0},
                        {"two seconds late", 120},
                        {"four and a half seconds late", 270}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SyncClientClock();
    BindLocalConsole(client_, 0);
    SetUpRace();
    const int32_t mark = SessionTime(host_) + kCountdownUnits;
    T(host_).peerNetwork.table.block.startMark = mark;
    int frame = 0;
    int32_t started = -1;
    for (; frame < 400 && M().phase == kRaceCCountdown; ++frame) {
      if (frame == c.late) {
        ASSERT_NE(SendSessionBlock(Network(host_), kClientAddress), 0u);
        ASSERT_TRUE(Deliver(client_));
        ASSERT_EQ(StartMark(client_), mark);
      }
      ASSERT_EQ(Frame(0.0f), 0);
      if (M().phase != kRaceCCountdown) started = SessionTime(client_);
    }
    EXPECT_NEAR(frame, kCountdownFrames, 1) << "the host's countdown";
    EXPECT_NEAR(started, mark, kSessionUnitsAFrame) << "the session time of the start";
    EXPECT_EQ(S().raceClock, 0);
    EXPECT_EQ(NetWord(kPlayerNetStateRaceStateOffset), kNetRacing);
    if (c.late == 0) {
      // Two laps at a point a frame from 99.5: the line in the first frame
      // (the timed laps from the next), the finish 200 frames later. The
      // total clock runs from the start: 201 frames and the crossing's
      // offset, under a frame.
      int racing = 0;
      while (M().phase != kRaceCResult && racing < 400) {
        Frame(1.0f);
        ++racing;
      }
      EXPECT_EQ(racing, 201);
      const int32_t time = S().players[0].raceTime;
      EXPECT_GE(time, 200 * 50);
      EXPECT_LT(time, 201 * 50);
      EXPECT_EQ(NetWord(kPlayerNetStateRaceStateOffset), kNetFinished);
      EXPECT_EQ(NetWord(kNetTimeOffset), time);
      EXPECT_EQ(NetWord(kNetLapsOffset), 2);
    }
    TearDown();
    mode_ = 0;
    SetUp();
  }
}

// The host leaves the session: its descriptor (state left, type 12) reaches
// the client, whose transport removes the host's peer and tells its
// listeners; the race takes the opponent car of the host's slot out of the
// race and says so, and keeps the other.
TEST_F(RaceModeCSession, WhenTheHostLeavesItsOpponentCarLeavesTheRace) {
  BindLocalConsole(client_, 0);
  SetUpRace();
  const int32_t hostSlot = SlotOf(client_, kHostAddress);
  const int32_t otherSlot = SlotOf(client_, kOtherAddress);
  ASSERT_GE(hostSlot, 1);
  ASSERT_GE(otherSlot, 1);
  ASSERT_LE(hostSlot, kOpponents);
  ASSERT_LE(otherSlot, kOpponents);
  for (int k = 0; k < 10; ++k) Frame(0.0f);
  LeavePeerSession(Network(host_), kCloseReasonClosed);
  ASSERT_TRUE(Deliver(client_));
  EXPECT_EQ(C(kOpponentSlot + hostSlot - 1).active, 0);
  EXPECT_NE(C(kOpponentSlot + otherSlot - 1).active, 0);
  EXPECT_EQ(LogLines("[race] a peer left the session: opponent car " + std::to_string(hostSlot - 1) +
                     " leaves the race"),
            1u);
  Frame(0.0f);
  EXPECT_EQ(S().activeCarCount, kOpponents) << "the local car and the opponents but the host's";
}

// The local console hosts: it sets the mark from its own clock when the
// session's race phase allows it, races, and when the session is over the
// end is scheduled; at the end of the race it hands the finishing order to
// both clients (one type-9 message each, each with its own place byte). A
// client's end sends nothing.
TEST_F(RaceModeCSession, TheHostSetsTheMarkAndHandsTheFinishingOrderToTheClients) {
  BindLocalConsole(host_, 1);
  SetUpRace();
  SetSession(kSessionPhaseStartMark);
  Frame(0.0f);
  EXPECT_EQ(StartMark(host_), SessionTime(host_) + (15000 + 50 * kRaceModeCSessionLeadIn) / 3) << "its clock / 3 ahead";
  int frames = 1;
  while (M().phase == kRaceCCountdown && frames < 400) {
    Frame(0.0f);
    ++frames;
  }
  EXPECT_NEAR(frames, kCountdownFrames, 1);
  ASSERT_NO_FATAL_FAILURE(RaceToTheSessionsEnd(frames));
  const uint32_t sent = PacketsSent(host_);
  FinishRaceModeC(mode_);
  EXPECT_EQ(PacketsSent(host_) - sent, 2u) << "one for each client";
  for (uint32_t t : {client_, other_}) {
    OnlineManagerAt(online_).ownOrder = 0xEE;
    ASSERT_TRUE(Deliver(t));
    const int32_t slot = SlotOf(host_, t == client_ ? kClientAddress : kOtherAddress);
    EXPECT_EQ(OnlineManagerAt(online_).ownOrder, OnlineManagerAt(online_).raceOrder[slot]) << "slot " << slot;
  }
}

TEST_F(RaceModeCSession, AClientsEndSendsNoFinishingOrder) {
  BindLocalConsole(client_, 0);
  SetUpRace();
  M().stopFrame = 10;
  const uint32_t sent = PacketsSent(client_);
  FinishRaceModeC(mode_);
  EXPECT_EQ(PacketsSent(client_), sent);
}

// As the race ends the local console rates it for the result screen: its
// own entry first (the host's peer key 0), then every remote player with a
// peer record (the clients, keys 1 and 2), a pot of a tenth of each
// rating; then it writes its own rating for its place (this test's
// consoles have no console session, so the write fails and says so).
TEST_F(RaceModeCSession, TheRaceEndRatesThePlayersForTheResultScreen) {
  const uint32_t screen = ScreenSetObject() + kScreenSetResultScreen;
  int frames = RatedRaceToTheStart(screen);
  ASSERT_NO_FATAL_FAILURE(RaceToTheSessionsEnd(frames));
  FinishRaceModeC(mode_);
  const OnlineResultScreen& r = ResultScreenAt(screen);
  ASSERT_GE(Results().resultCount, 3);
  // Stakes 100, 300 and 200: 300 of 600 is within the three-player limit.
  const int32_t slots[] = {-1, 0, 1}, keys[] = {0, 1, 2}, rated[] = {1000, 3000, 2000};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r.ratingSlots[i], slots[i]) << i;
    EXPECT_EQ(r.peerKeys[i], keys[i]) << i;
    EXPECT_EQ(r.ratings[i], rated[i]) << i;
  }
  EXPECT_EQ(r.ratingSlots[3], kNoRatingSlot);
  EXPECT_EQ(r.pot, 600);
  EXPECT_EQ(Results().localPlace, 0) << "the fastest car";
  EXPECT_EQ(LogLines("[online] ratings: place 1 of " + std::to_string(int32_t(Results().resultCount)) +
                     ", pot 600, the local rating write failed"),
            1u);
}

// The local player is passed by both clients, who report their finishes
// while the local car still races: the player of remote record 1 in 3000,
// the player of record 0 in 4000. At the end every place names its player
// by slot (record 1, record 0, then the local player), so the local rating
// write takes the local player's entry (entry 0, stake 100) for third place
// and leaves the clients' stakes (300 and 200) as they were.
TEST_F(RaceModeCSession, TheLocalRatingWriteTakesTheLocalEntryWhenTheLocalPlayerIsBehind) {
  const uint32_t screen = ScreenSetObject() + kScreenSetResultScreen;
  int frames = RatedRaceToTheStart(screen);
  for (int k = 0; k < 20; ++k, ++frames) Frame(1.0f);
  const int32_t reported[] = {4000, 3000};
  for (int32_t k = 0; k < 2; ++k) {
    const uint32_t net = RemoteNetState(online_, k);
    WriteBE<int32_t>(net + kNetTimeOffset, reported[k]);
    WriteBE<int32_t>(net + kNetLapsOffset, 2);
  }
  ASSERT_NO_FATAL_FAILURE(RaceToTheSessionsEnd(frames));
  FinishRaceModeC(mode_);
  const OnlineResultScreen& r = ResultScreenAt(screen);
  const int32_t n = Results().resultCount;
  ASSERT_GE(n, 3);
  const int32_t places[] = {1, 0, -1};
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Results().values.online.slots[i], places[i]) << "place " << i;
  EXPECT_EQ(Results().localPlace, 2);
  // Every place's time for the result screen: the clients' reported ones and
  // the local player's race time.
  const int32_t local_time = S().players[0].raceTime;
  EXPECT_GT(local_time, 4000);
  const int32_t times[] = {3000, 4000, local_time};
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Results().resultTimes[i], times[i]) << "place " << i;
  EXPECT_EQ(r.pot, 600);
  // Entry 0 is the local player's: its stake became the third place's
  // winnings and the new player's 1000 (a first rated race).
  ASSERT_EQ(r.ratingSlots[0], kLocalRatingSlot);
  EXPECT_EQ(r.stakes[0], PlaceWinnings(2, n, 600) + kNewPlayerBonus);
  EXPECT_EQ(r.stakes[1], 300);
  EXPECT_EQ(r.stakes[2], 200);
  EXPECT_EQ(LogLines("[online] ratings: place 3 of " + std::to_string(n) + ", pot 600, the local rating write failed"),
            1u);
}

}  // namespace
}  // namespace racemodestest
