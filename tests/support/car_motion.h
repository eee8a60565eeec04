// A car moving at a velocity given in the published unit of a simulated car,
// its +0xD8 and +0xF0 written as its kind keeps them: a simulated car's are
// the published velocity and its length; a remote car's (as its wheel step
// leaves them) the record's velocity, in course units a step on every axis,
// and the length of that.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/car_classes/networked_car.h"
#include "game/car_dynamics/race_car.h"

namespace vk8test {

inline void SetCarMotion(uint32_t car, int32_t kind, float x, float y, float z) {
  game::RaceCar& c = game::CarAt(car);
  c.kind = uint32_t(kind);
  const float course = kind == game::kRemoteNetworkCarKind ? 1.0f / game::kRemoteToPublishedVelocity : 1.0f;
  const float v[3] = {x * course, y * course, z * course};
  for (int i = 0; i < 3; ++i) c.velocity[i] = v[i];
  c.scaledSpeed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

}  // namespace vk8test
