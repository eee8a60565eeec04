#include "game/car_classes/wheel_set.h"

#include <cstring>

#include "game/car_dynamics/car_dynamics.h"
#include "game/support/stand_in.h"

namespace game {

uint32_t ConstructWheelSet(uint32_t set) {
  for (uint32_t k = 0; k < uint32_t(kWheelCount); ++k) {
    const uint32_t wheel = set + k * uint32_t(sizeof(WheelRecord));
    for (std::size_t record : {offsetof(WheelRecord, angles), offsetof(WheelRecord, secondAngles),
                               offsetof(WheelRecord, groundTilt)}) {
      ResetAngleTriple(wheel + uint32_t(record));
    }
  }
  ResetAngleTriple(set + uint32_t(offsetof(WheelSet, attitude)));
  return set;
}

void ResetWheelSet(uint32_t set) {
  std::memset(GuestToHost(set), 0, kWheelCount * sizeof(WheelRecord));
  WheelSet& s = *GuestRef<WheelSet>(set);
  s.driveLayout = 0;
  s.word524 = 0;
  s.steerAngle = 0.0f;
  ResetAngleTriple(set + uint32_t(offsetof(WheelSet, attitude)));
}

void ComputeSuspensionForces(uint32_t car) {
  WheelSet& set = *GuestRef<WheelSet>(car + kWheelSetAOffset);
  for (WheelRecord& w : set.wheels) {
    const float spring = -(float(w.springRate) * (float(w.fullTravel) - float(w.travel)));
    w.suspensionForce = spring;
    // A travel speed of exactly zero takes the second factor.
    const float speed = w.travelSpeed;
    const float factor = speed > 0.0f ? float(w.dampingRising) : float(w.dampingFalling);
    const float damper = speed * factor;
    w.damperForce = damper;
    w.springForce = spring;
    w.suspensionForce = damper + spring;
    if (w.contact != 0) w.contactForce[1] = w.suspensionForce;
  }
}

void EvaluateWheelSetA(uint32_t car) {
  static StandInOnce once;
  once.Log("Wheel set", "EvaluateWheelSetA: the wheels' ground frames, travel and contacts are not evaluated");
}

void UpdateWheelSpinAndSteer(uint32_t set, float, float, float, float, float, float, float) {
  static StandInOnce once;
  once.Log("Wheel set", "UpdateWheelSpinAndSteer: the wheels of set {:08X} are neither spun nor steered", set);
}

}  // namespace game
