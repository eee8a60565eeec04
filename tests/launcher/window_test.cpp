// The launcher's window layer, headless: messages and their order, the
// queue across threads, timers on the fake clock, focus and tab order,
// controls, and what is drawn (pixels, measured text, PNG files).
#include <gtest/gtest.h>

#include <cairo.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host_test.h"
#include "win/controls.h"
#include "win/gdi.h"
#include "win/window.h"

namespace {

using namespace win;

// What the test window saw, one line per message.
std::vector<std::string> g_log;
std::thread::id g_proc_thread;

constexpr int kOwnerButton = 200;
constexpr int kCheck = 201;
constexpr int kCombo = 202;
constexpr int kList = 203;
constexpr int kPlain = 204;
constexpr COLORREF kNormal = RGB(0x20, 0x40, 0x60);
constexpr COLORREF kPressed = RGB(0xC0, 0x10, 0x10);
constexpr COLORREF kFocused = RGB(0x10, 0xC0, 0x10);
constexpr COLORREF kDisabled = RGB(0x80, 0x80, 0x80);

std::string Name(UINT msg) {
  switch (msg) {
    case WM_NCCREATE: return "NCCREATE";
    case WM_CREATE: return "CREATE";
    case WM_SIZE: return "SIZE";
    case WM_MOVE: return "MOVE";
    case WM_SHOWWINDOW: return "SHOWWINDOW";
    case WM_ACTIVATE: return "ACTIVATE";
    case WM_SETFOCUS: return "SETFOCUS";
    case WM_KILLFOCUS: return "KILLFOCUS";
    case WM_PAINT: return "PAINT";
    case WM_ERASEBKGND: return "ERASEBKGND";
    case WM_DESTROY: return "DESTROY";
    case WM_NCDESTROY: return "NCDESTROY";
    case WM_TIMER: return "TIMER";
    case WM_CLOSE: return "CLOSE";
    default: return {};
  }
}

LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_proc_thread = std::this_thread::get_id();
  std::string n = Name(msg);
  if (msg == WM_COMMAND) {
    n = "COMMAND " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam));
  } else if (msg == WM_NOTIFY) {
    auto* nm = reinterpret_cast<NMITEMACTIVATE*>(lParam);
    n = "NOTIFY " + std::to_string(nm->hdr.idFrom) + " " + std::to_string(nm->hdr.code) + " " + std::to_string(nm->iItem);
  } else if (msg == WM_DRAWITEM) {
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    COLORREF c = (item->itemState & ODS_DISABLED) ? kDisabled
                 : (item->itemState & ODS_SELECTED) ? kPressed
                 : (item->itemState & ODS_FOCUS) ? kFocused
                                                  : kNormal;
    HBRUSH b = CreateSolidBrush(c);
    FillRect(item->hDC, &item->rcItem, b);
    DeleteObject(b);
    n = "DRAWITEM " + std::to_string(item->CtlID);
    g_log.push_back(n);
    return 1;
  } else if (msg == WM_APP + 3) {
    n = "APP3 " + std::to_string(wParam);
  } else if (msg == WM_TIMER) {
    n = "TIMER " + std::to_string(wParam);
  } else if (msg == WM_CTLCOLORSTATIC) {
    static HBRUSH white = CreateSolidBrush(RGB(0xFF, 0xFF, 0xFF));
    SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0x26, 0x23, 0x1E));
    return reinterpret_cast<LRESULT>(white);
  } else if (msg == WM_ERASEBKGND) {
    g_log.push_back(n);
    RECT c;
    GetClientRect(hwnd, &c);
    HBRUSH b = CreateSolidBrush(0xEEF3F1);  // COLORREF: red 0xF1
    FillRect(reinterpret_cast<HDC>(wParam), &c, b);
    DeleteObject(b);
    return 1;
  }
  if (!n.empty()) g_log.push_back(n);
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The messages from `first` on.
std::vector<std::string> From(size_t first) { return {g_log.begin() + static_cast<std::ptrdiff_t>(first), g_log.end()}; }

// The notifications a parent got (commands, notifies and draw requests).
std::vector<std::string> Reports(bool with_draws = false) {
  std::vector<std::string> out;
  for (const std::string& l : g_log)
    if (l.rfind("COMMAND", 0) == 0 || l.rfind("NOTIFY", 0) == 0 || (with_draws && l.rfind("DRAWITEM", 0) == 0))
      out.push_back(l);
  return out;
}

