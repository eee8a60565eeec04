// The achievements page: list.txt read into the page's list (edge cases as a
// table of files), read again only when its time changes, the scroll range
// and the list window's keys, and the cards' pixels, headless at 96 and 144
// DPI.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <cairo.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "launcher_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace launcher;

constexpr const char* kHead = "VK8-ACHIEVEMENTS 1\n";

// One line of the file.
std::string Line(int id, int points, bool online, bool secret, const std::string& time, int image,
                 const std::string& name, const std::string& description = "d", const std::string& how = "") {
  // Writes nine fields with eight tabs, even when `how` is empty. Line(4, 10, false, false, "0",
  // 1, "a") gives 4, 10, 0, 0, 0, 1, a, d and an empty last field. The tab before that empty field
  // matters, because a line with fewer fields is skipped by the parser.
  return std::to_string(id) + "\t" + std::to_string(points) + "\t" + (online ? "1" : "0") + "\t" + (secret ? "1" : "0") +
         "\t" + time + "\t" + std::to_string(image) + "\t" + name + "\t" + description + "\t" + how + "\n";
}

// Keeps the list's order, so comparing the result checks both which entries were read and how they
// were sorted.
std::vector<int32_t> Ids(const std::vector<Achievement>& items) {
  std::vector<int32_t> ids;
  for (const Achievement& a : items) ids.push_back(a.id);
  return ids;
}

