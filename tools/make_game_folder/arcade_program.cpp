/*
 * Generates the arcade machine's data: tiles, sprites, colours and waveforms are drawn by formula,
 * and the program image is filled with tables and short code pieces. WriteArcadeProgramData is the
 * way in: it stores the program bytes in guest memory, lets ArcadeProgramData draw and encode the
 * images and check their sizes, and then writes those too. The playfield follows from one rule,
 * ArcadeLaneCell; walls, wall codes, pattern cells and the packed cell list are worked out from
 * it, so a change to the lanes reaches them all.
 */
#include "arcade_program.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <string_view>
#include <vector>

#include "font_atlas.h"
#include "game/arcade_machine/arcade_cpu.h"
#include "game/arcade_machine/arcade_video.h"
#include "game/arcade_program/arcade_program.h"
#include "game/arcade_program_high/arcade_program_high.h"
#include "rex/memory.h"

namespace gamefolder {
namespace {

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Coverage from which a glyph pixel is ink.
constexpr uint8_t kInkCoverage = 100;

// Turns grey coverage into hard ink: 100 and above becomes pixel value 3, less becomes 0. The
// coverage must hold a value for every pixel of the tile.
void PutGlyph(std::vector<uint8_t>& tiles, uint32_t code, const std::vector<uint8_t>& coverage) {
  for (uint32_t i = 0; i < game::kArcadeTileBytes; ++i) {
    tiles[code * game::kArcadeTileBytes + i] = coverage[i] >= kInkCoverage ? 3 : 0;
  }
}

bool Tiles(std::vector<uint8_t>& tiles, std::string& problem) {
  // Clears whatever the vector held, so codes that nothing below draws are blank tiles.
  tiles.assign(game::kArcadeTileCount * game::kArcadeTileBytes, 0);
  std::vector<std::vector<uint8_t>> digits, letters;
  if (!RasteriseCells(kFontFile, 8, kDigits, 8, 8, digits, problem) ||
      !RasteriseCells(kFontFile, 8, kLetters, 8, 8, letters, problem)) {
    return false;
  }
  // The digits are there twice, at codes 0 to 9, where a digit's value is its tile, and at their
  // ASCII codes from 0x30.
  for (uint32_t d = 0; d < 10; ++d) {
    PutGlyph(tiles, d, digits[d]);
    PutGlyph(tiles, 0x30 + d, digits[d]);
  }
  // ASCII codes again, so the text that put_string stores character by character needs no
  // translation except for the space.
  for (uint32_t l = 0; l < 26; ++l) PutGlyph(tiles, 0x41 + l, letters[l]);
  // The pattern's dots (ink 3): 0x10 a 2 x 2 dot, 0x12 a small cross, 0x14
  // a large dot.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The centre lies between pixels 3 and 4, so distances are 0.5, 1.5, 2.5 and 3.5. A limit of
      // 1 therefore picks two pixels, and 9.5 for the squared distance admits (2.5, 1.5) at 8.5
      // but not (2.5, 2.5) at 12.5: a dot six pixels wide with its corners cut.
      const double dx = x - 3.5, dy = y - 3.5;
      if (std::abs(dx) < 1 && std::abs(dy) < 1) tiles[0x10 * 64 + 8 * y + x] = 3;
      if ((std::abs(dx) < 1 && std::abs(dy) < 2) || (std::abs(dy) < 1 && std::abs(dx) < 2)) tiles[0x12 * 64 + 8 * y + x] = 3;
      if (dx * dx + dy * dy < 9.5) tiles[0x14 * 64 + 8 * y + x] = 3;
    }
  }
  // The pattern fill's grid: 0x3C a cell's top and left edges, 0x3F the
  // same with a dot in the middle (ink 1).
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Only the top and left edges are drawn, because the next cell to the right and the one
      // below supply the others; drawing all four would double the lines.
      const bool edge = x == 0 || y == 0, dot = (x == 3 || x == 4) && (y == 3 || y == 4);
      tiles[kArcadeGridTile * 64 + 8 * y + x] = edge ? 1 : 0;
      tiles[kArcadeGridDotTile * 64 + 8 * y + x] = edge || dot ? 1 : 0;
    }
  }
  // Two-by-two pictures: a group at X shows code +0 at X (top right), +1 at
  // X + 1 (top left), +2 at X + 0x20 (bottom right), +3 at X + 0x21 (bottom
  // left). The icon (0x20) is a ball; the five item shapes from 0x60 a
  // square, a diamond, a ring, a cross and a triangle.
  auto picture = [&tiles](uint32_t first, auto&& value) {
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        // Picks the tile of the quarter: the left half adds 1 and the lower half adds 2. Pixel (3,
        // 12) goes to code first + 3, at row 4 and column 3 of that tile.
        const uint32_t code = first + (x < 8 ? 1 : 0) + (y < 8 ? 0 : 2);
        tiles[code * 64 + 8 * (y % 8) + x % 8] = uint8_t(value(x - 7.5, y - 7.5));
      }
    }
  };
  picture(kArcadeIconTiles, [](double dx, double dy) {
    const double d = std::sqrt(dx * dx + dy * dy);
    // The tests run from the inside out: a highlight in the upper left near the centre, then the
    // body up to 6.5, then an edge one pixel wide.
    return d < 2.5 && dx < 0 && dy < 0 ? 3 : d < 6.5 ? 1 : d < 7.5 ? 2 : 0;
  });
  picture(kArcadeItemShapes + 0, [](double dx, double dy) { return std::max(std::abs(dx), std::abs(dy)) < 6 ? 1 : 0; });
  picture(kArcadeItemShapes + 4, [](double dx, double dy) { return std::abs(dx) + std::abs(dy) < 8 ? 2 : 0; });
  picture(kArcadeItemShapes + 8, [](double dx, double dy) {
    const double d = std::sqrt(dx * dx + dy * dy);
    return d >= 4 && d < 7 ? 3 : 0;
  });
  picture(kArcadeItemShapes + 12, [](double dx, double dy) { return std::abs(dx) < 2 || std::abs(dy) < 2 ? 1 : 0; });
  // The half width grows by half a pixel per row. The row at -5.5 stays empty, the next is 2
  // pixels wide, and the last, at 5.5, is 12 wide.
  picture(kArcadeItemShapes + 16, [](double dx, double dy) { return dy > -6 && dy < 6 && std::abs(dx) < (dy + 6) / 2 ? 2 : 0; });
  // The walls: body 1, a line of 2 along each side that meets a lane; the
  // odd code of each pair the even one flipped left to right.
  for (uint32_t mask = 0; mask < 16; ++mask) {
    // Mask 5 (bits 1 and 4) has its lines along the top and left in the even code and along the
    // top and right in the odd one. The bits must mean the same as in ArcadeWallCode: there bit 4
    // is the neighbour at m + 1, drawn here at x = 0, so m counts from right to left.
    const uint32_t even = kArcadeWallCodes + 2 * mask;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool edge = ((mask & 1) && y == 0) || ((mask & 2) && y == 7) || ((mask & 4) && x == 0) || ((mask & 8) && x == 7);
        tiles[even * 64 + 8 * y + x] = edge ? 2 : 1;
        tiles[(even + 1) * 64 + 8 * y + (7 - x)] = edge ? 2 : 1;
      }
    }
  }
  // The test card: four quadrants of the pixel values 0-3.
  for (uint32_t r = 0; r < 8; ++r) {
    for (uint32_t c = 0; c < 8; ++c) tiles[kArcadeTestCardTile * 64 + 8 * r + c] = uint8_t((r >= 4) * 2 + (c >= 4));
  }
  return true;
}

