// The car data records that race set-up hands to the car code: the car
// data record (CarSpecEntry with its CarSpec and power block), the car's
// geometry record of two contact shapes, its course zone record and the model
// dimensions read from its model file header. All are big-endian guest
// records, read in place; loaded data is never written, except the one
// conversion of the drivetrain block's top speed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/course/walls.h"
#include "game/support/guest.h"

namespace game {

// ---- Car data record (CarSpec) ---------------------------------------------------

// The engine and gearbox parameters (CarSpec +0x1C, 180 bytes).
struct PowerBlock {
  be<float> curve[21];         // torque curve samples 0 to 20
  be<float> gearRatios[8];     // per gear index
  be<float> finalRatio;
  be<int32_t> gearCount;
  be<float> revLimitFraction;  // of the power unit's speed scale
  be<float> idleSpeed;
  be<float> speedMultiplier;
  be<float> engineInertia;
  be<float> engineBrake;
  be<float> upShiftSpeeds[7];  // per gear index 0 to 6
  be<float> downShiftSpeed;
  be<float> brakeStrength;
};
static_assert(offsetof(PowerBlock, gearRatios) == 0x54);
static_assert(offsetof(PowerBlock, finalRatio) == 0x74);
static_assert(offsetof(PowerBlock, gearCount) == 0x78);
static_assert(offsetof(PowerBlock, revLimitFraction) == 0x7C);
static_assert(offsetof(PowerBlock, idleSpeed) == 0x80);
static_assert(offsetof(PowerBlock, speedMultiplier) == 0x84);
static_assert(offsetof(PowerBlock, engineInertia) == 0x88);
static_assert(offsetof(PowerBlock, engineBrake) == 0x8C);
static_assert(offsetof(PowerBlock, upShiftSpeeds) == 0x90);
static_assert(offsetof(PowerBlock, downShiftSpeed) == 0xAC);
static_assert(offsetof(PowerBlock, brakeStrength) == 0xB0);
static_assert(sizeof(PowerBlock) == 0xB4);

// The drivetrain parameters (CarSpec +0xD0), which the drivetrain record of
// every car bound to the CarSpec points at.
struct DrivetrainBlock {
  uint8_t unused00[4];
  be<float> topSpeed;        // converted once by the first ApplyCarSpec (converted word)
  be<float> baseFactor;      // k0 of the drive force's blend
  be<float> driveDivisor;
  be<float> inverseValue;    // car +0x1668 = one / it
  be<float> loadReference;   // the load ratios' scale: their limit is it x mass x the load limit
  be<float> factorSlope;     // k1: the blend's k grows by it per unit of body +0x370
  be<int32_t> converted;     // 0 until the top speed is converted, then 1
  uint8_t unused20[4];
};
static_assert(offsetof(DrivetrainBlock, topSpeed) == 0x04);
static_assert(offsetof(DrivetrainBlock, baseFactor) == 0x08);
static_assert(offsetof(DrivetrainBlock, driveDivisor) == 0x0C);
static_assert(offsetof(DrivetrainBlock, loadReference) == 0x14);
static_assert(offsetof(DrivetrainBlock, factorSlope) == 0x18);
static_assert(offsetof(DrivetrainBlock, inverseValue) == 0x10);
static_assert(offsetof(DrivetrainBlock, converted) == 0x1C);
static_assert(sizeof(DrivetrainBlock) == 0x24);

// The spec's pulse table and level values (CarSpec +0xF4, 88 bytes); the
// start placement copies it to car +0xF70, the band values and the last level
// value times the drivetrain scale.
struct CarPulseTable {
  be<float> pulseStart;
  be<int32_t> pulsePhase1Length;    // in steps
  be<float> pulsePeaks[3];          // pulse kinds 1 to 3
  be<int32_t> pulsePhase2Limits[3];
  be<int32_t> pulsePhase3Lengths[3];
  be<int32_t> pulseTableTail[3];
  be<float> startLevelBase;
  be<float> levelValue;
  be<float> bandUpper;   // scaled in the car
  be<float> bandLower;   // scaled
  be<float> levelValueB;
  be<float> bandMiddle;  // scaled
  be<float> levelValueC;
  be<float> levelValueD;  // scaled
};
static_assert(offsetof(CarPulseTable, pulsePhase1Length) == 0x04);
static_assert(offsetof(CarPulseTable, pulsePeaks) == 0x08);
static_assert(offsetof(CarPulseTable, pulsePhase2Limits) == 0x14);
static_assert(offsetof(CarPulseTable, pulsePhase3Lengths) == 0x20);
static_assert(offsetof(CarPulseTable, startLevelBase) == 0x38);
static_assert(offsetof(CarPulseTable, bandMiddle) == 0x4C);
static_assert(sizeof(CarPulseTable) == 0x58);

// The spec's geometry block (CarSpec +0x150, 76 bytes), in spec units; the
// start placement copies it to car +0xF20, the spring rates times the spring
// scale, the travels and wheel-height additions times the body scale.
struct CarGeometryBlock {
  be<float> bodyLength;
  be<float> bodyWidth;
  be<float> bodyHeight;
  be<float> referenceHeightRatio;
  be<float> frontMountAddition;
  be<float> rearMountAddition;
  be<float> frontTrack;
  be<float> rearTrack;
  be<float> axleFraction;
  be<float> further[4];
  be<float> frontSpringRate;
  be<float> rearSpringRate;
  be<float> frontTravel;
  be<float> rearTravel;
  be<float> frontWheelHeightAddition;
  be<float> rearWheelHeightAddition;
};
static_assert(offsetof(CarGeometryBlock, further) == 0x24);
static_assert(offsetof(CarGeometryBlock, frontSpringRate) == 0x34);
static_assert(offsetof(CarGeometryBlock, rearWheelHeightAddition) == 0x48);
static_assert(sizeof(CarGeometryBlock) == 0x4C);

// The car data record (412 bytes), shared by every car bound to it. The
// start placement copies its pulse table and geometry block into the car.
struct CarSpec {
  uint8_t unused00[4];
  be<int32_t> driveFlags;     // bit 0: drive side (rear pair); bit 1: front pair
  // The slide's throttle yaw: above zero throttle feeds a slide's yaw (and
  // the drift form of the slide angle is used), below zero it takes yaw off.
  be<float> throttleYawGain;
  be<float> mass;
  be<float> travelOffset;     // added to every wheel's full travel
  be<float> dampingRising;
  be<float> dampingFalling;
  PowerBlock power;
  DrivetrainBlock drivetrain;
  CarPulseTable pulse;
  uint8_t unused14C[4];
  CarGeometryBlock geometry;
};
static_assert(offsetof(CarSpec, driveFlags) == 0x04);
static_assert(offsetof(CarSpec, throttleYawGain) == 0x08);
static_assert(offsetof(CarSpec, mass) == 0x0C);
static_assert(offsetof(CarSpec, travelOffset) == 0x10);
static_assert(offsetof(CarSpec, dampingRising) == 0x14);
static_assert(offsetof(CarSpec, dampingFalling) == 0x18);
static_assert(offsetof(CarSpec, power) == 0x1C);
static_assert(offsetof(CarSpec, drivetrain) == 0xD0);
static_assert(offsetof(CarSpec, drivetrain) + offsetof(DrivetrainBlock, topSpeed) == 0xD4);
static_assert(offsetof(CarSpec, drivetrain) + offsetof(DrivetrainBlock, driveDivisor) == 0xDC);
static_assert(offsetof(CarSpec, drivetrain) + offsetof(DrivetrainBlock, inverseValue) == 0xE0);
static_assert(offsetof(CarSpec, drivetrain) + offsetof(DrivetrainBlock, converted) == 0xEC);
static_assert(offsetof(CarSpec, pulse) == 0xF4);
static_assert(offsetof(CarSpec, geometry) == 0x150);
static_assert(sizeof(CarSpec) == 0x19C);

// The car data record that a car's race entry names (car +0xF10). The
// player car's grip and slide handling read its head (car +0xB8C).
struct CarSpecEntry {
  uint8_t unused00[4];
  be<float> peakGrip;
  be<float> driftReference;  // the grip's drift angle scale, the slide intensity's reference
  be<float> gripLimit;       // factor of the forward part's grip limit
  be<float> slideGain;       // how far a slide turns the travel toward the course ahead
  be<float> slideBlend;      // weight of the load (or drift) term in that turn
  be<float> slideSteerGain;  // yaw from steering toward the drift in a slide
  CarSpec spec;
};
static_assert(offsetof(CarSpecEntry, peakGrip) == 0x04);
static_assert(offsetof(CarSpecEntry, driftReference) == 0x08);
static_assert(offsetof(CarSpecEntry, gripLimit) == 0x0C);
static_assert(offsetof(CarSpecEntry, slideGain) == 0x10);
static_assert(offsetof(CarSpecEntry, slideBlend) == 0x14);
static_assert(offsetof(CarSpecEntry, slideSteerGain) == 0x18);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, throttleYawGain) == 0x24);
static_assert(sizeof(CarSpecEntry) == 0x1B8);

