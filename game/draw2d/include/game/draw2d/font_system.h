// The font and text object: one global FontSystem that every text user
// reaches through GetFontSystem, its text slots, and the TextLayout record
// that laying a text out writes. So far no font file is ever loaded, so the
// layout and the scaled text draw take their no-font path (nothing laid out,
// nothing drawn).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kFontFaceLimit = 32;
inline constexpr uint32_t kTextSlotCount = 8;
inline constexpr uint32_t kTextSlotCodes = 34;
// The size of each of the FontSystem's three layout buffers, and the
// capacity the plain draws pass with them.
inline constexpr uint32_t kLayoutBufferBytes = 204800;
inline constexpr uint32_t kLayoutBufferCapacity = 0x30000;

// A text slot: a TextString of up to 34 glyph codes (face word 0), or the
// reference form (-1, -1, text id).
struct TextSlot {
  be<int16_t> face;
  be<int16_t> codes[kTextSlotCodes + 1];
};
static_assert(sizeof(TextSlot) == 72);

struct FontFaceTables {
  be<uint32_t> glyphBoxes;
  be<uint32_t> glyphToChar;
  be<uint32_t> charToGlyph;
};
static_assert(sizeof(FontFaceTables) == 12);

struct FontSystem {
  be<int32_t> stringCount;
  be<int32_t> faceCount;
  be<uint32_t> fontData;         // 0: no font loaded
  be<uint32_t> faceDescriptors;
  FontFaceTables faces[kFontFaceLimit];
  be<uint32_t> textIndex;
  be<uint32_t> textPool;
  be<int32_t> wrapWidth;         // pixels at which layout breaks lines
  TextSlot slots[kTextSlotCount];
  be<int32_t> wordWrap;
  be<int32_t> replacementEntry[kFontFaceLimit];
  be<uint32_t> layoutBuffers[3];
  be<int32_t> faceSize[kFontFaceLimit];
  be<uint32_t> faceTextures;
  be<float> scroll1Position;
  be<int32_t> scroll1Text;
  be<int32_t> scroll1Hold;
  be<float> scroll2Position;
  be<int32_t> scroll2Text;
  be<int32_t> scroll2Hold;
  be<int32_t> scroll2Drawn;
  be<float> horizontalStep;
  be<int32_t> horizontalHold;
  be<int32_t> horizontalGap;
  be<int32_t> horizontalClipLeft;
  be<int32_t> horizontalClipRight;
  be<int32_t> horizontalFitWidth;
  be<float> verticalStep;
  be<int32_t> verticalHold;
  be<int32_t> verticalGap;
  be<int32_t> verticalClipTop;
  be<int32_t> verticalClipBottom;
};
static_assert(offsetof(FontSystem, faces) == 16);
static_assert(offsetof(FontSystem, textIndex) == 400);
static_assert(offsetof(FontSystem, textPool) == 404);
static_assert(offsetof(FontSystem, wrapWidth) == 408);
static_assert(offsetof(FontSystem, slots) == 412);
static_assert(offsetof(FontSystem, wordWrap) == 988);
static_assert(offsetof(FontSystem, replacementEntry) == 992);
static_assert(offsetof(FontSystem, layoutBuffers) == 1120);
static_assert(offsetof(FontSystem, faceSize) == 1132);
static_assert(offsetof(FontSystem, faceTextures) == 1260);
static_assert(offsetof(FontSystem, scroll1Position) == 1264);
static_assert(offsetof(FontSystem, scroll2Position) == 1276);
static_assert(offsetof(FontSystem, scroll2Drawn) == 1288);
static_assert(offsetof(FontSystem, horizontalStep) == 1292);
static_assert(offsetof(FontSystem, horizontalFitWidth) == 1312);
static_assert(offsetof(FontSystem, verticalStep) == 1316);
static_assert(offsetof(FontSystem, verticalClipBottom) == 1332);
static_assert(sizeof(FontSystem) == 1336);

// A laid-out text: this header, then the lines, each a LayoutLine header
// followed by its glyph entries; a line's size word leads to the next.
struct TextLayout {
  be<int32_t> totalBytes;  // 16 + the sizes of all lines
  be<int32_t> lineCount;
  be<int32_t> totalHeight;
  be<int32_t> face;
};
static_assert(sizeof(TextLayout) == 16);

struct LayoutLine {
  be<int32_t> bytes;       // 16 + 16 x glyph count
  be<int32_t> glyphCount;
  be<int32_t> width;       // pixels
  be<int32_t> zero;
};
static_assert(sizeof(LayoutLine) == 16);

struct LayoutGlyph {
  be<int16_t> x, y;                        // layout pixels
  be<int16_t> left, top, right, bottom;    // texel rectangle in the face's texture
  be<uint16_t> character;
  be<uint16_t> unused;
};
static_assert(sizeof(LayoutGlyph) == 16);

// The one FontSystem (zero-initialised global memory).
inline constexpr uint32_t kFontSystem = kDraw2dDataBlock;

uint32_t GetFontSystem();

// Lays the text with `id` out into `layout` (at most `capacity` bytes; the
// movie layers' LayoutTextSlotA, whose "letter spacing" is the fixed advance
// and whose flags are the capacity):
// total bytes, 0 with no font loaded, -1 when it does not fit. Without the
// text layout built yet, always the no-font result: 0, nothing written.
int32_t LayoutTextById(uint32_t font, int32_t id, int32_t fixed_advance, uint32_t layout, uint32_t capacity);

// Lays out and draws the text with `id` scaled at (x, y) (the subtitles'
// DrawTextSlotTimed, whose mode word is the draw flags): 0 when drawn, 1
// when the layout failed. Without the text layout built yet, always 1 and
// nothing drawn.
int32_t DrawTextByIdScaled(uint32_t font, float x, float y, float scale_x, float scale_y, float red, float green,
                           float blue, float alpha, int32_t fixed_advance, uint32_t flags, int32_t id);

// The guest address under which DrawTextByIdScaled is called (and can be
// replaced).
uint32_t DrawTextByIdScaledAddress();

void RegisterDraw2dRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