// Sprites 0-3: a ball, a ring, a diamond and an arrow (value 1 the body, 2
// the edge, 3 a highlight).
std::vector<uint8_t> Sprites() {
  std::vector<uint8_t> sprites(game::kArcadeSpriteCount * game::kArcadeSpriteBytes, 0);
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) {
      const double dx = c - 7.5, dy = r - 7.5, d = std::sqrt(dx * dx + dy * dy);
      const auto at = [&](uint32_t sprite) -> uint8_t& { return sprites[sprite * 256 + 16 * r + c]; };
      at(0) = d < 6.5 ? (d < 2.0 && dx < 0 && dy < 0 ? 3 : 1) : d < 7.5 ? 2 : 0;
      at(1) = d >= 5.0 && d < 7.5 ? (d < 6.0 ? 3 : 2) : 0;
      const double m = std::abs(dx) + std::abs(dy);
      at(2) = m < 7.0 ? 1 : m < 8.0 ? 2 : 0;
      // The shaft is rows 6 to 9 up to column 9. The head starts 12 rows high at column 10 and
      // loses a row on each side per column, down to 2 rows at column 15, the tip in the edge
      // value.
      at(3) = (r >= 6 && r < 10 && c < 10) || (c >= 10 && std::abs(dy) <= 15.5 - c) ? (c == 15 ? 2 : 1) : 0;
    }
  }
  // The codes the program's record writers choose (0x0A-0x3F) show shapes
  // too: the objects' codes below 0x28 the ring, the fifth position's phase
  // codes from 0x28 the ball (each a copy of the sprite before it, so that
  // the image stays small).
  for (uint32_t n = 4; n < game::kArcadeSpriteCount; ++n) {
    // Each sprite copies an earlier one, so the loop has to run upwards: 4 takes the ring from 1
    // and hands it on to 0x27, and 0x28 takes the ball from 0 for itself and those after it.
    const uint32_t from = n == 4 ? 1 : n == 0x28 ? 0 : n - 1;
    std::copy_n(sprites.begin() + from * game::kArcadeSpriteBytes, game::kArcadeSpriteBytes,
                sprites.begin() + n * game::kArcadeSpriteBytes);
  }
  return sprites;
}

