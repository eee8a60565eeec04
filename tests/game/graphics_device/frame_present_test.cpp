// The frame steps: the target copy, the frame overlay, the frame finish and
// present, the composite stage and the full-screen quad of packet 64.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "console/d3d_resources.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/frame_present.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/screen_filter.h"
#include "game/graphics_device/target_set.h"
#include "graphics_test.h"
#include "rex/graphics/frame_renderer.h"
#include "rex/memory.h"

namespace {

namespace rg = rex::graphics;

constexpr uint64_t kTicksPerMillisecond = 50'000;  // the test clock's 50 MHz at kt 1000

class FramePresentTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
    sink_ = fakes_.Add(rex::HostRoutineAddress<&game::ReturnMinusOne>(), [this](rex::PPCContext& ctx, uint8_t*) {
      sink_calls_.push_back({ctx.r3.u32, ctx.r5.u32, ctx.r6.u32});
      ctx.r3.s64 = -1;
    });
  }
  uint32_t PresentCount() const { return rex::GuestRef<console::GraphicsDevice>(device())->PresentCount; }
  uint32_t FrameDone() const { return ReadBE<uint32_t>(game::kFrameDoneFlag); }
  uint32_t DisplaySurface() const {
    return rex::GuestRef<game::CaptureTarget>(globals()->DisplayTarget)->capturedSurface;
  }
  uint32_t Timer() const { return globals()->FrameTimer; }
  static uint32_t ReferencesOf(uint32_t surface) { return Surface(surface)->ReferenceCount; }
  // The pixel shaders bound in the frame so far.
  std::vector<uint32_t> PixelShaders() const {
    std::vector<uint32_t> shaders;
    for (const auto& bind : Recorded<rg::ShaderBind>()) {
      if (bind.stage == rg::ShaderStage::kPixel) shaders.push_back(bind.shader);
    }
    return shaders;
  }
  static uint32_t PixelShader(uint32_t program) { return game::PixelShaderAt(program); }
  // Presents once, leaving a composed frame to show again.
  void PresentFirstFrame() {
    game::FinishAndPresentFrame(0);
    ASSERT_EQ(FrameDone(), 1u);
  }

  struct SinkCall {
    uint32_t request, width, height;
  };
  vk8test::TestClock clock_;
  uint32_t sink_ = 0;
  std::vector<SinkCall> sink_calls_;
};

TEST_F(FramePresentTest, FinishingAFramePresentsTheDisplayTargetAndMarksTheTimer) {
  clock_.Advance(7 * kTicksPerMillisecond);
  const uint32_t presents = PresentCount();
  game::DrawTargetCopy(0, 0, 0);  // the scene target bound before
  game::FinishAndPresentFrame(0);
  EXPECT_EQ(PresentCount(), presents + 1);
  EXPECT_EQ(FrameDone(), 1u);
  EXPECT_NEAR(game::GetFrameTimerElapsed(Timer()), 0.0, 1e-9) << "marked at the present";
  EXPECT_EQ(BoundSurface(0), DisplaySurface());
  EXPECT_EQ(BoundDepth(), 0u);
  EXPECT_TRUE(sink_calls_.empty()) << "read-back 0 reads nothing back";

  // The presented frame: composed frame resolved, then the control packet.
  const auto frame = console::LastPresentedFrame(device());
  ASSERT_NE(frame, nullptr);
  const auto& commands = frame->commands();
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(std::get<rg::ControlPacket>(commands.back()).words[1], 64u);
  const auto resolve = std::get<rg::ResolveTarget>(commands[commands.size() - 2]);
  EXPECT_EQ(resolve.texture, uint32_t(Target(globals()->ComposedFrameTarget)->texture));
}

