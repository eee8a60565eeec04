// The tile and sprite renderer: the machine's video RAM and sprite
// registers drawn into a frame buffer of colour numbers.
#include <array>

#include "console/heap.h"
#include "game/arcade_machine/arcade_video.h"

namespace game {
namespace {

ArcadeRenderer& Renderer(uint32_t renderer) { return *GuestRef<ArcadeRenderer>(renderer); }

uint8_t* FrameBuffer(const ArcadeRenderer& r) { return GuestToHost(uint32_t(r.frameBuffer)); }
const ArcadeImages& Images(const ArcadeRenderer& r) { return *GuestRef<ArcadeImages>(uint32_t(r.images)); }

// The first lookup index of the palette of a colour byte (its low 6 bits).
uint32_t PaletteBase(uint32_t colour) { return (4 * colour) & 0xFF; }

// Sprite clip window.
constexpr int32_t kSpriteTop = 16;
// Exclusive, so sprites touch rows 16 to 271 only and the rows above and below keep their tiles.
constexpr int32_t kSpriteBottom = 272;
constexpr int32_t kSpriteSize = 16;

// Draws one 8 by 8 tile, and skips it entirely when any part would leave the screen. Rotated reads
// the tile from its opposite corner, a half turn. Pixels are stored without a mask, so a tile
// covers whatever the last frame left there.
template <bool Rotated>
void DrawTile(uint32_t renderer, int32_t x, int32_t y, uint32_t code, uint32_t colour) {
  const ArcadeRenderer& r = Renderer(renderer);
  if (x < 0 || y < 0 || x > kArcadeScreenWidth - 8 || y > kArcadeScreenHeight - 8) return;
  const uint8_t* tile = Images(r).tiles + (code & 0xFF) * kArcadeTileBytes;
  const uint32_t base = PaletteBase(colour);
  const uint32_t pitch = r.pitch;
  uint8_t* row_out = FrameBuffer(r) + uint32_t(y) * pitch + uint32_t(x);
  for (uint32_t row = 0; row < 8; ++row, row_out += pitch) {
    for (uint32_t column = 0; column < 8; ++column) {
      const uint32_t pixel = Rotated ? tile[(7 - row) * 8 + (7 - column)] : tile[row * 8 + column];
      row_out[column] = r.colourTable[(base | pixel) & 0xFF];
    }
  }
}

// A sprite's pixels with its mirroring as XOR values: 15 turns row or column 3 into 12, and 0
// leaves it unchanged.
struct SpriteSource {
  const uint8_t* pixels;
  uint32_t mirrorX, mirrorY, base;
};
SpriteSource SpriteOf(const ArcadeRenderer& r, uint32_t attribute, uint32_t colour) {
  // Attribute 0x16 selects sprite 5 (0x16 >> 2) with bit 1 set and bit 0 clear, so it is mirrored
  // in x only.
  return {Images(r).sprites + ((attribute >> 2) & 0x3F) * kArcadeSpriteBytes, (attribute & 2) ? 15u : 0u,
          (attribute & 1) ? 15u : 0u, PaletteBase(colour)};
}

void Blend(const ArcadeRenderer& r, uint8_t& out, uint32_t pixel, uint32_t base) {
  const uint32_t i = (base | pixel) & 0xFF;
  // The tables hold either mask 0xFF with colour 0, which keeps the pixel below, or mask 0 with a
  // colour, which replaces it. This gives transparency without a branch.
  out = uint8_t((out & r.maskTable[i]) | r.colourTable[i]);
}

// Limits the rows and columns to the clip window before drawing. x = -5 starts at column 5, y = 10
// starts at row 6, and y = 260 ends before row 12. For a sprite wholly outside, the start is not
// below the end and the loops do nothing.
void DrawSpriteClipped(const ArcadeRenderer& r, int32_t x, int32_t y, const SpriteSource& s) {
  const int32_t first_column = x < 0 ? -x : 0;
  const int32_t end_column = x > kArcadeScreenWidth - kSpriteSize ? kArcadeScreenWidth - x : kSpriteSize;
  const int32_t first_row = y < kSpriteTop ? kSpriteTop - y : 0;
  const int32_t end_row = y > kSpriteBottom - kSpriteSize ? kSpriteBottom - y : kSpriteSize;
  uint8_t* frame = FrameBuffer(r);
  const int32_t pitch = int32_t(uint32_t(r.pitch));
  for (int32_t row = first_row; row < end_row; ++row) {
    const uint8_t* source = s.pixels + (uint32_t(row) ^ s.mirrorY) * kSpriteSize;
    uint8_t* out = frame + (y + row) * pitch + x;
    for (int32_t column = first_column; column < end_column; ++column) {
      Blend(r, out[column], source[uint32_t(column) ^ s.mirrorX], s.base);
    }
  }
}

// A sprite wholly inside the clip window: the mirrored column offsets once,
// each row's 16 pixels unrolled.
void DrawSpriteInside(const ArcadeRenderer& r, int32_t x, int32_t y, const SpriteSource& s) {
  std::array<uint32_t, kSpriteSize> columns;
  for (uint32_t c = 0; c < kSpriteSize; ++c) columns[c] = c ^ s.mirrorX;
  // Signed arithmetic for the start address; the caller has already checked that all 256 pixels
  // lie inside the window.
  uint8_t* out = FrameBuffer(r) + y * int32_t(uint32_t(r.pitch)) + x;
  const uint32_t pitch = r.pitch;
  for (uint32_t row = 0; row < kSpriteSize; ++row, out += pitch) {
    const uint8_t* source = s.pixels + (row ^ s.mirrorY) * kSpriteSize;
#pragma GCC unroll 16
    for (uint32_t c = 0; c < kSpriteSize; ++c) Blend(r, out[c], source[columns[c]], s.base);
  }
}

}  // namespace

// Leaves the colour and mask tables unset, so InitArcadeRenderer must run before anything is
// drawn.
void ConstructArcadeRenderer(uint32_t renderer) {
  ArcadeRenderer& r = Renderer(renderer);
  r.base.classTable = kArcadeRendererClassTable;
  r.base.flip = 0;
  r.images = 0;
  r.frameBuffer = 0;
  r.pitch = 0;
}

// Stores the addresses without taking ownership and builds both lookup tables. The images must be
// decoded by now, because their lookup bytes are read here and not while drawing.
void InitArcadeRenderer(uint32_t renderer, uint32_t frame_buffer, uint32_t pitch, uint32_t pen_map, uint32_t images) {
  ArcadeRenderer& r = Renderer(renderer);
  r.frameBuffer = frame_buffer;
  r.pitch = pitch;
  r.images = images;
  const ArcadeImages& im = Images(r);
  for (uint32_t i = 0; i < 256; ++i) {
    const uint8_t v = im.lookup[i];
    // Lookup value 0 means transparent and does not go through the pen map. The mapped colours are
    // copied, so the map's memory is free for other use afterwards.
    r.colourTable[i] = v != 0 ? Load<uint8_t>(pen_map + v) : 0;
    r.maskTable[i] = v != 0 ? 0 : 0xFF;
  }
}

void DestroyArcadeVideoBase(uint32_t video, uint32_t flags) {
  GuestRef<ArcadeVideoBase>(video)->classTable = kArcadeVideoBaseClassTable;
  if (flags & 1) console::OperatorDelete(video);
}

// Sets its own class table, then lets the base destructor set the base table and release the block
// if bit 0 is set. The frame buffer and images stay with the caller.
void DestroyArcadeRenderer(uint32_t renderer, uint32_t flags) {
  Renderer(renderer).base.classTable = kArcadeRendererClassTable;
  DestroyArcadeVideoBase(renderer, flags);
}

void SetArcadeVideoFlip(uint32_t video, uint32_t flip) { GuestRef<ArcadeVideoBase>(video)->flip = uint8_t(flip); }

// Empty hooks that fill the slots ArcadeRenderLayers calls around its drawing.
void ArcadeBeforeDrawHook(uint32_t, uint32_t, uint32_t, uint32_t) {}
void ArcadeAfterDrawHook(uint32_t) {}

void ArcadeDrawTile(uint32_t renderer, int32_t x, int32_t y, uint32_t code, uint32_t colour) {
  DrawTile<false>(renderer, x, y, code, colour);
}

void ArcadeDrawTileRotated(uint32_t renderer, int32_t x, int32_t y, uint32_t code, uint32_t colour) {
  DrawTile<true>(renderer, x, y, code, colour);
}

void ArcadeDrawSprite(uint32_t renderer, int32_t x, int32_t y, uint32_t attribute, uint32_t colour) {
  const ArcadeRenderer& r = Renderer(renderer);
  const SpriteSource s = SpriteOf(r, attribute, colour);
  // Picks the unclipped path for a sprite well inside the window. The upper limits are strict, so
  // a sprite that just touches the right or bottom edge takes the clipped path, which draws it in
  // full with the same result.
  if (x >= 0 && x < kArcadeScreenWidth - kSpriteSize && y >= kSpriteTop && y < kSpriteBottom - kSpriteSize) {
    DrawSpriteInside(r, x, y, s);
  } else {
    DrawSpriteClipped(r, x, y, s);
  }
}

// Draws all tiles first and the sprites over them, with each drawing call going through the class
// table.
void ArcadeRenderLayers(uint32_t renderer, uint32_t video_ram, uint32_t coordinates, uint32_t attributes) {
  CallGuest<void>(VirtualRoutine(renderer, kArcadeBeforeDrawSlot), renderer, video_ram, coordinates, attributes);
  const bool flipped = Renderer(renderer).base.flip != 0;
  const uint32_t draw = VirtualRoutine(renderer, flipped ? kArcadeDrawTileRotatedSlot : kArcadeDrawTileSlot);
  const uint8_t* codes = GuestToHost(video_ram);
  // Colour RAM is found by its fixed distance from video RAM, so video_ram must point into the
  // machine's own RAM layout.
  const uint8_t* colours = GuestToHost(video_ram + (kArcadeColourRam - kArcadeVideoRam));
  for (uint32_t row = 0; row < kArcadeTileRows; ++row) {
    for (uint32_t column = 0; column < kArcadeTileColumns; ++column) {
      // A flipped screen takes the cell from the opposite corner and also uses the rotated tile
      // routine; together these turn the whole tile picture by 180 degrees.
      const uint32_t cell = flipped ? ArcadeTileCell(kArcadeTileColumns - 1 - column, kArcadeTileRows - 1 - row)
                                    : ArcadeTileCell(column, row);
      CallGuest<void>(draw, renderer, int32_t(8 * column), int32_t(8 * row), uint32_t(codes[cell]),
                      uint32_t(colours[cell]));
    }
  }
  const uint32_t sprite = VirtualRoutine(renderer, kArcadeDrawSpriteSlot);
  // Counts down so that sprite 1 is drawn last and lies on top. Entry 0 of the registers is not
  // read.
  for (uint32_t k = 6; k >= 1; --k) {
    // Coordinates run from the far edges: bytes 100 and 100 give x = 139 and y = 172. Sprites 1
    // and 2 sit one pixel further left, at x = 138.
    const int32_t x = 239 - int32_t(Load<uint8_t>(coordinates + 2 * k)) - (k <= 2 ? 1 : 0);
    const int32_t y = 272 - int32_t(Load<uint8_t>(coordinates + 2 * k + 1));
    CallGuest<void>(sprite, renderer, x, y, uint32_t(Load<uint8_t>(attributes + 2 * k)),
                    uint32_t(Load<uint8_t>(attributes + 2 * k + 1)));
  }
  CallGuest<void>(VirtualRoutine(renderer, kArcadeAfterDrawSlot), renderer);
}

}  // namespace game
