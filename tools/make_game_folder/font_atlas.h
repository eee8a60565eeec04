// The game folder's font: two faces rasterised from a TrueType font at build
// time in the text system's ASCII glyph order, each an ARGB atlas in a PNG
// file, the font data block that names their glyph boxes, and the texture
// list that carries the atlases as texture data blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "font_blocks.h"

namespace gamefolder {

// The TrueType font the faces are rasterised from.
inline constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The two faces' pixel heights.
inline constexpr int32_t kFacePixelHeights[2] = {32, 24};
// The width of each atlas.
inline constexpr uint32_t kAtlasWidth = 512;

struct RasterFace {
  vk8test::FontFaceContent content;  // glyph boxes in the atlas, character tables
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> png;
};

// Rasterises the ASCII order at `pixel_height`; false with the reason.
bool RasteriseFace(const std::string& font_file, int32_t pixel_height, RasterFace& face, std::string& problem);

// One `width` x `height` coverage map (0-255, rows from the top) per
// character, each rasterised at `pixel_height` and centred in its cell;
// false with the reason.
bool RasteriseCells(const std::string& font_file, int32_t pixel_height, std::string_view characters, uint32_t width,
                    uint32_t height, std::vector<std::vector<uint8_t>>& cells, std::string& problem);

// A text rasterised at `pixel_height` on one line, centred in a `width` x
// `height` coverage map (coverage past the map is dropped); false with the
// reason.
bool RasteriseText(const std::string& font_file, int32_t pixel_height, std::string_view text, uint32_t width,
                   uint32_t height, std::vector<uint8_t>& cell, std::string& problem);

// A texture list of one texture data block (an image file) per atlas, their
// keys key_base + i.
std::string FontTextureList(const std::vector<RasterFace>& faces, uint32_t key_base);

}  // namespace gamefolder
