// The player car's boost state machine, its sideways grip force and the
// contact-point response of the wheel bottom-out correction.

#include "game/car_classes/player_grip.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "game/car_classes/wheel_data.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/car_records.h"
#include "game/car_dynamics/race_car.h"
#include "game/support/stack_frame.h"
#include "wheel_internal.h"

namespace game {

using namespace wheel_internal;

namespace {

// Boost fields by car offset; the per-level tables are indexed by the level
// L = 1..3 as offset + 4L.
constexpr uint32_t kLevelCeiling = 0xF74;
constexpr uint32_t kLevelDuration = 0xF80;        // s32
constexpr uint32_t kLevelReturnDuration = 0xF8C;  // s32
constexpr uint32_t kLevelRise = 0x1750;
constexpr uint32_t kLevelReturnBonus = 0x1764;
// The body's contact force and grip flag, and the car's CarSpecEntry
// (+0xB8C, set by InitPlayerCarSpec) whose head holds the grip values.
constexpr uint32_t kContactForce = 0x740 + 0x390;
constexpr uint32_t kGripSaturated = 0x740 + 0x3A0;  // s32
constexpr uint32_t kGripEntry = 0x740 + 0x44C;      // u32

constexpr int32_t kBars = 3;
constexpr int32_t kUpgradeWindow = 6;
constexpr int32_t kPulseStart = 115;
constexpr int32_t kPulseRestart = 49;

enum BoostState : int32_t { kAtRest = 0, kRising = 1, kHolding = 2, kReturning = 3 };

float LevelFloat(uint32_t car, uint32_t table, int32_t level) { return Load<float>(car + table + 4 * uint32_t(level)); }
int32_t LevelInt(uint32_t car, uint32_t table, int32_t level) { return Load<int32_t>(car + table + 4 * uint32_t(level)); }
// The bars a level covers (the level is the car's own state, 0..3).
int32_t BarsOf(int32_t level) { return std::clamp(level, 0, kBars); }

void FireBoost(RaceCar& c, uint32_t car, int32_t level) {
  c.pulseKind = level;
  c.acceptedKind = level;
  c.pulseState = kRising;
  c.pulseCopyHold = kUpgradeWindow;
  c.pulseCounter = 0;
  c.pulseCoolDown = 0;
  const float drain = float(kWheelConstants->boostFullBar) / float(LevelInt(car, kLevelDuration, level));
  for (int32_t i = 0; i < BarsOf(level); ++i) c.values173C[i] = drain;
}

// Drains the running level's bars; true when the boost ends.
bool DrainBars(RaceCar& c) {
  const float threshold = kWheelConstants->boostEmptyThreshold;
  const int32_t level = c.pulseKind;
  int32_t empty = 0;
  for (int32_t i = 0; i < BarsOf(level); ++i) {
    const float charge = float(c.levelValues[i]) - float(c.values173C[i]);
    c.levelValues[i] = charge;
    if (!(threshold < charge)) {
      c.levelValues[i] = Car().zero;
      ++empty;
    }
  }
  const bool ended = empty == BarsOf(level) || c.mode == 3;
  c.pulseCounter = c.pulseCounter + 1;
  return ended;
}

// A raise of a rising boost within its upgrade window to as many bars as
// are available (at most three).
void UpgradeBoost(RaceCar& c, uint32_t car, int32_t available) {
  const int32_t old = c.pulseKind;
  const int32_t level = std::min(available, kBars);
  c.pulseKind = level;
  c.acceptedKind = level;
  // Steps left of the new level's duration, the 32-bit difference wrapping
  // as the console's does; at level 0 the old bars still get their drains
  // and the boost ends below.
  const int32_t left = int32_t(uint32_t(LevelInt(car, kLevelDuration, level)) - uint32_t(int32_t(c.pulseCounter)));
  const float d = std::max(float(left), float(Car().unit));
  const float inverse = Car().unit / d;
  for (int32_t i = 0; i < BarsOf(old); ++i) c.values173C[i] = float(c.levelValues[i]) * inverse;
  const float full = float(kWheelConstants->boostFullBar) / d;
  for (int32_t i = BarsOf(old); i < BarsOf(level); ++i) c.values173C[i] = full;
}

}  // namespace

void UpdatePlayerBoost(uint32_t car) {
  RaceCar& c = CarAt(car);
  const WheelConstants& k = Wheel();
  const float unit = Car().unit;
  const int32_t request = int32_t((uint32_t(c.control) >> 14) & 3);
  const int32_t available = c.boostBars;

  c.acceptedKind = 0;
  float bonus = Car().zero;
  bool ended = false;
  float factor = c.pulseValue;
  switch (int32_t(c.pulseState)) {
    case kAtRest:
      if (request == 0) {
        factor = unit;
      } else if (available > 0) {
        factor = c.specPulse.pulseStart;
        FireBoost(c, car, std::min(available, request));
      }
      break;
    case kRising: {
      if (c.pulseCopyHold > 0) {
        const int32_t level = c.pulseKind;
        if (request > 0 && level <= 2 && request != level) UpgradeBoost(c, car, available);
        c.pulseCopyHold = c.pulseCopyHold - 1;
      }
      // Level 0 (an upgrade with no bar left) has no rise or ceiling of its
      // own: the factor stays and the drain below ends the boost.
      const int32_t level = c.pulseKind;
      if (level != 0) {
        factor = factor + LevelFloat(car, kLevelRise, level);
        const float ceiling = LevelFloat(car, kLevelCeiling, level);
        if (factor > ceiling) {
          factor = ceiling;
          c.pulseCopyHold = 0;
          c.pulseState = kHolding;
        }
      }
      ended = DrainBars(c);
      break;
    }
    case kHolding:
      ended = DrainBars(c);
      break;
    case kReturning:
      factor = factor + float(c.values173C[3]);
      c.pulseCoolDown = c.pulseCoolDown + 1;
      if (!(factor - unit > float(k.boostReturnEnd))) {
        factor = unit;
        c.pulseState = kAtRest;
        c.pulseKind = 0;
      }
      if (request > 0 && available > 0) FireBoost(c, car, std::min(available, request));
      break;
    default:
      break;
  }
  c.pulseValue = factor;

  const int32_t state = c.pulseState;
  const int32_t level = c.pulseKind;
  if (state == kRising || state == kHolding) {
    const float speed = c.body.speed;
    if (!(speed > float(k.boostBonusSpeed))) bonus = float(k.boostBonusScale) * (float(k.boostBonusSpeed) - speed);
  } else if (state == kReturning) {
    bonus = (LevelFloat(car, kLevelReturnBonus, level) * (factor - unit)) * float(c.values173C[4]);
  }

  if (ended) {
    c.values173C[4] = bonus;
    c.pulseCoolDown = 0;
    c.envelopeTimer = 0;
    c.pulseState = kReturning;
    c.word172C = (int32_t(c.word172C) + level) % kBars;
    c.values173C[3] = (unit - factor) / float(LevelInt(car, kLevelReturnDuration, level));
    const float spent = float(100 * level);
    c.startLevel = float(c.startLevel) - spent;
    c.startLevelB = float(c.startLevelB) - spent;
  }

  const float drive = factor + bonus;
  const float ceiling = k.driveFactorCeiling;
  c.driveFactor = ceiling > drive ? drive : ceiling;

  if (c.acceptedKind != 0 && c.envelopeTimer <= kPulseRestart) c.envelopeTimer = kPulseStart;
  const int32_t count = c.envelopeTimer;
  if (count <= 0) {
    c.envelopeOutput = Car().zero;
    c.envelopeTimer = 0;
  } else {
    float e;
    if (count < 101) {
      const float s = float(k.pulseScales[0]) * float(count);
      e = s * s;
    } else {
      e = float(k.pulseScales[1]) * float(count >= 110 ? kPulseStart - count : 5);
    }
    c.envelopeTimer = count - 1;
    c.envelopeOutput = float(k.pulseScales[2]) * (float(level) * e);
  }
}

namespace {

// Row i of a matrix (rows 16 bytes apart) times v; the transposed matrix
// (column i) times v.
float RowDot(uint32_t m, uint32_t i, const float v[3]) {
  return At(m, i, 0) * v[0] + At(m, i, 1) * v[1] + At(m, i, 2) * v[2];
}
float ColumnDot(uint32_t m, uint32_t i, const float v[3]) {
  return At(m, 0, i) * v[0] + At(m, 1, i) * v[1] + At(m, 2, i) * v[2];
}
void Rows(uint32_t m, const float v[3], float out[3]) {
  for (uint32_t i = 0; i < 3; ++i) out[i] = RowDot(m, i, v);
}
void Columns(uint32_t m, const float v[3], float out[3]) {
  for (uint32_t i = 0; i < 3; ++i) out[i] = ColumnDot(m, i, v);
}

// The identity turned by the wrapped angle in the plane of columns 2 and 0.
uint32_t TurnAbout(GuestStackFrame& stack, float angle) {
  const uint32_t t = IdentityMatrix(stack);
  RotateMatrixInPlane(t, WrapAngleValue(angle), 2, 0);
  return t;
}

}  // namespace

void ComputePlayerGripForce(uint32_t car) {
  RaceCar& c = CarAt(car);
  CarBody& body = c.body;
  const WheelConstants& k = Wheel();
  const CarSpecEntry& entry = *GuestRef<CarSpecEntry>(Load<uint32_t>(car + kGripEntry));
  const uint32_t bodyAddress = car + uint32_t(offsetof(RaceCar, body));
  const uint32_t frame = bodyAddress + uint32_t(offsetof(CarBody, frame));
  const uint32_t ground = bodyAddress + uint32_t(offsetof(CarBody, tiltMatrix));

  const float world[3] = {body.worldVelocity[0], body.worldVelocity[1], body.worldVelocity[2]};
  float local[3];
  Rows(frame, world, local);
  for (int i = 0; i < 3; ++i) body.localVelocity[i] = local[i];

  const float drift = -ArcTan2(local[0], local[2]);
  body.driftAngle = drift;

  float a = std::fabs(drift);
  if (!(a < float(k.gripFoldLimit))) a = float(k.gripFoldBase) - a;

  const float peak = float(entry.peakGrip);
  const float ramp = float(k.gripRamp) * float(entry.driftReference);
  float grip;
  if (ramp > a) {
    grip = peak * (a / ramp);
    Store<int32_t>(car + kGripSaturated, 0);
  } else {
    grip = peak;
    Store<int32_t>(car + kGripSaturated, 1);
  }

  const float mass = body.mass;
  float force = (float(k.gripForceScale) * (mass * grip)) * float(c.timeScale);
  if (drift < Car().zero) force = -force;
  const float speed = body.speed;
  if (speed < float(k.gripLowSpeed)) force = (float(k.gripLowSpeedScale) * speed) * force;

  GuestStackFrame stack;
  const uint32_t t = TurnAbout(stack, drift);
  float f[3] = {At(t, 0, 0) * force, At(t, 0, 1) * force, At(t, 0, 2) * force};

  // The forward part is eased toward the grip limit once beyond it.
  const float z = std::fabs(f[2]);
  const float c1 = mass * float(k.gripForceScale);
  const float zc = std::min(z, c1);
  const float c2 = (float(entry.gripLimit) * mass) * float(k.gripForceScale);
  if (zc > c2) {
    const float cosine = CosAnyAngle(std::bit_cast<uint32_t>(float(k.gripCosineScale) * a));
    const float h = cosine * cosine;
    const float size = c2 + (zc - c2) * h;
    f[2] = size * (f[2] > Car().zero ? float(k.gripPositiveSide) : float(k.gripNegativeSide));
  }

  // Turned back by the inverse of the first turn, so that the force stays
  // against the slide: a second turn the same way (twice the drift in all)
  // would point it along the velocity near a quarter-turn drift and drive a
  // sideways car on with nothing held.
  const uint32_t back = TurnAbout(stack, drift);
  float turned[3];
  Rows(back, f, turned);
  float out[3];
  Rows(ground, turned, out);
  for (uint32_t i = 0; i < 3; ++i) Store<float>(car + kContactForce + 4 * i, out[i]);
}

void ComputeContactResponse(uint32_t car, Vector3 point, uint32_t v, uint32_t d, float depth) {
  const uint32_t bodyAddress = car + uint32_t(offsetof(RaceCar, body));
  const uint32_t ground = bodyAddress + uint32_t(offsetof(CarBody, tiltMatrix));
  const uint32_t course = bodyAddress + uint32_t(offsetof(CarBody, courseFrame));
  const float zero = Car().zero;

  const float p[3] = {point.x, point.y, point.z};
  float q[3];
  Columns(ground, p, q);

  const float theta = -ArcTan2(q[0], -q[2]);
  GuestStackFrame stack;
  const uint32_t pair = stack.Allocate(8);
  Store<float>(pair, -q[2]);
  Store<float>(pair + 4, q[0]);
  RotateVector2D(std::bit_cast<uint32_t>(WrapAngleValue(theta)), pair, pair + 4);
  const float lever = Load<float>(pair);
  const uint32_t t = TurnAbout(stack, theta);

  // Into the contact frame: Tt S (B x); and back: Bt S (T y).
  const auto into = [&](const float x[3], float out[3]) {
    float b[3];
    Rows(course, x, b);
    b[1] = -b[1];
    b[2] = -b[2];
    Columns(t, b, out);
  };
  const auto back = [&](const float y[3], float out[3]) {
    float u[3];
    Rows(t, y, u);
    u[1] = -u[1];
    u[2] = -u[2];
    Columns(course, u, out);
  };

  float dv[3] = {Load<float>(d), Load<float>(d + 4), Load<float>(d + 8)};
  float u[3];
  into(dv, u);
  float newD[3] = {zero, zero, zero};
  if (!(u[0] > zero)) {
    const float along[3] = {u[0], zero, zero};
    back(along, newD);
  }
  for (uint32_t i = 0; i < 3; ++i) Store<float>(d + 4 * i, newD[i]);

  const float lift = ArcTan2(depth, lever);
  const float vv[3] = {Load<float>(v), Load<float>(v + 4), Load<float>(v + 8)};
  float w[3];
  into(vv, w);
  w[0] = w[0] - lift;
  float newV[3];
  back(w, newV);
  for (uint32_t i = 0; i < 3; ++i) Store<float>(v + 4 * i, newV[i]);
}

}  // namespace game
