// The Display and Controls pages: settings into controls and back, the
// merge with the game's own changes, and the key bindings with their
// capture window, headless.
#include <gtest/gtest.h>

#include <filesystem>

#include "host_test.h"
#include "launcher.h"

namespace {

namespace fs = std::filesystem;
using namespace launcher;

// Runs the launcher without a display against a temporary folder and checks both ends: what the
// controls show and what lands in the settings file. Start writes the file and loads it into the
// controls, a test then changes controls by id, SaveAll writes, and Saved parses the result from
// disk again. The launcher keeps its state in the global app, so a second Start within one test
// needs ShutDown and test::Reset first, and then the screen set again. Keys builds on Pages and
// adds Capture, which feeds key presses to the modal window that ChangeKey opens.
int Sel(int id) { return static_cast<int>(SendMessage(Ctl(id), CB_GETCURSEL, 0, 0)); }
// As in Win32, setting the selection by message does not tell the parent about it. The command a
// user's choice would send is therefore passed on by hand, with the control id in the low word and
// the notification code in the high word.
void Choose(int id, int index) {
  SendMessage(Ctl(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  HandleCommand(app.main, MAKEWPARAM(static_cast<uint16_t>(id), CBN_SELCHANGE));
}

// TearDown runs while the members are still alive, so the launcher is shut down before clock_,
// whose address SetClock was given, and the folder are destroyed.
class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Reset();
    test::SetScreen(1920, 1080, RECT{0, 0, 1920, 1040});
    SetClock(&clock_);
    // The slash at the end is needed: file names are appended straight to this string.
    folder_ = (dir_.path() / "launch").string() + "/";
    dir_.Write("launch/vk8_zareda", "#!");
    dir_.Write("launch/game/default.xex", "X");
  }
  void TearDown() override {
    ShutDown();
    test::Reset();
  }
  // With write false no settings file is created, which leaves its path free for a test to put
  // something else there.
  void Start(const std::string& screen, const std::string& game_file = "", bool write = true) {
    if (write) dir_.Write("launch/vk8_zareda.toml", game_file);
    // SaveAll writes this file, so a test that starts several times would otherwise carry its
    // choices into the next start. Removing a file that does not exist is no error.
    fs::remove(folder_ + "vk8_launcher.ini");
    ASSERT_EQ(StartUp(folder_, "--screen " + screen), -1);
    Pump();
  }
  // Handles what is queued and returns at once when nothing is left; it does not wait for messages
  // still to come.
  static void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) HandleLoopMessage(msg);
  }
  // Reads the file and not the launcher's memory, so a value that was set but not written does not
  // pass.
  Settings Saved() {
    Settings s;
    s.Parse(vk8test::ReadFile(folder_ + "vk8_zareda.toml"));
    return s;
  }
  // A key that is absent gives a text of its own, so it cannot be mistaken for a key with an empty
  // value and no null entry is read.
  static std::string Value(const Settings& s, const char* key) {
    const Entry* e = s.Find(key);
    return e ? e->value : "(missing)";
  }

  vk8test::TempDir dir_;
  std::string folder_;
  FakeClock clock_;
};

