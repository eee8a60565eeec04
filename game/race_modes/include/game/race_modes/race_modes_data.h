// The race modes' guest data: their globals in the race modes' block of our
// data area, and their class table and tuning constants in their block of
// the image's data.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// ---- Our data area -------------------------------------------------------------
inline constexpr uint32_t kRaceModesDataBase = kRaceModesDataBlock;
// The race modes' own race-state pointer word (the HUD's copy has a given
// address, kRaceStateHudPointerAddress).
inline constexpr uint32_t kRaceStatePointerAddress = kRaceModesDataBase + 0x00;
inline constexpr uint32_t kRaceProgressWordAddress = kRaceModesDataBase + 0x04;
inline constexpr uint32_t kLapOffsetWordAddress = kRaceModesDataBase + 0x08;
inline constexpr uint32_t kLapRankingFlagAddress = kRaceModesDataBase + 0x0C;
// The results block of the last race (RaceModeGlobals, 3,096 bytes).
inline constexpr uint32_t kRaceModeGlobalsAddress = kRaceModesDataBase + 0x100;
inline constexpr uint32_t kRaceModeGlobalsSize = 3096;
// Race mode B's award progress (RaceAwardProgress, 1,224 bytes).
inline constexpr uint32_t kRaceAwardProgressAddress = kRaceModesDataBase + 0x1000;
inline constexpr uint32_t kRaceAwardProgressSize = 1224;
inline constexpr uint32_t kRaceModesDataEnd = kRaceAwardProgressAddress + kRaceAwardProgressSize;
static_assert(kRaceModeGlobalsAddress + kRaceModeGlobalsSize <= kRaceAwardProgressAddress);
static_assert(kRaceModesDataEnd <= kRaceModesDataBase + kOwnDataBlockSize);

// The race state's pointer word that the HUD, the race audio, the cameras,
// the online transport and the race controller's frame read.
inline constexpr uint32_t kRaceStateHudPointerAddress = 0x824E0BE8;

// ---- Image data ------------------------------------------------------------------
// The class table of the race-mode base class (slot 0: DeleteRaceMode).
inline constexpr uint32_t kRaceModeClassTable = kRaceModesImageData + 0x000;
// The classes' tables: class A's class table and its phase table
// (RaceAPhaseTable, one handler address per phase).
inline constexpr uint32_t kRaceModeAClassTable = kRaceModesImageData + 0x020;
inline constexpr uint32_t kRaceAPhaseTable = kRaceModesImageData + 0x040;
// Class B's class table and RaceBPhaseTable (seven handlers).
inline constexpr uint32_t kRaceModeBClassTable = kRaceModesImageData + 0x060;
inline constexpr uint32_t kRaceBPhaseTable = kRaceModesImageData + 0x080;
// Class D's class table and RaceDPhaseTable (seven handlers).
inline constexpr uint32_t kRaceModeDClassTable = kRaceModesImageData + 0x0A0;
inline constexpr uint32_t kRaceDPhaseTable = kRaceModesImageData + 0x0C0;
inline constexpr uint32_t kRaceModesRoutineTablesEnd = kRaceModesImageData + 0x100;
// Tuning constants of the race rules (floats), by role.
inline constexpr uint32_t kRaceModesConstants = kRaceModesImageData + 0x100;
// K0: the race modes' zero, the sign boundary of the line tests and the
// distance of a finished car.
inline constexpr uint32_t kRaceModeZero = kRaceModesConstants + 0x00;
// K2: the scale from a retired online player's reported distance (an
// integer) to a ranking distance.
inline constexpr uint32_t kRetiredDistanceScale = kRaceModesConstants + 0x04;
// K3: the largest distance from a line (course points) at which a crossing
// is accepted.
inline constexpr uint32_t kLineCrossingReach = kRaceModesConstants + 0x08;
// K4: the smallest forward movement over a line that is interpolated; a
// smaller one is placed in the middle of the frame.
inline constexpr uint32_t kLineCrossingMinimumMove = kRaceModesConstants + 0x0C;
// K5 and K6: race-clock counts per second, and the factor from course points
// a second to the speed shown.
inline constexpr uint32_t kLapSpeedClockRate = kRaceModesConstants + 0x10;
inline constexpr uint32_t kLapSpeedUnitFactor = kRaceModesConstants + 0x14;
// Race mode D's K1 and K2: player 1's car value is float(car word +2220) x
// K1 - K2.
inline constexpr uint32_t kRaceDCarValueScale = kRaceModesConstants + 0x18;
inline constexpr uint32_t kRaceDCarValueOffset = kRaceModesConstants + 0x1C;
// Race mode C's K2: the scale from the local car's course distance to the
// integer distance of a retired player's net-state report.
inline constexpr uint32_t kRaceCReportedDistanceScale = kRaceModesConstants + 0x20;
inline constexpr uint32_t kRaceModesConstantsEnd = kRaceModesConstants + 0x40;
// Class C's class table, the class table of its SessionEventListener part
// and RaceCPhaseTable (seven 8-byte entries {handler, offset 0}).
inline constexpr uint32_t kRaceModeCClassTable = kRaceModesImageData + 0x140;
inline constexpr uint32_t kRaceCListenerTable = kRaceModesImageData + 0x160;
inline constexpr uint32_t kRaceCPhaseTable = kRaceModesImageData + 0x180;
// The same table under the name of the global object that fills it at start-up.
inline constexpr uint32_t RaceModeStateTable = kRaceCPhaseTable;
inline constexpr uint32_t kRaceModesImageDataEnd = kRaceModesImageData + 0x1C0;
static_assert(kRaceModesRoutineTablesEnd <= kRaceModesConstants);
static_assert(kRaceModesConstantsEnd <= kRaceModeCClassTable);
// The block's second half is the screen elements' image data.
static_assert(kRaceModesImageDataEnd <= kRaceModesImageData + kImageDataBlockSize / 2);

// The class table (our routine addresses); always written.
void WriteRaceModesClassTables();
// The race modes' globals as the program starts: both race-state pointers
// 0, the words and the results block zero.
void WriteRaceModesGlobals();
// Stand-ins for the image's constants.
void WriteRaceModesImageData();
void RegisterRaceModesRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
