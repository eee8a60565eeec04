// The player car's drivetrain pipeline and what it runs besides the power
// unit: the brakes, the load ratios, the steering with its grip and slide
// handling, the boost gauge; and the gear selection of remote and
// program-driven cars. Cars are RaceCar objects in guest memory (race_car.h),
// given by address; all of it runs on the guest main thread inside the race
// frame.
#pragma once

#include <cstdint>

#include "game/car_dynamics/car_data.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// ---- Drivetrain step ----------------------------------------------------------
// The player's pipeline, in order: AutoDriveControls while input is locked
// (+0x1E34), the mode-3 override (no throttle; brake level 7 below the unit
// speed, else 3), UpdateStartLaunch, StepPowerUnit, StepGearbox,
// UpdateThrottleFromControls, UpdateBrakes, UpdatePowerUnitLoad, the drive
// force (when the drive wheels touch), ComputeLoadRatios, StartRequestedSlide
// and StepSteeringAndSlide. The control word is read afresh at each step.
void StepCarDrivetrain(uint32_t car);
// Brake ramp, target and force from bits 18-20 of the control word at
// `control`; the force reaches the body only with a wheel in contact. Then
// the brake heat, the glow values and the brake lamp.
void UpdateBrakes(uint32_t car, uint32_t control);
// The longitudinal (body +0x370 and car +0x278) and lateral (car +0x27C)
// load ratios, each within -1..1.
void ComputeLoadRatios(uint32_t car);

// ---- Steering and slide ----------------------------------------------------------
// A car in grip mode whose grip step raised the slide request (grip
// saturated above the slide speed, or a wall contact) turns to slide mode and
// takes the request; any other car is left as it is.
void StartRequestedSlide(uint32_t car);
// The steering (StepSteeringFromControl, derived_state.h), the handling mode's step (0 grip, 1 slide), the rotation
// count against the course and, last, UpdateBoostGauge.
void StepSteeringAndSlide(uint32_t car, uint32_t control);
// Grip: the yaw step term follows the steer angle, the slide angle fades,
// the slide request flag (body +0x440) follows the grip saturation.
void StepGripHandling(uint32_t car);
// Slide: yaw from steering and throttle, clamped; the slide angle toward the
// course ahead; the tests that end the slide; the slide intensity.
void StepSlideHandling(uint32_t car, uint32_t control);

// ---- Boost gauge -------------------------------------------------------------------
// The gain of a sliding car into the banked or pending gauge, the transfer
// gauge one unit a step into the banked gauge, the bar charges and the
// total with its count of full bars (+0x2C4).
void UpdateBoostGauge(uint32_t car);
// The gain's speed factor from the car's breakpoints; sets the pending flag
// (+0x1778) at or above the middle breakpoint while a boost returns.
float BoostGainSpeedFactor(uint32_t car);

// ---- Gear selection of other cars -------------------------------------------------
// A remote car's power unit from its drive speed `a` and second speed `b`:
// wheel speeds, the gear from the shift speeds and the curve, the engine
// speed in the gear.
void StepRemotePowerUnit(uint32_t unit, float a, float b);
// A program-driven car's gearbox: the shift sequence with early clutch
// re-engagement, manual shifts, the automatic up-shift with all four wheels
// in contact (`contact`), down-shifts by speed and torque.
void SelectOpponentGear(uint32_t unit, int32_t up, int32_t down, int32_t contact);

// ---- Constants by role ---------------------------------------------------------------
// Read from the console image's data (our stand-ins: WriteDrivetrainConstants).
// The speed-to-rpm conversion is the power unit's rateToSpeed and the shift
// margin its sampleSpacing (car_data.h).
inline constexpr uint32_t kDrivetrainConstantsAddress = kCarDynamicsImageData + 0xA00;
struct DrivetrainConstants {
  // Brakes and load ratios.
  be<float> brakeLevelScale;
  be<float> brakeRise;
  be<float> brakeForce;
  be<float> heatSpeedThreshold;
  be<float> heatSpeedOffset;
  be<float> heatSpeedRange;
  be<float> heatSpeedScale;
  be<float> heating;
  be<float> coolingThreshold;
  be<float> coolingRange;
  be<float> coolingScale;
  be<float> baseCooling;
  be<float> airCooling;
  be<float> hotThreshold;
  be<float> hotCooling;
  be<float> glowOffset;
  be<float> glowScale;
  be<float> glowFirst;
  be<float> glowSecond;
  be<float> lampRise;
  be<float> lampFall;
  be<float> lampFallOffset;
  be<float> loadLimit;
  // Grip and slide handling.
  be<float> yawGain;
  be<float> counterSteerYaw;
  be<float> directYaw;
  be<float> yawUpper;
  be<float> yawLower;
  be<float> driftLimit;
  be<float> driftOutput;
  be<float> outputBase;
  be<float> outputOffset;
  be<float> slideFade;
  be<float> slideSpeed;
  be<float> straighteningSpeed;
  be<float> minimumSlideSpeed;
  be<float> foldAngle;
  be<float> foldBase;
  be<float> driftScale;
  be<float> intensityOffset;
  be<float> fullWeightSpeed;
  be<float> zeroWeightSpeed;
  be<float> weightSlope;
  // Boost gauge.
  be<float> gaugeMaximum;
  be<float> fullBar;
  be<float> gaugeVibration;
  // Remote and opponent gears.
  be<float> remoteSpeed;
  be<float> shiftThrottle;
  be<float> upShiftLoad;
  be<float> upShiftOutput;
  be<float> clutchMismatchScale;
  be<float> mismatchTolerance;
  be<float> upShiftMismatch;
};
inline constexpr GuestRef<DrivetrainConstants> kDrivetrainConstants{kDrivetrainConstantsAddress};
static_assert(kDrivetrainConstantsAddress + sizeof(DrivetrainConstants) <= kCarDynamicsImageDataEnd);

void WriteDrivetrainConstants();

}  // namespace game