// Colour number 4p + pixel of palette p: white ink on black, but for the
// paused caption's yellow, two sprite palettes and the test card.
std::vector<uint8_t> Lookup() {
  std::vector<uint8_t> lookup(256);
  for (uint32_t p = 0; p < 64; ++p) {
    // The default for every palette. The tests below run in order and a later match replaces an
    // earlier one.
    std::array<uint8_t, 4> colours = {0, 1, 1, 1};
    if (p == kArcadePausedPalette) colours = {0, 3, 3, 3};
    if (p == 2) colours = {0, 2, 7, 3};
    if (p == 3) colours = {0, 5, 6, 1};
    // The items' palettes 4-8 and the playfield's 0x10 (and 0x1B, the
    // sides setting 1 colours): blue walls with cyan sides, yellow dots.
    if (p >= 4 && p <= 8) {
      // Row n is palette 4 + n. WriteArcadeProgramBytes gives item shape n the same palette, so
      // the rows have to keep the order of the shapes drawn in Tiles.
      static constexpr std::array<uint8_t, 4> kItems[5] = {{0, 2, 3, 1}, {0, 5, 3, 1}, {0, 7, 6, 1}, {0, 6, 4, 1}, {0, 3, 2, 1}};
      colours = kItems[p - 4];
    }
    if (p == 0x10 || p == 0x1B) colours = {0, 4, 6, 3};
    // Colour RAM's setting 1: the centre and its door in pink.
    if (p == 0x1A || p == 0x18) colours = {0, 7, 7, 3};
    if (p == kArcadeTestCardPalette) {
      colours = {kArcadeTestCardColours[0], kArcadeTestCardColours[1], kArcadeTestCardColours[2],
                 kArcadeTestCardColours[3]};
    }
    // Palette 5 fills entries 20 to 23, and its pixel value 2 is found at entry 22.
    for (uint32_t i = 0; i < 4; ++i) lookup[4 * p + i] = colours[i];
  }
  return lookup;
}

std::vector<uint8_t> Colours() {
  std::vector<uint8_t> colours(game::kArcadeColourCount * 4, 0);
  for (uint32_t i = 0; i < game::kArcadeColourCount; ++i) {
    // The eight colours repeat through the whole table; the fourth byte of each entry stays zero.
    for (uint32_t k = 0; k < 3; ++k) colours[4 * i + k] = kArcadeColourRgb[i % 8][k];
  }
  return colours;
}

// Eight 32-step waveforms of 4-bit levels: sine, square, triangle, rising
// and falling saw, a quarter pulse, a half sine and a fixed noise.
std::vector<uint8_t> Waveforms() {
  std::vector<uint8_t> levels(256);
  uint32_t noise = 0x1234;
  for (uint32_t i = 0; i < 32; ++i) {
    const double phase = 2 * std::numbers::pi * i / 32;
    // The scaling covers the full 4-bit range: step 8 gives 15 and step 24 gives 0. Step 0 is 7.5,
    // which rounds to 8.
    levels[0 * 32 + i] = uint8_t(std::lround(7.5 + 7.5 * std::sin(phase)));
    levels[1 * 32 + i] = i < 16 ? 15 : 0;
    // Rises from 0 to 15, holds 15 for steps 15 and 16 and falls back to 0 at step 31.
    levels[2 * 32 + i] = uint8_t(i < 16 ? i : 31 - i);
    levels[3 * 32 + i] = uint8_t(i / 2);
    levels[4 * 32 + i] = uint8_t(15 - i / 2);
    levels[5 * 32 + i] = i < 8 ? 15 : 0;
    // The doubled phase fits a full sine period into the first 16 steps; the other 16 stay at
    // level 7.
    levels[6 * 32 + i] = uint8_t(std::lround(i < 16 ? 7.5 + 7.5 * std::sin(2 * phase) : 7));
    // The fixed seed gives the same noise in every run, and unsigned overflow simply wraps. Bits
    // 16 to 19 are used because the low bits of such a generator repeat after a few steps.
    noise = noise * 1103515245 + 12345;
    levels[7 * 32 + i] = uint8_t((noise >> 16) & 15);
  }
  return levels;
}

}  // namespace

// Returns false with the reason in problem. A font failure leaves data untouched; after a failed
// size check it is already filled and must not be used.
bool ArcadeProgramData(vk8test::ArcadeImageData& data, std::string& problem) {
  std::vector<uint8_t> tiles;
  if (!Tiles(tiles, problem)) return false;
  data = {};
  data.images = {vk8test::EncodeArcadeImage(tiles), vk8test::EncodeArcadeImage(Sprites()),
                 vk8test::EncodeArcadeImage(Lookup()), vk8test::EncodeArcadeImage(Colours())};
  data.waveforms = Waveforms();
  const std::vector<uint8_t> list = ArcadeCellList();
  if (list.size() > uint32_t(kArcadeCellListEnd - kArcadeCellListAt) || ArcadePatternCells().size() != 240) {
    problem = "the playfield's cell list takes " + std::to_string(list.size()) + " bytes, or its pattern is not 240 cells";
    return false;
  }
  for (uint32_t k = 0; k < 4; ++k) {
    // An image may reach up to the start of the next one, and the last up to the end mark. A
    // larger one would overwrite its neighbour.
    const uint32_t end = k + 1 < 4 ? game::kArcadeImageSources[k + 1] : game::kArcadeImageSourcesEnd;
    if (data.images[k].size() > end - game::kArcadeImageSources[k]) {
      problem = "arcade image " + std::to_string(k) + " takes " + std::to_string(data.images[k].size()) +
                " bytes, more than its " + std::to_string(end - game::kArcadeImageSources[k]);
      return false;
    }
  }
  return true;
}

