// The screen-space primitives of packets 6 to 13 on the Direct3D stand-in:
// what each draws, read back from the recorded immediate vertices.
#include <array>
#include <bit>
#include <functional>
#include <numbers>
#include <vector>

#include "game/graphics_device/device_objects.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/screen_primitives.h"
#include "graphics_test.h"

namespace {

namespace rg = rex::graphics;

constexpr uint32_t kScreenPrimitivesArea = 0x40000000;
constexpr uint32_t kScreenPrimitivesPoints = kScreenPrimitivesArea + 0x000;
constexpr uint32_t kCoordinates = kScreenPrimitivesArea + 0x100;
constexpr uint32_t kScreenPrimitivesEntry = kScreenPrimitivesArea + 0x200;
constexpr uint32_t kCorners = kScreenPrimitivesArea + 0x300;
constexpr uint32_t kScreenPrimitivesContext = kScreenPrimitivesArea + 0x400;
constexpr uint32_t kScreenPrimitivesState = kScreenPrimitivesArea + 0x800;
constexpr uint32_t kSampler0 = 1000;  // GraphicsTest::SamplerStateKey(0, 0)

// A test writes packet data into the fixed area, takes a mark, calls a draw routine and compares
// what was recorded after the mark. The mark keeps earlier draws and binds out of the comparison.
class ScreenPrimitivesTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Claim(game::kCornerMeanFactor, game::kScreenPrimitiveImageDataEnd - game::kCornerMeanFactor);
    game::WriteScreenPrimitiveImageData();
    Start();
    // This extent decides how pixels become clip coordinates: x / 640 - 1 and 1 - y / 360. So (0,
    // 0) gives (-1, 1), (640, 360) gives (0, 0) and (1280, 720) gives (1, -1).
    extent()->width = 1280;
    extent()->height = 720;
  }
  // Packs the points without gaps, three big-endian 16-bit numbers or 6 bytes each. Two points
  // therefore take 12 bytes, an offset the textured strip test counts on.
  void Points(uint32_t at, std::initializer_list<std::array<int16_t, 3>> points) {
    for (const auto& p : points) {
      for (int16_t v : p) {
        WriteBE<int16_t>(at, v);
        at += 2;
      }
    }
  }
  // The floats of vertex i of a draw.
  std::vector<float> Vertex(const rg::ImmediateDraw& draw, uint32_t i) const {
    std::vector<float> v;
    // Reads as many floats as the stride holds, so a wrong vertex size fails the size check in
    // ExpectVertex before values are compared.
    for (uint32_t off = 0; off < draw.stride; off += 4) v.push_back(DrawnFloat(draw, draw.stride * i + off));
    return v;
  }
  void ExpectVertex(const rg::ImmediateDraw& draw, uint32_t i, const std::vector<float>& expected) const {
    const std::vector<float> got = Vertex(draw, i);
    ASSERT_EQ(got.size(), expected.size()) << "vertex " << i;
    for (std::size_t c = 0; c < got.size(); ++c) EXPECT_NEAR(got[c], expected[c], 2e-6) << "vertex " << i << "." << c;
  }
  uint32_t Texture256x128() {
    // Returns the address of the entry, whose first word holds the texture's address. Width and
    // height differ, so a mix-up of the two changes the scaled texel coordinates.
    return PutTextureEntry(kScreenPrimitivesEntry, console::CreateTexture(device(), 256, 128, 1, 0, 0, 0x18280186, 0, 3));
  }
};

TEST_F(ScreenPrimitivesTest, StripsMapScreenPointsToClipSpace) {
  struct Case {
    void (*draw)(uint32_t, uint32_t, uint32_t);
    uint32_t primitive;
  };
  const Case cases[] = {{&game::DrawSpriteGroup1, console::kPrimitiveLineStrip},
                        {&game::DrawSpriteGroup6, console::kPrimitiveTriangleStrip}};
  // Depth is the third number divided by 32768: 16384 gives 0.5 and -32768 gives -1.
  Points(kScreenPrimitivesPoints, {{0, 0, 0}, {1280, 720, 16384}, {640, 360, -32768}});
  for (const Case& c : cases) {
    const std::size_t mark = Mark();
    c.draw(kScreenPrimitivesPoints, 3, 0xFFFF0000);
    c.draw(kScreenPrimitivesPoints, 0, 0xFFFF0000);
    const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].primitive, c.primitive);
    EXPECT_EQ(draws[0].count, 3u);
    EXPECT_EQ(draws[0].stride, 16u);
    ExpectVertex(draws[0], 0, {-1, 1, 0, 1});
    ExpectVertex(draws[0], 1, {1, -1, 0.5f, 1});
    ExpectVertex(draws[0], 2, {0, 0, -1, 1});
    EXPECT_EQ(draws[1].count, 0u) << "an empty strip is still one draw";
    // Looks at the last declaration bound, since that is the one in force when the draws are done.
    EXPECT_EQ(RecordedSince<rg::DeclarationBind>(mark).back().declaration, game::VertexDeclarationAt(0));
    EXPECT_EQ(PixelConstant(0, 0), 1.0f) << "red";
    EXPECT_EQ(PixelConstant(0, 1), 0.0f);
    EXPECT_EQ(PixelConstant(0, 3), 1.0f) << "alpha";
  }
}

