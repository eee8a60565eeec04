/*
 * Draws text over a playing movie in two kinds of layer: subtitles chosen by the current picture
 * number, and a roll that scrolls up the picture. Both build on the base movie layer: a
 * constructor runs the base constructor, installs its own class table, loads its text from a
 * package and parses it, and the destructor releases all that before the base part. Drawing goes
 * through the class table and queues the movie picture first, so that the text lands on top. Rolls
 * also share the font system's wrap width, which a count of live rolls protects.
 */
#include "game/scene/movie_text_layers.h"

#include <algorithm>
#include <array>

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "console/heap.h"
#include "game/draw2d/font_system.h"
#include "game/movie/movie_player.h"
#include "game/packages/package_directory.h"
#include "game/render_queue/packet_writers.h"
#include "game/render_queue/primitive_writers.h"
#include "game/scene/texture_registry.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "movie_layer_internal.h"
#include "rex/memory.h"

namespace game {

namespace {

using movie_layer::GameRenderer;
using movie_layer::kMatrixLayerCode;
using movie_layer::SaturatingInt;
using movie_layer::SlotSays;
using movie_layer::VideoWord;

// The order is the slot numbering of MovieLayerSlot. Subtitles replace only delete and draw and
// keep the base predicates.
constexpr std::array<ClassSlot, 7> kSubtitleSlots = {
    MakeClassSlot<&DeleteSubtitleLayer>(), MakeClassSlot<&DrawSubtitleLayer>(),    MakeClassSlot<&IsMovieLayerIdle>(),
    MakeClassSlot<&IsMovieLayerWaiting>(), MakeClassSlot<&HasMovieLayerPicture>(), MakeClassSlot<&IsMovieLayerPaused>(),
    MakeClassSlot<&IsMovieLayerFinished>()};
// Besides delete and draw, a roll replaces the picture and finished predicates, since its text can
// outlast the movie, and adds an eighth slot for advancing.
constexpr std::array<ClassSlot, 8> kTextRollSlots = {
    MakeClassSlot<&DeleteTextRollLayer>(), MakeClassSlot<&DrawTextRollLayer>(),  MakeClassSlot<&IsMovieLayerIdle>(),
    MakeClassSlot<&IsMovieLayerWaiting>(), MakeClassSlot<&TextRollHasPicture>(), MakeClassSlot<&IsMovieLayerPaused>(),
    MakeClassSlot<&IsTextRollFinished>(),  MakeClassSlot<&AdvanceTextRoll>()};
static_assert(kTextRollSlots.size() == kTextRollSlotAdvance + 1);

// Where the text of both classes lies: the package object, its size and
// address (the same offsets in both).
constexpr uint32_t kPackageAt = offsetof(SubtitleLayer, package);
constexpr uint32_t kTextBytesAt = offsetof(SubtitleLayer, textBytes);
constexpr uint32_t kTextAt = offsetof(SubtitleLayer, text);
// LoadLayerText and ReleaseLayerText address these fields by offset for either class, so the two
// layouts must agree.
static_assert(offsetof(TextRollLayer, package) == kPackageAt && offsetof(TextRollLayer, textBytes) == kTextBytesAt &&
              offsetof(TextRollLayer, text) == kTextAt);

GuestRef<SubtitleLayer> Subtitles(uint32_t layer) { return GuestRef<SubtitleLayer>(layer); }
GuestRef<TextRollLayer> Roll(uint32_t layer) { return GuestRef<TextRollLayer>(layer); }
GuestRef<FontSystem> Font() { return GuestRef<FontSystem>(GetFontSystem()); }
GuestRef<TextRollWidthState> WidthState() { return GuestRef<TextRollWidthState>(kTextRollWidthState); }
float ImageFloat(uint32_t address) { return Load<float>(address); }

void LogText(std::string_view what, uint32_t layer) {
  if (auto* log = CoreLogger()) log->warn("movie layer {:08X}: {}", layer, what);
}

// Opens the layer's package, reads it and finds the member; the member's
// size and address go to +2048 and +2052 and a zero after its last byte.
// The zero goes into the package buffer when the buffer has a byte to spare
// after the member; otherwise the text is copied (the copy's address goes
// to `copy_word` too) and the zero written after the copy. A member that
// is missing, not loaded or not inside the buffer leaves the text at 0.
void LoadLayerText(uint32_t layer, uint32_t package_name, uint32_t member_name, uint32_t copy_word) {
  const uint32_t package = layer + kPackageAt;
  Store<int32_t>(package, -1);
  OpenPackage(package, package_name, 0, 0);
  ReadPackageMembers(package, 0);
  const uint32_t size = GetPackageMemberSize(package, member_name);
  uint32_t text = GetPackageMember(package, member_name);
  Store<uint32_t>(layer + kTextBytesAt, size);
  // Cleared before any exit path, because ReleaseLayerText frees whatever this word holds.
  Store<uint32_t>(copy_word, 0);
  if (text != 0) {
    const auto p = GuestRef<PackageObject>(package);
    // The sums are kept in 64 bits so that an address plus a size cannot wrap around and pass the
    // test.
    const uint64_t buffer = p->buffer;
    const uint64_t buffer_end = buffer + GetPackageSlotSize(p->slot);
    if (text < buffer || uint64_t(text) + size > buffer_end) {
      LogText(fmt::format("the text member ({} bytes at {:08X}) does not lie in its package buffer", size, text),
              layer);
      // The zero behind the text needs one byte of room. In a 0x100-byte buffer at 0x1000, a
      // 0x80-byte member at 0x1080 ends exactly at 0x1100 and is copied into 0x81 bytes; a
      // 0x7F-byte member there gets its zero in place at 0x10FF.
      text = 0;
    } else if (uint64_t(text) + size == buffer_end) {
      const uint32_t copy = console::OperatorNew(size + 1);
      if (copy == 0) {
        LogText(fmt::format("no memory for a copy of the {}-byte text", size), layer);
      } else {
        console::memcpy(copy, text, size);
        Store<uint32_t>(copy_word, copy);
      }
      // Also passes on a failed allocation: the text address is then 0, like that of a missing
      // member.
      text = copy;
    }
  } else {
    LogText("the text member is missing: no text", layer);
  }
  // The size stored above is not cleared when the text is refused, so only this address tells
  // whether there is text.
  Store<uint32_t>(layer + kTextAt, text);
  if (text != 0) Store<uint8_t>(text + size, 0);
}

// Releases the package (twice, the second finding it released) and our
// copy of the text.
void ReleaseLayerText(uint32_t layer, uint32_t copy_word) {
  const uint32_t package = layer + kPackageAt;
  ReleasePackage(package);
  // The address points into the package buffer or the copy, and neither outlives this function's
  // releases.
  Store<uint32_t>(layer + kTextAt, 0);
  if (const uint32_t copy = Load<uint32_t>(copy_word); copy != 0) {
    console::OperatorDelete(copy);
    Store<uint32_t>(copy_word, 0);
  }
  ReleasePackage(package);
}

// --- Text roll drawing ---------------------------------------------------

// A 16-byte corner record's x and y.
void PutCorner(uint32_t at, float x, float y) {
  Store<float>(at, x);
  Store<float>(at + 4, y);
}

}  // namespace

void WriteMovieTextLayerClassTables() {
  WriteClassTable(kSubtitleLayerClassTable, kSubtitleSlots);
  WriteClassTable(kTextRollLayerClassTable, kTextRollSlots);
}

void RegisterMovieTextLayerRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kSubtitleSlots);
  RegisterClassTable(builder, kTextRollSlots);
}

