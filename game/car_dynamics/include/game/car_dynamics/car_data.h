// The car dynamics' own guest data: the class tables of the course-tracker
// base, RaceCar and OpponentCar classes and the opponents' global word in the
// subsystem's block of our data area; the constants its routines read, and
// the seed flag, in its block of the image's data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// The car constants' step rate (steps a second) and the scale from a car's
// body velocity to the published course velocity; together
// with the course scale they say how far a published velocity moves a car
// in a step, which a remote car's decoder needs.
inline constexpr float kCarStepRate = 60.0f;
inline constexpr float kPublishedVelocityScale = 0.25f;
// A car's speed to its power unit's wheel-side speed; a remote car's power
// unit takes its speed by the same scale, so that it shifts as the sender's.
inline constexpr float kWheelSpeedScale = 4.0f;

// ---- Class tables ----------------------------------------------------------------
//
// A car class table is 64 slots of 4 bytes (routine addresses, called with
// the car as the first argument); a slot of 0 holds a routine not built yet
// (a call through it is logged as a miss). Our tables live in this
// subsystem's data block: the course-tracker base's, the RaceCar's and the
// OpponentCar's; the PlayerCar's is in the car classes' block
// (car_classes/player_car.h). A derived table is its base's slots with its
// own overrides (car_class_tables.h). The slots, by byte offset, with the
// routine each of our tables holds there:
inline constexpr uint32_t kCarSlotDelete = 0x00;          // deleting destructor (object, flags): DeleteCarBase; the
                                                          // PlayerCar and OpponentCar ones also delete arrays
inline constexpr uint32_t kCarSlotPlayerStep = 0x08;      // player cars, after their controls: StepPlayerCar
inline constexpr uint32_t kCarSlotPhysicsFirst = 0x0C;    // eight physics phases, +0x0C .. +0x28:
                                                          //   +0x0C NoOp (the tracker runs in the race
                                                          //   step's tracker phases, once a frame)
inline constexpr uint32_t kCarSlotGroundFrame = 0x10;     //   ForwardCourseGroundFrame (reads the tracker's normal)
inline constexpr uint32_t kCarSlotWheelSet = 0x14;        //   EvaluateCarWheelSet
inline constexpr uint32_t kCarSlotDrivetrain = 0x18;      //   UpdateCarDrivetrain (the drivetrain record)
inline constexpr uint32_t kCarSlotSpinWheels = 0x1C;      //   SpinCarWheels
inline constexpr uint32_t kCarSlotBodyDrift = 0x20;      //   ForwardBodyDriftAndHeading
inline constexpr uint32_t kCarSlotCourseAlignment = 0x24;  //   ForwardCourseAlignment (the wheels' drive contact)
inline constexpr uint32_t kCarSlotPhysicsLast = 0x28;     //   NoOp
inline constexpr int32_t kCarPhysicsPhases = 8;
inline constexpr uint32_t kCarSlotClose = 0x2C;           // every active car after the physics: CloseCarStep
inline constexpr uint32_t kCarSlotCourseZones = 0x30;     // UpdateCourseZones (run by CloseCarStep)
inline constexpr uint32_t kCarSlotPublish = 0x34;         // PublishCarState (run by CloseCarStep)
inline constexpr uint32_t kCarSlotCollisionTest = 0x38;   // GetCarCollisionWord; +0x3C runs when it is nonzero
inline constexpr uint32_t kCarSlotCollisionResponse = 0x3C;  // ApplyCarCollisionResponse
inline constexpr uint32_t kCarSlotResponseTest = 0x40;    // RunCourseContactSolve; +0x44 runs when it is nonzero
inline constexpr uint32_t kCarSlotResponse = 0x44;           // UpdateCourseImpactPeak
inline constexpr uint32_t kCarSlotLookingBack = 0x48;     // IsLookingBack: non-zero while the driver looks back (cameras)
inline constexpr uint32_t kCarSlotCourseContact = 0x4C;   // course-contact solve, returns a word: SolveCarCourseContact;
                                                          // the PlayerCar's SolvePlayerCarCourseContact
inline constexpr uint32_t kCarSlotPostEvent = 0x50;       // PostCarEvent (car, channel, count, level): RequestCarVibration;
                                                          // the PlayerCar's RequestPlayerVibration
