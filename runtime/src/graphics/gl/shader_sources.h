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
// no test) and the samplers that have a texture (bit n for sampler n; the
// others read as white or black as each role says).
struct ProgramVariant {
  uint32_t alpha_function = 7;
  uint32_t bound_textures = (1u << kProgramSamplers) - 1;
};

// Whole sources of a role's program in `variant`; false for a role we hold
// no program for.
bool SourcesOfRole(ShaderRole role, const ProgramVariant& variant, ShaderSource& out);

}  // namespace rex::graphics::gl
