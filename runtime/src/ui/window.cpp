/*
 * Wraps an SDL window: it tracks the window's state, turns SDL events into listener calls and has
 * its presenter paint. Events arrive through an observer on the application context, are filtered
 * by window id and go either to the window listeners or, in order, to the input listeners until
 * one handles them. Paint requests are merged into one deferred call on the UI thread. The window
 * starts hidden, is shown by Open and, once closed, cannot be opened again.
 */
#include "rex/ui/window.h"

#include <algorithm>

#include <SDL.h>
#include <spdlog/logger.h>

#include "rex/logging.h"
#include "rex/ui/presenter.h"
#include "rex/ui/sdl_windowed_app_context.h"

namespace rex::ui {
namespace {

spdlog::logger* WindowLog() { return GetLogger("core"); }

}  // namespace

// Shared with queued paints, which must not reach a window that is gone.
struct Window::PaintRequest {
  // Set to null by the window's destructor; a paint still in the queue then does nothing.
  Window* window;
  // True from the moment a paint is queued until it starts, so a burst of requests leads to one
  // paint.
  std::atomic<bool> pending{false};
};

// Returns 0 for events that carry no window id here, such as SDL_QUIT. SDL does not give that id
// to a window, so HandleSdlEvent can let 0 through to every window.
uint32_t SdlEventWindowId(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_TEXTINPUT: return event.text.windowID;
    case SDL_TEXTEDITING: return event.edit.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    default: return 0;
  }
}

std::unique_ptr<Window> Window::Create(WindowedAppContext& context, const std::string& title, uint32_t width,
                                       uint32_t height) {
  auto* sdl_context = dynamic_cast<SDLWindowedAppContext*>(&context);
  if (!sdl_context) {
    WindowLog()->error("A window needs the SDL application context");
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    WindowLog()->error("SDL video could not be started: {}", SDL_GetError());
    return nullptr;
  }
  // Closing the window is the window's business (its listeners decide), not
  // a request to end the loop.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_Window* sdl_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                            int(width), int(height),
                                            SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!sdl_window) {
    WindowLog()->error("SDL could not create the window: {}", SDL_GetError());
    // Gives back the video subsystem started above. On success that duty passes to the Window,
    // whose destructor makes the matching call.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  return std::unique_ptr<Window>(new Window(*sdl_context, sdl_window, title));
}

Window::Window(SDLWindowedAppContext& context, SDL_Window* sdl_window, std::string title)
    : context_(context),
      sdl_window_(sdl_window),
      sdl_window_id_(SDL_GetWindowID(sdl_window)),
      title_(std::move(title)),
      paint_request_(std::make_shared<PaintRequest>()) {
  paint_request_->window = this;
  dpi_ = QueryDpi();
  event_observer_ = context_.AddEventObserver([this](const SDL_Event& event) { HandleSdlEvent(event); });
}

