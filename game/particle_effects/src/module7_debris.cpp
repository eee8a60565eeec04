/*
 * Simulates debris pieces that fall, flutter, catch gusts and come to rest on a ground plane,
 * together with swirls that push the pieces around. A set owns three guest tables, for pieces,
 * swirls and push fields; the step skips pieces or swirls when their table address is 0. Each
 * prepare call takes a snapshot of the live swirls, steps the pieces in use against it, and only
 * then moves and weakens the swirls. Tuning values are read from guest memory as they are needed.
 */
#include "game/particle_effects/module7_debris.h"

#include <xmmintrin.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "console/heap.h"
#include "game/effect_modules/effect_constants.h"
#include "game/math/math.h"
#include "game/particle_effects/effect_random.h"

namespace game {

namespace {

using Vec4 = std::array<float, 4>;

float DebrisC0() { return Load<float>(kEffectC0); }
float DebrisC1() { return Load<float>(kEffectC1); }
float DebrisConstant(uint32_t address) { return Load<float>(address); }

Vec4 Get(const be<float> (&v)[4]) { return {v[0], v[1], v[2], v[3]}; }
Vec4 GetAt(uint32_t address) { return {DebrisConstant(address), DebrisConstant(address + 4), DebrisConstant(address + 8), DebrisConstant(address + 12)}; }
void Put(be<float> (&v)[4], const Vec4& value) {
  for (int i = 0; i < 4; ++i) v[i] = value[i];
}
Vec4 Add(const Vec4& a, const Vec4& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]}; }
Vec4 Sub(const Vec4& a, const Vec4& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]}; }
Vec4 Scale(const Vec4& a, float k) { return {a[0] * k, a[1] * k, a[2] * k, a[3] * k}; }
Vec4 Cleared() { return {DebrisC0(), DebrisC0(), DebrisC0(), DebrisC1()}; }

rex::GuestRef<Module7ParticleSet> DebrisSet(uint32_t set) { return GuestRef<Module7ParticleSet>(set); }
uint32_t DebrisAt(uint32_t table, int32_t i) { return table + uint32_t(i) * uint32_t(sizeof(Module7Particle)); }
uint32_t SwirlAt(uint32_t table, int32_t i) { return table + uint32_t(i) * uint32_t(sizeof(Module7Swirl)); }
uint32_t PushFieldAt(uint32_t table, int32_t i) { return table + uint32_t(i) * uint32_t(sizeof(Module7PushField)); }

// Zeroing the word after the free makes a repeated release harmless and lets the other methods see
// that the table is gone.
void FreeTable(be<uint32_t>& word) {
  if (const uint32_t table = word; table != 0) console::OperatorDeleteArray(table);
  word = 0;
}

// The gust G x (a, -u, b, 0) of three draws: spread, unit, spread.
Vec4 DrawGust() {
  const float a = EffectRandomSpread();
  const float u = EffectRandomUnit();
  const float b = EffectRandomSpread();
  const Vec4 g = GetAt(kModule7GustVector);
  return {g[0] * a, g[1] * -u, g[2] * b, g[3] * 0.0f};
}

// The first angle brought to about -pi..pi by the image's period.
float ReduceDebrisAngle(float x) {
  constexpr float kPi = 3.14159265358979f;
  // Adding half a turn with the sign of x turns the truncation below into rounding to the nearest
  // whole turn. With a period of 2 pi, x = 7 gives 10.14 / 6.283 = 1.61, so n = 1 and the result
  // is about 0.717.
  const float shifted = (x + std::copysign(kPi, x)) * DebrisConstant(kModule7AnglePeriodReciprocal);
  int32_t n;
  // Converting a NaN or an out-of-range float to int32_t is undefined in C++, so these cases get
  // fixed results before the cast.
  if (std::isnan(shifted)) {
    n = std::numeric_limits<int32_t>::min();
  } else if (shifted >= 2147483648.0f) {
    n = std::numeric_limits<int32_t>::max();
  } else if (shifted < -2147483648.0f) {
    n = std::numeric_limits<int32_t>::min();
  } else {
    n = int32_t(shifted);
  }
  // The fused form rounds once, after the subtraction, so cancelling nearly equal numbers loses
  // less precision.
  return std::fma(-float(n), DebrisConstant(kModule7AnglePeriod), x);
}

