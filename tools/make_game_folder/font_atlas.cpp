#include "font_atlas.h"

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "image_files.h"

namespace gamefolder {

namespace {

void PutBe32(std::string& out, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = char(v >> (24 - 8 * i));
}

// Releases the library and face however rasterising ends.
struct FreeTypeFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~FreeTypeFace() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

// Opens the font at `pixel_height`; false with the reason.
bool OpenFace(const std::string& font_file, int32_t pixel_height, FreeTypeFace& ft, std::string& problem) {
  if (FT_Init_FreeType(&ft.library) != 0) {
    problem = "FreeType does not start";
    return false;
  }
  if (FT_New_Face(ft.library, font_file.c_str(), 0, &ft.face) != 0 ||
      FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(pixel_height)) != 0) {
    problem = "cannot read the font " + font_file;
    return false;
  }
  return true;
}

}  // namespace

bool RasteriseFace(const std::string& font_file, int32_t pixel_height, RasterFace& out, std::string& problem) {
  FreeTypeFace ft;
  if (!OpenFace(font_file, pixel_height, ft, problem)) return false;
  const std::string_view order = vk8test::AsciiGlyphOrder();
  const int32_t ascender = int32_t(ft.face->size->metrics.ascender >> 6);
  const int32_t descender = int32_t(-(ft.face->size->metrics.descender >> 6));
  // The baseline sits so that ascender and descender share the cell.
  const int32_t baseline = std::min(ascender, pixel_height - std::min(descender, pixel_height / 4));
  struct Placed {
    int32_t left, top, advance;
    std::vector<uint8_t> coverage;
    int32_t bitmap_left, bitmap_top, rows, columns;
  };
  std::vector<Placed> placed;
  int32_t x = 0, y = 0;
  for (char c : order) {
    if (FT_Load_Char(ft.face, FT_ULong(uint8_t(c)), FT_LOAD_RENDER) != 0) {
      problem = std::string("the font has no glyph for '") + c + "'";
      return false;
    }
    const FT_GlyphSlot g = ft.face->glyph;
    const int32_t advance = std::max<int32_t>(1, int32_t(g->advance.x >> 6));
    if (x + advance > int32_t(kAtlasWidth)) {
      x = 0;
      y += pixel_height;
    }
    Placed p{x, y, advance, {}, g->bitmap_left, g->bitmap_top, int32_t(g->bitmap.rows), int32_t(g->bitmap.width)};
    for (int32_t r = 0; r < p.rows; ++r) {
      const uint8_t* row = g->bitmap.buffer + r * g->bitmap.pitch;
      p.coverage.insert(p.coverage.end(), row, row + p.columns);
    }
    placed.push_back(std::move(p));
    x += advance;
  }
  uint32_t height = 1;
  while (height < uint32_t(y + pixel_height)) height *= 2;
  std::vector<uint8_t> argb(std::size_t(kAtlasWidth) * height * 4, 0);
  out.content = {};
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const Placed& p = placed[i];
    for (int32_t r = 0; r < p.rows; ++r) {
      for (int32_t col = 0; col < p.columns; ++col) {
        const int32_t px = p.left + p.bitmap_left + col, py = p.top + baseline - p.bitmap_top + r;
        // Coverage outside the glyph's cell is dropped.
        if (px < p.left || px >= p.left + p.advance || py < p.top || py >= p.top + pixel_height) continue;
        uint8_t* texel = &argb[(std::size_t(py) * kAtlasWidth + std::size_t(px)) * 4];
        texel[0] = p.coverage[std::size_t(r * p.columns + col)];
        texel[1] = texel[2] = texel[3] = 0xFF;
      }
    }
    const uint16_t character = uint8_t(order[i]), glyph = uint16_t(i + 1);
    out.content.boxes.push_back({p.left, p.top, p.left + p.advance, p.top + pixel_height - 1});
    out.content.glyphToChar.push_back({character, glyph});
    out.content.charToGlyph.push_back({character, glyph});
  }
  out.width = kAtlasWidth;
  out.height = height;
  out.png = vk8test::EncodePng(kAtlasWidth, height, argb);
  if (out.png.empty()) {
    problem = "the atlas does not encode as PNG";
    return false;
  }
  return true;
}

