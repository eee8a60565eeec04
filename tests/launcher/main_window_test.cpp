// The launcher's start-up and main window, headless at 96 and 144 DPI:
// where it finds its program, folders and settings, the window geometry,
// the drawn look (pixels, saved as PNG), page switching, copy messages and
// "--save-and-exit".
#include <gtest/gtest.h>

#include <cairo.h>
#include <cstring>

#include <fmt/format.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "host_test.h"
#include "launcher.h"

namespace {

namespace fs = std::filesystem;
using namespace launcher;

// A COLORREF as ReadPixel reports it (0x00RRGGBB).
uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Runs the launcher in this process on a fake screen, at the DPI given as the test parameter, with
// a folder, clock and list of message boxes of its own for each test. SetUp only prepares these; a
// test arranges its files and state first, then calls Start (or StartUp where it checks several
// starts), sends input, and calls Pump so that the posted messages take effect before it looks at
// app, the controls or the pixels.
class Launcher : public ::testing::TestWithParam<int> {
 protected:
  // The DPI and the screen are set after Reset, and the tests that call Reset between starts set
  // both again in the same order.
  void SetUp() override {
    test::Reset();
    test::SetDpi(GetParam());
    test::SetScreen(1920, 1080, RECT{0, 0, 1920, 1040});
    SetClock(&clock_);
    // The hook reads answer_ when a box appears, so a test can change the answer between two
    // boxes, as the closing test does with IDNO and then IDYES.
    test::SetMessageBoxHook([this](const test::MessageBoxCall& c) {
      boxes_.push_back(c);
      return answer_;
    });
    // Two levels deep, so that the "../src" and "../game" places beside the launcher folder still
    // lie inside the temporary folder. The final "/" lets tests append relative names directly.
    folder_ = (dir_.path() / "pack" / "launch").string() + "/";
    fs::create_directories(folder_);
    // The game program and a ready game folder beside the launcher.
    dir_.Write("pack/launch/vk8_zareda", "#!");
    dir_.Write("pack/launch/game/default.xex", "X");
    dir_.Write("pack/launch/game/.vk8-ready", "ok\n");
  }
  // Also runs after tests that have already called ShutDown themselves, so a second ShutDown in a
  // row has to be harmless.
  void TearDown() override {
    ShutDown();
    test::Reset();
  }

  // DIPs to pixels at the DPI under test, rounded to the nearest: S(1) is 1 at 96 DPI and 2 at
  // 144, where 1.5 rounds up. Expected positions go through this so that they round one by one.
  int S(int dip) const { return MulDiv(dip, GetParam(), 96); }

  // StartUp answers -1 when the launcher is up and its message loop should run. What the start
  // posted is handled here, so a test begins with a settled window.
  void Start(std::string_view command_line = "") {
    ASSERT_EQ(StartUp(folder_, command_line), -1);
    Pump();
  }

  // Handles messages until the queue is empty and never waits. A timer therefore fires here only
  // if the test has advanced the fake clock far enough beforehand.
  static void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) HandleLoopMessage(msg);
  }

  // The centre of a control in main-window client coordinates.
  static POINT At(HWND control, int dx = 0, int dy = 0) {
    RECT r;
    GetClientRect(control, &r);
    POINT p{r.right / 2 + dx, r.bottom / 2 + dy};
    // The Input functions are given positions in the main window, not in the control, so the point
    // is moved from one client area to the other.
    MapWindowPoints(control, app.main, &p, 1);
    return p;
  }

  // The DPI is part of the name, as in display_144dpi.png, so the two runs of a test do not
  // overwrite each other's picture. The folder is made in the working directory and outlives the
  // test.
  void SavePng(const std::string& name) {
    fs::create_directories("launcher_pages");
    EXPECT_TRUE(SaveWindowPng(app.main, fmt::format("launcher_pages/{}_{}dpi.png", name, GetParam())));
  }

  vk8test::TempDir dir_;
  std::string folder_;
  // The launcher side holds this by address: advancing it here moves the time its timers see.
  FakeClock clock_;
  std::vector<test::MessageBoxCall> boxes_;
  int answer_ = IDOK;
};

