/*
 * Runs streams of particles sent out by emitters, which callers normally start, move and stop in
 * pairs through two guest handle words. Each step first lets every emitting emitter spawn one
 * particle, then advances the active particles, which take colour and size from sampled curves and
 * follow their emitter's position. An emitter counts its living particles and is freed only when
 * none are left, so a particle's owner address stays usable. Curves, their samples and the frame
 * table sit in a block shared by all systems; keys must be set before they are sampled.
 */
#include "game/particle_effects/module8_streams.h"

#include <algorithm>
#include <cmath>

#include "console/heap.h"
#include "game/math/math_data.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/module3_particles.h"
#include "game/render_handlers/arc_tangent.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr uint32_t kPoolBytes = uint32_t(kModule8ParticleCount) * uint32_t(sizeof(Module8Particle));
constexpr uint32_t kEmitterArrayBytes = uint32_t(kModule8EmitterCount) * uint32_t(sizeof(Module8Emitter));
// The image's sample counts are bounded: a curve longer than this many
// frames gets no array.
constexpr int32_t kMaxSampleCount = 1 << 16;

auto M8System(uint32_t system) { return GuestRef<Module8ParticleSystem>(system); }
uint32_t M8ParticleAt(uint32_t pool, int32_t i) { return pool + uint32_t(i) * uint32_t(sizeof(Module8Particle)); }
uint32_t M8EmitterAt(uint32_t array, int32_t i) { return array + uint32_t(i) * uint32_t(sizeof(Module8Emitter)); }
float M8Key(int n) { return Load<float>(module8::Key(n)); }
// The index is not checked here; callers pass one already known to be within the curve count.
int32_t M8SampleCountOf(int32_t curve) { return Load<int32_t>(module8::SampleCounts + 4 * uint32_t(curve)); }

uint32_t M8Advance(be<uint32_t>& word) {
  // A linear congruential step modulo 2^32, relying on unsigned wraparound. The new value is both
  // the result and the next state.
  const uint32_t x = uint32_t(word) * 1'664'525u + 1'013'904'223u;
  word = x;
  return x;
}

void M8ResetAll(uint32_t system) {
  auto s = M8System(system);
  if (const uint32_t pool = s->particles; pool != 0) {
    for (int32_t i = 0; i < kModule8ParticleCount; ++i) ResetModule8Particle(M8ParticleAt(pool, i));
  }
  if (const uint32_t array = s->emitters; array != 0) {
    for (int32_t i = 0; i < kModule8EmitterCount; ++i) ResetModule8Emitter(M8EmitterAt(array, i));
  }
}

void M8SetUpEmitter(uint32_t emitter, uint32_t position, uint32_t direction, float factor, int32_t curve,
                  float size_scale, float spread, float opacity_scale, int32_t duration, uint32_t visible,
                  uint32_t excluded_view) {
  auto e = GuestRef<Module8Emitter>(emitter);
  // A free slot has been through ResetModule8Emitter, so age and liveCount are already 0 and are
  // not set here.
  e->state = kModule8EmitterEmitting;
  for (uint32_t i = 0; i < 4; ++i) {
    e->position[i] = Load<float>(position + 4 * i);
    e->direction[i] = Load<float>(direction + 4 * i) * factor;
  }
  e->curve = curve;
  e->spread = spread;
  e->sizeScale = size_scale;
  e->opacityScale = opacity_scale;
  e->duration = duration;
  e->visible = visible;
  e->excludedView = excluded_view;
}

void M8MoveEmitter(uint32_t emitter, uint32_t position, uint32_t direction, float factor, uint32_t visible) {
  // Only position, direction and visibility change; age, curve and scales carry on, so the stream
  // continues without a restart.
  auto e = GuestRef<Module8Emitter>(emitter);
  for (uint32_t i = 0; i < 4; ++i) {
    e->position[i] = Load<float>(position + 4 * i);
    e->direction[i] = Load<float>(direction + 4 * i) * factor;
  }
  e->visible = visible;
}

void M8KillParticle(uint32_t slot) {
  auto p = GuestRef<Module8Particle>(slot);
  auto owner = GuestRef<Module8Emitter>(p->owner);
  // The count has to drop before the reset, which sets the particle's owner to 0.
  owner->liveCount = owner->liveCount - 1;
  ResetModule8Particle(slot);
}

