// The Direct3D extension library: textures from image files in memory,
// procedural texture fills, the texture tiling helpers and a vector helper.
//
// Image files are DDS (2D, cube and volume textures, mip chains, plain and
// block-compressed formats), PNG and JPEG (one-level 32-bit ARGB textures).
// Every size, level count and level byte count is checked against the file
// before anything is allocated or copied; a bad file is logged with the
// reason and gives no texture (entry word 0). A texture keeps the file's
// size and format: nothing is resized, converted to another layout or
// given mip levels the file lacks.
#pragma once

#include <cstdint>

#include "rex/byte_order.h"

namespace console {

using rex::be;

// Loader arguments: a size or format of -1, -2 or 0 takes the file's; a
// level count of 0 or -1 takes all the file's levels, fewer takes the first
// ones. The filters and the colour key are not used; the palette must be 0.
// `source_info`, when set, receives an ImageInformation. The texture goes to
// word 0 of `entry`. kD3DOk, or negative.
int32_t CreateTextureFromFileInMemoryA(uint32_t device, uint32_t data, uint32_t size, uint32_t width,
                                       uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                       uint32_t pool, uint32_t filter, uint32_t mip_filter, uint32_t colour_key,
                                       uint32_t source_info, uint32_t palette, uint32_t entry);
// A cube texture (DDS only).
int32_t CreateTextureFromFileInMemoryB(uint32_t device, uint32_t data, uint32_t size, uint32_t edge,
                                       uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                                       uint32_t filter, uint32_t mip_filter, uint32_t colour_key,
                                       uint32_t source_info, uint32_t palette, uint32_t entry);
// A volume texture (DDS only).
int32_t CreateTextureFromFileInMemoryC(uint32_t device, uint32_t data, uint32_t size, uint32_t width,
                                       uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                                       uint32_t format, uint32_t pool, uint32_t filter, uint32_t mip_filter,
                                       uint32_t colour_key, uint32_t source_info, uint32_t palette, uint32_t entry);

// What the loader tells of the file.
inline constexpr uint32_t kImageFileJpeg = 1;
inline constexpr uint32_t kImageFilePng = 3;
inline constexpr uint32_t kImageFileDds = 4;
struct ImageInformation {
  be<uint32_t> Width;
  be<uint32_t> Height;
  be<uint32_t> Depth;
  be<uint32_t> Levels;
  be<uint32_t> Format;
  be<uint32_t> ResourceType;
  be<uint32_t> FileFormat;  // kImageFile...
};
static_assert(sizeof(ImageInformation) == 28);

// Procedural fill: for every texel of every level (of every face and slice)
// calls the guest routine `callback` with (out, centre, texel size, data):
// out points to four floats the callback writes (x, y, z, w as red, green,
// blue, alpha), centre to the texel's centre coordinate ((index + 0.5) x
// texel size; u, v and, for a volume, w), texel size to the reciprocal
// level extent. The result is stored in the texel's format (8-bit channels
// clamped to 0-1, float layouts as they are) and the texture is marked
// changed in the frame being recorded. kD3DOk, or negative for a bad texture
// or a layout it cannot store (compressed, depth).
int32_t FillTexture(uint32_t texture, uint32_t callback, uint32_t data);
inline int32_t FillTextureTexels(uint32_t texture, uint32_t callback, uint32_t data) {
  return FillTexture(texture, callback, data);
}
inline int32_t LoadSurfaceFromSurface(uint32_t texture, uint32_t callback, uint32_t data) {
  return FillTexture(texture, callback, data);
}

// Tiling helpers: texture headers for memory the caller allocates.
// XgSetTextureHeaderA (2D), B (cube), C (volume) fill the 40-byte header
// (reference count 0, no data address yet) and return the bytes its data
// needs; `base_offset` becomes the data address until XgSetTextureHeaderD
// sets it. Mip levels always follow level 0 (`mip_offset` and `pitch` are
// not used). The size outputs, when set, receive level 0's bytes (of all
// faces) and the other levels' bytes. An impossible texture writes an
// invalid header and returns 0 (logged). Each of A-D marks the header
// changed in the frame being recorded. Any thread.
uint32_t XgSetTextureHeaderA(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                             uint32_t pool, uint32_t base_offset, uint32_t mip_offset, uint32_t pitch,
                             uint32_t header, uint32_t base_size_out, uint32_t mip_size_out);
uint32_t XgSetTextureHeaderB(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                             uint32_t base_offset, uint32_t mip_offset, uint32_t header, uint32_t base_size_out,
                             uint32_t mip_size_out);
uint32_t XgSetTextureHeaderC(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                             uint32_t format, uint32_t pool, uint32_t base_offset, uint32_t mip_offset,
                             uint32_t header, uint32_t base_size_out, uint32_t mip_size_out);
void XgSetTextureHeaderD(uint32_t header, uint32_t address);
// The first level of the packed mip tail: there is none, so a level no
// texture reaches.
inline constexpr uint32_t kNoPackedMipTail = 16;
uint32_t XgGetTileLayout(uint32_t edge, uint32_t height, uint32_t flags);
// The layout of one level, written as 16 big-endian words (TileLayoutWords);
// returns the level's bytes (of one face), 0 for a bad texture or level.
struct TileLayoutWords {
  static constexpr uint32_t kLevelSize = 0, kLevelOffset = 1, kRowPitch = 2, kWidth = 3, kHeight = 4, kDepth = 5,
                            kBlockWidth = 6, kBlockHeight = 7, kWidthInBlocks = 8, kHeightInBlocks = 9,
                            kSlicePitch = 10, kBytesPerBlock = 11, kCount = 16;
};
uint32_t XgTileHelperEntry(uint32_t texture, uint32_t level, uint32_t description);
// The index in blocks of block (x, y) of a level `width_in_blocks` blocks
// wide stored in the render memory's tiled order, for `bytes_per_block`-byte
// blocks (0 for 0 bytes). A read-only lock of a resolved texture stores its
// drawn texels at these places.
uint32_t TiledBlockIndex(uint32_t x, uint32_t y, uint32_t width_in_blocks, uint32_t bytes_per_block);
// The address and bytes ({address, size} at `out`) of one face's levels from
// `level` to the last; returns the bytes, 0 for a bad texture, face or level.
uint32_t ComputeTextureLayout(uint32_t texture, uint32_t face, uint32_t level, uint32_t out);

// Writes the 4 x 4 rotation matrix (four float4 rows, for row vectors) of
// three angles in radians: M = Rz(roll) x Rx(pitch) x Ry(yaw), which turns a
// vector by the roll about z first, then the pitch about x, then the yaw
// about y.
void ExtensionVectorHelper(uint32_t out, float yaw, float pitch, float roll);

}  // namespace console
