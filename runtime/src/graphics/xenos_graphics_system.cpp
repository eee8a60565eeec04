#include "xenos_graphics_system.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "rex/graphics/draw_settings.h"
#include "rex/graphics/frame_record.h"
#include "rex/logging.h"
#include "rex/runtime_flags.h"
#include "rex/memory.h"
#include "rex/status.h"
#include "rex/ui/presenter.h"

namespace rex::graphics {
namespace {

uint64_t NanosecondsSince(std::chrono::steady_clock::time_point start) {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace

XenosGraphicsSystem::XenosGraphicsSystem() {
  // The drawing thread makes the renderer: the renderer's own threads (the
  // software renderer's) start from it and share its lower priority, so that
  // on a machine short of cores the game's threads come first and the
  // drawing takes what they leave (it drops the frames it cannot take).
  bool made = false;
  drawing_thread_ = std::thread([this, &made] {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (errno == 0) setpriority(PRIO_PROCESS, 0, std::min(nice + kDrawingNiceness, 19));
    std::unique_ptr<FrameRenderer> renderer = FrameRenderer::Create(DrawSettingsFromFlags());
    {
      std::lock_guard lock(mutex_);
      renderer_ = std::move(renderer);
      made = true;
    }
    changed_.notify_all();
    if (renderer_) DrawFrames();
  });
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return made; });
}

XenosGraphicsSystem::~XenosGraphicsSystem() {
  if (drawing_thread_.joinable()) {
    // The frames handed over last are still drawn.
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    drawing_thread_.join();
  }
  if (presenter()) presenter()->SetPictureSource(nullptr);
}

uint32_t XenosGraphicsSystem::SetupPresentation(ui::WindowedAppContext& context) {
  const uint32_t status = NullGraphicsSystem::SetupPresentation(context);
  if (!StatusFailed(status) && presenter() && renderer_) presenter()->SetPictureSource(&pictures_);
  return status;
}

void XenosGraphicsSystem::SubmitFrame(std::shared_ptr<const FrameRecord> frame) {
  const uint8_t* base = renderer_ && frame ? GuestBase() : nullptr;
  if (!base) {
    NullGraphicsSystem::SubmitFrame(std::move(frame));
    return;
  }
  std::unique_ptr<GuestSnapshot> snapshot;
  {
    std::lock_guard lock(mutex_);
    if (!spare_snapshots_.empty()) {
      snapshot = std::move(spare_snapshots_.back());
      spare_snapshots_.pop_back();
    }
  }
  if (!snapshot) snapshot = std::make_unique<GuestSnapshot>();
  snapshot->Clear();
  renderer_->Snapshot(*frame, base, *snapshot);
  KeepFrame(frame);
  const bool captured = Captured(frame->frame_number()) || TakeFrameCaptureRequest();
  {
    // With kFramesWaiting frames waiting, the newest replaces the oldest of
    // them, unless a frame to capture waits or too many wait to be carried.
    // Each wait is counted against the reason that held it.
    std::unique_lock lock(mutex_);
    for (std::optional<FrameCounts::Wait> reason; (reason = WaitReason());) {
      const auto start = std::chrono::steady_clock::now();
      changed_.wait(lock);
      waited_ns_[*reason].fetch_add(NanosecondsSince(start), std::memory_order_relaxed);
    }
    if (waiting_.size() >= kFramesWaiting) {
      dropped_bytes_ += waiting_.front().snapshot->bytes();
      dropped_.push_back(std::move(waiting_.front()));
      waiting_.pop_front();
      dropped_count_.fetch_add(1, std::memory_order_relaxed);
    }
    waiting_.push_back(HandedOver{std::move(frame), std::move(snapshot), captured});
  }
  changed_.notify_all();
}

void XenosGraphicsSystem::SetDrawHookForTesting(std::function<void(uint64_t frame_number)> hook) {
  std::lock_guard lock(mutex_);
  draw_hook_ = std::move(hook);
}

void XenosGraphicsSystem::SetCarryHookForTesting(std::function<void(uint64_t frame_number)> hook) {
  std::lock_guard lock(mutex_);
  carry_hook_ = std::move(hook);
}

std::optional<GraphicsSystem::FrameCounts::Wait> XenosGraphicsSystem::WaitReason() const {
  // A frame to capture waiting holds the next until it is taken (so it is
  // never dropped, and the game goes no further ahead of a captured picture
  // than with one frame waiting).
  if (std::any_of(waiting_.begin(), waiting_.end(), [](const HandedOver& h) { return h.captured; })) {
    return FrameCounts::kForCapture;
  }
  if (waiting_.size() < kFramesWaiting) return std::nullopt;
  if (dropped_.size() >= kMaxDroppedFrames) return FrameCounts::kForFrames;
  if (dropped_bytes_ >= kMaxDroppedBytes) return FrameCounts::kForBytes;
  if (drawn_count_.load(std::memory_order_relaxed) < drops_paused_until_) return FrameCounts::kWhilePaused;
  return std::nullopt;
}

bool XenosGraphicsSystem::DroppingPaused() {
  std::lock_guard lock(mutex_);
  return drawn_count_.load(std::memory_order_relaxed) < drops_paused_until_;
}

bool XenosGraphicsSystem::CountFrames(FrameCounts& counts) const {
  if (!renderer_) return false;
  counts.drawn = drawn_count_.load(std::memory_order_relaxed);
  counts.dropped = dropped_count_.load(std::memory_order_relaxed);
  for (int w = 0; w < FrameCounts::kWaits; ++w) counts.waited_ns[w] = waited_ns_[w].load(std::memory_order_relaxed);
  counts.carried = carried_count_.load(std::memory_order_relaxed);
  counts.carrying_ns = carrying_ns_.load(std::memory_order_relaxed);
  counts.drawing_ns = drawing_ns_.load(std::memory_order_relaxed);
  return true;
}

void XenosGraphicsSystem::DrawFrames() {
  std::vector<HandedOver> dropped;
  std::vector<FrameRenderer::DroppedFrame> carried;
  for (;;) {
    HandedOver next;
    std::function<void(uint64_t)> hook, carry_hook;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !waiting_.empty() || stopping_; });
      if (waiting_.empty()) return;
      next = std::move(waiting_.front());
      waiting_.pop_front();
      dropped.swap(dropped_);
      dropped_bytes_ = 0;
      hook = draw_hook_;
      carry_hook = carry_hook_;
      drawing_ = true;
    }
    changed_.notify_all();
    if (!dropped.empty()) {
      carried.clear();
      for (const HandedOver& d : dropped) carried.push_back({d.frame.get(), d.snapshot.get()});
      // The picture of the frame drawn before is read in the carry, once
      // its plan is made (the end of that frame's drawing goes on while the
      // carry plans): waiting for its drawing to be done is that frame's
      // drawing, not the carry's.
      const auto start = std::chrono::steady_clock::now();
      const uint64_t read_before = reading_ns_;
      if (carry_hook) carry_hook(next.frame->frame_number());
      renderer_->CarryDroppedFrames(carried, {next.frame.get(), next.snapshot.get()});
      const uint64_t elapsed = NanosecondsSince(start);
      const uint64_t reading = std::min(reading_ns_ - read_before, elapsed);
      drawing_ns_.fetch_add(reading, std::memory_order_relaxed);
      drawing_average_ns_ += double(reading) / 8;
      const uint64_t carrying = elapsed - reading;
      carrying_ns_.fetch_add(carrying, std::memory_order_relaxed);
      carried_count_.fetch_add(carried.size(), std::memory_order_relaxed);
      const bool costly = drawing_average_ns_ > 0 && double(carrying) >= drawing_average_ns_ * double(carried.size());
      costly_carries_ = costly ? costly_carries_ + 1 : 0;
      if (costly_carries_ >= kCostlyCarriesToPause) {
        costly_carries_ = 0;
        std::lock_guard lock(mutex_);
        drops_paused_until_ = drawn_count_.load(std::memory_order_relaxed) + 1 + kDrawnBeforeRetry;
      }
    }
    const auto start = std::chrono::steady_clock::now();
    if (hook) hook(next.frame->frame_number());
    // The frame's picture is read when the drawing is done: while more
    // frames wait, at the next frame's first wait for the drawing (so that
    // the end of this frame's drawing goes on while the next is submitted;
    // the wait is counted with the next frame's drawing), else at once. It
    // is shown when read.
    const bool captured = next.captured;
    renderer_->RenderPipelined(*next.frame, *next.snapshot, pictures_.back(), [this, captured](Picture& picture) {
      reading_ns_ += picture.read_ns;
      if (captured) Capture(picture);
      pictures_.Publish();
      Swap();
    });
    bool more = false;
    if (!captured) {
      std::lock_guard lock(mutex_);
      more = !waiting_.empty();
    }
    if (!more) renderer_->ReadPipelined();
    drawn_count_.fetch_add(1, std::memory_order_relaxed);
    const uint64_t drawing = NanosecondsSince(start);
    drawing_ns_.fetch_add(drawing, std::memory_order_relaxed);
    // Of the last eight frames or so.
    drawing_average_ns_ =
        drawing_average_ns_ == 0 ? double(drawing) : drawing_average_ns_ + (double(drawing) - drawing_average_ns_) / 8;
    {
      std::lock_guard lock(mutex_);
      drawing_ = false;
      spare_snapshots_.push_back(std::move(next.snapshot));
      for (HandedOver& d : dropped) spare_snapshots_.push_back(std::move(d.snapshot));
    }
    dropped.clear();
    changed_.notify_all();
  }
}

void XenosGraphicsSystem::WaitForDrawing() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return waiting_.empty() && !drawing_; });
}

bool XenosGraphicsSystem::ReadBackTexture(const FrameRecord& frame_so_far, uint32_t texture, uint32_t layer,
                                          uint32_t level, Picture& picture) {
  picture.width = picture.height = 0;
  picture.rgba.clear();
  const uint8_t* base = GuestBase();
  if (!renderer_ || !base) return false;
  // The drawing thread is idle, and stays so while the lock is held (frames
  // are handed over by this thread).
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return waiting_.empty() && !drawing_; });
  renderer_->Render(frame_so_far, base, drawn_so_far_);
  renderer_->ReadTexture(texture, layer, level, picture);
  return true;
}

}  // namespace rex::graphics
