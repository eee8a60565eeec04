// The font system: its set-up and buffers, loading and checking a font data
// block, the text slots and text lookup.
#include <cstring>
#include <functional>
#include <string>

#include "draw2d_test.h"

namespace {

using vk8test::AsciiCodes;
using vk8test::BuildFontBlock;
using vk8test::FontContent;
using vk8test::UniformAsciiFace;

// Slots lie 72 bytes apart from byte 412 of the font system, so slot 2 starts at 412 + 144 = 556.
// A slot is a leading halfword, up to 34 codes and a closing 0: 2 + 35 * 2 = 72 bytes, with no
// room to spare.
uint32_t SlotAddress(uint32_t n) { return game::kFontSystem + 412 + 72 * n; }

// Two faces; texts 100 ("Hi"), 200 (face 1, "ok") and 300 sharing 100's
// words.
FontContent TwoFaces() {
  // The third entry repeats id 100 with another face and other words. A lookup that took the last
  // match would therefore give "second" and not "Hi".
  FontContent content;
  content.faces = {UniformAsciiFace(10, 32), UniformAsciiFace(8, 24)};
  content.texts = {{100, 0, AsciiCodes("Hi")}, {200, 1, AsciiCodes("ok")}, {100, 1, AsciiCodes("second")}};
  return content;
}

class FontSystemTest : public vk8test::Draw2dTest {
 protected:
  // Reads from byte 2, past the slot's leading halfword, and keeps the closing 0 in the result, so
  // expected lists need it too. The limit of 40 codes ends the loop when no 0 is found; it is more
  // than a slot holds, so an overrun into the next slot shows up in the comparison.
  std::vector<int16_t> SlotCodes(uint32_t n) const {
    std::vector<int16_t> codes;
    for (uint32_t at = SlotAddress(n) + 2; codes.size() < 40; at += 2) {
      const int16_t c = ReadBE<int16_t>(at);
      codes.push_back(c);
      if (c == 0) break;
    }
    return codes;
  }
  // Skips the text's face word and, unlike SlotCodes, leaves the closing 0 out, which matches what
  // AsciiCodes returns. The loop has no limit, so pass only a text that is known to end with 0.
  std::vector<int16_t> TextCodes(uint32_t text) const {
    std::vector<int16_t> codes;
    for (uint32_t at = text + 2;; at += 2) {
      const int16_t c = ReadBE<int16_t>(at);
      if (c == 0) break;
      codes.push_back(c);
    }
    return codes;
  }
  // Copies the whole font system, slots included, so that comparing two copies shows a change in
  // any field.
  std::vector<uint8_t> FontBytes() const {
    const auto* p = rex::GuestToHost(game::kFontSystem);
    return std::vector<uint8_t>(p, p + sizeof(game::FontSystem));
  }
};

TEST_F(FontSystemTest, SetUpClearsTheFontAndBuffersAreMadeOnceWhileParametersAreRewritten) {
  auto f = Font();
  // The addresses are copied to host variables because f reads guest memory anew at each use, and
  // the release further down sets the fields to 0.
  const uint32_t buffers[3] = {f->layoutBuffers[0], f->layoutBuffers[1], f->layoutBuffers[2]};
  for (uint32_t b : buffers) EXPECT_GE(console::HeapBytesFrom(b), game::kLayoutBufferBytes);
  // These values differ from the ones expected below, so a second call that skipped the parameters
  // would be noticed.
  f->horizontalGap = 1;
  f->verticalClipTop = 2;
  f->scroll1Text = 7;
  f->faceSize[0] = 32;
  game::CreateFontSystemBuffers(game::kFontSystem);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(uint32_t(f->layoutBuffers[i]), buffers[i]);
  EXPECT_EQ(int32_t(f->horizontalGap), 200);
  EXPECT_EQ(int32_t(f->verticalClipTop), 170);
  EXPECT_EQ(int32_t(f->scroll1Text), -1);
  EXPECT_EQ(int32_t(f->faceSize[0]), 0);
  const int32_t expected[] = {60, 200, 0, 1280, 1152};
  EXPECT_EQ(int32_t(f->horizontalHold), expected[0]);
  EXPECT_EQ(int32_t(f->horizontalClipRight), expected[3]);
  EXPECT_EQ(int32_t(f->horizontalFitWidth), expected[4]);
  EXPECT_EQ(int32_t(f->verticalHold), 180);
  EXPECT_EQ(int32_t(f->verticalGap), 340);
  EXPECT_EQ(int32_t(f->verticalClipBottom), 450);
  EXPECT_EQ(float(f->horizontalStep), ReadBE<float>(game::kHorizontalScrollStep));

  f->wrapWidth = 5;
  f->wordWrap = 9;
  f->slots[3].face = 4;
  // Initialising clears the wrap width and the slots' faces but leaves wordWrap alone, which is
  // why 9 survives.
  game::InitFontSystem(game::kFontSystem);
  EXPECT_EQ(int32_t(f->wrapWidth), 0);
  EXPECT_EQ(int32_t(f->slots[3].face), 0);
  EXPECT_EQ(int32_t(f->wordWrap), 9) << "fields outside the cleared ones stay";
  game::ReleaseFontSystemBuffers(game::kFontSystem);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(uint32_t(f->layoutBuffers[i]), 0u);
  // The saved address is used here, since the field itself no longer holds it.
  EXPECT_EQ(console::HeapBytesFrom(buffers[0]), 0u);
}

TEST_F(FontSystemTest, LoadingConvertsTheBlockAndFillsTheSlotsWithTheirNumbers) {
  uint32_t block = 0;
  ASSERT_EQ(LoadFont(TwoFaces(), &block), 0);
  auto f = Font();
  EXPECT_EQ(uint32_t(f->fontData), block);
  EXPECT_EQ(int32_t(f->faceCount), 2);
  EXPECT_EQ(int32_t(f->stringCount), 3);
  // The face descriptors follow directly after the 16-byte header.
  EXPECT_EQ(uint32_t(f->faceDescriptors), block + 16);
  EXPECT_EQ(int32_t(f->wrapWidth), 100000);
  EXPECT_EQ(int32_t(f->wordWrap), 1);
  // Face 1's glyph box 2 ("A"): x 8 to 16, 24 high, big-endian now.
  auto box = rex::GuestRef<game::GlyphBox>(f->faces[1].glyphBoxes + 16);
  // Boxes are 8 bytes each, so box 2 is at byte 16. The bottom edge is 23 for a face 24 high,
  // while the right edge is 8 + 8 = 16.
  EXPECT_EQ(int32_t(box->left), 8);
  EXPECT_EQ(int32_t(box->right), 16);
  EXPECT_EQ(int32_t(box->bottom), 23);
  // An entry of the character table takes 4 bytes and begins with the 16-bit character, so byte 8
  // is entry 2.
  EXPECT_EQ(ReadBE<uint16_t>(f->faces[0].charToGlyph + 4 * 2), uint16_t('B'));
  EXPECT_EQ(TextCodes(game::FindTextString(game::kFontSystem, 200)), AsciiCodes("ok"));
  EXPECT_EQ(game::GetTextFace(game::kFontSystem, 200), 1);
  // The first of two entries with the same id wins; a missing id gives the
  // fallback text.
  EXPECT_EQ(TextCodes(game::FindTextString(game::kFontSystem, 100)), AsciiCodes("Hi"));
  EXPECT_EQ(game::FindTextString(game::kFontSystem, 999), game::kFallbackText);
  for (uint32_t n = 0; n < 8; ++n) {
    // Slot n holds n as decimal text: slot 7 has the code of "7" and then 0. AsciiCodes adds no
    // end, so it is appended here.
    std::vector<int16_t> expected = AsciiCodes(std::to_string(n));
    expected.push_back(0);
    EXPECT_EQ(SlotCodes(n), expected) << n;
  }

  // The same block again is not converted a second time.
  const std::vector<uint8_t> before(rex::GuestToHost(block), rex::GuestToHost(block) + BuildFontBlock(TwoFaces()).size());
  // Converting swaps bytes in place, so a second pass would turn the block back to little-endian.
  // The byte comparison and the lookup of text 200 would both fail then.
  EXPECT_EQ(game::LoadFontData(game::kFontSystem, block, 0), 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), rex::GuestToHost(block)));
  EXPECT_EQ(TextCodes(game::FindTextString(game::kFontSystem, 200)), AsciiCodes("ok"));
}

