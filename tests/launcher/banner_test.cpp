// The banner: the art cache read back as written and refused when its
// header is out of range, the logo key per pixel and its coverage bounds,
// DrawCover's source rectangle, the fallback pattern's pixels, the title as
// text or logo, a user picture, and the art thread over a real movie.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cairo.h>
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "image_files.h"
#include "launcher_fixture.h"
#include "mpeg_streams.h"
#include "opening_movie.h"

namespace {

namespace fs = std::filesystem;
using namespace launcher;

// The picture is 64 wide, the narrowest a cache may hold. Its bytes step by 7 and wrap at 256, so
// a shifted or swapped byte shows when they are compared. A logo of 0 x 0 leaves still2 empty,
// which is how a cache without a logo is written.
ArtResult SampleArt(int32_t logo_w, int32_t logo_h) {
  ArtResult art;
  art.still1_width = 64;
  art.still1_height = 70;
  art.still1.resize(64 * 70 * 4);
  for (size_t i = 0; i < art.still1.size(); ++i) art.still1[i] = static_cast<uint8_t>(i * 7);
  art.still2_width = logo_w;
  art.still2_height = logo_h;
  art.still2.assign(static_cast<size_t>(logo_w) * logo_h * 4, 0x5A);
  return art;
}

// Copies the four bytes as they lie in memory. A negative value goes in as its two's complement,
// which the negative logo case and the height of a top-down BMP rely on.
std::string Le32(int32_t v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}

TEST(ArtCache, ReadBackAsWrittenAndRefusedOutOfRange) {
  vk8test::TempDir dir;
  const std::string path = (dir.path() / ".vk8-launcher-art").string();
  app = App{};
  // Writing ends with no ".tmp" file beside the cache. Reading fills the global `app`, so `app` is
  // reset before a read and what it holds afterwards came from the file.
  ASSERT_TRUE(WriteArtCache(path, SampleArt(872, 80)));
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  ASSERT_TRUE(ReadArtCache(path));
  const ArtResult want = SampleArt(872, 80);
  EXPECT_EQ(app.still1_width, 64);
  EXPECT_EQ(app.still1_height, 70);
  EXPECT_EQ(app.still1, want.still1);
  EXPECT_EQ(app.still2_width, 872);
  EXPECT_EQ(app.still2, want.still2);
  EXPECT_EQ(vk8test::ReadFile(path).substr(0, 8), std::string("VK8ART1\0", 8));

  // No logo: 0 x 0.
  ASSERT_TRUE(WriteArtCache(path, SampleArt(0, 0)));
  app = App{};
  ASSERT_TRUE(ReadArtCache(path));
  EXPECT_EQ(app.still2_width, 0);
  EXPECT_TRUE(app.still2.empty());

  struct Case {
    const char* what;
    std::string bytes;
    bool accepted;
  };
  // `pixels` counts bytes, not pixels, and is given apart from the sizes, so a case can claim one
  // size and carry another. The header is 8 bytes of magic and four 4-byte sizes, 24 in all.
  auto file = [](int32_t pw, int32_t ph, int32_t lw, int32_t lh, int64_t pixels) {
    return std::string("VK8ART1\0", 8) + Le32(pw) + Le32(ph) + Le32(lw) + Le32(lh) +
           std::string(static_cast<size_t>(pixels), 'x');
  };
  // The cases refused for a size above the limit, or for the 63 wide picture, still carry the
  // bytes their header asks for, so the range check alone can refuse them. The cut cases are the
  // reverse: a 2 x 2 logo needs 16 bytes and gets 15. The other magic replaces seven characters
  // and keeps the zero byte after them.
  const std::vector<Case> cases = {
      {"logo 4096 x 1024", file(64, 64, 4096, 1024, 64 * 64 * 4 + 4096 * 1024 * 4), true},
      {"logo height 1025", file(64, 64, 1, 1025, 64 * 64 * 4 + 1025 * 4), false},
      {"logo width 4097", file(64, 64, 4097, 1, 64 * 64 * 4 + 4097 * 4), false},
      {"picture 63 wide", file(63, 64, 0, 0, 63 * 64 * 4), false},
      {"picture 4097 high", file(64, 4097, 0, 0, 64 * 4097 * 4), false},
      {"negative logo", file(64, 64, -1, 1, 64 * 64 * 4), false},
      {"logo cut short", file(64, 64, 2, 2, 64 * 64 * 4 + 15), false},
      {"picture cut short", file(64, 64, 0, 0, 64 * 64 * 4 - 1), false},
      {"header cut short", std::string("VK8ART1\0", 8) + Le32(64), false},
      {"another magic", "VK8ART2" + file(64, 64, 0, 0, 64 * 64 * 4).substr(7), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("case", c.bytes);
    app = App{};
    // A mark that a refused file must leave alone: the reader may not store the picture's width
    // before it has accepted the whole file.
    app.still1_width = 5;
    EXPECT_EQ(ReadArtCache((dir.path() / "case").string()), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(app.still1_width, 5) << "nothing taken";
    }
  }
  // `app` is shared by the tests of this program, so the last case's sizes and pixels are not left
  // in it.
  app = App{};
}

// A 1280 x 720 still (blue, green, red, x), the logo region at (216, 320).
std::vector<uint8_t> Still(uint8_t b, uint8_t g, uint8_t r) {
  std::vector<uint8_t> s(1280 * 720 * 4);
  for (size_t i = 0; i < s.size(); i += 4) {
    s[i] = b;
    s[i + 1] = g;
    s[i + 2] = r;
    s[i + 3] = 255;
  }
  return s;
}
// `x` and `r` are the column and row inside the logo region, and `red` is the colour. Row 0,
// column 0 lands on row 320, column 216 of the still. The fourth byte stays as Still set it.
void Put(std::vector<uint8_t>& s, int x, int r, uint8_t b, uint8_t g, uint8_t red) {
  uint8_t* p = s.data() + (static_cast<size_t>(320 + r) * 1280 + 216 + x) * 4;
  p[0] = b;
  p[1] = g;
  p[2] = red;
}

// The key is the larger of warm and bright, held between 0 and 1 and multiplied by the fades at
// the borders. Alpha is that value times 255, rounded: 0.5 gives 127.5 and so 128, 0.25 gives 64
// and 0.2 gives 51. The colour bytes pass through unchanged, also where alpha is 0.
TEST(BannerLogo, TheKeyPerPixelAndItsCoverage) {
  std::vector<uint8_t> s = Still(0, 0, 0);
  struct Case {
    int x, r;
    uint8_t b, g, red;
    int alpha;
  };
  const std::vector<Case> cases = {
      // warm = (red - blue - 16) / 48: (100 - 20 - 16) / 48 = 4/3 -> 1
      {400, 40, 20, 0, 100, 255},
      // warm (40 - 0 - 16) / 48 = 0.5; bright negative: 0.5
      {401, 40, 0, 0, 40, 128},
      // bright (0.587 * 240 + 0.299 * 240 + 0.114 * 240 - 150) / 60 = 1.5 -> 1
      {402, 40, 240, 240, 240, 255},
      // bright (180 - 150) / 60 = 0.5 beats warm 0
      {403, 40, 180, 180, 180, 128},
      // bright 0.25 loses to warm 0.5 (red 40 + ... ): grey 165, red - blue 0
      {404, 40, 165, 165, 165, 64},
      // fades: x 5 -> 0.5 across; r 2 -> 0.2 down
      {5, 40, 0, 0, 255, 128},
      {400, 2, 0, 0, 255, 51},
      {0, 40, 0, 0, 255, 0},
      {871, 79, 0, 0, 255, 0},
  };
  for (const Case& c : cases) Put(s, c.x, c.r, c.b, c.g, c.red);
  std::vector<uint8_t> logo;
  // The return value counts pixels whose key is above one half. Three cases sit at exactly 0.5 and
  // are stored with alpha 128, yet they do not count, so the result is 2 and not 5.
  const int32_t covered = CutLogo(s.data(), &logo);
  ASSERT_EQ(logo.size(), 872u * 80 * 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.r);
    // The cut logo has rows of 872 pixels, not the 1280 of the still, so the same x and r need
    // another stride here than in Put.
    const uint8_t* p = logo.data() + (static_cast<size_t>(c.r) * 872 + c.x) * 4;
    EXPECT_EQ(p[3], c.alpha);
    EXPECT_EQ(p[0], c.b);
    EXPECT_EQ(p[2], c.red);
  }
  EXPECT_EQ(covered, 2) << "a above one half: the two full keys in the middle";

  // Coverage: 12 to 60 per cent of 69,760 pixels, both ends included.
  for (const auto& [count, kept] : std::vector<std::pair<int, bool>>{{8372, true}, {41856, true}, {8371, false}, {41857, false}}) {
    // 12 per cent of 69,760 is 8,371.2, so 8,372 is the first count that is kept. 60 per cent is
    // 41,856 exactly, so that count is kept and one more is refused.
    SCOPED_TRACE(count);
    // The unfaded area has 852 x 60 = 51,120 places, enough for the largest count: pixel 41,856
    // falls in row 10 + 49 = 59. No key is weakened by a fade, so the number of pixels painted is
    // the number counted.
    std::vector<uint8_t> t = Still(0, 0, 0);
    // Full keys inside the faded border (columns 10 ... 861, rows 10 ... 69).
    for (int i = 0; i < count; ++i) Put(t, 10 + i % 852, 10 + i / 852, 0, 0, 255);
    std::vector<uint8_t> cut;
    EXPECT_EQ(CutLogo(t.data(), &cut), count);
    // KeyLogo gets the vector that CutLogo has just filled. When it refuses the coverage it must
    // empty it, since an empty logo is what stands for "no logo" from there on.
    EXPECT_EQ(KeyLogo(t.data(), &cut), kept);
    EXPECT_EQ(cut.empty(), !kept);
  }
}

// A gdiplus bitmap whose pixel (x, y) has grey `f(x, y)`.
template <typename F>
std::unique_ptr<gdiplus::Bitmap> Greys(int w, int h, F f) {
  // `f` is narrowed to a byte, so it must stay within 0 to 255. The two patterns used below reach
  // 198 and 199.
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = px.data() + (static_cast<size_t>(y) * w + x) * 4;
      p[0] = p[1] = p[2] = static_cast<uint8_t>(f(x, y));
      p[3] = 255;
    }
  return std::make_unique<gdiplus::Bitmap>(w, h, w * 4, gdiplus::PixelFormat::Format32bppRGB, px.data());
}

