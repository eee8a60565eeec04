// Packets 18 (the textured fan), 19 (the line strip) and 20 (the coloured
// line strip) on the Direct3D
// stand-in, and the 2D group states that packet groups set before them.
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/device_states.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/packet_handlers.h"
#include "game/render_handlers/sprite_states.h"
#include "graphics_test.h"

namespace {

namespace rg = rex::graphics;

// One block split by offset. The points have 0x100 bytes before the context begins, room for nine
// coloured points of 28 bytes.
constexpr uint32_t kArea = 0x40000000;
constexpr uint32_t kPositions = kArea + 0x000;
constexpr uint32_t kTexels = kArea + 0x100;
constexpr uint32_t kEntry = kArea + 0x200;
constexpr uint32_t kEmptyEntry = kArea + 0x208;
constexpr uint32_t kPoints = kArea + 0x300;
constexpr uint32_t kContext = kArea + 0x400;
constexpr uint32_t kFanPacketsState = kArea + 0x800;

using Matrix = std::array<float, 16>;
constexpr Matrix kFanPacketsIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Starts the device on a 1280 x 720 target and gives the packets their matrices. The handlers take
// no state argument: they find it through the current draw context, whose drawState names the
// record that SetMatrices and SetKeptViewProjection fill.
class FanPacketsTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
    // The size has to be set before the group begins, because the screen mapping is worked out
    // from it.
    extent()->width = 1280;
    extent()->height = 720;
    // The group's begin hook fills the screen mapping the fan reads.
    game::BeginSpriteGroupStateA(0, 0, 1, 2, 1);
    auto context = Record<game::DrawContext>(kContext);
    context->drawState = kFanPacketsState;
    WriteBE<uint32_t>(game::kCurrentDrawContext, kContext);
    SetMatrices(kFanPacketsIdentity, kFanPacketsIdentity);
  }
  // The coloured strip reads the view x projection kept aside.
  void SetKeptViewProjection(const Matrix& m) {
    auto state = rex::GuestRef<game::DrawState>(kFanPacketsState);
    for (uint32_t i = 0; i < 16; ++i) state->previousViewProjection[i] = m[i];
  }
  void SetMatrices(const Matrix& world, const Matrix& view_projection) {
    auto state = rex::GuestRef<game::DrawState>(kFanPacketsState);
    for (uint32_t i = 0; i < 16; ++i) {
      state->model[i] = world[i];
      state->viewProjection[i] = view_projection[i];
    }
  }
  void Texels(std::initializer_list<std::array<int16_t, 2>> texels) {
    // Each vertex takes four bytes, a signed 16-bit u and then v, so texels can be negative.
    uint32_t at = kTexels;
    for (const auto& t : texels) {
      WriteBE<int16_t>(at, t[0]);
      WriteBE<int16_t>(at + 2, t[1]);
      at += 4;
    }
  }
  // Reads every word of the vertex as a float. That does not suit the coloured strip, whose fourth
  // word is a packed colour; its test reads that word with DrawnWord.
  std::vector<float> Vertex(const rg::ImmediateDraw& draw, uint32_t i) const {
    std::vector<float> v;
    for (uint32_t off = 0; off < draw.stride; off += 4) v.push_back(DrawnFloat(draw, draw.stride * i + off));
    return v;
  }
};

// Clip space of a pixel on the 1280 x 720 target, half-pixel terms
// included, as the group's begin hook maps it.
float ClipX(float x) { return x / 640 - 1 - 1.0f / 1280; }
// Clip space is 2 units across, so half a pixel is 1/1280 in x and 1/720 in y. Pixel y runs down
// and clip y up, hence the opposite signs: x = 100 maps to about -0.8445 and y = 100 to about
// 0.7236.
float ClipY(float y) { return 1 - y / 360 + 1.0f / 720; }