// One layout of files and what StartUp should find in it. The expected paths are appended to the
// launcher folder as text, so a "../" must still be there, unresolved, in the path the launcher
// stores.
struct FolderCase {
  const char* name;
  std::vector<std::string> files;  // relative to the launcher folder
  std::vector<std::string> dirs;
  std::string program;   // expected, relative; empty for none
  std::string settings;  // expected settings folder, relative
  std::string game;      // expected game folder, relative
};

// The program is looked for in bin, then beside the launcher, then in ../src, and must be a file.
// The settings go beside the program found, or into the launcher's folder if there is none. The
// game folder is chosen separately: game before ../game, and game again when neither exists.
TEST_P(Launcher, ProgramSettingsAndGameFoldersFollowTheSearchOrder) {
  const FolderCase cases[] = {
      {"bin wins", {"bin/vk8_zareda", "vk8_zareda"}, {"game"}, "bin/vk8_zareda", "bin/", "game"},
      {"beside", {"vk8_zareda", "../src/vk8_zareda"}, {"../game"}, "vk8_zareda", "", "../game"},
      {"build tree", {"../src/vk8_zareda"}, {"game", "../game"}, "../src/vk8_zareda", "../src/", "game"},
      {"none", {}, {}, "", "", "game"},
      {"a folder is no program", {}, {"vk8_zareda", "bin/vk8_zareda"}, "", "", "game"},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    vk8test::TempDir root;
    std::string folder = (root.path() / "pack" / "launch").string() + "/";
    // Made before the files, because a path such as pack/launch/../src can only be resolved once
    // pack/launch exists.
    fs::create_directories(folder);
    for (const std::string& f : c.files) root.Write("pack/launch/" + f, "#!");
    for (const std::string& d : c.dirs) fs::create_directories(folder + d);
    ASSERT_EQ(StartUp(folder, ""), -1);
    EXPECT_EQ(app.game_program, c.program.empty() ? "" : folder + c.program);
    EXPECT_EQ(app.game_settings_path, folder + c.settings + "vk8_zareda.toml");
    EXPECT_EQ(app.launcher_settings_path, folder + c.settings + "vk8_launcher.ini");
    EXPECT_EQ(app.game_folder, folder + c.game);
    ShutDown();
    test::Reset();
    test::SetDpi(GetParam());
    test::SetScreen(1920, 1080, RECT{0, 0, 1920, 1040});
  }
}

// The smallest size accepted is 640 x 480, and one pixel less in either direction leaves the
// measured 1920 x 1080 in place. The option is also found between other options.
TEST_P(Launcher, ScreenOptionReplacesTheMeasuredSizeOnlyWhenItParsesAndIsLargeEnough) {
  const std::pair<std::string, std::pair<int, int>> cases[] = {
      {"--screen 639x480", {1920, 1080}}, {"--screen 640x479", {1920, 1080}}, {"--screen junk", {1920, 1080}},
      {"--screen 2560x1080", {2560, 1080}}, {"-x --screen 640x480 -y", {640, 480}}, {"", {1920, 1080}},
  };
  for (const auto& [line, size] : cases) {
    SCOPED_TRACE(line);
    ASSERT_EQ(StartUp(folder_, line), -1);
    EXPECT_EQ(app.screen_width, size.first);
    EXPECT_EQ(app.screen_height, size.second);
    ShutDown();
    test::Reset();
    test::SetDpi(GetParam());
    test::SetScreen(1920, 1080, RECT{0, 0, 1920, 1040});
  }
}

