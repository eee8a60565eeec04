/*
 * Runs a fixed pool of short-lived spinning particles in guest memory, and builds a wave table
 * that can be sampled as smooth noise. The constants from WriteModule12ImageData must be in place
 * before a set is initialised or reset, because both rebuild the life table from them. Spawning
 * fills free slots; each prepare call then moves, fades and finally clears them. Brightness and
 * size are recomputed on each step as a base value times the table row for the particle's age.
 * Sets share the life table and the cell seed, but each has its own pool, cursor and jitter state.
 */
#include "game/particle_effects/module12_spinning.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "console/heap.h"
#include "game/particle_effects/effect_random.h"
#include "game/render_handlers/arc_tangent.h"
#include "game/support/float_words.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {


float SpinningConstant(uint32_t address) { return Load<float>(address); }
uint32_t SpinningParticleAt(uint32_t pool, int32_t i) { return pool + uint32_t(i) * uint32_t(sizeof(Module12Particle)); }

// One step of a 32-bit generator word at `word`; returns the new state.
uint32_t SpinningStepWord(uint32_t word) {
  // Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus. Multiplier and
  // increment are both odd, so bit 0 just flips on every step; callers shift it away before using
  // a draw.
  const uint32_t state = Load<uint32_t>(word) * 1'664'525u + 1'013'904'223u;
  Store<uint32_t>(word, state);
  return state;
}

// The length of (x, y, z): the squared length times its reciprocal square
// root refined by one Newton step; 0 for a zero vector.
float SpinningLength(float x, float y, float z) {
  const float s = x * x + y * y + z * z;
  // Without this test a zero vector would give 0 times infinity, a NaN that would spread into the
  // velocity. For (3, 4, 0), s is 25, y0 is 0.2, the correction is zero and the result is 5.
  if (s == 0.0f) return 0.0f;
  const float y0 = 1.0f / std::sqrt(s);
  const float y1 = y0 - (y0 * y0 * (s * 0.5f) - 0.5f) * y0;
  return s * y1;
}

void SpinningStepParticle(uint32_t slot) {
  auto p = GuestRef<Module12Particle>(slot);
  const int32_t age = p->age;
  // Keeps the table lookup below in range even when a particle's life is longer than the table.
  if (age >= kModule12TableEntries) {
    ClearModule12Particle(slot);
    return;
  }
  if (age >= int32_t(p->life)) {
    // Past its life a particle loses a fixed share of its base brightness per step. With the
    // factor 0.85 and threshold 0.02, a base of 1.0 is cleared on the 25th such step, since
    // 0.85^24 is about 0.0202 and 0.85^25 about 0.0172.
    p->baseFirst = p->baseFirst * SpinningConstant(module12::DecayFactor);
    if (float(p->baseFirst) < SpinningConstant(module12::RemovalThreshold)) {
      ClearModule12Particle(slot);
      return;
    }
  }
  const float drag = SpinningConstant(module12::DragFactor);
  // The position moves by the velocity left from the previous step; gravity, drag and the floor
  // below only show in the next move.
  for (int i = 0; i < 4; ++i) p->position[i] = p->position[i] + p->velocity[i];
  p->velocity[1] = p->velocity[1] - SpinningConstant(module12::GravityStep);
  for (int i = 0; i < 4; ++i) p->velocity[i] = p->velocity[i] * drag;
  p->angle = p->angle + p->angleStep;
  const float vy = p->velocity[1], floor = p->fallFloor;
  // The floor limits vertical speed, not height: with a floor of -0.5, a velocity of -0.6 becomes
  // -0.5. The negated test also sends a NaN to the floor.
  if (!(vy - floor >= 0.0f)) p->velocity[1] = floor;
  auto table = GuestRef<Module12LifeTable>(Module12LifeTableAddress());
  // The row is read with the age from before the increment, so a new particle starts on row 0.
  p->first = table->entries[age][0] * p->baseFirst;
  p->size = table->entries[age][1] * p->baseSize;
  p->age = age + 1;
}