TEST_F(FontSystemTest, TextsSharingWordsAreConvertedOnce) {
  // Text 2 starts one word into text 1 (its face word is text 1's first
  // code, which must name a face: code 1, a space, as face 1).
  FontContent content;
  content.faces = {UniformAsciiFace(10, 32), UniformAsciiFace(8, 24)};
  content.texts = {{1, 0, {1, 30, 31}}};
  std::vector<uint8_t> bytes = BuildFontBlock(content);
  // A second index entry for the same text and one a word into it.
  const uint32_t index = bytes[8] | bytes[9] << 8;
  std::vector<uint8_t> grown(bytes.begin(), bytes.begin() + index + 8);
  // Each index entry is an id and an offset into the pool, counted in 16-bit words. Text 2 has
  // offset 0, the same as text 1, and text 3 has offset 1.
  const uint8_t entries[16] = {2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0};
  grown.insert(grown.end(), entries, entries + 16);
  grown.insert(grown.end(), bytes.begin() + index + 8, bytes.end());
  // The header's text count has to grow along with the index.
  grown[4] = 3;
  // The pool moved by 16 bytes with the index; its offsets are unchanged.
  ASSERT_EQ(LoadFont(grown), 0);
  EXPECT_EQ(TextCodes(game::FindTextString(game::kFontSystem, 1)), (std::vector<int16_t>{1, 30, 31}));
  EXPECT_EQ(TextCodes(game::FindTextString(game::kFontSystem, 2)), (std::vector<int16_t>{1, 30, 31}));
  // The pool holds 0, 1, 30, 31, 0. Read from word 1, the face is 1 and the codes are 30 and 31. A
  // shared word swapped an even number of times would stay little-endian, and 30 would read as
  // 0x1E00.
  EXPECT_EQ(TextCodes(game::FindTextString(game::kFontSystem, 3)), (std::vector<int16_t>{30, 31}));
  EXPECT_EQ(game::GetTextFace(game::kFontSystem, 3), 1);
}