class WindowLayer : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    test::Reset();
    test::SetDpi(GetParam());
    test::SetScreen(1920, 1080, RECT{0, 0, 1920, 1040});
    SetClock(&clock_);
    g_log.clear();
    WNDCLASS wc;
    wc.lpfnWndProc = TestProc;
    wc.lpszClassName = "TestMain";
    ASSERT_TRUE(RegisterClass(wc));
  }
  void TearDown() override { test::Reset(); }

  int S(int dip) const { return MulDiv(dip, GetParam(), 96); }

  // A main window with an owner-drawn button, a check box, a combo, a list
  // and a plain button, all tab stops.
  HWND MakeWindow() {
    main_ = CreateWindowEx(WS_EX_CONTROLPARENT, "TestMain", "Test", WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 10, 10,
                           S(400), S(300), nullptr, 0);
    auto add = [&](std::string_view cls, std::string_view text, DWORD style, int x, int y, int w, int h, int id) {
      return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, S(x), S(y), S(w), S(h), main_, id);
    };
    owner_ = add("BUTTON", "Save", BS_OWNERDRAW, 10, 10, 80, 30, kOwnerButton);
    check_ = add("BUTTON", "Keyboard", BS_AUTOCHECKBOX, 10, 50, 200, 22, kCheck);
    combo_ = add("COMBOBOX", "", CBS_DROPDOWNLIST, 10, 80, 150, 120, kCombo);
    SendMessage(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Full screen"));
    SendMessage(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Window"));
    SendMessage(combo_, CB_SETCURSEL, 0, 0);
    list_ = add("SysListView32", "", LVS_REPORT | LVS_SINGLESEL, 10, 120, 300, 100, kList);
    ListView_InsertColumn(list_, 0, "Button", S(150));
    ListView_InsertColumn(list_, 1, "Key", S(140));
    for (int i = 0; i < 12; ++i) {
      ListView_InsertItem(list_, i, "Row " + std::to_string(i));
      ListView_SetItemText(list_, i, 1, "Key " + std::to_string(i));
    }
    plain_ = add("BUTTON", "Other", BS_PUSHBUTTON, 220, 10, 80, 30, kPlain);
    return main_;
  }

  // The centre of a child in the main window's client coordinates.
  POINT Centre(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(main_, &p);
    return p;
  }

  FakeClock clock_;
  HWND main_ = nullptr, owner_ = nullptr, check_ = nullptr, combo_ = nullptr, list_ = nullptr, plain_ = nullptr;
};

TEST_P(WindowLayer, CreateShowPaintAndDestroySendTheirMessagesInOrder) {
  HWND w = CreateWindowEx(0, "TestMain", "T", WS_CAPTION, 0, 0, S(200), S(100), nullptr, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"NCCREATE", "CREATE", "SIZE", "MOVE"}));
  size_t mark = g_log.size();
  ShowWindow(w, SW_SHOW);
  EXPECT_EQ(From(mark), (std::vector<std::string>{"SHOWWINDOW", "ACTIVATE", "SETFOCUS"}));
  mark = g_log.size();
  test::PumpUntilIdle();
  // The paint asks for the background first.
  EXPECT_EQ(From(mark), (std::vector<std::string>{"PAINT", "ERASEBKGND"}));
  EXPECT_EQ(ReadPixel(w, 5, 5), 0xF1F3EEu);
  mark = g_log.size();
  HWND child = CreateWindowEx(0, "TestMain", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, w, 7);
  g_log.clear();
  DestroyWindow(w);
  // The window's WM_DESTROY, then its child's messages, then its own WM_NCDESTROY.
  EXPECT_EQ(g_log, (std::vector<std::string>{"KILLFOCUS", "DESTROY", "DESTROY", "NCDESTROY", "NCDESTROY"}));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(IsWindow(child));
}

