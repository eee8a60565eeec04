// What the HUD widget routines share: the widget's element and entries, and
// the entry writes that skip an index outside the element.
#pragma once

#include <cstdint>

#include "game/screen_elements/hud_widget.h"
#include "game/screen_elements/hud_widgets.h"
#include "game/screen_elements/screen_element.h"

namespace game::widgets {

inline uint32_t ElementOf(uint32_t widget) { return GuestRef<HudWidget>(widget)->element; }
// Entry `first` + k, wrapping as the guest's words do (an index far out
// stays outside the element).
inline int32_t After(int32_t first, int32_t k) { return int32_t(uint32_t(first) + uint32_t(k)); }
inline float LowConstant() { return Load<float>(kElementLowConstant); }
inline float HighConstant() { return Load<float>(kElementHighConstant); }

inline void WriteVisible(uint32_t element, int32_t index, uint32_t visible) {
  if (IsElementEntry(element, index)) ElementEntry(element, index)->visible = visible;
}
inline void WriteAlpha(uint32_t element, int32_t index, float alpha) {
  if (IsElementEntry(element, index)) ElementEntry(element, index)->alpha = alpha;
}
inline void WriteColour(uint32_t element, int32_t index, float red, float green, float blue, float alpha) {
  if (!IsElementEntry(element, index)) return;
  auto e = ElementEntry(element, index);
  e->red = red;
  e->green = green;
  e->blue = blue;
  e->alpha = alpha;
}
// The visible word of the entry at a table position := the flag's low byte.
inline void SetPositionVisible(uint32_t widget, int32_t position, uint32_t flag) {
  WriteVisible(ElementOf(widget), WidgetEntry(widget, position), flag & 0xFF);
}
// Row `row` of the table into the entry (nothing for a row outside the table).
inline void SetEntryRow(uint32_t element, int32_t index, const RectTable& table, int32_t row) {
  const uint32_t rect = WidgetRow(table, row);
  if (rect != 0) SetElementRect(element, index, rect);
}
inline void SetPositionRow(uint32_t widget, int32_t position, const RectTable& table, int32_t row) {
  SetEntryRow(ElementOf(widget), WidgetEntry(widget, position), table, row);
}
// The entry at its base quad's corner 0 moved by dy (nothing without base
// quads).
inline void MoveToBase(uint32_t element, int32_t index, float dy) {
  if (!IsElementEntry(element, index) || Element(element)->baseQuads == 0) return;
  auto b = ElementBaseQuad(element, index);
  MoveEntryQuadTo(element, index, b->x[0], float(b->y[0]) + dy);
}
// A time's seven digit rows (the no-time mark for a negative time) and its
// two separators into the nine entries from `first`.
void WriteTimeRows(uint32_t element, int32_t first, int32_t time);
// The widgets' constants, rows and names of our own image data block.
void WriteHudWidgetConstants();

}  // namespace game::widgets