TEST_F(Pages, ScreensAndFilesBecomeTheRightSettings) {
  struct Case {
    const char* name;
    std::string screen;
    std::string file;
    // Runs after Start, because the controls it chooses from must exist and hold the loaded
    // values.
    std::function<void()> change;  // on the controls before saving
    bool picture_enabled, hud_enabled;
    std::string aspect, letterbox, x, y;
  };
  // The aspect is width over height to four places when the picture fills a wide screen: 3440 /
  // 1440 = 2.3889 and 7680 / 1440 = 5.3333. In the other rows it is 0 with the letterbox on. The
  // automatic vertical scale rises with the height: 1 at 768, 2 at 1080 and 1440, 3 at 2160. The
  // horizontal scale equals it except on a filled wide screen, where it is larger: 3 against 2, or
  // 8 against 4.
  const Case cases[] = {
      {"1920x1080", "1920x1080", "", [] {}, false, false, "0", "true", "2", "2"},
      {"3440x1440 fill auto", "3440x1440", "", [] {}, true, true, "2.3889", "false", "3", "2"},
      {"7680x1440 fill 4x", "7680x1440", "", [] { Choose(108, 4); }, true, true, "5.3333", "false", "8", "4"},
      {"window on a wide screen", "3440x1440", "", [] { Choose(105, 1); }, false, false, "0", "true", "2", "2"},
      {"original 16:9 on a wide screen", "3440x1440", "", [] { Choose(106, 1); }, true, false, "0", "true", "2", "2"},
      {"1280x768 automatic", "1280x768", "", [] {}, false, false, "0", "true", "1", "1"},
      {"3840x2160 automatic", "3840x2160", "", [] {}, false, false, "0", "true", "3", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.screen, c.file);
    c.change();
    // Looked at before the save, so this checks that the change of a control alone updates which
    // others can be used.
    EXPECT_EQ(IsWindowEnabled(Ctl(106)), c.picture_enabled);
    EXPECT_EQ(IsWindowEnabled(Ctl(107)), c.hud_enabled);
    ASSERT_TRUE(SaveAll());
    Settings s = Saved();
    EXPECT_EQ(Value(s, "vk8_aspect_ratio"), c.aspect);
    EXPECT_EQ(Value(s, "present_letterbox"), c.letterbox);
    EXPECT_EQ(Value(s, "draw_resolution_scale_x"), c.x);
    EXPECT_EQ(Value(s, "draw_resolution_scale_y"), c.y);
    ShutDown();
    // SetUp runs once per test and not once per row, so the loop repeats its screen and clock
    // setup after each reset.
    test::Reset();
    test::SetScreen(1920, 1080, RECT{0, 0, 1920, 1040});
    SetClock(&clock_);
  }
}

// Three starts with different files: no keys, readable values that differ from the defaults, and
// values that must fall back to them.
TEST_F(Pages, AnEmptyFileShowsTheDefaultsAndFileValuesFillTheControls) {
  Start("1920x1080", "");
  EXPECT_EQ(Sel(105), 0);  // Full screen
  EXPECT_EQ(Sel(106), 0);  // Fill
  EXPECT_EQ(Sel(107), 0);  // At the screen edges
  EXPECT_EQ(Sel(108), 0);  // Automatic
  EXPECT_EQ(Sel(109), 0);  // Off
  EXPECT_EQ(Sel(110), 2);  // Highest
  EXPECT_EQ(Sel(111), 0);  // English
  EXPECT_TRUE(CheckGet(112));
  EXPECT_TRUE(CheckGet(113));
  EXPECT_FALSE(CheckGet(kDetailedLog));
  ShutDown();
  test::Reset();
  test::SetScreen(1920, 1080, RECT{0, 0, 1920, 1040});
  // A vertical scale of 3 differs from the automatic 2: shown as 3x.
  Start("1920x1080",
        "fullscreen = false\nvk8_hud_edges = 0\ndraw_resolution_scale_y = 3\nswap_post_effect = \"fxaa_extreme\"\n"
        "anisotropic_override = 4.4\nuser_language = 9\nuse_fuzzy_alpha_epsilon = no\nmnk_mode = 1\n");
  EXPECT_EQ(Sel(105), 1);
  EXPECT_EQ(Sel(107), 1);
  EXPECT_EQ(Sel(108), 3);
  EXPECT_EQ(Sel(109), 2);
  // 4.4 is no whole number, yet it selects an entry of its own and does not fall back to the
  // default, index 2.
  EXPECT_EQ(Sel(110), 1);
  // The list position is not the language number: 9 is at index 5, while 3 is at index 2 and 1 at
  // index 0.
  EXPECT_EQ(Sel(111), 5);
  // The word no clears the box just as false would, and 1 in the next check counts as true.
  EXPECT_FALSE(CheckGet(112));
  EXPECT_TRUE(CheckGet(113));
  ShutDown();
  test::Reset();
  test::SetScreen(1920, 1080, RECT{0, 0, 1920, 1040});
  // 2 is the automatic scale: Automatic stays; unreadable numbers take defaults.
  Start("1920x1080", "draw_resolution_scale_y = 2\nanisotropic_override = x\nuser_language = abc\n");
  EXPECT_EQ(Sel(108), 0);
  EXPECT_EQ(Sel(110), 2);
  EXPECT_EQ(Sel(111), 0);
}

