// Race mode C, the online race: the local player's car and two opponents
// (driven by the remote peers of slots 1 and 2) on a 100-point loop whose
// trackers the test moves frame by frame (the start line at K0 = 0, split 0
// at 50; the second split is the start line). An online manager with its
// local player record and net-state record, a session transport with its
// state word, start mark, session clock and peer table. The set-up, the
// countdown from the session's start mark, the approach, the timed laps and
// splits, the finish and its report, the time-up waits, the end scheduling
// by the session, the peer events and the end of the race.

#include <array>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "game/achievements/achievement_table.h"
#include "game/audio_control/voice_system.h"
#include "game/course/path_object.h"
#include "game/game_flow/game_state.h"
#include "game/hud/input_recorder.h"
#include "game/online_manager/online_manager.h"
#include "game/online_screens/peer_records.h"
#include "game/race/race_controller.h"
#include "game/race_modes/line_crossing.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_mode_b.h"
#include "game/race_modes/race_mode_c.h"
#include "game/race_modes/race_mode_classes.h"
#include "game/session_transport/session_transport.h"
#include "game/support/class_table.h"
#include "ranking_test.h"

namespace racemodestest {
namespace {

using namespace game;

constexpr int32_t kRaceModeCLeadIn = 2;
constexpr uint32_t kRaceModeCCarFlagWord = 740;
constexpr uint32_t kRaceModeCCarLapDisplay = 724;
constexpr uint32_t kRaceModeCCarLapIndex = 736;
constexpr int kRemote = 2;
// The peers' keys: the remote peers of slots 1 and 2 drive opponents 0 and 1.
constexpr int32_t kKeys[kRemote] = {5, 7};

class RaceModeCTest : public RankingTest {
 protected:
  void SetUp() override {
    RankingTest::SetUp();
    UseRaceEndServices();
    record_ = Area(0x3000, sizeof(RaceModeSetupRecord));
    mode_ = Area(0x4000, kRaceModeSizeC);
    online_ = Area(0x5000, 1400);
    players_ = Area(0x6000, kRemotePlayerRecords * kPlayerRecordSize);
    states_ = Area(0x7000, kRemotePlayerRecords * kPlayerNetStateSize);
    transport_ = Area(0x8000, kTransportClockOffset + 4);
    event_ = Area(0x9000, sizeof(PeerNotification));

    WriteBE<uint32_t>(kGameStateOnlineManagerAddress, online_);
    WriteBE<uint32_t>(online_ + kOnlineTransportOffset, transport_);
    WriteBE<uint32_t>(online_ + kOnlineRemotePlayersOffset, players_);
    WriteBE<uint32_t>(online_ + kOnlinePeerStatesOffset, states_);
    WriteBE<uint32_t>(Local() + kPlayerRecordRoleOffset, kPlayerRoleDriver);
    WriteBE<uint32_t>(Local() + kPlayerRecordStateOffset, kPlayerStateRacing);
    WriteBE<uint64_t>(Local() + kPlayerRecordIdOffset, 0x1000);
    WriteString(Local() + 56, "local");
    for (int i = 0; i < kRemote; ++i) {
      const uint32_t record = players_ + uint32_t(i) * kPlayerRecordSize;
      WriteBE<uint64_t>(record + kPlayerRecordIdOffset, 0x2000 + uint64_t(i));
      WriteBE<uint32_t>(record + kPlayerRecordStateOffset, kPlayerStateRacing);
      WriteBE<uint32_t>(record + kPlayerRecordRoleOffset, kPlayerRoleDriver);
      WriteString(record + 56, "p" + std::to_string(i));
    }
    // The session runs; no start mark yet.
    WriteBE<uint32_t>(transport_ + kTransportHostingOffset, 1);
    WriteBE<int32_t>(transport_ + kTransportStartMarkOffset, kNoStartMark);
    WriteBE<int32_t>(transport_ + kTransportClockOffset, 1000);
    for (int i = 0; i < kRemote; ++i) {
      PeerRecord& peer = PeerTableAt(Peers()).records[1 + i];
      peer.descriptor.key = kKeys[i];
      peer.active = 1;
    }

    Field(1, kRemote, kOnlineRaceKind);
    for (int o = 0; o < kRemote; ++o) C(kOpponentSlot + o).kind = 3;
    RaceModeSetupRecord& r = *GuestRef<RaceModeSetupRecord>(record_);
    r.manager = manager_;
    r.laps = 2;
    r.leadInFrames = kRaceModeCLeadIn;
    r.bestTimeA = 20000;  // the target total ...
    r.bestTimeB = 6000;   // ... and best lap
    r.viewConfiguration = 0x77;
    r.regionFlag = 0x884;
    r.courseWord = 0x888;
    // Header: race kind 4; split lines at 50 and the start line, two a lap.
    WriteBE<int32_t>(record_ + 60, kOnlineRaceKind);
    WriteBE<int32_t>(record_ + 64 + kSettingsSplitDistances, 50);
    WriteBE<int32_t>(record_ + 64 + kSettingsSplitDistances + 4, 0);
    WriteBE<int32_t>(record_ + 64 + kSettingsSplitCount, 2);
    Place(0, 99.5f, -1);
    Place(kOpponentSlot, 99.0f, -1);
    Place(kOpponentSlot + 1, 98.0f, -1);
  }
  void TearDown() override {
    DeleteRaceModeC(mode_, 0);
    RankingTest::TearDown();
  }

