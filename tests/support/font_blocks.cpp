/*
 * Builds font blocks in memory for tests. The ASCII helpers turn characters into glyph codes and
 * make a face whose tables use the same codes, so a text encoded with them matches that face. The
 * block builder works in two passes: it first computes every offset and the total size, then fills
 * a zeroed buffer of that size. Both passes must agree on record sizes, since the writes are not
 * bounds-checked.
 */
#include "font_blocks.h"

#include <cstring>

namespace vk8test {

namespace {

// A character's position plus one is its glyph code, so reordering changes the codes: space is 1,
// A is 2, a is 28.
constexpr std::string_view kOrder =
    " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!\"#$%&'()*+,-./:;<=>?@";

void Put32(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& out, std::size_t at, uint16_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}

}  // namespace

std::string_view AsciiGlyphOrder() { return kOrder; }

int16_t AsciiGlyph(char c) {
  const std::size_t at = kOrder.find(c);
  return at == std::string_view::npos ? 0 : int16_t(at + 1);
}

// Characters without a glyph are dropped, so the result can be shorter than the text; a 0 code
// would read as the closing 0.
std::vector<int16_t> AsciiCodes(std::string_view text) {
  std::vector<int16_t> codes;
  for (char c : text) {
    if (const int16_t g = AsciiGlyph(c); g != 0) codes.push_back(g);
  }
  return codes;
}

FontFaceContent UniformAsciiFace(int32_t width, int32_t height) {
  FontFaceContent face;
  for (std::size_t i = 0; i < kOrder.size(); ++i) {
    const int32_t left = int32_t(i) * width;
    face.boxes.push_back({left, 0, left + width, height - 1});
    face.glyphToChar.push_back({uint8_t(kOrder[i]), uint16_t(i + 1)});
    face.charToGlyph.push_back({uint8_t(kOrder[i]), uint16_t(i + 1)});
  }
  return face;
}

std::vector<uint8_t> BuildFontBlock(const FontContent& content) {
  const std::size_t faces = content.faces.size();
  std::size_t size = 16 + 32 * faces;
  std::vector<std::array<std::size_t, 3>> tables;
  for (const FontFaceContent& f : content.faces) {
    // Byte offsets of boxes, glyphToChar and charToGlyph. A lone face with 2 boxes and 2 pairs in
    // each table gets 48, 80 and 88, and the index follows at 96.
    tables.push_back({size, size + 16 * f.boxes.size(), size + 16 * f.boxes.size() + 4 * f.glyphToChar.size()});
    size = tables.back()[2] + 4 * f.charToGlyph.size();
  }
  const std::size_t index = size;
  const std::size_t pool = index + 8 * content.texts.size();
  size = pool;
  std::vector<std::size_t> starts;
  for (const FontTextContent& t : content.texts) {
    // Starts count 16-bit units from the pool, not bytes. A text takes its face, codes and closing
    // 0: after a first text of 3 codes, the next starts at 5.
    starts.push_back((size - pool) / 2);
    size += 2 * (t.codes.size() + 2);
  }
  // The zero fill supplies each text's closing 0 and the header and face words left unwritten
  // below.
  std::vector<uint8_t> out(size, 0);
  Put32(out, 0, uint32_t(faces));
  Put32(out, 4, uint32_t(content.texts.size()));
  Put32(out, 8, uint32_t(index));
  for (std::size_t i = 0; i < faces; ++i) {
    const FontFaceContent& f = content.faces[i];
    const std::size_t d = 16 + 32 * i;
    Put32(out, d, uint32_t(f.boxes.size()));
    Put32(out, d + 4, uint32_t(tables[i][0]));
    Put32(out, d + 8, uint32_t(tables[i][1]));
    Put32(out, d + 12, uint32_t(tables[i][2]));
    Put32(out, d + 16, uint32_t(f.glyphToChar.size()));
    Put32(out, d + 20, uint32_t(f.charToGlyph.size()));
    for (std::size_t g = 0; g < f.boxes.size(); ++g) {
      for (std::size_t k = 0; k < 4; ++k) Put32(out, tables[i][0] + 16 * g + 4 * k, uint32_t(f.boxes[g][k]));
    }
    for (std::size_t e = 0; e < f.glyphToChar.size(); ++e) {
      Put16(out, tables[i][1] + 4 * e, f.glyphToChar[e].first);
      Put16(out, tables[i][1] + 4 * e + 2, f.glyphToChar[e].second);
    }
    for (std::size_t e = 0; e < f.charToGlyph.size(); ++e) {
      Put16(out, tables[i][2] + 4 * e, f.charToGlyph[e].first);
      Put16(out, tables[i][2] + 4 * e + 2, f.charToGlyph[e].second);
    }
  }
  for (std::size_t t = 0; t < content.texts.size(); ++t) {
    Put32(out, index + 8 * t, uint32_t(content.texts[t].id));
    Put32(out, index + 8 * t + 4, uint32_t(starts[t]));
    const std::size_t at = pool + 2 * starts[t];
    Put16(out, at, content.texts[t].face);
    for (std::size_t c = 0; c < content.texts[t].codes.size(); ++c) {
      Put16(out, at + 2 * (c + 1), uint16_t(content.texts[t].codes[c]));
    }
  }
  return out;
}

}  // namespace vk8test
