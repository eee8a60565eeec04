// Texel layouts of the Direct3D stand-in and the linear layout of texture
// data: the graphics processor's formats (rex/graphics/gpu_formats.h), under
// the library's names, and the device's checks of a requested texture.
#pragma once

#include <cstdint>

#include "rex/graphics/gpu_formats.h"

namespace console {

using rex::graphics::kFormatLayoutMask;
using rex::graphics::kLayout8;
using rex::graphics::kLayout1555;
using rex::graphics::kLayout565;
using rex::graphics::kLayout8888;
using rex::graphics::kLayout88;
using rex::graphics::kLayout4444;
using rex::graphics::kLayoutBc1;
using rex::graphics::kLayoutBc2;
using rex::graphics::kLayoutBc3;
using rex::graphics::kLayout16x4;
using rex::graphics::kLayoutDepth24S8;
using rex::graphics::kLayout16Fx4;
using rex::graphics::kLayout32F;
using rex::graphics::kLayout32Fx2;
using rex::graphics::kLayout32Fx4;
using rex::graphics::TexelLayout;
using rex::graphics::LookupTexelLayout;
using rex::graphics::kMaxTextureEdge;
using rex::graphics::kMaxVolumeDepth;
using rex::graphics::kMaxTextureLevels;
using rex::graphics::FullMipChainLevels;
using rex::graphics::LevelLayout;
using rex::graphics::TextureShape;
using rex::graphics::ComputeLevelLayout;
using rex::graphics::FaceDataSize;
using rex::graphics::TextureDataSize;

// The format word of textures made from image files: the 32-bit ARGB format
// of the target textures (0x18280186) with the file's layout in its low bits.
inline constexpr uint32_t kFileTextureFormatBase = 0x18280180;
inline constexpr uint32_t FileTextureFormat(uint32_t layout) { return kFileTextureFormatBase | layout; }

// Checks a requested texture against the device limits and the format table
// and fills the shape (levels 0: a full chain). `type` is 3 (2D), 4 (volume)
// or 5 (cube); a cube's depth argument is ignored. On failure returns false
// with the reason.
bool MakeTextureShape(uint32_t type, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                      uint32_t format, TextureShape& shape, const char*& reason);

}  // namespace console
