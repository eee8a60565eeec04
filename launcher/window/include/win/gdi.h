// Drawing of the window layer: GDI-like device contexts, brushes, fonts and
// memory bitmaps over cairo (text through pango), and the anti-aliased
// drawing the launcher does with GDI+ (gdiplus namespace below).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "win/types.h"

struct _cairo;
struct _cairo_surface;
struct _PangoFontDescription;

namespace win {

// ---- Objects ----------------------------------------------------------------
HBRUSH CreateSolidBrush(COLORREF colour);
struct LOGFONT {
  int32_t lfHeight = 0;  // negative: character (em) height in pixels; positive: cell height
  int32_t lfWeight = 400;
  uint8_t lfItalic = 0;
  uint8_t lfCharSet = 1;  // DEFAULT_CHARSET
  uint8_t lfQuality = 0;
  std::string lfFaceName;
};
inline constexpr int32_t FW_NORMAL = 400;
inline constexpr int32_t FW_SEMIBOLD = 600;
inline constexpr int32_t FW_BOLD = 700;
inline constexpr uint8_t DEFAULT_CHARSET = 1;
inline constexpr uint8_t CLEARTYPE_QUALITY = 5;
HFONT CreateFontIndirect(const LOGFONT& lf);
HFONT CreateFont(int32_t height, int32_t weight, std::string_view face);
bool GetFontLogFont(HFONT font, LOGFONT* out);
// The message font of the system (DejaVu Sans 9 pt at the layer's DPI).
LOGFONT GetMessageFontLogFont();
// Whether fontconfig has a family of exactly this name.
bool FontFamilyExists(std::string_view face);
HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height);
// Brushes, fonts and bitmaps; a selected object is released when its DC is.
bool DeleteObject(void* object);
void* SelectObject(HDC dc, void* object);  // a font or a bitmap; returns the previous one

// ---- Device contexts --------------------------------------------------------
HDC CreateCompatibleDC(HDC dc);  // a memory DC; select a bitmap into it to draw
bool DeleteDC(HDC dc);
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
int GetDeviceCaps(HDC dc, int index);

int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);  // a one-pixel frame inside the rectangle
inline constexpr UINT ETO_OPAQUE = 0x2;
inline constexpr UINT ETO_CLIPPED = 0x4;
// With ETO_OPAQUE the rectangle is filled with the background colour first.
bool ExtTextOut(HDC dc, int32_t x, int32_t y, UINT options, const RECT* rect, std::string_view text);
inline constexpr UINT DT_LEFT = 0x0;
inline constexpr UINT DT_CENTER = 0x1;
inline constexpr UINT DT_RIGHT = 0x2;
inline constexpr UINT DT_VCENTER = 0x4;
inline constexpr UINT DT_BOTTOM = 0x8;
inline constexpr UINT DT_WORDBREAK = 0x10;
inline constexpr UINT DT_SINGLELINE = 0x20;
inline constexpr UINT DT_CALCRECT = 0x400;
inline constexpr UINT DT_NOPREFIX = 0x800;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;
// Draws text in the rectangle (clipped to it) in the selected font and text
// colour; "&" marks a mnemonic unless DT_NOPREFIX ("&&" is one "&").
// Returns the text's height; DT_CALCRECT only measures and sets the
// rectangle's right and bottom.
int DrawText(HDC dc, std::string_view text, RECT* rect, UINT format);
bool GetTextExtentPoint32(HDC dc, std::string_view text, SIZE* size);
inline constexpr DWORD SRCCOPY = 0x00CC0020;
bool BitBlt(HDC dst, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx, int32_t sy, DWORD rop);

// The cairo context of a DC (origin at its window's client origin or the
// bitmap's corner, clipped as the DC is). For the layer's own drawing.
_cairo* DcCairo(HDC dc);
HFONT DcFont(HDC dc);
// A DC over a bitmap's surface, for the layer's own drawing.
_cairo_surface* BitmapSurface(HBITMAP bitmap);

}  // namespace win

namespace gdiplus {

using ARGB = uint32_t;  // 0xAARRGGBB

struct PointF {
  float X = 0, Y = 0;
};
struct RectF {
  float X = 0, Y = 0, Width = 0, Height = 0;
};

// The largest picture decoded from memory: 4096 x 4096 pixels.
inline constexpr uint64_t kMaxPngPixels = 4096ull * 4096ull;

// Layouts of given pixels: 4 bytes each, blue, green, red, then unused
// (RGB), straight alpha (ARGB) or premultiplied alpha (PARGB).
enum class PixelFormat { Format32bppRGB, Format32bppARGB, Format32bppPARGB };

// A 32-bit premultiplied-alpha bitmap.
class Bitmap {
 public:
  Bitmap(int32_t width, int32_t height);
  // A bitmap holding a copy of the given pixels (rows `stride` bytes apart).
  Bitmap(int32_t width, int32_t height, int32_t stride, PixelFormat format, const uint8_t* pixels);
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  _cairo_surface* surface() const { return surface_; }
  // The pixel as straight ARGB.
  ARGB GetPixel(int32_t x, int32_t y) const;
  // Loads a PNG, JPEG or uncompressed 24- or 32-bit BMP file (null when it
  // does not load or holds more than kMaxPngPixels pixels).
  static Bitmap* FromFile(const std::string& path);
  // Decodes a PNG held in memory (null when it does not decode, or when its
  // header gives more than kMaxPngPixels pixels).
  static Bitmap* FromPngBytes(const uint8_t* bytes, size_t size);
  // A copy turned grey and faded: red, green and blue each become
  // 0.3 red + 0.59 green + 0.11 blue, alpha is multiplied by 0.55.
  Bitmap* GreyFaded() const;

