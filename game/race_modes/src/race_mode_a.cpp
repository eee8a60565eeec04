/*
 * Runs a race of up to four local players as a state machine: countdown, open race, closing
 * countdown after the first finish, waits once the time is up, and finished. StepRaceModeA calls
 * the current phase's routine through a table once a frame; the routine updates laps, clocks and
 * records in the race state, and a result of 1 ends the race. The phases share the mode's
 * lapEvents, waitFrames and stopFrame, and a phase change takes effect in the next step. Set-up
 * has to come first; FinishRaceModeA publishes the results of a free run.
 */
#include "game/race_modes/race_mode_a.h"

#include <cstring>
#include <iterator>

#include "console/heap.h"
#include "game/cameras/camera_set.h"
#include "game/car_dynamics/race_car.h"
#include "game/controllers/controller_record.h"
#include "game/course/path_object.h"
#include "game/hud/input_recorder.h"
#include "game/race/race_controller.h"
#include "game/race/race_manager.h"
#include "game/race_modes/line_crossing.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_mode_classes.h"
#include "game/race_modes/race_modes_data.h"
#include "game/race_modes/race_state.h"
#include "game/support/class_table.h"
#include "race_mode_common.h"

namespace game {

namespace {

using namespace race_mode_common;

// At 50 counts a frame and 3,000 a second, 30 frames are half a second.
constexpr int32_t kFinishSignalDelay = 30; // a player's finish signal
constexpr int32_t kTimeAfterWin = 30000;   // ten seconds left after a win
// One frame above kTimeAfterWin: from 30,050 the ordinary step of 50 already lands on 30,000, so
// only a larger remainder has to be cut.
constexpr int32_t kTimeAfterWinLimit = 30050;

// Race progress values of class A.
constexpr int32_t kAProgressRacing = 1;
constexpr int32_t kAProgressFinished = 2;
constexpr int32_t kAProgressTimeUp = 3;
constexpr int32_t kAProgressWaitOver = 4;

// Local players: RaceState +796, within the four records.
int32_t PlayerCount() {
  // Clamped because the count bounds loops over arrays of kMaxLocalPlayers entries.
  const int32_t n = State().playerCarCount;
  return n < 0 ? 0 : (n > kMaxLocalPlayers ? kMaxLocalPlayers : n);
}
// The players the frame rules name: players 1 and 2 always, 3 and 4 when
// present.
bool Handled(int32_t p) { return p < 2 || p < PlayerCount(); }
uint32_t PlayerCar(const RaceModeA& m, int32_t p) { return m.cars[p]; }
void SetCarMode(const RaceModeA& m, int32_t p, int32_t mode) {
  if (const uint32_t car = PlayerCar(m, p); car != 0) CarAt(car).startMode = mode;
}
int32_t CarMode(const RaceModeA& m, int32_t p) {
  const uint32_t car = PlayerCar(m, p);
  // A missing car reads as racing, so callers need no check of their own.
  return car != 0 ? int32_t(CarAt(car).startMode) : kModeRacing;
}

// The players that the finish tests examine: 1 to 3 with three player cars,
// 1 to 4 with four, else players 1 and 2; and how many of them completed the
// last lap.
int32_t ExaminedPlayers() {
  const int32_t n = State().playerCarCount;
  return n == 3 ? 3 : (n == 4 ? 4 : 2);
}
// Counts the events left by the latest lap update, so call it after that update. A last-lap event
// has to stay in lapEvents once set, or a finished player would count as racing again.
int32_t PlayersWithLastLap(uint32_t mode) {
  const RaceModeA& m = RaceModeAAt(mode);
  int32_t count = 0;
  for (int32_t p = 0; p < ExaminedPlayers(); ++p) count += m.lapEvents[p] == kLapEventLast ? 1 : 0;
  return count;
}

// Word (row g = lap row of player p, column s) of the lap and split table.
void StoreSplit(int32_t p, int32_t lapRow, int32_t column, int32_t time) {
  // Times beyond the table are dropped: after lap 99 the row index keeps counting but nothing more
  // is written.
  if (lapRow < 0 || lapRow >= kSplitTableLaps || column < 0 || column >= kSplitTableSplits) return;
  Buffer().splitTables[p][lapRow][column] = time;
}

// The end of a free run, two seconds after the frame it is decided in.
void ScheduleEnd(RaceModeA& m) {
  // A stopFrame of 0 or more means that an end is already scheduled; without this test, calls in
  // later frames would keep pushing it back.
  if (m.base.presetRun != 0 || m.stopFrame >= 0) return;
  if (!EndTestPasses(m.base)) return;
  m.stopFrame = m.base.frame + kEndDelay;
  m.base.overlayRequestFrame = m.base.frame + kRequestDelay;
}

// Every handled player's record: its car's requested mode, with or without
// the car's instrument values.
void RefreshRecords(uint32_t mode, bool copy) {
  RaceModeA& m = RaceModeAAt(mode);
  for (int32_t p = 0; p < kMaxLocalPlayers; ++p) {
    if (!Handled(p)) continue;
    State().players[p].requestedMode = CarMode(m, p);
    if (copy) CopyCarHudValues(mode, p);
  }
}
// Leaves out the instrument values because the lap updates run earlier in the same frame and have
// copied them. It also advances the race clock, so a phase may call it only once a frame.
void ShortRefresh(uint32_t mode) {
  RefreshRecords(mode, false);
  State().raceClock = State().raceClock + kFrame;
}

// The car of every handled player who has not completed the last lap is out
// of time.
void PutOutOfTime(RaceModeA& m) {
  for (int32_t p = 0; p < kMaxLocalPlayers; ++p) {
    if (Handled(p) && m.lapEvents[p] != kLapEventLast) SetCarMode(m, p, kModeOutOfTime);
  }
}

// Step 1 of the lap scheme: the line test and the lap event.
int32_t LineTest(RaceModeA& m, int32_t p, int32_t& t) {
  PlayerHudRecord& r = State().players[p];
  const uint32_t car = PlayerCar(m, p);
  // Set before any return, because the ranking reads t even for a player without a car.
  t = -kRaceClockGrid;
  if (car == 0) return kLapEventNone;
  t = Crossing(car, kRaceModeZero, r.lapClock);
  const int32_t laps = CarAt(car).tracker.laps;
  // Rounding onto the grid of 3 can take up to 2 off an offset of 0, so -2 is still a crossing and
  // only lower values mean none. The lap count must also exceed the recorded one, so crossing the
  // line again without a new lap gives no event.
  if (t < -(kRaceClockGrid - 1) || laps <= r.laps) return kLapEventNone;
  r.laps = laps;
  // A count that jumps past the race's laps still ends the race.
  return laps >= State().laps ? kLapEventLast : kLapEventLap;
}

// The finish steps of the open and the closing rules.
void OpenFinish(RaceModeA& m, int32_t p) {
  SetProgress(kAProgressFinished);
  // A finish during the open wait goes on to the closing wait, since the time is already up; one
  // in the open race starts the closing countdown.
  m.phase = m.phase == kRaceAOpenWait ? kRaceAClosingWait : kRaceAClosing;
  if (m.base.presetRun == 0) {
    m.base.result = p;
    m.base.endFrame = m.base.frame + kRequestDelay;
    m.base.signalFrames[p] = m.base.frame + kFinishSignalDelay;
  }
}
void ClosingFinish(RaceModeA& m, int32_t p) {
  if (m.base.presetRun != 0 || m.stopFrame >= 0 || !EndTestPasses(m.base)) return;
  m.stopFrame = m.base.frame + kEndDelay;
  m.base.overlayRequestFrame = m.base.frame + kRequestDelay;
  m.base.signalFrames[p] = m.base.frame + kFinishSignalDelay;
}

// Steps 2 to 4 of the lap scheme for lap event e with line result t.
void TimeLap(uint32_t mode, int32_t p, int32_t e, int32_t t, bool open) {
  RaceModeA& m = RaceModeAAt(mode);
  RaceState& s = State();
  RaceStateBuffer& b = Buffer();
  PlayerHudRecord& r = s.players[p];
  const uint32_t car = PlayerCar(m, p);
  if (car == 0) return;
  be<int32_t>& split = b.splitIndex[p];
  be<int32_t>& row = b.lapRow[p];
  if (e == kLapEventNone) {
    const int32_t s_index = split;
    const int32_t u = Crossing(car, SplitLine(s_index), r.raceTime);
    // The car's lap count must match the row being filled. The last column is left to the finish
    // line: with three splits, the split lines fill columns 0 and 1 and the completed lap fills
    // column 2.
    if (u >= -(kRaceClockGrid - 1) && CarAt(car).tracker.laps == row && s_index < SplitCount() - 1) {
      StoreSplit(p, row, s_index, r.raceTime + u);
      split = s_index + 1;
    }
    r.raceTime = r.raceTime + kFrame;
    r.lapClock = r.lapClock + kFrame;
    return;
  }
  r.lastLap = r.lapClock + t;
  if (e == kLapEventLap) {
    // The rest of the frame belongs to the new lap. With lapClock 5,000 and t = 19 the lap took
    // 5,019 and the next starts at 31; together they make the 5,050 that the race time reaches, so
    // no counts are lost.
    r.lapClock = kFrame - t;
    StoreSplit(p, row, split, r.raceTime + t);
    split = 0;
    row = row + 1;
    r.raceTime = r.raceTime + kFrame;
    LogRaceLap(p, r.laps, s.laps, r.lastLap);
    return;
  }
  // Both clocks stop at the crossing itself, not at the end of the frame. The finished mode set
  // below makes the closing update skip this car, which keeps them there.
  r.lapClock = r.lapClock + t;
  r.raceTime = r.raceTime + t;
  CarAt(car).startMode = kModeFinished;
  LogRaceLap(p, r.laps, s.laps, r.lastLap);
  LogRaceFinish(p, r.laps, r.raceTime);
  if (open) {
    OpenFinish(m, p);
  } else {
    ClosingFinish(m, p);
  }
  StoreSplit(p, row, split, r.raceTime);
  split = 0;
  row = row + 1;
  m.base.openRace = 0;
}

// Step 5: a completed lap faster than the best is the new best.
void KeepBestLap(const RaceModeA& m, int32_t p) {
  PlayerHudRecord& r = State().players[p];
  // Needs lastLap from TimeLap, so it runs after it. An equal time keeps the earlier lap, and any
  // lap under an hour beats the initial kNoRaceTime.
  if (m.lapEvents[p] != kLapEventNone && r.lastLap < r.bestLap) {
    r.bestLap = int32_t(r.lastLap);
    // Lap numbers count from 0 here: the first completed lap has r.laps = 1 and is stored as 0,
    // leaving -1 free for none.
    r.bestLapNumber = r.laps - 1;
  }
}

// The head-to-head positions of players 1 and 2 (0 leads).
void RankPlayersOneAndTwo(const RaceModeA& m, const int32_t t[2]) {
  const uint32_t car1 = PlayerCar(m, 0), car2 = PlayerCar(m, 1);
  if (car1 == 0 || car2 == 0) return;
  const int32_t e1 = m.lapEvents[0], e2 = m.lapEvents[1];
  bool second_leads;
  if (e1 == kLapEventLast || e2 == kLapEventLast) {
    // When both finish in one frame the smaller offset wins: t = {23, 11} puts player 2 first, and
    // equal offsets favour player 1. Only the open update ranks, so the closing phases leave these
    // places as they are.
    second_leads = e1 != kLapEventLast || (e2 == kLapEventLast && t[1] < t[0]);
  } else {
    const CourseTracker& a = CarAt(car1).tracker;
    const CourseTracker& b = CarAt(car2).tracker;
    second_leads = b.laps > a.laps || (b.laps == a.laps && float(b.courseDistance) > float(a.courseDistance));
  }
  State().players[0].place = second_leads ? 1 : 0;
  State().players[1].place = second_leads ? 0 : 1;
}

// A free run records both players' input, releases the third object's
// chain and then keeps each pad's vibration setting; a preset run plays
// both back with vibration off.
void SetUpSlotObjects(const RaceModeA& m, uint32_t record) {
  const uint32_t value = uint32_t(Setup(record).viewConfiguration);
  if (m.base.presetRun != 0) {
    SetUpHudSlotObject(m.base.hudSlots[0], m.base.presetRun, value);
    SetUpHudSlotObject(m.base.hudSlots[1], m.base.presetRun, value);
    return;
  }
  for (int32_t k = 0; k < 2; ++k) {
    if (m.base.hudSlots[k] != 0) ResetSlotsForMode(m.base.hudSlots[k], kRecorderRecording, value);
  }
  if (m.base.hudSlots[4] != 0) FreeSlotChainForMode(m.base.hudSlots[4]);
  KeepPadVibrationSetting(m.base.hudSlots[0]);
  KeepPadVibrationSetting(m.base.hudSlots[1]);
}

void SetUpPlayers(uint32_t mode, uint32_t record, uint32_t manager, int32_t n) {
  RaceModeA& m = RaceModeAAt(mode);
  RaceState& s = State();
  for (int32_t p = 0; p < n && p < kMaxLocalPlayers; ++p) {
    PlayerHudRecord& r = s.players[p];
    const uint32_t car = GetPlayerCar(manager, p);
    // CopyCarHudValues finds the car through this word, so it has to be stored before that call.
    r.car = car;
    m.cars[p] = car;
    if (car == 0) continue;
    RaceCar& c = CarAt(car);
    c.startMode = kModeHeld;
    // Players 3 and 4 have no HUD slot object in this class.
    c.classWord = p < 2 ? uint32_t(m.base.hudSlots[p]) : 0u;
    std::memcpy(r.entry, GuestToHost(car + uint32_t(offsetof(RaceCar, startRecord))), kCarEntryRecordSize);
    r.laps = 0;
    r.lapClock = 0;
    r.lastLap = 0;
    r.bestLap = kNoRaceTime;
    // Player 1's car was set to held in the loop's first pass, so every player starts with the
    // held mode.
    r.requestedMode = m.cars[0] != 0 ? int32_t(CarAt(m.cars[0]).startMode) : kModeHeld;
    r.bestLapNumber = -1;
    r.raceTime = 0;
    r.finishClock = 0;
    CopyCarHudValues(mode, p);
    // The starting places follow the player numbers, which gives each player a separate results
    // row even before any ranking.
    r.place = p;
    r.setupWord884 = int32_t(Setup(record).regionFlag);
  }
}


// The entries' order is the class table's slot order, by which StepRaceMode and the other
// dispatchers pick a routine; moving one redirects their calls.
constexpr ClassSlot kRaceAClassSlots[] = {MakeClassSlot<&DeleteRaceModeA>(), MakeClassSlot<&StepRaceModeA>(),
                                     MakeClassSlot<&BuildRaceModeASlotLists>(), MakeClassSlot<&FinishRaceModeA>(),
                                     MakeClassSlot<&RefreshRaceModeARecords>()};
// Indexed by the phase number, so the order must follow the phase constants. The last entry reuses
// the record refresh as the routine of the finished phase.
constexpr ClassSlot kRaceAPhaseSlots[] = {MakeClassSlot<&RaceACountdownPhase>(),   MakeClassSlot<&RaceAOpenPhase>(),
                                     MakeClassSlot<&RaceAClosingPhase>(),     MakeClassSlot<&RaceAClosingWaitPhase>(),
                                     MakeClassSlot<&RaceAOpenWaitPhase>(),    MakeClassSlot<&RefreshRaceModeARecords>()};
static_assert(std::size(kRaceAPhaseSlots) == kRaceAPhaseCount);

}  // namespace

uint32_t ConstructRaceModeA(uint32_t object) {
  // The base constructor stores its own class table, so class A's table has to be written after
  // it.
  ConstructRaceMode(object);
  RaceModeAAt(object).base.classTable = kRaceModeAClassTable;
  return object;
}

uint32_t DeleteRaceModeA(uint32_t mode, uint32_t flags) {
  RaceModeAAt(mode).base.classTable = kRaceModeAClassTable;
  DestructRaceMode(mode);
  if (flags & kRaceModeDeleteFree) console::OperatorDelete(mode);
  return mode;
}

void SetUpRaceModeA(uint32_t mode, uint32_t record) {
  // Stores the car manager that is read two lines below, so it has to come first.
  InitRaceModeCommon(mode, record);
  RaceModeA& m = RaceModeAAt(mode);
  const uint32_t manager = m.base.carManager;
  const int32_t presetRun = int32_t(Setup(record).presentation);
  CopyRaceHeader(m.base, record);
  SetUpBaseWords(m.base, m.stopFrame, record);
  m.phase = kRaceACountdown;
  // The winner's index and the players' finish signals.
  m.base.result = presetRun != 0 ? int32_t(Setup(record).controllingSlot) : -1;
  for (int32_t k = 0; k < 4 && presetRun == 0; ++k) {
    m.base.signals[k] = 0;
    m.base.signalFrames[k] = -1;
  }
  // The slot objects must be in place before SetUpSlotObjects, which prepares them, and before
  // SetUpPlayers, which links the first two to the cars.
  m.base.hudSlots[0] = uint32_t(Setup(record).hudSlots[0]);
  m.base.hudSlots[1] = uint32_t(Setup(record).hudSlots[1]);
  m.base.hudSlots[4] = uint32_t(Setup(record).hudSlots[4]);
  SetUpSlotObjects(m, record);

  const uint32_t state = CurrentRaceState();
  // Without a race state the mode itself is still set up, and StepRaceModeA then counts frames
  // without running a phase.
  if (state == 0) return;
  RaceState& s = RaceStateAt(state);
  const RaceManager* mgr = manager != 0 ? &ManagerAt(manager) : nullptr;
  const int32_t n = mgr != nullptr ? int32_t(mgr->playerCount) : 0;
  const int32_t cars = mgr != nullptr ? n + int32_t(mgr->opponentCount) : 0;
  SetUpRaceStateWords(record, cars);
  s.playerCarCount = n;
  s.setupWords[2] = 0;
  s.hudClassFlag = 1;
  if (mgr != nullptr) SetUpPlayers(mode, record, manager, n);
  if (s.buffer != 0) SetUpSplitTables(kMaxLocalPlayers);
  SetUpManagerWords(manager);
}

int32_t StepRaceModeA(uint32_t mode) {
  RaceModeA& m = RaceModeAAt(mode);
  // Done before the phase runs, so a 1 set by a wait phase lasts until the next step and then
  // becomes 2.
  if (m.base.stepState == 1) m.base.stepState = 2;
  int32_t r = 0;
  if (CurrentRaceState() != 0) {
    const int32_t phase = m.phase;
    if (phase >= 0 && phase < kRaceAPhaseCount) {
      r = CallGuest<int32_t>(Load<uint32_t>(kRaceAPhaseTable + 4 * uint32_t(phase)), mode);
    }
  }
  // The frame advances after the phase, and the marks below are compared for equality. A mark set
  // in frame 100 with a delay of 30 fires in the step that reaches 130; one set to the current
  // frame would be missed.
  m.base.frame = m.base.frame + 1;
  if (m.base.frame == m.stopFrame) r = 1;
  if (m.base.frame == m.base.musicFrame) m.base.musicWord = m.base.musicChangeAllowed = 1;
  for (uint32_t k = 0; k < 5; ++k) {
    // The request frames and the request flags are walked as two parallel runs of five words, so
    // their layout in RaceMode must stay contiguous and in matching order.
    if (m.base.frame == Load<int32_t>(mode + offsetof(RaceMode, overlayRequestFrame) + 4 * k)) {
      Store<int32_t>(mode + offsetof(RaceMode, overlayRequest) + 4 * k, 1);
    }
  }
  if (r != 0) LogRaceOver(m.base.frame);
  return r;
}

// Leaves the race clock alone, so the clock stands still in the finished phase.
int32_t RefreshRaceModeARecords(uint32_t mode) {
  if (CurrentRaceState() != 0) RefreshRecords(mode, true);
  // The finished race tries its end every frame until one is scheduled: the
  // open wait schedules it only in its last frame, and a failed end test
  // there would hold the race here for ever.
  RaceModeA& m = RaceModeAAt(mode);
  if (m.phase == kRaceAFinished) ScheduleEnd(m);
  return 0;
}

int32_t RaceAPlayersStillRacing(uint32_t mode) { return PlayersWithLastLap(mode) < ExaminedPlayers() ? 1 : 0; }

int32_t RaceAAnyPlayerFinished(uint32_t mode) { return PlayersWithLastLap(mode) > 0 ? 1 : 0; }

int32_t RaceACountdownPhase(uint32_t mode) {
  RaceModeA& m = RaceModeAAt(mode);
  RaceState& s = State();
  RefreshRecords(mode, true);
  s.raceClock = s.raceClock + kFrame;
  // The clock climbs to 0 in steps of 50: from -50 this step reaches 0 and releases the cars. The
  // records were refreshed above and still show the held mode until the next refresh.
  if (s.raceClock >= 0) {
    m.phase = kRaceAOpen;
    SetProgress(kAProgressRacing);
    for (int32_t p = 0; p < kMaxLocalPlayers; ++p) {
      if (Handled(p)) SetCarMode(m, p, kModeRacing);
    }
    if (m.base.presetRun == 0 || CourseOrderByte()) m.base.musicFrame = m.base.frame + kMusicDelay;
    m.base.startMark = 1;
    LogRaceStart(s.playerCarCount, s.laps);
  }
  if (s.raceClock >= s.countdownStart && m.base.presetRun != 0) m.base.presetClockPassed = 1;
  return 0;
}

int32_t RaceAOpenPhase(uint32_t mode) {
  RaceModeA& m = RaceModeAAt(mode);
  RaceState& s = State();
  if (m.base.presetRun == 0) m.base.openRace = 1;
  UpdateRaceAOpenLaps(mode);
  if (s.timeLeft <= 0) {
    // A finish in the frame in which the time runs out has already set the progress, so it counts
    // as a finish and not as time up.
    if (s.raceProgress != kAProgressFinished) {
      SetProgress(kAProgressTimeUp);
      m.phase = kRaceAOpenWait;
    } else {
      m.phase = kRaceAClosingWait;
    }
    m.waitFrames = kWaitFrames;
    PutOutOfTime(m);
    m.base.openRace = 0;
  }
  ShortRefresh(mode);
  return 0;
}

int32_t RaceAClosingPhase(uint32_t mode) {
  RaceModeA& m = RaceModeAAt(mode);
  RaceState& s = State();
  UpdateRaceAClosingLaps(mode);
  if (RaceAPlayersStillRacing(mode) != 0) {
    // The closing update leaves timeLeft alone, unlike the open one, so the frame is taken off
    // here. The 30,000 counts after a win last 600 of these steps.
    s.timeLeft = s.timeLeft - kFrame;
    if (s.timeLeft <= 0) {
      PutOutOfTime(m);
      m.phase = kRaceAClosingWait;
      m.waitFrames = kWaitFrames;
      m.base.openRace = 0;
    }
  } else {
    ScheduleEnd(m);
  }
  ShortRefresh(mode);
  for (int32_t k = 0; k < 2; ++k) {
    // Either of the first two controllers can end the race at once, without waiting for stopFrame.
    if (Load<uint32_t>(ControllerRecordAddress(k) + kButtonWord) & kSkipButton) return 1;
  }
  return 0;
}

int32_t RaceAClosingWaitPhase(uint32_t mode) {
  RaceModeA& m = RaceModeAAt(mode);
  UpdateRaceAClosingLaps(mode);
  if (RaceAPlayersStillRacing(mode) != 0) {
    // Once the wait has run out the end is tried every frame until it is
    // scheduled, so that an end test failing in the wait's last frame does
    // not hold the race here for ever.
    if (m.waitFrames > 0) m.waitFrames = m.waitFrames - 1;
    // With an end already scheduled the phase stays here until stopFrame is reached.
    if (m.waitFrames <= 0 && m.stopFrame < 0 && m.base.presetRun == 0 && EndTestPasses(m.base)) {
      m.base.stepState = 1;
      m.phase = kRaceAFinished;
      m.stopFrame = m.base.frame + kEndDelay;
      m.base.overlayRequestFrame = m.base.frame + kRequestDelay;
    }
  } else {
    // Everybody has finished: as in the closing phase, the end is scheduled
    // once the end test allows it (a last finish whose test failed).
    ScheduleEnd(m);
  }
  ShortRefresh(mode);
  return 0;
}

int32_t RaceAOpenWaitPhase(uint32_t mode) {
  RaceModeA& m = RaceModeAAt(mode);
  RaceState& s = State();
  // Laps still count during this wait, so a car already out of time can roll over the line and
  // finish.
  UpdateRaceAOpenLaps(mode);
  if (RaceAPlayersStillRacing(mode) != 0) {
    const int32_t before = m.waitFrames;
    m.waitFrames = before - 1;
    // True in the wait's last frame only. Should the end test fail in ScheduleEnd below, the
    // finished phase tries again every frame.
    if (before == 1) {
      m.base.stepState = 1;
      if (s.raceProgress != kAProgressFinished) SetProgress(kAProgressWaitOver);
      m.phase = kRaceAFinished;
      ScheduleEnd(m);
      if (m.base.presetRun == 0) {
        m.base.endFrame = int32_t(m.base.frame);
        m.base.result = -1;
      }
    }
  }
  ShortRefresh(mode);
  return 0;
}

void UpdateRaceAOpenLaps(uint32_t mode) {
  RaceModeA& m = RaceModeAAt(mode);
  RaceState& s = State();
  const int32_t n = PlayerCount();
  for (int32_t p = 0; p < kMaxLocalPlayers; ++p) {
    if (Handled(p)) CopyCarHudValues(mode, p);
  }
  int32_t t[kMaxLocalPlayers] = {-kRaceClockGrid, -kRaceClockGrid, -kRaceClockGrid, -kRaceClockGrid};
  // The line tests of all players are finished before the ranking, which compares two players'
  // events and offsets, and before TimeLap, which moves the clocks that the tests read.
  for (int32_t p = 0; p < n; ++p) m.lapEvents[p] = LineTest(m, p, t[p]);
  RankPlayersOneAndTwo(m, t);
  for (int32_t p = 0; p < n; ++p) TimeLap(mode, p, m.lapEvents[p], t[p], true);
  for (int32_t p = 0; p < kMaxLocalPlayers; ++p) {
    if (Handled(p)) KeepBestLap(m, p);
  }
  if (RaceAAnyPlayerFinished(mode) != 0 && s.timeLeft > kTimeAfterWinLimit) {
    s.timeLeft = kTimeAfterWin;
  } else {
    s.timeLeft = s.timeLeft - kFrame;
  }
  if (RaceAPlayersStillRacing(mode) == 0) ScheduleEnd(m);
}

void UpdateRaceAClosingLaps(uint32_t mode) {
  RaceModeA& m = RaceModeAAt(mode);
  RaceState& s = State();
  const int32_t n = PlayerCount();
  for (int32_t p = 0; p < n; ++p) {
    CopyCarHudValues(mode, p);
    // A finished car is not tested again: its lap count no longer exceeds the recorded one, so the
    // test would replace its last-lap event with none. Once the time is up, no further laps count.
    if (CarMode(m, p) != kModeFinished && s.timeLeft > 0) {
      int32_t t = 0;
      m.lapEvents[p] = LineTest(m, p, t);
      TimeLap(mode, p, m.lapEvents[p], t, false);
      KeepBestLap(m, p);
    }
    s.players[p].requestedMode = CarMode(m, p);
  }
}

void BuildRaceModeASlotLists(uint32_t mode) {
  const RaceModeA& m = RaceModeAAt(mode);
  for (int32_t k = 0; k < 2; ++k) {
    if (m.base.hudSlots[k] != 0) BuildSlotListForMode(m.base.hudSlots[k]);
  }
}

void FinishRaceModeA(uint32_t mode) {
  RaceModeA& m = RaceModeAAt(mode);
  for (int32_t k = 0; k < 2; ++k) {
    if (m.base.hudSlots[k] != 0) ForwardSlotStoreUpdate(m.base.hudSlots[k]);
  }
  StopSlotVibration(m.base.hudSlots[0]);
  StopSlotVibration(m.base.hudSlots[1]);
  const float zero = Load<float>(kRaceModeZero);
  // A race that ended without a finish or a full wait, such as one skipped early, takes the
  // current frame as its end.
  if (m.base.presetRun == 0 && m.base.endFrame < 0) m.base.endFrame = int32_t(m.base.frame);
  if (m.base.presetRun != 0 || CurrentRaceState() == 0) return;

  const RaceState& s = State();
  RaceModeGlobals& g = Results();
  g.raceProgress = int32_t(s.raceProgress);
  g.resultCount = int32_t(s.playerCarCount);
  g.localPlace = int32_t(s.players[0].place);
  const float length = float(int32_t(CoursePath->loopCount));
  for (int32_t p = 0; p < kMaxLocalPlayers; ++p) {
    if (!Handled(p)) continue;
    const PlayerHudRecord& r = s.players[p];
    const uint32_t car = PlayerCar(m, p);
    // Rows are ordered by place, not by player: if player 2 won, his entry, time and speed go into
    // row 0.
    const int32_t k = r.place;
    // A slot outside the results' rows writes nothing.
    if (car == 0 || k < 0 || k >= kMaxResults) continue;
    std::memcpy(g.entries[k], GuestToHost(car + uint32_t(offsetof(RaceCar, startRecord))), kCarEntryRecordSize);
    if (CarAt(car).startMode == kModeFinished) {
      g.resultTimes[k] = int32_t(r.raceTime);
      // The whole race's laps and time go in, so this is the average speed over the race and not
      // that of one lap.
      g.values.speedValues[k] = LapSpeedValue(r.raceTime, s.laps, length);
    } else {
      // -1 marks a player who did not finish; his entry record is still published.
      g.resultTimes[k] = -1;
      g.values.speedValues[k] = zero;
    }
  }
  g.viewOptionWord = (Load<uint32_t>(kViewOptionFlags) & kViewZeroBit) != 0 ? 0 : 1;
}

// Has to run before the first race of this class, since both the class calls and the phase calls
// read their routines from these tables.
void WriteRaceModeATables() {
  WriteClassTable(kRaceModeAClassTable, kRaceAClassSlots);
  WriteClassTable(kRaceAPhaseTable, kRaceAPhaseSlots);
}

// Uses the same two lists as WriteRaceModeATables, so a routine added to a list is both written
// and registered.
void RegisterRaceModeARoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kRaceAClassSlots);
  RegisterClassTable(builder, kRaceAPhaseSlots);
}

}  // namespace game
