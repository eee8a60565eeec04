// The banner: the user's picture, a still of the opening movie with the
// title logo keyed out of a second still, or a drawn pattern of hexagons and
// stripes; the movie is decoded once on a background thread and its stills
// kept in a cache file in the game folder.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "launcher.h"
#include "movie_still.h"

namespace launcher {

// Exact size MovieUsable demands of the movie file; 0 switches that check off.
uint64_t opening_movie_bytes = kOpeningMovieBytes;

namespace {

// Guards the thread count below; the condition variable is notified when a thread finishes.
std::mutex g_art_mutex;
std::condition_variable g_art_done;
int g_art_threads = 0;

// The art thread's parameter (owned by the thread).
struct ArtParameter {
  // The thread gets its own copies of the window handle and paths, so it need not read the shared
  // app state while it runs.
  HWND owner;
  std::string movie, cache;
};

void WriteLe32(uint8_t* at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  // Writes the lowest byte first whatever the host's byte order, which keeps the cache layout
  // fixed.
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(u >> (8 * i));
}

}  // namespace

bool MovieUsable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return opening_movie_bytes == 0 || static_cast<uint64_t>(st.st_size) == opening_movie_bytes;
}

// Cuts a fixed rectangle out of a 1280 x 720 still with four bytes per pixel and gives each pixel
// an alpha from its colour and its distance to the edge. Returns how many pixels are more than
// half opaque, by which KeyLogo judges the cut.
int32_t CutLogo(const uint8_t* still, std::vector<uint8_t>* logo) {
  constexpr int32_t kLeft = 216, kTop = 320, kWidth = 872, kHeight = 80, kStride = 1280 * 4;
  logo->assign(static_cast<size_t>(kWidth) * kHeight * 4, 0);
  int32_t covered = 0;
  for (int32_t r = 0; r < kHeight; ++r) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint8_t* p = still + static_cast<size_t>(kTop + r) * kStride + static_cast<size_t>(kLeft + x) * 4;
      const double blue = p[0], green = p[1], red = p[2];
      // Ramps from 0 to 1 as red exceeds blue by 16 to 64: red 150 with blue 110 gives (40 - 16) /
      // 48 = 0.5.
      const double warm = std::clamp((red - blue - 16) / 48, 0.0, 1.0);
      // Weighted brightness, 0 at 150 and 1 at 210. White gives 1.75 and is capped in the next
      // step.
      const double bright = (0.587 * green + 0.299 * red + 0.114 * blue - 150) / 60;
      // Either warmth or brightness is enough to keep a pixel, so white parts survive although
      // they are not warm.
      const double key = bright > 0 ? std::max(warm, std::min(bright, 1.0)) : warm;
      // Fades the outer ten columns so the cut has no hard edge: column 0 gives 0, column 5 gives
      // 0.5, column 10 gives 1, mirrored on the right. The rows are treated alike.
      const double across = std::min(1.0, std::min(x, kWidth - 1 - x) / 10.0);
      const double down = std::min(1.0, std::min(r, kHeight - 1 - r) / 10.0);
      const double a = across * key * down;
      uint8_t* out = logo->data() + (static_cast<size_t>(r) * kWidth + x) * 4;
      out[0] = p[0];
      out[1] = p[1];
      out[2] = p[2];
      out[3] = static_cast<uint8_t>(static_cast<int>(a * 255 + 0.5));
      if (a > 0.5) ++covered;
    }
  }
  return covered;
}

bool KeyLogo(const uint8_t* still, std::vector<uint8_t>* logo) {
  // The divisor is the rectangle's pixel count, 872 x 80. A share below 12% or above 60% is not
  // accepted as a logo, and the output is emptied so that no rejected cut is left in it.
  const double coverage = CutLogo(still, logo) / 69760.0;
  if (coverage >= 0.12 && coverage <= 0.6) return true;
  logo->clear();
  return false;
}