Window::~Window() {
  // The order matters: first no more events arrive, then queued paints lose their target, then the
  // presenter lets go of its renderer, which needs the SDL window, and only then is that window
  // destroyed.
  context_.RemoveEventObserver(event_observer_);
  paint_request_->window = nullptr;
  SetPresenter(nullptr);
  SDL_DestroyWindow(sdl_window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::SetTitle(const std::string& title) {
  title_ = title;
  SDL_SetWindowTitle(sdl_window_, title_.c_str());
}

void Window::AddListener(WindowListener* listener) {
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void Window::RemoveListener(WindowListener* listener) { std::erase(listeners_, listener); }

void Window::AddInputListener(WindowInputListener* listener, int32_t order) {
  // Adding a listener a second time moves it to the new order instead of having it called twice.
  RemoveInputListener(listener);
  // After every listener of the same order: equal orders keep their arrival.
  auto at = std::upper_bound(input_listeners_.begin(), input_listeners_.end(), order,
                             [](int32_t o, const InputEntry& entry) { return o < entry.order; });
  input_listeners_.insert(at, {listener, order});
}

void Window::RemoveInputListener(WindowInputListener* listener) {
  std::erase_if(input_listeners_, [listener](const InputEntry& entry) { return entry.listener == listener; });
}

void Window::SetFullscreen(bool fullscreen) {
  if (fullscreen == fullscreen_) return;
  // The flag changes only after SDL has agreed, so after a failure the same request can be tried
  // again and listeners hear nothing.
  if (SDL_SetWindowFullscreen(sdl_window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    WindowLog()->warn("Full screen could not be switched {}: {}", fullscreen ? "on" : "off", SDL_GetError());
    return;
  }
  fullscreen_ = fullscreen;
  Notify(&WindowListener::OnFullscreenChanged);
  RequestPaint();
}

bool Window::Open() {
  // A second call changes nothing; it returns false once the window has closed.
  if (state_ != WindowState::kNotOpened) return state_ != WindowState::kClosed;
  state_ = WindowState::kOpening;
  SDL_ShowWindow(sdl_window_);
  state_ = WindowState::kOpen;
  Notify(&WindowListener::OnOpened);
  RequestPaint();
  return true;
}

void Window::RequestClose() {
  // A listener that calls RequestClose from OnClosing returns here, so the closing steps run once.
  // The SDL window is only hidden below and lives on until the destructor.
  if (state_ == WindowState::kNotOpened || state_ == WindowState::kClosing || state_ == WindowState::kClosed) return;
  state_ = WindowState::kClosing;
  Notify(&WindowListener::OnClosing);
  SDL_HideWindow(sdl_window_);
  state_ = WindowState::kClosed;
  Notify(&WindowListener::OnClosed);
}

uint32_t Window::client_width() const {
  if (state_ == WindowState::kNotOpened || state_ == WindowState::kClosed) return 0;
  int w = 0, h = 0;
  // Measured in pixels, not in SDL's window units: on a display scaled by 2, a window 1280 units
  // wide gives 2560.
  SDL_GetWindowSizeInPixels(sdl_window_, &w, &h);
  return uint32_t(std::max(w, 0));
}

uint32_t Window::client_height() const {
  if (state_ == WindowState::kNotOpened || state_ == WindowState::kClosed) return 0;
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(sdl_window_, &w, &h);
  return uint32_t(std::max(h, 0));
}

uint32_t Window::QueryDpi() const {
  float horizontal = 0;
  int display = SDL_GetWindowDisplayIndex(sdl_window_);
  // Zero means that the DPI is unknown. Otherwise it is rounded to the nearest whole number, so
  // 95.6 becomes 96.
  if (display < 0 || SDL_GetDisplayDPI(display, nullptr, &horizontal, nullptr) != 0 || horizontal <= 0) return 0;
  return uint32_t(horizontal + 0.5f);
}

void Window::SetPresenter(Presenter* presenter) {
  if (presenter == presenter_) return;
  // The old presenter destroys its renderer here, before the new one creates its own, because SDL
  // allows a window only one renderer at a time.
  if (presenter_) presenter_->AttachWindow(nullptr);
  presenter_ = presenter;
  if (presenter_) {
    presenter_->AttachWindow(this);
    RequestPaint();
  }
}

void Window::RequestPaint() {
  // The queued function holds its own reference, so the request outlives the window if need be.
  std::shared_ptr<PaintRequest> request = paint_request_;
  if (request->pending.exchange(true)) return;
  bool queued = context_.CallInUIThreadDeferred([request] {
    // Cleared before painting, so a request made during the paint queues another frame. The
    // achievement notice relies on this to keep itself drawn.
    request->pending = false;
    // The window goes away on the UI thread only, so this check holds.
    if (request->window) request->window->Paint();
  });
  // If the context refuses the call, the mark must go; otherwise later requests would return early
  // and the window would no longer repaint.
  if (!queued) request->pending = false;
}

void Window::Paint() {
  if (presenter_ && (state_ == WindowState::kOpen || state_ == WindowState::kMinimized)) presenter_->Paint();
}

void Window::Notify(void (WindowListener::*handler)(UIEvent&)) {
  UIEvent event(this);
  // A listener may remove itself or others; removed ones are not called.
  std::vector<WindowListener*> snapshot = listeners_;
  for (WindowListener* listener : snapshot) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) (listener->*handler)(event);
  }
}

template <typename Event>
void Window::DispatchInput(Event& event, void (WindowInputListener::*handler)(Event&)) {
  // Listeners are sorted by ascending order, so one at order 0 can mark the event handled before
  // one at 10 sees it. The copy keeps the loop valid if a handler changes the list, and a listener
  // removed meanwhile is passed over.
  std::vector<InputEntry> snapshot = input_listeners_;
  for (const InputEntry& entry : snapshot) {
    if (event.is_handled()) break;
    bool present = std::any_of(input_listeners_.begin(), input_listeners_.end(),
                               [&](const InputEntry& e) { return e.listener == entry.listener; });
    if (present) (entry.listener->*handler)(event);
  }
}

void Window::HandleSdlEvent(const SDL_Event& event) {
  uint32_t window_id = SdlEventWindowId(event);
  if (window_id != 0 && window_id != sdl_window_id_) return;
  switch (event.type) {
    case SDL_QUIT:
      // The process is asked to end (a signal, the session ending): the
      // window closes as if the user had closed it.
      RequestClose();
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // The event object lives only for this dispatch, so listeners must not keep a pointer to it.
      KeyEvent e(this, &event, event.key.keysym.scancode, event.type == SDL_KEYDOWN, event.key.repeat != 0);
      DispatchInput(e, &WindowInputListener::OnKeyEvent);
      break;
    }
    case SDL_TEXTINPUT: {
      TextInputEvent e(this, &event);
      DispatchInput(e, &WindowInputListener::OnTextInput);
      break;
    }
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: {
      MouseEvent e(this, &event);
      DispatchInput(e, &WindowInputListener::OnMouseEvent);
      break;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: RequestClose(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          Notify(&WindowListener::OnSizeChanged);
          RequestPaint();
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          // Only an open window becomes minimized, so a late event cannot bring a closing or
          // closed one back to life; the restore case has the same guard.
          if (state_ == WindowState::kOpen) state_ = WindowState::kMinimized;
          Notify(&WindowListener::OnMinimized);
          break;
        case SDL_WINDOWEVENT_RESTORED:
          if (state_ == WindowState::kMinimized) state_ = WindowState::kOpen;
          Notify(&WindowListener::OnRestored);
          RequestPaint();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: Notify(&WindowListener::OnFocusGained); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Notify(&WindowListener::OnFocusLost); break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          // Moving to a display with the same DPI notifies nobody.
          if (uint32_t dpi = QueryDpi(); dpi != dpi_) {
            dpi_ = dpi;
            Notify(&WindowListener::OnDpiChanged);
          }
          break;
        // The window's content has to be drawn again, for instance after it was covered.
        case SDL_WINDOWEVENT_EXPOSED: RequestPaint(); break;
        default: break;
      }
      break;
    default:
      break;
  }
}

}  // namespace rex::ui