// The live swirls as the pieces' step reads them, in table order, with the
// constants of their push: read once for all pieces (the swirls move only
// after every piece has stepped).
struct SwirlReach {
  Vec4 centre;
  float radius, strength, lift;
};
// Rounds up to whole vectors: 10 swirls would need 3 groups, or 12 lanes.
inline constexpr int32_t kSwirlGroups = (kModule7SwirlCount + 3) / 4;
struct SwirlsInReach {
  std::array<SwirlReach, kModule7SwirlCount> live;
  int32_t count = 0;
  float one = 0, push_factor = 0;
  // The live swirls' centres four to a vector, and the squared offsets
  // beyond which a piece is surely out of reach: there the rounded root
  // exceeds the radius (the radius squared is exact in double, the margin
  // of 2^-20 far above the root's rounding, and the float bound rounded
  // up). A NaN radius gives a NaN bound, which never rules a piece out.
  alignas(16) float x[4 * kSwirlGroups], y[4 * kSwirlGroups], z[4 * kSwirlGroups], beyond[4 * kSwirlGroups];
};
float OutOfReachBound(float radius) {
  const double bound = double(radius) * double(radius) * (1.0 + 0x1p-20);
  const float rounded = float(bound);
  // The conversion to float may round down, which would make the bound too tight, so in that case
  // it moves up to the next float.
  return double(rounded) < bound ? std::nextafter(rounded, std::numeric_limits<float>::infinity()) : rounded;
}
void ReadLiveSwirls(uint32_t swirls, SwirlsInReach& out) {
  out.count = 0;
  out.one = DebrisC1();
  out.push_factor = DebrisConstant(kModule7SwirlPushFactor);
  if (swirls == 0) return;
  for (int32_t i = 0; i < kModule7SwirlCount; ++i) {
    auto w = GuestRef<Module7Swirl>(SwirlAt(swirls, i));
    if (w->inUse == 0) continue;
    // Live swirls are packed without gaps, so n is a position in the snapshot and not the swirl's
    // slot in the table.
    const size_t n = size_t(out.count++);
    out.live[n] = {Get(w->centre), w->radius, w->strength, w->lift};
    out.x[n] = out.live[n].centre[0];
    out.y[n] = out.live[n].centre[1];
    out.z[n] = out.live[n].centre[2];
    out.beyond[n] = OutOfReachBound(w->radius);
  }
  // The unused lanes are filled because the last group is loaded as a whole vector; the final mask
  // in SwirlsMaybeInReach discards their results.
  for (size_t n = size_t(out.count); n < size_t(4 * kSwirlGroups); ++n) out.x[n] = out.y[n] = out.z[n] = out.beyond[n] = 0;
}

// Bit i set for each live swirl i that the piece at `position` may be in
// reach of: the squared offsets as the step forms them, four swirls at a
// time, against their bounds.
uint32_t SwirlsMaybeInReach(const SwirlsInReach& swirls, const Vec4& position) {
  uint32_t mask = 0;
  const __m128 px = _mm_set1_ps(position[0]), py = _mm_set1_ps(position[1]), pz = _mm_set1_ps(position[2]);
  for (int32_t g = 0; 4 * g < swirls.count; ++g) {
    const __m128 dx = _mm_sub_ps(px, _mm_load_ps(swirls.x + 4 * g));
    const __m128 dy = _mm_sub_ps(py, _mm_load_ps(swirls.y + 4 * g));
    const __m128 dz = _mm_sub_ps(pz, _mm_load_ps(swirls.z + 4 * g));
    // The sum is formed in the same order as length_squared in StepDebris, so both round alike and
    // the quick test agrees with the exact one.
    const __m128 squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    // Not greater: NaNs on either side stay candidates.
    mask |= uint32_t(_mm_movemask_ps(_mm_cmpngt_ps(squared, _mm_load_ps(swirls.beyond + 4 * g)))) << (4 * g);
  }
  // Drops the bits of padding lanes: with 5 live swirls two groups are tested and the mask is
  // 0x1F. The shift needs count to stay below 32.
  return mask & ((1u << swirls.count) - 1u);
}