  void SetUpMode() {
    ConstructRaceModeC(mode_);
    SetUpRaceModeC(mode_, record_);
  }
  RaceModeC& M() { return RaceModeCAt(mode_); }
  PlayerHudRecord& R() { return S().players[0]; }
  uint32_t Local() const { return online_ + kOnlineLocalPlayerOffset; }
  uint32_t Net() const { return online_ + kOnlinePositionRecordOffset; }
  uint32_t Peers() const { return transport_ + kTransportPeerTableOffset; }
  int32_t NetWord(uint32_t offset) { return ReadBE<int32_t>(Net() + offset); }
  void SetSession(uint32_t phase, uint32_t game_type = 0, uint32_t sub_state = 0) {
    WriteBE<uint32_t>(online_ + kOnlineSessionWordOffset, phase);
    WriteBE<uint32_t>(online_ + kOnlineGameTypeOffset, game_type);
    WriteBE<uint32_t>(online_ + 100, sub_state);
  }
  void SetRole(uint32_t role) { WriteBE<uint32_t>(Local() + kPlayerRecordRoleOffset, role); }
  // One frame: the session clock runs on a frame of its 1,000 units a
  // second (16 or 17 units, 50 every three frames, as it carries its
  // fractions); the player at `speed`, the opponents at 0.9 and 0.8 of it.
  int32_t Frame(float speed) {
    ++session_frames_;
    const int32_t units = session_frames_ * 50 / 3 - (session_frames_ - 1) * 50 / 3;
    WriteBE<int32_t>(transport_ + kTransportClockOffset, ReadBE<int32_t>(transport_ + kTransportClockOffset) + units);
    Move(0, speed);
    Move(kOpponentSlot, 0.9f * speed);
    Move(kOpponentSlot + 1, 0.8f * speed);
    ++frame_;
    return StepRaceMode(mode_);
  }
  // The countdown on the host that sets the start mark: the steps to the start.
  int32_t CountDown() {
    SetSession(kSessionPhaseStartMark, 1);
    int32_t steps = 0;
    while (M().phase == kRaceCCountdown && steps < 1000) {
      EXPECT_EQ(Frame(0.0f), 0);
      ++steps;
    }
    frame_ = 0;
    return steps;
  }
  // Runs frames at `speed` until frame `last` (counted from the start).
  void RunTo(int last, float speed = 1.0f) {
    while (frame_ < last) Frame(speed);
  }
  void SendPeerEvent(int32_t kind, int32_t key) {
    PeerNotification& e = *GuestRef<PeerNotification>(event_);
    e.kind = kind;
    e.key = key;
    NotifyPeerListeners(Peers(), event_);
  }
  int32_t CarWord(int slot, uint32_t offset) { return ReadBE<int32_t>(Car(slot) + offset); }
  // The remote players of records 0 and 1 report a finish of `laps` laps
  // in the given times; a frame takes the reports into the standings.
  void ReportRemoteFinishes(const std::array<int32_t, kRemote>& times, int32_t laps) {
    for (int i = 0; i < kRemote; ++i) {
      const uint32_t state = states_ + uint32_t(i) * kPlayerNetStateSize;
      WriteBE<int32_t>(state + kPlayerNetStateTimeOffset, times[size_t(i)]);
      WriteBE<int32_t>(state + kPlayerNetStateResultOffset, laps);
    }
    Frame(0.0f);
  }