void SpinningBuildLifeTable() {
  auto table = GuestRef<Module12LifeTable>(Module12LifeTableAddress());
  float p0[3], p1[3], p2[3], p3[3];
  for (uint32_t j = 0; j < 3; ++j) {
    // Each key block holds two triples of floats, the second 12 bytes in. Block A supplies p0 and
    // p3, block B supplies p1 and p2.
    p0[j] = SpinningConstant(module12::CurveKeyA + 4 * j);
    p3[j] = SpinningConstant(module12::CurveKeyA + 12 + 4 * j);
    p1[j] = SpinningConstant(module12::CurveKeyB + 4 * j);
    p2[j] = SpinningConstant(module12::CurveKeyB + 12 + 4 * j);
  }
  const float low = float(Load<double>(module12::LowClamp)), high = float(Load<double>(module12::HighClamp));
  const float c1 = Load<float>(kEffectC1), step = SpinningConstant(module12::TableStep);
  float t = Load<float>(kEffectC0);
  for (int32_t i = 0; i < kModule12TableEntries; ++i) {
    float v[3];
    for (int j = 0; j < 3; ++j) v[j] = EvaluateCubicBezier(p0[j], p1[j], p3[j], p2[j], t);
    // Channel 0 is limited on both sides and channel 1 only from below; channel 2 is stored as
    // evaluated. The negated comparisons turn a NaN into the low value too.
    if (!(v[0] >= 0.0f)) v[0] = low;
    if (c1 - v[0] < 0.0f) v[0] = high;
    if (!(v[1] >= 0.0f)) v[1] = low;
    for (int j = 0; j < 3; ++j) table->entries[i][j] = v[j];
    t = t + step;
  }
}

}  // namespace

// The block is allocated on the first call and the same address is returned from then on, so all
// sets read one table.
uint32_t Module12LifeTableAddress() {
  static const uint32_t table = rex::memory::AllocateGuestData(sizeof(Module12LifeTable));
  return table;
}

uint32_t EffectWaveTableAddress() {
  static const uint32_t table = rex::memory::AllocateGuestData(kEffectWaveSamples);
  return table;
}

void WriteModule12ImageData() {
  // Sparks thrown along a direction: up to a few a call, falling (9.8 m/s^2
  // at 60 frames a second) with light drag, spinning up to a fifth of a turn
  // a frame, bright and full-size at first, fading and shrinking over three
  // seconds; once their life has passed they fade out within half a second.
  const std::pair<uint32_t, float> values[] = {
      {module12::SpawnCountFactor, -1.0f}, {module12::UnitScale, 2.0f / 16'777'216.0f}, {module12::SpinFactor, 0.2f}, {module12::DecayFactor, 0.85f},
      {module12::RemovalThreshold, 0.02f}, {module12::GravityStep, 9.8f / 3600.0f}, {module12::DragFactor, 0.985f},
      {module12::TableStep, 1.0f / float(kModule12TableEntries)}, {module12::WaveRateFactor, 256.0f}, {module12::WaveOutputScale, 1.0f / 127.0f},
  };
  for (const auto& [address, value] : values) Store<float>(address, value);
  // Channel 1 (brightness) 1 -> 0, channel 2 (size) 1 -> 0.4, channel 3 0.
  const float key_a[6] = {1.0f, 1.0f, 0.0f, 0.0f, 0.4f, 0.0f};
  const float key_b[6] = {1.0f, 1.0f, 0.0f, 0.6f, 0.6f, 0.0f};
  for (uint32_t i = 0; i < 6; ++i) {
    Store<float>(module12::CurveKeyA + 4 * i, key_a[i]);
    Store<float>(module12::CurveKeyB + 4 * i, key_b[i]);
  }
  Store<double>(module12::LowClamp, 0.0);
  Store<double>(module12::HighClamp, 1.0);
  Store<uint32_t>(module12::CellSeed, 0x2545F491u);
  // Smooth noise over the whole period: three waves of 3, 17 and 61 cycles.
  constexpr double kTurn = 6.283185307179586;
  uint8_t* samples = GuestToHost(EffectWaveTableAddress());
  // The three waves make a whole number of cycles over the table, so the last sample joins the
  // first without a jump when the sampler wraps. The weights 0.6, 0.3 and 0.1 add up to 1, which
  // keeps 127 * v inside a signed byte.
  for (uint32_t i = 0; i < kEffectWaveSamples; ++i) {
    const double x = double(i) / double(kEffectWaveSamples);
    const double v = 0.6 * std::sin(kTurn * 3.0 * x) + 0.3 * std::sin(kTurn * 17.0 * x + 1.0) +
                     0.1 * std::sin(kTurn * 61.0 * x + 2.0);
    samples[i] = uint8_t(int8_t(std::lround(127.0 * v)));
  }
}