void StepDebris(uint32_t set, uint32_t slot, const SwirlsInReach& swirls) {
  auto p = GuestRef<Module7Particle>(slot);
  // Checked before anything moves, so a piece with a life of 0 or less is cleared at its first
  // step.
  if (int32_t(p->age) >= int32_t(p->life)) {
    ClearModule7Particle(slot);
    return;
  }
  Vec4 position = Get(p->position);
  Vec4 velocity = Get(p->velocity);
  const Vec4 plane = Get(p->plane);
  // Signed distance from the plane, scaled by the length of the normal. A result below c0 means
  // the piece has gone under the ground.
  const float side = plane[0] * position[0] + plane[1] * position[1] + plane[2] * position[2] + plane[3];
  if (side < DebrisC0()) {
    // Resting: slowed by the ground and put back onto the plane at its x
    // and z (a plane with ny = 0 cannot place it: it keeps its y).
    velocity = Scale(velocity, DebrisConstant(kModule7GroundFriction));
    // Solves the plane equation for y. With the plane (0, 1, 0, -2) and y = 1.5, side is -0.5 and
    // y becomes 2.
    if (plane[1] != 0.0f) position[1] = -((plane[0] * position[0] + plane[2] * position[2]) + plane[3]) / plane[1];
    p->firstAngle = DebrisConstant(kModule7RestingAngle);
  } else {
    const int32_t timer = int32_t(p->gustTimer) - 1;
    p->gustTimer = timer;
    // Spawning sets the timer to 0, so a piece gets its first gust at its first airborne step. A
    // resting piece does not count down.
    if (timer <= 0) {
      const Vec4 impulse = DrawGust();
      Put(p->gust, impulse);
      velocity = Add(velocity, impulse);
      // The remainder takes the sign of the cast draw and lies within -59 to 59, so the new wait
      // is at least 1 and at most 119 steps.
      p->gustTimer = 60 + int32_t(EffectRandomNext()) % 60;
    }
    velocity[1] = velocity[1] - DebrisConstant(kModule7GravityStep);
    const float sine = SinSeries(ReduceDebrisAngle(p->firstAngle));
    // Flutter scales the whole vertical speed, including the gravity just added, so the fall slows
    // and quickens with the first angle. The angle used is the one from before this step's spin.
    velocity[1] = (DebrisConstant(kModule7FlutterBase) + DebrisConstant(kModule7FlutterDepth) * sine) * velocity[1];
    velocity = Scale(velocity, DebrisConstant(kModule7DragFactor));
    p->firstAngle = p->firstAngle + p->firstSpin;
    p->secondAngle = p->secondAngle + p->secondSpin;
  }
  auto s = DebrisSet(set);
  // Visits the set bits from lowest to highest, since candidates & (candidates - 1) clears the
  // lowest: 0b1010 yields swirl 1, then swirl 3. The loop changes velocity only, so the mask
  // computed from position stays valid throughout.
  for (uint32_t candidates = SwirlsMaybeInReach(swirls, position); candidates != 0; candidates &= candidates - 1) {
    const SwirlReach& w = swirls.live[size_t(std::countr_zero(candidates))];
    // The direction (zero for a zero offset) only for a piece in reach.
    const Vec4 d = Sub(position, w.centre);
    const float length_squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const float distance = std::sqrt(length_squared);
    // The quick test may let through a swirl that is slightly too far away; this exact comparison
    // decides.
    if (distance > w.radius) continue;
    const float across = length_squared == 0.0f ? 0.0f : d[0] / distance;
    const float along = length_squared == 0.0f ? 0.0f : d[2] / distance;
    // Falls linearly from one at the centre to zero at the rim: with one = 1, radius 4 and
    // distance 1 it is 0.75.
    const float inside = swirls.one - distance / w.radius;
    const float k = inside * w.strength * swirls.push_factor;
    // The push (along, -across) is at right angles to the horizontal offset, which makes pieces
    // circle the centre. Both parts are divided by the full 3D distance, so a piece mostly above
    // or below the centre is pushed less.
    velocity[0] = velocity[0] + along * k;
    velocity[1] = velocity[1] + inside * w.lift;
    velocity[2] = velocity[2] + -across * k;
  }
  {
    // The push fields work on plain float copies, and only the velocity is read back from them.
    // Resting pieces pass through here as well.
    float at[4] = {position[0], position[1], position[2], position[3]};
    float moving[4] = {velocity[0], velocity[1], velocity[2], velocity[3]};
    ApplyModulePushFields(s->pushFields, kModule7PushFieldCount, at, moving);
    velocity = {moving[0], moving[1], moving[2], moving[3]};
  }
  Put(p->velocity, velocity);
  // Moves by the velocity after all pushes, so this step's gust, swirls and fields take effect at
  // once.
  Put(p->position, Add(position, velocity));
  p->age = int32_t(p->age) + 1;
}

