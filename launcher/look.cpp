// The owner-drawn look: tab buttons on the banner, the hexagonal Play
// button, rounded flat buttons with hover and focus, the main window's
// banner, separator and progress bar.
#include <algorithm>

#include "launcher.h"

namespace launcher {

namespace {

constexpr gdiplus::ARGB kSurroundMain = 0xFFF1F3EE;
constexpr gdiplus::ARGB kSurroundPage = 0xFFFFFFFF;
constexpr gdiplus::ARGB kPlayDisabled = 0xFFD5DACE, kPlayPressed = 0xFFA6DB1A, kPlayHovered = 0xFFD0FA58,
                        kPlayNormal = 0xFFBFF52E, kPlayFocus = 0xFF1E2326;
constexpr gdiplus::ARGB kFillPressed = 0xFFE4F4B8, kFillHovered = 0xFFF4FBDD, kFillNormal = 0xFFFFFFFF;
constexpr gdiplus::ARGB kBorderDisabled = 0xFFD5DACE, kBorderActive = 0xFF4E8A00, kBorderNormal = 0xFFA9B1A4;

// The corners of the hexagon in the box (x, y, w, h).
std::array<gdiplus::PointF, 6> Hexagon(float x, float y, float w, float h) {
  // The slant is h / (2 * sqrt(3)), that of a regular hexagon, capped at half the width so the top
  // edge cannot turn negative. A 134 x 48 box gives m = 13.9 and a top edge from 13.9 to 120.1.
  float m = std::min(w / 2, 0.2887f * h);
  return {gdiplus::PointF{x + m, y}, {x + w - m, y}, {x + w, y + h / 2}, {x + w - m, y + h}, {x + m, y + h}, {x, y + h / 2}};
}

}  // namespace

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
  // An opaque text call with no text fills the rectangle with the background colour, so no brush
  // has to be made or freed. The DC keeps that background colour afterwards.
  SetBkColor(dc, colour);
  ExtTextOut(dc, 0, 0, ETO_OPAQUE, &rect, "");
}

HFONT MakeFont(int32_t size) {
  LOGFONT lf;
  // A negative height asks for the character height without the internal leading. Size 15 gives
  // -15 at 96 DPI and -23 at 144. app.dpi and app.display_face must be set first, and the caller
  // owns the font.
  lf.lfHeight = -MulDiv(size, app.dpi, 96);
  lf.lfWeight = FW_SEMIBOLD;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  lf.lfFaceName = app.display_face;
  return CreateFontIndirect(lf);
}