// The rule of the playfield: full columns every five cells from m = 1 to 26, and rows every five
// cells from r = 4 to 29. The four inner rows have gaps at m 7 to 10 and 17 to 20, so (8, 4) is a
// lane and (8, 9) is not. Cells off the board are no lanes, which lets the wall functions ask for
// neighbours beyond the border.
bool ArcadeLaneCell(int m, int r) {
  if (m < 0 || m > 27 || r < 0 || r > 31) return false;
  const bool row = r == 4 || r == 9 || r == 14 || r == 19 || r == 24 || r == 29;
  const bool broken = r != 4 && r != 29 && ((m >= 7 && m <= 10) || (m >= 17 && m <= 20));
  if (row && m >= 1 && m <= 26 && !broken) return true;
  const bool column = m == 1 || m == 6 || m == 11 || m == 16 || m == 21 || m == 26;
  return column && r >= 4 && r <= 29;
}

// A wall is a cell that is no lane but touches one, corners included. Between the lanes at m = 1
// and 6 this makes walls of 2 and 5, while 3 and 4 stay empty away from the rows.
bool ArcadeWallCell(int m, int r) {
  if (m < 0 || m > 27 || r < 0 || r > 31 || ArcadeLaneCell(m, r)) return false;
  for (int dm = -1; dm <= 1; ++dm) {
    for (int dr = -1; dr <= 1; ++dr) {
      if (ArcadeLaneCell(m + dm, r + dr)) return true;
    }
  }
  return false;
}

// Only the four direct neighbours count; a wall that meets a lane at a corner alone has mask 0,
// the plain body. Cell (2, 5) has lanes above and at m - 1, so its mask is 1 + 8 = 9 and its code
// kArcadeWallCodes + 18.
uint8_t ArcadeWallCode(int m, int r) {
  const uint32_t mask = (ArcadeLaneCell(m, r - 1) ? 1 : 0) | (ArcadeLaneCell(m, r + 1) ? 2 : 0) |
                        (ArcadeLaneCell(m + 1, r) ? 4 : 0) | (ArcadeLaneCell(m - 1, r) ? 8 : 0);
  return uint8_t(kArcadeWallCodes + 2 * mask);
}

// Walks the cells in rising address order, which the one-byte gaps stored from this list rely on.
// The rows give 2 x 26 + 4 x 18 = 124 lane cells and the columns 6 x 20 more between them, 244 in
// all.
std::vector<uint16_t> ArcadePatternCells() {
  std::vector<uint16_t> cells;
  for (int m = 0; m < 28; ++m) {
    for (int r = 0; r < 32; ++r) {
      const uint16_t at = uint16_t(0x4040 + 32 * m + r);
      // The four addresses left out are the cells at m 1 and 26 with r 4 and 24, which brings the
      // count to the 240 that ArcadeProgramData insists on.
      if (ArcadeLaneCell(m, r) && at != 0x4064 && at != 0x4078 && at != 0x4384 && at != 0x4398) cells.push_back(at);
    }
  }
  return cells;
}

// Packs the walls of one half of the board. The lanes are the same at m and 27 - m, so columns 0
// to 13 describe the other half too, and the odd wall codes hold the flipped tiles.
std::vector<uint8_t> ArcadeCellList() {
  std::vector<uint8_t> list;
  uint16_t last = 0x4000;
  for (int m = 0; m < 14; ++m) {
    for (int r = 0; r < 32; ++r) {
      if (!ArcadeWallCell(m, r)) continue;
      const uint16_t at = uint16_t(0x4040 + 32 * m + r);
      // The walls lie at most a few cells apart, within one skip (the
      // folder test checks every skip).
      if (at != last + 1) list.push_back(uint8_t(at - last));
      list.push_back(ArcadeWallCode(m, r));
      last = at;
    }
  }
  // Addresses only rise, so a skip is at least 2 and this zero cannot be mistaken for one.
  list.push_back(0x00);
  return list;
}

