// The drop-down list combo box (CBS_DROPDOWNLIST): a box showing the
// selected item and, when opened, a list over the window below it.
#include <algorithm>

#include "internal.h"

namespace win::detail {

namespace {

// Kept in the combo's Window and changed both by its own procedure and by the list window's. The
// list is a separate "ComboLBox" child of the top-level window: ComboProc keeps the focus and
// handles keys, ComboListProc holds the mouse capture while open, and both end in CloseList and
// Select. sel changes only on a choice, while hot just follows the mouse or arrows until then.
// Both are -1 for no item.
struct ComboState : ControlState {
  std::vector<std::string> items;
  int32_t sel = -1;
  int32_t drop_height = 0;  // the height given at creation: box plus list
  uintptr_t list = 0;       // the open list window, 0 when closed
  int32_t hot = -1;         // the list's highlighted item
};

// Holds the combo's id, not a pointer, so a combo that is gone is looked up as null instead of
// being reached through a stale address.
struct ComboListState : ControlState {
  uintptr_t combo = 0;
};

// Creates the state on first use, so any message may come first. The cast is unchecked: call it
// only for windows whose control is a ComboState.
ComboState& Combo(Window* w) {
  if (!w->control) w->control = std::make_unique<ComboState>();
  return static_cast<ComboState&>(*w->control);
}

int32_t ItemHeight(Window* w) { return LineHeight(WindowFont(w)) + Scale(4); }
int32_t BoxHeight(Window* w) { return ItemHeight(w) + Scale(6); }

// An index out of range or equal to the current one is dropped without a notification. Callers
// rely on this: in an empty combo Down asks for min(-1, 0) = -1 and Home asks for 0, and both are
// refused here.
void Select(Window* w, int32_t index, bool notify) {
  ComboState& c = Combo(w);
  if (index < 0 || index >= static_cast<int32_t>(c.items.size()) || index == c.sel) return;
  c.sel = index;
  InvalidateRect(w->handle(), nullptr, false);
  if (notify) NotifyParentCommand(w, CBN_SELCHANGE);
}

Window* ListOf(Window* w) {
  ComboState& c = Combo(w);
  return c.list ? Find(reinterpret_cast<HWND>(c.list)) : nullptr;
}

// Does nothing when closed, so every path may call it. The id is cleared before the capture is
// released and the window destroyed, so a nested call during those steps returns at once.
void CloseList(Window* w) {
  ComboState& c = Combo(w);
  if (!c.list) return;
  HWND list = reinterpret_cast<HWND>(c.list);
  c.list = 0;
  if (GetCapture() == list) ReleaseCapture();
  DestroyWindow(list);
  InvalidateRect(w->handle(), nullptr, false);
}

// An empty combo never opens. The list belongs to the top-level window, so it can reach beyond the
// combo's own box, and its position is in that window's client coordinates.
void OpenList(Window* w) {
  ComboState& c = Combo(w);
  if (c.list || c.items.empty()) return;
  Window* top = TopLevel(w);
  RECT box = WindowInTop(w);
  RECT tc = ClientInTop(top);
  int32_t ih = ItemHeight(w);
  // One item height per entry plus a pixel of border at top and bottom. With 20-pixel items, a
  // 26-pixel box and a creation height of 126, three items want 62, the room is max(22, 100) =
  // 100, and the list is 62 high.
  int32_t want = static_cast<int32_t>(c.items.size()) * ih + 2;
  int32_t room = std::max(ih + 2, c.drop_height - (box.bottom - box.top));
  int32_t h = std::min(want, room);
  int32_t y = box.bottom;
  // With a client height of 300 and a box from 264 to 290, 290 + 62 passes the bottom and 264 - 62
  // = 202 still fits, so the list starts at 202. If neither side fits it stays below.
  if (y + h > tc.bottom && box.top - h >= 0) y = box.top - h;  // opens upwards when there is no room below
  c.hot = c.sel;
  HWND list = CreateWindowEx(0, "ComboLBox", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, box.left, y,
                             box.right - box.left, h, top->handle(), 0);
  Window* lw = Find(list);
  if (!lw) return;
  // Over every other child of the window.
  SetWindowPos(list, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // Attached only after creation, so the messages sent by CreateWindowEx reach ComboListProc
  // without a state and get default handling there.
  auto state = std::make_unique<ComboListState>();
  state->combo = w->id;
  lw->control = std::move(state);
  c.list = lw->id;
  // The capture brings presses outside the list to ComboListProc, which closes it. The focus stays
  // on the combo, so keys still go to ComboProc.
  SetCapture(list);
  InvalidateRect(w->handle(), nullptr, false);
}

void PaintBox(Window* w) {
  HWND h = w->handle();
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  cairo_t* cr = DcCairo(dc);
  ComboState& c = Combo(w);
  bool disabled = !EnabledChain(w);
  bool focused = w->queue->focus == w;
  FillRectColour(cr, r, disabled ? RGB(0xF0, 0xF0, 0xF0) : RGB(0xFF, 0xFF, 0xFF));
  FrameRectColour(cr, r, disabled ? RGB(0xCC, 0xCC, 0xCC) : (focused || c.list) ? RGB(0x00, 0x78, 0xD7) : RGB(0x7A, 0x7A, 0x7A));
  int32_t arrow_w = GetSystemMetrics(SM_CXVSCROLL);
  RECT text{Scale(3), Scale(3), r.right - arrow_w, r.bottom - Scale(3)};
  COLORREF colour = disabled ? RGB(0x6D, 0x6D, 0x6D) : RGB(0, 0, 0);
  // The selected item is highlighted only while the list is closed; once open, the highlight is
  // drawn in the list instead.
  if (focused && !c.list && !disabled) {
    FillRectColour(cr, text, RGB(0x00, 0x78, 0xD7));
    colour = RGB(0xFF, 0xFF, 0xFF);
  }
  if (c.sel >= 0 && c.sel < static_cast<int32_t>(c.items.size()))
    DrawTextLine(cr, WindowFont(w), c.items[static_cast<size_t>(c.sel)],
                 RECT{text.left + Scale(3), text.top, text.right - Scale(2), text.bottom}, colour,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  // The arrow: a small chevron.
  double cx = r.right - arrow_w / 2.0, cy = r.bottom / 2.0, s = Scale(4);
  cairo_save(cr);
  cairo_set_line_width(cr, 1);
  SetSourceColour(cr, disabled ? RGB(0xA0, 0xA0, 0xA0) : RGB(0x40, 0x40, 0x40));
  cairo_move_to(cr, cx - s, cy - s / 2);
  cairo_line_to(cr, cx, cy + s / 2);
  cairo_line_to(cr, cx + s, cy - s / 2);
  cairo_stroke(cr);
  cairo_restore(cr);
  EndPaint(h, &ps);
}

}  // namespace

LRESULT ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  ComboState& c = Combo(w);
  switch (msg) {
    case WM_CREATE:
      // The creation height covers box and list together. It is saved first, then the window is
      // cut down to the box alone.
      c.drop_height = w->rect.bottom - w->rect.top;
      w->rect.bottom = w->rect.top + BoxHeight(w);
      return 0;
    case WM_SETFONT:
      // Default handling goes first because the box height is measured from the window's font.
      // drop_height keeps its value from creation.
      DefWindowProc(hwnd, msg, wParam, lParam);
      w->rect.bottom = w->rect.top + BoxHeight(w);
      return 0;
    case WM_PAINT: PaintBox(w); return 0;
    // PaintBox fills the whole client area, so a separate erase would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(hwnd);
      if (c.list)
        CloseList(w);
      else
        OpenList(w);
      return 0;
    case WM_KILLFOCUS:
      CloseList(w);
      InvalidateRect(hwnd, nullptr, false);
      return 0;
    case WM_SETFOCUS: InvalidateRect(hwnd, nullptr, false); return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      int n = static_cast<int>(c.items.size());
      bool alt = msg == WM_SYSKEYDOWN;
      // VK_F1 + 3 is F4. Alt with Up or Down toggles the list as well, which is why system keys
      // share this case.
      if (wParam == VK_F1 + 3 || (alt && (wParam == VK_DOWN || wParam == VK_UP))) {
        if (c.list)
          CloseList(w);
        else
          OpenList(w);
        return 0;
      }
      if (c.list) {
        // Arrows move only the highlight here, held within 0 and n - 1; from -1 both lead to item
        // 0. The selection waits for Enter, and Escape leaves it as it was.
        if (wParam == VK_DOWN) c.hot = std::min(n - 1, c.hot + 1);
        if (wParam == VK_UP) c.hot = std::max(0, c.hot - 1);
        if (wParam == VK_RETURN) {
          int32_t pick = c.hot;
          // Closed before selecting, so a parent handling CBN_SELCHANGE already finds the list
          // gone.
          CloseList(w);
          Select(w, pick, true);
          return 0;
        }
        if (wParam == VK_ESCAPE) {
          CloseList(w);
          return 0;
        }
        if (Window* lw = ListOf(w)) InvalidateRect(lw->handle(), nullptr, false);
        return 0;
      }
      if (alt) return DefWindowProc(hwnd, msg, wParam, lParam);
      // With the list closed, keys select directly and notify at each change. At the last item
      // Down asks for the same index again, which Select ignores.
      if (wParam == VK_DOWN || wParam == VK_RIGHT) Select(w, std::min(n - 1, c.sel + 1), true);
      if (wParam == VK_UP || wParam == VK_LEFT) Select(w, std::max(0, c.sel - 1), true);
      if (wParam == VK_HOME) Select(w, 0, true);
      if (wParam == VK_END) Select(w, n - 1, true);
      return 0;
    }
    // While open the combo asks for all keys, so that Enter and Escape act on the list and not on
    // the dialog's buttons.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | (c.list ? DLGC_WANTALLKEYS : 0);
    // The list is not a child of the combo and would outlive it if not closed here.
    case WM_DESTROY: CloseList(w); return 0;
    case CB_ADDSTRING:
      // The text is copied into the item, so the caller's buffer may go afterwards. A null pointer
      // adds an empty item.
      c.items.emplace_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
      return static_cast<LRESULT>(c.items.size() - 1);
    case CB_RESETCONTENT:
      c.items.clear();
      c.sel = -1;
      InvalidateRect(hwnd, nullptr, false);
      return 0;
    case CB_GETCOUNT: return static_cast<LRESULT>(c.items.size());
    case CB_GETCURSEL: return c.sel;
    case CB_SETCURSEL:
      // Any index outside the items, -1 included, clears the selection and answers CB_ERR. Setting
      // it from code sends no CBN_SELCHANGE, unlike a choice by the user.
      if (static_cast<intptr_t>(wParam) < 0 || wParam >= c.items.size()) {
        c.sel = -1;
        InvalidateRect(hwnd, nullptr, false);
        return CB_ERR;
      }
      c.sel = static_cast<int32_t>(wParam);
      InvalidateRect(hwnd, nullptr, false);
      return c.sel;
    case CB_SHOWDROPDOWN:
      if (wParam)
        OpenList(w);
      else
        CloseList(w);
      return 1;
    case CB_GETDROPPEDSTATE: return c.list != 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

LRESULT ComboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  auto* state = static_cast<ComboListState*>(w->control.get());
  Window* combo = state ? Find(reinterpret_cast<HWND>(state->combo)) : nullptr;
  // Taken during creation, before OpenList attaches the state, and whenever the combo can no
  // longer be found.
  if (!combo) return DefWindowProc(hwnd, msg, wParam, lParam);
  ComboState& c = Combo(combo);
  int32_t ih = ItemHeight(combo);
  RECT r;
  GetClientRect(hwnd, &r);
  auto index_at = [&](LPARAM l) {
    POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    if (!PtInRect(r, p)) return -1;
    // Undoes the layout used in painting, where item i starts at 1 + i * ih. With 20-pixel items y
    // = 45 gives 44 / 20 = 2, and y = 21 is the first row of item 1.
    int32_t i = (p.y - 1) / ih;
    return i >= 0 && i < static_cast<int32_t>(c.items.size()) ? i : -1;
  };
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      cairo_t* cr = DcCairo(dc);
      FillRectColour(cr, r, RGB(0xFF, 0xFF, 0xFF));
      for (size_t i = 0; i < c.items.size(); ++i) {
        RECT ir{1, 1 + static_cast<int32_t>(i) * ih, r.right - 1, 1 + static_cast<int32_t>(i + 1) * ih};
        bool hot = static_cast<int32_t>(i) == c.hot;
        if (hot) FillRectColour(cr, ir, RGB(0x00, 0x78, 0xD7));
        DrawTextLine(cr, WindowFont(combo), c.items[i], RECT{ir.left + Scale(5), ir.top, ir.right - Scale(2), ir.bottom},
                     hot ? RGB(0xFF, 0xFF, 0xFF) : RGB(0, 0, 0), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
      }
      FrameRectColour(cr, r, RGB(0x64, 0x64, 0x64));
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEMOVE: {
      int32_t i = index_at(lParam);
      // Off the items the last highlight stays, and a move within the same item causes no repaint.
      if (i >= 0 && i != c.hot) {
        c.hot = i;
        InvalidateRect(hwnd, nullptr, false);
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (!PtInRect(r, p)) {
        // A press outside closes the list; on the box itself it stays closed.
        CloseList(combo);
        return 0;
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      int32_t i = index_at(lParam);
      // The release of the click that opened the list also arrives here because of the capture.
      // Over the box it hits no item, so the list stays open; dragged onto an item, it chooses
      // that one.
      if (i < 0) return 0;
      // This destroys the window being handled, so only the combo and the index already taken may
      // be used after it.
      CloseList(combo);
      Select(combo, i, true);
      return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::detail
