// The "xenos" GPU plug-in: draws every frame record with OpenGL (offscreen,
// FrameRenderer) on a drawing thread of its own and presents the pictures
// under the overlays. The thread that submits a frame copies what the frame
// reads of guest memory and goes on; the drawing thread draws from the copy
// while the guest's next frame is made. Without an OpenGL context it runs on
// as the null plug-in does: black frames.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "null_graphics_system.h"
#include "rex/graphics/frame_renderer.h"

namespace rex::graphics {

class XenosGraphicsSystem final : public NullGraphicsSystem {
 public:
  XenosGraphicsSystem();
  ~XenosGraphicsSystem() override;

  uint32_t SetupPresentation(ui::WindowedAppContext& context) override;
  // Copies what the frame reads of guest memory (on the caller, the guest's
  // render thread, while guest memory still holds it) and hands the frame to
  // the drawing thread without waiting for it: up to kFramesWaiting frames
  // wait for the drawing thread, in their order; when that many wait, the
  // oldest is dropped in favour of the newest (the one after it is drawn
  // next; what the dropped one changes is carried into it). The caller
  // waits only while a frame to capture waits (it is never dropped, and the
  // game goes on once it is taken), while the dropped ones waiting to be
  // carried reach kMaxDroppedFrames or kMaxDroppedBytes, or while dropping
  // does not pay (the drop policy below).
  // The drawing thread publishes each drawn frame's picture and ends the
  // frame. The frames `gpu_capture_frame` names, and the frame after each
  // RequestFrameCapture, are also written to the cache folder as
  // frame_<N>.png.
  void SubmitFrame(std::shared_ptr<const FrameRecord> frame) override;
  void WaitForDrawing() override;
  bool CountFrames(FrameCounts& counts) const override;
  // Once the frames handed over are drawn: draws the frame so far offscreen
  // (its picture is not shown) and reads the texture level as the renderer
  // then holds it.
  bool ReadBackTexture(const FrameRecord& frame_so_far, uint32_t texture, uint32_t layer, uint32_t level,
                       Picture& picture) override;

  bool draws() const { return renderer_ != nullptr; }
  PictureExchange& pictures() { return pictures_; }

  // The drop policy. Frames that may wait for the drawing thread before one
  // is dropped: two, so that a frame that takes longer to draw than the
  // game's frame, and the few after it, are all drawn as long as the drawing
  // catches up within a frame (the picture shown is then a frame later
  // meanwhile). Dropped frames, and bytes of their snapshots, that may
  // wait to be carried at once (two seconds of frames, so that a drawing
  // held up for a while, by a costly carry or a busy machine, catches up
  // without the game waiting; some movie pictures' texels): beyond them the
  // submitting thread waits for the drawing thread. Dropping pays while
  // carrying a dropped frame takes less time than drawing one: each carry's
  // time per frame is set against the drawing's (an average over the recent
  // frames drawn); once
  // kCostlyCarriesToPause carries in a row took at least as long per frame,
  // no frame is dropped (each waits for room among those waiting, the pace
  // of the drawing) until kDrawnBeforeRetry more frames have been drawn,
  // when dropping is tried again. (A single costly carry is paid already;
  // pausing after it spares nothing unless the next is costly too.)
  static constexpr std::size_t kFramesWaiting = 2;
  static constexpr std::size_t kMaxDroppedFrames = 120;
  static constexpr std::size_t kMaxDroppedBytes = std::size_t{64} << 20;
  static constexpr int kCostlyCarriesToPause = 2;
  static constexpr uint64_t kDrawnBeforeRetry = 6;
  // How much lower the drawing thread's priority is than the program's (its
  // nice value above theirs).
  static constexpr int kDrawingNiceness = 10;
  // Whether frames are not dropped for now (the drop policy above).
  bool DroppingPaused();
  // Tests: called on the drawing thread with each frame's number before it
  // is drawn (a hook that takes its time slows the drawing down), and with
  // the number of the frame drawn next before the frames dropped before it
  // are carried (slows the carry down).
  void SetDrawHookForTesting(std::function<void(uint64_t frame_number)> hook);
  void SetCarryHookForTesting(std::function<void(uint64_t frame_number)> hook);

 private:
  // The drawing thread: draws each frame handed over from its snapshot,
  // after carrying the frames dropped before it.
  void DrawFrames();
  // Why a frame submitted now would wait for the drawing (none: it does
  // not). Holding mutex_.
  std::optional<FrameCounts::Wait> WaitReason() const;

  struct HandedOver {
    std::shared_ptr<const FrameRecord> frame;
    std::unique_ptr<GuestSnapshot> snapshot;
    bool captured = false;  // never dropped
  };

  std::unique_ptr<FrameRenderer> renderer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<HandedOver> waiting_;    // not taken by the drawing thread yet, oldest first
  std::vector<HandedOver> dropped_;   // replaced before it was taken, oldest first
  std::size_t dropped_bytes_ = 0;     // of their snapshots
  uint64_t drops_paused_until_ = 0;   // drawn frames before dropping is tried again (0: dropping)
  std::atomic<uint64_t> drawn_count_{0}, dropped_count_{0};
  std::atomic<uint64_t> waited_ns_[FrameCounts::kWaits] = {};
  std::atomic<uint64_t> carried_count_{0}, carrying_ns_{0}, drawing_ns_{0};
  std::function<void(uint64_t)> draw_hook_, carry_hook_;
  // The drawing thread's: the recent time of drawing a frame (0: none drawn
  // yet), and the carries in a row that took at least as long per frame.
  double drawing_average_ns_ = 0;
  int costly_carries_ = 0;
  // The drawing thread's: the time reading the pictures took, in all (a
  // carry's share of it is the frame drawn before it's).
  uint64_t reading_ns_ = 0;
  bool drawing_ = false, stopping_ = false;
  std::vector<std::unique_ptr<GuestSnapshot>> spare_snapshots_;
  std::thread drawing_thread_;
  PictureExchange pictures_;
  Picture drawn_so_far_;  // slot 0 of a frame drawn for a read-back
};

}  // namespace rex::graphics