// Writes in layers, and the order matters: a general fill comes first and the particular entries
// replace parts of it. Moving a fill behind its exceptions would wipe them out.
void WriteArcadeProgramBytes() {
  auto put = [](uint32_t pc, std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) rex::Store<uint8_t>(game::ArcadeProgramImage + pc++, b);
  };
  // Low byte first: 0x069D is stored as 9D 06.
  auto word = [&put](uint32_t pc, uint16_t w) { put(pc, std::array<uint8_t, 2>{uint8_t(w), uint8_t(w >> 8)}); };
  // First the spread; the tables written after it take their places.
  for (uint16_t at = 0; at < kArcadeRandomSpreadEnd; ++at) {
    put(at, std::array<uint8_t, 1>{ArcadeRandomSpreadByte(at)});
  }
  word(kArcadeStartVectorAt, kArcadeStartInterruptEntry);
  word(kArcadeInterruptVectorAt, kArcadeInterruptEntry);
  put(kArcadeDigitLimitsAt, kArcadeDigitLimits);
  for (uint32_t k = 0; k < kArcadeTimerHandlers; ++k) {
    // Handlers without a routine of their own get an entry that just returns, so the table has a
    // valid address for every number. The two lines after the loop then put in the step timers.
    word(kArcadeTimerHandlerTableAt + 2 * k, k == 0 ? kArcadeQueueingTimerHandler : game::kArcadeSharedRetEntry);
  }
  word(kArcadeTimerHandlerTableAt + 2 * kArcadePlayStepTimer, kArcadeStepTimerHandlers[0]);
  word(kArcadeTimerHandlerTableAt + 2 * kArcadeSecondSequenceTimer, kArcadeStepTimerHandlers[1]);
  put(kArcadeTimerCommandAt, kArcadeTimerCommand);
  for (uint16_t at : kArcadeRequestsAt) put(at, ArcadeRequestBytes(at));
  for (uint32_t k = 0; k < kArcadeCommandWords; ++k) {
    // The same scheme for commands: the unused numbers return at once, and the playfield's
    // commands replace their entries below.
    word(kArcadeCommandTableAt + 2 * k, k == kArcadeClearCommand  ? game::kArcadeScreenClearSelector
                                        : k == kArcadeTextCommand ? game::kArcadeTextRoutine
                                                                  : game::kArcadeSharedRetEntry);
  }
  for (const ArcadeCommand& c : kArcadePlayfieldCommands) word(kArcadeCommandTableAt + 2 * c.number, c.routine);
  // The playfield: its cell list, the pattern's offsets, the points, the
  // rectangle, the items, the thresholds and the record lists.
  put(kArcadeCellListAt, ArcadeCellList());
  uint16_t cell = 0x4000;
  uint32_t offset = kArcadePatternOffsetsAt;
  // Each byte is the distance from the cell before, starting at 0x4000: the first cell, 0x4065,
  // gives 0x65 and the next, 0x4066, gives 1. No end mark is written, so the reader depends on the
  // count of 240.
  for (const uint16_t at : ArcadePatternCells()) put(offset++, std::array<uint8_t, 1>{uint8_t(at - cell)}), cell = at;
  for (uint32_t k = 0; k < kArcadePoints.size(); ++k) word(kArcadePointsAt + 2 * k, kArcadePoints[k]);
  put(kArcadeRectangleAt, kArcadeRectangle);
  for (uint32_t k = 0; k < kArcadeItems; ++k) {
    // A shape and its palette, both from the remainder by 5 so that they stay paired: item 6 has
    // the second shape and palette 5.
    put(kArcadeItemsAt + 2 * k, std::array<uint8_t, 2>{uint8_t(kArcadeItemShapes + 4 * (k % 5)), uint8_t(4 + k % 5)});
  }
  put(kArcadeThresholdsAt, kArcadeThresholds);
  for (uint32_t k = 0; k < kArcadeRecordLists.size(); ++k) {
    word(kArcadeRecordListsAt + 2 * k, kArcadeRecordLists[k]);
    // 21 entries per list. The first list maps n to itself; the others count twice as fast and
    // stay at 0x14 from n = 10.
    for (uint32_t n = 0; n <= 0x14; ++n) put(kArcadeRecordLists[k] + n, std::array<uint8_t, 1>{uint8_t(k == 0 ? n : std::min<uint32_t>(2 * n, 0x14))});
  }
  for (uint32_t k = 0; k < kArcadeScreenClears.size(); ++k) word(kArcadeScreenClearTableAt + 2 * k, kArcadeScreenClears[k]);
  uint32_t record = kArcadeStringRecordsAt;
  // Every number points to the first record at the start, so a number without a string of its own
  // still leads to valid text.
  for (uint32_t n = 0; n < kArcadeStringNumbers; ++n) word(kArcadeStringTableAt + 2 * n, kArcadeStringRecordsAt);
  auto put_string = [&](const ArcadeString& string) {
    word(kArcadeStringTableAt + 2 * string.number, uint16_t(record));
    word(record, string.position);
    record += 2;
    // A space becomes code 0x40; other characters are stored as they are.
    for (char c : string.text) put(record++, std::array<uint8_t, 1>{c == ' ' ? uint8_t(0x40) : uint8_t(c)});
    put(record++, std::array<uint8_t, 1>{kArcadeStringEnd});
    // Bit 7 in the first colour means one colour for the whole text. Otherwise there is one for
    // each character, and the string's colour array must be at least as long as its text.
    const uint32_t colours = string.colours[0] & 0x80 ? 1 : uint32_t(string.text.size());
    put(record, std::span<const uint8_t>(string.colours.data(), colours));
    record += colours;
    put(record, std::array<uint8_t, 2>{kArcadeStringEnd, kArcadeBlankFill});
    record += 2;
  };
  // Both lists share the running record address, so their records follow one another without gaps.
  // A number present in both would end up with the switch string.
  for (const ArcadeString& string : kArcadeStrings) put_string(string);
  for (const ArcadeString& string : kArcadeSwitchStrings) put_string(string);
  for (uint32_t k = 0; k < kArcadeRamCheck.size(); ++k) {
    const ArcadeRamCheckEntry& e = kArcadeRamCheck[k];
    word(kArcadeRamCheckAt + 4 * k, e.start);
    put(kArcadeRamCheckAt + 4 * k + 2, std::array<uint8_t, 2>{e.mask, e.count});
  }
  for (uint32_t k = 0; k < kArcadeFailureWords.size(); ++k) word(kArcadeFailureWordsAt + 2 * k, kArcadeFailureWords[k]);
  put(kArcadeBonusDigitsAt, kArcadeBonusDigits);
  for (uint32_t k = 0; k < kArcadePatternTable.size(); ++k) {
    const ArcadePatternEntry& e = kArcadePatternTable[k];
    word(kArcadePatternTableAt + 6 * k, e.start);
    // The second value is stored before the first one; the order of the bytes is not the order of
    // the names.
    put(kArcadePatternTableAt + 6 * k + 2, std::array<uint8_t, 4>{e.repetitions, e.second, e.first, e.pairs});
  }
  put(kArcadeMarkerStepsAt, ArcadeMarkerSteps());
  put(kArcadeTimerCommandAt + 2, std::array<uint8_t, 1>{kArcadeRetOpcode});
  for (uint32_t k = 0; k < kArcadeMainStates.size(); ++k) word(kArcadeMainStatesAt + 2 * k, kArcadeMainStates[k]);
  for (uint32_t k = 0; k < kArcadeAttractStates.size(); ++k) word(kArcadeAttractStatesAt + 2 * k, kArcadeAttractStates[k]);
  for (uint32_t k = 0; k < kArcadeAttractSequenceWords; ++k) {
    word(kArcadeAttractSequenceAt + 2 * k,
         k < kArcadeAttractSequence.size() ? kArcadeAttractSequence[k] : game::kArcadeSharedRetEntry);
  }
  for (uint32_t k = 0; k < kArcadeCreditStates.size(); ++k) word(kArcadeCreditStatesAt + 2 * k, kArcadeCreditStates[k]);
  for (uint32_t k = 0; k < kArcadePlayStateWords; ++k) word(kArcadePlayStatesAt + 2 * k, game::kArcadeSharedRetEntry);
  for (const auto& [state, entry] : kArcadePlayStates) word(kArcadePlayStatesAt + 2 * state, entry);
  for (uint32_t k = 0; k < kArcadeRoundStarts; ++k) word(kArcadeRoundStartsAt + 2 * k, kArcadeRoundStartEntries[k % 2]);
  for (uint32_t slot = 0; slot < kArcadeStageTablesAt.size(); ++slot) {
    for (uint32_t stage = 0; stage < 4; ++stage) {
      // A zero means no entry: nothing is written, and the bytes put there before remain.
      if (kArcadeStageTables[slot][stage] != 0) word(kArcadeStageTablesAt[slot] + 2 * stage, kArcadeStageTables[slot][stage]);
    }
  }
  for (uint32_t n = 0; n < kArcadeRecords; ++n) {
    // The remainders keep each field within a small range: record 7 becomes 1, 7, 3, 7, 1, 1.
    put(kArcadeRecordsAt + 6 * n, std::array<uint8_t, 6>{uint8_t(n % 6), uint8_t(n), uint8_t(n % 4), uint8_t(n % 9),
                                                         uint8_t((n + 3) % 9), uint8_t(n % 3)});
  }
  for (uint32_t k = 0; k < 4; ++k) {
    put(kArcadeRecordEntriesAt + 3 * k, std::array<uint8_t, 3>{uint8_t(0x30 + 3 * k), uint8_t(0x31 + 3 * k), uint8_t(0x32 + 3 * k)});
  }
  for (uint32_t t = 0; t < kArcadeRecordWordsAt.size(); ++t) {
    // High byte the entry from 1, low byte the table, so any word tells where it came from: entry
    // 0 of table 2 is 0x0102.
    for (uint32_t k = 0; k < kArcadeRecordWords[t]; ++k) word(kArcadeRecordWordsAt[t] + 2 * k, uint16_t(0x0100 * (k + 1) + t));
  }
  for (uint32_t k = 0; k < kArcadeRoundStarts; ++k) {
    put(kArcadeBonusEntriesAt + 3 * k, std::array<uint8_t, 3>{uint8_t(0x20 + k), uint8_t(0x10 + k % 8), 1});
  }
  for (uint32_t n = 0; n < kArcadeCommandsAt.size(); ++n) put(kArcadeCommandsAt[n], std::array<uint8_t, 2>{0x01, uint8_t(n)});
  put(kArcadeRecordSetUpRequestAt, std::array<uint8_t, 2>{kArcadeRecordSetUpCommand, 0x00});
  for (uint32_t n = 0; n < kArcadeEntriesAt.size(); ++n) put(kArcadeEntriesAt[n], std::array<uint8_t, 3>{0x0A, 0x01, uint8_t(n)});
  for (const auto& [at, request] : kArcadeRoundRequests) put(at, request);
  put(kArcadeRoundEndTimerAt, kArcadeRoundEndTimer);
  put(kArcadeGameOverRequestAt, std::array<uint8_t, 2>{kArcadeTextCommand, kArcadeGameOverString});
  put(kArcadeGameOverTimerAt, kArcadeGameOverTimer);
  for (const uint16_t at : kArcadeRetContinuations) put(at, std::array<uint8_t, 1>{kArcadeRetOpcode});
  put(0x09C4, kArcadeAdvanceStateCode);
  put(0x09D2, kArcadeStoreState3Code);
  put(0x095C, kArcadeAdvanceStateCode);
  put(0x0A27, kArcadeAdvanceStateCode);
  for (uint32_t k = 0; k < kArcadeCellMarkerStates.size(); ++k) word(kArcadeCellMarkerStatesAt + 2 * k, kArcadeCellMarkerStates[k]);
  put(kArcadeCellRequestAt, kArcadeCellRequest);
  for (uint32_t k = 0; k < kArcadePhaseSelectors.size(); ++k) word(kArcadePhaseSelectorsAt + 2 * k, kArcadePhaseSelectors[k]);
  put(kArcadeChainEndAt, std::array<uint8_t, 1>{kArcadeRetOpcode});
  put(kArcadeMoverRequestAt, kArcadeMoverRequest);
  put(kArcadeMoverCommandAt, kArcadeMoverCommand);
  for (uint32_t k = 0; k < kArcadeStepSequence.size(); ++k) word(kArcadeStepSequenceAt + 2 * k, kArcadeStepSequence[k]);
  for (uint32_t k = 0; k < kArcadeFirstSequence.size(); ++k) word(kArcadeFirstSequenceAt + 2 * k, kArcadeFirstSequence[k]);
  for (uint32_t k = 0; k < kArcadeSecondSequence.size(); ++k) word(kArcadeSecondSequenceAt + 2 * k, kArcadeSecondSequence[k]);
  for (uint32_t n = 0; n < kArcadeSequenceTimersAt.size(); ++n) {
    put(kArcadeSequenceTimersAt[n], kArcadeSequenceTimers[n]);
  }
  for (const uint16_t at : kArcadeSequenceResumesAt) put(at, std::array<uint8_t, 1>{kArcadeRetOpcode});
  for (uint32_t n = 0; n < kArcadeObjectCommandsAt.size(); ++n) {
    put(kArcadeObjectCommandsAt[n], std::array<uint8_t, 2>{kArcadeObjectCommand, uint8_t(kArcadeObjectCommandParameters + n)});
  }
  put(kArcadeStepTableAt, kArcadeSteps);
  for (uint32_t k = 0; k < kArcadeSelectedSteps.size(); ++k) word(kArcadeSelectedStepsAt + 2 * k, kArcadeSelectedSteps[k]);
  for (const game::ArcadeTargetTail& tail : game::kArcadeTargetTails) {
    put(tail.entry, ArcadeTargetTailBytes(tail.vector, tail.direction));
    // The same seven bytes also go to each return address that belongs to this entry, so both ways
    // in behave alike.
    for (const auto& [at, entry] : game::kArcadeTargetReturns) {
      if (entry == tail.entry) put(at, ArcadeTargetTailBytes(tail.vector, tail.direction));
    }
  }
  for (uint32_t k = 0; k < 16; ++k) word(kArcadeStepModesAt + 2 * k, kArcadeStepRoutines[k % kArcadeStepRoutines.size()]);
  for (uint32_t t = 0; t < kArcadeToneTables.size(); ++t) {
    for (uint32_t k = 0; k < kArcadeToneTables[t].entries; ++k) put(kArcadeToneTables[t].at + 8 * k, ArcadeToneEntry(t, k));
  }
  for (uint32_t k = 0; k < 16; ++k) {
    // Command numbers past the last handler share that handler, so all 16 entries are filled.
    word(kArcadeStreamCommandsAt + 2 * k, kArcadeStreamHandlers[std::min<uint32_t>(k, kArcadeStreamHandlers.size() - 1)]);
  }
  put(kArcadeNoteCountsAt, kArcadeNoteCounts);
  put(kArcadeNoteValuesAt, kArcadeNoteValues);
  uint32_t stream = kArcadeStreamsAt;
  for (uint32_t r = 0; r < kArcadeStreamTablesAt.size(); ++r) {
    for (uint32_t bit = 0; bit < 2; ++bit) {
      word(kArcadeStreamTablesAt[r] + 2 * bit, uint16_t(stream));
      std::vector<uint8_t> bytes = ArcadeStream(r, bit);
      for (std::size_t i = 0; i + 2 < bytes.size(); ++i) {
        // ArcadeStream leaves the jump's operand zero because it does not know where the stream
        // will lie. In the stream for bit 0 the jump is byte 12, so its target is start + 15, the
        // 0xFF. This has to be done before the bytes are stored.
        if (bytes[i] == 0xF0) {  // the jump: to the end byte after its operand
          bytes[i + 1] = uint8_t(stream + i + 3), bytes[i + 2] = uint8_t((stream + i + 3) >> 8);
          break;
        }
      }
      put(stream, bytes);
      stream += uint32_t(bytes.size());
    }
  }
  for (uint32_t v = 0; v < kArcadeSources; ++v) {
    for (uint32_t i = 0; i < kArcadeSourceBytes; ++i) {
      put(kArcadeSourcesAt + kArcadeSourceBytes * v + i, std::array<uint8_t, 1>{uint8_t(v + i)});
    }
  }
}