// --- Subtitle layer ----------------------------------------------------------

uint32_t ConstructSubtitleLayer(uint32_t layer, uint32_t name, uint32_t sound) {
  ConstructMovieLayer(layer, name, sound);
  auto l = Subtitles(layer);
  // Set after the base constructor so that virtual calls reach the subtitle routines from here on.
  l->base.classTable = kSubtitleLayerClassTable;
  l->package.slot = -1;
  l->textBytes = 0;
  l->text = 0;
  l->entryCount = 0;
  l->sizePercent = 100;
  l->shadowX = 2;
  l->shadowY = 2;
  l->lineDistance = 132;
  l->textCopy = 0;
  LoadLayerText(layer, Load<uint32_t>(kSubtitlePackageName), Load<uint32_t>(kSubtitleMemberName),
                layer + uint32_t(offsetof(SubtitleLayer, textCopy)));
  ParseSubtitleText(layer);
  return layer;
}

void DestructSubtitleLayer(uint32_t layer) {
  // Puts this class's table in force while its own part is taken down; the base destructor runs
  // last because the text fields sit on top of the base layer.
  Subtitles(layer)->base.classTable = kSubtitleLayerClassTable;
  ReleaseLayerText(layer, layer + uint32_t(offsetof(SubtitleLayer, textCopy)));
  DestructMovieLayer(layer);
}

