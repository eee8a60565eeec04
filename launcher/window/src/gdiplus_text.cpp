// GDI+-like text over pango: fonts in pixel units, string formats (wrapping,
// alignment, whole lines only, trimming at a word with an ellipsis),
// measuring and clipping.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "internal.h"

namespace gdiplus {

using win::detail::SetArgb;

namespace {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8(std::u16string_view text) {
  std::string out;
  // One byte per unit is just a starting size; text outside ASCII needs more and the string grows.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // A valid pair is joined and the second unit skipped: D83D DE00 gives 0x10000 + 0xF400 +
      // 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Already in UTF-8, so it can be appended straight to what Utf8 returns.
constexpr const char kEllipsis[] = "\xE2\x80\xA6";

// Pango counts in 1/1024 pixel, so 10.5 pixels become 10752 units.
int PangoUnits(float pixels) { return static_cast<int>(std::lround(static_cast<double>(pixels) * PANGO_SCALE)); }

// The logical width of one line of text in pixels (fractional).
double LineWidth(cairo_t* cr, const Font& font, const std::string& text) {
  // Sets no wrap width of its own; if the text holds line breaks, the result is the width of the
  // widest line.
  PangoLayout* layout = win::detail::NewTextLayout(cr, font.description());
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return static_cast<double>(logical.width) / PANGO_SCALE;
}

// The longest start of `line` that, with an ellipsis after it, fits in
// `width`: cut after a whole word (spaces before the cut dropped); when not
// even the first word fits, after whole characters.
std::string TrimToWord(cairo_t* cr, const Font& font, const std::string& line, double width) {
  // Each candidate is measured with the ellipsis attached, so the result has room for it. Every
  // call builds a new layout, which is why the loops stop at the first miss.
  auto fits = [&](size_t n) { return LineWidth(cr, font, line.substr(0, n) + kEllipsis) <= width; };
  // Word ends: positions before a space that follows a non-space.
  size_t best = std::string::npos;
  for (size_t i = 1; i <= line.size(); ++i) {
    const bool end = i == line.size() || line[i] == ' ';
    // In "one  two" the cuts tried are 3 and 8; position 4 is passed over because a space stands
    // before it.
    if (!end || line[i - 1] == ' ') continue;
    if (!fits(i)) break;
    best = i;
  }
  if (best != std::string::npos) return line.substr(0, best) + kEllipsis;
  // Whole characters (UTF-8 sequences kept whole).
  size_t n = 0;
  for (size_t i = 1; i <= line.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character, and a cut before one would leave broken
    // UTF-8.
    if (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
    if (!fits(i)) break;
    n = i;
  }
  // If not even one character fits, n is still 0 and the ellipsis stands alone, even when it is
  // wider than the box.
  return line.substr(0, n) + kEllipsis;
}

// The text laid out for the format in a box of the width and height (0: no
// limit); null when no line is to be shown.
PangoLayout* Lay(cairo_t* cr, const std::string& text, const Font& font, float width, float height,
                 const StringFormat& format) {
  // The caller owns the returned layout and must unref it. The width set below survives the later
  // pango_layout_set_text calls, so shortened text is wrapped again in the same box.
  PangoLayout* layout = win::detail::NewTextLayout(cr, font.description());
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  const bool wrap = !(format.GetFormatFlags() & StringFormatFlagsNoWrap) && width > 0;
  if (wrap) {
    pango_layout_set_width(layout, PangoUnits(width));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, format.GetAlignment() == StringAlignment::Center ? PANGO_ALIGN_CENTER
                                       : format.GetAlignment() == StringAlignment::Far  ? PANGO_ALIGN_RIGHT
                                                                                        : PANGO_ALIGN_LEFT);
  }
  // Counted after the width is set, because wrapping decides how many lines there are.
  const int lines = pango_layout_get_line_count(layout);
  // The lines that fit the height whole.
  int shown = lines;
  // Without the line limit flag every line is kept, and cutting off the overflow is left to the
  // clip in DrawString.
  if (height > 0 && (format.GetFormatFlags() & StringFormatFlagsLineLimit)) {
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    shown = 0;
    do {
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(it, nullptr, &logical);
      // A line counts when its bottom edge is inside the height: with lines of 20 pixels in a box
      // of 50 the bottoms are 20, 40 and 60, so two are shown.
      if (logical.y + logical.height > PangoUnits(height)) break;
      ++shown;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    // Leaving here also guarantees that shown - 1 below is a real line index.
    if (shown == 0) {
      g_object_unref(layout);
      return nullptr;
    }
  }
  const bool too_wide = !wrap && width > 0 && LineWidth(cr, font, text) > width;
  if (format.GetTrimming() == StringTrimming::EllipsisWord && (shown < lines || too_wide)) {
    // The lines before the last shown one stay; the last shown one is cut.
    PangoLayoutLine* last = pango_layout_get_line_readonly(layout, shown - 1);
    const auto start = static_cast<size_t>(last->start_index);
    // Takes the rest of the paragraph, not just the wrapped line, so TrimToWord can fill the line
    // up to the width before it cuts. start_index is a byte offset, which matches the UTF-8
    // string.
    const size_t end = text.find('\n', start);
    const std::string rest = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string cut = text.substr(0, start) + TrimToWord(cr, font, rest, width);
    pango_layout_set_text(layout, cut.data(), static_cast<int>(cut.size()));
  } else if (shown < lines) {
    // The text is cut where the first hidden line begins. Line breaks left at the end are dropped,
    // as they would add an empty line to the layout and to its measured height.
    PangoLayoutLine* next = pango_layout_get_line_readonly(layout, shown);
    std::string kept = text.substr(0, static_cast<size_t>(next->start_index));
    while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r')) kept.pop_back();
    pango_layout_set_text(layout, kept.data(), static_cast<int>(kept.size()));
  }
  return layout;
}

}  // namespace

Font::Font(std::string_view family, float pixels, int style)
    : pixels_(pixels), description_(pango_font_description_new()) {
  // The view need not end in a zero, hence the temporary string; it lives until the call returns,
  // and pango keeps its own copy.
  pango_font_description_set_family(description_, family.empty() ? "Sans" : std::string(family).c_str());
  // An absolute size is in device units, so the screen resolution does not scale it as it would a
  // point size.
  pango_font_description_set_absolute_size(description_, static_cast<double>(pixels) * PANGO_SCALE);
  pango_font_description_set_weight(description_, (style & FontStyleBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
}

Font::~Font() { pango_font_description_free(description_); }

StringFormat StringFormat::GenericTypographic() {
  StringFormat f;
  f.flags_ = StringFormatFlagsLineLimit | StringFormatFlagsNoClip;
  return f;
}

void Graphics::SetClip(const RectF& rect) {
  // Cairo can only shrink a clip. Restoring the earlier state first makes the new rectangle
  // replace the last one, and keeps at most one save outstanding.
  ResetClip();
  cairo_save(cr_);
  // On whole pixels from the corner, as rectangles are filled.
  cairo_new_path(cr_);
  cairo_rectangle(cr_, rect.X - 0.5, rect.Y - 0.5, rect.Width, rect.Height);
  cairo_clip(cr_);
  clipped_ = true;
}

void Graphics::ResetClip() {
  // A cairo_restore without its save would put the context into an error state. The restore also
  // undoes other cairo state, such as the colour, set since SetClip.
  if (!clipped_) return;
  cairo_restore(cr_);
  clipped_ = false;
}

void Graphics::DrawString(std::u16string_view text, const Font& font, const RectF& box, const StringFormat& format,
                          ARGB colour) {
  const std::string utf8 = Utf8(text);
  PangoLayout* layout = Lay(cr_, utf8, font, box.Width, box.Height, format);
  if (!layout) return;
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  const double w = static_cast<double>(logical.width) / PANGO_SCALE, h = static_cast<double>(logical.height) / PANGO_SCALE;
  // Pango reports -1 when no width was set, so this tells whether Lay chose to wrap.
  const bool wrapped = pango_layout_get_width(layout) >= 0;
  // Where the layout's box starts: pango aligns wrapped lines itself.
  double x = box.X, y = box.Y;
  // A text of 40 in a box of 100 moves right by 30 for Center and 60 for Far; one wider than the
  // box gets a negative shift and sticks out on the left.
  if (!wrapped && box.Width > 0) {
    if (format.GetAlignment() == StringAlignment::Center) x += (box.Width - w) / 2;
    if (format.GetAlignment() == StringAlignment::Far) x += box.Width - w;
  }
  if (box.Height > 0) {
    if (format.GetLineAlignment() == StringAlignment::Center) y += (box.Height - h) / 2;
    if (format.GetLineAlignment() == StringAlignment::Far) y += box.Height - h;
  }
  // Keeps the clip and colour of this call from leaking out. The clip below is intersected with
  // one set by SetClip.
  cairo_save(cr_);
  if (!(format.GetFormatFlags() & StringFormatFlagsNoClip) && box.Width > 0 && box.Height > 0) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, box.X - 0.5, box.Y - 0.5, box.Width, box.Height);
    cairo_clip(cr_);
  }
  SetArgb(cr_, colour);
  cairo_new_path(cr_);
  // For wrapped text logical.x holds the offset of pango's own alignment and must stay; otherwise
  // it is taken out so that the text starts at x.
  cairo_move_to(cr_, x - 0.5 - (wrapped ? 0.0 : static_cast<double>(logical.x) / PANGO_SCALE), y - 0.5);
  pango_cairo_show_layout(cr_, layout);
  cairo_restore(cr_);
  g_object_unref(layout);
}

void Graphics::DrawString(std::u16string_view text, const Font& font, const PointF& origin,
                          const StringFormat& format, ARGB colour) {
  // The measured box already has its corner moved for the alignment. The second call therefore
  // uses Near and a zero size, which turns off wrapping, the line limit and trimming in Lay.
  const RectF box = MeasureString(text, font, origin, format);
  StringFormat near = format;
  near.SetAlignment(StringAlignment::Near);
  near.SetLineAlignment(StringAlignment::Near);
  near.SetFormatFlags(format.GetFormatFlags() | StringFormatFlagsNoClip);
  DrawString(text, font, RectF{box.X, box.Y, 0, 0}, near, colour);
}

RectF Graphics::MeasureString(std::u16string_view text, const Font& font, const PointF& origin,
                              const StringFormat& format) const {
  // With a height of 0 Lay does not reach its null return, so the result is used unchecked.
  PangoLayout* layout = Lay(cr_, Utf8(text), font, 0, 0, format);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  const float w = static_cast<float>(logical.width) / PANGO_SCALE, h = static_cast<float>(logical.height) / PANGO_SCALE;
  RectF r{origin.X, origin.Y, w, h};
  // The origin is an anchor: a text 40 wide, centred on X = 100, gets a box starting at 80.
  if (format.GetAlignment() == StringAlignment::Center) r.X -= w / 2;
  if (format.GetAlignment() == StringAlignment::Far) r.X -= w;
  if (format.GetLineAlignment() == StringAlignment::Center) r.Y -= h / 2;
  if (format.GetLineAlignment() == StringAlignment::Far) r.Y -= h;
  return r;
}

}  // namespace gdiplus