// The window needs 208 DIPs of banner and 428 below it, 636 in all, which is 954 pixels at 144 DPI
// and fits the 1040 of the first work area. Work areas of 600 and 300 DIPs do not hold it, so the
// banner gives way.
TEST_P(Launcher, ALowWorkAreaShrinksTheBannerButNotBelow84AndPlacesTheWindowAtItsTop) {
  // Room for the whole window: banner 208, centred.
  Start();
  EXPECT_EQ(app.banner, 208);
  RECT r;
  GetWindowRect(app.main, &r);
  RECT c;
  GetClientRect(app.main, &c);
  EXPECT_EQ(c.right, S(720));
  EXPECT_EQ(c.bottom, S(208 + 428));
  EXPECT_EQ(r.left, (1920 - (r.right - r.left)) / 2);
  ShutDown();
  for (int work_height : {S(600), S(300)}) {
    SCOPED_TRACE(work_height);
    test::Reset();
    test::SetDpi(GetParam());
    // The work area starts at 40 rather than 0, so that a window placed at the screen's top
    // instead of the work area's would be noticed.
    test::SetScreen(1920, 1200, RECT{0, 40, 1920, 40 + work_height});
    ASSERT_EQ(StartUp(folder_, ""), -1);
    EXPECT_GE(app.banner, 84);
    EXPECT_LT(app.banner, 208);
    GetWindowRect(app.main, &r);
    // At the smallest banner the window still needs 84 + 428 = 512 DIPs, more than the 300 of the
    // second case, so its height is only held to the work area while the banner is above that
    // limit.
    if (app.banner > 84) {
      EXPECT_LE(r.bottom - r.top, work_height);
    }
    EXPECT_EQ(r.top, 40);  // no room to centre: at the work area's top
    ShutDown();
  }
  EXPECT_EQ(app.banner, 208);  // ShutDown starts over
}

TEST_P(Launcher, TheDrawnWindowShowsBannerTabsPlaySeparatorAndPage) {
  Start();
  SavePng("display");
  // Banner (no picture): the composed banner bitmap, shown as it is.
  auto banner = [](int x, int y) {
    cairo_surface_t* s = BitmapSurface(app.banner_bitmap);
    // Cairo may hold back drawing, so the surface is flushed before its memory is read directly. A
    // row starts at y times the stride, which can be wider than the picture, and the mask drops
    // the alpha byte to match ReadPixel.
    cairo_surface_flush(s);
    uint32_t v;
    std::memcpy(&v, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4, 4);
    return v & 0xFFFFFF;
  };
  ASSERT_NE(app.banner_bitmap, nullptr);
  EXPECT_EQ(ReadPixel(app.main, S(5), S(5)), banner(S(5), S(5)));
  EXPECT_EQ(ReadPixel(app.main, S(700), S(100)), banner(S(700), S(100)));
  EXPECT_NE(banner(S(5), S(5)), banner(S(700), S(100))) << "the pattern, not one colour";
  // The active tab's underline: 4 DIPs to 1 DIP above its bottom, under the text's middle.
  HWND tab = Ctl(kTabFirst);
  RECT tr;
  GetClientRect(tab, &tr);
  int cx = tr.right / 2;
  // The first and last rows of the underline. At 96 DPI they are 4 and 2 rows above the bottom
  // edge, at 144 DPI 6 and 3; the rows just outside them are compared with the banner further
  // down.
  EXPECT_EQ(ReadPixel(tab, cx, tr.bottom - S(4)), Rgb(kAccent));
  EXPECT_EQ(ReadPixel(tab, cx, tr.bottom - S(1) - 1), Rgb(kAccent));
  // Around it the tab shows the banner under it.
  RECT tw;
  GetWindowRect(tab, &tw);
  POINT origin{0, 0};
  ClientToScreen(app.main, &origin);
  // The tab's place within the main window's client area. Adding it turns a position in the tab
  // into the one in the banner bitmap that should show through there.
  const int tx = tw.left - origin.x, ty = tw.top - origin.y;
  EXPECT_EQ(ReadPixel(tab, cx, tr.bottom - S(1)), banner(tx + cx, ty + tr.bottom - S(1)));
  EXPECT_EQ(ReadPixel(tab, cx, tr.bottom - S(4) - 1), banner(tx + cx, ty + tr.bottom - S(4) - 1));
  // An inactive tab has no underline.
  HWND other = Ctl(kTabFirst + 1);
  GetClientRect(other, &tr);
  GetWindowRect(other, &tw);
  EXPECT_EQ(ReadPixel(other, tr.right / 2, tr.bottom - S(2)),
            banner(tw.left - origin.x + tr.right / 2, tw.top - origin.y + tr.bottom - S(2)));
  // Play: the hexagon's green inside, the main background in a cut corner.
  HWND play = Ctl(kPlay);
  RECT pr;
  GetClientRect(play, &pr);
  EXPECT_EQ(GetWindowText(play), "Play");
  EXPECT_EQ(ReadPixel(play, pr.right / 2, S(4)), 0xBFF52Eu);
  EXPECT_EQ(ReadPixel(play, S(8), pr.bottom / 2), 0xBFF52Eu);
  EXPECT_EQ(ReadPixel(play, 0, 0), Rgb(kBackground));
  EXPECT_EQ(ReadPixel(play, pr.right - 1, pr.bottom - 1), Rgb(kBackground));
  // Separator line and the bar's background.
  int sep = S(app.banner + 352);
  EXPECT_EQ(ReadPixel(app.main, S(300), sep), Rgb(kSeparator));
  EXPECT_EQ(ReadPixel(app.main, S(300), sep - 1), 0xFFFFFFu);  // the page ends there
  EXPECT_EQ(ReadPixel(app.main, S(300), sep + std::max(1, S(1))), Rgb(kBackground));
  // The page is white.
  EXPECT_EQ(ReadPixel(app.main, S(300), S(app.banner + 200)), 0xFFFFFFu);
  // Every page drawn and saved.
  const char* names[] = {"display", "controls", "achievements", "dlc", "troubleshooting"};
  // Page 0 was saved above, so the loop starts at 1. It leaves the Troubleshooting page showing,
  // which the note check after it needs.
  for (int i = 1; i < 5; ++i) {
    ShowPage(i);
    Pump();
    SavePng(names[i]);
    HWND t = Ctl(kTabFirst + i);
    GetClientRect(t, &tr);
    EXPECT_EQ(ReadPixel(t, tr.right / 2, tr.bottom - S(2)), Rgb(kAccent)) << i;
  }
  // The Troubleshooting page's note text is in the note colour: some of its
  // pixels are exactly it.
  HWND note = *app.notes.begin();
  RECT nr;
  GetClientRect(note, &nr);
  bool found = false;
  for (int y = 0; y < nr.bottom && !found; ++y)
    for (int x = 0; x < nr.right && !found; ++x) found = ReadPixel(note, x, y) == Rgb(kNoteText);
  EXPECT_TRUE(found);
}

