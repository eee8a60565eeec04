// GDI-like drawing over cairo; text through pango.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "internal.h"

namespace win {

// Keeps GDI-style handles as plain pointers to C++ objects and turns drawing calls on them into
// cairo and pango calls. Created objects and DCs are entered in two global sets, and the public
// functions look a handle up there before using it, so a deleted or foreign pointer makes the call
// fail. A DC carries the cairo context, the origin and the text state that the text and fill calls
// read. The second half offers GDI+-style bitmaps, paths and a Graphics class, which draws either
// on its own bitmap or through the context of a DC.
struct GdiObject {
  enum Kind { kBrush, kFont, kBitmap } kind;
  explicit GdiObject(Kind k) : kind(k) {}
  virtual ~GdiObject() = default;
};

struct Brush : GdiObject {
  COLORREF colour;
  explicit Brush(COLORREF c) : GdiObject(kBrush), colour(c) {}
};

// Keeps the LOGFONT as given, so that GetFontLogFont can return it, beside the pango description
// that drawing uses. The description belongs to this object.
struct Font : GdiObject {
  LOGFONT lf;
  PangoFontDescription* desc;
  explicit Font(const LOGFONT& l) : GdiObject(kFont), lf(l) {
    desc = pango_font_description_new();
    pango_font_description_set_family(desc, lf.lfFaceName.empty() ? "DejaVu Sans" : lf.lfFaceName.c_str());
    // A negative height is the em height in pixels; a positive one the
    // cell height, of which the em is about 80 percent.
    double px = lf.lfHeight < 0 ? -lf.lfHeight : (lf.lfHeight == 0 ? 12.0 : lf.lfHeight * 0.8);
    // An absolute size is in device units, so pango does not scale it by a resolution again;
    // callers scale for the DPI themselves.
    pango_font_description_set_absolute_size(desc, px * PANGO_SCALE);
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(std::clamp(lf.lfWeight, 100, 1000)));
    pango_font_description_set_style(desc, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  }
  ~Font() override { pango_font_description_free(desc); }
};

struct Bitmap : GdiObject {
  cairo_surface_t* surface;
  // The memory DC that holds this bitmap, or null. SelectObject and DeleteDC maintain it, and
  // DeleteObject refuses the bitmap while it is set.
  DC* selected_in = nullptr;
  Bitmap(int32_t w, int32_t h) : GdiObject(kBitmap) {
    // Sizes below 1 are raised to 1, so there is always a surface to draw on.
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, w), std::max(1, h));
    cairo_t* cr = cairo_create(surface);
    // A new cairo image is fully transparent; painting it makes the bitmap start as opaque black.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  ~Bitmap() override { cairo_surface_destroy(surface); }
};

// A DC is either a memory DC, which draws on its selected bitmap, or a window of a larger surface
// shifted by the origin. It owns its cairo context, but font and bitmap are only borrowed and must
// outlive their use here.
struct DC {
  cairo_t* cr = nullptr;
  cairo_surface_t* target = nullptr;
  int32_t origin_x = 0, origin_y = 0;
  Font* font = nullptr;
  Bitmap* bitmap = nullptr;  // memory DCs
  bool memory = false;
  COLORREF text = 0;
  COLORREF bk = RGB(255, 255, 255);
  int bk_mode = OPAQUE;
};

namespace detail {

// Takes 0xAARRGGBB with colours not premultiplied: 0x80FF0000 becomes red 1.0 at alpha 128 / 255.
// COLORREF values go through SetSourceColour instead.
void SetArgb(cairo_t* cr, uint32_t c) {
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                        ((c >> 24) & 0xFF) / 255.0);
}

// The one place where layouts are made, so measured and drawn text share the same font options.
// The caller must unref the result. A null font leaves pango's default.
PangoLayout* NewTextLayout(cairo_t* cr, const PangoFontDescription* font) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
  cairo_font_options_destroy(options);
  // The layout doesn't notice changes made to its context, so it has to be told, or it could keep
  // results from the old options.
  pango_layout_context_changed(layout);
  if (font) pango_layout_set_font_description(layout, font);
  return layout;
}

}  // namespace detail

