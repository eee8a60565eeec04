// Bar and entry animations on the widget fixture (positions 0, 1, 2 name
// entries 10, 12, 14 unless a case says otherwise): the two-sprite bar,
// rows down and sliding, the blink, the zoom pulse and the texture draw.
// Row height 24, sweep 90 degrees, sign -1, blink 0.5 sin + 0.5, pulse
// amplitude 0.25 about (480, 360) and (800, 360).
#include <cmath>
#include <numbers>

#include "widget_fixture.h"

namespace {

using Corners = std::vector<std::array<float, 2>>;

class WidgetAnimationTest : public vk8test::WidgetTest {
 protected:
  uint32_t Widget(std::vector<int32_t> positions = {10, 12, 14}) { return BoundWidget(20, positions); }
  Corners QuadOf(int32_t i) const {
    Corners corners;
    for (int k = 0; k < 4; ++k) corners.push_back({float(W(i)->x[k]), float(W(i)->y[k])});
    return corners;
  }
  // Entry i's base quad, stretched to `width` from its left edge.
  static Corners Stretched(int32_t i, float width) {
    const float left = 20.0f * float(i);
    return {{left, 100}, {left + width, 100}, {left + width, 120}, {left, 120}};
  }
};

TEST_F(WidgetAnimationTest, TheBarSplitsAtItsThreshold) {
  const uint32_t w = Widget();
  // Full 100, threshold 80: scale 1 / 100 of the 16-pixel sprites.
  game::TransformElementQuads(w, 100, 80, 50);
  EXPECT_EQ(Visible(14), 0u);
  EXPECT_EQ(QuadOf(12), Stretched(12, 8));
  for (const float value : {90.0f, 130.0f, 100.0f}) {
    game::TransformElementQuads(w, 100, 80, value);
    const float upper = 16.0f * (std::min(value, 100.0f) / 100.0f);
    EXPECT_EQ(Visible(14), 1u) << value;
    EXPECT_EQ(QuadOf(12), Stretched(12, 12.8f)) << value;
    // The upper part starts at the lower part's right edge.
    EXPECT_EQ(QuadOf(14), (Corners{{252.8f, 100}, {280 + upper, 100}, {280 + upper, 120}, {252.8f, 120}})) << value;
  }
  game::TransformElementQuads(w, 100, 80, 80);  // equal to the threshold: one sprite
  EXPECT_EQ(Visible(14), 0u);
  EXPECT_EQ(QuadOf(12), Stretched(12, 12.8f));
}

TEST_F(WidgetAnimationTest, RowsDownAndSlidesStartFromTheBase) {
  const uint32_t w = Widget();
  game::InitElementQuadsB(w, 2, 1.5f);
  EXPECT_EQ(Corner0(10), (std::array<float, 2>{200, 149.5f}));
  EXPECT_EQ(Corner0(11), (std::array<float, 2>{220, 149.5f}));
  game::InitElementQuadsB(w, 0, 0);
  EXPECT_EQ(Corner0(10), (std::array<float, 2>{200, 100}));
  EXPECT_EQ(Corner0(11), (std::array<float, 2>{220, 100}));
  EXPECT_EQ(Corner0(12), (std::array<float, 2>{240, 100}));

  // From = to stays at its row at every time.
  for (const int32_t time : {0, 3, 6, 9}) {
    EXPECT_EQ(game::AnimateElementQuads(w, 2, 2, 6, time, 0), 0);
    EXPECT_EQ(Corner0(10), (std::array<float, 2>{200, 148})) << time;
  }
  // From 3 up to 1 over 6 steps: row 3 at 0, row 1 at the end.
  game::AnimateElementQuads(w, 3, 1, 6, 0, 0);
  EXPECT_EQ(Corner0(10), (std::array<float, 2>{200, 172}));
  game::AnimateElementQuads(w, 3, 1, 6, 6, 0.5f);
  EXPECT_NEAR(float(W(10)->y[0]), 124.5f, 1e-4f);
  EXPECT_NEAR(float(W(11)->y[0]), 124.5f, 1e-4f);
  // Down from 1 to 3, half way: sin 45 degrees of two rows.
  game::AnimateElementQuads(w, 1, 3, 6, 3, 0);
  EXPECT_NEAR(float(W(10)->y[0]), 124.0f + 48.0f * std::sin(std::numbers::pi_v<float> / 4), 1e-3f);
}

TEST_F(WidgetAnimationTest, TheBlinkChangesOnlyTheEntryAfterTheFirst) {
  const uint32_t w = Widget();
  game::StepElementBlink(w, 90);
  EXPECT_EQ(float(W(11)->alpha), 1.0f);
  EXPECT_EQ(float(W(10)->alpha), 0.5f);
  game::StepElementBlink(w, 0);
  EXPECT_EQ(float(W(11)->alpha), 0.5f);
  game::StepElementBlink(w, 270);
  EXPECT_NEAR(float(W(11)->alpha), 0.0f, 1e-6f);
  const auto before = WidgetEntryBytes();
  game::StepElementBlink(Widget({kWidgetEntries - 1}), 90);
  EXPECT_EQ(WidgetEntryBytes(), before);
}

TEST_F(WidgetAnimationTest, ThePulseScalesBothPairsAboutTheirPointsAndFadesThem) {
  const uint32_t w = Widget({0, 20, 30});
  game::AnimateElementTransform(w, 0);
  // Scale 1 about a fixed point: the base quads.
  for (const int32_t e : {20, 21, 30, 31}) {
    EXPECT_EQ(QuadOf(e), Stretched(e, 16)) << e;
    EXPECT_EQ(float(W(e)->alpha), 1.0f) << e;
  }
  game::AnimateElementTransform(w, 90);
  // Entry 20 grows by 1.25 about (480, 360), entry 21 by 1.5.
  EXPECT_NEAR(float(W(20)->x[0]), 480 + (400 - 480) * 1.25f, 1e-3f);
  EXPECT_NEAR(float(W(21)->x[0]), 480 + (420 - 480) * 1.5f, 1e-3f);
  EXPECT_NEAR(float(W(30)->y[2]), 360 + (120 - 360) * 1.25f, 1e-3f);
  EXPECT_NEAR(float(W(31)->x[1]), 800 + (636 - 800) * 1.5f, 1e-3f);
  for (const int32_t e : {20, 21, 30, 31}) EXPECT_NEAR(float(W(e)->alpha), 0.0f, 1e-6f) << e;
  EXPECT_EQ(float(W(22)->alpha), 0.5f);
}

TEST_F(WidgetAnimationTest, ATextureIsDrawnAtItsOwnSizeAndANullOneNotAtAll) {
  game::DrawElementSprites(0, 0, 0xFFFFFFFF, 0, 10, 20);
  EXPECT_TRUE(Types().empty());
  const uint32_t entry = PutTextureEntry(Next(8), console::CreateTexture(device(), 300, 70, 1, 0, 0, 0x18280186, 0, 3));
  const uint32_t record = Next(4);
  WriteBE<uint32_t>(record, entry);
  game::DrawElementSprites(1, 2, 0xFFFFFFFF, record, 10, 20);
  ASSERT_EQ(Types(), (std::vector<uint32_t>{55, 14}));
  EXPECT_EQ(U(Packets()[1].payload + 8), entry);
  std::vector<std::array<float, 2>> corners;
  for (uint32_t k = 0; k < 4; ++k) {
    corners.push_back({ReadBE<float>(Packets()[1].payload + 12 + 8 * k), ReadBE<float>(Packets()[1].payload + 16 + 8 * k)});
  }
  EXPECT_EQ(corners, (std::vector<std::array<float, 2>>{{10, 20}, {310, 20}, {310, 90}, {10, 90}}));
}

}  // namespace
