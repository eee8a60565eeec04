// The state a car derives from its motion: the body from the motion state of
// a network-driven car, the steer angle from the control word, the sweep of
// the body's last move against the course walls, the display pose the race
// scene reads, and the course alignment of the start placement.
//
// Units: the motion state (car +0xCC) and the course side (area map, wall
// solver, wall contact record) are in grid units; the body in body units
// with y and z of the opposite sign. A body point p is the grid point
// (G p.x, -G p.y, -G p.z), G the grid scale; back with the grid step Q.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/car_dynamics/car_data.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// ---- Constants by role -----------------------------------------------------------
// The grid step and scale, zero, one and the half factor are CarConstants'
// bodyScale, courseScale, zero, unit and halfFactor; the second speed
// constant is its secondSpeedScale; the first-half factor of the sweep is
// the same stored value as the start placement's edgeMargin.
struct CarStateConstants {
  be<float> controlThreshold;    // a received throttle or brake value above it is full level
  be<float> displacementRate;    // body displacement of a step to world velocity
  be<float> speedUnit;           // motion-state speed, in the published unit, to body speed
  be<float> lowerYawThreshold;   // heading change of a step below it steers one way
  be<float> upperYawThreshold;   // above it the other
  be<float> brakeRise;           // brake display rise per step
  be<float> brakeFall;           // brake display fall, relative
  be<float> steerScale;          // gain x |steering byte| to a steer limit
  be<float> steerDecay;          // steer angle kept per step without steering
  be<float> subStepDistance;     // a longer horizontal move is swept in two halves
  be<float> flatNormalLimit;     // a wall-foot normal steeper than this counts as vertical
  be<float> normalOffset;        // length along the surface normal of the wall plane's second edge
  be<float> alongWallFactor;     // velocity kept along the wall
  be<float> reboundSpeed;        // speed away from the wall after a contact
  be<float> displayVelocityScale;  // motion-state velocity, in the published unit, to the display record's
  be<float> brakeFallFloor;      // brake display fall, absolute
};

inline constexpr uint32_t kCarStateConstantsAddress = kCarDynamicsImageData + 0x900;
inline constexpr GuestRef<CarStateConstants> kCarStateConstants{kCarStateConstantsAddress};
static_assert(kCarStateConstantsAddress + sizeof(CarStateConstants) <= kCarDynamicsImageDataEnd);

// The stand-ins for the image's values.
void WriteCarStateConstants();