TEST_P(Launcher, SaveShowsHoverPressFocusAndDisabledLooks) {
  Start();
  HWND save = Ctl(kSave);
  RECT r;
  GetClientRect(save, &r);
  POINT inside{S(6), r.bottom / 2};  // in the fill, left of the text
  auto fill = [&] { return ReadPixel(save, inside.x, inside.y); };
  // Both helpers read the window anew at each call, so the same call can be repeated after each
  // change of state.
  auto border = [&](int x) { return ReadPixel(save, x, r.bottom / 2); };
  EXPECT_EQ(fill(), 0xFFFFFFu);
  EXPECT_EQ(border(0), 0xA9B1A4u);  // the normal border, ARGB 0xFFA9B1A4
  POINT c = At(save);
  InputMouseMove(app.main, c.x, c.y);
  Pump();
  EXPECT_EQ(app.hovered, save);
  EXPECT_EQ(fill(), 0xF4FBDDu);
  EXPECT_EQ(border(0), 0x4E8A00u);
  // Moving straight onto Play moves the hover; leaving the window clears it.
  POINT p = At(Ctl(kPlay));
  InputMouseMove(app.main, p.x, p.y);
  Pump();
  EXPECT_EQ(app.hovered, Ctl(kPlay));
  EXPECT_EQ(fill(), 0xFFFFFFu);
  InputMouseLeaveWindow(app.main);
  Pump();
  EXPECT_EQ(app.hovered, nullptr);
  // Pressed: the pressed fill while the button is held.
  InputMouseMove(app.main, c.x, c.y);
  InputMouseButton(app.main, c.x, c.y, true);
  Pump();
  EXPECT_EQ(fill(), 0xE4F4B8u);
  InputMouseButton(app.main, c.x, c.y, false);
  InputMouseLeaveWindow(app.main);
  Pump();
  // Focused with the cues shown (after Tab): the border is two pen widths.
  SetFocus(Ctl(kPlay));
  // Save comes just before Play in the tab order, so Shift+Tab moves back onto it. Shift is held
  // around the whole Tab press.
  InputKey(VK_SHIFT, true);
  InputKey(VK_TAB, true);
  InputKey(VK_TAB, false);
  InputKey(VK_SHIFT, false);
  Pump();
  ASSERT_EQ(GetFocus(), save);
  // With a pen of 2 at 144 DPI the focused border covers columns 0 to 3, and column 5 must be fill
  // again; at 96 DPI it covers 0 and 1, and 3 is fill. The column between is left unchecked.
  int pen = std::max(1, S(1));
  EXPECT_EQ(border(0), 0x4E8A00u);
  EXPECT_EQ(border(2 * pen - 1), 0x4E8A00u);
  EXPECT_EQ(border(2 * pen + 1), 0xFFFFFFu);
  // Disabled: the disabled border, no hover.
  EnableWindow(save, false);
  InputMouseMove(app.main, c.x, c.y);
  Pump();
  EXPECT_EQ(border(0), 0xD5DACEu);
  EXPECT_EQ(fill(), 0xFFFFFFu);
  SavePng("save_disabled");
}