uint32_t DeleteSubtitleLayer(uint32_t layer, uint32_t flags) {
  DestructSubtitleLayer(layer);
  if (flags & 1) console::OperatorDelete(layer);
  return layer;
}

// Draws the picture, then the one subtitle whose range holds the current picture number. Nothing
// is added when the layer has no picture.
void DrawSubtitleLayer(uint32_t layer) {
  DrawMovieLayer(layer);
  if (!SlotSays(layer, kMovieSlotHasPicture)) return;
  auto l = Subtitles(layer);
  const int32_t picture = VideoWord(layer, kVideoPictureOffset);
  const int32_t count = l->entryCount;
  const SubtitleEntry* shown = nullptr;
  // The limit keeps the loop inside the entries array even if the count is larger. The first match
  // wins where ranges overlap.
  for (int32_t i = 0; i < count && uint32_t(i) < kSubtitleEntryLimit; ++i) {
    const SubtitleEntry& e = l->entries[i];
    // The end is exclusive: an entry from 10 to 20 shows on pictures 10 to 19.
    if (e.start <= picture && picture < e.end) {
      shown = &e;
      break;
    }
  }
  if (shown == nullptr) return;
  const float zero = ImageFloat(kMovieTextZero), one = ImageFloat(kMovieOne);
  const float shadow_x = float(int32_t(l->shadowX)), shadow_y = float(int32_t(l->shadowY));
  const float scale = float(int32_t(l->sizePercent)) * ImageFloat(kSubtitleSizeScale);
  const float height = float(VideoWord(layer, kVideoHeightOffset));
  // The layer's y is the middle of the picture, so half the height leads to its lower edge, and
  // lineDistance is measured up from there. With y 360, height 720 and the default 132, the text
  // goes to 360 + 360 - 132 = 588.
  const float line_y = (float(l->base.y) + height * ImageFloat(kMovieHalf)) - float(int32_t(l->lineDistance));
  const int32_t id = shown->textId;
  // Pass 0 draws the black shadow at its offset, pass 1 the white text over it. The shadow is
  // skipped only when both offsets are zero.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0 && shadow_x == zero && shadow_y == zero) continue;
    const float offset_x = pass == 0 ? shadow_x : zero, offset_y = pass == 0 ? shadow_y : zero;
    const float grey = pass == 0 ? zero : one;
    CallGuest<int32_t>(DrawTextByIdScaledAddress(), GetFontSystem(), float(l->base.x) + offset_x, line_y + offset_y,
                       scale, scale, grey, grey, grey, one, int32_t(0), uint32_t(2), id);
  }
}

// --- Text roll layer ---------------------------------------------------------

