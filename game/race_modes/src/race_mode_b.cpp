/*
 * Steps a race of one local player car against opponents as a phase machine: StepRaceModeB reads
 * the current handler from a guest table, calls it, then advances the frame and compares it with
 * scheduled frames. The usual path is countdown, approach to the start line, timed laps and
 * result; running out of time leads through a wait phase in which the cars are still timed. The
 * phases share the race state, its buffer of split tables and the ranking list embedded in the
 * mode object. The class and phase tables must be written before stepping, and an object is
 * constructed, set up, stepped, finished and deleted in that order.
 */
#include "game/race_modes/race_mode_b.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "console/heap.h"
#include "game/achievements/achievement_table.h"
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
#include "game/support/log.h"
#include "race_mode_common.h"

namespace game {

namespace {

using namespace race_mode_common;

// Race progress values of class B.
constexpr int32_t kBProgressLineCrossed = 1;
constexpr int32_t kBProgressFinished = 2;
constexpr int32_t kBProgressTimeUp = 3;
constexpr int32_t kBProgressWaitOver = 4;
constexpr int32_t kBProgressStarted = 5;

// The time left once the ranking marked a finish: three minutes.
constexpr int32_t kTimeAfterFinish = 540000;
// Lies 50 above the value it is cut to, so the cut cannot repeat: after it the time left is below
// this limit and counts down normally.
constexpr int32_t kTimeAfterFinishLimit = 540050;

// The settings' cup index.
constexpr uint32_t kSettingsCupIndex = 680;
// Caps the header's published count before it is used to index publishedRanking.
constexpr int32_t kMaxPublished = 16;


// The award tables: 30 rows of five races.
constexpr int32_t kAwardRows = 30;
constexpr int32_t kAwardRaces = 5;
constexpr int32_t kAwardTableWords = kAwardRows * kAwardRaces;

int32_t RaceKind(const RaceModeB& m) { return m.base.header.raceKind; }
// The ranking routines take the list by guest address, so this is the mode's address plus the
// offset of its embedded member.
uint32_t ListOfB(uint32_t mode) { return mode + uint32_t(offsetof(RaceModeB, ranking)); }
RaceCar& Player(const RaceModeB& m) { return CarAt(m.car); }

// The opponents of the race: the manager's count, within the buffer's 16.
int32_t OpponentCount(const RaceModeB& m) {
  if (m.base.carManager == 0) return 0;
  const int32_t n = ManagerAt(m.base.carManager).opponentCount;
  return n < 0 ? 0 : n;
}

// The column of a lap's end in a split table row: the last split (the start
// line); the first without splits.
int32_t LapEndColumn() { return std::max(SplitCount() - 1, 0); }
// Table entries are race clock readings, not durations, so a lap time is the difference of two
// rows. Lap ends at 300000 and 610000 give a second lap of 310000.
int32_t PlayerLapEnd(int32_t lap) { return Buffer().splitTables[0][lap][LapEndColumn()]; }
int32_t OpponentLapEnd(int32_t k, int32_t lap) { return Buffer().otherSplitTables[k][lap][LapEndColumn()]; }
// The record gate: whether the race kind's record-disable words let the
// best lap and the course record be kept.
bool RecordGateOpen(const RaceModeB& m) {
  // Kinds 0 and 10 look at word 1 alone; the other kinds need words 0 and 2 both zero. SetUpRace
  // fills words 1 and 2 from the setup record.
  const RaceState& s = State();
  const int32_t kind = RaceKind(m);
  if (kind == 0 || kind == 10) return s.hudSetupWords[1] == 0;
  return s.hudSetupWords[0] == 0 && s.hudSetupWords[2] == 0;
}

// The end of a free run, two seconds after the frame it is decided in.
void ScheduleEnd(RaceModeB& m) {
  // A stopFrame of zero or more means the end is already scheduled. RaceBResultPhase calls this
  // every frame, and without that test the end would keep moving away.
  if (m.base.presetRun != 0 || m.stopFrame >= 0) return;
  if (!EndTestPasses(m.base)) return;
  // StepRaceModeB compares these frames for equality after advancing the counter, so a scheduled
  // frame must lie ahead of the current one or it is never met.
  m.stopFrame = m.base.frame + kEndDelay;
  m.base.overlayRequestFrame = m.base.frame + kRequestDelay;
}

// The end of a wait after a time-up: race progress 4 (its copy keeps 3),
// finishing, the end two seconds later.
void EndWait(RaceModeB& m) {
  State().raceProgress = kBProgressWaitOver;
  m.phase = kRaceBFinished;
  // StepRaceModeB turns 1 into 2 at its next unpaused call, so the value 1 marks just the step in
  // which the wait ended.
  m.base.stepState = 1;
  if (m.base.presetRun == 0) {
    m.stopFrame = m.base.frame + kEndDelay;
    m.base.overlayRequestFrame = m.base.frame + kRequestDelay;
  }
}

// The rest of a wait phase's frame: the wait counts down (its end moves to
// phase 6 unless the last lap was completed), the record's requested mode,
// the race clock.
int32_t StepWaitB(uint32_t mode) {
  RaceModeB& m = RaceModeBAt(mode);
  m.waitFrames = m.waitFrames - 1;
  // When the player completes the last lap on the frame the wait runs out, FinishRace has already
  // set the result phase, and the finish takes precedence over the time-up.
  if (m.waitFrames == 0 && m.lapEvent != kLapEventLast) EndWait(m);
  Record().requestedMode = int32_t(Player(m).startMode);
  State().raceClock = State().raceClock + kFrame;
  return 0;
}

void TimeUp(RaceModeB& m, int32_t waitPhase) {
  SetProgress(kBProgressTimeUp);
  // Set before the calling phase copies startMode into the record's requestedMode, so the record
  // shows the new mode in the same frame.
  Player(m).startMode = kModeOutOfTime;
  m.phase = waitPhase;
  m.waitFrames = kWaitFrames;
  m.base.openRace = 0;
}

// The time left: cut once to three minutes when the ranking marked a finish.
void CountTimeLeft(uint32_t mode) {
  const RaceModeB& m = RaceModeBAt(mode);
  RaceState& s = State();
  // A time of 540051 becomes 540000, while 540050 just loses one frame. The frame that makes the
  // cut subtracts nothing more, and the player's own finishing frame never cuts.
  if (m.ranking.finishWord != 0 && m.lapEvent != kLapEventLast && s.timeLeft > kTimeAfterFinishLimit) {
    s.timeLeft = kTimeAfterFinish;
  } else {
    s.timeLeft = s.timeLeft - kFrame;
  }
}

void MarkEventFlag(const RaceModeB& m) {
  // Bit 0 is set here and not cleared in this class. AwardRaceBResults reads it as "not clean",
  // and since the timed laps call this after the awards, a request on the finishing frame comes
  // too late to count against them.
  if (CarOf(m.car).pulseRequest != 0) CarOf(m.car).eventFlags = CarOf(m.car).eventFlags | 1;
}

// Split timing and lap-time displays of opponent k.
void TimeOpponent(int32_t k, uint32_t car) {
  RaceState& s = State();
  RaceStateBuffer& b = Buffer();
  const int32_t n = SplitCount();
  be<int32_t>& split = b.otherSplitIndex[k];
  be<int32_t>& lap = b.otherLapIndex[k];
  // A finished opponent is left alone. The call that completes the last lap still goes on to the
  // displays below, so the final times are written once and then stay.
  if (lap == s.laps) return;
  // Splits are timed within the table (no split point: nothing is timed);
  // the displays follow in any case.
  if (n >= 1 && split >= 0 && split < n && lap >= 0 && lap < kSplitTableLaps) {
    // The offset corrects the frame's clock to the moment of crossing: at clock 100000, an offset
    // of -20 stores 99980.
    const int32_t offset = Crossing(car, SplitLine(split), s.raceClock);
    // The tracker must have reached the lap being timed, so a crossing made while the car's lap
    // count is still behind this row stores nothing.
    if (Crossed(offset) && CarAt(car).tracker.laps >= lap) {
      b.otherSplitTables[k][lap][split] = s.raceClock + offset;
      split = split + 1;
      // split and lap are references into the buffer, so these changes persist. With three splits,
      // passing split 2 wraps to 0 and opens the next row, which makes the last column the lap's
      // end.
      if (split >= n) {
        split = 0;
        lap = lap + 1;
      }
    }
  }
  be<int32_t>* d = b.otherLapTimes[k];
  // Read after the timing above, so a lap completed in this call is shown at once. Slots of
  // completed laps come from the table and the current lap runs with the clock: ends at 300000,
  // 610000 and 900000 finally show 300000, 310000 and 290000.
  const int32_t l = lap;
  if (l == 0) {
    d[0] = s.raceClock;
  } else if (l == 1) {
    d[1] = s.raceClock - OpponentLapEnd(k, 0);
    d[0] = OpponentLapEnd(k, 0);
  } else if (l == 2) {
    d[2] = s.raceClock - OpponentLapEnd(k, 1);
    d[1] = OpponentLapEnd(k, 1) - OpponentLapEnd(k, 0);
    d[0] = OpponentLapEnd(k, 0);
  } else {
    d[2] = OpponentLapEnd(k, 2) - OpponentLapEnd(k, 1);
    d[1] = OpponentLapEnd(k, 1) - OpponentLapEnd(k, 0);
    d[0] = OpponentLapEnd(k, 0);
  }
}

// Steps 6 to 9 of the timed laps, shared with the approach: the ranking and
// the player's place, the published ranking, the opponents' timing and the
// displays.
void RankAndTimeField(uint32_t mode) {
  const RaceModeB& m = RaceModeBAt(mode);
  RaceState& s = State();
  const uint32_t list = ListOfB(mode);
  // The sort comes first because the player's place and the marked car are looked up in the list
  // straight afterwards.
  SortRanking(list, 0);
  Record().place = FindLocalRankingEntry(list);
  s.markedCar = FindMarkedRankingCar(list);
  const int32_t published = std::min(int32_t(m.base.header.publishedCount), kMaxPublished);
  for (int32_t i = 0; i < published; ++i) {
    s.publishedRanking[i] = FindRankingEntryByCarWord(list, i);
  }
  // Opponent slots are filled from the front, and timing stops at the first empty one.
  for (int32_t k = 0; k < kOtherCarTables; ++k) {
    const uint32_t car = Buffer().otherCars[k];
    if (car == 0) break;
    TimeOpponent(k, car);
  }
  // Comes after the opponents' timing because it copies the lap times computed there onto the
  // cars.
  UpdateCarTimingDisplays(mode);
}

// The last lap completed (lap event 2) with line offset r in lap row L.
void FinishRace(uint32_t mode, int32_t r, int32_t lap, int32_t split) {
  RaceModeB& m = RaceModeBAt(mode);
  RaceState& s = State();
  RaceStateBuffer& b = Buffer();
  PlayerHudRecord& rec = Record();
  // The clocks hold frame values; adding r moves them to the instant of the crossing. A lap clock
  // of 250000 with r = -30 gives a last lap of 249970. The race time and the finish clock get the
  // same correction.
  rec.lastLap = rec.lapClock + r;
  rec.lapClock = int32_t(rec.lastLap);
  rec.lapTimes[2] = int32_t(rec.lastLap);
  rec.raceTime = rec.raceTime + r;
  rec.finishClock = s.raceClock + r;
  Player(m).startMode = kModeFinished;
  SetProgress(kBProgressFinished);
  m.phase = kRaceBResult;
  if (m.base.presetRun == 0) {
    // Keeps an end frame that is already set. FinishRaceModeB fills it in later if it is still
    // negative.
    if (m.base.endFrame < 0) m.base.endFrame = m.base.frame + kEndDelay;
    ScheduleEnd(m);
  }
  StorePlayerSplit(lap, split, rec.finishClock);
  // The split was stored with the row and column read before this reset. Moving the row on makes
  // the displays treat the last lap as completed.
  b.splitIndex[0] = 0;
  b.lapRow[0] = lap + 1;
  MarkRankingEntryFinished(ListOfB(mode), rec.finishClock, rec.raceTime);
  m.base.openRace = 0;
  LogRaceLap(0, rec.laps, s.laps, rec.lastLap);
  LogRaceFinish(0, rec.laps, rec.raceTime);
}

void SetUpRace(uint32_t mode, uint32_t record) {
  RaceModeB& m = RaceModeBAt(mode);
  RaceState& s = State();
  RaceStateBuffer& b = Buffer();
  const uint32_t manager = m.base.carManager;
  // Setup also runs without a car manager: the car count is then 0 and m.car stays 0, which makes
  // StepRaceModeB skip the phase handlers.
  const RaceManager* mgr = manager != 0 ? &ManagerAt(manager) : nullptr;
  const int32_t cars = mgr != nullptr ? int32_t(mgr->playerCount) + int32_t(mgr->opponentCount) : 0;
  const int32_t kind = RaceKind(m);
  SetUpRaceStateWords(record, cars);
  // Must precede the player record below, which takes its starting best lap from this word, and
  // the copy into the results for free runs.
  s.targetBestLap = int32_t(Setup(record).bestTimeB);
  for (int32_t i = 0; i < 3; ++i) s.players[0].lapTimes[i] = 0;
  // Set to 1 for kind 0 or 10 when exactly one ranking entry is published, otherwise 0.
  s.hudClassFlag = (kind == 0 || kind == 10) && m.base.header.publishedCount == 1 ? 1 : 0;
  s.word804 = 0;
  s.setupWords[2] = 0;
  s.hudSetupWords[1] = int32_t(Setup(record).startFlagExtra);
  for (uint32_t i = 0; i < 4; ++i) s.hudSetupWords[2 + i] = Setup(record).startStyles[i];

  // The player and every opponent held at the start.
  const uint32_t player = mgr != nullptr ? GetPlayerCar(manager, 0) : 0;
  PlayerHudRecord& rec = s.players[0];
  rec.car = player;
  m.car = player;
  if (player != 0) {
    CarAt(player).startMode = kModeHeld;
    CarAt(player).classWord = uint32_t(m.base.hudSlots[0]);
  }
  for (int32_t k = 0; k < OpponentCount(m); ++k) {
    if (const uint32_t car = GetOpponentCar(manager, k); car != 0) CarAt(car).startMode = kModeHeld;
  }
  if (player != 0) std::memcpy(rec.entry, GuestToHost(player + uint32_t(offsetof(RaceCar, startRecord))), kCarEntryRecordSize);
  rec.requestedMode = player != 0 ? int32_t(CarAt(player).startMode) : kModeHeld;
  rec.laps = 0;
  // Places count from zero, so the player starts last: with 8 cars the place is 7, and 0 is the
  // lead.
  rec.place = int32_t(s.carCount) - 1;
  rec.lapClock = 0;
  rec.lastLap = 0;
  // The best lap begins as the target rather than a driven time; the lap number -1 goes with it
  // because no lap of this race has been completed.
  rec.bestLap = int32_t(s.targetBestLap);
  rec.bestLapNumber = -1;
  rec.raceTime = 0;
  rec.finishClock = 0;
  rec.setupWord884 = int32_t(Setup(record).regionFlag);
  CopyCarHudValues(mode, 0);

  // The player's split table and the split positions.
  SetUpSplitTables(1);
  const int32_t n = b.splitCount;
  // The course record's split times in use (free runs).
  if (m.base.presetRun == 0) {
    for (uint32_t row = 0; row < 3; ++row) {
      for (int32_t i = 0; i < n && i < kSplitTableSplits; ++i) {
        // The setup record keeps the times in one flat array with three per row: row 1, split 2 is
        // entry 5.
        b.recordSplits[row][i] = Setup(record).targetTimes[3 * row + i];
      }
    }
  }
  SetUpManagerWords(manager);

  const uint32_t list = ListOfB(mode);
  if (manager != 0) SetUpRankingList(list, manager, CurrentRaceState(), Load<float>(kRaceModeZero), 0);
  s.orderArray = uint32_t(m.ranking.order);
  s.markedCar = FindMarkedRankingCar(list);
  // The second bound keeps k inside the per-opponent tables, whatever count the manager reports.
  for (int32_t k = 0; k < OpponentCount(m) && k < kOtherCarTables; ++k) b.otherCars[k] = GetOpponentCar(manager, k);
  if (m.base.presetRun == 0) {
    RaceModeGlobals& g = Results();
    g.recordTotal = int32_t(s.targetTotalTime);
    g.recordBestLap = int32_t(s.targetBestLap);
    for (int32_t row = 0; row < 3; ++row) {
      for (int32_t i = 0; i < 3; ++i) g.recordSplits[3 * row + i] = int32_t(b.recordSplits[row][i]);
    }
  }
}

// Grants award entry e (and sets award word `word`, 0 for none).
void Grant(int32_t entry, uint32_t word) {
  ToggleEntryFlag(AwardEntryTable, entry);
  // The word is a byte offset into the award progress block. Offset 0 is free to mean "none"
  // because it belongs to the first award table, which AwardRaceBResults writes directly.
  if (word != 0) Store<int32_t>(RaceAwardProgress() + word, 1);
  // The range test protects the table lookup in the log message; it does not decide whether the
  // entry is granted.
  if (auto* log = CoreLogger(); log != nullptr && entry >= 0 && entry < kAchievementCount) {
    log->info("[race] the finish grants award entry {}: marked {}", entry,
              int(GuestRef<AchievementTable>(AwardEntryTable)->entries[entry].marked));
  }
}

// One award for winning a given event, matched on the header's race class and event. needsClean
// also demands that bit 0 of the car's event flags is clear, and word is the progress offset
// passed to Grant, 0 for none.
struct EventAward {
  int32_t category, event;
  bool needsClean;
  int32_t entry;
  uint32_t word;
};
constexpr EventAward kEventAwards[] = {
    {1, 108, true, 3, 1204}, {1, 111, false, 8, 0},  {1, 96, false, 9, 0},   {1, 84, false, 10, 0},
    {2, 6, true, 4, 1208},   {2, 15, true, 5, 1212}, {2, 18, true, 6, 1216}, {6, 25, true, 7, 1220},
    {6, 32, false, 25, 0},   {6, 35, false, 26, 0},  {6, 38, false, 28, 0},  {7, 1, false, 27, 0},
    {8, 5, false, 29, 0},
};

// A single zero among the 150 words means the table is incomplete.
bool TableComplete(uint32_t table) {
  for (int32_t w = 0; w < kAwardTableWords; ++w) {
    if (Load<int32_t>(table + 4 * uint32_t(w)) == 0) return false;
  }
  return true;
}

constexpr ClassSlot kRaceBClassSlots[] = {MakeClassSlot<&DeleteRaceModeB>(), MakeClassSlot<&StepRaceModeB>(),
                                     MakeClassSlot<&BuildRaceModeBSlotLists>(), MakeClassSlot<&FinishRaceModeB>(),
                                     MakeClassSlot<&RefreshRaceModeBRecord>()};
// The index is the phase number, so the order matters. The assertion below catches a wrong length
// but not a swapped pair. RaceBResultPhase appears twice because a race ended by a wait goes on
// just like a finished one.
constexpr ClassSlot kRaceBPhaseSlots[] = {MakeClassSlot<&RaceBCountdownPhase>(), MakeClassSlot<&RaceBApproachPhase>(),
                                     MakeClassSlot<&RaceBTimedLapsPhase>(), MakeClassSlot<&RaceBResultPhase>(),
                                     MakeClassSlot<&RaceBTimedLapsWaitPhase>(), MakeClassSlot<&RaceBApproachWaitPhase>(),
                                     MakeClassSlot<&RaceBResultPhase>()};
static_assert(std::size(kRaceBPhaseSlots) == kRaceBPhaseCount);

}  // namespace

uint32_t RaceAwardProgress() { return kRaceAwardProgressAddress; }

uint32_t ConstructRaceModeB(uint32_t object) {
  ConstructRaceMode(object);
  // Set after the base constructor so that this class's table is the one in place when
  // construction ends.
  RaceModeBAt(object).base.classTable = kRaceModeBClassTable;
  InitRankingList(ListOfB(object));
  return object;
}

uint32_t DestructRaceModeB(uint32_t mode) {
  // The class's own list is freed before the base destructor runs, the reverse of the construction
  // order.
  RaceModeBAt(mode).base.classTable = kRaceModeBClassTable;
  FreeRankingList(ListOfB(mode));
  return DestructRaceMode(mode);
}

uint32_t DeleteRaceModeB(uint32_t mode, uint32_t flags) {
  DestructRaceModeB(mode);
  // The memory is freed only when the caller's flag asks for it. The address is returned either
  // way and must not be used after a free.
  if (flags & kRaceModeDeleteFree) console::OperatorDelete(mode);
  return mode;
}

void SetUpRaceModeB(uint32_t mode, uint32_t record) {
  InitRaceModeCommon(mode, record);
  RaceModeB& m = RaceModeBAt(mode);
  const int32_t presetRun = int32_t(Setup(record).presentation);
  CopyRaceHeader(m.base, record);
  SetUpBaseWords(m.base, m.stopFrame, record);
  m.phase = kRaceBCountdown;
  m.lapEvent = 0;
  // Must be set before SetUpRace, which copies this slot into the player car's classWord.
  m.base.hudSlots[0] = uint32_t(Setup(record).hudSlots[0]);
  SetUpHudSlotObject(m.base.hudSlots[0], presetRun, uint32_t(Setup(record).viewConfiguration));
  if (CurrentRaceState() != 0) SetUpRace(mode, record);
}

int32_t StepRaceModeB(uint32_t mode) {
  // A paused step does not advance the frame either, so scheduled ends, music and overlay requests
  // wait along with the race.
  if (GamePaused()) return 0;
  RaceModeB& m = RaceModeBAt(mode);
  if (m.base.stepState == 1) m.base.stepState = 2;
  int32_t r = 0;
  // Taken before the call because a handler may change m.phase; the new phase first runs on the
  // next step. Table entries are 4 bytes, so phase 2 is read at offset 8.
  const int32_t phase = m.phase;
  if (CurrentRaceState() != 0 && m.car != 0 && phase >= 0 && phase < kRaceBPhaseCount) {
    r = CallGuest<int32_t>(Load<uint32_t>(kRaceBPhaseTable + 4 * uint32_t(phase)), mode);
  }
  m.base.frame = m.base.frame + 1;
  // The scheduled end overrides the handler's result; otherwise a nonzero return from the handler
  // ends the race by itself.
  if (m.base.frame == m.stopFrame) r = 1;
  if (m.base.frame == m.base.musicFrame) m.base.musicWord = m.base.musicChangeAllowed = 1;
  if (m.base.frame == m.base.overlayRequestFrame) m.base.overlayRequest = 1;
  if (r != 0) LogRaceOver(m.base.frame);
  return r;
}

void BuildRaceModeBSlotLists(uint32_t mode) {
  const RaceModeB& m = RaceModeBAt(mode);
  if (m.base.hudSlots[0] != 0) BuildSlotListForMode(m.base.hudSlots[0]);
}

int32_t RefreshRaceModeBRecord(uint32_t mode) {
  const RaceModeB& m = RaceModeBAt(mode);
  if (CurrentRaceState() == 0 || m.car == 0) return 0;
  // Brings the record up to date from the current state without advancing a clock or timing a car.
  State().markedCar = FindMarkedRankingCar(ListOfB(mode));
  Record().requestedMode = int32_t(Player(m).startMode);
  CopyCarHudValues(mode, 0);
  return 0;
}

int32_t RaceBCountdownPhase(uint32_t mode) {
  RaceModeB& m = RaceModeBAt(mode);
  RaceState& s = State();
  CopyCarHudValues(mode, 0);
  s.raceClock = s.raceClock + kFrame;
  // The clock is below zero during the countdown and the cars are released on the first frame it
  // reaches zero, so later race clock readings count from the start signal.
  if (s.raceClock >= 0) {
    m.phase = kRaceBApproach;
    SetProgress(kBProgressStarted);
    Player(m).startMode = kModeRacing;
    for (int32_t k = 0; k < OpponentCount(m); ++k) {
      if (const uint32_t car = GetOpponentCar(m.base.carManager, k); car != 0) CarAt(car).startMode = kModeRacing;
    }
    // Free runs always schedule the music; a preset run does so only when the course order byte is
    // nonzero.
    if (m.base.presetRun == 0 || CourseOrderByte()) m.base.musicFrame = m.base.frame + kMusicDelay;
    m.base.startMark = 1;
    LogRaceStart(s.playerCarCount > 0 ? int32_t(s.playerCarCount) : 1, s.laps);
  }
  if (s.raceClock >= s.countdownStart && m.base.presetRun != 0) m.base.presetClockPassed = 1;
  Record().requestedMode = int32_t(Player(m).startMode);
  return 0;
}

int32_t RaceBResultPhase(uint32_t mode) {
  RaceModeB& m = RaceModeBAt(mode);
  RaceState& s = State();
  const uint32_t list = ListOfB(mode);
  // Uses the after-finish variant of the progress step. No line is tested in this phase, so
  // lapEvent is reset below instead of keeping the event of the finishing frame.
  StepRaceProgressAfterFinish(list);
  s.markedCar = FindMarkedRankingCar(list);
  Record().requestedMode = int32_t(Player(m).startMode);
  CopyCarHudValues(mode, 0);
  s.raceClock = s.raceClock + kFrame;
  m.lapEvent = kLapEventNone;
  ScheduleEnd(m);
  return (Load<uint32_t>(ControllerRecordAddress(0) + kButtonWord) & kSkipButton) != 0 ? 1 : 0;
}

void FinishRaceModeB(uint32_t mode) {
  RaceModeB& m = RaceModeBAt(mode);
  const uint32_t list = ListOfB(mode);
  const bool free = m.base.presetRun == 0;
  // The ranking is brought up to date before its entries are cleared; in the opposite order there
  // would be nothing left to update.
  if (free) UpdateRanking(list);
  ClearRankingEntries(list);
  if (m.base.hudSlots[0] != 0) ForwardSlotStoreUpdate(m.base.hudSlots[0]);
  StopSlotVibration(m.base.hudSlots[0]);
  // Covers a race that ends without the player finishing: the end frame is then the current one.
  if (free && m.base.endFrame < 0) m.base.endFrame = int32_t(m.base.frame);
  if (!free || CurrentRaceState() == 0) return;

  RaceModeGlobals& g = Results();
  g.raceProgress = int32_t(State().raceProgress);
  g.localPlace = int32_t(State().players[0].place);
  WriteLapResults();
}

void UpdateRaceBTimedLaps(uint32_t mode) {
  RaceModeB& m = RaceModeBAt(mode);
  const RaceState& s = State();
  const RaceStateBuffer& b = Buffer();
  const uint32_t list = ListOfB(mode);
  CopyCarHudValues(mode, 0);
  StepRaceProgress(list);

  int32_t r = 0;
  // Fills r with the crossing offset that the timing calls below use.
  m.lapEvent = PlayerLineTest(m.car, r);
  // Row and column are read before timing, since FinishRace resets the split and advances the row.
  const int32_t split = b.splitIndex[0];
  const int32_t lap = b.lapRow[0];
  if (m.lapEvent == kLapEventLast) {
    FinishRace(mode, r, lap, split);
  } else {
    TimePlayerSplitOrLap(m.car, m.lapEvent, r, s.raceClock);
  }
  KeepPlayerBestLap(m.lapEvent, RecordGateOpen(m));
  if (m.lapEvent == kLapEventLast && m.base.presetRun == 0) {
    // Runs before RankAndTimeField looks up the place again, so the awards go by the place already
    // in the record.
    AwardRaceBResults(mode);
    if (RecordGateOpen(m)) KeepCourseRecord();
    const int32_t flags = CarOf(m.car).eventFlags;
    Results().localCarBits[0] = uint8_t(flags & 1);
    Results().localCarBits[1] = uint8_t((flags >> 1) & 1);
  }
  RankAndTimeField(mode);
  MarkEventFlag(m);
  CountTimeLeft(mode);
}

void UpdateRaceBApproach(uint32_t mode) {
  RaceModeB& m = RaceModeBAt(mode);
  RaceState& s = State();
  PlayerHudRecord& rec = Record();
  CopyCarHudValues(mode, 0);
  StepRaceProgress(ListOfB(mode));
  const int32_t r = Crossing(m.car, kRaceModeZero, rec.lapClock);
  const int32_t laps = Player(m).tracker.laps;
  // The tracker's lap count can still be negative before the line; a crossing then does not start
  // the timed laps.
  m.lapEvent = Crossed(r) && laps >= 0 ? kLapEventLap : kLapEventNone;
  if (m.lapEvent == kLapEventLap) {
    rec.laps = laps;
    // The crossing of the start line is kept in the row after the race's laps: with 3 laps, rows 0
    // to 2 hold splits and row 3, column 0 holds this time.
    StorePlayerSplit(s.laps, 0, s.raceClock + r);
    m.phase = kRaceBTimedLaps;
    SetProgress(kBProgressLineCrossed);
    LogRaceLineCrossed(0, s.raceClock + r, s.laps);
  }
  RankAndTimeField(mode);
  CountTimeLeft(mode);
  MarkEventFlag(m);
}

void UpdateCarTimingDisplays(uint32_t mode) {
  const RaceModeB& m = RaceModeBAt(mode);
  const RaceState& s = State();
  RaceStateBuffer& b = Buffer();
  const int32_t lap = b.lapRow[0];
  const uint32_t p = m.car;
  // The words are filled for rows 0 to 2. From row 3 on no branch applies and the player's display
  // keeps its last values.
  CarOf(p).lapIndex = lap;
  if (lap == 0) {
    CarOf(p).lapDisplay[0] = s.raceClock;
    CarOf(p).lapDisplay[1] = 0;
    CarOf(p).lapDisplay[2] = 0;
  } else if (lap == 1) {
    CarOf(p).lapDisplay[2] = 0;
    CarOf(p).lapDisplay[1] = s.raceClock - PlayerLapEnd(0);
    CarOf(p).lapDisplay[0] = PlayerLapEnd(0);
  } else if (lap == 2) {
    CarOf(p).lapDisplay[2] = s.raceClock - PlayerLapEnd(1);
    CarOf(p).lapDisplay[1] = PlayerLapEnd(1) - PlayerLapEnd(0);
    CarOf(p).lapDisplay[0] = PlayerLapEnd(0);
  }
  for (int32_t k = 0; k < kOtherCarTables; ++k) {
    const uint32_t car = b.otherCars[k];
    // An empty slot is skipped here; the loop does not end at it.
    if (car == 0) continue;
    CarOf(car).lapIndex = b.otherLapIndex[k];
    for (uint32_t w = 0; w < 3; ++w) CarOf(car).lapDisplay[w] = b.otherLapTimes[k][w];
  }
}

int32_t RaceBTimedLapsPhase(uint32_t mode) {
  RaceModeB& m = RaceModeBAt(mode);
  RaceState& s = State();
  // Must come before the update, because FinishRace clears openRace inside it and setting it
  // afterwards would open the race again.
  if (m.base.presetRun == 0) m.base.openRace = 1;
  UpdateRaceBTimedLaps(mode);
  // Finishing on the very frame the time runs out counts as a finish, not as a time-up.
  if (s.timeLeft <= 0 && m.lapEvent != kLapEventLast) TimeUp(m, kRaceBTimedLapsWait);
  Record().requestedMode = int32_t(Player(m).startMode);
  // Advanced last, so the crossings above were computed against the clock of the current frame.
  s.raceClock = s.raceClock + kFrame;
  return 0;
}

int32_t RaceBTimedLapsWaitPhase(uint32_t mode) {
  // The same update as in the timed laps, so the player can still complete the last lap during the
  // wait.
  UpdateRaceBTimedLaps(mode);
  return StepWaitB(mode);
}

int32_t RaceBApproachPhase(uint32_t mode) {
  RaceModeB& m = RaceModeBAt(mode);
  RaceState& s = State();
  if (m.base.presetRun == 0) m.base.openRace = 1;
  UpdateRaceBApproach(mode);
  // There is no exception for a lap event here: if the line is crossed on the frame the time runs
  // out, the wait phase replaces the timed laps phase just set.
  if (s.timeLeft <= 0) TimeUp(m, kRaceBApproachWait);
  Record().requestedMode = int32_t(Player(m).startMode);
  s.raceClock = s.raceClock + kFrame;
  Record().raceTime = Record().raceTime + kFrame;
  Record().lapClock = Record().lapClock + kFrame;
  return 0;
}

int32_t RaceBApproachWaitPhase(uint32_t mode) {
  // Crossing the line during the wait moves to the timed laps phase, which then tests the time
  // left again.
  UpdateRaceBApproach(mode);
  return StepWaitB(mode);
}

void AwardRaceBResults(uint32_t mode) {
  const RaceModeB& m = RaceModeBAt(mode);
  const int32_t flags = CarOf(m.car).eventFlags;
  // The names have opposite senses: clean and b1 are true when bits 0 and 1 are clear, b2 when bit
  // 2 is set.
  const bool clean = (flags & 1) == 0, b1 = (flags & 2) == 0, b2 = (flags & 4) != 0;
  const bool first = Record().place == 0;
  const int32_t kind = RaceKind(m);
  const uint32_t progress = RaceAwardProgress();
  if (kind == 1) {
    const int32_t c = Load<int32_t>(mode + offsetof(RaceMode, settings) + kSettingsCupIndex);
    const int32_t n = m.base.header.raceNumber;
    // A cup or race outside the tables marks no progress.
    if (c >= 0 && c < kAwardRows && n >= 1 && n <= kAwardRaces) {
      // Race numbers start at 1. Cup 2, race 3 gives 4 * (5 * 2 + 3 - 1) = 48, the byte offset
      // within a table of 600 bytes.
      const uint32_t word = 4 * uint32_t(kAwardRaces * c + n - 1);
      if (first && clean) Store<int32_t>(progress + word, 1);
      if (first && b1) Store<int32_t>(progress + kRaceAwardTableB + word, 1);
    }
    // Tested after the stores, so the race that fills the last gap completes the table at once.
    // The test does not depend on the place reached in this race.
    if (TableComplete(progress)) Grant(30, 0);
    if (TableComplete(progress + kRaceAwardTableB)) Grant(31, 0);
  } else if ((kind == 0 || kind == 10) && first) {
    const int32_t category = m.base.header.raceClass, event = m.base.header.event;
    for (const EventAward& a : kEventAwards) {
      if (a.category == category && a.event == event && (clean || !a.needsClean)) Grant(a.entry, a.word);
    }
  }
  // Independent of race kind and place: bit 2 of the event flags is enough.
  if (b2) Grant(0, kRaceCarFlagWord);
}

void WriteRaceModeBTables() {
  // Must run before a mode is stepped, because StepRaceModeB loads its handler address from the
  // phase table.
  WriteClassTable(kRaceModeBClassTable, kRaceBClassSlots);
  WriteClassTable(kRaceBPhaseTable, kRaceBPhaseSlots);
}

void RegisterRaceModeBRoutines(rex::FunctionTableBuilder& builder) {
  // Registers the same two arrays that WriteRaceModeBTables writes, so a handler added to an array
  // is covered by both.
  RegisterClassTable(builder, kRaceBClassSlots);
  RegisterClassTable(builder, kRaceBPhaseSlots);
}

}  // namespace game