TEST_F(FramePresentTest, TheScreenFilterRunsOnlyWhileItsEnabledByteIsSet) {
  auto block = rex::GuestRef<game::ScreenFilterParameters>(game::kScreenFilterParameters);
  for (uint8_t enabled : {0, 1, 0x80}) {
    block->Enabled = enabled;
    std::memset(block->Reserved, 0xFF, sizeof(block->Reserved));  // not read
    game::FinishAndPresentFrame(0);
    const auto frame = console::LastPresentedFrame(device());
    bool filtered = false;
    for (const auto& command : frame->commands()) {
      if (const auto* bind = std::get_if<rg::ShaderBind>(&command)) filtered |= bind->shader == PixelShader(88);
    }
    EXPECT_EQ(filtered, enabled != 0) << int(enabled);
  }
}

TEST_F(FramePresentTest, ReadBackArgumentsReachTheImageSinkWithTheirTargetsSize) {
  game::FinishAndPresentFrame(0x1234);
  game::DrawTargetCopy(0, 0, 0);
  game::DrawTargetCopy(0, 0, 0x5678);
  ASSERT_EQ(sink_calls_.size(), 2u);
  EXPECT_EQ(sink_calls_[0].request, 0x1234u);
  EXPECT_EQ(sink_calls_[0].width, 1280u) << "the composed frame";
  EXPECT_EQ(sink_calls_[0].height, 720u);
  EXPECT_EQ(sink_calls_[1].request, 0x5678u);
  EXPECT_EQ(sink_calls_[1].width, 1440u) << "the scene target";
  EXPECT_EQ(sink_calls_[1].height, 800u);
}