inline constexpr uint32_t kCarSlotPlayerStepB = 0x54;     // inside the player car's step: UpdatePlayerVibration
// Last in the opponent and player steps: UpdateCarSpeedAndProgress, which
// opponents are to replace with their odometer.
inline constexpr uint32_t kCarSlotPostStep = 0x58;
// Once per frame from the race scene: UpdateWheelDisplayPoses.
inline constexpr uint32_t kCarSlotWheelDisplayPoses = 0x5C;
inline constexpr uint32_t kCarSlotOpponentPhaseFirst = 0x94;  // thirteen phases, +0x94 .. +0xC4
inline constexpr int32_t kOpponentPhases = 13;
inline constexpr uint32_t kCarSlotOpponentStep = 0xF4;    // before +0x58 in RunOpponentStepThenFinish
// OpponentCar only: RunOpponentStepThenFinish.
inline constexpr uint32_t kCarSlotOpponentStepThenFinish = 0xF8;
inline constexpr uint32_t kCarClassSlots = 64;
inline constexpr uint32_t kCarClassTableSize = 4 * kCarClassSlots;
// A slot's index in a table from its byte offset.
constexpr uint32_t CarSlotIndex(uint32_t offset) { return offset / 4; }

inline constexpr uint32_t kCarDynamicsDataBase = kCarDynamicsDataBlock;
inline constexpr uint32_t kCourseTrackerBaseClassTable = kCarDynamicsDataBase + 0x000;
inline constexpr uint32_t kRaceCarClassTable = kCarDynamicsDataBase + 0x100;
inline constexpr uint32_t kOpponentCarClassTable = kCarDynamicsDataBase + 0x200;
// One word shared by all opponents, cleared by every opponent construction;
// its meaning lies with the opponent code.
inline constexpr uint32_t kOpponentGlobalWordAddress = kCarDynamicsDataBase + 0x300;
inline constexpr GuestRef<be<int32_t>> OpponentGlobalWord{kOpponentGlobalWordAddress};
// Non-zero once a pass over the field has left a car out (logged once a run).
inline constexpr uint32_t kActiveCarOverflowLoggedAddress = kCarDynamicsDataBase + 0x304;
inline constexpr uint32_t kCarDynamicsDataEnd = kCarDynamicsDataBase + 0x400;

// ---- Constants by role -----------------------------------------------------------

inline constexpr uint32_t kCarConstantsAddress = kCarDynamicsImageData;
// Surface kinds with a rolling resistance entry; a wheel on a kind at or
// beyond it adds none.
inline constexpr int32_t kSurfaceKinds = 8;
struct CarConstants {
  be<float> zero;          // the rest value
  be<float> unit;          // the unit value
  be<float> negativeUnit;  // a new car's position; the placement's negative substitute
  be<float> bodyScale;     // course units to body units (the grid step)
  be<float> courseScale;   // body units to course units (the grid scale); bodyScale's inverse

  // Start placement.
  be<float> halfFactor;           // lateral fraction of the track for wheels 0 and 2; also halves L
  be<float> sideFactor;           // for wheels 1 and 3: the opposite sign
  be<float> axleFraction;         // front axle position per (CarSpec axle fraction x L)
  be<float> springScale;
  be<float> mountOffset;
  be<float> referenceDepth;       // R.z
  be<float> lateralMinimum;       // positive
  be<float> heightAverageFactor;  // a quarter: the mean of four
  be<float> heightClampFactor;
  be<float> loadFactor;
  be<float> heightFactor;
  be<float> inertiaFactor;
  be<float> upOffset;
  be<float> drivetrainScale;
  be<float> minimumStartLevel;
  be<float> fixedStartLevel;
  be<float> heightFactorFCC;      // +0xFCC = CarSpec body height x it
  be<float> valueFD0;

  // Model dimensions.
  be<float> minimumMountHeight;   // body units
  be<float> fallbackMountHeight;
  be<float> fallbackFactor;       // body length and width to wheelbase and track additions
  be<float> fallbackMountValue;

  // Catch-up.
  be<float> catchUpStep;          // K_step: counter step per update; ramp length of levels 1 and 2
  be<float> catchUpCounterMax;    // V_max, above zero
  be<float> catchUpCounterMin;    // V_min, below zero
  be<float> noLeaderProgress;     // K_lead0: below any real progress
  // Per-level tables, entry 0 unused: ramp length T1, gap span T2, gap gain
  // T3, base gain T4, gap dead zone T5.
  be<float> catchUpRamp[4];
  be<float> catchUpSpan[4];
  be<float> catchUpGain[4];
  be<float> catchUpBase[4];
  be<float> catchUpDeadZone[4];

