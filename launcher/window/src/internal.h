// Internals shared by the window layer's sources.
#pragma once

#include <cairo.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win/controls.h"
#include "win/gdi.h"
#include "win/window.h"

struct SDL_Window;
struct _PangoLayout;

namespace win::detail {

struct Queue;

struct ClassInfo {
  WNDCLASS wc;
};

struct Subclass {
  SUBCLASSPROC proc;
  uintptr_t id;
  uintptr_t ref;
};

struct ScrollState {
  bool present = false;  // shown (takes width from the client area)
  SCROLLINFO info;
  bool tracking = false;  // dragging the thumb
  int32_t drag_offset = 0;
};

// Behaviour of a built-in control kept beside its window.
struct ControlState {
  virtual ~ControlState() = default;
};

struct Window {
  uintptr_t id = 0;
  Queue* queue = nullptr;
  const ClassInfo* cls = nullptr;
  DWORD style = 0, ex_style = 0;
  std::string text;
  intptr_t ctrl_id = 0;
  intptr_t user_data = 0;
  Window* parent = nullptr;  // children only
  Window* owner = nullptr;   // top-level windows only
  std::vector<Window*> children;  // z-order, top first
  RECT rect;  // children: in the parent's client coordinates; top-level: screen, outer
  bool destroyed = false;
  bool destroying = false;
  HFONT font = nullptr;
  std::vector<Subclass> subclasses;
  // Update region (client coordinates, a bounding rectangle) and erase flag.
  bool invalid = false;
  RECT update;
  bool erase = false;
  bool redraw = true;  // WM_SETREDRAW
  // Top-level windows only.
  cairo_surface_t* surface = nullptr;
  SDL_Window* sdl = nullptr;
  bool cues_shown = false;
  bool shown_once = false;
  ScrollState vscroll;
  std::unique_ptr<ControlState> control;

  HWND handle() const { return reinterpret_cast<HWND>(id); }
  bool is_child() const { return (style & WS_CHILD) != 0; }
};

struct Timer {
  uintptr_t window;
  uintptr_t id;
  int64_t period;
  int64_t due;
};

// One UI thread's queue and input state.
struct Queue {
  std::thread::id thread;
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<MSG> posted;  // guarded by mutex
  bool woken = false;      // guarded by mutex
  // UI thread only below.
  bool quit = false;
  int quit_code = 0;
  std::vector<Timer> timers;
  std::vector<Window*> top_levels;  // creation order
  Window* focus = nullptr;
  Window* active = nullptr;
  Window* capture = nullptr;
  Window* hover = nullptr;       // under the mouse
  Window* track_leave = nullptr;  // asked for WM_MOUSELEAVE
  uint8_t keys[256] = {};
  uintptr_t last_click_window = 0;
  int64_t last_click_time = 0;
  POINT last_click_pt;
  POINT mouse_screen;
  std::vector<std::unique_ptr<Window>> graveyard;
  int dispatch_depth = 0;
};

// The calling thread's queue, made on first use.
Queue& ThisQueue();
// The window of a handle, or null when it is not a live window.
Window* Find(HWND hwnd);
Window* FindAny(uintptr_t id);  // UI thread: includes windows being destroyed
Window* TopLevel(Window* w);
// A window's client rectangle in its top-level window's client coordinates.
RECT ClientInTop(const Window* w);
// The window's whole rectangle in its top-level window's client
// coordinates (children; a top-level window's is its client area).
RECT WindowInTop(const Window* w);
// The client rectangle in the window's own coordinates (0, 0 origin of the
// window rectangle): excludes the client edge and the scroll bar.
RECT ClientInWindow(const Window* w);
bool VisibleChain(const Window* w);
bool EnabledChain(const Window* w);
// Marks the part of every window of a top-level window that lies under the
// rectangle (top-level client coordinates) for repainting.
void Expose(Window* top, const RECT& rect);
// What of the window's client area can be seen (top-level coordinates).
cairo_region_t* VisibleClientRegion(const Window* w);
cairo_region_t* VisibleWindowRegion(const Window* w);
void Present(Window* top);
const ClassInfo* FindClass(std::string_view name);
void RegisterBuiltInClasses();
LRESULT SendTo(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);
void NotifyParentCommand(Window* w, uint16_t code);
HFONT WindowFont(const Window* w);  // the window's font, else the message font
int32_t Scale(int32_t dip);           // MulDiv(dip, dpi, 96)
void PostInternal(Queue& q, const MSG& msg);

// Device contexts (gdi.cpp).
DC* NewSurfaceDc(cairo_surface_t* surface, int32_t origin_x, int32_t origin_y, cairo_region_t* clip);
cairo_surface_t* DcSurface(HDC dc, int32_t* origin_x, int32_t* origin_y);
// An ARGB colour (0xAARRGGBB) as the context's source.
void SetArgb(cairo_t* cr, uint32_t argb);
// A pango layout on the context with the layer's font options (grey
// anti-aliasing, slight hinting) in the font (none: pango's default).
_PangoLayout* NewTextLayout(cairo_t* cr, const _PangoFontDescription* font);
// Text layout helpers for the controls.
SIZE MeasureText(HFONT font, std::string_view text);
int32_t LineHeight(HFONT font);
void DrawTextLine(cairo_t* cr, HFONT font, std::string_view text, const RECT& rect, COLORREF colour,
                  UINT format);
void SetSourceColour(cairo_t* cr, COLORREF colour);
void FillRectColour(cairo_t* cr, const RECT& rect, COLORREF colour);
void FrameRectColour(cairo_t* cr, const RECT& rect, COLORREF colour);

// Begins a control's paint: its cairo context, with its client rectangle
// in `client`; null (the paint ended) while it is not to redraw.
cairo_t* BeginControlPaint(Window* w, PAINTSTRUCT& ps, RECT& client);
// The top line a list's wheel or scroll-bar message asks for (`count`
// lines, `page` to a page, `top` now); `top` for other messages and codes.
int32_t ListScrollTarget(UINT msg, WPARAM wParam, int32_t top, int32_t page, int32_t count);

// Scroll bars (scrollbar.cpp).
RECT ScrollBarRect(const Window* w);  // in window coordinates; empty when absent
void PaintScrollBar(Window* w, cairo_t* cr);  // cr in window coordinates
// A press at a point of the window (window coordinates) on its scroll bar.
bool ScrollBarPress(Window* w, POINT p);
bool ScrollBarTrack(Window* w, POINT p, bool up);

// The display (sdl_host.cpp).
bool DisplayAvailable();
void DisplayCreateWindow(Window* top);
void DisplayDestroyWindow(Window* top);
void DisplayPresent(Window* top);
void DisplaySetTitle(Window* top);
void DisplayPump();
bool DisplayWait(int64_t timeout_ms);  // with a display: waits on its events
void DisplayWake();
bool DisplayScreen(RECT* screen, RECT* work);

// Controls' window procedures (controls.cpp, combo.cpp, listview.cpp, listbox.cpp).
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboListProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace win::detail
