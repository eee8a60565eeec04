// The player car's whole simulation step, its pose update, its controller
// vibration (requests, the per-step count-down and the surface rumble), the
// class word getter, and the drivetrain record update of the car base.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>

#include <spdlog/spdlog.h>

#include "game/car_classes/player_car.h"
#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/car_motion.h"
#include "game/car_dynamics/car_records.h"
#include "game/car_dynamics/drivetrain.h"
#include "game/car_dynamics/race_car.h"
#include "game/controllers/controller_record.h"
#include "game/math/math.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "wheel_internal.h"

namespace game {

using namespace wheel_internal;

namespace {

// The player record the race set-up binds at +0x1E30: its controller block
// and its vibration switch. The controller's vibration setter takes the
// block + 4.
constexpr uint32_t kRecordController = 0x8;
constexpr uint32_t kRecordVibrationOn = 0x20C54;
constexpr uint32_t kControllerChannel = 0x4;

// Every vibration request of the step runs five frames.
constexpr int32_t kVibrationFrames = 5;
constexpr int32_t kImpactMotor = 0;

// The surface rumble: flags bit 0 runs motor 1, bit 1 motor 0; the strength
// is rumble strength n (1..5) of the constants, 0 for none.
struct RumbleEntry {
  int32_t flags;
  int32_t strength;
};
constexpr std::array<RumbleEntry, 12> kRumbleTable = {{
    {0, 0}, {2, 1}, {1, 2}, {1, 3}, {2, 4}, {1, 3}, {0, 0}, {1, 2}, {1, 2}, {0, 0}, {3, 5}, {3, 5},
}};
constexpr int32_t kRumbleKinds = int32_t(kRumbleTable.size());

// The pose reads the orientation as pitch, heading, roll (the body's order).
constexpr int32_t kPoseAngleOrder = 4;

// The controller block of a player car whose vibration is on, else 0. A car
// with no player record bound drives no controller.
uint32_t VibrationChannel(uint32_t car) {
  const uint32_t record = CarAt(car).classWord;
  if (record == 0) return 0;
  const uint32_t controller = Load<uint32_t>(record + kRecordController);
  if (controller == 0 || Load<int32_t>(record + kRecordVibrationOn) == 0) return 0;
  return controller + kControllerChannel;
}

void RequestThroughSlot(uint32_t car, int32_t motor, float strength) {
  CallGuest(VirtualRoutine(car, CarSlotIndex(kCarSlotPostEvent)), car, motor, kVibrationFrames, strength);
}

// The surface kind that rumbles: that of the first touching wheel of set A
// on a non-zero surface, when the car is in a state that rumbles at all.
int32_t RumbleSurface(uint32_t car) {
  const RaceCar& c = CarAt(car);
  if (c.modelDimensionsUsed == 0 || c.body.zoneLatch != 0 || c.tracker.section != 0) return 0;
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t kind = c.tracker.cornerSection[k];
    if (c.wheelsA.wheels[k].contact != 0 && kind != 0) return kind;
  }
  return 0;
}

// A tilt angle held within the pose limits, wrapped after each bound.
float HoldTilt(float angle) {
  const WheelConstants& k = Wheel();
  angle = WrapAngleValue(std::min(angle, float(k.poseTiltHigh)));
  return WrapAngleValue(std::max(angle, float(k.poseTiltLow)));
}

}  // namespace

void StepPlayerCar(uint32_t car) {
  RunPlayerCarStep(car);
  CallGuest(VirtualRoutine(car, CarSlotIndex(kCarSlotPostStep)), car);
}

void RunPlayerCarStep(uint32_t car) {
  ResolveCarCourseContact(car);
  ApplyPlayerCatchUpScale(car);
  CallGuest(VirtualRoutine(car, CarSlotIndex(kCarSlotPlayerStepB)), car);
  StepCarDrivetrain(car);
  StepPlayerCarPhysics(car);
  UpdatePlayerPose(car);
}

void UpdatePlayerPose(uint32_t car) { StoreCarPose(car, WrapAngleValue(CarAt(car).body.angles.angle[1])); }