// One step of a live particle: it ends with its curve, its emitter's
// clearing or a faded alpha.
void M8StepParticle(uint32_t slot, bool clearing) {
  auto p = GuestRef<Module8Particle>(slot);
  auto e = GuestRef<Module8Emitter>(p->owner);
  const int32_t age = p->age;
  const int32_t curve = p->curve;
  // This test comes first because it keeps age inside the sample array. A curve without samples
  // counts 0 and ends the particle at once.
  if (age >= Module8SampleCount(curve)) return M8KillParticle(slot);
  if (clearing && e->state == kModule8EmitterClearing) return M8KillParticle(slot);
  auto sample = GuestRef<Module8CurveSample>(Module8Data()->samples[curve] + uint32_t(age) * 32u);
  for (int k = 0; k < 4; ++k) p->colour[k] = float(sample->colour[k]);
  // The particle's own opacityScale was copied at birth, so an emitter's closing fade reaches only
  // particles born during it. With a scale of 0.5, a sampled alpha of 0.03 becomes 0.015 and falls
  // below the limit of 0.02.
  const float alpha = sample->colour[3] * p->opacityScale;
  p->colour[3] = alpha;
  if (alpha < M8Key(22)) return M8KillParticle(slot);
  // Unlike opacity, the size scale is read from the emitter at every step.
  p->size = sample->size * e->sizeScale;
  int32_t column = p->column + 1, row = p->row;
  // Walks the 8 by 8 grid one cell a step, row by row; after column 7 of row 7 it returns to
  // column 0 of row 0.
  if (column >= 8) {
    column = 0;
    if (++row >= 8) row = 0;
  }
  p->column = column;
  p->row = row;
  p->visible = uint32_t(e->visible);
  const float motion = M8Key(2);
  // The emitter's present direction is added each step on top of the particle's own velocity, so
  // turning the emitter also bends particles already in flight.
  for (int k = 0; k < 4; ++k) p->offset[k] = p->offset[k] + (e->direction[k] + p->velocity[k]) * motion;
  p->age = age + 1;
  // The offset is kept relative to the emitter, so the whole stream shifts along when the emitter
  // moves.
  for (int k = 0; k < 4; ++k) p->position[k] = e->position[k] + p->offset[k];
}

}  // namespace

uint32_t Module8SharedAddress() {
  static const uint32_t shared = rex::memory::AllocateGuestData(sizeof(Module8Shared));
  return shared;
}

void WriteModule8ImageData() {
  // Streams of about a second: warm (red family), green and blue colours;
  // the even curves start at full size and shrink to half, the odd ones
  // (the pair's second, slower emitter) swell a little; alpha fades to 0.
  constexpr float keys[22] = {
      0.6f,  0.5f,  0.9f, 0.3f, 1.5f,  0.7f,  0.2f, 0.6f,  1.2f, 0.8f,  0.4f,
      0.2f,  0.3f,  0.1f, 0.6f, 0.2f,  0.7f,
      2.0f / 16'777'216.0f,   // c18: a 24-bit draw to 0 .. 2 (minus 1: -1 .. 1)
      0.5f,                   // c19: the first offset along the direction
      6.2831855f / 16'777'216.0f,  // c20: any rotation
      0.85f,                  // c21: the fade of an emitter's last frames
      0.02f};                 // c22: the alpha a particle dies below
  // Keys are numbered from 1, and some serve several purposes: key 2 is a colour value, the end
  // size of the even curves and the motion factor in M8StepParticle, while key 8 is the first size
  // of the odd curves and the speed factor of the second emitter.
  for (int n = 1; n <= 22; ++n) Store<float>(module8::Key(n), keys[n - 1]);
  Store<double>(module8::SizeFloor, 0.05);
  constexpr int32_t counts[kModule8CurveCount] = {60, 45, 60, 45, 60, 45};
  for (int32_t i = 0; i < kModule8CurveCount; ++i) Store<int32_t>(module8::SampleCounts + 4 * uint32_t(i), counts[i]);
}

