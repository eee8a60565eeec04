// Vertical scroll bars of windows with WS_VSCROLL: kept range, page and
// position, drawn beside the client area; presses send WM_VSCROLL.
#include <algorithm>

#include "internal.h"

namespace win {

using namespace detail;

namespace detail {

namespace {

// Works out the parts of a window's vertical scroll bar, paints them, and turns presses and drags
// into WM_VSCROLL messages. Layout derives arrows, track and thumb from the kept SCROLLINFO;
// painting, pressing and dragging share it, so what is drawn and what is hit agree. A press on the
// thumb sets tracking and the capture, after which DispatchMessage hands mouse moves and the
// button release to ScrollBarTrack. SetScrollInfo clamps the position and decides whether the bar
// is present, which changes the client width and so sends WM_SIZE.
struct Parts {
  RECT up, down, track, thumb;
};

// Rectangles are in window coordinates, like ScrollBarRect. With range 0..99, page 10 and a 200
// pixel track the thumb is 200 * 10 / 100 = 20 high; at position 45 of at most 90 it starts 180 *
// 45 / 90 = 90 below the track's top.
Parts Layout(const Window* w) {
  Parts p;
  RECT sb = ScrollBarRect(w);
  // In a very low bar the arrows split the height between them and the track shrinks to nothing.
  int32_t arrow = std::min(GetSystemMetrics(SM_CXVSCROLL), (sb.bottom - sb.top) / 2);
  p.up = RECT{sb.left, sb.top, sb.right, sb.top + arrow};
  p.down = RECT{sb.left, sb.bottom - arrow, sb.right, sb.bottom};
  p.track = RECT{sb.left, p.up.bottom, sb.right, p.down.top};
  const SCROLLINFO& si = w->vscroll.info;
  int64_t range = static_cast<int64_t>(si.nMax) - si.nMin + 1;
  int32_t track_h = p.track.bottom - p.track.top;
  if (range <= 0 || si.nPage == 0 || static_cast<int64_t>(si.nPage) >= range || track_h <= 0) {
    p.thumb = RECT{};
    return p;
  }
  int32_t thumb_h = std::max<int32_t>(Scale(8), static_cast<int32_t>(track_h * static_cast<int64_t>(si.nPage) / range));
  thumb_h = std::min(thumb_h, track_h);
  int64_t max_pos = range - si.nPage;
  int32_t pos = si.nPos - si.nMin;
  int32_t top = p.track.top + static_cast<int32_t>((track_h - thumb_h) * static_cast<int64_t>(pos) / std::max<int64_t>(1, max_pos));
  p.thumb = RECT{sb.left + 1, top, sb.right - 1, top + thumb_h};
  return p;
}

// Range 0..9 with page 10 gives 10 > 10, false: everything fits, so the bar is painted grey and
// ScrollBarPress sends nothing.
bool Enabled(const Window* w) {
  const SCROLLINFO& si = w->vscroll.info;
  return si.nMax - si.nMin + 1 > static_cast<int32_t>(si.nPage);
}

}  // namespace

RECT ScrollBarRect(const Window* w) {
  if (!w->vscroll.present) return RECT{};
  RECT c = ClientInWindow(w);
  // ClientInWindow has already taken the bar's width off the right side, so the bar begins at
  // c.right.
  return RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
}

void PaintScrollBar(Window* w, cairo_t* cr) {
  if (!w->vscroll.present) return;
  Parts p = Layout(w);
  RECT sb = ScrollBarRect(w);
  FillRectColour(cr, sb, RGB(0xF0, 0xF0, 0xF0));
  bool enabled = Enabled(w) && EnabledChain(w);
  COLORREF glyph = enabled ? RGB(0x60, 0x60, 0x60) : RGB(0xBF, 0xBF, 0xBF);
  auto arrow = [&](const RECT& r, bool up) {
    double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0, s = (r.right - r.left) * 0.2;
    cairo_save(cr);
    SetSourceColour(cr, glyph);
    cairo_move_to(cr, cx - s, cy + (up ? s / 2 : -s / 2));
    cairo_line_to(cr, cx + s, cy + (up ? s / 2 : -s / 2));
    cairo_line_to(cr, cx, cy + (up ? -s / 2 : s / 2));
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
  };
  arrow(p.up, true);
  arrow(p.down, false);
  if (enabled && !IsRectEmpty(p.thumb)) FillRectColour(cr, p.thumb, RGB(0xCD, 0xCD, 0xCD));
}

bool ScrollBarPress(Window* w, POINT pt) {
  if (!w->vscroll.present || !Enabled(w)) return true;
  Parts p = Layout(w);
  uint16_t code;
  if (PtInRect(p.up, pt))
    code = SB_LINEUP;
  else if (PtInRect(p.down, pt))
    code = SB_LINEDOWN;
  else if (PtInRect(p.thumb, pt)) {
    w->vscroll.tracking = true;
    // The grab point within the thumb is kept, so the thumb does not jump to the pointer on the
    // first move.
    w->vscroll.drag_offset = pt.y - p.thumb.top;
    w->vscroll.info.nTrackPos = w->vscroll.info.nPos;
    SetCapture(w->handle());
    return true;
  } else if (pt.y < p.thumb.top)
    code = SB_PAGEUP;
  else
    code = SB_PAGEDOWN;
  SendTo(w, WM_VSCROLL, MAKEWPARAM(code, 0), 0);
  // If the handler destroyed the window, SendTo returns at once here.
  SendTo(w, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
  return true;
}

// The inverse of Layout: with a 20 pixel thumb in a 200 pixel track, a thumb top of 90 gives 90 *
// 90 / 180 = position 45. The point arrives in client coordinates and is shifted to window
// coordinates first.
bool ScrollBarTrack(Window* w, POINT client_pt, bool up) {
  RECT c = ClientInWindow(w);
  POINT pt{client_pt.x + c.left, client_pt.y + c.top};
  Parts p = Layout(w);
  SCROLLINFO& si = w->vscroll.info;
  int32_t thumb_h = p.thumb.bottom - p.thumb.top;
  int32_t span = (p.track.bottom - p.track.top) - thumb_h;
  int64_t max_pos = static_cast<int64_t>(si.nMax) - si.nMin + 1 - si.nPage;
  int32_t top = std::clamp(pt.y - w->vscroll.drag_offset - p.track.top, 0, std::max(0, span));
  int32_t pos = si.nMin + (span > 0 ? static_cast<int32_t>(top * max_pos / span) : 0);
  // Kept at full width, since the message below carries just the low 16 bits of the position.
  si.nTrackPos = pos;
  HWND h = w->handle();
  SendMessage(h, WM_VSCROLL, MAKEWPARAM(up ? SB_THUMBPOSITION : SB_THUMBTRACK, static_cast<uint16_t>(pos)), 0);
  if (up) {
    // The handler may have destroyed the window and SendMessage may have freed it, so it is looked
    // up again by handle.
    if (Window* still = Find(h)) {
      still->vscroll.tracking = false;
      ReleaseCapture();
      SendTo(still, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    }
  }
  return true;
}

cairo_t* BeginControlPaint(Window* w, PAINTSTRUCT& ps, RECT& client) {
  HDC dc = BeginPaint(w->handle(), &ps);
  // With redraw off the paint is still begun and ended, which clears the update rectangle;
  // otherwise WM_PAINT would come again. When a cairo_t is returned, EndPaint is left to the
  // caller.
  if (!w->redraw) {
    EndPaint(w->handle(), &ps);
    return nullptr;
  }
  GetClientRect(w->handle(), &client);
  return DcCairo(dc);
}

// The result is not clamped: a line up from 0 gives -1 and SB_BOTTOM gives count, so the caller
// must limit it. One wheel notch of 120 moves three rows up, a delta of -60 one row down.
int32_t ListScrollTarget(UINT msg, WPARAM wParam, int32_t top, int32_t page, int32_t count) {
  if (msg == WM_MOUSEWHEEL) return top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
  if (msg != WM_VSCROLL) return top;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: return top - 1;
    case SB_LINEDOWN: return top + 1;
    case SB_PAGEUP: return top - page;
    case SB_PAGEDOWN: return top + page;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return HIWORD(wParam);
    case SB_TOP: return 0;
    case SB_BOTTOM: return count;
    default: return top;
  }
}

}  // namespace detail

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, bool redraw) {
  Window* w = Find(hwnd);
  if (!w || !info || bar != SB_VERT) return 0;
  SCROLLINFO& si = w->vscroll.info;
  if (info->fMask & SIF_RANGE) {
    si.nMin = info->nMin;
    si.nMax = info->nMax;
  }
  if (info->fMask & SIF_PAGE) si.nPage = info->nPage;
  if (info->fMask & SIF_POS) si.nPos = info->nPos;
  // The last position shows a full page: range 0..99 with page 10 ends at 90. A page of 0 leaves
  // nMax, and a page larger than the range leaves nMin.
  int32_t max_pos = std::max(si.nMin, si.nMax - std::max<int32_t>(0, static_cast<int32_t>(si.nPage) - 1));
  si.nPos = std::clamp(si.nPos, si.nMin, max_pos);
  bool needed = si.nMax - si.nMin + 1 > static_cast<int32_t>(si.nPage);
  bool present = (w->style & WS_VSCROLL) && (needed || (info->fMask & SIF_DISABLENOSCROLL) || w->vscroll.present);
  if (!(info->fMask & SIF_DISABLENOSCROLL) && !needed) present = false;
  if (present != w->vscroll.present) {
    // Stored before WM_SIZE is sent, because ClientInWindow and a handler that calls back into
    // SetScrollInfo read it.
    w->vscroll.present = present;
    RECT c = ClientInWindow(w);
    SendTo(w, WM_SIZE, 0, MAKELPARAM(c.right - c.left, c.bottom - c.top));
    InvalidateRect(hwnd, nullptr, true);
  } else if (redraw) {
    // BeginPaint draws the bar with every paint, so a one pixel update rectangle is enough to get
    // it redrawn.
    w->invalid = true;
    if (IsRectEmpty(w->update)) w->update = RECT{0, 0, 1, 1};
    WakeThreadOf(hwnd);
  }
  return si.nPos;
}

bool GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  Window* w = Find(hwnd);
  if (!w || !info || bar != SB_VERT) return false;
  UINT mask = info->fMask;
  const SCROLLINFO& si = w->vscroll.info;
  if (mask & SIF_RANGE) {
    info->nMin = si.nMin;
    info->nMax = si.nMax;
  }
  if (mask & SIF_PAGE) info->nPage = si.nPage;
  if (mask & SIF_POS) info->nPos = si.nPos;
  if (mask & SIF_TRACKPOS) info->nTrackPos = si.nTrackPos;
  return true;
}

}  // namespace win
