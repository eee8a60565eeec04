#include "game/car_classes/wheel_set.h"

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

void EvaluateWheelSetA(uint32_t car) {
  static StandInOnce once;
  once.Log("Wheel set", "EvaluateWheelSetA: the wheels' ground frames, travel and contacts are not evaluated");
}

void UpdateWheelSpinAndSteer(uint32_t set, float, float, float, float, float, float, float) {
  static StandInOnce once;
  once.Log("Wheel set", "UpdateWheelSpinAndSteer: the wheels of set {:08X} are neither spun nor steered", set);
}

}  // namespace game
