#include "rex/ui/presenter.h"

#include <algorithm>

#include <SDL.h>
#include <spdlog/logger.h>

#include "rex/logging.h"
#include "rex/ui/window.h"

namespace rex::ui {

Presenter::~Presenter() { ReleaseRenderer(); }

void Presenter::ReleaseRenderer() {
  if (!renderer_) return;
  for (const DrawerEntry& entry : drawers_) entry.drawer->OnRendererLost();
  SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
}

bool Presenter::AttachWindow(Window* window) {
  ReleaseRenderer();
  {
    std::lock_guard lock(window_mutex_);
    window_ = window;
  }
  if (!window) return true;
  // The first renderer SDL offers for the window (hardware, else software),
  // waiting for the display's refresh where the driver can.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
  renderer_ = SDL_CreateRenderer(window->sdl_window(), -1, 0);
  if (!renderer_) {
    GetLogger("core")->error("No SDL renderer for the window: {}", SDL_GetError());
    return false;
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  return true;
}

void Presenter::AddUIDrawer(UIDrawer* drawer, int32_t order) {
  RemoveUIDrawer(drawer);
  auto at = std::upper_bound(drawers_.begin(), drawers_.end(), order,
                             [](int32_t o, const DrawerEntry& entry) { return o < entry.order; });
  drawers_.insert(at, {drawer, order});
}

void Presenter::RemoveUIDrawer(UIDrawer* drawer) {
  std::erase_if(drawers_, [drawer](const DrawerEntry& entry) { return entry.drawer == drawer; });
}

void Presenter::RequestPaint() {
  std::lock_guard lock(window_mutex_);
  if (window_) window_->RequestPaint();
}

void Presenter::Paint() {
  if (!renderer_) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  std::vector<DrawerEntry> snapshot = drawers_;
  for (const DrawerEntry& entry : snapshot) entry.drawer->Draw(renderer_, uint32_t(width), uint32_t(height));
  SDL_RenderPresent(renderer_);
  painted_frames_.fetch_add(1, std::memory_order_relaxed);
  if (void (*listener)() = present_listener_.load(std::memory_order_acquire)) listener();
}

}  // namespace rex::ui
