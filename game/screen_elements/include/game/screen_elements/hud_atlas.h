// The HUD atlas of our image data: the texture (of texture group 5) whose
// texel rectangles the image data's rectangle tables name, and what each of
// its cells shows. The game folder paints its atlases from this plan; the
// tables (WriteHudWidgetTables) point into it.
#pragma once

#include <cstdint>

namespace game {

struct AtlasCell {
  int32_t left, top, right, bottom;
};

inline constexpr int32_t kHudAtlasWidth = 256, kHudAtlasHeight = 512;

// The top band: sixteen glyph cells of 16 x 20 texels, the digits and then
// the time's separators, the slash between a place and the car count, the
// no-time mark, the plus sign and the warning mark.
inline constexpr int32_t kHudGlyphWidth = 16, kHudGlyphHeight = 20;
inline constexpr char kHudGlyphs[] = "0123456789:./-+!";
inline constexpr int32_t kHudGlyphColon = 10, kHudGlyphPoint = 11, kHudGlyphSlash = 12, kHudGlyphDash = 13,
                         kHudGlyphPlus = 14, kHudGlyphWarning = 15;
constexpr AtlasCell HudGlyphCell(int32_t k) {
  return {kHudGlyphWidth * k, 0, kHudGlyphWidth * (k + 1), kHudGlyphHeight};
}

// Words written in the font, each centred in its cell.
struct AtlasWord {
  const char* text;
  AtlasCell cell;
};
inline constexpr AtlasWord kHudWordLap{"LAP", {0, 20, 48, 40}};
inline constexpr AtlasWord kHudWordPosition{"POS", {48, 20, 96, 40}};
inline constexpr AtlasWord kHudWordKmh{"km/h", {96, 20, 160, 40}};
inline constexpr AtlasWord kHudWordMph{"mph", {160, 20, 208, 40}};
inline constexpr AtlasWord kHudWordGo{"GO", {208, 20, 256, 40}};
inline constexpr AtlasWord kHudWordTime{"TIME", {0, 460, 64, 480}};
inline constexpr AtlasWord kHudWordDemo{"DEMO", {64, 460, 128, 480}};
inline constexpr AtlasWord kHudWordGear{"GEAR", {128, 460, 192, 480}};
inline constexpr AtlasWord kHudWordTotal{"TOTAL", {192, 460, 256, 480}};
// The lap of laps, for races of two and three laps.
inline constexpr AtlasWord kHudLapOfLaps[5] = {{"1/2", {0, 480, 48, 500}},    {"2/2", {48, 480, 96, 500}},
                                               {"1/3", {96, 480, 144, 500}},  {"2/3", {144, 480, 192, 500}},
                                               {"3/3", {192, 480, 240, 500}}};
// The race status sign's pictures, one a row of the icon table: the race
// finished, the warning that blinks while the viewed car is held, the time
// run out, and the end of a race against a rival won or lost (the
// two-player race's badges show the same rows).
inline constexpr AtlasWord kHudWordFinish{"FINISH", {128, 220, 256, 240}};
inline constexpr AtlasWord kHudWordWarning{"WARNING", {0, 240, 128, 260}};
inline constexpr AtlasWord kHudWordTimeUp{"TIME UP", {0, 220, 128, 240}};
inline constexpr AtlasWord kHudWordWon{"YOU WIN", {128, 240, 256, 260}};
inline constexpr AtlasWord kHudWordLost{"YOU LOSE", {128, 416, 256, 436}};
inline constexpr AtlasWord kHudSignWords[] = {kHudWordFinish, kHudWordWarning, kHudWordTimeUp, kHudWordWon,
                                              kHudWordLost};
inline constexpr AtlasWord kHudWords[] = {
    kHudWordLap,      kHudWordPosition, kHudWordKmh,      kHudWordMph,      kHudWordGo,      kHudWordTime,
    kHudWordDemo,     kHudWordGear,     kHudWordTotal,    kHudLapOfLaps[0], kHudLapOfLaps[1], kHudLapOfLaps[2],
    kHudLapOfLaps[3], kHudLapOfLaps[4], kHudWordFinish,   kHudWordWarning,  kHudWordTimeUp,  kHudWordWon,
    kHudWordLost};

// The race board's pictures, in the band under the words: the four level
// marks (16 x 8 pips, the first an outline, the three that flash filled
// and longer a level), and 16 x 16 each its label (the same word for every
// language), the four status marks (one to three rising bars by the sum's
// level, a diamond while the slot is active) and the three badges (a disc
// with a hole that shrinks from badge 0 to badge 2).
constexpr AtlasCell HudLevelMarkCell(int32_t k) { return {16 * k, 40, 16 * k + 16, 48}; }
inline constexpr AtlasWord kHudWordLevel{"LV", {64, 40, 80, 56}};
inline constexpr int32_t kHudStatusMarks = 4, kHudBadges = 3;
constexpr AtlasCell HudStatusMarkCell(int32_t k) { return {96 + 16 * k, 40, 112 + 16 * k, 56}; }
constexpr AtlasCell HudBadgeCell(int32_t k) { return {160 + 16 * k, 40, 176 + 16 * k, 56}; }
// The level word is written smaller than the other words, to fit its cell.
inline constexpr int32_t kHudLevelWordPixelHeight = 10;

// The start countdown's pictures, as large as they show (twice the glyph
// cells): the start's word and the last seconds 1 to 3, each light inside a
// dark outline of kHudCountdownOutline texels, so that it reads over a
// light car as over the dark sky. They stand right of the narrow bands'
// cells (x 64 on), over rows 58 to 98.
inline constexpr int32_t kHudCountdownOutline = 3, kHudCountdownPixelHeight = 34;
inline constexpr AtlasWord kHudCountdownGo{"GO", {64, 58, 160, 98}};
inline constexpr const char* kHudCountdownDigits[3] = {"1", "2", "3"};
constexpr AtlasCell HudCountdownDigitCell(int32_t d) { return {160 + 32 * (d - 1), 58, 192 + 32 * (d - 1), 98}; }
// The shade of the outline (0 would take the atlas's own).
inline constexpr uint8_t kHudCountdownOutlineShade = 16;

// Pictures below the tables' bands: the course map's ring and the rev
// dial (128 x 128 each), the map markers (a pointer for the player's car,
// dots for the others), a solid white cell (lines, needles) and a half
// covered one (plates), the bars of the race board (five rows of 128 x 8,
// lighter to darker) and a clear cell. The solid and half cells are read
// well inside the squares painted for them, so that a stretched sprite
// takes nothing of their neighbours.
inline constexpr AtlasCell kHudMapPicture{0, 264, 128, 392};
inline constexpr AtlasCell kHudDialPicture{128, 264, 256, 392};
inline constexpr int32_t kHudMarkerLooks = 6;
constexpr AtlasCell HudMarkerCell(int32_t look) { return {16 * look, 392, 16 * look + 16, 408}; }
inline constexpr AtlasCell kHudSolidSquare{96, 392, 112, 408}, kHudSolidCell{100, 396, 108, 404};
inline constexpr AtlasCell kHudShadeSquare{112, 392, 128, 408}, kHudShadeCell{116, 396, 124, 404};
inline constexpr uint8_t kHudShadeCover = 128;
inline constexpr int32_t kHudBarRows = 5;
constexpr AtlasCell HudBarRow(int32_t row) { return {0, 416 + 8 * row, 128, 424 + 8 * row}; }
inline constexpr AtlasCell kHudClearCell{240, 440, 256, 456};

}  // namespace game