  uint32_t record_ = 0, mode_ = 0, online_ = 0, players_ = 0, states_ = 0, transport_ = 0, event_ = 0;
  int frame_ = 0;
  int32_t session_frames_ = 0;
};

// The phase table's start-up initialiser, run through the function table
// over a table of junk: entry n holds phase n's handler and the offset 0. The
// step then runs the countdown through entry 0.
TEST_F(RaceModeCTest, ThePhaseTableInitialiserWritesEachPhasesHandler) {
  using rex::HostRoutineAddress;
  const uint32_t handlers[] = {HostRoutineAddress<&RaceCCountdownPhase>(),     HostRoutineAddress<&RaceCApproachPhase>(),
                               HostRoutineAddress<&RaceCTimedLapsPhase>(),     HostRoutineAddress<&RaceCResultPhase>(),
                               HostRoutineAddress<&RaceCTimedLapsWaitPhase>(), HostRoutineAddress<&RaceCApproachWaitPhase>(),
                               HostRoutineAddress<&RaceCHoldPhase>()};
  static_assert(std::size(handlers) == kRaceCPhaseCount);
  Fill(kRaceCPhaseTable, 8 * (kRaceCPhaseCount + 1), 0xA5);
  CallThroughTable<&InitRaceModeStateTable>();
  for (uint32_t n = 0; n < kRaceCPhaseCount; ++n) {
    EXPECT_EQ(ReadBE<uint32_t>(kRaceCPhaseTable + 8 * n), handlers[n]) << "phase " << n;
    EXPECT_EQ(ReadBE<uint32_t>(kRaceCPhaseTable + 8 * n + 4), 0u) << "phase " << n;
  }
  EXPECT_EQ(ReadBE<uint32_t>(kRaceCPhaseTable + 8 * kRaceCPhaseCount), 0xA5A5A5A5u) << "seven entries only";
  SetUpMode();
  SetSession(kSessionPhaseStartMark, 1);
  Frame(0.0f);
  EXPECT_NE(ReadBE<int32_t>(transport_ + kTransportStartMarkOffset), kNoStartMark) << "the countdown ran";
}

TEST_F(RaceModeCTest, TheSetUpHoldsTheFieldReadiesTheRaceStateAndListensToTheSession) {
  const int reads = ReadPeerRecordsBCalls();
  SetUpMode();
  EXPECT_EQ(ReadBE<uint32_t>(mode_), kRaceModeCClassTable);
  EXPECT_EQ(M().listenerTable, kRaceCListenerTable);
  EXPECT_EQ(M().phase, kRaceCCountdown);
  EXPECT_EQ(M().car, Car(0));
  EXPECT_EQ(M().stopFrame, -1);
  EXPECT_EQ(M().base.endFrame, -1);
  EXPECT_EQ(M().base.overlayRequestFrame, -1);
  EXPECT_EQ(M().base.musicFrame, -1);
  EXPECT_EQ(M().base.presetClockPassed, 1);
  EXPECT_EQ(M().setUpComplete, 1);
  // The countdown covers the intro and 300 frames more.
  EXPECT_EQ(S().countdownStart, -15000 - 50 * kRaceModeCLeadIn);
  EXPECT_EQ(S().raceClock, S().countdownStart);
  EXPECT_EQ(S().timeLeft, kRaceCTimeLimit);
  EXPECT_EQ(S().laps, 2);
  EXPECT_EQ(S().carCount, 3);
  EXPECT_EQ(S().activeCarCount, 3);
  EXPECT_EQ(S().targetTotalTime, 20000);
  EXPECT_EQ(S().hudSetupWords[0], 0x77);
  EXPECT_EQ(S().hudSetupWords[7], 0x888);
  for (int slot : {0, kOpponentSlot, kOpponentSlot + 1}) EXPECT_EQ(C(slot).startMode, 2) << slot;
  EXPECT_EQ(R().car, Car(0));
  EXPECT_EQ(R().requestedMode, 2);
  EXPECT_EQ(R().laps, -1) << "behind the line: a lap short";
  EXPECT_EQ(R().bestLap, 6000) << "the target best lap";
  EXPECT_EQ(R().bestLapNumber, -1);
  EXPECT_EQ(R().setupWord884, 0x884);
  EXPECT_EQ(R().entry[0], 0x10);
  EXPECT_EQ(B().otherCars[0], Car(kOpponentSlot));
  EXPECT_EQ(B().otherCars[1], Car(kOpponentSlot + 1));
  EXPECT_EQ(B().otherCars[2], 0u);
  EXPECT_EQ(float(B().splitDistances[0]), 50.0f);
  EXPECT_EQ(B().splitTables[0][98][1], -1);
  EXPECT_EQ(S().orderArray, M().ranking.order);
  EXPECT_EQ(M().ranking.count, 3);
  // A client reads the peers once; the listener part is in the list.
  EXPECT_EQ(ReadPeerRecordsBCalls(), reads + 1);
  const PeerListenerList& listeners = PeerTableAt(Peers()).listeners;
  ASSERT_EQ(listeners.count, 1);
  EXPECT_EQ(GuestRef<PeerListenerNode>(listeners.first)->value, mode_ + kRaceCListenerOffset);

  // On the host the peers are not read; a car on the line starts lap 0.
  DeleteRaceModeC(mode_, 0);
  EXPECT_EQ(PeerTableAt(Peers()).listeners.count, 0) << "the destructor leaves the list";
  SetSession(0, 1);
  Place(0, 0.0f, 0);
  SetUpMode();
  EXPECT_EQ(ReadPeerRecordsBCalls(), reads + 1);
  EXPECT_EQ(R().laps, 0);
}

TEST_F(RaceModeCTest, APresetRunKeepsItsRecordingAndRequestsSixtyFramesBeforeItsEnd) {
  const uint32_t slot = Area(0x40000, sizeof(HudSlotObject));
  WriteBE<uint32_t>(slot, 0x5A);  // the mode word a reset would write
  WriteBE<uint32_t>(slot + offsetof(HudSlotObject, vibrationWord), 1);
  RaceModeSetupRecord& r = *GuestRef<RaceModeSetupRecord>(record_);
  r.presentation = 1;
  r.presetLength = 400;
  r.hudSlots[0] = slot;
  SetUpMode();
  EXPECT_EQ(M().base.endFrame, 400);
  EXPECT_EQ(M().base.overlayRequestFrame, 340);
  EXPECT_EQ(M().stopFrame, -1) << "scheduled by the phases";
  EXPECT_EQ(M().base.musicFrame, 1);
  EXPECT_EQ(ReadBE<uint32_t>(slot), 0x5Au) << "not reset";
  EXPECT_EQ(ReadBE<uint32_t>(slot + offsetof(HudSlotObject, vibrationWord)), 0u);
  EXPECT_EQ(C(0).classWord, slot);
  EXPECT_EQ(S().presetRun, 1);
  Frame(0.0f);
  EXPECT_EQ(M().base.musicChangeAllowed, 1);
}

// The race clock runs from -15,100 (two intro frames); the session clock
// (one unit for three of the race clock) runs 50 every three frames from
// 1,000.
TEST_F(RaceModeCTest, TheHostSetsTheStartMarkAndTheRaceStartsWhenTheClockReachesZero) {
  SetUpMode();
  // Without the session's race phase 2 nothing moves.
  Frame(0.0f);
  EXPECT_EQ(S().raceClock, -15100);
  EXPECT_EQ(ReadBE<int32_t>(transport_ + kTransportStartMarkOffset), kNoStartMark);
  SetSession(kSessionPhaseStartMark, 1);
  // The mark: the session's 1,033 + 15,100 / 3 = 6,066; the clock runs on.
  Frame(0.0f);
  EXPECT_EQ(ReadBE<int32_t>(transport_ + kTransportClockOffset), 1033);
  EXPECT_EQ(ReadBE<int32_t>(transport_ + kTransportStartMarkOffset), 6066);
  EXPECT_EQ(S().raceClock, -15050);
  EXPECT_EQ(M().phase, kRaceCCountdown);
  EXPECT_EQ(S().stepCounter, 1) << "0 in every countdown step, then the step's count";
  int32_t steps = 1;
  while (M().phase == kRaceCCountdown && steps < 1000) {
    EXPECT_EQ(Frame(0.0f), 0);
    ++steps;
  }
  EXPECT_EQ(steps, 302) << "the clock's 15,100 at 50 a step";
  // 303 frames of the session clock: 1,000 + 5,050 = 6,050, the frame
  // before the mark's.
  EXPECT_EQ(ReadBE<int32_t>(transport_ + kTransportClockOffset), 6050) << "at the session time of the mark";
  EXPECT_EQ(S().raceClock, 0);
  EXPECT_EQ(S().raceProgress, 5);
  EXPECT_EQ(ReadBE<int32_t>(RaceProgressWord()), 5);
  EXPECT_EQ(C(0).startMode, 0);
  EXPECT_EQ(C(kOpponentSlot).startMode, 0);
  EXPECT_EQ(C(kOpponentSlot + 1).startMode, 0);
  EXPECT_EQ(M().base.startMark, 1);
  EXPECT_EQ(M().base.musicFrame, 303 + 120 - 1) << "120 frames after the start";
  EXPECT_EQ(NetWord(kPlayerNetStateRaceStateOffset), kNetRacing);
}

// The race's start counts the session players' cars still in the race: the
// local car and the remote players' active cars (a car whose player left is
// inactive).
struct StartCase {
  const char* name;
  std::array<bool, kRemote> active;
  const char* line;
};
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }
class RaceModeCStartTest : public RaceModeCTest, public testing::WithParamInterface<StartCase> {};

TEST_P(RaceModeCStartTest, TheRaceStartLogsTheCarsOfTheSessionsPlayersInTheRace) {
  SetUpMode();
  for (int o = 0; o < kRemote; ++o) C(kOpponentSlot + o).active = GetParam().active[size_t(o)] ? 1 : 0;
  vk8test::LogCapture log;
  CountDown();
  ASSERT_NE(M().phase, kRaceCCountdown);
  int starts = 0;
  for (const std::string& line : log.Lines()) starts += line.find("the race starts: ") != std::string::npos ? 1 : 0;
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(log.Contains(GetParam().line)) << testing::PrintToString(log.Lines());
}

INSTANTIATE_TEST_SUITE_P(
    Cars, RaceModeCStartTest,
    testing::Values(StartCase{"BothRemoteCars", {true, true}, "[race] the race starts: 2 laps, 3 player cars"},
                    StartCase{"OneRemoteCarLeft", {false, true}, "[race] the race starts: 2 laps, 2 player cars"},
                    StartCase{"NoRemoteCar", {false, false}, "[race] the race starts: 2 laps, 1 player cars"}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

TEST_F(RaceModeCTest, AClientTakesItsClockFromTheSessionClockAndCorrectsADrift) {
  SetUpMode();
  // The host set the mark 1,000 session units from now.
  WriteBE<int32_t>(transport_ + kTransportStartMarkOffset, 2000);
  SetRole(kPlayerRoleWithoutCar);
  Frame(0.0f);  // session 1,016: (1,016 - 2,000) x 3 + 50
  EXPECT_EQ(S().raceClock, -2902);
  Frame(0.0f);
  EXPECT_EQ(S().raceClock, -2852) << "between -12,000 and 0 it runs on";
  // A session clock that jumps does not move a clock above -12,000 ...
  WriteBE<int32_t>(transport_ + kTransportClockOffset, 1100);
  Frame(0.0f);
  EXPECT_EQ(S().raceClock, -2802);
  // ... but one that fell below -12,000 is taken again from the session.
  S().raceClock = -14000;
  Frame(0.0f);  // session 1,100 + 17 + 16 = 1,133: (1,133 - 2,000) x 3 + 50
  EXPECT_EQ(S().raceClock, -2551);
  int32_t steps = 0;
  while (M().phase == kRaceCCountdown && steps < 1000) {
    Frame(0.0f);
    ++steps;
  }
  EXPECT_EQ(steps, 52) << "2,551 / 50 frames on";
  EXPECT_EQ(NetWord(kPlayerNetStateRaceStateOffset), kNetRacingWithoutResult);
}

// Crossing times (LineCrossingOffset): a = trunc(50 x the distance before
// the line / the distance moved), moved down so that the clock plus a is a
// multiple of 3.
TEST_F(RaceModeCTest, TheRaceTimesTheApproachLapsAndSplitsAndReportsTheFinish) {
  SetUpMode();
  for (int k = 0; k < kRemote; ++k) {
    for (int w = 0; w < 3; ++w) B().otherLapTimes[k][w] = 100 * (k + 1) + w;
  }
  EXPECT_EQ(CountDown(), 302);
  EXPECT_EQ(S().raceClock, 0);

  // Frame 1: from 99.5 over the line (lap count 0), a = 25, on the lap
  // clock's grid (0) 24: the approach is over; its time is not stored.
  Frame(1.0f);
  EXPECT_EQ(M().phase, kRaceCTimedLaps);
  EXPECT_EQ(M().lapEvent, kLapEventLap);
  EXPECT_EQ(S().raceProgress, 1);
  EXPECT_EQ(R().laps, 0);
  EXPECT_EQ(R().lapClock, 50) << "the clocks run from the start signal";
  EXPECT_EQ(R().raceTime, 50);
  EXPECT_EQ(B().splitTables[0][0][1], -1);
  EXPECT_EQ(M().base.openRace, 1);

  // Frame 51: split 0 (50) from 49.5, a = 25; total clock 2,500 (phase 1):
  // 23, at race clock 2,523.
  RunTo(51);
  EXPECT_EQ(B().splitTables[0][0][0], 2523);
  EXPECT_EQ(B().splitIndex[0], 1);
  // Opponent 0 over split 0 in frame 57 (49.4 to 50.3), a = 33; clock 2,800
  // (phase 1): 32, at 2,832. Its display shows the lap-time row as it is.
  RunTo(57);
  EXPECT_EQ(B().otherSplitTables[0][0][0], 2832);
  EXPECT_EQ(B().otherSplitIndex[0], 1);
  EXPECT_EQ(CarWord(kOpponentSlot, kRaceModeCCarLapDisplay), 100);
  EXPECT_EQ(CarWord(kOpponentSlot + 1, kRaceModeCCarLapDisplay + 8), 202);
  EXPECT_EQ(CarWord(kOpponentSlot, kRaceModeCCarLapIndex), 0);
  EXPECT_EQ(CarWord(0, kRaceModeCCarLapDisplay), 2800) << "the lap so far";
  EXPECT_EQ(CarWord(0, kRaceModeCCarLapIndex), 0);

  // Frame 101: the first lap from 99.5, a = 25; lap clock 5,000 (phase 2):
  // 25, lap 5,025, the new lap 25 old; the lap's end at 5,000 + 25.
  RunTo(101);
  EXPECT_EQ(M().lapEvent, kLapEventLap);
  EXPECT_EQ(R().laps, 1);
  EXPECT_EQ(R().lastLap, 5025);
  EXPECT_EQ(R().lapClock, 25);
  EXPECT_EQ(R().bestLap, 5025) << "better than the target's 6,000";
  EXPECT_EQ(R().bestLapNumber, 0);
  EXPECT_EQ(B().splitTables[0][0][1], 5025);
  EXPECT_EQ(B().lapRow[0], 1);
  EXPECT_EQ(B().splitIndex[0], 0);
  EXPECT_EQ(CarWord(0, kRaceModeCCarLapIndex), 1);
  EXPECT_EQ(CarWord(0, kRaceModeCCarLapDisplay), 5025);
  EXPECT_EQ(CarWord(0, kRaceModeCCarLapDisplay + 4), 5000 - 5025);
  EXPECT_EQ(R().lapTimes[0], 0) << "class C keeps no lap-time slots";

  // Frame 201: the last lap from 99.5; lap clock 4,975 (phase 1): 23, lap
  // 4,998; the total 10,000 + 23; the finish at race clock 10,023.
  RunTo(201);
  EXPECT_EQ(M().lapEvent, kLapEventLast);
  EXPECT_EQ(M().phase, kRaceCResult);
  EXPECT_EQ(R().laps, 2);
  EXPECT_EQ(R().lastLap, 4998);
  EXPECT_EQ(R().lapClock, 4998);
  EXPECT_EQ(R().raceTime, 10023);
  EXPECT_EQ(R().finishClock, 10023);
  EXPECT_EQ(R().bestLap, 4998);
  EXPECT_EQ(R().bestLapNumber, 1);
  EXPECT_EQ(B().splitTables[0][1][1], 10023);
  EXPECT_EQ(B().lapRow[0], 2);
  EXPECT_EQ(S().raceProgress, 2);
  EXPECT_EQ(C(0).startMode, 1);
  EXPECT_EQ(C(0).autoDrive, 1) << "the finished flag";
  EXPECT_EQ(M().base.openRace, 0);
  EXPECT_EQ(M().base.localFinished, 1);
  // The finish reported to the ranking and to the session.
  const RankingEntry& local = RankingEntryAt(M().ranking.entries + 64 * uint32_t(FindLocalRankingEntry(mode_ + 904)));
  EXPECT_EQ(local.time, 10023);
  EXPECT_EQ(local.finishTime, 10023);
  EXPECT_EQ(NetWord(kPlayerNetStateRaceStateOffset), kNetFinished);
  EXPECT_EQ(NetWord(kPlayerNetStateTimeOffset), 10023);
  EXPECT_EQ(NetWord(kPlayerNetStateResultOffset), 2);

  // The result phase: the clock runs on, the lap event is cleared; the
  // session has not ended the race, so no end frame.
  const int32_t clock = S().raceClock;
  Frame(1.0f);
  EXPECT_EQ(S().raceClock, clock + 50);
  EXPECT_EQ(M().lapEvent, kLapEventNone);
  EXPECT_EQ(M().stopFrame, -1);

  // The end of the race: the lap times and their speeds (100 points each),
  // the standings, no award without bit 2 of the flag word.
  WriteBE<int32_t>(Car(0) + kRaceModeCCarFlagWord, 2);
  FinishRaceModeC(mode_);
  const RaceModeGlobals& g = Results();
  EXPECT_EQ(g.raceProgress, 2);
  EXPECT_EQ(g.timeWords[0], 5025);
  EXPECT_EQ(g.timeWords[1], 10023 - 5025);
  EXPECT_EQ(g.timeWords[2], -1);
  EXPECT_EQ(float(g.values.speedValues[0]), LapSpeedValue(5025, 1, 100.0f));
  EXPECT_EQ(float(g.values.speedValues[1]), LapSpeedValue(4998, 1, 100.0f));
  for (int32_t w = 0; w < 9; ++w) EXPECT_EQ(g.recordSplits[w], -1) << w;
  EXPECT_EQ(g.localCarBits[0], 0);
  EXPECT_EQ(g.localCarBits[1], 1);
  EXPECT_EQ(ReadBE<int32_t>(RaceAwardProgress() + kRaceCarFlagWord), 0);
  EXPECT_EQ(g.viewOptionWord, 1);
  EXPECT_EQ(M().base.endFrame, M().base.frame) << "the end frame of a normal race";
  EXPECT_EQ(PeerTableAt(Peers()).listeners.count, 0);
}

TEST_F(RaceModeCTest, WithoutAResultTheFinishIsNotReportedAndTheSessionEndsTheRace) {
  SetUpMode();
  CountDown();
  SetRole(kPlayerRoleWithoutCar);
  SetSession(0, 1, 0);
  Place(0, 99.5f, 1);  // one lap to go
  R().laps = 1;
  M().phase = kRaceCTimedLaps;
  Frame(1.0f);
  EXPECT_EQ(M().phase, kRaceCResult) << "the phase still becomes 3";
  EXPECT_EQ(C(0).startMode, 0) << "not marked finished";
  EXPECT_EQ(NetWord(kPlayerNetStateRaceStateOffset), kNetRacing) << "as the start left it";
  EXPECT_EQ(NetWord(kPlayerNetStateResultOffset), 0);
  // In the lap rules the race of a player without a result ends with the
  // session's race phase 5 or 6 once the sub-state is 1.
  M().phase = kRaceCTimedLaps;
  M().base.frame = 600;
  SetSession(kSessionPhaseClosed, 0, 1);
  Frame(1.0f);
  EXPECT_EQ(M().stopFrame, 600 + 180);
  EXPECT_EQ(M().base.overlayRequestFrame, 600 + 60);
  EXPECT_EQ(ReadBE<uint32_t>(Local() + kPlayerRecordStateOffset), kPlayerStateRaceOver);
  EXPECT_EQ(NetWord(kPlayerNetStateRaceStateOffset), kNetRaceOver);
  int32_t report = 0;
  while (report == 0 && M().base.frame < 1000) report = Frame(1.0f);
  EXPECT_EQ(M().base.frame, 780);
}

// When the session lets the race end: variant A (result and hold phases),
// B (the waits), C (the lap rules, a player without a result).
TEST_F(RaceModeCTest, TheSessionDecidesWhenTheEndIsScheduled) {
  struct Case {
    int32_t phase;
    uint32_t role, host, session_phase, sub_state;
    bool ends, reports;
  } const cases[] = {
      {kRaceCResult, 1, 0, 5, 0, true, false},   {kRaceCResult, 1, 0, 6, 0, false, false},
      {kRaceCResult, 1, 1, 5, 1, true, true},    {kRaceCResult, 1, 1, 5, 0, false, true},
      {kRaceCHold, 1, 1, 6, 1, true, false},     {kRaceCTimedLapsWait, 1, 0, 6, 0, true, false},
      {kRaceCApproachWait, 1, 2, 6, 1, true, true}, {kRaceCApproachWait, 1, 2, 4, 1, true, false},
      {kRaceCApproachWait, 1, 2, 4, 0, false, false},
      {kRaceCTimedLaps, 2, 0, 5, 1, true, true}, {kRaceCTimedLaps, 1, 1, 5, 1, false, false},
      {kRaceCApproach, 2, 0, 6, 0, false, true},
  };
  SetUpMode();
  CountDown();
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "phase " << k.phase << " role " << k.role << " host " << k.host << " session "
                                      << k.session_phase << " sub-state " << k.sub_state);
    SetRole(k.role);
    SetSession(k.session_phase, k.host, k.sub_state);
    WriteBE<uint32_t>(Local() + kPlayerRecordStateOffset, kPlayerStateRacing);
    WriteBE<int32_t>(Net() + kPlayerNetStateRaceStateOffset, -7);
    M().phase = k.phase;
    M().waitFrames = 50;
    M().stopFrame = -1;
    M().base.frame = 500;
    S().timeLeft = kRaceCTimeLimit;
    Frame(0.0f);
    EXPECT_EQ(M().stopFrame, k.ends ? 680 : -1);
    EXPECT_EQ(ReadBE<uint32_t>(Local() + kPlayerRecordStateOffset),
              k.reports ? kPlayerStateRaceOver : kPlayerStateRacing);
    EXPECT_EQ(NetWord(kPlayerNetStateRaceStateOffset), k.reports ? int32_t(kNetRaceOver) : -7);
  }
  // Ready stream tables end the race two seconds on; before frame 480 only
  // they can.
  WriteBE<uint8_t>(kVoiceSystemAddress, 1);
  WriteBE<uint32_t>(kVoiceSystemAddress + 4, 0);
  SetRole(1);
  SetSession(5);
  M().phase = kRaceCResult;
  M().stopFrame = -1;
  M().base.frame = 300;
  Frame(0.0f);
  EXPECT_EQ(M().stopFrame, 420);
  EXPECT_EQ(M().base.overlayRequestFrame, 360);
  WriteBE<uint8_t>(kVoiceSystemAddress, 0);
  M().stopFrame = -1;
  M().base.frame = 300;
  Frame(0.0f);
  EXPECT_EQ(M().stopFrame, -1);
}

TEST_F(RaceModeCTest, ATimeUpWaitsAndRetiresAPlayerWhoDidNotFinish) {
  WriteBE<float>(kRaceCReportedDistanceScale, 2.0f);
  GuestRef<RaceModeSetupRecord>(record_)->laps = 3;
  SetUpMode();
  CountDown();
  // The approach runs out of time: wait phase 5, 120 frames.
  S().timeLeft = 50;
  Frame(0.25f);  // still behind the line, 99.75
  EXPECT_EQ(M().phase, kRaceCApproachWait);
  EXPECT_EQ(S().raceProgress, 3);
  EXPECT_EQ(C(0).startMode, 3);
  EXPECT_EQ(M().waitFrames, 120);
  EXPECT_EQ(M().base.openRace, 0);
  for (int f = 0; f < 119; ++f) Frame(0.0f);
  EXPECT_EQ(M().base.stepState, 0);
  Frame(0.0f);
  EXPECT_EQ(M().waitFrames, 0);
  EXPECT_EQ(M().base.stepState, 1) << "finishing";
  // Retired: laps -1 - 3 short, the car's distance scaled by K2.
  EXPECT_EQ(NetWord(kPlayerNetStateRaceStateOffset), kNetRetired);
  EXPECT_EQ(NetWord(kPlayerNetStateTimeOffset), 199);
  EXPECT_EQ(NetWord(kPlayerNetStateResultOffset), -4);
  // In phase 5 the wait ends on one frame only.
  WriteBE<int32_t>(Net() + kPlayerNetStateRaceStateOffset, 0);
  M().base.stepState = 0;
  Frame(0.0f);
  EXPECT_EQ(M().base.stepState, 0);
  EXPECT_EQ(NetWord(kPlayerNetStateRaceStateOffset), 0);
  // In phase 4 it is tested on every frame from then on.
  M().phase = kRaceCTimedLapsWait;
  Frame(0.0f);
  EXPECT_EQ(M().base.stepState, 1);
  EXPECT_EQ(NetWord(kPlayerNetStateRaceStateOffset), kNetRetired);
}

TEST_F(RaceModeCTest, TheTimeLimitIsCutToItsLastMinuteOnceAndNotInTheFrameOfTheFinish) {
  SetUpMode();
  CountDown();
  SetSession(kSessionPhaseLastMinute);
  Frame(0.0f);
  EXPECT_EQ(S().timeLeft, kRaceCLastMinute);
  Frame(0.0f);
  EXPECT_EQ(S().timeLeft, kRaceCLastMinute - 50);
  S().timeLeft = 180051;
  Frame(0.0f);
  EXPECT_EQ(S().timeLeft, 180000);
  S().timeLeft = 180040;
  Frame(0.0f);
  EXPECT_EQ(S().timeLeft, 179990) << "less than a minute and a frame left: not cut";
  // The frame of the local finish only counts down.
  S().timeLeft = 200000;
  M().phase = kRaceCTimedLaps;
  Place(0, 99.5f, 1);
  R().laps = 1;
  Frame(1.0f);
  EXPECT_EQ(M().lapEvent, kLapEventLast);
  EXPECT_EQ(S().timeLeft, 199950);
}

TEST_F(RaceModeCTest, ALapCountThatSkipsPastTheRacesLapsStillFinishesTheRace) {
  SetUpMode();
  CountDown();
  M().phase = kRaceCTimedLaps;
  // One lap behind the finish of the two-lap race, the tracker's count has
  // jumped from 1 to 2 before the line: the crossing makes it 3.
  R().laps = 1;
  Place(0, 99.5f, 2);
  Frame(1.0f);
  EXPECT_EQ(R().laps, 3);
  EXPECT_EQ(M().lapEvent, kLapEventLast);
  EXPECT_EQ(M().phase, kRaceCResult);
  EXPECT_EQ(M().base.localFinished, 1);
  EXPECT_EQ(NetWord(kPlayerNetStateRaceStateOffset), kNetFinished);
}

// Cars that start behind the line: the local player's ranking time and the
// time it reports to the session are one time, its race time from the start
// signal (approach included), and the remote players' reported times rank
// against it. A car b points behind the line at one point a frame crosses
// it in frame ceil(b), each lap 100 frames on; every crossing is 0.5 into
// its frame (a = 25, moved down to the grid of the lap clock then):
// b = 0.5: 10,000 + 23; b = 10.5: lap clock 500 -> 25, 5,500 -> 23, 4,977 ->
// 24: 10,500 + 24; b = 30.5: 1,500 -> 24, 6,500 -> 25, 4,975 -> 23: 11,500 +
// 23. The remote players finish just before and just after that time, both
// orders of the two records.
TEST_F(RaceModeCTest, PlayersStartingApartRankByTheirRaceTimesFromTheStart) {
  struct Case {
    float behind;
    int32_t raceTime;
    int32_t first, second;  // the remote records' times, from the race time
    int32_t place;          // the local entry's place
  } const cases[] = {
      {0.5f, 10023, -3, 3, 1},   {10.5f, 10524, -3, 3, 1},  {30.5f, 11523, 3, -3, 1},
      {10.5f, 10524, 3, 6, 0},   {30.5f, 11523, -6, -3, 2}, {30.5f, 11523, -1, 1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "behind " << k.behind << ", remote " << k.first << " / " << k.second);
    DeleteRaceModeC(mode_, 0);
    for (int i = 0; i < kRemote; ++i) {
      const uint32_t state = states_ + uint32_t(i) * kPlayerNetStateSize;
      WriteBE<int32_t>(state + kPlayerNetStateTimeOffset, 0);
      WriteBE<int32_t>(state + kPlayerNetStateResultOffset, 0);
    }
    Place(0, 100.0f - k.behind, -1);
    Place(kOpponentSlot, 50.0f, -1);
    Place(kOpponentSlot + 1, 40.0f, -1);
    session_frames_ = 0;
    WriteBE<int32_t>(transport_ + kTransportStartMarkOffset, kNoStartMark);
    SetUpMode();
    CountDown();
    int steps = 0;
    while (M().phase != kRaceCResult && steps < 1000) {
      Frame(1.0f);
      ++steps;
    }
    ASSERT_EQ(M().phase, kRaceCResult);
    EXPECT_EQ(R().raceTime, k.raceTime);
    const RankingEntry& local = RankingEntryAt(M().ranking.entries + 64 * uint32_t(FindLocalRankingEntry(mode_ + 904)));
    EXPECT_EQ(local.time, k.raceTime) << "the ranking time is the race time";
    EXPECT_EQ(NetWord(kPlayerNetStateTimeOffset), k.raceTime) << "the reported time is the same time";
    EXPECT_EQ(S().players[0].place, 0) << "the first to finish leads";
    ReportRemoteFinishes({k.raceTime + k.first, k.raceTime + k.second}, 2);
    EXPECT_EQ(S().players[0].place, k.place);
    FinishRaceModeC(mode_);
    EXPECT_EQ(Results().localPlace, k.place);
  }
}

TEST_F(RaceModeCTest, APeerThatLeavesTakesItsCarOutOfTheRace) {
  SetUpMode();
  CountDown();
  SendPeerEvent(kPeerNotificationAdded, kKeys[1]);
  EXPECT_NE(C(kOpponentSlot + 1).active, 0) << "a peer added is ignored";
  SendPeerEvent(kPeerNotificationLeft, 99);
  EXPECT_NE(C(kOpponentSlot).active, 0);
  EXPECT_NE(C(kOpponentSlot + 1).active, 0);
  SendPeerEvent(kPeerNotificationLeft, kKeys[1]);
  EXPECT_EQ(C(kOpponentSlot + 1).active, 0) << "slot 2 drives opponent 1";
  EXPECT_NE(C(kOpponentSlot).active, 0);
  Frame(0.0f);
  EXPECT_EQ(S().activeCarCount, 2);
  // An inactive peer's key matches nothing.
  PeerTableAt(Peers()).records[1].active = 0;
  SendPeerEvent(kPeerNotificationLeft, kKeys[0]);
  EXPECT_NE(C(kOpponentSlot).active, 0);
  // After the end of the race no event reaches the mode.
  PeerTableAt(Peers()).records[1].active = 1;
  FinishRaceModeC(mode_);
  SendPeerEvent(kPeerNotificationLeft, kKeys[0]);
  EXPECT_NE(C(kOpponentSlot).active, 0);
}

// The timed laps' edges, each from a counted-down race in phase 2 (split 0
// at 50, the start line the second and last split point), the car moved one
// point in the frame (its tracker's count grows at the line): a split
// passed while the tracker's count is not the lap row is not recorded; the
// last split point is never the split test's (its time is the line's); a
// lap equal to the best lap is not the best. A lap from the lap clock 5,000
// over the line at 0.5 into the frame takes 5,000 + 25, its end at the race
// clock 2,500 + 25.
TEST_F(RaceModeCTest, TheTimedLapsRecordOnlyTheSplitsAndBestLapsTheirRulesAllow) {
  struct Case {
    const char* what;
    float from;
    int32_t trackerLaps, recordedLaps, lapRow, splitIndex, bestLap;
    int32_t split0, split1, splitIndexAfter, bestLapAfter, bestLapNumberAfter;
  } const cases[] = {
      {"split 0 in its lap row", 49.5f, 0, 0, 0, 0, 6000, 2523, -1, 1, 6000, -1},
      {"split 0 with the tracker a lap on", 49.5f, 1, 1, 0, 0, 6000, -1, -1, 0, 6000, -1},
      {"the line as split 1 without a lap", 99.5f, 0, 1, 1, 1, 6000, -1, -1, 1, 6000, -1},
      {"a lap better than the best", 99.5f, 0, 0, 0, 1, 5026, -1, 2525, 0, 5025, 0},
      {"a lap equal to the best", 99.5f, 0, 0, 0, 1, 5025, -1, 2525, 0, 5025, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteRaceModeC(mode_, 0);
    SetUpMode();
    CountDown();
    M().phase = kRaceCTimedLaps;
    S().raceClock = 2500;
    R().raceTime = 2500;
    R().lapClock = 5000;
    R().laps = c.recordedLaps;
    R().bestLap = c.bestLap;
    R().bestLapNumber = -1;
    B().lapRow[0] = c.lapRow;
    B().splitIndex[0] = c.splitIndex;
    Place(0, c.from, c.trackerLaps);
    Frame(1.0f);
    EXPECT_EQ(B().splitTables[0][c.lapRow][0], c.split0);
    EXPECT_EQ(B().splitTables[0][c.lapRow][1], c.split1);
    EXPECT_EQ(B().splitIndex[0], c.splitIndexAfter);
    EXPECT_EQ(R().bestLap, c.bestLapAfter);
    EXPECT_EQ(R().bestLapNumber, c.bestLapNumberAfter);
  }
}

// A race without opponents: the per-car list stays empty and no other
// car's split is timed; the local car races and is timed as ever.
TEST_F(RaceModeCTest, WithoutOpponentsNoOtherCarIsListedOrTimed) {
  Field(1, 0, kOnlineRaceKind);
  SetUpMode();
  for (int k = 0; k < kOtherCarTables; ++k) EXPECT_EQ(B().otherCars[k], 0u) << k;
  EXPECT_EQ(S().carCount, 1);
  CountDown();
  RunTo(101);
  EXPECT_EQ(R().laps, 1);
  EXPECT_EQ(B().splitTables[0][0][0], 2523) << "the local car's split";
  for (int k = 0; k < kOtherCarTables; ++k) EXPECT_EQ(B().otherSplitIndex[k], 0) << k;
  EXPECT_EQ(B().otherSplitTables[0][0][0], 0);
}

// With one split point a lap (the start line) no lap time is taken and
// every lap's speed is K0 (written here as 0.25, not 0).
TEST_F(RaceModeCTest, OneSplitPointGivesNoLapTimesAndK0Speeds) {
  SetUpMode();
  CountDown();
  B().splitCount = 1;
  for (int l = 0; l < 2; ++l) B().splitTables[0][l][0] = 5000 * (l + 1);
  M().phase = kRaceCResult;
  WriteBE<float>(kRaceModeZero, 0.25f);
  FinishRaceModeC(mode_);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Results().timeWords[i], -1) << i;
  for (int i = 0; i < 2; ++i) EXPECT_EQ(float(Results().values.speedValues[i]), 0.25f) << i;
}

TEST_F(RaceModeCTest, TheOtherCarsListIsTimedToItsFirstGapButCopiedWhole) {
  SetUpMode();
  CountDown();
  B().otherCars[1] = 0;
  B().otherCars[15] = Car(kOpponentSlot + 1);
  B().otherLapTimes[15][0] = 1234;
  B().otherLapIndex[15] = 3;
  RunTo(70);
  EXPECT_EQ(B().otherSplitIndex[0], 1) << "opponent 0 over split 0";
  for (int k = 1; k < kOtherCarTables; ++k) EXPECT_EQ(B().otherSplitIndex[k], 0) << k;
  EXPECT_EQ(CarWord(kOpponentSlot + 1, kRaceModeCCarLapDisplay), 1234);
  EXPECT_EQ(CarWord(kOpponentSlot + 1, kRaceModeCCarLapIndex), 3);
  // A car that has done every lap is no longer timed.
  B().otherLapIndex[0] = S().laps;
  B().otherSplitIndex[0] = 0;
  RunTo(170);
  EXPECT_EQ(B().otherSplitIndex[0], 0);
}

TEST_F(RaceModeCTest, LeavingTheRaceReportsARetirementAndTheHostSendsTheOrder) {
  GuestRef<RaceModeSetupRecord>(record_)->laps = 3;
  SetUpMode();
  CountDown();
  SetSession(0, 1);
  M().stopFrame = 900;
  uint8_t* order = OnlineManagerAt(online_).raceOrder;
  std::memset(order, 0xEE, kOnlineParticipants);
  // The remote players report their finishes (three laps): the player of
  // record 1 in 4000, the player of record 0 in 5000; a frame takes the
  // reports into the standings. The local player then leaves.
  ReportRemoteFinishes({5000, 4000}, 3);
  for (int32_t i = 0; i < kMaxOnlineResults; ++i) Results().values.online.slots[i] = 0x55;
  const int sends = SendMessageToPeersCalls();
  FinishRaceModeC(mode_);
  // Left while behind the line: -1 - 3 laps.
  EXPECT_EQ(NetWord(kPlayerNetStateRaceStateOffset), kNetRetired);
  EXPECT_EQ(NetWord(kPlayerNetStateResultOffset), -4);
  // The results' places name their players by slot: record 1, record 0,
  // then the local player who left.
  EXPECT_EQ(Results().resultCount, 3);
  const int32_t slots[] = {1, 0, -1};
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Results().values.online.slots[i], slots[i]) << "place " << i;
  // The host gave each participant its place as its race order value.
  EXPECT_EQ(order[2], 0);
  EXPECT_EQ(order[1], 1);
  EXPECT_EQ(order[0], 2);
  EXPECT_EQ(SendMessageToPeersCalls(), sends + 1);
  EXPECT_EQ(Results().timeWords[0], -1);
  EXPECT_EQ(Results().raceProgress, 5);

