/*
 * Moves, stretches, fades and pulses widget entries for one frame at a time. No state is kept
 * between frames here: the caller passes the time, angle or value, and the routines derive the
 * offset, scale or alpha from it. Slides and stretches start from the entry's base quad rather
 * than its current place, so repeating a call gives the same picture instead of adding up. Angles
 * are in degrees and go through kAngleFactor before the sine or cosine.
 */
#include <cmath>

#include "console/crt.h"
#include "game/draw2d/sprite_draw.h"
#include "game/render_handlers/texture_queries.h"
#include "game/screen_elements/fade_overlay.h"
#include "game/screen_elements/hud_widgets.h"
#include "widgets_internal.h"

namespace game {

namespace {

using namespace widgets;

// Must hold before ElementBaseQuad is read: the index has to name an entry of the element, and the
// element has to have base quads.
bool HasBase(uint32_t element, int32_t index) {
  return IsElementEntry(element, index) && Element(element)->baseQuads != 0;
}

// The entry stretched horizontally by s about its base corner 0.
void StretchFromBase(uint32_t element, int32_t index, float s) {
  if (!HasBase(element, index)) return;
  auto b = ElementBaseQuad(element, index);
  const float x0 = b->x[0], y0 = b->y[0];
  BuildScreenTransform(element, index, LowConstant(), x0, y0, s, HighConstant(), x0, y0);
}

}  // namespace

// Draws a two-part bar, with the lower part up to the threshold and the upper part beyond it. With
// HighConstant at 1, full 100 and threshold 60, a value of 80 stretches the upper part to 0.8 and
// the lower to 0.6, while 40 hides the upper and stretches the lower to 0.4. `full` divides, so it
// must not be zero.
void TransformElementQuads(uint32_t widget, float full, float threshold, float value) {
  const uint32_t element = ElementOf(widget);
  if (value > full) value = full;
  const float k = HighConstant() / full;
  const int32_t lower = WidgetEntry(widget, 1), upper = WidgetEntry(widget, 2);
  if (value > threshold) {
    WriteVisible(element, upper, 1);
    StretchFromBase(element, upper, k * value);
    StretchFromBase(element, lower, k * threshold);
    // The upper part starts where the lower part ends.
    if (IsElementEntry(element, lower) && IsElementEntry(element, upper)) {
      auto from = ElementEntry(element, lower);
      auto to = ElementEntry(element, upper);
      // Corners 0 and 3 form the left edge and corners 1 and 2 the right. This has to follow both
      // stretches, since it needs the lower part's new right edge.
      to->x[0] = from->x[1];
      to->x[3] = from->x[2];
    }
  } else {
    WriteVisible(element, upper, 0);
    StretchFromBase(element, lower, k * value);
  }
}

// Places the pair of highlight entries at a row without animation, at the same spot where
// AnimateElementQuads ends for that row. With a row height of 24, row 3 lies 72 below the base.
void InitElementQuadsB(uint32_t widget, int32_t rows, float dy) {
  const uint32_t element = ElementOf(widget);
  const float off = Load<float>(kRowHeight) * float(rows);
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t e = After(WidgetEntry(widget, 0), i);
    if (!HasBase(element, e)) continue;
    auto b = ElementBaseQuad(element, e);
    MoveEntryQuadTo(element, e, b->x[0], (float(b->y[0]) + off) + dy);
  }
}

// Slides the highlight pair between rows along a quarter sine, fast at first and slow at the end.
// From row 1 to 3 over 10, time 5 gives 45 degrees and an offset of 24 + 48 * 0.707, about 57.9;
// time 10 gives 72, which is row 3. The duration must not be zero, and past its end the sine falls
// again and the pair turns back.
int32_t AnimateElementQuads(uint32_t widget, int32_t from, int32_t to, int32_t duration, int32_t time, float dy) {
  const uint32_t element = ElementOf(widget);
  // Unsigned arithmetic makes extreme rows wrap, where a signed subtraction or negation could
  // overflow.
  const int32_t diff = int32_t(uint32_t(to) - uint32_t(from));
  const int32_t rows = int32_t(diff < 0 ? 0u - uint32_t(diff) : uint32_t(diff));
  const float height = Load<float>(kRowHeight);
  const float r = Load<float>(kSweepAngle) / float(duration);
  const float t = float(time) * r;
  const float s = console::sinf(Load<float>(kAngleFactor) * t);
  float slide = (height * float(rows)) * s;
  // The distance was taken without its sign, so a move to a lower row is turned round here.
  if (from > to) slide = Load<float>(kSlideSign) * slide;
  const float start = float(from) * height;
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t e = After(WidgetEntry(widget, 0), i);
    if (!HasBase(element, e)) continue;
    auto b = ElementBaseQuad(element, e);
    MoveEntryQuadTo(element, e, b->x[0], ((float(b->y[0]) + start) + slide) + dy);
  }
  return 0;
}

