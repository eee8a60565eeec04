// Networked cars: the cars of an online race that follow another console's
// car-state records, the writer of the local car's record, and the car-to-car
// collision pass. Their full steps are not built yet: each routine here does
// only what is stated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/car_dynamics/car_data.h"
#include "game/course/course_data.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// ---- The car state record ------------------------------------------------------
// One car's state as it travels between consoles: 34 bytes, no alignment,
// every multi-byte field least significant byte first on any machine.
struct CarNetState {
  uint8_t stamp[3];           // 22 bits: the sender's frame counter
  uint8_t positionX[3];       // trunc(x) + kNetPositionBias, low 24 bits
  uint8_t positionZ[3];
  uint8_t positionY[3];       // trunc(y) + kNetHeightBias, low 24 bits
  uint8_t velocityX[2];       // scaled, offset, clamped to 0..65535
  uint8_t velocityZ[2];
  uint8_t velocityY[2];       // 12 bits: offset, clamped to 0..4095
  uint8_t angles[3][2];       // s16: the orientation's Euler angles (order 4), angle 1 the heading
  uint8_t spin[3][2];         // s16: angular velocity
  uint8_t flags;              // kNetFlag*
  uint8_t level;              // +0x3A4 times the byte scale
  uint8_t publishedValue[2];  // s16: the car's publishedValue times the angle scale
};
static_assert(sizeof(CarNetState) == 34);
static_assert(offsetof(CarNetState, positionX) == 3);
static_assert(offsetof(CarNetState, positionZ) == 6);
static_assert(offsetof(CarNetState, positionY) == 9);
static_assert(offsetof(CarNetState, velocityX) == 12);
static_assert(offsetof(CarNetState, velocityZ) == 14);
static_assert(offsetof(CarNetState, velocityY) == 16);
static_assert(offsetof(CarNetState, angles) == 18);
static_assert(offsetof(CarNetState, spin) == 24);
static_assert(offsetof(CarNetState, flags) == 30);
static_assert(offsetof(CarNetState, level) == 31);
static_assert(offsetof(CarNetState, publishedValue) == 32);

inline constexpr uint32_t kNetStampMask = 0x3FFFFF;
inline constexpr uint32_t kNetPositionBias = 0x200000;
inline constexpr uint32_t kNetHeightBias = 0x40000;
inline constexpr uint32_t kNetVerticalMax = 0x0FFF;
// Flag byte bits.
inline constexpr uint8_t kNetFlagControlA = 0x01;   // +0x23C not below the indicator threshold
inline constexpr uint8_t kNetFlagPulseShift = 1;    // bits 1-2: the pulse request code 0..3
inline constexpr uint8_t kNetFlagControlB = 0x08;   // +0x240 not below the indicator threshold
inline constexpr uint8_t kNetFlagOverRev = 0x10;    // bit 0 of +0x3BC
inline constexpr uint8_t kNetFlagContact = 0x20;    // bit 0 of +0x3AC
inline constexpr uint8_t kNetFlagJumpShift = 6;     // bits 6-7: the jump event

// The little-endian fields: the low `N` bytes of a value.
template <size_t N>
constexpr uint32_t ReadNetField(const uint8_t (&b)[N]) {
  uint32_t v = 0;
  for (size_t i = 0; i < N; ++i) v |= uint32_t(b[i]) << (8 * i);
  return v;
}
template <size_t N>
constexpr void WriteNetField(uint8_t (&b)[N], uint32_t v) {
  for (size_t i = 0; i < N; ++i) b[i] = uint8_t(v >> (8 * i));
}

// The packer's constants (image data).
struct NetCarConstants {
  be<float> velocityScale;          // horizontal velocity to the u16 field
  be<float> velocityOffset;         // added after the scale
  be<float> verticalVelocityOffset;
  be<float> angleScale;             // radians to the s16 fields
  be<float> byteScale;              // +0x3A4 (0..1) to its byte
  be<float> indicatorThreshold;     // a control level below it packs as 0
  be<float> verticalVelocityScale;  // vertical velocity to the 12-bit field, before its offset
};
inline constexpr uint32_t kNetCarConstantsAddress = kCarClassesImageData + 0xC00;
inline constexpr GuestRef<NetCarConstants> kNetCarConstants{kNetCarConstantsAddress};
inline constexpr uint32_t kNetCarConstantsEnd = kNetCarConstantsAddress + uint32_t(sizeof(NetCarConstants));
static_assert(kNetCarConstantsEnd <= kCarClassesImageData + kImageDataBlockSize);
void WriteNetCarConstants();

