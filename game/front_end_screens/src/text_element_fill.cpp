// The screen movies' text element fill (the listener's text hook): the
// element id of a text field picks the family that fills the font system's
// text slots or draws the element; an id of no family is left to the
// drawer.
#include "game/draw2d/font_system.h"
#include "game/front_end_screens/screen_queries.h"
#include "text_elements.h"

namespace game {

uint32_t FillScreenTextElement(uint32_t listener, uint32_t, uint32_t, uint32_t, uint32_t flags, uint32_t size,
                               int32_t id, float x, float y, float red, float green, float blue, float alpha) {
  const TextElement e(listener, flags, int32_t(size), TextDraw{x, y, red, green, blue, alpha});
  bool handled = false;
  int32_t result = FillStatisticsElement(e, id, handled);
  if (!handled) result = FillRankingElement(e, id, handled);
  if (!handled) result = FillListRowElement(e, id, handled);
  if (!handled) result = FillItemDetailElement(e, id, handled);
  return handled ? uint32_t(result) : 0u;
}

}  // namespace game
