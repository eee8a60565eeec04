// What the race-mode classes share: the set-up record's words, the race
// progress, line crossings on the race clock, the end rule of a free run and
// the HUD slot objects' set-up and pads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/car_dynamics/race_car.h"
#include "game/race/race_controller.h"
#include "game/race_modes/race_mode.h"
#include "game/race_modes/race_state.h"

namespace game::race_mode_common {

// The set-up record a class set-up built for the race mode.
inline const RaceModeSetupRecord& Setup(uint32_t record) { return *GuestRef<RaceModeSetupRecord>(record); }

inline constexpr int32_t kFrame = kRaceClockStep;
inline constexpr int32_t kCountdown = -9000;       // the last three seconds
inline constexpr int32_t kWaitFrames = 120;        // the wait after a time-up
inline constexpr int32_t kEndDelay = 120;          // end frame after the decision
inline constexpr int32_t kRequestDelay = 60;       // one-shot request after it
inline constexpr int32_t kMusicDelay = 120;        // music change after the start
inline constexpr int32_t kEndTestFrames = 480;     // the end rule without the streams
// The button (bit of controller record word +20) that skips the end of a
// race.
inline constexpr uint32_t kSkipButton = 8;
inline constexpr uint32_t kButtonWord = 20;

// The requested-mode words of a car.
inline constexpr int32_t kModeRacing = 0;
inline constexpr int32_t kModeFinished = 1;
inline constexpr int32_t kModeHeld = 2;
inline constexpr int32_t kModeOutOfTime = 3;

inline RaceState& State() { return RaceStateAt(CurrentRaceState()); }
inline RaceStateBuffer& Buffer() { return RaceStateBufferAt(State().buffer); }
inline int32_t Word(uint32_t record, uint32_t offset) { return Load<int32_t>(record + offset); }
// Player 1's record in the race state.
inline PlayerHudRecord& Record() { return State().players[0]; }

// The race cars the classes read and write.
inline RaceCar& CarOf(uint32_t car) { return *GuestRef<RaceCar>(car); }

// RaceState +784 and its copy RaceProgressWord.
void SetProgress(int32_t progress);
// The game state's course-order byte (+0xDB534).
bool CourseOrderByte();
// Either pause byte of the game object.
bool GamePaused();
// The split count N within the three columns of a row.
int32_t SplitCount();

// The crossing of the course position at `line` (a float's address) by the
// car in the frame just simulated, on the grid of `time`'s milliseconds:
// -2 or more when crossed forwards.
int32_t Crossing(uint32_t car, uint32_t line, int32_t time);
inline bool Crossed(int32_t offset) { return offset > -kRaceClockGrid; }
// The address of split i's course position in the race state's buffer.
uint32_t SplitLine(int32_t i);

// A free run's end may be scheduled when the stream tables are ready or
// eight seconds have passed since the reference frame.
bool EndTestPasses(const RaceMode& m);

// The copy of the set-up record's race header and settings into the mode
// and into the race state.
void CopyRaceHeader(RaceMode& m, uint32_t record);
// The base words every class set-up gives the same values: seed, frame 0,
// F, the end frame (`stopFrame`), the end reference and the one-shot request
// (a preset run's length, 60 frames before it; else -1), the music words,
// the step state and signals, the music track.
void SetUpBaseWords(RaceMode& m, be<int32_t>& stopFrame, uint32_t record);
// The race state's words every class set-up gives: F, the record total, the
// time left (an hour), the laps, the countdown and the race clock (the
// countdown less the lead-in), the car count and the copied record words.
void SetUpRaceStateWords(uint32_t record, int32_t cars);
// The split positions and count from the race settings, the split and lap
// indexes of `players` players and their split tables' used columns -1.
void SetUpSplitTables(int32_t players);
// The car manager's words in the race state and race progress 0.
void SetUpManagerWords(uint32_t manager);

// The HUD slot object of a player: a free run records (mode 0) and keeps its
// pad's vibration setting, a preset run plays back (mode 1) with vibration
// off. Nothing without an object.
void SetUpHudSlotObject(uint32_t object, int32_t presetRun, uint32_t value);
// The object's copy of its pad's vibration setting (0 without a pad).
void KeepPadVibrationSetting(uint32_t object);
// Both motors of the object's pad to K0, where the player allowed vibration;
// or one motor side.
void StopSlotVibration(uint32_t object);
void StopPadVibrationSide(uint32_t object, int32_t side);

// Player 1's split table word (lap row, column); rows and columns outside
// the table are not written.
void StorePlayerSplit(int32_t lap, int32_t column, int32_t time);
// Player 1's timed laps (classes B and D). The line test: the lap event
// (kLapEventLast when the car's lap count reaches the race's laps) and the
// crossing offset `r`.
int32_t PlayerLineTest(uint32_t car, int32_t& r);
// Lap events 0 and 1: a split of the lap passed (stored at `base` plus its
// offset; `base` the clock the class times splits on) or a lap completed (its
// time, the next lap's start, the lap's end at `base` + r); the lap and
// total clocks run on.
void TimePlayerSplitOrLap(uint32_t car, int32_t event, int32_t r, int32_t base);
// A completed lap faster than the best (when `allowed`) is the new best.
void KeepPlayerBestLap(int32_t event, bool allowed);

// A finished run's course record into the results block (total, the least
// of the three lap slots, the first N words of the player's first three
// split rows) and the race state's record total.
void KeepCourseRecord();
// The results block's lap times of player 1 (from the lap-end column of its
// split table, with two or three splits a lap; -1 otherwise), a speed for
// each lap of the race up to the block's 16 (K0 for a lap without a time,
// and for every lap after the third, which has no time word) and the
// view-option word. An online race keeps the three speeds that lie before
// the places' player slots.
void WriteLapResults(bool online = false);

}  // namespace game::race_mode_common
