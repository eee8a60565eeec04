#include "vk8/frame_stats/frame_stats.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <spdlog/spdlog.h>

#include "console/d3d.h"
#include "rex/clock.h"
#include "rex/graphics/graphics_system.h"
#include "rex/host_routines.h"

namespace vk8 {
namespace {

constexpr int64_t kWindowNs = 30'000'000'000;
constexpr int64_t kSampleIntervalNs = 500'000'000;

// Times in nanoseconds of the monotonic clock.
struct FrameCounters {
  std::atomic<int64_t> last_frame{0};  // 0: no present yet
  std::atomic<uint64_t> total_frames{0};
  std::atomic<int64_t> slowest_frame{0};
  std::atomic<uint64_t> frames_in_window{0};
  std::atomic<int64_t> window_start{0};
  // The graphics system's drawn and dropped frames at the window's start
  // (the thread that ends a window alone touches them).
  rex::graphics::GraphicsSystem::FrameCounts window_counts;
};
FrameCounters g_counters;

rex::WrappedRoutine g_present_frame;

int64_t NowNs() { return int64_t(rex::clock::MonotonicNanoseconds()); }

void RaiseSlowest(int64_t frame) {
  int64_t slowest = g_counters.slowest_frame.load(std::memory_order_relaxed);
  while (frame > slowest && !g_counters.slowest_frame.compare_exchange_weak(slowest, frame, std::memory_order_relaxed)) {
  }
}

void Count() {
  FrameCounters& c = g_counters;
  const int64_t now = NowNs();
  const int64_t previous = c.last_frame.exchange(now, std::memory_order_relaxed);
  c.total_frames.fetch_add(1, std::memory_order_relaxed);
  if (previous == 0) {
    c.window_start.store(now, std::memory_order_relaxed);
    return;
  }
  RaiseSlowest(now - previous);
  const uint64_t n = c.frames_in_window.fetch_add(1, std::memory_order_relaxed);
  int64_t window = c.window_start.load(std::memory_order_relaxed);
  if (now - window < kWindowNs || !c.window_start.compare_exchange_strong(window, now, std::memory_order_relaxed)) {
    return;
  }
  const double seconds = double(now - window) / 1e9;
  const double slowest_ms = double(c.slowest_frame.exchange(0, std::memory_order_relaxed)) / 1e6;
  c.frames_in_window.store(0, std::memory_order_relaxed);
  // Where the plug-in draws the frames: how many a second it drew, and how
  // many it dropped while the drawing was still busy.
  std::string drawing;
  rex::graphics::GraphicsSystem::FrameCounts counts;
  if (auto* system = rex::graphics::CurrentGraphicsSystem(); system && system->CountFrames(counts)) {
    const rex::graphics::GraphicsSystem::FrameCounts& before = c.window_counts;
    drawing = fmt::format("; {:.1f} drawn and {:.1f} dropped a second",
                          double(counts.drawn - before.drawn) / seconds,
                          double(counts.dropped - before.dropped) / seconds);
    // What a frame cost the drawing, carried or drawn, when frames were
    // carried; how long the game waited for the drawing, and why.
    if (const uint64_t carried = counts.carried - before.carried; carried != 0 && counts.drawn != before.drawn) {
      drawing += fmt::format(" (carrying one took {:.1f} ms, drawing one {:.1f} ms)",
                             double(counts.carrying_ns - before.carrying_ns) / 1e6 / double(carried),
                             double(counts.drawing_ns - before.drawing_ns) / 1e6 / double(counts.drawn - before.drawn));
    }
    double waited_ms[rex::graphics::GraphicsSystem::FrameCounts::kWaits];
    double all_ms = 0;
    for (int w = 0; w < rex::graphics::GraphicsSystem::FrameCounts::kWaits; ++w) {
      waited_ms[w] = double(counts.waited_ns[w] - before.waited_ns[w]) / 1e6;
      all_ms += waited_ms[w];
    }
    if (all_ms >= 0.5) {
      drawing += fmt::format("; the game waited {:.0f} ms for the drawing ({:.0f} for a capture, {:.0f} for frames to "
                             "carry, {:.0f} for bytes to carry, {:.0f} while dropping was paused)",
                             all_ms, waited_ms[0], waited_ms[1], waited_ms[2], waited_ms[3]);
    }
    c.window_counts = counts;
  }
  if (auto* log = rex::HostLog()) {
    SPDLOG_LOGGER_INFO(log, "[fps] {:.1f} frames per second over the last {:.0f} s, slowest frame {:.1f} ms{}",
                       double(n + 1) / seconds, seconds, slowest_ms, drawing);
  }
}

// The provider's sample, shared by its copies.
struct Sample {
  std::mutex mutex;
  uint64_t frames = 0;
  int64_t time = 0;  // 0: never taken
  double frames_per_second = 0;
  double frame_time_ms = 0;
};

}  // namespace

void CountFrame(rex::PPCContext& ctx, uint8_t* base) {
  Count();
  g_present_frame(ctx, base);
}

uint64_t PresentedFrames() { return g_counters.total_frames.load(std::memory_order_relaxed); }

rex::ui::FrameStatsProvider FrameStatsProvider() {
  return [sample = std::make_shared<Sample>()] {
    const uint64_t frames = PresentedFrames();
    const int64_t now = NowNs();
    Sample& s = *sample;
    std::lock_guard lock(s.mutex);
    if (s.time == 0) {
      s.frames = frames;
      s.time = now;
    } else if (now - s.time >= kSampleIntervalNs) {
      const double seconds = double(now - s.time) / 1e9;
      const uint64_t counted = frames - s.frames;
      s.frames_per_second = double(counted) / seconds;
      s.frame_time_ms = counted != 0 ? seconds * 1000.0 / double(counted) : 0.0;
      s.frames = frames;
      s.time = now;
    }
    return rex::ui::FrameStats{s.frame_time_ms, s.frames_per_second, frames};
  };
}

void RegisterFrameStatsRoutines(rex::FunctionTableBuilder& builder) {
  rex::AddOverride(builder, console::kPresentFrameAddress, &CountFrame, g_present_frame);
  // A run of the title starts its first window at its own first present (a
  // run after another in one process does not go on with the last one's).
  FrameCounters& c = g_counters;
  c.last_frame.store(0, std::memory_order_relaxed);
  c.slowest_frame.store(0, std::memory_order_relaxed);
  c.frames_in_window.store(0, std::memory_order_relaxed);
  c.window_start.store(0, std::memory_order_relaxed);
  c.window_counts = {};
}

}  // namespace vk8