TEST_P(WindowLayer, ClicksFocusAndDrawItemStatesOfAnOwnerDrawnButton) {
  MakeWindow();
  ShowWindow(main_, SW_SHOW);
  test::PumpUntilIdle();
  POINT c = Centre(owner_);
  EXPECT_EQ(ReadPixel(main_, c.x, c.y), 0x204060u);  // normal
  g_log.clear();
  InputMouseMove(main_, c.x, c.y);
  InputMouseButton(main_, c.x, c.y, true);
  test::PumpUntilIdle();
  EXPECT_EQ(GetFocus(), owner_);
  EXPECT_EQ(ReadPixel(main_, c.x, c.y), 0xC01010u);  // pressed, drawn while held
  InputMouseButton(main_, c.x, c.y, false);
  test::PumpUntilIdle();
  // Drawn pressed, clicked, drawn released; the main window lost the focus.
  std::vector<std::string> expected{"DRAWITEM 200", "COMMAND 200 0", "DRAWITEM 200"};
  EXPECT_EQ(Reports(true), expected);
  EXPECT_EQ(g_log.front(), "KILLFOCUS");
  // Focused, and cues hidden until the keyboard is used: the item state
  // says so, and this test's drawing shows focus anyway.
  EXPECT_EQ(ReadPixel(main_, c.x, c.y), 0x10C010u);
  // Pressing and leaving the button before release does not click.
  g_log.clear();
  clock_.Advance(1000);  // not a double-click
  InputMouseButton(main_, c.x, c.y, true);
  InputMouseMove(main_, c.x + S(200), c.y + S(200));
  InputMouseButton(main_, c.x + S(200), c.y + S(200), false);
  test::PumpUntilIdle();
  for (const std::string& line : g_log) EXPECT_EQ(line.rfind("COMMAND", 0), std::string::npos) << line;
  // Disabled: drawn so, and a click does nothing.
  EnableWindow(owner_, false);
  test::PumpUntilIdle();
  EXPECT_EQ(ReadPixel(main_, c.x, c.y), 0x808080u);
  g_log.clear();
  InputClick(main_, c.x, c.y);
  test::PumpUntilIdle();
  for (const std::string& line : g_log) EXPECT_EQ(line.rfind("COMMAND", 0), std::string::npos) << line;
}

TEST_P(WindowLayer, CheckBoxComboAndListReportToTheirParent) {
  MakeWindow();
  ShowWindow(main_, SW_SHOW);
  test::PumpUntilIdle();
  g_log.clear();
  InputClick(main_, Centre(check_).x, Centre(check_).y);
  test::PumpUntilIdle();
  EXPECT_EQ(SendMessage(check_, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"COMMAND 201 0"}));
  // The combo opens a list below it; choosing its second item notifies.
  g_log.clear();
  POINT cc = Centre(combo_);
  InputClick(main_, cc.x, cc.y);
  test::PumpUntilIdle();
  EXPECT_EQ(SendMessage(combo_, CB_GETDROPPEDSTATE, 0, 0), 1);
  RECT box;
  GetWindowRect(combo_, &box);
  POINT second{cc.x, cc.y + (box.bottom - box.top) / 2 + (box.bottom - box.top) + 2};
  InputClick(main_, second.x, second.y);
  test::PumpUntilIdle();
  EXPECT_EQ(SendMessage(combo_, CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_EQ(SendMessage(combo_, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"COMMAND 202 1"}));
  // Keys move the selection too (and notify).
  g_log.clear();
  InputKey(VK_UP, true);
  InputKey(VK_UP, false);
  test::PumpUntilIdle();
  EXPECT_EQ(SendMessage(combo_, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"COMMAND 202 1"}));
  // A double-click on a list row selects it and notifies NM_DBLCLK.
  g_log.clear();
  RECT row;
  ASSERT_TRUE(ListView_GetItemRect(list_, 2, &row));
  POINT rp{S(40), (row.top + row.bottom) / 2};
  MapWindowPoints(list_, main_, &rp, 1);
  InputClick(main_, rp.x, rp.y);
  InputClick(main_, rp.x, rp.y);
  test::PumpUntilIdle();
  EXPECT_EQ(ListView_GetNextItem(list_, -1, LVNI_SELECTED), 2);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"NOTIFY 203 -2 2", "NOTIFY 203 -3 2"}));
  // The wheel scrolls the list, clamped at the end.
  InputMouseWheel(main_, rp.x, rp.y, -WHEEL_DELTA * 10);
  test::PumpUntilIdle();
  EXPECT_EQ(ListView_GetTopIndex(list_), 12 - ListView_GetCountPerPage(list_));
  // Keys move the selection and keep it in view.
  InputKey(VK_HOME, true);
  test::PumpUntilIdle();
  EXPECT_EQ(ListView_GetNextItem(list_, -1, LVNI_SELECTED), 0);
  EXPECT_EQ(ListView_GetTopIndex(list_), 0);
}

