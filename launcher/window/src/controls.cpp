// Buttons (push, owner-drawn, check box) and static texts.
#include <algorithm>

#include "internal.h"

namespace win::detail {

namespace {

// Mouse and keyboard presses are tracked apart but share pushed, the look on screen. A mouse click
// counts only if pushed is still set at release; Space clicks when it is let go. Both end in
// Click, which tells the parent.
struct ButtonState : ControlState {
  bool checked = false;
  bool pushed = false;    // drawn pressed
  bool tracking = false;  // the mouse went down on it
  bool space = false;     // Space is held on it
};

// Creates the state on first use. The cast is unchecked, so call it only for windows handled by
// ButtonProc.
ButtonState& Button(Window* w) {
  if (!w->control) w->control = std::make_unique<ButtonState>();
  return static_cast<ButtonState&>(*w->control);
}

DWORD ButtonType(const Window* w) { return w->style & BS_TYPEMASK; }

// Asks the parent for a background brush; while answering, it may also set the text colour in dc.
// Null without a parent, and callers then skip the fill.
HBRUSH ParentColours(Window* w, HDC dc, UINT msg) {
  if (!w->parent) return nullptr;
  return reinterpret_cast<HBRUSH>(SendTo(w->parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w->handle())));
}

// A check box flips before the parent is told, so BM_GETCHECK in its handler gives the new value.
// The notification comes last because the handler may destroy the button; callers use nothing of
// it afterwards either.
void Click(Window* w) {
  ButtonState& b = Button(w);
  if (ButtonType(w) == BS_AUTOCHECKBOX) {
    b.checked = !b.checked;
    InvalidateRect(w->handle(), nullptr, false);
  }
  NotifyParentCommand(w, BN_CLICKED);
}

// Repaints only on a real change, since mouse moves call this repeatedly during a drag.
void SetPushed(Window* w, bool pushed) {
  ButtonState& b = Button(w);
  if (b.pushed == pushed) return;
  b.pushed = pushed;
  InvalidateRect(w->handle(), nullptr, false);
}

void PaintButton(Window* w) {
  HWND h = w->handle();
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT c;
  GetClientRect(h, &c);
  ButtonState& b = Button(w);
  bool disabled = !EnabledChain(w);
  bool focused = w->queue->focus == w;
  SelectObject(dc, WindowFont(w));
  // The parent does all the drawing; without one nothing is drawn. The item lives on the stack, so
  // its pointer is good only during the call. ODS_NOFOCUSRECT is set until the top-level window
  // shows focus cues.
  if (ButtonType(w) == BS_OWNERDRAW) {
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(w->ctrl_id);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (b.pushed ? ODS_SELECTED : 0) | (disabled ? ODS_DISABLED : 0) | (focused ? ODS_FOCUS : 0) |
                     (TopLevel(w)->cues_shown ? 0 : ODS_NOFOCUSRECT);
    item.hwndItem = h;
    item.hDC = dc;
    item.rcItem = c;
    if (w->parent) SendTo(w->parent, WM_DRAWITEM, static_cast<WPARAM>(w->ctrl_id), reinterpret_cast<LPARAM>(&item));
  } else if (ButtonType(w) == BS_AUTOCHECKBOX) {
    HBRUSH brush = ParentColours(w, dc, WM_CTLCOLORSTATIC);
    if (brush) FillRect(dc, &c, brush);
    cairo_t* cr = DcCairo(dc);
    int32_t box = Scale(13);
    // Centres the box vertically: in a client height of 21 a 13-pixel box starts at 4.
    int32_t top = (c.bottom - box) / 2;
    RECT br{0, top, box, top + box};
    FillRectColour(cr, br, disabled ? RGB(0xF0, 0xF0, 0xF0) : RGB(0xFF, 0xFF, 0xFF));
    FrameRectColour(cr, br, disabled ? RGB(0xBC, 0xBC, 0xBC) : RGB(0x33, 0x33, 0x33));
    if (b.checked) {
      cairo_save(cr);
      cairo_set_line_width(cr, std::max(1, Scale(2)));
      SetSourceColour(cr, disabled ? RGB(0xA0, 0xA0, 0xA0) : RGB(0x20, 0x20, 0x20));
      // The tick is given in fractions of the box so it scales with DPI. For a 13-pixel box it
      // starts about 2.9 across and 6.8 down, turns at 5.5 and 9.4, and ends at 10.4 and 3.6.
      cairo_move_to(cr, br.left + box * 0.22, top + box * 0.52);
      cairo_line_to(cr, br.left + box * 0.42, top + box * 0.72);
      cairo_line_to(cr, br.left + box * 0.80, top + box * 0.28);
      cairo_stroke(cr);
      cairo_restore(cr);
    }
    SetBkMode(dc, TRANSPARENT);
    RECT tr{box + Scale(5), 0, c.right, c.bottom};
    COLORREF text_colour = disabled ? RGB(0x6D, 0x6D, 0x6D) : RGB(0, 0, 0);
    // The parent's text colour, as WM_CTLCOLORSTATIC set it.
    if (brush && !disabled) {
      HDC probe = dc;
      // SetTextColor returns the previous colour, so setting 0 and putting the result back reads
      // what the parent chose.
      text_colour = SetTextColor(probe, 0);
      SetTextColor(probe, text_colour);
    }
    DrawTextLine(cr, WindowFont(w), w->text, tr, text_colour, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (focused && TopLevel(w)->cues_shown) {
      SIZE s = MeasureText(WindowFont(w), w->text);
      int32_t ty = (c.bottom - s.cy) / 2;
      // One pixel around the measured text, cut at the client's right edge when the text is
      // longer.
      RECT fr{tr.left - 1, ty - 1, std::min(c.right, tr.left + s.cx + 1), ty + s.cy + 1};
      FrameRectColour(cr, fr, RGB(0, 0, 0));
    }
  } else {
    cairo_t* cr = DcCairo(dc);
    FillRectColour(cr, c, b.pushed ? RGB(0xCC, 0xE4, 0xF7) : RGB(0xE1, 0xE1, 0xE1));
    FrameRectColour(cr, c, focused ? RGB(0x00, 0x78, 0xD7) : RGB(0xAD, 0xAD, 0xAD));
    DrawTextLine(cr, WindowFont(w), w->text, c, disabled ? RGB(0x83, 0x83, 0x83) : RGB(0, 0, 0),
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  EndPaint(h, &ps);
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  ButtonState& b = Button(w);
  switch (msg) {
    case WM_PAINT: PaintButton(w); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDBLCLK:
      // Other buttons take the second press of a double click as a normal one, so fast clicking
      // loses none. Here tracking stays false, so the release that follows does not click.
      if (ButtonType(w) == BS_OWNERDRAW) {
        NotifyParentCommand(w, 5);  // BN_DOUBLECLICKED: an owner-drawn button is not pressed again
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      // Set before the focus moves. The capture keeps moves and the release coming here even when
      // the mouse leaves the button.
      b.tracking = true;
      SetCapture(hwnd);
      if (w->style & WS_TABSTOP) SetFocus(hwnd);
      SetPushed(w, true);
      return 0;
    case WM_MOUSEMOVE:
      if (b.tracking) {
        RECT c;
        GetClientRect(hwnd, &c);
        // Dragging off lifts the button and dragging back presses it again, so the user can cancel
        // by releasing outside.
        SetPushed(w, PtInRect(c, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
      }
      return 0;
    case WM_LBUTTONUP:
      if (b.tracking) {
        b.tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        // Read before SetPushed clears it; it tells whether the release was over the button.
        bool was = b.pushed;
        SetPushed(w, false);
        if (was) Click(w);
      }
      return 0;
    case WM_KEYDOWN:
      // The space flag filters out the repeated key-downs of a held key.
      if (wParam == VK_SPACE && !b.space) {
        b.space = true;
        SetPushed(w, true);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && b.space) {
        b.space = false;
        SetPushed(w, false);
        Click(w);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, false); return 0;
    case WM_KILLFOCUS:
      // Forgetting Space means that its release after the focus has moved does not click. The
      // pressed look stays if the mouse still holds the button.
      b.space = false;
      if (!b.tracking) SetPushed(w, false);
      InvalidateRect(hwnd, nullptr, false);
      return 0;
    case WM_GETDLGCODE:
      // Tells the dialog code which buttons can take or give up the default role. A check box
      // answers as a plain button, with neither flag.
      switch (ButtonType(w)) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        default: return DLGC_BUTTON;
      }
    case BM_GETCHECK: return b.checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      // Any value but BST_CHECKED unchecks. Unlike a click, this does not notify the parent.
      if (b.checked != (wParam == BST_CHECKED)) {
        b.checked = wParam == BST_CHECKED;
        InvalidateRect(hwnd, nullptr, false);
      }
      return 0;
    case BM_GETSTATE:
      // The flags add up: checked, pushed and focused together give 1 + 4 + 8 = 13.
      return (b.checked ? BST_CHECKED : 0) | (b.pushed ? BST_PUSHED : 0) | (w->queue->focus == w ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(w, wParam != 0); return 0;
    case BM_SETSTYLE:
      // Only the type bits change: style 0x50010001 with wParam 0 becomes 0x50010000, so
      // visibility, tab stop and the rest survive.
      w->style = (w->style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
      if (lParam) InvalidateRect(hwnd, nullptr, false);
      return 0;
    case BM_CLICK:
      // Acts as a full click, flipping a check box too, but is ignored while the button or an
      // ancestor is disabled.
      if (EnabledChain(w)) Click(w);
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// Keeps no state of its own: each paint works from the window's text, style and font and from the
// parent's answer.
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT c;
      GetClientRect(hwnd, &c);
      SelectObject(dc, WindowFont(w));
      // Asked after the font is selected and before any drawing, so the parent's changes to dc
      // apply to the text below.
      HBRUSH brush = w->parent ? reinterpret_cast<HBRUSH>(SendTo(w->parent, WM_CTLCOLORSTATIC,
                                                                 reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)))
                               : nullptr;
      if (brush) FillRect(dc, &c, brush);
      SetBkMode(dc, TRANSPARENT);
      // Set after the parent's answer, so grey replaces its colour when disabled.
      if (!EnabledChain(w)) SetTextColor(dc, RGB(0x6D, 0x6D, 0x6D));
      UINT format = DT_WORDBREAK;
      // The low two bits hold the alignment; left adds no flag because it is DrawText's default.
      DWORD align = w->style & 0x3;
      if (align == SS_CENTER) format |= DT_CENTER;
      if (align == SS_RIGHT) format |= DT_RIGHT;
      if (w->style & SS_NOPREFIX) format |= DT_NOPREFIX;
      // Vertical centring works only for a single line in DrawText, so word wrapping is taken out
      // again.
      if (w->style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
      DrawText(dc, w->text, &c, format);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::detail