void StoreCarPose(uint32_t car, float heading) {
  RaceCar& c = CarAt(car);
  const float scale = Car().courseScale;
  c.tracker.x = scale * float(c.body.position[0]);
  c.tracker.z = scale * -float(c.body.position[2]);
  c.tracker.heading = heading;

  GuestStackFrame stack;
  const uint32_t angles = stack.Allocate(16);
  ResetAngleTriple(angles);
  // The orientation as Euler angles (QuaternionToEuler), rotation order 4.
  QuaternionToEulerAngles(angles, VK8_CAR_FIELD(car, orientation), kPoseAngleOrder);
  const float pitch = HoldTilt(Load<float>(angles));
  const float roll = HoldTilt(Load<float>(angles + 8));

  // The corner rectangle (+W or -W across, F or R along) tilted by the roll
  // and then the pitch; the height is not kept.
  const float zero = Car().zero;
  const float w = c.frontHalfTrack, front = c.frontAxle, rear = c.rearAxle;
  const float corners[4][3] = {{w, zero, front}, {-w, zero, front}, {w, zero, rear}, {-w, zero, rear}};
  const uint32_t point = stack.Allocate(12);
  for (int i = 0; i < 4; ++i) {
    for (uint32_t j = 0; j < 3; ++j) Store<float>(point + 4 * j, corners[i][j]);
    RotateVector2D(std::bit_cast<uint32_t>(roll), point, point + 4);
    RotateVector2D(std::bit_cast<uint32_t>(pitch), point + 4, point + 8);
    c.tracker.cornerOffsetA[i] = Load<float>(point);
    c.tracker.cornerOffsetB[i] = Load<float>(point + 8);
  }
}

int32_t GetCarClassWord(uint32_t car) { return CarAt(car).classWordB; }

void RequestPlayerVibration(uint32_t car, int32_t motor, int32_t frames, float strength) {
  RaceCar& c = CarAt(car);
  if (c.autoDrive != 0) return;
  // No test of the motor: callers pass 0 or 1.
  be<float>& current = c.vibrationStrengths[motor];
  be<int32_t>& left = c.vibrationFrames[motor];
  if (strength > float(current)) {
    current = strength;
    left = frames;
    if (const uint32_t channel = VibrationChannel(car)) SetVibrationLevel(channel, motor, strength);
  } else if (strength == float(current)) {
    if (left < frames) left = frames;
  }
}

void UpdatePlayerVibration(uint32_t car) {
  RaceCar& c = CarAt(car);
  const float zero = Car().zero;
  for (int32_t m = 0; m < 2; ++m) {
    if (!(float(c.vibrationStrengths[m]) > zero)) continue;
    const int32_t before = c.vibrationFrames[m];
    c.vibrationFrames[m] = int32_t(uint32_t(before) - 1u);
    if (before > 0) continue;
    if (const uint32_t channel = VibrationChannel(car)) SetVibrationLevel(channel, m, zero);
    c.vibrationStrengths[m] = zero;
    c.vibrationFrames[m] = 0;
  }

  const WheelConstants& k = Wheel();
  if (c.collisionWord != 0) RequestThroughSlot(car, kImpactMotor, k.impactVibration);

  int32_t kind = RumbleSurface(car);
  if (kind < 0 || kind >= kRumbleKinds) {
    // Course data hold kinds 0..11; another kind rumbles as kind 0.
    static OnceFlag logged;
    if (logged.First()) {
      if (auto* log = CoreLogger()) log->warn("[cars] surface kind {} under a player car has no rumble entry", kind);
    }
    kind = 0;
  }
  if (!(float(k.rumbleSpeedThreshold) < float(c.scaledSpeed))) return;
  const RumbleEntry& e = kRumbleTable[std::size_t(kind)];
  const float strength = e.strength == 0 ? zero : float(k.rumbleStrengths[e.strength - 1]);
  if (e.flags & 1) RequestThroughSlot(car, 1, strength);
  if (e.flags & 2) RequestThroughSlot(car, 0, strength);
}

void UpdateDrivetrainRecord(uint32_t record, float speed, float value) {
  DrivetrainRecord& r = *GuestRef<DrivetrainRecord>(record);
  const DrivetrainBlock& p = *GuestRef<DrivetrainBlock>(r.parameters);
  const float top = p.topSpeed;
  const float capped = speed < top ? speed : top;
  r.speedTerm = (float(Wheel().driveSpeedScale) * capped) * float(Car().stepTime);
  if (top > speed) {
    const float t = Car().unit - speed / top;
    r.fallOff = t * t;
  } else {
    r.fallOff = Car().zero;
  }
  const float k = value > Car().zero ? std::fma(float(p.factorSlope), value, float(p.baseFactor)) : float(p.baseFactor);
  const float u = std::fma(Car().unit - k, float(r.fallOff), k) * float(r.speedTerm);
  const float f = r.driveFactor;
  r.steerGain[0] = u;
  r.driveForce = u;
  r.steerGain[1] = -u;
  r.steerRate[0] = f * u;
  r.steerRate[1] = -(f * u);
}

void UpdateCarDrivetrain(uint32_t car) {
  const CarBody& body = CarAt(car).body;
  UpdateDrivetrainRecord(VK8_CAR_FIELD(car, drivetrain), body.speed, body.value370);
}

}  // namespace game
