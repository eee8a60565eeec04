/*
 * Keeps the loaded font's addresses and counts in guest memory, turns font data from file byte
 * order to guest byte order, and fills and looks up texts. LoadFontData is the way in: it measures
 * the block, runs FontDataCheck over the little-endian words, and only then lets ConvertFontData
 * rewrite them in place and point the FontSystem at the tables. FindTextString and
 * SetTextSlotFromString read those converted tables, so they depend on a finished load. The scroll
 * steps, the slot-number format and the fallback text come from the image data, which has to be
 * filled before the initialiser or a load reads it.
 */
#include "game/draw2d/font_system.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "console/crt.h"
#include "rex/memory/guest_heap.h"
#include "console/format.h"
#include "console/heap.h"
#include "game/draw2d/layer_2d.h"
#include "game/support/log.h"
#include "draw2d_internal.h"
#include "game/support/stack_frame.h"
#include "rex/byte_order.h"

namespace game {

namespace {

using draw2d_internal::Font;
using draw2d_internal::GlobalSet;


constexpr uint32_t kSlotWords = uint32_t(sizeof(TextSlot) / 2);
constexpr uint32_t kFormatBufferBytes = 64;

// Little-endian reads of the unconverted block.
uint32_t ReadLe32(uint32_t at) { return rex::ByteSwap(Load<uint32_t>(at)); }
uint16_t ReadLe16(uint32_t at) { return rex::ByteSwap(Load<uint16_t>(at)); }

// The swap is its own inverse: a word turned twice is back in file order. That is why the
// conversion below keeps track of what it has already turned.
void Swap32(uint32_t at) { Store<uint32_t>(at, ReadLe32(at)); }
void Swap16(uint32_t at) { Store<uint16_t>(at, ReadLe16(at)); }

// The glyph code of an ASCII character, or 0 when it has none.
int16_t AsciiGlyphCode(int8_t c) {
  // The codes run without gaps from 1 to 85: space 1, A-Z 2 to 27, a-z 28 to 53, digits 54 to 63,
  // '!' to '/' 64 to 78, ':' to '@' 79 to 85. For example 'A' is 65 - 63 = 2 and '?' is 63 + 21 =
  // 84. The characters from '[' to '`' and above 'z' have no code, and 0 is free to mean that
  // because it also ends a text.
  if (c == ' ') return 1;
  if (c >= 'A' && c <= 'Z') return int16_t(c - 63);
  if (c >= 'a' && c <= 'z') return int16_t(c - 69);
  if (c >= '0' && c <= '9') return int16_t(c + 6);
  if (c >= 33 && c <= 47) return int16_t(c + 31);
  if (c >= 58 && c <= 64) return int16_t(c + 21);
  return 0;
}

// --- The check of a font data block ---------------------------------------------
//
// Every table and text of the block is located from its little-endian words
// and must lie inside the block; tables may not overlap each other or a text
// (texts may share words: the conversion turns each word once), so that
// what the check read is what the conversion and layout find afterwards.

struct Region {
  // Byte offset from the start of the block, and length. Both are 64-bit because a 32-bit count
  // from the file times an entry size can exceed 32 bits.
  uint64_t start, bytes;
};

// Run gathers the tables in tables_ as it goes, and CheckTexts compares the texts with that list,
// so the texts have to come last. Nothing in the block is written here.
class FontDataCheck {
 public:
  FontDataCheck(uint32_t block, uint64_t size) : block_(block), size_(size) {}

