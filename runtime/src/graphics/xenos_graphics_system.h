// The "xenos" GPU plug-in: draws every frame record with OpenGL (offscreen,
// FrameRenderer) on a drawing thread of its own and presents the pictures
// under the overlays. The thread that submits a frame copies what the frame
// reads of guest memory and goes on; the drawing thread draws from the copy
// while the guest's next frame is made. Without an OpenGL context it runs on
// as the null plug-in does: black frames.
#pragma once

#include <condition_variable>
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
  // Also keeps the cache folder, where a frame capture goes.
  void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id, bool blocking) override;
  // Copies what the frame reads of guest memory (on the caller, the guest's
  // render thread, while guest memory still holds it) and hands the frame to
  // the drawing thread, once that has taken the frame before; the drawing
  // thread publishes its picture and ends the frame. The frames
  // `gpu_capture_frame` names are also written to the cache folder as
  // frame_<N>.png.
  void SubmitFrame(std::shared_ptr<const FrameRecord> frame) override;
  void WaitForDrawing() override;
  // Once the frames handed over are drawn: draws the frame so far offscreen
  // (its picture is not shown) and reads the texture level as the renderer
  // then holds it.
  bool ReadBackTexture(const FrameRecord& frame_so_far, uint32_t texture, uint32_t layer, uint32_t level,
                       Picture& picture) override;

  bool draws() const { return renderer_ != nullptr; }
  PictureExchange& pictures() { return pictures_; }

 private:
  void Capture(const Picture& picture);
  // The drawing thread: draws each frame handed over from its snapshot.
  void DrawFrames();

  struct HandedOver {
    std::shared_ptr<const FrameRecord> frame;
    std::unique_ptr<GuestSnapshot> snapshot;
  };

  std::unique_ptr<FrameRenderer> renderer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<HandedOver> handed_over_;  // not taken by the drawing thread yet
  bool drawing_ = false, stopping_ = false;
  std::vector<std::unique_ptr<GuestSnapshot>> spare_snapshots_;
  std::thread drawing_thread_;
  std::vector<uint64_t> capture_frames_;
  std::filesystem::path cache_root_;
  PictureExchange pictures_;
  Picture drawn_so_far_;  // slot 0 of a frame drawn for a read-back
};

}  // namespace rex::graphics
