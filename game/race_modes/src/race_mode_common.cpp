/*
 * Holds the set-up, lap timing and result steps that the race-mode classes call from their own
 * phases. Set-up copies the record's header and settings first, because the split tables are then
 * filled from the race state's copy. During the race a class runs the line test, then the split or
 * lap timing, then the best-lap check, each relying on words the step before it stored in player
 * 1's record. At the end the split table is turned into lap times, speeds and, when beaten, the
 * course record. Times are race-clock counts, and -1 in a split table means not timed.
 */
#include "race_mode_common.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/audio_control/game_audio.h"
#include "game/audio_control/voice_system.h"
#include "game/cameras/camera_set.h"
#include "game/course/path_object.h"
#include "game/controllers/controller_record.h"
#include "game/game_flow/game_state.h"
#include "game/hud/input_recorder.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/race/race_controller.h"
#include "game/race/race_manager.h"
#include "game/race_modes/line_crossing.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_mode_classes.h"

namespace game::race_mode_common {

namespace {

// The HUD slot object's copy of its pad's vibration setting; the controller
// record's pad index byte, vibration settings and channel.
constexpr uint32_t kSlotVibrationWord = offsetof(HudSlotObject, vibrationWord);
constexpr uint32_t kSlotController = offsetof(HudSlotObject, controller);
constexpr uint32_t kRecordPadIndex = 9;
constexpr uint32_t kRecordVibrationSettings = 140;
constexpr uint32_t kRecordChannel = 4;

}  // namespace

// The value lives in two places, the race state and the separate progress word, and both are
// written here so that they agree.
void SetProgress(int32_t progress) {
  State().raceProgress = progress;
  Store<int32_t>(RaceProgressWord(), progress);
}

bool CourseOrderByte() { return GuestRef<GameStateObject>(kGameStateObjectAddress)->useCourseOrder != 0; }

bool GamePaused() {
  // With no game object there is nothing to pause, so the answer is false rather than a read
  // through address 0.
  const uint32_t game = Load<uint32_t>(kGameObjectPointer);
  if (game == 0) return false;
  const GameObject& g = *GuestRef<GameObject>(game);
  return g.pauseFlagA != 0 || g.pauseFlagB != 0;
}

// The stored count is the raw one from the race settings and may be negative or larger than the
// table, so code that indexes columns should use this clamped value.
int32_t SplitCount() {
  const int32_t n = Buffer().splitCount;
  return n < 0 ? 0 : (n > kSplitTableSplits ? kSplitTableSplits : n);
}

int32_t Crossing(uint32_t car, uint32_t line, int32_t time) {
  // The remainder of the clock within one millisecond, which keeps offsets on the same grid as the
  // clock. With a grid of 3, time 100 gives 100 - 3 * 33 = 1. A negative time gives 0 or a
  // negative remainder.
  const int32_t phase = time - kRaceClockGrid * (time / kRaceClockGrid);
  return LineCrossingOffset(car + uint32_t(offsetof(RaceCar, tracker)), line, kFrame, kRaceClockGrid, phase);
}

uint32_t SplitLine(int32_t i) {
  // An index outside the table falls back to split 0 so that the address stays inside the buffer.
  // Callers must check the index themselves before they use the crossing.
  if (i < 0 || i >= kSplitTableSplits) i = 0;
  return State().buffer + uint32_t(offsetof(RaceStateBuffer, splitDistances)) + 4 * uint32_t(i);
}

bool EndTestPasses(const RaceMode& m) {
  // While endFrame is still -1 the second test first passes at frame 480. After a finish at frame
  // 5000 that set endFrame to 5120, it first passes at frame 5601.
  return StreamTablesReady(StreamTables()) == 1 || m.frame > m.endFrame + kEndTestFrames;
}

void CopyRaceHeader(RaceMode& m, uint32_t record) {
  // The header and the settings block that follows it, in one copy.
  static_assert(offsetof(RaceMode, settings) == offsetof(RaceMode, header) + kRaceHeaderSize);
  static_assert(offsetof(RaceState, settings) == offsetof(RaceState, header) + kRaceHeaderSize);
  uint8_t* const header = reinterpret_cast<uint8_t*>(&m) + offsetof(RaceMode, header);
  std::memcpy(header, GuestToHost(record), kRaceHeaderSize + kRaceSettingsSize);
  // The mode keeps its copy even when there is no race state; the second copy is taken from the
  // mode, so the two start out equal.
  if (CurrentRaceState() != 0) {
    std::memcpy(reinterpret_cast<uint8_t*>(&State()) + offsetof(RaceState, header), header,
                kRaceHeaderSize + kRaceSettingsSize);
  }
}

void SetUpBaseWords(RaceMode& m, be<int32_t>& stopFrame, uint32_t record) {
  const int32_t presetRun = int32_t(Setup(record).presentation);
  m.seed = Word(record, offsetof(RaceModeSetupRecord, seed));
  m.frame = 0;
  m.presetRun = presetRun;
  m.overlayRequest = 0;
  if (presetRun == 0) {
    // The frame count starts at 0 and only rises, so -1 is a frame that is not reached and serves
    // as "not scheduled".
    stopFrame = m.endFrame = m.overlayRequestFrame = -1;
  } else {
    // A preset run knows its end from the start: a presetLength of 1800 stops at frame 1800 and
    // raises the overlay request at 1740.
    stopFrame = m.endFrame = int32_t(Setup(record).presetLength);
    m.overlayRequestFrame = int32_t(Setup(record).presetLength) - kRequestDelay;
  }
  m.openRace = m.musicWord = m.musicChangeAllowed = 0;
  // Frame 1 is the first value a step compares after counting, so the music change comes with the
  // first step. Other runs hold -1 until a phase schedules it.
  m.musicFrame = presetRun != 0 && int32_t(Setup(record).menuSwitch) == 0 && !CourseOrderByte() ? 1 : -1;
  m.stepState = m.startMark = m.musicPaused = m.presetClockPassed = 0;
  m.musicTrack = int32_t(Setup(record).musicTrack);
}

void SetUpRaceStateWords(uint32_t record, int32_t cars) {
  RaceState& s = State();
  s.presetRun = int32_t(Setup(record).presentation);
  s.hudSetupWords[6] = int32_t(Setup(record).menuSwitch);
  s.targetTotalTime = int32_t(Setup(record).bestTimeA);
  s.timeLeft = kNoRaceTime;
  s.laps = Word(record, offsetof(RaceModeSetupRecord, laps));
  s.countdownStart = kCountdown;
  // The lead-in is added in front of the countdown. With 60 lead-in frames of 50 counts the clock
  // starts at -9000 - 3000 = -12000 and reaches 0 after 240 frames.
  s.raceClock = kCountdown - kFrame * int32_t(Setup(record).leadInFrames);
  s.carCount = cars;
  s.hudSetupWords[0] = int32_t(Setup(record).viewConfiguration);
  s.hudSetupWords[7] = int32_t(Setup(record).courseWord);
}

// Needs the settings already copied into the race state and the state's buffer address set. Only
// the columns in use are set to -1; with two splits the third column keeps what it held.
void SetUpSplitTables(int32_t players) {
  RaceStateBuffer& b = Buffer();
  for (int32_t p = 0; p < players; ++p) {
    b.splitIndex[p] = 0;
    b.lapRow[p] = 0;
  }
  const uint32_t settings = CurrentRaceState() + uint32_t(offsetof(RaceState, settings));
  const int32_t n = Load<int32_t>(settings + kSettingsSplitCount);
  // Stored unclamped on purpose of the readers: SplitCount clamps it, while WriteLapResults tests
  // the raw value for exactly 2 or 3.
  b.splitCount = n;
  // Three split positions fit before the count word.
  for (int32_t i = 0; i < n && i < kSplitTableSplits; ++i) {
    b.splitDistances[i] = float(Load<int32_t>(settings + kSettingsSplitDistances + 4 * uint32_t(i)));
    for (int32_t l = 0; l < kSplitTableLaps; ++l) {
      for (int32_t p = 0; p < players; ++p) b.splitTables[p][l][i] = -1;
    }
  }
}

void SetUpManagerWords(uint32_t manager) {
  RaceState& s = State();
  // Without a car manager the words become 0, so no old table address or car count stays behind.
  const RaceManager* m = manager != 0 ? &ManagerAt(manager) : nullptr;
  s.managerWord780 = m != nullptr ? int32_t(m->startOrderTable) : 0;
  s.managerWord776 = m != nullptr ? int32_t(m->carTable) : 0;
  s.carCountB = m != nullptr ? int32_t(m->playerCount) + int32_t(m->opponentCount) : 0;
  SetProgress(0);
}

void SetUpHudSlotObject(uint32_t object, int32_t presetRun, uint32_t value) {
  if (object == 0) return;
  if (presetRun != 0) {
    ResetSlotsForMode(object, kRecorderPlaying, value);
    Store<uint32_t>(object + kSlotVibrationWord, 0);
    return;
  }
  ResetSlotsForMode(object, kRecorderRecording, value);
  KeepPadVibrationSetting(object);
}

void KeepPadVibrationSetting(uint32_t object) {
  if (object == 0) return;
  const uint32_t pad = Load<uint32_t>(object + kSlotController);
  // The index byte is signed and picks one word of the settings array: index 2 reads the pad
  // record at 140 + 8 = 148.
  const int32_t index = pad != 0 ? int32_t(Load<int8_t>(pad + kRecordPadIndex)) : 0;
  Store<uint32_t>(object + kSlotVibrationWord,
                  pad != 0 ? Load<uint32_t>(pad + kRecordVibrationSettings + 4 * uint32_t(index)) : 0);
}

void StopPadVibrationSide(uint32_t object, int32_t side) {
  if (object == 0) return;
  const uint32_t pad = Load<uint32_t>(object + kSlotController);
  // A stored setting of 0 covers both a player who has vibration off and an object that plays
  // back, so neither has its motors touched.
  if (pad == 0 || Load<uint32_t>(object + kSlotVibrationWord) == 0) return;
  ClampFloatToLimits(pad + kRecordChannel, side, Load<float>(kRaceModeZero));
}

void StopSlotVibration(uint32_t object) {
  StopPadVibrationSide(object, 0);
  StopPadVibrationSide(object, 1);
}

void StorePlayerSplit(int32_t lap, int32_t column, int32_t time) {
  // The lap row rises with each completed lap and has no upper limit of its own, so laps beyond
  // the table's rows are dropped here instead of overwriting other data.
  if (lap < 0 || lap >= kSplitTableLaps || column < 0 || column >= kSplitTableSplits) return;
  Buffer().splitTables[0][lap][column] = time;
}

int32_t PlayerLineTest(uint32_t car, int32_t& r) {
  PlayerHudRecord& rec = Record();
  r = Crossing(car, kRaceModeZero, rec.lapClock);
  const int32_t laps = CarAt(car).tracker.laps;
  // The lap count must also have risen above the recorded one, so crossing the line again after
  // rolling back over it is not a second lap. The next line stores the new count, which means a
  // second call in the same frame would report no event.
  if (!Crossed(r) || laps <= rec.laps) return kLapEventNone;
  rec.laps = laps;
  // A count that jumps past the race's laps still ends the race.
  return laps >= State().laps ? kLapEventLast : kLapEventLap;
}

void TimePlayerSplitOrLap(uint32_t car, int32_t event, int32_t r, int32_t base) {
  RaceStateBuffer& b = Buffer();
  PlayerHudRecord& rec = Record();
  const int32_t split = b.splitIndex[0];
  const int32_t lap = b.lapRow[0];
  if (event == kLapEventNone) {
    const int32_t u = Crossing(car, SplitLine(split), rec.raceTime);
    // The last column is excluded because it belongs to the lap end, which the start-line test
    // times. With three splits, columns 0 and 1 are filled here and column 2 on the lap event.
    if (Crossed(u) && CarAt(car).tracker.laps == lap && split != SplitCount() - 1 && split < kSplitTableSplits) {
      StorePlayerSplit(lap, split, base + u);
      b.splitIndex[0] = split + 1;
    }
    rec.lapClock = rec.lapClock + kFrame;
    rec.raceTime = rec.raceTime + kFrame;
    return;
  }
  rec.lastLap = rec.lapClock + r;
  // The part of the frame after the line opens the next lap, so no time is lost. With lapClock
  // 180000 and r 20 the lap took 180020 and the next clock starts at 30, together the 180050 a
  // full frame would have given.
  rec.lapClock = kFrame - r;
  // Three lap-time slots.
  if (lap >= 0 && lap < 3) rec.lapTimes[lap] = int32_t(rec.lastLap);
  StorePlayerSplit(lap, split, base + r);
  b.splitIndex[0] = 0;
  b.lapRow[0] = lap + 1;
  rec.raceTime = rec.raceTime + kFrame;
  LogRaceLap(0, rec.laps, State().laps, rec.lastLap);
}

void KeepPlayerBestLap(int32_t event, bool allowed) {
  PlayerHudRecord& rec = Record();
  // Needs lastLap from this frame's timing. An equal lap does not replace the best.
  if (event != kLapEventNone && rec.lastLap < rec.bestLap && allowed) {
    rec.bestLap = int32_t(rec.lastLap);
    // The count has already risen for the completed lap, so the stored number counts from 0:
    // finishing the first lap gives 1 - 1 = 0.
    rec.bestLapNumber = rec.laps - 1;
  }
}

void KeepCourseRecord() {
  RaceState& s = State();
  const PlayerHudRecord& rec = s.players[0];
  // Equal times keep the old record. The player's total must already include the offset of the
  // final crossing, or the comparison would use the time at the start of the frame.
  if (rec.raceTime >= s.targetTotalTime) return;
  RaceModeGlobals& g = Results();
  g.recordTotal = int32_t(rec.raceTime);
  g.recordBestLap = std::min({int32_t(rec.lapTimes[0]), int32_t(rec.lapTimes[1]), int32_t(rec.lapTimes[2])});
  const int32_t n = SplitCount();
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t i = 0; i < n; ++i) g.recordSplits[3 * row + i] = int32_t(Buffer().splitTables[0][row][i]);
  }
  s.targetTotalTime = int32_t(g.recordTotal);
}