TEST_F(FontSystemTest, ARefusedBlockIsLoggedAndChangesNothing) {
  const std::vector<uint8_t> good = BuildFontBlock(TwoFaces());
  // Blocks are little-endian until they are loaded, so the damage is written in that order as
  // well.
  auto put32 = [](std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  auto get32 = [](const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
  };
  const uint32_t index = get32(good, 8);
  // The pool begins after the three index entries of 8 bytes each.
  const uint32_t pool = index + 8 * 3;
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // The header has the face count at 0, the text count at 4 and the index offset at 8. Descriptors
  // of 32 bytes start at 16, so 16 + 32 is face 1. The count 0x20000000 times 8 bytes is 2^32,
  // which wraps to 0 in 32 bits, so a size check done in 32 bits would let it through.
  const Case cases[] = {
      {"shorter than a header", [](auto& b) { b.resize(12); }},
      {"no faces", [&](auto& b) { put32(b, 0, 0); }},
      {"33 faces", [&](auto& b) { put32(b, 0, 33); }},
      {"a face without glyphs", [&](auto& b) { put32(b, 16 + 32, 0); }},
      {"glyph boxes past the end", [&](auto& b) { put32(b, 16, 0x7FFFFFFF); }},
      {"a table offset past the end", [&](auto& b) { put32(b, 16 + 8, uint32_t(b.size())); }},
      {"a character table over the glyph boxes", [&](auto& b) { put32(b, 16 + 12, get32(b, 16 + 4)); }},
      {"an index past the end", [&](auto& b) { put32(b, 8, uint32_t(b.size()) - 8); }},
      {"an index of too many entries", [&](auto& b) { put32(b, 4, 0x20000000); }},
      {"a text of face 2", [&](auto& b) { b[pool] = 2; }},
      {"a text starting past the end", [&](auto& b) { put32(b, index + 4, 0x40000000); }},
      {"a text without its end", [&](auto& b) { b[b.size() - 2] = 1; }},
      {"a text over a table", [&](auto& b) {
         put32(b, 16 + 32 + 12, pool);  // face 1's character table of two entries at the first text
         // Two entries of 4 bytes reach 8 bytes into the pool, so the table and the first text
         // claim the same bytes, and converting both would swap them twice.
         put32(b, 16 + 32 + 20, 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case damages its own copy of the good block, so no damage carries over to the next
    // one.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    const auto font_before = FontBytes();
    // The capture lives for one pass of the loop, so each case has to log its own refusal.
    vk8test::LogCapture log;
    uint32_t block = 0;
    EXPECT_EQ(LoadFont(bytes, &block), 1);
    EXPECT_TRUE(log.Contains("[text] font data refused: "));
    EXPECT_EQ(FontBytes(), font_before);
    // The checks must be complete before the first byte is swapped; a refusal halfway through
    // converting would leave the block changed.
    EXPECT_EQ(std::memcmp(rex::GuestToHost(block), bytes.data(), bytes.size()), 0) << "the block is untouched";
    // A refused block does not become the font's data, so the test still owns it and frees it.
    console::free(block);
  }
  // A size given by the caller is checked first.
  uint32_t block = 0;
  const uint32_t copy = console::malloc(uint32_t(good.size()));
  std::memcpy(rex::GuestToHost(copy), good.data(), good.size());
  // 15 is one byte less than the header. The same block is accepted right after with its true
  // size, so the refusal left it usable.
  EXPECT_EQ(game::LoadFontData(game::kFontSystem, copy, 15), 1);
  EXPECT_EQ(game::LoadFontData(game::kFontSystem, copy, uint32_t(good.size())), 0);
  (void)block;
}

TEST_F(FontSystemTest, AsciiSlotsStoreGlyphCodesAndAtMost34OfThem) {
  struct Case {
    std::string text;
    std::vector<int16_t> codes;
  };
  std::vector<int16_t> first34;
  // A to Z are codes 2 to 27 and then start over: i = 26 gives 2 again, and the last one, i = 33,
  // gives 9, an "H".
  for (int i = 0; i < 34; ++i) first34.push_back(int16_t(2 + i % 26));
  first34.push_back(0);
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += char('A' + i % 26);
  // Lower case runs from 28 to 53 and the digit 9 is 63. Characters without a code are dropped
  // without a gap: "a_b" leaves 28, 29, and the two bytes before the "z" leave only 53.
  const Case cases[] = {
      {"Hi 9!", {9, 36, 1, 63, 64, 0}},
      {"a_b", {28, 29, 0}},
      {forty, first34},
      {":@/", {79, 85, 78, 0}},
      {"\xC3\xA9z", {53, 0}},
  };
  const uint32_t text = Next(64);
  for (const Case& c : cases) {
    rex::WriteGuestString(text, c.text);
    game::SetTextSlotAscii(game::kFontSystem, SlotAddress(2), text);
    // The leading halfword is 0 for a slot that holds codes; a slot that refers to a text by id
    // has -1 there.
    EXPECT_EQ(ReadBE<int16_t>(SlotAddress(2)), 0);
    EXPECT_EQ(SlotCodes(2), c.codes) << c.text;
  }
  // The 34 codes and their 0 fill slot 2 to its last byte, so one more code would push the end
  // into slot 3.
  EXPECT_EQ(ReadBE<int16_t>(SlotAddress(3)), 0) << "the next slot is untouched";

  game::SetTextSlotId(game::kFontSystem, SlotAddress(5), 12345);
  EXPECT_EQ(ReadBE<int16_t>(SlotAddress(5)), -1);
  EXPECT_EQ(ReadBE<int16_t>(SlotAddress(5) + 2), -1);
  // The id is a 32-bit value at byte 4, behind the two halfwords of -1.
  EXPECT_EQ(ReadBE<int32_t>(SlotAddress(5) + 4), 12345);
}

TEST_F(FontSystemTest, StringSlotsLookCharactersUpInTheFace) {
  const uint32_t text = Next(64);
  rex::WriteGuestString(text, "ok");
  game::SetTextSlotFromString(game::kFontSystem, SlotAddress(1), text, 0);
  EXPECT_EQ(ReadBE<int16_t>(SlotAddress(1) + 2), 0) << "no font: the slot is not written";

  FontContent content = TwoFaces();
  // The first byte of a two-byte character becomes the low half: the bytes 82 A0 are looked up as
  // 0xA082.
  content.faces[0].charToGlyph.push_back({0xA082, 7});
  ASSERT_EQ(LoadFont(content), 0);
  struct Case {
    std::string bytes;
    // An index into the face's character table, used for characters the table lacks; -1 drops
    // them. It is not a glyph code: entry 3 yields code 4.
    int32_t replacement;
    std::vector<int16_t> codes;
  };
  const Case cases[] = {
      {"ok", -1, {AsciiCodes("o")[0], AsciiCodes("k")[0], 0}},
      {"\x82\xA0", -1, {7, 0}},
      {"o~k", -1, {AsciiCodes("o")[0], AsciiCodes("k")[0], 0}},
      {"o~", 3, {AsciiCodes("o")[0], 4, 0}},
      {std::string(50, 'a'), -1, std::vector<int16_t>(34, AsciiCodes("a")[0])},
  };
  for (const Case& c : cases) {
    Font()->replacementEntry[0] = c.replacement;
    rex::WriteGuestString(text, c.bytes);
    game::SetTextSlotFromString(game::kFontSystem, SlotAddress(1), text, 0);
    std::vector<int16_t> expected = c.codes;
    // Only the long string has exactly 34 codes, and its list lacks the closing 0 that the other
    // cases spell out.
    if (expected.size() == 34) expected.push_back(0);
    EXPECT_EQ(SlotCodes(1), expected) << c.bytes;
  }
  EXPECT_EQ(ReadBE<int16_t>(SlotAddress(2)), 0) << "a long string stops at the slot's end";
}

}  // namespace