// Sets the words to 0 without freeing anything, which suits raw memory. It has to come before the
// first InitModule8System, whose release frees any nonzero address it finds.
uint32_t ClearModule8System(uint32_t system) {
  auto s = M8System(system);
  s->seed = 0;
  s->particles = 0;
  s->particleCursor = 0;
  s->emitters = 0;
  s->emitterCursor = 0;
  for (int32_t i = 0; i < kModule8CurveCount; ++i) {
    Module8Data()->samples[i] = 0;
    Module8Data()->sampleRoom[i] = 0;
  }
  return system;
}

void ResetModule8Particle(uint32_t particle) {
  auto p = GuestRef<Module8Particle>(particle);
  for (int i = 0; i < 4; ++i) {
    p->position[i] = i < 3 ? 0.0f : 1.0f;
    p->offset[i] = i < 3 ? 0.0f : 1.0f;
    p->velocity[i] = i < 3 ? 0.0f : 1.0f;
    p->colour[i] = 1.0f;
  }
  p->opacityScale = 1.0f;
  p->column = 0;
  p->row = 0;
  p->size = 1.0f;
  p->rotation = 0.0f;
  p->age = 0;
  p->active = 0;
  p->curve = 0;
  p->visible = 1;
  p->excludedView = 0xFFFFFFFFu;
  p->owner = 0;
}

void ResetModule8Emitter(uint32_t emitter) {
  auto e = GuestRef<Module8Emitter>(emitter);
  for (int i = 0; i < 4; ++i) {
    e->position[i] = i < 3 ? 0.0f : 1.0f;
    e->direction[i] = i < 3 ? 0.0f : 1.0f;
  }
  e->curve = 0;
  e->spread = 0.0f;
  e->opacityScale = 1.0f;
  e->sizeScale = 1.0f;
  e->duration = 0;
  e->age = 0;
  e->state = kModule8EmitterFree;
  e->liveCount = 0;
  e->visible = 1;
  e->excludedView = 0xFFFFFFFFu;
}

void InitModule8System(uint32_t system) {
  // A repeated initialisation first frees the earlier pools and the shared samples.
  ReleaseModule8System(system);
  auto s = M8System(system);
  const uint32_t pool = console::malloc(kPoolBytes);
  const uint32_t array = console::malloc(kEmitterArrayBytes);
  // Failures are gathered and reported once, after every allocation has been tried.
  bool missing = pool == 0 || array == 0;
  s->particles = pool;
  s->emitters = array;
  M8ResetAll(system);
  auto shared = Module8Data();
  for (int32_t i = 0; i < kModule8CurveCount; ++i) {
    const int32_t n = M8SampleCountOf(i);
    uint32_t samples = 0;
    // A count of 0, below 0 or above the limit leaves the curve without samples and is not
    // reported as missing memory. A count of 60 takes 1920 bytes.
    if (n > 0 && n <= kMaxSampleCount) {
      samples = console::malloc(uint32_t(n) * 32u);
      missing = missing || samples == 0;
    }
    shared->samples[i] = samples;
    // The room records how many samples were really allocated; Module8SampleCount uses it as an
    // upper limit.
    shared->sampleRoom[i] = samples != 0 ? n : 0;
  }
  if (missing) ReportMissingParticlePool(8);
  // The reset below samples the curves, so their keys have to be set by now.
  SetModule8CurveKeys();
  ResetModule8System(system);
}

void ResetModule8System(uint32_t system) {
  M8System(system)->particleCursor = 0;
  // Particles and emitters are reset together, which keeps every liveCount in agreement with the
  // particles that name that emitter as owner.
  M8ResetAll(system);
  SampleModule8Curves();
}

void ReleaseModule8System(uint32_t system) {
  auto s = M8System(system);
  if (const uint32_t pool = s->particles; pool != 0) console::OperatorDelete(pool);
  if (const uint32_t array = s->emitters; array != 0) console::OperatorDelete(array);
  s->particles = 0;
  s->emitters = 0;
  auto shared = Module8Data();
  // The sample arrays belong to the shared block. Once they are gone, Module8SampleCount returns 0
  // for every curve.
  for (int32_t i = 0; i < kModule8CurveCount; ++i) {
    if (const uint32_t a = shared->samples[i]; a != 0) console::OperatorDelete(a);
    shared->samples[i] = 0;
    shared->sampleRoom[i] = 0;
  }
}