TEST_F(FramePresentTest, TheCompositeStageWaitsForAPresentedFrameAndMoreThanItsThreshold) {
  clock_.Advance(100 * kTicksPerMillisecond);
  const std::size_t commands = Frame().commands().size();
  const uint32_t presents = PresentCount();

  // No frame done yet: not even the clock is read.
  WriteBE<uint32_t>(game::kFrameDoneFlag, 0);
  clock_.AdvanceOnEveryRead(1);
  const uint64_t before = rex::clock::QueryCounter();
  EXPECT_EQ(game::DrawCompositeStage(-1.0), 0);
  EXPECT_EQ(rex::clock::QueryCounter(), before + 1) << "no reading in between";
  clock_.AdvanceOnEveryRead(0);

  // Elapsed time equal to the threshold, or a NaN threshold: nothing.
  WriteBE<uint32_t>(game::kFrameDoneFlag, 1);
  for (double threshold : {game::GetFrameTimerElapsed(Timer()), std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(game::DrawCompositeStage(threshold), 0) << threshold;
  }
  EXPECT_EQ(PresentCount(), presents);
  EXPECT_EQ(Frame().commands().size(), commands);
}

TEST_F(FramePresentTest, TheCompositeStagePresentsOnceAndPutsTheTargetsBack) {
  PresentFirstFrame();
  game::SetRenderTargetSet();
  const uint32_t scene_surface = Target(globals()->SceneTarget)->surface;
  const uint32_t depth = BoundDepth();
  const uint32_t scene_references = ReferencesOf(scene_surface), depth_references = ReferencesOf(depth);
  const uint32_t presents = PresentCount();

  clock_.Advance(20 * kTicksPerMillisecond);
  EXPECT_EQ(game::DrawCompositeStage(10.0), 0);
  EXPECT_EQ(PresentCount(), presents + 1);
  EXPECT_EQ(BoundSurface(0), scene_surface) << "restored straight on the device";
  EXPECT_EQ(BoundDepth(), depth);
  EXPECT_EQ(ReferencesOf(scene_surface), scene_references) << "the saved references are released";
  EXPECT_EQ(ReferencesOf(depth), depth_references);
  // The bind operations' records still describe the display target.
  EXPECT_EQ(uint32_t(extent()->width), 1280u);
  EXPECT_EQ(uint32_t(globals()->BoundTargets[0]), uint32_t(globals()->DisplayTarget));
  EXPECT_EQ(uint32_t(globals()->CurrentColourTarget), uint32_t(globals()->SceneTarget));

  // The quad was drawn into the display target before the present and again
  // into the restored targets after it: over the whole 1280 x 720 target,
  // half a pixel left and up, the composed frame's texture 0 to 1.
  const uint32_t composed = Target(globals()->ComposedFrameTarget)->texture;
  const auto draws = Recorded<rg::ImmediateDraw>();
  ASSERT_EQ(draws.size(), 1u);
  const rg::ImmediateDraw& quad = draws[0];
  EXPECT_EQ(quad.primitive, console::kPrimitiveTriangleFan);
  EXPECT_EQ(quad.count, 4u);
  const float corners[4][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(DrawnFloat(quad, 20 * i), corners[i][0] - 1.0f / 1280) << i;
    EXPECT_FLOAT_EQ(DrawnFloat(quad, 20 * i + 4), corners[i][1] + 1.0f / 720) << i;
    EXPECT_EQ(DrawnFloat(quad, 20 * i + 12), corners[i][2]) << i;
    EXPECT_EQ(DrawnFloat(quad, 20 * i + 16), corners[i][3]) << i;
  }
  EXPECT_EQ(Recorded<rg::TextureBind>().back().texture, composed);
  EXPECT_EQ(PixelShaders().back(), PixelShader(85));
  for (uint32_t state : {10u, 15u, 24u}) EXPECT_EQ(console::GetRenderState(device(), state), 1u) << state;
  EXPECT_EQ(console::GetSamplerState(device(), 0, 4), 1u);
  EXPECT_EQ(console::GetSamplerState(device(), 0, 5), 1u);

  // Right after, less time than a positive threshold has passed: nothing.
  clock_.Advance(kTicksPerMillisecond);
  EXPECT_EQ(game::DrawCompositeStage(10.0), 0);
  EXPECT_EQ(PresentCount(), presents + 1);
}

TEST_F(FramePresentTest, TheCompositeStageRestoresMissingTargetsAsNone) {
  PresentFirstFrame();
  game::UnbindRenderTargets();
  const uint32_t presents = PresentCount();
  clock_.Advance(20 * kTicksPerMillisecond);
  game::DrawCompositeStage(10.0);
  EXPECT_EQ(PresentCount(), presents + 1);
  EXPECT_EQ(BoundSurface(0), 0u);
  EXPECT_EQ(BoundDepth(), 0u);
}

TEST_F(FramePresentTest, WithoutAFrameTimerNothingIsShownAgainAndNothingMarked) {
  PresentFirstFrame();
  globals()->FrameTimer = 0;
  const uint32_t presents = PresentCount();
  EXPECT_EQ(game::DrawCompositeStage(-1.0), 0);
  EXPECT_EQ(PresentCount(), presents);
  game::FinishAndPresentFrame(0);
  EXPECT_EQ(PresentCount(), presents + 1) << "the frame still ends";
}

TEST_F(FramePresentTest, TheTargetCopyMirrorsOnlyForALowFlagByte) {
  struct Case {
    uint32_t mirror;
    bool mirrored;
  };
  const Case cases[] = {{0, false}, {1, true}, {0x100, false}, {0x1FF, true}};
  for (const Case& c : cases) {
    game::DrawTargetCopy(0, c.mirror, 0);
    EXPECT_EQ(FrameDone(), 1u);
    const rg::ImmediateDraw quad = Recorded<rg::ImmediateDraw>().back();
    // Corners over the whole target, shifted half a pixel left and up; u
    // swaps sides when mirrored, v stays.
    const float x[4] = {-1, -1, 1, 1}, y[4] = {-1, 1, 1, -1}, u[4] = {0, 0, 1, 1}, v[4] = {1, 0, 0, 1};
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(DrawnFloat(quad, 20 * i), x[i] - 1.0f / 1280);
      EXPECT_FLOAT_EQ(DrawnFloat(quad, 20 * i + 4), y[i] + 1.0f / 720);
      EXPECT_EQ(DrawnFloat(quad, 20 * i + 12), c.mirrored ? 1 - u[i] : u[i]) << c.mirror << " corner " << i;
      EXPECT_EQ(DrawnFloat(quad, 20 * i + 16), v[i]);
    }
  }
  EXPECT_EQ(Recorded<rg::TextureBind>().back().texture, uint32_t(Target(globals()->SceneTarget)->texture));
  EXPECT_EQ(PixelShaders().back(), PixelShader(86));
  EXPECT_EQ(BoundSurface(0), DisplaySurface());
  const auto constants = rex::GuestRef<console::GraphicsDevice>(device());
  EXPECT_EQ(float(constants->PixelConstants[0][0]), ReadBE<float>(game::kCopyQuadConstants));
  EXPECT_EQ(float(constants->PixelConstants[1][3]), ReadBE<float>(game::kCopyQuadConstants + 28));
}