void WriteLapResults(bool online) {
  RaceModeGlobals& g = Results();
  const RaceStateBuffer& b = Buffer();
  constexpr int32_t kLapTimeWords = int32_t(sizeof(RaceModeGlobals::timeWords) / sizeof(RaceModeGlobals::timeWords[0]));
  for (auto& t : g.timeWords) t = -1;
  // Lap times with two or three split points a lap (the count as the race
  // settings gave it: any other count takes none).
  const int32_t n = b.splitCount;
  if (n == 2 || n == 3) {
    const int32_t end = n - 1;
    for (int32_t lap = 0; lap < kLapTimeWords; ++lap) {
      bool passed = true;
      for (int32_t i = 0; i <= end; ++i) passed = passed && b.splitTables[0][lap][i] >= 0;
      // The first lap with an untimed column ends the loop, and that lap and those after it keep
      // the -1 set above.
      if (!passed) break;
      // The table holds running totals, so a lap is the difference of two lap ends: ends of 180000
      // and 355000 give laps of 180000 and 175000.
      g.timeWords[lap] = b.splitTables[0][lap][end] - (lap > 0 ? int32_t(b.splitTables[0][lap - 1][end]) : 0);
    }
  }
  // A speed for each lap of the race from its lap-time word; a lap after
  // the third has no time word (K0), and the block holds 16 speeds. In an
  // online race the words after the third speed are the places' player
  // slots, so only the three laps that can have a time get a speed there.
  const float zero = Load<float>(kRaceModeZero);
  const float length = float(int32_t(CoursePath->loopCount));
  const uint32_t hud = Load<uint32_t>(RaceStateHudPointer());
  const int32_t laps = hud != 0 ? int32_t(RaceStateAt(hud).laps) : 0;
  constexpr int32_t kOnlineSpeeds = int32_t(offsetof(RaceModeGlobals, values.online.slots) -
                                            offsetof(RaceModeGlobals, values.speedValues)) / 4;
  static_assert(kOnlineSpeeds == kLapTimeWords);
  const int32_t room = online ? kOnlineSpeeds : int32_t(std::size(g.values.speedValues));
  const int32_t speeds = std::min(laps, room);
  // Entries past the last lap are not written and keep their previous contents.
  for (int32_t i = 0; i < speeds; ++i) {
    const int32_t t = i < kLapTimeWords ? int32_t(g.timeWords[i]) : 0;
    g.values.speedValues[i] = t <= 0 ? zero : LapSpeedValue(t, 1, length);
  }
  // The word is inverted: the flag bit set gives 0, clear gives 1.
  g.viewOptionWord = (Load<uint32_t>(kViewOptionFlags) & kViewZeroBit) != 0 ? 0 : 1;
}

}  // namespace game::race_mode_common