  // A client, or a host without an end frame, sends nothing; a preset run
  // writes no results; a finished phase makes no retired report.
  struct Case {
    uint32_t host;
    int32_t stop, preset, phase;
  } const cases[] = {{2, 900, 0, kRaceCApproach}, {1, -1, 0, kRaceCApproach}, {0, 900, 1, kRaceCResult}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.host);
    DeleteRaceModeC(mode_, 0);
    SetUpMode();
    SetSession(0, k.host);
    M().stopFrame = k.stop;
    M().base.presetRun = k.preset;
    M().phase = k.phase;
    WriteBE<int32_t>(Net() + kPlayerNetStateRaceStateOffset, 0);
    Results().raceProgress = 77;
    const int calls = SendMessageToPeersCalls();
    FinishRaceModeC(mode_);
    EXPECT_EQ(SendMessageToPeersCalls(), calls);
    EXPECT_EQ(Results().raceProgress, k.preset != 0 ? 77 : 0);
    EXPECT_EQ(NetWord(kPlayerNetStateRaceStateOffset), k.preset == 0 && k.phase <= 2 ? kNetRetired : 0);
  }
}

// A race of five laps: the three laps that have a time get their speeds
// (laps of 1000, 1500 and 2000 from the local split table), and the places'
// player slots after them survive the end of the race: record 1, record 0
// (their reported finishes), then the local player who left.
TEST_F(RaceModeCTest, AFiveLapRaceKeepsThePlacesSlotsBesideTheLapSpeeds) {
  GuestRef<RaceModeSetupRecord>(record_)->laps = 5;
  SetUpMode();
  CountDown();
  ReportRemoteFinishes({9000, 8000}, 5);
  const int32_t lapEnds[3] = {1000, 2500, 4500};
  for (int l = 0; l < 3; ++l) {
    B().splitTables[0][l][0] = lapEnds[l] - 500;
    B().splitTables[0][l][1] = lapEnds[l];
  }
  FinishRaceModeC(mode_);
  const int32_t laps[3] = {1000, 1500, 2000};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Results().timeWords[i], laps[i]) << "lap " << i + 1;
    EXPECT_EQ(float(Results().values.speedValues[i]), LapSpeedValue(laps[i], 1, 100.0f)) << "lap " << i + 1;
  }
  const int32_t slots[] = {1, 0, -1};
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Results().values.online.slots[i], slots[i]) << "place " << i;
}

TEST_F(RaceModeCTest, AFinishWithTheFlagBitGrantsTheAward) {
  SetUpMode();
  CountDown();
  C(0).startMode = 1;
  WriteBE<int32_t>(Car(0) + kRaceModeCCarFlagWord, 5);
  M().phase = kRaceCResult;
  FinishRaceModeC(mode_);
  EXPECT_EQ(ReadBE<int32_t>(RaceAwardProgress() + kRaceCarFlagWord), 1);
  EXPECT_EQ(Results().localCarBits[0], 1);
  EXPECT_EQ(Results().localCarBits[1], 0);
  EXPECT_EQ(ReadBE<uint8_t>(kAchievementTable + 16), 1) << "award entry 0";
}

}  // namespace
}  // namespace racemodestest