TEST(BannerCover, TheSourceRectangleCoversAndFollowsTheFocus) {
  // Rows of grey 2 x row: 100 x 100 into 200 x 50 shows 100 x 25 source
  // pixels from row min(75, max(0, 100 focus - 12.5)).
  auto rows = Greys(100, 100, [](int, int y) { return 2 * y; });
  struct Case {
    double focus;
    double top;
  };
  // Focus 0 would start at row -12.5 and is held at 0; focus 1 would start at 87.5 and is held at
  // 75, the last row from which 25 rows still fit. Focus 0.615 is in between: 61.5 - 12.5 = 49.
  for (const Case& c : {Case{0.0, 0}, Case{0.615, 49}, Case{1.0, 75}, Case{0.5, 37.5}}) {
    SCOPED_TRACE(c.focus);
    gdiplus::Bitmap out(200, 50);
    {
      // The inner block ends the Graphics before GetPixel reads the bitmap, so the drawing is
      // finished by then.
      gdiplus::Graphics g(&out);
      DrawCover(g, *rows, 200, 50, c.focus);
    }
    // Dest row 25 (of 50) shows source row top + 12.5; the bottom row top + 24.75.
    EXPECT_NEAR(static_cast<int>(out.GetPixel(100, 25) & 0xFF), 2 * (c.top + 12.5), 2.5);
    EXPECT_NEAR(static_cast<int>(out.GetPixel(30, 49) & 0xFF), 2 * (c.top + 24.75), 2.5);
    EXPECT_EQ(out.GetPixel(199, 0) >> 24, 0xFFu) << "covered to the corner";
  }
  // Columns: 400 x 50 into 200 x 50 shows the middle 200 columns.
  auto columns = Greys(400, 50, [](int x, int) { return x / 2; });
  gdiplus::Bitmap out(200, 50);
  {
    gdiplus::Graphics g(&out);
    DrawCover(g, *columns, 200, 50, 0.5);
  }
  // The height already fits at scale 1, so columns 100 to 299 are shown. Their greys are half the
  // column number: 100 / 2 = 50 at the left edge and 299 / 2 = 149 at the right.
  EXPECT_NEAR(static_cast<int>(out.GetPixel(0, 10) & 0xFF), 50, 1);
  EXPECT_NEAR(static_cast<int>(out.GetPixel(199, 10) & 0xFF), 149, 1);
  // An empty image draws nothing.
  gdiplus::Bitmap none(1, 1);
  EXPECT_EQ(none.GetPixel(0, 0), 0u);
}

