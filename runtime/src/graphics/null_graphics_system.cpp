#include "null_graphics_system.h"

#include <SDL.h>
#include <spdlog/logger.h>

#include "rex/graphics/frame_record.h"
#include "rex/logging.h"

namespace rex::graphics {
namespace {

spdlog::logger* GpuLog() { return GetLogger("gpu"); }

}  // namespace

NullGraphicsSystem::~NullGraphicsSystem() {
  presenter_.reset();
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

uint32_t NullGraphicsSystem::SetupPresentation(ui::WindowedAppContext& context) {
  if (presenter_) return kStatusSuccess;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    GpuLog()->error("SDL video could not be started for presentation: {}", SDL_GetError());
    return kStatusUnsuccessful;
  }
  video_started_ = true;
  presenter_ = std::make_unique<ui::Presenter>();
  return kStatusSuccess;
}

void NullGraphicsSystem::InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                                                  bool blocking) {
  // This plug-in translates no shaders, so there is nothing to store.
  GpuLog()->debug("No shaders to store for title {:08X} under {}", title_id, cache_root.string());
}

void NullGraphicsSystem::ExecuteCommands(uint32_t guest_address, uint32_t word_count) {
  // Accepted and not drawn: the picture stays empty.
}

void NullGraphicsSystem::Swap() {
  if (presenter_) presenter_->RequestPaint();
}

void NullGraphicsSystem::KeepFrame(std::shared_ptr<const FrameRecord> frame) {
  std::lock_guard lock(frame_mutex_);
  latest_frame_ = std::move(frame);
}

void NullGraphicsSystem::SubmitFrame(std::shared_ptr<const FrameRecord> frame) {
  KeepFrame(std::move(frame));
  Swap();
}

std::shared_ptr<const FrameRecord> NullGraphicsSystem::LatestFrame() const {
  std::lock_guard lock(frame_mutex_);
  return latest_frame_;
}

std::unique_ptr<ui::ImmediateDrawer> NullGraphicsSystem::CreateImmediateDrawer() {
  return std::make_unique<ui::ImmediateDrawer>();
}

}  // namespace rex::graphics
