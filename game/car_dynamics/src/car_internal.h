// What the car dynamics sources share: the constants, the car's parts as
// guest records and a few single-precision steps.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/race_car.h"
#include "game/support/float_words.h"

namespace game::car_internal {

inline const CarConstants& Constants() { return *kCarConstants; }

// a x b + c as one rounding, as the console's multiply-add.
inline float Fused(float a, float b, float c) { return std::fma(a, b, c); }

// Addresses of a car's parts.
inline uint32_t TrackerOf(uint32_t car) { return VK8_CAR_FIELD(car, tracker); }
inline uint32_t BodyOf(uint32_t car) { return VK8_CAR_FIELD(car, body); }
inline uint32_t HitListOf(uint32_t car) { return VK8_CAR_FIELD(car, hitList); }

// The spec the car's entry (+0xF10) names.
inline const CarSpec& SpecOf(const RaceCar& c) { return GuestRef<CarSpecEntry>(c.spec)->spec; }

// Word +4 of the spec record the body is bound to (the drive flags).
inline int32_t DriveFlagsOf(const RaceCar& c) { return Load<int32_t>(c.body.spec + 4); }

// A 3 x 3 row matrix to the identity; the fourth word of each row untouched.
inline void SetIdentity(RowMatrix3& m, float zero, float unit) {
  for (int r = 0; r < 3; ++r) {
    for (int col = 0; col < 3; ++col) m.m[r][col] = r == col ? unit : zero;
  }
}

}  // namespace game::car_internal
