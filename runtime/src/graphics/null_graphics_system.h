// The "null" GPU plug-in: takes the guest's command stream and frame records
// without drawing from them (it keeps the latest frame record) and presents
// each frame as an empty (black) picture under the overlays, through SDL's
// renderer. The "xenos" plug-in builds on it.
#pragma once

#include <memory>
#include <mutex>

#include "rex/graphics/graphics_system.h"
#include "rex/ui/immediate_drawer.h"
#include "rex/ui/presenter.h"

namespace rex::graphics {

class NullGraphicsSystem : public GraphicsSystem, public ui::UIProvider {
 public:
  ~NullGraphicsSystem() override;

  uint32_t SetupPresentation(ui::WindowedAppContext& context) override;
  ui::Presenter* presenter() override { return presenter_.get(); }
  ui::UIProvider* ui_provider() override { return presenter_ ? this : nullptr; }
  void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id, bool blocking) override;
  void ExecuteCommands(uint32_t guest_address, uint32_t word_count) override;
  void Swap() override;
  // Keeps the frame as the latest and ends the frame; the picture stays black.
  void SubmitFrame(std::shared_ptr<const FrameRecord> frame) override;
  std::shared_ptr<const FrameRecord> LatestFrame() const override;

  std::unique_ptr<ui::ImmediateDrawer> CreateImmediateDrawer() override;

 protected:
  // Keeps the frame as the latest.
  void KeepFrame(std::shared_ptr<const FrameRecord> frame);

 private:
  bool video_started_ = false;
  std::unique_ptr<ui::Presenter> presenter_;
  mutable std::mutex frame_mutex_;
  std::shared_ptr<const FrameRecord> latest_frame_;
};

}  // namespace rex::graphics