// Each case gives a whole file's text, whether its first line is accepted, and the ids expected in
// their final order. The ids of a rejected file are left empty in the table and are not compared.
TEST(AchievementList, FilesAsATable) {
  struct Case {
    std::string what;
    std::string text;
    bool accepted;
    std::vector<int32_t> ids;
  };
  const std::vector<Case> cases = {
      {"empty file: an empty list", "", true, {}},
      {"header only", "VK8-ACHIEVEMENTS\n", true, {}},
      {"a later version after the 16 characters", "VK8-ACHIEVEMENTS 7 whatever\n" + Line(4, 10, false, false, "0", 1, "a"),
       true, {4}},
      {"carriage returns", "VK8-ACHIEVEMENTS 1\r\n" + std::string("5\t1\t0\t0\t0\t1\tn\td\th\r\n"), true, {5}},
      {"another first line", "VK8-ACHIEVEMENT\n" + Line(1, 1, false, false, "0", 1, "a"), false, {}},
      {"an empty first line", "\n" + Line(1, 1, false, false, "0", 1, "a"), false, {}},
      {"lowercase marker", "vk8-achievements 1\n", false, {}},
      {"short, empty and comment lines skipped",
       std::string(kHead) + "1\t2\t0\t0\t0\t3\tn\td\n\n# 2\t2\t0\t0\t0\t3\tn\td\th\n" + Line(3, 1, false, false, "0", 1, "c"),
       true, {3}},
      {"online-only ones last, each group in file order",
       std::string(kHead) + Line(1, 5, true, false, "0", 1, "a") + Line(2, 5, false, false, "0", 1, "b") +
           Line(3, 5, true, false, "0", 1, "c") + Line(4, 5, false, false, "0", 1, "d"),
       true, {2, 4, 1, 3}},
      {"no line feed at the end", std::string(kHead) + "9\t1\t0\t0\t0\t1\tn\td\th", true, {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list starts with one default entry, so the accepted cases with no ids pass only if the
    // parser clears what the caller's vector held before.
    std::vector<Achievement> items{Achievement{}};
    EXPECT_EQ(ParseAchievementList(c.text, &items), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(Ids(items), c.ids);
    }
  }
}

// Three lines cover number parsing, flags and text. The first has eleven fields and is
// online-only, so it moves from first place to items[2]; the other two keep their file order as
// items[0] and items[1].
TEST(AchievementList, FieldsAreReadInTheirOrder) {
  std::vector<Achievement> items;
  ASSERT_TRUE(ParseAchievementList(std::string(kHead) +
                                       "  -12x\t+30\t1\t1\t132000000000000000\t7\tN\xC3\xA4me\tDesc\tHow\textra\tmore\n"
                                       "abc\t99999999999\t01\ttrue\t1\t-3\t\t\t\n"
                                       "2\t-99999999999\t0\t0\t -5\t0\tx\ty\tz\n",
                                   &items));
  // An assertion rather than an expectation, because the references below index the vector and
  // would be invalid with fewer entries.
  ASSERT_EQ(items.size(), 3u);
  // Sorted: the two without online play first.
  const Achievement& flags_not_one = items[0];
  EXPECT_EQ(flags_not_one.id, 0) << "no digits read as 0";
  EXPECT_EQ(flags_not_one.gamerscore, INT32_MAX) << "a number too big for 32 bits is the largest";
  EXPECT_FALSE(flags_not_one.online_only) << "only \"1\" is true";
  EXPECT_FALSE(flags_not_one.secret);
  EXPECT_EQ(flags_not_one.unlock_time, 1u);
  EXPECT_EQ(flags_not_one.image, -3);
  EXPECT_TRUE(flags_not_one.name.empty());
  EXPECT_EQ(items[1].gamerscore, INT32_MIN);
  // The field is \" -5\" in an unsigned 64-bit number, so it wraps to 2^64 - 5 instead of becoming
  // 0. The signed points field one line up is clamped to its lowest value instead.
  EXPECT_EQ(items[1].unlock_time, static_cast<uint64_t>(-5)) << "a sign is read as the C library reads it";
  const Achievement& full = items[2];
  EXPECT_EQ(full.id, -12) << "leading blanks and a sign, up to the first other character";
  EXPECT_EQ(full.gamerscore, 30);
  EXPECT_TRUE(full.online_only);
  EXPECT_TRUE(full.secret);
  EXPECT_EQ(full.unlock_time, 132000000000000000u);
  EXPECT_EQ(full.image, 7);
  EXPECT_EQ(full.name, u"N\u00E4me") << "UTF-8 to UTF-16";
  EXPECT_EQ(full.description, u"Desc");
  EXPECT_EQ(full.how_to, u"How") << "fields after the ninth are ignored";
}

// A solid PNG of the size, written by cairo.
std::string SolidPng(int w, int h, double r, double g, double b, double a) {
  // The context is destroyed before the surface is written, and the surface last. cairo hands over
  // the PNG in pieces, so the callback must append to the string passed as its closure, not assign
  // to it.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, r, g, b, a);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string png;
  cairo_surface_write_to_png_stream(
      s,
      [](void* out, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(s);
  return png;
}

// Takes ownership of the raw pointer from FromPngBytes, so callers need no delete. A picture that
// cannot be decoded comes back as null, which the tests compare against directly.
std::unique_ptr<gdiplus::Bitmap> Decode(const std::string& bytes) {
  return std::unique_ptr<gdiplus::Bitmap>(
      gdiplus::Bitmap::FromPngBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

TEST(AchievementIcon, PngFromMemoryWithinItsSize) {
  const std::string png = SolidPng(8, 8, 0, 0, 1, 0.5);
  auto picture = Decode(png);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetWidth(), 8);
  // Alpha 0.5 of 255 is stored as 0x80, while blue still reads 0xFF: GetPixel gives the colour
  // without the alpha multiplied in.
  EXPECT_EQ((picture->GetPixel(3, 3) >> 24), 0x80u);
  EXPECT_EQ((picture->GetPixel(3, 3) & 0xFF), 0xFFu);
  // The faded copy: blue's grey 0.11 x 255 at 0.55 of the alpha.
  std::unique_ptr<gdiplus::Bitmap> faded(picture->GreyFaded());
  const uint32_t f = faded->GetPixel(3, 3);
  // 0x80 is 128, and 0.55 x 128 = 70.4; the grey is 0.11 x 255 = 28.05. The tolerances leave room
  // for rounding at each step, while red and blue must be exactly equal for the pixel to be grey.
  EXPECT_NEAR(static_cast<int>(f >> 24), 70, 1);
  EXPECT_NEAR(static_cast<int>(f & 0xFF), 28, 2);
  EXPECT_EQ((f >> 16) & 0xFF, f & 0xFF);
  // A PNG's closing chunk takes 12 bytes, so cutting 20 also removes the end of the chunk before
  // it. The start of the file is still valid, so the decoder must notice the missing end and not
  // just check the signature.
  EXPECT_EQ(Decode(png.substr(0, png.size() - 20)), nullptr) << "cut short";
  EXPECT_EQ(Decode(""), nullptr);
  // 4096 x 4096 pixels decode; one column more is refused before decoding.
  EXPECT_NE(Decode(SolidPng(4096, 4096, 1, 0, 0, 1)), nullptr);
  EXPECT_EQ(Decode(SolidPng(4097, 4096, 1, 0, 0, 1)), nullptr);
}

// The test parameter is the DPI. Sizes in the tests are written for 96 DPI and scaled through S,
// so the same expectations serve each run.
class AchievementsPage : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    files_ = std::make_unique<vk8test::LauncherFolder>(vk8test::kFakeGameStart + "exit 0\n");
    test::SetDpi(GetParam());
    fs::create_directories("launcher_pages");  // the pictures the tests save
  }
  void TearDown() override { vk8test::EndLauncher(); }
  // Each call yields a whole number, so sums depend on how they are grouped. At 144 DPI S(3) is
  // 4.5 and S(31) is 46.5 before rounding, so S(3) + S(31) cannot equal S(34), which is exactly
  // 51. Expected positions therefore have to add the same pieces as the page does.
  int32_t S(int32_t dip) const { return MulDiv(dip, GetParam(), 96); }
  fs::path ListFile() const { return files_->user.path() / "vk8_zareda/achievements/list.txt"; }
  // Writes list.txt with the given last-write time (seconds).
  void WriteList(const std::string& text, time_t seconds) {
    files_->user.Write("vk8_zareda/achievements/list.txt", text);
    // The first entry is the access time and the second the modification time. Setting them by
    // hand lets a test rewrite the file with an unchanged time, or move it forward, without
    // waiting for the clock. The assertion below leaves only this helper, not the calling test.
    timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimes(ListFile().c_str(), times), 0);
  }
  // Uses files_, so it must follow SetUp. Messages posted while starting and showing the page are
  // handled before it returns, so tests can look at `ach` and the window straight away.
  void Start() {
    vk8test::StartLauncher(files_->folder);
    ShowPage(2);
    Pump();
  }
  // Takes messages until the queue is empty and then returns; PeekMessage does not wait, so a test
  // cannot hang here.
  static void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) HandleLoopMessage(msg);
  }
  HWND List() const { return Ctl(kAchievementList); }
  SCROLLINFO Bar() const {
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(List(), SB_VERT, &si);
    return si;
  }
  // Drops the alpha byte, because ReadPixel's results are compared as 24-bit colours while the
  // palette values are written with alpha.
  static uint32_t Rgb(uint32_t argb) { return argb & 0xFFFFFF; }

  // Owns the folder that the list and icon paths point into. It is released with the fixture,
  // after TearDown has ended the launcher.
  std::unique_ptr<vk8test::LauncherFolder> files_;
};