// A save merges by key. The language was 1 at the start and its control was not touched, so the 3
// written meanwhile stays; Sharpness was changed in the launcher, so its value is written.
TEST_F(Pages, SavingKeepsWhatTheGameChangedMeanwhile) {
  Start("1920x1080", "user_language = 1\nother = \"kept\" # comment\n");
  // The game's menu changes the language while the launcher is open.
  dir_.Write("launch/vk8_zareda.toml", "user_language = 3\nother = \"kept\"\nnew_from_game = 5\n");
  Choose(108, 1);  // only Sharpness changes
  ASSERT_TRUE(SaveAll());
  Settings s = Saved();
  // Writing every control back would put the old 1 here and undo the game's change.
  EXPECT_EQ(Value(s, "user_language"), "3");
  EXPECT_EQ(Value(s, "draw_resolution_scale_y"), "1");
  EXPECT_EQ(Value(s, "new_from_game"), "5");
  EXPECT_EQ(Value(s, "other"), "kept");
  EXPECT_EQ(Sel(111), 2);  // the controls show the merged file
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "Settings saved.");
}

TEST_F(Pages, RestoreThenSaveWritesOnlyTheLaunchersKeys) {
  Start("1920x1080", "foo = 1\nresolution_scale = 2\nhid_mappings_file = \"x\"\nuser_language = 4\n");
  HandleCommand(app.main, MAKEWPARAM(kRestoreDefaults, BN_CLICKED));
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "Defaults loaded. Press Save or Play to keep them.");
  EXPECT_EQ(Sel(111), 0);
  // Nothing is written before the save.
  EXPECT_EQ(Value(Saved(), "foo"), "1");
  ASSERT_TRUE(SaveAll());
  Settings s = Saved();
  // An ordinary save keeps keys the launcher does not know. After restoring the defaults they must
  // go, which is why these three are checked one by one.
  EXPECT_EQ(s.Find("foo"), nullptr);
  EXPECT_EQ(s.Find("resolution_scale"), nullptr);
  EXPECT_EQ(s.Find("hid_mappings_file"), nullptr);
  EXPECT_EQ(Value(s, "user_language"), "1");
  // The exact count, 37, also catches leftovers not named above. It has to follow when StoreInto
  // gains or loses a key.
  EXPECT_EQ(s.entries.size(), 13u + 24u);  // the keys StoreInto sets
  // The whole text is compared, so the header, the order of the lines and the final line feed all
  // count.
  EXPECT_EQ(vk8test::ReadFile(folder_ + "vk8_launcher.ini"),
            vk8test::Concat({kLauncherSettingsHeader, "picture = fill\nscale = auto\ndiagnostic = false\nnames = xbox\n"}));
}

// A folder at the file's path stands in for a file that cannot be written. Unlike permission bits,
// this also stops a test run as root.
TEST_F(Pages, AReadOnlySettingsFileFailsTheSave) {
  Start("1920x1080", "", false);
  fs::create_directories(folder_ + "vk8_zareda.toml");
  EXPECT_FALSE(SaveAll());
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "Could not write the settings file.");
}

// ---- Key bindings ---------------------------------------------------------------

