// The HUD edge layout and the 2D command statistics over fake queue writers,
// packet opener and HUD draw at their addresses.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "game/draw2d/sprite_draw.h"
#include "game/render_queue/command_queue.h"
#include "game/render_queue/primitive_writers.h"
#include "guest_test.h"
#include "rex/cvar.h"
#include "vk8/widescreen/widescreen.h"

namespace {

constexpr uint32_t kPackets = 0x40600000;
constexpr uint32_t kPacketStride = 0x10000;

// The full edge shift at 2.3889: (2.3889 / (16/9) - 1) x 640, about 220.
const float kFullShift = float((2.3889 / (16.0 / 9.0) - 1.0) * 640.0);

class HudEdgesTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kPackets, 64 * kPacketStride);
    // The packet opener hands out one payload after the other.
    fakes_.Add(game::kBeginCommandPacketAddress, [this](rex::PPCContext& ctx, uint8_t*) {
      ctx.r3.u64 = kPackets + kPacketStride * opened_++;
    });
    // The writers open their packet through the table and write the count
    // (r4 for quads and fans) and the next x values, 8 bytes apart from 12.
    for (uint32_t writer : {game::kQueueQuadsAddress, game::kQueueFansAddress, game::kQueueColourQuadsAddress,
                            game::kQueueOp11QuadsAddress}) {
      const bool counted = writer == game::kQueueQuadsAddress || writer == game::kQueueFansAddress;
      fakes_.Add(writer, [this, counted](rex::PPCContext& ctx, uint8_t*) {
        const uint32_t count = ctx.r4.u32;
        const uint32_t payload = rex::CallGuestWith<uint32_t>(ctx, game::kBeginCommandPacketAddress, 0u, 14u);
        WriteBE<uint32_t>(payload, counted ? count : 0);
        for (std::size_t i = 0; i < next_xs_.size(); ++i) {
          WriteBE<float>(payload + 12 + 8 * uint32_t(i), next_xs_[i]);
          WriteBE<float>(payload + 16 + 8 * uint32_t(i), 100.0f);
        }
        written_.push_back(payload);
      });
    }
    // The HUD's draw runs the body of its depth (an inner body for a nested
    // call).
    fakes_.Add(game::kDrawHudSpriteGroupsAddress, [this](rex::PPCContext&, uint8_t*) {
      hud_depth_seen_ = vk8::ThisThreadWidescreenState().hud_draw_depth;
      const std::function<void()>& body = hud_depth_seen_ > 1 ? inner_body_ : hud_body_;
      if (body) body();
    });
    vk8test::InstallRoutines(&vk8::RegisterWidescreenRoutines);
    rex::cvar::SetFlag("vk8_aspect_ratio", "2.3889");
    rex::cvar::SetFlag("vk8_hud_edges", "true");
  }
  void TearDown() override {
    for (auto [name, value] : {std::pair{"vk8_aspect_ratio", "0"}, {"vk8_hud_edges", "false"},
                               {"vk8_hud_fix", "true"}, {"vk8_hud_stats", "false"}}) {
      rex::cvar::SetFlag(name, value);
    }
    GuestMemoryTest::TearDown();
  }

  // A writer's call with these x values; returns the payload it wrote.
  uint32_t Write(uint32_t writer, uint32_t count, std::vector<float> xs) {
    next_xs_ = std::move(xs);
    rex::CallGuestWith(ctx_, writer, 0x40000100u, count, 0u, 0u, 0u, 0u);
    return written_.back();
  }
  // A quad packet spanning [a, b] (its four corners a, b, b, a).
  uint32_t Quad(float a, float b) { return Write(game::kQueueQuadsAddress, 1, {a, b, b, a}); }
  std::vector<float> Xs(uint32_t payload, uint32_t count) const {
    std::vector<float> xs;
    for (uint32_t i = 0; i < count; ++i) xs.push_back(ReadBE<float>(payload + 12 + 8 * i));
    return xs;
  }
  // The HUD's draw through the table, with `body` as what it writes.
  void DrawHud(std::function<void()> body) {
    hud_body_ = std::move(body);
    rex::CallGuestWith(ctx_, game::kDrawHudSpriteGroupsAddress, 0x40000200u);
    hud_body_ = nullptr;
  }
  static std::vector<float> Shifted(std::vector<float> xs, float shift) {
    for (float& x : xs) x = x + shift;
    return xs;
  }

  uint32_t opened_ = 0;
  std::vector<float> next_xs_;
  std::vector<uint32_t> written_;
  std::function<void()> hud_body_;
  std::function<void()> inner_body_;
  int32_t hud_depth_seen_ = -1;
};