// Must run before InitModule12Set, which frees whatever non-zero pool address it finds in the set.
// It is also the place where the jitter state starts from 0; a reset leaves that state running on.
uint32_t ConstructModule12Set(uint32_t set) {
  auto s = GuestRef<Module12ParticleSet>(set);
  s->particles = 0;
  s->cursor = 0;
  s->randomState = 0;
  return set;
}

// Replaces any earlier pool. If the allocation fails, the shortage is reported and the pool stays
// 0, which PrepareModule12Set treats as nothing to do. The returned byte total is the same either
// way.
uint32_t InitModule12Set(uint32_t set) {
  auto s = GuestRef<Module12ParticleSet>(set);
  if (const uint32_t pool = s->particles; pool != 0) console::OperatorDelete(pool);
  s->particles = 0;
  const uint32_t pool = console::OperatorNew(kModule12ParticleCount * uint32_t(sizeof(Module12Particle)));
  if (pool != 0) {
    for (int32_t i = 0; i < kModule12ParticleCount; ++i) ClearModule12Particle(SpinningParticleAt(pool, i));
  } else {
    ReportMissingParticlePool(12);
  }
  s->particles = pool;
  ResetModule12Set(set);
  return uint32_t(sizeof(Module12ParticleSet)) + kModule12ParticleCount * uint32_t(sizeof(Module12Particle));
}

void ResetModule12Set(uint32_t set) {
  auto s = GuestRef<Module12ParticleSet>(set);
  s->cursor = 0;
  if (const uint32_t pool = s->particles; pool != 0) {
    for (int32_t i = 0; i < kModule12ParticleCount; ++i) ClearModule12Particle(SpinningParticleAt(pool, i));
  }
  SpinningBuildLifeTable();
}

// Clearing inUse is what hands the slot back to FindFreeModule12Particle. The brightness stays at
// c0 until the first step after a spawn, because spawning sets only its base.
void ClearModule12Particle(uint32_t particle) {
  auto p = GuestRef<Module12Particle>(particle);
  const float c0 = Load<float>(kEffectC0), c1 = Load<float>(kEffectC1);
  for (int i = 0; i < 4; ++i) {
    const float v = i < 3 ? c0 : c1;
    p->position[i] = v;
    p->velocity[i] = v;
  }
  p->cellColumn = c0;
  p->cellRow = c0;
  p->cellUnused[0] = c0;
  p->cellUnused[1] = c1;
  p->first = c0;
  p->baseFirst = c0;
  p->angle = c0;
  p->angleStep = c0;
  p->size = c1;
  p->baseSize = c1;
  p->fallFloor = c1;
  p->life = 0;
  p->age = 0;
  p->inUse = 0;
}

uint32_t FindFreeModule12Particle(uint32_t set) {
  return FindFreePoolSlot(set + uint32_t(offsetof(Module12ParticleSet, cursor)),
                          GuestRef<Module12ParticleSet>(set)->particles, kModule12ParticleCount,
                          sizeof(Module12Particle), offsetof(Module12Particle, inUse));
}