TEST(BannerHexagon, CornersInOrder) {
  // m = min(w / 2, 0.2887 h): a wide box takes 0.2887 h, a narrow one w / 2.
  gdiplus::Bitmap out(120, 60);
  {
    gdiplus::Graphics g(&out);
    gdiplus::GraphicsPath path;
    // Here m = min(50, 0.2887 x 40) = 11.5, so the flat top runs from x = 21.5 to 98.5 and the
    // points lie at half height. In row 12 the slanted edge is at about x = 20.4, which puts x =
    // 12 outside and x = 22 inside.
    AddHexagon(path, 10, 10, 100, 40);
    g.FillPath(0xFFFF0000, path);
  }
  EXPECT_EQ(out.GetPixel(60, 30), 0xFFFF0000u) << "inside";
  EXPECT_EQ(out.GetPixel(60, 11), 0xFFFF0000u) << "along the flat top";
  EXPECT_EQ(out.GetPixel(12, 12), 0u) << "the corner cut off (m = 11.5)";
  EXPECT_EQ(out.GetPixel(22, 12), 0xFFFF0000u);
  EXPECT_EQ(out.GetPixel(11, 30), 0xFFFF0000u) << "the left point";
}

// The parameter is the DPI. A test writes its pictures, movie or cache into the folder first and
// starts the launcher after that, because the art is chosen during the start. The results are read
// from the global `app`, from `art_loading` and from the pixels of the window.
class Banner : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    files_ = std::make_unique<vk8test::LauncherFolder>(vk8test::kFakeGameStart + "exit 0\n");
    // Set before a test starts the launcher, so the window is laid out at this DPI from the
    // beginning.
    test::SetDpi(GetParam());
    // The tests set this global to the size of their own small movies, and TearDown puts the old
    // value back for the tests that follow.
    saved_bytes_ = opening_movie_bytes;
    fs::create_directories("launcher_pages");  // the pictures the tests save
  }
  void TearDown() override {
    vk8test::EndLauncher();
    opening_movie_bytes = saved_bytes_;
  }
  // Sizes in the tests are given for 96 DPI. MulDiv rounds to the nearest whole number: 21 at 144
  // DPI is 31.5 and becomes 32. Expected positions have to go through S to round the same way.
  int32_t S(int32_t dip) const { return MulDiv(dip, GetParam(), 96); }
  std::string Game() const { return files_->folder + "game/"; }
  // The banner's pixel as 0xRRGGBB.
  static uint32_t At(int x, int y) {
    return ReadPixel(app.main, x, y);
  }
  // Handles the messages that are already queued and returns when there are none left; it does not
  // wait for more.
  static void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) HandleLoopMessage(msg);
  }
  // Compares red, green and blue one by one, so a large error in one channel is not hidden by the
  // others. The top byte is ignored.
  static bool Near(uint32_t got, uint32_t want, int tolerance) {
    for (int shift : {16, 8, 0})
      if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > tolerance)
        return false;
    return true;
  }
  // The colour c over the banner colour under at alpha a.
  static uint32_t Over(uint32_t under, uint32_t c, double a) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
      // Example: 0x16191D over 0x1F2429 at 0xE8 / 255 = 0.91 gives red 22 x 0.91 + 31 x 0.09 =
      // 22.8, so 23, and the whole colour is 0x171A1E.
      const double v = ((c >> shift) & 0xFF) * a + ((under >> shift) & 0xFF) * (1 - a);
      out |= static_cast<uint32_t>(std::lround(v)) << shift;
    }
    return out;
  }
  // A pointer, so that a test can end the launcher and go on in a fresh folder within the same
  // test.
  std::unique_ptr<vk8test::LauncherFolder> files_;
  uint64_t saved_bytes_ = 0;
};