uint32_t ConstructTextRollLayer(uint32_t layer, uint32_t name, uint32_t variant, uint32_t sound) {
  ConstructMovieLayer(layer, name, sound);
  auto l = Roll(layer);
  l->base.classTable = kTextRollLayerClassTable;
  l->package.slot = -1;
  l->textBytes = 0;
  l->text = 0;
  l->entryCount = 0;
  l->speed = 10;
  l->sizePercent = 100;
  l->shadowX = 2;
  l->shadowY = 2;
  l->elapsed = 0;
  l->finished = 0;
  l->textCopy = 0;
  // Variants 0 to 2 share the first member, 3 takes the second.
  const uint32_t member = Load<uint32_t>(kRollMemberNames + (variant >= 3 ? 4 : 0));
  LoadLayerText(layer, Load<uint32_t>(kRollPackageName), member, layer + uint32_t(offsetof(TextRollLayer, textCopy)));
  ParseTextRollText(layer);
  // Allocated once and reused by every draw for one entry or line at a time. A failure leaves the
  // layer usable, as DrawTextRollLayer checks all three before drawing text.
  l->layoutBuffer = console::OperatorNewArray(kRollLayoutBytes);
  l->cornerBuffer = console::OperatorNewArray(kRollCornerBytes);
  l->texelBuffer = console::OperatorNewArray(kRollTexelBytes);
  if (l->layoutBuffer == 0 || l->cornerBuffer == 0 || l->texelBuffer == 0) {
    LogText("no memory for the roll's text buffers: the roll is not drawn", layer);
  }
  // The first live roll saves the font's wrap width, the last one puts it
  // back, whatever order they go in.
  auto font = Font();
  l->savedWrapWidth = font->wrapWidth;
  auto state = WidthState();
  // Only the first roll may save the width, as a later one would save kRollWrapWidth. If the font
  // had 500, roll A saves 500 and roll B just raises the count to 2; deleting A leaves 1, and
  // deleting B puts 500 back.
  if (state->liveLayers <= 0) {
    state->liveLayers = 0;
    state->savedWidth = font->wrapWidth;
  }
  state->liveLayers = state->liveLayers + 1;
  font->wrapWidth = kRollWrapWidth;
  return layer;
}

void DestructTextRollLayer(uint32_t layer) {
  auto l = Roll(layer);
  l->base.classTable = kTextRollLayerClassTable;
  for (be<uint32_t>* buffer : {&l->texelBuffer, &l->cornerBuffer, &l->layoutBuffer}) {
    if (*buffer != 0) console::OperatorDeleteArray(*buffer);
    *buffer = 0;
  }
  auto state = WidthState();
  // The test keeps the count from falling below zero.
  if (state->liveLayers > 0) {
    state->liveLayers = state->liveLayers - 1;
    if (state->liveLayers == 0) Font()->wrapWidth = state->savedWidth;
  }
  ReleaseLayerText(layer, layer + uint32_t(offsetof(TextRollLayer, textCopy)));
  DestructMovieLayer(layer);
}

uint32_t DeleteTextRollLayer(uint32_t layer, uint32_t flags) {
  DestructTextRollLayer(layer);
  if (flags & 1) console::OperatorDelete(layer);
  return layer;
}

