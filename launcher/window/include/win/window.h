// The launcher's window layer: windows with Win32 semantics (classes and
// window procedures, child controls, a message queue per UI thread, timers,
// painting, focus, mouse tracking, modal loops and DPI) over SDL2, drawn
// with cairo and pango (win/gdi.h). Window texts are UTF-8.
//
// Every window belongs to the thread that created it (its UI thread) and is
// used only there; PostMessage is safe from any thread. A top-level window
// draws into an image surface of its client size; where a display exists
// the surface is shown in an SDL window, headless (SDL's dummy video
// driver) it is only kept, for tests to read and save as PNG.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

struct _cairo_surface;

namespace win {

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};

// ---- Messages ---------------------------------------------------------------
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// Button messages and notifications.
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;
inline constexpr UINT BST_PUSHED = 4;
inline constexpr UINT BST_FOCUS = 8;
inline constexpr uint16_t BN_CLICKED = 0;
// Combo box messages and notifications.
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr uint16_t CBN_SELCHANGE = 1;
constexpr LRESULT CB_ERR = -1;

// WM_ACTIVATE
inline constexpr uint16_t WA_INACTIVE = 0;
inline constexpr uint16_t WA_ACTIVE = 1;
// WM_GETDLGCODE answers
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;
// WM_VSCROLL codes
inline constexpr uint16_t SB_LINEUP = 0;
inline constexpr uint16_t SB_LINEDOWN = 1;
inline constexpr uint16_t SB_PAGEUP = 2;
inline constexpr uint16_t SB_PAGEDOWN = 3;
inline constexpr uint16_t SB_THUMBPOSITION = 4;
inline constexpr uint16_t SB_THUMBTRACK = 5;
inline constexpr uint16_t SB_TOP = 6;
inline constexpr uint16_t SB_BOTTOM = 7;
inline constexpr uint16_t SB_ENDSCROLL = 8;
// Mouse-key flags in wParam of mouse messages.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
constexpr int WHEEL_DELTA = 120;

// ---- Styles -------------------------------------------------------------------
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
// Button styles
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_OWNERDRAW = 0xB;
inline constexpr DWORD BS_TYPEMASK = 0xF;
// Static styles
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
inline constexpr DWORD SS_NOPREFIX = 0x80;
inline constexpr DWORD SS_CENTERIMAGE = 0x200;
// Combo box styles
inline constexpr DWORD CBS_DROPDOWNLIST = 0x3;
// Class styles
inline constexpr UINT CS_DBLCLKS = 0x0008;

// ---- Window classes ---------------------------------------------------------
struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;  // erased with on WM_ERASEBKGND by DefWindowProc
  std::string lpszClassName;
};
// Registers a class; false when the name is taken (the built-in classes
// "BUTTON", "STATIC", "COMBOBOX", "SysListView32", "LISTBOX" always exist).
bool RegisterClass(const WNDCLASS& wc);

// Creates a window: WM_NCCREATE, WM_CREATE (a -1 answer destroys it and
// gives null), WM_SIZE, WM_MOVE, then WM_SHOWWINDOW when WS_VISIBLE.
// For a child the last argument is its identifier; for a top-level window
// the parent is its owner. lpParam reaches WM_CREATE as its lParam.
HWND CreateWindowEx(DWORD ex_style, std::string_view class_name, std::string_view text, DWORD style,
                    int32_t x, int32_t y, int32_t width, int32_t height, HWND parent, intptr_t id,
                    void* lpParam = nullptr);
// WM_DESTROY to the window, then its children destroyed the same way, then
// WM_NCDESTROY to the window; its timers stop and posted messages to it are
// dropped. A window destroying itself in a handler is fine.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Subclassing: the procedure is called before the window's own; it passes
// messages on with DefSubclassProc. One subclass per (procedure, id).
using SUBCLASSPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM, uintptr_t id, uintptr_t ref_data);
bool SetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, uintptr_t id, uintptr_t ref_data);
bool RemoveWindowSubclass(HWND hwnd, SUBCLASSPROC proc, uintptr_t id);
LRESULT DefSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Per-window user data (GWLP_USERDATA) and the identifier.
void SetWindowUserData(HWND hwnd, intptr_t value);
intptr_t GetWindowUserData(HWND hwnd);
int32_t GetDlgCtrlID(HWND hwnd);
HWND GetDlgItem(HWND parent, int32_t id);
HWND GetParent(HWND hwnd);
HWND GetAncestorRoot(HWND hwnd);  // the top-level window of a window
std::vector<HWND> GetChildren(HWND hwnd);  // in z-order, top first
std::string GetClassName(HWND hwnd);
DWORD GetWindowStyle(HWND hwnd);
DWORD GetWindowExStyle(HWND hwnd);

// ---- Texts, visibility, geometry --------------------------------------------
bool SetWindowText(HWND hwnd, std::string_view text);
std::string GetWindowText(HWND hwnd);

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
bool ShowWindow(HWND hwnd, int cmd);  // previous visibility
bool IsWindowVisible(HWND hwnd);      // the window and all its ancestors
bool EnableWindow(HWND hwnd, bool enable);  // true when it was disabled
bool IsWindowEnabled(HWND hwnd);

