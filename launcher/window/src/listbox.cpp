// The list box ("LISTBOX"): lines of text, wheel and scroll-bar scrolling;
// greyed when disabled. Only the forms the launcher makes: no selection
// (LBS_NOSEL), no integral height.
#include <algorithm>

#include "internal.h"

namespace win {

using namespace detail;

namespace {

// Keeps a list box's lines and first shown line in a state object attached to the window, and
// serves the messages that change, scroll or paint them. Changes to the lines run through
// BoxUpdateScroll, which brings `top` back into range and refreshes the bar, and then invalidate
// the window, so drawing waits for WM_PAINT. Wheel and bar messages take the same route through
// BoxScrollTo.
struct ListBoxState : ControlState {
  std::vector<std::string> items;
  int32_t top = 0;
};

// Makes the state on first use. The class-name test must stay ahead of the cast: `control` is a
// base pointer that other control kinds use for their own state.
ListBoxState* ListBoxOf(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || w->cls->wc.lpszClassName != "LISTBOX") return nullptr;
  if (!w->control) w->control = std::make_unique<ListBoxState>();
  return static_cast<ListBoxState*>(w->control.get());
}

int32_t BoxItemHeight(Window* w) { return LineHeight(WindowFont(w)) + Scale(3); }

// Counts whole lines, so a 100-pixel client area with 18-pixel lines gives 5. The minimum of 1
// keeps a very low box scrollable.
int32_t BoxPerPage(Window* w) {
  RECT c = ClientInWindow(w);
  return std::max(1, (c.bottom - c.top) / BoxItemHeight(w));
}

void BoxUpdateScroll(Window* w) {
  ListBoxState* s = ListBoxOf(w->handle());
  const int32_t items = static_cast<int32_t>(s->items.size());
  // With 12 lines and 5 to a page, `top` can be at most 7. This runs even without a scroll bar,
  // because painting starts at `top`.
  s->top = std::clamp(s->top, 0, std::max(0, items - BoxPerPage(w)));
  if (!(w->style & WS_VSCROLL)) return;
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // The range is inclusive, so it ends at the last index and not at the count.
  si.nMax = std::max(0, items - 1);
  si.nPage = static_cast<UINT>(BoxPerPage(w));
  si.nPos = s->top;
  SetScrollInfo(w->handle(), SB_VERT, &si, true);
}

void BoxScrollTo(Window* w, int32_t top) {
  ListBoxState* s = ListBoxOf(w->handle());
  const int32_t items = static_cast<int32_t>(s->items.size());
  const int32_t t = std::clamp(top, 0, std::max(0, items - BoxPerPage(w)));
  if (t == s->top) return;
  s->top = t;
  BoxUpdateScroll(w);
  InvalidateRect(w->handle(), nullptr, false);
}

void PaintListBox(Window* w) {
  HWND h = w->handle();
  ListBoxState* s = ListBoxOf(h);
  PAINTSTRUCT ps;
  RECT c;
  cairo_t* cr = BeginControlPaint(w, ps, c);
  // A null context means the paint has already ended, so EndPaint must not run here.
  if (!cr) return;
  const bool disabled = !EnabledChain(w);
  FillRectColour(cr, c, RGB(0xFF, 0xFF, 0xFF));
  const int32_t ih = BoxItemHeight(w), pad = Scale(3);
  const int32_t items = static_cast<int32_t>(s->items.size());
  // Runs until `y` passes the bottom edge, so a partly visible last line is drawn too.
  for (int32_t i = s->top, y = 0; i < items && y < c.bottom; ++i, y += ih) {
    DrawTextLine(cr, WindowFont(w), s->items[static_cast<size_t>(i)], RECT{pad, y, c.right - pad, y + ih},
                 disabled ? RGB(0x6D, 0x6D, 0x6D) : RGB(0, 0, 0), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  EndPaint(h, &ps);
}

}  // namespace

namespace detail {

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  ListBoxState* s = ListBoxOf(hwnd);
  if (!w || !s) return 0;
  switch (msg) {
    case WM_CREATE: BoxUpdateScroll(w); return 0;
    case WM_PAINT: PaintListBox(w); return 0;
    // Claims the background as erased, since PaintListBox fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, false); return 0;
    case LB_ADDSTRING:
      // `lParam` must point to a null-terminated string; the list keeps its own copy.
      s->items.emplace_back(reinterpret_cast<const char*>(lParam));
      BoxUpdateScroll(w);
      InvalidateRect(hwnd, nullptr, false);
      return static_cast<LRESULT>(s->items.size() - 1);
    case LB_RESETCONTENT:
      s->items.clear();
      s->top = 0;
      BoxUpdateScroll(w);
      InvalidateRect(hwnd, nullptr, false);
      return 0;
    case LB_GETCOUNT: return static_cast<LRESULT>(s->items.size());
    case LB_GETTOPINDEX: return s->top;
    case WM_MOUSEWHEEL:
    case WM_VSCROLL:
      BoxScrollTo(w, ListScrollTarget(msg, wParam, s->top, BoxPerPage(w), static_cast<int32_t>(s->items.size())));
      return 0;
    case WM_SETREDRAW: w->redraw = wParam != 0; return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace detail

std::string ListBox_GetText(HWND list, int item) {
  ListBoxState* s = ListBoxOf(list);
  // A bad index gives an empty string, just as an empty line does.
  if (!s || item < 0 || item >= static_cast<int>(s->items.size())) return {};
  return s->items[static_cast<size_t>(item)];
}

}  // namespace win