TEST_F(FanPacketsTest, FansMapTheirTurnedPixelsToClipSpaceWithTexelsOverTheTextureSize) {
  PutTextureEntry(kEntry, console::CreateTexture(device(), 256, 128, 1, 0, 0, 0x18280186, 0, 3));
  PutTextureEntry(kEmptyEntry, 0);
  PutFloats(kPositions, {100, 100, 200, 100, 200, 150, 100, 150});
  Texels({{0, 0}, {256, 0}, {-128, -64}, {0, 128}});
  const Matrix moved = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1};
  const Matrix turned = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  struct Case {
    const char* name;
    uint32_t n, entry;
    Matrix world;
    std::vector<std::array<float, 4>> expected;  // pixel x, y; u, v
  };
  // Texels are divided by the 256 x 128 texture size, so (-128, -64) becomes (-0.5, -0.5). The
  // turn pivots on the fan's first point, not on the origin: (200, 100) lies (100, 0) from (100,
  // 100), which turns to (0, 100) and lands on (100, 200). An entry without a texture has no size
  // to divide by, and its texels become 0.
  const Case cases[] = {
      {"identity", 2, kEntry, kFanPacketsIdentity, {{100, 100, 0, 0}, {200, 100, 1, 0}, {200, 150, -0.5f, -0.5f}, {100, 150, 0, 1}}},
      {"n = 0 still one triangle", 0, kEntry, kFanPacketsIdentity, {{100, 100, 0, 0}, {200, 100, 1, 0}, {200, 150, -0.5f, -0.5f}}},
      {"translation", 1, kEntry, moved, {{110, 120, 0, 0}, {210, 120, 1, 0}, {210, 170, -0.5f, -0.5f}}},
      {"quarter turn about the centre", 1, kEntry, turned, {{100, 100, 0, 0}, {100, 200, 1, 0}, {50, 200, -0.5f, -0.5f}}},
      {"no texture size: texels 0", 1, kEmptyEntry, kFanPacketsIdentity, {{100, 100, 0, 0}, {200, 100, 0, 0}, {200, 150, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMatrices(c.world, kFanPacketsIdentity);
    // Taken again for each case, so that draws and binds of the earlier ones are not counted.
    const std::size_t mark = Mark();
    game::DrawSpriteGroup8(c.n, kPositions, kTexels, 0x80FF0000, c.entry);
    const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitive, console::kPrimitiveTriangleFan);
    EXPECT_EQ(draws[0].stride, 20u);
    // A fan of n + 2 vertices has n triangles, except that n = 0 is drawn like n = 1.
    ASSERT_EQ(draws[0].count, c.n + 2);
    for (uint32_t i = 0; i < c.n + 2; ++i) {
      const auto v = Vertex(draws[0], i);
      const auto& e = c.expected[i];
      EXPECT_NEAR(v[0], ClipX(e[0]), 2e-6) << i;
      EXPECT_NEAR(v[1], ClipY(e[1]), 2e-6) << i;
      EXPECT_EQ(v[2], 0.0f) << i;
      EXPECT_TRUE(std::isfinite(v[3]) && std::isfinite(v[4])) << i;
      EXPECT_FLOAT_EQ(v[3], e[2]) << i;
      EXPECT_FLOAT_EQ(v[4], e[3]) << i;
    }
    EXPECT_EQ(RecordedSince<rg::TextureBind>(mark).at(0).texture, ReadBE<uint32_t>(c.entry));
    EXPECT_FLOAT_EQ(PixelConstant(0, 0), 1.0f) << "red";
    EXPECT_FLOAT_EQ(PixelConstant(0, 3), 128.0f / 255) << "alpha";
  }
}

TEST_F(FanPacketsTest, LineStripsDrawTheirPointsWithWorldTimesViewProjection) {
  // The order of the factors shows in the translation: world x view-projection gives (5, 6, 7) +
  // (1, 1, 1) = (6, 7, 8), while the reverse would give (7, 9, 11).
  const Matrix scaled = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
  const Matrix moved = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1};
  SetMatrices(scaled, moved);
  const uint32_t nan_word = 0x7FC01234;
  // Points are 16 bytes apart. The fourth float, 99, must not reach the vertex, which gets 1 there
  // instead.
  PutFloats(kPoints, {1, 2, 3, 99, -4, 5.5f, 0, 99});
  WriteBE<uint32_t>(kPoints + 24, nan_word);  // z copied bit for bit
  const std::size_t mark = Mark();
  game::DrawLineStripCommand(kPoints, 2, 0xFF00FF00);
  game::DrawLineStripCommand(kPoints, 0, 0xFF00FF00);
  const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].primitive, console::kPrimitiveLineStrip);
  EXPECT_EQ(draws[0].stride, 16u);
  ASSERT_EQ(draws[0].count, 2u);
  EXPECT_EQ(Vertex(draws[0], 0), (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(DrawnFloat(draws[0], 16), -4.0f);
  // Compared as a word, because a NaN never equals itself as a float.
  EXPECT_EQ(DrawnWord(draws[0], 24), nan_word);
  EXPECT_EQ(draws[1].count, 0u) << "no points: begin and end all the same";
  auto dev = rex::GuestRef<console::GraphicsDevice>(device());
  const float expected_row3[4] = {6, 7, 8, 1};
  for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(float(dev->VertexConstants[3][c]), expected_row3[c]) << c;
  EXPECT_EQ(float(dev->VertexConstants[1][1]), 3.0f);
  EXPECT_EQ(RecordedSince<rg::DeclarationBind>(mark).back().declaration, game::VertexDeclarationAt(0));
  EXPECT_EQ(RecordedSince<rg::ShaderBind>(mark).back().shader, game::VertexShaderAt(8));
  EXPECT_FLOAT_EQ(PixelConstant(0, 1), 1.0f) << "green";
}

TEST_F(FanPacketsTest, ColouredLineStripsTakeEachPointsColourBytes) {
  const Matrix scaled = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
  const Matrix moved = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1};
  SetMatrices(scaled, kFanPacketsIdentity);
  // The current view-projection is the identity and the kept one moves by 1. Reading the wrong one
  // would leave the last row at (5, 6, 7, 1) instead of (6, 7, 8, 1).
  SetKeptViewProjection(moved);
  WriteBE<float>(game::ColourFloatScale, 255.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Input is r, g, b, a as floats; the packed word holds alpha in the top byte, then red, green
  // and blue. Each channel is scaled by 255, truncated and cut to its low byte: 1.5 gives 382, or
  // 0x17E, which leaves 7E.
  struct Case {
    const char* name;
    std::array<float, 4> rgba;
    uint32_t colour;
  } cases[] = {
      {"half truncates", {1, 0.5f, 0, 1}, 0xFFFF7F00},
      {"above one wraps", {2, 1.5f, 0, 0}, 0x00FE7E00},  // 510, 382
      {"negative: two's complement", {-1, 0, 0, 1}, 0xFF010000},  // -255
      {"NaN gives 0", {nan, 1, 1, 1}, 0xFF00FFFF},
      {"beyond 64 bits saturates", {1e30f, -1e30f, 0, 1}, 0xFFFF0000},
  };
  uint32_t at = kPoints;
  for (const Case& c : cases) {
    PutFloats(at, {1, 2, 3, c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]});
    // Seven floats a point go in, and 16 bytes a vertex come out: three floats and the colour
    // word.
    at += 28;
  }
  // Set before the mark, so this write is not among the recorded ones. The draw does not put the 2
  // back: it ends with 6.
  game::SetDeviceRenderState(device(), game::kCullModeState, 2);
  const std::size_t mark = Mark();
  game::DrawSpriteCommand20(kPoints, 5);
  const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitive, console::kPrimitiveLineStrip);
  EXPECT_EQ(draws[0].stride, 16u);
  ASSERT_EQ(draws[0].count, 5u);
  for (uint32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(DrawnFloat(draws[0], 16 * i), 1.0f);
    EXPECT_EQ(DrawnFloat(draws[0], 16 * i + 8), 3.0f);
    EXPECT_EQ(DrawnWord(draws[0], 16 * i + 12), cases[i].colour);
  }
  // World times the kept view x projection in constants 0 to 3.
  auto dev = rex::GuestRef<console::GraphicsDevice>(device());
  const float expected_row3[4] = {6, 7, 8, 1};
  for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(float(dev->VertexConstants[3][c]), expected_row3[c]) << c;
  EXPECT_EQ(RecordedSince<rg::DeclarationBind>(mark).back().declaration, game::VertexDeclarationAt(55));
  EXPECT_EQ(RecordedSince<rg::ShaderBind>(mark).back().shader, game::VertexShaderAt(9));
  // Culling off for the draw, counter-clockwise after it whatever it was.
  std::vector<uint32_t> culls;
  for (const auto& set : RecordedSince<rg::RenderStateSet>(mark)) {
    if (set.state == game::kCullModeState) culls.push_back(set.value);
  }
  EXPECT_EQ(culls, (std::vector<uint32_t>{0, 6}));
  // No points: one empty draw all the same.
  game::DrawSpriteCommand20(kPoints, 0);
  EXPECT_EQ(RecordedSince<rg::ImmediateDraw>(mark).back().count, 0u);
}