// Steps through the 30 crossings at m 6 to 26 and r 4 to 29, each stored as the distance from the
// one before. From 0x40A2 to the first, 0x4104, it is 0x62; down a column it is 5, and on to the
// next column 160 - 25 = 0x87. Zero ends the list.
std::vector<uint8_t> ArcadeMarkerSteps() {
  std::vector<uint8_t> steps;
  uint16_t cell = 0x40A2;
  for (int m = 6; m <= 26; m += 5) {
    for (int r = 4; r <= 29; r += 5) {
      const uint16_t at = uint16_t(0x4040 + 32 * m + r);
      steps.push_back(uint8_t(at - cell));
      cell = at;
    }
  }
  steps.push_back(0x00);
  return steps;
}

// Two instructions of three bytes, each a code byte and an address with the low byte first, then
// the return.
std::array<uint8_t, 7> ArcadeTargetTailBytes(uint16_t vector, uint16_t direction) {
  return {0x22, uint8_t(vector), uint8_t(vector >> 8), 0x32, uint8_t(direction), uint8_t(direction >> 8), kArcadeRetOpcode};
}

// Eight bytes per tone, the spacing that the caller's addresses use. Entry 3 of table 1 is 10 A0
// 04 85 08 03 3C FF: shift 1, start 0x30 + 0x30 + 0x40, step 4, period 5 with bit 7 for an odd k,
// and step mode 3 above volume 12.
std::array<uint8_t, 8> ArcadeToneEntry(uint32_t t, uint32_t k) {
  if (t == 0 && k == 1) return kArcadeCreditTone;
  // Shift 1-3 (5-7 for the first table, whose value voice 0 takes over 16),
  // a start and a step of their own, a period of 4 or 5 calls
  // (alternating for odd k), three repeats, volume 12 with step mode k % 5
  // (bit 7 of byte 6 clear, so the volume is set at the start).
  return {uint8_t(0x10 * (1 + k % 3 + (t == 0 ? 4 : 0))), uint8_t(0x30 + 0x10 * k + 0x40 * t), uint8_t(1 + k), uint8_t((4 + k % 2) | (k % 2 ? 0x80 : 0)),
          0x08, 0x03, uint8_t(0x0C | (k % 5) << 4), 0xFF};
}