// The folder has no picture and no movie, so the banner draws its own pattern. The test works out
// the layout a second time from the same numbers and compares single pixels, so a change to the
// pattern's geometry or colours has to be made here as well.
TEST_P(Banner, TheFallbackPattern) {
  vk8test::StartLauncher(files_->folder);
  UpdateWindow(app.main);
  EXPECT_TRUE(SaveWindowPng(app.main, fmt::format("launcher_pages/banner_fallback_{}dpi.png", GetParam())));
  const int32_t w = S(720), h = S(app.banner), strip = S(40);
  // `g` is the step from a hexagon's centre to its corner. Columns lie 1.5 g apart and rows t =
  // sqrt(3) g apart, with odd columns moved down by half a row.
  const double g = S(21), t = 1.7320508 * g;
  auto gradient = [&](double y) {
    // The first colour is at the top and the second at the bottom. The run covers the full banner
    // height, including the part under the strip.
    return Over(0x2A3137, 0x15181C, y / h);
  };
  // The left shade is opaque at x = 0.
  EXPECT_TRUE(Near(At(0, S(30)), 0x1F2429, 1)) << std::hex << At(0, S(30));
  // Hexagon centres right of the shade and left of the stripes: filled
  // ones show the accent at their alpha, the others the gradient.
  const int32_t shade = static_cast<int32_t>(0.56 * w);
  // Both counts must end above zero. Otherwise the loops could skip each hexagon and the test
  // would pass without comparing a pixel.
  int filled = 0, plain = 0;
  for (int c = 0; c * 1.5 * g < w; ++c) {
    for (int k = 0; (k - 1) * t < h; ++k) {
      const double cx = c * 1.5 * g, cy = (k - 1) * t + (c % 2 ? t / 2 : 0);
      // The stripes lean: their left edge moves 0.62 pixels to the left per row. Taking off
      // another `g` keeps the hexagons that a stripe would touch out of the comparison.
      const double stripes_from = 0.845 * w - S(26) - 0.62 * cy - g;
      // A centre is compared when it lies at least `g` from the shade, the top and the strip. At
      // 96 DPI the shade ends at 403, so column 13 (409.5) is skipped and column 14 (441) is the
      // first one used.
      if (cx < shade + g || cx > stripes_from || cy < g || cy > h - strip - g) continue;
      const int x = static_cast<int>(std::lround(cx)), y = static_cast<int>(std::lround(cy));
      SCOPED_TRACE(::testing::Message() << "hexagon " << c << "," << k);
      // Example: c = 15, k = 3 gives 27 + 105 + 39 = 171 = 19 x 9, so it is filled; (37 + 75 + 9)
      // % 4 = 1 makes its alpha 28 + 22 = 50 of 255. The four possible alphas are 28, 50, 72 and
      // 94.
      if ((27 + 7 * c + 13 * k) % 9 == 0 && cx > 0.42 * w) {
        const double alpha = (28 + 22 * ((37 + 5 * c + 3 * k) % 4)) / 255.0;
        EXPECT_TRUE(Near(At(x, y), Over(gradient(cy), 0xBFF52E, alpha), 3)) << std::hex << At(x, y);
        ++filled;
      } else {
        EXPECT_TRUE(Near(At(x, y), gradient(cy), 2)) << std::hex << At(x, y);
        ++plain;
      }
    }
  }
  EXPECT_GT(filled, 0);
  EXPECT_GT(plain, 0);
  // The widest stripe (alpha 255) halfway down.
  const double y = (h - strip) / 2.0;
  // The middle of the stripe, S(58) / 2 from its left edge and moved left by the slant. Away from
  // the smoothed edges the colour is exact, so no tolerance is needed.
  const int sx = static_cast<int>(0.845 * w + S(58) / 2.0 - 0.62 * y);
  EXPECT_EQ(At(sx, static_cast<int>(y)), 0xBFF52Eu);
  // The bottom strip, 0xE816191D over the pattern, at the left edge: over
  // the opaque shade.
  EXPECT_TRUE(Near(At(1, h - strip / 2), Over(0x1F2429, 0x16191D, 0xE8 / 255.0), 2)) << std::hex << At(1, h - 3);
  // The title as text (white) above the strip; "Unofficial PC build" at
  // the right of the strip in light grey.
  bool white = false;
  // Where the strokes fall depends on the font, so the area is searched for one pure white pixel
  // instead of testing a fixed point.
  for (int x = S(24); x < S(200) && !white; ++x)
    for (int yy = h - strip - S(52); yy < h - strip - S(22) + S(10) && !white; ++yy) white = At(x, yy) == 0xFFFFFF;
  EXPECT_TRUE(white) << "the title";
  bool note = false;
  // Small text is smoothed and may not reach its full colour anywhere, hence the tolerance of 12
  // per channel.
  for (int x = w - S(160); x < w - S(24) && !note; ++x)
    for (int yy = h - strip; yy < h && !note; ++yy) note = Near(At(x, yy), 0x9AA3A9, 12);
  EXPECT_TRUE(note) << "Unofficial PC build";
}