void DestroyModule8System(uint32_t system) { ReleaseModule8System(system); }

uint32_t FindFreeModule8Particle(uint32_t system) {
  return FindFreePoolSlot(system + uint32_t(offsetof(Module8ParticleSystem, particleCursor)),
                          M8System(system)->particles, kModule8ParticleCount, sizeof(Module8Particle),
                          offsetof(Module8Particle, active));
}

uint32_t FindFreeModule8Emitter(uint32_t system) {
  return FindFreePoolSlot(system + uint32_t(offsetof(Module8ParticleSystem, emitterCursor)), M8System(system)->emitters,
                          kModule8EmitterCount, sizeof(Module8Emitter), offsetof(Module8Emitter, state));
}

void SpawnModule8Particle(uint32_t system, uint32_t emitter) {
  if (emitter == 0) return;
  const uint32_t slot = FindFreeModule8Particle(system);
  if (slot == 0) return;
  auto s = M8System(system);
  auto e = GuestRef<Module8Emitter>(emitter);
  auto p = GuestRef<Module8Particle>(slot);
  for (int k = 0; k < 4; ++k) p->position[k] = float(e->position[k]);
  const float c18 = M8Key(18);
  // The top 24 bits convert to float exactly. A draw of 8388608 gives 1.0 - 1.0 = 0, and the full
  // range runs from -1 to just below 1.
  const float d1 = float(M8Advance(s->seed) >> 8) * c18 - 1.0f;
  const float d2 = float(M8Advance(s->seed) >> 8) * c18 - 1.0f;
  const float d3 = float(M8Advance(s->seed) >> 8) * c18 - 1.0f;
  // The draws are used in reverse, so the first one drawn becomes the z part. Reordering them
  // would change the pattern a given seed produces.
  const float r[4] = {d3, d2, d1, 1.0f};
  const float dx = e->direction[0], dy = e->direction[1], dz = e->direction[2];
  const float sum = dx * dx + dy * dy + dz * dz;
  const float length = sum > 0.0f ? std::sqrt(sum) : 0.0f;
  // Scatter grows with the length of the direction, so an emitter with a zero direction gives its
  // particles no random velocity in x, y and z.
  const float scale = length * e->spread;
  const float c19 = M8Key(19);
  for (int k = 0; k < 4; ++k) {
    p->velocity[k] = e->direction[k] + r[k] * scale;
    // Starts the particle a little way along the direction instead of exactly at the emitter.
    p->offset[k] = e->direction[k] * c19;
  }
  p->opacityScale = float(e->opacityScale);
  // The starting cell and rotation come from the shared seed, not the system's, so systems that
  // spawn particles influence one another's sequence here.
  auto& cells = Module8Data()->seed;
  // The lowest bit of this generator simply alternates, so it is shifted out before three bits are
  // taken.
  p->column = int32_t((M8Advance(cells) >> 1) & 7u);
  p->row = int32_t((M8Advance(cells) >> 1) & 7u);
  p->size = 0.0f;
  p->rotation = float(M8Advance(cells) >> 8) * M8Key(20);
  p->age = 0;
  p->active = 1;
  p->curve = int32_t(e->curve);
  p->visible = uint32_t(e->visible);
  p->excludedView = uint32_t(e->excludedView);
  p->owner = emitter;
  // Matched by the decrement in M8KillParticle. The two must stay paired, or the emitter would be
  // freed too early or not at all.
  e->liveCount = e->liveCount + 1;
}

