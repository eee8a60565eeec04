// The front end's text layout: the font system's layout of a byte text on a
// face into a layout buffer (its first line's glyph count at +20 and its
// 16-byte glyph entries from +32, their texel boxes at +4: u16 x0, y0, x1,
// y1).
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t kTextLayoutBufferBytes = 1056;
inline constexpr uint32_t kTextLayoutBoxCount = 20;
inline constexpr uint32_t kTextLayoutBoxes = 36;
inline constexpr uint32_t kTextLayoutBoxBytes = 16;

// LayoutTextString (the font system's second layout routine) with the font
// system, the text a, face b, no fixed advance, the buffer c of d bytes:
// its result (0 without a font, -1 when the layout does not fit).
int32_t LayoutFrontEndText(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

}  // namespace game