// ---- The display record ------------------------------------------------------------
// One car's state for the race scene (348 bytes), in world units. Bytes +1
// and +9..+11 and the light colour are not written by BuildCarDisplayPose.
struct CarDisplayRecord {
  uint8_t flag;                  // the caller's flag byte
  uint8_t playerPlace;           // the race scene submission's: a player car's place
  uint8_t pulseRequest;          // car +0x3C0 while the pulse copy is 1 or 2 and not held
  uint8_t word1778;              // low bytes of car words
  uint8_t zoneSwitch;
  uint8_t airborne;              // jump phase above 1
  uint8_t overRev;               // car +0x3BC when the model table flag is set
  uint8_t stale;
  uint8_t marker;                // 0xFF
  uint8_t unused09[3];
  be<float> rearCount;           // car +0x3A4 when the model kind flag is set
  be<float> position[3];
  be<float> angles[3];           // pitch, heading, roll
  be<float> velocity[3];
  be<float> wheelVectors[4][3];
  be<float> wheelAngles[4][3];
  be<float> forwardSpeed[2];
  be<float> baseFactors[2];
  be<float> brakeDisplay[2];     // level, flag
  be<float> wheelDisplay[4];
  be<float> springFractions[4];
  be<uint32_t> wheelWords[4];    // the course tracker's per-wheel words
  be<float> speedScaled;
  be<float> engineSpeed;
  be<float> throttle;
  be<int32_t> pulseLeft;         // never negative
  be<float> courseHeight;
  be<float> zero;
  be<float> courseAttitude[3];   // pitch, heading, roll of the course surface
  be<float> coursePoint[3];
  be<float> courseNormal[3];
  be<float> coursePosition;
  be<float> wheelCoursePoints[4][3];
  be<float> lightColour[4];      // written by the car's view call, not by BuildCarDisplayPose
};
static_assert(offsetof(CarDisplayRecord, rearCount) == 0x00C);
static_assert(offsetof(CarDisplayRecord, position) == 0x010);
static_assert(offsetof(CarDisplayRecord, angles) == 0x01C);
static_assert(offsetof(CarDisplayRecord, velocity) == 0x028);
static_assert(offsetof(CarDisplayRecord, wheelVectors) == 0x034);
static_assert(offsetof(CarDisplayRecord, wheelAngles) == 0x064);
static_assert(offsetof(CarDisplayRecord, forwardSpeed) == 0x094);
static_assert(offsetof(CarDisplayRecord, baseFactors) == 0x09C);
static_assert(offsetof(CarDisplayRecord, brakeDisplay) == 0x0A4);
static_assert(offsetof(CarDisplayRecord, wheelDisplay) == 0x0AC);
static_assert(offsetof(CarDisplayRecord, springFractions) == 0x0BC);
static_assert(offsetof(CarDisplayRecord, wheelWords) == 0x0CC);
static_assert(offsetof(CarDisplayRecord, speedScaled) == 0x0DC);
static_assert(offsetof(CarDisplayRecord, pulseLeft) == 0x0E8);
static_assert(offsetof(CarDisplayRecord, courseHeight) == 0x0EC);
static_assert(offsetof(CarDisplayRecord, courseAttitude) == 0x0F4);
static_assert(offsetof(CarDisplayRecord, coursePoint) == 0x100);
static_assert(offsetof(CarDisplayRecord, courseNormal) == 0x10C);
static_assert(offsetof(CarDisplayRecord, coursePosition) == 0x118);
static_assert(offsetof(CarDisplayRecord, wheelCoursePoints) == 0x11C);
static_assert(offsetof(CarDisplayRecord, lightColour) == 0x14C);
static_assert(sizeof(CarDisplayRecord) == 348);

// ---- Routines --------------------------------------------------------------------

// (SyncBodyFromMotionState and the placement helpers: car_dynamics.h.)

// The steer angle (body +0x384), the steer limits and the steer fraction of
// the drivetrain record from the steering byte, the first byte of the
// control word at `control`.
void StepSteeringFromControl(uint32_t car, uint32_t control);

// Sweeps the body's move of the last motion step (body +0x1C to +0x00, with
// the headings) against the walls near its end: on a contact the wall
// contact record (+0x2E8) and flag (body +0x16A), the body moved out and its
// velocity replaced by a rebound in the wall's frame. The result is left in
// +0x300.
void UpdateCarCourseSolution(uint32_t car);
// The player car's course-contact solve (slot +0x4C): the corners to grid
// units, the sweep, the nearest-wall vector (+0x24C) and, on a contact, a
// vibration request. Returns the contact result.
int32_t SolvePlayerCarCourseContact(uint32_t car);

// The wheel display state (a class operation, slot +0x5C): the world matrix
// of the motion state; for cars that are not online cars the wheel heights,
// display angles and world positions; for every car the seat offset.
void UpdateWheelDisplayPoses(uint32_t car);
// Whether the car's driver looks back (a class operation, slot +0x48, asked
// by the cameras): no control gives a look-back input, so the answer is 0.
uint32_t IsLookingBack(uint32_t car);
// Fills the CarDisplayRecord at `record` for the race scene.
void BuildCarDisplayPose(uint32_t car, uint32_t record, uint8_t flag);

// The base class's course alignment operation: AlignCarToCourse.
void ForwardCourseAlignment(uint32_t car);

}  // namespace game