TEST_P(WindowLayer, TabAndShiftTabWalkTheTabStopsInCreationOrderAndWrap) {
  MakeWindow();
  // A page-like child that holds tab stops of its own.
  HWND page = CreateWindowEx(WS_EX_CONTROLPARENT, "TestMain", "", WS_CHILD | WS_VISIBLE, 0, S(230), S(400), S(60),
                             main_, 300);
  HWND inner = CreateWindowEx(0, "BUTTON", "Inner", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, S(60),
                              S(20), page, 301);
  CreateWindowEx(0, "STATIC", "label", WS_CHILD | WS_VISIBLE, S(80), 0, S(60), S(20), page, 302);
  HWND hidden = CreateWindowEx(0, "BUTTON", "Hidden", WS_CHILD | WS_TABSTOP, S(150), 0, S(60), S(20), page, 303);
  (void)hidden;
  EnableWindow(plain_, false);
  ShowWindow(main_, SW_SHOW);
  SetFocus(owner_);
  auto press = [&](bool shift) {
    if (shift) InputKey(VK_SHIFT, true);
    InputKey(VK_TAB, true);
    InputKey(VK_TAB, false);
    if (shift) InputKey(VK_SHIFT, false);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessage(main_, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    return GetFocus();
  };
  EXPECT_EQ(press(false), check_);
  EXPECT_EQ(press(false), combo_);
  EXPECT_EQ(press(false), list_);
  EXPECT_EQ(press(false), inner);  // the disabled button and the hidden one are passed over
  EXPECT_EQ(press(false), owner_);
  EXPECT_EQ(press(true), inner);
  EXPECT_EQ(press(true), list_);
  EXPECT_TRUE(FocusCuesShown(main_));
}

TEST_P(WindowLayer, EnterClicksTheDefaultButtonOrTheFocusedOne) {
  MakeWindow();
  HWND def = CreateWindowEx(0, "BUTTON", "Go", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, S(300), S(10),
                            S(60), S(30), main_, 210);
  ShowWindow(main_, SW_SHOW);
  auto enter = [&] {
    g_log.clear();
    InputKey(VK_RETURN, true);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessage(main_, &msg)) DispatchMessage(&msg);
    return Reports();
  };
  SetFocus(check_);
  EXPECT_EQ(enter(), (std::vector<std::string>{"COMMAND 210 0"}));
  // The focused push button takes Enter.
  SetFocus(owner_);
  EXPECT_EQ(enter(), (std::vector<std::string>{"COMMAND 200 0"}));
  (void)def;
}

TEST_P(WindowLayer, PostMessageFromAnotherThreadIsHandledOnTheUiThread) {
  HWND w = CreateWindowEx(0, "TestMain", "T", WS_CAPTION, 0, 0, S(100), S(100), nullptr, 0);
  std::thread worker([w] { EXPECT_TRUE(PostMessage(w, WM_APP + 3, 7, 0)); });
  g_log.clear();
  MSG msg;
  // GetMessage waits for the worker's message.
  ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
  worker.join();
  EXPECT_EQ(msg.message, WM_APP + 3u);
  DispatchMessage(&msg);
  EXPECT_EQ(g_log, (std::vector<std::string>{"APP3 7"}));
  EXPECT_EQ(g_proc_thread, std::this_thread::get_id());
  // Posted to a destroyed window: refused, and a message already queued is dropped.
  PostMessage(w, WM_APP + 3, 8, 0);
  DestroyWindow(w);
  EXPECT_FALSE(PostMessage(w, WM_APP + 3, 9, 0));
  g_log.clear();
  EXPECT_FALSE(test::PumpUntilIdle());  // only the quit of its WM_DESTROY is left
  EXPECT_TRUE(g_log.empty());
}

TEST_P(WindowLayer, TimersFireOnTheFakeClockAndStopWithTheirWindow) {
  HWND w = CreateWindowEx(0, "TestMain", "T", WS_CAPTION, 0, 0, S(100), S(100), nullptr, 0);
  SetTimer(w, 1, 200);
  g_log.clear();
  test::PumpUntilIdle();
  EXPECT_TRUE(g_log.empty());
  clock_.Advance(199);
  test::PumpUntilIdle();
  EXPECT_TRUE(g_log.empty());
  clock_.Advance(1);
  test::PumpUntilIdle();
  EXPECT_EQ(g_log, (std::vector<std::string>{"TIMER 1"}));
  // A late tick fires once, not once per missed period.
  clock_.Advance(1000);
  test::PumpUntilIdle();
  EXPECT_EQ(g_log, (std::vector<std::string>{"TIMER 1", "TIMER 1"}));
  // GetMessage in another thread's hands: the UI thread waits until the clock moves.
  std::atomic<bool> advanced{false};
  std::thread ticker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    advanced = true;
    clock_.Advance(200);
  });
  MSG msg;
  ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
  ticker.join();
  EXPECT_TRUE(advanced);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  KillTimer(w, 1);
  clock_.Advance(1000);
  g_log.clear();
  test::PumpUntilIdle();
  EXPECT_TRUE(g_log.empty());
  SetTimer(w, 2, 50);
  DestroyWindow(w);
  clock_.Advance(1000);
  g_log.clear();
  test::PumpUntilIdle();
  EXPECT_TRUE(g_log.empty());
}

