// A car's velocity and speed in the unit of a simulated car's published state
// (+0xD8, +0xF0), whatever drives the car. A remote car's +0xD8 is its motion
// velocity, the record's velocity in course units a step (the unit its own
// steps move it by, some 270 times the published unit), and its +0xF0 the
// length of that: the readers that weigh two cars against each
// other or turn a speed into a sound read them through these.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/car_classes/networked_car.h"
#include "game/car_dynamics/race_car.h"

namespace game {

struct PublishedVelocity {
  float v[3];
  explicit PublishedVelocity(const RaceCar& c) : v{c.velocity[0], c.velocity[1], c.velocity[2]} {
    if (int32_t(c.kind) == kRemoteNetworkCarKind) {
      for (float& axis : v) axis = axis * kRemoteToPublishedVelocity;
    }
  }
};

// A simulated car's published speed (+0xF0); for a remote car the length of
// its velocity in the published unit.
inline float PublishedSpeed(const RaceCar& c) {
  if (int32_t(c.kind) != kRemoteNetworkCarKind) return c.scaledSpeed;
  const PublishedVelocity p(c);
  return std::sqrt(p.v[0] * p.v[0] + p.v[1] * p.v[1] + p.v[2] * p.v[2]);
}

}  // namespace game
