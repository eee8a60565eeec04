// World-anchored text labels: the layout of glyph rectangles and the draw
// of each visible label at its anchor on the Direct3D stand-in.
#include <cstdint>
#include <string>
#include <vector>

#include "game/graphics_device/device_objects.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_handlers/texture_packets.h"
#include "game/render_queue/text_labels.h"
#include "render_queue_test.h"

namespace {

namespace rg = rex::graphics;
using game::TextLabelAddress;

// A 256 x 128 font texture in the TextureTable, a draw state whose matrices
// are all the identity, a 1280 x 720 viewport with depths 0 to 1, and the
// anchor (0, -1, 0.25): one unit of lift puts it at the screen centre
// (640, 360) at depth 0.25.
class TextLabelsTest : public vk8test::RenderQueueTest {
 protected:
  // The font entry must exist under kTextLabelFontKey before a test lays out a label, because the
  // layout takes its texture size from that entry. Without it the label stays hidden.
  void SetUp() override {
    RenderQueueTest::SetUp();
    Start();
    Claim(game::kTextLabels, game::kTextLabelCount * sizeof(game::TextLabel));
    Claim(game::kLabelNearDistance, game::kTextLabelImageDataEnd - game::kLabelNearDistance);
    game::WriteTextLabelImageData();
    game::ConstructTextLabels();
    Claim(game::kTextureTable, sizeof(game::ResourceMap));
    game::ConstructResourceMap(game::kTextureTable);
    ASSERT_EQ(game::InitTextureTable(8), 1u);
    const uint32_t holder = Next(4);
    game::CreateTextureEntry(holder);
    font_ = ReadBE<uint32_t>(holder);
    game::ExecCreateTextureCommand(font_, game::kTextLabelFontKey, 256, 128, 0x18280186);

    const uint32_t context = NewDrawContext();
    auto state = rex::GuestRef<game::DrawState>(ReadBE<uint32_t>(context + 4));
    // Elements 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix. With ones there a label's
    // position passes through model, view and projection unchanged, so the expected coordinates
    // can be worked out by hand.
    for (uint32_t i : {0, 5, 10, 15}) state->model[i] = state->view[i] = state->projection[i] = 1.0f;
    WriteBE<uint32_t>(game::kCurrentDrawContext, context);
    auto viewport = Record<console::GuestViewport>(Next(sizeof(console::GuestViewport)));
    *viewport = {};
    viewport->Width = 1280;
    viewport->Height = 720;
    // MinZ keeps the 0 of the reset above, which gives the depth range 0 to 1.
    viewport->MaxZ = 1.0f;
    console::SetViewport(device(), viewport.address());

    anchor_ = Next(16);
    PutFloats(anchor_, {0, -1, 0.25f, 1});
    camera_ = Next(16);
    // Four 16-bit values make 8 bytes a glyph, and 64 glyphs leave room for the longest text used
    // here (60).
    glyphs_ = Next(8 * 64);
    // Glyph 0: 10 x 16 at (10, 20); glyph 1: 12 x 18 at (30, 20); the rest
    // 4 x 4 at (0, 0).
    const int16_t first[2][4] = {{10, 20, 10, 16}, {30, 20, 12, 18}};
    const int16_t small[4] = {0, 0, 4, 4};
    for (uint32_t g = 0; g < 64; ++g) {
      // Field k of glyph g lies at byte 8 * g + 2 * k, in the order x, y, width, height: glyph 1's
      // width (12) is at byte 12. The values are stored big-endian, as guest code reads them.
      for (uint32_t k = 0; k < 4; ++k) WriteBE<int16_t>(glyphs_ + 8 * g + 2 * k, g < 2 ? first[g][k] : small[k]);
    }
  }
  void TearDown() override {
    game::ReleaseTextureTable();
    RenderQueueTest::TearDown();
  }
  rex::GuestRef<game::TextLabel> Label(uint32_t number) const {
    return rex::GuestRef<game::TextLabel>(TextLabelAddress(number));
  }
  // The camera `distance` away from the anchor along z.
  void CameraAt(float distance) { PutFloats(camera_, {0, -1, 0.25f - distance, 1}); }
  // Gives only the draws recorded after `mark`, so a test takes its mark just before the
  // DrawTextLabels call it looks at.
  std::vector<rg::ImmediateDraw> DrawsOf(std::size_t mark) const { return RecordedSince<rg::ImmediateDraw>(mark); }

