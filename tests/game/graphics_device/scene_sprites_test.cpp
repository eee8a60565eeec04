// Ground sprites and the overlay quad, read back from the recorded frame and
// the draw context's DrawState.
#include <bit>
#include <cstddef>
#include <cmath>
#include <numbers>
#include <variant>
#include <vector>

#include "console/d3d_resources.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/scene_sprites.h"
#include "game/render_handlers/draw_state.h"
#include "graphics_test.h"

namespace {

namespace rg = rex::graphics;

// Ground sprites and the overlay quad are drawn from argument records placed in guest memory, and
// the outcome is read from three places: the commands recorded after a mark, the device's shader
// constants and the DrawState of the current draw context. A sprite pass begins with a tint and a
// depth bias scale, which stays in force for the draws that follow, and its end puts four render
// states back. Each sprite draw then derives its world matrix and its own depth bias from the
// object's record and the view. The overlay tests build on the same fixture but depend on the
// viewport instead of the view.
constexpr uint32_t kSceneSpritesContext = 0x40000000;
constexpr uint32_t kDrawState = 0x40000100;
constexpr uint32_t kEntry = 0x40001000;
constexpr uint32_t kArgs = 0x40002000;
// The records lie 16 bytes apart, so a vector of three floats (12 bytes) does not run into the
// next one.
constexpr uint32_t kPosition = kArgs, kAngles = kArgs + 16, kSize = kArgs + 32, kOffset = kArgs + 48;
constexpr uint32_t kViewport = 0x40003000;

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

class SceneSpriteTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
    WriteBE<uint32_t>(kSceneSpritesContext, 0);
    // The second word of the context leads to the DrawState. The tests write the view and depth
    // range there, and the draws leave the world matrix there.
    WriteBE<uint32_t>(kSceneSpritesContext + 4, kDrawState);
    Claim(kDrawState, sizeof(game::DrawState));
    SetView({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    SetDepthRange(1, 3);
    WriteBE<uint32_t>(game::kCurrentDrawContext, 0);
    game::SetCurrentDrawContext(kSceneSpritesContext);
    texture_ = console::CreateTexture(device(), 64, 64, 1, 1, 0, 0x18280186, 0, console::kResourceTexture);
    PutTextureEntry(kEntry, texture_);
    // The default object sits at view depth -2 under the identity view, with no turn and no
    // offset, so a test needs to set only what it is about.
    SetObject({0, 0, -2}, {0, 0, 0}, {1, 1}, {0, 0});
  }
  // Elements 12 to 14 of the sixteen hold the translation, as in the depth bias test, where 7, 8,
  // 5 move the world.
  void SetView(std::initializer_list<float> m) { PutFloats(kDrawState + offsetof(game::DrawState, view), m); }
  // Writes two neighbouring floats starting at P2; they are the a and b of the depth bias formula
  // further down.
  void SetDepthRange(float a, float b) { PutFloats(kDrawState + offsetof(game::DrawState, P2), {a, b}); }
  struct V3 {
    float x, y, z;
  };
  // Sizes and offsets have no y because the sprite lies flat: they act along x and z only.
  struct V2 {
    float x, z;
  };
  void SetObject(V3 position, V3 angles, V2 size, V2 offset) {
    PutFloats(kPosition, {position.x, position.y, position.z});
    PutFloats(kAngles, {angles.x, angles.y, angles.z});
    PutFloats(kSize, {size.x, size.z});
    PutFloats(kOffset, {offset.x, offset.z});
  }
  void Draw(float size_value = 2.0f, uint32_t entry = kEntry) {
    // The third argument is a filler on which no expectation depends.
    game::DrawSceneObjectSprites(entry, kPosition, 0xDEADBEEF, kAngles, kSize, kOffset, size_value);
  }
  std::array<float, 16> Model() const { return GetFloats<16>(kDrawState + offsetof(game::DrawState, model)); }

  uint32_t texture_ = 0;
};

using States = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(SceneSpriteTest, APassSetsItsStatesAndTintAndItsEndRestoresTheFourStates) {
  const std::size_t mark = Mark();
  game::BeginSceneSpritePass(0x80FF4020, 0.75f);
  // The scale is kept in guest memory, where later draws of the pass find it. State 51 takes the
  // float's bit pattern and not a rounded integer, hence Bits in the list below.
  EXPECT_EQ(float(*game::SpriteDepthBiasScale()), 0.75f);
  EXPECT_EQ(StatesSince(mark), (States{{12, 0}, {51, Bits(0.75f)}, {27, 1}, {32, 2}}));
  const auto declarations = RecordedSince<rg::DeclarationBind>(mark);
  ASSERT_EQ(declarations.size(), 1u);
  EXPECT_EQ(declarations[0].declaration, game::VertexDeclarationAt(1));
  const auto shaders = RecordedSince<rg::ShaderBind>(mark);
  ASSERT_EQ(shaders.size(), 2u);
  EXPECT_EQ(shaders[0].shader, game::PixelShaderAt(10));
  EXPECT_EQ(shaders[1].shader, game::VertexShaderAt(10));
  // The tint 0x80FF4020 splits into alpha 0x80 = 128, red 0xFF = 255, green 0x40 = 64 and blue
  // 0x20 = 32, and the constant holds them in the order red, green, blue, alpha. Using the scale
  // from guest memory allows an exact comparison of the products.
  const float kc = rex::Load<float>(game::kByteToColourScale);
  EXPECT_EQ(PixelConstant(30, 0), 255 * kc);  // red
  EXPECT_EQ(PixelConstant(30, 1), 64 * kc);   // green
  EXPECT_EQ(PixelConstant(30, 2), 32 * kc);   // blue
  EXPECT_EQ(PixelConstant(30, 3), 128 * kc);  // alpha

  const std::size_t end_mark = Mark();
  game::EndSceneSpritePass();
  // The list compares order as well as values: the end does not go through the states in the order
  // in which the beginning set them.
  EXPECT_EQ(StatesSince(end_mark), (States{{27, 0}, {32, 7}, {51, 0}, {12, 1}}));
}

TEST_F(SceneSpriteTest, TextureReferenceZeroDrawsNothingAndChangesNothing) {
  game::BeginSceneSpritePass(0xFFFFFFFF, 1.0f);
  const std::size_t mark = Mark();
  // The model matrix is kept as well as the mark, because writing the matrix records no command
  // and would otherwise go unseen.
  const auto model = Model();
  Draw(2.0f, 0);
  EXPECT_EQ(Mark(), mark);
  EXPECT_EQ(Model(), model);
}

TEST_F(SceneSpriteTest, TheSpriteIsOneSquareQuadOverTheWholeTexture) {
  game::BeginSceneSpritePass(0xFFFFFFFF, 1.0f);
  const std::size_t mark = Mark();
  Draw(4.0f);
  const auto textures = RecordedSince<rg::TextureBind>(mark);
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures[0].sampler, 0u);
  EXPECT_EQ(textures[0].texture, texture_);
  EXPECT_EQ(PixelConstant(31, 0), 4.0f);
  EXPECT_EQ(PixelConstant(31, 1), 1.0f / 16);
  EXPECT_EQ(PixelConstant(31, 2), 0.0f);
  EXPECT_EQ(PixelConstant(31, 3), 0.0f);

