// The program's window on SDL2. Created hidden, shown by Open; its events
// come from the UI thread's SDL message loop and go to the listeners. All of
// it is UI-thread only, except RequestPaint.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rex/ui/window_listener.h"

struct SDL_Window;

namespace rex::ui {

class Presenter;
class WindowedAppContext;
class SDLWindowedAppContext;

// 0 and 5 have no client area; 1 to 4 do.
enum class WindowState : uint8_t {
  kNotOpened = 0,
  kOpening = 1,
  kOpen = 2,
  kMinimized = 3,
  kClosing = 4,
  kClosed = 5,
};

class Window {
 public:
  static constexpr uint32_t kBaseDpi = 96;

  // Null (logged) when the context is not an SDL context or SDL cannot make
  // the window.
  static std::unique_ptr<Window> Create(WindowedAppContext& context, const std::string& title, uint32_t width,
                                        uint32_t height);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDLWindowedAppContext& app_context() const { return context_; }
  const std::string& title() const { return title_; }
  void SetTitle(const std::string& title);

  void AddListener(WindowListener* listener);
  void RemoveListener(WindowListener* listener);
  // Input listeners hear input in ascending order; one that marks the event
  // handled hides it from the rest.
  void AddInputListener(WindowInputListener* listener, int32_t order);
  void RemoveInputListener(WindowInputListener* listener);

  bool IsFullscreen() const { return fullscreen_; }
  // Borderless full screen on the window's display; works before Open too.
  void SetFullscreen(bool fullscreen);

  // Shows the window; false (logged) when it cannot be opened.
  bool Open();
  // Asks the window to close: the listeners hear OnClosing, then the window
  // hides and they hear OnClosed. Does nothing unless it is open.
  void RequestClose();
  WindowState state() const { return state_; }

  // The client area in pixels; 0 by 0 unless the state is 1 to 4.
  uint32_t client_width() const;
  uint32_t client_height() const;
  // Pixel density of the window's display; 0 when SDL cannot tell.
  uint32_t dpi() const { return dpi_; }

  // The presenter that draws into the window (null: none). The window does
  // not own it.
  void SetPresenter(Presenter* presenter);
  Presenter* presenter() const { return presenter_; }
  // Asks for a repaint on the UI thread soon; callable from any thread.
  // Repeated requests before it runs make one paint.
  void RequestPaint();

  SDL_Window* sdl_window() const { return sdl_window_; }
  uint32_t sdl_window_id() const { return sdl_window_id_; }

  // Feeds one SDL event through the window as the message loop would.
  void HandleSdlEvent(const SDL_Event& event);

 private:
  struct PaintRequest;
  struct InputEntry {
    WindowInputListener* listener;
    int32_t order;
  };

  Window(SDLWindowedAppContext& context, SDL_Window* sdl_window, std::string title);
  void Paint();
  uint32_t QueryDpi() const;
  template <typename Event>
  void DispatchInput(Event& event, void (WindowInputListener::*handler)(Event&));
  void Notify(void (WindowListener::*handler)(UIEvent&));

  SDLWindowedAppContext& context_;
  SDL_Window* sdl_window_;
  uint32_t sdl_window_id_;
  std::string title_;
  uint64_t event_observer_ = 0;
  std::vector<WindowListener*> listeners_;
  std::vector<InputEntry> input_listeners_;
  WindowState state_ = WindowState::kNotOpened;
  bool fullscreen_ = false;
  uint32_t dpi_ = 0;
  Presenter* presenter_ = nullptr;
  std::shared_ptr<PaintRequest> paint_request_;
};

// The SDL window id an event belongs to; 0 for events of no window (device
// arrivals, quit requests).
uint32_t SdlEventWindowId(const SDL_Event& event);

}  // namespace rex::ui
