// The movie layers with text on top: the subtitle layer (kind 1), which
// shows one timed text line over the picture, and the text roll layer
// (kinds 2 to 5), which scrolls laid-out text lines upwards over it. Both
// read their text from a package member when they are built.
// Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/packages/package_objects.h"
#include "game/scene/ui_movie.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kSubtitleEntryLimit = 16;
inline constexpr uint32_t kTextRollEntryLimit = 512;

struct SubtitleEntry {
  be<int32_t> start;  // first picture number
  be<int32_t> end;    // picture number at which the line goes (exclusive)
  be<int32_t> textId;
};
static_assert(sizeof(SubtitleEntry) == 12);

struct SubtitleLayer {
  MovieLayer base;
  PackageObject package;
  be<uint32_t> textBytes;
  be<uint32_t> text;       // the subtitle text, zero-terminated
  be<int32_t> entryCount;
  be<int32_t> sizePercent;
  be<int32_t> shadowX, shadowY;
  be<int32_t> lineDistance;  // pixels above the picture's bottom edge
  SubtitleEntry entries[kSubtitleEntryLimit];
  be<uint32_t> textCopy;   // our own copy of the text when the package had no room for its zero; else 0
};
static_assert(offsetof(SubtitleLayer, package) == 384);
static_assert(offsetof(SubtitleLayer, textBytes) == 2048);
static_assert(offsetof(SubtitleLayer, text) == 2052);
static_assert(offsetof(SubtitleLayer, entryCount) == 2056);
static_assert(offsetof(SubtitleLayer, sizePercent) == 2060);
static_assert(offsetof(SubtitleLayer, shadowX) == 2064);
static_assert(offsetof(SubtitleLayer, lineDistance) == 2072);
static_assert(offsetof(SubtitleLayer, entries) == 2076);
static_assert(sizeof(SubtitleLayer) == 2272);

// Placement codes of a roll entry, from its letter.
enum TextRollPlacement : int32_t {
  kRollCentred = 0,
  kRollUnderlined = 1,  // "U"
  kRollLeft = 2,        // "L": right edge at x - offset
  kRollRight = 3,       // "R": left edge at x + offset
  kRollFromEdge = 4,    // "X": centred at offset from the picture's left edge
};

struct TextRollEntry {
  be<int32_t> placement;
  be<int32_t> offset;
  be<int32_t> gap;
  be<int32_t> sizePercent;
  be<int32_t> textId;
};
static_assert(sizeof(TextRollEntry) == 20);

inline constexpr uint32_t kRollGlyphBatch = 256;

struct TextRollLayer {
  MovieLayer base;
  PackageObject package;
  be<uint32_t> textBytes;
  be<uint32_t> text;
  be<int32_t> entryCount;
  be<int32_t> speed;
  be<int32_t> sizePercent;
  be<int32_t> shadowX, shadowY;
  TextRollEntry entries[kTextRollEntryLimit];
  be<uint32_t> layoutBuffer;  // 204800 bytes
  be<uint32_t> texelBuffer;   // 256 glyphs x 16 bytes
  be<uint32_t> cornerBuffer;  // 256 glyphs x 64 bytes
  be<int32_t> elapsed;        // pictures the roll has moved
  uint8_t finished;           // 1 once the last entry has left the picture
  uint8_t pad[3];
  be<int32_t> savedWrapWidth; // the font wrap width found at construction
  be<uint32_t> textCopy;      // as in SubtitleLayer
  uint8_t unused[8];
};
static_assert(offsetof(TextRollLayer, textBytes) == 2048);
static_assert(offsetof(TextRollLayer, speed) == 2060);
static_assert(offsetof(TextRollLayer, sizePercent) == 2064);
static_assert(offsetof(TextRollLayer, shadowX) == 2068);
static_assert(offsetof(TextRollLayer, entries) == 2076);
static_assert(offsetof(TextRollLayer, layoutBuffer) == 12316);
static_assert(offsetof(TextRollLayer, texelBuffer) == 12320);
static_assert(offsetof(TextRollLayer, cornerBuffer) == 12324);
static_assert(offsetof(TextRollLayer, elapsed) == 12328);
static_assert(offsetof(TextRollLayer, finished) == 12332);
static_assert(offsetof(TextRollLayer, savedWrapWidth) == 12336);
static_assert(sizeof(TextRollLayer) == 12352);

inline constexpr uint32_t kRollLayoutBytes = 204800;
inline constexpr uint32_t kRollLayoutCapacity = 0x32000;
inline constexpr uint32_t kRollTexelBytes = kRollGlyphBatch * 16;
inline constexpr uint32_t kRollCornerBytes = kRollGlyphBatch * 64;
// The font wrap width while a roll layer exists.
inline constexpr int32_t kRollWrapWidth = 1280;
// Font texture keys: this plus the layout's face.
inline constexpr uint32_t kFontTextureKeyBase = 167773696;
// The virtual slot of AdvanceTextRoll.
inline constexpr uint32_t kTextRollSlotAdvance = 7;

