// Stand-ins for the image constants of the drivetrain pipeline, the
// steering and slide handling, the boost gauge and the gear selection of
// other cars: round values in the units of the car code.

#include "game/car_dynamics/drivetrain.h"

#include "game/car_dynamics/car_data.h"

namespace game {

void WriteDrivetrainConstants() {
  DrivetrainConstants& d = *kDrivetrainConstants;
  // Brake level 7 is full braking.
  d.brakeLevelScale = 1.0f / 7.0f;
  d.brakeRise = 0.125f;
  d.brakeForce = 1.0f;
  // Brake heat: the speed ramp from 10 over 40 units, heating, cooling over
  // 0.5 heat, the glow over heat 0.5 to 1.5.
  d.heatSpeedThreshold = 10.0f;
  d.heatSpeedOffset = 10.0f;
  d.heatSpeedRange = 40.0f;
  d.heatSpeedScale = 0.025f;
  d.heating = 0.05f;
  d.coolingThreshold = 0.25f;
  d.coolingRange = 0.5f;
  d.coolingScale = 2.0f;
  d.baseCooling = 0.0025f;
  d.airCooling = 0.005f;
  d.hotThreshold = 2.0f;
  d.hotCooling = 0.01f;
  d.glowOffset = 0.5f;
  d.glowScale = 1.0f;
  d.glowFirst = 1.0f;
  d.glowSecond = 0.5f;
  d.lampRise = 0.25f;
  d.lampFall = 0.125f;
  d.lampFallOffset = 0.0625f;
  d.loadLimit = 0.5f;
  // Grip and slide (angles in radians, speeds in body units per step).
  d.yawGain = 0.5f;
  d.counterSteerYaw = 0.25f;
  d.directYaw = 0.125f;
  d.yawUpper = 0.5f;
  d.yawLower = -0.5f;
  d.driftLimit = 1.0f;
  d.driftOutput = 0.25f;
  d.outputBase = 1.0f;
  d.outputOffset = 0.0f;
  d.slideFade = 0.875f;
  d.slideSpeed = 8.0f;
  d.straighteningSpeed = 12.0f;
  d.minimumSlideSpeed = 2.0f;
  d.foldAngle = 1.5f;
  d.foldBase = 3.0f;
  d.driftScale = 0.5f;
  d.intensityOffset = 0.5f;
  d.fullWeightSpeed = 20.0f;
  d.zeroWeightSpeed = 4.0f;
  d.weightSlope = 0.0625f;
  // Boost gauge: three bars of 100 units.
  d.gaugeMaximum = 300.0f;
  d.fullBar = 100.0f;
  d.gaugeVibration = 0.5f;
  // Remote and opponent gears: a remote car's speed (world units a second)
  // to wheel-side speed as a local car's.
  d.remoteSpeed = kWheelSpeedScale;
  d.shiftThrottle = 0.5f;
  d.upShiftLoad = 0.25f;
  d.upShiftOutput = 0.5f;
  d.clutchMismatchScale = 1.0f / 60.0f;
  d.mismatchTolerance = 0.05f;
  d.upShiftMismatch = 0.5f;
}

}  // namespace game