namespace {

// Guards both sets below.
std::mutex g_objects_mutex;
std::unordered_set<const void*> g_objects;  // live brushes, fonts, bitmaps
std::unordered_set<const void*> g_dcs;

template <typename T>
T* Live(void* p, GdiObject::Kind kind) {
  std::lock_guard lock(g_objects_mutex);
  if (!p || !g_objects.count(p)) return nullptr;
  auto* o = static_cast<GdiObject*>(p);
  return o->kind == kind ? static_cast<T*>(o) : nullptr;
}

template <typename T>
T* Keep(T* o) {
  std::lock_guard lock(g_objects_mutex);
  // Registered under the GdiObject address. Lookups arrive as a void pointer to the derived
  // object, which matches because GdiObject is its first and only base.
  g_objects.insert(static_cast<GdiObject*>(o));
  return o;
}

bool LiveDc(HDC dc) {
  std::lock_guard lock(g_objects_mutex);
  return dc && g_dcs.count(dc);
}

// Resets the matrix before shifting, so that repeated calls don't add up.
void ApplyOrigin(DC* dc) {
  cairo_identity_matrix(dc->cr);
  cairo_translate(dc->cr, dc->origin_x, dc->origin_y);
}

// Mnemonic markers: "&x" shows x, "&&" shows "&".
std::string StripPrefix(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

PangoLayout* MakeLayout(cairo_t* cr, HFONT font) { return detail::NewTextLayout(cr, font ? font->desc : nullptr); }

// A scratch context for measuring.
cairo_t* MeasureContext() {
  thread_local cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  thread_local cairo_t* cr = cairo_create(s);
  return cr;
}

}  // namespace

// ---- Objects ----------------------------------------------------------------

HBRUSH CreateSolidBrush(COLORREF colour) { return Keep(new Brush(colour)); }

HFONT CreateFontIndirect(const LOGFONT& lf) { return Keep(new Font(lf)); }

HFONT CreateFont(int32_t height, int32_t weight, std::string_view face) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfFaceName = std::string(face);
  return CreateFontIndirect(lf);
}

bool GetFontLogFont(HFONT font, LOGFONT* out) {
  Font* f = Live<Font>(font, GdiObject::kFont);
  if (!f || !out) return false;
  *out = f->lf;
  return true;
}

LOGFONT GetMessageFontLogFont() {
  LOGFONT lf;
  // Nine points as a negative em height: -12 at 96 DPI and -18 at 144.
  lf.lfHeight = -MulDiv(9, GetDpi(), 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfFaceName = "DejaVu Sans";
  return lf;
}

bool FontFamilyExists(std::string_view face) {
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoFontFamily** families = nullptr;
  int n = 0;
  pango_font_map_list_families(map, &families, &n);
  bool found = false;
  for (int i = 0; i < n && !found; ++i) {
    const char* name = pango_font_family_get_name(families[i]);
    found = name && g_ascii_strcasecmp(name, std::string(face).c_str()) == 0;
  }
  // Only the array belongs to the caller; the families in it belong to the font map.
  g_free(families);
  return found;
}

// The bitmap is 32-bit ARGB for any dc, which is not looked at.
HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height) {
  return Keep(new Bitmap(width, height));
}

// Checks and unregisters under the lock, then deletes outside it. A second call with the same
// pointer finds nothing and returns false.
bool DeleteObject(void* object) {
  GdiObject* o;
  {
    std::lock_guard lock(g_objects_mutex);
    if (!object || !g_objects.count(object)) return false;
    o = static_cast<GdiObject*>(object);
    if (o->kind == GdiObject::kBitmap && static_cast<Bitmap*>(o)->selected_in) return false;  // still selected
    g_objects.erase(object);
  }
  delete o;
  return true;
}

// Recognises the object by its kind, so fonts and bitmaps share this entry. Returns what was
// selected before, which is null the first time; null also stands for failure, and for brushes,
// which a DC doesn't hold.
void* SelectObject(HDC dc, void* object) {
  if (!LiveDc(dc)) return nullptr;
  if (Font* f = Live<Font>(object, GdiObject::kFont)) {
    Font* old = dc->font;
    dc->font = f;
    return old;
  }
  if (Bitmap* b = Live<Bitmap>(object, GdiObject::kBitmap)) {
    if (!dc->memory) return nullptr;
    Bitmap* old = dc->bitmap;
    // Released before the new one is marked, so selecting the same bitmap again still leaves its
    // mark set.
    if (old) old->selected_in = nullptr;
    dc->bitmap = b;
    b->selected_in = dc;
    // A cairo context is bound to one surface, so it is made anew for the bitmap. Clip and
    // transform of the old context are lost, while font and colours live in the DC and stay.
    if (dc->cr) cairo_destroy(dc->cr);
    dc->target = b->surface;
    dc->cr = cairo_create(b->surface);
    return old;
  }
  return nullptr;
}

// ---- Device contexts --------------------------------------------------------

