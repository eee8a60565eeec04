// The remote car's motion step: the frame's position estimate seated on the
// course surface, the air factor, the orientation the car is shown with
// (the received one, tilted with the course's normals) and the four
// suspension offsets.

#include <bit>
#include <cmath>

#include "game/car_classes/networked_car.h"
#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/car_records.h"
#include "game/car_dynamics/race_car.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr int32_t kPointWindow = 300;
constexpr int32_t kMostSections = 4;

float W(float x) { return WrapAngleValue(x); }
float R(float x) { return ReduceAngleValue(x); }
// The four-quadrant arctangent of a over b.
float Angle(float a, float b) { return ArcTan2NoZeroTest(a, b); }
// Turns the pair of guest floats (a, b) by t.
void Rot(float t, uint32_t a, uint32_t b) { RotateVector2D(std::bit_cast<uint32_t>(t), a, b); }

// Three guest floats (x, y, z) on the stack.
struct GuestVector {
  uint32_t at;
  float x() const { return Load<float>(at); }
  float y() const { return Load<float>(at + 4); }
  float z() const { return Load<float>(at + 8); }
  uint32_t X() const { return at; }
  uint32_t Y() const { return at + 4; }
  uint32_t Z() const { return at + 8; }
  void Set(float a, float b, float c) const {
    Store<float>(at, a);
    Store<float>(at + 4, b);
    Store<float>(at + 8, c);
  }
};

struct Triple {
  float a[3];
};
Triple AnglesOf(uint32_t quaternion, uint32_t scratch) {
  QuaternionToEulerAngles(scratch, quaternion, kRemoteAngleOrder);
  return {{Load<float>(scratch), Load<float>(scratch + 4), Load<float>(scratch + 8)}};
}

float Clamp(float v, float low, float high) {
  if (v < low) v = low;
  if (v > high) v = high;
  return v;
}

}  // namespace