TEST_P(Banner, AUserPictureCoversTheBannerWithoutATitle) {
  // A red picture in the launcher folder; a cache beside the movie is not read.
  opening_movie_bytes = 0;
  vk8test::TempDir scratch;
  {
    // 80 x 80 is above the 64 x 64 that a picture needs at least. One flat colour stays the same
    // however the picture is scaled and cropped, so the pixels can be compared exactly.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 80);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(s, (files_->folder + "launcher-art.png").c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
  }
  files_->dir.Write("launch/game/opening.sfd", "movie");
  // A well-formed cache, so an empty still1 after the start means that it was not taken, not that
  // it was damaged.
  ASSERT_TRUE(WriteArtCache(Game() + ".vk8-launcher-art", SampleArt(0, 0)));
  vk8test::StartLauncher(files_->folder);
  EXPECT_TRUE(app.still1.empty()) << "the cache is not read";
  EXPECT_FALSE(art_loading) << "no art thread";
  UpdateWindow(app.main);
  const int32_t h = S(app.banner), strip = S(40);
  EXPECT_EQ(At(S(300), S(20)), 0xFF0000u);
  // The whole area where the title would stand has to be pure red. ASSERT stops at the first wrong
  // pixel; at 96 DPI there are 176 x 52 = 9,152 of them to report otherwise.
  for (int x = S(24); x < S(200); ++x)
    for (int y = h - strip - S(52); y < h - strip; ++y) ASSERT_EQ(At(x, y), 0xFF0000u) << "no title at " << x << "," << y;
}

