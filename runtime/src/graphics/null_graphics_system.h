// The "null" GPU plug-in: takes the guest's command stream and frame records
// without drawing from them (it keeps the latest frame record) and presents
// each frame as an empty (black) picture under the overlays, through SDL's
// renderer. A frame to capture (`gpu_capture_frame`, RequestFrameCapture) is
// drawn with OpenGL on its own, from guest memory as it is submitted: what
// earlier frames drew is not in it (a frame that clears what it draws into,
// such as a menu's, comes out as a run that draws every frame draws it). The
// "xenos" plug-in builds on it.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "rex/graphics/frame_renderer.h"

#include "rex/graphics/graphics_system.h"
#include "rex/ui/immediate_drawer.h"
#include "rex/ui/presenter.h"

namespace rex::graphics {

class NullGraphicsSystem : public GraphicsSystem, public ui::UIProvider {
 public:
  NullGraphicsSystem();
  ~NullGraphicsSystem() override;

  uint32_t SetupPresentation(ui::WindowedAppContext& context) override;
  ui::Presenter* presenter() override { return presenter_.get(); }
  ui::UIProvider* ui_provider() override { return presenter_ ? this : nullptr; }
  // Keeps the cache folder, where a frame capture goes.
  void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id, bool blocking) override;
  void ExecuteCommands(uint32_t guest_address, uint32_t word_count) override;
  void Swap() override;
  // Keeps the frame as the latest and ends the frame; the picture stays black.
  // A frame to capture is first drawn on its own and written to the cache
  // folder as frame_<N>.png.
  void SubmitFrame(std::shared_ptr<const FrameRecord> frame) override;
  std::shared_ptr<const FrameRecord> LatestFrame() const override;

  std::unique_ptr<ui::ImmediateDrawer> CreateImmediateDrawer() override;

 protected:
  // Keeps the frame as the latest.
  void KeepFrame(std::shared_ptr<const FrameRecord> frame);
  // Whether frame `frame_number` (0: the first presented) is one that
  // `gpu_capture_frame` names.
  bool Captured(uint64_t frame_number) const;
  // Writes the frame's picture to the cache folder as frame_<N>.png and logs
  // it (`alone`: drawn on its own).
  void Capture(const Picture& picture, bool alone = false);

 private:
  std::vector<uint64_t> capture_frames_;
  std::filesystem::path cache_root_;
  // Draws the frames to capture (made at the first; none without OpenGL).
  std::unique_ptr<FrameRenderer> capture_renderer_;
  bool capture_renderer_tried_ = false;
  bool video_started_ = false;
  std::unique_ptr<ui::Presenter> presenter_;
  mutable std::mutex frame_mutex_;
  std::shared_ptr<const FrameRecord> latest_frame_;
};

}  // namespace rex::graphics
