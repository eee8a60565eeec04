// The read-only constants of the wheel routines and the player car step, in
// the car classes' block of the image's data. The unit value, the zero value,
// the simulation step and the gravity scale of the body's up axis are the car
// dynamics' (car_data.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

struct WheelConstants {
  // Ground sample: course height samples to the body's vertical (the body's
  // second axis points down, four body units to a course unit), and which of
  // the car's four course height samples each wheel reads.
  be<float> groundSampleScale;
  be<int32_t> groundSampleIndex[4];
  // Suspension: the extension rate per change of extension, and the least
  // factor a rate factor below one softens it by.
  be<float> rateScale;
  be<float> rateFactorFloor;
  // Bottom-out correction: the depth limit per front-to-rear distance
  // (negative: it bounds the depth's size), the amount handed to the body
  // response and the lift per unit of depth, and the cap of the body's
  // vertical velocity.
  be<float> depthLimitFactor;
  be<float> liftResponseScale;
  be<float> liftHeightScale;
  be<float> velocityCapScale;
  be<float> velocityCapThreshold;
  // Spin and steering.
  be<float> spinScale;
  be<float> spinDeadZone;
  be<float> steerGateThreshold;
  be<float> steerBScale;
  be<float> steerLimit;
  be<float> smallSteerThreshold;
  be<float> steerRate;
  be<float> smallSteerRate;
  // The player car's catch-up scale: its upper limit.
  be<float> upperScaleLimit;
  // Player boost: a full bar's charge, the charge at or below which a bar is
  // empty, the factor excess at which a return ends, the speed below which a
  // running boost adds a bonus and the bonus per unit of speed short of it,
  // the drive factor's ceiling and the three scales of the firing pulse.
  be<float> boostFullBar;
  be<float> boostEmptyThreshold;
  be<float> boostReturnEnd;
  be<float> boostBonusSpeed;
  be<float> boostBonusScale;
  be<float> driveFactorCeiling;
  be<float> pulseScales[3];
  // Player grip: a drift angle at or beyond the fold limit is folded back
  // from the fold base; the drift at which the grip reaches its peak per unit
  // of the car spec's drift scale; force per unit of mass and grip; below the
  // low speed the force shrinks by the low-speed scale per unit of speed; the
  // angle scale of the forward limit's easing and the signs of its two sides.
  be<float> gripFoldLimit;
  be<float> gripFoldBase;
  be<float> gripRamp;
  be<float> gripForceScale;
  be<float> gripLowSpeed;
  be<float> gripLowSpeedScale;
  be<float> gripCosineScale;
  be<float> gripPositiveSide;
  be<float> gripNegativeSide;
  // Player vibration: the strength of an impact, the five surface rumble
  // strengths, and the motion-state speed above which the surface rumbles.
  be<float> impactVibration;
  be<float> rumbleStrengths[5];
  be<float> rumbleSpeedThreshold;
  // The drivetrain record's speed term per unit of speed (c1).
  be<float> driveSpeedScale;
  // The player pose: the body's pitch and roll are held within these before
  // they tilt the corner rectangle.
  be<float> poseTiltHigh;
  be<float> poseTiltLow;
};

inline constexpr uint32_t kWheelConstantsAddress = kCarClassesImageData;
inline constexpr GuestRef<WheelConstants> kWheelConstants{kWheelConstantsAddress};
inline constexpr uint32_t kCarClassesImageDataEnd = kWheelConstantsAddress + uint32_t(sizeof(WheelConstants));
static_assert(kCarClassesImageDataEnd <= kCarClassesImageData + kImageDataBlockSize);

// Image data: the stand-ins for these constants.
void WriteCarClassesConstants();

}  // namespace game