void StepSwirl(uint32_t slot) {
  auto w = GuestRef<Module7Swirl>(slot);
  const float strength = w->strength, lift = w->lift;
  // Absolute values keep a swirl with negative strength or lift alive until both have faded. The
  // radius never shrinks, so decay alone ends a swirl.
  if (std::fabs(strength) + std::fabs(lift) < DebrisC1()) {
    ClearModule7Swirl(slot);
    return;
  }
  const float decay = DebrisConstant(kModule7SwirlDecay);
  w->strength = strength * decay;
  w->lift = lift * decay;
  Put(w->centre, Add(Get(w->centre), Get(w->velocity)));
}

}  // namespace

// Puts a slot back into its free state. The plane is left as it was, because SpawnModule7Particles
// writes a new one before the slot is used again.
void ClearModule7Particle(uint32_t particle) {
  auto p = GuestRef<Module7Particle>(particle);
  Put(p->position, Cleared());
  Put(p->velocity, Cleared());
  Put(p->gust, Cleared());
  p->firstAngle = DebrisC0();
  p->secondAngle = DebrisC0();
  p->firstSpin = DebrisC0();
  p->secondSpin = DebrisC0();
  p->age = 0;
  p->gustTimer = 0;
  p->life = 0;
  p->inUse = 0;
  p->frame = 4;
}

void ClearModule7Swirl(uint32_t swirl) {
  auto w = GuestRef<Module7Swirl>(swirl);
  Put(w->centre, Cleared());
  Put(w->velocity, Cleared());
  w->radius = DebrisC0();
  w->strength = DebrisC0();
  w->lift = DebrisC0();
  w->inUse = 0;
}

uint32_t ConstructModule7Set(uint32_t set) {
  // The release inside InitModule7Set frees any nonzero table address, so raw memory must be
  // zeroed first.
  std::memset(GuestToHost(set), 0, sizeof(Module7ParticleSet));
  InitModule7Set(set);
  return set;
}

uint32_t InitModule7Set(uint32_t set) {
  ReleaseModule7Set(set);
  auto s = DebrisSet(set);
  const uint32_t debris = console::OperatorNewArray(kModule7DebrisBytes);
  if (debris != 0) {
    // Clearing inUse is enough for the slot search and the step to pass over a piece;
    // ResetModule7Set gives the remaining fields their cleared values.
    for (int32_t i = 0; i < kModule7DebrisCount; ++i) GuestRef<Module7Particle>(DebrisAt(debris, i))->inUse = 0;
  }
  s->debris = debris;
  const uint32_t swirls = console::OperatorNewArray(kModule7SwirlBytes);
  if (swirls != 0) {
    for (int32_t i = 0; i < kModule7SwirlCount; ++i) ClearModule7Swirl(SwirlAt(swirls, i));
  }
  s->swirls = swirls;
  const uint32_t fields = console::OperatorNewArray(kModule7PushFieldBytes);
  if (fields != 0) {
    for (int32_t i = 0; i < kModule7PushFieldCount; ++i) GuestRef<Module7PushField>(PushFieldAt(fields, i))->inUse = 0;
  }
  s->pushFields = fields;
  return uint32_t(sizeof(Module7ParticleSet)) + kModule7DebrisBytes + kModule7SwirlBytes + kModule7PushFieldBytes;
}

void ReleaseModule7Set(uint32_t set) {
  auto s = DebrisSet(set);
  FreeTable(s->debris);
  FreeTable(s->swirls);
  FreeTable(s->pushFields);
}

void ResetModule7Set(uint32_t set) {
  auto s = DebrisSet(set);
  s->debrisCursor = 0;
  s->swirlCursor = 0;
  // A table that was not allocated is skipped. The push fields are not touched by a reset.
  if (const uint32_t debris = s->debris; debris != 0) {
    for (int32_t i = 0; i < kModule7DebrisCount; ++i) ClearModule7Particle(DebrisAt(debris, i));
  }
  if (const uint32_t swirls = s->swirls; swirls != 0) {
    for (int32_t i = 0; i < kModule7SwirlCount; ++i) ClearModule7Swirl(SwirlAt(swirls, i));
  }
}

