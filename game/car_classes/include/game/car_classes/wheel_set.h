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
  be<float> travelResponse;     // the fall factor: fall acceleration = -(spring force x it)
  be<float> travel;             // the extension: 0 at the lower stop .. full travel
  be<float> previousTravel;
  be<float> travelSpeedChange;
  be<float> travelSpeed;        // the extension rate
  be<float> damperForce;
  be<float> travelAcceleration;
  be<float> integratedTravelSpeed;  // the extension speed
  be<float> groundLimit;        // the gap: room between the wheel and the ground
  be<float> groundLimitMoved;   // gap + (previous travel - travel)
  be<float> mountTravel;        // vertical travel of the mount point in the step
  be<float> suspensionForce;
  be<float> springForce;        // also the fall multiplier of the suspension step
  be<float> bottomOut[2];       // depth below the lower stop (negative) or 0, twice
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
static_assert(offsetof(WheelRecord, travelSpeedChange) == 0x118);
static_assert(offsetof(WheelRecord, travelSpeed) == 0x11C);
static_assert(offsetof(WheelRecord, damperForce) == 0x120);
static_assert(offsetof(WheelRecord, travelAcceleration) == 0x124);
static_assert(offsetof(WheelRecord, integratedTravelSpeed) == 0x128);
static_assert(offsetof(WheelRecord, groundLimit) == 0x12C);
static_assert(offsetof(WheelRecord, groundLimitMoved) == 0x130);
static_assert(offsetof(WheelRecord, mountTravel) == 0x134);
static_assert(offsetof(WheelRecord, suspensionForce) == 0x138);
static_assert(offsetof(WheelRecord, springForce) == 0x13C);
static_assert(offsetof(WheelRecord, bottomOut) == 0x140);
static_assert(offsetof(WheelRecord, bottomOut[1]) == 0x144);
static_assert(sizeof(WheelRecord) == 0x148);

inline constexpr int32_t kWheelCount = 4;
// Wheel set A's place in the car object.
inline constexpr uint32_t kWheelSetAOffset = 0x10C8;

// 1340 bytes. Wheels 0 and 1 are the steered (front) pair; 0/1 and 2/3 the
// two axle pairs.
struct WheelSet {
  WheelRecord wheels[kWheelCount];
  be<int32_t> driveLayout;  // from word +4 of the car's CarSpec record at placement
  be<int32_t> word524;
  be<float> steerAngle;     // eased toward its target, never wrapped itself
  EulerAngles attitude;     // the gravity tilt angles [0] and [2]
};
static_assert(offsetof(WheelSet, driveLayout) == 0x520);
static_assert(offsetof(WheelSet, word524) == 0x524);
static_assert(offsetof(WheelSet, steerAngle) == 0x528);
static_assert(offsetof(WheelSet, attitude) == 0x52C);
static_assert(offsetof(WheelSet, attitude.angle[2]) == 0x534);
static_assert(offsetof(WheelSet, attitude.order) == 0x538);
static_assert(sizeof(WheelSet) == 0x53C);

// Resets the three angle records of each wheel and the set's attitude record
// (ResetAngleTriple); nothing else is touched. Returns the set.
uint32_t ConstructWheelSet(uint32_t set);

// Clears the four wheel records and the set's words, steer angle and
// attitude (angles to the wrapped zero). Used on set A only.
void ResetWheelSet(uint32_t set);

// Spring, damper and total suspension force of each wheel of the car's set A
// (car +0x10C8); a touching wheel's contact force y becomes the total.
void ComputeSuspensionForces(uint32_t car);

// One physics step of wheel set A of `car`: clears the body's bottom-out
// and contact counts, samples the ground under each wheel, steps each
// wheel's suspension with the vertical travel of its attachment point, has
// CorrectWheelBottomOut lift the body, then derives the plane through the
// four contact points (body +0x304 normal, +0x310 angles).
void EvaluateWheelSetA(uint32_t car);
// The ground under wheel `wheel` (0 to 3) of set A: the gap between the
// wheel and the course height sample below its attachment point, the surface
// word and ground normal (stored (n1, -n2, -n3)) of the course record, and
// the ground tilt angles and matrix in the car frame.
void SampleWheelGround(uint32_t car, int32_t wheel);
// The suspension of wheel `wheel` of set A over one step of the car's step
// factor: the wheel falls by its fall acceleration, stays within its full
// extension, touches the ground when its extension passes the gap, records
// a negative extension as its bottom-out depth, and keeps its extension
// rate.
void StepWheelSuspension(uint32_t car, int32_t wheel);
// Lifts the body where wheels of set A went below their lower stop: the
// body response at the deepest wheel (and first at the line of the two
// deepest when they share a side or an axle), a shift along the up axis
// when three wheels or a diagonal pair are down, then the body matrix and
// its up and gravity vectors rebuilt. Nothing changes when no wheel is down.
// (The bottom-out step, ResolveWheelBottomOut, of the wheel evaluation.)
void CorrectWheelBottomOut(uint32_t car);
// Splits the weight (mass along the gravity vector g) over the four wheels
// of `set` by the lever rule, moving an airborne axle's or wheel's share to
// the wheels on the ground, and writes each wheel's weight force, its part
// along the ground normal, and the contact force of a touching wheel
// (UpdateWheelSetAttitude of the player's and opponents' force steps).
void DistributeWheelLoads(uint32_t set, float mass, Vector3 g);
// Turns the wheels of `set` over one step: spin angles from the rolling or
// driven speed (by the driven-axle selector +0x520, while drive is above 0;
// the driven speed negated while direction is below 0) over the wheel
// radius, and the steering angle +0x528 eased toward the target from steerA
// (counted while steerGate is not below its threshold) and steerB (whose
// sign the target takes).
void UpdateWheelSpinAndSteer(uint32_t set, float rolling, float driven, float drive, float steerA, float steerGate,
                             float steerB, float direction);

}  // namespace game
