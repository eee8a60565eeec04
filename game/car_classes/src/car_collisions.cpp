// Car-to-car collisions: the per-frame pass over the race's cars and the pair
// test with its response (push, normal velocity exchange, hit angle and
// strength).

#include "game/car_classes/car_collisions.h"

#include <algorithm>
#include <cmath>

#include "game/car_classes/car_classes.h"
#include "game/car_classes/networked_car.h"
#include "game/car_classes/published_motion.h"
#include "game/car_dynamics/car_records.h"
#include "game/car_dynamics/race_car.h"
#include "game/course/walls.h"
#include "game/math/math.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"

namespace game {

namespace {

// The working arrays hold up to 16 points an outline; the pair record has
// room for 12 in outline 0.
constexpr int32_t kWorkingPoints = 16;
static_assert(kMostOutlinePoints <= kWorkingPoints);

// One outline of a car's pair record: its address, point count and radius.
struct Outline {
  uint32_t address;
  int32_t count;
  float radius;
  float X(int32_t k) const { return Load<float>(address + uint32_t(offsetof(CarContactShape, corners)) + 8 * uint32_t(k)); }
  float Z(int32_t k) const {
    return Load<float>(address + uint32_t(offsetof(CarContactShape, corners)) + 8 * uint32_t(k) + 4);
  }
};

Outline ReadOutline(uint32_t car, bool second) {
  const uint32_t at = uint32_t(CarAt(car).geometry) + (second ? kCarGeometryShapeSpacing : 0);
  // Only the count's low 16 bits count, as a signed value.
  int32_t n = int16_t(uint32_t(Load<int32_t>(at)) & 0xFFFFu);
  if (n < 1 || n > kMostOutlinePoints) {
    static OnceFlag said;
    if (said.First()) {
      if (auto* log = CoreLogger()) {
        log->warn("[cars] car collision outline at {:#010x}: {} points taken as {} (an outline has 1 to {})", at, n,
                  std::clamp(n, 1, kMostOutlinePoints), kMostOutlinePoints);
      }
    }
    n = std::clamp(n, 1, kMostOutlinePoints);
  }
  return {at, n, Load<float>(at + uint32_t(offsetof(CarContactShape, radius)))};
}

using Turn = AngleTurn;

float Length2(float a, float b) { return std::sqrt(a * a + b * b); }
float Length3(float a, float b, float c) { return std::sqrt(a * a + b * b + c * c); }

// The height at x of the edge (e, e2) of an outline held in (X, Z): its lower
// end where the edge is nearly upright.
float EdgeHeight(const float* X, const float* Z, int32_t e, int32_t e2, float x, float limit) {
  if (std::fabs(X[e] - X[e2]) < limit) return std::min(Z[e], Z[e2]);
  return Z[e] + (x - X[e]) * TanAnyAngle(ArcTan2(Z[e2] - Z[e], X[e2] - X[e]));
}

}  // namespace

int32_t CollideCarPair(uint32_t a, uint32_t b) {
  const CarCollisionConstants& k = *kCarCollisionConstants;
  const float Z = k.zero, U = k.unit, K = k.separationMargin, E = k.degeneracyLimit;
  RaceCar& A = CarAt(a);
  RaceCar& B = CarAt(b);

  // 1. Two opponents use outline 1 of their records, any pair with a player
  // car outline 0.
  const bool second = (uint32_t(int32_t(A.kind)) & 1) == 0 && (uint32_t(int32_t(B.kind)) & 1) == 0;
  const Outline OA = ReadOutline(a, second), OB = ReadOutline(b, second);
  const int32_t nA = OA.count, nB = OB.count;
  const float rA = OA.radius, rB = OB.radius;

  // 2 - 4. The corrected centres, the bounding circles, the heights.
  float cA[3], cB[3];
  for (int i = 0; i < 3; ++i) {
    cA[i] = float(A.position[i]) + float(A.collisionPush[i]);
    cB[i] = float(B.position[i]) + float(B.collisionPush[i]);
  }
  float dx = cB[0] - cA[0], dz = cB[2] - cA[2];
  const float dy = cB[1] - cA[1];
  const float d = Length3(dx, dy, dz);
  if (d > rA + rB) return 0;
  const float h = std::fabs(float(A.position[1]) - float(B.position[1]));
  if (h > float(A.bodyHeight) + float(B.bodyHeight)) return 0;

  // 5. Coincident centres: as if A moved by +K and B by -K on both axes.
  if (d < U) {
    dx = (cB[0] - K) - (cA[0] + K);
    dz = (cB[2] - K) - (cA[2] + K);
  }

  // 6. Both outlines in world orientation about A's centre.
  const float headingA = A.tracker.heading, headingB = B.tracker.heading;
  float AX[kWorkingPoints], AZ[kWorkingPoints], BX[kWorkingPoints], BZ[kWorkingPoints];
  const Turn fromA(-headingA), fromB(-headingB);
  for (int32_t i = 0; i < nA; ++i) {
    AX[i] = OA.X(i);
    AZ[i] = OA.Z(i);
    fromA.Apply(AX[i], AZ[i]);
  }
  for (int32_t i = 0; i < nB; ++i) {
    BX[i] = OB.X(i);
    BZ[i] = OB.Z(i);
    fromB.Apply(BX[i], BZ[i]);
    BX[i] = BX[i] + dx;
    BZ[i] = BZ[i] + dz;
  }

  // 7. The first crossing of an edge of A with an edge of B.
  bool crossed = false;
  for (int32_t i = 0; i < nA && !crossed; ++i) {
    const int32_t i2 = (i + 1) % nA;
    const float p1x = AX[i], p1z = AZ[i], p2x = AX[i2], p2z = AZ[i2];
    for (int32_t j = 0; j < nB; ++j) {
      const int32_t j2 = (j + 1) % nB;
      const float q1x = BX[j], q1z = BZ[j], q2x = BX[j2], q2z = BZ[j2];
      const float d1 = (q1z - p1z) * (p1x - p2x) + (p1x - q1x) * (p1z - p2z);
      const float d2 = (p1x - q2x) * (p1z - p2z) + (p1x - p2x) * (q2z - p1z);
      const float d12 = d1 * d2;
      if (d12 > Z) continue;
      const float d3 = (p1z - q1z) * (q1x - q2x) + (q1x - p1x) * (q1z - q2z);
      const float d4 = (q1x - p2x) * (q1z - q2z) + (p2z - q1z) * (q1x - q2x);
      const float d34 = d3 * d4;
      if (d34 > Z) continue;
      bool cross = std::fabs(d12) >= E || std::fabs(d34) >= E;
      if (!cross) {
        cross = std::min(p1x, p2x) <= std::max(q1x, q2x) && std::min(q1x, q2x) <= std::max(p1x, p2x) &&
                std::min(p1z, p2z) <= std::max(q1z, q2z) && std::min(q1z, q2z) <= std::max(p1z, p2z);
      }
      if (cross) {
        A.collisionWord = 1;
        B.collisionWord = 1;
        crossed = true;
        break;
      }
    }
  }

  // 8. Without a crossing the pair touches only when A's centre lies inside
  // B's outline (and within rA of B's centre).
  if (!crossed) {
    if (Length3(dx, dy, dz) > rA) return 0;
    for (int32_t i = 0; i < nB; ++i) {
      const int32_t i2 = (i + 1) % nB;
      if (BX[i] * BZ[i2] - BX[i2] * BZ[i] > Z) return 0;
    }
  }

  // 9. The contact frame: B's centre on the negative third axis.
  const float theta = ArcTan2(-dx, -dz);
  const Turn toContact(theta);
  for (int32_t i = 0; i < nA; ++i) toContact.Apply(AX[i], AZ[i]);
  for (int32_t i = 0; i < nB; ++i) toContact.Apply(BX[i], BZ[i]);

  // 10. The deepest point: A's points under B's edges, then B's points above
  // A's edges.
  const Turn toWorld(-theta), backA(headingA), backB(headingB);
  float best = Z;
  int32_t iA = -1, iB = -1;
  bool sideB = true;  // the struck edge is B's
  float vA[2] = {Z, Z}, vB[2] = {Z, Z}, pen[2] = {Z, Z};
  // The candidates of a point (x, z) at a depth: Pw and Qw back in world
  // orientation, the penetration and the two contact points in car frames.
  const auto take = [&](float x, float z, float depth, bool edge_of_b) {
    float pwx = x, pwz = z, qwx = x, qwz = z - depth;
    toWorld.Apply(pwx, pwz);
    toWorld.Apply(qwx, qwz);
    float ax, az, bx, bz;
    if (edge_of_b) {
      pen[0] = pwx - qwx;
      pen[1] = pwz - qwz;
      bx = pwx - dx;
      bz = pwz - dz;
      ax = qwx;
      az = qwz;
    } else {
      pen[0] = qwx - pwx;
      pen[1] = qwz - pwz;
      ax = pwx;
      az = pwz;
      bx = qwx - dx;
      bz = qwz - dz;
    }
    backA.Apply(ax, az);
    backB.Apply(bx, bz);
    vA[0] = ax;
    vA[1] = az;
    vB[0] = bx;
    vB[1] = bz;
  };
  for (int32_t p = 0; p < nA; ++p) {
    const float x = AX[p], z = AZ[p];
    for (int32_t e = 0; e < nB; ++e) {
      const int32_t e2 = (e + 1) % nB;
      if (BZ[e] < z && BZ[e2] < z) continue;
      const int32_t lo = BX[e] <= BX[e2] ? e : e2, hi = BX[e] <= BX[e2] ? e2 : e;
      if (!(BX[lo] <= x && x <= BX[hi])) continue;
      const float s = (z - BZ[lo]) * (BX[hi] - BX[lo]) - (BZ[hi] - BZ[lo]) * (x - BX[lo]);
      if (s > Z) continue;
      const float depth = EdgeHeight(BX, BZ, e, e2, x, E) - z;
      if (depth < Z) continue;
      if (depth > best) {
        best = depth;
        iA = p;
        iB = e;
        take(x, z, depth, true);
      }
    }
  }
  for (int32_t p = 0; p < nB; ++p) {
    const float x = BX[p], z = BZ[p];
    for (int32_t e = 0; e < nA; ++e) {
      const int32_t e2 = (e + 1) % nA;
      if (AZ[e] > z && AZ[e2] > z) continue;
      const int32_t lo = AX[e] <= AX[e2] ? e : e2, hi = AX[e] <= AX[e2] ? e2 : e;
      if (!(AX[lo] <= x && x <= AX[hi])) continue;
      const float s = (z - AZ[lo]) * (AX[hi] - AX[lo]) - (AZ[hi] - AZ[lo]) * (x - AX[lo]);
      if (s < Z) continue;
      const float depth = EdgeHeight(AX, AZ, e, e2, x, E) - z;
      if (depth > Z) continue;
      if (std::fabs(depth) > best) {
        best = std::fabs(depth);
        iB = p;
        iA = e;
        sideB = false;
        take(x, z, depth, false);
      }
    }
  }

  // 11. The push: the penetration and a margin, the fallback when it is
  // short, at most the two radii along A's deepest point (kept as it is when
  // no point was found).
  float push[2];
  if (Length2(pen[0], pen[1]) < float(k.minimumPenetration)) {
    push[0] = k.fallbackPush;
    push[1] = Z;
  } else {
    float ux = pen[0], uz = pen[1];
    NormalizeVector2Value(ux, uz);
    push[0] = pen[0] + K * ux;
    push[1] = pen[1] + K * uz;
  }
  const float reach = rA + rB;
  if (Length2(push[0], push[1]) > reach && iA >= 0) {
    float wx = AX[iA], wz = AZ[iA];
    NormalizeVector2Value(wx, wz);
    push[0] = reach * wx;
    push[1] = reach * wz;
  }

  // 12. A's share of the push grows the faster B is than A. The velocities
  // are compared in one unit, the published one: a remote car's as it is
  // (some 270 times larger) gave a local car touching it the remote car's
  // whole speed as its velocity change and threw it off the course.
  const PublishedVelocity VA(A), VB(B);
  const float sA = Length3(VA.v[0], VA.v[1], VA.v[2]);
  const float sB = Length3(VB.v[0], VB.v[1], VB.v[2]);
  const float g = sB - sA;
  const float R = k.lowestRatio;
  float ratio;
  bool clamp = true;
  if (g < Z) {
    if (std::fabs(sA) < E) {
      ratio = R;
      clamp = false;
    } else {
      ratio = g / sA;
    }
  } else {
    ratio = std::fabs(sB) < E ? U : g / sB;
  }
  if (clamp) {
    if (ratio >= U) ratio = U;
    if (ratio <= R) ratio = R;
  }
  const float share = float(k.shareFactor) * ratio + float(k.shareFactor);
  const float rest = U - share;

  // 13. The position corrections, A along the push and B against it.
  A.collisionPush[0] = push[0] * share;
  A.collisionPush[1] = Z * share;
  A.collisionPush[2] = push[1] * share;
  B.collisionPush[0] = -push[0] * rest;
  B.collisionPush[1] = Z * rest;
  B.collisionPush[2] = -push[1] * rest;

  // 14. The struck edge in world orientation. Without a deepest point its
  // index -1 is read as the last point's (the edge that closes the outline).
  float ex, ez;
  if (sideB) {
    const int32_t e = iB < 0 ? nB - 1 : iB, e2 = (e + 1) % nB;
    ex = OB.X(e2) - OB.X(e);
    ez = OB.Z(e2) - OB.Z(e);
    fromB.Apply(ex, ez);
  } else {
    const int32_t e = iA, e2 = (iA + 1) % nA;
    ex = OA.X(e) - OA.X(e2);
    ez = OA.Z(e) - OA.Z(e2);
    fromA.Apply(ex, ez);
  }
  const float phi = ArcTan2(ez, ex);

  // 15, 16. Of the relative horizontal velocity only the part along the
  // edge's normal: A gains it, B loses it.
  float t = VB.v[0] - VA.v[0];
  float s = VB.v[2] - VA.v[2];
  Turn(phi).Apply(s, t);
  t = Z;
  Turn(-phi).Apply(s, t);
  const float vn[3] = {t, Z, s};
  for (int i = 0; i < 3; ++i) {
    A.collisionVelocity[i] = float(A.collisionVelocity[i]) + vn[i];
    B.collisionVelocity[i] = float(B.collisionVelocity[i]) - vn[i];
  }

  // 17, 18. The hit angles and strengths.
  A.hitAngle = -ArcTan2(vA[0], -vA[1]);
  B.hitAngle = -ArcTan2(vB[0], -vB[1]);
  const float G = k.strengthScale;
  A.hitStrength = G * Length3(A.collisionVelocity[0], A.collisionVelocity[1], A.collisionVelocity[2]);
  B.hitStrength = G * Length3(B.collisionVelocity[0], B.collisionVelocity[1], B.collisionVelocity[2]);
  return 1;
}

void ResolveCarCollisions(int32_t count, uint32_t table) {
  if (count > kMostCollisionCars) {
    static OnceFlag said;
    if (said.First()) {
      if (auto* log = CoreLogger()) {
        log->warn("[cars] car collisions: {} cars, only the first {} collide", count, kMostCollisionCars);
      }
    }
    count = kMostCollisionCars;
  }
  const float Z = kCarCollisionConstants->zero;
  const auto car_at = [table](int32_t i) { return Load<uint32_t>(table + 4 * uint32_t(i)); };

  // 1. Reset, noting last frame's contact words.
  int32_t previous[kMostCollisionCars] = {};
  for (int32_t i = 0; i < count; ++i) {
    RaceCar& c = CarAt(car_at(i));
    previous[i] = c.collisionWord;
    c.collisionWord = 0;
    for (int j = 0; j < 3; ++j) {
      c.collisionPush[j] = Z;
      c.collisionVelocity[j] = Z;
    }
  }

  // 2. The cars that take part, in table order.
  uint32_t list[kMostCollisionCars];
  int32_t m = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t car = car_at(i);
    const RaceCar& c = CarAt(car);
    if (c.active != 0 && c.courseSolveHold != 1 && c.staleWord == 0) list[m++] = car;
  }

