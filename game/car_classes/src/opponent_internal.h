// What the opponent car sources share: the constants, calls through the
// car's class table and a few single-precision steps.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/car_classes/opponent_car.h"
#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/race_car.h"
#include "game/course/path_object.h"
#include "game/support/float_words.h"
#include "game/support/guest.h"

namespace game::opponent_internal {

inline const OpponentConstants& Opp() { return *kOpponentConstants; }
inline const CarConstants& CarK() { return *kCarConstants; }

// The car's class-table operation at slot index `slot`, with the car.
inline void CallSlot(uint32_t car, uint32_t slot) { CallGuest(VirtualRoutine(car, slot), car); }
template <typename R, typename... Args> inline R CallSlotFor(uint32_t car, uint32_t slot, Args... args) {
  return CallGuest<R>(VirtualRoutine(car, slot), car, args...);
}

inline bool Settling(const RaceCar& c) { return int32_t(c.mode) == kCarModePreStart; }
inline OpponentDriveState& DriveOf(RaceCar& c) { return c.body.drive; }
inline uint32_t CoursePathAddress() { return CourseLine.address(); }

// One step of the cars' own random generator (the car's +0x1C): the new
// word, stored back.
inline uint32_t NextCarRandom(RaceCar& c) {
  const uint32_t next = uint32_t(c.seed) * 1664525u + 1013904223u;
  c.seed = next;
  return next;
}

// An angle brought once into (minusHalfTurn, halfTurn] by a full turn: above
// the half turn it loses one, below the minus half turn it gains one.
inline float FoldOnce(float a) {
  const OpponentConstants& k = Opp();
  if (a > float(k.halfTurn)) return a - float(k.fullTurn);
  if (a < float(k.minusHalfTurn)) return a + float(k.fullTurn);
  return a;
}

// The guest address of entry `point` of the car's line table (8 bytes an
// entry, one per course point), the index wrapped by the course loop; 0 for
// a car without a table.
uint32_t LineEntry(const RaceCar& c, int32_t point);
// The lateral offset (+0, as stored) and the heading code (+4) of the entry;
// zero for a car without a table.
float LineOffset(const RaceCar& c, int32_t point);
int16_t LineHeadingCode(const RaceCar& c, int32_t point);

}  // namespace game::opponent_internal
