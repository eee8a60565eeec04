// Text layout: a text's codes, with the texts and slots it embeds spliced in,
// become a TextLayout of lines and glyph entries. The codes are first
// gathered into one flat run (embeds followed up to kEmbedDepthLimit deep),
// so that the word-wrap back-off walks one array whatever the text embeds.
#include <algorithm>
#include <atomic>
#include <vector>

#include "game/draw2d/font_system.h"
#include "game/draw2d/layer_2d.h"
#include "game/support/log.h"
#include "draw2d_internal.h"
#include "game/support/once_flag.h"

namespace game {

namespace {

enum class ItemKind : uint8_t { kCode, kIdEmbed };

struct Item {
  int16_t code;
  ItemKind kind;
};

constexpr uint32_t kLayoutHeaderBytes = 16;
constexpr uint32_t kLineHeaderBytes = 16;
constexpr uint32_t kGlyphBytes = 16;
constexpr uint32_t kSlotTextWords = kTextSlotCodes + 1;

// The run of codes of one layout; reused from call to call.
struct Run {
  std::vector<Item> items;
  std::size_t budget = 0;
  bool overflow = false;
};

void LogDeepEmbed() {
  static OnceFlag logged;
  if (!logged.First()) return;
  if (auto* log = CoreLogger()) {
    log->warn("[text] a text embeds texts deeper than {} levels (or itself): the deeper ones are dropped",
              kEmbedDepthLimit);
  }
}

bool Push(Run& run, int16_t code, ItemKind kind) {
  if (run.items.size() >= run.budget) {
    run.overflow = true;
    return false;
  }
  run.items.push_back({code, kind});
  return true;
}

// Appends the codes from `at` up to their 0 (or `max_words` codes when that
// is not 0), following slot and id embeds.
void Gather(uint32_t font, uint32_t at, uint32_t max_words, int depth, Run& run) {
  for (uint32_t k = 0; max_words == 0 || k < max_words; ++k) {
    const int16_t code = Load<int16_t>(at + 2 * k);
    if (code == 0 || run.overflow) return;
    if (code <= kCodeFirstSlot && code >= kCodeLastSlot) {
      if (depth >= kEmbedDepthLimit) {
        LogDeepEmbed();
        continue;
      }
      const uint32_t slot = font + uint32_t(offsetof(FontSystem, slots)) +
                            uint32_t(sizeof(TextSlot)) * uint32_t(kCodeFirstSlot - code);
      if (Load<int16_t>(slot) >= 0) {
        Gather(font, slot + 2, kSlotTextWords, depth + 1, run);
      } else {
        Gather(font, FindTextString(font, Load<int32_t>(slot + 4)) + 2, 0, depth + 1, run);
      }
    } else if (code <= kCodeIdEmbed) {
      // The id's two words; a 0 among them is the end of the text.
      const uint16_t low = Load<uint16_t>(at + 2 * (k + 1));
      if (low == 0) return;
      const uint16_t high = Load<uint16_t>(at + 2 * (k + 2));
      if (high == 0) return;
      k += 2;
      if (!Push(run, code, ItemKind::kIdEmbed)) return;
      if (depth >= kEmbedDepthLimit) {
        LogDeepEmbed();
        continue;
      }
      Gather(font, FindTextString(font, int32_t(uint32_t(high) << 16 | low)) + 2, 0, depth + 1, run);
    } else if (code < kCodeFirstSlot && code > kCodeIdEmbed) {
      continue;  // -108 to -199 name no slot
    } else if (!Push(run, code, ItemKind::kCode)) {
      return;
    }
  }
}

// Sums and differences of words from the font data wrap as the console's
// 32-bit arithmetic does (no overflow in host arithmetic).
int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t Sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

// Lays the run out with the face's glyphs.
class Layouter {
 public:
  Layouter(uint32_t font, int32_t face, int32_t fixed_advance, uint32_t layout, uint32_t capacity)
      : f_(GuestRef<FontSystem>(font)), face_(face), fixed_(fixed_advance), layout_(layout), capacity_(capacity) {
    auto d = GuestRef<FontFace>(f_->faceDescriptors + uint32_t(sizeof(FontFace)) * uint32_t(face));
    boxes_ = f_->faces[face].glyphBoxes;
    to_char_ = f_->faces[face].glyphToChar;
    limit_ = std::min<uint32_t>(d->glyphCount, d->glyphToCharCount);
    auto first = GuestRef<GlyphBox>(boxes_);
    line_height_ = Add(Sub(first->bottom, first->top), 1);
    centre_ = Load<float>(kCentreFactor);
  }