namespace detail {

// Wraps an existing surface in a DC whose drawing starts at the origin. A null clip means no
// limit, while an empty region blocks all drawing. DeleteDC frees the result.
DC* NewSurfaceDc(cairo_surface_t* surface, int32_t origin_x, int32_t origin_y, cairo_region_t* clip) {
  DC* dc = new DC;
  dc->target = surface;
  dc->cr = cairo_create(surface);
  if (clip) {
    // The clip rectangles are in surface coordinates, so they are applied before ApplyOrigin
    // shifts the context.
    for (int i = 0; i < cairo_region_num_rectangles(clip); ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(clip, i, &r);
      cairo_rectangle(dc->cr, r.x, r.y, r.width, r.height);
    }
    cairo_clip(dc->cr);
  }
  dc->origin_x = origin_x;
  dc->origin_y = origin_y;
  ApplyOrigin(dc);
  std::lock_guard lock(g_objects_mutex);
  g_dcs.insert(dc);
  return dc;
}

cairo_surface_t* DcSurface(HDC dc, int32_t* origin_x, int32_t* origin_y) {
  // For a dead DC the two origin outputs are left unwritten, so the caller must test the result
  // first.
  if (!LiveDc(dc)) return nullptr;
  *origin_x = dc->memory ? 0 : dc->origin_x;
  *origin_y = dc->memory ? 0 : dc->origin_y;
  return dc->target;
}

void SetSourceColour(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void FillRectColour(cairo_t* cr, const RECT& r, COLORREF colour) {
  if (IsRectEmpty(r)) return;
  cairo_save(cr);
  // Without antialiasing each pixel is either filled or not, so edges stay sharp.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  SetSourceColour(cr, colour);
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Four one-pixel strips that lie inside the rectangle. For 0,0 to 10,10 they cover rows 0 and 9
// and columns 0 and 9, as right and bottom are exclusive.
void FrameRectColour(cairo_t* cr, const RECT& r, COLORREF colour) {
  if (IsRectEmpty(r)) return;
  FillRectColour(cr, RECT{r.left, r.top, r.right, r.top + 1}, colour);
  FillRectColour(cr, RECT{r.left, r.bottom - 1, r.right, r.bottom}, colour);
  FillRectColour(cr, RECT{r.left, r.top, r.left + 1, r.bottom}, colour);
  FillRectColour(cr, RECT{r.right - 1, r.top, r.right, r.bottom}, colour);
}

// Returns the logical size, which follows the font's line height and advances, not the ink of the
// letters.
SIZE MeasureText(HFONT font, std::string_view text) {
  PangoLayout* layout = MakeLayout(MeasureContext(), font);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return SIZE{logical.width, logical.height};
}

// The logical height comes from the font's metrics, so a short sample is enough.
int32_t LineHeight(HFONT font) { return MeasureText(font, "Ag").cy; }

// Draws one line placed inside rect by the DT_ flags and clipped to it. Line breaks in the text
// don't start a new line, because of the single-paragraph mode.
void DrawTextLine(cairo_t* cr, HFONT font, std::string_view text, const RECT& rect, COLORREF colour, UINT format) {
  PangoLayout* layout = MakeLayout(cr, font);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  if (format & DT_END_ELLIPSIS) {
    // Pango needs a width to know where to cut. A negative one would mean no limit, hence the
    // floor at 0.
    pango_layout_set_width(layout, std::max(0, rect.right - rect.left) * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  }
  PangoRectangle logical;
  // Measured after the ellipsis is set, so centring and right alignment use the shortened text.
  // Text wider than rect when centred overhangs both sides: 140 in 100 starts 20 to the left, and
  // the clip trims it.
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  int32_t x = rect.left;
  if (format & DT_CENTER)
    x = rect.left + (rect.right - rect.left - logical.width) / 2;
  else if (format & DT_RIGHT)
    x = rect.right - logical.width;
  int32_t y = rect.top;
  if (format & DT_VCENTER)
    y = rect.top + (rect.bottom - rect.top - logical.height) / 2;
  else if (format & DT_BOTTOM)
    y = rect.bottom - logical.height;
  cairo_save(cr);
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  cairo_clip(cr);
  SetSourceColour(cr, colour);
  // Subtracting the logical offset puts the corner of the text box, not pango's own origin, at x,
  // y.
  cairo_move_to(cr, x - logical.x, y - logical.y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

}  // namespace detail

using namespace detail;

HDC CreateCompatibleDC(HDC dc) {
  DC* m = new DC;
  m->memory = true;
  // A shared one-pixel surface, so that the DC has a valid context for measuring before a bitmap
  // is selected.
  static cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  m->target = scratch;
  m->cr = cairo_create(scratch);
  std::lock_guard lock(g_objects_mutex);
  g_dcs.insert(m);
  return m;
}

bool DeleteDC(HDC dc) {
  {
    std::lock_guard lock(g_objects_mutex);
    if (!dc || !g_dcs.count(dc)) return false;
    g_dcs.erase(dc);
  }
  // Clears the mark so that DeleteObject accepts the bitmap afterwards. The bitmap and the font
  // themselves are left to their owner.
  if (dc->bitmap) dc->bitmap->selected_in = nullptr;
  if (dc->cr) cairo_destroy(dc->cr);
  delete dc;
  return true;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  if (!LiveDc(dc)) return 0;
  COLORREF old = dc->text;
  dc->text = colour;
  return old;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  if (!LiveDc(dc)) return 0;
  COLORREF old = dc->bk;
  dc->bk = colour;
  return old;
}

int SetBkMode(HDC dc, int mode) {
  if (!LiveDc(dc)) return 0;
  int old = dc->bk_mode;
  dc->bk_mode = mode;
  return old;
}

// Answers the two DPI queries and returns 0 for any other index.
int GetDeviceCaps(HDC dc, int index) {
  if (index == LOGPIXELSX || index == LOGPIXELSY) return GetDpi();
  return 0;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  Brush* b = Live<Brush>(brush, GdiObject::kBrush);
  if (!LiveDc(dc) || !rect || !b) return 0;
  FillRectColour(dc->cr, *rect, b->colour);
  return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  Brush* b = Live<Brush>(brush, GdiObject::kBrush);
  if (!LiveDc(dc) || !rect || !b) return 0;
  FrameRectColour(dc->cr, *rect, b->colour);
  return 1;
}

bool ExtTextOut(HDC dc, int32_t x, int32_t y, UINT options, const RECT* rect, std::string_view text) {
  if (!LiveDc(dc)) return false;
  // Comes before the test for empty text, so a call without text can serve to fill a rectangle
  // with the background colour.
  if ((options & ETO_OPAQUE) && rect) FillRectColour(dc->cr, *rect, dc->bk);
  if (!text.empty()) {
    SIZE s = MeasureText(dc->font, text);
    RECT r{x, y, x + s.cx, y + s.cy};
    if ((options & ETO_CLIPPED) && rect) r = *rect;
    if (dc->bk_mode == OPAQUE && !(options & ETO_OPAQUE)) FillRectColour(dc->cr, RECT{x, y, x + s.cx, y + s.cy}, dc->bk);
    DrawTextLine(dc->cr, dc->font, text, RECT{x, y, std::max(r.right, x + s.cx), std::max(r.bottom, y + s.cy)},
                 dc->text, DT_LEFT);
  }
  return true;
}

// Measures or draws text and returns its height. With DT_SINGLELINE the work goes to DrawTextLine,
// which also handles vertical placement; otherwise a layout of several lines is drawn from the top
// of rect.
int DrawText(HDC dc, std::string_view text, RECT* rect, UINT format) {
  if (!LiveDc(dc) || !rect) return 0;
  std::string shown = (format & DT_NOPREFIX) ? std::string(text) : StripPrefix(text);
  int32_t width = rect->right - rect->left;
  if (format & DT_SINGLELINE) {
    SIZE s = MeasureText(dc->font, shown);
    // Only right and bottom are rewritten, so left and top keep the caller's position.
    if (format & DT_CALCRECT) {
      rect->right = rect->left + s.cx;
      rect->bottom = rect->top + s.cy;
      return s.cy;
    }
    if (dc->bk_mode == OPAQUE) FillRectColour(dc->cr, *rect, dc->bk);
    DrawTextLine(dc->cr, dc->font, shown, *rect, dc->text, format);
    return s.cy;
  }
  PangoLayout* layout = MakeLayout(dc->cr, dc->font);
  pango_layout_set_text(layout, shown.data(), static_cast<int>(shown.size()));
  // An empty width can't wrap, so the layout then keeps pango's width of -1, which the code below
  // tests for.
  if ((format & DT_WORDBREAK) && width > 0) {
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  PangoAlignment align = (format & DT_CENTER) ? PANGO_ALIGN_CENTER : (format & DT_RIGHT) ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
  pango_layout_set_alignment(layout, align);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  int32_t height = logical.height;
  if (format & DT_CALCRECT) {
    // With wrapping, logical.x is the gap that centring or right alignment puts before the text.
    // Text 300 wide in a limit of 440 gives 300 when left-aligned, but 70 + 300 = 370 when
    // centred.
    rect->right = rect->left + (pango_layout_get_width(layout) > 0 ? std::min(width, logical.x + logical.width) : logical.width);
    rect->bottom = rect->top + height;
    g_object_unref(layout);
    return height;
  }
  cairo_t* cr = dc->cr;
  cairo_save(cr);
  cairo_rectangle(cr, rect->left, rect->top, width, rect->bottom - rect->top);
  cairo_clip(cr);
  if (dc->bk_mode == OPAQUE) {
    SetSourceColour(cr, dc->bk);
    // Paint covers the whole clip, which has just been set to rect.
    cairo_paint(cr);
  }
  int32_t x = rect->left;
  if (pango_layout_get_width(layout) < 0) {
    // Without wrapping pango aligns inside the text's own width.
    if (format & DT_CENTER) x = rect->left + (width - logical.width) / 2;
    if (format & DT_RIGHT) x = rect->right - logical.width;
    x -= logical.x;
  }
  SetSourceColour(cr, dc->text);
  cairo_move_to(cr, x, rect->top);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
  return height;
}

bool GetTextExtentPoint32(HDC dc, std::string_view text, SIZE* size) {
  if (!LiveDc(dc) || !size) return false;
  *size = MeasureText(dc->font, text);
  return true;
}

// Copies a block of pixels between DCs, replacing the destination's alpha as well as its colours.
// The value of rop plays no part.
bool BitBlt(HDC dst, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx, int32_t sy, DWORD rop) {
  if (!LiveDc(dst) || !LiveDc(src) || w <= 0 || h <= 0) return false;
  cairo_surface_t* surface = src->target;
  int32_t ox = src->memory ? 0 : src->origin_x, oy = src->memory ? 0 : src->origin_y;
  // Finishes pending drawing on the source before its pixels are read.
  cairo_surface_flush(surface);
  cairo_t* cr = dst->cr;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // Shifts the source so that its pixel sx + ox lands on x. With x 10, sx 4 and ox 100 the shift
  // is -94, and surface column 104 falls on 10.
  cairo_set_source_surface(cr, surface, x - sx - ox, y - sy - oy);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
  return true;
}

// The context stays the DC's property: a caller that keeps it takes its own reference, as Graphics
// does.
_cairo* DcCairo(HDC dc) { return LiveDc(dc) ? dc->cr : nullptr; }
HFONT DcFont(HDC dc) { return LiveDc(dc) ? dc->font : nullptr; }
_cairo_surface* BitmapSurface(HBITMAP bitmap) {
  Bitmap* b = Live<Bitmap>(bitmap, GdiObject::kBitmap);
  return b ? b->surface : nullptr;
}

}  // namespace win

// ---- GDI+ ---------------------------------------------------------------------

namespace gdiplus {

using win::detail::SetArgb;

// Unlike the GDI bitmap above, this one starts fully transparent, since cairo clears a new image
// to zero.
Bitmap::Bitmap(int32_t width, int32_t height) : width_(std::max(1, width)), height_(std::max(1, height)) {
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
}

// Copies caller pixels, stored as bytes B, G, R, A, into cairo's premultiplied form. The buffer
// must hold height rows, stride bytes apart. Null pixels or a size below 1 leave the blank bitmap
// of the delegated constructor.
Bitmap::Bitmap(int32_t width, int32_t height, int32_t stride, PixelFormat format, const uint8_t* pixels)
    : Bitmap(width, height) {
  if (!pixels || width <= 0 || height <= 0) return;
  uint8_t* to = cairo_image_surface_get_data(surface_);
  const int to_stride = cairo_image_surface_get_stride(surface_);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = from + static_cast<size_t>(x) * 4;
      uint32_t a = format == PixelFormat::Format32bppRGB ? 255 : p[3];
      uint32_t b = p[0], g = p[1], r = p[2];
      if (format == PixelFormat::Format32bppARGB) {
        // Premultiplies with rounding: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
        b = (b * a + 127) / 255;
        g = (g * a + 127) / 255;
        r = (r * a + 127) / 255;
      } else if (format == PixelFormat::Format32bppPARGB) {
        // The input is premultiplied already, but cairo expects no channel above alpha, so larger
        // values are cut down.
        b = std::min(b, a);
        g = std::min(g, a);
        r = std::min(r, a);
      }
      // Cairo's ARGB32 is a word in the machine's byte order, so it is built by shifts and copied
      // whole.
      const uint32_t v = (a << 24) | (r << 16) | (g << 8) | b;
      std::memcpy(to + static_cast<size_t>(y) * to_stride + static_cast<size_t>(x) * 4, &v, 4);
    }
  }
  // Tells cairo that the pixels were changed behind its back.
  cairo_surface_mark_dirty(surface_);
}

Bitmap::~Bitmap() { cairo_surface_destroy(surface_); }

// Returns the colour with the premultiplying undone, or 0 outside the bitmap. The round trip can
// lose a step: 200 at alpha 128 is stored as 100 and comes back as (25500 + 64) / 128 = 199.
ARGB Bitmap::GetPixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  cairo_surface_flush(surface_);
  const uint8_t* row = cairo_image_surface_get_data(surface_) + static_cast<size_t>(y) * cairo_image_surface_get_stride(surface_);
  uint32_t v;
  std::memcpy(&v, row + static_cast<size_t>(x) * 4, 4);
  uint32_t a = v >> 24;
  // Also keeps the division below from dividing by zero.
  if (a == 0) return 0;
  auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (un((v >> 16) & 0xFF) << 16) | (un((v >> 8) & 0xFF) << 8) | un(v & 0xFF);
}

namespace {

struct PngSource {
  const uint8_t* bytes;
  size_t left;
};

cairo_status_t ReadPngBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* source = static_cast<PngSource*>(closure);
  // Too few bytes left is an error, not a short read, so a truncated image fails to load instead
  // of running past the buffer.
  if (length > source->left) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, source->bytes, length);
  source->bytes += length;
  source->left -= length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Returns a new bitmap that the caller must delete, or null if the header is too short, the size
// is refused or decoding fails.
Bitmap* Bitmap::FromPngBytes(const uint8_t* bytes, size_t size) {
  // The header's size first: a few compressed bytes could otherwise ask for
  // gigabytes of pixels.
  if (size < 24) return nullptr;
  auto be32 = [bytes](size_t at) {
    return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
  };
  // Width and height are big-endian at offsets 16 and 20, so the 24 bytes tested above cover both.
  // In 64 bits the product of two 32-bit values can't overflow.
  const uint64_t width = be32(16), height = be32(20);
  if (width == 0 || height == 0 || width * height > kMaxPngPixels) return nullptr;
  PngSource source{bytes, size};
  // Decoding starts again from the first byte. A decoding error comes back as a surface with an
  // error status, which FromSurface turns into null.
  return FromSurface(cairo_image_surface_create_from_png_stream(ReadPngBytes, &source));
}

// Builds a new grey copy at 55 percent strength, which the caller owns; this bitmap is left
// unchanged.
Bitmap* Bitmap::GreyFaded() const {
  auto* out = new Bitmap(width_, height_);
  cairo_surface_flush(surface_);
  const uint8_t* from = cairo_image_surface_get_data(surface_);
  uint8_t* to = cairo_image_surface_get_data(out->surface_);
  const int from_stride = cairo_image_surface_get_stride(surface_), to_stride = cairo_image_surface_get_stride(out->surface_);
  for (int32_t y = 0; y < height_; ++y) {
    for (int32_t x = 0; x < width_; ++x) {
      uint32_t v;
      std::memcpy(&v, from + static_cast<size_t>(y) * from_stride + static_cast<size_t>(x) * 4, 4);
      // Premultiplied: the grey of the premultiplied channels is the
      // premultiplied grey, and the fade scales all four alike.
      const double grey = 0.3 * ((v >> 16) & 0xFF) + 0.59 * ((v >> 8) & 0xFF) + 0.11 * (v & 0xFF);
      const auto c = static_cast<uint32_t>(std::lround(std::min(255.0, grey) * 0.55));
      const auto a = static_cast<uint32_t>(std::lround((v >> 24) * 0.55));
      // Multiplying by 0x010101 copies the grey into all three channels. Opaque white gives 140
      // for both c and a, so the word is 0x8C8C8C8C. The minimum keeps the grey from exceeding
      // alpha after rounding.
      const uint32_t w = (a << 24) | (std::min(c, a) * 0x010101u);
      std::memcpy(to + static_cast<size_t>(y) * to_stride + static_cast<size_t>(x) * 4, &w, 4);
    }
  }
  cairo_surface_mark_dirty(out->surface_);
  return out;
}


// Takes over the surface and destroys it on both paths. The pixels are repainted into a fresh
// ARGB32 bitmap, because the other methods read that layout and a decoded image may have another.
Bitmap* Bitmap::FromSurface(_cairo_surface* s) {
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  auto* b = new Bitmap(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
  cairo_t* cr = cairo_create(b->surface_);
  cairo_set_source_surface(cr, s, 0, 0);
  // Replaces the pixels instead of blending, so alpha is carried over as it is.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return b;
}

// One recorded step of a path. An arc uses a to d as its bounding box x, y, width, height and e, f
// as start and sweep in degrees; a line uses a to d as its two end points; a close uses none.
struct GraphicsPath::Segment {
  enum { kArc, kLine, kClose } kind;
  float a, b, c, d, e, f;
};

GraphicsPath::GraphicsPath() : segments_(new std::vector<Segment>) {}
// Segment is defined only in this source, so the stored pointer is cast back to its real type
// before it is deleted.
GraphicsPath::~GraphicsPath() { delete static_cast<std::vector<Segment>*>(segments_); }
void GraphicsPath::AddArc(float x, float y, float w, float h, float start, float sweep) {
  static_cast<std::vector<Segment>*>(segments_)->push_back({Segment::kArc, x, y, w, h, start, sweep});
}
void GraphicsPath::AddLine(float x1, float y1, float x2, float y2) {
  static_cast<std::vector<Segment>*>(segments_)->push_back({Segment::kLine, x1, y1, x2, y2, 0, 0});
}
void GraphicsPath::CloseFigure() {
  static_cast<std::vector<Segment>*>(segments_)->push_back({Segment::kClose, 0, 0, 0, 0, 0, 0});
}

Graphics::Graphics(Bitmap* bitmap) : cr_(cairo_create(bitmap->surface())) {
  // Moves whole coordinates to pixel centres, so that a one-pixel line at y 3 fills exactly row 3.
  // Fills and images subtract the half again.
  cairo_translate(cr_, 0.5, 0.5);
  SetSmoothingMode(SmoothingMode::None);
}

Graphics::Graphics(win::HDC dc) {
  cairo_t* base = win::DcCairo(dc);
  if (base) {
    // The context is shared with the DC, so it gets its own reference. The save lets the
    // destructor's restore remove the half-pixel shift and the smoothing mode from the DC.
    cr_ = cairo_reference(base);
    cairo_save(cr_);
  } else {
    // For a dead DC the drawing goes to a one-pixel surface, so the other methods need no null
    // test.
    static cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cr_ = cairo_create(scratch);
    cairo_save(cr_);
  }
  cairo_translate(cr_, 0.5, 0.5);
  SetSmoothingMode(SmoothingMode::None);
}

Graphics::~Graphics() {
  ResetClip();
  cairo_restore(cr_);
  cairo_destroy(cr_);
}

void Graphics::SetSmoothingMode(SmoothingMode mode) {
  smoothing_ = mode;
  cairo_set_antialias(cr_, mode == SmoothingMode::AntiAlias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
}

void Graphics::Clear(ARGB colour) {
  cairo_save(cr_);
  // Overwrites instead of blending, so clearing with alpha 0 makes the area transparent.
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  SetArgb(cr_, colour);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

// Leaves a closed outline as the current path for the fill or stroke that follows. Starting a new
// path drops anything left from before.
void Graphics::Polygon(const PointF* p, int n) {
  cairo_new_path(cr_);
  for (int i = 0; i < n; ++i) {
    if (i == 0)
      cairo_move_to(cr_, p[i].X, p[i].Y);
    else
      cairo_line_to(cr_, p[i].X, p[i].Y);
  }
  cairo_close_path(cr_);
}

void Graphics::FillPolygon(ARGB colour, const PointF* points, int count) {
  if (count < 3) return;
  Polygon(points, count);
  // Areas that the outline encloses twice stay empty. The rule is set on each fill because it is
  // part of the shared context's state.
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
  SetArgb(cr_, colour);
  cairo_fill(cr_);
}

void Graphics::DrawPolygon(ARGB colour, float pen_width, const PointF* points, int count) {
  if (count < 2) return;
  Polygon(points, count);
  SetArgb(cr_, colour);
  cairo_set_line_width(cr_, pen_width);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
  cairo_stroke(cr_);
}

// Replays the recorded segments as the current cairo path. The flag figure tells whether a subpath
// is open: if so, the next segment is joined to it by a straight line, which is how four corner
// arcs form a rounded rectangle.
void Graphics::Trace(const GraphicsPath& path) {
  cairo_new_path(cr_);
  bool figure = false;
  for (const auto& s : *static_cast<const std::vector<GraphicsPath::Segment>*>(path.segments_)) {
    switch (s.kind) {
      case GraphicsPath::Segment::kArc: {
        double cx = s.a + s.c / 2, cy = s.b + s.d / 2, rx = s.c / 2, ry = s.d / 2;
        // An empty box draws nothing, and scaling by zero would put the context into an error
        // state.
        if (rx <= 0 || ry <= 0) break;
        double a0 = s.e * M_PI / 180, a1 = (s.e + s.f) * M_PI / 180;
        // The scaling turns a unit circle into the ellipse. It is undone before any stroke, so the
        // pen keeps an even width, while the path points already added stay where they are.
        cairo_save(cr_);
        cairo_translate(cr_, cx, cy);
        cairo_scale(cr_, rx, ry);
        if (!figure) {
          // Starts the arc without a line from the previous figure's last point.
          cairo_new_sub_path(cr_);
          figure = true;
        }
        // A negative sweep needs its own call, because cairo_arc raises an end angle below the
        // start by full turns and would go the other way round.
        if (s.f >= 0)
          cairo_arc(cr_, 0, 0, 1, a0, a1);
        else
          cairo_arc_negative(cr_, 0, 0, 1, a0, a1);
        cairo_restore(cr_);
        break;
      }
      case GraphicsPath::Segment::kLine:
        if (!figure) {
          cairo_move_to(cr_, s.a, s.b);
          figure = true;
        } else {
          cairo_line_to(cr_, s.a, s.b);
        }
        cairo_line_to(cr_, s.c, s.d);
        break;
      case GraphicsPath::Segment::kClose:
        cairo_close_path(cr_);
        // The next segment then begins a separate figure.
        figure = false;
        break;
    }
  }
}

void Graphics::FillPath(ARGB colour, const GraphicsPath& path) {
  Trace(path);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
  SetArgb(cr_, colour);
  cairo_fill(cr_);
}

void Graphics::DrawPath(ARGB colour, float pen_width, const GraphicsPath& path) {
  Trace(path);
  SetArgb(cr_, colour);
  cairo_set_line_width(cr_, pen_width);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
  cairo_stroke(cr_);
}

void Graphics::FillRectangle(ARGB colour, float x, float y, float w, float h) {
  // GDI+ fills rectangles on whole pixels from their corner.
  cairo_new_path(cr_);
  // Takes back the half-pixel shift, so x 2 with width 3 covers pixels 2 to 4 exactly.
  cairo_rectangle(cr_, x - 0.5, y - 0.5, w, h);
  SetArgb(cr_, colour);
  cairo_fill(cr_);
}

void Graphics::FillRectangle(const LinearGradient& gradient, float x, float y, float w, float h) {
  cairo_pattern_t* pattern = cairo_pattern_create_linear(gradient.from.X, gradient.from.Y, gradient.to.X, gradient.to.Y);
  for (auto [offset, c] : {std::pair{0.0, gradient.from_colour}, std::pair{1.0, gradient.to_colour}})
    cairo_pattern_add_color_stop_rgba(pattern, offset, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                      (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
  // Beyond its two end points the gradient continues with the end colours.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, x - 0.5, y - 0.5, w, h);
  cairo_set_source(cr_, pattern);
  cairo_fill(cr_);
  // The context holds its own reference while the pattern is its source, so only ours is dropped.
  cairo_pattern_destroy(pattern);
}

// Draws the part src of the image scaled into dst; an empty rectangle on either side draws
// nothing, which also avoids dividing by zero. The wrap mode argument has no effect.
void Graphics::DrawImage(const Bitmap& image, const RectF& dst, const RectF& src, WrapMode) {
  if (dst.Width <= 0 || dst.Height <= 0 || src.Width <= 0 || src.Height <= 0) return;
  cairo_surface_flush(image.surface());
  cairo_save(cr_);
  cairo_new_path(cr_);
  // Added before the scaling, so the rectangle is in destination units. Cairo keeps the points
  // when the matrix changes afterwards.
  cairo_rectangle(cr_, dst.X - 0.5, dst.Y - 0.5, dst.Width, dst.Height);
  cairo_translate(cr_, dst.X - 0.5, dst.Y - 0.5);
  cairo_scale(cr_, dst.Width / src.Width, dst.Height / src.Height);
  // Moves the corner of src to the origin. For src.X 8 and a 16-wide part drawn 32 wide, image
  // column 8 lands on dst.X and each column covers two pixels.
  cairo_set_source_surface(cr_, image.surface(), -src.X, -src.Y);
  // Mirrored past the edges, so the filter never blends in transparency.
  cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_REFLECT);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void Graphics::DrawImage(const Bitmap& image, float x, float y) {
  DrawImage(image, RectF{x, y, static_cast<float>(image.GetWidth()), static_cast<float>(image.GetHeight())});
}

void Graphics::DrawImage(const Bitmap& image, const RectF& dst) {
  if (dst.Width <= 0 || dst.Height <= 0) return;
  cairo_surface_flush(image.surface());
  cairo_save(cr_);
  // Images cover whole pixels from their corner.
  cairo_translate(cr_, dst.X - 0.5, dst.Y - 0.5);
  double sx = dst.Width / image.GetWidth(), sy = dst.Height / image.GetHeight();
  cairo_scale(cr_, sx, sy);
  cairo_set_source_surface(cr_, image.surface(), 0, 0);
  // At a scale of exactly 1 no filter is needed, and nearest copies the pixels without softening
  // them.
  bool unscaled = sx == 1.0 && sy == 1.0;
  cairo_pattern_set_filter(cairo_get_source(cr_), unscaled ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  // After the scaling this is in image pixels, so the image's full size covers dst exactly.
  cairo_rectangle(cr_, 0, 0, image.GetWidth(), image.GetHeight());
  cairo_fill(cr_);
  cairo_restore(cr_);
}

}  // namespace gdiplus