void StepModule8System(uint32_t system) {
  auto s = M8System(system);
  bool clearing = false;
  if (const uint32_t array = s->emitters; array != 0) {
    const float fade = M8Key(21);
    for (int32_t i = 0; i < kModule8EmitterCount; ++i) {
      const uint32_t emitter = M8EmitterAt(array, i);
      auto e = GuestRef<Module8Emitter>(emitter);
      const int32_t state = e->state;
      if (state == kModule8EmitterFree) continue;
      if (state == kModule8EmitterClearing) clearing = true;
      const int32_t age = e->age, duration = e->duration;
      // A stopped or expired emitter only waits for its particles to run out, whereas a clearing
      // one has them killed in the loop below.
      if (age >= duration || state == kModule8EmitterStopped || state == kModule8EmitterClearing) {
        // Emitters run before particles, so an emitter whose last particle dies in this call is
        // freed at the next one.
        if (e->liveCount == 0) ResetModule8Emitter(emitter);
        continue;
      }
      // One particle a step. If the pool is full none is added, but the emitter still ages. A new
      // particle also gets its first step within this same call.
      SpawnModule8Particle(system, emitter);
      // The fade builds up over the last frames: after four of them the scale is 0.85^4, about
      // 0.52. It follows the spawn, so this step's particle still has the scale from before.
      if (age >= duration - kModule8FadeFrames) e->opacityScale = e->opacityScale * fade;
      e->age = age + 1;
    }
  }
  // Read after the emitters have run, so this pass covers both old and newly spawned particles.
  const uint32_t pool = s->particles;
  if (pool == 0) return;
  for (int32_t i = 0; i < kModule8ParticleCount; ++i) {
    const uint32_t slot = M8ParticleAt(pool, i);
    if (GuestRef<Module8Particle>(slot)->active != 0) M8StepParticle(slot, clearing);
  }
}

void StartModule8EmitterPair(uint32_t system, uint32_t handles, uint32_t position, uint32_t, uint32_t direction,
                             int32_t curve, float size_scale, float spread, float opacity_scale, int32_t duration,
                             uint32_t visible, uint32_t excluded_view) {
  const uint32_t first = FindFreeModule8Emitter(system);
  Store<uint32_t>(handles, first);
  if (first == 0) return;
  // Setting the state here marks the slot as taken before the second search runs.
  M8SetUpEmitter(first, position, direction, 1.0f, curve, size_scale, spread, opacity_scale, duration, visible,
               excluded_view);
  const uint32_t second = FindFreeModule8Emitter(system);
  Store<uint32_t>(handles + 4, second);
  if (second == 0) return;
  // The second emitter is slower, with 0.6 of the direction, and uses the next curve. Callers
  // should pass an even curve so that both halves share a colour: 2 gives the green curves 2 and
  // 3.
  M8SetUpEmitter(second, position, direction, M8Key(8), curve + 1, size_scale, spread, opacity_scale, duration, visible,
               excluded_view);
}

void UpdateModule8EmitterPair(uint32_t, uint32_t handles, uint32_t position, uint32_t, uint32_t direction,
                              uint32_t visible) {
  const uint32_t first = Load<uint32_t>(handles);
  if (first == 0) return;
  M8MoveEmitter(first, position, direction, 1.0f, visible);
  if (const uint32_t second = Load<uint32_t>(handles + 4); second != 0) {
    M8MoveEmitter(second, position, direction, M8Key(8), visible);
  }
}

void StopModule8EmitterPair(uint32_t, uint32_t handles) {
  for (uint32_t k = 0; k < 2; ++k) {
    const uint32_t emitter = Load<uint32_t>(handles + 4 * k);
    if (emitter == 0) continue;
    // The next StepModule8System kills this emitter's particles. Zeroing the handle makes a second
    // stop, or a later update through it, do nothing.
    GuestRef<Module8Emitter>(emitter)->state = kModule8EmitterClearing;
    Store<uint32_t>(handles + 4 * k, 0);
  }
}

// --- Curves and frame table.

int32_t Module8SampleCount(int32_t curve) {
  // An index outside the table or a curve without an array counts as 0, which callers treat as
  // nothing to play.
  if (curve < 0 || curve >= kModule8CurveCount || Module8Data()->samples[curve] == 0) return 0;
  // The count in the image can change after the arrays were allocated; taking the smaller value
  // keeps reads and writes within the allocation.
  return std::min(M8SampleCountOf(curve), int32_t(Module8Data()->sampleRoom[curve]));
}

