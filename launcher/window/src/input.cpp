// Mouse and keyboard input, default message handling and dialog navigation.
#include <SDL2/SDL_scancode.h>

#include <algorithm>

#include "internal.h"

namespace win {

using namespace detail;

namespace {

constexpr int64_t kDoubleClickMs = 500;

// The deepest visible, enabled window under a point of the top-level
// window's client area (the top-level window itself when no child is).
Window* HitTest(Window* top, POINT p) {
  Window* w = top;
  for (;;) {
    Window* next = nullptr;
    // The first matching child in list order wins where siblings overlap. Just WS_VISIBLE is
    // tested, so a disabled child can be returned; callers turn it away through TakesInput. The
    // point stays in top-level coordinates all the way down.
    for (Window* c : w->children) {
      if (!(c->style & WS_VISIBLE)) continue;
      if (PtInRect(WindowInTop(c), p)) {
        next = c;
        break;
      }
    }
    if (!next) return w;
    w = next;
  }
}

// Either half may be negative while the mouse is captured, so receivers must read them as signed
// 16-bit values: point (120, 80) with the client corner at (100, 90) gives (20, -10).
LPARAM ClientPoint(Window* w, POINT top_point) {
  RECT c = ClientInTop(w);
  return MAKELPARAM(top_point.x - c.left, top_point.y - c.top);
}

// The button state is passed in because a button message must carry the state after the change.
WPARAM MouseKeys(const Queue& q, bool left_down) {
  WPARAM k = left_down ? MK_LBUTTON : 0;
  if (q.keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
  if (q.keys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
  return k;
}

// Shared by all windows and queues: InputMouseButton writes it, moves and wheel turns read it.
bool g_left_down = false;

// A window that takes input: enabled, with an enabled top-level window.
bool TakesInput(Window* w) { return w && !w->destroyed && EnabledChain(w) && VisibleChain(w); }

void UpdateHover(Queue& q, Window* now) {
  if (q.hover == now) return;
  // A leave request is used up by one WM_MOUSELEAVE; the window has to ask again for the next. The
  // pointer entering the tracked window itself leaves the request in place.
  if (q.track_leave && q.track_leave != now) {
    PostInternal(q, MSG{q.track_leave->handle(), WM_MOUSELEAVE, 0, 0, 0, {}});
    q.track_leave = nullptr;
  }
  q.hover = now;
}

bool InScrollBar(Window* w, POINT top_point) {
  RECT sb = ScrollBarRect(w);
  if (IsRectEmpty(sb)) return false;
  // The bar's rectangle is relative to the window's corner, so the point is shifted there first.
  RECT wr = WindowInTop(w);
  return PtInRect(sb, POINT{top_point.x - wr.left, top_point.y - wr.top});
}

}  // namespace

void InputMouseMove(HWND top_level, int32_t x, int32_t y) {
  Window* top = Find(top_level);
  if (!top) return;
  Queue& q = *top->queue;
  POINT p{x, y};
  Window* target = q.capture ? q.capture : HitTest(top, p);
  // Capture redirects the messages but not the hover, which keeps following the window really
  // under the pointer.
  UpdateHover(q, q.capture ? HitTest(top, p) : target);
  if (!q.capture && !TakesInput(target)) return;
  PostInternal(q, MSG{target->handle(), WM_MOUSEMOVE, MouseKeys(q, g_left_down), ClientPoint(target, p), 0, p});
}

void InputMouseButton(HWND top_level, int32_t x, int32_t y, bool down) {
  Window* top = Find(top_level);
  if (!top) return;
  Queue& q = *top->queue;
  POINT p{x, y};
  // Recorded before the early returns below, so later moves report the right state even if this
  // press is not delivered.
  g_left_down = down;
  Window* target = q.capture ? q.capture : HitTest(top, p);
  if (!q.capture) {
    UpdateHover(q, target);
    if (!TakesInput(target)) return;
    // A press on the scroll bar is handled at once: no message is posted, no click is remembered
    // and the window is not activated.
    if (down && InScrollBar(target, p)) {
      RECT wr = WindowInTop(target);
      ScrollBarPress(target, POINT{p.x - wr.left, p.y - wr.top});
      return;
    }
  }
  UINT msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
  if (down) {
    int64_t now = ClockNowMs();
    // A double click needs the class style, the same window, at most 500 ms and at most 4 pixels
    // on each axis.
    bool dbl = (target->cls->wc.style & CS_DBLCLKS) && q.last_click_window == target->id &&
               now - q.last_click_time <= kDoubleClickMs && std::abs(p.x - q.last_click_pt.x) <= 4 &&
               std::abs(p.y - q.last_click_pt.y) <= 4;
    if (dbl) {
      msg = WM_LBUTTONDBLCLK;
      // Forgetting the window makes a third quick press single again: presses at 1000, 1300 and
      // 1500 ms come as down, double, down. This relies on no window having the id 0.
      q.last_click_window = 0;
    } else {
      q.last_click_window = target->id;
      q.last_click_time = now;
      q.last_click_pt = p;
    }
    // A click activates its top-level window.
    if (q.active != top && TakesInput(top)) SetActiveWindow(top->handle());
  }
  PostInternal(q, MSG{target->handle(), msg, MouseKeys(q, down), ClientPoint(target, p), 0, p});
}

void InputMouseWheel(HWND top_level, int32_t x, int32_t y, int delta) {
  Window* top = Find(top_level);
  if (!top) return;
  Queue& q = *top->queue;
  // The wheel goes to the focused window, not the one under the pointer, unless the focus is in
  // another top-level window.
  Window* target = q.focus && TopLevel(q.focus) == top ? q.focus : top;
  if (!TakesInput(target)) return;
  RECT tc = ClientInWindow(top);
  // Wheel messages carry screen coordinates, unlike the other mouse messages here, so
  // DefWindowProc can pass them to a parent unchanged.
  POINT screen{top->rect.left + tc.left + x, top->rect.top + tc.top + y};
  PostInternal(q, MSG{target->handle(), WM_MOUSEWHEEL,
                      MAKEWPARAM(static_cast<uint16_t>(MouseKeys(q, g_left_down)), static_cast<uint16_t>(delta)),
                      MAKELPARAM(screen.x, screen.y), 0, screen});
}

void InputMouseLeaveWindow(HWND top_level) {
  Window* top = Find(top_level);
  if (!top) return;
  UpdateHover(*top->queue, nullptr);
}

void InputClick(HWND top_level, int32_t x, int32_t y) {
  // The move comes first so that hover is current before the press. The mouse messages are merely
  // queued when this returns.
  InputMouseMove(top_level, x, y);
  InputMouseButton(top_level, x, y, true);
  InputMouseButton(top_level, x, y, false);
}

void InputKey(int vk, bool down) {
  Queue& q = ThisQueue();
  Window* target = q.focus ? q.focus : q.active;
  if (!target || !TakesInput(TopLevel(target))) return;
  // The press of Alt itself is tested apart, since this function does not update q.keys.
  bool alt = (q.keys[VK_MENU] & 0x80) || (vk == VK_MENU && down);
  UINT msg = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  PostInternal(q, MSG{target->handle(), msg, static_cast<WPARAM>(vk), down ? 1 : static_cast<LPARAM>(0xC0000001), 0, {}});
}

int VirtualKeyFromScancode(int sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  // SDL places 0 after 9, so it falls outside the range above; the keypad has the same order. F13
  // does not follow F12 either, hence two ranges for the function keys.
  if (sc == SDL_SCANCODE_0) return '0';
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
  if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return VK_F1 + 12 + (sc - SDL_SCANCODE_F13);
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
  // Left and right Shift, Control and Alt fold into one code each. Keys without a match give 0.
  switch (sc) {
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_LGUI: return VK_LWIN;
    case SDL_SCANCODE_RGUI: return VK_RWIN;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    default: return 0;
  }
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: return 1;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      if (!w->cls->wc.hbrBackground) return 0;
      RECT c;
      GetClientRect(hwnd, &c);
      FillRect(reinterpret_cast<HDC>(wParam), &c, w->cls->wc.hbrBackground);
      return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // Created once and shared by every caller, so a receiver must not delete it.
      static HBRUSH face = CreateSolidBrush(RGB(0xF0, 0xF0, 0xF0));
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, RGB(0, 0, 0));
      SetBkColor(dc, RGB(0xF0, 0xF0, 0xF0));
      return reinterpret_cast<LRESULT>(face);
    }
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (!w->parent) DisplaySetTitle(w);
      InvalidateRect(hwnd, nullptr, true);
      return 1;
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, true);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_SETREDRAW:
      // Just stores the flag; turning redraw back on does not repaint by itself.
      w->redraw = wParam != 0;
      return 0;
    case WM_MOUSEWHEEL:
      if (w->parent) return SendTo(w->parent, msg, wParam, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      // Posted rather than sent, so the window is not destroyed while its key message is still
      // being handled.
      if (wParam == VK_F1 + 3 && !w->parent) PostMessage(hwnd, WM_CLOSE, 0, 0);  // Alt+F4
      return 0;
    default: return 0;
  }
}

