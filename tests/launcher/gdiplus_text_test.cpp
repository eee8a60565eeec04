// The window layer's GDI+-like text: measuring, the three ways of placing
// text from a point, wrapping, whole lines only, trimming after a word with
// an ellipsis, clipping and colour, checked by the pixels drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "win/gdi.h"

namespace {

using namespace gdiplus;

constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kInk = 0xFF000000;

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right, bottom inclusive
  bool empty() const { return right < 0; }
};

// Where a bitmap is not white.
Box Ink(const Bitmap& b) {
  Box box;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x)
      if ((b.GetPixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

bool SamePixels(const Bitmap& a, const Bitmap& b) {
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
  return true;
}

template <typename Draw>
std::unique_ptr<Bitmap> Drawn(int w, int h, Draw draw) {
  auto b = std::make_unique<Bitmap>(w, h);
  Graphics g(b.get());
  g.SetSmoothingMode(SmoothingMode::AntiAlias);
  g.Clear(kWhite);
  draw(g);
  return b;
}

StringFormat SingleLine() {
  StringFormat f = StringFormat::GenericTypographic();
  f.SetFormatFlags(f.GetFormatFlags() | StringFormatFlagsNoWrap);
  return f;
}

StringFormat Wrapping() {
  StringFormat f = StringFormat::GenericTypographic();
  f.SetTrimming(StringTrimming::EllipsisWord);
  return f;
}

TEST(GdiplusText, MeasuringFollowsTheTextTheSizeAndTheWeight) {
  Bitmap scratch(4, 4);
  Graphics g(&scratch);
  Font regular("", 12, FontStyleRegular), bold("", 12, FontStyleBold), big("", 24, FontStyleRegular);
  const StringFormat f = SingleLine();
  const RectF one = g.MeasureString(u"Earned", regular, PointF{3, 5}, f);
  const RectF two = g.MeasureString(u"Earned Earned", regular, PointF{3, 5}, f);
  EXPECT_EQ(one.X, 3);
  EXPECT_EQ(one.Y, 5);
  EXPECT_GT(one.Width, 20);
  EXPECT_GT(two.Width, 2 * one.Width) << "the space between adds to twice the word";
  EXPECT_GT(g.MeasureString(u"Earned", bold, PointF{}, f).Width, one.Width);
  const RectF twice = g.MeasureString(u"Earned", big, PointF{}, f);
  EXPECT_NEAR(twice.Width / one.Width, 2.0, 0.2);
  EXPECT_GE(one.Height, 12) << "a line is at least the em high";
  EXPECT_LT(one.Height, 24);
  EXPECT_EQ(g.MeasureString(u"", regular, PointF{}, f).Width, 0);
  // Far alignment measures the box ending at the point.
  StringFormat far = f;
  far.SetAlignment(StringAlignment::Far);
  const RectF r = g.MeasureString(u"Earned", regular, PointF{100, 5}, far);
  EXPECT_FLOAT_EQ(r.X + r.Width, 100);
}

TEST(GdiplusText, APointStartsCentresOrEndsTheText) {
  Font font("", 16, FontStyleBold);
  struct Case {
    StringAlignment alignment;
    int ink_near;  // where the ink starts (near), centres, or ends (far)
  };
  for (const Case& c : {Case{StringAlignment::Near, 50}, Case{StringAlignment::Center, 100}, Case{StringAlignment::Far, 150}}) {
    StringFormat f = SingleLine();
    f.SetAlignment(c.alignment);
    auto b = Drawn(200, 40, [&](Graphics& g) { g.DrawString(u"HIH", font, PointF{static_cast<float>(c.ink_near), 10}, f, kInk); });
    const Box ink = Ink(*b);
    ASSERT_FALSE(ink.empty());
    // "H" has side bearings of a pixel or two.
    if (c.alignment == StringAlignment::Near) {
      EXPECT_NEAR(ink.left, 50, 3);
    } else if (c.alignment == StringAlignment::Center) {
      EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 2);
    } else {
      EXPECT_NEAR(ink.right, 150, 3);
    }
    EXPECT_GE(ink.top, 10) << "the line's top is at the point";
    EXPECT_LE(ink.bottom, 10 + 20);
  }
}

TEST(GdiplusText, WrappingShowsOnlyWholeLinesAndCutsAfterAWord) {
  Font font("", 12, FontStyleRegular);
  Bitmap scratch(4, 4);
  Graphics measure(&scratch);
  const float line = measure.MeasureString(u"Ag", font, PointF{}, SingleLine()).Height;
  const std::u16string text = u"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda";
  // Without a height limit the text wraps onto several lines.
  auto all = Drawn(120, 200, [&](Graphics& g) { g.DrawString(text, font, RectF{0, 0, 120, 0}, Wrapping(), kInk); });
  EXPECT_GT(Ink(*all).bottom, 2 * line) << "wrapped onto a third line";
  EXPECT_LE(Ink(*all).right, 120);
  // With room for one and a half lines, one line only.
  auto one = Drawn(120, 200, [&](Graphics& g) { g.DrawString(text, font, RectF{0, 0, 120, line * 1.5f}, Wrapping(), kInk); });
  EXPECT_LT(Ink(*one).bottom, line) << "only the whole line";
  // Less than a line: nothing.
  auto none = Drawn(120, 200, [&](Graphics& g) { g.DrawString(text, font, RectF{0, 0, 120, line * 0.8f}, Wrapping(), kInk); });
  EXPECT_TRUE(Ink(*none).empty());
  // The cut line is its whole words that fit with "...": the same pixels
  // as that text drawn freely.
  // Room for "alpha beta ga...", so a cut inside a word would show more.
  const float width = measure.MeasureString(u"alpha beta ga\u2026", font, PointF{}, SingleLine()).Width;
  auto cut = Drawn(200, 40, [&](Graphics& g) { g.DrawString(text, font, RectF{0, 0, width, line * 1.2f}, Wrapping(), kInk); });
  auto expected = Drawn(200, 40, [&](Graphics& g) { g.DrawString(u"alpha beta\u2026", font, PointF{0, 0}, SingleLine(), kInk); });
  EXPECT_TRUE(SamePixels(*cut, *expected)) << "cut after \"beta\", not inside \"gamma\"";
  // Two lines shown: the first stays as wrapped, the second is cut.
  const std::u16string words = u"word word word word word word word word";
  const float two_width = measure.MeasureString(u"word word\u2026", font, PointF{}, SingleLine()).Width + 1;
  auto two = Drawn(200, 60, [&](Graphics& g) { g.DrawString(words, font, RectF{0, 0, two_width, line * 2.5f}, Wrapping(), kInk); });
  auto two_expected = Drawn(200, 60, [&](Graphics& g) {
    g.DrawString(u"word word", font, PointF{0, 0}, SingleLine(), kInk);
    g.DrawString(u"word word\u2026", font, PointF{0, line}, SingleLine(), kInk);
  });
  EXPECT_TRUE(SamePixels(*two, *two_expected));
  // A single word too long for the width is cut after whole characters.
  auto word = Drawn(200, 40, [&](Graphics& g) {
    g.DrawString(u"incomprehensibilities", font, RectF{0, 0, width, line * 1.2f}, Wrapping(), kInk);
  });
  EXPECT_LE(Ink(*word).right, static_cast<int>(width));
  EXPECT_FALSE(Ink(*word).empty());
  EXPECT_LT(Ink(*word).bottom, line);
  // Text that fits is drawn as it is, without an ellipsis.
  auto fits = Drawn(200, 40, [&](Graphics& g) { g.DrawString(u"alpha", font, RectF{0, 0, width, line * 1.2f}, Wrapping(), kInk); });
  auto plain = Drawn(200, 40, [&](Graphics& g) { g.DrawString(u"alpha", font, PointF{0, 0}, SingleLine(), kInk); });
  EXPECT_TRUE(SamePixels(*fits, *plain));
}

TEST(GdiplusText, NoWrapKeepsOneLineAndCentredTextSitsInTheMiddle) {
  Font font("", 12, FontStyleRegular);
  const std::u16string text = u"alpha beta gamma delta epsilon zeta";
  auto single = Drawn(400, 80, [&](Graphics& g) { g.DrawString(text, font, RectF{0, 0, 0, 0}, SingleLine(), kInk); });
  auto wrapped = Drawn(400, 80, [&](Graphics& g) { g.DrawString(text, font, RectF{0, 0, 100, 0}, Wrapping(), kInk); });
  EXPECT_GT(Ink(*single).right, 100);
  EXPECT_LT(Ink(*single).bottom, 18);
  EXPECT_GT(Ink(*wrapped).bottom, 18);
  // Centred both ways in a rectangle, over explicit line breaks.
  StringFormat centred = StringFormat::GenericTypographic();
  centred.SetAlignment(StringAlignment::Center);
  centred.SetLineAlignment(StringAlignment::Center);
  auto middle = Drawn(400, 200, [&](Graphics& g) {
    g.DrawString(u"One line\n\nand a longer line below", font, RectF{0, 0, 400, 200}, centred, kInk);
  });
  const Box ink = Ink(*middle);
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 200, 2);
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 100, 4);
  EXPECT_GT(ink.bottom - ink.top, 30) << "three lines";
}

