// The achievements page: the list the game program exports (list.txt in the
// user data folder's achievements folder), read again only when the file's
// last-write time changes, in one owner-drawn scrolling list window.
#include <sys/stat.h>

#include <ctime>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "launcher.h"

namespace launcher {

// State shared by loading, scrolling and painting. ReloadAchievements replaces the items,
// RefreshAchievements derives the content height from them, and painting and scrolling rely on
// both agreeing.
AchievementsState ach;

using gdiplus::ARGB;

namespace {

// Heights at 96 DPI.
constexpr int32_t kHeader = 50;
constexpr int32_t kSectionHeading = 40;
// Row pitch, not card height: PaintList draws a 56 high card 3 below the row's top, which leaves 3
// under it.
constexpr int32_t kRow = 62;

// ARGB colours of the list.
constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kAccentArgb = 0xFFBFF52E;
constexpr ARGB kUnlockedCard = 0xFFF0F8DC;
constexpr ARGB kLockedCard = 0xFFF1F3EE;
constexpr ARGB kPlaceholder = 0xFFD5DACE;
constexpr ARGB kText = 0xFF1E2326;
constexpr ARGB kGrey = 0xFF5F686E;
constexpr ARGB kGreen = 0xFF4E8A00;
constexpr ARGB kLightGrey = 0xFF9AA3A9;

const std::u16string kSecretLine = u"Keep playing to find out what this one is.";
const std::u16string kEmptyText =
    u"Your achievements appear here once you have started the game.\n\nVelkaro has 36 of them. While playing, F7 "
    u"shows the list, and so does Y\nafter Esc (or after holding Back + Start on a controller).";

// A decimal number as the C library reads one (leading blanks and a sign,
// up to the first other character, 0 without digits), kept in 32 bits.
int32_t ReadInt32(const std::string& field) {
  // Out-of-range values saturate instead of wrapping: "3000000000" becomes 2147483647.
  long long value = std::strtoll(field.c_str(), nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// Text without digits gives 0, which the page treats as locked. A value too large for 64 bits
// becomes the maximum, which UnlockText shows without a date.
uint64_t ReadUint64(const std::string& field) { return std::strtoull(field.c_str(), nullptr, 10); }

// list.txt's last-write time in nanoseconds; false when its attributes
// cannot be read.
bool ListTime(const std::string& path, int64_t* time) {
  // The nanosecond part is kept so that two writes within one second can still be told apart where
  // the file system records it.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  *time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

// The icon of a number, loaded once: icons/<n>.png of 1 byte to 4 MiB,
// read whole and decoded from memory; null when any step fails.
const gdiplus::Bitmap* Icon(int32_t image) {
  auto found = ach.icons.find(image);
  if (found != ach.icons.end()) return found->second.get();
  // The empty entry is inserted before anything can fail, so a missing or broken icon is
  // remembered as null and not looked up again at every paint.
  std::unique_ptr<gdiplus::Bitmap>& slot = ach.icons[image];
  const std::string path = AchievementFolder() + "icons/" + std::to_string(image) + ".png";
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  struct stat st;
  std::vector<uint8_t> bytes;
  // The size is checked before the buffer is allocated, which bounds the memory one icon file can
  // claim.
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 1 && st.st_size <= 4194304) {
    bytes.resize(static_cast<size_t>(st.st_size));
    // A short read empties the buffer, so it leaves through the same null return as a rejected
    // size, after the file is closed.
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
  }
  std::fclose(f);
  if (bytes.empty()) return nullptr;
  std::unique_ptr<gdiplus::Bitmap> picture(gdiplus::Bitmap::FromPngBytes(bytes.data(), bytes.size()));
  if (picture && picture->GetWidth() != 0) slot = std::move(picture);
  return slot.get();
}

// Height of the scrolling part only, as the header stays put. A window shorter than the header
// gives 0, not a negative page size.
int32_t ViewHeight(HWND list) {
  RECT c;
  GetClientRect(list, &c);
  return std::max(0, (c.bottom - c.top) - Px(kHeader));
}

int32_t ClientHeight(HWND list) {
  RECT c;
  GetClientRect(list, &c);
  return c.bottom - c.top;
}

// A printf-formatted text as UTF-16.
template <typename... Args>
std::u16string Printed(const char* format, Args... args) {
  // Output past 159 bytes is cut off, so a longer format needs a larger buffer.
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  return Widen(text);
}

// The fonts, colours and formats of one paint.
struct PageInk {
  // Built anew for each paint, so the font sizes follow whatever scale Px applies at that moment.
  PageInk()
      : family(FontFamilyExists("Segoe UI") ? "Segoe UI" : ""),
        heading(family, static_cast<float>(Px(15)), gdiplus::FontStyleBold),
        strong(family, static_cast<float>(Px(14)), gdiplus::FontStyleBold),
        small(family, static_cast<float>(Px(12)), gdiplus::FontStyleRegular),
        placeholder(family, static_cast<float>(Px(20)), gdiplus::FontStyleBold),
        single(gdiplus::StringFormat::GenericTypographic()),
        right(gdiplus::StringFormat::GenericTypographic()),
        wrapping(gdiplus::StringFormat::GenericTypographic()),
        centred(gdiplus::StringFormat::GenericTypographic()) {
    single.SetFormatFlags(single.GetFormatFlags() | gdiplus::StringFormatFlagsNoWrap);
    right.SetFormatFlags(right.GetFormatFlags() | gdiplus::StringFormatFlagsNoWrap);
    right.SetAlignment(gdiplus::StringAlignment::Far);
    wrapping.SetTrimming(gdiplus::StringTrimming::EllipsisWord);
    wrapping.SetFormatFlags(wrapping.GetFormatFlags() | gdiplus::StringFormatFlagsLineLimit);
    // The placeholder letters and the empty-state text, centred both ways.
    centred.SetAlignment(gdiplus::StringAlignment::Center);
    centred.SetLineAlignment(gdiplus::StringAlignment::Center);
  }
  // Has to stay declared ahead of the fonts: members are initialised in declaration order, and
  // each font is built from this name.
  std::string family;
  gdiplus::Font heading, strong, small, placeholder;
  gdiplus::StringFormat single, right, wrapping, centred;
};

// Goes through the items twice, first for the totals and then for the rows, because the section
// heading shows a count that is known only at the end. The header is painted last, over the area
// the rows were clipped from.
void PaintList(gdiplus::Graphics& g, int32_t w, int32_t h) {
  PageInk ink;
  const int32_t header = Px(kHeader);
  int32_t count = 0, unlocked = 0, online = 0;
  int64_t points = 0, unlocked_points = 0;
  for (const Achievement& a : ach.items) {
    // Online-only items stay out of the counts and points, so the bar can fill completely without
    // them.
    if (a.online_only) {
      ++online;
      continue;
    }
    ++count;
    points += a.gamerscore;
    if (a.unlock_time != 0) {
      ++unlocked;
      unlocked_points += a.gamerscore;
    }
  }
  auto f = [](int32_t v) { return static_cast<float>(v); };
  g.SetClip(gdiplus::RectF{0, f(header), f(w), f(h - header)});
  // Rows are laid out from the header's lower edge and shifted up by the scroll position.
  int32_t y = header - ach.scroll;
  bool heading_done = false;
  const int32_t row = Px(kRow);
  for (const Achievement& a : ach.items) {
    // One heading precedes the first online-only item. This relies on ParseAchievementList placing
    // those items last, and the height added here must match what RefreshAchievements adds.
    if (a.online_only && !heading_done) {
      heading_done = true;
      if (header < y + Px(kSectionHeading) && y < h)
        g.DrawString(Printed("Need online play, which this version does not have (%d)", online), ink.strong,
                     gdiplus::PointF{0, f(y + Px(16))}, ink.single, kGrey);
      y += Px(kSectionHeading);
    }
    // Draws only rows that reach into the visible part. At scale 1 and scroll 62 the first row
    // spans -12 to 50, ends exactly at the header and is skipped, so its icon is not loaded.
    if (header < y + row && y < h) {
      const bool is_unlocked = a.unlock_time != 0;
      const int32_t card_top = y + Px(3), card_height = Px(56);
      g.FillRectangle(is_unlocked ? kUnlockedCard : kLockedCard, 0, f(card_top), f(w - Px(6)), f(card_height));
      if (is_unlocked) g.FillRectangle(kAccentArgb, 0, f(card_top), f(Px(4)), f(card_height));
      // The icon square, centred in the card: the icon (grey and faded
      // while locked), else the placeholder with "?" or "G".
      const int32_t icon = Px(44), icon_x = Px(14), icon_y = card_top + (card_height - icon) / 2;
      // A secret stays hidden until it is unlocked: its icon, name and description are all
      // replaced.
      const bool hidden = a.secret && !is_unlocked;
      const gdiplus::Bitmap* picture = hidden ? nullptr : Icon(a.image);
      const gdiplus::RectF square{f(icon_x), f(icon_y), f(icon), f(icon)};
      if (picture) {
        if (is_unlocked) {
          g.DrawImage(*picture, square);
        } else {
          // The faded copy lives for this draw only; the cached icon keeps its colours for when
          // the item is unlocked.
          std::unique_ptr<gdiplus::Bitmap> faded(picture->GreyFaded());
          g.DrawImage(*faded, square);
        }
      } else {
        g.FillRectangle(kPlaceholder, square.X, square.Y, square.Width, square.Height);
        g.DrawString(hidden ? u"?" : u"G", ink.placeholder, square, ink.centred, kGrey);
      }
      // The right column: points, then the unlock date or "Online only".
      const float right_x = f(w - Px(6) - Px(14));
      g.DrawString(Printed("%d G", a.gamerscore), ink.strong, gdiplus::PointF{right_x, f(card_top + Px(9))},
                   ink.right, is_unlocked ? kGreen : kGrey);
      const gdiplus::PointF below{right_x, f(card_top + Px(31))};
      if (is_unlocked)
        g.DrawString(Widen(UnlockText(a.unlock_time)), ink.small, below, ink.right, kGreen);
      else if (a.online_only)
        g.DrawString(u"Online only", ink.small, below, ink.right, kLightGrey);
      // The text column: title and line, wrapped and cut at a word.
      const int32_t text_x = Px(14) + Px(44) + Px(14);
      // What remains between the icon and the right column, never negative. At scale 1 and a width
      // of 640: 640 - 20 - 118 - 72 = 430.
      const float text_w = f(std::max(0, (w - Px(6) - Px(14)) - Px(118) - text_x));
      g.DrawString(hidden ? std::u16string(u"Secret achievement") : a.name, ink.strong,
                   gdiplus::RectF{f(text_x), f(card_top + Px(6)), text_w, f(Px(20))}, ink.wrapping, kText);
      // The secret line wins over everything; a locked item prefers its how-to text when it has
      // one, and an unlocked item shows its description.
      const std::u16string& line = hidden                                ? kSecretLine
                                   : (!is_unlocked && !a.how_to.empty()) ? a.how_to
                                                                         : a.description;
      g.DrawString(line, ink.small, gdiplus::RectF{f(text_x), f(card_top + Px(25)), text_w, f(Px(30))}, ink.wrapping,
                   kGrey);
    }
    // Advances for skipped rows too, or the rows below would move up.
    y += row;
  }
  g.ResetClip();
  g.FillRectangle(kWhite, 0, 0, f(w), f(header));
  const std::u16string earned = Printed("%d of %d earned", unlocked, count);
  g.DrawString(earned, ink.heading, gdiplus::PointF{0, f(Px(4))}, ink.single, kText);
  // The points text follows the earned text, whose width depends on its digits and font, so it is
  // measured first.
  const gdiplus::RectF measured = g.MeasureString(earned, ink.heading, gdiplus::PointF{0, f(Px(4))}, ink.single);
  g.DrawString(Printed("%lld G of %lld G", static_cast<long long>(unlocked_points), static_cast<long long>(points)), ink.small,
               gdiplus::PointF{measured.Width + f(Px(16)), f(Px(7))}, ink.single, kGrey);
  const float bar_y = f(Px(31)), bar_h = f(Px(6));
  g.FillRectangle(kPlaceholder, 0, bar_y, f(w - Px(6)), bar_h);
  // The count test also keeps the division below from dividing by zero. The product is formed in
  // 64 bits and rounded down: 9 of 36 at a bar width of 634 gives 158.
  if (count > 0 && unlocked > 0)
    g.FillRectangle(kAccentArgb, 0, bar_y, f(static_cast<int32_t>(static_cast<int64_t>(unlocked) * (w - Px(6)) / count)),
                    bar_h);
}

void PaintAchievements(HWND list, HDC dc) {
  RECT c;
  GetClientRect(list, &c);
  const int32_t w = c.right - c.left, h = c.bottom - c.top;
  if (w <= 0 || h <= 0) return;
  // The page is composed off screen and copied in one step, so the window never shows a
  // half-painted list.
  gdiplus::Bitmap off(w, h);
  {
    // The inner scope ends this drawing object before the bitmap is used as a source.
    gdiplus::Graphics g(&off);
    g.SetSmoothingMode(gdiplus::SmoothingMode::AntiAlias);
    g.Clear(kWhite);
    // A list that was never loaded and one that loaded without items show the same text.
    if (ach.loaded && !ach.items.empty()) {
      PaintList(g, w, h);
    } else {
      PageInk ink;
      g.DrawString(kEmptyText, ink.small, gdiplus::RectF{0, 0, static_cast<float>(w), static_cast<float>(h)},
                   ink.centred, kGrey);
    }
  }
  gdiplus::Graphics out(dc);
  out.DrawImage(off, 0, 0);
}

void ScrollBy(HWND list, int32_t delta) { ScrollAchievements(list, ach.scroll + delta); }

}  // namespace

std::string UnlockText(uint64_t unlock_time) {
  // A Windows file time (100 ns units since 1601) as a local date; 0 and 1
  // carry no date, nor does a time past the signed 64-bit range.
  if (unlock_time < 2 || unlock_time > static_cast<uint64_t>(INT64_MAX)) return "Unlocked";
  // Whole seconds first, then the 11644473600 seconds between 1601 and 1970 come off:
  // 116444736000000000 becomes 0, the start of 1970 in UTC.
  const time_t seconds = static_cast<time_t>(unlock_time / 10000000) - 11644473600LL;
  struct tm local;
  if (!localtime_r(&seconds, &local)) return "Unlocked";
  char text[64];
  std::snprintf(text, sizeof text, "Unlocked %04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return text;
}

std::string AchievementFolder() {
  std::string root = UserDataRoot();
  // An empty result means there is no user data folder. Otherwise the path ends in a slash and
  // file names are appended directly.
  if (root.empty()) return {};
  return root + "/achievements/";
}

// Empty text is a valid empty list; a wrong first line is a failure. The output is cleared in both
// cases, so a caller that wants to keep its old items must pass a separate vector.
bool ParseAchievementList(std::string_view text, std::vector<Achievement>* items) {
  items->clear();
  if (text.empty()) return true;
  std::vector<std::string> lines = SplitOn(text, '\n');
  for (std::string& line : lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  // Only the first 16 characters are compared, so the header line may carry more text after them.
  if (lines[0].compare(0, 16, "VK8-ACHIEVEMENTS") != 0) return false;
  std::vector<Achievement> online;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = SplitOn(line, '\t');
    // Lines with fewer than nine fields are dropped without failing the whole list; extra fields
    // are ignored.
    if (f.size() < 9) continue;
    Achievement a;
    a.id = ReadInt32(f[0]);
    a.gamerscore = ReadInt32(f[1]);
    a.online_only = f[2] == "1";
    a.secret = f[3] == "1";
    a.unlock_time = ReadUint64(f[4]);
    a.image = ReadInt32(f[5]);
    a.name = Widen(f[6]);
    a.description = Widen(f[7]);
    a.how_to = Widen(f[8]);
    // Stable: online-only ones after the others, each group in file order.
    (a.online_only ? online : *items).push_back(std::move(a));
  }
  for (Achievement& a : online) items->push_back(std::move(a));
  return true;
}

// Returns whether the displayed list changed, not whether loading worked. A failed read or parse
// keeps the old items and the old time, so the next call tries again.
bool ReloadAchievements() {
  const std::string folder = AchievementFolder();
  const std::string path = folder + "list.txt";
  int64_t time = 0;
  if (folder.empty() || !ListTime(path, &time)) {
    // A list that disappears is reported as a change once; later calls find nothing loaded and
    // return false.
    if (!ach.loaded) return false;
    ach.items.clear();
    ach.loaded = false;
    return true;
  }
  if (ach.loaded && time == ach.list_time) return false;
  std::string text;
  if (!ReadFileUtf8(path, text)) return false;
  std::vector<Achievement> items;
  if (!ParseAchievementList(text, &items)) return false;
  ach.items = std::move(items);
  ach.loaded = true;
  // This time was taken before the contents were read. If the file is rewritten in between, the
  // stored time is the older one and the next call reads it again.
  ach.list_time = time;
  return true;
}

// Recomputes the height and scroll range even when the list is unchanged, since the window's size
// and the scale also enter into them.
void RefreshAchievements() {
  HWND list = Ctl(kAchievementList);
  if (!list) return;
  const bool changed = ReloadAchievements();
  const int32_t view = ViewHeight(list);
  int32_t content = 0;
  bool heading = false;
  for (const Achievement& a : ach.items) {
    if (a.online_only && !heading) {
      heading = true;
      content += Px(kSectionHeading);
    }
    content += Px(kRow);
  }
  ach.content_height = content;
  // The outer maximum matters when the content is shorter than the view: 200 high content in a
  // view of 282 gives -82, which becomes 0.
  ach.scroll = std::max(0, std::min(ach.scroll, content - view));
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  si.nMin = 0;
  // Scroll ranges include their end, and the bar stops at nMax - nPage + 1. Content of 2232 and a
  // view of 282 give 2231 - 282 + 1 = 1950, the same limit ScrollAchievements applies.
  si.nMax = std::max(0, content - 1);
  si.nPage = static_cast<UINT>(view);
  si.nPos = ach.scroll;
  SetScrollInfo(list, SB_VERT, &si, true);
  if (changed) InvalidateRect(list, nullptr, false);
}

// All scrolling ends here, so callers may pass any position and have it clamped. An unchanged
// position returns before the repaint.
void ScrollAchievements(HWND list, int32_t position) {
  const int32_t limit = std::max(0, ach.content_height - ViewHeight(list));
  position = std::clamp(position, 0, limit);
  if (position == ach.scroll) return;
  ach.scroll = position;
  SCROLLINFO si;
  // Only the position is sent; the range and page set by RefreshAchievements remain in force.
  si.fMask = SIF_POS;
  si.nPos = position;
  SetScrollInfo(list, SB_VERT, &si, true);
  InvalidateRect(list, nullptr, false);
}

LRESULT AchievementsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const int32_t row = Px(kRow);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintAchievements(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // Claims the background as erased, because WM_PAINT covers the whole client area and an erase
    // beforehand would flicker.
    case WM_ERASEBKGND: return 1;
    // Without this a dialog would use the arrow keys to move between its controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_KEYDOWN: {
      // A page keeps one row in view for orientation and never falls below one row: 332 - 50 - 62
      // = 220 at scale 1.
      const int32_t page = std::max(row, ClientHeight(hwnd) - Px(kHeader) - row);
      switch (static_cast<int>(wParam)) {
        case VK_PRIOR: ScrollBy(hwnd, -page); return 0;
        case VK_NEXT: ScrollBy(hwnd, page); return 0;
        case VK_HOME: ScrollAchievements(hwnd, 0); return 0;
        // The content height lies beyond the last valid position and relies on the clamp to land
        // on it.
        case VK_END: ScrollAchievements(hwnd, ach.content_height); return 0;
        case VK_UP: ScrollBy(hwnd, -row); return 0;
        case VK_DOWN: ScrollBy(hwnd, row); return 0;
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
      }
    }
    case WM_VSCROLL: {
      SCROLLINFO si;
      // Fetches the full track position; the message itself carries only 16 bits of it, too few
      // for a long list.
      si.fMask = SIF_ALL;
      GetScrollInfo(hwnd, SB_VERT, &si);
      switch (LOWORD(wParam)) {
        case SB_LINEUP: ScrollBy(hwnd, -row); break;
        case SB_LINEDOWN: ScrollBy(hwnd, row); break;
        case SB_PAGEUP: ScrollBy(hwnd, -static_cast<int32_t>(si.nPage)); break;
        case SB_PAGEDOWN: ScrollBy(hwnd, static_cast<int32_t>(si.nPage)); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: ScrollAchievements(hwnd, si.nTrackPos); break;
        case SB_TOP: ScrollAchievements(hwnd, 0); break;
        case SB_BOTTOM: ScrollAchievements(hwnd, ach.content_height); break;
        default: break;
      }
      return 0;
    }
    // Multiplying before dividing keeps partial notches from fine wheels: a delta of 30 with a row
    // of 62 scrolls by -15.
    case WM_MOUSEWHEEL:
      // One notch down (-120) moves one row down.
      ScrollBy(hwnd, row * GET_WHEEL_DELTA_WPARAM(wParam) / -120);
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void BuildAchievementsPage(HWND page) {
  // WS_VSCROLL supplies the bar that RefreshAchievements sizes, and WS_TABSTOP lets the keyboard
  // reach the list.
  Add(page, "VK8Achievements", "", WS_CLIPSIBLINGS | WS_VSCROLL | WS_TABSTOP, 24, 10, 672, 332, kAchievementList);
}

}  // namespace launcher