  uint32_t font_ = 0, anchor_ = 0, camera_ = 0, glyphs_ = 0;
};

// Each glyph advances the row by its width plus 2, and the last gap is taken off before halving.
// Two glyphs give (12 + 14 - 2) / 2 = 12; no glyphs give (0 - 2) / 2 = -1, which is why the empty
// label's centre is negative. Six vertices a glyph make 53 * 6 = 318 at the cut.
TEST_F(TextLabelsTest, GlyphsAreLaidOutInARowTwoPixelsApart) {
  struct Case {
    uint32_t glyphs, vertices;
    float centre, height;
    bool cut;
  };
  const Case cases[] = {
      {0, 0, -1.0f, 0.0f, false},
      {2, 12, 12.0f, 18.0f, false},                      // (10 + 2 + 12) / 2
      {60, 318, (10 + 2 + 12 + 2 + 51 * 6 - 2) / 2.0f, 18.0f, true},  // cut at 53 glyphs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.glyphs);
    // A capture of its own for each case keeps the "cut" message of one case from counting for
    // another.
    vk8test::LogCapture log;
    game::LayoutTextLabelAt(3, anchor_, glyphs_, c.glyphs);
    auto l = Label(3);
    EXPECT_EQ(l->vertexCount, c.vertices);
    EXPECT_EQ(l->centreOffset, c.centre);
    EXPECT_EQ(l->height, c.height);
    EXPECT_EQ(l->anchor, anchor_);
    EXPECT_EQ(l->textureKey, game::kTextLabelFontKey);
    EXPECT_EQ(l->textureWidth, 256);
    EXPECT_EQ(log.Contains("cut to 53"), c.cut);
  }
  // The strip of the first two glyphs: A A B C D D per glyph.
  const float expected[12][5] = {
      {0, 0, 0, 10 / 256.f, 20 / 128.f},  {0, 0, 0, 10 / 256.f, 20 / 128.f},  {0, 16, 0, 10 / 256.f, 36 / 128.f},
      {10, 0, 0, 20 / 256.f, 20 / 128.f}, {10, 16, 0, 20 / 256.f, 36 / 128.f}, {10, 16, 0, 20 / 256.f, 36 / 128.f},
      {12, 0, 0, 30 / 256.f, 20 / 128.f}, {12, 0, 0, 30 / 256.f, 20 / 128.f}, {12, 18, 0, 30 / 256.f, 38 / 128.f},
      {24, 0, 0, 42 / 256.f, 20 / 128.f}, {24, 18, 0, 42 / 256.f, 38 / 128.f}, {24, 18, 0, 42 / 256.f, 38 / 128.f}};
  // Label 3 still holds the last case's 53 glyphs, whose first two are the ones expected here.
  // Doubling A and D joins the glyphs into one strip through triangles without area. The texture
  // size is a power of two in both directions, so the quotients are exact and can be compared with
  // EXPECT_EQ.
  for (uint32_t k = 0; k < 12; ++k) {
    const auto& v = Label(3)->vertices[k];
    const float got[5] = {v.x, v.y, v.z, v.u, v.v};
    for (uint32_t f = 0; f < 5; ++f) EXPECT_EQ(got[f], expected[k][f]) << "vertex " << k << "." << f;
  }
}

// The label is first laid out with the font present, so the second layout has to clear an anchor
// and a vertex count that were really set.
TEST_F(TextLabelsTest, WithoutTheFontTextureALabelStaysHidden) {
  game::LayoutTextLabelAt(4, anchor_, glyphs_, 2);
  ASSERT_EQ(game::DeleteTextureByKey(game::kTextLabelFontKey), 1u);
  vk8test::LogCapture log;
  game::LayoutTextLabelAt(4, anchor_, glyphs_, 2);
  EXPECT_EQ(Label(4)->anchor, 0u);
  EXPECT_EQ(Label(4)->vertexCount, 0u);
  EXPECT_TRUE(log.Contains("0A000601 is not there"));
  // A distance inside the drawn range, so that the missing font is the only reason for no draw.
  CameraAt(1.0f);
  const std::size_t mark = Mark();
  game::DrawTextLabels(camera_, 0);
  EXPECT_TRUE(DrawsOf(mark).empty());
}

TEST_F(TextLabelsTest, LabelsAreDrawnFromTheNearToTheFarDistanceInclusive) {
  game::LayoutTextLabelAt(0, anchor_, glyphs_, 2);
  struct Case {
    float distance;
    bool drawn;
  };
  // Both limits themselves draw (1 and 150); half a unit outside either one does not.
  const Case cases[] = {{0.5f, false}, {1.0f, true}, {150.0f, true}, {150.5f, false}};
  for (const Case& c : cases) {
    CameraAt(c.distance);
    const std::size_t mark = Mark();
    game::DrawTextLabels(camera_, 0);
    EXPECT_EQ(DrawsOf(mark).size(), c.drawn ? 1u : 0u) << c.distance;
  }
  // An anchor projected behind the near plane is skipped too.
  PutFloats(anchor_, {0, -1, -0.5f, 1});
  // The camera moves along with the anchor: -0.5 - (-1.5) = 1, a distance that would be drawn.
  // Only the negative depth is left to reject the label. The label refers to the anchor by
  // address, so no new layout is needed after the move.
  PutFloats(camera_, {0, -1, -1.5f, 1});
  const std::size_t mark = Mark();
  game::DrawTextLabels(camera_, 0);
  EXPECT_TRUE(DrawsOf(mark).empty());
}

TEST_F(TextLabelsTest, HiddenAndUnknownLabelsAreSkippedAndDepthWritesComeBackOn) {
  for (uint32_t n = 0; n < game::kTextLabelCount; ++n) game::LayoutTextLabelAt(n, anchor_, glyphs_, 1);
  game::HideTextLabel(7);
  CameraAt(2.0f);
  using States = std::vector<std::pair<uint32_t, uint32_t>>;
  std::size_t mark = Mark();
  game::DrawTextLabels(camera_, 0);
  EXPECT_EQ(DrawsOf(mark).size(), 15u);
  auto states = StatesSince(mark);
  // Guards the iterator range and the back() below against a shorter list.
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(States(states.begin(), states.begin() + 2), (States{{14, 0}, {12, 0}})) << "no culling, no depth writes";
  EXPECT_EQ(states.back(), (std::pair<uint32_t, uint32_t>{12, 1}));

  // Numbers past the sixteen labels reach nothing (the next global keeps
  // its word).
  const uint32_t past = TextLabelAddress(game::kTextLabelCount);
  // Marks the anchor word of the place right behind the last label, a word that an unchecked label
  // number would overwrite.
  WriteBE<uint32_t>(past + offsetof(game::TextLabel, anchor), 0x5A5A5A5A);
  vk8test::LogCapture log;
  game::HideTextLabel(game::kTextLabelCount);
  // The largest unsigned number: the log must show it as 4294967295, not as -1.
  game::LayoutTextLabelAt(0xFFFFFFFF, anchor_, glyphs_, 1);
  EXPECT_EQ(ReadBE<uint32_t>(past + offsetof(game::TextLabel, anchor)), 0x5A5A5A5Au);
  EXPECT_TRUE(log.Contains("no text label 16"));
  EXPECT_TRUE(log.Contains("no text label 4294967295"));

  // Constructing the labels again hides all of them; even a pass without draws has to leave state
  // 12 at 1.
  game::ConstructTextLabels();
  mark = Mark();
  game::DrawTextLabels(camera_, 0);
  EXPECT_TRUE(DrawsOf(mark).empty()) << "every label hidden";
  EXPECT_EQ(StatesSince(mark).back(), (std::pair<uint32_t, uint32_t>{12, 1}));
}

// At the near distance the scale is 1: the label's pixels sit around the
// anchor's screen point (640, 360), its bottom edge on it, half a pixel off.
TEST_F(TextLabelsTest, VerticesAreMappedAroundTheAnchorAndMirroredByTheFlipFactor) {
  game::LayoutTextLabelAt(0, anchor_, glyphs_, 2);
  CameraAt(1.0f);
  for (uint8_t flip : {0, 1}) {
    SCOPED_TRACE(int(flip));
    const std::size_t mark = Mark();
    game::DrawTextLabels(camera_, flip);
    const auto draws = DrawsOf(mark);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitive, console::kPrimitiveTriangleStrip);
    EXPECT_EQ(draws[0].count, 12u);
    EXPECT_EQ(draws[0].stride, 20u);
    for (uint32_t k = 0; k < 12; ++k) {
      const auto& v = Label(0)->vertices[k];
      // 12 is the label's centre offset and 18 its height, so x is measured from the middle and y
      // from the bottom edge. Vertex 0 at (0, 0) gives ox = -12 and oy = -18, hence x = -12 / 640
      // - 1 / 1280 = -0.01953 and y = 18 / 360 + 1 / 720 = 0.05139. The flip negates ox before the
      // half pixel is taken off, giving x = 0.01797.
      const float ox = (float(v.x) - 12.0f) * (flip != 0 ? -1.0f : 1.0f), oy = float(v.y) - 18.0f;
      EXPECT_NEAR(DrawnFloat(draws[0], 20 * k), ox / 640 - 1.0f / 1280, 1e-6f) << k;
      EXPECT_NEAR(DrawnFloat(draws[0], 20 * k + 4), -oy / 360 + 1.0f / 720, 1e-6f) << k;
      // The anchor's depth of 0.25 arrives as 1 - 0.25 = 0.75, the same for each vertex.
      EXPECT_EQ(DrawnFloat(draws[0], 20 * k + 8), 0.75f) << k;
      // Texture coordinates are the same for both flips; only the x position is mirrored.
      EXPECT_EQ(DrawnFloat(draws[0], 20 * k + 12), float(v.u)) << k;
      EXPECT_EQ(DrawnFloat(draws[0], 20 * k + 16), float(v.v)) << k;
    }
    EXPECT_EQ(RecordedSince<rg::TextureBind>(mark).at(0).texture, ReadBE<uint32_t>(font_));
    EXPECT_EQ(RecordedSince<rg::DeclarationBind>(mark).at(0).declaration, game::VertexDeclarationAt(1));
    for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(PixelConstant(0, c), 1.0f);
  }
}

}  // namespace
