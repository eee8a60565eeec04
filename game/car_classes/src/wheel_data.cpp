// Stand-ins for the wheel and player car constants of the image's data.

#include "game/car_classes/wheel_data.h"

namespace game {

void WriteCarClassesConstants() {
  WheelConstants& k = *kWheelConstants;
  // Course heights (y up, course units) to the body's vertical (y down, four
  // body units to a course unit); wheel k reads sample k.
  k.groundSampleScale = -4.0f;
  for (int32_t i = 0; i < 4; ++i) k.groundSampleIndex[i] = i;
  // Extension change per step to a rate per second; the softening stops at
  // a quarter.
  k.rateScale = 60.0f;
  k.rateFactorFloor = 0.25f;
  // A depth counts at most a twentieth of the front-to-rear distance; the
  // body takes it whole, and is lifted by it.
  k.depthLimitFactor = -0.05f;
  k.liftResponseScale = 1.0f;
  k.liftHeightScale = 1.0f;
  k.velocityCapScale = 1.0f;
  k.velocityCapThreshold = 100.0f;
  // A speed per second to a turn per step of 1/60 s; steering eases by a
  // quarter of the difference each step, by half while it is small.
  k.spinScale = 1.0f / 60.0f;
  k.spinDeadZone = 1.0e-4f;
  k.steerGateThreshold = 1.0f;
  k.steerBScale = 1.0f;
  k.steerLimit = 0.6f;
  k.smallSteerThreshold = 0.05f;
  k.steerRate = 0.25f;
  k.smallSteerRate = 0.5f;
  k.upperScaleLimit = 2.0f;
}

}  // namespace game
