// The car's pose helpers: a point through a 3 x 4 matrix, the body pose
// handed to the course tracker, the ground frame under the body, and the
// course index, progress and speed counters.

#include <cmath>
#include <cstdlib>

#include "car_internal.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/course/path_object.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace car_internal;

namespace {

// The odometer moves in steps of at least this much progress, and stops at
// the cap.
constexpr int64_t kDistanceStep = 100;
constexpr int64_t kDistanceCap = 2000000000;

// p x T for a vector of three floats and the rows of T.
void MultiplyRows(be<float> (&out)[3], const be<float> (&p)[3], const RowMatrix3& t) {
  const float x = p[0], y = p[1], z = p[2];
  for (int j = 0; j < 3; ++j) out[j] = Fused(z, t.m[2][j], Fused(y, t.m[1][j], x * float(t.m[0][j])));
}

}  // namespace

void TransformPoint3x4(uint32_t out, uint32_t matrix, uint32_t point) {
  const float x = Load<float>(point), y = Load<float>(point + 4), z = Load<float>(point + 8);
  for (uint32_t j = 0; j < 3; ++j) {
    const uint32_t column = matrix + 4 * j;
    const float r = Fused(z, Load<float>(column + 32),
                          Fused(y, Load<float>(column + 16), Fused(x, Load<float>(column), Load<float>(column + 48))));
    Store<float>(out + 4 * j, r);
  }
}

void UpdateCarPoseFromBody(uint32_t car) {
  RaceCar& c = CarAt(car);
  c.tracker.x = c.position[0];
  c.tracker.z = c.position[2];
  GuestStackFrame stack;
  const uint32_t angles = stack.Allocate(16);
  QuaternionToEulerAngles(angles, VK8_CAR_FIELD(car, orientation), kCarAngleOrder);
  c.tracker.heading = Load<float>(angles + 4);
  RunCarPulse(car);
  SyncBodyFromMotionState(car);
}

void UpdateSurfaceTilt(uint32_t car) {
  RaceCar& c = CarAt(car);
  CarBody& body = c.body;
  const CarConstants& k = Constants();
  const float nx = c.tracker.normal[0], ny = -float(c.tracker.normal[1]), nz = -float(c.tracker.normal[2]);
  body.surfaceNormal[0] = nx;
  body.surfaceNormal[1] = ny;
  body.surfaceNormal[2] = nz;
  float a[3];
  for (int i = 0; i < 3; ++i) {
    a[i] = Fused(body.frame[i][2], nz, Fused(body.frame[i][1], ny, float(body.frame[i][0]) * nx));
  }
  body.tiltAngles.angle[0] = WrapAngleValue(-ArcTan2(a[2], -a[1]));
  body.tiltAngles.angle[2] = WrapAngleValue(ArcTan2(a[0], std::sqrt(Fused(a[2], a[2], a[1] * a[1]))));

  SetIdentity(body.tiltMatrix, k.zero, k.unit);
  const uint32_t tilt = VK8_CAR_FIELD(car, body.tiltMatrix);
  RotateMatrixInPlane(tilt, WrapAngleValue(-float(body.tiltAngles.angle[0])), 1, 2);
  RotateMatrixInPlane(tilt, WrapAngleValue(-float(body.tiltAngles.angle[2])), 0, 1);
  MultiplyRows(body.groundVelocity, body.localVelocity, body.tiltMatrix);
  MultiplyRows(body.tiltedVector, body.angularVelocity, body.tiltMatrix);
}

namespace {

// The course index from the tracker's course distance, the previous one kept.
void StepCourseIndex(CarBody& body, const RaceCar& c) {
  body.previousCourseIndex = body.courseIndex;
  body.courseIndex = TruncateToWord(c.tracker.courseDistance);
}

// The car speed from the scaled velocity, and the power unit's wheel speeds.
void StepCarSpeeds(RaceCar& c) {
  CarBody& body = c.body;
  const CarConstants& k = Constants();
  const float vx = c.scaledVelocity[0], vy = c.scaledVelocity[1], vz = c.scaledVelocity[2];
  const float plane = std::sqrt(Fused(vz, vz, vx * vx));
  body.speed = std::sqrt(Fused(plane, plane, vy * vy));
  body.speedScaled = float(k.secondSpeedScale) * float(body.speed);
  c.powerUnit.forwardWheelSpeed = float(k.wheelSpeedScale) * float(body.localVelocity[2]);
  c.powerUnit.wheelSideSpeed = float(k.wheelSpeedScale) * float(body.speed);
}

}  // namespace

void UpdateCarSpeedAndProgress(uint32_t car) {
  RaceCar& c = CarAt(car);
  CarBody& body = c.body;

  // 1, 2. The course index; a change moves progress by 102 a point, across
  // the loop's seam by the short way, and the odometer in steps of 100.
  const int32_t old = body.courseIndex;
  StepCourseIndex(body, c);
  const int32_t index = body.courseIndex;
  body.moved = 0;
  if (index != old) {
    const int32_t loop = CourseLine->loopCount;
    const int32_t half = loop >> 1;
    int32_t d = int32_t(uint32_t(index) - uint32_t(old));
    if (d > half) d = int32_t(uint32_t(d) - uint32_t(loop));
    if (d < -half) d = int32_t(uint32_t(d) + uint32_t(loop));
    body.moved = 1;
    const int32_t progress = int32_t(uint32_t(int32_t(body.progress)) + uint32_t(kProgressPerPoint) * uint32_t(d));
    body.progress = progress;
    const int64_t step = std::llabs(int64_t(progress) - int64_t(int32_t(body.progressReference)));
    if (step >= kDistanceStep) {
      const int64_t distance = int64_t(int32_t(body.distance)) + step;
      body.distance = int32_t(distance >= kDistanceCap ? kDistanceCap : distance);
      body.progressReference = progress;
    }
  }

  // 3, 4. The car speed and the power unit's wheel speeds.
  StepCarSpeeds(c);
}

void UpdateCarCourseIndexAndSpeed(uint32_t car) {
  RaceCar& c = CarAt(car);
  StepCourseIndex(c.body, c);
  StepCarSpeeds(c);
}

}  // namespace game
