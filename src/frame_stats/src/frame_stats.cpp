#include "vk8/frame_stats/frame_stats.h"

#include <atomic>
#include <mutex>

#include "rex/clock.h"

namespace vk8 {
namespace {

// More than this since the last measurement starts a new one.
constexpr uint64_t kSampleIntervalNs = 499'999'999;

std::atomic<uint64_t> g_presented_frames{0};

uint64_t NowNs() {
  const uint64_t counter = rex::clock::QueryCounter();
  const uint64_t frequency = rex::clock::QueryFrequency();
  return counter / frequency * 1'000'000'000 + counter % frequency * 1'000'000'000 / frequency;
}

}  // namespace

void CountFrame() { g_presented_frames.fetch_add(1, std::memory_order_relaxed); }
uint64_t PresentedFrames() { return g_presented_frames.load(std::memory_order_relaxed); }

struct FrameStatsProvider::Samples {
  std::mutex mutex;
  uint64_t sampled_at_ns = NowNs();
  uint64_t sampled_frames = PresentedFrames();
  double frame_time_ms = 0;
  double frames_per_second = 0;
};

FrameStatsProvider::FrameStatsProvider() : samples_(std::make_shared<Samples>()) {}

rex::ui::FrameStats FrameStatsProvider::operator()() const {
  const uint64_t frames = PresentedFrames();
  const uint64_t now = NowNs();
  std::lock_guard lock(samples_->mutex);
  Samples& s = *samples_;
  const uint64_t elapsed = now - s.sampled_at_ns;
  if (elapsed > kSampleIntervalNs) {
    const uint64_t counted = frames - s.sampled_frames;
    s.frames_per_second = double(counted) * 1e9 / double(elapsed);
    s.frame_time_ms = counted ? double(elapsed) / 1e6 / double(counted) : 0.0;
    s.sampled_at_ns = now;
    s.sampled_frames = frames;
  }
  return {s.frame_time_ms, s.frames_per_second, frames};
}

}  // namespace vk8