TEST(GdiplusText, ClipColourAndUtf16) {
  Font font("", 40, FontStyleBold);
  // A clip keeps the text to its rectangle until it is reset.
  auto clipped = Drawn(200, 60, [&](Graphics& g) {
    g.SetClip(RectF{0, 0, 60, 60});
    g.DrawString(u"IIIIIIII", font, PointF{0, 0}, SingleLine(), kInk);
    g.ResetClip();
    g.FillRectangle(0xFF00FF00, 150, 0, 10, 10);
  });
  EXPECT_LT(Ink(*clipped).right, 160);
  EXPECT_EQ(clipped->GetPixel(155, 5), 0xFF00FF00u) << "drawing after the reset is not clipped";
  for (int x = 61; x < 150; ++x)
    for (int y = 0; y < 60; ++y) ASSERT_EQ(clipped->GetPixel(x, y), kWhite) << x << "," << y;
  // The middle of a thick stem has the colour itself.
  auto red = Drawn(60, 60, [&](Graphics& g) { g.DrawString(u"I", font, PointF{10, 0}, SingleLine(), 0xFFC01020); });
  const Box ink = Ink(*red);
  ASSERT_FALSE(ink.empty());
  EXPECT_EQ(red->GetPixel((ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2), 0xFFC01020u);
  // UTF-16: a pair of surrogates is one character; a lone one is U+FFFD.
  auto pair = Drawn(120, 60, [&](Graphics& g) { g.DrawString(u"\U0001F600", font, PointF{0, 0}, SingleLine(), kInk); });
  auto lone = Drawn(120, 60, [&](Graphics& g) { g.DrawString(std::u16string(1, char16_t(0xD800)), font, PointF{0, 0}, SingleLine(), kInk); });
  auto replacement = Drawn(120, 60, [&](Graphics& g) { g.DrawString(u"\uFFFD", font, PointF{0, 0}, SingleLine(), kInk); });
  auto two = Drawn(120, 60, [&](Graphics& g) { g.DrawString(u"\uFFFD\uFFFD", font, PointF{0, 0}, SingleLine(), kInk); });
  EXPECT_TRUE(SamePixels(*lone, *replacement));
  EXPECT_FALSE(SamePixels(*pair, *two)) << "the pair is one character, not two unpaired halves";
}

}  // namespace