// Going back from page 0 leads to page 4, and forward from 4 to 0. The focus moves to the tab of
// the new page along with it, and the page left behind is hidden.
TEST_P(Launcher, CtrlTabAndCtrlShiftTabWrapAroundThePages) {
  Start();
  auto ctrl_tab = [](bool shift) {
    InputKey(VK_CONTROL, true);
    if (shift) InputKey(VK_SHIFT, true);
    InputKey(VK_TAB, true);
    InputKey(VK_TAB, false);
    if (shift) InputKey(VK_SHIFT, false);
    InputKey(VK_CONTROL, false);
    Pump();
  };
  EXPECT_EQ(app.page, 0);
  ctrl_tab(true);
  EXPECT_EQ(app.page, 4);
  EXPECT_EQ(GetFocus(), Ctl(kTabFirst + 4));
  EXPECT_TRUE(IsWindowVisible(app.pages[4]));
  EXPECT_FALSE(IsWindowVisible(app.pages[0]));
  ctrl_tab(false);
  EXPECT_EQ(app.page, 0);
  ctrl_tab(false);
  EXPECT_EQ(app.page, 1);
  EXPECT_EQ(GetFocus(), Ctl(kTabFirst + 1));
  // A click on a tab shows its page.
  POINT t = At(Ctl(kTabFirst + 3));
  InputClick(app.main, t.x, t.y);
  Pump();
  EXPECT_EQ(app.page, 3);
}

