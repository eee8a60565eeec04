// The draw services the sprite groups and the frame steps use: texture
// queries, the sprite groups' begin states and the target clear.
#include "console/d3d_resources.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/sprite_groups.h"
#include "game/render_handlers/sprite_states.h"
#include "game/render_handlers/target_clears.h"
#include "game/render_handlers/texture_queries.h"
#include "graphics_test.h"

namespace {

namespace rg = rex::graphics;

constexpr uint32_t kSpriteStatesEntries = 0x40000000;

class SpriteStatesTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
  }
  // An entry takes 8 bytes, so the slots of one test never overlap.
  uint32_t Entry(uint32_t slot, uint32_t texture) { return PutTextureEntry(kSpriteStatesEntries + 8 * slot, texture); }
};

TEST_F(SpriteStatesTest, TextureSizesComeFromTheLevelOfEachKindOfTexture) {
  // A level count of 0 asks for the whole mip chain, as in Direct3D 9, which is why the cases can
  // query levels below the top one.
  const uint32_t flat = Entry(0, console::CreateTexture(device(), 256, 128, 1, 0, 0, 0x18280186, 0, 3));
  const uint32_t cube = Entry(1, console::CreateTexture(device(), 64, 64, 1, 0, 0, 0x18280186, 0, 5));
  const uint32_t volume = Entry(2, console::CreateTexture(device(), 32, 16, 4, 0, 0, 0x18280186, 0, 4));
  const uint32_t none = Entry(3, 0);
  struct Case {
    uint32_t entry, level, width, height;
  };
  // Each level halves the size, so level 2 of the cube is 64 / 4 = 16. An entry without a texture
  // reports 0 by 0.
  const Case cases[] = {{flat, 0, 256, 128}, {flat, 1, 128, 64}, {cube, 2, 16, 16},
                        {volume, 1, 16, 8},  {none, 0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(game::GetTextureWidth(c.entry, c.level), c.width) << c.entry << " level " << c.level;
    EXPECT_EQ(game::GetTextureHeight(c.entry, c.level), c.height) << c.entry << " level " << c.level;
  }
  game::SetTextureForDraw(flat, 3);
  game::SetTextureForDraw(none, 4);
  const auto binds = Recorded<rg::TextureBind>();
  ASSERT_GE(binds.size(), 2u);
  // Counted from the end, because starting the device may already have recorded binds of its own.
  EXPECT_EQ(binds[binds.size() - 2].sampler, 3u);
  EXPECT_EQ(binds[binds.size() - 2].texture, ReadBE<uint32_t>(flat));
  EXPECT_EQ(binds.back().texture, 0u) << "an empty entry binds none";
}

TEST_F(SpriteStatesTest, BeginStatesBindTheirGroupAndMapTheTargetOntoClipSpace) {
  // Set before any begin state runs, since the scale checked at the end is derived from this size.
  extent()->width = 1280;
  extent()->height = 720;
  struct Case {
    void (*begin)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    uint32_t declaration, program;
  };
  // The numbers are table indices. One program index picks both the pixel and the vertex shader,
  // and the pixel shader is bound first.
  const Case cases[] = {{&game::BeginSpriteGroupStateA, 1, 2},
                        {&game::BeginSpriteGroupStateB, 56, 1},
                        {&game::BeginSpriteGroupStateC, 1, 6}};
  for (const Case& c : cases) {
    c.begin(1, 2, 3, 4, 5);
    EXPECT_EQ(Recorded<rg::DeclarationBind>().back().declaration, game::VertexDeclarationAt(c.declaration));
    const auto shaders = Recorded<rg::ShaderBind>();
    ASSERT_GE(shaders.size(), 2u);
    EXPECT_EQ(shaders[shaders.size() - 2].shader, game::PixelShaderAt(c.program));
    EXPECT_EQ(shaders.back().shader, game::VertexShaderAt(c.program));
  }
  // Pixel x 0 to 1280 spans clip x -1 to 1, pixel y 0 to 720 clip y 1 to
  // -1, each shifted by half a pixel.
  auto scale = rex::GuestRef<game::SpriteTexelScale>(game::SpriteTexelScaleAddress());
  const float ox = scale->xOffset, oy = scale->yOffset, sx = scale->xScale, sy = scale->yScale;
  // A pixel is 2 / 1280 wide in clip space, so half of one is 1 / 1280. Pixel y grows downwards
  // while clip y grows upwards, which makes both y values negative.
  EXPECT_FLOAT_EQ(ox, 1.0f / 1280);
  EXPECT_FLOAT_EQ(oy, -1.0f / 720);
  EXPECT_FLOAT_EQ(1280 * sx, 2.0f);
  EXPECT_FLOAT_EQ(720 * sy, -2.0f);
}

TEST_F(SpriteStatesTest, TheClearStoresDepthAsTheUnitMinusTheDistance) {
  // The distance 0.25 becomes 1 - 0.25 = 0.75, and the distance 1 below becomes 0. Both results
  // are exact in floating point, so they are compared without a tolerance.
  game::ClearTargetsAndDepth(0xFF102030, 0xDEAD, 5, 0.25f);
  game::ClearTargetsAndDepth(0, 0, 0, 1.0f);
  const auto clears = Recorded<rg::ClearTargets>();
  ASSERT_EQ(clears.size(), 2u);
  EXPECT_EQ(clears[0].flags, 63u);
  EXPECT_EQ(clears[0].colour, 0xFF102030u);
  EXPECT_EQ(clears[0].depth, 0.75f);
  EXPECT_EQ(clears[0].stencil, 5u);
  // No rectangles means that the whole target is cleared.
  EXPECT_EQ(clears[0].rect_count, 0u);
  EXPECT_EQ(clears[1].depth, 0.0f);
}

}  // namespace
