// Text drawing: the transform and sprites of the plain and scaled draws by
// alignment, the ticker's scroll state and band, the scaled draw's wrap
// width, and the string scroller's results.
#include <string>

#include "draw2d_test.h"
#include "game/render_queue/interpreter.h"

namespace {

using vk8test::AsciiCodes;
using vk8test::FontContent;
using vk8test::UniformAsciiFace;

constexpr int32_t kGlyphWidth = 10;
constexpr int32_t kTextDrawingLineHeight = 20;

class TextDrawingTest : public vk8test::Draw2dTest {
 protected:
  void SetUp() override {
    Draw2dTest::SetUp();
    record_ = Next(4);
    WriteBE<uint32_t>(record_, 0xE0E0);
  }
  void LoadTexts(std::vector<vk8test::FontTextContent> texts) {
    FontContent content;
    content.faces = {UniformAsciiFace(kGlyphWidth, kTextDrawingLineHeight)};
    content.texts = std::move(texts);
    ASSERT_EQ(LoadFont(content), 0);
    SetFaceTextures({record_});
  }
  struct Sprite {
    float x, y;
    int left, right;
    bool operator==(const Sprite&) const = default;
  };
  std::vector<Sprite> Sprites() const {
    std::vector<Sprite> sprites;
    for (const Packet& p : PacketsOfType(16)) {
      sprites.push_back({F(p.payload + 4), F(p.payload + 8), ReadBE<uint16_t>(p.payload + 40),
                         ReadBE<uint16_t>(p.payload + 44)});
    }
    return sprites;
  }
  // x and y of each transform sent (row 4).
  std::vector<std::array<float, 2>> Placements() const {
    std::vector<std::array<float, 2>> out;
    for (const Packet& p : PacketsOfType(55)) out.push_back({F(p.payload + 48), F(p.payload + 52)});
    return out;
  }
  static std::vector<int16_t> Repeat(char c, int n) { return std::vector<int16_t>(std::size_t(n), AsciiCodes(std::string(1, c))[0]); }

