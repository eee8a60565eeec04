// The font and text object: one global FontSystem that every text user
// reaches through GetFontSystem, its font data block (faces with glyph boxes
// and character tables, the text index and pool), its eight text slots, text
// layout into a TextLayout, and the text draws. The font data is game data:
// LoadFontData checks a block whole before it converts it in place, and
// layout stays inside what the check accepted. Game thread only.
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

// --- The font data block (little-endian in the file, big-endian once loaded) -

struct FontDataHeader {
  be<uint32_t> faceCount;
  be<uint32_t> stringCount;
  be<uint32_t> indexOffset;
  be<uint32_t> unused;
};
static_assert(sizeof(FontDataHeader) == 16);

struct FontFace {
  be<uint32_t> glyphCount;
  be<uint32_t> glyphBoxOffset;
  be<uint32_t> glyphToCharOffset;
  be<uint32_t> charToGlyphOffset;
  be<uint32_t> glyphToCharCount;
  be<uint32_t> charToGlyphCount;
  be<uint32_t> unused[2];
};
static_assert(sizeof(FontFace) == 32);

struct GlyphBox {
  be<int32_t> left, top, right, bottom;
};
static_assert(sizeof(GlyphBox) == 16);

struct CharGlyphPair {
  be<uint16_t> character;
  be<uint16_t> glyph;
};
static_assert(sizeof(CharGlyphPair) == 4);

struct TextIndexEntry {
  be<int32_t> id;
  be<uint32_t> offset;  // in 16-bit units from the start of the pool
};
static_assert(sizeof(TextIndexEntry) == 8);

// Layout control codes of a TextString.
inline constexpr int16_t kCodeLineBreak = -2;
inline constexpr int16_t kCodeNoWrap = -4;
inline constexpr int16_t kCodeFirstSlot = -100;
inline constexpr int16_t kCodeLastSlot = -107;
inline constexpr int16_t kCodeIdEmbed = -200;  // and below
// Embedded texts are followed this deep; deeper ones (and cycles) are dropped.
inline constexpr int kEmbedDepthLimit = 16;

// Text draw flags.
inline constexpr uint32_t kAlignCentreX = 2;
inline constexpr uint32_t kAlignRight = 3;
inline constexpr uint32_t kAlignCentreY = 0x20;
inline constexpr uint32_t kAlignBottom = 0x30;
inline constexpr uint32_t kTickerFlag = 0x100;
inline constexpr uint32_t kScrollerFlag = 0x200;

// --- Globals and image data --------------------------------------------------

// The one FontSystem (zero-initialised global memory).
inline constexpr uint32_t kFontSystem = 0x824D6120;
inline constexpr uint32_t kGetFontSystemAddress = 0x8217FA00;
inline constexpr uint32_t kDrawTextByIdAddress = 0x821805D0;
inline constexpr uint32_t kDrawTextByIdScaledAddress = 0x82180848;
inline constexpr uint32_t kDrawTickerTextAddress = 0x82180B18;
inline constexpr uint32_t kDrawTextStringScaledAddress = 0x82180DA0;
// The position of the FontSystem's static initialiser.
inline constexpr int kFontSystemPosition = 157;
// Five consecutive words of the text module's data (a data area of our
// own): set to 0 before main; an empty exit routine.
uint32_t TextModuleWords();
void TextModuleWordsInitialiser();
void TextModuleWordsExitRoutine();
inline constexpr int kTextModuleWordsPosition = 155;
inline constexpr uint32_t kTextModuleWordCount = 5;

// The text system's read-only data: the two scroll steps, the slot-number
// format and the fallback string (a TextString) of ids missing from the
// index.
inline constexpr uint32_t kHorizontalScrollStep = kDraw2dImageData + 0x020;
inline constexpr uint32_t kVerticalScrollStep = kDraw2dImageData + 0x024;
inline constexpr uint32_t kSlotNumberFormat = kDraw2dImageData + 0x040;
inline constexpr uint32_t kFallbackText = kDraw2dImageData + 0x050;
inline constexpr uint32_t kDraw2dImageDataEnd = kDraw2dImageData + 0x060;

// --- Font system and slots ---------------------------------------------------

