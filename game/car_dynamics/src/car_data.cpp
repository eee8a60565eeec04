// The car dynamics' image data (constants, the seed flag, class tables) and
// its routines in the function table.

#include "car_internal.h"
#include "game/car_classes/player_car.h"
#include "game/common/common.h"
#include "game/car_dynamics/car_class_tables.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/car_motion.h"
#include "game/car_dynamics/derived_state.h"
#include "game/car_dynamics/drivetrain.h"
#include "game/course/course_data.h"
#include "game/race/race_manager.h"

namespace game {

namespace {

constexpr CarClassSlots MakeCourseTrackerBaseSlots() {
  CarClassSlots slots{};
  slots[CarSlotIndex(kCarSlotDelete)] = MakeClassSlot<&DeleteCourseTrackerBase>();
  return slots;
}

constexpr CarClassSlots MakeRaceCarSlots() {
  CarClassSlots slots{};
  slots[CarSlotIndex(kCarSlotDelete)] = MakeClassSlot<&DeleteCarBase>();
  // The tracker runs once a frame, in the race step's tracker phases; its
  // physics slot, like the last one, does nothing.
  slots[CarSlotIndex(kCarSlotPhysicsFirst)] = MakeClassSlot<&NoOp>();
  slots[CarSlotIndex(kCarSlotGroundFrame)] = MakeClassSlot<&ForwardCourseGroundFrame>();
  slots[CarSlotIndex(kCarSlotWheelSet)] = MakeClassSlot<&EvaluateCarWheelSet>();
  slots[CarSlotIndex(kCarSlotDrivetrain)] = MakeClassSlot<&UpdateCarDrivetrain>();
  slots[CarSlotIndex(kCarSlotSpinWheels)] = MakeClassSlot<&SpinCarWheels>();
  slots[CarSlotIndex(kCarSlotBodyDrift)] = MakeClassSlot<&ForwardBodyDriftAndHeading>();
  // The course-derived state and the drive contact from this step's wheels.
  slots[CarSlotIndex(kCarSlotCourseAlignment)] = MakeClassSlot<&ForwardCourseAlignment>();
  slots[CarSlotIndex(kCarSlotPhysicsLast)] = MakeClassSlot<&NoOp>();
  slots[CarSlotIndex(kCarSlotClose)] = MakeClassSlot<&CloseCarStep>();
  slots[CarSlotIndex(kCarSlotCourseZones)] = MakeClassSlot<&UpdateCourseZones>();
  slots[CarSlotIndex(kCarSlotPublish)] = MakeClassSlot<&PublishCarState>();
  slots[CarSlotIndex(kCarSlotCollisionTest)] = MakeClassSlot<&GetCarCollisionWord>();
  slots[CarSlotIndex(kCarSlotCollisionResponse)] = MakeClassSlot<&ApplyCarCollisionResponse>();
  slots[CarSlotIndex(kCarSlotResponseTest)] = MakeClassSlot<&RunCourseContactSolve>();
  slots[CarSlotIndex(kCarSlotResponse)] = MakeClassSlot<&UpdateCourseImpactPeak>();
  slots[CarSlotIndex(kCarSlotLookingBack)] = MakeClassSlot<&IsLookingBack>();
  slots[CarSlotIndex(kCarSlotCourseContact)] = MakeClassSlot<&SolveCarCourseContact>();
  slots[CarSlotIndex(kCarSlotPostEvent)] = MakeClassSlot<&RequestCarVibration>();
  slots[CarSlotIndex(kCarSlotPostStep)] = MakeClassSlot<&UpdateCarSpeedAndProgress>();
  slots[CarSlotIndex(kCarSlotWheelDisplayPoses)] = MakeClassSlot<&UpdateWheelDisplayPoses>();
  return slots;
}

constexpr CarClassSlots MakeOpponentCarSlots() {
  CarClassSlots slots = MakeRaceCarSlots();
  // The race's opponent array is deleted through it (flag bit 2: the array).
  slots[CarSlotIndex(kCarSlotDelete)] = MakeClassSlot<&DeleteOpponentCars>();
  slots[CarSlotIndex(kCarSlotOpponentStepThenFinish)] = MakeClassSlot<&RunOpponentStepThenFinish>();
  return slots;
}

constexpr CarClassSlots kCourseTrackerBaseSlots = MakeCourseTrackerBaseSlots();
constexpr CarClassSlots kRaceCarSlots = MakeRaceCarSlots();
constexpr CarClassSlots kOpponentCarSlots = MakeOpponentCarSlots();

}  // namespace

const CarClassSlots& RaceCarClassSlots() { return kRaceCarSlots; }
const CarClassSlots& OpponentCarClassSlots() { return kOpponentCarSlots; }

void WriteCarDynamicsClassTables() {
  WriteClassTable(kCourseTrackerBaseClassTable, kCourseTrackerBaseSlots);
  WriteClassTable(kRaceCarClassTable, kRaceCarSlots);
  // The OpponentCar table is written by the car classes, whose operations
  // fill it.
}

void RegisterCarDynamicsRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kCourseTrackerBaseSlots);
  RegisterClassTable(builder, kRaceCarSlots);
  RegisterClassTable(builder, kOpponentCarSlots);
}

