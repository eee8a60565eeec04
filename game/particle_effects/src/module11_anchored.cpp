/*
 * Simulates a fixed pool of sparks that hang on movable anchor points. A particle keeps a local
 * offset and the address of its anchor vector inside the set; a step moves the offset and adds the
 * anchor as it is now, so SetModule11Anchor carries live particles along. A particle that gets
 * behind its plane goes through Bounce, and its colour comes from a table indexed by age that all
 * sets share. WriteModule11ImageData must have stored the constants before a set is constructed,
 * because construction builds that table.
 */
#include "game/particle_effects/module11_anchored.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "console/heap.h"
#include "game/cameras/rotations.h"
#include "game/cameras/view_frustum.h"
#include "game/particle_effects/effect_random.h"
#include "game/render_handlers/arc_tangent.h"
#include "game/support/stack_frame.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

using namespace module11;

float AnchoredConstant(uint32_t address) { return Load<float>(address); }
uint32_t ParticleAt(uint32_t pool, int32_t i) { return pool + uint32_t(i) * uint32_t(sizeof(Module11Particle)); }
uint32_t AnchorAddress(uint32_t set, int32_t index) {
  return set + uint32_t(offsetof(Module11ParticleSet, anchors)) + 16 * uint32_t(index);
}

// Casting an out-of-range float to an integer is undefined in C++, so the ends are pinned here.
// NaN becomes the smallest integer, which as a spawn count gives no particles; 2.4 becomes 2.
int32_t TruncateSaturating(float value) {
  if (std::isnan(value)) return std::numeric_limits<int32_t>::min();
  if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (value < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

// x, y, z scaled to unit length (w given); zero stays zero.
void UnitOrZero(float (&v)[4], float w) {
  const float s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  // Avoids a division by zero. Bounce gets here when the velocity lies along the plane normal,
  // since their cross product is then zero.
  if (s == 0.0f) {
    v[0] = v[1] = v[2] = 0.0f;
  } else {
    const float r = 1.0f / std::sqrt(s);
    for (int i = 0; i < 3; ++i) v[i] *= r;
  }
  v[3] = w;
}

// Slows the velocity, turns it about its cross product with the plane normal by a share of the
// angle between the two, and puts the particle back on the plane. The normal needs unit length:
// the dot product c must stay below ArcK in size, or InverseTrigApprox takes the square root of a
// negative number.
void Bounce(rex::GuestRef<Module11Particle>& p) {
  const float nx = p->plane[0], ny = p->plane[1], nz = p->plane[2], d = p->plane[3];
  const float speed = AnchoredConstant(BounceSpeedFactor);
  float v[4];
  for (int i = 0; i < 4; ++i) v[i] = p->velocity[i] * speed;
  float axis[4] = {v[1] * nz - v[2] * ny, v[2] * nx - v[0] * nz, v[0] * ny - v[1] * nx, 0.0f};
  UnitOrZero(axis, 0.0f);
  float unit[4] = {v[0], v[1], v[2], v[3]};
  UnitOrZero(unit, v[3]);
  const float c = unit[0] * nx + unit[1] * ny + unit[2] * nz;
  // A velocity falling at 45 degrees onto flat ground gives c = -0.7071, so an angle of 135
  // degrees and, with the factor at 0.6667, a turn of about 90.
  const float angle = InverseTrigApprox(c) * AnchoredConstant(BounceAngleFactor);
  GuestStackFrame frame;
  const uint32_t axis_vector = frame.Allocate(16), matrix = frame.Allocate(64), turned = frame.Allocate(16);
  for (uint32_t i = 0; i < 4; ++i) {
    Store<float>(axis_vector + 4 * i, axis[i]);
    Store<float>(turned + 4 * i, v[i]);
  }
  BuildEffectRotation(matrix, axis_vector, angle);
  TransformPointPerspective(turned, turned, matrix);
  for (uint32_t i = 0; i < 4; ++i) p->velocity[i] = Load<float>(turned + 4 * i);
  p->life = p->life - 2;
  // Back onto the plane at its x and z (a plane with ny = 0 cannot place it).
  if (ny == 0.0f) return;
  // Solves the plane equation for y. With normal (0, 1, 0) and d = -2 the plane lies at y = 2, and
  // the particle goes to 2.01.
  const float y = AnchoredConstant(RestOffset) - (nx * p->position[0] + nz * p->position[2] + d) / ny;
  // The local offset gets the same shift, since the next step rebuilds the position from it and
  // would undo the lift.
  p->local[1] = p->local[1] + (y - p->position[1]);
  p->position[1] = y;
}

void StepParticle(uint32_t slot) {
  auto p = GuestRef<Module11Particle>(slot);
  const int32_t age = p->age;
  // The age also indexes the colour table further down, which is filled for kModule11MaxAge
  // entries, so this test must stay ahead of that lookup.
  if (age >= kModule11MaxAge) {
    ClearModule11Particle(slot);
    return;
  }
  if (age >= int32_t(p->life)) {
    // With life 10 and base alpha 1, the steps at ages 10, 11 and 12 leave 0.7, 0.4 and 0.1; at
    // age 13 the slot is cleared.
    p->baseColour[3] = p->baseColour[3] - AnchoredConstant(FadeStep);
    if (age >= int32_t(p->life) + 3) {
      ClearModule11Particle(slot);
      return;
    }
  }
  const float drag = AnchoredConstant(DragFactor);
  for (int i = 0; i < 4; ++i) {
    p->previousLocal[i] = p->local[i];
    p->velocity[i] = p->velocity[i] * drag;
  }
  p->velocity[1] = p->velocity[1] - AnchoredConstant(GravityStep);
  const uint32_t anchor = p->anchor;
  for (uint32_t i = 0; i < 4; ++i) {
    p->local[i] = p->local[i] + p->velocity[i];
    const float a = Load<float>(anchor + 4 * i);
    p->position[i] = p->local[i] + a;
    // Both positions use the anchor of this step, so the gap between them here is the particle's
    // own motion without the anchor's.
    p->previousPosition[i] = p->previousLocal[i] + a;
  }
  const float side = p->plane[0] * p->position[0] + p->plane[1] * p->position[1] + p->plane[2] * p->position[2] +
                     p->plane[3];
  if (side < Load<float>(kEffectC0)) Bounce(p);
  auto table = GuestRef<Module11ColourTable>(Module11ColourTableAddress());
  for (int i = 0; i < 4; ++i) p->colour[i] = table->entries[age][i] * p->baseColour[i];
  p->age = age + 1;
}

}  // namespace

uint32_t Module11ColourTableAddress() {
  static const uint32_t table = rex::memory::AllocateGuestData(sizeof(Module11ColourTable));
  return table;
}

void WriteModule11ImageData() {
  // Bursts of about 8 sparks that fly 1 to 2 m, fall back and bounce a
  // little, orange to red (k4, k3, k2) fading out.
  const std::pair<uint32_t, float> values[] = {
      {SpawnCountFactor, 8.0f}, {SpinAngleFactor, 3.14159265f}, {LiftFactor, 0.5f}, {LiftOffset, 1.0f},
      {LiftScale, 0.05f}, {TintFactor, 0.6f}, {FadeStep, 0.3f}, {DragFactor, 0.96f},
      {GravityStep, 9.8f / 3600.0f}, {BounceSpeedFactor, 0.5f}, {BounceAngleFactor, 0.6667f}, {RestOffset, 0.01f},
      {ColourTableStep, 1.0f / 30.0f}, {K2, 0.2f}, {K3, 0.6f}, {K4, 1.0f},
      // The arc cosine: pi/2 - S, S fitted to the arc sine over [0, 1] by
      // least squares with x = 1 held (error below 1.1e-4, 0 at 1); K just
      // above 1, so that rounded dot products a few steps past 1 stay finite.
      {ArcK, 1.000001f}, {ArcH, 1.57079633f},
  };
  for (const auto& [address, value] : values) Store<float>(address, value);
  const float l[4] = {-1.2473583f, 1.3368413f, 2.0890038f, -3.6417384f};
  const float m[4] = {3.8773656f, -5.7432542f, -3.994257f, 6.8418078f};
  const float n[4] = {-1.8612697f, 2.2280357f, 1.5033351f, -1.227355f};
  for (uint32_t i = 0; i < 4; ++i) {
    Store<float>(ArcL + 4 * i, l[i]);
    Store<float>(ArcM + 4 * i, m[i]);
    Store<float>(ArcN + 4 * i, n[i]);
  }
}

// Approximates the arc cosine as ArcH minus an odd function of x, so the results for x and -x add
// up to pi. With kEffectC1 at 1, an x of 0 gives 1.5708, 0.5 gives about 1.0472, and 1 gives about
// 0. An input larger than ArcK in size puts a negative number under the square root.
float InverseTrigApprox(float x) {
  const float a = std::fabs(x);
  float q_terms[4];
  for (uint32_t i = 0; i < 4; ++i) {
    q_terms[i] = (Load<float>(ArcL + 4 * i) * a + Load<float>(ArcM + 4 * i)) * a + Load<float>(ArcN + 4 * i);
  }
  const float q = (x - x * a) / std::sqrt(Load<float>(ArcK) - a);
  const float a3 = x * (x * a);
  const float c1 = Load<float>(kEffectC1);
  const float s = q * (a3 * q_terms[0] + c1 * q_terms[1]) + x * (a3 * q_terms[2] + c1 * q_terms[3]);
  return Load<float>(ArcH) - s;
}

uint32_t BuildEffectRotation(uint32_t out, uint32_t axis, float angle) {
  GuestStackFrame frame;
  // The matrix is built aside and copied whole, so out is written only after the axis has been
  // read and may overlap it.
  const uint32_t temporary = frame.Allocate(64);
  BuildAxisAngleRotation(temporary, {Load<float>(axis), Load<float>(axis + 4), Load<float>(axis + 8),
                                     Load<float>(axis + 12)},
                         angle);
  std::memcpy(GuestToHost(out), GuestToHost(temporary), 64);
  return out;
}

void ClearModule11Particle(uint32_t particle) {
  auto p = GuestRef<Module11Particle>(particle);
  const float c0 = Load<float>(kEffectC0), c1 = Load<float>(kEffectC1);
  for (int i = 0; i < 4; ++i) {
    const float v = i < 3 ? c0 : c1;
    p->position[i] = v;
    p->previousPosition[i] = v;
    p->local[i] = v;
    p->previousLocal[i] = v;
    p->velocity[i] = v;
    p->baseColour[i] = c1;
  }
  p->heading = c0;
  p->secondAngle = c0;
  p->age = 0;
  p->life = 0;
  p->inUse = 0;
  p->anchor = 0;
}

void SetModule11ColourCurve() {
  auto t = GuestRef<Module11ColourTable>(Module11ColourTableAddress());
  const float c0 = Load<float>(kEffectC0), c1 = Load<float>(kEffectC1);
  const float k2 = AnchoredConstant(K2), k3 = AnchoredConstant(K3), k4 = AnchoredConstant(K4);
  // Points 0, 1 and 3 are equal; only point 2 takes blue and alpha to kEffectC0, so the change
  // along the curve comes from it.
  for (int point : {0, 1, 3}) {
    t->controlPoints[point][0] = k4;
    t->controlPoints[point][1] = k3;
    t->controlPoints[point][2] = k2;
    t->controlPoints[point][3] = c1;
  }
  t->controlPoints[2][0] = k4;
  t->controlPoints[2][1] = k3;
  t->controlPoints[2][2] = c0;
  t->controlPoints[2][3] = c0;
}

void BuildModule11ColourTable() {
  const uint32_t table = Module11ColourTableAddress();
  const uint32_t points = table + uint32_t(offsetof(Module11ColourTable, controlPoints));
  const float c0 = Load<float>(kEffectC0), c1 = Load<float>(kEffectC1);
  const float step = AnchoredConstant(ColourTableStep);
  float t = c0;
  for (uint32_t i = 0; i < uint32_t(kModule11MaxAge); ++i) {
    const uint32_t entry = table + uint32_t(offsetof(Module11ColourTable, entries)) + 16 * i;
    EvaluateCubicCurve(entry, points, points + 16, points + 32, points + 48, t);
    ClampVector4(entry, entry, c0, c1);
    t = t + step;
  }
}

uint32_t ConstructModule11Set(uint32_t set) {
  // The zeroed pool address matters: InitModule11Set, called at the end, frees any nonzero one it
  // finds.
  std::memset(GuestToHost(set), 0, sizeof(Module11ParticleSet));
  auto s = GuestRef<Module11ParticleSet>(set);
  const float c0 = Load<float>(kEffectC0), c1 = Load<float>(kEffectC1);
  for (auto& anchor : s->anchors) {
    for (int i = 0; i < 4; ++i) anchor[i] = i < 3 ? c0 : c1;
  }
  InitModule11Set(set);
  return set;
}

uint32_t InitModule11Set(uint32_t set) {
  auto s = GuestRef<Module11ParticleSet>(set);
  if (const uint32_t pool = s->particles; pool != 0) console::OperatorDelete(pool);
  s->particles = 0;
  const uint32_t pool = console::OperatorNew(kModule11ParticleCount * sizeof(Module11Particle));
  if (pool != 0) {
    for (int32_t i = 0; i < kModule11ParticleCount; ++i) ClearModule11Particle(ParticleAt(pool, i));
  }
  s->particles = pool;
  ResetModule11Set(set);
  return uint32_t(sizeof(Module11ParticleSet)) + kModule11ParticleCount * uint32_t(sizeof(Module11Particle));
}

void ResetModule11Set(uint32_t set) {
  auto s = GuestRef<Module11ParticleSet>(set);
  s->cursor = 0;
  if (const uint32_t pool = s->particles; pool != 0) {
    for (int32_t i = 0; i < kModule11ParticleCount; ++i) ClearModule11Particle(ParticleAt(pool, i));
  }
  // The control points come first because the table is evaluated from them.
  SetModule11ColourCurve();
  BuildModule11ColourTable();
}

// An index out of range is ignored. Particles hold the address of the stored vector, so the change
// shows at their next step without touching them.
void SetModule11Anchor(uint32_t set, int32_t index, uint32_t vector) {
  if (index < 0 || index >= kModule11AnchorCount) return;
  const uint32_t anchor = AnchorAddress(set, index);
  for (uint32_t i = 0; i < 4; ++i) Store<float>(anchor + 4 * i, Load<float>(vector + 4 * i));
}

uint32_t FindFreeModule11Particle(uint32_t set) {
  return FindFreePoolSlot(set + uint32_t(offsetof(Module11ParticleSet, cursor)),
                          GuestRef<Module11ParticleSet>(set)->particles, kModule11ParticleCount,
                          sizeof(Module11Particle), offsetof(Module11Particle, inUse));
}

void SpawnModule11Particles(uint32_t set, int32_t anchor, uint32_t position, uint32_t velocity,
                            float position_spread, float velocity_spread, float count_rate, uint32_t plane) {
  if (anchor < 0 || anchor >= kModule11AnchorCount) return;
  // With the factor at 8, a rate of 1 asks for 8 particles and 0.3 for 2. A full pool ends the
  // burst early and keeps what was made.
  const int32_t count = TruncateSaturating(AnchoredConstant(SpawnCountFactor) * count_rate);
  const float c1 = Load<float>(kEffectC1), tint = AnchoredConstant(TintFactor);
  for (int32_t n = 0; n < count; ++n) {
    const uint32_t slot = FindFreeModule11Particle(set);
    if (slot == 0) return;
    auto p = GuestRef<Module11Particle>(slot);
    // This address lies inside the set, so a set with live particles must stay where it is.
    p->anchor = AnchorAddress(set, anchor);
    for (uint32_t i = 0; i < 4; ++i) p->position[i] = Load<float>(position + 4 * i);
    p->position[0] = p->position[0] + EffectRandomSpread() * position_spread;
    p->position[2] = p->position[2] + EffectRandomSpread() * position_spread;
    for (int i = 0; i < 4; ++i) p->previousPosition[i] = p->position[i];
    const float vx = Load<float>(velocity), vz = Load<float>(velocity + 8);
    p->heading = ArcTangent2(vx, vz);  // the forward draw helper (`ForwardDrawOpA`)
    p->secondAngle = EffectRandomSpread() * AnchoredConstant(SpinAngleFactor);
    for (uint32_t i = 0; i < 4; ++i) p->velocity[i] = Load<float>(velocity + 4 * i);
    p->velocity[0] = p->velocity[0] + EffectRandomSpread() * velocity_spread;
    // With velocity_spread at 0.1, a draw of 0.5 adds (0.25 + 1) * 0.05 * 0.1 = 0.00625 to the
    // upward velocity.
    p->velocity[1] = p->velocity[1] + (EffectRandomSpread() * AnchoredConstant(LiftFactor) +
                                       AnchoredConstant(LiftOffset)) *
                                          AnchoredConstant(LiftScale) * velocity_spread;
    p->velocity[2] = p->velocity[2] + EffectRandomSpread() * velocity_spread;
    for (uint32_t i = 0; i < 4; ++i) p->plane[i] = Load<float>(plane + 4 * i);
    const float u = EffectRandomUnit();
    // The fourth power holds green and blue near kEffectC1 unless u is close to 1: with that
    // constant at 1, u = 0.5 gives 0.9625 and u = 1 gives 0.4.
    const float g = c1 - u * u * u * u * tint;
    const float a = c1 - EffectRandomUnit() * tint;
    p->baseColour[0] = c1;
    p->baseColour[1] = g;
    p->baseColour[2] = g;
    p->baseColour[3] = a;
    p->age = 0;
    // The draw is signed, so life can end up below 10; at 0 or less the fade starts on the first
    // step.
    p->life = 10 + EffectRandomSignedInt(20);
    p->inUse = 1;
  }
}

void PrepareModule11Set(uint32_t set) {
  auto s = GuestRef<Module11ParticleSet>(set);
  s->liveCount = 0;
  const uint32_t pool = s->particles;
  if (pool == 0) return;
  int32_t live = 0;
  for (int32_t i = 0; i < kModule11ParticleCount; ++i) {
    const uint32_t slot = ParticleAt(pool, i);
    auto p = GuestRef<Module11Particle>(slot);
    if (p->anchor == 0 || p->inUse == 0) continue;
    const int32_t before = p->inUse;
    StepParticle(slot);
    // Counted after the step, so a particle cleared in it is left out.
    if (before != 0 && p->inUse != 0) ++live;
  }
  s->liveCount = live;
}

}  // namespace game