 private:
  // A copy of a decoded picture (null when it failed); takes the surface.
  static Bitmap* FromSurface(_cairo_surface* decoded);
  int32_t width_, height_;
  _cairo_surface* surface_;
};

class GraphicsPath {
 public:
  GraphicsPath();
  ~GraphicsPath();
  GraphicsPath(const GraphicsPath&) = delete;
  GraphicsPath& operator=(const GraphicsPath&) = delete;
  // An arc of the ellipse in the box, angles in degrees clockwise from
  // the positive x axis (as GDI+); joined to the figure's last point.
  void AddArc(float x, float y, float w, float h, float start_deg, float sweep_deg);
  void AddLine(float x1, float y1, float x2, float y2);
  void CloseFigure();

 private:
  friend class Graphics;
  struct Segment;
  void* segments_;  // std::vector<Segment>
};

enum class SmoothingMode { None, AntiAlias };

// How an image is continued past its edges when a source rectangle reaches
// out of it: mirrored in both directions.
enum class WrapMode { TileFlipXY };

// A linear gradient between two points (colours interpolated between them,
// the end colours beyond them).
struct LinearGradient {
  PointF from, to;
  ARGB from_colour = 0, to_colour = 0;
};

// Text in pixel units (UnitPixel): a family, an em height in pixels and a
// style.
inline constexpr int FontStyleRegular = 0;
inline constexpr int FontStyleBold = 1;
class Font {
 public:
  // The family as fontconfig resolves it; an empty one is the generic
  // sans-serif family.
  Font(std::string_view family, float pixels, int style);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  float GetSize() const { return pixels_; }
  _PangoFontDescription* description() const { return description_; }

 private:
  float pixels_;
  _PangoFontDescription* description_;
};

enum class StringAlignment { Near, Center, Far };
// Trimming of text that does not fit its layout rectangle: none, or the
// last shown line cut after its last whole word that leaves room for "...".
enum class StringTrimming { None, EllipsisWord };
inline constexpr int StringFormatFlagsNoWrap = 0x1000;
inline constexpr int StringFormatFlagsLineLimit = 0x2000;  // only whole lines are shown
inline constexpr int StringFormatFlagsNoClip = 0x4000;     // not clipped to the layout rectangle

// How text is laid out: wrapping, alignment across and down, trimming.
class StringFormat {
 public:
  // The generic typographic format: no padding, line limit, no clipping,
  // no trimming, near alignment. Each call gives a copy.
  static StringFormat GenericTypographic();
  int GetFormatFlags() const { return flags_; }
  void SetFormatFlags(int flags) { flags_ = flags; }
  void SetAlignment(StringAlignment a) { alignment_ = a; }
  StringAlignment GetAlignment() const { return alignment_; }
  void SetLineAlignment(StringAlignment a) { line_alignment_ = a; }
  StringAlignment GetLineAlignment() const { return line_alignment_; }
  void SetTrimming(StringTrimming t) { trimming_ = t; }
  StringTrimming GetTrimming() const { return trimming_; }

 private:
  int flags_ = 0;
  StringAlignment alignment_ = StringAlignment::Near;
  StringAlignment line_alignment_ = StringAlignment::Near;
  StringTrimming trimming_ = StringTrimming::None;
};

// Drawing on a bitmap or a DC with GDI+'s geometry: pixel centres lie at
// integer coordinates, so a shape from (-0.5, -0.5) covers whole pixels.
class Graphics {
 public:
  explicit Graphics(Bitmap* bitmap);
  explicit Graphics(win::HDC dc);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;
  void SetSmoothingMode(SmoothingMode mode);
  void Clear(ARGB colour);
  void FillPolygon(ARGB colour, const PointF* points, int count);
  void DrawPolygon(ARGB colour, float pen_width, const PointF* points, int count);
  void FillPath(ARGB colour, const GraphicsPath& path);
  void DrawPath(ARGB colour, float pen_width, const GraphicsPath& path);
  void FillRectangle(ARGB colour, float x, float y, float w, float h);
  void FillRectangle(const LinearGradient& gradient, float x, float y, float w, float h);
  void DrawImage(const Bitmap& image, float x, float y);
  void DrawImage(const Bitmap& image, const RectF& dst);
  // The source rectangle of the image (in its pixels) drawn into dst.
  void DrawImage(const Bitmap& image, const RectF& dst, const RectF& src, WrapMode wrap);

  // Drawing is limited to the rectangle until ResetClip.
  void SetClip(const RectF& rect);
  void ResetClip();
  // Text (UTF-16) in a layout rectangle: wrapped to its width unless the
  // format says no wrapping, aligned in it, with the format's line limit,
  // trimming and clipping. A width or height of 0 is no limit.
  void DrawString(std::u16string_view text, const Font& font, const RectF& layout, const StringFormat& format,
                  ARGB colour);
  // Text from a point: near alignment starts it there, centre centres it
  // on the point, far ends it there (the same down the page).
  void DrawString(std::u16string_view text, const Font& font, const PointF& origin, const StringFormat& format,
                  ARGB colour);
  // The box the text takes when drawn from the point (its width is the
  // text's advance).
  RectF MeasureString(std::u16string_view text, const Font& font, const PointF& origin,
                      const StringFormat& format) const;

 private:
  void Trace(const GraphicsPath& path);
  void Polygon(const PointF* points, int count);
  _cairo* cr_;
  SmoothingMode smoothing_ = SmoothingMode::None;
  bool clipped_ = false;
};

}  // namespace gdiplus