  // The reason the block is refused, or empty when it is accepted.
  std::string Run() {
    if (size_ < sizeof(FontDataHeader)) return fmt::format("the block of {} bytes has no room for its header", size_);
    const uint32_t faces = ReadLe32(block_), strings = ReadLe32(block_ + 4), index = ReadLe32(block_ + 8);
    if (faces == 0 || faces > kFontFaceLimit) return fmt::format("{} faces (1 to 32 are allowed)", faces);
    // The descriptors are proved to lie inside the block before the loop below reads them. Adding
    // both regions first also means that later tables are compared with them.
    if (!Add({0, sizeof(FontDataHeader)}) || !Add({sizeof(FontDataHeader), uint64_t(faces) * sizeof(FontFace)})) {
      return "the face descriptors do not fit in the block";
    }
    for (uint32_t i = 0; i < faces; ++i) {
      const uint32_t face = block_ + uint32_t(sizeof(FontDataHeader) + sizeof(FontFace) * i);
      const uint32_t glyphs = ReadLe32(face);
      if (glyphs == 0) return fmt::format("face {} has no glyphs", i);
      // Descriptor words 1 to 3 are the table offsets. The box table's length comes from the glyph
      // count in word 0, those of the two pair tables from words 4 and 5.
      const Region tables[] = {{ReadLe32(face + 4), uint64_t(glyphs) * sizeof(GlyphBox)},
                               {ReadLe32(face + 8), uint64_t(ReadLe32(face + 16)) * sizeof(CharGlyphPair)},
                               {ReadLe32(face + 12), uint64_t(ReadLe32(face + 20)) * sizeof(CharGlyphPair)}};
      for (const Region& table : tables) {
        if (!Add(table)) return fmt::format("a table of face {} lies outside the block or over another table", i);
      }
    }
    if (!Add({index, uint64_t(strings) * sizeof(TextIndexEntry)})) {
      return fmt::format("the text index of {} entries lies outside the block or over a table", strings);
    }
    return CheckTexts(faces, strings, index);
  }

 private:
  // Marks a table's bytes; false when it leaves the block or overlaps a
  // table already marked (an identical table may be shared).
  bool Add(const Region& r) {
    // The start is compared first so that the subtraction cannot go below zero. An empty table may
    // start exactly at the end of the block.
    if (r.start > size_ || r.bytes > size_ - r.start) return false;
    for (const Region& other : tables_) {
      if (other.start == r.start && other.bytes == r.bytes) return true;
      // Regions are half-open, so tables that merely touch are accepted: 16 to 48 and 48 to 80 do
      // not overlap. Empty tables overlap nothing.
      if (r.bytes != 0 && other.bytes != 0 && r.start < other.start + other.bytes && other.start < r.start + r.bytes) {
        return false;
      }
    }
    tables_.push_back(r);
    return true;
  }

  std::string CheckTexts(uint32_t faces, uint32_t strings, uint32_t index) {
    // The pool has no offset of its own in the header: it begins directly after the last index
    // entry, and ConvertFontData computes it in the same way.
    const uint64_t pool = uint64_t(index) + uint64_t(strings) * sizeof(TextIndexEntry);
    if (strings == 0) return {};
    // Words from the pool to the end of the block: where each run of codes
    // ends, and how many table bytes lie before each word.
    const uint64_t words = (size_ - std::min(size_, pool)) / 2;
    // Filled from the back, next_zero[w] is the first zero word at or after w, or `words` when
    // there is none. Each text then finds its end in one lookup, however many texts share the same
    // words.
    std::vector<uint64_t> next_zero(words + 1, words);
    for (uint64_t w = words; w-- > 0;) next_zero[w] = ReadLe16(uint32_t(block_ + pool + 2 * w)) == 0 ? w : next_zero[w + 1];
    std::vector<uint8_t> in_table(words, 0);
    for (const Region& t : tables_) {
      for (uint64_t b = std::max(t.start, pool); b < t.start + t.bytes; ++b) {
        if ((b - pool) / 2 < words) in_table[(b - pool) / 2] = 1;
      }
    }
    // Prefix sums: a range of words is free of table bytes exactly when the sums at its two ends
    // are equal.
    std::vector<uint64_t> tables_before(words + 1, 0);
    for (uint64_t w = 0; w < words; ++w) tables_before[w + 1] = tables_before[w] + in_table[w];
    for (uint32_t i = 0; i < strings; ++i) {
      const uint64_t start = ReadLe32(uint32_t(block_ + index + sizeof(TextIndexEntry) * i + 4));
      if (start >= words) return fmt::format("text {} starts outside the block", i);
      const uint32_t face = ReadLe16(uint32_t(block_ + pool + 2 * start));
      if (face >= faces) return fmt::format("text {} names face {} of {}", i, face, faces);
      // The search starts after the face word, because face 0 is itself a zero word and would look
      // like the end. With start 4 and words 0, 2, 3, 0, the lookup at word 5 gives end 7, and the
      // table test covers words 4 to 7.
      const uint64_t end = start + 1 < words ? next_zero[start + 1] : words;
      if (end >= words) return fmt::format("text {} has no end inside the block", i);
      if (tables_before[end + 1] != tables_before[start]) return fmt::format("text {} lies over a table", i);
    }
    return {};
  }

