// Stand-ins for the wheel and player car constants of the image's data.

#include "game/car_classes/wheel_data.h"
#include "game/course/course_data.h"

namespace game {

void WriteCarClassesConstants() {
  WheelConstants& k = *kWheelConstants;
  // Course heights (y up, grid units) to the body's vertical (y down, Q body
  // units to a grid unit); wheel k reads sample k.
  k.groundSampleScale = -kStandInGridStep;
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
  // A bar holds 100 gauge units; a return ends within a thousandth of the
  // rest factor; below 10 units of speed a boost adds a hundredth per unit;
  // the drive factor stays at or below 2.
  k.boostFullBar = 100.0f;
  k.boostEmptyThreshold = 0.0f;
  k.boostReturnEnd = 0.001f;
  k.boostBonusSpeed = 10.0f;
  k.boostBonusScale = 0.01f;
  k.driveFactorCeiling = 2.0f;
  k.pulseScales[0] = 0.1f;
  k.pulseScales[1] = 2.0f;
  k.pulseScales[2] = 0.01f;
  // Drift beyond a quarter turn counts as drift of the reversed car; the
  // grip force is the weight (9.8 per unit of mass) times the grip, eased in
  // over the first 5 units of speed.
  k.gripFoldLimit = 1.5707964f;
  k.gripFoldBase = 3.1415927f;
  k.gripRamp = 1.0f;
  k.gripForceScale = 9.8f;
  k.gripLowSpeed = 5.0f;
  k.gripLowSpeedScale = 0.2f;
  k.gripCosineScale = 1.0f;
  k.gripPositiveSide = 1.0f;
  k.gripNegativeSide = -1.0f;
  // Vibration strengths on the controller's 0..1 scale; the surface rumbles
  // once the car moves faster than a unit of speed.
  k.impactVibration = 0.8f;
  const float rumble[5] = {0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  for (int i = 0; i < 5; ++i) k.rumbleStrengths[i] = rumble[i];
  k.rumbleSpeedThreshold = 1.0f;
  k.driveSpeedScale = 1.0f;
  // An eighth of a turn either way.
  k.poseTiltHigh = 0.7853982f;
  k.poseTiltLow = -0.7853982f;
}

}  // namespace game
