/*
 * Supplies the effect code with random draws, a cubic curve, a clamp, particle pool helpers and
 * push fields. The random functions advance one shared seed in guest memory, so adding or
 * reordering a draw changes the values that follow it. WriteEffectHelperImageData must run before
 * the helpers that load its constants, since they read them from guest memory on each call.
 */
#include "game/particle_effects/effect_random.h"

#include <algorithm>
#include <cmath>

#include "console/heap.h"
#include "game/support/guest.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

uint32_t Step() {
  const uint32_t seed = Load<uint32_t>(EffectSeedAddress()) * 1'664'525u + 1'013'904'223u;
  Store<uint32_t>(EffectSeedAddress(), seed);
  return seed;
}

float C1() { return Load<float>(kEffectC1); }

}  // namespace

void WriteEffectHelperImageData() {
  Store<float>(kEffectC0, 0.0f);
  Store<float>(kEffectC1, 1.0f);
  Store<float>(kEffectUnitScale, 1.0f / 16'777'216.0f);
  Store<float>(kEffectSpreadFactor, 2.0f);
  Store<float>(kEffectSecondSign, -1.0f);
  Store<float>(kEffectCurveFactor, 3.0f);
}

uint32_t EffectSeedAddress() {
  static const uint32_t seed = rex::memory::AllocateGuestData(4);
  return seed;
}

// Dropping the low bit keeps the result below 2^31, so it stays non-negative as a signed integer.
uint32_t EffectRandomNext() { return Step() >> 1; }

// The 24 bits convert exactly, so the result runs from 0 to 16,777,215 / 16,777,216 and does not
// reach 1.
float EffectRandomUnit() { return float(Step() >> 8) * Load<float>(kEffectUnitScale); }

float EffectRandomSign() { return Step() % 1000u < 500u ? C1() : Load<float>(kEffectSecondSign); }

// Computes 2u - 1, from -1 to just under 1: u = 0.75 gives 0.5.
float EffectRandomSpread() {
  const float u = float(Step() >> 8) * Load<float>(kEffectUnitScale);
  return float(std::fma(double(u), double(Load<float>(kEffectSpreadFactor)), -double(C1())));
}

// The first step picks the sign, the second a magnitude from 0 to n; zero comes up about twice as
// often as another value, as both signs give it. The 64-bit sum keeps n + 1 from overflowing, and
// n must not be -1, which would make the divisor 0.
int32_t EffectRandomSignedInt(int32_t n) {
  const uint32_t a = Step();
  const uint32_t b = Step();
  const int64_t r = int64_t(b >> 1) % (int64_t(n) + 1);
  return a % 1000u < 500u ? int32_t(r) : int32_t(-r);
}

// Bernstein form of a cubic Bezier: at t = 0.5 the weights are 0.125, 0.375, 0.375 and 0.125. The
// points are loaded before the first store, so out may be one of them. The sum adds p3 before p2;
// another order can round differently.
void EvaluateCubicCurve(uint32_t out, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, float t) {
  float p[4][4];
  const uint32_t points[4] = {p0, p1, p2, p3};
  for (int k = 0; k < 4; ++k) {
    for (int lane = 0; lane < 4; ++lane) p[k][lane] = Load<float>(points[k] + 4 * uint32_t(lane));
  }
  const float m = Load<float>(kEffectCurveFactor);
  const float u = C1() - t;
  const float w0 = u * u * u;
  const float w1 = m * (t * u * u);
  const float w2 = m * ((t * u) * t);
  const float w3 = (t * t) * t;
  for (int lane = 0; lane < 4; ++lane) {
    const float a = p[0][lane] * w0;
    const float b = p[1][lane] * w1;
    const float c = p[2][lane] * w3;
    const float d = p[3][lane] * w2;
    Store<float>(out + 4 * uint32_t(lane), ((a + b) + c) + d);
  }
}

// The upper bound is applied last, so hi wins if lo exceeds it. A NaN lane becomes lo.
void ClampVector4(uint32_t out, uint32_t in, float lo, float hi) {
  for (uint32_t lane = 0; lane < 4; ++lane) {
    Store<float>(out + 4 * lane, std::min(hi, std::max(lo, Load<float>(in + 4 * lane))));
  }
}

void ReleaseParticlePool(uint32_t set) {
  // The set's first word holds the pool; clearing it after the release makes a second call do
  // nothing.
  if (const uint32_t pool = Load<uint32_t>(set); pool != 0) {
    console::OperatorDelete(pool);
    Store<uint32_t>(set, 0);
  }
}

void ReportMissingParticlePool(int module) {
  static OnceFlag logged[13];
  if (module < 0 || module > 12 || !logged[module].First()) return;
  if (auto* log = CoreLogger()) {
    log->warn("[effects] module {}: its particle pool could not be allocated; it shows no particles", module);
  }
}

// Searches round-robin from the slot after the cursor and tries the cursor's own slot last. A
// negative cursor wraps: -1 with 8 slots starts at 7, so slot 0 is tried first. The slot is not
// marked here; the caller must set its in-use word. A full pool returns 0 and leaves the cursor
// alone.
uint32_t FindFreePoolSlot(uint32_t cursor_word, uint32_t pool, int32_t count, uint32_t stride,
                          uint32_t in_use_offset) {
  if (pool == 0 || count <= 0) return 0;
  const int32_t start = ((Load<int32_t>(cursor_word) % count) + count) % count;
  for (int32_t k = 1; k <= count; ++k) {
    const int32_t i = (start + k) % count;
    const uint32_t slot = pool + uint32_t(i) * stride;
    if (Load<int32_t>(slot + in_use_offset) == 0) {
      Store<int32_t>(cursor_word, i);
      return slot;
    }
  }
  return 0;
}

// Each active 32-byte field pushes away from its centre, harder the deeper the position lies:
// radius 5 at distance 3 adds a push of length 2. Pushes from overlapping fields add up.
void ApplyModulePushFields(uint32_t fields, int32_t count, const float (&position)[4], float (&velocity)[4]) {
  if (fields == 0) return;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t field = fields + 32 * uint32_t(i);
    if (Load<int32_t>(field + 20) == 0) continue;
    float d[4];
    for (uint32_t c = 0; c < 4; ++c) d[c] = position[c] - Load<float>(field + 4 * c);
    const float length_squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const float distance = std::sqrt(length_squared);
    const float radius = Load<float>(field + 16);
    if (distance > radius) continue;
    for (int c = 0; c < 4; ++c) {
      // Exactly at the centre there is no direction, so no push is added and 0 / 0 is avoided.
      const float direction = length_squared == 0.0f ? 0.0f : d[c] / distance;
      velocity[c] = velocity[c] + direction * (radius - distance);
    }
  }
}

}  // namespace game
