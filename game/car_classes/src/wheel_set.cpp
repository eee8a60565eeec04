// The wheel sets: construction and reset, the suspension forces, the
// evaluation of set A against the course (ground samples, suspension,
// contact plane), the load split and the spin and steering update.

#include "game/car_classes/wheel_set.h"

#include <cmath>
#include <cstring>

#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/normalize_vector3.h"
#include "game/math/math.h"
#include "wheel_internal.h"

namespace game {

using namespace wheel_internal;

namespace {

// The car's course record: four height samples (tracker +0x138), a surface
// word (tracker +0x1D8) and a ground normal (tracker +0x1E8) per wheel.
constexpr uint32_t kHeightSamples = 0x500;
constexpr uint32_t kSurfaceWords = 0x5A0;
constexpr uint32_t kGroundNormals = 0x5B0;
// These asserts tie the literal offsets to the struct layout, so a moved field stops the build
// instead of letting the raw loads below read other data.
static_assert(offsetof(RaceCar, tracker) + offsetof(CourseTracker, cornerHeight) == kHeightSamples);
static_assert(offsetof(RaceCar, tracker) + offsetof(CourseTracker, cornerNormal) == kGroundNormals);

// Copies the three rows of the working matrix m, pad words with them, to
// `rows`.
void CopyRows(uint32_t rows, uint32_t m) { std::memmove(GuestToHost(rows), GuestToHost(m), 48); }

// The two tilt angles of vector v: [0] = wrap(-atan2(v3, -v2)),
// [2] = wrap(atan2(v1, sqrt(v2^2 + v3^2))).
void TiltAngles(const float v[3], float& first, float& third) {
  // The minus on v[1] makes straight up in the y-down frame, (0, -1, 0), the rest direction: both
  // angles come out zero there.
  first = WrapAngleValue(-ArcTan2(v[2], -v[1]));
  // The root is never negative, so this angle stays within a quarter turn either way. For (0.6,
  // -0.8, 0) it is atan2(0.6, 0.8), about 0.64, while the first stays zero.
  third = WrapAngleValue(ArcTan2(v[0], std::sqrt(v[1] * v[1] + v[2] * v[2])));
}

}  // namespace

// Touches only the angle triples, three per wheel and the set's attitude; other fields keep
// whatever the memory held until ResetWheelSet clears them or a caller fills them.
uint32_t ConstructWheelSet(uint32_t set) {
  for (uint32_t k = 0; k < uint32_t(kWheelCount); ++k) {
    const uint32_t wheel = set + k * uint32_t(sizeof(WheelRecord));
    for (std::size_t record : {offsetof(WheelRecord, angles), offsetof(WheelRecord, secondAngles),
                               offsetof(WheelRecord, groundTilt)}) {
      ResetAngleTriple(wheel + uint32_t(record));
    }
  }
  ResetAngleTriple(set + uint32_t(offsetof(WheelSet, attitude)));
  return set;
}

// Wipes the wheel records whole, radius, mount and lever included. These must be filled in again
// before UpdateWheelSpinAndSteer divides by a radius or DistributeWheelLoads weighs the levers.
void ResetWheelSet(uint32_t set) {
  std::memset(GuestToHost(set), 0, kWheelCount * sizeof(WheelRecord));
  WheelSet& s = *GuestRef<WheelSet>(set);
  s.driveLayout = 0;
  s.word524 = 0;
  s.steerAngle = 0.0f;
  ResetAngleTriple(set + uint32_t(offsetof(WheelSet, attitude)));
}

void ComputeSuspensionForces(uint32_t car) {
  WheelSet& set = *GuestRef<WheelSet>(car + kWheelSetAOffset);
  for (WheelRecord& w : set.wheels) {
    // Zero at full travel and more negative, that is upward, the further the wheel is pushed in:
    // rate 100, full travel 0.5 and travel 0.3 give -20.
    const float spring = -(float(w.springRate) * (float(w.fullTravel) - float(w.travel)));
    w.suspensionForce = spring;
    // A travel speed of exactly zero takes the second factor.
    const float speed = w.travelSpeed;
    const float factor = speed > 0.0f ? float(w.dampingRising) : float(w.dampingFalling);
    const float damper = speed * factor;
    w.damperForce = damper;
    // The spring part is kept apart from the damper because StepWheelSuspension derives its travel
    // acceleration from this field alone.
    w.springForce = spring;
    w.suspensionForce = damper + spring;
    // Replaces only the vertical component; a wheel off the ground keeps the contact force it had.
    if (w.contact != 0) w.contactForce[1] = w.suspensionForce;
  }
}

// ---- Evaluation of set A ----------------------------------------------------------

void SampleWheelGround(uint32_t car, int32_t wheel) {
  const uint32_t w_address = WheelAddress(SetAOf(car), wheel);
  WheelRecord& w = *GuestRef<WheelRecord>(w_address);
  const CarBody& body = CarAt(car).body;
  const uint32_t frame = VK8_CAR_FIELD(car, body.frame);

  GuestStackFrame stack;
  const uint32_t p = stack.Allocate(16);
  TransformPoint3x4(p, frame, w_address + uint32_t(offsetof(WheelRecord, mount)));

  // The index table is image data: an entry outside the four samples reads
  // the sample of its low two bits, never another field of the car.
  const uint32_t k = uint32_t(int32_t(Wheel().groundSampleIndex[wheel])) & 3u;
  const float h = Load<float>(car + kHeightSamples + 4 * k);
  // The travel at which the tyre just meets the ground, with y down: ground at 2.0, mount at 1.2
  // and radius 0.5 leave 0.3. It goes negative when the ground is higher than the wheel can
  // retract.
  w.groundLimit = h * float(Wheel().groundSampleScale) - (float(w.radius) + Load<float>(p + 4));
  // The surface word and the normal go by the wheel's own number; only the height sample passes
  // through the index table.
  w.surfaceKind = Load<int32_t>(car + kSurfaceWords + 4 * uint32_t(wheel));

  const uint32_t n = car + kGroundNormals + 12 * uint32_t(wheel);
  w.groundNormal[0] = Load<float>(n);
  // Flipping both y and z is a half turn about x, so the normal changes axes without being
  // mirrored.
  w.groundNormal[1] = -Load<float>(n + 4);
  w.groundNormal[2] = -Load<float>(n + 8);

  // u = R x normal: component i is row i of the body rotation dotted with it.
  const float g[3] = {w.groundNormal[0], w.groundNormal[1], w.groundNormal[2]};
  float u[3];
  for (int i = 0; i < 3; ++i) {
    u[i] = float(body.frame[i][0]) * g[0] + float(body.frame[i][1]) * g[1] + float(body.frame[i][2]) * g[2];
  }
  float first = 0, third = 0;
  TiltAngles(u, first, third);
  w.groundTilt.angle[0] = first;
  w.groundTilt.angle[2] = third;

  // Built from the negated tilt angles. DistributeWheelLoads later reads column 1 of the stored
  // rows as the ground normal; on level ground the matrix stays the identity and that column is
  // (0, 1, 0).
  const uint32_t t = IdentityMatrix(stack);
  RotateMatrixInPlane(t, WrapAngleValue(-first), 1, 2);
  RotateMatrixInPlane(t, WrapAngleValue(-third), 0, 1);
  CopyRows(w_address + uint32_t(offsetof(WheelRecord, groundRotation)), t);
}

void StepWheelSuspension(uint32_t car, int32_t wheel) {
  RaceCar& c = CarAt(car);
  WheelRecord& w = c.wheelsA.wheels[wheel];
  const float dt = c.angularStep;
  const float zero = Car().zero;

  w.travelAcceleration = -(float(w.springForce) * float(w.travelResponse));
  w.previousTravel = w.travel;
  // The speed is advanced first and the extension then uses the new speed; swapping the two would
  // change how the spring motion settles.
  w.integratedTravelSpeed = float(w.integratedTravelSpeed) + float(w.travelAcceleration) * dt;
  float e = float(w.previousTravel) + float(w.integratedTravelSpeed) * dt;
  // The comparisons' order takes a NaN extension to the full extension.
  const float full = w.fullTravel;
  if (!(full > e)) e = full;
  if (!(e > zero)) e = zero;
  w.travel = e;

  const float gap = w.groundLimit;
  if (e > gap) {  // strictly: an extension equal to the gap is no contact
    // The ground stops the wheel short of its free extension. The gap may be negative here, which
    // the bottom-out step below relies on.
    w.travel = gap;
    w.contact = 1;
    c.body.contactCount = c.body.contactCount + 1;
  } else {
    w.contact = 0;
  }

  w.bottomOut[0] = zero;
  w.bottomOut[1] = zero;
  // The extension was already held at zero or above, so a negative travel comes from the gap. A
  // gap of -0.1 leaves -0.1 in both bottomOut values and a travel of zero.
  if (float(w.travel) < zero) {
    w.bottomOut[0] = w.travel;
    w.bottomOut[1] = w.travel;
    w.travel = zero;
    if (w.contact != 0) c.body.bottomOutCount = c.body.bottomOutCount + 1;
  }
  const float travel = w.travel;
  // Must come before the next step, which may overwrite previousTravel. With a gap of 0.25, travel
  // going from 0.30 to 0.25 gives 0.30.
  w.groundLimitMoved = gap + (float(w.previousTravel) - travel);

  // While the mount is moving down or still, an extending wheel gets its previous travel set to
  // the present one, so the travel speed below becomes zero; compression still counts.
  if (float(w.mountTravel) >= zero && !(float(w.previousTravel) > travel)) w.previousTravel = travel;

  const float r = float(Wheel().rateScale) * (travel - float(w.previousTravel));
  // Needs the old travelSpeed, so it precedes the assignment. At a rate scale of 60, travel
  // falling from 0.30 to 0.25 is a speed of -3.
  w.travelSpeedChange = r - float(w.travelSpeed);
  w.travelSpeed = r;
  const float rate = c.inverseTimeScale;
  if (rate < float(Car().unit)) {
    const float floor = Wheel().rateFactorFloor;
    // The larger of floor and rate: with a floor of 0.25, a rate of 0.5 turns a speed of -3 into
    // -1.5, and a rate of 0.1 still leaves -0.75.
    const float s = floor > rate ? floor : rate;
    w.travelSpeed = float(w.travelSpeed) * s;
    w.travelSpeedChange = float(w.travelSpeedChange) * s;
  }

  w.centre[0] = w.mount[0];
  w.centre[1] = float(w.mount[1]) + travel;
  w.centre[2] = w.mount[2];
}

void EvaluateWheelSetA(uint32_t car) {
  RaceCar& c = CarAt(car);
  CarBody& body = c.body;
  // StepWheelSuspension only adds to these counts, so they must start from zero on each
  // evaluation.
  body.bottomOutCount = 0;
  body.contactCount = 0;
  for (int32_t k = 0; k < kWheelCount; ++k) SampleWheelGround(car, k);

  for (int32_t k = 0; k < kWheelCount; ++k) {
    WheelRecord& w = c.wheelsA.wheels[k];
    const float a = float(body.angularVelocity[0]) * float(w.mount[2]);
    // The fused form rounds once; a separate multiply and add could differ in the last bit.
    const float b = std::fma(-float(body.angularVelocity[2]), float(w.mount[0]), a);
    w.mountTravel = (b + float(body.localVelocity[1])) * float(c.angularStep);
    StepWheelSuspension(car, k);
  }

  // Runs after the loop because the contact and bottom-out counts are complete only once all four
  // wheels have stepped.
  CorrectWheelBottomOut(car);

  // The plane through the four contact points, from its two diagonals.
  const WheelSet& set = c.wheelsA;
  float p[4][3];
  for (int k = 0; k < kWheelCount; ++k) {
    p[k][0] = set.wheels[k].mount[0];
    // Uses the ground gap, not the travel, so wheels in the air shape the plane too.
    p[k][1] = -float(set.wheels[k].groundLimit);
    p[k][2] = set.wheels[k].mount[2];
  }
  GuestStackFrame stack;
  const uint32_t d1 = stack.Allocate(16), d2 = stack.Allocate(16), n = stack.Allocate(16);
  for (uint32_t i = 0; i < 3; ++i) {
    Store<float>(d1 + 4 * i, p[3][i] - p[0][i]);
    Store<float>(d2 + 4 * i, p[2][i] - p[1][i]);
  }
  // The four points need not lie in one plane; the result is square to both diagonals. Swapping
  // the operands would reverse the normal and with it the plane angles.
  CrossProduct3(n, d2, d1);
  NormalizeVector3(n);

  const uint32_t m = IdentityMatrix(stack);
  // Only angles 2 and 0 are applied, in that order; the heading, angle 1, is left out, so the
  // normal stays relative to the car's heading.
  RotateMatrixInPlane(m, body.angles.angle[2], 0, 1);
  RotateMatrixInPlane(m, body.angles.angle[0], 1, 2);
  const float nv[3] = {Load<float>(n), Load<float>(n + 4), Load<float>(n + 8)};
  float turned[3];
  RowTimesMatrix(nv, m, turned);
  for (int i = 0; i < 3; ++i) body.planeNormal[i] = turned[i];
  NormalizeVector3(VK8_CAR_FIELD(car, body.planeNormal));

  const float u[3] = {body.planeNormal[0], body.planeNormal[1], body.planeNormal[2]};
  body.planeAngles.angle[1] = WrapAngleValue(Car().zero);
  body.planeAngles.order = 0;
  float first = 0, third = 0;
  TiltAngles(u, first, third);
  body.planeAngles.angle[0] = first;
  body.planeAngles.angle[2] = third;
}

// ---- Load split -------------------------------------------------------------------

void DistributeWheelLoads(uint32_t set_address, float mass, Vector3 g) {
  WheelSet& set = *GuestRef<WheelSet>(set_address);
  const float zero = Car().zero, unit = Car().unit;
  const float gv[3] = {g.x, g.y, g.z};

  // A g along positive y is the rest case and gives zero for both angles, leaving the levers
  // unturned.
  set.attitude.angle[0] = WrapAngleValue(-ArcTan2(gv[2], gv[1]));
  set.attitude.angle[2] = WrapAngleValue(-ArcTan2(gv[0], std::sqrt(gv[1] * gv[1] + gv[2] * gv[2])));

  GuestStackFrame stack;
  const uint32_t tilt = IdentityMatrix(stack);
  RotateMatrixInPlane(tilt, set.attitude.angle[0], 1, 2);
  RotateMatrixInPlane(tilt, set.attitude.angle[2], 0, 1);
  for (WheelRecord& w : set.wheels) {
    const float lever[3] = {w.lever[0], w.lever[1], w.lever[2]};
    float turned[3];
    RowTimesMatrix(lever, tilt, turned);
    for (int j = 0; j < 3; ++j) w.turnedLever[j] = turned[j];
  }

  const auto turned = [&set](int wheel, int axis) { return float(set.wheels[wheel].turnedLever[axis]); };
  const float front = std::fabs(turned(0, 2) + turned(1, 2));
  const float rear = std::fabs(turned(2, 2) + turned(3, 2));
  // Each axle's share grows with the other's distance: front 3 and rear 2 give the front 2/5 = 0.4
  // and the rear 0.6. The two distances must not both be zero.
  float fs = rear / (front + rear);
  float rs = unit - fs;
  const float side1 = std::fabs(turned(0, 0) + turned(2, 0));
  const float side2 = std::fabs(turned(1, 0) + turned(3, 0));
  const float k = side2 / (side1 + side2);

  bool on[kWheelCount];
  for (int i = 0; i < kWheelCount; ++i) on[i] = set.wheels[i].contact != 0;
  // With all four wheels up this branch wins too, and the split gives wheel 3 the whole share; its
  // contact force still stays zero.
  if (!on[0] && !on[1]) {
    fs = zero;
    rs = unit;
  } else if (!on[2] && !on[3]) {
    fs = unit;
    rs = zero;
  }

  // The share of one axle over its two wheels.
  float share[kWheelCount];
  // With an axle share of 0.4 and k at 0.5 each wheel gets 0.2; if one is up, the other takes the
  // full 0.4.
  const auto split = [&](int a, int b, float axle) {
    if (!on[a]) {
      share[a] = zero;
      share[b] = axle;
    } else if (!on[b]) {
      share[b] = zero;
      share[a] = axle;
    } else {
      share[a] = axle * k;
      share[b] = axle * (unit - k);
    }
  };
  split(0, 1, fs);
  split(2, 3, rs);

  for (int i = 0; i < kWheelCount; ++i) {
    WheelRecord& w = set.wheels[i];
    const float weight = -(share[i] * mass);
    for (int j = 0; j < 3; ++j) w.staticLoad[j] = weight * gv[j];
    for (int j = 0; j < 3; ++j) w.contactForce[j] = zero;
    const float n[3] = {w.groundRotation[0][1], w.groundRotation[1][1], w.groundRotation[2][1]};
    // Projects the load on the normal. A load of (0, -10, 0) on (0, 0.8, 0.6) gives d = -8 and a
    // ground load of (0, -6.4, -4.8). The normal enters twice, so its sign does not matter.
    const float d = float(w.staticLoad[0]) * n[0] + float(w.staticLoad[1]) * n[1] + float(w.staticLoad[2]) * n[2];
    for (int j = 0; j < 3; ++j) w.groundLoad[j] = d * n[j];
    if (w.contact != 0) {
      // Writes all three components, including the vertical one ComputeSuspensionForces sets, so
      // whichever of the two runs later decides that one.
      for (int j = 0; j < 3; ++j) w.contactForce[j] = d * n[j];
    }
  }
}

// ---- Spin and steering --------------------------------------------------------------

void UpdateWheelSpinAndSteer(uint32_t set_address, float rolling, float driven, float drive, float steerA,
                             float steerGate, float steerB, float direction) {
  WheelSet& set = *GuestRef<WheelSet>(set_address);
  const WheelConstants& k = Wheel();
  const float zero = Car().zero;

  const float a = rolling * float(k.spinScale);
  const float b = driven * float(k.spinScale);
  const float signedDriven = direction < zero ? -b : b;
  float front = a, rear = a;
  // Without positive drive both axles simply roll. Otherwise layout 1 drives the front, 3 both,
  // and any other value, such as the 0 left by ResetWheelSet, the rear.
  if (drive > zero) {
    switch (int32_t(set.driveLayout)) {
      case 1:
        front = signedDriven;
        break;
      case 3:
        front = signedDriven;
        rear = signedDriven;
        break;
      default:
        rear = signedDriven;
        break;
    }
  }
  // Distance per step over radius is the turn in radians: speed 30 at radius 0.5 gives 0.5 / 0.5 =
  // 1. Wheels 0 and 2 supply the radius for their whole axle.
  float wf = front / float(set.wheels[0].radius);
  float wr = rear / float(set.wheels[2].radius);
  if (std::fabs(wf) < float(k.spinDeadZone)) wf = zero;
  if (std::fabs(wr) < float(k.spinDeadZone)) wr = zero;
  for (int i = 0; i < kWheelCount; ++i) {
    EulerAngles& angles = set.wheels[i].angles;
    angles.angle[0] = WrapAngleValue(float(angles.angle[0]) + (i < 2 ? wf : wr));
  }

  float t = std::fabs(steerA);
  // A low gate mutes steerA only; steerB can still steer, and the larger magnitude of the two
  // wins.
  if (steerGate < float(k.steerGateThreshold)) t = zero;
  const float fromB = float(k.steerBScale) * std::fabs(steerB);
  if (fromB > t) t = fromB;
  if (t > float(k.steerLimit)) t = k.steerLimit;
  // Decided before the sign is applied, since a negative target would otherwise always count as
  // small. It tests the target, not the remaining difference.
  const bool small = t < float(k.smallSteerThreshold);
  // The sign comes from steerB alone, even when steerA supplied the magnitude.
  if (steerB < zero) t = -t;

  const float current = set.steerAngle;
  const float d = WrapAngleDifference(t, current);
  // Closes part of the gap each call: from 0 towards 0.4 at a rate of 0.25 the angle goes to 0.1,
  // then 0.175.
  const float steered = current + d * float(small ? k.smallSteerRate : k.steerRate);
  set.steerAngle = steered;
  set.wheels[0].angles.angle[1] = WrapAngleValue(steered);
  set.wheels[1].angles.angle[1] = WrapAngleValue(steered);
}

}  // namespace game