TEST_P(WindowLayer, MouseLeaveComesOnceWhenTheMouseMovesAway) {
  MakeWindow();
  ShowWindow(main_, SW_SHOW);
  test::PumpUntilIdle();
  static std::vector<std::string> leaves;
  leaves.clear();
  auto sub = [](HWND h, UINT m, WPARAM wp, LPARAM lp, uintptr_t, uintptr_t) -> LRESULT {
    if (m == WM_MOUSEMOVE) {
      TRACKMOUSEEVENT t;
      t.dwFlags = TME_LEAVE;
      t.hwndTrack = h;
      TrackMouseEvent(&t);
      leaves.push_back("move " + std::to_string(GetDlgCtrlID(h)));
    }
    if (m == WM_MOUSELEAVE) leaves.push_back("leave " + std::to_string(GetDlgCtrlID(h)));
    return DefSubclassProc(h, m, wp, lp);
  };
  SetWindowSubclass(owner_, sub, 1, 0);
  SetWindowSubclass(plain_, sub, 1, 0);
  InputMouseMove(main_, Centre(owner_).x, Centre(owner_).y);
  test::PumpUntilIdle();
  InputMouseMove(main_, Centre(plain_).x, Centre(plain_).y);
  test::PumpUntilIdle();
  InputMouseLeaveWindow(main_);
  test::PumpUntilIdle();
  EXPECT_EQ(leaves, (std::vector<std::string>{"move 200", "leave 200", "move 204", "leave 204"}));
}

TEST_P(WindowLayer, AStandingDoubleClickIsADoubleClickOnlyForClassesThatAskForIt) {
  MakeWindow();
  ShowWindow(main_, SW_SHOW);
  test::PumpUntilIdle();
  // The owner-drawn button gets a double-click: it is not pressed again
  // (BN_DOUBLECLICKED); a quick second click after 600 ms is a click.
  g_log.clear();
  POINT c = Centre(owner_);
  InputClick(main_, c.x, c.y);
  InputClick(main_, c.x, c.y);
  test::PumpUntilIdle();
  std::vector<std::string> commands;
  for (const std::string& l : g_log)
    if (l.rfind("COMMAND", 0) == 0) commands.push_back(l);
  EXPECT_EQ(commands, (std::vector<std::string>{"COMMAND 200 0", "COMMAND 200 5"}));
  g_log.clear();
  clock_.Advance(600);
  InputClick(main_, c.x, c.y);
  test::PumpUntilIdle();
  commands.clear();
  for (const std::string& l : g_log)
    if (l.rfind("COMMAND", 0) == 0) commands.push_back(l);
  EXPECT_EQ(commands, (std::vector<std::string>{"COMMAND 200 0"}));
}

TEST_P(WindowLayer, AZeroSizeWindowPaintsNothingAndAHiddenOneIsNotPainted) {
  MakeWindow();
  HWND zero = CreateWindowEx(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, S(350), S(250), 0, 0, main_, 220);
  ShowWindow(main_, SW_SHOW);
  ShowWindow(owner_, SW_HIDE);
  g_log.clear();
  test::PumpUntilIdle();
  for (const std::string& l : g_log) {
    EXPECT_NE(l, "DRAWITEM 200");
  }
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "DRAWITEM 220"), 0);  // nothing to paint
  RECT r;
  GetClientRect(zero, &r);
  EXPECT_TRUE(IsRectEmpty(r));
  // The hidden button's place shows the main window's background.
  POINT c = Centre(owner_);
  EXPECT_EQ(ReadPixel(main_, c.x, c.y), 0xF1F3EEu);
}