// ReloadAchievements returns whether the list on show changed, not whether a file exists. The
// steps build on each other through `ach` and the file times 1000, 2000, 3000 and 4000, so their
// order matters.
TEST_P(AchievementsPage, TheListIsReadAgainOnlyWhenItsTimeChanges) {
  Start();
  EXPECT_EQ(AchievementFolder(), (files_->user.path() / "vk8_zareda/achievements/").string());
  EXPECT_FALSE(ReloadAchievements()) << "no file, nothing loaded: nothing changed";
  EXPECT_FALSE(ach.loaded);

  // A byte order mark is dropped before the first line is looked at.
  WriteList("\xEF\xBB\xBFVK8-ACHIEVEMENTS 1\n" + Line(1, 10, false, false, "0", 1, "One"), 1000);
  EXPECT_TRUE(ReloadAchievements());
  EXPECT_TRUE(ach.loaded);
  EXPECT_EQ(Ids(ach.items), std::vector<int32_t>{1});

  // The same time: not read, though the bytes changed.
  WriteList(std::string(kHead) + Line(2, 10, false, false, "0", 1, "Two"), 1000);
  EXPECT_FALSE(ReloadAchievements());
  EXPECT_EQ(Ids(ach.items), std::vector<int32_t>{1});

  // A later time with a wrong first line: the last good list stays.
  WriteList("something else\n" + Line(3, 10, false, false, "0", 1, "Three"), 2000);
  EXPECT_FALSE(ReloadAchievements());
  EXPECT_EQ(Ids(ach.items), std::vector<int32_t>{1});
  // The stored time is in nanoseconds, so 1000 seconds is 10^12. It still belongs to the list on
  // show: the rejected file with time 2000 did not replace it.
  EXPECT_EQ(ach.list_time, 1000LL * 1000000000);

  WriteList(std::string(kHead) + Line(4, 10, false, false, "0", 1, "Four"), 3000);
  EXPECT_TRUE(ReloadAchievements());
  EXPECT_EQ(Ids(ach.items), std::vector<int32_t>{4});

  // An empty file: loaded and empty.
  WriteList("", 4000);
  EXPECT_TRUE(ReloadAchievements());
  EXPECT_TRUE(ach.loaded);
  EXPECT_TRUE(ach.items.empty());

  // The file gone: unloaded, once.
  fs::remove(ListFile());
  EXPECT_TRUE(ReloadAchievements());
  EXPECT_FALSE(ach.loaded);
  EXPECT_FALSE(ReloadAchievements());
  EXPECT_TRUE(files_->boxes.empty()) << "never a message box";
}