TEST_F(FramePresentTest, TheFrameOverlayOutlinesTheSafeAreaOnlyWhenAsked) {
  for (uint32_t outline : {0u, 1u}) {
    SCOPED_TRACE(outline);
    const uint32_t index = rex::GuestRef<game::CaptureTarget>(globals()->DisplayTarget)->currentIndex;
    const uint32_t presents = PresentCount();
    game::DrawTargetCopy(1, 0, 0);
    game::DrawFrameOverlay(outline, 0);
    EXPECT_EQ(PresentCount(), presents + 1);
    const auto frame = console::LastPresentedFrame(device());
    std::vector<rg::ImmediateDraw> strips;
    std::vector<uint32_t> depth_tests;
    for (const auto& command : frame->commands()) {
      if (const auto* draw = std::get_if<rg::ImmediateDraw>(&command); draw && draw->primitive == 3) {
        strips.push_back(*draw);
        depth_tests.push_back(99);  // marks where the strip came
      }
      if (const auto* state = std::get_if<rg::RenderStateSet>(&command); state && state->state == 10) {
        depth_tests.push_back(state->value);
      }
    }
    if (outline == 0) {
      EXPECT_TRUE(strips.empty());
    } else {
      ASSERT_EQ(strips.size(), 1u);
      EXPECT_EQ(strips[0].count, 5u);
      // Depth testing off around the strip, then on.
      const std::vector<uint32_t> around = {0, 99, 1};
      EXPECT_NE(std::search(depth_tests.begin(), depth_tests.end(), around.begin(), around.end()), depth_tests.end());
    }
    // The next frame starts on the scene targets with a new display capture.
    EXPECT_EQ(BoundSurface(0), uint32_t(Target(globals()->SceneTarget)->surface));
    EXPECT_EQ(uint32_t(globals()->CurrentDepthTarget), uint32_t(globals()->SceneDepthSurface));
    EXPECT_EQ(uint32_t(rex::GuestRef<game::CaptureTarget>(globals()->DisplayTarget)->currentIndex), 1 - index);
  }
}