void SetModule8CurveKeys() {
  const float one = Load<float>(kImageOne), zero = Load<float>(kImageZero);
  // The leading 0.0f shifts the array so that c[n] is key n.
  const float c[18] = {0.0f,    M8Key(1),  M8Key(2),  M8Key(3),  M8Key(4),  M8Key(5),  M8Key(6),  M8Key(7),  M8Key(8),
                       M8Key(9),  M8Key(10), M8Key(11), M8Key(12), M8Key(13), M8Key(14), M8Key(15), M8Key(16), M8Key(17)};
  struct Rgb {
    float r, g, b;
  };
  const Rgb red[4] = {{one, c[1], c[2]}, {one, c[1], c[2]}, {one, c[1], c[2]}, {one, c[1], c[2]}};
  const Rgb green[4] = {{c[11], one, c[1]}, {c[2], one, c[2]}, {c[12], one, c[13]}, {c[12], one, c[14]}};
  const Rgb blue[4] = {{c[2], c[17], one}, {c[2], c[1], one}, {c[13], c[12], one}, {c[12], c[12], one}};
  const float alpha_even[4] = {c[3], zero, zero, c[4]};
  const float alpha_odd_red[4] = {c[6], zero, zero, c[7]};
  const float alpha_odd[4] = {c[15], zero, zero, c[16]};
  const float size_even[4] = {one, c[5], c[2], c[2]};
  const float size_odd[4] = {c[8], c[9], c[10], c[10]};
  struct Curve {
    const Rgb* colour;
    const float* alpha;
    const float* size;
  };
  // Even and odd entries form the pairs used by StartModule8EmitterPair. The odd red curve has
  // alpha values of its own, while odd green and odd blue share theirs.
  const Curve curves[kModule8CurveCount] = {{red, alpha_even, size_even},   {red, alpha_odd_red, size_odd},
                                            {green, alpha_even, size_even}, {green, alpha_odd, size_odd},
                                            {blue, alpha_even, size_even},  {blue, alpha_odd, size_odd}};
  auto shared = Module8Data();
  for (int32_t i = 0; i < kModule8CurveCount; ++i) {
    for (int k = 0; k < 4; ++k) {
      Module8CurvePoint& key = shared->keys[i][k];
      key.colour[0] = curves[i].colour[k].r;
      key.colour[1] = curves[i].colour[k].g;
      key.colour[2] = curves[i].colour[k].b;
      key.colour[3] = curves[i].alpha[k];
      key.size = curves[i].size[k];
    }
  }
}

void SampleModule8Curves() {
  auto shared = Module8Data();
  const double floor = Load<double>(module8::SizeFloor);
  for (int32_t i = 0; i < kModule8CurveCount; ++i) {
    const int32_t n = Module8SampleCount(i);
    const uint32_t samples = shared->samples[i];
    if (n <= 0) continue;
    const Module8CurvePoint* k = shared->keys[i];
    // The evaluator takes guest addresses, so the host pointer to the keys is translated back. Its
    // four points follow one another 32 bytes apart.
    const uint32_t keys = rex::HostToGuest(&k[0]);
    // Dividing by n means the end of the curve is approached but not sampled: with 60 samples the
    // last t is about 59/60.
    const float step = 1.0f / float(n);
    float t = 0.0f;
    for (int32_t j = 0; j < n; ++j) {
      const uint32_t out = samples + uint32_t(j) * 32u;
      EvaluateCubicCurve(out, keys, keys + 32, keys + 64, keys + 96, t);
      // Limits colour and alpha to 0 to 1 in place. Size follows at byte 16 of the 32-byte sample
      // and has no upper limit.
      ClampVector4(out, out, 0.0f, 1.0f);
      const float s = EvaluateCubicBezier(k[0].size, k[1].size, k[2].size, k[3].size, t);
      // A negative size becomes the floor of 0.05; so does a NaN, because its comparison is false.
      Store<float>(out + 16, s >= 0.0f ? s : float(floor));
      t = t + step;
    }
  }
  // The cell size is module 3's constant, so WriteModule3ImageData must have run before the curves
  // are sampled.
  const float cell = Load<float>(module3::CellSize);
  for (int32_t row = 0; row < 8; ++row) {
    for (int32_t column = 0; column < 8; ++column) {
      // Stored column by column: column 2, row 3 is record 19, with u = 0.25 and v = 0.375.
      Module8FrameRecord& record = shared->frames.records[8 * column + row];
      record.u = float(column) * cell;
      record.v = float(row) * cell;
    }
  }
}

}  // namespace game