  // Course zones and pulse.
  be<float> zoneSpeedFloor;       // car speed from which a latch zone latches
  be<float> latchDistance;        // course points, positive
  be<float> envelopeScale;
  be<float> riseGain;
  be<float> fallGain;

  // Course-tracker base reset: default wheel vectors (K1, K3 alternate in x
  // and z, K2 the height) and the base value of the nearest wall vector.
  be<float> wheelVectorA;
  be<float> wheelVectorHeight;
  be<float> wheelVectorB;
  be<float> wallVectorBase;

  // Start placement helpers.
  be<float> courseLengthScale;
  be<float> progressScale;
  be<float> pointCountScale;
  be<float> courseSpeedScale;
  be<float> roadWidthScale;
  be<float> edgeMargin;
  be<float> lowerLateralBound;
  be<float> levelScale;

  // The power unit. Roles that share one stored value are one field: the
  // course point scale is also the low flip speed of the engine brake and the
  // launch ramp factor; the brake shaping factor also the load filter's hold
  // offset and the launch k factor; the match band also the engine brake's
  // low-speed band; the coupling scale also the gearbox's coupling test; the
  // grid inertia scale for torque that is not positive also the positive
  // hold slope; the negative load scale also the automatic driver's lateral
  // scale; the sample spacing also the shift margin (the curve step). The
  // hold gain is kQuaternionDoubling (math.h), the same stored value as the
  // rotation helper's doubling constant.
  be<float> driveThreshold;       // throttle output from which the engine counts as driven
  be<float> brakeScale;
  be<float> brakeShapingFactor;
  be<float> brakeSpeedFactor;
  be<float> matchBand;            // positive
  be<float> couplingFlipLevel;
  be<float> coursePointScale;     // course units to body units in the look-ahead
  be<float> flipBand;
  be<float> wheelTorqueScale;
  be<float> clutchThreshold;      // a clutch above it counts as engaged
  be<float> freeSpinInertia;      // added to the engine inertia while the wheels are free
  be<float> couplingScale;
  be<float> couplingStiffness;
  be<float> gridInertiaPositive;  // grid inertia scale for positive net torque
  be<float> gridInertiaOther;     // for other torque
  be<float> speedToRate;          // engine speed to engine rate
  be<float> rateToSpeed;          // its inverse
  be<float> stepTime;             // the simulation step
  be<float> mismatchScale;
  be<float> wheelSpeedScale;      // car speed to wheel-side speed
  be<float> holdCap;
  be<float> notchDeficitScale;
  be<float> negativeLoadScale;
  be<float> throttleNotchScale;   // notch 7 times it is full throttle
  be<float> negativeHoldSlope;
  be<float> loadMix;              // between the rest and the unit value
  be<float> filterStiffness;
  // The torque curve and the over-run event.
  be<float> sampleSpacing;        // normalized engine speed between samples
  be<float> inverseSpacing;
  be<float> overrunThrottle;
  be<float> overrunMargin;
  be<float> overrunTrigger;
  // Throttle, gearbox, launch and automatic driver.
  be<float> throttleRampStep;     // positive
  be<float> upShiftMismatchLevel;
  be<float> upShiftMatchLevel;
  be<float> launchMargin;         // positive engine speed
  be<float> rampWindow;           // positive engine speed
  be<float> rampTimeScale;
  be<float> launchSpeedScale;
  be<float> steeringLimit;        // also the launch event level
  be<float> negativeSteeringLimit;
  be<float> positiveErrorGain;
  be<float> negativeErrorGain;
  be<float> coastSpeed;
  be<float> brakeSpeed;
  be<float> creepSpeed;
  be<float> brakeOffset;
  be<float> creepOffset;
  // Pose helpers and the state publication.
  be<float> secondSpeedScale;
  be<float> controlScale;         // the three-bit control fields to floats
  be<float> contactThreshold;
  be<float> velocityScale;
  be<float> turnScale;

  // Car reset and CarSpec binding. The reset's step length at rate one is
  // stepTime; inverseStepTime is its inverse.
  be<float> inverseStepTime;
  be<float> resetGripFactor;
  be<float> defaultWheelbase;       // model dimension defaults until the model's own
  be<float> defaultMountHeight;
  be<float> defaultTrackAddition;
  be<float> defaultAxle;
  be<float> defaultHalfTrack;
  be<float> dampingScale;           // car spec damping values to the wheels' factors
  be<float> travelResponse;         // the wheels' travel response factor
  be<float> specInertiaFactor;      // mass to the two body inertia values
  be<float> topSpeedUnit;           // a car spec's top speed to car units, once per CarSpec
  be<float> peakScale;              // the power unit's first +0xA0 value per curve peak
  be<float> peakLimit;              // the cap on the curve peak kept in +0xA0
  // Impacts: contact and collision vectors to the impact peak and to the
  // body's velocity change.
  be<float> impactScale;