class Keys : public Pages {
 protected:
  // Runs ChangeKey on a row with the keys pressed inside its capture loop.
  static void Capture(int row, bool add, std::vector<int> keys, bool quit = false) {
    // ChangeKey works on the selected row, so the row must be selected before the call.
    ListView_SetItemState(Ctl(115), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The subclass procedure has to be a plain function pointer, so its lambda can capture nothing
    // and gets the keys and the quit flag through statics.
    static std::vector<int> pending;
    static bool post_quit;
    pending = std::move(keys);
    post_quit = quit;
    auto press = [](HWND h, UINT m, WPARAM wp, LPARAM lp, uintptr_t, uintptr_t) -> LRESULT {
      if (m == WM_APP + 50) {
        for (int vk : pending) {
          InputKey(vk, true);
          InputKey(vk, false);
        }
        if (post_quit) PostQuitMessage(7);
        return 0;
      }
      return DefSubclassProc(h, m, wp, lp);
    };
    SetWindowSubclass(app.main, press, 50, 0);
    // Posted before ChangeKey, which does not return until its capture has ended. The message
    // waits in the queue and is handled by the capture's own loop, so the keys arrive while the
    // capture window is open.
    PostMessage(app.main, WM_APP + 50, 0, 0);
    ChangeKey(add);
    RemoveWindowSubclass(app.main, press, 50);
  }
  static std::string Shown(int row) { return ListView_GetItemText(Ctl(115), row, 1); }
};

TEST_F(Keys, AddingASecondKeyKeepsTheOrderAndSkipsOneAlreadyThere) {
  Start("1920x1080");
  EXPECT_EQ(Shown(2), "Up  or  W");
  Capture(2, true, {'W'});
  // W is already bound, so adding it neither repeats it nor moves it.
  EXPECT_EQ(app.bindings[2], "Up,W");
  Capture(2, true, {'E'});
  EXPECT_EQ(app.bindings[2], "Up,W,E");
  EXPECT_EQ(Shown(2), "Up  or  W  or  E");
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "Key changed. Press Save or Play to keep it.");
  // The main window is disabled during the capture and must be usable again afterwards.
  EXPECT_TRUE(IsWindowEnabled(app.main));
  // A cleared row takes the key alone.
  HandleCommand(app.main, MAKEWPARAM(118, BN_CLICKED));
  EXPECT_EQ(Shown(2), "(none)");
  Capture(2, true, {'G'});
  EXPECT_EQ(app.bindings[2], "G");
  // Set key replaces the binding.
  Capture(2, false, {VK_F1 + 4});
  EXPECT_EQ(app.bindings[2], "F5");
  ASSERT_TRUE(SaveAll());
  EXPECT_EQ(Value(Saved(), "keybind_lstick_up"), "F5");
  HandleCommand(app.main, MAKEWPARAM(119, BN_CLICKED));
  EXPECT_EQ(app.bindings[2], "Up,W");
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "Keys reset. Press Save or Play to keep them.");
}

TEST_F(Keys, RefusedKeysExplainAndEscCancels) {
  Start("1920x1080", "vk8_quit_key = \"F6\"\n");
  struct Case {
    std::vector<int> keys;
    std::string binding;  // row 4 afterwards ("Space" unchanged)
  };
  // A refused key leaves the capture open, so each list must end in Esc or in a key that is
  // accepted, or ChangeKey would keep waiting. The row that binds K comes last because the
  // bindings carry over from case to case and the others expect Space.
  const Case cases[] = {
      {{VK_SHIFT, VK_ESCAPE}, "Space"},        // Shift is refused, Esc cancels
      {{VK_F1 + 6, VK_ESCAPE}, "Space"},       // F7 opens the game's own list
      {{VK_F1 + 5, VK_ESCAPE}, "Space"},       // F6 is this file's quit key
      {{VK_OEM_3, VK_ESCAPE}, "Space"},        // Backtick
      {{VK_DECIMAL, VK_PAUSE, VK_ESCAPE}, "Space"},  // no names
      {{VK_F1 + 2, 'K'}, "K"},                 // F3 refused, then K taken
  };
  for (const Case& c : cases) {
    Capture(4, false, c.keys);
    EXPECT_EQ(app.bindings[4], c.binding);
  }
  EXPECT_EQ(KeyName(VK_DECIMAL), "");
  EXPECT_EQ(KeyName(VK_PAUSE), "");
  EXPECT_EQ(KeyName(VK_NUMPAD0 + 8), "Numpad8");
  EXPECT_EQ(KeyName(VK_F24), "F24");
  EXPECT_EQ(KeyName(VK_OEM_PLUS), "Plus");
}

