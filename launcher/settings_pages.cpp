// The Display and Controls pages: their controls, the key bindings with the
// key capture window, and the merge of the launcher's choices into the
// game's settings file.
#include <cmath>
#include <cstdlib>

#include "launcher.h"

namespace launcher {

// Connects the settings lists with the controls of two pages. LoadIntoControls moves stored values
// into the controls and app.bindings, StoreInto does the reverse, and SaveAll merges the outcome
// into a freshly read file, using the baseline from RememberBaseline to tell the user's changes
// from values that merely stand there. Key changes go through ChangeKey, which runs its own
// message loop while CaptureProc leaves the chosen name in captured_key, where empty means
// cancelled. Bindings live in app.bindings until a save, and the list shows them by the same row
// numbers as kBindings.
std::string captured_key;

// A row's position is also its index in app.bindings and its row in the list, so the order and the
// count of 24 must agree with the loops below. The last text holds the default keys, separated by
// commas and spelled as KeyName returns them.
const Binding kBindings[24] = {
    {"keybind_lstick_left", "Left stick left", "Left stick left", "steer left", "Left,A"},
    {"keybind_lstick_right", "Left stick right", "Left stick right", "steer right", "Right,D"},
    {"keybind_lstick_up", "Left stick up", "Left stick up", "menu up", "Up,W"},
    {"keybind_lstick_down", "Left stick down", "Left stick down", "menu down", "Down,S"},
    {"keybind_a", "A", "Cross", "confirm", "Space"},
    {"keybind_b", "B", "Circle", "cancel", "Backspace,B"},
    {"keybind_x", "X", "Square", "", "X"},
    {"keybind_y", "Y", "Triangle", "", "Y"},
    {"keybind_right_trigger", "RT", "R2", "accelerate", "Up,W"},
    {"keybind_left_trigger", "LT", "L2", "brake", "Down,S"},
    {"keybind_right_shoulder", "RB", "R1", "", "E"},
    {"keybind_left_shoulder", "LB", "L1", "", "Q"},
    {"keybind_start", "Start", "Options", "pause / press start", "Return,P"},
    {"keybind_back", "Back", "Create / Share", "", "Tab"},
    {"keybind_dpad_up", "D-pad up", "D-pad up", "", "Numpad8"},
    {"keybind_dpad_down", "D-pad down", "D-pad down", "", "Numpad2"},
    {"keybind_dpad_left", "D-pad left", "D-pad left", "", "Numpad4"},
    {"keybind_dpad_right", "D-pad right", "D-pad right", "", "Numpad6"},
    {"keybind_rstick_up", "Right stick up", "Right stick up", "", "I"},
    {"keybind_rstick_down", "Right stick down", "Right stick down", "", "K"},
    {"keybind_rstick_left", "Right stick left", "Right stick left", "", "J"},
    {"keybind_rstick_right", "Right stick right", "Right stick right", "", "L"},
    {"keybind_lstick_press", "Left stick click", "L3", "", "N"},
    {"keybind_rstick_press", "Right stick click", "R3", "", "M"},
};

// Returns the name stored in the settings, or an empty text for a key without one, which
// CaptureProc then refuses. Code 97 gives "Numpad1" and code 114 gives "F3".
std::string KeyName(int vk) {
  switch (vk) {
    case 8: return "Backspace";
    case 9: return "Tab";
    case 13: return "Return";
    case 20: return "CapsLock";
    case 32: return "Space";
    case 33: return "PageUp";
    case 34: return "PageDown";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Left";
    case 38: return "Up";
    case 39: return "Right";
    case 40: return "Down";
    case 45: return "Insert";
    case 46: return "Delete";
    case 106: return "NumpadStar";
    case 107: return "NumpadPlus";
    case 109: return "NumpadMinus";
    case 111: return "NumpadSlash";
    case 186: return "Semicolon";
    case 187: return "Plus";
    case 188: return "Comma";
    case 189: return "Minus";
    case 190: return "Period";
    case 191: return "Slash";
    case 192: return "Backtick";
    case 219: return "LBracket";
    case 220: return "Backslash";
    case 221: return "RBracket";
    case 222: return "Quote";
    default: break;
  }
  if (vk >= 48 && vk <= 57) return std::string(1, static_cast<char>(vk));
  if (vk >= 65 && vk <= 90) return std::string(1, static_cast<char>(vk));
  if (vk >= 96 && vk <= 105) return "Numpad" + std::to_string(vk - 96);
  if (vk >= 112 && vk <= 135) return "F" + std::to_string(vk - 111);
  return {};
}

namespace {

// kKeyList to kResetKeys must stay consecutive, since UpdateEnabledStates walks that range by
// number.
enum : int {
  kScreen = 105, kPicture = 106, kHud = 107, kSharpness = 108, kSmoothing = 109, kTexture = 110, kLanguage = 111,
  kFoliage = 112, kKeyboard = 113, kButtonNames = 114, kKeyList = 115, kSetKey = 116, kAddKey = 117, kClearKey = 118,
  kResetKeys = 119,
};

// Gives -1 when nothing is selected; StoreInto limits or compares the result so that -1 ends in a
// valid choice.
int Sel(int id) { return static_cast<int>(SendMessage(Ctl(id), CB_GETCURSEL, 0, 0)); }
void SetSel(int id, int index) { SendMessage(Ctl(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0); }
void SetCheck(int id, bool on) { SendMessage(Ctl(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }

// A boolean setting: "true" or "1" is true; missing takes the default.
bool ReadBool(const Settings& s, std::string_view key, bool fallback) {
  const Entry* e = s.Find(key);
  if (!e) return fallback;
  // The fallback is for a missing key alone: a present value such as "yes" or an empty one reads
  // as false.
  return e->value == "true" || e->value == "1";
}

// A number read with strtod and rounded; nothing when no character is read.
std::optional<long> ReadNumber(const Settings& s, std::string_view key) {
  const Entry* e = s.Find(key);
  if (!e) return std::nullopt;
  const char* text = e->value.c_str();
  char* end = nullptr;
  double v = std::strtod(text, &end);
  // strtod also accepts "inf" and "nan", which lround cannot convert; the limit keeps the result
  // inside the range of long. Text behind the number is ignored, so "2x" reads as 2.
  if (end == text || !std::isfinite(v) || std::fabs(v) > 1e9) return std::nullopt;
  return std::lround(v);
}

std::string Text(const Settings& s, std::string_view key, std::string_view fallback) {
  const Entry* e = s.Find(key);
  return e ? e->value : std::string(fallback);
}

// Rounds the height in units of 720 lines up, but forgives a quarter: 900 lines give ceil(1.00) =
// 1, 1080 give ceil(1.25) = 2 and 2160 give ceil(2.75) = 3. An unknown height of 0 ends at 1.
int AutomaticScale() {
  int a = static_cast<int>(std::ceil(app.screen_height / 720.0 - 0.25));
  return std::clamp(a, 1, 4);
}

// 16:9 is about 1.78 and stays below the limit, while 2560 x 1080 is 2.37. StoreInto repeats the
// same limit for its fill choice, so the two must change together.
bool Wide() { return app.screen_height > 0 && static_cast<double>(app.screen_width) / app.screen_height > 1.8; }

bool Refused(const std::string& name) {
  if (name == "F3" || name == "F4" || name == "F7" || name == "Backtick") return true;
  // The keys the game's settings name for its own overlays.
  return name == Text(app.game_settings, "vk8_quit_key", "Escape") ||
         name == Text(app.game_settings, "vk8_achievements_key", "F7");
}

// The search text must not be empty. Searching goes on behind the inserted text, so a replacement
// that contains the search text is not replaced again.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

int SelectedRow() { return ListView_GetNextItem(Ctl(kKeyList), -1, LVNI_SELECTED); }

}  // namespace

void BuildDisplayPage(HWND page) {
  struct Row {
    const char* label;
    int id;
    std::vector<std::string> items;
  };
  char fill[96];
  std::snprintf(fill, sizeof fill, "Fill my screen (%d x %d detected)", app.screen_width, app.screen_height);
  // The order of the items is a contract: LoadIntoControls and StoreInto work with the item index,
  // so moving a text changes the value it stands for.
  const Row rows[] = {
      {"Screen", kScreen, {"Full screen", "Window"}},
      {"Picture shape", kPicture, {fill, "Original 16:9 (bars at the sides)"}},
      {"HUD position on wide screens", kHud, {"At the screen edges", "Centred, where 16:9 would put it"}},
      {"Sharpness (render size)", kSharpness,
       {"Automatic (match my screen)", "1x - 720 lines, as on Xbox 360 (fastest)", "2x - 1440 lines", "3x - 2160 lines (4K)",
        "4x - 2880 lines (very demanding)"}},
      {"Edge smoothing", kSmoothing, {"Off", "FXAA", "FXAA Extreme"}},
      {"Texture detail", kTexture, {"Standard (4x)", "High (8x)", "Highest (16x)"}},
      {"Language", kLanguage,
       {"English", "日本語 (Japanese)", "Deutsch (German)", "Français (French)", "Español (Spanish)", "Italiano (Italian)"}},
  };
  // Seven rows in steps of 34 put the last one at 22 + 6 * 34 = 226, just above the check box at
  // 262.
  int y = 22;
  for (const Row& r : rows) {
    Add(page, "STATIC", r.label, 0, 24, y + 4, 210, 20, 0);
    AddCombo(page, 250, y, 446, r.id, r.items);
    y += 34;
  }
  AddCheck(page, "Fix flickering trees and foliage (recommended, needed on NVIDIA cards)", 24, 262, 672, kFoliage);
  AddNote(page,
          "The game always runs at 60 frames per second, as it did on Xbox 360.\nIf the game runs slowly, choose a lower Sharpness. F3 in the game shows the frame rate.\nEsc quits (hold Back + Start on a controller). F4: more settings (\"Save to config\" keeps them).",
          24, 294, 672, 54);
}

void BuildControlsPage(HWND page) {
  AddNote(page,
          "Xbox and PlayStation controllers work as soon as they are plugged in or paired; nothing needs setting up. The game shows Xbox button names: choose PlayStation below to see which button is which.",
          24, 16, 600, 34);
  AddCheck(page, "Also use the keyboard (works together with a controller)", 24, 58, 390, kKeyboard);
  Add(page, "STATIC", "Button names", SS_RIGHT, 430, 62, 120, 20, 0);
  AddCombo(page, 560, 58, 136, kButtonNames, {"Xbox", "PlayStation"});
  // Single selection lets SelectedRow give one row, and without sorting that row number can index
  // kBindings directly.
  HWND list = Add(page, "SysListView32", "",
                  LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP, 24, 90, 672, 186,
                  kKeyList, WS_EX_CLIENTEDGE);
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
  SetWindowTheme(list, "Explorer", "");
  ListView_InsertColumn(list, 0, "Controller button", Px(330));
  ListView_InsertColumn(list, 1, "Keyboard key", Px(316));
  AddButton(page, "Set key...", 24, 284, 110, 28, kSetKey);
  AddButton(page, "Add second key...", 142, 284, 140, 28, kAddKey);
  AddButton(page, "Clear", 290, 284, 80, 28, kClearKey);
  AddButton(page, "Reset all keys", 576, 284, 120, 28, kResetKeys);
  AddNote(page, "Double-click a row to change its key. Keys do not respond while Shift, Ctrl or Alt is held.", 24, 320,
          672, 18);
}

// Rebuilds the rows from app.bindings and puts selection and scroll position back, since deleting
// the items loses both. Call it after a change to the bindings or to app.playstation_names.
void RefreshBindList() {
  HWND list = Ctl(kKeyList);
  if (!list) return;
  int selected = SelectedRow();
  int top = ListView_GetTopIndex(list);
  // Drawing stays off until the rows are complete; the matching call at the end must be reached,
  // or the list would stay frozen.
  SendMessage(list, WM_SETREDRAW, 0, 0);
  ListView_DeleteAllItems(list);
  for (int i = 0; i < 24; ++i) {
    const Binding& b = kBindings[i];
    std::string first = b.xbox;
    // Row "A" shows as "Cross  [A]  (confirm)" with PlayStation names; where both names agree, as
    // for the D-pad, the bracket is left out.
    if (app.playstation_names && std::string_view(b.playstation) != b.xbox)
      first = std::string(b.playstation) + "  [" + b.xbox + "]";
    if (*b.hint) first += std::string("  (") + b.hint + ")";
    ListView_InsertItem(list, i, first);
    const std::string& binding = app.bindings[static_cast<size_t>(i)];
    ListView_SetItemText(list, i, 1, binding.empty() ? "(none)" : Replace(binding, ",", "  or  "));
  }
  if (selected >= 0) {
    ListView_SetItemState(list, selected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  if (top > 0) {
    // Scrolling to the last row first and then back up puts the old top row at the upper edge.
    // Asking for that row alone, from the start of the list, would stop as soon as it appears at
    // the lower edge.
    ListView_EnsureVisible(list, 23, false);
    ListView_EnsureVisible(list, top, false);
  }
  SendMessage(list, WM_SETREDRAW, 1, 0);
  InvalidateRect(list, nullptr, true);
}

// Reports its result through captured_key and ends ChangeKey's loop through the message posted on
// WM_DESTROY, so each way of closing the window also ends the loop.
LRESULT CaptureProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      captured_key.clear();
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY: PostThreadMessage(WM_APP + 1, 0, 0); return 0;
    case WM_KEYDOWN:
    // Keys pressed with Alt, and F10, arrive as WM_SYSKEYDOWN. Since they are handled here, Alt+F4
    // is refused as F4 and does not close the window.
    case WM_SYSKEYDOWN: {
      int vk = static_cast<int>(wParam);
      if (vk == VK_ESCAPE) {
        captured_key.clear();
        DestroyWindow(hwnd);
        return 0;
      }
      if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_LWIN || vk == VK_RWIN) {
        SetWindowText(GetDlgItem(hwnd, 1), "Shift, Ctrl and Alt cannot be used on their own.\nPress another key, or Esc to cancel.");
        return 0;
      }
      std::string name = KeyName(vk);
      if (!name.empty() && !Refused(name)) {
        captured_key = name;
        DestroyWindow(hwnd);
        return 0;
      }
      SetWindowText(GetDlgItem(hwnd, 1), "That key cannot be used (F3, F4, F7 and ` open the game's own menus).\nPress another key, or Esc to cancel.");
      return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void ChangeKey(bool add) {
  int row = SelectedRow();
  if (row < 0) {
    SetStatus("Select a button in the list first.");
    return;
  }
  // Clears the previous capture, which would otherwise be applied if this one ended without a key.
  captured_key.clear();
  const Binding& b = kBindings[row];
  std::string title = std::string("Key for ") + (app.playstation_names ? b.playstation : b.xbox);
  RECT owner;
  GetWindowRect(app.main, &owner);
  RECT outer{0, 0, Px(440), Px(150)};
  // The window is centred over the main one: with an owner from 100 to 900 and a width of 440, its
  // left edge is 100 + (800 - 440) / 2 = 280.
  int ow = outer.right, oh = outer.bottom;
  HWND capture = CreateWindowEx(WS_EX_TOPMOST | WS_EX_DLGMODALFRAME, "VK8KeyCapture", title, WS_POPUPWINDOW | WS_DLGFRAME,
                                owner.left + (owner.right - owner.left - ow) / 2,
                                owner.top + (owner.bottom - owner.top - oh) / 2, ow, oh, app.main, 0);
  if (!capture) return;
  RECT client;
  GetClientRect(capture, &client);
  HWND text = CreateWindowEx(0, "STATIC", "Press the key to use.\nEsc cancels.", WS_CHILD | WS_VISIBLE | SS_CENTER, Px(10),
                             Px(26), client.right - Px(30), Px(70), capture, 1);
  SendMessage(text, WM_SETFONT, reinterpret_cast<WPARAM>(app.message_font), 0);
  // Makes the capture modal. It comes after the creation check, because that early return would
  // otherwise leave the main window disabled.
  EnableWindow(app.main, false);
  ShowWindow(capture, SW_SHOW);
  SetFocus(capture);
  MSG msg;
  for (;;) {
    int r = GetMessage(&msg, nullptr, 0, 0);
    if (r == 0) {
      // Ends like a cancel; the quit goes on to the main loop.
      int code = static_cast<int>(msg.wParam);
      captured_key.clear();
      if (IsWindow(capture)) DestroyWindow(capture);
      // The window's own "end" message is not needed any more.
      MSG end;
      // The message is looked at before it is removed, so a different one at the head of the queue
      // stays for the main loop.
      while (PeekMessage(&end, nullptr, 0, 0, PM_NOREMOVE) && end.hwnd == nullptr && end.message == WM_APP + 1)
        PeekMessage(&end, nullptr, 0, 0, PM_REMOVE);
      PostQuitMessage(code);
      break;
    }
    // Posted thread messages have no window; testing for that keeps a window's own WM_APP + 1 from
    // ending the loop.
    if (msg.hwnd == nullptr && msg.message == WM_APP + 1) break;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // The capture window was destroyed while its owner was disabled, so activation and focus are put
  // back by hand.
  EnableWindow(app.main, true);
  SetForegroundWindow(app.main);
  SetFocus(Ctl(kKeyList));
  RedrawWindow(app.main, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  if (captured_key.empty()) return;
  std::string& binding = app.bindings[static_cast<size_t>(row)];
  if (add && !binding.empty()) {
    // The added commas make whole names match: "F1" is not found in ",F12,". A key already present
    // is not added twice, and on an empty binding the add command acts like a plain set.
    if (("," + binding + ",").find("," + captured_key + ",") == std::string::npos) binding += "," + captured_key;
  } else {
    binding = captured_key;
  }
  RefreshBindList();
  SetStatus("Key changed. Press Save or Play to keep it.");
}

void ClearKey() {
  int row = SelectedRow();
  if (row < 0) return;
  // An empty binding is saved as an empty quoted value, which differs from a missing key:
  // LoadIntoControls gives a missing one its default again.
  app.bindings[static_cast<size_t>(row)].clear();
  RefreshBindList();
}

void ResetKeys() {
  for (int i = 0; i < 24; ++i) app.bindings[static_cast<size_t>(i)] = kBindings[i].defaults;
  RefreshBindList();
  SetStatus("Keys reset. Press Save or Play to keep them.");
}

// The fallbacks here are the launcher's defaults, and RestoreDefaults relies on them by emptying
// both lists before the call. It also replaces app.bindings, so unsaved key changes are lost
// unless StoreInto has stored them first.
void LoadIntoControls() {
  const Settings& g = app.game_settings;
  const Settings& l = app.launcher_settings;
  SetSel(kScreen, ReadBool(g, "fullscreen", true) ? 0 : 1);
  SetSel(kPicture, Text(l, "picture", "fill") == "16x9" ? 1 : 0);
  SetSel(kHud, ReadBool(g, "vk8_hud_edges", true) ? 0 : 1);
  std::string scale = Text(l, "scale", "auto");
  int sharp = scale == "auto" ? 0 : std::clamp(std::atoi(scale.c_str()), 1, 4);
  // The game's own scale wins over the remembered choice, except that "auto" stays when the number
  // is what automatic would give. On a 1080-line screen automatic is 2: a stored 2 keeps "auto", a
  // stored 3 selects 3x.
  if (std::optional<long> gy = ReadNumber(g, "draw_resolution_scale_y"); gy && *gy >= 1 && *gy <= 4) {
    if (sharp != 0 || *gy != AutomaticScale()) sharp = static_cast<int>(*gy);
  }
  SetSel(kSharpness, sharp);
  std::string effect = Text(g, "swap_post_effect", "none");
  SetSel(kSmoothing, effect == "fxaa" ? 1 : effect == "fxaa_extreme" ? 2 : 0);
  std::optional<long> aniso = ReadNumber(g, "anisotropic_override");
  // StoreInto writes 3 plus the index, so 3, 4 and 5 map back to 0, 1 and 2; lower values count as
  // Standard, and higher or missing ones as Highest.
  SetSel(kTexture, !aniso ? 2 : *aniso <= 3 ? 0 : *aniso == 4 ? 1 : 2);
  std::optional<long> lang = ReadNumber(g, "user_language");
  // Languages are stored from 1 and the list counts from 0: a stored 3 selects item 2, Deutsch.
  // Values outside the list go to its nearest end.
  SetSel(kLanguage, !lang || *lang < 2 ? 0 : *lang >= 6 ? 5 : static_cast<int>(*lang - 1));
  SetCheck(kFoliage, ReadBool(g, "use_fuzzy_alpha_epsilon", true));
  SetCheck(kKeyboard, ReadBool(g, "mnk_mode", true));
  SetCheck(kDetailedLog, ReadBool(l, "diagnostic", false));
  app.playstation_names = Text(l, "names", "xbox") == "playstation";
  SetSel(kButtonNames, app.playstation_names ? 1 : 0);
  for (int i = 0; i < 24; ++i) {
    const Entry* e = g.Find(kBindings[i].key);
    app.bindings[static_cast<size_t>(i)] = e ? e->value : kBindings[i].defaults;
  }
  // Comes after the names and bindings are loaded, because the row texts are built from both.
  RefreshBindList();
  UpdateEnabledStates();
}

// Writes what the controls show into the two lists passed in, leaving entries it does not manage
// as they are. It touches no file, so RememberBaseline can run it on copies.
void StoreInto(Settings& game, Settings& launcher_settings) {
  int w = app.screen_width, h = app.screen_height;
  bool full = Sel(kScreen) != 1;
  bool fill = full && Sel(kPicture) == 0 && h > 0 && static_cast<double>(w) / h > 1.8;
  // Avoids a division by zero when the screen height is unknown.
  double aspect = h < 1 ? 16.0 / 9.0 : static_cast<double>(w) / h;
  game.SetBool("fullscreen", full);
  launcher_settings.Set("picture", Sel(kPicture) == 1 ? "16x9" : "fill", false);
  if (fill) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", aspect);
    game.Set("vk8_aspect_ratio", buf, false);
    game.SetBool("present_letterbox", false);
  } else {
    game.Set("vk8_aspect_ratio", "0", false);
    game.SetBool("present_letterbox", true);
  }
  game.SetBool("vk8_hud_fix", true);
  game.SetBool("vk8_hud_edges", Sel(kHud) == 0);
  int sharp = std::max(0, Sel(kSharpness));
  launcher_settings.Set("scale", sharp == 0 ? "auto" : std::to_string(sharp), false);
  int y = sharp == 0 ? AutomaticScale() : sharp;
  int x = y;
  // Widens the horizontal scale by the ratio to 16:9. For 3440 x 1440 with y = 2 this is 2 *
  // 1.34375 = 2.69, so x = 3. The 0.01 absorbs rounding: 2560 x 1080 with y = 3 gives just 4, and
  // a tiny excess must not make it 5.
  if (fill) x = std::max(y, static_cast<int>(std::ceil(y * aspect / (16.0 / 9.0) - 0.01)));
  x = std::min(x, 8);
  game.Remove("resolution_scale");
  game.Set("draw_resolution_scale_x", std::to_string(x), false);
  game.Set("draw_resolution_scale_y", std::to_string(y), false);
  static const char* const kEffects[] = {"none", "fxaa", "fxaa_extreme"};
  game.Set("swap_post_effect", kEffects[std::clamp(Sel(kSmoothing), 0, 2)], true);
  game.Set("anisotropic_override", std::to_string(3 + std::clamp(Sel(kTexture), 0, 2)), false);
  game.Set("user_language", std::to_string(std::clamp(Sel(kLanguage), 0, 5) + 1), false);
  game.SetBool("use_fuzzy_alpha_epsilon", CheckGet(kFoliage));
  game.SetBool("mnk_mode", CheckGet(kKeyboard));
  game.SetBool("mnk_mouse", false);
  for (int i = 0; i < 24; ++i) game.Set(kBindings[i].key, app.bindings[static_cast<size_t>(i)], true);
  game.Remove("hid_mappings_file");
  launcher_settings.SetBool("diagnostic", CheckGet(kDetailedLog));
  launcher_settings.Set("names", app.playstation_names ? "playstation" : "xbox", false);
}

// Records what the controls would write before the user changes them, so it must follow
// LoadIntoControls directly. A later SaveAll takes a differing value as a change by the user.
void RememberBaseline() {
  Settings game = app.game_settings, launcher_copy = app.launcher_settings;
  StoreInto(game, launcher_copy);
  app.baseline = game.entries;
}

bool SaveAll() {
  Settings fresh = app.game_settings;
  std::string text;
  // The file is read again because the game can edit it as well; if it cannot be read, the copy in
  // memory serves as the base.
  if (!app.defaults_requested && ReadFileUtf8(app.game_settings_path, text)) fresh.Parse(text);
  Settings wanted = fresh;
  // The launcher's own list is updated in place without a merge; LoadIntoControls reads its scale,
  // picture and names again below.
  StoreInto(wanted, app.launcher_settings);
  Settings result;
  if (app.defaults_requested) {
    result = wanted;
  } else {
    result = fresh;
    for (const Entry& e : wanted.entries) {
      // Suppose the baseline says fullscreen true, the game has since written false and the
      // control was not touched: the wanted true equals the baseline, so the file's false stays. A
      // key absent from the file is written even when it equals the baseline.
      bool unchanged = fresh.Find(e.key) && std::any_of(app.baseline.begin(), app.baseline.end(), [&](const Entry& b) {
                         return b.key == e.key && b.value == e.value && b.quoted == e.quoted;
                       });
      if (!unchanged) result.Set(e.key, e.value, e.quoted);
    }
    // The loop above adds and changes entries but cannot delete, so the removals made by StoreInto
    // are repeated here.
    for (const char* gone : {"resolution_scale", "hid_mappings_file"})
      if (!wanted.Find(gone)) result.Remove(gone);
  }
  app.game_settings = result;
  app.defaults_requested = false;
  // Shows values that came from the file, and the new baseline then starts from them. In the
  // opposite order it would describe the old controls.
  LoadIntoControls();
  RememberBaseline();
  // This result alone is returned, and PlaySequence does not start the game when it is false.
  bool ok = WriteFileAtomic(app.game_settings_path, app.game_settings.Serialize(kGameSettingsHeader));
  WriteFileAtomic(app.launcher_settings_path, app.launcher_settings.Serialize(kLauncherSettingsHeader));
  SetStatus(ok ? "Settings saved." : "Could not write the settings file.");
  return ok;
}

void RestoreDefaults() {
  app.game_settings.entries.clear();
  app.launcher_settings.entries.clear();
  // Nothing is written yet. The flag makes the next SaveAll skip reading and merging, so entries
  // in the file that the launcher does not manage disappear too.
  app.defaults_requested = true;
  LoadIntoControls();
  SetStatus("Defaults loaded. Press Save or Play to keep them.");
}

void UpdateEnabledStates() {
  bool window = Sel(kScreen) == 1;
  EnableWindow(Ctl(kPicture), !window && Wide());
  // The HUD choice needs a wide full-screen picture that is filled; with bars at the sides the
  // control is greyed out, though StoreInto still saves its value.
  EnableWindow(Ctl(kHud), !window && Wide() && Sel(kPicture) == 0);
  bool keys = CheckGet(kKeyboard);
  for (int id = kKeyList; id <= kResetKeys; ++id) EnableWindow(Ctl(id), keys);
}

// Returns true when the command was dealt with, which includes a selection change in a list that
// needs no action here; values are read from the controls when saving.
bool SettingsPageCommand(int id, uint16_t code) {
  if (code == CBN_SELCHANGE) {
    if (id == kScreen || id == kPicture) UpdateEnabledStates();
    if (id == kButtonNames) {
      app.playstation_names = Sel(kButtonNames) == 1;
      RefreshBindList();
    }
    return true;
  }
  if (code != BN_CLICKED) return false;
  switch (id) {
    case kKeyboard: UpdateEnabledStates(); return true;
    case kSetKey: ChangeKey(false); return true;
    case kAddKey: ChangeKey(true); return true;
    case kClearKey: ClearKey(); return true;
    case kResetKeys: ResetKeys(); return true;
    case kRestoreDefaults: RestoreDefaults(); return true;
    default: return false;
  }
}

void KeyListDoubleClicked(const NMHDR& nm) {
  // ChangeKey itself deals with a double-click that leaves no row selected.
  if (nm.idFrom == kKeyList && nm.code == NM_DBLCLK && CheckGet(kKeyboard)) ChangeKey(false);
}

}  // namespace launcher