// Writes under a temporary name and renames at the end, so a failed write leaves an earlier cache
// as it was and removes the partial file.
bool WriteArtCache(const std::string& path, const ArtResult& art) {
  const std::string temporary = path + ".tmp";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return false;
  uint8_t header[24];
  std::memcpy(header, kArtMagic, 8);
  WriteLe32(header + 8, art.still1_width);
  WriteLe32(header + 12, art.still1_height);
  // Zero sizes record that there is no second still; the first still's pixels are then the last
  // data in the file.
  WriteLe32(header + 16, art.still2.empty() ? 0 : art.still2_width);
  WriteLe32(header + 20, art.still2.empty() ? 0 : art.still2_height);
  bool ok = std::fwrite(header, 1, 24, f) == 24;
  ok = ok && std::fwrite(art.still1.data(), 1, art.still1.size(), f) == art.still1.size();
  ok = ok && (art.still2.empty() || std::fwrite(art.still2.data(), 1, art.still2.size(), f) == art.still2.size());
  // The file is closed whether or not the writes succeeded. The result of closing counts too,
  // since buffered data may fail to reach the disk only then.
  ok = (std::fclose(f) == 0) && ok;
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

// Returns null without a usable first still. The second is optional: if it is missing, has another
// size or fails the key, the art carries only the first.
std::unique_ptr<ArtResult> MakeArt(const std::string& movie) {
  MovieStill stills[2];
  FILE* f = std::fopen(movie.c_str(), "rb");
  if (f) {
    const int32_t pictures[2] = {352, 1352};
    vk8_movie_stills(f, pictures, 2, stills);
    std::fclose(f);
  }
  std::unique_ptr<ArtResult> art;
  if (stills[0].pixels && stills[0].width >= 64 && stills[0].height >= 64) {
    art = std::make_unique<ArtResult>();
    art->still1_width = stills[0].width;
    art->still1_height = stills[0].height;
    // The pixels are copied because the decoder's buffers are freed before returning.
    art->still1.assign(stills[0].pixels, stills[0].pixels + static_cast<size_t>(stills[0].width) * stills[0].height * 4);
    // CutLogo reads fixed rows and columns, so any other size would give the wrong region or run
    // past the buffer.
    if (stills[1].pixels && stills[1].width == 1280 && stills[1].height == 720) {
      std::vector<uint8_t> logo;
      if (KeyLogo(stills[1].pixels, &logo)) {
        art->still2_width = 872;
        art->still2_height = 80;
        art->still2 = std::move(logo);
      }
    }
  }
  vk8_movie_free(&stills[0]);
  vk8_movie_free(&stills[1]);
  return art;
}

uint32_t ArtThread(void* parameter) {
  // Takes ownership at once, so the parameter is freed on every way out of the thread.
  std::unique_ptr<ArtParameter> p(static_cast<ArtParameter*>(parameter));
  std::unique_ptr<ArtResult> art = MakeArt(p->movie);
  if (art) {
    WriteArtCache(p->cache, *art);  // a cache that cannot be written changes nothing
    // A posted message hands the art to the window, which must then free it. If posting fails,
    // ownership stays here and the art is freed.
    if (PostMessage(p->owner, WM_APP + 2, 0, reinterpret_cast<LPARAM>(art.get()))) art.release();
  } else {
    // A null pointer tells the window that the attempt ended without art.
    PostMessage(p->owner, WM_APP + 2, 0, 0);
  }
  return 0;
}

void LoadArtInBackground() {
  // Starts nothing while a load is running, when a user picture or a first still is already there,
  // or before the main window exists to receive the result.
  if (art_loading || app.user_picture || !app.still1.empty() || !app.main) return;
  const std::string movie = app.game_folder + "/opening.sfd";
  if (!MovieUsable(movie)) return;
  auto* parameter = new ArtParameter{app.main, movie, app.game_folder + "/.vk8-launcher-art"};
  try {
    {
      std::lock_guard lock(g_art_mutex);
      // Counted before the thread starts; counting inside it would let WaitForArtThread see zero
      // and return while a thread was still starting.
      ++g_art_threads;
    }
    std::thread([parameter] {
      // Below normal priority: a nicer thread (Linux keeps nice per thread).
      setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 5);
      ArtThread(parameter);
      // Reached only after ArtThread has written the cache and posted its message, so a count of
      // zero means that work is over.
      std::lock_guard lock(g_art_mutex);
      --g_art_threads;
      g_art_done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    {
      std::lock_guard lock(g_art_mutex);
      --g_art_threads;
    }
    // No thread was started, so the parameter still belongs to this function.
    delete parameter;
    return;
  }
  art_loading = true;
}

// The threads are detached and cannot be joined, so the count takes the place of a join. Waiting
// on the window's own thread does not deadlock, as the worker posts its message without waiting
// for an answer.
void WaitForArtThread() {
  std::unique_lock lock(g_art_mutex);
  g_art_done.wait(lock, [] { return g_art_threads == 0; });
}

void AddHexagon(gdiplus::GraphicsPath& path, float x, float y, float w, float h) {
  // Inset of the top and bottom edges. 0.2887 is 1 / (2 * sqrt 3), so a box of width 2g and height
  // 1.732g gets an inset of 0.5g and six equal sides. The cap stops the corners crossing in a
  // narrow box.
  const float m = std::min(w / 2, 0.2887f * h);
  const gdiplus::PointF corners[6] = {{x + m, y},         {x + w - m, y},     {x + w, y + h / 2},
                                      {x + w - m, y + h}, {x + m, y + h},     {x, y + h / 2}};
  for (int i = 0; i < 6; ++i) path.AddLine(corners[i].X, corners[i].Y, corners[(i + 1) % 6].X, corners[(i + 1) % 6].Y);
  path.CloseFigure();
}

// Fills the target completely and crops what is left over. The larger ratio wins: 1280 x 720 into
// 720 x 200 scales by 0.5625 and shows a part 355.6 high; with focus 0.615 it starts at 442.8 -
// 177.8 = 265.
void DrawCover(gdiplus::Graphics& g, const gdiplus::Bitmap& image, int32_t w, int32_t h, double focus_y) {
  const double iw = image.GetWidth(), ih = image.GetHeight();
  if (iw == 0 || ih == 0) return;
  const double scale = std::max(h / ih, w / iw);
  const double sw = w / scale, sh = h / scale;
  const double sx = std::min(iw - sw, std::max(0.0, iw / 2 - sw / 2));
  // The focus is the height to centre on; the bounds keep the part inside the image when the focus
  // lies near an edge.
  const double sy = std::min(ih - sh, std::max(0.0, ih * focus_y - sh / 2));
  g.DrawImage(image, gdiplus::RectF{0, 0, static_cast<float>(w), static_cast<float>(h)},
              gdiplus::RectF{static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sw), static_cast<float>(sh)},
              gdiplus::WrapMode::TileFlipXY);
}

namespace {

void DrawFallback(gdiplus::Graphics& g, int32_t w, int32_t h) {
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  g.FillRectangle(gdiplus::LinearGradient{{0, 0}, {0, fh}, 0xFF2A3137, 0xFF15181C}, 0, 0, fw, fh);
  // The hexagon grid, a few filled in the right part.
  const double grid = Px(21), t = 1.7320508 * grid;
  const float pen = static_cast<float>(std::max(1, Px(1)));
  for (int32_t c = -1; c * 1.5 * grid < w + grid; ++c) {
    for (int32_t k = 0; (k - 1) * t < h + t; ++k) {
      const double cx = c * 1.5 * grid;
      // Odd columns sit half a hexagon lower. The test is "not 0" because -1 % 2 is -1 in C++, and
      // the first column is -1.
      const double cy = (k - 1) * t + ((c % 2 != 0) ? t / 2 : 0.0);
      gdiplus::GraphicsPath path;
      AddHexagon(path, static_cast<float>(cx - grid), static_cast<float>(cy - t / 2), static_cast<float>(2 * grid),
                 static_cast<float>(t));
      // A fixed pattern, so each redraw fills the same cells. At scale 1 and w = 720, column 10
      // with k = 5 gives 162, a multiple of 9, at x = 315, past 302.4; its alpha is 28 + 22 * 2 =
      // 72.
      if ((27 + 7 * c + 13 * k) % 9 == 0 && cx > 0.42 * w) {
        const uint32_t alpha = 28 + 22 * static_cast<uint32_t>((37 + 5 * c + 3 * k) % 4);
        g.FillPath((alpha << 24) | 0xBFF52E, path);
      }
      g.DrawPath(0x14FFFFFF, pen, path);
    }
  }
  // The left shade.
  const int32_t r = static_cast<int32_t>(0.56 * w);
  g.FillRectangle(gdiplus::LinearGradient{{0, 0}, {static_cast<float>(r), 0}, 0xFF1F2429, 0x001F2429}, 0, 0,
                  static_cast<float>(r - 1), fh);
  // Three slanted stripes.
  const double a0 = 0.845 * w;
  const struct {
    double a;
    int32_t b;
    uint32_t alpha;
  } stripes[3] = {{a0, Px(58), 255}, {a0 + Px(72), Px(16), 150}, {a0 - Px(26), Px(7), 110}};
  for (const auto& s : stripes) {
    // The lower edge is moved left by 0.62 of the height, 124 for a height of 200, so all stripes
    // run parallel.
    const double slant = 0.62 * h;
    const gdiplus::PointF points[4] = {{static_cast<float>(s.a), 0},
                                       {static_cast<float>(s.a + s.b), 0},
                                       {static_cast<float>(s.a + s.b - slant), fh},
                                       {static_cast<float>(s.a - slant), fh}};
    g.FillPolygon((s.alpha << 24) | 0xBFF52E, points, 4);
  }
}

}  // namespace

// Picks the background in order of preference: user picture, movie still, drawn pattern. The strip
// and text go on top, and the result replaces the banner bitmap the window paints from.
void ComposeBanner() {
  const int32_t w = Px(720), h = Px(app.banner), strip = Px(40);
  gdiplus::Bitmap banner(w, h);
  {
    gdiplus::Graphics g(&banner);
    g.SetSmoothingMode(gdiplus::SmoothingMode::AntiAlias);
    bool movie_art = false;
    if (app.user_picture) {
      DrawCover(g, *app.user_picture, w, h, 0.5);
    } else if (!app.still1.empty()) {
      const gdiplus::Bitmap picture(app.still1_width, app.still1_height, app.still1_width * 4,
                                    gdiplus::PixelFormat::Format32bppRGB, app.still1.data());
      DrawCover(g, picture, w, h, 0.615);
      movie_art = true;
    } else {
      DrawFallback(g, w, h);
    }
    g.FillRectangle(0xE816191D, 0, static_cast<float>(h - strip), static_cast<float>(w), static_cast<float>(strip));
    gdiplus::StringFormat format = gdiplus::StringFormat::GenericTypographic();
    format.SetFormatFlags(format.GetFormatFlags() | gdiplus::StringFormatFlagsNoWrap);
    // The logo is laid only over the movie still. Without a logo the title is written as text,
    // unless the user's own picture is shown.
    if (movie_art && !app.still2.empty() && app.still2_width > 0) {
      const gdiplus::Bitmap logo(app.still2_width, app.still2_height, app.still2_width * 4,
                                 gdiplus::PixelFormat::Format32bppARGB, app.still2.data());
      const int32_t lw = Px(330);
      const int32_t lh = static_cast<int32_t>(static_cast<int64_t>(app.still2_height) * lw / app.still2_width);
      // Moves the logo left so that its source column 22 lands on the text margin: 22 * 330 / 872
      // is 8, and 24 - 8 = 16 at scale 1.
      const int32_t x = Px(24) - 22 * lw / app.still2_width;
      const int32_t y = (h - strip) - lh - Px(6);
      // A banner too low for the logo goes without it instead of cutting off its top.
      if (y >= 0)
        g.DrawImage(logo, gdiplus::RectF{static_cast<float>(x), static_cast<float>(y), static_cast<float>(lw),
                                         static_cast<float>(lh)});
    } else if (!app.user_picture) {
      const int32_t y = (h - strip) - Px(30) - Px(22);
      if (y >= Px(4)) {
        const gdiplus::Font title(app.display_face, static_cast<float>(Px(30)), gdiplus::FontStyleBold);
        g.DrawString(u"Velkaro", title, gdiplus::PointF{static_cast<float>(Px(24)), static_cast<float>(y)}, format,
                     0xFFFFFFFF);
      }
    }
    const gdiplus::Font note(app.display_face, static_cast<float>(Px(13)), gdiplus::FontStyleRegular);
    const gdiplus::RectF size = g.MeasureString(u"Unofficial PC build", note, gdiplus::PointF{}, format);
    g.DrawString(u"Unofficial PC build", note,
                 gdiplus::PointF{static_cast<float>(w - Px(24)) - size.Width, (h - strip) + (strip - size.Height) / 2},
                 format, 0xFF9AA3A9);
  }
  // Over opaque black into a GDI bitmap, swapped in whole.
  if (!app.banner_dc) app.banner_dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(app.banner_dc, w, h);
  // On failure the banner composed earlier stays in place.
  if (!app.banner_dc || !bitmap) return;
  HDC scratch = CreateCompatibleDC(nullptr);
  SelectObject(scratch, bitmap);
  {
    gdiplus::Graphics g(scratch);
    g.Clear(0xFF000000);
    g.DrawImage(banner, 0, 0);
  }
  // A bitmap can be selected into only one device context at a time, so the scratch one goes
  // before the banner's takes it.
  DeleteDC(scratch);
  // The new bitmap is selected first, which releases the old one; GDI does not delete a bitmap
  // that is still selected.
  SelectObject(app.banner_dc, bitmap);
  if (app.banner_bitmap) DeleteObject(app.banner_bitmap);
  app.banner_bitmap = bitmap;
  if (app.main) RedrawWindow(app.main, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

}  // namespace launcher
