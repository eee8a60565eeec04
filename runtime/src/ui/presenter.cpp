#include "rex/ui/presenter.h"

#include <algorithm>

#include <SDL.h>
#include <spdlog/logger.h>

#include "rex/graphics/frame_renderer.h"
#include "rex/logging.h"
#include "rex/runtime_flags.h"
#include "rex/ui/window.h"

namespace rex::ui {

Presenter::~Presenter() { ReleaseRenderer(); }

void Presenter::ReleaseRenderer() {
  if (!renderer_) return;
  for (const DrawerEntry& entry : drawers_) entry.drawer->OnRendererLost();
  if (picture_texture_) SDL_DestroyTexture(picture_texture_);
  picture_texture_ = nullptr;
  has_picture_ = false;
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

void Presenter::SetPictureSource(graphics::PictureExchange* source) {
  picture_source_ = source;
  has_picture_ = false;
}

// Copies the newest picture, when there is one not yet shown, into the
// streaming texture.
void Presenter::UpdatePicture() {
  if (!picture_source_) return;
  const graphics::Picture* picture = picture_source_->TakeNewest();
  if (!picture) return;
  if (picture->width == 0 || picture->height == 0 ||
      picture->rgba.size() < size_t{picture->width} * picture->height * 4) {
    has_picture_ = false;
    return;
  }
  if (!picture_texture_ || picture_width_ != picture->width || picture_height_ != picture->height) {
    if (picture_texture_) SDL_DestroyTexture(picture_texture_);
    picture_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                         int(picture->width), int(picture->height));
    picture_width_ = picture->width;
    picture_height_ = picture->height;
    if (!picture_texture_) {
      GetLogger("core")->error("No texture for the guest's picture: {}", SDL_GetError());
      has_picture_ = false;
      return;
    }
  }
  // A picture drawn at a render scale is shown filtered, its extra texels
  // averaged into the window's pixels; one at the game's size as it is.
  const bool scaled = picture->scale_x > 1 || picture->scale_y > 1;
  SDL_SetTextureScaleMode(picture_texture_, scaled ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  picture_aspect_ = double(picture->width) * std::max(picture->scale_y, 1u) /
                    (double(std::max(picture->height, 1u)) * std::max(picture->scale_x, 1u));
  SDL_UpdateTexture(picture_texture_, nullptr, picture->rgba.data(), int(picture->width * 4));
  has_picture_ = true;
}

// The picture scaled to fit the window whole, centred, the game's aspect kept;
// without letterboxing (present_letterbox false) it fills the window.
void Presenter::DrawPicture(int width, int height) {
  if (!has_picture_ || !picture_texture_ || width <= 0 || height <= 0) return;
  if (!flags::present_letterbox()) {
    SDL_Rect all{0, 0, width, height};
    SDL_SetTextureBlendMode(picture_texture_, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer_, picture_texture_, nullptr, &all);
    return;
  }
  // The game's own shape (a render scale may widen or heighten the texels).
  const double fit = std::min(double(width), double(height) * picture_aspect_);
  SDL_Rect to;
  to.w = std::max(1, int(fit + 0.5));
  to.h = std::max(1, int(fit / picture_aspect_ + 0.5));
  to.x = (width - to.w) / 2;
  to.y = (height - to.h) / 2;
  SDL_SetTextureBlendMode(picture_texture_, SDL_BLENDMODE_NONE);
  SDL_RenderCopy(renderer_, picture_texture_, nullptr, &to);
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
  UpdatePicture();
  DrawPicture(width, height);
  std::vector<DrawerEntry> snapshot = drawers_;
  for (const DrawerEntry& entry : snapshot) entry.drawer->Draw(renderer_, uint32_t(width), uint32_t(height));
  SDL_RenderPresent(renderer_);
  painted_frames_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace rex::ui
