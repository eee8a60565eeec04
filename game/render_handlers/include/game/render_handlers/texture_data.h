// Texture data blocks of the game files: a 16-byte header followed by a whole
// image file (kind 1) or by a description of raw texture memory and its
// pixels. CreateTextureFromPixels prepares one on the game thread before the
// registry writes packet 42.
//
// Blocks come from game files: both routines bound a block by the live
// allocation holding it and refuse, logged with the key and allocating
// nothing, a block shorter than its header, an image or pixels past that
// allocation, and a raw texture of an unknown dimension or with zero or
// over-limit sizes or levels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// "K8T\0", big-endian once the header is in big-endian order.
inline constexpr uint32_t kTextureDataMagic = 0x4B385400;
inline constexpr uint16_t kTextureDataImageFile = 1;

struct TextureDataBlock {
  be<uint32_t> magic;
  be<uint16_t> kind;       // 1: an image file follows; else raw texture memory
  be<uint16_t> reserved;
  be<uint32_t> key;
  be<uint32_t> imageSize;  // kind 1: bytes of the image file from byte 16
};
static_assert(sizeof(TextureDataBlock) == 16);

// The raw-texture description, bytes 16 to 47; pixels follow from byte 48.
struct RawTextureDescription {
  be<uint32_t> dimension;  // 1 2D, 2 cube, 3 volume
  be<uint32_t> format;
  be<uint32_t> width;      // edge of a cube
  be<uint32_t> height;
  be<uint32_t> depth;      // volume slices
  be<uint32_t> levels;
  be<uint32_t> reserved[2];
};
static_assert(sizeof(RawTextureDescription) == 32);
inline constexpr uint32_t kRawTexturePixels = sizeof(TextureDataBlock) + sizeof(RawTextureDescription);

inline constexpr uint32_t kTextureDimension2D = 1;
inline constexpr uint32_t kTextureDimensionCube = 2;
inline constexpr uint32_t kTextureDimensionVolume = 3;
// Protection of the pixel memory: read-write, write-combined.
inline constexpr uint32_t kTexturePixelProtection = 0x404;

// Kind 1: returns a private copy of the header and image file (freed by the
// render thread after loading), the entry untouched. Raw memory: builds the
// texture now (the game's own 40-byte header in word 0 of the entry, the
// pixel memory in word 1) and returns 0. 0 and the entry untouched for a
// refused block or a failed allocation.
uint32_t CreateTextureFromPixels(uint32_t entry, uint32_t block);
// Turns a header still in little-endian order big-endian in place, and the
// raw description after it unless the block holds an image file.
void SwapTextureDataHeader(uint32_t block);

}  // namespace game
