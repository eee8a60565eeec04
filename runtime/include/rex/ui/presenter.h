// Draws frames into a window with SDL's renderer: the guest's newest picture
// (letterboxed, black around it; all black when there is none) with the UI
// drawers (the overlays) on top.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace rex::graphics {
class PictureExchange;
}

namespace rex::ui {

class Window;

// Something drawn over every frame, in ascending order.
class UIDrawer {
 public:
  virtual ~UIDrawer() = default;
  // UI thread, inside Presenter::Paint.
  virtual void Draw(SDL_Renderer* renderer, uint32_t width, uint32_t height) = 0;
  // The renderer is about to go: free what was made with it.
  virtual void OnRendererLost() {}
};

class Presenter {
 public:
  Presenter() = default;
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Binds to a window, making a renderer for it, or unbinds (null). Called
  // by Window::SetPresenter. False (logged) when no renderer could be made.
  bool AttachWindow(Window* window);
  SDL_Renderer* renderer() const { return renderer_; }

  // Where the guest's pictures come from (null: none, black frames). UI
  // thread.
  void SetPictureSource(graphics::PictureExchange* source);

  void AddUIDrawer(UIDrawer* drawer, int32_t order);
  void RemoveUIDrawer(UIDrawer* drawer);

  // Asks the window for a repaint; callable from any thread (the guest's
  // frame ends on its render thread).
  void RequestPaint();
  // Draws and shows one frame. UI thread.
  void Paint();
  uint64_t painted_frames() const { return painted_frames_.load(std::memory_order_relaxed); }

 private:
  struct DrawerEntry {
    UIDrawer* drawer;
    int32_t order;
  };
  void ReleaseRenderer();
  void UpdatePicture();
  void DrawPicture(int width, int height);

  std::mutex window_mutex_;  // guards window_ against RequestPaint
  Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  graphics::PictureExchange* picture_source_ = nullptr;
  SDL_Texture* picture_texture_ = nullptr;  // streaming, the newest picture
  uint32_t picture_width_ = 0, picture_height_ = 0;
  double picture_aspect_ = 16.0 / 9.0;  // the picture's shape at the game's own size
  bool has_picture_ = false;
  std::vector<DrawerEntry> drawers_;
  std::atomic<uint64_t> painted_frames_{0};
};

}  // namespace rex::ui