std::vector<uint8_t> ArcadeStream(uint32_t r, uint32_t bit) {
  // A data byte: countdown index (bits 5-7) and note (low nibble; bit 4
  // adds 1 to the shift's count).
  auto note = [](uint8_t count, uint8_t value) { return uint8_t(count << 5 | value); };
  // Each stream ends with 0xFF and a rest (0x00): the byte after an end is
  // read in the same call, and the rest writes a zero value to the block.
  const uint8_t volume = uint8_t(12 - 2 * r);
  // For r = 0 the notes are 0x21, 0x23, 0x25 and 0x48. The two zeros after 0xF0 are filled in by
  // the caller, which looks for the first 0xF0 in the stream, so no earlier byte may have that
  // value.
  if (bit == 0) {
    return {0xF1, 0x00, 0xF2, uint8_t(r == 0 ? 6 : r == 1 ? 2 : 1), 0xF3, volume, 0xF4, uint8_t(r == 1),
            note(1, 1 + r), note(1, 3 + r), note(1, 5 + r), note(2, 8 + r), 0xF0, 0x00, 0x00, 0xFF, 0x00};
  }
  // The shorter stream has no jump. For r = 0 its notes are 0x4C and 0x1A, the second with bit 4
  // set.
  return {0xF3, volume, 0xF4, 0x00, note(2, 12 - r), note(0, 0x10 | (10 - r)), 0xFF, 0x00};
}