bool MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
inline const HWND HWND_TOP = nullptr;
inline constexpr UINT SWP_NOSIZE = 0x1;
inline constexpr UINT SWP_NOMOVE = 0x2;
inline constexpr UINT SWP_NOZORDER = 0x4;
inline constexpr UINT SWP_NOACTIVATE = 0x10;
inline constexpr UINT SWP_SHOWWINDOW = 0x40;
// Moves, sizes and (with HWND_TOP) raises a window to the top of its
// siblings' z-order.
bool SetWindowPos(HWND hwnd, HWND insert_after, int32_t x, int32_t y, int32_t cx, int32_t cy, UINT flags);
bool GetClientRect(HWND hwnd, RECT* rect);
bool GetWindowRect(HWND hwnd, RECT* rect);  // screen coordinates
// Converts points from one window's client coordinates to another's (null:
// the screen).
int MapWindowPoints(HWND from, HWND to, POINT* points, int count);
bool ClientToScreen(HWND hwnd, POINT* p);
bool ScreenToClient(HWND hwnd, POINT* p);
// The outer rectangle of a client rectangle with the layer's frame
// (caption and borders of a top-level window with WS_CAPTION).
bool AdjustWindowRectEx(RECT* rect, DWORD style, bool menu, DWORD ex_style);

// ---- Painting ---------------------------------------------------------------
bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase);
bool ValidateRect(HWND hwnd, const RECT* rect);
bool UpdateWindow(HWND hwnd);  // sends WM_PAINT now when the window has an update region
inline constexpr UINT RDW_INVALIDATE = 0x1;
inline constexpr UINT RDW_ERASE = 0x4;
inline constexpr UINT RDW_ALLCHILDREN = 0x80;
inline constexpr UINT RDW_UPDATENOW = 0x100;
inline constexpr UINT RDW_FRAME = 0x400;
bool RedrawWindow(HWND hwnd, const RECT* rect, UINT flags);
struct PAINTSTRUCT {
  HDC hdc = nullptr;
  bool fErase = false;
  RECT rcPaint;
};
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
bool EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);  // client area, clipped to what is visible of it
int ReleaseDC(HWND hwnd, HDC dc);
// The surface a top-level window draws into (cairo ARGB32, client size);
// null for a child or a destroyed window.
_cairo_surface* GetWindowSurface(HWND top_level);
// The pixel at client coordinates of a window (0x00RRGGBB), read from its
// top-level window's surface.
uint32_t ReadPixel(HWND hwnd, int32_t x, int32_t y);
// Saves a window's client area as PNG (children included).
bool SaveWindowPng(HWND hwnd, const std::string& path);

// ---- Message queue (per UI thread) -----------------------------------------
// Retrieval order: sent messages are handled at once; then posted messages
// and input in arrival order; then WM_QUIT once quit was posted; then
// WM_PAINT for an invalidated window; then due WM_TIMERs.
int GetMessage(MSG* msg, HWND hwnd, UINT min, UINT max);  // 0 on WM_QUIT
inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;
bool PeekMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove);
bool TranslateMessage(const MSG* msg);  // WM_CHAR for printable keys
LRESULT DispatchMessage(const MSG* msg);
// Posts to the window's own UI thread; false (message dropped) for a
// destroyed window. Any thread.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Posts to the calling thread's queue a message with no window.
bool PostThreadMessage(UINT msg, WPARAM wParam, LPARAM lParam);
// Calls the window procedure now. UI thread of the window only.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exit_code);
// Waits until a message is in the calling thread's queue, or the wake
// function was called, or the timeout (ms, -1 for none) passed on the
// layer's clock. True when a message is waiting.
bool WaitMessage(int64_t timeout_ms = -1);
// Wakes a WaitMessage of the thread that owns the window (any thread).
void WakeThreadOf(HWND hwnd);
// A function that wakes a WaitMessage of the calling thread, callable from
// any thread for as long as the program runs.
std::function<void()> MakeThreadWaker();

// ---- Timers -----------------------------------------------------------------
// WM_TIMER (wParam the id) every period on the layer's clock; a timer of a
// destroyed window stops.
uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT period_ms);
bool KillTimer(HWND hwnd, uintptr_t id);

// The clock the layer's timers, double-click times and waits use: the
// monotonic clock, or a test's clock. Milliseconds.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t NowMs() = 0;
  virtual bool IsReal() { return true; }
};
// Null restores the monotonic clock. UI thread, before windows exist.
void SetClock(Clock* clock);
int64_t ClockNowMs();
// A clock that moves only when told (from any thread); every wait of the
// layer wakes on Advance.
class FakeClock : public Clock {
 public:
  int64_t NowMs() override;
  bool IsReal() override { return false; }
  void Advance(int64_t ms);

 private:
  std::atomic<int64_t> now_{1'000'000};
};

