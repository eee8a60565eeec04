// The race modes' class table, globals and image data, and their routines
// in the function table.

#include "game/race_modes/race_modes_data.h"

#include <cstring>

#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_mode.h"
#include "game/race_modes/race_mode_classes.h"
#include "game/race_modes/race_state.h"
#include "game/support/class_table.h"
#include "rex/ppc/function_table.h"

namespace game {

namespace {

constexpr ClassSlot kBaseSlots[] = {MakeClassSlot<&DeleteRaceMode>()};

}  // namespace

void WriteRaceModesClassTables() {
  std::memset(GuestToHost(kRaceModeClassTable), 0, kRaceModesRoutineTablesEnd - kRaceModeClassTable);
  std::memset(GuestToHost(kRaceModeCClassTable), 0, kRaceModesImageDataEnd - kRaceModeCClassTable);
  WriteClassTable(kRaceModeClassTable, kBaseSlots);
  WriteRaceModeClassTables();
}

void WriteRaceModesGlobals() {
  Store<uint32_t>(RaceStatePointer(), 0);
  Store<uint32_t>(RaceStateHudPointer(), 0);
  Store<int32_t>(RaceProgressWord(), 0);
  Store<int32_t>(LapOffsetWord(), 0);
  Store<int32_t>(LapRankingFlag(), 0);
  ClearRaceModeGlobals();
}

void WriteRaceModesImageData() {
  Store<float>(kRaceModeZero, 0.0f);
  // A retired player's reported distance is in course points already.
  Store<float>(kRetiredDistanceScale, 1.0f);
  // A line is crossed within a few frames' travel of it; a jump across the
  // loop's seam (half a loop) never counts.
  Store<float>(kLineCrossingReach, 16.0f);
  Store<float>(kLineCrossingMinimumMove, 1.0f / 4096.0f);
  // Course points a second (3,000 clock counts a second); a course point
  // taken as a metre, shown in km/h.
  Store<float>(kLapSpeedClockRate, 3000.0f);
  Store<float>(kLapSpeedUnitFactor, 3.6f);
  // Race mode D's car value: the car word as it is.
  Store<float>(kRaceDCarValueScale, 1.0f);
  Store<float>(kRaceDCarValueOffset, 0.0f);
  // Race mode C's reported distance: course points as they are.
  Store<float>(kRaceCReportedDistanceScale, 1.0f);
}

void RegisterRaceModesRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kBaseSlots); }

}  // namespace game
