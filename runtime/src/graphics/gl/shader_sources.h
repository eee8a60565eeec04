// The GLSL programs, one per shader role, and the prologue and epilogue every
// one of them shares.
#pragma once

#include <cstdint>
#include <string>

#include "rex/graphics/shader_roles.h"

namespace rex::graphics::gl {

struct ShaderSource {
  std::string vertex;
  std::string fragment;
};

// Samplers the programs read: s0 .. s(kProgramSamplers - 1).
inline constexpr int kProgramSamplers = 4;

// The constant registers of each stage the programs see (vc[] and pc[]):
// the first ones of the device's 256, all that any role reads. Fewer
// registers make each upload of changed constants smaller.
inline constexpr uint32_t kProgramConstantRegisters = 64;

// What a program is compiled for: the alpha test's compare bits (1 less,
// 2 equal, 4 greater than the reference; 7, every fragment passes, compiles
// no test), the samplers that have a texture (bit n for sampler n; the
// others read as white or black as each role says) and whether the test is
// tolerant (kFuzzyAlphaEpsilon); and whether a texel the role scales by PS
// c0 and moves by PS c1 is left as it is (ScalesTexelsByOne).
struct ProgramVariant {
  uint32_t alpha_function = 7;
  uint32_t bound_textures = (1u << kProgramSamplers) - 1;
  bool fuzzy_alpha = false;
  bool unit_scale = false;
};

// The tolerant alpha test's epsilon, in steps of the reference (1/255):
// foliage's edge texels often hold exactly the reference the game tests
// "greater than" with, and whether such a texel passes then rests on how a
// device rounds the filtered alpha (flickering leaves). With the tolerance,
// an alpha within half a step of the reference, one that equals it once
// rounded, passes the less and greater tests as if it were on their side;
// the equal test takes it as equal, and not-equal as not different. Half a
// step keeps the exact texel values on the side they round to.
inline constexpr float kFuzzyAlphaEpsilon = 0.5f;

// The alpha test as the programs make it: `alpha` in 0-255 (unrounded)
// against `reference`, by the compare bits of `function`.
bool AlphaTestPasses(uint32_t function, float alpha, uint32_t reference, bool fuzzy);

// Whole sources of a role's program in `variant`; false for a role we hold
// no program for.
bool SourcesOfRole(ShaderRole role, const ProgramVariant& variant, ShaderSource& out);

// What a draw knows of the alpha its program's inputs read: the units that
// have a texture, those whose texture reads alpha 1 wherever it is sampled,
// whether every vertex's colour has alpha 1 or more, and the constants
// (vc[] and pc[], the first kProgramConstantRegisters of each).
struct AlphaInputs {
  uint32_t bound_textures = 0;
  uint32_t opaque_textures = 0;
  bool opaque_vertex_colours = false;
  const float (*vertex_constants)[4] = nullptr;
  const float (*pixel_constants)[4] = nullptr;
  // The units whose texels are all finite (any but a float format's; a
  // unit without a texture reads a constant) and whether every vertex's
  // colour alpha is finite: a zero factor then makes a zero product.
  uint32_t finite_textures = 0;
  bool finite_vertex_colours = false;
};

// Whether the role's program gives every fragment an alpha of 1 or more
// (a vertex colour's alpha of 1 to within its interpolation's rounding),
// which an 8-bit target stores as 255 whatever the blend.
bool WritesOpaqueAlpha(ShaderRole role, const AlphaInputs& in);

// Whether the role's program gives every fragment an alpha of exactly 0 (a
// constant alpha factor of 0 times finite inputs), which the alpha test
// then passes for all fragments or none.
bool WritesZeroAlpha(ShaderRole role, const AlphaInputs& in);

// Whether the role's program multiplies texture 0's texel by PS c0 and adds
// PS c1 (kScaledCopy, kConstantFilter), here 1 and 0, with texels of a
// finite unsigned format (`finite_textures` bit 0): t x 1 + 0 is t, which the
// variant with `unit_scale` writes without the arithmetic.
bool ScalesTexelsByOne(ShaderRole role, const float (*pixel_constants)[4], uint32_t finite_textures);

// The clip-space position the role's vertex stage hands its epilogue for a
// vertex whose position attribute is `position`, under the vertex constants
// `vertex_constants` (the first kProgramConstantRegisters); false for a role
// whose position is not a plain function of those (one that reads further
// attributes or places its vertices by pixels).
bool ClipPositionOfRole(ShaderRole role, const float position[4], const float (*vertex_constants)[4],
                        float clip[4]);

// The target's pixel (whole numbers are pixel centres, rows from the top)
// at which a role that places its vertices by pixels puts a vertex whose
// position attribute is `position`; false for every other role.
bool PixelPositionOfRole(ShaderRole role, const float position[4], const float (*vertex_constants)[4],
                         float pixel[2]);

// Where a role's pixel stage samples texture unit `unit`, when that is a
// plain function of the draw: at the vertices' first texture coordinates
// (interpolated between them) when `by_vertex`, moved by PS c`pixel_register`
// .xy (or at that constant alone). False for a unit the role samples
// elsewhere or not at all.
struct SamplePlace {
  bool by_vertex = false;
  uint32_t pixel_register = 0;
};
bool SamplePlaceOfRole(ShaderRole role, int unit, SamplePlace& out);

}  // namespace rex::graphics::gl
