// The race HUD's status sign and start countdown: which picture the sign
// shows for the race phase, its blink, and the four countdown sprites' show
// bytes, alphas and slides at each threshold of the race clock.
#include <cmath>
#include <optional>

#include "race_hud_fixture.h"

namespace {

// A countdown sprite's look: show byte (7 as left), alpha (-1 as left) and
// slide from its layout place (the 1000 it was moved away as left).
struct Look {
  uint32_t visible = 7;
  float alpha = -1;
  float dy = 1000;
  // Slides are compared to a thousandth: they are placed from the layout
  // place at 100.
  bool operator==(const Look& o) const {
    return visible == o.visible && alpha == o.alpha && std::fabs(dy - o.dy) < 1e-3f;
  }
};
using Looks = std::array<Look, 4>;
class StatusCountdownTest : public vk8test::RaceHudTest {
 protected:
  void SetUp() override {
    RaceHudTest::SetUp();
    game::CreateHudItemA(hud_);
    game::CreateHudItemB(hud_);
  }
};

TEST_F(StatusCountdownTest, TheSignFollowsThePhaseAndThePlacesOfTheViewedPlayer) {
  const struct {
    int32_t phase, detail, mode, viewed, place0, place1;
    int32_t row;  // -1: the picture is left as it was
  } cases[] = {
      {2, 0, 0, 0, 3, 3, 0},
      {2, 1, 0, 0, 0, 3, 3},   // the first player won
      {2, 1, 0, 0, 2, 0, 4},
      {2, 1, 3, 1, 2, 0, 3},   // two players, the second viewed: his place
      {2, 1, 3, 1, 0, 5, 4},
      {2, 1, 3, 0, 0, 5, 3},   // the first viewed
      {2, 1, 0, 1, 0, 5, 3},   // the second viewed outside the two-player game
      {2, 2, 0, 0, 0, 0, -1},  // shown, picture kept
      {3, 0, 0, 0, 0, 0, 2},
      {4, 0, 0, 0, 0, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.phase << " " << c.detail << " " << c.mode << " " << c.viewed);
    game::SetEntryRectByIndex(H()->itemA, 1);
    game::SetIconVisible(H()->itemA, 0);
    S().raceProgress = c.phase;
    S().hudClassFlag = c.detail;
    S().header.raceKind = c.mode;
    H()->viewedIndex = c.viewed;
    P0().place = c.place0;
    S().players[1].place = c.place1;
    game::UpdateHudItemA(hud_);
    EXPECT_EQ(RowOf(kSign), c.row < 0 ? 1 : c.row);
    EXPECT_EQ(Visible(kSign), 1u);
  }
}

TEST_F(StatusCountdownTest, TheWarningSignBlinksSixteenFramesOnSixteenOff) {
  const uint32_t car = Heap(1024);
  H()->viewedCar = car;
  S().raceProgress = 1;
  for (const int32_t frame : {0, 15, 16, 31, 32}) {
    SCOPED_TRACE(frame);
    WriteBE<uint32_t>(car + 676, 1);
    H()->clock.ticks = 50 * frame + 49;
    game::SetEntryRectByIndex(H()->itemA, 0);
    game::UpdateHudItemA(hud_);
    EXPECT_EQ(RowOf(kSign), 1);
    EXPECT_EQ(Visible(kSign), (frame / 16) % 2 == 0 ? 1u : 0u);
    // Without the warning the sign hides and keeps its picture.
    WriteBE<uint32_t>(car + 676, 0);
    game::SetIconVisible(H()->itemA, 1);
    game::SetEntryRectByIndex(H()->itemA, 2);
    game::UpdateHudItemA(hud_);
    EXPECT_EQ(RowOf(kSign), 2);
    EXPECT_EQ(Visible(kSign), 0u);
  }
}

// The countdown on test constants: thresholds -100 .. -700 in their order,
// the end at 5000, a fraction of 0.001 per unit, slides of 10 in and 20 out.
class CountdownTest : public StatusCountdownTest {
 protected:
  static constexpr float kThresholds[7] = {-100, -200, -300, -400, -500, -600, -700};
  void SetUp() override {
    StatusCountdownTest::SetUp();
    for (int i = 0; i < 7; ++i) WriteBE<float>(game::kCountdownThresholds[i], kThresholds[i]);
    WriteBE<float>(game::kCountdownEnd, 5000.0f);
    WriteBE<float>(game::kCountdownFraction, 0.001f);
    WriteBE<float>(game::kCountdownInOffset, 10.0f);
    WriteBE<float>(game::kCountdownOutOffset, 20.0f);
  }
  Looks Run(int32_t clock) {
    for (int32_t n = 0; n < 4; ++n) {
      const int32_t e = kCountdownFirst + n;
      W(e)->visible = 7;
      W(e)->alpha = -1;
      game::MoveEntryQuadTo(main_, e, game::ElementBaseQuad(main_, e)->x[0],
                            float(game::ElementBaseQuad(main_, e)->y[0]) + 1000);
    }
    S().raceClock = clock;
    game::UpdateHudItemB(hud_);
    Looks looks;
    for (int32_t n = 0; n < 4; ++n) {
      const int32_t e = kCountdownFirst + n;
      looks[n] = {Visible(e), W(e)->alpha, float(W(e)->y[0]) - float(game::ElementBaseQuad(main_, e)->y[0])};
    }
    return looks;
  }
};

TEST_F(CountdownTest, EachThresholdChangesItsSpritesFromOneUnitAbove) {
  // q = -(clock mod 3000) x 0.001 for the clocks below (all in (-3000, 0]).
  auto q = [](int32_t c) { return float(-(c % 3000)) * 0.001f; };
  auto in = [&](int32_t c) { return Look{1, 1.0f - q(c), 10.0f * q(c)}; };   // shown, coming in
  auto out = [&](int32_t c) { return Look{7, q(c), 20.0f * (1.0f - q(c))}; };  // going out
  const Look hidden{0, -1, 1000}, left{};
  const struct {
    int32_t clock;
    Looks looks;
  } cases[] = {
      {0, {left, out(0), left, left}},
      {-99, {left, out(-99), left, left}},
      {-100, {left, left, hidden, left}},           // not above -100: the next test
      {-199, {left, left, hidden, left}},
      {-200, {left, in(-200), out(-200), hidden}},  // 1 in, 2 out, 3 hidden
      {-299, {left, in(-299), out(-299), hidden}},
      {-300, {left, left, left, hidden}},
      {-399, {left, left, left, hidden}},
      {-400, {left, left, in(-400), out(-400)}},
      {-499, {left, left, in(-499), out(-499)}},
      {-500, {left, left, left, left}},             // 3 holds
      {-599, {left, left, left, left}},
      {-600, {left, left, left, in(-600)}},
      {-699, {left, left, left, in(-699)}},
      {-700, {left, left, left, left}},             // before the countdown
      {-5000, {left, left, left, left}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clock);
    EXPECT_EQ(Run(c.clock), c.looks);
  }
}

TEST_F(CountdownTest, SpriteZeroFadesInOverTheFirstSecondAndOutUntilTheEnd) {
  const Look left{};
  // Clock 1: 1 hidden, 0 shown at 0.001; 2999 at 2.999 clamps to the full 1.
  EXPECT_EQ(Run(1), (Looks{Look{1, 0.001f, 1000}, Look{0, -1, 1000}, left, left}));
  EXPECT_EQ(Run(2999), (Looks{Look{1, 1.0f, 1000}, Look{0, -1, 1000}, left, left}));
  // 3000: r = 0, full alpha, no slide; 3500: half gone, slid up 10 x 0.5;
  // 4500: the fraction 1.5 counts as the full 1.
  EXPECT_EQ(Run(3000), (Looks{Look{7, 1.0f, 0.0f}, left, left, left}));
  EXPECT_EQ(Run(3500), (Looks{Look{7, 1.0f - 500 * 0.001f, -(10.0f * (500 * 0.001f))}, left, left, left}));
  EXPECT_EQ(Run(4500), (Looks{Look{7, 0.0f, -10.0f}, left, left, left}));
  // 4999 is below the end; 5000 hides sprite 0.
  EXPECT_EQ(Run(4999)[0].visible, 7u);
  EXPECT_EQ(Run(5000), (Looks{Look{0, -1, 1000}, left, left, left}));
  // -3000 has r = 0: q = 0.
  WriteBE<float>(game::kCountdownThresholds[0], -4000.0f);
  EXPECT_EQ(Run(-3000), (Looks{left, Look{7, 0.0f, 20.0f}, left, left}));
}

}  // namespace
