// The player car class: a RaceCar driven from a controller. Its class table
// is the RaceCar table with the player's own operations.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kCarClassesDataBase = kCarClassesDataBlock;
inline constexpr uint32_t kPlayerCarClassTable = kCarClassesDataBase + 0x000;  // 64 slots
inline constexpr uint32_t kCarClassesDataEnd = kCarClassesDataBase + 0x100;

// ConstructCarBase, the PlayerCar table, +0x1E30 (the controller record),
// +0x1E34 and +0x1E38 = 0. Returns the car.
uint32_t ConstructPlayerCar(uint32_t car);
// The PlayerCar table, then DestroyCarBase; frees nothing.
void DestroyPlayerCar(uint32_t car);

// The drivetrain record of a car (car +0x108C, 60 bytes): the zero value in
// its eleven floats +0..+12 and +24..+48; words +16 and +20 stay.
void ResetDrivetrainRecord(uint32_t record);

// Image data: the PlayerCar class table (our routine addresses).
void WriteCarClassesClassTables();
// The routines reached through the function table.
void RegisterCarClassesRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