// Moves the roll on by one step, draws the movie picture and then the entries that are inside it,
// once for the shadow and once for the text.
void DrawTextRollLayer(uint32_t layer) {
  auto l = Roll(layer);
  // Counted before the picture test, so the roll keeps moving whenever the layer is not paused,
  // even if nothing can be drawn.
  if (!SlotSays(layer, kMovieSlotPaused)) l->elapsed = l->elapsed + 1;
  DrawMovieLayer(layer);
  if (!SlotSays(layer, kMovieSlotHasPicture)) return;
  if (l->layoutBuffer == 0 || l->cornerBuffer == 0 || l->texelBuffer == 0) return;
  const float zero = ImageFloat(kMovieTextZero), half = ImageFloat(kMovieHalf);
  const float percent = ImageFloat(kRollPercentScale), extent = ImageFloat(kRollExtentScale);
  const int32_t width = VideoWord(layer, kVideoWidthOffset), height = VideoWord(layer, kVideoHeightOffset);
  const int32_t count = std::min<int32_t>(l->entryCount, int32_t(kTextRollEntryLimit));
  const int32_t text_size = l->sizePercent;
  const uint32_t font = GetFontSystem();
  const uint32_t layout = l->layoutBuffer;
  for (int pass = 0; pass < 2; ++pass) {
    const float shadow_x = float(int32_t(l->shadowX)), shadow_y = float(int32_t(l->shadowY));
    const bool no_shadow = shadow_x == zero && shadow_y == zero;
    const uint32_t colour = pass == 0 ? 0xFF000000u : 0xFFFFFFFFu;
    const float offset_x = pass == 0 ? shadow_x : zero, offset_y = pass == 0 ? shadow_y : zero;
    // Multiplied as unsigned so that a large product wraps instead of being an undefined signed
    // overflow. At the default speed of 10, 300 steps give 3000 before scaling.
    const int32_t scroll_pictures = int32_t(uint32_t(int32_t(l->speed)) * uint32_t(int32_t(l->elapsed)));
    const int32_t scroll = SaturatingInt(float(scroll_pictures) * ImageFloat(kRollScrollScale));
    int32_t roll = 0;
    for (int32_t i = 0; i < count; ++i) {
      const TextRollEntry& e = l->entries[i];
      // Gaps add up, so this must run before any skip below. Gaps of 100, 40 and 40 put the
      // entries at 100, 140 and 180; with a scroll of 120 they stand at -20, 20 and 60 from the
      // picture's top.
      roll = int32_t(uint32_t(roll) + uint32_t(int32_t(e.gap)));
      const float scale = float(int32_t(uint32_t(int32_t(e.sizePercent)) * uint32_t(text_size))) * percent;
      const int32_t position = int32_t(uint32_t(roll) - uint32_t(scroll));
      // The entry has left at the top; the limit grows with its text size. Once this holds for the
      // last entry, the whole roll has finished.
      if (float(position) < scale * extent) {
        if (i == count - 1) l->finished = 1;
        continue;
      }
      // Below the lower edge. The entries after it lie further down as long as their gaps are not
      // negative, so the pass can stop.
      if (position >= height) break;
      float x = l->base.x;
      const float y = (float(l->base.y) - float(height) * half) + float(position);
      int32_t alignment = 2, underline = -1;
      const int32_t offset = e.offset;
      // Around a layer x of 640, an offset of 20 makes left text end at 620 and right text start
      // at 660. Counted from the edge of a 1280-wide picture, an offset of 200 centres the text on
      // 200. Other entries are centred on x, and for an underlined one the offset is the bar's
      // height in the line instead.
      switch (int32_t(e.placement)) {
        case kRollUnderlined: underline = offset; break;
        case kRollLeft: x = x - float(offset); alignment = 3; break;
        case kRollRight: x = x + float(offset); alignment = 1; break;
        case kRollFromEdge: x = x + (float(offset) - float(width) * half); break;
        default: break;
      }
      // An entry that lays out to nothing is not drawn: the buffer would
      // still hold an earlier entry.
      if (LayoutTextById(font, e.textId, 0, layout, kRollLayoutCapacity) < 1) continue;
      if (pass == 0 && no_shadow) continue;
      DrawLaidOutText(layer, x + offset_x, y + offset_y, scale, scale, colour, alignment, underline, layout);
    }
  }
}