  const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
  ASSERT_EQ(draws.size(), 1u);
  const rg::ImmediateDraw& quad = draws[0];
  EXPECT_EQ(quad.primitive, console::kPrimitiveQuadList);
  EXPECT_EQ(quad.count, 4u);
  EXPECT_EQ(quad.stride, 20u);
  const float lo = rex::Load<float>(game::kGroundSquareLow), hi = rex::Load<float>(game::kGroundSquareHigh);
  // A vertex is x, y, z, u, v, five floats or 20 bytes. With y at 0 the square lies in the ground
  // plane, and the texture coordinates run from 0 to 1 along x and z. Field 3 of vertex 2, for
  // example, is read at byte 20 * 2 + 4 * 3 = 52.
  const float expected[4][5] = {{lo, 0, lo, 0, 0}, {hi, 0, lo, 1, 0}, {hi, 0, hi, 1, 1}, {lo, 0, hi, 0, 1}};
  for (uint32_t v = 0; v < 4; ++v) {
    for (uint32_t f = 0; f < 5; ++f) EXPECT_EQ(DrawnFloat(quad, 20 * v + 4 * f), expected[v][f]) << v << "," << f;
  }
}

// The world matrix is size x offset x rotation x position: its row 3 is the
// object's position plus its offset turned by the angles, its rows 0 to 2
// the size on the turned axes.
TEST_F(SceneSpriteTest, TheWorldMatrixScalesMovesTurnsAndPlacesTheSquare) {
  // Without a turn the offset is simply added: 10 + 4 = 14 and 30 + 5 = 35. With the quarter turn
  // the offset's x of 4 becomes -4 along z and its z of 5 becomes 5 along x, giving 10 + 5 = 15
  // and 30 - 4 = 26. The sizes turn likewise: 2 ends up on -z and 3 on x.
  const float quarter = std::numbers::pi_v<float> / 2;
  struct Case {
    const char* name;
    V3 angles;
    std::array<float, 16> model;
  };
  // Position (10, 20, 30), size (2, 3), offset (4, 5).
  const Case cases[] = {
      {"no turn", {0, 0, 0}, {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 3, 0, 14, 20, 35, 1}},
      // A quarter turn about y takes x to -z and z to x.
      {"quarter turn about y", {0, quarter, 0}, {0, 0, -2, 0, 0, 1, 0, 0, 3, 0, 0, 0, 15, 20, 26, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetObject({10, 20, 30}, c.angles, {2, 3}, {4, 5});
    Draw();
    const auto model = Model();
    // A tolerance is needed because the cosine of a quarter turn held in a float is not exactly 0.
    for (uint32_t i = 0; i < 16; ++i) EXPECT_NEAR(model[i], c.model[i], 1e-5) << "element " << i;
    // The draw's view-constant upload took the changed mark: VS 58 to 61
    // hold the transposed model matrix.
    EXPECT_EQ(rex::Load<uint8_t>(kDrawState + offsetof(game::DrawState, matricesChanged)), 0);
    const auto d = rex::GuestRef<console::GraphicsDevice>(device());
    // Register and component swap roles against the matrix's row and column. Element 12, the x
    // translation, is thus found in component 3 of register 58.
    for (uint32_t i = 0; i < 16; ++i) EXPECT_NEAR(d->VertexConstants[58 + i % 4][i / 4], c.model[i], 1e-5) << i;
  }
}

// Worked through for "in front": -(0.5 * (-2 + 3) * 1) = -0.5, divided by (3 - 1) * -2 = -4, gives
// 0.125. For "further": -(1 * (-6 + 10) * 2) = -8, divided by 8 * -6 = -48, gives 1/6. The
// expected values are bit patterns because 0.0f and -0.0f compare equal as floats, which would
// hide the sign the last two cases are about.
TEST_F(SceneSpriteTest, TheDepthBiasFollowsTheSpritesViewDepth) {
  struct Case {
    const char* name;
    float scale;
    float view_z;  // the sprite's depth in view space
    float a, b;
    uint32_t bias;
  };
  // bias = -(S (z + b) a) / ((b - a) z).
  const Case cases[] = {
      {"in front", 0.5f, -2, 1, 3, Bits(0.125f)},
      {"further", 1.0f, -6, 2, 10, Bits(1.0f / 6)},
      // With S = 0 the bias is a zero whose sign is that of -1 / ((b - a) z).
      {"no scale, in front", 0.0f, -2, 1, 3, Bits(0.0f)},
      {"no scale, behind", 0.0f, 2, 1, 3, Bits(-0.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The view moves the world by 5 along z; the sprite lies 5 further.
    SetView({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 5, 1});
    SetDepthRange(c.a, c.b);
    // The view adds 5 to z, so 5 is taken off here: for a view depth of -2 the object stands at
    // -7. A draw that used the world depth instead would get a different bias.
    SetObject({1, 2, c.view_z - 5}, {0, 0, 0}, {1, 1}, {0, 0});
    game::BeginSceneSpritePass(0xFFFFFFFF, c.scale);
    // Marked after the pass has begun, since the beginning sets state 51 too; what remains is the
    // one write made by the draw itself.
    const std::size_t mark = Mark();
    Draw();
    const auto states = StatesSince(mark);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].first, 51u);
    EXPECT_EQ(states[0].second, c.bias) << std::bit_cast<float>(states[0].second);
  }
}

// --- Overlay ---------------------------------------------------------------------

class ViewOverlayTest : public SceneSpriteTest {
 protected:
  void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    auto v = Record<console::GuestViewport>(kViewport);
    v->X = x;
    v->Y = y;
    v->Width = width;
    v->Height = height;
    v->MinZ = 0.0f;
    v->MaxZ = 1.0f;
    console::SetViewport(device(), kViewport);
  }
  // The count is checked with EXPECT because ASSERT cannot be used in a function that returns a
  // value. If nothing was drawn, an empty record is returned so that the access to the first
  // element is avoided.
  rg::ImmediateDraw DrawOverlay() {
    const std::size_t mark = Mark();
    game::DrawViewOverlay(kEntry, 10, 20, 100, 50, 0.125f, 0.25f, 0.875f, 0.75f);
    const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
    EXPECT_EQ(draws.size(), 1u);
    return draws.empty() ? rg::ImmediateDraw{} : draws[0];
  }
};

// Pixel x (or y) of a 640 x 360 viewport in clip space, half a pixel
// shifted as the overlay places it.
double SceneSpritesClipX(double x) { return (x - 0.5) * 2 / 640 - 1; }
double SceneSpritesClipY(double y) { return 1 - (y + 0.5) * 2 / 360; }

TEST_F(ViewOverlayTest, TheRectangleSpansXPlusWidthAndYPlusHeightWhereverTheViewportLies) {
  // The expected corners are the same for both origins: the rectangle is placed relative to the
  // viewport, and only the viewport's size enters the conversion.
  for (uint32_t origin : {0u, 300u}) {
    SCOPED_TRACE(origin);
    SetViewport(origin, origin / 2, 640, 360);
    const rg::ImmediateDraw quad = DrawOverlay();
    EXPECT_EQ(quad.primitive, console::kPrimitiveQuadList);
    ASSERT_EQ(quad.count, 4u);
    ASSERT_EQ(quad.stride, 20u);
    struct Corner {
      double x, y;
      float u, v;
    };
    // Width and height are added to the start, 10 + 100 = 110 and 20 + 50 = 70, whereas the last
    // two texture arguments are the far corner itself and not an extent.
    const Corner corners[4] = {{10, 20, 0.125f, 0.25f}, {110, 20, 0.875f, 0.25f}, {110, 70, 0.875f, 0.75f},
                               {10, 70, 0.125f, 0.75f}};
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(DrawnFloat(quad, 20 * i), SceneSpritesClipX(corners[i].x), 1e-6) << i;
      EXPECT_NEAR(DrawnFloat(quad, 20 * i + 4), SceneSpritesClipY(corners[i].y), 1e-6) << i;
      EXPECT_EQ(DrawnFloat(quad, 20 * i + 8), rex::Load<float>(game::kOverlayDepth)) << i;
      EXPECT_EQ(DrawnFloat(quad, 20 * i + 12), corners[i].u) << i;
      EXPECT_EQ(DrawnFloat(quad, 20 * i + 16), corners[i].v) << i;
    }
  }
}