// The remote-car steps' constants (image data). Positions are in grid units,
// times in race frames, angles in radians.
struct RemoteCarConstants {
  // The course step.
  be<float> timeStepLimit;            // the most frames one step predicts
  be<float> fallbackSubStepTime;      // a sub-step's time after one of no time
  be<float> stepLengthFactor;         // moves per grid unit of a sub-step's displacement
  be<float> curvatureFactor;          // scales the curvature table's interpolation
  be<float> directionGain;            // share of the course heading change turned into the velocity
  be<float> headingDifferenceScale;
  be<float> upperWrapLimit;
  be<float> lowerWrapLimit;
  be<double> upperReflection;
  be<double> lowerReflection;
  // The motion step.
  be<float> baseConstant;             // Kb
  be<float> zSubstitute;              // the heading's z when the velocity z equals Kb
  be<float> speedLimit;               // above it the heading is the orientation's
  be<float> groundClearance;
  be<float> airScale;
  be<float> airCeiling;               // Kc
  be<float> tiltLimit;
  be<float> lowerLimitScale;          // of the suspension's lower limits
  be<float> upperLimitScale;
  uint8_t pad54[4];
  // ReduceAngle.
  be<double> inversePeriod;
  be<double> period;
  be<double> upperBound;
  be<double> lowerBound;
  be<double> step;
  // The record decoder and the smoothing reset.
  be<float> velocityBias;             // subtracted from a horizontal velocity field
  be<float> decodeVelocityScale;      // then the scale to the received velocity
  be<float> verticalVelocityBias;
  be<float> angleQuantum;             // an angle field's unit in radians
  be<float> horizontalSpinFactor;     // of the x and z angular velocities
  be<float> decodeByteScale;          // the level byte to 0..1
  be<float> smoothingUpperBound;      // the level's upper clamp; the velocity-error gain
  be<float> smoothingLowerBound;      // the level's lower clamp; the reset steering angle
  be<float> positionGain;
  be<float> headingGain;
  be<float> headingRateGain;
  be<float> subStepDensity;           // the steer step's sub-steps per grid unit of its velocity
  // PowFixedExponent: x^k as e^(k ln x), the logarithm by two terms of its
  // series, the exponential by a Pade form.
  be<float> powExponent;              // k
  be<float> logTwo;
  be<float> inverseLogTwo;
  be<float> seriesConstant;           // the cube's weight
  be<float> seriesScale;
  be<float> roundUp;                  // added before truncating a non-negative power
  be<float> roundDown;                // and a negative one
  be<float> padeA;
  be<float> padeB;
  // The wheel step.
  be<float> wheelZSubstitute;         // the displacement's z when it equals the lower bound
  be<double> foldThreshold;           // a drift angle beyond it is folded
  be<double> foldBase;
  be<float> wheelSpinFactorA;         // the frame's forward travel to the wheels' rolling speed
  be<float> wheelSpinFactorB;
  be<float> ageFactor;                // per frame of record age, the shown steering's share of the drift angle
  be<float> steeringStepLimit;        // the most the smoothed steering moves in a frame
  be<float> lockFactorA;              // of the steering lock base (+0xA4)
  be<float> lockFactorB;
  be<float> driveFactor;              // the power unit's inputs from the speeds
  // The record decoder: the vertical velocity field, less its bias, to the
  // received velocity's unit.
  be<float> decodeVerticalVelocityScale;
};
static_assert(offsetof(RemoteCarConstants, velocityBias) == 0x80);
static_assert(offsetof(RemoteCarConstants, upperReflection) == 0x20);
static_assert(offsetof(RemoteCarConstants, baseConstant) == 0x30);
static_assert(offsetof(RemoteCarConstants, inversePeriod) == 0x58);
inline constexpr uint32_t kRemoteCarConstantsAddress = kCarClassesImageData + 0xD00;
inline constexpr GuestRef<RemoteCarConstants> kRemoteCarConstants{kRemoteCarConstantsAddress};
inline constexpr uint32_t kRemoteCarConstantsEnd = kRemoteCarConstantsAddress + uint32_t(sizeof(RemoteCarConstants));
static_assert(kRemoteCarConstantsEnd <= kCarClassesImageData + kImageDataBlockSize);
void WriteRemoteCarConstants();

