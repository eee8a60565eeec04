// The effects' shared random generator and small helpers of the module game
// sides: a cubic curve, a four-lane clamp and the release of a particle
// pool. Only the effect worker draws from the shared seed.
#pragma once

#include <cstdint>

#include "game/effect_modules/effect_module_state.h"

namespace game {

// Image constants by role: c0 and c1 the modules' two fill values, U the
// unit scale of a 24-bit draw, S the spread factor, N the second sign
// value, m the curve's middle-term factor.
inline constexpr uint32_t kEffectC0 = kEffectImageData + 0x200;
inline constexpr uint32_t kEffectC1 = kEffectImageData + 0x204;
inline constexpr uint32_t kEffectUnitScale = kEffectImageData + 0x208;
inline constexpr uint32_t kEffectSpreadFactor = kEffectImageData + 0x20C;
inline constexpr uint32_t kEffectSecondSign = kEffectImageData + 0x210;
inline constexpr uint32_t kEffectCurveFactor = kEffectImageData + 0x214;
void WriteEffectHelperImageData();

// The shared seed (our own guest data, 0 at program start).
uint32_t EffectSeedAddress();

uint32_t EffectRandomNext();
float EffectRandomUnit();
float EffectRandomSign();
float EffectRandomSpread();
int32_t EffectRandomSignedInt(int32_t n);
// out = the curve through P0 (t = 0) and P2 (t = 1), P1 and P3 inner points.
void EvaluateCubicCurve(uint32_t out, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, float t);
void ClampVector4(uint32_t out, uint32_t in, float lo, float hi);
// Frees the pool the set's first word designates, then clears the word.
void ReleaseParticlePool(uint32_t set);
// Says once per module (3, 4 or 12) that its pool could not be allocated:
// the module then stays empty.
void ReportMissingParticlePool(int module);

// The modules' free-slot search over a pool of `count` slots `stride` bytes
// apart: the slots after the cursor (the signed word at `cursor_word`)
// first, the cursor's own last; the first whose in-use word (at
// `in_use_offset`) is 0 becomes the cursor and is returned. 0 when all are
// live or there is no pool.
uint32_t FindFreePoolSlot(uint32_t cursor_word, uint32_t pool, int32_t count, uint32_t stride,
                          uint32_t in_use_offset);
// The push fields of modules 7 and 10 (centre, radius, in-use word; 32
// bytes apart): each live one whose sphere holds the position (on it
// counts) adds its direction from the centre times (radius - distance) to
// the velocity, all four components. No table: nothing.
void ApplyModulePushFields(uint32_t fields, int32_t count, const float (&position)[4], float (&velocity)[4]);

}  // namespace game
