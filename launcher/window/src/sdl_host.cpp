// The display: SDL2 windows that show the top-level windows' surfaces and
// deliver mouse and keyboard input. Headless (SDL's dummy or offscreen
// video driver, or no video at all) nothing is shown.
#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>
#include <unordered_map>

#include "internal.h"

namespace win::detail {

namespace {

// Mirrors top-level windows into SDL windows and feeds SDL input back to them. InitVideo runs its
// setup once and settles whether there is a display; the other functions do nothing, or report
// failure, without one. DisplayPump turns SDL events into input calls and posted messages, finding
// the target through g_by_sdl_id. DisplayWait blocks the UI thread inside SDL, where a condition
// variable cannot reach it, so other threads end that wait with DisplayWake.
enum class State { kUnknown, kDisplay, kHeadless };
std::atomic<State> g_state{State::kUnknown};  // read by posting threads
bool g_video = false;  // SDL video initialised (headless too)
std::atomic<Uint32> g_wake_event{0};
std::unordered_map<Uint32, uintptr_t> g_by_sdl_id;  // SDL window id -> layer window

bool InitVideo() {
  if (g_state != State::kUnknown) return g_video;
  // Set before SDL is tried, so a failed start is not repeated on the next call.
  g_state = State::kHeadless;
  // Signals keep their usual effect (SDL would turn SIGINT and SIGTERM
  // into quit events that a headless run never reads).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  g_video = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0) {
    // The event number is stored before the state becomes kDisplay, so a thread that sees kDisplay
    // in DisplayWake also sees the number.
    g_wake_event = SDL_RegisterEvents(1);
    g_state = State::kDisplay;
  }
  return g_video;
}

// The map holds window ids, not pointers, so an event for a window that is already gone gives
// null.
Window* ByEvent(Uint32 sdl_id) {
  auto it = g_by_sdl_id.find(sdl_id);
  return it == g_by_sdl_id.end() ? nullptr : Find(reinterpret_cast<HWND>(it->second));
}

}  // namespace

bool DisplayAvailable() {
  InitVideo();
  return g_state == State::kDisplay;
}

