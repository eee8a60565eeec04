// The force step of a car: every force on the body into a linear
// acceleration, the world velocity integrated, the jump phases, the course
// lift, then the wheel and impact torques and the angular velocity.

#include <algorithm>
#include <cmath>

#include "car_internal.h"
#include "game/car_classes/wheel_set.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/normalize_vector3.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace car_internal;

namespace {

// Turns the forces on a car into motion for one step. ComputeCarForces sums them in the body frame
// into an acceleration, turns that to world axes, integrates the world velocity and derives the
// local one from it. JumpPhases and CourseLift act on the same step in between, and Torques closes
// it with the angular velocity. The state lives in the car's record, and the helpers work on local
// Vec copies of it. The order counts, because several steps read last step's values before they
// are overwritten.
struct Vec {
  float v[3];
};

// Body offsets of the force step's fields.
constexpr uint32_t kAcceleration = 0x0A4;       // world acceleration B
constexpr uint32_t kLocalAcceleration = 0x0BC;  // a
constexpr uint32_t kAngularAcceleration = 0x0D4;
constexpr uint32_t kTorque = 0x0E0;
constexpr uint32_t kMeasuredVelocity = 0x0F8;
constexpr uint32_t kPreviousLocalVelocity = 0x104;
constexpr uint32_t kTurnedWorldVelocity = 0x110;
constexpr uint32_t kMeasuredChange = 0x11C;
constexpr uint32_t kClearedWord = 0x188;
constexpr uint32_t kDrivetrainForce = 0x2CC;
constexpr uint32_t kVelocityTurn = 0x300;
// JumpPhase (int16; shares body +0x358 with the zone latch) and its counter.
constexpr uint32_t kJumpPhase = 0x358;
constexpr uint32_t kJumpCounter = 0x35A;        // int16
constexpr uint32_t kContactForce = 0x390;
constexpr uint32_t kWallContactFlag = 0x16A;    // int16
constexpr uint32_t kCouplingX = 0x430;
constexpr uint32_t kCouplingZ = 0x438;
constexpr uint32_t kInertiaX = 0x424;
constexpr uint32_t kInertiaZ = 0x42C;
constexpr uint32_t kImpactLimitBase = 0x364;
constexpr uint32_t kImpactTorqueFloor = 0x36C;

// Has to stay at or above kJumpCounting, because the landing test takes each phase from there up.
constexpr int16_t kJumpAirborne = 3;
// The step that finds the phase armed already counts, from 30 to 29. Zero is reached on step 30,
// and step 31 ends the phase if the car has not taken off by then.
constexpr int16_t kJumpCount = 30;
constexpr int32_t kEventTakeOff = 1;
constexpr int32_t kEventAirborne = 2;
constexpr int32_t kEventLanding = 3;
constexpr int32_t kLandingMotor = 0;
constexpr int32_t kLandingFrames = 7;

Vec LoadVec(uint32_t address) {
  return {{Load<float>(address), Load<float>(address + 4), Load<float>(address + 8)}};
}
void StoreVec(uint32_t address, const Vec& v) {
  for (int i = 0; i < 3; ++i) Store<float>(address + 4 * uint32_t(i), v.v[i]);
}
float Row(uint32_t matrix, int i, int j) { return Load<float>(matrix + 16 * uint32_t(i) + 4 * uint32_t(j)); }

// M v: one rounded product, then two fused multiply-adds.
Vec Times(uint32_t m, const Vec& v) {
  Vec r;
  for (int i = 0; i < 3; ++i) r.v[i] = Fused(Row(m, i, 2), v.v[2], Fused(Row(m, i, 1), v.v[1], Row(m, i, 0) * v.v[0]));
  return r;
}
// M^T v.
Vec TimesTransposed(uint32_t m, const Vec& v) {
  // With a rotation as m this undoes Times. For the body frame, Times takes world to local and
  // this takes local to world.
  Vec r;
  for (int j = 0; j < 3; ++j) r.v[j] = Fused(Row(m, 2, j), v.v[2], Fused(Row(m, 1, j), v.v[1], Row(m, 0, j) * v.v[0]));
  return r;
}
// y^2 first, then x and z by fused multiply-add.
float SquaredSize(const Vec& v) { return Fused(v.v[2], v.v[2], Fused(v.v[0], v.v[0], v.v[1] * v.v[1])); }

// Follows a jump from armed through counting to airborne and ends it when all four wheels are
// down. One to three wheels down do not end the airborne phase, so airtime goes on growing then.
void JumpPhases(uint32_t car, int32_t contacts) {
  RaceCar& c = CarAt(car);
  const CarConstants& k = Constants();
  const uint32_t body = BodyOf(car);
  int16_t phase = Load<int16_t>(body + kJumpPhase);
  int16_t counter = Load<int16_t>(body + kJumpCounter);
  if (contacts == kWheelCount) {
    if (phase >= kJumpCounting) {
      phase = 0;
      c.gravityMultiplier = k.unit;
      c.jumpEvent = kEventLanding;
      // Stored before the guest call, as this branch returns without reaching the stores at the
      // end. The counter keeps its leftover until the next arming sets it to 30.
      Store<int16_t>(body + kJumpPhase, phase);
      CallGuest(VirtualRoutine(car, CarSlotIndex(kCarSlotPostEvent)), car, kLandingMotor, kLandingFrames,
                float(k.unit));
      const float h = float(c.airtime) - float(k.airtimeThreshold);
      // An airtime of 1.25 gives h = 1 and a strength of 0.5; from 2.25 on the strength stays at
      // 1. A hop no longer than the 0.25 threshold leaves the zero that ComputeCarForces wrote.
      if (h > 0.0f) c.landingStrength = std::min(float(k.landingFactor) * h, float(k.unit));
      c.airtime = k.zero;
    }
    return;
  }
  if (phase == kJumpArmed) {
    phase = kJumpCounting;
    counter = kJumpCount;
  }
  if (phase == kJumpCounting) {
    if (contacts == 0) {
      phase = kJumpAirborne;
      c.jumpEvent = kEventTakeOff;
      c.takeOffWord = int32_t(c.latchZoneNumber);
      const int32_t n = c.pulseKind;
      // Kind 1 reads the float at 0xF9C. Zero and negative kinds keep the multiplier as it was,
      // and a positive one has to lie within the table.
      if (n > 0) c.gravityMultiplier = Load<float>(car + 0xF98 + 4 * uint32_t(n));
    }
    if (counter > 0) {
      counter = int16_t(counter - 1);
    } else {
      // Runs after the take-off test, so a car whose wheels leave just as the count is spent goes
      // back to phase 0 and the unit gravity multiplier.
      phase = 0;
      counter = 0;
      c.gravityMultiplier = k.unit;
    }
  } else if (phase == kJumpAirborne) {
    c.jumpEvent = kEventAirborne;
    c.airtime = float(c.airtime) + float(k.airtimeStep);
  }
  Store<int16_t>(body + kJumpPhase, phase);
  Store<int16_t>(body + kJumpCounter, counter);
}

// The course height term rising under the car lifts it (step 15).
void CourseLift(uint32_t car, Vec& w) {
  RaceCar& c = CarAt(car);
  const CarConstants& k = Constants();
  const float d = Load<float>(car + 0x434) - float(c.tracker.height);
  // The rise of the height term since the last step; an unchanged or falling term gives no lift.
  const float e = d - float(c.courseHeightTerm);
  if (e > 0.0f) {
    const float limit = k.liftLimit;
    // The upward speed that covers the rise in one step. With an inverse step of 60, a rise of 0.8
    // is cut to 0.5 and gives 30 times the body scale.
    const float m = (float(c.inverseLinearStep) * std::min(e, limit)) * float(k.bodyScale);
    const float factor = c.latchZoneValue;
    const int16_t phase = Load<int16_t>(BodyOf(car) + kJumpPhase);
    if (factor == float(k.unit)) {
      w.v[1] = w.v[1] + m;
      c.heldCourseLift = k.zero;
    } else if (c.latchZoneFlag != 1) {
      w.v[1] = Fused(factor, m, w.v[1]);
      c.heldCourseLift = k.zero;
    } else if (phase != kJumpAirborne) {
      // With the zone flag at 1, the rise is added up here instead of lifting the car until it is
      // airborne.
      c.heldCourseLift = float(c.heldCourseLift) + e;
    } else if (e < limit) {
      w.v[1] = Fused(factor, m, w.v[1]);
      c.heldCourseLift = k.zero;
    } else if (c.latchSearchWord == 0) {
      w.v[1] = Fused(factor, m, w.v[1]);
      // One large rise in the air is let through, and this word then blocks the next until it is 0
      // again.
      c.latchSearchWord = 1;
      c.heldCourseLift = k.zero;
    }
  }
  // Stored even when nothing rose, so that the next call compares with this step alone.
  c.courseHeightTerm = d;
}

void Torques(uint32_t car, uint32_t scratch) {
  RaceCar& c = CarAt(car);
  const CarConstants& k = Constants();
  const uint32_t body = BodyOf(car);
  const uint32_t r = body + uint32_t(offsetof(CarBody, frame));
  // 17. Wheel torques, F x lever.
  Vec t{{k.zero, k.zero, k.zero}};
  StoreVec(body + kTorque, t);
  for (uint32_t n = 0; n < uint32_t(kWheelCount); ++n) {
    const uint32_t wheel = car + kWheelSetAOffset + n * uint32_t(sizeof(WheelRecord));
    CrossProduct3(scratch, wheel + uint32_t(offsetof(WheelRecord, contactForce)),
                  wheel + uint32_t(offsetof(WheelRecord, lever)));
    const Vec tau = LoadVec(scratch);
    // The vertical part of the torque is left out: t.v[1] stays zero, and the vertical angular
    // acceleration below is zero as well.
    t.v[0] = t.v[0] + tau.v[0];
    t.v[2] = t.v[2] + tau.v[2];
  }
  // 18. Velocity measured from the positions and its change.
  const Vec position = LoadVec(body), previous = LoadVec(body + 0x1C);
  const Vec old = LoadVec(body + kMeasuredVelocity);
  Vec p, e;
  for (int i = 0; i < 3; ++i) {
    p.v[i] = float(c.inverseLinearStep) * (position.v[i] - previous.v[i]);
    e.v[i] = p.v[i] - old.v[i];
  }
  StoreVec(body + kMeasuredVelocity, p);
  const Vec re = Times(r, e);
  StoreVec(body + kMeasuredChange, re);
  // 19. The torque of a sideways impact, only with four wheels down.
  const float j = (float(c.body.mass) * float(c.inverseLinearStep)) * re.v[0];
  float x = c.body.contactCount == kWheelCount ? j : float(k.zero);
  const float base = Load<float>(body + kImpactLimitBase);
  // Holds the impact between -0.5 and 0.5 of the base: with a base of 1000, 800 becomes 500 and
  // -800 becomes -500. This needs a base that is not negative.
  x = x >= 0.0f ? std::min(x, float(k.upperImpactFactor) * base) : std::max(x, float(k.lowerImpactFactor) * base);
  const float u = x * float(k.contactForceScale);
  const float floor = -Load<float>(body + kImpactTorqueFloor);
  const float uFloored = u < floor ? floor : u;
  const float h = c.wheelsA.wheels[0].lever[1];
  t.v[0] = Fused(-uFloored, h, t.v[0]);
  t.v[2] = Fused(u, h, t.v[2]);
  // 20. The torque cut to the grid.
  for (float& v : t.v) v = CutToGrid(v);
  StoreVec(body + kTorque, t);
  // 21. A wall contact stops the turning.
  Vec w = LoadVec(body + uint32_t(offsetof(CarBody, angularVelocity)));
  // Done before step 22, so the coupling terms, which are products of the turning rates, vanish
  // too and only the torque acts.
  if (Load<int16_t>(body + kWallContactFlag) != 0) w = Vec{{k.zero, k.zero, k.zero}};
  // 22. Euler's equations without the vertical axis.
  Vec alpha;
  // The x and z axes each get torque over inertia plus a coupled product of the other two rates.
  // Both use the rates from before step 23, and neither inertia may be zero.
  alpha.v[0] = Fused(Load<float>(body + kCouplingX) * w.v[2], w.v[1], t.v[0] / Load<float>(body + kInertiaX));
  alpha.v[1] = k.zero;
  alpha.v[2] = Fused(w.v[1] * Load<float>(body + kCouplingZ), w.v[0], t.v[2] / Load<float>(body + kInertiaZ));
  StoreVec(body + kAngularAcceleration, alpha);
  // 23. Integrate.
  const float scale = c.timeScale, dt = c.linearStep;
  for (int i = 0; i < 3; ++i) {
    Store<float>(car + 0x16DC + 4 * uint32_t(i), scale * alpha.v[i]);
    w.v[i] = w.v[i] + dt * alpha.v[i];
  }
  StoreVec(body + uint32_t(offsetof(CarBody, angularVelocity)), w);
  // 24. The drivetrain force is spent.
  StoreVec(body + kDrivetrainForce, Vec{{k.zero, k.zero, k.zero}});
}

}  // namespace