// A copy's outcome arrives as message WM_APP + 3 with the result code in wParam and a
// heap-allocated detail text in lParam. A failure shows a warning box and a status line; stopping
// (1) and success (0) only set the status line.
TEST_P(Launcher, ACopyResultPostedFromAnotherThreadIsShownOnTheUiThread) {
  Start();
  const std::string kNotCopied = "The game files were not copied. Choose the disc image to try again.";
  struct Case {
    WPARAM code;
    const char* detail;
    std::string box;  // empty: no box
    std::string status;
  };
  // The detail's use depends on the code. For 7 it is the bytes needed and the bytes free:
  // 32212254720 / 2^30 gives 30.0 GB and 1073741824 / 2^30 gives 1.0. For 9 it is the path of the
  // file, and for 6 it does not appear in the box. Code 0 comes last because the focus check after
  // the loop relies on it.
  const Case cases[] = {
      {3, "", "This file is not an Xbox 360 game disc image: no game was found in it.",
       "The game files were not copied. Choose the disc image to try again."},
      {7, "32212254720 1073741824",
       "There is not enough free disk space for the game files: 30.0 GB are needed, and the drive this folder is on "
       "has 1.0 GB free.\n\nFree some space, or move this folder to another drive, and choose the disc image again.",
       "The game files were not copied. Choose the disc image to try again."},
      {9, "/games/x/default.xex",
       "A game file could not be written:\n/games/x/default.xex\n\nIs this folder read-only, or still inside the "
       "zip? Extract the package to a normal folder first.",
       "The game files were not copied. Choose the disc image to try again."},
      {2, "", "The file could not be opened. Is it still being downloaded or used by another program?", kNotCopied},
      {4, "", "The disc image is damaged: its list of files is broken, so nothing was copied. Make a new copy of the disc image.",
       kNotCopied},
      {5, "", "The disc image contains a file name that cannot be used on this PC, so nothing was copied.", kNotCopied},
      {6, "0123", "This is a different game, or a different version of Velkaro, than this build was made for. It only works with the USA disc (title ID 5A1C0E92).\n\nNothing was copied.",
       kNotCopied},
      {8, "", "The disc image could not be read to the end. It may be damaged or incomplete.\n\nFiles copied so far are kept; choosing a good image carries on from there.",
       kNotCopied},
      {1, "", "", "Copying stopped. Choose the disc image again to carry on from where it stopped."},
      {0, "", "", "The game files are ready. Press Play."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    boxes_.clear();
    // Stands for the copy in progress. The launcher takes it over, and app.copy must be null again
    // once the result has been handled.
    app.copy = new disc::Progress;
    HWND main = app.main;
    std::thread worker([&] { EXPECT_TRUE(PostMessage(main, WM_APP + 3, c.code, reinterpret_cast<LPARAM>(new std::string(c.detail)))); });
    // Joined before Pump, so the message is certain to be in the queue. The handling itself
    // happens on this thread.
    worker.join();
    Pump();
    EXPECT_EQ(app.copy, nullptr);
    EXPECT_EQ(GetWindowText(Ctl(kStatus)), c.status);
    if (c.box.empty()) {
      EXPECT_TRUE(boxes_.empty());
    } else {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].text, c.box);
      EXPECT_EQ(boxes_[0].caption, "Velkaro");
      EXPECT_EQ(boxes_[0].owner, app.main);
      EXPECT_EQ(boxes_[0].type, MB_OK | MB_ICONWARNING);
    }
  }
  EXPECT_EQ(GetFocus(), Ctl(kPlay));  // after code 0
}

// No copy thread runs here: the test fills in the progress by hand, so the figures change only
// where it changes them. 3 << 29 bytes are 1.5 GiB of 6, which gives both the text "1.5 of 6.0 GB"
// and the progress 0.25.
TEST_P(Launcher, TimerOneShowsTheCopyProgressOnTheFakeClock) {
  Start();
  app.copy = new disc::Progress;
  app.copy->total = 6ull << 30;
  app.copy->copied = 3ull << 29;  // 1.5 GiB
  app.copy->current = "data/a.pak";
  app.setup_state = 2;
  // With setup_state 2, a copy under way, the bar shows Stop in place of Play.
  LayoutBar();
  SetTimer(app.main, 1, 200);
  Pump();
  EXPECT_FALSE(IsWindowVisible(Ctl(kPlay)));
  EXPECT_TRUE(IsWindowVisible(Ctl(kStop)));
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "");
  // One millisecond short of the 200 ms period nothing may change; the next millisecond completes
  // it and the timer fires.
  clock_.Advance(199);
  Pump();
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "");
  clock_.Advance(1);
  Pump();
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "Copying game files: 1.5 of 6.0 GB  (data/a.pak)");
  EXPECT_DOUBLE_EQ(app.progress, 0.25);
  SavePng("copying");
  // The bar: filled to a quarter, the track after it.
  RECT r = app.progress_rect;
  int y = (r.top + r.bottom) / 2;
  // The fill ends at a quarter of the bar's width. The samples lie one pixel to either side, so
  // rounding of the edge itself does not matter.
  int quarter = r.left + (r.right - r.left) / 4;
  EXPECT_EQ(ReadPixel(app.main, r.left, y), Rgb(kProgressFill));
  EXPECT_EQ(ReadPixel(app.main, quarter - 1, y), Rgb(kProgressFill));
  EXPECT_EQ(ReadPixel(app.main, quarter + 1, y), Rgb(kSeparator));
  EXPECT_EQ(ReadPixel(app.main, r.right - 1, y), Rgb(kSeparator));
  // A stop request freezes the text.
  app.copy->stop = true;
  // Would read as 4.0 of 6.0 GB if the timer still updated the text.
  app.copy->copied = 4ull << 30;
  clock_.Advance(200);
  Pump();
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "Copying game files: 1.5 of 6.0 GB  (data/a.pak)");
}

