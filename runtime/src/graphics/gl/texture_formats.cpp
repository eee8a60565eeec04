#include "texture_formats.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>

#include "rex/graphics/gpu_formats.h"

namespace rex::graphics::gl {
namespace {

constexpr int32_t kRgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};

// Formats read after the swap: a 16-bit A1R5G5B5 word has A in bit 15 and B
// lowest, which the reversed packed types with BGRA order read as is; an
// ARGB word likewise.
const std::array<GlTextureFormat, 14> kFormats = {{
    {kLayout8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_RED}},
    {kLayout1555, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {kRgba[0], kRgba[1], kRgba[2], kRgba[3]}},
    {kLayout565, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
    {kLayout8888, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {kRgba[0], kRgba[1], kRgba[2], kRgba[3]}},
    // A8L8: L in the low byte, A in the high one.
    {kLayout88, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_GREEN}},
    {kLayout4444, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {kRgba[0], kRgba[1], kRgba[2], kRgba[3]}},
    {kLayoutBc1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, {kRgba[0], kRgba[1], kRgba[2], kRgba[3]}},
    {kLayoutBc2, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, {kRgba[0], kRgba[1], kRgba[2], kRgba[3]}},
    {kLayoutBc3, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, {kRgba[0], kRgba[1], kRgba[2], kRgba[3]}},
    {kLayout16x4, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, {kRgba[0], kRgba[1], kRgba[2], kRgba[3]}},
    {kLayout16Fx4, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, {kRgba[0], kRgba[1], kRgba[2], kRgba[3]}},
    {kLayout32F, GL_R32F, GL_RED, GL_FLOAT, {GL_RED, GL_RED, GL_RED, GL_RED}},
    {kLayout32Fx2, GL_RG32F, GL_RG, GL_FLOAT, {GL_RED, GL_GREEN, GL_ZERO, GL_ONE}},
    {kLayout32Fx4, GL_RGBA32F, GL_RGBA, GL_FLOAT, {kRgba[0], kRgba[1], kRgba[2], kRgba[3]}},
}};

}  // namespace

const GlTextureFormat* LookupGlTextureFormat(uint32_t format_word) {
  const uint32_t layout = format_word & kFormatLayoutMask;
  for (const GlTextureFormat& format : kFormats) {
    if (format.layout == layout) return &format;
  }
  return nullptr;
}

bool TexelsOpaque(uint32_t format_word, std::span<const uint8_t> bytes) {
  // Every `unit` bytes, the alpha byte at `at` holds all the bits of `mask`.
  auto all = [&](std::size_t unit, std::size_t at, uint8_t mask) {
    for (std::size_t i = at; i < bytes.size(); i += unit) {
      if ((bytes[i] & mask) != mask) return false;
    }
    return bytes.size() % unit == 0;
  };
  switch (format_word & kFormatLayoutMask) {
    case kLayout565:
    case kLayout32Fx2: return true;  // alpha reads one
    case kLayout8888: return all(4, 3, 0xFF);  // the word's top byte
    case kLayout1555: return all(2, 1, 0x80);  // bit 15
    case kLayout4444: return all(2, 1, 0xF0);  // bits 12-15
    case kLayout88: return all(2, 1, 0xFF);    // A in the high byte
    case kLayout8: return all(1, 0, 0xFF);     // alpha reads the one channel
    default: return false;
  }
}

bool TexelsFinite(uint32_t format_word) {
  switch (format_word & kFormatLayoutMask) {
    case kLayout16Fx4:
    case kLayout32F:
    case kLayout32Fx2:
    case kLayout32Fx4: return false;
    default: return true;
  }
}

void SwapElements(std::span<uint8_t> bytes, uint32_t swap_unit) {
  if (swap_unit <= 1) return;
  const std::size_t whole = bytes.size() / swap_unit * swap_unit;
  for (std::size_t at = 0; at < whole; at += swap_unit) std::reverse(bytes.begin() + at, bytes.begin() + at + swap_unit);
}

}  // namespace rex::graphics::gl