// The placement reads the CarSpec through the entry: these are the entry
// offsets of its fields, ending exactly at the CarSpec's end.
static_assert(offsetof(CarSpecEntry, spec) == 0x1C);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, pulse.pulseStart) == 0x110);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, pulse.pulsePhase1Length) == 0x114);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, pulse.pulsePeaks) == 0x118);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, pulse.startLevelBase) == 0x148);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, pulse.levelValue) == 0x14C);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, pulse.bandUpper) == 0x150);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, pulse.bandLower) == 0x154);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, pulse.levelValueB) == 0x158);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, pulse.bandMiddle) == 0x15C);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, pulse.levelValueC) == 0x160);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, pulse.levelValueD) == 0x164);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, geometry.bodyLength) == 0x16C);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, geometry.bodyWidth) == 0x170);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, geometry.bodyHeight) == 0x174);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, geometry.referenceHeightRatio) == 0x178);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, geometry.frontMountAddition) == 0x17C);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, geometry.frontTrack) == 0x184);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, geometry.axleFraction) == 0x18C);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, geometry.further) == 0x190);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, geometry.frontSpringRate) == 0x1A0);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, geometry.frontTravel) == 0x1A8);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, geometry.frontWheelHeightAddition) == 0x1B0);
static_assert(offsetof(CarSpecEntry, spec) + offsetof(CarSpec, geometry.rearWheelHeightAddition) == 0x1B4);

