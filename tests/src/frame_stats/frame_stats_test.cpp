#include "vk8/frame_stats/frame_stats.h"

#include <gtest/gtest.h>

#include "guest_test.h"

namespace {

void CountFrames(int n) {
  for (int i = 0; i < n; ++i) vk8::CountFrame();
}

TEST(FrameStats, TheRateIsMeasuredOverHalfSecondIntervals) {
  // One tick per nanosecond.
  vk8test::TestClock clock(1'000'000'000, 5'000'000'000);
  vk8::FrameStatsProvider provider;
  const uint64_t start = vk8::PresentedFrames();

  CountFrames(30);
  clock.Advance(499'999'999);
  rex::ui::FrameStats stats = provider();
  EXPECT_EQ(stats.frames_presented, start + 30) << "the count is always current";
  EXPECT_EQ(stats.frames_per_second, 0.0) << "not yet half a second: no measurement";
  EXPECT_EQ(stats.frame_time_ms, 0.0);

  clock.Advance(1);  // 500 ms since the provider was made
  stats = provider();
  EXPECT_DOUBLE_EQ(stats.frames_per_second, 60.0);
  EXPECT_NEAR(stats.frame_time_ms, 1000.0 / 60.0, 1e-9);

  // A copy shares the samples: it measures from the same last sample.
  vk8::FrameStatsProvider copy = provider;
  CountFrames(15);
  clock.Advance(250'000'000);
  stats = copy();
  EXPECT_DOUBLE_EQ(stats.frames_per_second, 60.0) << "the previous rate with the current count";
  EXPECT_EQ(stats.frames_presented, start + 45);
  clock.Advance(250'000'000);
  stats = provider();
  EXPECT_DOUBLE_EQ(stats.frames_per_second, 30.0);
  EXPECT_DOUBLE_EQ(stats.frame_time_ms, 500.0 / 15.0);

  // An interval without frames: no rate, no frame time.
  clock.Advance(2'000'000'000);
  stats = copy();
  EXPECT_EQ(stats.frames_per_second, 0.0);
  EXPECT_EQ(stats.frame_time_ms, 0.0);
  EXPECT_EQ(stats.frames_presented, start + 45);
}

TEST(FrameStats, TimeIsReadFromTheCounterAtItsOwnFrequency) {
  // 10 MHz: a tick is 100 ns.
  vk8test::TestClock clock(10'000'000, 123);
  vk8::FrameStatsProvider provider;
  CountFrames(10);
  clock.Advance(4'999'999);
  EXPECT_EQ(provider().frames_per_second, 0.0) << "499,999,900 ns";
  clock.Advance(1);
  EXPECT_DOUBLE_EQ(provider().frames_per_second, 20.0) << "500,000,000 ns";
}

}  // namespace
