#include "null_graphics_system.h"

#include <SDL.h>
#include <fmt/format.h>
#include <spdlog/logger.h>

#include <algorithm>
#include <cstddef>

#include "rex/graphics/draw_settings.h"
#include "rex/graphics/frame_record.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/runtime_flags.h"

namespace rex::graphics {
namespace {

spdlog::logger* GpuLog() { return GetLogger("gpu"); }

}  // namespace

NullGraphicsSystem::NullGraphicsSystem() {
  std::string error;
  capture_frames_ = flags::gpu_capture_frames(error);
  if (!error.empty()) GpuLog()->error("gpu_capture_frame: {}; no frame is captured", error);
}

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
  cache_root_ = cache_root;
}

bool NullGraphicsSystem::Captured(uint64_t frame_number) const {
  return std::find(capture_frames_.begin(), capture_frames_.end(), frame_number + 1) != capture_frames_.end();
}

void NullGraphicsSystem::Capture(const Picture& picture, bool alone) {
  const uint64_t number = picture.frame_number + 1;
  if (cache_root_.empty()) {
    GpuLog()->error("Frame {} was not captured: no cache folder is set", number);
    return;
  }
  const std::filesystem::path path = cache_root_ / fmt::format("frame_{}.png", number);
  std::error_code ignored;
  std::filesystem::create_directories(cache_root_, ignored);
  // The file holds the picture the window shows: the window draws it
  // without blending, so the target's alpha (which draws such as the glow
  // measure write on their own) is not seen; a viewer of the file would
  // show it over its own background.
  Picture shown = picture;
  for (std::size_t i = 3; i < shown.rgba.size(); i += 4) shown.rgba[i] = 255;
  std::string error;
  if (!WritePicturePng(shown, path, error)) {
    GpuLog()->error("Frame {} was not captured in {}: {}", number, path.string(), error);
    return;
  }
  GpuLog()->info("Frame {} captured in {} ({} x {}, {} draws skipped{})", number, path.string(), picture.width,
                 picture.height, picture.skipped, alone ? ", drawn alone" : "");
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
  if (frame && (Captured(frame->frame_number()) || TakeFrameCaptureRequest())) {
    // Drawn here, while guest memory still holds what the frame reads.
    if (!capture_renderer_tried_) {
      capture_renderer_tried_ = true;
      capture_renderer_ = FrameRenderer::Create(DrawSettingsFromFlags());
    }
    if (capture_renderer_ && GuestBase() != nullptr) {
      Picture picture;
      capture_renderer_->Render(*frame, GuestBase(), picture);
      Capture(picture, true);
    } else {
      GpuLog()->error("Frame {} was not captured: no OpenGL context to draw it with", frame->frame_number() + 1);
    }
  }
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
