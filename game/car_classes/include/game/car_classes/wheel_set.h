// A car's wheel set: four wheel records and the set's own fields. Every
// RaceCar carries two: set A (car +0x10C8), the wheels its own simulation
// drives, and set B (car +0x188C), which networked cars step from received
// state. Big-endian guest records; the body frame is the car body's own axes
// (y up: travel acts on y).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/math/math.h"
#include "game/support/guest.h"

namespace game {

// 328 bytes.
struct WheelRecord {
  be<float> centre[3];          // body frame: (mount x, mount y + travel, mount z)
  be<float> lever[3];           // arm of the wheel's contact force about the body's centre
  be<float> turnedLever[3];     // the lever turned by the set's attitude
  EulerAngles angles;           // spin, steer (wheels 0 and 1), third, word
  EulerAngles secondAngles;
  be<float> staticLoad[3];
  be<float> groundLoad[3];
  be<float> contactForce[3];
  be<int32_t> contact;          // 1 while the wheel touches the ground
  be<int32_t> surfaceKind;
  be<float> radius;
  be<float> groundNormal[3];
  EulerAngles groundTilt;
  uint8_t unused90[0x30];
  be<float> groundRotation[3][4];  // three rows of 16 bytes
  be<float> mount[3];           // mount point, body frame
  be<float> fullTravel;
  be<float> springRate;
  be<float> dampingRising;      // while the travel speed is above zero
  be<float> dampingFalling;
  be<float> travelResponse;
  be<float> travel;             // 0 .. full travel
  be<float> previousTravel;
  be<float> travelSpeedChange;
  be<float> travelSpeed;
  be<float> damperForce;
  be<float> travelAcceleration;
  be<float> integratedTravelSpeed;
  be<float> groundLimit;
  be<float> groundLimitMoved;
  be<float> mountTravel;
  be<float> suspensionForce;
  be<float> springForce;
  be<float> bottomOut[2];
};
static_assert(offsetof(WheelRecord, lever) == 0x0C);
static_assert(offsetof(WheelRecord, turnedLever) == 0x18);
static_assert(offsetof(WheelRecord, angles) == 0x24);
static_assert(offsetof(WheelRecord, secondAngles) == 0x34);
static_assert(offsetof(WheelRecord, staticLoad) == 0x44);
static_assert(offsetof(WheelRecord, groundLoad) == 0x50);
static_assert(offsetof(WheelRecord, contactForce) == 0x5C);
static_assert(offsetof(WheelRecord, contact) == 0x68);
static_assert(offsetof(WheelRecord, surfaceKind) == 0x6C);
static_assert(offsetof(WheelRecord, radius) == 0x70);
static_assert(offsetof(WheelRecord, groundNormal) == 0x74);
static_assert(offsetof(WheelRecord, groundTilt) == 0x80);
static_assert(offsetof(WheelRecord, groundRotation) == 0xC0);
static_assert(offsetof(WheelRecord, mount) == 0xF0);
static_assert(offsetof(WheelRecord, fullTravel) == 0xFC);
static_assert(offsetof(WheelRecord, springRate) == 0x100);
static_assert(offsetof(WheelRecord, dampingRising) == 0x104);
static_assert(offsetof(WheelRecord, dampingFalling) == 0x108);
static_assert(offsetof(WheelRecord, travelResponse) == 0x10C);
static_assert(offsetof(WheelRecord, travel) == 0x110);
static_assert(offsetof(WheelRecord, previousTravel) == 0x114);
static_assert(offsetof(WheelRecord, travelSpeed) == 0x11C);
static_assert(offsetof(WheelRecord, integratedTravelSpeed) == 0x128);
static_assert(offsetof(WheelRecord, groundLimit) == 0x12C);
static_assert(offsetof(WheelRecord, mountTravel) == 0x134);
static_assert(offsetof(WheelRecord, suspensionForce) == 0x138);
static_assert(offsetof(WheelRecord, springForce) == 0x13C);
static_assert(offsetof(WheelRecord, bottomOut) == 0x140);
static_assert(sizeof(WheelRecord) == 0x148);

inline constexpr int32_t kWheelCount = 4;

// 1340 bytes. Wheels 0 and 1 are the steered (front) pair; 0/1 and 2/3 the
// two axle pairs.
struct WheelSet {
  WheelRecord wheels[kWheelCount];
  be<int32_t> driveLayout;  // from word +4 of the car's spec record at placement
  be<int32_t> word524;
  be<float> steerAngle;
  EulerAngles attitude;
};
static_assert(offsetof(WheelSet, driveLayout) == 0x520);
static_assert(offsetof(WheelSet, word524) == 0x524);
static_assert(offsetof(WheelSet, steerAngle) == 0x528);
static_assert(offsetof(WheelSet, attitude) == 0x52C);
static_assert(sizeof(WheelSet) == 0x53C);

// Resets the three angle records of each wheel and the set's attitude record
// (ResetAngleTriple); nothing else is touched. Returns the set.
uint32_t ConstructWheelSet(uint32_t set);

// The wheel steps of the car step. Not built yet: they change nothing and
// say so in the log ("[stand-in]").
// Ground frames, travel and contact of wheel set A of `car`.
void EvaluateWheelSetA(uint32_t car);
// Spin angles and steer angle of a set from the body's speeds, the clutch
// and the steer target.
void UpdateWheelSpinAndSteer(uint32_t set, float a, float b, float c, float d, float e, float f, float g);

}  // namespace game