void StepElementBlink(uint32_t widget, float angle) {
  const uint32_t element = ElementOf(widget);
  const int32_t e = After(WidgetEntry(widget, 0), 1);
  if (!IsElementEntry(element, e)) return;
  const float s = console::sinf(Load<float>(kAngleFactor) * angle);
  // With base and amplitude both 0.5 the alpha stays within 0 and 1: 0.5 at 0 degrees, 1 at 90 and
  // 0 at 270.
  ElementEntry(element, e)->alpha = std::fmaf(s, Load<float>(kBlinkAmplitude), Load<float>(kBlinkBase));
}

// Pulses two pairs of entries about two fixed screen points. With HighConstant at 1, going from 0
// to 90 degrees grows the first of each pair to 1.25 and the second to 1.5, while the cosine fades
// them from 1 to 0.
void AnimateElementTransform(uint32_t widget, float angle) {
  const uint32_t element = ElementOf(widget);
  const float a = Load<float>(kAngleFactor) * angle;
  const float high = HighConstant(), low = LowConstant();
  const float scales[2] = {std::fmaf(console::sinf(a), Load<float>(kPulseAmplitude), high),
                           std::fmaf(console::sinf(a), Load<float>(kElementCentreFactor), high)};
  const float c = console::cosf(a);
  const float x1 = Load<float>(kPulsePoint1X), x2 = Load<float>(kPulsePoint2X), y = Load<float>(kPulsePointY);
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t first = After(WidgetEntry(widget, 1), i), second = After(WidgetEntry(widget, 2), i);
    BuildScreenTransform(element, first, low, x1, y, scales[i], scales[i], x1, y);
    BuildScreenTransform(element, second, low, x2, y, scales[i], scales[i], x2, y);
    WriteAlpha(element, first, c);
    WriteAlpha(element, second, c);
  }
}

void DrawElementSprites(uint32_t, uint32_t, uint32_t colour, uint32_t texture, float x, float y) {
  if (texture == 0) return;
  // The size queries take the first word of the texture record, while the draw call takes the
  // record's own address; the zero check above has to precede this load.
  const uint32_t entry = Load<uint32_t>(texture);
  const float w = float(int32_t(GetTextureWidth(entry, 0)));
  const float h = float(int32_t(GetTextureHeight(entry, 0)));
  DrawElementRect(colour, texture, x, y, x + w, y + h);
}

// --- Item entry routines of the lap panel ------------------------------------------------------

void MoveItemEntryQuad(uint32_t item, int32_t slot, float dx, float dy) { OffsetWidgetEntry(item, slot, dx, dy); }

void InitEntryQuadFromTable(uint32_t item, int32_t slot, float x, float y) { PlaceWidgetEntry(item, slot, x, y); }

void LayoutElementRows(uint32_t item, float position) {
  constexpr int32_t kRows = 8, kLayoutPosition = 8;
  const uint32_t element = ElementOf(item);
  const int32_t layout = WidgetEntry(item, kLayoutPosition);
  if (!HasBase(element, layout)) return;
  auto l = ElementBaseQuad(element, layout);
  const float width = float(l->x[1]) - float(l->x[0]);
  // Position 1 leaves the rows at their base and 0 puts them one layout width to the left. With a
  // width of 200, position 0.25 shifts them by -150. The layout entry only supplies the width and
  // is not moved.
  const float shift = (position - HighConstant()) * width;
  for (int32_t k = 0; k < kRows; ++k) {
    const int32_t e = WidgetEntry(item, k);
    if (!HasBase(element, e)) continue;
    auto b = ElementBaseQuad(element, e);
    MoveEntryQuadTo(element, e, float(b->x[0]) + shift, b->y[0]);
  }
}

}  // namespace game