namespace {

void CollectTabStops(Window* w, std::vector<Window*>& out) {
  for (Window* c : w->children) {
    // A hidden or disabled container takes everything inside it out of the tab order. A control
    // parent contributes its children in place and is never a stop itself.
    if (!(c->style & WS_VISIBLE) || (c->style & WS_DISABLED)) continue;
    if (c->ex_style & WS_EX_CONTROLPARENT) {
      CollectTabStops(c, out);
      continue;
    }
    if (c->style & WS_TABSTOP) out.push_back(c);
  }
}

bool InDialog(Window* w, Window* dialog) {
  for (Window* p = w; p; p = p->parent)
    if (p == dialog) return true;
  return false;
}

Window* DefaultButton(Window* dialog) {
  std::vector<Window*> stops;
  std::vector<Window*> all{dialog};
  // The list grows while it is walked, which gives breadth-first order; an index stays valid when
  // push_back reallocates, an iterator would not.
  for (size_t i = 0; i < all.size(); ++i)
    for (Window* c : all[i]->children)
      if ((c->style & WS_VISIBLE) && !(c->style & WS_DISABLED)) all.push_back(c);
  for (Window* c : all)
    if (c != dialog && (SendTo(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) return c;
  return nullptr;
}

}  // namespace

bool IsDialogMessage(HWND dialog, MSG* msg) {
  Window* d = Find(dialog);
  if (!d || !msg || !msg->hwnd) return false;
  Window* target = Find(msg->hwnd);
  if (!target || !InDialog(target, d)) return false;
  if (msg->message == WM_KEYDOWN) {
    // The question runs the control's window procedure, which may destroy the window; the handle
    // is looked up again before target is used further.
    LRESULT code = SendTo(target, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    if (!Find(msg->hwnd)) return true;
    if (msg->wParam == VK_TAB && !(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
      std::vector<Window*> stops;
      CollectTabStops(d, stops);
      d->cues_shown = true;
      if (!stops.empty()) {
        bool back = GetKeyState(VK_SHIFT) < 0;
        Queue& q = *d->queue;
        auto it = std::find(stops.begin(), stops.end(), q.focus);
        size_t n = stops.size();
        size_t next;
        // A focus outside the list starts at the first stop, or the last with Shift. Adding n
        // before subtracting keeps the unsigned index from wrapping: with three stops, back from 0
        // gives 2.
        if (it == stops.end())
          next = back ? n - 1 : 0;
        else {
          size_t i = static_cast<size_t>(it - stops.begin());
          next = back ? (i + n - 1) % n : (i + 1) % n;
        }
        SetFocus(stops[next]->handle());
        // The focus is read again because handlers run by SetFocus may have moved it; the repaint
        // lets the new holder show its cues.
        if (q.focus) InvalidateRect(q.focus->handle(), nullptr, false);
      }
      return true;
    }
    if (msg->wParam == VK_RETURN && !(code & DLGC_WANTALLKEYS)) {
      // A focused push button answers Enter itself, default or not; from other controls the
      // dialog's default button is pressed. The key counts as handled even when there is none.
      Window* button = (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ? target : DefaultButton(d);
      if (button && EnabledChain(button)) NotifyParentCommand(button, BN_CLICKED);
      return true;
    }
  }
  // The message is dispatched here, so a caller that gets true must not dispatch it again.
  TranslateMessage(msg);
  DispatchMessage(msg);
  return true;
}

}  // namespace win
