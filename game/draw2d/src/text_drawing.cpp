// Text drawing: the draw entries lay a text out into one of the FontSystem's
// layout buffers and hand the TextLayout to a glyph routine; every glyph is
// one sprite of its face's texture under a transform that places the text.
#include <algorithm>
#include <cmath>

#include "game/draw2d/font_system.h"
#include "game/draw2d/sprite_draw.h"
#include "game/draw2d/layer_2d.h"
#include "game/support/stack_frame.h"
#include "draw2d_internal.h"

namespace game {

namespace {

using draw2d_internal::Font;
using draw2d_internal::GlobalSet;

using draw2d_internal::TruncateSaturating;

float Low() { return Load<float>(kLowConstant); }

// Buffer 0 is refilled by the unscrolled draws, by measuring and by DrawTextStringScrolling, while
// 1 and 2 keep scrolled texts between calls: 1 for the ticker of the first scroll state, 2 for the
// second ticker and the scroller.
uint32_t Buffer(uint32_t font, uint32_t n) { return Font(font)->layoutBuffers[n]; }

// Guest scratch of one glyph routine: the transform, a sprite's position,
// texel rectangle and pass-through pair.
struct GlyphScratch {
  explicit GlyphScratch(GuestStackFrame& frame)
      : matrix(frame.Allocate(64)), position(frame.Allocate(8)), rect(frame.Allocate(16)), pair(frame.Allocate(8)) {}
  uint32_t matrix, position, rect, pair;