  uint32_t block_;
  uint64_t size_;
  std::vector<Region> tables_;
};

void LogRefused(std::string_view reason) {
  if (auto* log = CoreLogger()) log->warn("[text] font data refused: {}", reason);
}

}  // namespace

uint32_t GetFontSystem() { return kFontSystem; }

void InitFontSystem(uint32_t font) {
  auto f = Font(font);
  f->stringCount = 0;
  f->faceCount = 0;
  f->fontData = 0;
  f->faceDescriptors = 0;
  f->textIndex = 0;
  f->textPool = 0;
  f->wrapWidth = 0;
  std::memset(GuestToHost(font + offsetof(FontSystem, faces)), 0, sizeof(f->faces));
  std::memset(GuestToHost(font + offsetof(FontSystem, slots)), 0, sizeof(f->slots));
}

// Allocates only the buffers whose word is 0, so buffers that already exist are kept.
// InitFontSystem leaves these words alone, and resetting the font therefore does not lose them.
void CreateFontSystemBuffers(uint32_t font) {
  auto f = Font(font);
  for (auto& buffer : f->layoutBuffers) {
    if (buffer == 0) buffer = console::OperatorNewArray(kLayoutBufferBytes);
  }
  const float rest = Load<float>(kLowConstant);
  f->scroll1Position = rest;
  f->scroll2Position = rest;
  f->scroll1Text = -1;
  f->scroll2Text = -1;
  f->scroll1Hold = 0;
  f->scroll2Hold = 0;
  f->scroll2Drawn = 0;
  f->horizontalStep = Load<float>(kHorizontalScrollStep);
  f->verticalStep = Load<float>(kVerticalScrollStep);
  f->horizontalHold = 60;
  f->horizontalGap = 200;
  f->horizontalClipLeft = 0;
  f->horizontalClipRight = 1280;
  f->horizontalFitWidth = 1152;
  f->verticalHold = 180;
  f->verticalGap = 340;
  f->verticalClipTop = 170;
  f->verticalClipBottom = 450;
  for (auto& size : f->faceSize) size = 0;
}

void ReleaseFontSystemBuffers(uint32_t font) {
  auto f = Font(font);
  for (auto& buffer : f->layoutBuffers) {
    if (buffer != 0) console::OperatorDeleteArray(buffer);
    // Clearing the word makes a second release do nothing and lets CreateFontSystemBuffers
    // allocate again.
    buffer = 0;
  }
}

void FontSystemExitRoutine() { ReleaseFontSystemBuffers(GetFontSystem()); }

void FontSystemInitialiser() {
  InitFontSystem(GetFontSystem());
  CreateFontSystemBuffers(GetFontSystem());
  console::atexit(rex::HostRoutineAddress<&FontSystemExitRoutine>());
}

// A quick lower bound taken from the header and the last index entry alone; FontDataCheck examines
// every text. With index offset 64, 3 texts and a last text offset of 10, the pool starts at 64 +
// 24 = 88 and the size must be at least 88 + 20 = 108.
bool CheckFontDataSize(uint32_t, uint32_t block, uint32_t size) {
  if (size < sizeof(FontDataHeader)) return false;
  const uint64_t strings = ReadLe32(block + 4), index = ReadLe32(block + 8);
  const uint64_t pool = index + 8 * strings;
  if (size < pool) return false;
  if (strings == 0) return true;
  const uint64_t last = ReadLe32(uint32_t(block + index + 8 * (strings - 1) + 4));
  return size >= pool + 2 * last;
}

int32_t LoadFontData(uint32_t font, uint32_t block, uint32_t size) {
  // A loaded block is already in guest byte order, so checking it again would misread its words
  // and converting it again would turn them back. The address alone decides this.
  if (block != 0 && Font(font)->fontData == block) return 0;
  if (size != 0 && !CheckFontDataSize(font, block, size)) {
    LogRefused(fmt::format("the block does not hold {} bytes", size));
    return 1;
  }
  const uint32_t extent = block != 0 ? console::HeapBytesFrom(block) : 0;
  if (extent == 0) {
    LogRefused("the block is not in a live allocation");
    return 1;
  }
  // A stated size can narrow the checked range but never widen it past the allocation: 5000 stated
  // bytes in a 4096-byte extent are checked as 4096.
  const uint64_t checked = size != 0 ? std::min<uint64_t>(size, extent) : extent;
  const std::string reason = FontDataCheck(block, checked).Run();
  if (!reason.empty()) {
    LogRefused(reason);
    return 1;
  }
  ConvertFontData(font, block);
  if (auto* log = CoreLogger()) {
    log->info("[text] font loaded: {} faces, {} texts", int32_t(Font(font)->faceCount), int32_t(Font(font)->stringCount));
  }
  return 0;
}

// Precondition: the block has passed FontDataCheck and is still in file order. Nothing here can
// fail or be undone, and the loops trust the counts and offsets they read.
void ConvertFontData(uint32_t font, uint32_t block) {
  auto f = Font(font);
  const uint32_t faces = ReadLe32(block), strings = ReadLe32(block + 4);
  // Words already turned, so that shared tables and texts are turned once.
  std::vector<std::pair<uint32_t, uint32_t>> turned_tables;
  // Identifies a table by address and byte count. Faces may name the same table, and a second pass
  // over it would restore the file order.
  auto first_time = [&turned_tables](uint32_t at, uint32_t bytes) {
    for (const auto& t : turned_tables) {
      if (t.first == at && t.second == bytes) return false;
    }
    turned_tables.emplace_back(at, bytes);
    return true;
  };
  for (uint32_t w = 0; w < 4; ++w) Swap32(block + 4 * w);
  f->fontData = block;
  f->stringCount = int32_t(strings);
  f->faceCount = int32_t(faces);
  f->faceDescriptors = block + uint32_t(sizeof(FontDataHeader));
  for (uint32_t i = 0; i < faces && i < kFontFaceLimit; ++i) {
    const uint32_t face = block + uint32_t(sizeof(FontDataHeader) + sizeof(FontFace) * i);
    // The descriptor has to be turned before the GuestRef below reads its offsets and counts. Its
    // last two words are unused and stay as they were.
    for (uint32_t w = 0; w < 6; ++w) Swap32(face + 4 * w);
    auto d = GuestRef<FontFace>(face);
    const uint32_t boxes = block + d->glyphBoxOffset, to_char = block + d->glyphToCharOffset;
    const uint32_t to_glyph = block + d->charToGlyphOffset;
    f->faces[i].glyphBoxes = boxes;
    f->faces[i].glyphToChar = to_char;
    f->faces[i].charToGlyph = to_glyph;
    if (first_time(boxes, d->glyphCount * 16)) {
      for (uint32_t w = 0; w < 4 * d->glyphCount; ++w) Swap32(boxes + 4 * w);
    }
    if (first_time(to_char, d->glyphToCharCount * 4)) {
      for (uint32_t w = 0; w < 2 * d->glyphToCharCount; ++w) Swap16(to_char + 2 * w);
    }
    if (first_time(to_glyph, d->charToGlyphCount * 4)) {
      for (uint32_t w = 0; w < 2 * d->charToGlyphCount; ++w) Swap16(to_glyph + 2 * w);
    }
  }
  const uint32_t index = block + Load<uint32_t>(block + 8);
  for (uint32_t w = 0; w < 2 * strings; ++w) Swap32(index + 4 * w);
  f->textIndex = index;
  const uint32_t pool = index + 8 * strings;
  f->textPool = pool;
  std::vector<bool> turned;
  for (uint32_t i = 0; i < strings; ++i) {
    const uint32_t start = Load<uint32_t>(index + 8 * i + 4);
    if (turned.size() <= start + 1) turned.resize(start + 2, false);
    // The face word is handled apart from the codes because a face of 0 must not end the text.
    if (!turned[start]) {
      Swap16(pool + 2 * start);
      turned[start] = true;
    }
    for (uint32_t w = start + 1;; ++w) {
      if (turned.size() <= w) turned.resize(std::size_t(w) * 2 + 2, false);
      // Stopping here is enough: the text that turned this word went on to its zero word, or met
      // words turned in the same way, so the rest of the run is done. Going on would turn those
      // words back.
      if (turned[w]) break;
      Swap16(pool + 2 * w);
      turned[w] = true;
      if (Load<uint16_t>(pool + 2 * w) == 0) break;
    }
  }
  GuestStackFrame frame;
  const uint32_t buffer = frame.Allocate(kFormatBufferBytes);
  const std::string format = rex::ReadGuestString(kSlotNumberFormat, kFormatBufferBytes);
  // Each load overwrites all eight slots with their own numbers. With the format "%d", slot 3
  // holds the text "3", which is glyph code 51 + 6 = 57 followed by 0.
  for (uint32_t n = 0; n < kTextSlotCount; ++n) {
    const console::PrintfArg arg{int32_t(n)};
    std::string text = console::FormatPrintf(format, std::span<const console::PrintfArg>(&arg, 1));
    text.resize(std::min<std::size_t>(text.size(), kFormatBufferBytes - 1));
    rex::WriteGuestString(buffer, text);
    SetTextSlotAscii(font, font + uint32_t(offsetof(FontSystem, slots) + sizeof(TextSlot) * n), buffer);
  }
  f->wordWrap = 1;
  // In pixels; together with wordWrap this replaces the wrap width of 0 left by InitFontSystem, so
  // a different width has to be set after the load.
  f->wrapWidth = 100000;
}

// Here `slot` is the slot's guest address, whereas ClearTextSlot takes a slot number. The 32-bit
// id at byte 4 takes the place of codes[1] and codes[2].
void SetTextSlotId(uint32_t, uint32_t slot, int32_t id) {
  Store<int16_t>(slot, -1);
  Store<int16_t>(slot + 2, -1);
  Store<int32_t>(slot + 4, id);
}

void ClearTextSlot(uint32_t font, uint32_t slot, int32_t id) {
  if (slot >= kTextSlotCount) return;
  SetTextSlotId(font, font + uint32_t(offsetof(FontSystem, slots)) + uint32_t(sizeof(TextSlot)) * slot, id);
}

void SetTextSlotAscii(uint32_t, uint32_t slot, uint32_t text) {
  Store<int16_t>(slot, 0);
  uint32_t at = slot + 2;
  int32_t count = 0;
  for (uint32_t p = text;; ++p) {
    const int8_t c = Load<int8_t>(p);
    if (c == 0) break;
    if (const int16_t code = AsciiGlyphCode(c); code != 0) {
      Store<int16_t>(at, code);
      at += 2;
    }
    // Tested after the store, so up to 34 characters are read: the count is 33 at the last one.
    // That fills codes[0] to codes[33] and leaves codes[34] for the closing zero. Characters
    // without a glyph code are dropped but still count.
    if (count > 32) break;
    ++count;
  }
  Store<int16_t>(at, 0);
}

void SetTextSlotFromString(uint32_t font, uint32_t slot, uint32_t bytes, int32_t face) {
  auto f = Font(font);
  if (f->fontData == 0) return;
  Store<int16_t>(slot, 0);
  uint32_t at = slot + 2;
  // Address of codes[33], the last place a glyph may go. The loop ends once `at` passes it, which
  // keeps codes[34] for the closing zero.
  const uint32_t last = slot + 2 + 2 * (kTextSlotCodes - 1);
  // `face` only selects the tables for the lookup; the slot's face word stays 0. With an unknown
  // face the bytes are read through but nothing is stored, and the slot ends up empty.
  const bool face_known = face >= 0 && face < f->faceCount;
  for (uint32_t p = bytes; at <= last;) {
    const uint8_t lead = Load<uint8_t>(p++);
    if (lead == 0) break;
    uint16_t code = lead;
    if ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF)) {
      const uint8_t second = Load<uint8_t>(p);
      if (second == 0) break;
      // The second byte forms the high half: 0x82 followed by 0xA0 gives 0xA082. A string that
      // ends after a lead byte drops that byte.
      code = uint16_t(lead + 256 * second);
      ++p;
    }
    if (!face_known) continue;
    auto d = GuestRef<FontFace>(f->faceDescriptors + uint32_t(sizeof(FontFace)) * uint32_t(face));
    const uint32_t to_glyph = f->faces[face].charToGlyph, to_char = f->faces[face].glyphToChar;
    bool stored = false;
    for (uint32_t e = 0; e < d->charToGlyphCount; ++e) {
      auto pair = GuestRef<CharGlyphPair>(to_glyph + 4 * e);
      if (pair->character == code) {
        Store<uint16_t>(at, pair->glyph);
        at += 2;
        stored = true;
        break;
      }
    }
    // An entry number in the face's glyphToChar table, not a glyph code. When it is -1 or outside
    // the table, a character without a glyph is left out.
    const int32_t replacement = f->replacementEntry[face];
    if (!stored && replacement != -1 && replacement >= 0 && uint32_t(replacement) < d->glyphToCharCount) {
      Store<uint16_t>(at, GuestRef<CharGlyphPair>(to_char + 4 * uint32_t(replacement))->glyph);
      at += 2;
    }
  }
  Store<int16_t>(at, 0);
}