void SpawnModule12Particles(uint32_t set, uint32_t position, uint32_t direction, float spread, float count_rate,
                            float fall_floor, int32_t life, float base_size, float base_first) {
  // n = 1 - k in 32 bits, as the game forms it: a NaN or huge rate wraps to
  // a negative n and spawns nothing.
  const int32_t k = TruncateToWord(SpinningConstant(module12::SpawnCountFactor) * count_rate);
  // With the factor -1, a rate of 2 gives k = -2 and n = 3, and a rate of 0 still gives one
  // particle.
  const int32_t n = int32_t(1u - uint32_t(k));
  if (n <= 0) return;
  const uint32_t state = set + uint32_t(offsetof(Module12ParticleSet, randomState));
  const float c0 = Load<float>(kEffectC0), c1 = Load<float>(kEffectC1), unit = SpinningConstant(module12::UnitScale);
  for (int32_t count = 0; count < n; ++count) {
    const uint32_t slot = FindFreeModule12Particle(set);
    // A full pool ends the call; particles already spawned stay and the rest are dropped.
    if (slot == 0) return;
    auto p = GuestRef<Module12Particle>(slot);
    for (uint32_t i = 0; i < 4; ++i) p->position[i] = Load<float>(position + 4 * i);
    float r[3];
    // A 24-bit draw converts to float exactly. Scaled by 2 / 2^24 it lies in [0, 2), and
    // subtracting c1 shifts that range down.
    for (float& value : r) value = float((SpinningStepWord(state) >> 8) & 0xFFFFFFu) * unit - c1;
    float d[4];
    for (uint32_t i = 0; i < 4; ++i) d[i] = Load<float>(direction + 4 * i);
    // The scatter grows with the direction's own length: a direction of length 5 and a spread of
    // 0.2 give a reach of 1.
    const float reach = SpinningLength(d[0], d[1], d[2]) * spread;
    // The first draw goes to z and the last to x, so changing the draw order would change the
    // pattern a given state produces.
    const float jitter[4] = {r[2], r[1], r[0], c1};
    for (int i = 0; i < 4; ++i) p->velocity[i] = d[i] + reach * jitter[i];
    p->baseFirst = base_first;
    p->cellColumn = float((SpinningStepWord(module12::CellSeed) >> 1) & 1u);
    p->cellRow = float((SpinningStepWord(module12::CellSeed) >> 1) & 1u);
    // Holds c0 only until the first step, which sets the size from the base size and row 0.
    p->size = c0;
    p->baseSize = base_size;
    p->angle = c0;
    p->angleStep = EffectRandomSpread() * SpinningConstant(module12::SpinFactor);
    p->fallFloor = fall_floor;
    p->life = life;
    p->inUse = 1;
    p->age = 0;
  }
}

void PrepareModule12Set(uint32_t set) {
  const uint32_t pool = GuestRef<Module12ParticleSet>(set)->particles;
  if (pool == 0) return;
  for (int32_t i = 0; i < kModule12ParticleCount; ++i) {
    const uint32_t slot = SpinningParticleAt(pool, i);
    if (GuestRef<Module12Particle>(slot)->inUse != 0) SpinningStepParticle(slot);
  }
}

float SampleEffectWaveTable(float x) {
  const float y = SpinningConstant(module12::WaveRateFactor) * x;
  const int32_t i = TruncateToWord(y);
  // The mask wraps the index at 16,384 samples, and the neighbour wraps as well, so sample 16,383
  // blends into sample 0. At 256 samples per unit of x the pattern repeats every 64 units.
  const uint32_t h = uint32_t(i) & 0x3FFFu, next = (h + 1) & 0x3FFFu;
  const uint8_t* samples = GuestToHost(EffectWaveTableAddress());
  const float a = float(int8_t(samples[h])), b = float(int8_t(samples[next]));
  // Blends linearly between neighbours: x = 0.01 gives y = 2.56, which is 56% of the way from
  // sample 2 to sample 3.
  return (a + (b - a) * (y - float(i))) * SpinningConstant(module12::WaveOutputScale);
}

}  // namespace game