void DrawButton(const DRAWITEMSTRUCT& item) {
  int32_t w = item.rcItem.right - item.rcItem.left, h = item.rcItem.bottom - item.rcItem.top;
  if (w <= 0 || h <= 0) return;
  std::string text = GetWindowText(item.hwndItem).substr(0, 95);
  HDC mem = CreateCompatibleDC(item.hDC);
  HBITMAP bitmap = CreateCompatibleBitmap(item.hDC, w, h);
  SelectObject(mem, bitmap);
  SetBkMode(mem, TRANSPARENT);
  int32_t id = static_cast<int32_t>(item.CtlID);
  bool pressed = item.itemState & ODS_SELECTED;
  bool disabled = item.itemState & ODS_DISABLED;
  bool focused = (item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT);
  bool hovered = app.hovered == item.hwndItem && !disabled;
  RECT box{0, 0, w, h};
  if (id >= kTabFirst && id < kTabFirst + 5) {
    if (app.banner_dc && app.banner_bitmap) {
      POINT at{0, 0};
      // The tab's corner is converted to main window coordinates so that the piece of banner
      // copied behind the text lines up with the banner around it.
      MapWindowPoints(item.hwndItem, app.main, &at, 1);
      BitBlt(mem, 0, 0, w, h, app.banner_dc, at.x, at.y, SRCCOPY);
    } else {
      FillSolid(mem, box, kBannerDark);
    }
    SelectObject(mem, app.tab_font);
    bool active = id == app.page + kTabFirst;
    SetTextColor(mem, active ? kTabActive : hovered ? kTabHover : kTabOther);
    RECT tr = box;
    DrawText(mem, text, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (active) {
      SIZE s;
      GetTextExtentPoint32(mem, text, &s);
      // The accent bar is as wide as the text, not the tab. In a tab 40 pixels high at 96 DPI it
      // covers rows 36 to 38.
      RECT bar{(w - s.cx) / 2, h - Px(4), (w + s.cx) / 2, h - Px(1)};
      FillSolid(mem, bar, kAccent);
    }
    if (focused) {
      HBRUSH frame = CreateSolidBrush(kAccent);
      RECT fr{Px(5), Px(8), w - Px(5), h - Px(8)};
      FrameRect(mem, &fr, frame);
      DeleteObject(frame);
    }
  } else {
    bool on_main = GetParent(item.hwndItem) == app.main;
    FillSolid(mem, box, on_main ? kBackground : kPageWhite);
    gdiplus::Bitmap surface(w, h);
    {
      gdiplus::Graphics g(&surface);
      g.SetSmoothingMode(gdiplus::SmoothingMode::AntiAlias);
      // The surround must equal the GDI background or the smoothed edges show a fringe.
      // kBackground 0xEEF3F1 is in blue, green, red order and kSurroundMain 0xFFF1F3EE in red,
      // green, blue: one colour written twice, to be changed together.
      g.Clear(on_main ? kSurroundMain : kSurroundPage);
      float one = static_cast<float>(std::max(1, Px(1)));
      if (id == kPlay) {
        gdiplus::ARGB fill = disabled ? kPlayDisabled : pressed ? kPlayPressed : hovered ? kPlayHovered : kPlayNormal;
        auto outer = Hexagon(-0.5f, -0.5f, static_cast<float>(w), static_cast<float>(h));
        g.FillPolygon(fill, outer.data(), 6);
        if (focused) {
          float r = static_cast<float>(Px(4));
          auto inner = Hexagon(1.6f * r, r, w - 1 - 3.2f * r, h - 1 - 2 * r);
          g.DrawPolygon(kPlayFocus, one, inner.data(), 6);
        }
      } else {
        float p = focused ? 2 * one : one;
        // The inset grows with the pen so that the stroke's outer edge stays put: width 1 is
        // centred at 0, width 2 at 0.5, and both reach out to -0.5.
        float inset = (p - 1) / 2;
        float d = static_cast<float>(Px(6));
        float x = inset, y = inset, rw = w - 1 - 2 * inset, rh = h - 1 - 2 * inset;
        gdiplus::GraphicsPath path;
        // Four quarter arcs run clockwise from the top left; the path joins consecutive arcs with
        // straight lines and CloseFigure adds the left side.
        path.AddArc(x, y, d, d, 180, 90);
        path.AddArc(x + rw - d, y, d, d, 270, 90);
        path.AddArc(x + rw - d, y + rh - d, d, d, 0, 90);
        path.AddArc(x, y + rh - d, d, d, 90, 90);
        path.CloseFigure();
        g.FillPath(pressed ? kFillPressed : hovered ? kFillHovered : kFillNormal, path);
        g.DrawPath(disabled ? kBorderDisabled : (focused || pressed || hovered) ? kBorderActive : kBorderNormal, p, path);
      }
    }
    {
      gdiplus::Graphics onto(mem);
      onto.DrawImage(surface, 0, 0);
    }
    SelectObject(mem, id == kPlay ? app.play_font : app.message_font);
    SetTextColor(mem, disabled ? kDisabledText : kText);
    RECT tr = box;
    if (pressed) OffsetRect(&tr, 0, Px(1));
    DrawText(mem, text, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  BitBlt(item.hDC, item.rcItem.left, item.rcItem.top, w, h, mem, 0, 0, SRCCOPY);
  // The DC goes first because a bitmap still selected into a DC cannot be deleted.
  DeleteDC(mem);
  DeleteObject(bitmap);
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, uintptr_t id, uintptr_t) {
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_NCDESTROY:
      // Drops the handle before the window is gone, so a later mouse move does not invalidate a
      // dead window.
      if (app.hovered == hwnd) app.hovered = nullptr;
      RemoveWindowSubclass(hwnd, ButtonProc, id);
      return DefSubclassProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      return GetDlgCtrlID(hwnd) == kPlay ? (DLGC_BUTTON | DLGC_DEFPUSHBUTTON) : (DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    // Swallowed because the dialog navigation sends this to mark the default button, and the new
    // style would replace the owner-drawn one.
    case BM_SETSTYLE: return 0;
    case WM_MOUSEMOVE:
      if (app.hovered != hwnd) {
        HWND previous = app.hovered;
        app.hovered = hwnd;
        if (previous) InvalidateRect(previous, nullptr, false);
        InvalidateRect(hwnd, nullptr, false);
        // Leave tracking ends once it has reported, so it is asked for again on each entry to a
        // button.
        TRACKMOUSEEVENT t;
        t.dwFlags = TME_LEAVE;
        t.hwndTrack = hwnd;
        TrackMouseEvent(&t);
      }
      return DefSubclassProc(hwnd, msg, wParam, lParam);
    // The second press of a double click is treated as a plain press, so quick clicking loses no
    // clicks.
    case WM_LBUTTONDBLCLK: return DefSubclassProc(hwnd, WM_LBUTTONDOWN, wParam, lParam);
    case WM_MOUSELEAVE:
      if (app.hovered == hwnd) {
        app.hovered = nullptr;
        InvalidateRect(hwnd, nullptr, false);
      }
      return DefSubclassProc(hwnd, msg, wParam, lParam);
    default: return DefSubclassProc(hwnd, msg, wParam, lParam);
  }
}

void PaintMainWindow(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT c;
  GetClientRect(hwnd, &c);
  int32_t b = Px(app.banner);
  RECT banner{0, 0, c.right, b};
  if (app.banner_dc && app.banner_bitmap)
    BitBlt(dc, 0, 0, c.right, b, app.banner_dc, 0, 0, SRCCOPY);
  else
    FillSolid(dc, banner, kBannerDark);
  FillSolid(dc, RECT{0, b, c.right, c.bottom}, kBackground);
  int32_t sy = Px(app.banner + 352);
  FillSolid(dc, RECT{0, sy, c.right, sy + std::max(1, Px(1))}, kSeparator);
  if (app.setup_state == 2) {
    RECT r = app.progress_rect;
    FillSolid(dc, r, kSeparator);
    RECT f = r;
    // A bar from 24 to 424 at progress 0.25 is filled up to 124. From 1.0 on the full width stays,
    // so the fill cannot run past the bar.
    if (app.progress < 1.0) f.right = r.left + static_cast<int32_t>((r.right - r.left) * std::max(0.0, app.progress));
    FillSolid(dc, f, kProgressFill);
  }
  EndPaint(hwnd, &ps);
}

}  // namespace launcher
