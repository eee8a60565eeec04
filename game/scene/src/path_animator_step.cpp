// The path animator's step: force and torque from the accumulators and
// gravity, five body probes rested on the course ground under the pivot with
// contact impulses, linear drag, and the stop when the course area map
// blocks the body. The step does not integrate: momenta change only through
// the impulses, the position only through the height correction.
#include <cmath>

#include "game/course/area_map.h"
#include "game/course/path_object.h"
#include "game/course/walls.h"
#include "game/scene/path_followers.h"
#include "game/scene_objects/vector_transform.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// Fields are reached in two ways: as struct members through Body, and as guest addresses built
// from these offsets for helpers that take addresses. Both name the same memory, so a write
// through one is seen by the next read through the other.
constexpr uint32_t kPosition = offsetof(PathAnimator, position);
constexpr uint32_t kVelocity = offsetof(PathAnimator, velocity);
constexpr uint32_t kAngularVelocity = offsetof(PathAnimator, angularVelocity);
constexpr uint32_t kWorldInverseInertia = offsetof(PathAnimator, worldInverseInertia);
constexpr uint32_t kHits = offsetof(PathAnimator, hits);

PathAnimator& Body(uint32_t animator) { return *GuestRef<PathAnimator>(animator); }

// Four floats in guest memory, read and written by lane.
struct Lanes {
  float v[4];
};
Lanes LoadLanes(uint32_t at) {
  Lanes l;
  for (uint32_t i = 0; i < 4; ++i) l.v[i] = Load<float>(at + 4 * i);
  return l;
}
void StoreLanes(uint32_t at, const Lanes& l) {
  for (uint32_t i = 0; i < 4; ++i) Store<float>(at + 4 * i, l.v[i]);
}
// a x b on x, y and z; w 0.
Lanes Cross(const Lanes& a, const Lanes& b) {
  return {{a.v[1] * b.v[2] - a.v[2] * b.v[1], a.v[2] * b.v[0] - a.v[0] * b.v[2], a.v[0] * b.v[1] - a.v[1] * b.v[0],
           0.0f}};
}
float Dot4(const Lanes& a, const Lanes& b) {
  return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2] + a.v[3] * b.v[3];
}

}  // namespace

// Returns the height and copies only x, y and z of the normal, leaving the caller's fourth lane
// alone. StepPathAnimator zeroes that lane first, which keeps w out of its Dot4 with the point
// velocity.
float QueryPathAnimatorGround(uint32_t animator, float x, float z, uint32_t normal) {
  GuestStackFrame frame;
  const uint32_t found = frame.Allocate(16);
  const float height = LocateOnCourseSurface(Body(animator).course, x, z, found, 0);
  for (uint32_t i = 0; i < 3; ++i) Store<float>(normal + 4 * i, Load<float>(found + 4 * i));
  return height;
}

void ApplyContactImpulse(uint32_t animator, uint32_t pointVelocity, uint32_t normal, uint32_t lever) {
  PathAnimator& a = Body(animator);
  const Lanes u = LoadLanes(pointVelocity), n = LoadLanes(normal), r = LoadLanes(lever);
  const float vn = Dot4(n, u);
  // The impulse scales with the normal speed, and inverseMass must not be zero. With a restitution
  // of -1.5, vn of -2 and inverseMass of 0.5, j is 3 / 0.5 = 6, a push along the normal.
  const float j = (Load<float>(kAnimatorRestitution) * vn) / a.inverseMass;
  // The tangent: the point velocity's part across the normal, made unit.
  const Lanes t = Cross(n, Cross(u, n));
  // For n = (0, 1, 0) and u = (3, -2, 4), t is (3, 0, 4), so s is 25 and the unit tangent is (0.6,
  // 0, 0.8).
  const float s = t.v[0] * t.v[0] + t.v[1] * t.v[1] + t.v[2] * t.v[2];
  Lanes tangent{};
  // A velocity parallel to the normal has no tangent; leaving it zero avoids 0 / 0 and drops
  // friction from the impulse.
  if (s != 0.0f) {
    const float length = std::sqrt(s);
    for (int i = 0; i < 4; ++i) tangent.v[i] = t.v[i] / length;
  }
  const float cf = Load<float>(kAnimatorFriction);
  Lanes friction;
  for (int i = 0; i < 4; ++i) friction.v[i] = cf * tangent.v[i];
  const float linear = Load<float>(kAnimatorFrictionLinear) * j;
  const float angular = Load<float>(kAnimatorFrictionAngular) * j;
  for (int i = 0; i < 4; ++i) a.momentum[i] = a.momentum[i] + j * n.v[i] + linear * friction.v[i];

  const float c_ang = Load<float>(kAnimatorAngularImpulse), damp = Load<float>(kAnimatorAngularDamping);
  Lanes along, across;
  for (int i = 0; i < 4; ++i) {
    along.v[i] = c_ang * (j * n.v[i]);
    across.v[i] = c_ang * (angular * friction.v[i]);
  }
  const Lanes ra = Cross(r, along), rb = Cross(r, across);
  // Damping scales the whole accumulated sum, not just this contact's share, so it compounds per
  // contact: at 0.9, two contacts keep 0.81 of the starting angular momentum.
  for (int i = 0; i < 4; ++i) a.angularMomentum[i] = damp * (a.angularMomentum[i] + ra.v[i] + rb.v[i]);
  const float inverse_mass = a.inverseMass;
  // Both velocities are rebuilt from the momenta here, so the next probe in the same step sees the
  // effect of this impulse.
  for (int i = 0; i < 4; ++i) a.velocity[i] = inverse_mass * a.momentum[i];
  TransformVector4(animator + kAngularVelocity, animator + uint32_t(offsetof(PathAnimator, angularMomentum)),
                   animator + kWorldInverseInertia);
}