uint32_t FindFreeModule7Particle(uint32_t set) {
  return FindFreePoolSlot(set + uint32_t(offsetof(Module7ParticleSet, debrisCursor)), DebrisSet(set)->debris,
                          kModule7DebrisCount, sizeof(Module7Particle), offsetof(Module7Particle, inUse));
}

uint32_t FindFreeModule7Swirl(uint32_t set) {
  return FindFreePoolSlot(set + uint32_t(offsetof(Module7ParticleSet, swirlCursor)), DebrisSet(set)->swirls,
                          kModule7SwirlCount, sizeof(Module7Swirl), offsetof(Module7Swirl, inUse));
}

void SpawnModule7Particles(uint32_t set, uint32_t position, uint32_t velocity, int32_t count, float plane_x,
                           float plane_y, float plane_z, float plane_w, int32_t frame, int32_t life) {
  if (count < 1) return;
  const Vec4 at = GetAt(position), moving = GetAt(velocity);
  const float range = DebrisConstant(kModule7AngleRange);
  for (int32_t n = 0; n < count; ++n) {
    const uint32_t slot = FindFreeModule7Particle(set);
    // A full pool ends the whole burst: pieces already placed stay, and the rest are dropped.
    if (slot == 0) return;
    auto p = GuestRef<Module7Particle>(slot);
    Put(p->position, at);
    Put(p->velocity, moving);
    p->firstAngle = EffectRandomUnit() * range;
    p->secondAngle = EffectRandomUnit() * range;
    // Sign and unit are drawn in separate statements because C++ does not fix the order in which
    // operands are evaluated; merging them could change the random sequence. With c1 = 1, a unit
    // of 0.5 gives 1.5 times the spin scale, in either direction.
    const float sign = EffectRandomSign();
    const float unit = EffectRandomUnit();
    p->firstSpin = sign * (unit + DebrisC1()) * DebrisConstant(kModule7FirstSpinScale);
    const float sign2 = EffectRandomSign();
    const float unit2 = EffectRandomUnit();
    p->secondSpin = sign2 * (unit2 + DebrisC1()) * DebrisConstant(kModule7SecondSpinScale);
    // This gust is stored without being added to the velocity; the first airborne step draws
    // another and applies that one.
    Put(p->gust, DrawGust());
    Put(p->plane, {plane_x, plane_y, plane_z, plane_w});
    p->age = 0;
    p->gustTimer = 0;
    p->life = life;
    p->inUse = 1;
    p->frame = frame;
  }
}

void SpawnModule7Swirl(uint32_t set, uint32_t centre, uint32_t velocity, float radius, float strength, float lift) {
  const uint32_t slot = FindFreeModule7Swirl(set);
  if (slot == 0) return;
  auto w = GuestRef<Module7Swirl>(slot);
  Put(w->centre, GetAt(centre));
  Put(w->velocity, Scale(GetAt(velocity), DebrisConstant(kModule7SwirlSpeedFactor)));
  w->radius = radius;
  w->strength = strength;
  w->lift = lift;
  w->inUse = 1;
}

void PrepareModule7Set(uint32_t set) {
  auto s = DebrisSet(set);
  if (const uint32_t debris = s->debris; debris != 0) {
    SwirlsInReach swirls;
    ReadLiveSwirls(s->swirls, swirls);
    for (int32_t i = 0; i < kModule7DebrisCount; ++i) {
      const uint32_t slot = DebrisAt(debris, i);
      if (GuestRef<Module7Particle>(slot)->inUse != 0) StepDebris(set, slot, swirls);
    }
  }
  // Swirls move after the pieces, so a new swirl acts once at full strength before its first
  // decay.
  if (const uint32_t swirls = s->swirls; swirls != 0) {
    for (int32_t i = 0; i < kModule7SwirlCount; ++i) {
      const uint32_t slot = SwirlAt(swirls, i);
      if (GuestRef<Module7Swirl>(slot)->inUse != 0) StepSwirl(slot);
    }
  }
}

}  // namespace game
