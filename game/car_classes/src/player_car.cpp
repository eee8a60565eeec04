// The player car class: construction, destruction and its class table.

#include "game/car_classes/player_car.h"

#include "game/car_dynamics/car_class_tables.h"
#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/derived_state.h"
#include "game/car_dynamics/race_car.h"
#include "game/race/race_manager.h"

namespace game {

namespace {

// The RaceCar's table with the player's deleting destructor, through which
// the race's player array is deleted (flag bit 2: the array), and the
// player's course-contact solve.
const CarClassSlots& PlayerCarClassSlots() {
  static const CarClassSlots slots = [] {
    CarClassSlots s = RaceCarClassSlots();
    s[CarSlotIndex(kCarSlotDelete)] = MakeClassSlot<&DeletePlayerCars>();
    s[CarSlotIndex(kCarSlotCourseContact)] = MakeClassSlot<&SolvePlayerCarCourseContact>();
    return s;
  }();
  return slots;
}

}  // namespace

uint32_t ConstructPlayerCar(uint32_t car) {
  ConstructCarBase(car);
  RaceCar& c = CarAt(car);
  c.classTable = kPlayerCarClassTable;
  c.classWord = 0;
  c.autoDrive = 0;
  c.classWordB = 0;
  return car;
}

void DestroyPlayerCar(uint32_t car) {
  CarAt(car).classTable = kPlayerCarClassTable;
  DestroyCarBase(car);
}

void ResetDrivetrainRecord(uint32_t record) {
  const float zero = kCarConstants->zero;
  for (uint32_t offset : {0u, 4u, 8u, 12u, 24u, 28u, 32u, 36u, 40u, 44u, 48u}) Store<float>(record + offset, zero);
}

void WriteCarClassesClassTables() { WriteClassTable(kPlayerCarClassTable, PlayerCarClassSlots()); }

void RegisterCarClassesRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, PlayerCarClassSlots());
}

}  // namespace game