// Queues one laid-out entry line by line: a matrix with scale and position, a textured quad for
// each glyph and, if asked for, an underline bar.
void DrawLaidOutText(uint32_t layer, float x, float y, float scale_x, float scale_y, uint32_t colour,
                     int32_t alignment, int32_t underline, uint32_t layout) {
  auto l = Roll(layer);
  const uint32_t corners = l->cornerBuffer, texels = l->texelBuffer;
  const uint32_t renderer = GameRenderer();
  const float zero = ImageFloat(kMovieTextZero), half = ImageFloat(kMovieHalf);
  GuestStackFrame frame;
  const uint32_t matrix = frame.Allocate(64);
  const uint32_t bar = frame.Allocate(64);
  // Scale sits on the diagonal and the translation in the last row, so byte 48 is the x that each
  // line replaces. The y stays the same for all lines; their vertical spacing comes from the glyph
  // positions.
  const float rows[16] = {scale_x, 0, 0, 0, 0, scale_y, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
  for (uint32_t i = 0; i < 16; ++i) Store<float>(matrix + 4 * i, rows[i]);
  const auto header = GuestRef<TextLayout>(layout);
  const uint32_t texture = FindTextureInMap(kFontTextureKeyBase + uint32_t(int32_t(header->face)));
  const int32_t lines = header->lineCount;
  uint32_t line = layout + uint32_t(sizeof(TextLayout));
  for (int32_t n = 0; n < lines; ++n) {
    const auto record = GuestRef<LayoutLine>(line);
    const int32_t bytes = record->bytes, glyphs = record->glyphCount, line_width = record->width;
    // A line record that does not hold its own glyphs ends the layout.
    if (glyphs < 0 || bytes < int32_t(sizeof(LayoutLine)) || (bytes - 16) / 16 < glyphs) break;
    float tx = x;
    if (alignment == 2) {
      // The recorded width is unscaled, so it is scaled before it shifts the line. For width 200,
      // scale 1.5 and x 640, a centred line starts at 490 and one with alignment 3 at 340, ending
      // at 640.
      tx = x - float(line_width) * scale_x * half;
    } else if (alignment == 3) {
      tx = x - float(line_width) * scale_x;
    }
    Store<float>(matrix + 48, tx);
    QueueDrawVerticesRecord(renderer, matrix, kMatrixLayerCode);
    // Glyphs beyond the batch size are left out of the line.
    const uint32_t batch = std::min<uint32_t>(uint32_t(glyphs), kRollGlyphBatch);
    for (uint32_t i = 0; i < batch; ++i) {
      const auto g = GuestRef<LayoutGlyph>(line + uint32_t(sizeof(LayoutLine)) + 16 * i);
      const int16_t left = g->left, top = g->top, right = g->right, bottom = g->bottom;
      const float gx = float(int16_t(g->x)), gy = float(int16_t(g->y));
      // The quad is as large as the glyph's area in the texture, so the matrix alone sets the
      // drawn size.
      const float gw = float(right - left), gh = float(bottom - top);
      const uint32_t c = corners + 64 * i;
      PutCorner(c, gx, gy);
      PutCorner(c + 16, gx + gw, gy);
      PutCorner(c + 32, gx + gw, gy + gh);
      PutCorner(c + 48, gx, gy + gh);
      // Texture coordinates follow the same corner order as the positions: top left, top right,
      // bottom right, bottom left.
      const int16_t pairs[8] = {left, top, right, top, right, bottom, left, bottom};
      for (uint32_t k = 0; k < 8; ++k) Store<uint16_t>(texels + 16 * i + 2 * k, uint16_t(pairs[k]));
    }
    CallGuest(QueueQuadsAddress(), renderer, batch, corners, texels, colour, texture);
    // The bar is 2 units high and as wide as the line, in the unscaled units of the glyphs: an
    // underline of 30 spans 30 to 32. A negative value means no bar.
    if (underline >= 0) {
      const float u = float(underline), w = float(line_width);
      PutCorner(bar, zero, u);
      PutCorner(bar + 16, w, u);
      PutCorner(bar + 32, w, u + 2.0f);
      PutCorner(bar + 48, zero, u + 2.0f);
      QueueQuadList(renderer, bar, colour);
    }
    // Steps by the recorded size, not the glyph count, so any extra bytes in a record are passed
    // over.
    line += uint32_t(bytes);
  }
}

// Reports a picture until the text has scrolled out, even after the movie has none, because
// DrawTextRollLayer stops at this predicate.
uint32_t TextRollHasPicture(uint32_t layer) {
  if (HasMovieLayerPicture(layer) == 1) return 1;
  return Roll(layer)->finished == 0 ? 1 : 0;
}

// Both the movie and the text must have ended, whichever takes longer.
uint32_t IsTextRollFinished(uint32_t layer) {
  return IsMovieLayerFinished(layer) == 1 && Roll(layer)->finished == 1 ? 1 : 0;
}

void AdvanceTextRoll(uint32_t layer, int32_t pictures) {
  auto l = Roll(layer);
  // One less than the pictures passed, since the next unpaused draw adds one itself: for 3
  // pictures this adds 2 and the draw the third.
  l->elapsed = int32_t(uint32_t(int32_t(l->elapsed)) + uint32_t(pictures) - 1u);
}

}  // namespace game