// Corners (0, 0) at depth 8192 and (1280, 720) at depth 16384: each corner
// takes the depth of the point whose x it shares.
TEST_F(ScreenPrimitivesTest, RectanglesTakeTheirCornersDepthsCoordinatesAndSamplerStates) {
  Points(kCorners, {{0, 0, 8192}, {1280, 720, 16384}});
  // The corners run from the first point along the top and around to the lower left. Depth goes
  // with x, so the two left corners have 8192 / 32768 = 0.25 and the two right ones 0.5.
  const std::array<std::array<float, 3>, 4> xyz = {
      {{-1, 1, 0.25f}, {1, 1, 0.5f}, {1, -1, 0.5f}, {-1, -1, 0.25f}}};
  const float quarter = std::numbers::pi_v<float> / 2;
  struct Case {
    const char* name;
    std::function<void()> draw;
    uint32_t stride, declaration, program;
    bool textured;
    std::array<std::vector<float>, 4> rest;  // the fields after x, y, z
  };
  const uint32_t texture = Texture256x128();
  const float bias = -0.5f;
  const Case cases[] = {
      {"2", [&] { game::DrawSpriteGroup2(kCorners, 0xFF00FF00); }, 16, 0, 0, false, {{{1}, {1}, {1}, {1}}}},
      {"3",
       [&] {
         // The routines run later, inside the loop, and the textured cases share kCoordinates.
         // Each therefore writes its own values right before its draw; filling them while the
         // table is built would leave the last set for all.
         PutFloats(kCoordinates, {0.1f, 0.2f, 0.9f, 0.8f});
         game::DrawSpriteGroup3(kCorners, kCoordinates, 0xFF00FF00, texture, bias);
       },
       20, 1, 2, true, {{{0.1f, 0.2f}, {0.9f, 0.2f}, {0.9f, 0.8f}, {0.1f, 0.8f}}}},
      {"4",
       [&] {
         // Two corners are given with three coordinates each. The other two corners combine their
         // u and v, and take the mean of the third coordinate, (1 + 3) / 2 = 2.
         PutFloats(kCoordinates, {0.1f, 0.2f, 1.0f, 0.9f, 0.8f, 3.0f});
         game::DrawSpriteGroup4(kCorners, kCoordinates, 0xFF00FF00, texture, bias);
       },
       24, 57, 3, true, {{{0.1f, 0.2f, 1}, {0.9f, 0.2f, 2}, {0.9f, 0.8f, 3}, {0.1f, 0.8f, 2}}}},
      {"5",
       [&] {
         // These are angles, not texture coordinates. They end up in the matrix constants checked
         // after the loop, while the vertices carry the plain unit square.
         PutFloats(kCoordinates, {0.0f, quarter, 0.0f});
         game::DrawSpriteGroup5(kCorners, kCoordinates, 0xFF00FF00, texture, bias);
       },
       20, 1, 4, true, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t mark = Mark();
    c.draw();
    const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitive, console::kPrimitiveQuadList);
    EXPECT_EQ(draws[0].count, 4u);
    ASSERT_EQ(draws[0].stride, c.stride);
    for (uint32_t i = 0; i < 4; ++i) {
      std::vector<float> expected(xyz[i].begin(), xyz[i].end());
      expected.insert(expected.end(), c.rest[i].begin(), c.rest[i].end());
      ExpectVertex(draws[0], i, expected);
    }
    EXPECT_EQ(RecordedSince<rg::DeclarationBind>(mark).back().declaration, game::VertexDeclarationAt(c.declaration));
    EXPECT_EQ(RecordedSince<rg::ShaderBind>(mark).back().shader, game::VertexShaderAt(c.program));
    EXPECT_EQ(PixelConstant(0, 1), 1.0f) << "green";
    const auto binds = RecordedSince<rg::TextureBind>(mark);
    using States = std::vector<std::pair<uint32_t, uint32_t>>;
    if (c.textured) {
      ASSERT_EQ(binds.size(), 1u);
      EXPECT_EQ(binds[0].sampler, 0u);
      EXPECT_EQ(binds[0].texture, ReadBE<uint32_t>(texture));
      // Mip filter linear with the packet's bias for the draw, then none and 0.
      EXPECT_EQ(StatesSince(mark), (States{{kSampler0 + 6, 1},
                                           {kSampler0 + 7, std::bit_cast<uint32_t>(bias)},
                                           {kSampler0 + 6, 2},
                                           {kSampler0 + 7, 0}}));
    } else {
      EXPECT_TRUE(binds.empty());
      // An untextured rectangle must leave the sampler alone, so no state may be recorded at all.
      EXPECT_TRUE(StatesSince(mark).empty());
    }
  }
  // Group 5 handed its second angle first: a quarter turn that takes z to x
  // (row 2 of the matrix in constants 1 to 4).
  EXPECT_NEAR(PixelConstant(3, 0), 1.0f, 1e-6f);
  // Group 5 is the last case of the table, so its constants are still loaded after the loop; a
  // case added behind it could overwrite them. Register 1 holds row 0, whose first element is the
  // cosine of a quarter turn, 0 up to rounding.
  EXPECT_NEAR(PixelConstant(1, 0), 0.0f, 1e-6f);
  EXPECT_EQ(PixelConstant(4, 3), 1.0f);
}

