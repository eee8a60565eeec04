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

// When frames were carried in the window, the line says what carrying and
// drawing one cost on average; when the game waited for the drawing, how
// long in all and for which reasons (the waits of the window alone).
TEST_F(FrameStatsTest, TheLineSaysWhatCarryingAndDrawingCostAndWhyTheGameWaited) {
  using Counts = rex::graphics::GraphicsSystem::FrameCounts;
  DrawingSystem drawing;
  rex::graphics::SetCurrentGraphicsSystem(&drawing);
  const auto window = [&](const Counts& at_end) {
    for (int i = 0; i < 1199; ++i) PresentAfter(25 * kMs);
    drawing.counts = at_end;
    PresentAfter(25 * kMs);
  };
  PresentAfter(0);
  Counts counts;
  counts.drawn = 600;
  counts.dropped = 600;
  counts.carried = 600;
  counts.carrying_ns = 600 * 3 * kMs;
  counts.drawing_ns = 600 * 40 * kMs;
  counts.waited_ns[Counts::kForCapture] = 5 * kMs;
  counts.waited_ns[Counts::kWhilePaused] = 1200 * kMs;
  window(counts);
  // The second window: 300 drawn, 150 carried; only waits for frames.
  counts.drawn += 300;
  counts.dropped += 150;
  counts.carried += 150;
  counts.carrying_ns += 150 * 2 * kMs;
  counts.drawing_ns += 300 * 50 * kMs;
  counts.waited_ns[Counts::kForFrames] += 700 * kMs;
  window(counts);
  // The third: frames drawn, none carried, no wait.
  counts.drawn += 1200;
  counts.drawing_ns += 1200 * 10 * kMs;
  window(counts);
  rex::graphics::SetCurrentGraphicsSystem(nullptr);
  const std::vector<std::string> lines = FpsLines();
  ASSERT_GE(lines.size(), 3u);
  const std::string head = "[fps] 40.0 frames per second over the last 30 s, slowest frame 25.0 ms; ";
  EXPECT_EQ(lines[lines.size() - 3],
            head + "20.0 drawn and 20.0 dropped a second (carrying one took 3.0 ms, drawing one 40.0 ms); the game "
                   "waited 1205 ms for the drawing (5 for a capture, 0 for frames to carry, 0 for bytes to carry, "
                   "1200 while dropping was paused)");
  EXPECT_EQ(lines[lines.size() - 2],
            head + "10.0 drawn and 5.0 dropped a second (carrying one took 2.0 ms, drawing one 50.0 ms); the game "
                   "waited 700 ms for the drawing (0 for a capture, 700 for frames to carry, 0 for bytes to carry, 0 "
                   "while dropping was paused)");
  EXPECT_EQ(lines.back(), head + "40.0 drawn and 0.0 dropped a second");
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
