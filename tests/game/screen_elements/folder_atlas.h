// The game folder's HUD atlas as the back end samples it: the texels of the
// atlas a HUD texture list carries, and the cover (alpha) of a cell of it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "game/screen_elements/hud_atlas.h"
#include "image_files.h"

namespace vk8test {

// The texels (R, G, B, A) of the atlas of a HUD texture list (its image file).
inline std::vector<uint8_t> ListAtlas(const std::vector<uint8_t>& list, uint32_t& width, uint32_t& height) {
  static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const auto at = std::search(list.begin(), list.end(), std::begin(kPngSignature), std::end(kPngSignature));
  return DecodePng(std::vector<uint8_t>(at, list.end()), width, height);
}

// The alpha of each texel of `c`, rows from the top; empty when the cell
// is not inside the atlas.
inline std::vector<uint8_t> AtlasCover(const std::vector<uint8_t>& texels, uint32_t width, uint32_t height,
                                       const game::AtlasCell& c) {
  std::vector<uint8_t> cell;
  if (c.left < 0 || c.top < 0 || c.right > int32_t(width) || c.bottom > int32_t(height)) return cell;
  for (int32_t y = c.top; y < c.bottom; ++y) {
    for (int32_t x = c.left; x < c.right; ++x) cell.push_back(texels[(std::size_t(y) * width + std::size_t(x)) * 4 + 3]);
  }
  return cell;
}

}  // namespace vk8test
