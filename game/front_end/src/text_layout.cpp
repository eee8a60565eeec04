#include "game/front_end/text_layout.h"

#include "game/draw2d/font_system.h"

namespace game {

// LayoutTextSlotB (font system, a, b, 0, c, d): the font system's
// LayoutTextString.
int32_t LayoutFrontEndText(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return LayoutTextString(GetFontSystem(), a, int32_t(b), 0, c, d);
}

}  // namespace game
