// The report-view list ("SysListView32"): a header of columns, rows of
// texts, one selected row, keyboard and wheel scrolling and a scroll bar.
#include <algorithm>

#include "internal.h"

namespace win {

using namespace detail;

namespace {

// Holds a report list's columns, rows, selection and scroll position in a state object attached to
// the window, and changes them through window messages and the ListView_ functions. Both routes
// end in InvalidateRect when something visible changes, and Paint later draws from the state
// alone. Changes to the number of rows must also pass through UpdateScroll, which keeps `top` in
// range and the scroll bar in step. Row positions are worked out from the font, the header height
// and `top` on each call, so painting, hit testing and paging have to use the same helpers.
struct Column {
  std::string text;
  int32_t width;
};

// `selected` and `focused` are row indices, or -1 for none; clicks and keys set them together,
// ListView_SetItemState separately. A row may hold fewer texts than there are columns, and the
// missing ones count as empty.
struct ListState : ControlState {
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;
  int32_t selected = -1;
  int32_t focused = -1;
  int32_t top = 0;
  DWORD ex_style = 0;
};

// Makes the state on first use and gives null for a dead handle or another class. The class test
// is what makes the downcast valid.
ListState* List(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || w->cls->wc.lpszClassName != "SysListView32") return nullptr;
  if (!w->control) w->control = std::make_unique<ListState>();
  return static_cast<ListState*>(w->control.get());
}

int32_t RowHeight(Window* w) { return LineHeight(WindowFont(w)) + Scale(5); }
int32_t HeaderHeight(Window* w) { return LineHeight(WindowFont(w)) + Scale(9); }

// Counts the whole rows that fit below the header: a 200-pixel client area with a 24-pixel header
// and 20-pixel rows gives 176 / 20 = 8. It is at least 1, so paging and scrolling work in a very
// low window.
int32_t PerPage(Window* w) {
  RECT c = ClientInWindow(w);
  return std::max(1, (c.bottom - c.top - HeaderHeight(w)) / RowHeight(w));
}

void UpdateScroll(Window* w) {
  ListState* s = List(w->handle());
  int32_t rows = static_cast<int32_t>(s->rows.size());
  int32_t page = PerPage(w);
  // With 30 rows and 8 to a page the last allowed `top` is 22, which puts the final row at the
  // bottom. A list shorter than a page is held at 0.
  s->top = std::clamp(s->top, 0, std::max(0, rows - page));
  w->style |= WS_VSCROLL;
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // The last row's index, as the range is inclusive: 10 rows give 9.
  si.nMax = std::max(0, rows - 1);
  si.nPage = static_cast<UINT>(page);
  si.nPos = s->top;
  SetScrollInfo(w->handle(), SB_VERT, &si, true);
  // The page may change when the bar comes or goes.
  int32_t page2 = PerPage(w);
  if (page2 != page) {
    si.nPage = static_cast<UINT>(page2);
    SetScrollInfo(w->handle(), SB_VERT, &si, true);
  }
}

// Clamps the request first, so callers may pass a line beyond either end. When the clamped value
// equals the current `top`, nothing is updated or repainted.
void ScrollTo(Window* w, int32_t top) {
  ListState* s = List(w->handle());
  int32_t rows = static_cast<int32_t>(s->rows.size());
  int32_t t = std::clamp(top, 0, std::max(0, rows - PerPage(w)));
  if (t == s->top) return;
  s->top = t;
  UpdateScroll(w);
  InvalidateRect(w->handle(), nullptr, false);
}

void SelectRow(Window* w, int32_t row) {
  ListState* s = List(w->handle());
  if (row < 0 || row >= static_cast<int32_t>(s->rows.size())) return;
  s->selected = row;
  s->focused = row;
  ListView_EnsureVisible(w->handle(), row, false);
  // Needed although ListView_EnsureVisible can repaint: ScrollTo returns early when the row is
  // already in view, and the highlight would then stay on the old row.
  InvalidateRect(w->handle(), nullptr, false);
}

// Tells the parent about a mouse action; `item` is -1 when no row was hit. The record lives on
// this stack frame, so the parent must not keep the pointer after handling the message.
void Notify(Window* w, int32_t code, int32_t item) {
  if (!w->parent) return;
  NMITEMACTIVATE nm;
  nm.hdr.hwndFrom = w->handle();
  nm.hdr.idFrom = static_cast<uintptr_t>(w->ctrl_id);
  nm.hdr.code = code;
  nm.iItem = item;
  SendTo(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->ctrl_id), reinterpret_cast<LPARAM>(&nm));
}