TEST_P(Banner, ACachedPictureWithItsLogoOrTheTitleAsText) {
  // The size of the text "movie" written below. The cache counts when the movie beside it has the
  // expected size.
  opening_movie_bytes = 5;
  files_->dir.Write("launch/game/opening.sfd", "movie");
  // A blue picture and a logo of solid green.
  ArtResult art;
  art.still1_width = art.still1_height = 64;
  art.still1.assign(64 * 64 * 4, 0);
  // Pixels are blue, green, red, x, so 200 in the first byte is the 0x0000C8 looked for below. The
  // logo's 220 in the second byte becomes 0x00DC00, and its fourth byte is the alpha.
  for (size_t i = 0; i < art.still1.size(); i += 4) art.still1[i] = 200;
  art.still2_width = 872;
  art.still2_height = 80;
  art.still2.assign(872 * 80 * 4, 0);
  for (size_t i = 0; i < art.still2.size(); i += 4) {
    art.still2[i + 1] = 220;
    art.still2[i + 3] = 255;
  }
  ASSERT_TRUE(WriteArtCache(Game() + ".vk8-launcher-art", art));
  vk8test::StartLauncher(files_->folder);
  EXPECT_EQ(app.still1_width, 64);
  EXPECT_FALSE(art_loading) << "art present: no thread";
  UpdateWindow(app.main);
  EXPECT_TRUE(SaveWindowPng(app.main, fmt::format("launcher_pages/banner_cached_{}dpi.png", GetParam())));
  const int32_t h = S(app.banner), strip = S(40);
  EXPECT_EQ(At(S(600), S(20)), 0x0000C8u) << "the picture";
  // The logo: 330 wide, 80 x 330 / 872 high, from x = 24 - 22 x 330 / 872,
  // its bottom 6 above the strip.
  const int32_t lw = S(330), lh = 80 * lw / 872, lx = S(24) - 22 * lw / 872, ly = h - strip - lh - S(6);
  // At 96 DPI, in whole-number division, lw = 330, lh = 26400 / 872 = 30 and lx = 24 - 8 = 16. The
  // three points are the middle of the logo, just right of it and just above it, so a logo drawn
  // too large or out of place is noticed.
  EXPECT_EQ(At(lx + lw / 2, ly + lh / 2), 0x00DC00u);
  EXPECT_EQ(At(lx + lw + 2, ly + lh / 2), 0x0000C8u);
  EXPECT_EQ(At(lx + lw / 2, ly - 2), 0x0000C8u);
  // The first launcher is ended before its folder is replaced, since replacing `files_` also
  // destroys the old folder object.
  vk8test::EndLauncher();

  // The same cache without its logo: the title as text.
  files_ = std::make_unique<vk8test::LauncherFolder>(vk8test::kFakeGameStart + "exit 0\n");
  test::SetDpi(GetParam());
  files_->dir.Write("launch/game/opening.sfd", "movie");
  // Pixels and sizes are cleared together: the header's sizes have to agree with the bytes that
  // follow, and 0 x 0 is the form for no logo.
  art.still2.clear();
  art.still2_width = art.still2_height = 0;
  ASSERT_TRUE(WriteArtCache(Game() + ".vk8-launcher-art", art));
  vk8test::StartLauncher(files_->folder);
  UpdateWindow(app.main);
  bool white = false;
  for (int x = S(24); x < S(200) && !white; ++x)
    for (int y = h - strip - S(52); y < h - strip && !white; ++y) white = At(x, y) == 0xFFFFFF;
  EXPECT_TRUE(white) << "the title as text";
}

// One byte of difference is enough. Neither the cache nor the thread is used for a movie whose
// size is not `opening_movie_bytes`.
TEST_P(Banner, AMovieOfAnotherSizeIsIgnored) {
  opening_movie_bytes = 4;
  files_->dir.Write("launch/game/opening.sfd", "movie");  // 5 bytes
  ASSERT_TRUE(WriteArtCache(Game() + ".vk8-launcher-art", SampleArt(0, 0)));
  vk8test::StartLauncher(files_->folder);
  EXPECT_TRUE(app.still1.empty()) << "the cache beside it is not read";
  EXPECT_FALSE(art_loading) << "no art thread";
}