// The messages run as one sequence in which each expected position starts from the one before, so
// adding or moving a step changes the expectations after it.
TEST_P(AchievementsPage, ScrollingIsClampedAndMovesByRowsAndPages) {
  // 7 rows, then the heading and 3 online-only rows.
  std::string text = kHead;
  for (int i = 0; i < 10; ++i) text += Line(i, 5, i >= 7, false, "0", 1, "A" + std::to_string(i));
  WriteList(text, 1000);
  Start();
  const int32_t row = S(62);
  // At 96 DPI this is 10 x 62 + 40 = 660, and at 144 DPI 10 x 93 + 60 = 990. The heading adds its
  // height once, however many online-only rows follow.
  const int32_t content = 10 * row + S(40);
  EXPECT_EQ(ach.content_height, content);
  RECT c;
  GetClientRect(List(), &c);
  // The top S(50) of the window is a header that does not scroll, so the visible height for rows,
  // and with it the scroll bar's page size, is the client height less that band.
  const int32_t view = c.bottom - S(50);
  SCROLLINFO bar = Bar();
  EXPECT_EQ(bar.nMin, 0);
  // The scroll bar's maximum is inclusive, so a content height of 660 gives 659. The furthest
  // position is content - view, where the last row ends at the bottom of the window.
  EXPECT_EQ(bar.nMax, content - 1);
  EXPECT_EQ(static_cast<int32_t>(bar.nPage), view);
  EXPECT_EQ(bar.nPos, 0);

  SendMessage(List(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(ach.scroll, row);
  SendMessage(List(), WM_KEYDOWN, VK_NEXT, 0);
  // Page Down moves by the view less one row, so a row stays visible for orientation, and by at
  // least one row in a very low window. The scroll bar's page step further down moves by the whole
  // view instead.
  EXPECT_EQ(ach.scroll, row + std::max(row, c.bottom - S(50) - row));
  SendMessage(List(), WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(ach.scroll, content - view) << "clamped to the last view";
  EXPECT_EQ(Bar().nPos, content - view);
  SendMessage(List(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(ach.scroll, content - view);
  SendMessage(List(), WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(ach.scroll, 0);
  SendMessage(List(), WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(ach.scroll, 0);
  // One wheel notch down is one row down; two up goes back to the top.
  SendMessage(List(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-120)), 0);
  EXPECT_EQ(ach.scroll, row);
  SendMessage(List(), WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 0);
  // Two notches from one row down would end one row above the top, so this also checks the clamp
  // at 0.
  EXPECT_EQ(ach.scroll, 0);
  // The main window passes the wheel on while the page is shown.
  SendMessage(app.main, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-120)), 0);
  EXPECT_EQ(ach.scroll, row);
  SendMessage(List(), WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(ach.scroll, row + view);
  SendMessage(List(), WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(ach.scroll, view);
  SendMessage(List(), WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(ach.scroll, content - view);
  SendMessage(List(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(ach.scroll, 0);
  SendMessage(List(), WM_VSCROLL, SB_ENDSCROLL, 0);
  EXPECT_EQ(ach.scroll, 0);
  // Asks the dialog keyboard handling to pass the arrow keys to the list, which the row-by-row
  // scrolling needs.
  EXPECT_EQ(SendMessage(List(), WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);

  // A shorter list pulls the scroll position back in range.
  SendMessage(List(), WM_KEYDOWN, VK_END, 0);
  WriteList(std::string(kHead) + Line(1, 5, false, false, "0", 1, "A") + Line(2, 5, false, false, "0", 1, "B"), 2000);
  RefreshAchievements();
  EXPECT_EQ(ach.content_height, 2 * row);
  // With two rows, 124 high at 96 DPI, a view at least that high leaves nothing to scroll and the
  // position must be 0; the max keeps the expectation from going negative.
  EXPECT_EQ(ach.scroll, std::max(0, 2 * row - view));
  EXPECT_EQ(Bar().nMax, 2 * row - 1);
}

TEST_P(AchievementsPage, CardsShowTheirStateAndTheBarItsShare) {
  // 1 of 4 earned (the online-only one does not count): a quarter of the bar.
  WriteList(std::string(kHead) + Line(1, 10, false, false, "132000000000000000", 1, "Won") +
                Line(2, 10, false, false, "0", 1, "Locked") + Line(3, 10, false, true, "0", 1, "Secret") +
                Line(4, 10, false, false, "0", 1, "Locked too") + Line(5, 10, true, false, "0", 1, "Online"),
            1000);
  Start();
  HWND list = List();
  RECT c;
  GetClientRect(list, &c);
  const int32_t w = c.right;
  UpdateWindow(list);
  EXPECT_TRUE(SaveWindowPng(list, fmt::format("launcher_pages/achievements_{}dpi.png", GetParam())));
  // Shapes lie at whole coordinates with anti-aliasing, so each edge
  // pixel is half covered: the pixels checked lie one inside or outside.
  const int32_t row0 = S(50) + S(3);  // the first card's top
  // A card is 56 high, so 28 down is its middle, well away from its edges. Cards repeat every 62,
  // which leaves 3 above and 3 below each one.
  const int32_t mid0 = row0 + S(28);
  // The unlocked card: the 4-wide accent bar at its left edge, then the card.
  EXPECT_EQ(ReadPixel(list, 1, mid0), Rgb(0xFFBFF52E));
  EXPECT_EQ(ReadPixel(list, S(4) - 1, mid0), Rgb(0xFFBFF52E));
  EXPECT_EQ(ReadPixel(list, S(4) + 1, mid0), Rgb(0xFFF0F8DC));
  EXPECT_EQ(ReadPixel(list, w - S(6) - 1, row0 + S(56) - 1), Rgb(0xFFF0F8DC));
  EXPECT_EQ(ReadPixel(list, w - S(6) + 1, mid0), 0xFFFFFFu) << "the card ends 6 short of the right";
  EXPECT_EQ(ReadPixel(list, S(8), row0 + S(56) + 1), 0xFFFFFFu) << "the gap between cards";
  EXPECT_EQ(ReadPixel(list, S(8), row0 + 1), Rgb(0xFFF0F8DC));
  // The locked card below: no accent bar.
  const int32_t row1 = row0 + S(62);
  EXPECT_EQ(ReadPixel(list, 1, row1 + S(28)), Rgb(0xFFF1F3EE));
  // The icon square, 44 x 44 at x 14, centred in the card.
  EXPECT_EQ(ReadPixel(list, S(14) + 1, row1 + S(6) + 1), Rgb(0xFFD5DACE));
  // The 44 square spans x 14 to 58 and, inside the 56-high card, y 6 to 50. This pixel is just
  // inside its bottom right corner; the next three lie just outside its sides.
  EXPECT_EQ(ReadPixel(list, S(58) - 1, row1 + S(50) - 1), Rgb(0xFFD5DACE));
  EXPECT_EQ(ReadPixel(list, S(14) - 1, row1 + S(28)), Rgb(0xFFF1F3EE));
  EXPECT_EQ(ReadPixel(list, S(58) + 1, row1 + S(28)), Rgb(0xFFF1F3EE));
  EXPECT_EQ(ReadPixel(list, S(30), row1 + S(6) - 1), Rgb(0xFFF1F3EE));
  // The progress bar (0, 31, W - 6, 6): a quarter filled.
  const int32_t bar_y = S(34);
  // The bar is as wide as a card, and 1 of the 4 entries that count is earned, so the colour must
  // change at a quarter of that width. Counting the online-only entry would move the edge to a
  // fifth.
  const int32_t fill = (w - S(6)) / 4;
  EXPECT_EQ(ReadPixel(list, 1, bar_y), Rgb(0xFFBFF52E));
  EXPECT_EQ(ReadPixel(list, fill - 1, bar_y), Rgb(0xFFBFF52E));
  EXPECT_EQ(ReadPixel(list, fill + 1, bar_y), Rgb(0xFFD5DACE));
  EXPECT_EQ(ReadPixel(list, w - S(6) - 1, bar_y), Rgb(0xFFD5DACE));
  EXPECT_EQ(ReadPixel(list, w - S(6) + 1, bar_y), 0xFFFFFFu);
  EXPECT_EQ(ReadPixel(list, S(100), S(31) - 1), 0xFFFFFFu);
  EXPECT_EQ(ReadPixel(list, S(100), S(37) + 1), 0xFFFFFFu);

  // Scrolled by half a row: the header stays white above the cards.
  ScrollAchievements(list, S(31));
  UpdateWindow(list);
  EXPECT_EQ(ReadPixel(list, S(100), S(50) - 1), 0xFFFFFFu);
  EXPECT_EQ(ReadPixel(list, S(100), S(50) + 1), Rgb(0xFFF0F8DC)) << "the first card, half scrolled off";
  // At 96 DPI the second card starts at 50 + 3 + 62 = 115 and, scrolled by 31, at 84, which is 50
  // - 28 + 62. The extra 1 steps past the half-covered edge.
  EXPECT_EQ(ReadPixel(list, S(100), S(50) - S(28) + S(62) + 1), Rgb(0xFFF1F3EE)) << "the second card moved up";
}

// All five entries count as offline, so rows 0 to 4 follow the file. The first three share image 1
// and differ only in state, which shows that the state and not the file decides how an icon is
// drawn.
TEST_P(AchievementsPage, IconsShowUnlockedFadedWhenLockedAndNeverForASecret) {
  // Icon 1 solid red; icon 2 a file that is no PNG; icon 3 missing.
  auto write_red = [&](const fs::path& path) {
    fs::create_directories(path.parent_path());
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
  };
  const fs::path icons = files_->user.path() / "vk8_zareda/achievements/icons";
  write_red(icons / "1.png");
  files_->user.Write("vk8_zareda/achievements/icons/2.png", "not a picture");
  WriteList(std::string(kHead) + Line(1, 10, false, false, "5", 1, "Won") + Line(2, 10, false, false, "0", 1, "Locked") +
                Line(3, 10, false, true, "0", 1, "Secret") + Line(4, 10, false, false, "5", 2, "Bad icon") +
                Line(5, 10, false, false, "5", 3, "No icon"),
            1000);
  Start();
  HWND list = List();
  UpdateWindow(list);
  // The centre of row n's icon square.
  auto centre = [&](int n) { return ReadPixel(list, S(14) + S(22), S(50) + n * S(62) + S(3) + S(28)); };
  // Near the square's corner, clear of the placeholder's letter.
  auto corner = [&](int n) { return ReadPixel(list, S(14) + 2, S(50) + n * S(62) + S(3) + S(6) + 2); };
  // Compares each channel on its own with a tolerance of 2, since blending may round either way.
  // Comparing the packed numbers would let a small difference in red count as a huge one.
  auto near = [](uint32_t got, uint32_t want) {
    for (int shift : {16, 8, 0})
      if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 2) return false;
    return true;
  };
  EXPECT_EQ(centre(0), 0xFF0000u) << "unlocked: the icon as it is";
  // Locked: grey 0.3 x 255 = 76.5 at alpha 0.55 over the locked card
  // (241, 243, 238): 0.55 x 76.5 + 0.45 x card.
  EXPECT_TRUE(near(centre(1), 0x979795)) << std::hex << centre(1);
  EXPECT_EQ(corner(2), Rgb(0xFFD5DACE)) << "a locked secret: the placeholder, though its icon exists";
  EXPECT_EQ(corner(3), Rgb(0xFFD5DACE)) << "an icon that does not decode";
  EXPECT_EQ(corner(4), Rgb(0xFFD5DACE)) << "a missing icon";
  // The cache is keyed by image number, not by achievement id: entry 2 is the broken picture of
  // achievement 4, while achievement 2 uses image 1. A failed load is kept as a null entry, so
  // present and null are checked separately.
  EXPECT_EQ(ach.icons.count(2), 1u);
  EXPECT_EQ(ach.icons.at(2), nullptr);

  // A failed icon is not tried again; a loaded one is not read again.
  write_red(icons / "2.png");
  fs::remove(icons / "1.png");
  // Without this the window has nothing to repaint and UpdateWindow would do nothing, so the
  // checks below would read the old pixels.
  InvalidateRect(list, nullptr, false);
  UpdateWindow(list);
  EXPECT_EQ(corner(3), Rgb(0xFFD5DACE));
  EXPECT_EQ(centre(0), 0xFF0000u);
}

// The only entry is earned but online-only, so it is left out of both the earned count and the
// total. The share must then be handled without dividing by that total of 0.
TEST_P(AchievementsPage, AllOnlineOnlyGivesAnEmptyBar) {
  WriteList(std::string(kHead) + Line(1, 10, true, false, "5", 1, "Online"), 1000);
  Start();
  HWND list = List();
  UpdateWindow(list);
  RECT c;
  GetClientRect(list, &c);
  EXPECT_EQ(ach.content_height, S(40) + S(62)) << "the heading before the first online-only one";
  EXPECT_EQ(ReadPixel(list, 0, S(33)), Rgb(0xFFD5DACE)) << "0 of 0: nothing filled";
  // The card comes after the heading band.
  EXPECT_EQ(ReadPixel(list, S(8), S(50) + S(40) + S(30)), Rgb(0xFFF0F8DC));
  EXPECT_EQ(ReadPixel(list, c.right - S(10), S(50) + S(20)), 0xFFFFFFu) << "the heading band, right of its text";
}

// The list's pixels in the rectangle match what `draw` paints over the
// background with the page's fonts and formats.
struct Ink {
  // Sizes are given for 96 DPI and scaled here, so heading is 15 at 96 and a little over 22 at
  // 144. They and the formats must match the page's own, or each text comparison fails.
  explicit Ink(int dpi)
      : family(FontFamilyExists("Segoe UI") ? "Segoe UI" : ""),
        heading(family, static_cast<float>(MulDiv(15, dpi, 96)), gdiplus::FontStyleBold),
        strong(family, static_cast<float>(MulDiv(14, dpi, 96)), gdiplus::FontStyleBold),
        small(family, static_cast<float>(MulDiv(12, dpi, 96)), gdiplus::FontStyleRegular),
        placeholder(family, static_cast<float>(MulDiv(20, dpi, 96)), gdiplus::FontStyleBold),
        single(gdiplus::StringFormat::GenericTypographic()),
        right(gdiplus::StringFormat::GenericTypographic()),
        centred(gdiplus::StringFormat::GenericTypographic()) {
    single.SetFormatFlags(single.GetFormatFlags() | gdiplus::StringFormatFlagsNoWrap);
    // Copied after no-wrap is set and before the alignment changes, so `right` has both while
    // `single` stays left-aligned. `centred` keeps wrapping allowed, which the long hint text may
    // need.
    right = single;
    right.SetAlignment(gdiplus::StringAlignment::Far);
    centred.SetAlignment(gdiplus::StringAlignment::Center);
    centred.SetLineAlignment(gdiplus::StringAlignment::Center);
  }
  // Must stay declared before the fonts: members are initialised in declaration order, and the
  // fonts are built from this name.
  std::string family;
  gdiplus::Font heading, strong, small, placeholder;
  gdiplus::StringFormat single, right, centred;
};

// (The rectangle is cut to the client area.)
int Mismatches(HWND list, RECT r, gdiplus::ARGB background, const std::function<void(gdiplus::Graphics&)>& draw) {
  // Paints the expected picture off screen and counts the pixels that differ from the window
  // inside the rectangle. Right and bottom are cut to the window but left and top are not, so they
  // must not be negative. A rectangle fully outside the window compares nothing and returns 0.
  RECT c;
  GetClientRect(list, &c);
  r.right = std::min(r.right, c.right);
  r.bottom = std::min(r.bottom, c.bottom);
  // As large as the whole client area, not just the rectangle, so `draw` can use the window's own
  // coordinates and text falls on the same pixels.
  gdiplus::Bitmap want(c.right, c.bottom);
  {
    // Lives in its own block so that drawing is finished and the object gone before the bitmap is
    // read.
    gdiplus::Graphics g(&want);
    g.SetSmoothingMode(gdiplus::SmoothingMode::AntiAlias);
    g.Clear(background);
    draw(g);
  }
  int wrong = 0;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x)
      if (ReadPixel(list, x, y) != (want.GetPixel(x, y) & 0xFFFFFF)) ++wrong;
  return wrong;
}

TEST(AchievementUnlock, TheDateIsTheLocalOneFromTwoOn) {
  struct Case {
    const char* zone;
    uint64_t time;
    std::string text;
  };
  // Times count 100-nanosecond steps from 1601, and values above the largest signed 64-bit number
  // give no date. In TZ the sign is reversed: JST-9 lies nine hours east of UTC and EST5 five
  // hours west, which is why midnight on 1970-01-01 UTC shows as the last day of 1969.
  const std::vector<Case> cases = {
      {"UTC0", 0, "Unlocked"},
      {"UTC0", 1, "Unlocked"},
      {"UTC0", 2, "Unlocked 1601-01-01"},
      // 2019-04-17 18:40 UTC, the next day nine hours east.
      {"UTC0", 132000000000000000ull, "Unlocked 2019-04-17"},
      {"JST-9", 132000000000000000ull, "Unlocked 2019-04-18"},
      {"EST5", 116444736000000000ull, "Unlocked 1969-12-31"},
      {"UTC0", 9223372036854775807ull, "Unlocked 30828-09-14"},
      {"UTC0", 9223372036854775808ull, "Unlocked"},
      {"UTC0", UINT64_MAX, "Unlocked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.time));
    vk8test::ScopedEnv zone("TZ", std::string(c.zone));
    // The C library reads TZ only when told to, so this must follow the change and come before the
    // text is made.
    tzset();
    EXPECT_EQ(UnlockText(c.time), c.text);
  }
  // By now the last case's `zone` is out of scope, so the C library has to look at TZ again before
  // other tests run.
  tzset();
}

TEST_P(AchievementsPage, CardsCarryTheirTexts) {
  vk8test::ScopedEnv zone("TZ", std::string("UTC0"));
  tzset();
  WriteList(std::string(kHead) + Line(1, 10, false, false, "132000000000000000", 1, "Won", "Done it") +
                Line(2, 20, false, false, "0", 2, "Locked", "Never shown", "Do this") +
                Line(3, 30, false, true, "0", 3, "Hidden name", "Hidden line", "Hidden how") +
                Line(4, 40, true, false, "0", 4, "Online", "Online line"),
            1000);
  Start();
  HWND list = List();
  UpdateWindow(list);
  EXPECT_TRUE(SaveWindowPng(list, fmt::format("launcher_pages/achievements_texts_{}dpi.png", GetParam())));
  RECT c;
  GetClientRect(list, &c);
  const int32_t w = c.right;
  const Ink ink(GetParam());
  auto f = [](int32_t v) { return static_cast<float>(v); };
  constexpr gdiplus::ARGB kText = 0xFF1E2326, kGrey = 0xFF5F686E, kGreen = 0xFF4E8A00, kLight = 0xFF9AA3A9;
  constexpr gdiplus::ARGB kUnlocked = 0xFFF0F8DC, kLocked = 0xFFF1F3EE, kPlaceholder = 0xFFD5DACE;

  // The header: the earned count in the heading font, the points after it
  // (left of the unlock-sound button, which lies over the list).
  EXPECT_EQ(Mismatches(list, RECT{0, 0, S(470), S(30)}, 0xFFFFFFFF, [&](gdiplus::Graphics& g) {
              // The totals leave out the online-only entry: 10 + 20 + 30 = 60 points, not 100. The
              // points have no fixed position; they start S(16) after the measured width of the
              // count, so both strings must be drawn with the same format as on the page.
              g.DrawString(u"1 of 3 earned", ink.heading, gdiplus::PointF{0, f(S(4))}, ink.single, kText);
              const float x = g.MeasureString(u"1 of 3 earned", ink.heading, gdiplus::PointF{}, ink.single).Width;
              g.DrawString(u"10 G of 60 G", ink.small, gdiplus::PointF{x + f(S(16)), f(S(7))}, ink.single, kGrey);
            }),
            0);
  const int32_t text_x = S(14) + S(44) + S(14);
  // The right column is 118 wide and ends 14 inside the card, which itself ends 6 short of the
  // window, so it starts at w - 138 at 96 DPI.
  const int32_t column_end = w - S(6) - S(14) - S(118);
  const float right_x = f(w - S(6) - S(14));
  auto card_top = [&](int n) { return S(50) + n * S(62) + S(3); };
  // Each card's right column, text column and icon square.
  struct Card {
    int n;
    gdiplus::ARGB card;
    std::u16string points;
    gdiplus::ARGB points_colour;
    std::u16string below;
    gdiplus::ARGB below_colour;
    std::u16string title, line;
    std::u16string letter;
  };
  // An earned card shows its description, a locked one its how-to text, and a locked secret fixed
  // wording in place of its name, with a question mark as its letter. No icon files are written
  // here, so each square shows its placeholder.
  const std::vector<Card> cards = {
      {0, kUnlocked, u"10 G", kGreen, u"Unlocked 2019-04-17", kGreen, u"Won", u"Done it", u"G"},
      {1, kLocked, u"20 G", kGrey, u"", 0, u"Locked", u"Do this", u"G"},
      {2, kLocked, u"30 G", kGrey, u"", 0, u"Secret achievement", u"Keep playing to find out what this one is.", u"?"},
  };
  for (const Card& card : cards) {
    SCOPED_TRACE(card.n);
    const int32_t top = card_top(card.n);
    // The text column and the right column (a long date reaches into the
    // text column's margin).
    EXPECT_EQ(Mismatches(list, RECT{text_x, top, w - S(6), top + S(56)}, card.card,
                         [&](gdiplus::Graphics& g) {
                           g.DrawString(card.title, ink.strong, gdiplus::PointF{f(text_x), f(top + S(6))}, ink.single, kText);
                           g.DrawString(card.line, ink.small, gdiplus::PointF{f(text_x), f(top + S(25))}, ink.single, kGrey);
                           g.DrawString(card.points, ink.strong, gdiplus::PointF{right_x, f(top + S(9))}, ink.right,
                                        card.points_colour);
                           if (!card.below.empty())
                             g.DrawString(card.below, ink.small, gdiplus::PointF{right_x, f(top + S(31))}, ink.right,
                                          card.below_colour);
                         }),
              0);
    // Centres the square in the card: (56 - 44) / 2 = 6 at 96 DPI and (84 - 66) / 2 = 9 at 144.
    const int32_t square_y = top + (S(56) - S(44)) / 2;
    EXPECT_EQ(Mismatches(list, RECT{S(14), square_y, S(14) + S(44), square_y + S(44)}, kPlaceholder,
                         [&](gdiplus::Graphics& g) {
                           g.DrawString(card.letter, ink.placeholder,
                                        gdiplus::RectF{f(S(14)), f(square_y), f(S(44)), f(S(44))}, ink.centred, kGrey);
                         }),
              0);
  }
  // The online-only section: its heading with the count, then "Online only".
  const int32_t band = S(50) + 3 * S(62);
  EXPECT_EQ(Mismatches(list, RECT{0, band, w, band + S(40)}, 0xFFFFFFFF,
                       [&](gdiplus::Graphics& g) {
                         g.DrawString(u"Need online play, which this version does not have (1)", ink.strong,
                                      gdiplus::PointF{0, f(band + S(16))}, ink.single, kGrey);
                       }),
            0);
  // The heading band pushes this card down by S(40), so card_top, which knows only the row pitch,
  // cannot be used for it.
  const int32_t online_top = band + S(40) + S(3);
  EXPECT_EQ(Mismatches(list, RECT{column_end, online_top + S(28), w - S(6), online_top + S(56)}, kLocked,
                       [&](gdiplus::Graphics& g) {
                         g.DrawString(u"Online only", ink.small, gdiplus::PointF{right_x, f(online_top + S(31))},
                                      ink.right, kLight);
                       }),
            0);
  tzset();
}

TEST_P(AchievementsPage, AnEmptyOrMissingListShowsTheHint) {
  const std::u16string hint =
      u"Your achievements appear here once you have started the game.\n\nVelkaro has 36 of them. While playing, F7 "
      u"shows the list, and so does Y\nafter Esc (or after holding Back + Start on a controller).";
  // Returns the number of differing pixels, so 0 means the hint is shown exactly. It repaints
  // first, which lets it be called again after each change of the list.
  auto hint_shown = [&] {
    HWND list = List();
    InvalidateRect(list, nullptr, false);
    UpdateWindow(list);
    RECT c;
    GetClientRect(list, &c);
    const Ink ink(GetParam());
    // Below the unlock-sound button.
    return Mismatches(list, RECT{0, S(30), c.right, c.bottom}, 0xFFFFFFFF, [&](gdiplus::Graphics& g) {
      // Centred in the whole client area although only the part below S(30) is compared; a smaller
      // rectangle here would shift the text.
      g.DrawString(hint, ink.small, gdiplus::RectF{0, 0, static_cast<float>(c.right), static_cast<float>(c.bottom)},
                   ink.centred, 0xFF5F686E);
    });
  };
  Start();
  EXPECT_EQ(hint_shown(), 0) << "no file";
  EXPECT_TRUE(SaveWindowPng(List(), fmt::format("launcher_pages/achievements_empty_{}dpi.png", GetParam())));
  WriteList(kHead, 1000);
  // The page is already open, so the new file has to be picked up by hand. The list is then loaded
  // but empty, and must look the same as having no file.
  RefreshAchievements();
  EXPECT_TRUE(ach.loaded);
  EXPECT_EQ(hint_shown(), 0) << "the header only";
  WriteList(std::string(kHead) + Line(1, 10, false, false, "0", 1, "One"), 2000);
  RefreshAchievements();
  // Asks for more than 100 differing pixels, so a few stray ones cannot pass for a list that has
  // replaced the hint.
  EXPECT_GT(hint_shown(), 100) << "a list replaces the hint";
}

// Runs each parameterised test at scale 1 and at scale 1.5; the second makes odd sizes fall on
// halves and so brings out rounding differences.
INSTANTIATE_TEST_SUITE_P(Dpi, AchievementsPage, ::testing::Values(96, 144));

}  // namespace