// Closing takes two steps while a copy runs. Yes only sets the stop flag and shows "Stopping...",
// and the window stays until the copy's result message arrives. No leaves both the copy and the
// window alone.
TEST_P(Launcher, ClosingDuringACopyAsksAndClosesOnlyAfterTheCopyReports) {
  Start();
  app.copy = new disc::Progress;
  app.setup_state = 2;
  LayoutBar();
  answer_ = IDNO;
  PostMessage(app.main, WM_CLOSE, 0, 0);
  Pump();
  ASSERT_EQ(boxes_.size(), 1u);
  // MB_DEFBUTTON2 makes No the default, so pressing Enter does not stop the copy.
  EXPECT_EQ(boxes_[0].type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  EXPECT_TRUE(IsWindow(app.main));
  EXPECT_FALSE(app.copy->stop);
  answer_ = IDYES;
  PostMessage(app.main, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_TRUE(IsWindow(app.main));
  EXPECT_TRUE(app.copy->stop);
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "Stopping...");
  HWND main = app.main;
  PostMessage(main, WM_APP + 3, 1, reinterpret_cast<LPARAM>(new std::string));
  MSG msg;
  bool quit = false;
  // A loop of its own instead of Pump, because Pump would pass WM_QUIT on without the test
  // learning that it came.
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit = true;
    } else {
      HandleLoopMessage(msg);
    }
  }
  EXPECT_FALSE(IsWindow(main));
  EXPECT_TRUE(quit);
}

// The fake clock stands still between the clicks, so the second one counts as a double click. It
// must still press the button again rather than be swallowed.
TEST_P(Launcher, ADoubleClickOnSaveSavesTwice) {
  Start();
  // The subclass procedure is passed as a plain function pointer, so its lambda cannot capture,
  // and a static is what it can still reach. It is set to 0 separately because the test runs once
  // per DPI in the same process.
  static int saves;
  saves = 0;
  auto count = [](HWND h, UINT m, WPARAM wp, LPARAM lp, uintptr_t, uintptr_t) -> LRESULT {
    if (m == WM_COMMAND && LOWORD(wp) == kSave && HIWORD(wp) == BN_CLICKED) ++saves;
    // Passed on after counting, so the launcher still does the saving that the status line and the
    // file show.
    return DefSubclassProc(h, m, wp, lp);
  };
  SetWindowSubclass(app.main, count, 9, 0);
  POINT c = At(Ctl(kSave));
  InputClick(app.main, c.x, c.y);
  InputClick(app.main, c.x, c.y);  // within the double-click time
  Pump();
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "Settings saved.");
  EXPECT_TRUE(fs::exists(app.game_settings_path));
}

TEST_P(Launcher, WmUserAnswersTheIdentificationValue) {
  Start();
  EXPECT_EQ(SendMessage(app.main, WM_USER, 0, 0), kIdentification);
}

TEST_P(Launcher, TheSoundTestPlaysTheFirstWaveFoundAndSaysWhenThereIsNone) {
  vk8test::TempDir& d = dir_;
  d.Write("pack/launch/vk8_zareda", "#!");
  d.Write("pack/launch/sounds/achievement.wav", "RIFF");
  Start();
  HandleCommand(app.main, MAKEWPARAM(kUnlockSound, BN_CLICKED));
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "Playing achievement.wav.");
  // Removed while the launcher runs: the sound is looked up at each press, not remembered from the
  // start or from the first press.
  fs::remove(d.path() / "pack/launch/sounds/achievement.wav");
  HandleCommand(app.main, MAKEWPARAM(kUnlockSound, BN_CLICKED));
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "No achievement.wav was found.");
}

// 144 DPI is a scale of 1.5, so odd sizes fall on half pixels and rounding is tested as well as
// scaling.
INSTANTIATE_TEST_SUITE_P(Dpi, Launcher, ::testing::Values(96, 144));

