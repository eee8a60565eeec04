// The dial gauge (sector tip and fan count, tick glows, highlight pulse) and
// the slide panel (out, pulsing, back, finished) frame by frame.
#include <cmath>

#include "console/crt.h"
#include "layout_test.h"

namespace {

using game::Layout;

// Fixture for the dial: it keeps the guest addresses of a layout and its dial block, and the tests
// read the block back after an update. The entries used run up to 15: ticks on 2 to 12, highlights
// on 13 to 15.
class DialTest : public vk8test::LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    layout_ = NewLayout(16, 2);
    // The identity map: the value is the angle in degrees.
    const uint32_t map = Next(16);
    PutFloats(map, {-1000, 1000, -1000, 1000});
    Layout(layout_)->mainMap = map;
    Layout(layout_)->mainMapCount = 1;
    block_ = Next(sizeof(game::DialGaugeState));
    Layout(layout_)->dialBlock = block_;
    auto d = Dial();
    d->radiusX = 50;
    d->radiusY = 40;
    // Different values per point show which base a point was computed from; the tip is expected
    // from those of point 0, the hub.
    for (int p = 0; p < 6; ++p) {
      d->baseX[p] = 100.0f + float(p);
      d->baseY[p] = 200.0f + float(p);
      d->baseU[p] = 30 + p;
      d->baseV[p] = 60 + p;
    }
    d->tickEntry = 2;  // ticks on entries 2 to 12
    d->highlightEntry = 13;
    // Read from guest memory, so the expected sines and cosines use the gauge's own factor.
    factor_ = ReadBE<float>(game::kAngleFactor);
  }
  rex::GuestRef<game::DialGaugeState> Dial() const { return rex::GuestRef<game::DialGaugeState>(block_); }
  float Alpha(int32_t i) const { return At(layout_, i)->alpha; }
  uint32_t layout_ = 0, block_ = 0;
  float factor_ = 0;
};

TEST_F(DialTest, TheTipMovesToThePointAfterTheFansLastTriangle) {
  // Bound B1 exactly at 90 degrees of this factor.
  WriteBE<float>(game::kDialSectorBounds, 90.0f * factor_);
  struct Case {
    float degrees;
    int32_t triangles;
    int32_t tip;  // -1: no point moves
  };
  // A fan of n triangles ends at point n + 1, so 200 degrees gives 3 triangles and moves point 4.
  // An angle below 0 also leaves the first sector, and 400 keeps four triangles without moving a
  // tip.
  for (const Case& c : {Case{90, 1, 2}, Case{90.01f, 2, 3}, Case{0, 1, 2}, Case{-10, 2, 3}, Case{200, 3, 4},
                        Case{300, 4, 5}, Case{400, 4, -1}}) {
    game::UpdateDialGauge(layout_, c.degrees);
    auto d = Dial();
    EXPECT_EQ(int32_t(d->triangles), c.triangles) << c.degrees;
    const float angle = c.degrees * factor_;
    // All six points are checked after every update, so the tip of the previous case must be back
    // at its base: point 3 moves at 90.01 and rests again at 0.
    for (int p = 0; p < 6; ++p) {
      if (p == c.tip) {
        EXPECT_NEAR(float(d->x[p]), 100.0f - 50.0f * std::cos(angle), 1e-3) << c.degrees;
        EXPECT_NEAR(float(d->y[p]), 200.0f - 40.0f * std::sin(angle), 1e-3) << c.degrees;
        // Texel coordinates are integers cut toward zero: at 200 degrees u is 30 + 46.98 = 76.98,
        // giving 76. The tolerance of 1 covers a result that rounds across a whole number.
        EXPECT_NEAR(int32_t(d->u[p]), std::trunc(30.0f - 50.0f * std::cos(angle)), 1) << c.degrees;
        EXPECT_NEAR(int32_t(d->v[p]), std::trunc(60.0f - 40.0f * std::sin(angle)), 1) << c.degrees;
      } else {
        EXPECT_EQ(float(d->x[p]), 100.0f + float(p)) << c.degrees << " point " << p << " at its base";
        EXPECT_EQ(int32_t(d->v[p]), 60 + p) << c.degrees << " point " << p;
      }
    }
  }
  // A quarter turn: the tip lies Ry above the hub.
  game::UpdateDialGauge(layout_, 90);
  EXPECT_NEAR(float(Dial()->x[2]), 100.0f, 1e-4);
  EXPECT_NEAR(float(Dial()->y[2]), 160.0f, 1e-4);
  // The map's output is clamped to its record: 1000 degrees of a {0..1 -> 0..360} map is 360.
  PutFloats(Layout(layout_)->mainMap, {0, 1, 0, 360});
  game::UpdateDialGauge(layout_, 1000);
  EXPECT_EQ(int32_t(Dial()->triangles), 4);
}