TEST_F(Keys, TheCaptureWindowShowsWhyAKeyIsRefused) {
  Start("1920x1080");
  ListView_SetItemState(Ctl(115), 0, LVIS_SELECTED, LVIS_SELECTED);
  static std::vector<std::string> texts;
  texts.clear();
  // Three chained steps inside the capture loop. Each presses a key and posts the next step, so
  // the loop can handle the key and update the text before that step reads it. The last one
  // presses Esc, which lets ChangeKey return.
  auto press = [](HWND h, UINT m, WPARAM wp, LPARAM lp, uintptr_t, uintptr_t) -> LRESULT {
    if (m == WM_APP + 51) {
      HWND capture = GetFocus();
      texts.push_back(GetWindowText(capture));
      InputKey(VK_SHIFT, true);
      PostMessage(h, WM_APP + 52, 0, 0);
      return 0;
    }
    if (m == WM_APP + 52) {
      texts.push_back(GetWindowText(GetDlgItem(GetFocus(), 1)));
      InputKey(VK_SHIFT, false);
      InputKey(VK_F1 + 6, true);
      PostMessage(h, WM_APP + 53, 0, 0);
      return 0;
    }
    if (m == WM_APP + 53) {
      texts.push_back(GetWindowText(GetDlgItem(GetFocus(), 1)));
      InputKey(VK_ESCAPE, true);
      return 0;
    }
    return DefSubclassProc(h, m, wp, lp);
  };
  SetWindowSubclass(app.main, press, 51, 0);
  PostMessage(app.main, WM_APP + 51, 0, 0);
  ChangeKey(false);
  // Stops the test here if a step did not run, since the checks below index the list.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Key for Left stick left");
  EXPECT_EQ(texts[1], "Shift, Ctrl and Alt cannot be used on their own.\nPress another key, or Esc to cancel.");
  EXPECT_EQ(texts[2],
            "That key cannot be used (F3, F4, F7 and ` open the game's own menus).\nPress another key, or Esc to cancel.");
  EXPECT_EQ(app.bindings[0], "Left,A");
}

TEST_F(Keys, NoSelectionAndAQuitDuringTheCapture) {
  Start("1920x1080");
  // Index -1 means every row, so this clears the whole selection.
  ListView_SetItemState(Ctl(115), -1, 0, LVIS_SELECTED);
  ChangeKey(false);
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "Select a button in the list first.");
  // No key is pressed; only the quit message ends the capture. The binding must stay, and the quit
  // must reach the main loop with its code, 7.
  Capture(3, false, {}, true);
  EXPECT_EQ(app.bindings[3], "Down,S");
  EXPECT_TRUE(IsWindowEnabled(app.main));
  MSG msg;
  bool quit = false;
  // Pump would take the quit message off the queue without checking it, so the queue is read here
  // directly.
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    if (msg.message == WM_QUIT) {
      quit = true;
      EXPECT_EQ(msg.wParam, 7u);
    }
  EXPECT_TRUE(quit);
}

TEST_F(Keys, PlayStationNamesAndNamesOutsideTheTable) {
  // Joystick1 is not a name the launcher can capture, yet it must be shown and saved unchanged.
  Start("1920x1080", "keybind_a = \"Joystick1,Space\"\n");
  EXPECT_EQ(ListView_GetItemText(Ctl(115), 0, 0), "Left stick left  (steer left)");
  EXPECT_EQ(ListView_GetItemText(Ctl(115), 4, 0), "A  (confirm)");
  EXPECT_EQ(Shown(4), "Joystick1  or  Space");
  Choose(114, 1);
  EXPECT_TRUE(app.playstation_names);
  EXPECT_EQ(ListView_GetItemText(Ctl(115), 0, 0), "Left stick left  (steer left)");
  EXPECT_EQ(ListView_GetItemText(Ctl(115), 4, 0), "Cross  [A]  (confirm)");
  EXPECT_EQ(ListView_GetItemText(Ctl(115), 6, 0), "Square  [X]");
  ASSERT_TRUE(SaveAll());
  EXPECT_EQ(Value(Saved(), "keybind_a"), "Joystick1,Space");
  EXPECT_NE(vk8test::ReadFile(folder_ + "vk8_launcher.ini").find("names = playstation"), std::string::npos);
  // Without the keyboard the list and its buttons are off.
  SendMessage(Ctl(113), BM_SETCHECK, BST_UNCHECKED, 0);
  // BM_SETCHECK only changes the box, so the click is reported by hand to make the launcher react.
  HandleCommand(app.main, MAKEWPARAM(113, BN_CLICKED));
  for (int id = 115; id <= 119; ++id) EXPECT_FALSE(IsWindowEnabled(Ctl(id))) << id;
}

}  // namespace
