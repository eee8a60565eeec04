// The course solution: the body's move of the last motion step swept against
// the walls of the course area map near its end. A contact is recorded in
// the car, moves the body out by the solver's correction and replaces its
// velocity by a rebound built in a frame aligned with the wall.

#include <bit>
#include <cmath>

#include "car_internal.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/derived_state.h"
#include "game/car_dynamics/normalize_vector3.h"
#include "game/course/area_map.h"
#include "game/course/path_object.h"
#include "game/course/walls.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace car_internal;

namespace {

// The vibration request of a contact: motor 0 for 15 frames.
constexpr int32_t kContactVibrationFrames = 15;

// A body point in grid units: (G x, -G y, -G z).
void ToGrid(uint32_t out, const be<float> (&p)[3], float g) {
  Store<float>(out, g * float(p[0]));
  Store<float>(out + 4, g * -float(p[1]));
  Store<float>(out + 8, g * -float(p[2]));
}

// The solver's outputs and the sample points, as guest locals.
struct Sweep {
  uint32_t points;      // X0, X1, X2 (16 bytes apart)
  uint32_t correction;  // then A, B, p1, p2, the surface normal
  uint32_t normalPush, wallDirection, wallStart, wallEnd, normal;
  uint32_t contactAngle, impact;  // S, T
  explicit Sweep(GuestStackFrame& stack)
      : points(stack.Allocate(48)),
        correction(stack.Allocate(16)),
        normalPush(stack.Allocate(16)),
        wallDirection(stack.Allocate(16)),
        wallStart(stack.Allocate(16)),
        wallEnd(stack.Allocate(16)),
        normal(stack.Allocate(16)),
        contactAngle(stack.Allocate(16)),
        impact(contactAngle + 4) {}
  uint32_t Point(int k) const { return points + 16 * uint32_t(k); }
  void Clear(float zero) const {
    for (uint32_t v : {correction, normalPush, wallDirection, wallStart, wallEnd, normal}) {
      for (uint32_t i = 0; i < 3; ++i) Store<float>(v + 4 * i, zero);
    }
    Store<float>(contactAngle, zero);
    Store<float>(impact, zero);
  }
};

float VectorAt(uint32_t v, int i) { return Load<float>(v + 4 * uint32_t(i)); }

// The rebound after a contact at the wall from p1 to p2 (body units) whose
// foot has the surface normal b: the velocity in the wall's frame keeps part
// of its run along the wall, none of its push into the ground and leaves the
// wall at the rebound speed.
void Rebound(RaceCar& c, const float (&p1)[3], const float (&p2)[3], const float (&b)[3]) {
  const CarConstants& k = Constants();
  const CarStateConstants& d = *kCarStateConstants;
  const float zero = k.zero, one = k.unit;
  GuestStackFrame stack;
  const uint32_t a = stack.Allocate(16), cv = stack.Allocate(16), u = stack.Allocate(16);
  const uint32_t frame = stack.Allocate(48);
  for (int i = 0; i < 3; ++i) {
    const float e = float(d.normalOffset) * b[i];
    Store<float>(a + 4 * uint32_t(i), p1[i] - (p2[i] + e));
    Store<float>(cv + 4 * uint32_t(i), (p1[i] + e) - p2[i]);
  }
  CrossProduct3(u, a, cv);
  NormalizeVector3(u);
  const float uy = VectorAt(u, 1);
  const float phi1 = ArcTan2(uy, std::sqrt(-Fused(uy, uy, -one)));
  const float phi2 = ArcTan2(-VectorAt(u, 0), VectorAt(u, 2));
  RowMatrix3& m = *GuestRef<RowMatrix3>(frame);
  SetIdentity(m, zero, one);
  RotateMatrixInPlane(frame, WrapAngleValue(phi2), 2, 0);
  RotateMatrixInPlane(frame, WrapAngleValue(phi1), 1, 2);

  CarBody& body = c.body;
  const float vx = body.worldVelocity[0], vy = body.worldVelocity[1], vz = body.worldVelocity[2];
  const float w0 = Fused(m.m[2][0], vz, Fused(m.m[0][0], vx, float(m.m[1][0]) * vy));
  const float w1 = Fused(m.m[2][1], vz, Fused(m.m[0][1], vx, float(m.m[1][1]) * vy));
  const float along = float(d.alongWallFactor) * w0;
  const float up = w1 < zero ? zero : w1;
  const float rebound = d.reboundSpeed;
  for (int j = 0; j < 3; ++j) {
    const float kept = Fused(m.m[j][1], up, float(m.m[j][0]) * along);
    body.worldVelocity[j] = -Fused(m.m[j][2], rebound, -kept);
  }
}

// The corner step of both solves: the body's four corners through its
// orientation, in grid units.
void CornersToGrid(uint32_t car) {
  CarBody& body = CarAt(car).body;
  const float g = Constants().courseScale;
  GuestStackFrame stack;
  const uint32_t corner = stack.Allocate(16);
  for (uint32_t i = 0; i < 4; ++i) {
    TransformPoint3x4(corner, VK8_CAR_FIELD(car, body.frame), VK8_CAR_FIELD(car, body.wheelVectors) + 12 * i);
    body.gridCorners[i][0] = g * Load<float>(corner);
    body.gridCorners[i][1] = g * -Load<float>(corner + 4);
    body.gridCorners[i][2] = g * -Load<float>(corner + 8);
  }
}

}  // namespace

