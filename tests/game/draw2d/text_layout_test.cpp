// Text layout: glyph positions and line records, fixed advance, line breaks
// and word wrap, slot and id embeds, and the limits on embeds and capacity.
#include <string>

#include "draw2d_test.h"

namespace {

using vk8test::AsciiCodes;
using vk8test::AsciiGlyph;
using vk8test::FontContent;
using vk8test::UniformAsciiFace;

// Lays texts out into a guest buffer and checks the records found there. A test loads a font whose
// texts are built from glyph codes, runs a layout by id or from a string, then decodes the buffer
// into lines and glyphs to compare. The tests share one buffer per fixture, so Lines and LineTexts
// describe the latest layout only. Wrap settings live in the font system and stay in force until
// they are set again.
constexpr int32_t kLineHeight = 20;
constexpr uint32_t kCapacity = 4096;

struct Glyph {
  int16_t x, y;
  uint16_t character;
  bool operator==(const Glyph&) const = default;
};
struct Line {
  int32_t width;
  std::vector<Glyph> glyphs;
  bool operator==(const Line&) const = default;
};

class TextLayoutTest : public vk8test::Draw2dTest {
 protected:
  void SetUp() override {
    Draw2dTest::SetUp();
    layout_ = Next(kCapacity);
  }
  // Face 0: every glyph 10 wide and 20 high, except "i" (20 wide).
  static FontContent Content(std::vector<vk8test::FontTextContent> texts) {
    FontContent content;
    content.faces = {UniformAsciiFace(10, kLineHeight)};
    // Glyph codes count from 1 and boxes from 0, hence the - 1. Only the right edge moves, so the
    // left edge stays at 10 * (code - 1) like that of the other glyphs.
    auto& wide = content.faces[0].boxes[AsciiGlyph('i') - 1];
    wide[2] = wide[0] + 20;
    content.texts = std::move(texts);
    return content;
  }
  // Walks the buffer: a 16-byte header (total bytes, line count, height, face), then for each line
  // a 16-byte record (size, glyph count, width) followed by 16 bytes per glyph. Lines vary in
  // length, so the size word is the step to the next one, and the sizes plus the header must add
  // up to the total.
  std::vector<Line> Lines() const {
    std::vector<Line> lines;
    const int32_t count = ReadBE<int32_t>(layout_ + 4);
    uint32_t at = layout_ + 16;
    int32_t bytes = 16;
    for (int32_t n = 0; n < count; ++n) {
      Line line{ReadBE<int32_t>(at + 8), {}};
      const int32_t glyphs = ReadBE<int32_t>(at + 4);
      // EXPECT and not ASSERT, since a fatal assertion can only be used in a function returning
      // void.
      EXPECT_EQ(ReadBE<int32_t>(at), 16 + 16 * glyphs);
      for (int32_t g = 0; g < glyphs; ++g) {
        const uint32_t e = at + 16 + 16 * uint32_t(g);
        line.glyphs.push_back({ReadBE<int16_t>(e), ReadBE<int16_t>(e + 2), ReadBE<uint16_t>(e + 12)});
      }
      bytes += ReadBE<int32_t>(at);
      at += uint32_t(ReadBE<int32_t>(at));
      lines.push_back(line);
    }
    EXPECT_EQ(ReadBE<int32_t>(layout_), bytes);
    return lines;
  }
  // The characters of each line.
  std::vector<std::string> LineTexts() const {
    std::vector<std::string> texts;
    for (const Line& line : Lines()) {
      std::string t;
      for (const Glyph& g : line.glyphs) t += char(g.character);
      texts.push_back(t);
    }
    return texts;
  }
  // Passes on the layout's result: the bytes used, 0 when there is no font, or -1 when the
  // capacity is too small.
  int32_t ById(int32_t id, int32_t fixed = 0, uint32_t capacity = kCapacity) {
    return game::LayoutTextById(game::kFontSystem, id, fixed, layout_, capacity);
  }
  static std::vector<int16_t> Join(std::initializer_list<std::vector<int16_t>> parts) {
    std::vector<int16_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }

  uint32_t layout_ = 0;
};

TEST_F(TextLayoutTest, GlyphsSitSideBySideOrCentredInFixedCells) {
  EXPECT_EQ(ById(1), 0) << "no font: nothing laid out";
  EXPECT_EQ(ReadBE<int32_t>(layout_), 0);
  ASSERT_EQ(LoadFont(Content({{1, 0, {}}, {2, 0, AsciiCodes("ai")}})), 0);

  // An empty text still makes one line: 16 bytes of header plus 16 of line record, with the height
  // of a full line.
  EXPECT_EQ(ById(1), 32);
  EXPECT_EQ(Lines(), (std::vector<Line>{{0, {}}}));
  EXPECT_EQ(ReadBE<int32_t>(layout_ + 8), kLineHeight);

  EXPECT_EQ(ById(2), 64);
  EXPECT_EQ(Lines(), (std::vector<Line>{{30, {{0, 0, 'a'}, {10, 0, 'i'}}}}));
  EXPECT_EQ(ReadBE<int32_t>(layout_ + 12), 0) << "face";
  // Fixed cells of 16 with the centre factor one half: 0 - trunc(-3) and
  // 16 - trunc(2).
  EXPECT_EQ(ById(2, 16), 64);
  // Half the difference between glyph and cell shifts each glyph: (10 - 16) / 2 = -3 puts "a" at
  // 3, and (20 - 16) / 2 = 2 puts "i" at 14. The line is two cells wide, 32, although "i" reaches
  // to 34.
  EXPECT_EQ(Lines(), (std::vector<Line>{{32, {{3, 0, 'a'}, {14, 0, 'i'}}}}));
  // The texture rectangle is the glyph box.
  EXPECT_EQ(ReadBE<int16_t>(layout_ + 32 + 16 + 4), int16_t(10 * (AsciiGlyph('i') - 1)));
  EXPECT_EQ(ReadBE<int16_t>(layout_ + 32 + 16 + 10), kLineHeight - 1);
}

TEST_F(TextLayoutTest, LineBreaksAndWordWrapMakeLines) {
  ASSERT_EQ(LoadFont(Content({{1, 0, Join({AsciiCodes("ab"), {-2}, AsciiCodes("c")})},
                           {2, 0, AsciiCodes("abcdef ghkjlm")},
                           {3, 0, Join({{-4}, AsciiCodes("abcdef ghkjlm")})},
                           {4, 0, AsciiCodes("abcdefghkjlmnop qr")},
                           {5, 0, AsciiCodes("ab cd ef gh kl mn op qr")}})),
            0);
  // The header, then a line with two glyphs and a line with one: 16 + 48 + 32 = 96. The -2 code
  // ends a line and takes no glyph entry.
  EXPECT_EQ(ById(1), 16 + 16 + 32 + 16 + 16);
  EXPECT_EQ(Lines(), (std::vector<Line>{{20, {{0, 0, 'a'}, {10, 0, 'b'}}}, {10, {{0, kLineHeight, 'c'}}}}));
  EXPECT_EQ(ReadBE<int32_t>(layout_ + 8), 2 * kLineHeight);

  struct Case {
    const char* name;
    int32_t id, wrap_width, word_wrap;
    std::vector<std::string> lines;
  };
  // These texts avoid "i", so each glyph is 10 wide. In the last case "ab cd" is 50 and "ab cd e"
  // would be 70, past the 60, so the line ends at the space before "e". That space appears in
  // neither line.
  const Case cases[] = {
      {"wrap at the space", 2, 100, 1, {"abcdef", "ghkjlm"}},
      {"word wrap off", 2, 100, 0, {"abcdef ghkjlm"}},
      {"after -4 no width break", 3, 100, 1, {"abcdef ghkjlm"}},
      {"one word wider than the line runs on", 4, 100, 1, {"abcdefghkjlmnop", "qr"}},
      {"several breaks", 5, 60, 1, {"ab cd", "ef gh", "kl mn", "op qr"}},
  };
  for (const Case& c : cases) {
    Font()->wrapWidth = c.wrap_width;
    Font()->wordWrap = c.word_wrap;
    ASSERT_GT(ById(c.id), 0) << c.name;
    EXPECT_EQ(LineTexts(), c.lines) << c.name;
  }
  // The first wrapped line is 60 wide and the second starts again at x 0.
  Font()->wrapWidth = 100;
  // Set again because the last case left the wrap width at 60.
  Font()->wordWrap = 1;
  ById(2);
  EXPECT_EQ(Lines()[0].width, 60);
  EXPECT_EQ(Lines()[1].glyphs[0], (Glyph{0, kLineHeight, 'g'}));
}

TEST_F(TextLayoutTest, SlotsAndTextsAreEmbeddedAndSkippedCodesPlaceNothing) {
  ASSERT_EQ(LoadFont(Content({{1, 0, Join({AsciiCodes("a"), {-100}, AsciiCodes("b")})},
                           {2, 0, Join({AsciiCodes("a"), {-200, 3, 0x0001}, AsciiCodes("b")})},
                           {3 + 0x10000, 0, AsciiCodes("XY")},
                           {4, 0, Join({AsciiCodes("a"), {-200, 9, 9}, AsciiCodes("b")})},
                           {5, 0, Join({AsciiCodes("a"), {86, 500, -150, -108, -3}, AsciiCodes("b")})},
                           {6, 0, AsciiCodes("slot")},
                           {7, 0, Join({AsciiCodes("a"), {-200, 3, 0}, AsciiCodes("b")})}})),
            0);
  // Code -100 in text 1 reads this slot.
  const uint32_t slot0 = game::kFontSystem + 412;
  const uint32_t ascii = Next(16);
  rex::WriteGuestString(ascii, "12");
  game::SetTextSlotAscii(game::kFontSystem, slot0, ascii);
  ById(1);
  EXPECT_EQ(LineTexts(), std::vector<std::string>{"a12b"});
  // The slot is looked up during layout, so text 1 picks up the new content without the font being
  // loaded again.
  game::SetTextSlotId(game::kFontSystem, slot0, 6);
  ById(1);
  EXPECT_EQ(LineTexts(), std::vector<std::string>{"aslotb"}) << "a slot in reference form";
  ById(2);
  EXPECT_EQ(LineTexts(), std::vector<std::string>{"aXYb"}) << "id 0x10003 from its two words";
  // No text has the id 0x90009 made by the two words, and the layout carries on after the fallback
  // instead of failing.
  ById(4);
  EXPECT_EQ(LineTexts(), std::vector<std::string>{"a?b"}) << "a missing id lays out the fallback";
  ById(5);
  EXPECT_EQ(LineTexts(), std::vector<std::string>{"ab"}) << "glyph codes past the face and codes -108 and below";
  // The loader ends (and converts) a text at its first zero word, so an id
  // with a zero half ends the text there: what follows is not read.
  ById(7);
  EXPECT_EQ(LineTexts(), std::vector<std::string>{"a"}) << "an id embed with a zero half";
}

TEST_F(TextLayoutTest, EmbedsEndSixteenLevelsDeepAndCyclesEnd) {
  // Text n embeds text n + 1 between two letters; text 30 is "z".
  std::vector<vk8test::FontTextContent> texts;
  // The id's upper half has to be nonzero, because a zero word would end the text at load. The
  // next loop adds the same half to the ids of the texts themselves.
  for (int32_t n = 1; n < 30; ++n) texts.push_back({n, 0, Join({AsciiCodes("a"), {-200, int16_t(n + 1), 0x7FFF}})});
  for (auto& t : texts) t.id = t.id + (0x7FFF << 16);
  texts.push_back({30 + (0x7FFF << 16), 0, AsciiCodes("z")});
  texts.push_back({31 + (0x7FFF << 16), 0, Join({AsciiCodes("c"), {-200, 31, 0x7FFF}})});
  ASSERT_EQ(LoadFont(Content(texts)), 0);
  // The capture has to exist before the layout runs, or the message would be missed.
  vk8test::LogCapture log;
  ASSERT_GT(ById(1 + (0x7FFF << 16)), 0);
  // Text 1 and the embedded texts 2 to 17 give one "a" each. Text 18 would be level 17 and is left
  // out, so the "z" of text 30 is never reached. The layout still succeeds with what it has.
  EXPECT_EQ(LineTexts(), std::vector<std::string>{std::string(17, 'a')}) << "the top text and 16 embedded levels";
  EXPECT_TRUE(log.Contains("deeper than 16 levels"));
  ASSERT_GT(ById(31 + (0x7FFF << 16)), 0) << "a text that embeds itself";
  // A cycle is stopped by the same depth limit: one "c" from the top text and 16 from its embeds.
  EXPECT_EQ(LineTexts(), std::vector<std::string>{std::string(17, 'c')});
}

TEST_F(TextLayoutTest, ALayoutThatDoesNotFitFails) {
  ASSERT_EQ(LoadFont(Content({{1, 0, AsciiCodes("ab")}, {2, 0, {}}})), 0);
  EXPECT_EQ(ById(1, 0, 32), -1) << "the first glyph does not fit";
  // The headers take 32 bytes and the first glyph needs 16 more, so 47 is one byte short. The
  // exact size, 64, is accepted below.
  EXPECT_EQ(ById(1, 0, 47), -1) << "a glyph entry is 16 bytes";
  EXPECT_EQ(ById(1, 0, 64), 64);
  EXPECT_EQ(ById(2, 0, 31), -1) << "no room for the headers";
  EXPECT_EQ(ById(2, 0, 32), 32) << "an empty text needs the two headers only";
}

TEST_F(TextLayoutTest, StringsGoThroughTheCharacterTable) {
  const uint32_t text = Next(64);
  rex::WriteGuestString(text, "ai");
  EXPECT_EQ(game::LayoutTextString(game::kFontSystem, text, 0, 0, layout_, kCapacity), 0) << "no font";
  ASSERT_EQ(LoadFont(Content({})), 0);
  struct Case {
    std::string bytes;
    int32_t replacement;
    std::vector<std::string> lines;
  };
  // A newline in a string breaks the line. "~" has no entry in the table: with replacement -1 it
  // is dropped, and with entry 0 it shows up as a space.
  const Case cases[] = {
      {"ai", -1, {"ai"}},
      {"a\nb", -1, {"a", "b"}},
      {"a~b", -1, {"ab"}},
      {"a~b", 0, {"a b"}},
  };
  for (const Case& c : cases) {
    Font()->replacementEntry[0] = c.replacement;
    rex::WriteGuestString(text, c.bytes);
    ASSERT_GT(game::LayoutTextString(game::kFontSystem, text, 0, 0, layout_, kCapacity), 0) << c.bytes;
    EXPECT_EQ(LineTexts(), c.lines) << c.bytes;
  }
  // A face that does not exist answers 0, as having no font does; -1 is kept for a layout that
  // runs out of room.
  EXPECT_EQ(game::LayoutTextString(game::kFontSystem, text, 1, 0, layout_, kCapacity), 0) << "no face 1";
  // 40 bytes hold the two headers and only half of a glyph entry.
  EXPECT_EQ(game::LayoutTextString(game::kFontSystem, text, 0, 0, layout_, 40), -1);
}

}  // namespace