uint32_t IsPathAnimatorBlocked(uint32_t animator) {
  const PathAnimator& a = Body(animator);
  QueryCourseAreaMap(animator + kHits, a.position[0], a.position[2], 160, 0);
  GuestStackFrame frame;
  const uint32_t result = frame.Allocate(16);
  // The move result needs a buffer but is not read afterwards; only the return value decides.
  StoreLanes(result, {});
  return ResolveAreaMove(animator + kHits, animator + kPosition, animator + uint32_t(offsetof(PathAnimator, reference)),
                         result, Load<float>(kAnimatorBlockMargin)) != 0
             ? 1
             : 0;
}

void StopPathAnimatorIfBlocked(uint32_t animator) {
  if (IsPathAnimatorBlocked(animator) == 0) return;
  PathAnimator& a = Body(animator);
  // Only x, y and z are cleared; the fourth lanes keep their values.
  for (auto* v : {&a.force, &a.torque, &a.momentum, &a.angularMomentum, &a.velocity, &a.angularVelocity}) {
    for (int i = 0; i < 3; ++i) (*v)[i] = 0.0f;
  }
  a.blocked = 1;
}

void StepPathAnimator(uint32_t animator) {
  PathAnimator& a = Body(animator);
  a.force[0] = a.forceSum[0];
  // Gravity pulls along negative y: a gravity of 10, mass 2 and summed force of 5 give 5 - 20 =
  // -15.
  a.force[1] = std::fmaf(-float(a.gravity), a.mass, a.forceSum[1]);
  a.force[2] = a.forceSum[2];
  for (int i = 0; i < 3; ++i) {
    a.torque[i] = a.torqueSum[i];
    // The accumulators are emptied once read, so a force added before this step counts for this
    // step only.
    a.forceSum[i] = 0.0f;
    a.torqueSum[i] = 0.0f;
  }

  // S turns a body point about the pivot (0, h, 0): down by h, rotate, up by h.
  GuestStackFrame frame;
  const uint32_t pivot_turn = frame.Allocate(sizeof(Matrix4x4));
  const uint32_t scratch = frame.Allocate(16);
  const float h = a.pivotHeight;
  Matrix4x4& s = *GuestRef<Matrix4x4>(pivot_turn);
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) s.m[row][col] = row == col ? 1.0f : 0.0f;
  }
  TranslateMatrix(s, s, 0.0f, -h, 0.0f);
  MultiplyMatrix4x4(s, s, a.rotation);
  TranslateMatrix(s, s, 0.0f, h, 0.0f);

  StoreLanes(scratch, {{0.0f, h, 0.0f, 1.0f}});
  TransformVector4(scratch, scratch, pivot_turn);
  const Lanes pivot_body = LoadLanes(scratch), position = LoadLanes(animator + kPosition);
  Lanes q;
  // q is the pivot in world space, taken once before the loop. It picks the ground sample and is
  // the origin of every probe's lever.
  for (int i = 0; i < 4; ++i) q.v[i] = position.v[i] + pivot_body.v[i];

  // The ground under the pivot serves all five probes.
  const uint32_t normal = frame.Allocate(16);
  StoreLanes(normal, {});
  const float g = QueryPathAnimatorGround(animator, q.v[0], q.v[2], normal);
  const Lanes n = LoadLanes(normal);
  const float threshold_a = Load<float>(kAnimatorContactThresholdA);
  const float threshold_b = Load<float>(kAnimatorContactThresholdB);
  const uint32_t point_velocity = frame.Allocate(16), lever = frame.Allocate(16);
  for (uint32_t probe = 0; probe < 5; ++probe) {
    TransformVector4(scratch, animator + uint32_t(offsetof(PathAnimator, probes)) + 16 * probe, pivot_turn);
    // The position is reloaded for each probe because an earlier one may have raised the body.
    // With g = 10 and position y = 11, a probe at -1.5 lifts y to 11.5; a later one at -1.2 is
    // then at 10.3 and makes no contact.
    const Lanes p = LoadLanes(scratch), at = LoadLanes(animator + kPosition);
    Lanes w, r;
    for (int i = 0; i < 4; ++i) {
      w.v[i] = p.v[i] + at.v[i];
      r.v[i] = w.v[i] - q.v[i];
    }
    if (!(w.v[1] < g)) continue;
    // The point's velocity: v + omega x r.
    const Lanes velocity = LoadLanes(animator + kVelocity), spin = Cross(r, LoadLanes(animator + kAngularVelocity));
    Lanes u;
    // Cross was given r first, so spin is r x omega and has to be subtracted.
    for (int i = 0; i < 4; ++i) u.v[i] = velocity.v[i] - spin.v[i];
    const float d = Dot4(n, u);
    // The lift puts this probe exactly on the ground and comes before the speed test, so a point
    // already moving away is still raised but gets no impulse.
    a.position[1] = g - p.v[1];
    // An impulse needs d at or below both thresholds, so the smaller one decides: with 0.1 and
    // 0.5, a d of 0.3 is skipped.
    if (d > threshold_a || d > threshold_b) continue;
    StoreLanes(point_velocity, u);
    StoreLanes(lever, r);
    ApplyContactImpulse(animator, point_velocity, normal, lever);
  }

  const float drag = Load<float>(kAnimatorDrag);
  // Drag uses the velocity left by the contacts, so it must follow the probe loop.
  for (int i = 0; i < 4; ++i) a.force[i] = a.force[i] - drag * a.velocity[i];
  // Runs last so that the test sees the corrected height and a blocked body also loses the force
  // and torque set above.
  StopPathAnimatorIfBlocked(animator);
}

}  // namespace game
