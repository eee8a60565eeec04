// The race-mode classes A to D that the race controller's class set-ups
// make, and their set-ups from a RaceDescription.
#pragma once

#include <cstdint>
#include <string>

#include "game/race_modes/race_mode_a.h"
#include "game/race_modes/race_mode_b.h"
#include "game/race_modes/race_mode_c.h"
#include "game/race_modes/race_mode_d.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// Sizes of the race-mode objects of the controller classes.
inline constexpr uint32_t kRaceModeSizeA = 924;
inline constexpr uint32_t kRaceModeSizeB = 1676;
inline constexpr uint32_t kRaceModeSizeC = 1700;
inline constexpr uint32_t kRaceModeSizeD = 1848;

// A race-clock time (3,000 counts a second) as the race's texts show it:
// minutes, seconds and milliseconds ("1:02.345").
std::string RaceTimeText(int32_t counts);
// The race's log lines: the start, the first crossing of the start line,
// a completed lap (its time), a player's
// finish (the race time) and the end of the race.
void LogRaceStart(int32_t players, int32_t laps);
void LogRaceLineCrossed(int32_t player, int32_t time, int32_t laps);
void LogRaceLap(int32_t player, int32_t lap, int32_t laps, int32_t time);
void LogRaceFinish(int32_t player, int32_t laps, int32_t time);
void LogRaceOver(int32_t frame);
// A timed run's total against the course record: replaced or kept, and why
// it was not a record (a slower or equal total, or records disabled).
void LogCourseRecord(int32_t total, int32_t record, bool replaced, bool allowed);
// The classes' class and phase tables (image data).
void WriteRaceModeClassTables();
// The routines of that class table, for the function table.
void RegisterRaceModeClassRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
