/*
 * Packs a car's motion into the fixed-size CarNetState record and unpacks such a record into the
 * fields that drive a remote car. PackCarNetState reads the car's own position, velocity and
 * orientation, while UnpackRemoteCarState fills the target and received fields. Both first call
 * ResetRemoteCarSmoothing on a car that is not yet seeded, which loads the shared smoothing
 * settings and then copies the current pose through SeedRemoteCarState. WriteNetCarConstants
 * supplies the sender's scales, which have to agree with the biases and scales the receiver uses.
 */
#include "game/car_classes/networked_car.h"
#include "game/car_classes/player_car.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/car_records.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/race_car.h"
#include "game/math/math.h"
#include "game/online_manager/online_manager.h"
#include "game/session_transport/messages.h"
#include "game/support/float_words.h"
#include "game/support/stack_frame.h"

namespace game {

// Pack and unpack copy sizeof(CarNetState) bytes to and from guest memory, so the declared size
// and the player record's raceData have to match the struct exactly.
static_assert(kCarNetStateSize == sizeof(CarNetState));
static_assert(kNetworkedCarGlobalsEnd <= kCarClassesDataEnd);
static_assert(sizeof(PlayerRecord::raceData) == sizeof(CarNetState));

namespace {

// The three orientation angles of the car's quaternion, each a single.
std::array<float, 3> OrientationAngles(uint32_t car) {
  // The frame owns the 16 guest bytes only until return, so the angles are copied out as values.
  GuestStackFrame stack;
  const uint32_t angles = stack.Allocate(16);
  QuaternionToEulerAngles(angles, VK8_CAR_FIELD(car, orientation), kRemoteAngleOrder);
  return {Load<float>(angles), Load<float>(angles + 4), Load<float>(angles + 8)};
}

// Saturates instead of letting a value wrap in its field: with a top of 65535, 70000 gives 65535
// and -5 gives 0.
uint32_t ClampField(int32_t v, int32_t top) { return uint32_t(v > top ? top : (v < 0 ? 0 : v)); }
// An s16 field: the value times the angle scale, truncated, low 16 bits.
uint32_t AngleField(float v, float scale) { return uint32_t(TruncateToWord(v * scale)); }
}  // namespace

// Makes the remote state agree with the car's present pose, so smoothing starts with no gap to
// close. Clearing remoteStamp also means the next record needs a stamp of at least 1 to be
// accepted.
void SeedRemoteCarState(uint32_t car) {
  RaceCar& c = CarAt(car);
  const float zero = kCarConstants->zero;
  c.remoteStepFrame = 0;
  c.remoteStamp = 0;
  for (int i = 0; i < 3; ++i) {
    c.targetPosition[i] = float(c.position[i]);
    c.smoothedPosition[i] = float(c.position[i]);
    c.previousSmoothedPosition[i] = float(c.position[i]);
    c.receivedVelocity[i] = float(c.velocity[i]);
    c.smoothedVelocity[i] = float(c.velocity[i]);
    c.remoteVector1828[i] = zero;
    c.receivedSpin[i] = zero;
  }
  c.targetOrientation = c.orientation;
  c.smoothedOrientation = c.orientation;
  c.remoteStepWord = 0;
  std::memcpy(&c.wheelsB, &c.wheelsA, sizeof(WheelSet));
  for (auto* f : {&c.acceptedTiltDifference[0], &c.acceptedTiltDifference[1], &c.acceptedSurfaceTilt[0],
                  &c.acceptedSurfaceTilt[1], &c.remoteHeadingChange, &c.remotePitchChange, &c.remoteRollChange}) {
    *f = zero;
  }
  // The triple is ordered pitch, heading, roll, hence index 1 for the heading.
  const std::array<float, 3> a = OrientationAngles(car);
  c.remoteHeading = a[1];
  c.remotePitch = a[0];
  c.remoteRoll = a[2];
  c.remoteByte1E25 = 0;
  c.surfaceLocked = 0;
  c.airborne = 0;
}

// Returns 1 when the record was applied and 0 when its stamp is not newer than the last one
// accepted; a refused record leaves the targets and received values alone.
int32_t UnpackRemoteCarState(uint32_t car, uint32_t record) {
  RaceCar& c = CarAt(car);
  c.recordDecoded = 1;
  if (c.remoteSeeded == 0) ResetRemoteCarSmoothing(car);
  CarNetState r;
  std::memcpy(&r, GuestToHost(record), sizeof r);
  const int32_t stamp = int32_t(ReadNetField(r.stamp) & kNetStampMask);
  // The equality matters: a duplicate is dropped as well as a late arrival. After stamp 50, both
  // 50 and 49 are refused and 51 passes.
  if (int32_t(c.remoteStamp) >= stamp) return 0;
  const RemoteCarConstants& k = *kRemoteCarConstants;
  c.remoteStepFrame = stamp;
  c.remoteStamp = stamp;
  // Positions: the biased 24-bit fields, unscaled.
  const float x = float(int32_t(ReadNetField(r.positionX)) - int32_t(kNetPositionBias));
  const float y = float(int32_t(ReadNetField(r.positionY)) - int32_t(kNetHeightBias));
  const float z = float(int32_t(ReadNetField(r.positionZ)) - int32_t(kNetPositionBias));
  const float p[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) c.targetPosition[i] = p[i];
  for (int i = 0; i < 3; ++i) c.receivedPosition[i] = c.targetPosition[i];
  // Velocities: each biased and scaled, to course units a step.
  const float bias = k.velocityBias, scale = k.decodeVelocityScale;
  c.receivedVelocity[0] = (float(int32_t(ReadNetField(r.velocityX))) - bias) * scale;
  c.receivedVelocity[2] = (float(int32_t(ReadNetField(r.velocityZ))) - bias) * scale;
  // The mask keeps only the vertical speed's bits; the sender clamps to the same maximum, so the
  // mask loses nothing.
  c.receivedVelocity[1] = (float(int32_t(ReadNetField(r.velocityY) & kNetVerticalMax)) - float(k.verticalVelocityBias)) *
                          float(k.decodeVerticalVelocityScale);
  // The orientation from its three angles (order 4).
  const float quantum = k.angleQuantum;
  {
    GuestStackFrame stack;
    const uint32_t angles = stack.Allocate(16);
    ResetAngleTriple(angles);
    for (uint32_t i = 0; i < 3; ++i) {
      // The int16_t cast restores the sign: 0xC000 becomes -16384, a quarter turn backwards,
      // rather than 49152.
      Store<float>(angles + 4 * i, float(int16_t(ReadNetField(r.angles[i]))) * quantum);
      WrapAngle(angles + 4 * i);
    }
    // The rotation order sits in the fourth word, behind the three angles, and has to be stored
    // before the conversion reads the block.
    Store<int32_t>(angles + 12, kRemoteAngleOrder);
    EulerAnglesToQuaternion(VK8_CAR_FIELD(car, targetOrientation), angles);
  }
  c.receivedOrientation = c.targetOrientation;
  for (int i = 0; i < 3; ++i) c.receivedSpin[i] = float(int16_t(ReadNetField(r.spin[i]))) * quantum;
  // Only axes 0 and 2 take the extra factor; spin about the vertical axis keeps the plain angle
  // scale.
  c.receivedSpin[0] = float(c.receivedSpin[0]) * float(k.horizontalSpinFactor);
  c.receivedSpin[2] = float(c.receivedSpin[2]) * float(k.horizontalSpinFactor);
  // The state bits, the level byte and the steering angle.
  const uint8_t flags = r.flags;
  // A control level travels as a single bit, so it arrives as exactly 0 or 1 whatever its value
  // was at the sender.
  c.controlLevels[0] = (flags & kNetFlagControlA) != 0 ? 1.0f : 0.0f;
  c.pulseRequest = int32_t((flags >> kNetFlagPulseShift) & 3);
  c.controlLevels[1] = (flags & kNetFlagControlB) != 0 ? 1.0f : 0.0f;
  c.overRevCopy = (flags & kNetFlagOverRev) != 0 ? 1 : 0;
  c.contactFlag = (flags & kNetFlagContact) != 0 ? 1 : 0;
  c.jumpEvent = int32_t((flags >> kNetFlagJumpShift) & 3);
  float level = float(int32_t(r.level)) * float(k.decodeByteScale);
  if (level > k.smoothingUpperBound) level = k.smoothingUpperBound;
  if (level < k.smoothingLowerBound) level = k.smoothingLowerBound;
  c.rearCount = level;
  c.receivedPublishedValue = float(int16_t(ReadNetField(r.publishedValue))) * quantum;
  return 1;
}


// Writes sizeof(CarNetState) bytes at out, which must have room for them, and returns that count.
// The third argument is ignored. Packing can change the car: it may seed it, and it clamps
// rearCount in place.
int32_t PackCarNetState(uint32_t car, uint32_t out, uint32_t, int32_t stamp) {
  if (CarAt(car).remoteSeeded == 0) ResetRemoteCarSmoothing(car);
  RaceCar& c = CarAt(car);
  const NetCarConstants& k = *kNetCarConstants;
  const CarConstants& u = *kCarConstants;
  // Zero-initialised so that a member left unset goes out as zero, not as stack contents.
  CarNetState r{};
  WriteNetField(r.stamp, uint32_t(stamp) & kNetStampMask);
  // Truncation is toward zero, and the bias is added in unsigned arithmetic so that negative
  // coordinates stay representable: -5.7 becomes -5 and is sent as the bias minus 5.
  WriteNetField(r.positionX, uint32_t(TruncateToWord(c.position[0])) + kNetPositionBias);
  WriteNetField(r.positionZ, uint32_t(TruncateToWord(c.position[2])) + kNetPositionBias);
  WriteNetField(r.positionY, uint32_t(TruncateToWord(c.position[1])) + kNetHeightBias);
  const float scale = k.velocityScale;
  const float offset = k.velocityOffset;
  // With the constants below, a speed of 1.5 gives 1.5 x 128 + 32768 = 32960. A speed of 256 would
  // give 65536, one too many for the field, and is clamped to 65535.
  WriteNetField(r.velocityX, ClampField(TruncateToWord(std::fma(float(c.velocity[0]), scale, offset)), 0xFFFF));
  WriteNetField(r.velocityZ, ClampField(TruncateToWord(std::fma(float(c.velocity[2]), scale, offset)), 0xFFFF));
  WriteNetField(r.velocityY,
                ClampField(TruncateToWord(std::fma(float(c.velocity[1]), float(k.verticalVelocityScale),
                                                   float(k.verticalVelocityOffset))),
                           int32_t(kNetVerticalMax)));
  const float angleScale = k.angleScale;
  const std::array<float, 3> a = OrientationAngles(car);
  for (int i = 0; i < 3; ++i) {
    // A quarter turn is sent as about 16384. Half a turn gives about 32768, whose low 16 bits read
    // back as -32768, the same direction.
    WriteNetField(r.angles[i], AngleField(a[i], angleScale));
    WriteNetField(r.spin[i], AngleField(c.vectorD[i], angleScale));
  }
  const float threshold = k.indicatorThreshold;
  // As unsigned, a negative request becomes a huge number, so the one test against 3 below turns
  // both negative and too large values into 0.
  const uint32_t pulse = uint32_t(int32_t(c.pulseRequest));
  uint8_t flags = 0;
  // "Not below" rather than "at or above", so that a NaN sets the bit.
  if (!(threshold > float(c.controlLevels[0]))) flags |= kNetFlagControlA;
  flags |= uint8_t((pulse <= 3 ? pulse : 0) << kNetFlagPulseShift);
  if (!(threshold > float(c.controlLevels[1]))) flags |= kNetFlagControlB;
  if (int32_t(c.overRevCopy) & 1) flags |= kNetFlagOverRev;
  if (int32_t(c.contactFlag) & 1) flags |= kNetFlagContact;
  // Unlike the pulse, the jump event is masked rather than rejected, so 5 would go out as 1.
  flags |= uint8_t((int32_t(c.jumpEvent) & 3) << kNetFlagJumpShift);
  r.flags = flags;
  // The level must lie between zero and unit before scaling, otherwise the conversion to a byte
  // would wrap. Within range it truncates: 0.5 x 255 = 127.5 is sent as 127.
  if (float(u.unit) < float(c.rearCount)) c.rearCount = float(u.unit);
  if (float(u.zero) > float(c.rearCount)) c.rearCount = float(u.zero);
  r.level = uint8_t(TruncateToWord(float(c.rearCount) * float(k.byteScale)));
  WriteNetField(r.publishedValue, AngleField(c.publishedValue, angleScale));
  std::memcpy(GuestToHost(out), &r, sizeof r);
  return int32_t(sizeof r);
}

// Restores the default gains and switches, then reseeds the car. The settings are one block shared
// by all cars, so resetting one car rewrites them for the others too.
void ResetRemoteCarSmoothing(uint32_t car) {
  const RemoteCarConstants& k = *kRemoteCarConstants;
  RemoteSmoothingSettings& s = *kRemoteSmoothingSettings;
  s.positionGain = k.positionGain;
  s.velocityErrorGain = k.smoothingUpperBound;
  s.smoothingOn = 1;
  s.headingGain = k.headingGain;
  s.thirdSwitch = 1;
  s.headingRateGain = k.headingRateGain;
  s.predictionOn = 1;
  RaceCar& c = CarAt(car);
  c.largestRecordAge = 0;
  c.smoothedSteering = k.smoothingLowerBound;
  SeedRemoteCarState(car);
  c.recordDecoded = 0;
  // Set last, once the seeding is done; pack and unpack test this flag to decide whether a reset
  // is still due.
  c.remoteSeeded = 1;
}

void WriteNetCarConstants() {
  NetCarConstants& k = *kNetCarConstants;
  // A horizontal speed (the car's published velocity) of up to 256 either
  // way, to 1/128.
  k.velocityScale = 128.0f;
  // Places zero speed mid-range, so both directions fit an unsigned field.
  k.velocityOffset = 32768.0f;
  // A vertical speed of up to 32 either way, to 1/64 (the receiver takes
  // 2048 off and scales to its unit). The half makes the truncation round
  // to the nearest 1/64: a car on level ground, its vertical speed a hair
  // below zero, sends 0 rather than -1/64.
  k.verticalVelocityScale = 64.0f;
  k.verticalVelocityOffset = 2048.5f;
  // Half a turn to 32768.
  k.angleScale = 32768.0f / 3.14159265f;
  k.byteScale = 255.0f;
  // Control levels are 0 to 1.
  k.indicatorThreshold = 0.5f;
}

}  // namespace game