// Tick i stands at value 10 x i and is drawn by entry 2 + i. Falling from 25 to 5 passes 20 and
// 10, but neither 30 nor 0.
TEST_F(DialTest, TicksGlowWhenTheValueFallsBackThroughThem) {
  // T = 10: previous 25, new 5 triggers ticks 1 and 2 only.
  Dial()->previousValue = 25;
  Dial()->tickGlow[5] = 1;
  Dial()->tickGlow[6] = -7;
  game::UpdateDialGauge(layout_, 5);
  auto d = Dial();
  EXPECT_EQ(int32_t(d->tickGlow[0]), 0);
  // A tick just triggered keeps the full 90 in this call; its countdown starts with the next one.
  EXPECT_EQ(int32_t(d->tickGlow[1]), 90);
  EXPECT_EQ(int32_t(d->tickGlow[2]), 90);
  EXPECT_EQ(int32_t(d->tickGlow[3]), 0);
  EXPECT_EQ(int32_t(d->tickGlow[5]), 0) << "1 goes to 0";
  EXPECT_EQ(int32_t(d->tickGlow[6]), 0) << "a negative counter becomes 0";
  EXPECT_EQ(Alpha(3), console::sinf(90 * factor_));
  EXPECT_EQ(Alpha(4), console::sinf(90 * factor_));
  EXPECT_EQ(Alpha(2), 0.0f);
  EXPECT_EQ(Alpha(7), 0.0f) << "tick 5 at sin(0)";
  EXPECT_EQ(float(d->previousValue), 5.0f);
  // Rising again triggers nothing; the glow fades one step a call.
  game::UpdateDialGauge(layout_, 35);
  EXPECT_EQ(int32_t(Dial()->tickGlow[1]), 89);
  EXPECT_EQ(Alpha(3), console::sinf(89 * factor_));
}

TEST_F(DialTest, HighlightsPulseOnRequestAndFadeAfter) {
  for (int call = 0; call < 8; ++call) {
    rex::CallGuest(rex::HostRoutineAddress<&game::UpdateDialHighlight>(), layout_, 1, 2);
    // The pulse is taken before the counter advances by 4, so the first call shows sin(0) and the
    // eighth sin(28), though the counter then stands at 32.
    EXPECT_EQ(Alpha(13), console::sinf(float(4 * call) * factor_)) << call;
    EXPECT_EQ(Alpha(14), console::sinf(float(4 * call) * factor_)) << call;
    EXPECT_EQ(Alpha(15), 0.0f) << call;
  }
  EXPECT_EQ(int32_t(Dial()->pulseCounter), 32);
  const float pulse = Dial()->pulseValue;
  // Without a request the last pulse shrinks to 0.9 of itself and the counter returns to 0, so a
  // later request starts again from sin(0).
  game::UpdateDialHighlight(layout_, 0, 0);
  EXPECT_EQ(float(Dial()->pulseValue), pulse * 0.9f);
  EXPECT_EQ(Alpha(13), pulse * 0.9f) << "still lit while above the low constant";
  EXPECT_EQ(int32_t(Dial()->pulseCounter), 0);
  Dial()->pulseValue = 0;
  game::UpdateDialHighlight(layout_, 2, 0);
  EXPECT_EQ(int32_t(Dial()->highlightsLit), 0) << "at the low constant nothing is lit";
  EXPECT_EQ(Alpha(13), 0.0f);
  // The counter wraps after 180.
  Dial()->pulseCounter = 180;
  game::UpdateDialHighlight(layout_, 2, 3);
  EXPECT_EQ(int32_t(Dial()->pulseCounter), 0);
  EXPECT_EQ(Alpha(15), console::sinf(180 * factor_));
}

