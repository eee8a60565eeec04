// The sky: one ScatteringParams record (held through the draw parameters'
// scattering word) with its SunColour, the sun's colour after the
// atmosphere's extinction, and the per-channel scattering terms that the
// scatter constants (VS/PS 17-22) are made from. Created at graphics
// start-up, updated by packets 33 and 41. Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// The sun (32 bytes, from operator new): zenith angle in radians,
// intensity, colour per channel and, from SetSunDirection, the negated sun
// direction.
struct SunColour {
  be<float> angle;
  be<float> intensity;
  be<float> colour[3];
  be<float> direction[3];
};
static_assert(offsetof(SunColour, colour) == 8);
static_assert(offsetof(SunColour, direction) == 20);
static_assert(sizeof(SunColour) == 32);

// The scattering parameters (120 bytes): the SunColour pointer (0 when it
// could not be made), the factors p0 to p4 (p0 the w of the light
// direction constant, p1 the phase parameter g, p2 the light intensity, p3
// the scale of the w^4 terms, p4 that of the w^2 terms), the scaled terms
// S1 = p3 T1, S2 = p4 T2, S3 = p3 T3, S4 = p4 T4, and the unscaled terms T1
// to T4 per channel.
struct ScatteringParams {
  be<uint32_t> sunColour;
  be<float> p[5];
  be<float> s1[3], s2[3], s3[3], s4[3];
  be<float> t1[3], t2[3], t3[3], t4[3];
};
static_assert(offsetof(ScatteringParams, p) == 4);
static_assert(offsetof(ScatteringParams, s1) == 24);
static_assert(offsetof(ScatteringParams, s2) == 36);
static_assert(offsetof(ScatteringParams, s3) == 48);
static_assert(offsetof(ScatteringParams, s4) == 60);
static_assert(offsetof(ScatteringParams, t1) == 72);
static_assert(offsetof(ScatteringParams, t2) == 84);
static_assert(offsetof(ScatteringParams, t4) == 108);
static_assert(sizeof(ScatteringParams) == 120);

// The turbidity every sun update passes.
inline constexpr int32_t kSunTurbidity = 2;

// Fills a ScatteringParams record the caller allocated: a new SunColour
// (angle 0, intensity 1, coloured for turbidity 2; the pointer 0 when
// operator new fails), p0 = 0, p1 the default phase parameter, p2 = 1, p3 =
// p4 the default density, then every term.
void CreateScatteringParams(uint32_t record);
// T1 = R1 w^4, T2 = M1 w^2, T3 = R2 w^4, T4 = M2 w^2 per channel from the
// image's constants, then S1 to S4 from p3 and p4.
void ComputeScatteringTerms(uint32_t record);
// S1 = p3 T1 and S3 = p3 T3.
void UpdateScatteringTerms(uint32_t record);
// S2 = p4 T2 and S4 = p4 T4.
void UpdateScatteringTermsB(uint32_t record);
// The sun's three colour channels for a zenith angle (radians) and a
// turbidity: the sun's intensity times the aerosol and Rayleigh extinction
// along the air mass of that angle. The caller stores angle and intensity.
void ComputeSunColour(uint32_t sun, float angle, int32_t turbidity);
// Stores the negated direction in the sun, its angle atan2f(y, |(x, z)|),
// and recomputes its colour. Nothing happens without a sun (sun 0).
void SetSunDirection(uint32_t sun, float x, float y, float z);
// Packets 33 and 41: p0-p3 from table[0..3] and S1, S3 updated; p4 from
// table[4] and S2, S4 updated; the sun's intensity from table[5] and its
// colour recomputed. Without a ScatteringParams nothing happens, without a
// sun the sun step is skipped. The scene shading calls it SetFontStateFloats;
// also named DrawTextCommand.
void ApplyScatteringTable(uint32_t table);

}  // namespace game
