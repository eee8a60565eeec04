// The 3D view's scene background, drawn with the OpenGL back end: the
// background colour fills every pixel the view left at the far end of the
// depth range and none that a nearer draw covers; the scene state preset
// then gives the scene draw its depth and blend states back.
#include <memory>
#include <vector>

#include "console/d3d.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/scene_background.h"
#include "game/graphics_device/target_set.h"
#include "game/render_handlers/target_clears.h"
#include "graphics_test.h"
#include "rex/graphics/frame_renderer.h"
#include "rex/memory.h"

namespace {

namespace rg = rex::graphics;

class SceneBackgroundTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
  }
};

TEST_F(SceneBackgroundTest, TheBackgroundFillsWhatNoDrawReachedAndTheSceneStatesComeBack) {
  const std::unique_ptr<rg::FrameRenderer> renderer = rg::FrameRenderer::Create();
  ASSERT_NE(renderer, nullptr) << "no OpenGL 3.3 context (Mesa's EGL and llvmpipe are test dependencies)";
  constexpr uint32_t kColour = 0x4FF00000, kQuad = 0x4FF00100;
  constexpr uint32_t kBackground = 0xFF6080B0;
  // The scene target as the 3D view draws into it: colour and depth cleared
  // (the depth to 0, the far end), then a green quad over the left half at
  // depth 0.5 (clockwise: the start-up culls counter-clockwise faces).
  game::SetRenderTargetSet();
  game::ApplyGameViewport(0, 0, 1440, 800);
  game::ClearTargetsAndDepth(0xFF000000, 0, 0, game::ScreenUnit());
  game::BindDeclarationAndProgram(device(), 1, 0);
  PutFloats(kColour, {0.0f, 1.0f, 0.0f, 1.0f});
  console::SetPixelShaderConstantF(device(), 0, kColour, 1);
  PutFloats(kQuad, {-1, -1, 0.5f, 0, 0, -1, 1, 0.5f, 0, 0, 0, 1, 0.5f, 0, 0, 0, -1, 0.5f, 0, 0});
  console::DrawVertices(device(), console::kPrimitiveTriangleFan, 4, kQuad, 20);

  game::DrawSceneBackground(kBackground, 10000.0f);
  for (uint32_t i = 0; i < game::kSceneBackgroundValueCount; ++i) {
    EXPECT_EQ(ReadBE<float>(game::kSceneBackgroundValues + 4 * i), 10000.0f) << "render global " << i;
  }
  EXPECT_EQ(console::GetRenderState(device(), rg::kDepthWriteState), 0u) << "the background writes no depth";
  game::SetSceneRenderStateA();
  const std::vector<std::pair<uint32_t, uint32_t>> scene_states = {
      {rg::kDepthTestState, 1}, {rg::kDepthFunctionState, rg::kCompareGreaterEqual}, {rg::kDepthWriteState, 1},
      {rg::kCullModeState, rg::kCullCounterClockwise}, {rg::kAlphaBlendState, 1}, {rg::kAlphaTestState, 1}};
  for (const auto& [state, value] : scene_states) {
    EXPECT_EQ(console::GetRenderState(device(), state), value) << "render state " << state;
  }

  console::Present(device());
  const auto frame = console::LastPresentedFrame(device());
  ASSERT_NE(frame, nullptr);
  rg::Picture picture;
  renderer->Render(*frame, rex::GuestBase(), picture);
  ASSERT_EQ(picture.width, 1440u);
  ASSERT_EQ(picture.height, 800u);
  EXPECT_EQ(picture.skipped, 0u);
  auto pixel = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = picture.rgba.data() + (size_t{y} * picture.width + x) * 4;
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  for (auto [x, y] : {std::pair{100u, 100u}, {700u, 700u}}) {
    EXPECT_EQ(pixel(x, y), (std::vector<int>{0, 255, 0, 255})) << x << ", " << y << ": the nearer quad stays";
  }
  for (auto [x, y] : {std::pair{740u, 10u}, {1430u, 790u}, {1000u, 400u}}) {
    EXPECT_EQ(pixel(x, y), (std::vector<int>{0x60, 0x80, 0xB0, 0xFF})) << x << ", " << y << ": the background";
  }
}

}  // namespace
