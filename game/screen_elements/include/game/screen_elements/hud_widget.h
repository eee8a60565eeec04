// The common head of the HUD objects: a class table, the screen element the
// widget drives and a table of that element's entry indexes (position 0 is
// the anchor). The helpers move, scale, frame or fill the entry at one
// table position. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

struct HudWidget {
  be<uint32_t> classTable;  // slot 0: attach routine, slot 1: entry binding routine
  be<uint32_t> element;     // ScreenElement
  be<int32_t> entryTable[1];  // as many positions as the class defines
};
static_assert(offsetof(HudWidget, element) == 4);
static_assert(offsetof(HudWidget, entryTable) == 8);

// The class-table slots the screen element base relies on.
inline constexpr uint32_t kWidgetAttachSlot = 0;
inline constexpr uint32_t kWidgetBindSlot = 1;
// ScaleFramedWidgetEntry's centre piece; the four border pieces follow it.
inline constexpr int32_t kFrameCentrePosition = 8;

// The entry index at table position p (no check of p).
int32_t WidgetEntry(uint32_t widget, int32_t position);

// Moves the entry so that its corner 0 lies at (x, y) from the anchor's
// current corner 0.
void PlaceWidgetEntry(uint32_t widget, int32_t position, float x, float y);
void OffsetWidgetEntry(uint32_t widget, int32_t position, float dx, float dy);
// Scales the entry about its base quad's centre; the scale is clamped to
// the low and high constants.
void ScaleWidgetEntry(uint32_t widget, int32_t position, float scale);
// Scales the centre piece at position 8 and stretches the four border
// pieces after it to stay attached.
void ScaleFramedWidgetEntry(uint32_t widget, float scale);
// Shows the left `fraction` of the entry's base width and texture, with the
// texel rows of bar row `row` (0 to 4; any other row changes nothing).
void SetWidgetBarFill(uint32_t widget, int32_t position, int32_t row, float fraction);

}  // namespace game
