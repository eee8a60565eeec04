// Impacts: the car-to-car collision response and the impact peak (ImpactPeak,
// car +0x17BC), the signed impact of largest size since the follow camera
// last read it.

#include <cmath>

#include "car_internal.h"
#include "game/car_dynamics/car_dynamics.h"

namespace game {

using namespace car_internal;

void FoldCarImpact(uint32_t car, uint32_t vector, float sign) {
  const float x = Load<float>(vector), y = Load<float>(vector + 4), z = Load<float>(vector + 8);
  const float sum = Fused(z, z, Fused(x, x, y * y));
  const float m = std::sqrt(sum);
  float impact = float(Constants().impactScale) * m;
  if (sign < 0.0f) impact = -impact;
  RaceCar& c = CarAt(car);
  if (std::fabs(impact) > std::fabs(float(c.impactPeak))) c.impactPeak = impact;
}

void ApplyCarCollisionResponse(uint32_t car) {
  RaceCar& c = CarAt(car);
  const CarConstants& k = Constants();
  for (int i = 0; i < 3; ++i) c.position[i] = float(c.position[i]) + float(c.collisionPush[i]);
  // Grid units to body units: y and z turn over.
  const float q = k.bodyScale;
  c.body.position[0] = q * float(c.collisionPush[0]) + float(c.body.position[0]);
  c.body.position[1] = float(c.body.position[1]) - float(c.collisionPush[1]) * q;
  c.body.position[2] = float(c.body.position[2]) - q * float(c.collisionPush[2]);
  const bool held = c.kind == kPlayerCarKind && c.pulseStateCopy != 0 && c.pulseStateCopy != 3;
  if (!held) {
    const float s = k.impactScale;
    c.body.worldVelocity[0] = float(c.body.worldVelocity[0]) + s * float(c.collisionVelocity[0]);
    c.body.worldVelocity[1] = float(c.body.worldVelocity[1]) + -(s * float(c.collisionVelocity[1]));
    c.body.worldVelocity[2] = float(c.body.worldVelocity[2]) + -(s * float(c.collisionVelocity[2]));
  }
  FoldCarImpact(car, VK8_CAR_FIELD(car, collisionVelocity), c.hitAngle);
}

void UpdateCourseImpactPeak(uint32_t car) {
  // The wall contact record: its vector A at +0x00, its signed scalar at +0x20.
  const uint32_t record = VK8_CAR_FIELD(car, wallContact);
  FoldCarImpact(car, record, Load<float>(record + 0x20));
}

}  // namespace game