// The program itself: "--save-and-exit" writes both files and its exit code
// says whether the game settings file was written.
int RunProgram(const fs::path& folder, const std::string& args) {
  // Runs from inside the folder with SDL's dummy video driver, so no display is needed. The single
  // quotes keep a folder name with spaces in one piece.
  std::string command = fmt::format("cd '{}' && SDL_VIDEODRIVER=dummy ./vk8_launcher {} 2>/dev/null", folder.string(), args);
  int status = std::system(command.c_str());
  // -1 stands for a program that did not end by exiting, such as one killed by a signal. It cannot
  // be mistaken for an exit code, which is 0 to 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LauncherProgram, SaveAndExitWritesBothFilesAndExitsZero) {
  vk8test::TempDir dir;
  fs::copy_file(VK8_LAUNCHER_PROGRAM, dir.path() / "vk8_launcher");
  fs::permissions(dir.path() / "vk8_launcher", fs::perms::owner_all);
  // The literal is split after the byte order mark because "\xBFa" would be read as one longer hex
  // escape. Of this input the mark, the note and the [gpu] line disappear on saving, while both
  // keys and their values stay.
  dir.Write("vk8_zareda.toml", "\xEF\xBB\xBF" "a = 1 # note\n[gpu]\nname = 'x'\n");
  ASSERT_EQ(RunProgram(dir.path(), "--save-and-exit --screen 3440x1440"), 0);
  // The file's own keys first, as written; then the launcher's, on a
  // 3440 x 1440 screen: fill, aspect 2.3889, automatic scale 2 tall, 3 wide.
  std::string keys;
  // The key bindings are expected in the order of the launcher's own table, with its default
  // values.
  for (const launcher::Binding& b : launcher::kBindings) keys += fmt::format("{} = \"{}\"\n", b.key, b.defaults);
  EXPECT_EQ(vk8test::ReadFile(dir.path() / "vk8_zareda.toml"),
            std::string(launcher::kGameSettingsHeader) +
                "a = 1\nname = 'x'\nfullscreen = true\nvk8_aspect_ratio = 2.3889\npresent_letterbox = false\n"
                "vk8_hud_fix = true\nvk8_hud_edges = true\ndraw_resolution_scale_x = 3\ndraw_resolution_scale_y = 2\n"
                "swap_post_effect = \"none\"\nanisotropic_override = 5\nuser_language = 1\n"
                "use_fuzzy_alpha_epsilon = true\nmnk_mode = true\nmnk_mouse = false\n" +
                keys);
  EXPECT_EQ(vk8test::ReadFile(dir.path() / "vk8_launcher.ini"),
            vk8test::Concat({launcher::kLauncherSettingsHeader, "picture = fill\nscale = auto\ndiagnostic = false\nnames = xbox\n"}));
  EXPECT_FALSE(fs::exists(dir.path() / "vk8_zareda.toml.part"));
}

TEST(LauncherProgram, SaveAndExitExitsOneWhenTheGameSettingsFileCannotBeWritten) {
  vk8test::TempDir dir;
  fs::copy_file(VK8_LAUNCHER_PROGRAM, dir.path() / "vk8_launcher");
  fs::permissions(dir.path() / "vk8_launcher", fs::perms::owner_all);
  // A folder cannot be opened for writing even by root, whom a read-only permission would not
  // stop.
  fs::create_directories(dir.path() / "vk8_zareda.toml");  // a folder in its place (CI runs as root)
  // The exit code speaks for the game settings file alone: it is 1 here although the launcher's
  // own file is written.
  EXPECT_EQ(RunProgram(dir.path(), "--save-and-exit"), 1);
  EXPECT_TRUE(fs::is_directory(dir.path() / "vk8_zareda.toml"));
  // The launcher's own file is still written.
  EXPECT_EQ(vk8test::ReadFile(dir.path() / "vk8_launcher.ini"),
            vk8test::Concat({launcher::kLauncherSettingsHeader, "picture = fill\nscale = auto\ndiagnostic = false\nnames = xbox\n"}));
}

}  // namespace