TEST_F(HudEdgesTest, AHudWiderThanTheGroupLimitMovesRecordByRecordByTheirDistanceFromTheCentre) {
  EXPECT_NEAR(kFullShift, 220.0f, 0.01f);
  uint32_t left = 0, middle = 0, wide = 0, right = 0, partial = 0, fan = 0;
  DrawHud([&] {
    left = Quad(100, 200);     // centre 150: the full shift to the left
    middle = Quad(560, 720);   // centre 640: stays
    wide = Quad(150, 1000);    // wider than 768: stays
    right = Quad(1000, 1240);  // the worked example: the full shift right
    partial = Quad(812, 852);  // 0.3 half-widths out: weight 0.4
    fan = Write(game::kQueueFansAddress, 1, {1100, 1150, 1200});  // 1 triangle, 3 vertices
    EXPECT_EQ(Xs(left, 4), (std::vector<float>{100, 200, 200, 100})) << "nothing moves during the draw";
  });
  EXPECT_EQ(Xs(left, 4), Shifted({100, 200, 200, 100}, -kFullShift));
  EXPECT_EQ(Xs(middle, 4), (std::vector<float>{560, 720, 720, 560}));
  EXPECT_EQ(Xs(wide, 4), (std::vector<float>{150, 1000, 1000, 150}));
  EXPECT_EQ(Xs(right, 4), Shifted({1000, 1240, 1240, 1000}, kFullShift));
  EXPECT_NEAR(Xs(partial, 1)[0], 812.0f + 0.4f * kFullShift, 1e-3f);
  EXPECT_EQ(Xs(fan, 3), Shifted({1100, 1150, 1200}, kFullShift)) << "count + 2 vertices";
  EXPECT_EQ(hud_depth_seen_, 1);
  EXPECT_TRUE(vk8::ThisThreadWidescreenState().recorded.empty()) << "the list is emptied";
}

TEST_F(HudEdgesTest, AHudWithinTheGroupLimitMovesAsOneByTheWeightOfItsCentre) {
  // 300 to 1000: centre 650, close to the middle: nothing moves.
  uint32_t a = 0, b = 0;
  DrawHud([&] {
    a = Quad(300, 400);
    b = Quad(900, 1000);
  });
  EXPECT_EQ(Xs(a, 4), (std::vector<float>{300, 400, 400, 300}));
  EXPECT_EQ(Xs(b, 4), (std::vector<float>{900, 1000, 1000, 900}));
  // 900 to 1240: centre 1070, past 0.45: both move by the full shift, even
  // the one that alone would stay near the centre.
  DrawHud([&] {
    a = Quad(900, 950);
    b = Quad(1200, 1240);
  });
  EXPECT_EQ(Xs(a, 4), Shifted({900, 950, 950, 900}, kFullShift));
  EXPECT_EQ(Xs(b, 4), Shifted({1200, 1240, 1240, 1200}, kFullShift));
}

TEST_F(HudEdgesTest, OnlyCommandsTheLayoutMayMoveAreRecorded) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  uint32_t big = 0, huge = 0, odd = 0, colour = 0, op11 = 0, outside = 0;
  DrawHud([&] {
    // 1,025 quads: 4,100 vertices, past 4,096.
    big = Write(game::kQueueQuadsAddress, 1025, std::vector<float>(4100, 100.0f));
    // A count whose four-fold wraps in 32 bits to 4.
    huge = Write(game::kQueueQuadsAddress, 0x40000001, {100, 200, 200, 100});
    odd = Write(game::kQueueQuadsAddress, 1, {100, nan, 200, 100});
    colour = Write(game::kQueueColourQuadsAddress, 0, {100, 200, 200, 100});
    op11 = Write(game::kQueueOp11QuadsAddress, 0, {100, 200, 200, 100});
    Quad(100, 120);  // moves, so a layout does run
  });
  outside = Quad(100, 200);  // not inside the HUD's draw
  EXPECT_EQ(Xs(big, 2), (std::vector<float>{100, 100}));
  EXPECT_EQ(Xs(huge, 4), (std::vector<float>{100, 200, 200, 100}));
  EXPECT_EQ(Xs(odd, 1)[0], 100.0f);
  EXPECT_EQ(Xs(colour, 4), (std::vector<float>{100, 200, 200, 100})) << "colour quads are never moved";
  EXPECT_EQ(Xs(op11, 4), (std::vector<float>{100, 200, 200, 100}));
  EXPECT_EQ(Xs(outside, 4), (std::vector<float>{100, 200, 200, 100}));
  EXPECT_EQ(Xs(written_[5], 1)[0], 100.0f - kFullShift);
}