TEST_P(WindowLayer, MessageBoxesAndTheFileDialogAnswerThroughTheirHooks) {
  HWND w = CreateWindowEx(0, "TestMain", "T", WS_CAPTION, 0, 0, S(100), S(100), nullptr, 0);
  std::vector<test::MessageBoxCall> calls;
  test::SetMessageBoxHook([&](const test::MessageBoxCall& c) {
    calls.push_back(c);
    return IDNO;
  });
  EXPECT_EQ(MessageBox(w, "Stop?", "Velkaro", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].owner, w);
  EXPECT_EQ(calls[0].text, "Stop?");
  EXPECT_EQ(calls[0].caption, "Velkaro");
  EXPECT_EQ(calls[0].type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  OpenFileRequest seen;
  test::SetOpenFileHook([&](const OpenFileRequest& r) {
    seen = r;
    return std::optional<std::string>("/discs/a.iso");
  });
  OpenFileRequest req;
  req.title = "Choose";
  req.filters = {{"Disc images (*.iso)", "*.iso"}, {"All files (*.*)", "*.*"}};
  EXPECT_EQ(GetOpenFileName(req), std::optional<std::string>("/discs/a.iso"));
  EXPECT_EQ(seen.filters.size(), 2u);
}

TEST_P(WindowLayer, TheMessageBoxWindowIsModalAndAnswersItsButtons) {
  HWND w = CreateWindowEx(0, "TestMain", "T", WS_CAPTION, 0, 0, S(300), S(200), nullptr, 0);
  ShowWindow(w, SW_SHOW);
  // Answer the box from inside its own loop: Tab to No... the default is
  // the second button; Enter chooses it.
  SetTimer(w, 5, 10);
  static bool owner_disabled = false;
  static HWND main_window;
  main_window = w;
  auto sub = [](HWND h, UINT m, WPARAM wp, LPARAM lp, uintptr_t, uintptr_t) -> LRESULT {
    if (m == WM_TIMER && wp == 5) {
      KillTimer(h, 5);
      owner_disabled = !IsWindowEnabled(main_window);
      InputKey(VK_RETURN, true);
      InputKey(VK_RETURN, false);
      return 0;
    }
    return DefSubclassProc(h, m, wp, lp);
  };
  SetWindowSubclass(w, sub, 1, 0);
  std::thread ticker([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    clock_.Advance(20);
  });
  int answer = MessageBox(w, "Start the game anyway?", "Velkaro", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  ticker.join();
  EXPECT_EQ(answer, IDNO);
  EXPECT_TRUE(owner_disabled);
  EXPECT_TRUE(IsWindowEnabled(w));
}

// Drawing: the pixels of a rounded rectangle drawn as the launcher draws
// its buttons, of a text line, and the PNG of a window.
TEST_P(WindowLayer, RoundedRectangleAndTextLinePixels) {
  int dpi = GetParam();
  int w = S(88), h = S(32);
  gdiplus::Bitmap bitmap(w, h);
  {
    gdiplus::Graphics g(&bitmap);
    g.SetSmoothingMode(gdiplus::SmoothingMode::AntiAlias);
    g.Clear(0xFFF1F3EE);
    float p = static_cast<float>(std::max(1, MulDiv(1, dpi, 96)));
    float inset = (p - 1) / 2;
    float d = static_cast<float>(MulDiv(6, dpi, 96));
    float x = inset, y = inset, rw = w - 1 - 2 * inset, rh = h - 1 - 2 * inset;
    gdiplus::GraphicsPath path;
    path.AddArc(x, y, d, d, 180, 90);
    path.AddArc(x + rw - d, y, d, d, 270, 90);
    path.AddArc(x + rw - d, y + rh - d, d, d, 0, 90);
    path.AddArc(x, y + rh - d, d, d, 90, 90);
    path.CloseFigure();
    g.FillPath(0xFFF4FBDD, path);
    g.DrawPath(0xFF4E8A00, p, path);
  }
  // Inside: the fill; the middle of the top edge: the border; the very
  // corner outside the arc: the surroundings.
  EXPECT_EQ(bitmap.GetPixel(w / 2, h / 2), 0xFFF4FBDDu);
  EXPECT_EQ(bitmap.GetPixel(w / 2, 0), 0xFF4E8A00u);
  EXPECT_EQ(bitmap.GetPixel(w / 2, h - 1), 0xFF4E8A00u);
  EXPECT_EQ(bitmap.GetPixel(0, h / 2), 0xFF4E8A00u);
  EXPECT_EQ(bitmap.GetPixel(0, 0), 0xFFF1F3EEu);
  // The corner pixel next to it is blended (anti-aliased), neither colour.
  uint32_t blended = bitmap.GetPixel(1, 1);
  EXPECT_NE(blended, 0xFFF1F3EEu);
  EXPECT_NE(blended, 0xFF4E8A00u);

  // A text line in the message font: black on white, its measured width.
  HDC screen = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(screen, S(200), S(30));
  SelectObject(screen, bmp);
  HFONT font = CreateFontIndirect(GetMessageFontLogFont());
  SelectObject(screen, font);
  RECT all{0, 0, S(200), S(30)};
  SetBkColor(screen, RGB(255, 255, 255));
  ExtTextOut(screen, 0, 0, ETO_OPAQUE, &all, "");
  SIZE size;
  GetTextExtentPoint32(screen, "IIIIIIII", &size);
  SIZE one;
  GetTextExtentPoint32(screen, "I", &one);
  EXPECT_GT(one.cx, 0);
  EXPECT_NEAR(size.cx, 8 * one.cx, 8);
  // The height follows the point size at the DPI: 9 pt is 12 px at 96 DPI.
  EXPECT_GE(size.cy, MulDiv(12, dpi, 96));
  EXPECT_LE(size.cy, MulDiv(17, dpi, 96));
  SetTextColor(screen, RGB(0, 0, 0));
  SetBkMode(screen, TRANSPARENT);
  RECT line{0, 0, S(200), S(30)};
  DrawText(screen, "IIIIIIII", &line, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  cairo_surface_t* s = BitmapSurface(bmp);
  cairo_surface_flush(s);
  auto pixel = [&](int x, int y) {
    uint32_t v;
    std::memcpy(&v, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4, 4);
    return v & 0xFFFFFF;
  };
  // Dark pixels lie within the measured width and nowhere right of it.
  int darkest_x = -1, rightmost_dark = -1;
  for (int y = 0; y < S(30); ++y)
    for (int x = 0; x < S(200); ++x)
      if ((pixel(x, y) & 0xFF) < 0x60) {
        if (darkest_x < 0) darkest_x = x;
        rightmost_dark = std::max(rightmost_dark, x);
      }
  ASSERT_GE(darkest_x, 0) << "no text was drawn";
  EXPECT_LT(rightmost_dark, size.cx);
  EXPECT_GT(rightmost_dark, size.cx - 2 * one.cx);
  EXPECT_EQ(pixel(S(190), S(15)), 0xFFFFFFu);
  DeleteDC(screen);
  DeleteObject(bmp);
  DeleteObject(font);
}

TEST_P(WindowLayer, AWindowIsSavedAsPngAndReadsBackTheSame) {
  MakeWindow();
  ShowWindow(main_, SW_SHOW);
  test::PumpUntilIdle();
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path out = std::filesystem::path(::testing::TempDir()) /
                              ("window_layer_" + std::to_string(GetParam()) + ".png");
  (void)info;
  ASSERT_TRUE(SaveWindowPng(main_, out.string()));
  cairo_surface_t* png = cairo_image_surface_create_from_png(out.string().c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  RECT c;
  GetClientRect(main_, &c);
  EXPECT_EQ(cairo_image_surface_get_width(png), c.right);
  EXPECT_EQ(cairo_image_surface_get_height(png), c.bottom);
  cairo_surface_flush(png);
  int mismatches = 0;
  for (int y = 0; y < c.bottom; y += 3)
    for (int x = 0; x < c.right; x += 3) {
      uint32_t v;
      std::memcpy(&v, cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png) + x * 4, 4);
      if ((v & 0xFFFFFF) != ReadPixel(main_, x, y)) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
  cairo_surface_destroy(png);
}

TEST(WindowLayerKeys, SdlScancodesMapToVirtualKeys) {
  struct Case {
    int scancode;
    int vk;
  };
  // SDL scancodes by number: A 4, 1 30, 0 39, Return 40, F1 58, F13 104,
  // keypad 1 89, keypad 0 98, keypad period 99, grave 53, left shift 225.
  const Case cases[] = {{4, 'A'}, {29, 'Z'}, {30, '1'}, {39, '0'}, {40, VK_RETURN}, {58, VK_F1},
                        {69, VK_F1 + 11}, {104, VK_F1 + 12}, {89, VK_NUMPAD0 + 1}, {98, VK_NUMPAD0},
                        {99, VK_DECIMAL}, {53, VK_OEM_3}, {225, VK_SHIFT}, {226, VK_MENU}, {72, VK_PAUSE},
                        {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromScancode(c.scancode), c.vk) << c.scancode;
}

TEST(WindowLayerMath, MulDivRoundsHalfAwayFromZero) {
  EXPECT_EQ(MulDiv(4, 144, 96), 6);
  EXPECT_EQ(MulDiv(1, 144, 96), 2);  // 1.5
  EXPECT_EQ(MulDiv(-1, 144, 96), -2);
  EXPECT_EQ(MulDiv(5, 120, 96), 6);  // 6.25
  EXPECT_EQ(MulDiv(7, 1, 0), -1);
}

INSTANTIATE_TEST_SUITE_P(Dpi, WindowLayer, ::testing::Values(96, 144));

}  // namespace

namespace {

// The list box: lines drawn black, grey when disabled; the wheel and the
// scroll bar move its top line, within its lines.
TEST_P(WindowLayer, AListBoxDrawsItsLinesAndScrolls) {
  MakeWindow();
  HWND box = CreateWindowEx(WS_EX_CLIENTEDGE, "LISTBOX", "",
                            WS_CHILD | WS_VISIBLE | LBS_NOSEL | LBS_NOINTEGRALHEIGHT | WS_VSCROLL, S(10), S(230),
                            S(200), S(60), main_, 300);
  ASSERT_NE(box, nullptr);
  for (int i = 0; i < 10; ++i) {
    const std::string text = "Package " + std::to_string(i);
    EXPECT_EQ(SendMessage(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())), i);
  }
  EXPECT_EQ(SendMessage(box, LB_GETCOUNT, 0, 0), 10);
  EXPECT_EQ(ListBox_GetText(box, 3), "Package 3");
  EXPECT_EQ(ListBox_GetText(box, 10), "");
  ShowWindow(main_, SW_SHOW);
  test::PumpUntilIdle();
  // The darkest pixel of the first line: the text's colour.
  RECT r;
  GetClientRect(box, &r);
  const auto darkest = [&](int32_t top, int32_t bottom) {
    uint32_t best = 0xFFFFFF;
    // Inside the client edge (the window's border).
    for (int32_t y = top + 3; y < bottom; ++y) {
      for (int32_t x = 3; x < r.right / 2; ++x) {
        const uint32_t p = ReadPixel(box, x, y);
        if ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) < (best & 0xFF) + ((best >> 8) & 0xFF) + ((best >> 16) & 0xFF)) {
          best = p;
        }
      }
    }
    return best;
  };
  EXPECT_EQ(darkest(0, S(14)), 0x000000u) << "enabled lines are black";
  EXPECT_EQ(ReadPixel(box, r.right / 2 + S(60), S(2)), 0xFFFFFFu) << "on white";
  EnableWindow(box, false);
  test::PumpUntilIdle();
  EXPECT_EQ(darkest(0, S(14)), 0x6D6D6Du) << "disabled lines are grey";

  // Scrolling: three lines a wheel notch, never past the last page.
  SendMessage(box, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(SendMessage(box, LB_GETTOPINDEX, 0, 0), 3);
  SendMessage(box, WM_VSCROLL, SB_BOTTOM, 0);
  const LRESULT last_top = SendMessage(box, LB_GETTOPINDEX, 0, 0);
  EXPECT_GT(last_top, 3);
  EXPECT_LT(last_top, 10);
  SendMessage(box, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(SendMessage(box, LB_GETTOPINDEX, 0, 0), last_top) << "the last page stays";
  SendMessage(box, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(box, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(box, LB_GETTOPINDEX, 0, 0), 0);
}

}  // namespace

namespace {

// The layer's own folder browser, answered from inside its modal loop: it
// lists the folders only; its button chooses the selected folder, or the
// folder shown when none is selected.
TEST_P(WindowLayer, TheFolderBrowserListsFoldersAndChoosesOne) {
  vk8test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "alpha");
  std::filesystem::create_directories(dir.path() / "beta");
  dir.Write("disc.iso", "x");
  HWND w = CreateWindowEx(0, "TestMain", "T", WS_CAPTION, 0, 0, S(300), S(200), nullptr, 0);
  ShowWindow(w, SW_SHOW);
  static std::vector<std::string> listed;
  static int select_row;
  auto sub = [](HWND h, UINT m, WPARAM wp, LPARAM lp, uintptr_t, uintptr_t) -> LRESULT {
    if (m == WM_TIMER && wp == 6) {
      KillTimer(h, 6);
      HWND dialog = GetActiveWindow();
      HWND list = GetDlgItem(dialog, 11);
      listed.clear();
      for (int i = 0; i < ListView_GetItemCount(list); ++i) listed.push_back(ListView_GetItemText(list, i, 0));
      if (select_row >= 0) ListView_SetItemState(list, select_row, LVIS_SELECTED, LVIS_SELECTED);
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return 0;
    }
    return DefSubclassProc(h, m, wp, lp);
  };
  SetWindowSubclass(w, sub, 1, 0);
  OpenFileRequest request;
  request.owner = w;
  request.title = "Choose the folder";
  request.initial_folder = dir.path().string();
  for (int row : {-1, 2}) {
    select_row = row;
    SetTimer(w, 6, 10);
    std::thread ticker([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      clock_.Advance(20);
    });
    const std::optional<std::string> chosen = BrowseForFolder(request);
    ticker.join();
    EXPECT_EQ(listed, (std::vector<std::string>{"..", "alpha", "beta"})) << "folders only";
    EXPECT_EQ(chosen, row < 0 ? dir.path().string() : (dir.path() / "beta").string()) << row;
  }
}

}  // namespace
