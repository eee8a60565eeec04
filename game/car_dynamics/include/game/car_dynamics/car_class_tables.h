// The slots of the car class tables as lists of routines, so that a derived
// class's table is its base's slots with its own overrides. The slot byte
// offsets are in car_data.h.
#pragma once

#include <array>
#include <cstdint>

#include "game/car_dynamics/car_data.h"
#include "game/support/class_table.h"

namespace game {

using CarClassSlots = std::array<ClassSlot, kCarClassSlots>;

// The RaceCar class's slots (the base of PlayerCar and OpponentCar), and the
// OpponentCar's.
const CarClassSlots& RaceCarClassSlots();
const CarClassSlots& OpponentCarClassSlots();

}  // namespace game
