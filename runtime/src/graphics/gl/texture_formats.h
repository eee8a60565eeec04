// How our texel layouts upload to OpenGL: the swap of their big-endian
// elements (done on the CPU) and the GL format that reads the swapped bytes.
// No OpenGL calls here, only its enum values.
#pragma once

#include <cstdint>
#include <span>

namespace rex::graphics::gl {

struct GlTextureFormat {
  uint32_t layout = 0;
  uint32_t internal_format = 0;
  uint32_t format = 0;  // 0 for a compressed format
  uint32_t type = 0;
  int32_t swizzle[4] = {};  // GL_RED ... GL_ONE per channel
};

// The GL format of a texel layout; null for one that cannot be sampled
// (depth) or that the table does not know.
const GlTextureFormat* LookupGlTextureFormat(uint32_t format_word);

// Whether every texel of `bytes` (swapped to host order, of the layout of
// `format_word`) reads alpha 1 through the format's swizzle; false for a
// layout whose alpha is not known here.
bool TexelsOpaque(uint32_t format_word, std::span<const uint8_t> bytes);

// Whether every texel of the layout of `format_word` reads finite: any
// layout but the float ones, whose texels may hold infinities.
bool TexelsFinite(uint32_t format_word);

// Swaps every big-endian element of `swap_unit` bytes in place to host order;
// a trailing partial element stays as it is.
void SwapElements(std::span<uint8_t> bytes, uint32_t swap_unit);

}  // namespace rex::graphics::gl