void WriteCarDynamicsConstants() {
  WriteCarStateConstants();
  WriteDrivetrainConstants();
  CarConstants& k = *kCarConstants;
  k.zero = 0.0f;
  k.unit = 1.0f;
  k.negativeUnit = -1.0f;
  // The grid: a course (grid) unit is Q body (world) units.
  k.bodyScale = kStandInGridStep;
  k.courseScale = kStandInGridScale;

  // The front wheels of a car at (fa, track / 2) on either side, the rear
  // ones a wheelbase behind: a CarSpec axle fraction of 0.5 puts the axles half
  // a wheelbase either side of the centre.
  k.halfFactor = 0.5f;
  k.sideFactor = -0.5f;
  k.axleFraction = -1.0f;
  k.springScale = 1.0f;
  k.mountOffset = 0.25f * kStandInGridScale;  // course units
  k.referenceDepth = 0.0f;
  k.lateralMinimum = 0.125f;
  k.heightAverageFactor = 0.25f;
  k.heightClampFactor = 0.5f;
  k.loadFactor = 0.25f;
  k.heightFactor = 1.0f;
  k.inertiaFactor = 1.0f / 12.0f;  // a solid box
  k.upOffset = 1.0f;
  k.drivetrainScale = 1.0f;
  k.minimumStartLevel = 0.5f;
  k.fixedStartLevel = 1.0f;
  k.heightFactorFCC = 0.5f;
  k.valueFD0 = 1.0f;

  // A mount height of less than a sixteenth of a body unit is no model data.
  k.minimumMountHeight = 0.0625f;
  k.fallbackMountHeight = 1.0f;
  k.fallbackFactor = 0.6f;
  k.fallbackMountValue = 0.25f;

  // The counter moves by one sixtieth per update, so ramp lengths are in
  // seconds at 60 updates a second; gaps are in course points.
  k.catchUpStep = 1.0f / 60.0f;
  k.catchUpCounterMax = 10.0f;
  k.catchUpCounterMin = -10.0f;
  k.noLeaderProgress = -1.0e30f;
  const float step = k.catchUpStep, span = 32.0f;
  const float ramp[4] = {0.0f, step, step, 2.0f};
  const float gain[4] = {0.0f, 0.1f, 0.2f, 0.3f};
  const float base[4] = {0.0f, 0.0f, 0.0f, -0.05f};
  const float dead[4] = {0.0f, 8.0f, 4.0f, 0.0f};
  for (int level = 0; level < 4; ++level) {
    k.catchUpRamp[level] = ramp[level];
    k.catchUpSpan[level] = level == 0 ? 0.0f : span;
    k.catchUpGain[level] = gain[level];
    k.catchUpBase[level] = base[level];
    k.catchUpDeadZone[level] = dead[level];
  }

  k.zoneSpeedFloor = 0.5f;
  k.latchDistance = 16.0f;
  k.envelopeScale = 0.01f;
  k.riseGain = 1.0f;
  k.fallGain = 0.4f;

  k.wheelVectorA = -1.0f;
  k.wheelVectorHeight = 0.5f;
  k.wheelVectorB = 1.0f;
  k.wallVectorBase = 1000.0f;

  // 102 progress units a course point.
  k.courseLengthScale = 1.0f;
  k.progressScale = 102.0f;
  k.pointCountScale = 102.0f;
  k.courseSpeedScale = 1.0f;
  k.roadWidthScale = 1.0f;
  k.edgeMargin = 1.0f;
  k.lowerLateralBound = -1.0f;
  k.levelScale = 0.25f;

  // The power unit. Engine speeds are fractions of the speed scale (one at
  // reset); the engine rate counts a hundred to a unit of engine speed; a
  // step is a sixtieth of a second.
  k.driveThreshold = 0.1f;
  k.brakeScale = 0.5f;
  k.brakeShapingFactor = 0.5f;
  k.brakeSpeedFactor = 0.25f;
  k.matchBand = 0.5f;
  k.couplingFlipLevel = 0.5f;
  k.coursePointScale = kStandInGridStep;  // the body scale
  k.flipBand = 1.5f;
  k.wheelTorqueScale = 0.01f;
  k.clutchThreshold = 0.5f;
  k.freeSpinInertia = 1.0f;
  k.couplingScale = 0.9f;
  k.couplingStiffness = 8.0f;
  k.gridInertiaPositive = 0.5f;
  k.gridInertiaOther = 0.25f;
  k.speedToRate = 100.0f;
  k.rateToSpeed = 0.01f;
  k.stepTime = 1.0f / 60.0f;
  k.mismatchScale = 1.0f;
  k.wheelSpeedScale = kWheelSpeedScale;
  k.holdCap = 30.0f;
  k.notchDeficitScale = 0.05f;
  k.negativeLoadScale = 0.5f;
  k.throttleNotchScale = 1.0f / 7.0f;
  k.negativeHoldSlope = 0.125f;
  k.loadMix = 0.25f;
  k.filterStiffness = 0.5f;
  // Twenty samples cover the speed scale.
  k.sampleSpacing = 0.05f;
  k.inverseSpacing = 20.0f;
  k.overrunThrottle = 0.05f;
  k.overrunMargin = 0.1f;
  k.overrunTrigger = 0.02f;
  k.throttleRampStep = 0.05f;
  k.upShiftMismatchLevel = -1.0f;
  k.upShiftMatchLevel = -2.0f;
  k.launchMargin = 0.25f;
  k.rampWindow = 0.25f;
  k.rampTimeScale = 1.0f;
  k.launchSpeedScale = 0.25f;
  k.steeringLimit = 0.5f;
  k.negativeSteeringLimit = -0.5f;
  // A positive steering value turns the heading down: a course point to
  // the left (a positive error) takes a negative value, one to the right a
  // positive one.
  k.positiveErrorGain = -100.0f;
  k.negativeErrorGain = 100.0f;
  // The automatic driver's speed bands (world units a second): up to 9 the
  // throttle's notch 5, one notch less a unit above it down to 2 at 11, notch
  // 1 from 12, coasting above 14 and braking above 15, harder the faster.
  k.coastSpeed = 14.0f;
  k.brakeSpeed = 15.0f;
  k.creepSpeed = 12.0f;
  k.brakeOffset = 15.0f;
  k.creepOffset = 8.0f;
  k.secondSpeedScale = 3.6f;
  k.controlScale = 1.0f / 7.0f;
  k.contactThreshold = 0.5f;
  k.velocityScale = kPublishedVelocityScale;
  k.turnScale = 1.0f;

  k.inverseStepTime = kCarStepRate;
  k.resetGripFactor = 1.0f;
  k.defaultWheelbase = 2.5f;
  k.defaultMountHeight = 0.5f;
  k.defaultTrackAddition = 0.0f;
  k.defaultAxle = 1.25f;
  k.defaultHalfTrack = 0.75f;
  k.dampingScale = 1.0f;
  k.travelResponse = 1.0f;
  k.specInertiaFactor = 1.0f / 12.0f;
  k.topSpeedUnit = 1.0f / 3.6f;  // km/h to body units a second
  k.peakScale = 0.01f;
  k.peakLimit = 2.0f;
  // A car-to-car velocity change comes in the published velocity's unit
  // (+0xD8: the body's world velocity times the time scale times the
  // velocity scale, a quarter): twice its size on the body takes the pair's
  // relative speed along the struck edge's normal away in one contact. A
  // whole exchange (four) would reverse it, and the published velocity a
  // second frame of the same contact sees is the one this frame's motion
  // used, before the response: a lasting contact would then reverse it
  // again and again, each time faster; with two the second frame at most
  // parts the pair at the speed it closed with.
  k.impactScale = 2.0f;

  k.contactForceScale = 1.0f;
  k.dragThreshold = 0.01f;
  k.dragFactor = 0.5f;
  k.dragCoefficient = 0.01f;
  k.rollingBase = 0.2f;
  k.surfaceThreshold = 0.5f;
  const float surfaces[kSurfaceKinds] = {0.0f, 0.5f, 1.0f, 2.0f, 4.0f, 0.25f, 0.75f, 1.5f};
  for (int32_t i = 0; i < kSurfaceKinds; ++i) k.surfaceTable[i] = surfaces[i];
  k.reverseThreshold = -0.5f;
  k.reverseFactor = 1.0f;
  k.blendOffset = 0.5f;
  k.stopThreshold = 0.05f;
  k.liftLimit = 0.5f;
  k.airtimeThreshold = 0.25f;
  k.landingFactor = 0.5f;
  k.airtimeStep = 1.0f / 60.0f;
  k.upperImpactFactor = 0.5f;
  k.lowerImpactFactor = -0.5f;

  *CarSeedFlag = 1;
  car_internal::WriteCarMotionConstants();
}

}  // namespace game
