/*
 * Places, shifts, scales and partly fills the sprites of a HUD widget. Callers name a sprite by
 * its position in the widget's entry table; WidgetEntry turns that into an entry index of the
 * widget's element, and the shared quad helpers do the moving. Position 0 is the anchor that
 * PlaceWidgetEntry measures from. Scaling and bar fills start from the base quad, while placing
 * and frame stretching read the current quads, so for those two the order of calls matters.
 */
#include "game/screen_elements/hud_widget.h"

#include <cmath>
#include <cstring>

#include "game/draw2d/sprite_draw.h"
#include "game/screen_elements/screen_element.h"
#include "game/screen_elements/screen_elements_data.h"
#include "game/support/float_words.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

uint32_t WidgetElement(uint32_t widget) { return GuestRef<HudWidget>(widget)->element; }

// An entry whose base quad exists: the helpers that read base quads do
// nothing for any other.
bool HasBaseQuad(uint32_t element, int32_t index) {
  return IsElementEntry(element, index) && Element(element)->baseQuads != 0;
}

}  // namespace

// The position is not checked against the length of the table; the index that comes back may be
// invalid, and callers test it before they use its quad.
int32_t WidgetEntry(uint32_t widget, int32_t position) {
  return Load<int32_t>(widget + uint32_t(offsetof(HudWidget, entryTable)) + 4 * uint32_t(position));
}

void PlaceWidgetEntry(uint32_t widget, int32_t position, float x, float y) {
  const uint32_t element = WidgetElement(widget);
  const int32_t anchor = WidgetEntry(widget, 0);
  // Without a valid anchor there is no corner to place from.
  if (!IsElementEntry(element, anchor)) return;
  auto a = ElementEntry(element, anchor);
  // The anchor's current corner is used, so the anchor must be in its final place before the
  // entries that hang on it. With the corner at (100, 40), an x of 8 and a y of 4 give (108, 44).
  const float ax = a->x[0], ay = a->y[0];
  MoveEntryQuadTo(element, WidgetEntry(widget, position), x + ax, y + ay);
}

void OffsetWidgetEntry(uint32_t widget, int32_t position, float dx, float dy) {
  OffsetEntryQuad(WidgetElement(widget), WidgetEntry(widget, position), dx, dy);
}

void ScaleWidgetEntry(uint32_t widget, int32_t position, float scale) {
  const uint32_t element = WidgetElement(widget);
  const int32_t e = WidgetEntry(widget, position);
  if (!HasBaseQuad(element, e)) return;
  const float low = Load<float>(kElementLowConstant), high = Load<float>(kElementHighConstant);
  float s = scale;
  // The scale is held between the low and high constants, so a larger request cannot push the
  // sprite past the high constant's size.
  if (s < low) s = low;
  if (s > high) s = high;
  auto base = ElementBaseQuad(element, e);
  const float centre = Load<float>(kElementCentreFactor);
  const float x0 = base->x[0], y0 = base->y[0];
  const float w = float(base->x[1]) - x0, h = float(base->y[3]) - y0;
  // The same centre is passed twice to the transform, so the sprite scales in place. With a centre
  // factor of 0.5, a base quad from x 20 to x 60 has its centre at 40.
  const float cx = std::fmaf(w, centre, x0), cy = std::fmaf(h, centre, y0);
  BuildScreenTransform(element, e, low, cx, cy, s, s, cx, cy);
}

void ScaleFramedWidgetEntry(uint32_t widget, float scale) {
  const uint32_t element = WidgetElement(widget);
  const int32_t c = WidgetEntry(widget, kFrameCentrePosition);
  // Without a valid centre piece there is nothing to follow.
  if (!IsElementEntry(element, c)) return;
  // The centre piece is scaled first, because the steps below copy its current corners.
  ScaleWidgetEntry(widget, kFrameCentrePosition, scale);
  auto centre = ElementEntry(element, c);
  // The four side pieces follow the centre piece directly in the entry list: top, bottom, left,
  // right. Only the edge that touches the centre moves, so the outer edges keep their place and
  // the pieces stretch to close the gap. Each index is checked on its own, as the list may end
  // early.
  if (IsElementEntry(element, c + 1)) {
    auto top = ElementEntry(element, c + 1);
    top->y[2] = centre->y[0];
    top->y[3] = centre->y[1];
  }
  if (IsElementEntry(element, c + 2)) {
    auto bottom = ElementEntry(element, c + 2);
    bottom->y[0] = centre->y[2];
    bottom->y[1] = centre->y[3];
  }
  if (IsElementEntry(element, c + 3)) {
    auto left = ElementEntry(element, c + 3);
    left->x[1] = centre->x[0];
    left->x[2] = centre->x[3];
  }
  if (IsElementEntry(element, c + 4)) {
    auto right = ElementEntry(element, c + 4);
    right->x[0] = centre->x[1];
    right->x[3] = centre->x[2];
  }
}

void SetWidgetBarFill(uint32_t widget, int32_t position, int32_t row, float fraction) {
  // Only the five bar rows exist; another row would be read past the table.
  if (row < 0 || row >= kBarRectRowCount) return;
  const uint32_t element = WidgetElement(widget);
  const int32_t e = WidgetEntry(widget, position);
  if (!HasBaseQuad(element, e)) return;
  const float low = Load<float>(kElementLowConstant);
  float t = fraction;
  // Only the lower end is clamped; a fraction above 1 carries on past the base width.
  if (t < low) t = low;
  auto base = ElementBaseQuad(element, e);
  const int32_t span = int32_t(uint32_t(int32_t(base->u[1])) - uint32_t(int32_t(base->u[0])));
  GuestStackFrame frame;
  const uint32_t rect = frame.Allocate(sizeof(TexelRect));
  // Works on a copy in the stack frame, so the row table, which other bars may use, keeps its full
  // rectangle.
  std::memcpy(GuestToHost(rect), GuestToHost(kBarRectRows + uint32_t(sizeof(TexelRect)) * uint32_t(row)),
              sizeof(TexelRect));
  auto r = GuestRef<TexelRect>(rect);
  // The texture is cut by the same fraction as the quad, so the picture is cropped and not
  // squeezed. A span of 128 texels at 0.25 puts the right edge 32 texels after the left, and a
  // quad 200 wide becomes 50 wide. The sum is unsigned so that an overflow wraps.
  r->right = int32_t(uint32_t(int32_t(r->left)) + uint32_t(TruncateToWord(float(span) * t)));
  SetElementRect(element, e, rect);
  const float d = (float(base->x[1]) - float(base->x[0])) * t;
  const float x0 = base->x[0], x3 = base->x[3];
  // The lower right corner is measured from the lower left one, so a slanted bar keeps its slant.
  SetEntryQuadFloats(element, e, x0, base->y[0], x0 + d, base->y[1], x3 + d, base->y[2], x3, base->y[3]);
}

}  // namespace game
