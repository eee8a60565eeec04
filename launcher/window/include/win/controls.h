// The window layer's controls: buttons (push, owner-drawn, check box),
// static texts, a drop-down combo box, a report-view list and scroll bars,
// with the records their messages carry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "win/types.h"
#include "win/window.h"

namespace win {

// WM_DRAWITEM's lParam for an owner-drawn button.
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODA_DRAWENTIRE = 1;
inline constexpr UINT ODS_SELECTED = 0x1;
inline constexpr UINT ODS_DISABLED = 0x4;
inline constexpr UINT ODS_FOCUS = 0x10;
inline constexpr UINT ODS_NOFOCUSRECT = 0x200;
struct DRAWITEMSTRUCT {
  UINT CtlType = ODT_BUTTON;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = ODA_DRAWENTIRE;
  UINT itemState = 0;
  HWND hwndItem = nullptr;
  HDC hDC = nullptr;
  RECT rcItem;
};

// WM_NOTIFY's lParam.
struct NMHDR {
  HWND hwndFrom = nullptr;
  uintptr_t idFrom = 0;
  int32_t code = 0;
};
constexpr int32_t NM_CLICK = -2;
constexpr int32_t NM_DBLCLK = -3;
struct NMITEMACTIVATE {
  NMHDR hdr;
  int32_t iItem = -1;
  int32_t iSubItem = 0;
};

// List view (class "SysListView32"): report view only.
inline constexpr DWORD LVS_REPORT = 0x1;
inline constexpr DWORD LVS_SINGLESEL = 0x4;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x8;
inline constexpr DWORD LVS_NOSORTHEADER = 0x8000;
inline constexpr DWORD LVS_EX_GRIDLINES = 0x1;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x20;
inline constexpr DWORD LVS_EX_DOUBLEBUFFER = 0x10000;
inline constexpr UINT LVNI_ALL = 0x0;
inline constexpr UINT LVNI_FOCUSED = 0x1;
inline constexpr UINT LVNI_SELECTED = 0x2;
inline constexpr UINT LVIS_FOCUSED = 0x1;
inline constexpr UINT LVIS_SELECTED = 0x2;
int ListView_InsertColumn(HWND list, int index, std::string_view text, int width);
int ListView_InsertItem(HWND list, int index, std::string_view text);
bool ListView_SetItemText(HWND list, int item, int sub_item, std::string_view text);
std::string ListView_GetItemText(HWND list, int item, int sub_item);
int ListView_GetItemCount(HWND list);
bool ListView_DeleteAllItems(HWND list);
// The first item after `start` (-1: from the beginning) with the flags.
int ListView_GetNextItem(HWND list, int start, UINT flags);
bool ListView_SetItemState(HWND list, int item, UINT state, UINT mask);
bool ListView_EnsureVisible(HWND list, int item, bool partial_ok);
int ListView_GetTopIndex(HWND list);
int ListView_GetCountPerPage(HWND list);
DWORD ListView_SetExtendedListViewStyle(HWND list, DWORD ex_style);
// The client rectangle of a row (all columns), for hit tests.
bool ListView_GetItemRect(HWND list, int item, RECT* rect);

// List box (class "LISTBOX"): lines of text without selection.
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x100;
inline constexpr DWORD LBS_NOSEL = 0x4000;
inline constexpr UINT LB_ADDSTRING = 0x180;  // lParam: the text (const char*)
inline constexpr UINT LB_RESETCONTENT = 0x184;
inline constexpr UINT LB_GETTOPINDEX = 0x18E;
inline constexpr UINT LB_GETCOUNT = 0x18B;
// An item's text; empty for an item that is not there.
std::string ListBox_GetText(HWND list, int item);

// Scroll bars of a window with WS_VSCROLL.
inline constexpr int SB_VERT = 1;
inline constexpr UINT SIF_RANGE = 0x1;
inline constexpr UINT SIF_PAGE = 0x2;
inline constexpr UINT SIF_POS = 0x4;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x8;
inline constexpr UINT SIF_TRACKPOS = 0x10;
inline constexpr UINT SIF_ALL = 0x17;
struct SCROLLINFO {
  UINT fMask = 0;
  int32_t nMin = 0;
  int32_t nMax = 0;
  UINT nPage = 0;
  int32_t nPos = 0;
  int32_t nTrackPos = 0;
};
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, bool redraw);
bool GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);

// Window themes are the layer's one look; kept for callers that set one.
inline int SetWindowTheme(HWND, std::string_view, std::string_view) { return 0; }

}  // namespace win
