// The car's body motion and its course rules: the motion step that moves the
// body by whole grid steps, the drift angles and wrong-way flags, the turn of
// an orientation triple by a small turn about the body's own axes, and the
// course contact that runs first in every car's physics step. Cars are
// RaceCar objects (race_car.h) given by their guest address; the constants
// are in car_data.h (CarConstants: the grid scale and step; and
// CarMotionConstants).
#pragma once

#include <cstdint>

#include "game/math/math.h"

namespace game {

// One body motion step, after ComputeCarForces: the orientation turned by
// the angular velocity and the yaw step term, the position moved by the world
// velocity, both cut to the grid (in mode 2 only y moves); the angle limits
// and rate damping with fewer than three wheels down; the travel heading, the
// orientation rows and the up axis.
void StepCarBodyMotion(uint32_t car);

// The drift angles of the body's travel (+0x320 in the car frame, +0x324 in
// the ground frame), the wrong-way flags against the course heading under
// the car (+0x164 the body heading, +0x168 the travel direction) and the
// course height gap (+0x34C).
void UpdateBodyDriftAndHeading(uint32_t car);
// The base class's physics slot +0x20: UpdateBodyDriftAndHeading.
void ForwardBodyDriftAndHeading(uint32_t car);

// The body motion's angle increments (ApplyAngleIncrements, on an AngleTriple
// of pitch, heading and roll): turns the orientation triple (a0, a1, a2) by
// (w0, w1, w2), first about axis 0, then about axis 1, each as a plane
// rotation of the orientation matrix read back into angles
// (AnglesFromTwoDirections, also known as AnglesFromVectors), then w2 added
// to a2 unwrapped. A component smaller than the grid step is skipped. Writes
// the three angles to `out`.
void RotateOrientationAngles(Vector3 angles, uint32_t out, Vector3 turn);

// The course rules of the car's course, from its course position of the
// previous step: the section state machine with its wall and ceiling pushes
// (course flags bit 0) or the zone flag (bit 1), then the speed rule of
// course-lift mode 1.
void ResolveCarCourseContact(uint32_t car);
// The same course rules for a remote car: the section state machine moves
// only the position at `position` (x and height, no impact), measures the
// inner states on the received height (+0x17F0) and extrapolates the
// ceiling test from the previous-position estimate at `previous`; the zone
// flag reads the velocity at `velocity`. No speed rule.
void ResolveRemoteCarCourseContact(uint32_t car, uint32_t tracker, uint32_t position, uint32_t previous,
                                   uint32_t velocity);

}  // namespace game