class SlidePanelTest : public vk8test::LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    layout_ = NewLayout(22, 3);
    block_ = Next(sizeof(game::SlidePanelState));
    Layout(layout_)->slideBlock = block_;
    Panel()->sprite1 = 1;
    Panel()->sprite2 = 2;
    Panel()->glow = 0;
    Layout(layout_)->groupF = Group(3, 1);
    Layout(layout_)->groupB = Group(30, 1);  // past the list: skipped
  }
  rex::GuestRef<game::SlidePanelState> Panel() const { return rex::GuestRef<game::SlidePanelState>(block_); }
  float Dy(int32_t i) const { return float(At(layout_, i)->y[0]) - 20.0f; }
  void Step(int32_t mode, int32_t value) { game::UpdateSlidePanel(layout_, mode, value); }
  uint32_t layout_ = 0, block_ = 0;
};

// Phases run 0 idle, 1 sliding out, 2 out, 3 sliding back, 4 finished, then 0 again. A slide takes
// one call to start and thirty to move.
TEST_F(SlidePanelTest, ThePanelSlidesOutPulsesAndSlidesBack) {
  Step(2, 0);
  EXPECT_EQ(int32_t(Panel()->phase), 0) << "no value, no request";
  const auto still = LayoutEntryBytes(layout_);
  Step(1, 5);
  EXPECT_EQ(int32_t(Panel()->phase), 1);
  EXPECT_EQ(int32_t(Panel()->counter), 30);
  EXPECT_EQ(LayoutEntryBytes(layout_), still) << "nothing moves on the request";
  Step(0, 0);  // a release during the slide is not seen
  EXPECT_NEAR(Dy(1), 40.0f / 30.0f, 1e-4);
  EXPECT_NEAR(Dy(2), 24.0f / 30.0f, 1e-4);
  EXPECT_NEAR(Dy(3), 24.0f / 30.0f, 1e-4) << "group F's entry";
  for (int call = 0; call < 29; ++call) Step(1, 5);
  EXPECT_EQ(int32_t(Panel()->phase), 2);
  // Compared exactly: the thirtieth move has to land on the full distance, not on a sum of rounded
  // thirtieths.
  EXPECT_EQ(Dy(1), 40.0f);
  EXPECT_EQ(Dy(2), 24.0f);
  EXPECT_EQ(Dy(3), 24.0f);
  EXPECT_EQ(Dy(4), 0.0f) << "not a slide sprite";

  // Out: the glow sprite (entry 21) follows sin(0), sin(4), ...
  for (int call = 0; call < 3; ++call) {
    Step(1, 5);
    EXPECT_EQ(float(At(layout_, 21)->alpha), console::sinf(float(4 * call) * ReadBE<float>(game::kAngleFactor)));
  }
  const float glow = Panel()->glow;
  Step(3, 5);
  EXPECT_EQ(int32_t(Panel()->phase), 3);
  EXPECT_EQ(int32_t(Panel()->counter), 30);
  // The call that started the return left the glow alone, so a single factor of 0.9 shows here.
  Step(3, 5);
  EXPECT_EQ(float(Panel()->glow), glow * 0.9f) << "fading";
  EXPECT_NEAR(Dy(1), 40.0f - 40.0f / 30.0f, 1e-4) << "from just below the full distance";
  EXPECT_NEAR(Dy(2), 24.0f - 24.0f / 30.0f, 1e-4);
  for (int call = 0; call < 29; ++call) Step(0, 0);
  EXPECT_EQ(int32_t(Panel()->phase), 4);
  EXPECT_EQ(Dy(1), 0.0f) << "back at the base";
  EXPECT_EQ(Dy(2), 0.0f);
  EXPECT_EQ(Dy(3), 0.0f);
  // Phase 4 gives way to 0 on this call, which clears the glow and does not take up the request it
  // carries.
  Step(1, 5);
  EXPECT_EQ(int32_t(Panel()->phase), 0);
  EXPECT_EQ(float(Panel()->glow), 0.0f);
  EXPECT_EQ(float(At(layout_, 21)->alpha), 0.0f);
}

}  // namespace
