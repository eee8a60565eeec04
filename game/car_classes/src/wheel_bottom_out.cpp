// The bottom-out correction of wheel set A: the body lifted where wheels
// went below their lower stop.

#include <cmath>
#include <utility>

#include "game/car_classes/player_grip.h"
#include "game/car_classes/wheel_set.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/math/math.h"
#include "wheel_internal.h"

namespace game {

using namespace wheel_internal;

void CorrectWheelBottomOut(uint32_t car) {
  RaceCar& c = CarAt(car);
  CarBody& body = c.body;
  const WheelSet& set = c.wheelsA;
  const WheelConstants& k = Wheel();
  const float zero = Car().zero;

  const float length = float(set.wheels[0].mount[2]) - float(set.wheels[2].mount[2]);
  const float limit = length * float(k.depthLimitFactor);

  // The wheels below their stop, deepest first; equal depths keep the wheel
  // order (a NaN depth is not collected).
  int index[kWheelCount];
  float depth[kWheelCount];
  int n = 0;
  for (int i = 0; i < kWheelCount; ++i) {
    const float d = set.wheels[i].bottomOut[1];
    if (d < zero) {
      index[n] = i;
      depth[n] = d;
      ++n;
    }
  }
  if (n == 0) return;
  for (int pass = n; pass >= 2; --pass) {
    for (int p = 0; p + 1 < pass; ++p) {
      if (depth[p] > depth[p + 1]) {
        std::swap(depth[p], depth[p + 1]);
        std::swap(index[p], index[p + 1]);
      }
    }
  }

  GuestStackFrame stack;
  const uint32_t angles = stack.Allocate(16), velocity = stack.Allocate(16);
  for (uint32_t i = 0; i < 3; ++i) Store<float>(angles + 4 * i, zero);
  float lift = zero;
  bool shared = false;
  float e1 = depth[0], e2 = n >= 2 ? depth[1] : zero;
  if (n >= 3) {
    lift = depth[2];
    e1 = depth[0] - depth[2];
    e2 = depth[1] - depth[2];
    shared = true;
  }

  // The body response at car-frame point `point` for `amount`. It returns
  // the part of the body's spin that drives the point further down (none
  // when the spin lifts it); its first and third components are taken off
  // the spin (added, they would double that part every step the wheel stays
  // down).
  const auto respond = [&](const float point[3], float amount) {
    for (uint32_t i = 0; i < 3; ++i) Store<float>(velocity + 4 * i, body.angularVelocity[i]);
    Vector3 p;
    p.x = point[0];
    p.y = point[1];
    p.z = point[2];
    ComputeContactResponse(car, p, angles, velocity, amount * float(k.liftResponseScale));
    body.angularVelocity[0] = float(body.angularVelocity[0]) - Load<float>(velocity);
    body.angularVelocity[2] = float(body.angularVelocity[2]) - Load<float>(velocity + 8);
  };
  const auto mount = [&set](int wheel, float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = set.wheels[wheel].mount[i];
  };

  if (n >= 2) {
    if (index[0] + index[1] == 3) {
      // Diagonal opposites: the shallower one's depth lifts the body.
      lift = lift + e2;
      shared = true;
    } else {
      // They share a side or an axle: first lift the point of their line
      // nearest the car-frame origin.
      float a[3], b[3], u[3];
      mount(index[0], a);
      mount(index[1], b);
      for (int i = 0; i < 3; ++i) u[i] = b[i] - a[i];
      const float size = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
      for (float& v : u) v = v / size;
      const float along = a[0] * u[0] + a[1] * u[1] + a[2] * u[2];
      float q[3];
      for (int i = 0; i < 3; ++i) q[i] = a[i] - along * u[i];
      const float m = e2 > limit ? e2 : limit;
      respond(q, m);
      lift = lift + m * float(k.liftHeightScale);
    }
    e1 = e1 - e2;
  }

  const float m1 = limit < e1 ? e1 : limit;
  float deepest[3];
  mount(index[0], deepest);
  respond(deepest, m1);
  const float h = lift + m1 * float(k.liftHeightScale);
  body.angles.angle[0] = WrapAngleValue(float(body.angles.angle[0]) + Load<float>(angles));
  body.angles.angle[2] = WrapAngleValue(float(body.angles.angle[2]) + Load<float>(angles + 8));

  if (shared) {
    for (int i = 0; i < 3; ++i) body.position[i] = float(body.position[i]) + h * float(body.courseFrame.m[1][i]);
    const float cap = float(k.velocityCapScale) * float(c.courseHeightTerm) * float(c.inverseTimeScale);
    if (std::fabs(cap) < float(k.velocityCapThreshold) && float(body.worldVelocity[1]) > cap) {
      body.worldVelocity[1] = cap;
    }
  }

  // The body matrix from the corrected angles, and its up and gravity.
  const uint32_t m = IdentityMatrix(stack);
  RotateMatrixInPlane(m, WrapAngleValue(-float(body.angles.angle[2])), 0, 1);
  RotateMatrixInPlane(m, WrapAngleValue(-float(body.angles.angle[0])), 1, 2);
  RotateMatrixInPlane(m, WrapAngleValue(-float(body.angles.angle[1])), 2, 0);
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t col = 0; col < 4; ++col) body.frame[r][col] = Load<float>(m + 16 * r + 4 * col);
  }
  for (int i = 0; i < 3; ++i) body.frame[3][i] = body.position[i];
  const float gravity = Car().upOffset;
  for (uint32_t i = 0; i < 3; ++i) {
    const float up = At(m, i, 1);
    body.upAxis[i] = up;
    body.upScaled[i] = up * gravity;
  }
}

}  // namespace game