// ---- Geometry, zones and model dimensions ------------------------------------

// Two CarContactShape records 112 bytes apart: the first serves cars of odd
// kinds and 0x2002, the second opponent cars (kind 2). A shape here holds at
// most 12 corners: the second starts where the first's thirteenth would. The
// placement reads corners 0 to 3 of the second one for every car.
inline constexpr uint32_t kCarGeometryShapeSpacing = 112;
struct CarGeometryRecord {
  uint8_t firstShape[kCarGeometryShapeSpacing];
  uint8_t secondShape[kCarGeometryShapeSpacing];
};
static_assert(offsetof(CarGeometryRecord, secondShape) + offsetof(CarContactShape, corners) == 0x80);
static_assert(sizeof(CarGeometryRecord) == 0xE0);

// Course data: the zones along the course that the car's zone fields follow
// (course point indices; starts ascending in each list).
inline constexpr int32_t kZoneThresholds = 2;
inline constexpr int32_t kLatchZones = 4;
inline constexpr int32_t kFactorZones = 8;
inline constexpr int32_t kSwitchZones = 4;
struct CourseZoneRecord {
  be<int32_t> thresholdHeader;  // bits 0-3: threshold count; bits 4-7: reverse the index
  be<int32_t> thresholds[kZoneThresholds];
  be<int32_t> latchCount;
  be<int32_t> latchStarts[kLatchZones];
  be<int32_t> latchEnds[kLatchZones];
  be<float> latchValues[kLatchZones];
  be<int32_t> factorCount;
  be<int32_t> factorStarts[kFactorZones];
  be<int32_t> factorEnds[kFactorZones];
  be<float> factorValues[kFactorZones];
  be<int32_t> switchCount;      // any of bits 4-7 set: the switch is always on
  be<int32_t> switchStarts[kSwitchZones];
  be<int32_t> switchEnds[kSwitchZones];
};
static_assert(offsetof(CourseZoneRecord, thresholds) == 0x04);
static_assert(offsetof(CourseZoneRecord, latchCount) == 0x0C);
static_assert(offsetof(CourseZoneRecord, latchStarts) == 0x10);
static_assert(offsetof(CourseZoneRecord, latchEnds) == 0x20);
static_assert(offsetof(CourseZoneRecord, latchValues) == 0x30);
static_assert(offsetof(CourseZoneRecord, factorCount) == 0x40);
static_assert(offsetof(CourseZoneRecord, factorStarts) == 0x44);
static_assert(offsetof(CourseZoneRecord, factorEnds) == 0x64);
static_assert(offsetof(CourseZoneRecord, factorValues) == 0x84);
static_assert(offsetof(CourseZoneRecord, switchCount) == 0xA4);
static_assert(offsetof(CourseZoneRecord, switchStarts) == 0xA8);
static_assert(offsetof(CourseZoneRecord, switchEnds) == 0xB8);
static_assert(sizeof(CourseZoneRecord) == 200);

// The dimension values of a car model, in course units where scaled (the
// model file header's block times the course scale), and its two flags.
struct CarModelDimensions {
  be<float> wheelbase;
  be<float> frontTrackAddition;
  be<float> rearTrackAddition;
  be<float> frontMount;
  be<float> unscaledValue;  // not used by the car
  be<float> rearMount;
  be<float> secondRear;     // unscaled
  uint8_t tableFlag;        // a flagged node in the model's node table
  uint8_t kindFlag;         // 0 for model kinds 3 and 6
  uint8_t unused1E[2];
};
static_assert(offsetof(CarModelDimensions, frontMount) == 0x0C);
static_assert(offsetof(CarModelDimensions, rearMount) == 0x14);
static_assert(offsetof(CarModelDimensions, secondRear) == 0x18);
static_assert(offsetof(CarModelDimensions, tableFlag) == 0x1C);
static_assert(offsetof(CarModelDimensions, kindFlag) == 0x1D);
static_assert(sizeof(CarModelDimensions) == 0x20);

}  // namespace game