  uint32_t record_ = 0;
};

TEST_F(TextDrawingTest, AlignmentFlagsPlaceTheBlockAndEachLine) {
  std::vector<int16_t> two_lines = AsciiCodes("ab");
  two_lines.push_back(-2);
  for (int16_t c : AsciiCodes("abcd")) two_lines.push_back(c);
  LoadTexts({{1, 0, two_lines}});
  struct Case {
    const char* name;
    uint32_t flags;
    std::vector<std::array<float, 2>> placements;
  };
  // Lines 20 and 40 wide, the block 40 high, drawn at (100, 200).
  const Case cases[] = {
      {"left, top", 0x00, {{100, 200}}},
      {"centred both ways", 0x22, {{100, 180}, {90, 180}, {80, 180}}},
      {"left lines, bottom at y", 0x31, {{100, 160}}},
      {"right edges at x", 0x03, {{100, 200}, {80, 200}, {60, 200}}},
  };
  for (const Case& c : cases) {
    ResetQueues();
    EXPECT_EQ(game::DrawTextById(game::kFontSystem, 100, 200, 1, 1, 1, 1, 0, c.flags, 1), 0) << c.name;
    EXPECT_EQ(Placements(), c.placements) << c.name;
    const auto sprites = Sprites();
    ASSERT_EQ(sprites.size(), 6u) << c.name;
    EXPECT_EQ(sprites[1], (Sprite{10, 0, 10 * (AsciiCodes("b")[0] - 1), 10 * AsciiCodes("b")[0]})) << c.name;
    EXPECT_EQ(sprites[5].y, float(kTextDrawingLineHeight)) << c.name;
  }
  // Every glyph is a sprite of the face's texture in the packed colour, with
  // the pass-through pair at the low constant.
  const Packet first = PacketsOfType(16)[0];
  EXPECT_EQ(U(first.payload), 0xFFFFFFFFu);
  EXPECT_EQ(U(first.payload + 36), 0xE0E0u);
  EXPECT_EQ(F(first.payload + 56), 0.0f);
  EXPECT_EQ(ReadBE<uint16_t>(first.payload + 40 + 10), uint16_t(kTextDrawingLineHeight - 1)) << "texel bottom of corner 2";

  // Scaled: the scales on the diagonal, the alignment in scaled pixels times
  // the centre factor.
  ResetQueues();
  EXPECT_EQ(game::DrawTextByIdScaled(game::kFontSystem, 100, 200, 2, 3, 1, 1, 1, 1, 0, 0x22, 1), 0);
  const auto matrices = PacketsOfType(55);
  ASSERT_EQ(matrices.size(), 3u);
  EXPECT_EQ(F(matrices[0].payload), 2.0f);
  EXPECT_EQ(F(matrices[0].payload + 20), 3.0f);
  EXPECT_EQ(Placements(), (std::vector<std::array<float, 2>>{{100, 140}, {80, 140}, {60, 140}}));
}

TEST_F(TextDrawingTest, ATickerHoldsThenScrollsAndATextThatFitsStandsStill) {
  LoadTexts({{1, 0, Repeat('a', 150)}, {2, 0, Repeat('b', 100)}});
  auto f = Font();
  const float step = f->horizontalStep;
  for (int draw = 1; draw <= 64; ++draw) {
    ResetQueues();
    ASSERT_EQ(game::DrawTextById(game::kFontSystem, 0, 50, 1, 1, 1, 1, 0, 0x100, 1), 0);
    const float expected = draw <= 62 ? 0.0f : step * float(draw - 62);
    EXPECT_EQ(float(f->scroll1Position), expected) << "draw " << draw;
  }
  EXPECT_EQ(int32_t(f->scroll1Text), 1);
  EXPECT_EQ(int32_t(f->scroll2Drawn), 0) << "state 1 leaves the drawn flag";
  // Another text restarts the hold; one no wider than 1152 never moves.
  for (int draw = 1; draw <= 70; ++draw) {
    ResetQueues();
    game::DrawTextById(game::kFontSystem, 0, 50, 1, 1, 1, 1, 0, 0x100, 2);
  }
  EXPECT_EQ(float(f->scroll1Position), 0.0f);
  EXPECT_EQ(int32_t(f->scroll1Hold), 61);
  // The band keeps glyphs between 0 and 1280 only.
  ResetQueues();
  game::DrawTextById(game::kFontSystem, 0, 50, 1, 1, 1, 1, 0, 0x100, 2);
  EXPECT_EQ(Sprites().size(), 100u);
  // DrawTickerText runs scroll state 2 with the horizontal parameters.
  game::DrawTickerText(game::kFontSystem, 0, 50, 1, 1, 1, 1, 0, 0, 1);
  EXPECT_EQ(int32_t(f->scroll2Text), 1);
  EXPECT_EQ(int32_t(f->scroll2Drawn), 1);
}

TEST_F(TextDrawingTest, AGlyphHalfInsideTheTickerBandIsCutAtItsEdge) {
  LoadTexts({{1, 0, AsciiCodes("ab")}});
  const uint32_t layout = Next(256), position = Next(4);
  ASSERT_GT(game::LayoutTextById(game::kFontSystem, 1, 0, layout, 256), 0);
  WriteBE<float>(position, 0);
  const int a = 10 * (AsciiCodes("a")[0] - 1), b = 10 * (AsciiCodes("b")[0] - 1);
  // Band 105 to 115 at x 100: "a" (0..10) loses 5 on the left, "b" (10..20)
  // 5 on the right.
  game::DrawLayoutTicker(game::kFontSystem, 100, 0, 1, 1, 1, 1, 105, 115, 0, 100, position, layout);
  EXPECT_EQ(Sprites(), (std::vector<Sprite>{{5, 0, a + 5, a + 10}, {10, 0, b, b + 5}}));
  // Scrolled by 15 (period 120): "a" is out of the band, "b" starts at -5.
  ResetQueues();
  WriteBE<float>(position, 15);
  game::DrawLayoutTicker(game::kFontSystem, 100, 0, 1, 1, 1, 1, 105, 115, 0, 100, position, layout);
  EXPECT_EQ(Sprites(), (std::vector<Sprite>{{5, 0, b + 10, b + 10}}));
  // A position past the period is brought back into it.
  WriteBE<float>(position, 130);
  game::DrawLayoutTicker(game::kFontSystem, 100, 0, 1, 1, 1, 1, 105, 115, 0, 100, position, layout);
  EXPECT_EQ(ReadBE<float>(position), 10.0f);
}

TEST_F(TextDrawingTest, TheScaledDrawWrapsAtTheSameScreenWidthAndRestoresTheWrapWidth) {
  auto f = Font();
  f->wrapWidth = 200;
  EXPECT_EQ(game::DrawTextByIdScaled(game::kFontSystem, 0, 0, 2, 2, 1, 1, 1, 1, 0, 0, 1), 1) << "no font";
  EXPECT_EQ(int32_t(f->wrapWidth), 200);
  LoadTexts({{1, 0, AsciiCodes("abcdef ghkjlm")}});
  f->wrapWidth = 200;
  EXPECT_EQ(game::DrawTextByIdScaled(game::kFontSystem, 0, 0, 2, 2, 1, 1, 1, 1, 0, 0, 1), 0);
  EXPECT_EQ(int32_t(f->wrapWidth), 200);
  const auto sprites = Sprites();
  ASSERT_EQ(sprites.size(), 12u);
  EXPECT_EQ(sprites[6].y, float(kTextDrawingLineHeight)) << "wrapped at 100 layout pixels";
  ResetQueues();
  EXPECT_EQ(game::DrawTextByIdScaled(game::kFontSystem, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1), 0);
  EXPECT_EQ(Sprites()[6].y, 0.0f) << "unscaled the line fits 200";
}

// The measure lays the text out as the plain draw does and answers its
// widest line, drawing nothing.
TEST_F(TextDrawingTest, TheMeasureAnswersTheWidestLineAndDrawsNothing) {
  std::vector<int16_t> two_lines = AsciiCodes("ab");
  two_lines.push_back(-2);
  for (int16_t c : AsciiCodes("abcd")) two_lines.push_back(c);
  LoadTexts({{1, 0, two_lines}, {2, 0, AsciiCodes("xyz")}});
  struct Case {
    int32_t id;
    int32_t width;
  };
  const Case cases[] = {{1, 4 * kGlyphWidth}, {2, 3 * kGlyphWidth}};
  for (const Case& c : cases) {
    EXPECT_EQ(game::MeasureTextSlot(game::kFontSystem, 100, 200, 1, 1, 1, 1, 0, 0x22, c.id), c.width) << c.id;
  }
  EXPECT_TRUE(PacketsOfType(16).empty());
  EXPECT_TRUE(PacketsOfType(55).empty());
}

TEST_F(TextDrawingTest, StringScrollingReturnsWidthHeightOrMinusOne) {
  LoadTexts({});
  const uint32_t text = Next(64), position = Next(4);
  rex::WriteGuestString(text, "ab\ncd");
  auto draw = [&](uint32_t flags) {
    return game::DrawTextStringScrolling(game::kFontSystem, 0, 0, 1, 1, 1, 1, 0, 500, 0, 10, flags, 0, text, position);
  };
  EXPECT_EQ(draw(0), -1);
  EXPECT_TRUE(PacketsOfType(16).empty());
  EXPECT_EQ(draw(0x100), 20);
  EXPECT_EQ(Sprites().size(), 2u) << "the ticker draws the first line";
  ResetQueues();
  EXPECT_EQ(int32_t(Font()->scroll2Drawn), 0);
  EXPECT_EQ(draw(0x200), 2 * kTextDrawingLineHeight);
  EXPECT_EQ(Sprites().size(), 4u);
  EXPECT_EQ(int32_t(Font()->scroll2Drawn), 1);
  EXPECT_EQ(game::DrawTextStringScrolling(game::kFontSystem, 0, 0, 1, 1, 1, 1, 0, 500, 0, 10, 0x100, 3, text, position),
            0)
      << "a failed layout";
}

// "Hi" centred at (640, 360), replayed by the render thread's handlers into
// the Direct3D stand-in's frame record: one quad per glyph, its corners at
// the anchor plus the glyph's layout box in clip space, its texture
// coordinates the glyph box over the atlas size, the face texture on sampler
// 0 and the colour in pixel constant 0.
TEST_F(TextDrawingTest, GlyphsReplayAsQuadsOfTheFaceTextureInTheFrameRecord) {
  namespace rg = rex::graphics;
  extent()->width = 1280;
  extent()->height = 720;
  const uint32_t context = NewDrawContext();
  WriteBE<uint32_t>(game::kCurrentDrawContext, context);
  const uint32_t texture = console::CreateTexture(device(), 512, 64, 1, 0, 0, 0x18280186, 0, 3);
  const uint32_t entry = PutTextureEntry(Next(8), texture);
  WriteBE<uint32_t>(record_, entry);
  LoadTexts({{1, 0, AsciiCodes("Hi")}});
  ResetQueues();
  ASSERT_EQ(game::DrawTextById(game::kFontSystem, 640, 360, 1, 0.5f, 0, 1, 0, 0x22, 1), 0);
  const std::size_t mark = Mark();
  game::RunViewQueue(QueueOf(Layer1()));
  const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
  ASSERT_EQ(draws.size(), 2u);
  // Clip space of a pixel on the 1280 x 720 target, half-pixel terms included.
  auto clip_x = [](float x) { return x / 640 - 1 - 1.0f / 1280; };
  auto clip_y = [](float y) { return 1 - y / 360 + 1.0f / 720; };
  const char glyphs[2] = {'H', 'i'};
  for (uint32_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(glyphs[k]);
    ASSERT_EQ(draws[k].count, 4u);
    const float left = float(kGlyphWidth * (AsciiCodes(std::string(1, glyphs[k]))[0] - 1));
    // The block is 20 x 20: it starts at (630, 350); glyph k at x 10k.
    const float x0 = 630.0f + 10.0f * float(k), y0 = 350.0f;
    const float corners[4][4] = {{x0, y0, left, 0},
                                 {x0 + 10, y0, left + 10, 0},
                                 {x0 + 10, y0 + 19, left + 10, 19},
                                 {x0, y0 + 19, left, 19}};
    const uint32_t stride = draws[k].stride;
    for (uint32_t c = 0; c < 4; ++c) {
      EXPECT_NEAR(DrawnFloat(draws[k], stride * c), clip_x(corners[c][0]), 1e-5f) << c;
      EXPECT_NEAR(DrawnFloat(draws[k], stride * c + 4), clip_y(corners[c][1]), 1e-5f) << c;
      EXPECT_FLOAT_EQ(DrawnFloat(draws[k], stride * c + 12), corners[c][2] / 512) << c;
      EXPECT_FLOAT_EQ(DrawnFloat(draws[k], stride * c + 16), corners[c][3] / 64) << c;
    }
  }
  const auto binds = RecordedSince<rg::TextureBind>(mark);
  ASSERT_FALSE(binds.empty());
  EXPECT_EQ(binds.front().sampler, 0u);
  EXPECT_EQ(binds.front().texture, texture);
  EXPECT_FLOAT_EQ(PixelConstant(0, 0), 1.0f) << "red";
  EXPECT_FLOAT_EQ(PixelConstant(0, 1), 127.0f / 255) << "green";
  EXPECT_FLOAT_EQ(PixelConstant(0, 2), 0.0f) << "blue";
  EXPECT_FLOAT_EQ(PixelConstant(0, 3), 1.0f) << "alpha";
}

}  // namespace
