// The GLSL programs, one per shader role, and the prologue and epilogue every
// one of them shares.
#pragma once

#include <string>

#include "rex/graphics/shader_roles.h"

namespace rex::graphics::gl {

struct ShaderSource {
  std::string vertex;
  std::string fragment;
};

// Whole sources of a role's program; false for a role we hold no program for.
bool SourcesOfRole(ShaderRole role, ShaderSource& out);

// Samplers the programs read: s0 .. s(kProgramSamplers - 1).
inline constexpr int kProgramSamplers = 4;

}  // namespace rex::graphics::gl