TEST_F(ScreenPrimitivesTest, TheTexturedStripScalesTexelsByTheTextureAndShiftsHalfAPixel) {
  const uint32_t texture = Texture256x128();
  Points(kScreenPrimitivesPoints, {{0, 0, 0}, {1280, 720, 16384}});
  Points(kScreenPrimitivesPoints + 12, {{256, 128, -128}});
  // Texel coordinates come in pairs but Points writes triples, so the fourth number is put in by
  // hand. The pairs are (256, 128) and (-128, 64), which the 256 x 128 texture scales to (1, 1)
  // and (-0.5, 0.5).
  WriteBE<int16_t>(kScreenPrimitivesPoints + 18, 64);
  const std::size_t mark = Mark();
  game::DrawSpriteGroup7(kScreenPrimitivesPoints, kScreenPrimitivesPoints + 12, 2, 0x80FFFFFF, texture);
  game::DrawSpriteGroup7(kScreenPrimitivesPoints, kScreenPrimitivesPoints + 12, 0, 0x80FFFFFF, texture);
  const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].primitive, console::kPrimitiveTriangleStrip);
  EXPECT_EQ(draws[0].stride, 20u);
  // A pixel is 2 / 1280 wide and 2 / 720 high in clip space, so half a pixel to the left and up is
  // -1 / 1280 and +1 / 720.
  ExpectVertex(draws[0], 0, {-1 - 1.0f / 1280, 1 + 1.0f / 720, 0, 1, 1});
  ExpectVertex(draws[0], 1, {1 - 1.0f / 1280, -1 + 1.0f / 720, 0.5f, -0.5f, 0.5f});
  EXPECT_EQ(draws[1].count, 0u);
  EXPECT_EQ(RecordedSince<rg::TextureBind>(mark)[0].texture, ReadBE<uint32_t>(texture));
  EXPECT_NEAR(PixelConstant(0, 3), 128.0f / 255, 1e-6f);
}

// Corners (100, 100), (200, 100), (200, 150), (100, 150), turned about the
// first by the draw state's model matrix.
TEST_F(ScreenPrimitivesTest, TheQuadListTurnsItsCornersAboutTheFirst) {
  auto context = Record<game::DrawContext>(kScreenPrimitivesContext);
  context->drawState = kScreenPrimitivesState;
  auto state = Record<game::DrawState>(kScreenPrimitivesState);
  WriteBE<uint32_t>(game::kCurrentDrawContext, kScreenPrimitivesContext);
  const float corners[4][2] = {{100, 100}, {200, 100}, {200, 150}, {100, 150}};
  // A corner takes 16 bytes. The 7s in its third and fourth floats must not reach the vertices,
  // which are expected to have depth 0 and w 1.
  for (uint32_t i = 0; i < 4; ++i) PutFloats(kCorners + 16 * i, {corners[i][0], corners[i][1], 7, 7});
  using Matrix = std::array<float, 16>;
  const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const Matrix moved = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1};
  // A corner's offset from the first is a row vector here: (100, 50) becomes (-50, 100), which
  // puts the third corner at (50, 200). The last row is zero down to its final element, so the
  // result must not be divided by w.
  const Matrix turned = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  struct Case {
    const char* name;
    Matrix m;
    float pixels[4][2];
  };
  const Case cases[] = {
      {"identity", identity, {{100, 100}, {200, 100}, {200, 150}, {100, 150}}},
      {"translation", moved, {{110, 120}, {210, 120}, {210, 170}, {110, 170}}},
      {"quarter turn", turned, {{100, 100}, {100, 200}, {50, 200}, {50, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t i = 0; i < 16; ++i) state->model[i] = c.m[i];
    const std::size_t mark = Mark();
    game::DrawQuadListCommand(kCorners, 0xFF0000FF);
    const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitive, console::kPrimitiveQuadList);
    EXPECT_EQ(draws[0].count, 4u);
    for (uint32_t i = 0; i < 4; ++i) {
      // The turn happens in pixels and the change to clip space comes after it. The moved first
      // corner (110, 120) becomes 110 / 640 - 1 = -0.828 and 1 - 120 / 360 = 0.667.
      ExpectVertex(draws[0], i, {c.pixels[i][0] / 640 - 1, 1 - c.pixels[i][1] / 360, 0, 1});
    }
    EXPECT_EQ(RecordedSince<rg::DeclarationBind>(mark).back().declaration, game::VertexDeclarationAt(0));
    EXPECT_EQ(PixelConstant(0, 2), 1.0f) << "blue";
  }
}

}  // namespace