  void Matrix(float scale_x, float scale_y, float x, float y) const {
    for (uint32_t i = 0; i < 16; ++i) Store<float>(matrix + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    // Scale sits on the diagonal at elements 0 and 5, the position in the fourth row at 12 and 13
    // (bytes 48 and 52).
    Store<float>(matrix, scale_x);
    Store<float>(matrix + 20, scale_y);
    Store<float>(matrix + 48, x);
    Store<float>(matrix + 52, y);
  }
  // Changes the stored matrix alone; Set2dTransform has to queue it again before it counts.
  void MatrixX(float x) const { Store<float>(matrix + 48, x); }
  void MatrixY(float y) const { Store<float>(matrix + 52, y); }

  void Sprite(float x, float y, int32_t left, int32_t top, int32_t right, int32_t bottom, float red, float green,
              float blue, float alpha, uint32_t texture) const {
    Store<float>(position, x);
    Store<float>(position + 4, y);
    const int32_t corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    for (uint32_t k = 0; k < 4; ++k) {
      Store<uint16_t>(rect + 4 * k, uint16_t(corners[k][0]));
      Store<uint16_t>(rect + 4 * k + 2, uint16_t(corners[k][1]));
    }
    Store<float>(pair, Low());
    Store<float>(pair + 4, Low());
    DrawSprite(GlobalSet(), position, rect, pair, red, green, blue, alpha, texture);
  }
};

// Walks the lines of a layout.
struct LineView {
  uint32_t at;
  int32_t glyphs;
  int32_t width;
  // A line is a 16-byte header followed by 16 bytes per glyph, so glyph 2 lies at at + 48.
  uint32_t Glyph(int32_t i) const { return at + 16 + 16 * uint32_t(i); }
};
template <typename Visit> void ForEachLine(uint32_t layout, Visit visit) {
  const int32_t lines = GuestRef<TextLayout>(layout)->lineCount;
  uint32_t at = layout + uint32_t(sizeof(TextLayout));
  for (int32_t n = 0; n < lines; ++n) {
    auto line = GuestRef<LayoutLine>(at);
    visit(LineView{at, line->glyphCount, line->width});
    // Steps by the line's own byte count, which must cover its header and glyphs; a wrong count
    // would misread the lines after it.
    at += uint32_t(int32_t(line->bytes));
  }
}

uint32_t FaceTexture(uint32_t font, uint32_t layout) {
  const uint32_t textures = Font(font)->faceTextures;
  if (textures == 0) return 0;
  return Load<uint32_t>(textures + 4 * uint32_t(int32_t(GuestRef<TextLayout>(layout)->face)));
}

// The line's x for its alignment (unscaled: integer halving).
bool AlignLineX(uint32_t flags, float x, int32_t width, float scale_x, bool scaled, float& out) {
  const uint32_t h = flags & 0xF;
  // Any other alignment returns false and leaves out untouched, so the matrix keeps the x it has.
  if (h != kAlignCentreX && h != kAlignRight) return false;
  if (h == kAlignCentreX) {
    // A width of 101 at x 200 gives 200 - 50 = 150: halving the integer keeps the offset whole,
    // while the scaled form does not round.
    out = scaled ? x - float(width) * scale_x * Load<float>(kCentreFactor) : x - float(width / 2);
  } else {
    out = scaled ? x - float(width) * scale_x : x - float(width);
  }
  return true;
}

int32_t DrawGlyphs(uint32_t font, float x, float y, float scale_x, float scale_y, bool scaled, float red, float green,
                   float blue, float alpha, uint32_t flags, uint32_t layout) {
  if (layout == 0) layout = Buffer(font, 0);
  GuestStackFrame frame;
  const GlyphScratch s(frame);
  const uint32_t texture = FaceTexture(font, layout);
  const int32_t height = GuestRef<TextLayout>(layout)->totalHeight;
  s.Matrix(scale_x, scale_y, x, y);
  // The high four bits align the whole block by its total height; other values leave y as its top
  // edge. This is settled before the first Set2dTransform, so one packet covers it.
  const uint32_t v = flags & 0xF0;
  if (v == kAlignCentreY) {
    s.MatrixY(scaled ? y - float(height) * scale_y * Load<float>(kCentreFactor) : y - float(height / 2));
  } else if (v == kAlignBottom) {
    s.MatrixY(scaled ? y - float(height) * scale_y : y - float(height));
  }
  Set2dTransform(GlobalSet(), s.matrix);
  ForEachLine(layout, [&](const LineView& line) {
    float line_x = 0;
    if (AlignLineX(flags, x, line.width, scale_x, scaled, line_x)) {
      // Line widths differ, so each centred or right-aligned line needs its own matrix. Lines
      // aligned otherwise share the matrix queued above.
      s.MatrixX(line_x);
      Set2dTransform(GlobalSet(), s.matrix);
    }
    for (int32_t i = 0; i < line.glyphs; ++i) {
      auto g = GuestRef<LayoutGlyph>(line.Glyph(i));
      // Glyph positions are signed 16-bit values: 0xFFFE means 2 units left of or above the
      // origin.
      s.Sprite(float(int16_t(g->x)), float(int16_t(g->y)), g->left, g->top, g->right, g->bottom, red, green, blue,
               alpha, texture);
    }
  });
  return 0;
}

// Moves a scroll position into 0 .. period, written back.
float NormalisePosition(uint32_t position, float period) {
  float p = Load<float>(position);
  // Moves by one period at most: with a period of 300, 305 becomes 5 and 700 becomes 400. A
  // position equal to the period stays.
  if (p > period) {
    p = p - period;
  } else if (p < Low()) {
    p = p + period;
  }
  Store<float>(position, p);
  return p;
}

// The scroll-state step of the ticker and scroller modes.
struct ScrollState {
  // Guest addresses of the state words, not their values, so that changes last between calls.
  uint32_t position, text, hold;
  int32_t hold_limit;
  float step;
  uint32_t buffer;
};
ScrollState HorizontalState(uint32_t font, bool second) {
  auto f = Font(font);
  const uint32_t base = font + uint32_t(second ? offsetof(FontSystem, scroll2Position) : offsetof(FontSystem, scroll1Position));
  // position, text and hold are three consecutive words in FontSystem, so the order of those
  // fields must not change.
  return {base, base + 4, base + 8, f->horizontalHold, f->horizontalStep, Buffer(font, second ? 2 : 1)};
}
ScrollState VerticalState(uint32_t font) {
  auto f = Font(font);
  // The scroller shares this state and buffer 2 with the second ticker, so switching between them
  // with different texts starts the text over.
  const uint32_t base = font + uint32_t(offsetof(FontSystem, scroll2Position));
  return {base, base + 4, base + 8, f->verticalHold, f->verticalStep, Buffer(font, 2)};
}

// Lays the text out when it is new, counts the hold or moves on; false when
// a new text did not lay out.
template <typename Layout> bool StepScroll(const ScrollState& s, int32_t requested, Layout layout) {
  // A text is known by its id or, for strings, by its address; new bytes at the same address are
  // not laid out again.
  if (Load<int32_t>(s.text) != requested) {
    // A failed layout leaves the state words as they were, so the next call tries again.
    if (layout(s.buffer) < 1) return false;
    Store<float>(s.position, Low());
    Store<int32_t>(s.text, requested);
    Store<int32_t>(s.hold, 0);
  } else if (Load<int32_t>(s.hold) <= s.hold_limit) {
    // With a hold_limit of 2 the count runs 0, 1, 2, 3: three calls stand still after the one that
    // laid the text out, and the next one moves.
    Store<int32_t>(s.hold, Load<int32_t>(s.hold) + 1);
  } else {
    Store<float>(s.position, Load<float>(s.position) + s.step);
  }
  return true;
}

int32_t FirstLineWidth(uint32_t layout) {
  return GuestRef<LayoutLine>(layout + uint32_t(sizeof(TextLayout)))->width;
}

// The ticker or scroller mode of an entry with its scroll state.
template <typename Layout>
int32_t DrawScrolling(uint32_t font, float x, float y, float red, float green, float blue, float alpha,
                      int32_t fixed_advance, uint32_t flags, int32_t requested, bool ticker, bool second_state,
                      Layout layout) {
  auto f = Font(font);
  // Set before the layout is tried, so it is raised even when nothing gets drawn.
  if (second_state) f->scroll2Drawn = 1;
  const ScrollState s = ticker ? HorizontalState(font, second_state) : VerticalState(font);
  if (!StepScroll(s, requested, layout)) return 1;
  if (ticker) {
    // A text that fits is put back to the start on each call, which undoes the step just taken.
    if (FirstLineWidth(s.buffer) <= f->horizontalFitWidth) Store<float>(s.position, Low());
    DrawLayoutTicker(font, x, y, red, green, blue, alpha, f->horizontalClipLeft, f->horizontalClipRight,
                     fixed_advance, f->horizontalGap, s.position, s.buffer);
  } else {
    if (int64_t(int32_t(GuestRef<TextLayout>(s.buffer)->totalHeight)) <=
        int64_t(int32_t(f->verticalClipBottom)) - int32_t(f->verticalClipTop)) {
      Store<float>(s.position, Low());
    }
    DrawLayoutScroller(font, x, y, red, green, blue, alpha, f->verticalClipTop, f->verticalClipBottom, fixed_advance,
                       flags, f->verticalGap, s.position, s.buffer);
  }
  return 0;
}

// A glyph's drawn part along one axis of a band: start, the band's near and
// far edges and the period. False when it lies wholly outside.
struct Cut {
  float start;
  int32_t trim_near, trim_far;
};
bool CutToBand(float start, int32_t size, float near, float far, float period, Cut& cut) {
  // A glyph past one edge is tried one period further on, which makes the text come round again:
  // in a band from 0 to 100 with period 150, a 10-wide glyph at -60 moves to 90 and is drawn, one
  // at -30 moves to 120 and is dropped.
  if (start + float(size) < near) {
    start = start + period;
  } else if (start > far) {
    start = start - period;
  }
  if (start + float(size) < near || start > far) return false;
  cut = {start, 0, 0};
  if (start < near) {
    // Start and texels are cut by the same amount, so the visible part does not shift: in a band
    // from 0, a glyph at -4 is drawn at 0 without its first 4 texels.
    cut.trim_near = TruncateSaturating(near - start);
    cut.start = near;
  }
  // Measured from the uncut start; a 10-wide glyph at 95 with the far edge at 100 loses 5. Both
  // trims can apply when a glyph is larger than the band.
  if (start + float(size) > far) cut.trim_far = TruncateSaturating(start + float(size) - far);
  return true;
}

}  // namespace

// The unnamed argument is the fixed advance; it has already shaped the layout and plays no part in
// drawing.
int32_t DrawLayoutGlyphs(uint32_t font, float x, float y, float red, float green, float blue, float alpha, int32_t,
                         uint32_t flags, uint32_t layout) {
  return DrawGlyphs(font, x, y, 1.0f, 1.0f, false, red, green, blue, alpha, flags, layout);
}

int32_t DrawLayoutGlyphsScaled(uint32_t font, float x, float y, float scale_x, float scale_y, float red, float green,
                               float blue, float alpha, int32_t, uint32_t flags, uint32_t layout) {
  return DrawGlyphs(font, x, y, scale_x, scale_y, true, red, green, blue, alpha, flags, layout);
}

int32_t DrawLayoutTicker(uint32_t font, float x, float y, float red, float green, float blue, float alpha,
                         int32_t left_clip, int32_t right_clip, int32_t, int32_t gap, uint32_t position,
                         uint32_t layout) {
  if (layout == 0) layout = Buffer(font, 1);
  GuestStackFrame frame;
  const GlyphScratch s(frame);
  s.Matrix(1.0f, 1.0f, x, y);
  Set2dTransform(GlobalSet(), s.matrix);
  // Glyph positions are relative to x, so the clip edges are moved into the same space: an edge at
  // 100 with x 120.7 becomes -20.
  const float left = float(int64_t(left_clip) - TruncateSaturating(x));
  const float right = float(int64_t(right_clip) - TruncateSaturating(x));
  const uint32_t texture = FaceTexture(font, layout);
  // Only the first line is drawn. The literal 16 relies on the size of TextLayout, which
  // FirstLineWidth takes by sizeof.
  const LineView line{layout + uint32_t(sizeof(TextLayout)), GuestRef<LayoutLine>(layout + 16)->glyphCount,
                      FirstLineWidth(layout)};
  const float period = float(int64_t(line.width) + gap);
  const float shift = NormalisePosition(position, period);
  for (int32_t i = 0; i < line.glyphs; ++i) {
    auto g = GuestRef<LayoutGlyph>(line.Glyph(i));
    const int32_t l = g->left, r = g->right;
    Cut cut;
    if (!CutToBand(float(int16_t(g->x)) - shift, r - l, left, right, period, cut)) continue;
    s.Sprite(cut.start, float(int16_t(g->y)), int32_t(int64_t(l) + cut.trim_near), g->top,
             int32_t(int64_t(r) - cut.trim_far), g->bottom, red, green, blue, alpha, texture);
  }
  return 0;
}

int32_t DrawLayoutScroller(uint32_t font, float x, float y, float red, float green, float blue, float alpha,
                           int32_t top_clip, int32_t bottom_clip, int32_t, uint32_t flags, int32_t gap,
                           uint32_t position, uint32_t layout) {
  if (layout == 0) layout = Buffer(font, 2);
  GuestStackFrame frame;
  const GlyphScratch s(frame);
  s.Matrix(1.0f, 1.0f, x, y);
  Set2dTransform(GlobalSet(), s.matrix);
  const float top = float(int64_t(top_clip) - TruncateSaturating(y));
  const float bottom = float(int64_t(bottom_clip) - TruncateSaturating(y));
  const uint32_t texture = FaceTexture(font, layout);
  // The ticker's scheme turned to the vertical: block height plus gap is the period, and the trims
  // cut texel rows instead of columns.
  const float period = float(int64_t(int32_t(GuestRef<TextLayout>(layout)->totalHeight)) + gap);
  const float shift = NormalisePosition(position, period);
  ForEachLine(layout, [&](const LineView& line) {
    float line_x = 0;
    if (AlignLineX(flags, x, line.width, 1.0f, false, line_x)) {
      s.MatrixX(line_x);
      Set2dTransform(GlobalSet(), s.matrix);
    }
    for (int32_t i = 0; i < line.glyphs; ++i) {
      auto g = GuestRef<LayoutGlyph>(line.Glyph(i));
      const int32_t t = g->top, b = g->bottom;
      Cut cut;
      if (!CutToBand(float(int16_t(g->y)) - shift, b - t, top, bottom, period, cut)) continue;
      s.Sprite(float(int16_t(g->x)), cut.start, g->left, int32_t(int64_t(t) + cut.trim_near), g->right,
               int32_t(int64_t(b) - cut.trim_far), red, green, blue, alpha, texture);
    }
  });
  return 0;
}

int32_t DrawTextById(uint32_t font, float x, float y, float red, float green, float blue, float alpha,
                     int32_t fixed_advance, uint32_t flags, int32_t id) {
  auto layout = [&](uint32_t buffer) { return LayoutTextById(font, id, fixed_advance, buffer, kLayoutBufferCapacity); };
  if (flags & (kTickerFlag | kScrollerFlag)) {
    // The ticker wins when both flags are set. It uses the first scroll state, the scroller the
    // second.
    const bool ticker = (flags & kTickerFlag) != 0;
    return DrawScrolling(font, x, y, red, green, blue, alpha, fixed_advance, flags, id, ticker, !ticker, layout);
  }
  // A layout result below 1 means there is nothing to draw; the call then returns 1, otherwise 0.
  if (layout(Buffer(font, 0)) < 1) return 1;
  return DrawLayoutGlyphs(font, x, y, red, green, blue, alpha, fixed_advance, flags, 0);
}

// Takes the same arguments as DrawTextById but queues nothing: it lays the text out in buffer 0
// and returns the widest line, or 0 when the layout fails.
int32_t MeasureTextSlot(uint32_t font, float, float, float, float, float, float, int32_t fixed_advance, uint32_t,
                        int32_t id) {
  const uint32_t buffer = Buffer(font, 0);
  if (LayoutTextById(font, id, fixed_advance, buffer, kLayoutBufferCapacity) < 1) return 0;
  int32_t widest = 0;
  ForEachLine(buffer, [&](const LineView& line) { widest = std::max(widest, line.width); });
  return widest;
}

int32_t DrawTextString(uint32_t font, float x, float y, float red, float green, float blue, float alpha,
                       int32_t fixed_advance, uint32_t flags, int32_t face, uint32_t bytes) {
  auto layout = [&](uint32_t buffer) {
    return LayoutTextString(font, bytes, face, fixed_advance, buffer, kLayoutBufferCapacity);
  };
  if (flags & (kTickerFlag | kScrollerFlag)) {
    const bool ticker = (flags & kTickerFlag) != 0;
    return DrawScrolling(font, x, y, red, green, blue, alpha, fixed_advance, flags, int32_t(bytes), ticker, !ticker,
                         layout);
  }
  if (layout(Buffer(font, 0)) < 1) return 1;
  return DrawLayoutGlyphs(font, x, y, red, green, blue, alpha, fixed_advance, flags, 0);
}

int32_t DrawTextByIdScaled(uint32_t font, float x, float y, float scale_x, float scale_y, float red, float green,
                           float blue, float alpha, int32_t fixed_advance, uint32_t flags, int32_t id) {
  auto f = Font(font);
  const int32_t saved = f->wrapWidth;
  // Glyphs are scaled after layout, so the wrap width is divided by scale_x first. The guard keeps
  // scales at or below the low constant out of the division.
  if (scale_x > Low()) {
    const float factor = Load<float>(kHighConstant) / scale_x;
    f->wrapWidth = TruncateSaturating(float(saved) * factor);
  }
  auto layout = [&](uint32_t buffer) { return LayoutTextById(font, id, fixed_advance, buffer, kLayoutBufferCapacity); };
  int32_t result = 0;
  if (flags & (kTickerFlag | kScrollerFlag)) {
    const bool ticker = (flags & kTickerFlag) != 0;
    result = DrawScrolling(font, x, y, red, green, blue, alpha, fixed_advance, flags, id, ticker, !ticker, layout);
  } else if (layout(Buffer(font, 0)) < 1) {
    result = 1;
  } else {
    result = DrawLayoutGlyphsScaled(font, x, y, scale_x, scale_y, red, green, blue, alpha, fixed_advance, flags, 0);
  }
  // The field is shared through the font, so it is restored on each path; an early return above
  // would leave the scaled width behind.
  f->wrapWidth = saved;
  return result;
}

int32_t DrawTextStringScaled(uint32_t font, float x, float y, float scale_x, float scale_y, float red, float green,
                             float blue, float alpha, int32_t fixed_advance, uint32_t flags, int32_t face,
                             uint32_t bytes) {
  // Here the wrap width is used as it stands, and the ticker and scroller flags are not tested.
  if (LayoutTextString(font, bytes, face, fixed_advance, Buffer(font, 0), kLayoutBufferCapacity) < 1) return 1;
  return DrawLayoutGlyphsScaled(font, x, y, scale_x, scale_y, red, green, blue, alpha, fixed_advance, flags, 0);
}

int32_t DrawTickerText(uint32_t font, float x, float y, float red, float green, float blue, float alpha,
                       int32_t fixed_advance, uint32_t, int32_t id) {
  auto layout = [&](uint32_t buffer) { return LayoutTextById(font, id, fixed_advance, buffer, kLayoutBufferCapacity); };
  // Uses the second scroll state, so it can run beside a ticker from DrawTextById, which uses the
  // first. The caller's flags are dropped.
  return DrawScrolling(font, x, y, red, green, blue, alpha, fixed_advance, 0, id, true, true, layout);
}

int32_t DrawTextStringScrolling(uint32_t font, float x, float y, float red, float green, float blue, float alpha,
                                int32_t near_clip, int32_t far_clip, int32_t fixed_advance, int32_t gap,
                                uint32_t flags, int32_t face, uint32_t bytes, uint32_t position) {
  // position is the caller's own: nothing here holds or steps it, and the text is laid out anew on
  // each call.
  const uint32_t buffer = Buffer(font, 0);
  if (LayoutTextString(font, bytes, face, fixed_advance, buffer, kLayoutBufferCapacity) < 1) return 0;
  // The scroller is tested first here, so it wins over the ticker when both flags are set. The
  // result is the block height or the line width, 0 for a failed layout and -1 with neither flag.
  if (flags & kScrollerFlag) {
    Font(font)->scroll2Drawn = 1;
    DrawLayoutScroller(font, x, y, red, green, blue, alpha, near_clip, far_clip, fixed_advance, flags, gap, position,
                       buffer);
    return GuestRef<TextLayout>(buffer)->totalHeight;
  }
  if (flags & kTickerFlag) {
    DrawLayoutTicker(font, x, y, red, green, blue, alpha, near_clip, far_clip, fixed_advance, gap, position, buffer);
    return FirstLineWidth(buffer);
  }
  return -1;
}

uint32_t DrawTextByIdScaledAddress() { return kDrawTextByIdScaledAddress; }

void RegisterDraw2dRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kGetFontSystemAddress, &rex::GuestAdapter<&GetFontSystem>);
  builder.Add(kDrawTextByIdAddress, &rex::GuestAdapter<&DrawTextById>);
  builder.Add(kDrawTextByIdScaledAddress, &rex::GuestAdapter<&DrawTextByIdScaled>);
  builder.Add(kDrawTickerTextAddress, &rex::GuestAdapter<&DrawTickerText>);
  builder.Add(kDrawTextStringScaledAddress, &rex::GuestAdapter<&DrawTextStringScaled>);
  builder.Add(rex::HostRoutineAddress<&LayoutTextById>(), &rex::GuestAdapter<&LayoutTextById>);
  builder.Add(rex::HostRoutineAddress<&FontSystemInitialiser>(), &rex::GuestAdapter<&FontSystemInitialiser>);
  builder.Add(rex::HostRoutineAddress<&FontSystemExitRoutine>(), &rex::GuestAdapter<&FontSystemExitRoutine>);
  RegisterLayer2dRoutines(builder);
  RegisterSpriteDrawRoutines(builder);
}

}  // namespace game
