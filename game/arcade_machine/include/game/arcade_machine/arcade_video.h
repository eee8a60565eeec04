// The arcade screen: the decoded graphics images and the tile and sprite
// renderer.
//
// The screen is a portrait picture of 224 x 288 pixels: 28 x 36 tiles of
// 8 x 8 pixels from the machine's video and colour RAM, with up to six
// 16 x 16 sprites over them, drawn into a frame buffer of colour numbers.
// The graphics come from four compressed images of the game's read-only data
// (tile pixels, sprite pixels, the colour lookup, the colour table), unpacked
// at start by a small LZ-style decoder into one image object.
//
// Compressed image: output size N (32 bits), token count T (signed 32 bits),
// then T tokens of 3 bytes: offset bits 0-7; offset bit 8 (bit 7) and copy
// length L 0-127 (bits 0-6); a literal byte. The copy source is the output
// position minus (511 - offset). The images are outside input: the decoder
// reads tokens only inside an image's span (to the next image; the last one
// to the waveform table) and writes only inside its region; a token that
// would copy from before the region, from the output itself, or past the
// region ends that image, logged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/arcade_machine/arcade_cpu.h"
#include "game/support/guest.h"

namespace game {

// --- Images -----------------------------------------------------------------

inline constexpr uint32_t kArcadeTileCount = 256;
inline constexpr uint32_t kArcadeTileBytes = 64;
inline constexpr uint32_t kArcadeSpriteCount = 64;
inline constexpr uint32_t kArcadeSpriteBytes = 256;
inline constexpr uint32_t kArcadeColourCount = 32;

struct ArcadeImages {
  uint8_t tiles[kArcadeTileCount * kArcadeTileBytes];        // 0: one byte per pixel (0-3), rows of 8
  uint8_t sprites[kArcadeSpriteCount * kArcadeSpriteBytes];  // 16384: rows of 16
  uint8_t lookup[256];        // 32768: entry 4 x palette + pixel: a colour number
  uint8_t colours[kArcadeColourCount * 4];  // 33024: red, green, blue and a byte nothing reads
};
static_assert(offsetof(ArcadeImages, sprites) == 16384);
static_assert(offsetof(ArcadeImages, lookup) == 32768);
static_assert(offsetof(ArcadeImages, colours) == 33024);
inline constexpr uint32_t kArcadeImagesBytes = 33152;
static_assert(sizeof(ArcadeImages) == kArcadeImagesBytes);

// The four compressed images in the console image, in unpacking order; the
// last one's span ends at the waveform table.
inline constexpr uint32_t kArcadeImageSources[4] = {0x8201CDE0, 0x8201D6C8, 0x8201DF18, 0x8201DF90};
inline constexpr uint32_t kArcadeImageSourcesEnd = 0x8201E010;
// Each image's region of ArcadeImages.
inline constexpr uint32_t kArcadeImageRegionOffsets[4] = {0, 16384, 32768, 33024};
inline constexpr uint32_t kArcadeImageRegionSizes[4] = {16384, 16384, 256, 128};
// The decoder's window.
inline constexpr uint32_t kArcadeWindowBytes = 511;
inline constexpr uint32_t kArcadeMaxCopyLength = 127;

// Unpacks the four images into the buffer (kArcadeImagesBytes); returns it.
uint32_t ConstructArcadeImages(uint32_t buffer);
void ArcadeUnpackImages(uint32_t buffer);
// Decodes the image at [source, source_end) into [destination, destination +
// region_size); always 1.
uint32_t ArcadeDecompress(uint32_t destination, uint32_t region_size, uint32_t source, uint32_t source_end);

// --- Renderer -------------------------------------------------------------

inline constexpr int32_t kArcadeScreenWidth = 224;
inline constexpr int32_t kArcadeScreenHeight = 288;
inline constexpr uint32_t kArcadeFrameBufferBytes = 224 * 288;
inline constexpr uint32_t kArcadeTileColumns = 28;
inline constexpr uint32_t kArcadeTileRows = 36;

struct ArcadeVideoBase {
  be<uint32_t> classTable;  // 0
  uint8_t flip;             // 4: the picture turned by 180 degrees
  uint8_t pad[3];
};
static_assert(sizeof(ArcadeVideoBase) == 8);

struct ArcadeRenderer {
  ArcadeVideoBase base;       // 0
  be<uint32_t> images;        // 8: ArcadeImages (not owned)
  be<uint32_t> frameBuffer;   // 12: colour numbers (the cabinet's)
  uint8_t colourTable[256];   // 16: colour number of each lookup index
  uint8_t maskTable[256];     // 272: 0xFF where the lookup index is transparent
  be<uint32_t> pitch;         // 528: bytes per frame-buffer row
};
static_assert(offsetof(ArcadeRenderer, images) == 8);
static_assert(offsetof(ArcadeRenderer, colourTable) == 16);
static_assert(offsetof(ArcadeRenderer, maskTable) == 272);
static_assert(offsetof(ArcadeRenderer, pitch) == 528);
static_assert(sizeof(ArcadeRenderer) == 532);

// Class table slots of the renderer (the base class's table has the same
// layout with only set flip, the destructor and the state operations).
inline constexpr uint32_t kArcadeBeforeDrawSlot = 0;
inline constexpr uint32_t kArcadeDrawTileSlot = 1;
inline constexpr uint32_t kArcadeDrawTileRotatedSlot = 2;
inline constexpr uint32_t kArcadeDrawSpriteSlot = 3;
inline constexpr uint32_t kArcadeAfterDrawSlot = 4;
inline constexpr uint32_t kArcadeRenderLayersSlot = 5;
inline constexpr uint32_t kArcadeSetFlipSlot = 6;
inline constexpr uint32_t kArcadeVideoDestructorSlot = 7;
inline constexpr uint32_t kArcadeSaveFlipSlot = 8;
inline constexpr uint32_t kArcadeLoadFlipSlot = 9;
inline constexpr uint32_t kArcadeVideoClassSlots = 10;
inline constexpr uint32_t kArcadeVideoBaseClassTable = kArcadeMachineDataBlock + 0x080;
inline constexpr uint32_t kArcadeRendererClassTable = kArcadeMachineDataBlock + 0x0C0;

// The video RAM cell (offset from 0x4000, and from 0x4400 for its colour) of
// screen column c (0-27, from the left) and row r (0-35, from the top).
constexpr uint32_t ArcadeTileCell(uint32_t c, uint32_t r) {
  if (r == 0) return 0x3DD - c;
  if (r == 1) return 0x3FD - c;
  if (r == 34) return 0x01D - c;
  if (r == 35) return 0x03D - c;
  return 0x39E + r - 32 * c;
}

// Flip 0, no images, no frame buffer, pitch 0.
void ConstructArcadeRenderer(uint32_t renderer);
void InitArcadeRenderer(uint32_t renderer, uint32_t frame_buffer, uint32_t pitch, uint32_t pen_map, uint32_t images);
// The destructors: their class tables restored, the record freed when bit 0
// of `flags` is set.
void DestroyArcadeRenderer(uint32_t renderer, uint32_t flags);
void DestroyArcadeVideoBase(uint32_t video, uint32_t flags);
void SetArcadeVideoFlip(uint32_t video, uint32_t flip);
// The hooks around a drawing (nothing relies on an effect of either).
void ArcadeBeforeDrawHook(uint32_t renderer, uint32_t video_ram, uint32_t coordinates, uint32_t attributes);
void ArcadeAfterDrawHook(uint32_t renderer);
// Tiles are opaque and drawn only where they lie wholly on the 224 x 288
// screen; sprites are clipped to columns 0-223 and rows 16-271.
void ArcadeDrawTile(uint32_t renderer, int32_t x, int32_t y, uint32_t code, uint32_t colour);
void ArcadeDrawTileRotated(uint32_t renderer, int32_t x, int32_t y, uint32_t code, uint32_t colour);
void ArcadeDrawSprite(uint32_t renderer, int32_t x, int32_t y, uint32_t attribute, uint32_t colour);
// The tile layer, then sprites 6 down to 1, between the hooks.
void ArcadeRenderLayers(uint32_t renderer, uint32_t video_ram, uint32_t coordinates, uint32_t attributes);

void WriteArcadeVideoClassTables();
void RegisterArcadeVideoRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