TEST_F(HudEdgesTest, NothingMovesWithoutTheEdgesOrAWiderAspectWithinSix) {
  struct Case {
    const char* flag;
    const char* value;
  };
  const Case cases[] = {{"vk8_hud_edges", "false"},   {"vk8_hud_fix", "false"},
                        {"vk8_aspect_ratio", "0"},    {"vk8_aspect_ratio", "1.7777777777777777"},
                        {"vk8_aspect_ratio", "6.5"},  {"vk8_aspect_ratio", "1.5"}};
  for (const Case& c : cases) {
    rex::cvar::SetFlag("vk8_aspect_ratio", "2.3889");
    rex::cvar::SetFlag("vk8_hud_edges", "true");
    rex::cvar::SetFlag("vk8_hud_fix", "true");
    ASSERT_TRUE(rex::cvar::SetFlag(c.flag, c.value));
    uint32_t quad = 0;
    DrawHud([&] { quad = Quad(100, 200); });
    EXPECT_EQ(Xs(quad, 4), (std::vector<float>{100, 200, 200, 100})) << c.flag << " " << c.value;
  }
  rex::cvar::SetFlag("vk8_aspect_ratio", "6");
  uint32_t quad = 0;
  DrawHud([&] { quad = Quad(100, 200); });
  EXPECT_LT(Xs(quad, 1)[0], 100.0f - 1000.0f) << "6 itself widens: (6 / (16/9) - 1) x 640 = 1520";
}

TEST_F(HudEdgesTest, OnlyTheOutermostDrawEmptiesAndLaysOutTheList) {
  uint32_t outer = 0, inner = 0;
  DrawHud([&] {
    outer = Quad(100, 200);
    inner_body_ = [&] {
      EXPECT_EQ(hud_depth_seen_, 2);
      inner = Quad(1000, 1240);
    };
    rex::CallGuestWith(ctx_, game::kDrawHudSpriteGroupsAddress, 0x40000200u);
    EXPECT_EQ(Xs(inner, 1)[0], 1000.0f) << "the inner draw lays nothing out";
    EXPECT_EQ(vk8::ThisThreadWidescreenState().recorded.size(), 2u) << "nor empties the list";
  });
  EXPECT_EQ(Xs(outer, 1)[0], 100.0f - kFullShift);
  EXPECT_EQ(Xs(inner, 1)[0], 1000.0f + kFullShift);
}

class HudStatisticsTest : public HudEdgesTest {
 protected:
  std::vector<std::string> HudLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : log_.Lines()) {
      if (line.rfind("core|info|[hud] ", 0) == 0) lines.push_back(line.substr(10));
    }
    return lines;
  }
  vk8test::LogCapture log_;
};

TEST_F(HudStatisticsTest, EveryFiveSecondsTheCommandsWrittenAndMovedAreLogged) {
  vk8test::TestClock clock(1000, 1'000'000);  // milliseconds
  ASSERT_TRUE(rex::cvar::SetFlag("vk8_hud_stats", "true"));
  Write(game::kQueueOp11QuadsAddress, 0, {0});  // the first line, at once
  ASSERT_EQ(HudLines().size(), 1u);
  log_.Clear();
  DrawHud([&] {
    Quad(100, 200);
    Quad(560, 720);
    Write(game::kQueueFansAddress, 1, {1000, 1100, 1240});
    Write(game::kQueueColourQuadsAddress, 0, {100, 200, 200, 100});
    Write(game::kQueueOp11QuadsAddress, 0, {100, 200, 200, 100});
  });
  DrawHud([&] { Quad(1000, 1100); });  // one group
  Quad(100, 200);
  clock.Advance(4999);
  Quad(100, 200);
  EXPECT_TRUE(HudLines().empty());
  clock.Advance(1);
  Write(game::kQueueColourQuadsAddress, 0, {0});
  EXPECT_EQ(HudLines(), (std::vector<std::string>{
                            "[hud] 5s of 2D commands - in sprite group: quads 3 colourquads 1 op11 1 fans 1 (shifted 3, "
                            "groups whole 1 split 1); outside: quads 2 colourquads 1 op11 0 fans 0"}));
}

TEST_F(HudStatisticsTest, OneThreadWritesTheLineOfAnIntervalWhenTwoCount) {
  vk8test::TestClock clock(1000, 2'000'000);
  ASSERT_TRUE(rex::cvar::SetFlag("vk8_hud_stats", "true"));
  vk8::CountCommand(0);
  log_.Clear();
  clock.Advance(5000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 2000; ++i) vk8::CountCommand(3);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(HudLines().size(), 1u);
  // The counts of both threads are all in this line or still counting.
  clock.Advance(5000);
  vk8::CountCommand(1);
  ASSERT_EQ(HudLines().size(), 2u);
  int fans = 0;
  for (const std::string& line : HudLines()) {
    const auto at = line.rfind("fans ");  // outside the HUD's draw
    fans += std::stoi(line.substr(at + 5));
  }
  EXPECT_EQ(fans, 4000);
  // Statistics off: nothing is counted or logged.
  ASSERT_TRUE(rex::cvar::SetFlag("vk8_hud_stats", "false"));
  clock.Advance(5000);
  vk8::CountCommand(0);
  EXPECT_EQ(HudLines().size(), 2u);
}

}  // namespace