// The tests go from single addresses to ranges, and the first match decides, so the order must be
// kept.
std::array<uint8_t, 2> ArcadeRequestBytes(uint16_t at) {
  if (at == kArcadeRequestsAt[0]) return kArcadeClearRequest;
  if (at == kArcadeRequestsAt[1]) return kArcadeTitleRequest;
  if (at == kArcadeRequestsAt[2]) return kArcadeLineRequest;
  if (at == kArcadeRequestsAt[3]) return {0x06, 0x00};
  if (at == kArcadeRequestsAt[7]) return {kArcadeAttractCommand, 0x00};
  // The game set-up's nine, from 0x0675.
  static constexpr std::array<std::array<uint8_t, 2>, 9> kGameSetUp = {
      {{kArcadeClearCommand, 0x00}, {0x04, 0x01}, {0x05, 0x00}, {0x02, 0x00}, {0x08, 0x00}, {0x03, 0x00}, {0x07, 0x00},
       {0x09, 0x00}, {0x0B, 0x00}}};
  // The nine lie three bytes apart, and addresses between them are passed over: 0x067B is the
  // third request, 05 00.
  if (at >= 0x0675 && at <= 0x068D && (at - 0x0675) % 3 == 0) return kGameSetUp[std::size_t((at - 0x0675) / 3)];
  // The play's requests show the header above the scores, off the playfield.
  if (std::find(kArcadeSecondSequenceRequestsAt.begin(), kArcadeSecondSequenceRequestsAt.end(), at) !=
      kArcadeSecondSequenceRequestsAt.end()) {
    return {kArcadeSecondSequenceCommand, 0x00};
  }
  // Has to stay behind the search above, or it would take any of those requests that lie from
  // 0x069D on.
  if (at >= 0x069D) return kArcadeHeaderRequest;
  return kArcadeTitleRequest;
}

// The program bytes are stored first, so they are in guest memory even when the data fails and
// problem gives the reason.
bool WriteArcadeProgramData(std::string& problem) {
  WriteArcadeProgramBytes();
  vk8test::ArcadeImageData data;
  if (!ArcadeProgramData(data, problem)) return false;
  if (!vk8test::WriteArcadeImageData(data)) {
    problem = "the arcade data does not fit its places";
    return false;
  }
  return true;
}

}  // namespace gamefolder