TEST_F(ViewOverlayTest, AlphaTestAndBlendingAreOffForTheDrawOnly) {
  SetViewport(0, 0, 640, 360);
  const std::size_t mark = Mark();
  DrawOverlay();
  EXPECT_EQ(StatesSince(mark), (States{{24, 0}, {15, 0}, {15, 1}, {24, 1}}));
  const auto textures = RecordedSince<rg::TextureBind>(mark);
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures[0].texture, texture_);
  const auto shaders = RecordedSince<rg::ShaderBind>(mark);
  ASSERT_EQ(shaders.size(), 2u);
  EXPECT_EQ(shaders[0].shader, game::PixelShaderAt(2));
  EXPECT_EQ(shaders[1].shader, game::VertexShaderAt(2));
  for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(PixelConstant(0, c), 1.0f);
  // The draw saw alpha test and blending off.
  const auto& commands = Frame().commands();
  // The list of states above does not tell where the draw falls among them, so the commands are
  // replayed in order with the latest value of each state. Both start at 1, so a draw recorded
  // before the states were switched off would fail.
  uint32_t alpha_test = 1, blending = 1;
  for (std::size_t i = mark; i < commands.size(); ++i) {
    if (const auto* s = std::get_if<rg::RenderStateSet>(&commands[i])) {
      if (s->state == 24) alpha_test = s->value;
      if (s->state == 15) blending = s->value;
    }
    // DrawOverlay has already checked that exactly one draw was recorded, so these expectations
    // are not passed over silently.
    if (std::holds_alternative<rg::ImmediateDraw>(commands[i])) {
      EXPECT_EQ(alpha_test, 0u);
      EXPECT_EQ(blending, 0u);
    }
  }
}

}  // namespace