  int32_t Run(const std::vector<Item>& items) {
    if (capacity_ < kLayoutHeaderBytes + kLineHeaderBytes) return -1;
    const bool word_wrap = f_->wordWrap != 0;
    const int64_t wrap_at = int64_t(int32_t(f_->wrapWidth)) - 10;
    bool wrapping = true;
    std::size_t line_start = 0, floor = 0;
    for (std::size_t i = 0; i < items.size();) {
      if (wrapping && word_wrap && pen_ >= wrap_at) {
        const std::ptrdiff_t at = BackOff(items, i, std::max(line_start, floor));
        if (at >= 0) {
          if (!LineBreak()) return -1;
          i = std::size_t(at) + 1;
          line_start = floor = i;
          continue;
        }
        floor = i + 1;
      }
      const Item& item = items[i];
      if (item.code == kCodeLineBreak) {
        if (!LineBreak()) return -1;
        line_start = floor = i + 1;
      } else if (item.code == kCodeNoWrap) {
        wrapping = false;
      } else if (PlacesGlyph(item)) {
        if (!Place(item.code)) return -1;
      }
      ++i;
    }
    WriteLineHeader();
    ++lines_;
    auto header = GuestRef<TextLayout>(layout_);
    const int32_t total = int32_t(kLayoutHeaderBytes + line_bytes_);
    header->totalBytes = total;
    header->lineCount = lines_;
    header->totalHeight = Add(line_top_, line_height_);
    header->face = face_;
    return total;
  }

 private:
  bool PlacesGlyph(const Item& item) const {
    return item.kind == ItemKind::kCode && item.code >= 1 && uint32_t(item.code) <= limit_;
  }
  static bool IsBreakPoint(const Item& item) {
    return item.kind == ItemKind::kIdEmbed || item.code == 1 || item.code == kCodeLineBreak;
  }
  int32_t Advance(int16_t glyph) const {
    auto box = GuestRef<GlyphBox>(boxes_ + kGlyphBytes * uint32_t(glyph - 1));
    return fixed_ > 0 ? fixed_ : Sub(box->right, box->left);
  }

  // Walks back from the current code to a space, line break or id embed
  // within the line, taking off the glyphs passed (the space's own one
  // included). Returns the break point's position, or -1 (nothing taken
  // off) when the line holds none with a glyph left before it.
  std::ptrdiff_t BackOff(const std::vector<Item>& items, std::size_t current, std::size_t first) {
    std::size_t j = current;
    int32_t removed = 0, width = 0;
    for (;;) {
      if (IsBreakPoint(items[j])) {
        if (count_ - removed < 1) return -1;
        break;
      }
      if (j == 0 || j - 1 < first) return -1;
      --j;
      if (PlacesGlyph(items[j])) {
        ++removed;
        width = Add(width, Advance(items[j].code));
      }
    }
    count_ -= removed;
    offset_ -= kGlyphBytes * uint32_t(removed);
    pen_ = Sub(pen_, width);
    return std::ptrdiff_t(j);
  }

  void WriteLineHeader() {
    auto line = GuestRef<LayoutLine>(layout_ + line_header_);
    line->bytes = int32_t(kLineHeaderBytes + kGlyphBytes * uint32_t(count_));
    line->glyphCount = count_;
    line->width = pen_;
    line->zero = 0;
    line_bytes_ += kLineHeaderBytes + kGlyphBytes * uint32_t(count_);
  }

  bool LineBreak() {
    WriteLineHeader();
    ++lines_;
    line_top_ = Add(line_top_, line_height_);
    if (uint64_t(offset_) + kLineHeaderBytes > capacity_) return false;
    line_header_ = offset_;
    offset_ += kLineHeaderBytes;
    pen_ = 0;
    count_ = 0;
    return true;
  }

