// The "xenos" GPU plug-in: draws every frame record with OpenGL (offscreen,
// FrameRenderer) on the thread that submits it and presents the pictures
// under the overlays. Without an OpenGL context it runs on as the null
// plug-in does: black frames.
#pragma once

#include <memory>

#include "null_graphics_system.h"
#include "rex/graphics/frame_renderer.h"

namespace rex::graphics {

class XenosGraphicsSystem final : public NullGraphicsSystem {
 public:
  XenosGraphicsSystem();
  ~XenosGraphicsSystem() override;

  uint32_t SetupPresentation(ui::WindowedAppContext& context) override;
  // Draws the frame at once, on the caller (the guest's render thread, while
  // guest memory still holds what the frame names), publishes the picture and
  // ends the frame.
  void SubmitFrame(std::shared_ptr<const FrameRecord> frame) override;

  bool draws() const { return renderer_ != nullptr; }
  PictureExchange& pictures() { return pictures_; }

 private:
  std::unique_ptr<FrameRenderer> renderer_;
  PictureExchange pictures_;
};

}  // namespace rex::graphics