  // 3. Every pair, the earlier car first, the later ones from the end.
  for (int32_t j = 0; j < m; ++j) {
    for (int32_t i = m - 1; i > j; --i) {
      const int32_t result = CollideCarPair(list[j], list[i]);
      if (result != 0) {
        CarAt(list[j]).collisionWord = result;
        CarAt(list[i]).collisionWord = result;
      }
    }
  }

  // 4. A car in contact last frame keeps no vertical velocity change.
  for (int32_t i = 0; i < count; ++i) {
    if (previous[i] != 0) CarAt(car_at(i)).collisionVelocity[1] = Z;
  }
}

void WriteCarCollisionConstants() {
  CarCollisionConstants& k = *kCarCollisionConstants;
  k.zero = 0.0f;
  k.unit = 1.0f;
  // Positions are grid units (4096 a world unit). The pass sees the
  // positions the cars published at the end of the last frame, while their
  // bodies have moved on by this frame's step; the margin (5/16 of a world
  // unit) is more than two cars at full speed close in a frame, so that a
  // pair pushed apart is apart when the next pass looks. A penetration under
  // a hundredth of a world unit takes the fallback push.
  k.separationMargin = 1280.0f;
  k.degeneracyLimit = 0.01f;
  k.minimumPenetration = 40.0f;
  k.fallbackPush = 64.0f;
  // Shares from 0 to 1, a half each at equal speeds.
  k.lowestRatio = -1.0f;
  k.shareFactor = 0.5f;
  // The velocity change (grid units a frame times the motion state's scale)
  // to the race audio's and the HUD's strength.
  k.strengthScale = 0.25f;
}

}  // namespace game
