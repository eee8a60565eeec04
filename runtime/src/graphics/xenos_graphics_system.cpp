#include "xenos_graphics_system.h"

#include "rex/graphics/frame_record.h"
#include "rex/memory.h"
#include "rex/status.h"
#include "rex/ui/presenter.h"

namespace rex::graphics {

XenosGraphicsSystem::XenosGraphicsSystem() : renderer_(FrameRenderer::Create()) {}

XenosGraphicsSystem::~XenosGraphicsSystem() {
  if (presenter()) presenter()->SetPictureSource(nullptr);
}

uint32_t XenosGraphicsSystem::SetupPresentation(ui::WindowedAppContext& context) {
  const uint32_t status = NullGraphicsSystem::SetupPresentation(context);
  if (!StatusFailed(status) && presenter() && renderer_) presenter()->SetPictureSource(&pictures_);
  return status;
}

void XenosGraphicsSystem::SubmitFrame(std::shared_ptr<const FrameRecord> frame) {
  if (renderer_ && frame) {
    if (const uint8_t* base = GuestBase()) {
      renderer_->Render(*frame, base, pictures_.back());
      pictures_.Publish();
    }
  }
  NullGraphicsSystem::SubmitFrame(std::move(frame));
}

}  // namespace rex::graphics
