// The layer's own modal windows: the message box and the open-file dialog.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <fnmatch.h>
#include <system_error>

#include "internal.h"

namespace win {

using namespace detail;

namespace detail {
// Shows a message box and an open-file or folder dialog as windows drawn and driven by this code,
// unless a hook is set, in which case the hook's answer is returned and no window is made. Each
// entry function keeps its state in a struct on its own stack, hangs a pointer to it on the window
// and calls RunModal, which returns once the window is gone. The window procedures write the
// answer into that struct before they destroy the window. The user data must therefore be attached
// before the loop starts, and the answer is read only after it ends.
const std::function<int(const test::MessageBoxCall&)>& MessageBoxHook();
const std::function<std::optional<std::string>(const OpenFileRequest&)>& OpenFileHook();
const std::function<std::vector<std::string>(const OpenFileRequest&)>& OpenFilesHook();
}  // namespace detail

namespace {

// Runs a modal loop for a window until it is destroyed; the owner is
// disabled meanwhile. A WM_QUIT ends the loop and is posted again.
void RunModal(HWND window, HWND owner) {
  // An owner that was already disabled, for instance by an outer modal window, is left alone here
  // and is not enabled at the end either.
  bool owner_was_enabled = owner && IsWindowEnabled(owner);
  if (owner_was_enabled) EnableWindow(owner, false);
  ShowWindow(window, SW_SHOW);
  MSG msg;
  bool quit = false;
  int quit_code = 0;
  // The window procedures end the loop simply by destroying the window; no separate flag is
  // polled.
  while (IsWindow(window)) {
    int r = GetMessage(&msg, nullptr, 0, 0);
    if (r == 0) {
      quit = true;
      quit_code = static_cast<int>(msg.wParam);
      // The window must not outlive this call, because its user data points into the caller's
      // stack frame.
      DestroyWindow(window);
      break;
    }
    if (!IsDialogMessage(window, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  if (owner_was_enabled && IsWindow(owner)) {
    EnableWindow(owner, true);
    SetActiveWindow(owner);
  }
  // Posted only after the owner is usable again, so that the message loop further out sees the
  // quit too and ends with the same code.
  if (quit) PostQuitMessage(quit_code);
}

struct BoxData {
  // Stays IDCANCEL if the window goes away without a button, Esc or close, as when a quit ends the
  // loop.
  int result = IDCANCEL;
  int cancel = IDCANCEL;  // the answer of Esc and closing
  UINT type = 0;
};

constexpr int kBoxText = 10;

// Turns each way of leaving the box into a result and paints everything except the label and the
// buttons. The data pointer is null until MessageBox attaches it after creating the window, so
// each use tests it.
LRESULT BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* data = reinterpret_cast<BoxData*>(GetWindowUserData(hwnd));
  switch (msg) {
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (data && (id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO)) {
        // An IDCANCEL command can arrive in a box that has no Cancel button. It is mapped to the
        // box's own cancel answer, so a Yes/No box gives IDNO and a plain OK box gives IDOK.
        data->result = id == IDCANCEL ? data->cancel : id;
        DestroyWindow(hwnd);
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE && data) {
        data->result = data->cancel;
        DestroyWindow(hwnd);
      }
      return 0;
    case WM_CLOSE:
      if (data) data->result = data->cancel;
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      cairo_t* cr = DcCairo(dc);
      RECT c;
      GetClientRect(hwnd, &c);
      FillRectColour(cr, c, RGB(0xFF, 0xFF, 0xFF));
      // The button strip's height. MessageBox adds the same Scale(48) to the client height and
      // centres the buttons in it, so the values must change together.
      int32_t bar = Scale(48);
      FillRectColour(cr, RECT{0, c.bottom - bar, c.right, c.bottom}, RGB(0xF0, 0xF0, 0xF0));
      UINT icon = data ? (data->type & 0xF0) : 0;
      if (icon) {
        COLORREF colour = icon == MB_ICONERROR ? RGB(0xE8, 0x11, 0x23)
                          : icon == MB_ICONWARNING ? RGB(0xF0, 0xA0, 0x00)
                                                   : RGB(0x00, 0x5F, 0xB8);
        const char* glyph = icon == MB_ICONERROR ? "\xC3\x97" : icon == MB_ICONWARNING ? "!" : icon == MB_ICONQUESTION ? "?" : "i";
        // At a scale of 1 the disc spans 20 to 52, which leaves 12 pixels before the label that
        // MessageBox places at 64 when there is an icon.
        int32_t s = Scale(32), x = Scale(20), y = Scale(20);
        cairo_save(cr);
        SetSourceColour(cr, colour);
        cairo_arc(cr, x + s / 2.0, y + s / 2.0, s / 2.0, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_restore(cr);
        static auto& fonts = *new std::map<int, HFONT>;  // kept for the process
        // One font for each DPI. A new key starts out null and is filled on first use, so repeated
        // paints create no further fonts.
        HFONT& f = fonts[GetDpi()];
        if (!f) f = CreateFont(-Scale(20), FW_BOLD, "DejaVu Sans");
        DrawTextLine(cr, f, glyph, RECT{x, y, x + s, y + s}, RGB(0xFF, 0xFF, 0xFF), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// Subclass of the box that gives its label black text on white, to match the white area painted by
// BoxProc. Other messages pass on down the chain.
LRESULT BoxStaticColours(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, uintptr_t, uintptr_t) {
  if (msg == WM_CTLCOLORSTATIC) {
    // Made once and shared by all boxes. The label's painting uses it after this call returns, so
    // it must not be deleted here.
    static HBRUSH white = CreateSolidBrush(RGB(0xFF, 0xFF, 0xFF));
    SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
    return reinterpret_cast<LRESULT>(white);
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// Declared early because MessageBox calls it, while its body needs FileDialogProc, which is
// defined further down.
void RegisterLayerClasses();

}  // namespace

// Measures the text first, sizes the window from it, then adds the label and buttons and runs the
// loop. Returns the id of the chosen button, or 0 if the window can't be created.
int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) {
  if (const auto& hook = MessageBoxHook())
    return hook(test::MessageBoxCall{owner, std::string(text), std::string(caption), type});
  RegisterLayerClasses();
  BoxData data;
  data.type = type;
  std::vector<std::pair<int, const char*>> buttons;
  // The low four bits choose the button set. A set not listed here falls to the default case and
  // shows a single OK.
  switch (type & 0xF) {
    case MB_OKCANCEL: buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; break;
    case MB_YESNO:
      buttons = {{IDYES, "Yes"}, {IDNO, "No"}};
      data.cancel = IDNO;
      break;
    default:
      buttons = {{IDOK, "OK"}};
      data.cancel = IDOK;
      break;
  }
  HFONT font = CreateFontIndirect(GetMessageFontLogFont());
  // Text size: wrapped at 440 DIPs.
  int32_t text_w = Scale(440);
  // A memory DC is enough for measuring. DeleteDC leaves the selected font alone, so the same font
  // can go on to the label and buttons.
  HDC measure = CreateCompatibleDC(nullptr);
  SelectObject(measure, font);
  RECT tr{0, 0, text_w, 0};
  // DT_CALCRECT draws nothing. It takes the width of tr as the wrapping limit and shrinks tr to
  // the measured text.
  DrawText(measure, text, &tr, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  DeleteDC(measure);
  int32_t icon_w = (type & 0xF0) ? Scale(64) : Scale(20);
  // At a scale of 1, text 400 wide beside an icon gives 64 + 400 + 24 = 488, while short text
  // stops at the minimum of 300.
  int32_t cw = std::max(Scale(300), icon_w + (tr.right - tr.left) + Scale(24));
  int32_t ch = std::max(Scale(72), (tr.bottom - tr.top) + Scale(44)) + Scale(48);
  RECT outer{0, 0, cw, ch};
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  AdjustWindowRectEx(&outer, style, false, WS_EX_DLGMODALFRAME);
  RECT area;
  GetWorkArea(&area);
  // The box is centred on the owner's top-level window, or in the work area when there is no live
  // owner.
  RECT owner_rect = area;
  if (owner && IsWindow(owner)) GetWindowRect(GetAncestorRoot(owner), &owner_rect);
  int32_t ow = outer.right - outer.left, oh = outer.bottom - outer.top;
  int32_t x = owner_rect.left + (owner_rect.right - owner_rect.left - ow) / 2;
  int32_t y = owner_rect.top + (owner_rect.bottom - owner_rect.top - oh) / 2;
  HWND box = CreateWindowEx(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, "LayerMessageBox", caption, style, x, y, ow, oh,
                            owner, 0);
  if (!box) {
    DeleteObject(font);
    return 0;
  }
  // The pointer stays valid as long as the window needs it, because RunModal does not return
  // before the window is destroyed.
  SetWindowUserData(box, reinterpret_cast<intptr_t>(&data));
  HWND label = CreateWindowEx(0, "STATIC", text, WS_CHILD | WS_VISIBLE | SS_NOPREFIX, icon_w, Scale(22),
                              tr.right - tr.left + Scale(4), tr.bottom - tr.top + Scale(4), box, kBoxText);
  SendMessage(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  SetWindowSubclass(box, BoxStaticColours, 1, 0);
  int32_t bw = Scale(88), bh = Scale(26), gap = Scale(8);
  // Right-aligns the row of buttons. With cw 300 and two buttons at a scale of 1, bx is 300 - 12 -
  // 2 * 96 + 8 = 104, so the second button spans 200 to 288 and ends 12 from the edge.
  int32_t bx = cw - Scale(12) - static_cast<int32_t>(buttons.size()) * (bw + gap) + gap;
  std::vector<HWND> made;
  for (size_t i = 0; i < buttons.size(); ++i) {
    bool def = (type & MB_DEFBUTTON2) ? i == 1 : i == 0;
    HWND b = CreateWindowEx(0, "BUTTON", buttons[i].second,
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | (def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                            bx + static_cast<int32_t>(i) * (bw + gap), ch - Scale(48) + (Scale(48) - bh) / 2, bw, bh, box,
                            buttons[i].first);
    SendMessage(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    made.push_back(b);
  }
  // The size test keeps the index in range when the second button is asked for but only one
  // exists.
  size_t def_index = (type & MB_DEFBUTTON2) && made.size() > 1 ? 1 : 0;
  ShowWindow(box, SW_SHOW);
  SetFocus(made[def_index]);
  RunModal(box, owner);
  // The label and buttons use this font, so it is freed only after the loop has destroyed them.
  DeleteObject(font);
  return data.result;
}

// ---- Open-file dialog -------------------------------------------------------

namespace {

// The control ids by which Fill and FileDialogProc find the children. Open and Cancel take the
// standard IDOK and IDCANCEL.
enum : int { kFilePath = 10, kFileList = 11, kFileFilter = 12, kFileName = 13, kFileOpen = IDOK, kFileCancel = IDCANCEL };

struct FileDialog {
  OpenFileRequest request;
  std::filesystem::path folder;
  // Runs parallel to the list view: row i shows entries[i]. Whatever changes one must change the
  // other, as Fill does.
  std::vector<std::pair<std::string, bool>> entries;  // name, is folder
  std::optional<std::string> result;
  bool done = false;
  HWND window = nullptr;
};

// Tests a name against patterns separated by semicolons, ignoring case. "*.png;*.jpg" is cut into
// "*.png" and "*.jpg", and the first match wins. Empty pieces, such as after a trailing semicolon,
// match nothing.
bool Matches(const std::string& name, const std::string& patterns) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    std::string p = patterns.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Answered before fnmatch, which would refuse a name without a dot for "*.*".
    if (p == "*.*" || p == "*") return true;
    if (!p.empty() && fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// Reads the current folder again and rebuilds the entries, the list rows, the path line and the
// name line. It looks up the controls by id, so they must all exist before the first call.
void Fill(FileDialog& d) {
  HWND list = GetDlgItem(d.window, kFileList);
  // The combo box is filled in the order of request.filters, so its selection is an index into
  // them. With nothing selected the pattern is "*".
  int filter = static_cast<int>(SendMessage(GetDlgItem(d.window, kFileFilter), CB_GETCURSEL, 0, 0));
  std::string pattern = filter >= 0 && filter < static_cast<int>(d.request.filters.size())
                            ? d.request.filters[static_cast<size_t>(filter)].second
                            : "*";
  d.entries.clear();
  // The root counts as its own parent, so has_parent_path alone would still offer ".." there.
  if (d.folder.has_parent_path() && d.folder != d.folder.root_path()) d.entries.push_back({"..", true});
  std::vector<std::pair<std::string, bool>> found;
  std::error_code ec;
  // The error_code forms don't throw. A folder that can't be read just yields no rows beyond "..".
  for (std::filesystem::directory_iterator it(d.folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // An error from one entry does not end the scan, since increment overwrites ec before the loop
    // tests it again.
    bool dir = it->is_directory(ec);
    if (dir || (!d.request.folders_only && Matches(name, pattern))) found.push_back({name, dir});
  }
  // Folders come first, then names in byte order, so "B.txt" stands before "a.txt". The ".." row
  // is already in entries and stays on top.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second;
    return a.first < b.first;
  });
  d.entries.insert(d.entries.end(), found.begin(), found.end());
  ListView_DeleteAllItems(list);
  for (size_t i = 0; i < d.entries.size(); ++i) {
    ListView_InsertItem(list, static_cast<int>(i), d.entries[i].first);
    ListView_SetItemText(list, static_cast<int>(i), 1, d.entries[i].second ? "Folder" : "File");
  }
  SetWindowText(GetDlgItem(d.window, kFilePath), d.folder.string());
  int pick = -1;
  for (size_t i = 0; i < d.entries.size(); ++i)
    if (!d.entries[i].second && (d.request.file_name.empty() || d.entries[i].first == d.request.file_name)) {
      pick = static_cast<int>(i);
      break;
    }
  // A row is selected only if the request named a file and this folder holds it; otherwise the
  // name line is cleared.
  if (pick >= 0 && !d.request.file_name.empty()) {
    ListView_SetItemState(list, pick, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, pick, false);
    SetWindowText(GetDlgItem(d.window, kFileName), d.entries[static_cast<size_t>(pick)].first);
  } else {
    SetWindowText(GetDlgItem(d.window, kFileName), "");
  }
}

// The button (`entering` false) or a double click (true) on the selection.
void Activate(FileDialog& d, bool entering) {
  HWND list = GetDlgItem(d.window, kFileList);
  int i = ListView_GetNextItem(list, -1, LVNI_SELECTED);
  if (i < 0 || i >= static_cast<int>(d.entries.size())) {
    if (!d.request.folders_only) return;
    // The browser's button with nothing selected chooses the folder shown.
    d.result = d.folder.string();
    d.done = true;
    DestroyWindow(d.window);
    return;
  }
  const auto& [name, dir] = d.entries[static_cast<size_t>(i)];
  // In a folder request the button returns the selected folder, while a double click falls through
  // and opens it. The ".." row is never an answer: it moves up either way.
  if (dir && d.request.folders_only && !entering && name != "..") {
    d.result = (d.folder / name).string();
    d.done = true;
    DestroyWindow(d.window);
    return;
  }
  if (dir) {
    d.folder = name == ".." ? d.folder.parent_path() : d.folder / name;
    // The requested name counts for the first folder only; after moving, no file is preselected.
    d.request.file_name.clear();
    // Here name and dir refer into d.entries, which Fill clears, so they must not be read after
    // this call.
    Fill(d);
    return;
  }
  d.result = (d.folder / name).string();
  d.done = true;
  DestroyWindow(d.window);
}

LRESULT FileDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* d = reinterpret_cast<FileDialog*>(GetWindowUserData(hwnd));
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT c;
      GetClientRect(hwnd, &c);
      FillRectColour(DcCairo(reinterpret_cast<HDC>(wParam)), c, RGB(0xF0, 0xF0, 0xF0));
      return 1;
    }
    case WM_COMMAND:
      if (!d) return 0;
      if (LOWORD(wParam) == kFileOpen && HIWORD(wParam) == BN_CLICKED) Activate(*d, false);
      // The result is still empty at this point, so GetOpenFileName returns nullopt.
      if (LOWORD(wParam) == kFileCancel && HIWORD(wParam) == BN_CLICKED) DestroyWindow(hwnd);
      if (LOWORD(wParam) == kFileFilter && HIWORD(wParam) == CBN_SELCHANGE) Fill(*d);
      return 0;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lParam);
      if (d && nm && nm->idFrom == kFileList) {
        int i = ListView_GetNextItem(nm->hwndFrom, -1, LVNI_SELECTED);
        // Only files are copied to the name line. The bounds test covers a notification that
        // arrives while Fill has rows and entries out of step.
        if (i >= 0 && i < static_cast<int>(d->entries.size()) && !d->entries[static_cast<size_t>(i)].second)
          SetWindowText(GetDlgItem(hwnd, kFileName), d->entries[static_cast<size_t>(i)].first);
        if (nm->code == NM_DBLCLK) Activate(*d, true);
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) DestroyWindow(hwnd);
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void RegisterLayerClasses() {
  // The static initialiser runs the registration once in the process, however often and from
  // whichever dialog this is called.
  static bool done = [] {
    WNDCLASS box;
    box.lpfnWndProc = BoxProc;
    box.lpszClassName = "LayerMessageBox";
    RegisterClass(box);
    WNDCLASS file;
    file.lpfnWndProc = FileDialogProc;
    file.lpszClassName = "LayerFileDialog";
    RegisterClass(file);
    return true;
  }();
  (void)done;
}

}  // namespace

std::optional<std::string> GetOpenFileName(const OpenFileRequest& request) {
  if (const auto& hook = OpenFileHook()) return hook(request);
  RegisterLayerClasses();
  FileDialog d;
  d.request = request;
  // Receives errors so that an unreadable initial folder doesn't throw but falls back to HOME,
  // then to the current directory.
  std::error_code ec;
  if (!request.initial_folder.empty() && std::filesystem::is_directory(request.initial_folder, ec))
    d.folder = request.initial_folder;
  else if (const char* home = std::getenv("HOME"))
    d.folder = home;
  else
    d.folder = std::filesystem::current_path(ec);
  int32_t cw = Scale(560), ch = Scale(420);
  RECT outer{0, 0, cw, ch};
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  AdjustWindowRectEx(&outer, style, false, 0);
  RECT area;
  GetWorkArea(&area);
  int32_t ow = outer.right - outer.left, oh = outer.bottom - outer.top;
  HWND w = CreateWindowEx(WS_EX_CONTROLPARENT, "LayerFileDialog",
                          request.title.empty() ? std::string("Open") : request.title, style,
                          area.left + (area.right - area.left - ow) / 2, area.top + (area.bottom - area.top - oh) / 2,
                          ow, oh, request.owner, 0);
  if (!w) return std::nullopt;
  d.window = w;
  SetWindowUserData(w, reinterpret_cast<intptr_t>(&d));
  int32_t m = Scale(12);
  CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_NOPREFIX, m, m, cw - 2 * m, Scale(20), w, kFilePath);
  HWND list = CreateWindowEx(WS_EX_CLIENTEDGE, "SysListView32", "",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, m,
                             Scale(36), cw - 2 * m, Scale(280), w, kFileList);
  ListView_InsertColumn(list, 0, "Name", cw - 2 * m - Scale(120));
  ListView_InsertColumn(list, 1, "Type", Scale(90));
  CreateWindowEx(0, "STATIC", "File name:", WS_CHILD | WS_VISIBLE, m, Scale(326), Scale(80), Scale(20), w, 0);
  CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_NOPREFIX, m + Scale(84), Scale(326), cw - 2 * m - Scale(84),
                 Scale(20), w, kFileName);
  HWND filter = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, m, Scale(378),
                               Scale(250), Scale(160), w, kFileFilter);
  for (const auto& f : request.filters) SendMessage(filter, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.first.c_str()));
  // Must come before Fill, which reads this selection to choose the pattern.
  SendMessage(filter, CB_SETCURSEL, 0, 0);
  HWND open = CreateWindowEx(0, "BUTTON", request.folders_only ? "Choose" : "Open", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                             cw - m - Scale(88) * 2 - Scale(8), Scale(376), Scale(88), Scale(26), w, kFileOpen);
  CreateWindowEx(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, cw - m - Scale(88),
                 Scale(376), Scale(88), Scale(26), w, kFileCancel);
  (void)open;
  Fill(d);
  ShowWindow(w, SW_SHOW);
  SetFocus(list);
  RunModal(w, request.owner);
  return d.result;
}

// Without a hook of its own this shows the single-file dialog, so the list holds one path, or none
// after a cancel.
std::vector<std::string> GetOpenFileNames(const OpenFileRequest& request) {
  if (const auto& hook = OpenFilesHook()) return hook(request);
  std::optional<std::string> one = GetOpenFileName(request);
  return one ? std::vector<std::string>{*one} : std::vector<std::string>{};
}

std::optional<std::string> BrowseForFolder(const OpenFileRequest& request) {
  // A copy, because the caller's request is const. The call then goes through GetOpenFileName,
  // including its hook.
  OpenFileRequest folders = request;
  folders.folders_only = true;
  return GetOpenFileName(folders);
}

}  // namespace win