namespace {

// The glyph of `c` drawn into `cell` (width x height, rows from the top)
// with its pen at x and the baseline at `baseline`; coverage outside the
// cell is dropped, overlaps keep the larger coverage. False when the font
// has no glyph for it.
bool DrawGlyph(FT_Face face, char c, int32_t pen, int32_t baseline, uint32_t width, uint32_t height,
               std::vector<uint8_t>& cell, int32_t& advance) {
  if (FT_Load_Char(face, FT_ULong(uint8_t(c)), FT_LOAD_RENDER) != 0) return false;
  const FT_GlyphSlot g = face->glyph;
  const int32_t columns = int32_t(g->bitmap.width), rows = int32_t(g->bitmap.rows);
  const int32_t left = pen + g->bitmap_left, top = baseline - g->bitmap_top;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t col = 0; col < columns; ++col) {
      const int32_t x = left + col, y = top + r;
      if (x < 0 || x >= int32_t(width) || y < 0 || y >= int32_t(height)) continue;
      uint8_t& texel = cell[std::size_t(y) * width + std::size_t(x)];
      texel = std::max(texel, g->bitmap.buffer[r * g->bitmap.pitch + col]);
    }
  }
  advance = int32_t(g->advance.x >> 6);
  return true;
}

// The baseline that puts the face's ascender and descender in the middle
// of a cell `height` tall.
int32_t CellBaseline(FT_Face face, uint32_t height) {
  const int32_t ascender = int32_t(face->size->metrics.ascender >> 6);
  const int32_t descender = int32_t(-(face->size->metrics.descender >> 6));
  return (int32_t(height) + ascender - descender) / 2;
}

}  // namespace

bool RasteriseCells(const std::string& font_file, int32_t pixel_height, std::string_view characters, uint32_t width,
                    uint32_t height, std::vector<std::vector<uint8_t>>& cells, std::string& problem) {
  FreeTypeFace ft;
  if (!OpenFace(font_file, pixel_height, ft, problem)) return false;
  const int32_t baseline = CellBaseline(ft.face, height);
  cells.clear();
  for (char c : characters) {
    // Centred across the cell.
    if (FT_Load_Char(ft.face, FT_ULong(uint8_t(c)), FT_LOAD_RENDER) != 0) {
      problem = std::string("the font has no glyph for '") + c + "'";
      return false;
    }
    const int32_t pen = (int32_t(width) - int32_t(ft.face->glyph->bitmap.width)) / 2 - ft.face->glyph->bitmap_left;
    std::vector<uint8_t> cell(std::size_t(width) * height, 0);
    int32_t advance = 0;
    DrawGlyph(ft.face, c, pen, baseline, width, height, cell, advance);
    cells.push_back(std::move(cell));
  }
  return true;
}

bool RasteriseText(const std::string& font_file, int32_t pixel_height, std::string_view text, uint32_t width,
                   uint32_t height, std::vector<uint8_t>& cell, std::string& problem) {
  FreeTypeFace ft;
  if (!OpenFace(font_file, pixel_height, ft, problem)) return false;
  const int32_t baseline = CellBaseline(ft.face, height);
  // The text's width by its advances, then drawn from the pen that centres it.
  int32_t total = 0;
  for (char c : text) {
    if (FT_Load_Char(ft.face, FT_ULong(uint8_t(c)), FT_LOAD_DEFAULT) != 0) {
      problem = std::string("the font has no glyph for '") + c + "'";
      return false;
    }
    total += int32_t(ft.face->glyph->advance.x >> 6);
  }
  cell.assign(std::size_t(width) * height, 0);
  int32_t pen = (int32_t(width) - total) / 2;
  for (char c : text) {
    int32_t advance = 0;
    DrawGlyph(ft.face, c, pen, baseline, width, height, cell, advance);
    pen += advance;
  }
  return true;
}

std::string FontTextureList(const std::vector<RasterFace>& faces, uint32_t key_base) {
  // Count at +4, 12-byte entries from +8, then each atlas as a texture data
  // block (image file kind) at a 16-byte boundary; the entries name them by
  // their offset from the list's start.
  constexpr uint32_t kImageFile = 1;
  std::string list(8 + 12 * faces.size(), '\0');
  PutBe32(list, 4, uint32_t(faces.size()));
  for (std::size_t i = 0; i < faces.size(); ++i) {
    list.resize((list.size() + 15) & ~std::size_t(15), '\0');
    const std::size_t at = list.size();
    PutBe32(list, 8 + 12 * i, uint32_t(at));
    PutBe32(list, 8 + 12 * i + 4, uint32_t(i));
    std::string header(16, '\0');
    PutBe32(header, 0, 0x4B385400);  // "K8T\0"
    PutBe32(header, 4, kImageFile << 16);
    PutBe32(header, 8, key_base + uint32_t(i));
    PutBe32(header, 12, uint32_t(faces[i].png.size()));
    list += header;
    list.append(faces[i].png.begin(), faces[i].png.end());
  }
  return list;
}

}  // namespace gamefolder