// The smoothing of received records, one global for every networked car,
// set by ResetRemoteCarSmoothing.
struct RemoteSmoothingSettings {
  be<float> positionGain;
  uint8_t unused04[4];
  uint8_t smoothingOn;                // RemoteSmoothingOn: the steer and motion steps smooth
  uint8_t predictionOn;               // the course step predicts
  uint8_t thirdSwitch;
  uint8_t unused0B[5];
  be<float> velocityErrorGain;
  be<float> headingGain;
  be<float> headingRateGain;
};
static_assert(offsetof(RemoteSmoothingSettings, smoothingOn) == 8);
static_assert(offsetof(RemoteSmoothingSettings, predictionOn) == 9);
static_assert(offsetof(RemoteSmoothingSettings, velocityErrorGain) == 16);
static_assert(sizeof(RemoteSmoothingSettings) == 28);
// The networked cars' globals, in the car classes' data block after the
// player car's class table.
inline constexpr uint32_t kRemoteSmoothingSettingsAddress = kCarClassesDataBlock + 0x200;
inline constexpr GuestRef<RemoteSmoothingSettings> kRemoteSmoothingSettings{kRemoteSmoothingSettingsAddress};
// The heading of the remote car stepped last (RemoteCarMotionStep).
inline constexpr GuestRef<be<float>> RemoteMotionHeading{kCarClassesDataBlock + 0x220};
// Counts the enabled course steps of every remote car.
inline constexpr GuestRef<be<uint32_t>> RemoteCourseStepCounter{kCarClassesDataBlock + 0x224};
inline constexpr uint32_t kNetworkedCarGlobalsEnd = kCarClassesDataBlock + 0x228;

// A remote car's motion velocity (+0xD8, the record's velocity as decoded:
// course units a step on every axis, the unit its steps move it by) to the
// unit of a simulated car's published velocity: a published velocity v moves
// a car v x G / (60 x 0.25) course units a step (the course scale over the
// step rate and the published velocity's scale).
inline constexpr float kRemoteToPublishedVelocity = kCarStepRate * kPublishedVelocityScale / kStandInGridScale;

// The Euler angle order of the remote steps and the record: angle 1 is the
// heading.
inline constexpr int32_t kRemoteAngleOrder = 4;

// The most inner moves one course sub-step makes: its longest time (10
// frames at the stand-in time limit) at one move per 2048 grid units gives
// 16 moves at about 3000 grid units a frame (11 published units, four times
// a racing car's speed); a faster record's moves are cut to that.
inline constexpr int32_t kMostRemoteMoves = 16;
// The most sub-steps of one steer step: at the stand-in density of one
// sub-step per 2048 grid units, 16 at about 30000 grid units a frame, far
// beyond a racing car's speed.
inline constexpr int32_t kMostRemoteSteerSteps = 16;

// x raised to the fixed exponent of the constants (approximated); the lower
// bound for x not above it.
float PowFixedExponent(float x);

// Reduces the single at `angle` in place: the whole periods taken off, then
// at most ten steps down while at or above the upper bound and ten up while
// at or below the lower bound. Also named NormalizeAngle.
void ReduceAngle(uint32_t angle);
// ReduceAngle on a value held outside guest memory.
float ReduceAngleValue(float angle);

// Seeds the car's remote-car state block from its own body state, so that
// prediction starts where the car stands; wheel set B becomes wheel set A.
void SeedRemoteCarState(uint32_t car);

// Decodes the 34-byte record at `record` into the car's remote block and
// its state values; returns 1 when the record was taken, 0 when its stamp
// is not newer than the last one taken. Marks a record decoded either way;
// the first record of an unseeded car seeds it (which clears that mark
// again).
int32_t UnpackRemoteCarState(uint32_t car, uint32_t record);
// The four per-frame steps of a networked car, in the order the race step
// calls them; each does nothing until a record is decoded (+0x1E27).
// The course step: the course rules, the record's age, and the received
// position moved along the course with the received velocity, turned with
// the course; the car's orientation turned by the course's turn.
void RemoteCarCourseStep(uint32_t car, int32_t frame);
// The steer step: the shown heading (a filtered heading and rate) and the
// shown position (a filtered velocity, moved in sub-steps that the course's
// walls stop) pulled toward the received ones; without smoothing they snap.
void RemoteCarSteerStep(uint32_t car);
// The motion step: the position estimate seated on the course surface, the
// air factor, the orientation from the received one and the course's
// normals, and the four suspension offsets.
void RemoteCarMotionStep(uint32_t car);
// The wheel step: the smoothed state becomes the body's (position,
// velocity, orientation, spin), the frame's travel in the car's frame turns
// and steers wheel set B, the shown steering follows the received one
// (and, the older the record, the drift angle) within a step limit and the
// lock, and the power unit steps, its gear and outputs copied to the car.
void RemoteCarWheelStep(uint32_t car);
// Packs the car's state into the CarNetState at `out` with the frame stamp
// and returns 34. Seeds the car's remote block first when it is not seeded,
// and clamps the car's +0x3A4 to the zero and unit constants in place.
// `capacity` is ignored.
int32_t PackCarNetState(uint32_t car, uint32_t out, uint32_t capacity, int32_t stamp);
// Resets the car's smoothing of received records: the smoothing settings
// (gains and switches), the car's largest record age and smoothed steering,
// then seeds the remote block and marks no record decoded since and the
// block seeded.
void ResetRemoteCarSmoothing(uint32_t car);

}  // namespace game
