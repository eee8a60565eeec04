// The race-mode classes A to D that the race controller's class set-ups
// make, and their set-ups from a RaceDescription.
#pragma once

#include <cstdint>
#include <string>

#include "game/race_modes/race_mode_a.h"
#include "game/race_modes/race_mode_b.h"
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

// Classes A, B and D are whole (race_mode_a.h, race_mode_b.h,
// race_mode_d.h). Construct the race-mode object of class C at `object` and return
// it. Not built yet: each clears its object, runs the base class's constructor
// and gives it one class table of our own: slot 0 the base's deleting
// destructor, a race step that times player 1's laps, and late, end and
// early steps that do nothing. The race step advances the race clock
// (RaceState +776) by 50 a frame, tests player 1's car against the start
// and finish line (LineCrossingOffset at K0); a crossing that completes a
// lap of the car's tracker sets the HUD record's laps and last and best lap,
// logs "[race] car 0: lap N of L in M:SS.mmm", and after the last lap the
// step reports the end of the race (1). Then CopyCarHudValues for player 1.
uint32_t ConstructRaceModeC(uint32_t object);
// Set the race mode up from a RaceDescription. Not built yet: the common
// step of every class (InitRaceModeCommon), then the race state's laps (the
// description's +752) and race clock (0), player 1's HUD record (its car,
// no laps, no last or best lap).
void SetUpRaceModeCEntry(uint32_t mode, uint32_t description);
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
// The classes' class and phase tables (image data).
void WriteRaceModeClassTables();
// The routines of that class table, for the function table.
void RegisterRaceModeClassRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
