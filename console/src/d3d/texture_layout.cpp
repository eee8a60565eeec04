#include <algorithm>
#include <array>

#include "console/d3d_formats.h"
#include "console/d3d_resources.h"

namespace console {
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

constexpr std::array<const TexelLayout*, kFormatLayoutMask + 1> MakeIndex() {
  std::array<const TexelLayout*, kFormatLayoutMask + 1> index{};
  for (const TexelLayout& layout : kLayouts) index[layout.code] = &layout;
  return index;
}
constexpr auto kLayoutIndex = MakeIndex();

uint32_t LevelEdge(uint32_t edge, uint32_t level) { return std::max<uint32_t>(1, edge >> level); }

}  // namespace

const TexelLayout* LookupTexelLayout(uint32_t format) { return kLayoutIndex[format & kFormatLayoutMask]; }

uint32_t FullMipChainLevels(uint32_t width, uint32_t height, uint32_t depth) {
  uint32_t largest = std::max({width, height, depth, 1u});
  uint32_t levels = 1;
  while (largest > 1) {
    largest >>= 1;
    ++levels;
  }
  return levels;
}

LevelLayout ComputeLevelLayout(const TextureShape& shape, uint32_t level) {
  LevelLayout out;
  const uint32_t block = shape.layout->block_size;
  for (uint32_t l = 0; l <= level; ++l) {
    out.width = LevelEdge(shape.width, l);
    out.height = LevelEdge(shape.height, l);
    out.depth = LevelEdge(shape.depth, l);
    out.blocks_wide = (out.width + block - 1) / block;
    out.blocks_high = (out.height + block - 1) / block;
    out.row_pitch = out.blocks_wide * shape.layout->bytes_per_block;
    out.slice_pitch = out.row_pitch * out.blocks_high;
    if (l < level) out.offset += uint64_t{out.slice_pitch} * out.depth;
  }
  out.size = uint64_t{out.slice_pitch} * out.depth;
  return out;
}

uint64_t FaceDataSize(const TextureShape& shape) {
  const LevelLayout last = ComputeLevelLayout(shape, shape.levels - 1);
  return last.offset + last.size;
}

bool MakeTextureShape(uint32_t type, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                      uint32_t format, TextureShape& shape, const char*& reason) {
  shape = {};
  shape.layout = LookupTexelLayout(format);
  if (!shape.layout) {
    reason = "the format has no texel layout";
    return false;
  }
  if (type != kResourceTexture && type != kResourceVolumeTexture && type != kResourceCubeTexture) {
    reason = "the resource type is not a texture";
    return false;
  }
  if (width == 0 || height == 0 || width > kMaxTextureEdge || height > kMaxTextureEdge) {
    reason = "the size is outside 1 to 8192";
    return false;
  }
  if (type == kResourceCubeTexture && width != height) {
    reason = "the faces of a cube are not square";
    return false;
  }
  if (type == kResourceVolumeTexture && (depth == 0 || depth > kMaxVolumeDepth)) {
    reason = "the depth is outside 1 to 1024";
    return false;
  }
  shape.width = width;
  shape.height = height;
  shape.depth = type == kResourceVolumeTexture ? depth : 1;
  shape.faces = type == kResourceCubeTexture ? 6 : 1;
  const uint32_t full = FullMipChainLevels(width, height, shape.depth);
  if (levels > full) {
    reason = "there are more levels than the mip chain has";
    return false;
  }
  shape.levels = levels == 0 ? full : levels;
  return true;
}

}  // namespace console
