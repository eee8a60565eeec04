// The front end's text layout into a layout buffer: a u32 box count at +20
// and 16-byte glyph boxes from +36 (u16 x0, y0, x1, y1 each). The layout
// itself comes with the front end's text services: so far no glyph is laid
// out and the count is 0.
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t kTextLayoutBufferBytes = 1056;
inline constexpr uint32_t kTextLayoutBoxCount = 20;
inline constexpr uint32_t kTextLayoutBoxes = 36;
inline constexpr uint32_t kTextLayoutBoxBytes = 16;

// Lays `text` out into `buffer` of `size` bytes (mode 1 the one mode used):
// a buffer shorter than the count word is left alone.
void LayoutFrontEndText(uint32_t text, uint32_t mode, uint32_t buffer, uint32_t size);

}  // namespace game