// The font wrap width saved by the first live roll layer, restored by the
// last (our scene block).
struct TextRollWidthState {
  be<int32_t> liveLayers;
  be<int32_t> savedWidth;
};
inline constexpr uint32_t kTextRollWidthState = kSceneDataBlock + 0x8100;

// The layers' image data: the two class tables (written always), then the
// constants K_ZERO, K_SIZE, K_SCROLL, K_PERCENT and K_EXTENT, the keyword
// and conversion texts and the package and member names (text pointers).
inline constexpr uint32_t kSubtitleLayerClassTable = kSceneImageData + 0xA00;
inline constexpr uint32_t kTextRollLayerClassTable = kSceneImageData + 0xA20;
inline constexpr uint32_t kMovieTextZero = kSceneImageData + 0xA40;
inline constexpr uint32_t kSubtitleSizeScale = kSceneImageData + 0xA44;
inline constexpr uint32_t kRollScrollScale = kSceneImageData + 0xA48;
inline constexpr uint32_t kRollPercentScale = kSceneImageData + 0xA4C;
inline constexpr uint32_t kRollExtentScale = kSceneImageData + 0xA50;
// Text pointers: keywords, conversions, names.
inline constexpr uint32_t kKeywordSize = kSceneImageData + 0xA60;  // KW_SIZE
inline constexpr uint32_t kKeywordShadow = kSceneImageData + 0xA64;  // KW_SHADOW
inline constexpr uint32_t kKeywordBase = kSceneImageData + 0xA68;  // KW_BASE
inline constexpr uint32_t kKeywordSubtitle = kSceneImageData + 0xA6C;  // KW_SUBTITLE
inline constexpr uint32_t kKeywordEnd = kSceneImageData + 0xA70;  // KW_END
inline constexpr uint32_t kKeywordSpeed = kSceneImageData + 0xA74;  // KW_SPEED
inline constexpr uint32_t kKeywordItem = kSceneImageData + 0xA78;  // KW_ITEM
inline constexpr uint32_t kScanOneValue = kSceneImageData + 0xA7C;
inline constexpr uint32_t kScanTwoValues = kSceneImageData + 0xA80;
inline constexpr uint32_t kScanThreeValues = kSceneImageData + 0xA84;
inline constexpr uint32_t kScanFourValues = kSceneImageData + 0xA88;
inline constexpr uint32_t kSubtitlePackageName = kSceneImageData + 0xA8C;
inline constexpr uint32_t kSubtitleMemberName = kSceneImageData + 0xA90;
inline constexpr uint32_t kRollPackageName = kSceneImageData + 0xA94;
inline constexpr uint32_t kRollMemberNames = kSceneImageData + 0xA98;  // two text pointers
inline constexpr uint32_t kMovieTextTexts = kSceneImageData + 0xAA0;
// The package and member names our image data gives.
inline constexpr const char* kMovieTextPackageText = "movietext";
inline constexpr const char* kSubtitleMemberText = "subtitles";
inline constexpr const char* kRollMemberTexts[2] = {"roll", "roll_online"};
inline constexpr uint32_t kMovieTextImageDataEnd = kSceneImageData + 0xC00;

void WriteMovieTextLayerClassTables();
// Stands in for the constants and texts above.
void WriteMovieTextLayerImageData();
void RegisterMovieTextLayerRoutines(rex::FunctionTableBuilder& builder);

// --- Subtitle layer ----------------------------------------------------------
uint32_t ConstructSubtitleLayer(uint32_t layer, uint32_t name, uint32_t sound);
void DestructSubtitleLayer(uint32_t layer);
// Reads the text at +2052 (+2048 bytes, zero after them): settings and at
// most 16 entries; the rest of the entry lines are ignored.
void ParseSubtitleText(uint32_t layer);
uint32_t DeleteSubtitleLayer(uint32_t layer, uint32_t flags);
// The picture, then the first entry whose window holds the picture number:
// a shadow pass (unless both offsets are zero) and a text pass.
void DrawSubtitleLayer(uint32_t layer);

// --- Text roll layer ---------------------------------------------------------
uint32_t ConstructTextRollLayer(uint32_t layer, uint32_t name, uint32_t variant, uint32_t sound);
void DestructTextRollLayer(uint32_t layer);
// As ParseSubtitleText, with at most 512 entries.
void ParseTextRollText(uint32_t layer);
uint32_t DeleteTextRollLayer(uint32_t layer, uint32_t flags);
void DrawTextRollLayer(uint32_t layer);
// Queues the glyphs of a layout: per line its matrix (scale, position by
// alignment: 2 centred on x, 3 ending at x, else starting at x), at most 256
// glyph quads in the font texture, and an underline bar when `underline` is
// 0 or more.
void DrawLaidOutText(uint32_t layer, float x, float y, float scale_x, float scale_y, uint32_t colour,
                     int32_t alignment, int32_t underline, uint32_t layout);
uint32_t TextRollHasPicture(uint32_t layer);
uint32_t IsTextRollFinished(uint32_t layer);
void AdvanceTextRoll(uint32_t layer, int32_t pictures);

}  // namespace game