// Also the way to move and resize: an existing SDL window just gets the new place and size. It
// covers the client area alone, so at 96 DPI a captioned window at (100, 100) puts it at (103,
// 126).
void DisplayCreateWindow(Window* top) {
  if (!DisplayAvailable() || !(top->style & WS_VISIBLE)) return;
  RECT c = ClientInWindow(top);
  int cw = c.right - c.left, ch = c.bottom - c.top;
  if (top->sdl) {
    SDL_SetWindowPosition(top->sdl, top->rect.left + c.left, top->rect.top + c.top);
    SDL_SetWindowSize(top->sdl, cw, ch);
    return;
  }
  Uint32 flags = SDL_WINDOW_SHOWN;
  // WS_CAPTION consists of two bits, so both must be set for a caption.
  if ((top->style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
  if (top->ex_style & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  top->sdl = SDL_CreateWindow(top->text.c_str(), top->rect.left + c.left, top->rect.top + c.top, cw, ch, flags);
  if (top->sdl) g_by_sdl_id[SDL_GetWindowID(top->sdl)] = top->id;
}

void DisplayDestroyWindow(Window* top) {
  if (!top->sdl) return;
  // The SDL id can be asked for only while the SDL window exists, so the map entry goes first.
  g_by_sdl_id.erase(SDL_GetWindowID(top->sdl));
  SDL_DestroyWindow(top->sdl);
  top->sdl = nullptr;
}

void DisplaySetTitle(Window* top) {
  if (top->sdl) SDL_SetWindowTitle(top->sdl, top->text.c_str());
}

void DisplayPresent(Window* top) {
  if (!top || !top->sdl || !top->surface) return;
  // Fetched anew for each present, because resizing an SDL window invalidates its old surface.
  SDL_Surface* target = SDL_GetWindowSurface(top->sdl);
  if (!target) return;
  // Cairo must finish pending drawing before its pixels are read directly.
  cairo_surface_flush(top->surface);
  int w = cairo_image_surface_get_width(top->surface), h = cairo_image_surface_get_height(top->surface);
  // Wraps cairo's pixels without copying them; freeing src below leaves them alone. ARGB32 and
  // ARGB8888 are both 32-bit values in native byte order.
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(top->surface), w, h, 32,
                                                        cairo_image_surface_get_stride(top->surface),
                                                        SDL_PIXELFORMAT_ARGB8888);
  if (!src) return;
  // Without this SDL would blend by alpha instead of copying.
  SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
  SDL_BlitSurface(src, nullptr, target, nullptr);
  SDL_FreeSurface(src);
  SDL_UpdateWindowSurface(top->sdl);
}

// Wake events match no case and are dropped; their work is done once DisplayWait has returned.
void DisplayPump() {
  if (!DisplayAvailable()) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_MOUSEMOTION:
        if (Window* w = ByEvent(e.motion.windowID)) InputMouseMove(w->handle(), e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT)
          if (Window* w = ByEvent(e.button.windowID))
            InputMouseButton(w->handle(), e.button.x, e.button.y, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      case SDL_MOUSEWHEEL:
        if (Window* w = ByEvent(e.wheel.windowID)) {
          int x = 0, y = 0;
          // The pointer position is asked for separately and passed on with the wheel step; a step
          // of 2 becomes a delta of 240.
          SDL_GetMouseState(&x, &y);
          InputMouseWheel(w->handle(), x, y, e.wheel.y * WHEEL_DELTA);
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (int vk = VirtualKeyFromScancode(e.key.keysym.scancode)) InputKey(vk, e.type == SDL_KEYDOWN);
        break;
      case SDL_WINDOWEVENT:
        if (Window* w = ByEvent(e.window.windowID)) {
          switch (e.window.event) {
            // Posted rather than destroying the window, so its procedure decides what closing
            // means.
            case SDL_WINDOWEVENT_CLOSE: PostMessage(w->handle(), WM_CLOSE, 0, 0); break;
            case SDL_WINDOWEVENT_LEAVE: InputMouseLeaveWindow(w->handle()); break;
            case SDL_WINDOWEVENT_EXPOSED: Present(w); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
              // A disabled window, such as an owner behind a modal dialog, is not activated.
              if (EnabledChain(w)) SetActiveWindow(w->handle());
              break;
            default: break;
          }
        }
        break;
      default: break;
    }
  }
}

bool DisplayWait(int64_t timeout_ms) {
  if (!DisplayAvailable()) return false;
  // The cap of 1 << 30 ms, about 12 days, keeps the value within int; WaitMessage loops and waits
  // again if time is left.
  int t = timeout_ms < 0 ? -1 : static_cast<int>(std::min<int64_t>(timeout_ms, 1 << 30));
  SDL_Event e;
  // With a null event pointer SDL leaves the event in its queue, so the following DisplayPump
  // still reads it.
  bool got = t < 0 ? SDL_WaitEvent(nullptr) : SDL_WaitEventTimeout(nullptr, t);
  (void)e;
  return got;
}

void DisplayWake() {
  // Reads the state without calling InitVideo, so a posting thread never starts SDL.
  if (g_state != State::kDisplay) return;
  SDL_Event e;
  SDL_zero(e);
  e.type = g_wake_event;
  SDL_PushEvent(&e);
}

// On failure neither rectangle is written, so callers may preset defaults. It can also succeed
// headless, when SDL's video driver did start.
bool DisplayScreen(RECT* screen, RECT* work) {
  if (!InitVideo()) return false;
  SDL_Rect b, u;
  if (SDL_GetDisplayBounds(0, &b) != 0) return false;
  *screen = RECT{b.x, b.y, b.x + b.w, b.y + b.h};
  if (SDL_GetDisplayUsableBounds(0, &u) == 0)
    *work = RECT{u.x, u.y, u.x + u.w, u.y + u.h};
  else
    *work = *screen;
  return true;
}

}  // namespace win::detail