TEST_P(Banner, TheArtThreadDecodesTheMovieAndWritesTheCache) {
  if (GetParam() != 96) GTEST_SKIP() << "one run is enough";
  vk8test::MpegStreamOptions o;
  o.width = 96;
  o.height = 64;
  // Enough pictures to reach the first still, number 352, and too few for the second, number 1352.
  // The art therefore has a picture and no logo.
  o.pictures = 380;
  o.gop_size = 15;
  const vk8test::MpegStreams movie = vk8test::MakeSystemStream(o);
  ASSERT_FALSE(movie.system.empty()) << movie.problem;
  // The expected size follows the stream just made. With another value the movie would be ignored
  // and no thread would start.
  opening_movie_bytes = movie.system.size();
  files_->dir.Write("launch/game/opening.sfd", movie.system);
  ASSERT_EQ(StartUp(files_->folder, ""), -1);
  EXPECT_TRUE(art_loading) << "the thread started";
  // Wait first, then pump, then look: Pump hands the queued messages to the launcher on this
  // thread before the flag and the stills are checked.
  WaitForArtThread();
  Pump();
  EXPECT_FALSE(art_loading);
  EXPECT_EQ(app.still1_width, 96);
  EXPECT_EQ(app.still1_height, 64);
  EXPECT_TRUE(app.still2.empty()) << "the second still lies past the end";
  const std::string cache = Game() + ".vk8-launcher-art";
  ASSERT_TRUE(fs::exists(cache));
  // The 24 byte header and 24,576 bytes of picture, 24,600 in all; the missing logo adds nothing.
  EXPECT_EQ(fs::file_size(cache), 24u + 96 * 64 * 4);
  // The picture and the cache file are copied out now, because the launcher and its folder are
  // both gone before the second start.
  const std::vector<uint8_t> pixels = app.still1;
  const std::string cached = vk8test::ReadFile(cache);
  vk8test::EndLauncher();
  // The next start reads the cache and starts no thread.
  files_ = std::make_unique<vk8test::LauncherFolder>(vk8test::kFakeGameStart + "exit 0\n");
  files_->dir.Write("launch/game/opening.sfd", movie.system);
  files_->dir.Write("launch/game/.vk8-launcher-art", cached);
  vk8test::StartLauncher(files_->folder);
  EXPECT_FALSE(art_loading);
  EXPECT_EQ(app.still1, pixels);
}

// At 96 DPI a size stays as written. At 144 it grows by half, which also brings in the rounding of
// odd sizes.
INSTANTIATE_TEST_SUITE_P(Dpi, Banner, ::testing::Values(96, 144));

}  // namespace

namespace {

// The generated folder's opening movie: its still 352 is the lit gradient,
// its still 1352 carries the title band, which keys to about 30 per cent.
TEST(OpeningMovie, TheGeneratedMovieGivesAPictureAndALogo) {
  std::string problem;
  const std::string movie = gamefolder::OpeningMovieBytes(problem);
  ASSERT_FALSE(movie.empty()) << problem;
  vk8test::TempDir dir;
  dir.Write("opening.sfd", movie);
  // MakeArt is called directly, without a window or a thread, and hands over the art it owns. A
  // null result is the failure, so it is asserted before it is used.
  const std::unique_ptr<ArtResult> art = MakeArt((dir.path() / "opening.sfd").string());
  ASSERT_NE(art, nullptr);
  EXPECT_EQ(art->still1_width, 1280);
  EXPECT_EQ(art->still1_height, 720);
  // The weights add up to 1, so the result lies between 0 and 255. They follow the blue, green,
  // red order of the bytes.
  auto luma = [&](int x, int y) {
    const uint8_t* p = art->still1.data() + (static_cast<size_t>(y) * 1280 + x) * 4;
    return 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
  };
  EXPECT_GT(luma(1200, 680), luma(80, 40) + 100) << "lit from the lower right";
  ASSERT_EQ(art->still2_width, 872);
  ASSERT_EQ(art->still2_height, 80);
  int covered = 0;
  // Alpha is the fourth byte of a pixel, hence the start at 3. With the tolerance the count may
  // lie between 17,440 and 24,416 of 69,760, well inside the 12 to 60 per cent that KeyLogo keeps.
  for (size_t i = 3; i < art->still2.size(); i += 4) covered += art->still2[i] > 127;
  EXPECT_NEAR(covered / 69760.0, 0.30, 0.05);
  // Inside a bar the logo is bright and opaque; between bars clear.
  const uint8_t* bar = art->still2.data() + (static_cast<size_t>(355 - 320) * 872 + (236 - 216)) * 4;
  // The point is given in movie coordinates less the region's corner: column 236 - 216 = 20, row
  // 355 - 320 = 35. Both are beyond the 10 pixel fade, so full opacity can be expected.
  EXPECT_GT(bar[1], 200);
  EXPECT_EQ(bar[3], 255);
  const uint8_t* gap = art->still2.data() + (static_cast<size_t>(355 - 320) * 872 + (251 - 216)) * 4;
  EXPECT_LT(gap[3], 30);
}

}  // namespace