// ---- Focus, activation, capture, keyboard -----------------------------------
HWND SetFocus(HWND hwnd);  // WM_KILLFOCUS to the old, WM_SETFOCUS to the new; returns the old
HWND GetFocus();
HWND SetActiveWindow(HWND top_level);
HWND GetActiveWindow();
bool SetForegroundWindow(HWND top_level);
HWND SetCapture(HWND hwnd);
bool ReleaseCapture();
HWND GetCapture();
// Key state as of the message being handled: bit 15 set while down.
int16_t GetKeyState(int vk);
// Tab and Shift+Tab between WS_TABSTOP controls (inside WS_EX_CONTROLPARENT
// children too), Enter on the default push button, the keys the focused
// control does not want; every other message for the dialog is translated
// and dispatched. True when the message was for the dialog.
bool IsDialogMessage(HWND dialog, MSG* msg);
// Whether focus rectangles are shown in a top-level window (after the
// first keyboard navigation, as Windows does).
bool FocusCuesShown(HWND hwnd);

struct TRACKMOUSEEVENT {
  DWORD dwFlags = 0;
  HWND hwndTrack = nullptr;
};
inline constexpr DWORD TME_LEAVE = 0x2;
// WM_MOUSELEAVE is posted once when the mouse leaves the window.
bool TrackMouseEvent(TRACKMOUSEEVENT* tme);

// Virtual-key codes
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F24 = 0x87;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
inline constexpr int VK_OEM_1 = 0xBA;
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;
inline constexpr int VK_OEM_3 = 0xC0;
inline constexpr int VK_OEM_4 = 0xDB;
inline constexpr int VK_OEM_5 = 0xDC;
inline constexpr int VK_OEM_6 = 0xDD;
inline constexpr int VK_OEM_7 = 0xDE;
// The virtual-key code of an SDL key (SDL_Scancode), 0 for none.
int VirtualKeyFromScancode(int sdl_scancode);

// ---- Input, as the display delivers it (tests call these too) ---------------
// Client coordinates of the top-level window. Each queues its messages on
// the window's UI thread.
void InputMouseMove(HWND top_level, int32_t x, int32_t y);
void InputMouseButton(HWND top_level, int32_t x, int32_t y, bool down);
void InputMouseWheel(HWND top_level, int32_t x, int32_t y, int delta);
void InputMouseLeaveWindow(HWND top_level);
void InputKey(int vk, bool down);  // to the focused window of the active window
// Whole clicks, for tests: down then up at the point.
void InputClick(HWND top_level, int32_t x, int32_t y);

// ---- Screen, DPI ------------------------------------------------------------
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
int GetSystemMetrics(int index);
bool GetWorkArea(RECT* rect);  // the primary screen's area outside panels
int GetDpi();                  // logical pixels per inch (LOGPIXELSX)

// ---- Message boxes ----------------------------------------------------------
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
// The layer's own message box: a modal window owned by `owner` (disabled
// while it shows) with the text and the buttons of `type`. Returns the
// button chosen (Esc and closing: Cancel, or No for Yes/No).
int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type);

// ---- Open-file dialog -------------------------------------------------------
struct OpenFileRequest {
  HWND owner = nullptr;
  std::string title;
  // (description, pattern) pairs, e.g. {"Disc images (*.iso)", "*.iso"}.
  std::vector<std::pair<std::string, std::string>> filters;
  std::string initial_folder;  // empty: the user's home folder
  std::string file_name;       // pre-filled name
  bool multiple = false;       // GetOpenFileNames: several files may be chosen
  bool folders_only = false;   // BrowseForFolder: folders are listed and one is chosen
};
// The layer's own open-file dialog: a modal window listing the folders and
// the files that match the chosen filter; returns the chosen file's path,
// or nothing when cancelled.
std::optional<std::string> GetOpenFileName(const OpenFileRequest& request);
// Several files (request.multiple): the chosen files' full paths in the
// dialog's order, empty when cancelled. The layer's own dialog chooses one
// file at a time.
std::vector<std::string> GetOpenFileNames(const OpenFileRequest& request);
// A folder browser (request.folders_only): the dialog lists folders; its
// button chooses the selected folder, or the one shown when none is
// selected. Nothing when cancelled.
std::optional<std::string> BrowseForFolder(const OpenFileRequest& request);

// ---- Hooks for tests --------------------------------------------------------
namespace test {
// Screen size, work area and DPI the layer reports (before windows exist).
void SetScreen(int32_t width, int32_t height, const RECT& work_area);
void SetDpi(int dpi);
// Answers message boxes without showing them; the hook sees each box.
struct MessageBoxCall {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
};
void SetMessageBoxHook(std::function<int(const MessageBoxCall&)> hook);
// Answers the open-file dialogs and the folder browser (request.folders_only).
void SetOpenFileHook(std::function<std::optional<std::string>(const OpenFileRequest&)> hook);
// Answers GetOpenFileNames (else the open-file hook gives one file).
void SetOpenFilesHook(std::function<std::vector<std::string>(const OpenFileRequest&)> hook);
// Handles every message waiting on this thread (paints and due timers
// included) until none is left; false when WM_QUIT came (it is consumed).
bool PumpUntilIdle();
// Destroys every window of the thread and clears its queue, hooks and
// test settings.
void Reset();
}  // namespace test

}  // namespace win