TEST_F(FramePresentTest, PacketSixtyFourDrawsTheDisplayTargetsTextureIntoIt) {
  game::SetRenderTargetSet();
  console::SetSamplerState(device(), 0, 4, 0);
  game::ResolveDisplayTarget();
  game::ExecFullscreenQuadCommand();
  EXPECT_EQ(BoundSurface(0), DisplaySurface()) << "bound even though the scene target was";
  EXPECT_EQ(uint32_t(globals()->CurrentColourTarget), uint32_t(globals()->SceneTarget));
  EXPECT_EQ(Recorded<rg::TextureBind>().back().texture, game::GetDisplayTargetTexture());
  EXPECT_EQ(Recorded<rg::ResolveTarget>().back().texture, game::GetDisplayTargetTexture());
  EXPECT_EQ(PixelShaders().back(), PixelShader(85));
  const rg::ImmediateDraw quad = Recorded<rg::ImmediateDraw>().back();
  const uint32_t corners[4] = {game::kScreenQuadLeft, game::kScreenQuadLeft, game::kScreenQuadRight,
                               game::kScreenQuadRight};
  const uint32_t rows[4] = {game::kScreenQuadBottom, game::kScreenQuadTop, game::kScreenQuadTop,
                            game::kScreenQuadBottom};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(DrawnFloat(quad, 20 * i), ReadBE<float>(corners[i]));
    EXPECT_EQ(DrawnFloat(quad, 20 * i + 4), ReadBE<float>(rows[i]));
  }
  for (uint32_t state : {10u, 15u, 24u}) EXPECT_EQ(console::GetRenderState(device(), state), 1u) << state;
  EXPECT_EQ(console::GetSamplerState(device(), 0, 4), 1u) << "linear again";
}

// A device keeps each state and binding until it is set again, while each
// frame record is drawn on its own. The first frame draws with the
// start-up's states (depth test greater-equal among them) and binds the
// targets and a flat-colour program; the second only clears and draws the
// same quad. Against a depth cleared to 0 the quad at depth 0.5 passes
// greater-equal but not the less-equal of a device just made, so both
// pictures show it only when the second record holds the first one's states.
TEST_F(FramePresentTest, AFrameThatSetsNoStateDrawsWithTheStatesAndBindingsOfTheFrameBefore) {
  const std::unique_ptr<rg::FrameRenderer> renderer = rg::FrameRenderer::Create();
  ASSERT_NE(renderer, nullptr) << "no OpenGL 3.3 context (Mesa's EGL and llvmpipe are test dependencies)";
  constexpr uint32_t kColour = 0x4FF00000, kQuad = 0x4FF00100;
  PutFloats(kColour, {0.0f, 1.0f, 0.0f, 1.0f});
  // A quad over the middle of the target (clip x and y -0.5 to 0.5) at depth
  // 0.5, clockwise on screen (the start-up culls counter-clockwise faces).
  PutFloats(kQuad, {-0.5f, -0.5f, 0.5f, 0, 0, -0.5f, 0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0, 0.5f, -0.5f, 0.5f, 0, 0});
  auto draw = [&] {
    console::Clear(device(), 0, 0, console::kClearColourTargets | console::kClearDepth, 0xFF000000, 0.0f, 0, 0);
    console::DrawVertices(device(), console::kPrimitiveTriangleFan, 4, kQuad, 20);
    console::Present(device());
    return console::LastPresentedFrame(device());
  };
  game::SetRenderTargetSet();
  game::ApplyGameViewport(0, 0, 1440, 800);
  game::BindDeclarationAndProgram(device(), 1, 0);
  console::SetPixelShaderConstantF(device(), 0, kColour, 1);
  ASSERT_EQ(console::GetRenderState(device(), rg::kDepthFunctionState), rg::kCompareGreaterEqual);
  const auto first = draw();
  const auto second = draw();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  for (const auto& frame : {first, second}) {
    rg::Picture picture;
    renderer->Render(*frame, rex::GuestBase(), picture);
    ASSERT_EQ(picture.width, 1440u) << frame->frame_number();
    ASSERT_EQ(picture.height, 800u);
    auto pixel = [&](uint32_t x, uint32_t y) {
      const uint8_t* p = picture.rgba.data() + (size_t{y} * picture.width + x) * 4;
      return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(720, 400), (std::vector<int>{0, 255, 0, 255})) << "the quad, frame " << frame->frame_number();
    EXPECT_EQ(pixel(100, 100), (std::vector<int>{0, 0, 0, 255})) << "the clear, frame " << frame->frame_number();
    EXPECT_EQ(picture.skipped, 0u);
  }
}

}  // namespace
