/*
 * Describes texel and vertex formats from fixed tables and works out where each mip level of a
 * texture lies in its data. The lookups return pointers into those tables, or null for a code they
 * lack. The level functions read the shape's layout unchecked, so it must be set first.
 */
#include "rex/graphics/gpu_formats.h"

#include <algorithm>
#include <array>

namespace rex::graphics {
namespace {

constexpr std::array<TexelLayout, 15> kLayouts = {{
    {kLayout8, 1, 1, 1},
    {kLayout1555, 2, 1, 2},
    {kLayout565, 2, 1, 2},
    {kLayout8888, 4, 1, 4},
    {kLayout88, 2, 1, 2},
    {kLayout4444, 2, 1, 2},
    {kLayoutBc1, 8, 4, 2},
    {kLayoutBc2, 16, 4, 2},
    {kLayoutBc3, 16, 4, 2},
    {kLayout16x4, 8, 1, 2},
    {kLayoutDepth24S8, 4, 1, 4},
    {kLayout16Fx4, 8, 1, 2},
    {kLayout32F, 4, 1, 4},
    {kLayout32Fx2, 8, 1, 4},
    {kLayout32Fx4, 16, 1, 4},
}};

// Evaluated at compile time, so a code past the mask fails the build. Codes without a row stay
// null.
constexpr std::array<const TexelLayout*, kFormatLayoutMask + 1> MakeLayoutIndex() {
  std::array<const TexelLayout*, kFormatLayoutMask + 1> index{};
  for (const TexelLayout& layout : kLayouts) index[layout.code] = &layout;
  return index;
}
constexpr auto kLayoutIndex = MakeLayoutIndex();

constexpr std::array<VertexElementType, 8> kElementTypes = {kElementFloat1, kElementFloat2, kElementFloat3,
                                                            kElementFloat4, kElementColour, kElementUByte4,
                                                            kElementHalf2,  kElementNormal101010};

uint32_t LevelEdge(uint32_t edge, uint32_t level) { return std::max<uint32_t>(1, edge >> level); }

}  // namespace

// Bits outside the mask are ignored, so formats differing only there share a layout.
const TexelLayout* LookupTexelLayout(uint32_t format) { return kLayoutIndex[format & kFormatLayoutMask]; }

const VertexElementType* LookupVertexElementType(uint32_t code) {
  for (const VertexElementType& type : kElementTypes) {
    if (type.code == code) return &type;
  }
  return nullptr;
}

// Halves the largest edge down to 1: 640 x 480 x 1 gives 10 levels, and all zeros give 1.
uint32_t FullMipChainLevels(uint32_t width, uint32_t height, uint32_t depth) {
  uint32_t largest = std::max({width, height, depth, 1u});
  uint32_t levels = 1;
  while (largest > 1) {
    largest >>= 1;
    ++levels;
  }
  return levels;
}

// Starts at level 0 because an offset is the sum of the levels before it. With 4 x 4 blocks of 8
// bytes, level 1 of an 8 x 8 x 1 shape has offset 32 and size 8.
LevelLayout ComputeLevelLayout(const TextureShape& shape, uint32_t level) {
  LevelLayout out;
  const uint32_t block = shape.layout->block_size;
  for (uint32_t l = 0; l <= level; ++l) {
    out.width = LevelEdge(shape.width, l);
    out.height = LevelEdge(shape.height, l);
    out.depth = LevelEdge(shape.depth, l);
    // Rounds up: an edge shorter than a block still takes a whole one.
    out.blocks_wide = (out.width + block - 1) / block;
    out.blocks_high = (out.height + block - 1) / block;
    out.row_pitch = out.blocks_wide * shape.layout->bytes_per_block;
    out.slice_pitch = out.row_pitch * out.blocks_high;
    if (l < level) out.offset += uint64_t{out.slice_pitch} * out.depth;
  }
  out.size = uint64_t{out.slice_pitch} * out.depth;
  return out;
}

// Needs at least one level.
uint64_t FaceDataSize(const TextureShape& shape) {
  const LevelLayout last = ComputeLevelLayout(shape, shape.levels - 1);
  return last.offset + last.size;
}

}  // namespace rex::graphics
