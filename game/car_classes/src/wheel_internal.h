// What the wheel sources share: the constants, a car's wheel set A and the
// 3 x 3 working matrices (rows 16 bytes apart) that RotateMatrixInPlane
// turns in guest memory.
#pragma once

#include <cstdint>

#include "game/car_classes/wheel_data.h"
#include "game/car_classes/wheel_set.h"
#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/race_car.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"

namespace game::wheel_internal {

inline const CarConstants& Car() { return *kCarConstants; }
inline const WheelConstants& Wheel() { return *kWheelConstants; }

inline uint32_t SetAOf(uint32_t car) { return car + kWheelSetAOffset; }
inline WheelSet& SetA(uint32_t car) { return CarAt(car).wheelsA; }
inline uint32_t WheelAddress(uint32_t set, int32_t wheel) { return set + uint32_t(wheel) * uint32_t(sizeof(WheelRecord)); }

// A 48-byte matrix on the guest stack set to the identity (pad words zero).
inline uint32_t IdentityMatrix(GuestStackFrame& stack) {
  const uint32_t m = stack.Allocate(48);
  const float zero = Car().zero, unit = Car().unit;
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t c = 0; c < 4; ++c) Store<float>(m + 16 * r + 4 * c, r == c ? unit : zero);
  }
  return m;
}
inline float At(uint32_t m, uint32_t r, uint32_t c) { return Load<float>(m + 16 * r + 4 * c); }

// v taken as a row vector times M: component j sums v_i M[i][j], i = 0, 1, 2.
inline void RowTimesMatrix(const float v[3], uint32_t m, float out[3]) {
  for (uint32_t j = 0; j < 3; ++j) out[j] = v[0] * At(m, 0, j) + v[1] * At(m, 1, j) + v[2] * At(m, 2, j);
}

}  // namespace game::wheel_internal