int32_t RowAt(Window* w, POINT p) {
  ListState* s = List(w->handle());
  int32_t y = p.y - HeaderHeight(w);
  // Must come before the division, which rounds towards zero: a point 5 pixels above the rows
  // would otherwise count as the top row.
  if (y < 0) return -1;
  // With `top` 5, a 24-pixel header and 20-pixel rows, a press at y = 70 gives 5 + 46 / 20 = row
  // 7. The x position plays no part, so a press to the right of the last column still hits the
  // row.
  int32_t row = s->top + y / RowHeight(w);
  return row < static_cast<int32_t>(s->rows.size()) ? row : -1;
}

void Paint(Window* w) {
  HWND h = w->handle();
  ListState* s = List(h);
  PAINTSTRUCT ps;
  RECT c;
  cairo_t* cr = BeginControlPaint(w, ps, c);
  if (!cr) return;
  bool disabled = !EnabledChain(w);
  // Only the highlight's colour depends on this, which is why the focus messages invalidate the
  // window.
  bool focused = w->queue->focus == w;
  HFONT font = WindowFont(w);
  FillRectColour(cr, c, RGB(0xFF, 0xFF, 0xFF));
  int32_t hh = HeaderHeight(w), rh = RowHeight(w), pad = Scale(6);
  // Header.
  int32_t x = 0;
  // After this loop `x` is the total width of the columns; the highlight and the horizontal grid
  // lines below end there.
  for (const Column& col : s->columns) {
    RECT cell{x, 0, x + col.width, hh};
    FillRectColour(cr, cell, RGB(0xFF, 0xFF, 0xFF));
    FillRectColour(cr, RECT{cell.right - 1, Scale(3), cell.right, hh - Scale(3)}, RGB(0xE5, 0xE5, 0xE5));
    DrawTextLine(cr, font, col.text, RECT{cell.left + pad, 0, cell.right - pad, hh},
                 disabled ? RGB(0x6D, 0x6D, 0x6D) : RGB(0x4C, 0x60, 0x7A), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    x += col.width;
  }
  FillRectColour(cr, RECT{0, hh - 1, c.right, hh}, RGB(0xE5, 0xE5, 0xE5));
  // Rows.
  cairo_save(cr);
  // Confines the rows and grid lines to the area under the header.
  cairo_rectangle(cr, 0, hh, c.right, c.bottom - hh);
  cairo_clip(cr);
  int32_t rows = static_cast<int32_t>(s->rows.size());
  for (int32_t i = s->top, y = hh; i < rows && y < c.bottom; ++i, y += rh) {
    RECT row{0, y, c.right, y + rh};
    bool sel = i == s->selected;
    if (sel) FillRectColour(cr, RECT{0, y, std::min(c.right, x), y + rh}, focused ? RGB(0xCC, 0xE8, 0xFF) : RGB(0xD9, 0xD9, 0xD9));
    int32_t cx = 0;
    for (size_t col = 0; col < s->columns.size(); ++col) {
      // A row with fewer texts than columns yields an empty string here instead of an index past
      // its end.
      const std::string& text = col < s->rows[static_cast<size_t>(i)].size() ? s->rows[static_cast<size_t>(i)][col] : std::string();
      DrawTextLine(cr, font, text, RECT{cx + pad, row.top, cx + s->columns[col].width - pad, row.bottom},
                   disabled ? RGB(0x6D, 0x6D, 0x6D) : RGB(0, 0, 0), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
      cx += s->columns[col].width;
    }
    if (s->ex_style & LVS_EX_GRIDLINES) FillRectColour(cr, RECT{0, row.bottom - 1, x, row.bottom}, RGB(0xF0, 0xF0, 0xF0));
  }
  if (s->ex_style & LVS_EX_GRIDLINES) {
    int32_t gx = 0;
    // The vertical lines stop below the last row: 3 rows of 20 pixels from `top` under a 24-pixel
    // header end at 84, or at the client edge if that comes first.
    int32_t bottom = std::min(c.bottom, hh + (rows - s->top) * rh);
    for (const Column& col : s->columns) {
      gx += col.width;
      FillRectColour(cr, RECT{gx - 1, hh, gx, bottom}, RGB(0xF0, 0xF0, 0xF0));
    }
  }
  cairo_restore(cr);
  EndPaint(h, &ps);
}

}  // namespace

namespace detail {

LRESULT ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  ListState* s = List(hwnd);
  if (!w || !s) return 0;
  int32_t rows = static_cast<int32_t>(s->rows.size());
  switch (msg) {
    case WM_CREATE: UpdateScroll(w); return 0;
    case WM_SIZE: return 0;
    case WM_PAINT: Paint(w); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, false); return 0;
    case WM_LBUTTONDOWN:
    // A double click's second press arrives as this message in place of WM_LBUTTONDOWN, so both
    // must focus and select. The selection is set before the parent is notified, so the parent's
    // handler sees the new row. A press on the header or below the last row keeps the selection
    // and reports -1.
    case WM_LBUTTONDBLCLK: {
      SetFocus(hwnd);
      int32_t row = RowAt(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (row >= 0) SelectRow(w, row);
      Notify(w, msg == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK, row);
      return 0;
    }
    case WM_KEYDOWN: {
      int32_t cur = s->selected;
      // `next` may leave the valid range here. With row 3 selected and 8 rows to a page, Page Down
      // asks for 10 and Page Up for -4, which the clamp below turns into 0.
      int32_t page = PerPage(w);
      int32_t next = cur;
      switch (wParam) {
        case VK_DOWN: next = cur < 0 ? 0 : cur + 1; break;
        case VK_UP: next = cur < 0 ? 0 : cur - 1; break;
        case VK_NEXT: next = cur < 0 ? 0 : cur + page - 1; break;
        case VK_PRIOR: next = cur - page + 1; break;
        case VK_HOME: next = 0; break;
        case VK_END: next = rows - 1; break;
        default: return 0;
      }
      // The row check is required: for an empty list the upper bound would be -1, and std::clamp
      // is undefined when the bounds are reversed.
      if (rows > 0) SelectRow(w, std::clamp(next, 0, rows - 1));
      return 0;
    }
    // Asks a dialog's keyboard handling to leave the arrow keys to the list.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_MOUSEWHEEL:
    case WM_VSCROLL: ScrollTo(w, ListScrollTarget(msg, wParam, s->top, PerPage(w), rows)); return 0;
    case WM_SETREDRAW:
      w->redraw = wParam != 0;
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace detail

int ListView_InsertColumn(HWND list, int index, std::string_view text, int width) {
  ListState* s = List(list);
  if (!s) return -1;
  // A negative index inserts at the front and one past the end appends; the position actually used
  // is returned.
  size_t at = std::min<size_t>(static_cast<size_t>(std::max(0, index)), s->columns.size());
  s->columns.insert(s->columns.begin() + static_cast<std::ptrdiff_t>(at), Column{std::string(text), width});
  InvalidateRect(list, nullptr, false);
  return static_cast<int>(at);
}

int ListView_InsertItem(HWND list, int index, std::string_view text) {
  ListState* s = List(list);
  if (!s) return -1;
  size_t at = std::min<size_t>(static_cast<size_t>(std::max(0, index)), s->rows.size());
  s->rows.insert(s->rows.begin() + static_cast<std::ptrdiff_t>(at), std::vector<std::string>{std::string(text)});
  // Keeps the mark on the same row as it moves down: with row 2 selected, an insert at 1 makes it
  // 3. The value -1 is never shifted, since `at` is not negative.
  if (s->selected >= static_cast<int32_t>(at)) s->selected++;
  if (s->focused >= static_cast<int32_t>(at)) s->focused++;
  UpdateScroll(Find(list));
  InvalidateRect(list, nullptr, false);
  return static_cast<int>(at);
}

bool ListView_SetItemText(HWND list, int item, int sub_item, std::string_view text) {
  ListState* s = List(list);
  if (!s || item < 0 || item >= static_cast<int>(s->rows.size()) || sub_item < 0) return false;
  auto& row = s->rows[static_cast<size_t>(item)];
  // Fills any gap with empty texts: writing sub-item 3 of a row that has one text grows it to
  // four.
  if (row.size() <= static_cast<size_t>(sub_item)) row.resize(static_cast<size_t>(sub_item) + 1);
  row[static_cast<size_t>(sub_item)] = std::string(text);
  InvalidateRect(list, nullptr, false);
  return true;
}

std::string ListView_GetItemText(HWND list, int item, int sub_item) {
  ListState* s = List(list);
  if (!s || item < 0 || item >= static_cast<int>(s->rows.size()) || sub_item < 0) return {};
  const auto& row = s->rows[static_cast<size_t>(item)];
  return static_cast<size_t>(sub_item) < row.size() ? row[static_cast<size_t>(sub_item)] : std::string();
}

int ListView_GetItemCount(HWND list) {
  ListState* s = List(list);
  return s ? static_cast<int>(s->rows.size()) : 0;
}

bool ListView_DeleteAllItems(HWND list) {
  ListState* s = List(list);
  if (!s) return false;
  s->rows.clear();
  // The old indices would point at rows that no longer exist. The columns stay.
  s->selected = s->focused = -1;
  s->top = 0;
  UpdateScroll(Find(list));
  InvalidateRect(list, nullptr, false);
  return true;
}

int ListView_GetNextItem(HWND list, int start, UINT flags) {
  ListState* s = List(list);
  if (!s) return -1;
  // The search begins after `start`, so -1 includes row 0. If both flags are given, one row has to
  // satisfy both.
  for (int i = start + 1; i < static_cast<int>(s->rows.size()); ++i) {
    bool ok = true;
    if ((flags & LVNI_SELECTED) && i != s->selected) ok = false;
    if ((flags & LVNI_FOCUSED) && i != s->focused) ok = false;
    if (ok) return i;
  }
  return -1;
}

bool ListView_SetItemState(HWND list, int item, UINT state, UINT mask) {
  ListState* s = List(list);
  if (!s || item < -1 || item >= static_cast<int>(s->rows.size())) return false;
  // Only the states named in `mask` change. Item -1 leaves no row selected, whether the bit is
  // being set or cleared.
  if (mask & LVIS_SELECTED) {
    if (state & LVIS_SELECTED)
      s->selected = item;
    else if (item == -1 || s->selected == item)
      s->selected = -1;
  }
  if (mask & LVIS_FOCUSED) {
    if (state & LVIS_FOCUSED)
      s->focused = item;
    else if (item == -1 || s->focused == item)
      s->focused = -1;
  }
  InvalidateRect(list, nullptr, false);
  return true;
}

bool ListView_EnsureVisible(HWND list, int item, bool partial_ok) {
  ListState* s = List(list);
  Window* w = Find(list);
  if (!s || !w || item < 0 || item >= static_cast<int>(s->rows.size())) return false;
  int32_t page = PerPage(w);
  int32_t top = s->top;
  if (item < top) top = item;
  // Scrolls just far enough to make the row the last full one: with 8 to a page and `top` 0, row
  // 10 gives `top` 3.
  if (item >= top + page) top = item - page + 1;
  ScrollTo(w, top);
  return true;
}

int ListView_GetTopIndex(HWND list) {
  ListState* s = List(list);
  return s ? s->top : 0;
}

int ListView_GetCountPerPage(HWND list) {
  Window* w = Find(list);
  return w && List(list) ? PerPage(w) : 0;
}

DWORD ListView_SetExtendedListViewStyle(HWND list, DWORD ex_style) {
  ListState* s = List(list);
  if (!s) return 0;
  DWORD old = s->ex_style;
  // Replaces the whole style instead of merging bits, so a caller adding one must pass the others
  // again.
  s->ex_style = ex_style;
  InvalidateRect(list, nullptr, false);
  return old;
}

bool ListView_GetItemRect(HWND list, int item, RECT* rect) {
  ListState* s = List(list);
  Window* w = Find(list);
  if (!s || !w || !rect || item < 0 || item >= static_cast<int>(s->rows.size())) return false;
  RECT c;
  GetClientRect(list, &c);
  // Rows outside the view get a rectangle too: with `top` 5, a 24-pixel header and 20-pixel rows,
  // row 3 starts at y = -16.
  int32_t y = HeaderHeight(w) + (item - s->top) * RowHeight(w);
  *rect = RECT{0, y, c.right, y + RowHeight(w)};
  return true;
}

}  // namespace win
