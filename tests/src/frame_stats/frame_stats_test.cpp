// The frame statistics over a fake frame swap at its address and a clock
// moved by hand.
#include "vk8/frame_stats/frame_stats.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/d3d.h"
#include "frame_keeper.h"
#include "guest_test.h"

namespace {

constexpr uint64_t kMs = 1'000'000;  // ticks of a 1 GHz clock
constexpr uint32_t kDevice = 0x40200000;

// A graphics system that draws frames, with the counts a test sets.
class DrawingSystem final : public vk8test::TestGraphicsSystem {
 public:
  bool CountFrames(FrameCounts& out) const override {
    out = counts;
    return true;
  }
  FrameCounts counts;
};

class FrameStatsTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    fakes_.Add(console::kPresentFrameAddress, [this](rex::PPCContext& ctx, uint8_t*) {
      presented_.push_back(ctx.r3.u32);
      ctx.r3.u64 = 0x1234;
    });
    vk8test::InstallRoutines(&vk8::RegisterFrameStatsRoutines);
  }
  // A present `step` after the one before.
  void PresentAfter(uint64_t step) {
    clock_.Advance(step);
    rex::CallGuestWith(ctx_, console::kPresentFrameAddress, kDevice);
  }
  std::vector<std::string> FpsLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : log_.Lines()) {
      if (line.rfind("core|info|[fps] ", 0) == 0) lines.push_back(line.substr(10));
    }
    return lines;
  }

  vk8test::TestClock clock_{1'000'000'000, 5'000'000'000};
  vk8test::LogCapture log_;
  std::vector<uint32_t> presented_;
};

// (The routines installed in the set-up: the first present after them starts
// the first window.)
TEST_F(FrameStatsTest, EveryThirtySecondsTheRateAndTheSlowestFrameOfTheWindowAreLogged) {
  const uint64_t before = vk8::PresentedFrames();
  PresentAfter(0);
  EXPECT_EQ(presented_, std::vector<uint32_t>{kDevice}) << "the frame is presented, the context unchanged";
  EXPECT_EQ(ctx_.r3.u32, 0x1234u) << "the swap's result is returned";
  EXPECT_TRUE(FpsLines().empty()) << "the first present only starts the window";
  // One stall of 250 ms among frames 25 ms apart: 1,191 frames after the
  // first make the 30 s.
  PresentAfter(250 * kMs);
  for (int i = 0; i < 1189; ++i) PresentAfter(25 * kMs);
  EXPECT_TRUE(FpsLines().empty()) << "29,975 ms";
  PresentAfter(25 * kMs);
  EXPECT_EQ(FpsLines(), (std::vector<std::string>{
                            "[fps] 39.7 frames per second over the last 30 s, slowest frame 250.0 ms"}));
  // The next window has no stall: 1,200 frames in 30 s.
  for (int i = 0; i < 1200; ++i) PresentAfter(25 * kMs);
  EXPECT_EQ(FpsLines().size(), 2u);
  EXPECT_EQ(FpsLines().back(), "[fps] 40.0 frames per second over the last 30 s, slowest frame 25.0 ms");
  EXPECT_EQ(vk8::PresentedFrames(), before + 2392);
  EXPECT_EQ(presented_.size(), 2392u);
  // A plug-in that draws the frames: the line also says how many it drew
  // and dropped a second over the window (of each four frames, three drawn
  // and one dropped: 900 and 300).
  DrawingSystem drawing;
  rex::graphics::SetCurrentGraphicsSystem(&drawing);
  for (uint64_t i = 1; i <= 1200; ++i) {
    drawing.counts = {i * 3 / 4, i / 4};
    PresentAfter(25 * kMs);
  }
  rex::graphics::SetCurrentGraphicsSystem(nullptr);
  ASSERT_EQ(FpsLines().size(), 3u);
  EXPECT_EQ(FpsLines().back(),
            "[fps] 40.0 frames per second over the last 30 s, slowest frame 25.0 ms; 30.0 drawn and 10.0 dropped a "
            "second");
}

TEST_F(FrameStatsTest, TheOverlaysRateIsMeasuredOverHalfSecondIntervals) {
  const rex::ui::FrameStatsProvider provider = vk8::FrameStatsProvider();
  const uint64_t start = vk8::PresentedFrames();
  rex::ui::FrameStats stats = provider();
  EXPECT_EQ(stats.frames_per_second, 0.0) << "the first call takes the first sample";
  EXPECT_EQ(stats.frame_time_ms, 0.0);
  EXPECT_EQ(stats.frames_presented, start);

  for (int i = 0; i < 30; ++i) PresentAfter(0);
  clock_.Advance(500 * kMs - 1);
  stats = provider();
  EXPECT_EQ(stats.frames_presented, start + 30) << "the count is always current";
  EXPECT_EQ(stats.frames_per_second, 0.0) << "not yet half a second";
  clock_.Advance(1);
  stats = provider();
  EXPECT_DOUBLE_EQ(stats.frames_per_second, 60.0);
  EXPECT_NEAR(stats.frame_time_ms, 1000.0 / 60.0, 1e-9);

  // A copy shares the sample: it goes on from the same last one.
  const rex::ui::FrameStatsProvider copy = provider;
  for (int i = 0; i < 15; ++i) PresentAfter(0);
  clock_.Advance(250 * kMs);
  EXPECT_DOUBLE_EQ(copy().frames_per_second, 60.0) << "the previous rate with the current count";
  clock_.Advance(250 * kMs);
  stats = provider();
  EXPECT_DOUBLE_EQ(stats.frames_per_second, 30.0);
  EXPECT_DOUBLE_EQ(stats.frame_time_ms, 500.0 / 15.0);
  // An interval without frames: no rate, no frame time.
  clock_.Advance(2000 * kMs);
  stats = copy();
  EXPECT_EQ(stats.frames_per_second, 0.0);
  EXPECT_EQ(stats.frame_time_ms, 0.0);
  EXPECT_EQ(stats.frames_presented, start + 45);
}

TEST_F(FrameStatsTest, TimeIsReadFromTheCounterAtItsOwnFrequency) {
  vk8test::TestClock slow(10'000'000, 123);  // a tick is 100 ns
  const rex::ui::FrameStatsProvider provider = vk8::FrameStatsProvider();
  provider();
  for (int i = 0; i < 10; ++i) rex::CallGuestWith(ctx_, console::kPresentFrameAddress, kDevice);
  slow.Advance(4'999'999);
  EXPECT_EQ(provider().frames_per_second, 0.0) << "499,999,900 ns";
  slow.Advance(1);
  EXPECT_DOUBLE_EQ(provider().frames_per_second, 20.0) << "500,000,000 ns";
}

}  // namespace
