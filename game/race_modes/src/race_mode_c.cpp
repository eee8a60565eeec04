#include "game/race_modes/race_mode_c.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "console/heap.h"
#include "game/achievements/achievement_table.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/voice_system.h"
#include "game/car_dynamics/race_car.h"
#include "game/game_flow/game_state.h"
#include "game/hud/input_recorder.h"
#include "game/online_manager/online_manager.h"
#include "game/game_flow/flow_activities.h"
#include "game/online_screens/online_result_screen.h"
#include "game/online_screens/peer_records.h"
#include "game/online_screens/screen_records.h"
#include "game/race/race_controller.h"
#include "game/race/race_manager.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_mode_b.h"
#include "game/race_modes/race_mode_classes.h"
#include "game/race_modes/race_modes_data.h"
#include "game/race_modes/race_state.h"
#include "game/session_transport/session_clock.h"
#include "game/session_transport/session_transport.h"
#include "game/support/class_table.h"
#include "game/support/float_words.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/ui_runtime/object_fields.h"
#include "race_mode_common.h"

namespace game {

namespace {

using namespace race_mode_common;

// Race progress values of class C.
constexpr int32_t kCProgressLineCrossed = 1;
constexpr int32_t kCProgressFinished = 2;
constexpr int32_t kCProgressTimeUp = 3;
constexpr int32_t kCProgressStarted = 5;

// The countdown: 300 frames after the intro; a clock that drifts more than
// four seconds before the start is taken again from the session clock. A
// session-clock unit is as many race-clock units as the two clocks' rates
// say (3,000 race units a second against the session clock's units), so
// that a console that takes its clock from the session and the host that
// counts its own reach 0 together.
constexpr int32_t kCountdownFrames = 300;
constexpr int32_t kClockResyncBelow = -12000;
constexpr int64_t kRaceClockUnitsPerSecond = 3000;
constexpr int64_t kSessionClockScale = kRaceClockUnitsPerSecond / int64_t(kClockUnitsPerSecond);
static_assert(kSessionClockScale * int64_t(kClockUnitsPerSecond) == kRaceClockUnitsPerSecond);
// The time limit is cut to its last minute only while more than this is left.
constexpr int32_t kLastMinuteCutAbove = 180050;
// The end frame when the stream tables never report ready.
constexpr int32_t kEndDelayWithoutStreams = 180;
// The other cars whose splits are timed: the list's first 13.
constexpr int32_t kTimedOtherCars = 13;

// Bit 2 of the car's flag word grants award entry 0 at the finish.
constexpr int32_t kCarAwardBit = 4;

OnceFlag g_no_session_logged;

uint32_t ListOfC(uint32_t mode) { return mode + uint32_t(offsetof(RaceModeC, ranking)); }
RaceCar& Player(const RaceModeC& m) { return CarAt(m.car); }

int32_t WrapAdd(int32_t a, int64_t b) { return int32_t(uint32_t(int64_t(a) + b)); }

// The online manager and what the mode reads of the session. Without an
// online manager (or without its transport) the session words read 0: the
// countdown never starts and the race is never ended by the session.
uint32_t Online() { return Load<uint32_t>(kGameStateOnlineManagerAddress); }
uint32_t Transport() {
  const uint32_t online = Online();
  const uint32_t transport = online != 0 ? OnlineManagerGet24(online) : 0;
  if (transport == 0 && g_no_session_logged.First()) {
    if (auto* log = CoreLogger()) log->warn("[race] the online race has no session transport: it waits for a session");
  }
  return transport;
}
// The game type: 0 ranked, 1 standard.
uint32_t GameTypeWord() { return Online() != 0 ? OnlineManagerGet52(Online()) : 0; }
uint32_t SubState() { return Online() != 0 ? OnlineManagerGet100(Online()) : 0; }
uint32_t SessionPhase() { return Online() != 0 ? OnlineManagerGet1224(Online()) : 0; }
// The race role of the local player record: 1 its result counts, 2 not.
uint32_t Role() { return Online() != 0 ? PlayerRecordGet84(OnlineManagerMember152(Online())) : 0; }
uint32_t NetState() { return Online() != 0 ? OnlineManagerMember1244(Online()) : 0; }
void SetNetRaceState(int32_t state) {
  if (const uint32_t net = NetState(); net != 0) SetFieldAt4(net, state);
}
void ReportNet(int32_t state, int32_t time, int32_t result) {
  const uint32_t net = NetState();
  if (net == 0) return;
  SetFieldAt4(net, state);
  PlayerNetStateSet32(net, time);
  PlayerNetStateSet36(net, result);
}

// A local player who did not finish: the laps short of the race and the
// car's course distance, to the ranking and to the session.
void ReportRetired(uint32_t mode) {
  const RaceState& s = State();
  const PlayerHudRecord& rec = s.players[0];
  const int32_t short_laps = WrapAdd(rec.laps, -int64_t(s.laps));
  const float distance = rec.courseDistance;
  MarkRankingEntryResult(ListOfC(mode), -1, -1, short_laps, distance);
  ReportNet(kNetRetired, TruncateToWord(Load<float>(kRaceCReportedDistanceScale) * distance), short_laps);
}

// The session's end of the race: the local player record says the race is
// over, and so does the net-state record.
void ReportSessionOver() {
  const uint32_t online = Online();
  if (online == 0) return;
  const uint32_t record = OnlineManagerMember152(online);
  if (PlayerRecordGet80(record) == kPlayerStateRaceOver) return;
  PlayerRecordSet80(record, kPlayerStateRaceOver);
  SetNetRaceState(kNetRaceOver);
}

// The end frame, once, when the session lets the race end: two seconds on
// when the stream tables are ready, else three seconds on from the first
// frame more than eight seconds past the end decision.
void ScheduleEnd(RaceModeC& m, bool may_end) {
  if (!may_end || m.stopFrame >= 0) return;
  const int32_t n = m.base.frame;
  if (StreamTablesReady(StreamTables()) == 1) {
    m.stopFrame = WrapAdd(n, kEndDelay);
  } else if (int64_t(n) > int64_t(m.base.endFrame) + kEndTestFrames) {
    m.stopFrame = WrapAdd(n, kEndDelayWithoutStreams);
  } else {
    return;
  }
  m.base.overlayRequestFrame = WrapAdd(n, kRequestDelay);
}

// Which session phases end the race: variant A in the result and hold
// phases, B in the waits, C in the lap rules of a player without a result.
enum class EndRule { kAfterResult, kAfterWait, kWithoutResult };
void ScheduleSessionEnd(RaceModeC& m, EndRule rule) {
  const uint32_t phase = SessionPhase();
  const bool over =
      phase == kSessionPhaseOver || (rule != EndRule::kAfterResult && phase == kSessionPhaseClosed);
  bool may_end = false;
  if (rule == EndRule::kWithoutResult || GameTypeWord() != 0) {
    if (over) ReportSessionOver();
    may_end = SubState() == 1;
  } else {
    may_end = over;
  }
  ScheduleEnd(m, may_end);
}

// The time limit: cut to its last minute once the session's race phase is
// 4 (not in the frame of the local finish), else 50 less a frame.
void CountTimeLeft(const RaceModeC& m) {
  RaceState& s = State();
  if (SessionPhase() == kSessionPhaseLastMinute && m.lapEvent != kLapEventLast && s.timeLeft > kLastMinuteCutAbove) {
    s.timeLeft = kRaceCLastMinute;
  } else {
    s.timeLeft = s.timeLeft - kFrame;
  }
}

// The split points of the other cars in the list (up to its first empty
// word, 13 at most); a car that has done every lap is no longer timed.
void TimeOtherCars() {
  const RaceState& s = State();
  RaceStateBuffer& b = Buffer();
  for (int32_t k = 0; k < kTimedOtherCars; ++k) {
    const uint32_t car = b.otherCars[k];
    if (car == 0) break;
    be<int32_t>& split = b.otherSplitIndex[k];
    be<int32_t>& lap = b.otherLapIndex[k];
    if (lap == s.laps) continue;
    // Indexes outside the split table time nothing.
    if (split < 0 || split >= kSplitTableSplits || lap < 0 || lap >= kSplitTableLaps) continue;
    const int32_t offset = Crossing(car, SplitLine(split), s.raceClock);
    if (!Crossed(offset) || CarAt(car).tracker.laps < lap) continue;
    b.otherSplitTables[k][lap][split] = s.raceClock + offset;
    split = split + 1;
    if (split >= b.splitCount) {
      split = 0;
      lap = lap + 1;
    }
  }
}

// The ranking and the local place, after the lap rule of a frame.
void Rank(uint32_t mode, bool update) {
  RaceState& s = State();
  const uint32_t list = ListOfC(mode);
  SortRankingOnline(list, 0);
  if (update) UpdateRanking(list);
  s.players[0].place = FindLocalRankingEntry(list);
  s.markedCar = FindMarkedRankingCar(list);
}

// Steps 6 to 9 of both lap rules.
void FinishLapRule(uint32_t mode) {
  RaceModeC& m = RaceModeCAt(mode);
  TimeOtherCars();
  CopyLapTimesToCars(mode);
  if (Role() == kPlayerRoleWithoutCar) ScheduleSessionEnd(m, EndRule::kWithoutResult);
  CountTimeLeft(m);
}

// The last lap completed with line offset r: the finish.
void FinishRace(uint32_t mode, int32_t r) {
  RaceModeC& m = RaceModeCAt(mode);
  RaceState& s = State();
  RaceStateBuffer& b = Buffer();
  PlayerHudRecord& rec = s.players[0];
  const int32_t split = b.splitIndex[0];
  const int32_t lap = b.lapRow[0];
  const bool counts = Role() == kPlayerRoleDriver;
  rec.lastLap = rec.lapClock + r;
  rec.lapClock = int32_t(rec.lastLap);
  rec.raceTime = rec.raceTime + r;
  rec.finishClock = s.raceClock + r;
  if (counts) Player(m).startMode = kModeFinished;
  Player(m).autoDrive = 1;  // the finished flag
  SetProgress(kCProgressFinished);
  m.phase = kRaceCResult;
  StorePlayerSplit(lap, split, rec.finishClock);
  b.splitIndex[0] = 0;
  b.lapRow[0] = lap + 1;
  m.base.openRace = 0;
  m.base.localFinished = 1;
  LogRaceLap(0, rec.laps, s.laps, rec.lastLap);
  LogRaceFinish(0, rec.laps, rec.raceTime);
  if (!counts) return;
  MarkRankingEntryResult(ListOfC(mode), rec.finishClock, rec.raceTime, rec.laps, Load<float>(kRaceModeZero));
  ReportNet(kNetFinished, rec.raceTime, rec.laps);
}

// A completed lap (lap event 1) with line offset r, or a split passed.
void TimeLapOrSplit(uint32_t mode, int32_t r) {
  const RaceModeC& m = RaceModeCAt(mode);
  const RaceState& s = State();
  RaceStateBuffer& b = Buffer();
  PlayerHudRecord& rec = State().players[0];
  const int32_t split = b.splitIndex[0];
  const int32_t lap = b.lapRow[0];
  if (m.lapEvent == kLapEventNone) {
    const int32_t u = Crossing(m.car, SplitLine(split), rec.raceTime);
    if (Crossed(u) && Player(m).tracker.laps == lap && split != b.splitCount - 1) {
      StorePlayerSplit(lap, split, s.raceClock + u);
      if (split >= 0 && split < kSplitTableSplits) b.splitIndex[0] = split + 1;
    }
    rec.lapClock = rec.lapClock + kFrame;
    rec.raceTime = rec.raceTime + kFrame;
    return;
  }
  rec.lastLap = rec.lapClock + r;
  rec.lapClock = kFrame - r;
  StorePlayerSplit(lap, split, s.raceClock + r);
  b.splitIndex[0] = 0;
  b.lapRow[0] = lap + 1;
  rec.raceTime = rec.raceTime + kFrame;
  LogRaceLap(0, rec.laps, s.laps, rec.lastLap);
}

// The race starts: every car released, the music change two seconds on
// (ordinary races), the start signal, the session told.
void StartRace(RaceModeC& m) {
  RaceState& s = State();
  m.phase = kRaceCApproach;
  SetProgress(kCProgressStarted);
  Player(m).startMode = kModeRacing;
  const uint32_t manager = m.base.carManager;
  const int32_t opponents = manager != 0 ? int32_t(ManagerAt(manager).opponentCount) : 0;
  for (int32_t i = 0; i < opponents; ++i) {
    const uint32_t car = GetOpponentCar(manager, i);
    if (car != 0 && CarAt(car).active != 0) CarAt(car).startMode = kModeRacing;
  }
  if (m.base.presetRun == 0) m.base.musicFrame = WrapAdd(m.base.frame, kMusicDelay);
  m.base.startMark = 1;
  s.raceClock = 0;
  SetNetRaceState(Role() == kPlayerRoleDriver ? kNetRacing : kNetRacingWithoutResult);
  // Every car of the online race is a session player's: the local car and
  // the remote players' cars still in the race.
  const int32_t cars = manager != 0 ? CountActiveCars(manager) : 0;
  LogRaceStart(cars > 0 ? cars : 1, s.laps);
}

// The lap rule of the phase: the timed laps or the approach.
void RunLapRule(uint32_t mode, bool timed) {
  if (timed) {
    UpdateRaceCTimedLaps(mode);
  } else {
    UpdateRaceCApproach(mode);
  }
}

// Phases 1 and 2: the lap rule, then the time-up test.
int32_t RacingPhase(uint32_t mode, bool timed) {
  RaceModeC& m = RaceModeCAt(mode);
  RaceState& s = State();
  if (m.base.presetRun == 0) m.base.openRace = 1;
  RunLapRule(mode, timed);
  if (s.timeLeft <= 0 && (!timed || m.lapEvent != kLapEventLast)) {
    SetProgress(kCProgressTimeUp);
    Player(m).startMode = kModeOutOfTime;
    m.phase = timed ? kRaceCTimedLapsWait : kRaceCApproachWait;
    m.waitFrames = kWaitFrames;
    m.base.openRace = 0;
  }
  s.players[0].requestedMode = int32_t(Player(m).startMode);
  s.raceClock = s.raceClock + kFrame;
  return 0;
}

// Phases 4 and 5: the lap rule goes on; at the end of the wait a player who
// did not finish retires.
int32_t WaitPhase(uint32_t mode, bool timed) {
  RaceModeC& m = RaceModeCAt(mode);
  RaceState& s = State();
  RunLapRule(mode, timed);
  m.waitFrames = m.waitFrames - 1;
  const bool over = timed ? m.waitFrames <= 0 : m.waitFrames == 0;
  if (over) {
    if (m.lapEvent != kLapEventLast && m.base.stepState == 0) {
      m.base.stepState = 1;
      if (Role() == kPlayerRoleDriver) ReportRetired(mode);
    }
    UpdateRanking(ListOfC(mode));
  }
  ScheduleSessionEnd(m, EndRule::kAfterWait);
  s.players[0].requestedMode = int32_t(Player(m).startMode);
  s.raceClock = s.raceClock + kFrame;
  return 0;
}

// Phases 3 and 6: the standings after the finish.
int32_t ResultPhase(uint32_t mode, bool result) {
  RaceModeC& m = RaceModeCAt(mode);
  RaceState& s = State();
  const uint32_t list = ListOfC(mode);
  StepRaceProgressAfterFinish(list);
  UpdateRanking(list);
  s.players[0].place = FindLocalRankingEntry(list);
  s.markedCar = FindMarkedRankingCar(list);
  s.players[0].requestedMode = int32_t(Player(m).startMode);
  CopyCarHudValues(mode, 0);
  if (result) {
    s.raceClock = s.raceClock + kFrame;
    m.lapEvent = kLapEventNone;
  }
  ScheduleSessionEnd(m, EndRule::kAfterResult);
  return 0;
}

// The race state's part of the set-up.
void SetUpOnlineRace(uint32_t mode, uint32_t record) {
  RaceModeC& m = RaceModeCAt(mode);
  RaceState& s = State();
  RaceStateBuffer& b = Buffer();
  const uint32_t manager = m.base.carManager;
  const RaceManager* mgr = manager != 0 ? &ManagerAt(manager) : nullptr;
  const int32_t players = mgr != nullptr ? int32_t(mgr->playerCount) : 0;
  const int32_t opponents = mgr != nullptr ? std::max(int32_t(mgr->opponentCount), 0) : 0;
  s.presetRun = m.base.presetRun;
  s.targetTotalTime = int32_t(Setup(record).bestTimeA);
  s.targetBestLap = int32_t(Setup(record).bestTimeB);
  s.timeLeft = kRaceCTimeLimit;
  s.laps = Word(record, offsetof(RaceModeSetupRecord, laps));
  s.countdownStart = int32_t(uint32_t(int64_t(kFrame) * (-int64_t(kCountdownFrames) - int32_t(Setup(record).leadInFrames))));
  s.raceClock = s.countdownStart;
  s.carCount = players + opponents;
  s.activeCarCount = manager != 0 ? CountActiveCars(manager) : 0;
  s.hudClassFlag = 0;
  s.setupWords[2] = 0;
  s.hudSetupWords[0] = int32_t(Setup(record).viewConfiguration);
  s.stepCounter = 0;
  s.hudSetupWords[7] = int32_t(Setup(record).courseWord);

  // The local car and every active opponent held at the line.
  const uint32_t player = manager != 0 ? GetPlayerCar(manager, 0) : 0;
  PlayerHudRecord& rec = s.players[0];
  rec.car = player;
  m.car = player;
  if (player != 0) {
    CarAt(player).startMode = kModeHeld;
    CarAt(player).classWord = uint32_t(m.base.hudSlots[0]);
  }
  for (int32_t i = 0; i < opponents; ++i) {
    const uint32_t car = GetOpponentCar(manager, i);
    if (car != 0 && CarAt(car).active != 0) CarAt(car).startMode = kModeHeld;
  }
  if (player != 0) {
    std::memcpy(rec.entry, GuestToHost(player + uint32_t(offsetof(RaceCar, startRecord))), kCarEntryRecordSize);
  }
  rec.requestedMode = player != 0 ? int32_t(CarAt(player).startMode) : kModeHeld;
  // A car behind the line (lap count below K0) starts a lap short.
  rec.laps = player != 0 && float(CarAt(player).tracker.laps) < Load<float>(kRaceModeZero) ? -1 : 0;
  rec.lapClock = 0;
  rec.lastLap = 0;
  rec.bestLap = int32_t(s.targetBestLap);
  rec.bestLapNumber = -1;
  rec.raceTime = 0;
  rec.finishClock = 0;
  rec.setupWord884 = int32_t(Setup(record).regionFlag);
  CopyCarHudValues(mode, 0);

  SetUpSplitTables(1);
  SetUpManagerWords(manager);
  const uint32_t list = ListOfC(mode);
  if (manager != 0) SetUpRankingList(list, manager, CurrentRaceState(), Load<float>(kRaceModeZero), 0);
  // A client reads the session's peers for its screens once.
  if (Online() != 0 && GameTypeWord() == 0) ReadPeerRecordsB(ScreenSetObject() + kScreenSetResultScreen);
  rec.place = FindLocalRankingEntry(list);
  s.orderArray = uint32_t(m.ranking.order);
  s.markedCar = FindMarkedRankingCar(list);
  for (int32_t i = 0; i < opponents && i < kOtherCarTables; ++i) b.otherCars[i] = GetOpponentCar(manager, i);
}

constexpr ClassSlot kRaceCClassSlots[] = {MakeClassSlot<&DeleteRaceModeC>(), MakeClassSlot<&StepRaceModeC>(),
                                          MakeClassSlot<&BuildRaceModeCSlotLists>(),
                                          MakeClassSlot<&FinishRaceModeC>(), MakeClassSlot<&PrepareRaceFrameC>()};
constexpr ClassSlot kRaceCListenerSlots[] = {MakeClassSlot<&HandleRaceCPeerEvent>()};
constexpr ClassSlot kRaceCPhaseSlots[] = {
    MakeClassSlot<&RaceCCountdownPhase>(),     MakeClassSlot<&RaceCApproachPhase>(),
    MakeClassSlot<&RaceCTimedLapsPhase>(),     MakeClassSlot<&RaceCResultPhase>(),
    MakeClassSlot<&RaceCTimedLapsWaitPhase>(), MakeClassSlot<&RaceCApproachWaitPhase>(),
    MakeClassSlot<&RaceCHoldPhase>()};
static_assert(std::size(kRaceCPhaseSlots) == kRaceCPhaseCount);
// RaceCPhaseTable's entries: {handler, offset added to the object}.
constexpr uint32_t kPhaseEntrySize = 8;
constexpr ClassSlot kRaceModeStateTableSlots[] = {MakeClassSlot<&InitRaceModeStateTable>()};

}  // namespace

uint32_t ConstructRaceModeC(uint32_t object) {
  ConstructRaceMode(object);
  RaceModeC& m = RaceModeCAt(object);
  m.base.classTable = kRaceModeCClassTable;
  m.listenerTable = kRaceCListenerTable;
  InitRankingList(ListOfC(object));
  return object;
}

uint32_t DestructRaceModeC(uint32_t mode) {
  RaceModeC& m = RaceModeCAt(mode);
  m.base.classTable = kRaceModeCClassTable;
  m.listenerTable = kRaceCListenerTable;
  // The listener part must not outlive the object in the transport's list,
  // even when the race is torn down without FinishRaceModeC.
  if (const uint32_t online = Online(); online != 0) {
    if (const uint32_t transport = OnlineManagerGet24(online); transport != 0) {
      UnregisterPeerListener(PeerTableOf(transport), mode + kRaceCListenerOffset);
    }
  }
  FreeRankingList(ListOfC(mode));
  return DestructRaceMode(mode);
}

uint32_t DeleteRaceModeC(uint32_t mode, uint32_t flags) {
  DestructRaceModeC(mode);
  if (flags & kRaceModeDeleteFree) console::OperatorDelete(mode);
  return mode;
}

void SetUpRaceModeC(uint32_t mode, uint32_t record) {
  InitRaceModeCommon(mode, record);
  RaceModeC& m = RaceModeCAt(mode);
  const int32_t presetRun = int32_t(Setup(record).presentation);
  CopyRaceHeader(m.base, record);
  m.base.seed = Word(record, offsetof(RaceModeSetupRecord, seed));
  m.base.frame = 0;
  m.phase = kRaceCCountdown;
  m.stopFrame = -1;
  m.base.presetRun = presetRun;
  m.base.overlayRequest = 0;
  if (presetRun == 0) {
    m.base.endFrame = -1;
    m.base.overlayRequestFrame = -1;
  } else {
    m.base.endFrame = int32_t(Setup(record).presetLength);
    m.base.overlayRequestFrame = WrapAdd(int32_t(Setup(record).presetLength), -kRequestDelay);
  }
  m.base.openRace = m.base.musicWord = m.base.musicChangeAllowed = 0;
  m.base.musicFrame = presetRun == 0 ? -1 : 1;
  m.base.stepState = m.lapEvent = m.base.startMark = m.base.musicPaused = 0;
  m.base.musicTrack = int32_t(Setup(record).musicTrack);
  m.base.presetClockPassed = 1;
  m.base.localFinished = 0;
  const uint32_t slot = uint32_t(Setup(record).hudSlots[0]);
  m.base.hudSlots[0] = slot;
  // A preset run plays its recording as it is: no reset, no vibration.
  if (presetRun == 0) {
    SetUpHudSlotObject(slot, 0, uint32_t(Setup(record).viewConfiguration));
  } else if (slot != 0) {
    Store<uint32_t>(slot + offsetof(HudSlotObject, vibrationWord), 0);
  }
  if (CurrentRaceState() != 0) SetUpOnlineRace(mode, record);
  m.setUpComplete = 1;
  if (const uint32_t transport = Transport(); transport != 0) {
    RegisterPeerListener(PeerTableOf(transport), mode + kRaceCListenerOffset);
  }
}

void SetUpRaceModeCEntry(uint32_t mode, uint32_t record) { SetUpRaceModeC(mode, record); }

int32_t StepRaceModeC(uint32_t mode) {
  RaceModeC& m = RaceModeCAt(mode);
  if (m.base.stepState == 1) m.base.stepState = 2;
  int32_t r = 0;
  const int32_t phase = m.phase;
  const uint32_t state = CurrentRaceState();
  if (state != 0 && m.car != 0 && phase >= 0 && phase < kRaceCPhaseCount) {
    const uint32_t entry = RaceModeStateTable + kPhaseEntrySize * uint32_t(phase);
    r = CallGuest<int32_t>(Load<uint32_t>(entry), mode + Load<uint32_t>(entry + 4));
  }
  m.base.frame = m.base.frame + 1;
  if (state != 0) RaceStateAt(state).stepCounter = RaceStateAt(state).stepCounter + 1;
  if (m.base.frame == m.stopFrame) r = 1;
  if (m.base.frame == m.base.musicFrame) m.base.musicWord = m.base.musicChangeAllowed = 1;
  if (m.base.frame == m.base.overlayRequestFrame) m.base.overlayRequest = 1;
  if (state != 0 && m.ranking.carManager != 0) RaceStateAt(state).activeCarCount = CountActiveCars(m.ranking.carManager);
  if (r != 0) LogRaceOver(m.base.frame);
  return r;
}

void BuildRaceModeCSlotLists(uint32_t mode) {
  const RaceModeC& m = RaceModeCAt(mode);
  if (Role() == kPlayerRoleDriver && m.base.hudSlots[0] != 0) BuildSlotListForMode(m.base.hudSlots[0]);
}

int32_t PrepareRaceFrameC(uint32_t mode) {
  (void)mode;
  return 0;
}

void FinishRaceModeC(uint32_t mode) {
  RaceModeC& m = RaceModeCAt(mode);
  const uint32_t list = ListOfC(mode);
  const bool free = m.base.presetRun == 0;
  const bool state = CurrentRaceState() != 0;
  if (free && state && m.phase <= kRaceCTimedLaps && Role() == kPlayerRoleDriver) ReportRetired(mode);
  UpdateRanking(list);
  // The host hands the finishing order to the peers once the end was set.
  const uint32_t online = Online();
  const uint32_t transport = online != 0 ? OnlineManagerGet24(online) : 0;
  if (transport != 0 && Load<uint32_t>(transport + kTransportHostingOffset) != 0 && m.stopFrame >= 0 &&
      OnlineManagerGet52(online) == 1) {
    ProcessPlayerRecordsForRace(online);
    SendMessageToPeers(online);
  }
  ClearRankingEntries(list);
  if (const uint32_t slot = m.base.hudSlots[0]; slot != 0) {
    ForwardSlotStoreUpdate(slot);
    StopSlotVibration(slot);
  }
  if (free && m.base.endFrame < 0) m.base.endFrame = int32_t(m.base.frame);
  if (free && state) {
    RaceModeGlobals& g = Results();
    g.raceProgress = int32_t(State().raceProgress);
    g.localPlace = int32_t(State().players[0].place);
    WriteLapResults(/*online=*/true);
    for (auto& w : g.recordSplits) w = -1;
    if (m.car != 0 && Player(m).startMode == kModeFinished) {
      const int32_t flags = CarOf(m.car).eventFlags;
      if ((flags & kCarAwardBit) != 0) {
        ToggleEntryFlag(AwardEntryTable, 0);
        Store<int32_t>(RaceAwardProgress() + kRaceCarFlagWord, 1);
      }
      g.localCarBits[0] = uint8_t(flags & 1);
      g.localCarBits[1] = uint8_t((flags >> 1) & 1);
    }
    // The race's ratings for the result screen, and the local player's write.
    if (transport != 0) {
      const uint32_t screen = ScreenSetObject() + kScreenSetResultScreen;
      PrepareOnlineRatings(screen);
      const uint32_t written = WriteOnlineRatingStats(screen, g.localPlace);
      if (auto* log = CoreLogger()) {
        log->info("[online] ratings: place {} of {}, pot {}, the local rating write {}", int32_t(g.localPlace) + 1,
                  int32_t(g.resultCount), int32_t(ResultScreenAt(screen).pot), written == 0 ? "done" : "failed");
      }
    }
  }
  if (transport != 0) UnregisterPeerListener(PeerTableOf(transport), mode + kRaceCListenerOffset);
}

void HandleRaceCPeerEvent(uint32_t listener, uint32_t event) {
  const uint32_t mode = listener - kRaceCListenerOffset;
  const RaceModeC& m = RaceModeCAt(mode);
  const PeerNotification& e = *GuestRef<PeerNotification>(event);
  if (e.kind != kPeerNotificationLeft) return;
  const uint32_t online = Online();
  const uint32_t transport = online != 0 ? OnlineManagerGet24(online) : 0;
  const uint32_t manager = m.base.carManager;
  if (transport != 0 && manager != 0) {
    const uint32_t table = PeerTableOf(transport);
    if (const uint32_t peer = FindPeerByKey(table, e.key, 0); peer != 0) {
      // Remote peer slot j drives opponent car j - 1.
      const int32_t k = int32_t((peer - PeerRecordAt(table, 1)) / sizeof(PeerRecord));
      const uint32_t car = GetOpponentCar(manager, k);
      if (car != 0 && CarAt(car).active != 0) {
        CarAt(car).active = 0;
        if (auto* log = CoreLogger()) log->info("[race] a peer left the session: opponent car {} leaves the race", k);
      }
    }
  }
  if (CurrentRaceState() == 0) return;
  switch (m.phase) {
    case kRaceCCountdown:
    case kRaceCApproach:
    case kRaceCTimedLaps:
    case kRaceCTimedLapsWait:
    case kRaceCApproachWait:
      StepRaceProgress(ListOfC(mode));
      break;
    case kRaceCResult:
      StepRaceProgressAfterFinish(ListOfC(mode));
      break;
    default:
      break;
  }
}

int32_t RaceCCountdownPhase(uint32_t mode) {
  RaceModeC& m = RaceModeCAt(mode);
  RaceState& s = State();
  CopyCarHudValues(mode, 0);
  if (const uint32_t transport = Transport(); transport != 0) {
    const int32_t mark = Load<int32_t>(transport + kTransportStartMarkOffset);
    const int32_t session = Load<int32_t>(transport + kTransportClockOffset);
    if (mark == kNoStartMark) {
      // The first console whose session allows it sets the mark from its
      // own clock.
      if (Load<uint32_t>(transport + kTransportHostingOffset) != 0 && SessionPhase() == kSessionPhaseStartMark) {
        Store<int32_t>(transport + kTransportStartMarkOffset, WrapAdd(session, -int64_t(s.raceClock / kSessionClockScale)));
        s.raceClock = s.raceClock + kFrame;
      }
    } else {
      const int32_t from_session = WrapAdd(0, (int64_t(session) - mark) * kSessionClockScale + kFrame);
      if (s.raceClock == s.countdownStart) {
        s.raceClock = from_session;
      } else {
        s.raceClock = s.raceClock + kFrame;
        if (s.raceClock < kClockResyncBelow) s.raceClock = from_session;
      }
      if (s.raceClock >= 0) StartRace(m);
    }
  }
  s.stepCounter = 0;
  s.players[0].requestedMode = int32_t(Player(m).startMode);
  return 0;
}

int32_t RaceCApproachPhase(uint32_t mode) { return RacingPhase(mode, false); }
int32_t RaceCTimedLapsPhase(uint32_t mode) { return RacingPhase(mode, true); }
int32_t RaceCTimedLapsWaitPhase(uint32_t mode) { return WaitPhase(mode, true); }
int32_t RaceCApproachWaitPhase(uint32_t mode) { return WaitPhase(mode, false); }
int32_t RaceCResultPhase(uint32_t mode) { return ResultPhase(mode, true); }
int32_t RaceCHoldPhase(uint32_t mode) { return ResultPhase(mode, false); }

void UpdateRaceCTimedLaps(uint32_t mode) {
  RaceModeC& m = RaceModeCAt(mode);
  const RaceState& s = State();
  PlayerHudRecord& rec = State().players[0];
  CopyCarHudValues(mode, 0);
  StepRaceProgress(ListOfC(mode));
  const int32_t r = Crossing(m.car, kRaceModeZero, rec.lapClock);
  const int32_t laps = Player(m).tracker.laps;
  if (Crossed(r) && laps > rec.laps) {
    rec.laps = laps;
    m.lapEvent = laps >= s.laps ? kLapEventLast : kLapEventLap;  // a count that skips past still ends the race
  } else {
    m.lapEvent = kLapEventNone;
  }
  if (m.lapEvent == kLapEventLast) {
    FinishRace(mode, r);
  } else {
    TimeLapOrSplit(mode, r);
  }
  KeepPlayerBestLap(m.lapEvent, true);
  Rank(mode, Role() == kPlayerRoleWithoutCar);
  FinishLapRule(mode);
}

void UpdateRaceCApproach(uint32_t mode) {
  RaceModeC& m = RaceModeCAt(mode);
  const RaceState& s = State();
  PlayerHudRecord& rec = State().players[0];
  CopyCarHudValues(mode, 0);
  StepRaceProgress(ListOfC(mode));
  const int32_t r = Crossing(m.car, kRaceModeZero, rec.lapClock);
  const int32_t laps = Player(m).tracker.laps;
  if (Crossed(r) && laps >= 0) {
    m.lapEvent = kLapEventLap;
    rec.laps = laps;
  } else {
    m.lapEvent = kLapEventNone;
  }
  rec.lapClock = rec.lapClock + kFrame;
  rec.raceTime = rec.raceTime + kFrame;
  if (m.lapEvent == kLapEventLap) {
    m.phase = kRaceCTimedLaps;
    SetProgress(kCProgressLineCrossed);
    LogRaceLineCrossed(0, s.raceClock + r, s.laps);
  }
  Rank(mode, false);
  FinishLapRule(mode);
}

void CopyLapTimesToCars(uint32_t mode) {
  const RaceModeC& m = RaceModeCAt(mode);
  const RaceState& s = State();
  const RaceStateBuffer& b = Buffer();
  const int32_t lap = b.lapRow[0];
  // The lap's end: the last split column (the start line), within the table.
  const int32_t end = std::clamp(int32_t(b.splitCount) - 1, 0, kSplitTableSplits - 1);
  auto lap_end = [&b, end](int32_t l) { return int32_t(b.splitTables[0][l][end]); };
  const uint32_t p = m.car;
  const int32_t t = s.raceClock;
  CarOf(p).lapIndex = lap;
  if (lap == 0) {
    CarOf(p).lapDisplay[0] = t;
    CarOf(p).lapDisplay[1] = 0;
    CarOf(p).lapDisplay[2] = 0;
  } else if (lap == 1) {
    CarOf(p).lapDisplay[2] = 0;
    CarOf(p).lapDisplay[1] = t - lap_end(0);
    CarOf(p).lapDisplay[0] = lap_end(0);
  } else if (lap == 2) {
    CarOf(p).lapDisplay[2] = t - lap_end(1);
    CarOf(p).lapDisplay[1] = lap_end(1) - lap_end(0);
    CarOf(p).lapDisplay[0] = lap_end(0);
  }
  for (int32_t k = 0; k < kOtherCarTables; ++k) {
    const uint32_t car = b.otherCars[k];
    if (car == 0) continue;
    CarOf(car).lapIndex = b.otherLapIndex[k];
    for (uint32_t w = 0; w < 3; ++w) CarOf(car).lapDisplay[w] = b.otherLapTimes[k][w];
  }
}

void WriteRaceModeCTables() {
  WriteClassTable(kRaceModeCClassTable, kRaceCClassSlots);
  WriteClassTable(kRaceCListenerTable, kRaceCListenerSlots);
}

uint32_t InitRaceModeStateTable() {
  // The seven entries are put together in a local buffer first, then copied
  // into the table as seven 8-byte moves, entry 0 first.
  std::array<uint64_t, kRaceCPhaseCount> entries{};
  for (uint32_t i = 0; i < kRaceCPhaseCount; ++i) {
    entries[i] = uint64_t(kRaceCPhaseSlots[i].address()) << 32;  // {handler, this adjustment 0}
  }
  for (uint32_t i = 0; i < kRaceCPhaseCount; ++i) Store<uint64_t>(RaceModeStateTable + kPhaseEntrySize * i, entries[i]);
  return 0;
}

void RegisterRaceModeCRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kRaceCClassSlots);
  RegisterClassTable(builder, kRaceCListenerSlots);
  RegisterClassTable(builder, kRaceCPhaseSlots);
  RegisterClassTable(builder, kRaceModeStateTableSlots);
}

}  // namespace game
