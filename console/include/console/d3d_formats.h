// Texel layouts of the Direct3D stand-in and the linear layout of texture
// data.
//
// A format word picks its texel layout by its low six bits. Texture data is
// linear: faces one after the other (one face for 2D and volume textures, six
// for cubes), and inside a face the levels from 0 down, each level's rows
// (of 4 x 4 blocks for the block-compressed layouts) tightly packed, slice
// after slice for volumes. There is no packed mip tail. Texels are stored in
// guest byte order: every element of a layout's swap unit is big-endian (a
// 32-bit ARGB texel is the bytes A, R, G, B; the 16-bit words of a compressed
// block are big-endian).
#pragma once

#include <cstdint>

namespace console {

inline constexpr uint32_t kFormatLayoutMask = 0x3F;

// Layout codes (the low six bits of a format word).
inline constexpr uint32_t kLayout8 = 2;         // one 8-bit channel
inline constexpr uint32_t kLayout1555 = 3;      // 16-bit A1 R5 G5 B5
inline constexpr uint32_t kLayout565 = 4;       // 16-bit R5 G6 B5
inline constexpr uint32_t kLayout8888 = 6;      // 32-bit A8 R8 G8 B8
inline constexpr uint32_t kLayout88 = 10;       // 16-bit A8 L8
inline constexpr uint32_t kLayout4444 = 15;     // 16-bit A4 R4 G4 B4
inline constexpr uint32_t kLayoutBc1 = 18;      // 8 bytes per 4 x 4 block
inline constexpr uint32_t kLayoutBc2 = 19;      // 16 bytes per 4 x 4 block
inline constexpr uint32_t kLayoutBc3 = 20;      // 16 bytes per 4 x 4 block
inline constexpr uint32_t kLayout16x4 = 21;     // four 16-bit unsigned channels
inline constexpr uint32_t kLayoutDepth24S8 = 23;
inline constexpr uint32_t kLayout16Fx4 = 32;    // four 16-bit float channels
inline constexpr uint32_t kLayout32F = 36;      // one 32-bit float channel
inline constexpr uint32_t kLayout32Fx2 = 37;    // two 32-bit float channels
inline constexpr uint32_t kLayout32Fx4 = 38;    // four 32-bit float channels

// The format word of textures made from image files: the 32-bit ARGB format
// of the target textures (0x18280186) with the file's layout in its low bits.
inline constexpr uint32_t kFileTextureFormatBase = 0x18280180;
inline constexpr uint32_t FileTextureFormat(uint32_t layout) { return kFileTextureFormatBase | layout; }

struct TexelLayout {
  uint32_t code;
  uint8_t bytes_per_block;
  uint8_t block_size;  // texels along a block's edge: 1, or 4 for compressed layouts
  uint8_t swap_unit;   // bytes of each big-endian element
};

// The layout a format word picks; null when the table has none for it.
const TexelLayout* LookupTexelLayout(uint32_t format);

// Device limits.
inline constexpr uint32_t kMaxTextureEdge = 8192;
inline constexpr uint32_t kMaxVolumeDepth = 1024;
inline constexpr uint32_t kMaxTextureLevels = 14;  // 8192 down to 1

// The number of levels of a full chain down to 1 x 1 (x 1).
uint32_t FullMipChainLevels(uint32_t width, uint32_t height, uint32_t depth = 1);

// One level of one face, in the linear layout.
struct LevelLayout {
  uint32_t width = 0, height = 0, depth = 0;  // texels
  uint32_t blocks_wide = 0, blocks_high = 0;
  uint32_t row_pitch = 0;    // bytes per row of blocks
  uint32_t slice_pitch = 0;  // bytes per slice
  uint64_t size = 0;         // bytes of the whole level (all slices)
  uint64_t offset = 0;       // from the start of the face
};

// Shape of a texture for layout purposes (values already checked).
struct TextureShape {
  const TexelLayout* layout = nullptr;
  uint32_t width = 0, height = 0;
  uint32_t depth = 1;  // slices of a volume; 1 otherwise
  uint32_t faces = 1;  // 6 for a cube
  uint32_t levels = 1;
};

LevelLayout ComputeLevelLayout(const TextureShape& shape, uint32_t level);
// Bytes of one face (all levels).
uint64_t FaceDataSize(const TextureShape& shape);
// Bytes of the whole texture.
inline uint64_t TextureDataSize(const TextureShape& shape) { return FaceDataSize(shape) * shape.faces; }

// Checks a requested texture against the device limits and the format table
// and fills the shape (levels 0: a full chain). `type` is 3 (2D), 4 (volume)
// or 5 (cube); a cube's depth argument is ignored. On failure returns false
// with the reason.
bool MakeTextureShape(uint32_t type, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                      uint32_t format, TextureShape& shape, const char*& reason);

}  // namespace console