uint32_t GetFontSystem();
void InitFontSystem(uint32_t font);
void CreateFontSystemBuffers(uint32_t font);
void ReleaseFontSystemBuffers(uint32_t font);
// The static initialiser: InitFontSystem, CreateFontSystemBuffers and the
// exit routine that releases the buffers.
void FontSystemInitialiser();
void FontSystemExitRoutine();
// 0 when the block was loaded (or is the one already loaded), 1 when it was
// refused (logged; nothing changed). Size 0: the block's live allocation
// gives the size.
int32_t LoadFontData(uint32_t font, uint32_t block, uint32_t size);
bool CheckFontDataSize(uint32_t font, uint32_t block, uint32_t size);
void ConvertFontData(uint32_t font, uint32_t block);
void SetTextSlotId(uint32_t font, uint32_t slot, int32_t id);
// Text slot number `slot` (0 to 7) of the font system in the reference form
// with `id`: its id set and both counts -1; nothing for a slot outside 0..7.
void ClearTextSlot(uint32_t font, uint32_t slot, int32_t id);
void SetTextSlotAscii(uint32_t font, uint32_t slot, uint32_t text);
void SetTextSlotFromString(uint32_t font, uint32_t slot, uint32_t bytes, int32_t face);
uint32_t FindTextString(uint32_t font, int32_t id);
int32_t GetTextFace(uint32_t font, int32_t id);

// --- Layout --------------------------------------------------------------------

// Total bytes of the finished layout; 0 with no font loaded (nothing
// written); -1 when it does not fit in `capacity` bytes.
int32_t LayoutTextById(uint32_t font, int32_t id, int32_t fixed_advance, uint32_t layout, uint32_t capacity);
int32_t LayoutTextString(uint32_t font, uint32_t bytes, int32_t face, int32_t fixed_advance, uint32_t layout,
                         uint32_t capacity);

// --- Drawing -------------------------------------------------------------------

// The draw entries: 0 when drawn, 1 when the layout failed.
int32_t DrawTextById(uint32_t font, float x, float y, float red, float green, float blue, float alpha,
                     int32_t fixed_advance, uint32_t flags, int32_t id);
int32_t DrawTextString(uint32_t font, float x, float y, float red, float green, float blue, float alpha,
                       int32_t fixed_advance, uint32_t flags, int32_t face, uint32_t bytes);
int32_t DrawTextByIdScaled(uint32_t font, float x, float y, float scale_x, float scale_y, float red, float green,
                           float blue, float alpha, int32_t fixed_advance, uint32_t flags, int32_t id);
int32_t DrawTextStringScaled(uint32_t font, float x, float y, float scale_x, float scale_y, float red, float green,
                             float blue, float alpha, int32_t fixed_advance, uint32_t flags, int32_t face,
                             uint32_t bytes);
int32_t DrawTickerText(uint32_t font, float x, float y, float red, float green, float blue, float alpha,
                       int32_t fixed_advance, uint32_t ignored, int32_t id);
// The first line's width (ticker), the total height (scroller), -1 with
// neither flag, 0 when the layout failed.
int32_t DrawTextStringScrolling(uint32_t font, float x, float y, float red, float green, float blue, float alpha,
                                int32_t near_clip, int32_t far_clip, int32_t fixed_advance, int32_t gap,
                                uint32_t flags, int32_t face, uint32_t bytes, uint32_t position);

// The width of the widest line of the text `id` laid out as DrawTextById
// would lay it out (into layout buffer 0); nothing is drawn. 0 when the
// layout failed.
int32_t MeasureTextSlot(uint32_t font, float x, float y, float red, float green, float blue, float alpha,
                        int32_t fixed_advance, uint32_t flags, int32_t id);

// The glyph routines (layout 0: the routine's default buffer); all return 0.
int32_t DrawLayoutGlyphs(uint32_t font, float x, float y, float red, float green, float blue, float alpha,
                         int32_t fixed_advance, uint32_t flags, uint32_t layout);
int32_t DrawLayoutGlyphsScaled(uint32_t font, float x, float y, float scale_x, float scale_y, float red, float green,
                               float blue, float alpha, int32_t fixed_advance, uint32_t flags, uint32_t layout);
int32_t DrawLayoutTicker(uint32_t font, float x, float y, float red, float green, float blue, float alpha,
                         int32_t left_clip, int32_t right_clip, int32_t fixed_advance, int32_t gap, uint32_t position,
                         uint32_t layout);
int32_t DrawLayoutScroller(uint32_t font, float x, float y, float red, float green, float blue, float alpha,
                           int32_t top_clip, int32_t bottom_clip, int32_t fixed_advance, uint32_t flags, int32_t gap,
                           uint32_t position, uint32_t layout);

// The guest address under which DrawTextByIdScaled is called (and can be
// replaced).
uint32_t DrawTextByIdScaledAddress();

void WriteFontImageData();
void RegisterDraw2dRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
