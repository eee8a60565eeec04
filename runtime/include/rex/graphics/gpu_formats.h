// The graphics processor's data formats, as the console's Direct3D library
// and the drawing back ends both read them: texel layouts and the linear
// layout of texture data, and the vertex element types and usages.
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

namespace rex::graphics {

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

// Shape of a texture for layout purposes (values already checked: a layout,
// edges 1 to kMaxTextureEdge, depth 1 to kMaxVolumeDepth, levels 1 to the
// full chain).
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

// Vertex element types (a declaration element's type word) and the bytes
// each takes. All are big-endian: the floats, halves and the colour and
// normal words are swapped as units; the four unsigned bytes are x, y, z, w
// in memory order.
struct VertexElementType {
  uint32_t code;
  uint32_t bytes;
};
inline constexpr VertexElementType kElementFloat1{0x002C83A1, 4};
inline constexpr VertexElementType kElementFloat2{0x002C23A5, 8};
inline constexpr VertexElementType kElementFloat3{0x002A23B9, 12};
inline constexpr VertexElementType kElementFloat4{0x001A23A6, 16};
inline constexpr VertexElementType kElementColour{0x00182886, 4};        // ARGB word, normalised
inline constexpr VertexElementType kElementUByte4{0x001A2286, 4};        // four unsigned bytes
inline constexpr VertexElementType kElementHalf2{0x002C235F, 4};         // two 16-bit floats
inline constexpr VertexElementType kElementNormal101010{0x002A2190, 4};  // signed 10:10:10, normalised, x lowest
// The type of a code; null for a code the table does not know.
const VertexElementType* LookupVertexElementType(uint32_t code);

// Primitive types of a draw. A quad list takes four vertices a quad; a
// rectangle list three a rectangle (the fourth corner is v1 + v2 - v0).
inline constexpr uint32_t kPrimitivePointList = 1;
inline constexpr uint32_t kPrimitiveLineList = 2;
inline constexpr uint32_t kPrimitiveLineStrip = 3;
inline constexpr uint32_t kPrimitiveTriangleList = 4;
inline constexpr uint32_t kPrimitiveTriangleFan = 5;
inline constexpr uint32_t kPrimitiveTriangleStrip = 6;
inline constexpr uint32_t kPrimitiveRectangleList = 8;
inline constexpr uint32_t kPrimitiveQuadList = 13;

// Element usages.
inline constexpr uint8_t kUsagePosition = 0;
inline constexpr uint8_t kUsageBlendWeight = 1;
inline constexpr uint8_t kUsageBlendIndices = 2;
inline constexpr uint8_t kUsageNormal = 3;
inline constexpr uint8_t kUsageTexCoord = 5;
inline constexpr uint8_t kUsageTangent = 6;
inline constexpr uint8_t kUsageBinormal = 7;
inline constexpr uint8_t kUsageColour = 10;

}  // namespace rex::graphics
