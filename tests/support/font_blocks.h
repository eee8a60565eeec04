// Font data blocks as the game's font file holds them (little-endian): faces
// with glyph boxes and character tables, the text index and the text pool.
// Faces filled from ASCII keep the text system's glyph order (space, A-Z,
// a-z, 0-9, then ! to / and : to @).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace vk8test {

struct FontFaceContent {
  std::vector<std::array<int32_t, 4>> boxes;                 // left, top, right, bottom
  std::vector<std::pair<uint16_t, uint16_t>> glyphToChar;    // per glyph: character, glyph code
  std::vector<std::pair<uint16_t, uint16_t>> charToGlyph;    // searched by character
};

struct FontTextContent {
  int32_t id;
  uint16_t face;
  std::vector<int16_t> codes;  // without the closing 0
};

struct FontContent {
  std::vector<FontFaceContent> faces;
  std::vector<FontTextContent> texts;
};

// The characters of the ASCII glyph order, glyph code 1 first.
std::string_view AsciiGlyphOrder();
// The glyph code of a character in that order; 0 when it has none.
int16_t AsciiGlyph(char c);
// The glyph codes of an ASCII text.
std::vector<int16_t> AsciiCodes(std::string_view text);

// A face of the whole ASCII order whose glyphs are `width` x `height` boxes
// side by side in one row (glyph g at x = (g - 1) x width).
FontFaceContent UniformAsciiFace(int32_t width, int32_t height);

// The block: header, faces, their tables, the index and the pool.
std::vector<uint8_t> BuildFontBlock(const FontContent& content);

}  // namespace vk8test