// A linear search in index order, so the first of several equal ids wins. The result is the
// address of the face word: offset 10 lies 20 bytes into the pool. An unknown id, or an empty
// index, gives the fallback text rather than 0.
uint32_t FindTextString(uint32_t font, int32_t id) {
  auto f = Font(font);
  const int32_t count = f->stringCount;
  for (int32_t i = 0; i < count; ++i) {
    auto entry = GuestRef<TextIndexEntry>(f->textIndex + uint32_t(sizeof(TextIndexEntry)) * uint32_t(i));
    if (entry->id == id) return f->textPool + 2 * entry->offset;
  }
  return kFallbackText;
}

int32_t GetTextFace(uint32_t font, int32_t id) { return Load<int16_t>(FindTextString(font, id)); }

void WriteFontImageData() {
  Store<float>(kLowConstant, 0.0f);
  Store<float>(kHighConstant, 1.0f);
  Store<float>(kCentreFactor, 0.5f);
  Store<float>(kChannelScale, 255.0f);
  Store<float>(kHorizontalScrollStep, 2.0f);
  Store<float>(kVerticalScrollStep, 0.5f);
  rex::WriteGuestString(kSlotNumberFormat, "%d");
  // The fallback text: face 0, "?".
  const int16_t fallback[] = {0, AsciiGlyphCode('?'), 0};
  // Same shape as a text in the pool: face word 0, code 84, closing zero. GetTextFace therefore
  // returns 0 for an unknown id.
  for (uint32_t i = 0; i < 3; ++i) Store<int16_t>(kFallbackText + 2 * i, fallback[i]);
}

uint32_t TextModuleWords() {
  // Allocated on the first call and kept from then on, so every caller gets the same address.
  static const uint32_t words = rex::memory::AllocateGuestData(4 * kTextModuleWordCount);
  return words;
}

void TextModuleWordsInitialiser() {
  for (uint32_t i = 0; i < kTextModuleWordCount; ++i) Store<uint32_t>(TextModuleWords() + 4 * i, 0);
  console::atexit(rex::HostRoutineAddress<&TextModuleWordsExitRoutine>());
}

void TextModuleWordsExitRoutine() {}

}  // namespace game