// Expects the contact count, the wheel forces and both matrices to be in place for this step,
// while speed and local velocity still hold last step's values for the drag and rolling terms.
void ComputeCarForces(uint32_t car) {
  RaceCar& c = CarAt(car);
  CarBody& b = c.body;
  const CarConstants& k = Constants();
  const uint32_t body = BodyOf(car);
  const uint32_t r = body + uint32_t(offsetof(CarBody, frame));
  const uint32_t ground = body + uint32_t(offsetof(CarBody, tiltMatrix));
  GuestStackFrame stack;
  // The first 16 bytes serve the vector routines, here and in Torques; the turn matrix takes the
  // 48 after them.
  const uint32_t scratch = stack.Allocate(64);
  const float inverseK = c.inverseTimeScale, inverseMass = c.inverseMass;
  const int32_t contacts = b.contactCount;
  const float count = float(contacts);

  // 1. The world velocity in the ground frame.
  Vec w = LoadVec(body + uint32_t(offsetof(CarBody, worldVelocity)));
  const Vec u = TimesTransposed(ground, Times(r, w));
  StoreVec(body + uint32_t(offsetof(CarBody, groundVelocity)), u);
  // 2. The velocity turned in the ground plane.
  const float turn = Load<float>(body + kVelocityTurn);
  // A zero turn skips the round trip through the frames, which would only round the velocity.
  if (turn != 0.0f) {
    const uint32_t tm = scratch + 16;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 4; ++j) Store<float>(tm + 16 * uint32_t(i) + 4 * uint32_t(j), i == j ? k.unit : k.zero);
    }
    RotateMatrixInPlane(tm, WrapAngleValue(-turn), 2, 0);
    w = TimesTransposed(r, Times(ground, TimesTransposed(tm, u)));
    StoreVec(body + uint32_t(offsetof(CarBody, worldVelocity)), w);
  }
  // 3. The contact force.
  const float contactScale = float(k.contactForceScale) * inverseMass;
  const Vec contact = LoadVec(body + kContactForce);
  Vec a;
  // Scaled by the number of wheels down: two wheels give half the force of four, and none gives
  // zero.
  for (int i = 0; i < 3; ++i) a.v[i] = (contactScale * contact.v[i]) * count;
  // 4. The wheel forces.
  Vec sum{{0.0f, 0.0f, 0.0f}};
  for (const WheelRecord& wheel : c.wheelsA.wheels) {
    for (int i = 0; i < 3; ++i) sum.v[i] = sum.v[i] + float(wheel.contactForce[i]);
  }
  for (int i = 0; i < 3; ++i) a.v[i] = a.v[i] + inverseMass * sum.v[i];
  // 5. Gravity along the body's up axis; its sideways part is dropped with
  // all four wheels down.
  for (int i = 0; i < 3; ++i) {
    float g = (float(b.upScaled[i]) * inverseK) * float(c.gravityMultiplier);
    // Otherwise a car standing on a banked road would be drawn sideways by its own weight.
    if (i == 0 && contacts == kWheelCount) g = k.zero;
    a.v[i] = a.v[i] + g;
  }
  // 6. The drivetrain force, with a wheel down.
  if (contacts != 0) {
    const Vec g = Times(ground, LoadVec(body + kDrivetrainForce));
    for (int i = 0; i < 3; ++i) a.v[i] = a.v[i] + inverseMass * g.v[i];
  }
  // 7. Drag on last step's local velocity.
  Store<float>(body + kClearedWord, k.zero);
  const Vec v = LoadVec(body + uint32_t(offsetof(CarBody, localVelocity)));
  // Compares the square, so 0.01 means a speed of 0.1. The test also keeps a zero vector out of
  // the normalizing.
  if (SquaredSize(v) > float(k.dragThreshold)) {
    StoreVec(scratch, v);
    const Vec n = LoadVec(NormalizeVector3(scratch));
    const float l = float(b.speed) * inverseK;
    // Grows with the square of the speed: l = 20 gives 0.01 * 20 * 10 = 2 before the inverse mass.
    const float f = (float(k.dragCoefficient) * (l * (float(k.dragFactor) * l))) * inverseMass;
    for (int i = 0; i < 3; ++i) a.v[i] = Fused(-f, n.v[i], a.v[i]);
  }
  // 8. Rolling resistance, with a wheel down.
  if (contacts != 0) {
    const float speed = b.speed;
    const float scaled = inverseK * std::fabs(speed);
    const float t = scaled < 1.0f ? scaled : 1.0f;
    float rolling = float(k.rollingBase) * t;
    if (speed > float(k.surfaceThreshold)) {
      for (const WheelRecord& wheel : c.wheelsA.wheels) {
        const int32_t kind = wheel.surfaceKind;
        // Kinds past the table add nothing.
        if (kind > 0 && kind < kSurfaceKinds && wheel.contact != 0) {
          // At t = 1, a base of 0.2 and four wheels in contact on kind 2 add up to 0.2 + 4 * 1.0 =
          // 4.2.
          rolling = Fused(float(k.surfaceTable[kind]) * t, k.upOffset, rolling);
        }
      }
    }
    const float z = v.v[2] * inverseK;
    if (z > 0.0f) {
      rolling = -rolling;
    } else if (float(k.reverseThreshold) > z) {
      rolling = float(k.reverseFactor) * rolling;
    } else {
      // The slow backward range: z = 0 gives a quarter of the resistance and z = -0.5 gives half
      // of it.
      rolling = ((float(k.blendOffset) - z) * rolling) * float(k.surfaceThreshold);
    }
    a.v[2] = a.v[2] + rolling;
  }
  StoreVec(body + kLocalAcceleration, a);
  // 9. The world acceleration.
  const Vec bw = TimesTransposed(r, a);
  StoreVec(body + kAcceleration, bw);
  // 10, 11. The step's events and the jump phases.
  c.landingStrength = k.zero;
  c.jumpEvent = 0;
  JumpPhases(car, contacts);
  // 12. The start values.
  StoreVec(body + kTurnedWorldVelocity, w);
  // Saved here because step 16 overwrites the local velocity.
  StoreVec(body + kPreviousLocalVelocity, v);
  // 13. Integrate.
  const float dt = c.linearStep, scale = c.timeScale;
  for (int i = 0; i < 3; ++i) {
    w.v[i] = w.v[i] + dt * bw.v[i];
    Store<float>(car + 0x16C4 + 4 * uint32_t(i), scale * bw.v[i]);
  }
  // 14. A slow car stops sideways, and forward too under full brake.
  if (float(k.stopThreshold) > std::sqrt(SquaredSize(w))) {
    Vec l = Times(r, w);
    // The vertical part is kept, so a slow car in the air can still fall.
    w = TimesTransposed(r, Vec{{float(k.zero), l.v[1], l.v[2]}});
    if ((uint32_t(c.control) & kBrakeBits) == kBrakeBits) {
      l = Times(r, w);
      w = TimesTransposed(r, Vec{{l.v[0], l.v[1], float(k.zero)}});
    }
  }
  // 15. The course lift.
  CourseLift(car, w);
  StoreVec(body + uint32_t(offsetof(CarBody, worldVelocity)), w);
  // 16. The new local velocity.
  StoreVec(body + uint32_t(offsetof(CarBody, localVelocity)), Times(r, w));
  // Comes last because it clears the drivetrain force that step 6 reads.
  Torques(car, scratch);
}

}  // namespace game