void RemoteCarMotionStep(uint32_t car) {
  RaceCar& c = CarAt(car);
  if (c.recordDecoded == 0) return;
  const RemoteCarConstants& k = *kRemoteCarConstants;
  const float kb = k.baseConstant, kc = k.airCeiling, tilt = k.tiltLimit;
  const bool smoothing = kRemoteSmoothingSettings->smoothingOn != 0;
  const uint32_t path = CourseLine.address();
  const int32_t line = int32_t(c.lineBits) & 1;
  be<float>* P = c.smoothedPosition;
  const float O[3] = {c.seatOffset[0], c.seatOffset[1], c.seatOffset[2]};
  auto seat = [&](float h) {
    P[1] = h;
    for (int i = 0; i < 3; ++i) P[i] = float(P[i]) + O[i];
  };
  auto query = [&](float x, float r, float z) { return CourseSurfaceQueryOnLines(path, x, r, z, line); };

  // 2. The frame's displacement.
  for (int i = 0; i < 3; ++i) c.smoothedVelocity[i] = float(P[i]) - float(c.previousSmoothedPosition[i]);

  // 3. The three orientations as angles.
  GuestStackFrame stack;
  const uint32_t scratch = stack.Allocate(16);
  const Triple a0 = AnglesOf(VK8_CAR_FIELD(car, targetOrientation), scratch);
  const Triple a1 = AnglesOf(VK8_CAR_FIELD(car, receivedOrientation), scratch);
  const Triple a2 = AnglesOf(VK8_CAR_FIELD(car, smoothedOrientation), scratch);

  // 4. The heading: the direction of travel, or the orientation's when fast.
  const float vx = c.receivedVelocity[0], vy = c.receivedVelocity[1], vz = c.receivedVelocity[2];
  const float headingZ = vz == kb ? float(k.zSubstitute) : vz;
  const float speed = std::sqrt(std::fma(vz, vz, std::fma(vx, vx, vy * vy)));
  const float H = speed <= k.speedLimit ? Angle(-vx, -headingZ) : a0.a[1];
  *RemoteMotionHeading = H;

  // 5. Course references at the estimate and at the received position.
  const float x0 = P[0], z0 = P[2];
  const float T[3] = {c.receivedPosition[0], c.receivedPosition[1], c.receivedPosition[2]};
  const int32_t centre = c.searchPathPoint;
  const int32_t first = int32_t(uint32_t(centre) - kPointWindow), last = int32_t(uint32_t(centre) + kPointWindow);
  const int32_t i1 = FindNearestPathPoint(path, P[0], P[2], P[1], first, last);
  const int32_t i2 = FindNearestPathPoint(path, T[0], T[2], T[1], first, last);
  const float ref1 = GetPathProfileHeight(path, kb, float(i1), line);
  const float ref2 = GetPathProfileHeight(path, kb, float(i2), line);

  // 6. A course section under the estimate lifts it onto its surface.
  bool section = false;
  const CourseZoneRecord& zones = *GuestRef<CourseZoneRecord>(c.zoneRecord);
  const int32_t count = int32_t(zones.latchCount) > kMostSections ? kMostSections : int32_t(zones.latchCount);
  for (int32_t s = 0; s < count; ++s) {
    const float point = float(i1);
    if (float(int32_t(zones.latchStarts[s])) <= point && point <= float(int32_t(zones.latchEnds[s]))) {
      const float h = query(x0, ref1, z0);
      if (float(P[1]) < h) seat(h);
      section = true;
      c.surfaceLocked = 1;
      break;
    }
  }

  // 7, 8. The ground catches an estimate below it; the seat offset once more.
  if (const float h = query(x0, ref1, z0); h > float(P[1]) - O[1]) {
    seat(h);
    c.surfaceLocked = 0;
  }
  for (int i = 0; i < 3; ++i) P[i] = float(P[i]) + O[i];
  bool lifted = true;

  // 9, 10. A received position on the ground seats the estimate.
  if (!section) {
    if (T[1] + O[1] <= query(T[0], ref2, T[2])) {
      seat(query(x0, ref1, z0));
      c.surfaceLocked = 0;
    }
    if (T[1] <= query(T[0], ref2, T[2])) {
      lifted = false;
      c.surfaceLocked = 0;
    }
  }

  // 11. The surface under the car.
  const GuestVector n{stack.Allocate(16)};
  const float qx = smoothing ? float(P[0]) : float(c.targetPosition[0]);
  const float qz = smoothing ? float(P[2]) : float(c.targetPosition[2]);
  const float h3 = CourseSurfaceQueryB(path, qx, ref1, qz, n.at, line);
  const GuestVector flat{stack.Allocate(16)};  // n', unrotated
  flat.Set(n.x(), n.y(), n.z());
  if (c.surfaceLocked != 0) {
    seat(h3);
    c.airborne = 0;
  }

  // 12. The air factor.
  float air = ((float(P[1]) - h3) - float(k.groundClearance)) * float(k.airScale);
  if (air > kc) {
    air = kc;
    c.airborne = 1;
  }
  if (air < kb) air = kb;
  if (float(c.smoothedVelocity[1]) > kb) air = kc;
  if (c.airborne != 0) air = kc;

  // 13. The tilt of the received surface vector in the received frame.
  const GuestVector u{VK8_CAR_FIELD(car, receivedSurface)};
  const GuestVector copy{stack.Allocate(16)};
  copy.Set(u.x(), u.y(), u.z());
  Rot(W(-a1.a[1]), copy.Z(), copy.X());
  const float pU = W(Angle(copy.z(), copy.y())), rU = W(Angle(-copy.x(), copy.y()));

  // 14. The surface tilt differences in the frame of the heading.
  Rot(W(-H), u.Z(), u.X());
  Rot(W(-H), n.Z(), n.X());
  const float b1 = W(Angle(u.z(), u.y())), b2 = W(Angle(-u.x(), u.y()));
  const float c1 = W(Angle(n.z(), n.y())), c2 = W(Angle(-n.x(), n.y()));
  const float dP = R(R(c1) - R(b1)), dR = R(R(c2) - R(b2));
  float s = c.backwardFlag == 0 ? -dP : dP;
  float t = c.backwardFlag == 0 ? -dR : dR;

  // 15, 16. The display heading and the start vector.
  const float Hd = smoothing ? a2.a[1] : a0.a[1];
  const GuestVector V{stack.Allocate(16)};
  V.Set(kb, kc, kb);
  Rot(a1.a[1], V.Z(), V.X());

  // 17. Pitch and roll: in the air, the received angles weighted by the air
  // factor and the received surface's tilt by the rest.
  float pitch = a1.a[0], roll = a1.a[2];
  if (lifted && c.airborne == 1) {
    float p = c.acceptedSurfaceTilt[0], r = c.acceptedSurfaceTilt[1];
    if (std::fabs(pU) <= tilt && std::fabs(rU) <= tilt) {
      c.acceptedSurfaceTilt[0] = pU;
      c.acceptedSurfaceTilt[1] = rU;
      p = pU;
      r = rU;
    }
    const float m = kc - air;
    pitch = W(std::fma(m, p, W(a1.a[0] * air)));
    roll = W(std::fma(m, r, W(a1.a[2] * air)));
  }
  Rot(pitch, V.Y(), V.Z());
  Rot(roll, V.X(), V.Y());
  Rot(W(a1.a[1] - H), V.Z(), V.X());

  // 18. Tilt differences beyond the limit keep the last accepted pair.
  if (std::fabs(s) > tilt || std::fabs(t) > tilt) {
    s = c.acceptedTiltDifference[0];
    t = c.acceptedTiltDifference[1];
  } else {
    c.acceptedTiltDifference[0] = s;
    c.acceptedTiltDifference[1] = t;
  }

  // 19. The surface tilt, reduced in the air or on a section's surface.
  if (lifted && (c.airborne == 1 || c.surfaceLocked == 1)) {
    const float m = kc - air;
    Rot(W(-(m * s)), V.Y(), V.Z());
    Rot(W(-(m * t)), V.X(), V.Y());
  } else {
    Rot(W(-s), V.Y(), V.Z());
    Rot(W(-t), V.X(), V.Y());
  }
  Rot(W(H - Hd), V.Z(), V.X());

  // 20, 21. The orientation: pitch and roll of the vector, the display heading.
  const float pW = Angle(V.z(), V.y()), rW = Angle(-V.x(), V.y());
  Store<float>(scratch, W(pW));
  Store<float>(scratch + 4, W(Hd));
  Store<float>(scratch + 8, W(rW));
  Store<int32_t>(scratch + 12, kRemoteAngleOrder);
  EulerAnglesToQuaternion(VK8_CAR_FIELD(car, targetOrientation), scratch);
  c.smoothedOrientation = c.targetOrientation;

  // 22. The suspension offsets: the body's tilt over the surface's.
  Rot(W(-a2.a[1]), flat.Z(), flat.X());
  const float pN = W(Angle(flat.z(), flat.y())), rN = W(Angle(-flat.x(), flat.y()));
  const float da = pW - pN, db = rW - rN;
  const float sa = SinWrapped(da), sna = SinWrapped(-da), sb = SinWrapped(db), snb = SinWrapped(-db);
  const float bias = c.meanMountHeight;
  // Wheel n: its longitudinal lever times sin(+-a), its lateral lever times sin(+-b).
  const float pitchSine[4] = {sa, sa, sna, sna}, rollSine[4] = {snb, sb, snb, sb};
  // The lower and upper limits of the front pair (wheels 0, 1) and of the rear.
  const float lower[2] = {float(c.specGeometry.frontSpringRate) * float(k.lowerLimitScale),
                          float(c.specGeometry.rearSpringRate) * float(k.lowerLimitScale)};
  const float upper[2] = {float(c.specGeometry.frontTravel) * float(k.upperLimitScale),
                          float(c.specGeometry.rearTravel) * float(k.upperLimitScale)};
  const float base[2] = {c.frontMountHeight, c.rearMountHeight};
  for (int w = 0; w < 4; ++w) {
    const int pair = w / 2;
    const float product = float(c.wheelPositions[w][2]) * pitchSine[w];
    const float offset = std::fma(float(c.wheelPositions[w][0]), rollSine[w], product) - bias;
    const float kept = Clamp(offset, lower[pair], upper[pair]);
    c.wheelHeights[w] = kept;
    c.wheelPositions[w][1] = base[pair] + kept;
  }
}

}  // namespace game