  bool Place(int16_t glyph) {
    if (uint64_t(offset_) + kGlyphBytes > capacity_) return false;
    auto box = GuestRef<GlyphBox>(boxes_ + kGlyphBytes * uint32_t(glyph - 1));
    int32_t x = pen_;
    const int32_t width = Sub(box->right, box->left);
    if (fixed_ > 0) {
      const float glyph_part = float(width) * centre_;
      const float cell_part = float(fixed_) * centre_;
      x = Sub(pen_, draw2d_internal::TruncateSaturating(glyph_part - cell_part));
      pen_ = Add(pen_, fixed_);
    } else {
      pen_ = Add(pen_, width);
    }
    auto g = GuestRef<LayoutGlyph>(layout_ + offset_);
    g->x = int16_t(x);
    g->y = int16_t(line_top_);
    g->left = int16_t(box->left);
    g->top = int16_t(box->top);
    g->right = int16_t(box->right);
    g->bottom = int16_t(box->bottom);
    g->character = GuestRef<CharGlyphPair>(to_char_ + 4 * uint32_t(glyph - 1))->character;
    offset_ += kGlyphBytes;
    ++count_;
    return true;
  }

  GuestRef<FontSystem> f_;
  int32_t face_, fixed_;
  uint32_t layout_, capacity_;
  uint32_t boxes_ = 0, to_char_ = 0, limit_ = 0;
  int32_t line_height_ = 0;
  float centre_ = 0.5f;
  int32_t pen_ = 0, line_top_ = 0, count_ = 0, lines_ = 0;
  uint32_t line_header_ = kLayoutHeaderBytes, offset_ = kLayoutHeaderBytes + kLineHeaderBytes;
  uint32_t line_bytes_ = 0;
};

Run& ReusedRun(uint32_t capacity) {
  thread_local Run run;
  run.items.clear();
  run.overflow = false;
  // No run longer than a quarter of the capacity in codes can be laid out
  // usefully; the bound keeps self-embedding texts from growing without end.
  run.budget = capacity / 4 + 64;
  return run;
}

bool FaceLoaded(uint32_t font, int32_t face) {
  auto f = GuestRef<FontSystem>(font);
  return face >= 0 && face < f->faceCount && face < int32_t(kFontFaceLimit);
}

}  // namespace

int32_t LayoutTextById(uint32_t font, int32_t id, int32_t fixed_advance, uint32_t layout, uint32_t capacity) {
  if (GuestRef<FontSystem>(font)->fontData == 0) return 0;
  const uint32_t text = FindTextString(font, id);
  const int32_t face = Load<int16_t>(text);
  if (!FaceLoaded(font, face)) return 0;
  Run& run = ReusedRun(capacity);
  Gather(font, text + 2, 0, 0, run);
  if (run.overflow) return -1;
  return Layouter(font, face, fixed_advance, layout, capacity).Run(run.items);
}

int32_t LayoutTextString(uint32_t font, uint32_t bytes, int32_t face, int32_t fixed_advance, uint32_t layout,
                         uint32_t capacity) {
  auto f = GuestRef<FontSystem>(font);
  if (f->fontData == 0 || !FaceLoaded(font, face)) return 0;
  auto d = GuestRef<FontFace>(f->faceDescriptors + uint32_t(sizeof(FontFace)) * uint32_t(face));
  const uint32_t to_glyph = f->faces[face].charToGlyph, to_char = f->faces[face].glyphToChar;
  const uint32_t pairs = d->charToGlyphCount;
  const int32_t replacement = f->replacementEntry[face];
  const bool has_replacement = replacement >= 0 && uint32_t(replacement) < d->glyphToCharCount;
  Run& run = ReusedRun(capacity);
  for (uint32_t p = bytes; !run.overflow;) {
    const uint8_t lead = Load<uint8_t>(p++);
    if (lead == 0) break;
    uint16_t character = lead;
    if ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF)) {
      const uint8_t second = Load<uint8_t>(p);
      if (second == 0) break;
      character = uint16_t(lead + 256 * second);
      ++p;
    }
    bool matched = false;
    for (uint32_t e = 0; e < pairs; ++e) {
      auto pair = GuestRef<CharGlyphPair>(to_glyph + 4 * e);
      if (pair->character == character) {
        Push(run, int16_t(uint16_t(pair->glyph)), ItemKind::kCode);
        matched = true;
        break;
      }
    }
    if (character == 10) {
      Push(run, kCodeLineBreak, ItemKind::kCode);
    } else if (!matched && has_replacement) {
      Push(run, int16_t(uint16_t(GuestRef<CharGlyphPair>(to_char + 4 * uint32_t(replacement))->glyph)),
           ItemKind::kCode);
    }
  }
  if (run.overflow) return -1;
  // The string has no slot or id embeds and no -4: only glyphs and breaks.
  for (Item& item : run.items) {
    if (item.code < 0 && item.code != kCodeLineBreak) item.code = 0;
  }
  return Layouter(font, face, fixed_advance, layout, capacity).Run(run.items);
}

}  // namespace game