  // The force step.
  be<float> contactForceScale;
  be<float> dragThreshold;          // squared local speed
  be<float> dragFactor;
  be<float> dragCoefficient;
  be<float> rollingBase;
  be<float> surfaceThreshold;       // also the blended reverse resistance's factor
  be<float> surfaceTable[kSurfaceKinds];  // rolling resistance per surface kind; kind 0 unused
  be<float> reverseThreshold;
  be<float> reverseFactor;
  be<float> blendOffset;
  be<float> stopThreshold;          // world speed
  be<float> liftLimit;
  be<float> airtimeThreshold;
  be<float> landingFactor;
  be<float> airtimeStep;
  be<float> upperImpactFactor;
  be<float> lowerImpactFactor;
};
static_assert(offsetof(CarConstants, catchUpRamp) == 0x7C);
static_assert(sizeof(CarConstants) <= 0x400);

inline constexpr GuestRef<CarConstants> kCarConstants{kCarConstantsAddress};

// Writable image data: whether the first car placed seeds the remote-car
// history with its position (the placement spends it).
inline constexpr uint32_t kCarSeedFlagAddress = kCarDynamicsImageData + 0x400;
inline constexpr GuestRef<be<int32_t>> CarSeedFlag{kCarSeedFlagAddress};

// The constants of the body motion step and the course contact. Positions
// along the course are in course points; heights and lateral values in grid
// units (the motion state's, y of the opposite sign).
struct CarMotionConstants {
  // With fewer than three wheels down the pitch and roll are held inside
  // their limits and the pitch and roll rates damped.
  be<float> pitchUpperLimit;
  be<float> pitchLowerLimit;
  be<float> rollUpperLimit;
  be<float> rollLowerLimit;
  be<float> pitchRateDamping;   // also damps the yaw step term
  be<float> rollRateDamping;
  be<float> wrongWayThreshold;  // heading difference from the course beyond which a car runs the wrong way
  be<float> heightConversion;   // course height to body units
  // The section course: marks along the course, heights and lateral values.
  be<float> entryMark;
  be<float> farMark;
  be<float> ruleEndMark;
  be<float> innerStartMark;
  be<float> exitMark;
  be<float> returnMark;
  be<float> floorHeight;
  be<float> wallHeight;
  be<float> ceilingHeight;
  be<float> returnHeight;
  be<float> clearance;
  be<float> lateralLimit;
  be<float> wallLine;
  be<float> wallFactor;
  be<float> ceilingLaneBound;
  // The zone course's marks: [0] forward, [1] the course run in reverse.
  be<float> zoneEnterMark[2];
  be<float> zoneReleaseMark[2];
  be<float> zoneExitMark[2];
  // The speed rule near the section.
  be<float> speedLimit;
  be<float> ruleStartMark;
  be<float> speedCap;
  be<float> speedFloor;
  be<float> speedStep;
  // The remote-car course rules: a course-position step beyond which the
  // state 2 ceiling test extrapolates the height, and the clearance below the
  // surface at which a left car counts as inside again.
  be<float> jumpThreshold;
  be<float> secondClearance;
};
inline constexpr uint32_t kCarMotionConstantsAddress = kCarDynamicsImageData + 0x800;
inline constexpr GuestRef<CarMotionConstants> kCarMotionConstants{kCarMotionConstantsAddress};
static_assert(sizeof(CarMotionConstants) <= 0x100);
// The derived-state constants (derived_state.h) follow at +0x900 and the
// drivetrain's (drivetrain.h) at +0xA00; the image range ends after them.
inline constexpr uint32_t kCarDynamicsImageDataEnd = kCarDynamicsImageData + 0xC00;
static_assert(kCarDynamicsImageDataEnd <= kCarDynamicsImageData + kImageDataBlockSize);

// Image data: the class tables (our routine addresses) and the stand-ins
// for the constants and the seed flag.
void WriteCarDynamicsClassTables();
void WriteCarDynamicsConstants();
// The routines reached through the function table (the class-table slots).
void RegisterCarDynamicsRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
