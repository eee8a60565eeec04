// The car fields of the drivetrain pipeline, the steering and slide handling
// and the boost gauge, by their byte offsets in the RaceCar, and typed
// references to them.
#pragma once

#include <cstdint>

#include "game/car_dynamics/drivetrain.h"
#include "game/support/guest.h"

namespace game::drive_fields {

// The reference points into the car's own memory, so an assignment writes the field itself. The
// caller picks the width and type by choosing the accessor, and nothing checks that choice against
// the offset used.
inline be<float>& F32(uint32_t address) { return *GuestRef<be<float>>(address); }
inline be<int32_t>& S32(uint32_t address) { return *GuestRef<be<int32_t>>(address); }
inline be<int16_t>& S16(uint32_t address) { return *GuestRef<be<int16_t>>(address); }
// WriteDrivetrainConstants fills this shared record, so it has to run before any step that reads a
// constant here.
inline const DrivetrainConstants& DriveK() { return *kDrivetrainConstants; }

// The body (car +0x740), by car offset.
inline constexpr uint32_t kBody = 0x740;
// The kBody sums are offsets from the car, not from the body: kHeading is 0x740 + 0x10 = 0x750.
// Adding one to a body address would count 0x740 twice.
inline constexpr uint32_t kHeading = kBody + 0x10;
inline constexpr uint32_t kLocalVelocity = kBody + 0xB0;     // x, y, z; z along the car
inline constexpr uint32_t kLateralAcceleration = kBody + 0xBC;
inline constexpr uint32_t kLongitudinalAcceleration = kBody + 0xC4;
inline constexpr uint32_t kAgainstCourse = kBody + 0x164;     // s32
inline constexpr uint32_t kWallContact = kBody + 0x16A;       // s16
// Both the engine torque and the signed brake force are added to this field, so a plain assignment
// in either place would lose the other's share.
inline constexpr uint32_t kDriveForce = kBody + 0x2D4;
inline constexpr uint32_t kYawStep = kBody + 0x2FC;
inline constexpr uint32_t kSlideAngle = kBody + 0x300;
inline constexpr uint32_t kGroundDrift = kBody + 0x324;
// Two bytes wide, so it needs S16; S32 would take in the two bytes after it.
inline constexpr uint32_t kFrontPairContact = kBody + 0x328;  // s16
inline constexpr uint32_t kDriveContact = kBody + 0x32C;      // s32
// StepCarDrivetrain hands this to StepGearbox as the gate, where the automatic up-shift requires
// 4. UpdateBrakes only asks whether it is zero.
inline constexpr uint32_t kContactCount = kBody + 0x348;      // s32
inline constexpr uint32_t kMass = kBody + 0x360;
// ComputeLoadRatios stores the same value here and in kLongitudinalRatio; keep the two in step.
inline constexpr uint32_t kBodyLoadRatio = kBody + 0x370;
inline constexpr uint32_t kForwardSpeed = kBody + 0x378;
inline constexpr uint32_t kSteerAngle = kBody + 0x384;
inline constexpr uint32_t kDriftAngle = kBody + 0x39C;
inline constexpr uint32_t kGripSaturated = kBody + 0x3A0;     // s32
inline constexpr uint32_t kHandlingMode = kBody + 0x43C;      // s32: 0 grip, 1 slide
inline constexpr uint32_t kSlideRequest = kBody + 0x440;      // s32
inline constexpr uint32_t kBodyCarSpec = kBody + 0x44C;          // u32: the CarSpec

// The car.
inline constexpr uint32_t kGlowFirst = 0x22C;
inline constexpr uint32_t kGlowSecond = 0x230;
inline constexpr uint32_t kLampLevel = 0x234;
// A flag held as a float: UpdateBrakes writes zero or one through F32.
inline constexpr uint32_t kLampFlag = 0x238;
inline constexpr uint32_t kLongitudinalRatio = 0x278;
inline constexpr uint32_t kLateralRatio = 0x27C;
inline constexpr uint32_t kRotationEvent = 0x28C;             // s32
inline constexpr uint32_t kBarCount = 0x2C4;                  // s32
inline constexpr uint32_t kCoursePosition = 0x3D8;
// Functions get the address of this word rather than its value, because the automatic driver and
// the stopped mode rewrite it in place for the calls that follow.
inline constexpr uint32_t kControlWord = 0xF18;
inline constexpr uint32_t kGainPerStep = 0xFAC;
inline constexpr uint32_t kTopBreakpoint = 0xFB0;
inline constexpr uint32_t kLowBreakpoint = 0xFB4;
inline constexpr uint32_t kLowFactor = 0xFB8;
inline constexpr uint32_t kMiddleBreakpoint = 0xFBC;
inline constexpr uint32_t kMiddleFactor = 0xFC0;
inline constexpr uint32_t kPowerUnit = 0xFD4;
inline constexpr uint32_t kEngineOutput = kPowerUnit + 0x18;
inline constexpr uint32_t kThrottleRamp = kPowerUnit + 0x24;
inline constexpr uint32_t kDrivetrainRecord = 0x108C;
// Holds an address, so a value in the block takes two loads: first this word, then the block's own
// offset.
inline constexpr uint32_t kDriveBlock = kDrivetrainRecord + 0x38;  // u32: the CarSpec's drivetrain block
inline constexpr uint32_t kFirstWheelLever = 0x10C8 + 0x0C;          // wheel set A, wheel 0: x, y, z
inline constexpr uint32_t kYawFollow = 0x1668;
inline constexpr uint32_t kCarMode = 0x1678;
inline constexpr uint32_t kYawDirection = 0x1680;
inline constexpr uint32_t kCourseSide = 0x1684;
inline constexpr uint32_t kQuadrant = 0x1688;
inline constexpr uint32_t kQuadrantsSeen = 0x168C;
inline constexpr uint32_t kBoostState = 0x1720;
inline constexpr uint32_t kGaugeTotal = 0x1724;
inline constexpr uint32_t kBankedGauge = 0x1728;
inline constexpr uint32_t kBarCharges = 0x1730;
inline constexpr uint32_t kLowSlope = 0x1760;
inline constexpr uint32_t kHighSlope = 0x1764;
inline constexpr uint32_t kFillToMaximum = 0x1774;
inline constexpr uint32_t kPendingFlag = 0x1778;
inline constexpr uint32_t kPendingGauge = 0x177C;
inline constexpr uint32_t kTransferGauge = 0x1780;
inline constexpr uint32_t kBoostLevel = 0x1790;
inline constexpr uint32_t kLevelFired = 0x17A0;
inline constexpr uint32_t kStartFlags = 0x17A4;
inline constexpr uint32_t kSlideIntensity = 0x17A8;
// Carried over from step to step; each UpdateBrakes call adds heating and takes off cooling.
inline constexpr uint32_t kBrakeHeat = 0x17AC;
inline constexpr uint32_t kInputLock = 0x1E34;

// Boost states (+0x1720).
inline constexpr int32_t kBoostAtRest = 0;
inline constexpr int32_t kBoostReturning = 3;
// True for states 0 and 3 alone.
inline bool BoostRestingOrReturning(int32_t state) { return state == kBoostAtRest || state == kBoostReturning; }

}  // namespace game::drive_fields