// Sampler 0 first, always; then the blend and alpha-test modes of the table.
TEST_F(FanPacketsTest, GroupStatesFollowTheModeTables) {
  using States = std::vector<std::pair<uint32_t, uint32_t>>;
  // Builds the four expected sampler writes in order. Both filter states take the same value. In
  // the cases below a wrap argument of 0 becomes 2 and a nonzero one 0, while a nonzero filter
  // becomes 1.
  auto sampler = [&](uint32_t u, uint32_t v, uint32_t filter) {
    return States{{SamplerStateKey(0, 0), u}, {SamplerStateKey(0, 1), v}, {SamplerStateKey(0, 4), filter},
                  {SamplerStateKey(0, 5), filter}};
  };
  auto join = [](States a, const States& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    uint32_t wrap_u, wrap_v, filter, blend, alpha;
    States expected;
  };
  const States none;
  // Blend modes 0 to 4 and alpha modes 0 to 2 write states. Blend 5, alpha 3 and 0xFFFFFFFF lie
  // outside the tables and add nothing after the sampler writes, so the current blend and alpha
  // test stay as they are.
  const Case cases[] = {
      {0, 0, 0, 5, 3, sampler(2, 2, 0)},
      {1, 0, 7, 0xFFFFFFFF, 0xFFFFFFFF, sampler(0, 2, 1)},
      {0, 9, 1, 0, 0, join(sampler(2, 0, 1), {{15, 1}, {18, 6}, {19, 1}, {20, 0}, {24, 0}})},
      {0, 0, 0, 1, 1, join(sampler(2, 2, 0), {{15, 1}, {18, 6}, {19, 1}, {20, 1}, {24, 1}, {25, 0}, {26, 4}})},
      {0, 0, 0, 2, 2, join(sampler(2, 2, 0), {{15, 1}, {18, 6}, {19, 7}, {20, 0}, {24, 1}, {25, 255}, {26, 6}})},
      {0, 0, 0, 3, 3, join(sampler(2, 2, 0), {{15, 1}, {18, 0}, {19, 6}, {20, 0}})},
      {0, 0, 0, 4, 3, join(sampler(2, 2, 0), {{15, 0}})},
  };
  for (const Case& c : cases) {
    const std::size_t mark = Mark();
    game::SetSpriteGroupStates(c.wrap_u, c.wrap_v, c.filter, c.blend, c.alpha);
    // Compares the whole list, so an extra, missing or reordered state write fails as well as a
    // wrong value.
    EXPECT_EQ(StatesSince(mark), c.expected) << "blend " << c.blend << " alpha " << c.alpha;
  }
}

}  // namespace