namespace {

// A 24-bit BMP of one colour (blue, green, red), rows bottom up, or top
// down with `top_down`.
std::string Bmp(int w, int h, uint8_t b, uint8_t g, uint8_t r, bool top_down = false) {
  // BMP rows are padded to a multiple of four bytes: 70 pixels take 210 bytes and the row becomes
  // 212.
  const int stride = (w * 3 + 3) & ~3;
  std::string out = "BM" + Le32(54 + stride * h) + Le32(0) + Le32(54) + Le32(40) + Le32(w) + Le32(top_down ? -h : h);
  // The length is passed because the text holds zero bytes. These four bytes are one plane and 24
  // bits per pixel, and they start at offset 26, after "BM" and six 4-byte fields.
  out += std::string("\x01\x00\x18\x00", 4) + Le32(0) + Le32(stride * h) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0);
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) row += {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
    row.resize(static_cast<size_t>(stride), '\0');
    out += row;
  }
  return out;
}

TEST(UserPicture, PngJpegAndBmpFilesInTheirOrder) {
  const uint8_t red[3] = {230, 20, 20};
  const std::vector<uint8_t> jpeg = vk8test::EncodeJpeg(80, 80, red);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    uint32_t colour;  // 0: no user picture
  };
  // Colours are red, green, blue: 0xE61414 is 230, 20, 20, while Bmp takes blue first, so 10, 200,
  // 30 becomes 0x1EC80A. The BMP cut short keeps 600 of 54 + 212 x 66 = 14,046 bytes.
  const std::vector<Case> cases = {
      {"a JPEG", {{"launcher-art.jpg", std::string(jpeg.begin(), jpeg.end())}}, 0xE61414},
      {"a .jpeg name", {{"launcher-art.jpeg", std::string(jpeg.begin(), jpeg.end())}}, 0xE61414},
      {"a BMP", {{"launcher-art.bmp", Bmp(70, 66, 10, 200, 30)}}, 0x1EC80A},
      {"a top-down BMP", {{"launcher-art.bmp", Bmp(70, 66, 10, 200, 30, true)}}, 0x1EC80A},
      {"the JPEG before the BMP", {{"launcher-art.bmp", Bmp(70, 66, 10, 200, 30)},
                                   {"launcher-art.jpg", std::string(jpeg.begin(), jpeg.end())}}, 0xE61414},
      {"a JPEG too small: the BMP", {{"launcher-art.jpg", [] {
                                        // 63 wide is one pixel below the limit. The file itself is
                                        // a valid JPEG, so it is its size that passes the choice
                                        // on to the BMP.
                                        const uint8_t c[3] = {1, 2, 3};
                                        const std::vector<uint8_t> j = vk8test::EncodeJpeg(63, 80, c);
                                        return std::string(j.begin(), j.end());
                                      }()},
                                     {"launcher-art.bmp", Bmp(70, 66, 10, 200, 30)}}, 0x1EC80A},
      {"a damaged JPEG", {{"launcher-art.jpg", std::string(jpeg.begin(), jpeg.begin() + 40)}}, 0},
      {"a BMP of 16 bits", {{"launcher-art.bmp", [] {
                               std::string b = Bmp(70, 66, 1, 2, 3);
                               // Offset 28 is the low byte of the bits per pixel, which makes the
                               // header say 16 while the rows still hold 24.
                               b[28] = 16;
                               return b;
                             }()}}, 0},
      {"a BMP cut short", {{"launcher-art.bmp", Bmp(70, 66, 1, 2, 3).substr(0, 600)}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vk8test::TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
    std::unique_ptr<gdiplus::Bitmap> found;
    // The order of the names is the order of preference. The first file that opens and measures at
    // least 64 x 64 ends the search; one that fails either test lets the next name have its turn.
    for (const char* name : {"launcher-art.png", "launcher-art.jpg", "launcher-art.jpeg", "launcher-art.bmp"}) {
      std::unique_ptr<gdiplus::Bitmap> b(gdiplus::Bitmap::FromFile((dir.path() / name).string()));
      if (b && b->GetWidth() >= 64 && b->GetHeight() >= 64) {
        found = std::move(b);
        break;
      }
    }
    if (c.colour == 0) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    // The mask drops alpha, and the middle pixel is far from any edge. JPEG does not keep colours
    // exactly, so 3 per channel is allowed.
    const uint32_t got = found->GetPixel(found->GetWidth() / 2, found->GetHeight() / 2) & 0xFFFFFF;
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((c.colour >> shift) & 0xFF), 3)
          << std::hex << got;
  }
}

}  // namespace
