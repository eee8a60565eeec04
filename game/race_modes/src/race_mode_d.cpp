/*
 * Runs race-mode class D: a timed race of one player car, with an optional second car that follows
 * a played-back HUD slot object. StepRaceModeD calls one phase routine a frame through a table
 * indexed by the phase: countdown, approach to the line, timed laps, then result, or a wait and
 * the finished phase when time runs out. Phases share the race state, player 1's record and the
 * split buffer, and update them before the clocks advance. A free run also keeps records, hands
 * statistics to the live session and schedules its own end, while a preset run ends at a frame
 * fixed at set-up.
 */
#include "game/race_modes/race_mode_d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/support/log.h"
#include "game/achievements/achievement_table.h"
#include "game/car_dynamics/race_car.h"
#include "game/controllers/controller_record.h"
#include "game/hud/input_recorder.h"
#include "game/online/live_session.h"
#include "game/online/online_services.h"
#include "game/race/race_controller.h"
#include "game/race/race_manager.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_mode_b.h"
#include "game/race_modes/race_mode_classes.h"
#include "game/race_modes/race_modes_data.h"
#include "game/race_modes/race_state.h"
#include "game/support/class_table.h"
#include "game/support/stack_frame.h"
#include "race_mode_common.h"

namespace game {

namespace {

using namespace race_mode_common;

// The race mode's names for the live session's services (one routine each,
// the online services' definitions).
constexpr auto& ResetLiveSession = ResetStatsWriteParams;
constexpr auto& StartLiveSession = SubmitLiveSessionStats;
constexpr auto& LiveSessionGet316 = IsStatsWriteIssued;
constexpr auto& IsLiveSessionIdle = IsLiveSessionFailed;
constexpr auto& RequestLiveSessionCommand = BeginEndSession;
constexpr auto& MapOnlineCodeToIndex = RegionCodeToIndex;
// The record's leaderboard view: 4 + 5n + the entry's slot word.
constexpr auto& IndexStatsColumn = StatsViewIdFor;

// Race progress values of class D.
constexpr int32_t kDProgressLineCrossed = 1;
constexpr int32_t kDProgressFinished = 2;
constexpr int32_t kDProgressTimeUp = 3;
constexpr int32_t kDProgressWaitOver = 4;
// Set when the countdown ends, so the values do not follow time order: a race goes from 0 to 5 and
// then 1, and from there to 2 on a finish or to 3 and 4 when time runs out.
constexpr int32_t kDProgressStarted = 5;

// The time left: cut once to three minutes after the first 36,000 frames.
constexpr int32_t kTimeCutLow = 7200000;
constexpr int32_t kTimeCutHigh = 9000050;
constexpr int32_t kTimeAfterCut = 540000;

// No stored course record; the default record's laps (9:59.765).
constexpr int32_t kNoRecord = 0x7FFFFFFF;
constexpr int32_t kDefaultLap = 1799295;

constexpr int32_t kEventStateIgnored = 3;
// A packed sample's largest value (two bits).
constexpr int32_t kSampleMaximum = 3;
constexpr int32_t kSampleDelay = 10;
// The HUD slot object's frame at which car 2 is withdrawn.
constexpr uint32_t kSlotWithdrawFrame = 2104;
// The race settings' statistics entry number (mode +116).
constexpr uint32_t kSettingsStatsEntry = 48;
// The player's entry record words: the statistics table and the word the
// record passes on.
constexpr uint32_t kEntryStatsTable = 32;
constexpr uint32_t kEntryStatsWord = 80;

// SetUpRaceModeD stores 0 when the manager reports two players and -1 otherwise, so the sign alone
// decides.
bool TwoPlayers(const RaceModeD& m) { return m.base.classWord >= 0; }
RaceCar& Player(const RaceModeD& m) { return CarAt(m.car1); }
uint32_t ListOfD(uint32_t mode) { return mode + uint32_t(offsetof(RaceModeD, ranking)); }

// Word 0 is the record's view configuration and word 2 its first start style; either one being
// non-zero keeps the run out of the best lap, the course record and the statistics.
bool RecordsAllowed() { return State().hudSetupWords[0] == 0 && State().hudSetupWords[2] == 0; }

// The result phase calls this every frame until the end test passes, and the stopFrame check then
// keeps the chosen frame from moving. Passing at frame 5601 gives an overlay request at 5661 and a
// stop at 5721.
void ScheduleEnd(RaceModeD& m) {
  if (m.base.presetRun != 0 || m.stopFrame >= 0) return;
  if (!EndTestPasses(m.base)) return;
  m.stopFrame = m.base.frame + kEndDelay;
  m.base.overlayRequestFrame = m.base.frame + kRequestDelay;
}

// The wait phase is the caller's choice, so that the line test of the phase just left carries on
// during the 120 wait frames.
void TimeUp(RaceModeD& m, int32_t waitPhase) {
  SetProgress(kDProgressTimeUp);
  Player(m).startMode = kModeOutOfTime;
  m.phase = waitPhase;
  m.waitFrames = kWaitFrames;
  m.base.openRace = 0;
}

// The rest of a wait phase's frame.
int32_t StepWaitD(uint32_t mode) {
  RaceModeD& m = RaceModeDAt(mode);
  m.waitFrames = m.waitFrames - 1;
  // A finish in the last wait frame wins: FinishRun has already moved the mode to the result
  // phase, and writing the finished phase here would undo that.
  if (m.waitFrames == 0 && m.lapEvent != kLapEventLast) {
    State().raceProgress = kDProgressWaitOver;
    m.phase = kRaceDFinished;
    // StepRaceModeD turns this 1 into 2 at the start of its next step, so the value 1 lasts for
    // one frame.
    m.base.stepState = 1;
    if (m.base.presetRun == 0) {
      m.stopFrame = m.base.frame + kEndDelay;
      m.base.overlayRequestFrame = m.base.frame + kRequestDelay;
    }
  }
  Record().requestedMode = int32_t(Player(m).startMode);
  State().raceClock = State().raceClock + kFrame;
  return 0;
}

void CountTimeLeft(const RaceModeD& m) {
  RaceState& s = State();
  // An hour is 10800000 counts; after 36000 frames of 50 it is down to 9000000 and falls inside
  // the window. The cut value of 540000 lies below the window, so the cut cannot repeat. The frame
  // that finishes the race skips the cut.
  if (m.lapEvent != kLapEventLast && s.timeLeft > kTimeCutLow && s.timeLeft < kTimeCutHigh) {
    s.timeLeft = kTimeAfterCut;
  } else {
    s.timeLeft = s.timeLeft - kFrame;
  }
}

// The per-car list's split timing (car 2 only); the first car's times also
// go to the record-run table in the timed laps.
void TimeListedCars(bool recordRun) {
  RaceState& s = State();
  RaceStateBuffer& b = Buffer();
  const int32_t n = SplitCount();
  for (int32_t k = 0; k < kOtherCarTables; ++k) {
    const uint32_t car = b.otherCars[k];
    // The list is packed from the front, so the first empty entry ends it. In a race with one
    // player entry 0 is empty and nothing is timed.
    if (car == 0) break;
    be<int32_t>& split = b.otherSplitIndex[k];
    be<int32_t>& lap = b.otherLapIndex[k];
    if (lap == s.laps) continue;
    if (n < 1 || split < 0 || split >= n || lap < 0 || lap >= kSplitTableLaps) continue;
    const int32_t offset = Crossing(car, SplitLine(split), s.raceClock);
    // The car's own lap count must have reached the lap being timed, otherwise a crossing would be
    // booked to a lap the car has not begun.
    if (!Crossed(offset) || CarAt(car).tracker.laps < lap) continue;
    b.otherSplitTables[k][lap][split] = s.raceClock + offset;
    // Entry 0 is mirrored into the table that holds the comparison run, limited to its first three
    // rows.
    if (k == 0 && recordRun && lap < 3) b.splitTables[kLeaderSplitTable][lap][split] = s.raceClock + offset;
    split = split + 1;
    // Unlike player 1, a listed car has its last column timed at a split position too, and filling
    // it moves the car on to the next lap row.
    if (split >= n) {
      split = 0;
      lap = lap + 1;
    }
  }
}

void RankPlayer(uint32_t mode) {
  // The place is looked up in the sorted list, so the sort has to come first.
  SortRanking(ListOfD(mode), 0);
  Record().place = FindLocalRankingEntry(ListOfD(mode));
}

// The last lap completed with line offset r in lap row L, split column i.
void FinishRun(uint32_t mode, int32_t r, int32_t lap, int32_t split) {
  RaceModeD& m = RaceModeDAt(mode);
  RaceState& s = State();
  RaceStateBuffer& b = Buffer();
  PlayerHudRecord& rec = Record();
  rec.lastLap = rec.lapClock + r;
  rec.lapClock = int32_t(rec.lastLap);
  // Only the part of the frame up to the line is added, so the total stops at the crossing: 540000
  // with r 20 gives 540020, shown as 3:00.006. The comparison with the opponent time and the split
  // stored below both need this final value.
  rec.raceTime = rec.raceTime + r;
  rec.lapTimes[2] = int32_t(rec.lastLap);
  rec.finishClock = s.raceClock + r;
  Player(m).startMode = kModeFinished;
  SetProgress(kDProgressFinished);
  m.phase = kRaceDResult;
  if (m.base.presetRun == 0) {
    // Must come before ScheduleEnd, whose end test measures its time limit from endFrame.
    if (m.base.endFrame < 0) m.base.endFrame = m.base.frame + kEndDelay;
    ScheduleEnd(m);
  }
  // The opponent time: beaten, or always taken with one player.
  if (!TwoPlayers(m) || rec.raceTime < s.setupWords[0]) {
    // The opponent time is replaced by the player's when beaten, and word 1 records that. An equal
    // time does not count as beaten.
    s.setupWords[0] = int32_t(rec.raceTime);
    s.setupWords[1] = 1;
  } else {
    s.setupWords[1] = 0;
  }
  StorePlayerSplit(lap, split, rec.raceTime);
  b.splitIndex[0] = 0;
  b.lapRow[0] = lap + 1;
  MarkRankingEntryFinished(ListOfD(mode), rec.finishClock, rec.raceTime);
  m.base.openRace = 0;
  LogRaceLap(0, rec.laps, s.laps, rec.lastLap);
  LogRaceFinish(0, rec.laps, rec.raceTime);
}

// Event sampling: ten frames into an event of the car, its event word is
// kept for the lap (ten a lap, laps 1 to 3).
void SampleEvent(RaceModeD& m) {
  const int32_t event = CarOf(m.car1).pulseRequest, state = CarOf(m.car1).pulseStateCopy;
  if (m.sampleState == 0) {
    if (event != 0 && state != kEventStateIgnored) m.sampleState = 1;
  } else if (m.sampleState == 1) {
    m.sampleFrames = m.sampleFrames + 1;
    if (m.sampleFrames == kSampleDelay) {
      const int32_t lap = Record().laps;
      if (lap >= 0 && lap < kRaceDSampleLaps) {
        const int32_t n = m.sampleCounts[lap];
        m.sampleCounts[lap] = n + 1;
        // The count keeps rising past the array, and the index is held to the last place, so
        // further events of a lap overwrite the last sample.
        m.samples[lap][std::min(n, kRaceDSamples - 1)] = event;
      }
      m.sampleState = 2;
      m.sampleFrames = 0;
    }
  } else if (event == 0 || state == kEventStateIgnored) {
    m.sampleState = 0;
  }
}

void LogStatistics(const char* what) {
  if (auto* log = CoreLogger()) log->info("[race] the run's statistics: {}", what);
}

// The statistics write of a free run's result phase.
void WriteStatistics(uint32_t mode, uint32_t record) {
  RaceModeD& m = RaceModeDAt(mode);
  RaceModeGlobals& g = Results();
  const uint32_t session = LiveSessionObject();
  const int32_t sessionState = LiveSessionAt(session).state;
  switch (m.statsState) {
    case kStatsNotStarted:
      if (!RecordsAllowed()) {
        m.statsState = kStatsDone;
        g.statsWritten = 1;
        LogStatistics("records are disabled, nothing is written");
      } else if (sessionState == 0 || sessionState == kSessionDeleted) {
        m.statsState = kStatsDone;
        LogStatistics("no live session, nothing is written");
      } else {
        FillRaceStatsRecord(mode, record);
        StartLiveSession(session, record);
        LogStatistics("handed to the live session");
        // The state is read again because the start call may have completed the write at once. In
        // that case statsPending stays 0 and the race's end is not held up.
        if (LiveSessionAt(session).state == kSessionWritten) {
          m.statsState = kStatsDone;
          if (LiveSessionGet316(session) == 0) {
            RequestLiveSessionCommand(session);
            m.statsState = kStatsSettling;
          }
        } else {
          // Set only when the write is still under way after the start call; the starting and
          // settling states clear it.
          m.statsPending = 1;
          m.statsState = kStatsStarting;
        }
      }
      break;
    case kStatsSettling:
      if (IsLiveSessionIdle(session) != 0) {
        m.statsState = kStatsDone;
        g.statsWritten = 1;
        m.statsPending = 0;
      } else if (sessionState == kSessionDeleted) {
        g.statsWritten = uint8_t(IsLiveSessionIdle(session));
        m.statsState = kStatsDone;
        m.statsPending = 0;
      }
      break;
    case kStatsStarting:
      if (sessionState == kSessionWritten) {
        m.statsState = kStatsDone;
        g.statsWritten = 0;
        m.statsPending = 0;
        if (LiveSessionGet316(session) == 0) {
          RequestLiveSessionCommand(session);
          m.statsState = kStatsSettling;
        }
      } else if (IsLiveSessionIdle(session) != 0) {
        RequestLiveSessionCommand(session);
        g.statsWritten = 1;
        m.statsState = kStatsSettling;
        m.statsPending = 0;
      }
      break;
    default:
      break;
  }
}

// Needs the player count word, the HUD slot objects and the race state's best-lap target in place,
// since all three are read here. Car 1 may be missing; its record is then still reset, and
// StepRaceModeD runs no phases.
void SetUpPlayers(uint32_t mode, uint32_t record) {
  RaceModeD& m = RaceModeDAt(mode);
  RaceState& s = State();
  const uint32_t manager = m.base.carManager;
  const uint32_t car1 = manager != 0 ? GetPlayerCar(manager, 0) : 0;
  s.players[0].car = car1;
  m.car1 = car1;
  if (car1 != 0) {
    // Both cars are held until the countdown phase switches them to racing.
    CarAt(car1).startMode = kModeHeld;
    CarAt(car1).classWord = uint32_t(m.base.hudSlots[0]);
  }
  if (TwoPlayers(m)) {
    // No check of the manager is needed: two players are only reported by a manager that exists.
    const uint32_t car2 = GetPlayerCar(manager, 1);
    m.car2 = car2;
    if (car2 != 0) {
      RaceCar& c = CarAt(car2);
      c.startMode = kModeHeld;
      c.classWord = uint32_t(m.base.hudSlots[1]);
      // The hold stays until BuildRaceModeDSlotLists lifts it after the countdown.
      c.courseSolveHold = 1;
    }
    if (m.base.hudSlots[1] != 0) m.withdrawFrame = float(Load<int32_t>(m.base.hudSlots[1] + kSlotWithdrawFrame));
  }
  PlayerHudRecord& rec = s.players[0];
  // Copies the car's start record into the player's entry, from which FillRaceStatsRecord later
  // reads two words.
  if (car1 != 0) std::memcpy(rec.entry, GuestToHost(car1 + uint32_t(offsetof(RaceCar, startRecord))), kCarEntryRecordSize);
  rec.requestedMode = car1 != 0 ? int32_t(CarAt(car1).startMode) : kModeHeld;
  rec.laps = rec.place = rec.lapClock = rec.lastLap = 0;
  // The best lap starts at the record's target, so a lap has to beat that target before it counts
  // as a new best.
  rec.bestLap = int32_t(s.targetBestLap);
  for (int32_t i = 0; i < 3; ++i) rec.lapTimes[i] = 0;
  rec.bestLapNumber = -1;
  rec.raceTime = rec.finishClock = 0;
  rec.setupWord884 = int32_t(Setup(record).regionFlag);
  CopyCarHudValues(mode, 0);
}

// The course record in use: the stored record's first N words of each row,
// or with none stored the default record of 9:59.765 a lap.
void SetUpRecordRows(uint32_t record, int32_t n) {
  RaceStateBuffer& b = Buffer();
  if (Setup(record).targetTimes[0] == kNoRecord) {
    // Rows hold running totals, so each one starts at the end of the row before: the default lap
    // ends are 1799295, 3598590 and 5397885. A split count other than 2 or 3 leaves the rows as
    // they were.
    for (int32_t row = 0, w = 0; row < 3; ++row, w += kDefaultLap) {
      if (n == 2) {
        b.recordSplits[row][0] = w + 899295;
        b.recordSplits[row][1] = w + kDefaultLap;
        b.recordSplits[row][2] = -1;
      } else if (n == 3) {
        b.recordSplits[row][0] = w + 719295;
        b.recordSplits[row][1] = w + 1259295;
        b.recordSplits[row][2] = w + kDefaultLap;
      }
    }
    return;
  }
  // The source is laid out three words to a row whatever the split count, so only the column loop
  // is limited.
  const int32_t columns = std::clamp(n, 0, int32_t(kSplitTableSplits));
  for (uint32_t row = 0; row < 3; ++row) {
    for (int32_t i = 0; i < columns; ++i) b.recordSplits[row][i] = Setup(record).targetTimes[3 * row + i];
  }
}

constexpr ClassSlot kRaceDClassSlots[] = {MakeClassSlot<&DeleteRaceModeD>(), MakeClassSlot<&StepRaceModeD>(),
                                          MakeClassSlot<&BuildRaceModeDSlotLists>(), MakeClassSlot<&FinishRaceModeD>(),
                                          MakeClassSlot<&RefreshRaceModeDRecord>()};
// The position in this array is the phase number that StepRaceModeD uses as an index, so the order
// has to match the phase constants. The assert below checks only the number of entries, not their
// order.
constexpr ClassSlot kRaceDPhaseSlots[] = {
    MakeClassSlot<&RaceDCountdownPhase>(),     MakeClassSlot<&RaceDApproachPhase>(),
    MakeClassSlot<&RaceDTimedLapsPhase>(),     MakeClassSlot<&RaceDResultPhase>(),
    MakeClassSlot<&RaceDTimedLapsWaitPhase>(), MakeClassSlot<&RaceDApproachWaitPhase>(),
    MakeClassSlot<&RaceDFinishedPhase>()};
static_assert(std::size(kRaceDPhaseSlots) == kRaceDPhaseCount);

}  // namespace

uint32_t ConstructRaceModeD(uint32_t object) {
  ConstructRaceMode(object);
  // The base constructor runs first, and the class table is set after it so that the object ends
  // up with class D's routines.
  RaceModeDAt(object).base.classTable = kRaceModeDClassTable;
  InitRankingList(ListOfD(object));
  return object;
}

uint32_t DestructRaceModeD(uint32_t mode) {
  // Tear-down runs in the reverse order of construction: class D's table is in place while its
  // ranking list is freed, and the base part goes last.
  RaceModeDAt(mode).base.classTable = kRaceModeDClassTable;
  FreeRankingList(ListOfD(mode));
  return DestructRaceMode(mode);
}

uint32_t DeleteRaceModeD(uint32_t mode, uint32_t flags) {
  DestructRaceModeD(mode);
  if (flags & kRaceModeDeleteFree) console::OperatorDelete(mode);
  // The address is returned in either case; once the free flag was given it must not be used to
  // reach the object.
  return mode;
}

void SetUpRaceModeD(uint32_t mode, uint32_t record) {
  InitRaceModeCommon(mode, record);
  RaceModeD& m = RaceModeDAt(mode);
  const int32_t presetRun = int32_t(Setup(record).presentation);
  // The mode and the race state both need these settings before the split tables are set up
  // further down.
  CopyRaceHeader(m.base, record);
  SetUpBaseWords(m.base, m.stopFrame, record);
  m.phase = kRaceDCountdown;
  m.statsState = m.word1700 = m.statsPending = 0;
  m.lapEvent = 0;
  m.base.hudSlots[0] = uint32_t(Setup(record).hudSlots[0]);
  m.slotActive[0] = m.slotActive[1] = 0;
  m.base.hudSlots[1] = uint32_t(Setup(record).hudSlots[4]);
  // Player 1's object records; player 2's plays back without vibration.
  const uint32_t value = uint32_t(Setup(record).viewConfiguration);
  SetUpHudSlotObject(m.base.hudSlots[0], presetRun, value);
  SetUpHudSlotObject(m.base.hudSlots[1], 1, presetRun != 0 ? value : 0);

  const uint32_t manager = m.base.carManager;
  const RaceManager* mgr = manager != 0 ? &ManagerAt(manager) : nullptr;
  const int32_t players = mgr != nullptr ? int32_t(mgr->playerCount) : 0;
  const int32_t cars = mgr != nullptr ? players + int32_t(mgr->opponentCount) : 0;
  m.withdrawFrame = Load<float>(kRaceModeZero);
  // From here on TwoPlayers gives its answer, which SetUpPlayers and the rest of this routine
  // depend on.
  m.base.classWord = players == 2 ? 0 : -1;
  for (int32_t r = 0; r < kRaceDSampleLaps; ++r) {
    for (int32_t i = 0; i < kRaceDSamples; ++i) m.samples[r][i] = 0;
    m.sampleCounts[r] = 0;
  }
  m.sampleState = m.sampleFrames = 0;
  // Without a race state only the mode's own words are set up, and StepRaceModeD then counts
  // frames without running phases.
  if (CurrentRaceState() == 0) return;

  RaceState& s = State();
  RaceStateBuffer& b = Buffer();
  // Comes before SetUpPlayers, which copies the best-lap target into player 1's record.
  SetUpRaceStateWords(record, cars);
  s.targetBestLap = int32_t(Setup(record).bestTimeB);
  s.word804 = 0;
  s.setupWords[0] = Word(record, offsetof(RaceModeSetupRecord, opponentTime));
  s.setupWords[1] = 0;
  s.setupWords[2] = Word(record, offsetof(RaceModeSetupRecord, word800));
  for (uint32_t i = 0; i < 4; ++i) s.hudSetupWords[2 + i] = Setup(record).startStyles[i];
  s.hudClassFlag = 0;
  SetUpPlayers(mode, record);

  SetUpSplitTables(1);
  const int32_t n = b.splitCount;
  const int32_t columns = std::clamp(n, 0, int32_t(kSplitTableSplits));
  // A preset run leaves the record rows alone; its comparison times are read straight from the
  // set-up record below.
  if (presetRun == 0) SetUpRecordRows(record, n);
  m.slotActive[0] = 1;
  if (TwoPlayers(m)) m.slotActive[1] = 1;
  const float carValue = m.car1 != 0 ? float(int32_t(CarOf(m.car1).body.progress)) : 0.0f;
  // Computes value * scale - offset with a single rounding. The progress is cut to a whole number
  // first, so fractions of it have no effect.
  m.carValue = std::fma(carValue, Load<float>(kRaceDCarValueScale), -Load<float>(kRaceDCarValueOffset));
  SetUpManagerWords(manager);

  const uint32_t list = ListOfD(mode);
  if (manager != 0) SetUpRankingList(list, manager, CurrentRaceState(), Load<float>(kRaceModeZero), TwoPlayers(m) ? 1 : 0);
  s.orderArray = uint32_t(m.ranking.order);
  const uint32_t second = TwoPlayers(m) ? uint32_t(m.car2) : 0u;
  s.markedCar = second;
  // Car 2 is the one listed car. With one player this is 0, which makes TimeListedCars stop at
  // once.
  b.otherCars[0] = second;
  // One player: the record run's splits beside the player's.
  if (!TwoPlayers(m)) {
    // Nothing overwrites this table during a race with one player, because no car is listed, so
    // the record's times stay there for comparison.
    for (uint32_t row = 0; row < 3; ++row) {
      for (int32_t i = 0; i < columns; ++i) {
        b.splitTables[kLeaderSplitTable][row][i] =
            presetRun == 0 ? int32_t(b.recordSplits[row][i]) : Setup(record).targetTimes[3 * row + i];
      }
    }
  }
  if (presetRun == 0) {
    // The results block starts with the record to beat, and KeepCourseRecord replaces it if the
    // player is faster. A run that does not beat it leaves these values standing.
    RaceModeGlobals& g = Results();
    g.recordTotal = int32_t(s.targetTotalTime);
    g.recordBestLap = int32_t(s.targetBestLap);
    for (int32_t row = 0; row < 3; ++row) {
      for (int32_t i = 0; i < 3; ++i) g.recordSplits[3 * row + i] = int32_t(b.recordSplits[row][i]);
    }
  }
}

int32_t StepRaceModeD(uint32_t mode) {
  // A paused frame returns before anything is counted, so clocks, scheduled frames and the live
  // session all stand still.
  if (GamePaused()) return 0;
  UpdateLiveSession(LiveSessionObject());
  RaceModeD& m = RaceModeDAt(mode);
  if (m.base.stepState == 1) m.base.stepState = 2;
  int32_t r = 0;
  const int32_t phase = m.phase;
  // The range check guards the table lookup below, and the phases themselves read the race state
  // and car 1 without testing them.
  if (CurrentRaceState() != 0 && m.car1 != 0 && phase >= 0 && phase < kRaceDPhaseCount) {
    r = CallGuest<int32_t>(Load<uint32_t>(kRaceDPhaseTable + 4 * uint32_t(phase)), mode);
  }
  m.base.frame = m.base.frame + 1;
  // The end frame, or the first frame after it in which no statistics write
  // is pending: a write still pending at the end frame does not hold the
  // race until a button is pressed.
  if (m.stopFrame >= 0 && m.base.frame >= m.stopFrame && m.statsPending == 0) r = 1;
  // The frame was counted just above, so a value of 1 matches in the first step, and -1 does not
  // match at all.
  if (m.base.frame == m.base.musicFrame) m.base.musicWord = m.base.musicChangeAllowed = 1;
  if (m.base.frame == m.base.overlayRequestFrame) m.base.overlayRequest = 1;
  // Car 2 leaves at the frame its HUD slot object names.
  if (TwoPlayers(m) && m.slotActive[1] != 0 && float(m.base.frame) == float(m.withdrawFrame) && m.car2 != 0) {
    // Clearing the flag makes the withdrawal happen once and also stops car 2's slot list from
    // being built.
    m.slotActive[1] = 0;
    CarAt(m.car2).courseSolveHold = 1;
    CarAt(m.car2).active = 0;
  }
  if (r != 0) LogRaceOver(m.base.frame);
  return r;
}

// Brings player 1's record up to date with the car without advancing a clock or running a phase.
int32_t RefreshRaceModeDRecord(uint32_t mode) {
  const RaceModeD& m = RaceModeDAt(mode);
  if (CurrentRaceState() == 0 || m.car1 == 0) return 0;
  Record().requestedMode = int32_t(Player(m).startMode);
  CopyCarHudValues(mode, 0);
  return 0;
}

void BuildRaceModeDSlotLists(uint32_t mode) {
  const RaceModeD& m = RaceModeDAt(mode);
  if (CurrentRaceState() != 0 && TwoPlayers(m) && m.car2 != 0) {
    // Car 2's hold is lifted once the countdown is over, and only if the set-up record's word800
    // asks for it.
    if (State().setupWords[2] != 0 && m.slotActive[1] != 0 && m.phase >= 1) CarAt(m.car2).courseSolveHold = 0;
    // Repeated on every call, so that a withdrawn car stays inactive if something else has
    // switched it on.
    if (m.base.presetRun == 0 && m.slotActive[1] == 0) CarAt(m.car2).active = 0;
  }
  if (m.slotActive[0] != 0 && m.base.hudSlots[0] != 0) BuildSlotListForMode(m.base.hudSlots[0]);
  if (m.slotActive[1] != 0 && m.base.hudSlots[1] != 0) BuildSlotListForMode(m.base.hudSlots[1]);
}

void FinishRaceModeD(uint32_t mode) {
  RaceModeD& m = RaceModeDAt(mode);
  const uint32_t list = ListOfD(mode);
  const bool free = m.base.presetRun == 0;
  // The ranking is brought up to date before its entries are cleared on the next line; the other
  // way round there would be nothing left to update.
  if (free) UpdateRanking(list);
  ClearRankingEntries(list);
  for (int32_t k = 0; k < 2; ++k) {
    if (m.base.hudSlots[k] != 0) ForwardSlotStoreUpdate(m.base.hudSlots[k]);
  }
  StopPadVibrationSide(m.base.hudSlots[0], 0);
  StopPadVibrationSide(m.base.hudSlots[1], 1);
  // A run that stopped without a finish has no end frame yet and takes the current one.
  if (free && m.base.endFrame < 0) m.base.endFrame = int32_t(m.base.frame);
  if (!free || CurrentRaceState() == 0) return;
  RaceModeGlobals& g = Results();
  g.raceProgress = int32_t(State().raceProgress);
  g.localPlace = 0;
  WriteLapResults();
  // The total exists only when all three laps have a time. Laps of 180000, 175000 and 185020 give
  // 540020; with one lap missing the result is -1.
  const bool all = g.timeWords[0] >= 0 && g.timeWords[1] >= 0 && g.timeWords[2] >= 0;
  g.resultTimes[0] = all ? g.timeWords[0] + g.timeWords[1] + g.timeWords[2] : -1;
}

int32_t RaceDCountdownPhase(uint32_t mode) {
  RaceModeD& m = RaceModeDAt(mode);
  RaceState& s = State();
  CopyCarHudValues(mode, 0);
  // The clock moves first, so the frame in which it reaches 0 already starts the race.
  s.raceClock = s.raceClock + kFrame;
  if (s.raceClock >= 0) {
    m.phase = kRaceDApproach;
    SetProgress(kDProgressStarted);
    Player(m).startMode = kModeRacing;
    if (TwoPlayers(m) && m.car2 != 0) CarAt(m.car2).startMode = kModeRacing;
    if (m.base.presetRun == 0 || CourseOrderByte()) m.base.musicFrame = m.base.frame + kMusicDelay;
    m.base.startMark = 1;
    LogRaceStart(TwoPlayers(m) ? 2 : 1, s.laps);
  }
  // Tells a preset run that the lead-in is over and the countdown proper, from -9000 on, has
  // begun.
  if (s.raceClock >= s.countdownStart && m.base.presetRun != 0) m.base.presetClockPassed = 1;
  // Copied last so that the record shows the switch to racing in the same frame.
  Record().requestedMode = int32_t(Player(m).startMode);
  return 0;
}

// Shared by the approach phase and its wait. The crossing is tested on the clocks as they stood at
// the start of the frame, so callers advance them afterwards.
void UpdateRaceDApproach(uint32_t mode) {
  RaceModeD& m = RaceModeDAt(mode);
  RaceState& s = State();
  PlayerHudRecord& rec = Record();
  CopyCarHudValues(mode, 0);
  StepRaceProgress(ListOfD(mode));
  const int32_t r = Crossing(m.car1, kRaceModeZero, rec.lapClock);
  const int32_t laps = Player(m).tracker.laps;
  // A negative lap count is not accepted as a start of lap 1, even when the line was crossed.
  m.lapEvent = Crossed(r) && laps >= 0 ? kLapEventLap : kLapEventNone;
  if (m.lapEvent == kLapEventLap) {
    // The lap clock is not reset here, so the first lap includes the run from the start to the
    // line.
    rec.laps = laps;
    m.phase = kRaceDTimedLaps;
    SetProgress(kDProgressLineCrossed);
    LogRaceLineCrossed(0, s.raceClock + r, s.laps);
  }
  RankPlayer(mode);
  TimeListedCars(false);
  CountTimeLeft(m);
}

int32_t RaceDApproachPhase(uint32_t mode) {
  RaceModeD& m = RaceModeDAt(mode);
  RaceState& s = State();
  // Set every frame before the time check, because TimeUp clears it again when the time is over.
  if (m.base.presetRun == 0) m.base.openRace = 1;
  UpdateRaceDApproach(mode);
  if (s.timeLeft <= 0) TimeUp(m, kRaceDApproachWait);
  Record().requestedMode = int32_t(Player(m).startMode);
  s.raceClock = s.raceClock + kFrame;
  Record().raceTime = Record().raceTime + kFrame;
  Record().lapClock = Record().lapClock + kFrame;
  return 0;
}

int32_t RaceDApproachWaitPhase(uint32_t mode) {
  UpdateRaceDApproach(mode);
  return StepWaitD(mode);
}

// Shared by the timed laps and their wait. The order matters: the line test updates the lap count,
// the timing stores the lap, and the best-lap and record checks read what was stored.
void UpdateRaceDTimedLaps(uint32_t mode) {
  RaceModeD& m = RaceModeDAt(mode);
  const RaceStateBuffer& b = Buffer();
  PlayerHudRecord& rec = Record();
  CopyCarHudValues(mode, 0);
  StepRaceProgress(ListOfD(mode));
  int32_t r = 0;
  m.lapEvent = PlayerLineTest(m.car1, r);
  // Read before either branch below runs, since both move the indexes on.
  const int32_t split = b.splitIndex[0];
  const int32_t lap = b.lapRow[0];
  if (m.lapEvent == kLapEventLast) {
    FinishRun(mode, r, lap, split);
  } else {
    TimePlayerSplitOrLap(m.car1, m.lapEvent, r, rec.raceTime);
  }
  KeepPlayerBestLap(m.lapEvent, RecordsAllowed());
  if (m.lapEvent == kLapEventLast && m.base.presetRun == 0) {
    // Kept from before the update: KeepCourseRecord overwrites the target, and the log needs the
    // old value to show it and to tell whether it was replaced.
    const int32_t record = State().targetTotalTime;
    if (RecordsAllowed()) KeepCourseRecord();
    LogCourseRecord(rec.raceTime, record, State().targetTotalTime != record, RecordsAllowed());
    const int32_t flags = CarOf(m.car1).eventFlags;
    // Bit 2 gives the award, while bits 0 and 1 are passed on to the results one by one. Flags of
    // 5 give the award and local bits 1 and 0.
    if (flags & 4) {
      ToggleEntryFlag(AwardEntryTable, 0);
      Store<int32_t>(RaceAwardProgress() + kRaceCarFlagWord, 1);
    }
    Results().localCarBits[0] = uint8_t(flags & 1);
    Results().localCarBits[1] = uint8_t((flags >> 1) & 1);
  }
  RankPlayer(mode);
  TimeListedCars(true);
  CountTimeLeft(m);
}

int32_t RaceDTimedLapsPhase(uint32_t mode) {
  RaceModeD& m = RaceModeDAt(mode);
  RaceState& s = State();
  if (m.base.presetRun == 0) m.base.openRace = 1;
  UpdateRaceDTimedLaps(mode);
  // A finish in the frame in which the time runs out still counts, because FinishRun has already
  // chosen the result phase.
  if (s.timeLeft <= 0 && m.lapEvent != kLapEventLast) TimeUp(m, kRaceDTimedLapsWait);
  Record().requestedMode = int32_t(Player(m).startMode);
  s.raceClock = s.raceClock + kFrame;
  SampleEvent(m);
  return 0;
}

// The player can still complete laps, and even finish, during the wait; StepWaitD leaves the
// result phase alone in that case.
int32_t RaceDTimedLapsWaitPhase(uint32_t mode) {
  UpdateRaceDTimedLaps(mode);
  return StepWaitD(mode);
}

int32_t RaceDResultPhase(uint32_t mode) {
  RaceModeD& m = RaceModeDAt(mode);
  RaceState& s = State();
  GuestStackFrame frame;
  // The record lives on this call's stack frame and is reset every frame. It is only filled in the
  // frame that starts the write, and FillRaceStatsRecord keeps a lasting copy in the results
  // block.
  const uint32_t record = frame.Allocate(kStatsWriteParamsSize);
  ResetLiveSession(record);
  StepRaceProgressAfterFinish(ListOfD(mode));
  Record().requestedMode = int32_t(Player(m).startMode);
  CopyCarHudValues(mode, 0);
  s.raceClock = s.raceClock + kFrame;
  // Clears the finish event so that it is not seen again in later frames.
  m.lapEvent = kLapEventNone;
  if (m.base.presetRun == 0) {
    ScheduleEnd(m);
    WriteStatistics(mode, record);
  }
  // The skip button of controller record 0 ends the race early, but not while a statistics write
  // is pending. A preset run writes no statistics, so the button works there at once.
  if ((Load<uint8_t>(ControllerRecordAddress(0) + kButtonWord) & kSkipButton) == 0) return 0;
  return m.statsPending == 0 ? 1 : 0;
}

int32_t RaceDFinishedPhase(uint32_t mode) {
  (void)mode;
  // Nothing advances here; the race ends when StepRaceModeD reaches the stop frame, which the wait
  // set for a free run and set-up for a preset run.
  return 0;
}

// Expects a record that was just reset, since words of laps without a time are left untouched.
// Each lap has a pair of words, its time at 20 + 8 * lap and its samples 4 bytes later, so lap 1
// uses 28 and 32.
void FillRaceStatsRecord(uint32_t mode, uint32_t record) {
  const RaceModeD& m = RaceModeDAt(mode);
  const RaceState& s = State();
  const int32_t n = SplitCount();
  // The lap times from the lap-end column of player 1's split table (two or
  // three splits a lap). A lap not completed (its end -1, so in a run of
  // fewer than three laps) and the laps after it keep 0, rather than a
  // negative difference.
  if (n == 2 || n == 3) {
    const int32_t end = n - 1;
    const RaceStateBuffer& b = Buffer();
    int32_t previous = 0;
    for (uint32_t lap = 0; lap < 3; ++lap) {
      const int32_t at = b.splitTables[0][lap][end];
      if (at < 0) break;
      Store<int32_t>(record + 20 + 8 * lap, at - previous);
      previous = at;
    }
  }
  for (uint32_t lap = 0; lap < 3; ++lap) {
    int32_t packed = 0;
    // Two bits a sample: a value outside 0..3 is held to that range so that
    // it cannot spill into its neighbour's bits.
    for (int32_t k = 0; k < 5; ++k) {
      const int32_t sample = std::clamp(int32_t(m.samples[lap][k]), 0, kSampleMaximum);
      // The first sample takes the lowest bits, and only the first five of a lap are packed.
      // Samples 1, 2, 0, 3, 0 give 1 + 8 + 0 + 192 + 0 = 201.
      packed += int32_t(uint32_t(sample) << (2 * k));
    }
    Store<int32_t>(record + 24 + 8 * lap, packed);
  }
  const int32_t entry = Load<int32_t>(mode + offsetof(RaceMode, settings) + kSettingsStatsEntry);
  Store<int32_t>(record + 12, entry);
  Store<uint32_t>(record + 8, Load<uint32_t>(CurrentRaceState() + offsetof(RaceState, players) + kEntryStatsWord));
  Store<uint32_t>(record + 0, IndexStatsColumn(entry, Load<uint32_t>(CurrentRaceState() + offsetof(RaceState, players) +
                                                                     kEntryStatsTable)));
  Store<uint8_t>(record + 16, 0);
  Store<int32_t>(record + 4, MapOnlineCodeToIndex(OnlineCodeWord()));
  // Comes last so that the copy in the results block holds every word written above.
  std::memcpy(Results().statsRecord, GuestToHost(record), kStatsWriteParamsSize);
  (void)s;
}

// Writing and registering work from the same two arrays, so a routine added to an array reaches
// both the tables and the function builder.
void WriteRaceModeDTables() {
  WriteClassTable(kRaceModeDClassTable, kRaceDClassSlots);
  WriteClassTable(kRaceDPhaseTable, kRaceDPhaseSlots);
}

void RegisterRaceModeDRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kRaceDClassSlots);
  RegisterClassTable(builder, kRaceDPhaseSlots);
}

}  // namespace game
