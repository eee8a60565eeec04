#include "game/front_end/text_layout.h"

#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

void LayoutFrontEndText(uint32_t, uint32_t, uint32_t buffer, uint32_t size) {
  static StandInOnce once;
  once.Log("front end", "LayoutFrontEndText: texts are not laid out yet; no glyph boxes");
  if (size >= kTextLayoutBoxCount + 4) Store<uint32_t>(buffer + kTextLayoutBoxCount, 0);
}

}  // namespace game