void UpdateCarCourseSolution(uint32_t car) {
  RaceCar& c = CarAt(car);
  CarBody& body = c.body;
  const CarConstants& k = Constants();
  const CarStateConstants& d = *kCarStateConstants;
  const float zero = k.zero, g = k.courseScale, q = k.bodyScale, half = k.halfFactor;

  // 1. This step's contact only.
  body.wallContactFlag = 0;
  WallContactRecord& record = c.wallContact;
  for (int i = 0; i < 3; ++i) {
    record.normalPush[i] = zero;
    record.correction[i] = zero;
    record.wallDirection[i] = zero;
  }
  record.result = 0;
  record.contactAngle = zero;
  record.impact = zero;

  // 2, 3. The move in grid units, cut in two when it is long in the plane.
  GuestStackFrame stack;
  const Sweep sweep(stack);
  const uint32_t start = sweep.Point(0);
  ToGrid(start, body.previousPosition, g);
  const uint32_t end = stack.Allocate(16);
  ToGrid(end, body.position, g);
  float delta[3];
  for (int i = 0; i < 3; ++i) delta[i] = VectorAt(end, i) - VectorAt(start, i);
  const float length = std::sqrt(Fused(delta[2], delta[2], delta[0] * delta[0]));
  const float a0 = body.secondAngles.angle[1], a1 = body.angles.angle[1];
  float headings[3] = {a0, a1, a1};
  int segments = 1;
  if (length > float(d.subStepDistance)) {
    segments = 2;
    for (int i = 0; i < 3; ++i) Store<float>(sweep.Point(1) + 4 * uint32_t(i), VectorAt(start, i) + half * delta[i]);
    const float turn = WrapAngleValue(a1 - a0);
    headings[1] = WrapAngleValue(a0 + turn * half);
  }
  for (int i = 0; i < 3; ++i) Store<float>(sweep.Point(segments) + 4 * uint32_t(i), VectorAt(end, i));

  // 4. The first segment that meets a wall.
  const uint32_t list = HitListOf(car);
  const int32_t line = c.lineBits & 1;
  int32_t result = 0;
  for (int s = 0; s < segments && result == 0; ++s) {
    const uint32_t to = sweep.Point(s + 1), from = sweep.Point(s);
    QueryCourseAreaMap(list, VectorAt(to, 0), VectorAt(to, 2), c.zoneIndex, uint32_t(line));
    sweep.Clear(zero);
    result = SolveWallContactCore(list, to, from, headings[s + 1], headings[s], sweep.correction, sweep.normalPush,
                                  sweep.contactAngle, sweep.impact, sweep.wallDirection, sweep.wallStart,
                                  sweep.wallEnd);
    if (result != 0 && segments == 2 && s == 0) {
      // The correction is for the new position, beyond the mid point.
      const float factor = k.edgeMargin;
      for (int i = 0; i < 3; ++i) {
        Store<float>(sweep.normalPush + 4 * uint32_t(i), VectorAt(sweep.normalPush, i) * factor);
        Store<float>(sweep.correction + 4 * uint32_t(i),
                     VectorAt(sweep.correction, i) + (VectorAt(sweep.Point(1), i) - VectorAt(sweep.Point(2), i)));
      }
      Store<float>(sweep.impact, Load<float>(sweep.impact) * factor);
    }
  }
  if (result == 0) return;

  // 5.1. The contact, in grid units.
  body.wallContactFlag = 1;
  for (int i = 0; i < 3; ++i) {
    record.normalPush[i] = VectorAt(sweep.normalPush, i);
    record.correction[i] = VectorAt(sweep.correction, i);
    record.wallDirection[i] = VectorAt(sweep.wallDirection, i);
  }
  record.result = result;
  record.contactAngle = Load<float>(sweep.contactAngle);
  record.impact = Load<float>(sweep.impact);

  // 5.2, 5.3. The surface at the wall's start, and the wall in body units.
  const float h = LocateOnCourseSurface(CourseLine.address(), VectorAt(sweep.wallStart, 0), VectorAt(sweep.wallStart, 2),
                                        sweep.normal, line);
  float n[3] = {VectorAt(sweep.normal, 0), VectorAt(sweep.normal, 1), VectorAt(sweep.normal, 2)};
  if (n[1] > float(d.flatNormalLimit)) {
    n[0] = zero;
    n[1] = k.unit;
    n[2] = zero;
  }
  const float b[3] = {n[0], -n[1], -n[2]};
  const float foot = q * -h;
  const float p1[3] = {q * VectorAt(sweep.wallStart, 0), foot, q * -VectorAt(sweep.wallStart, 2)};
  const float p2[3] = {q * VectorAt(sweep.wallEnd, 0), foot, q * -VectorAt(sweep.wallEnd, 2)};
  const float correction[3] = {q * VectorAt(sweep.correction, 0), q * -VectorAt(sweep.correction, 1),
                               q * -VectorAt(sweep.correction, 2)};

  // 5.4 - 5.9.
  Rebound(c, p1, p2, b);
  for (int i = 0; i < 3; ++i) body.position[i] = float(body.position[i]) + correction[i];
}

int32_t SolveCarCourseContact(uint32_t car) {
  if (CarAt(car).courseSolveHold == 1) return 0;
  CornersToGrid(car);
  UpdateCarCourseSolution(car);
  return CarAt(car).wallContact.result;
}

int32_t SolvePlayerCarCourseContact(uint32_t car) {
  CornersToGrid(car);
  UpdateCarCourseSolution(car);
  NearestAreaHitVector(HitListOf(car), VK8_CAR_FIELD(car, position), VK8_CAR_FIELD(car, nearestWallVector));
  const int32_t result = CarAt(car).wallContact.result;
  if (result != 0) {
    CallGuest(VirtualRoutine(car, CarSlotIndex(kCarSlotPostEvent)), car, int32_t(0), kContactVibrationFrames,
              float(Constants().halfFactor));
  }
  return result;
}

}  // namespace game
