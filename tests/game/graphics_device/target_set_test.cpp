// The target-set operations, the viewport and resolve packets, the glow
// targets and the render-state presets.
#include <vector>

#include "game/graphics_device/frame_present.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/render_state_presets.h"
#include "game/graphics_device/target_set.h"
#include "graphics_test.h"

namespace {

namespace rg = rex::graphics;

// Each test starts from the state that Start() leaves and reads results from two places: the guest
// globals, which name the current targets, and the device, whose bound surfaces and recorded
// commands show what was really set. Start() may record commands of its own, so the tests take a
// count first and look only at what follows it.
class TargetSetTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
  }
  uint32_t SurfaceOf(uint32_t target_texture) const { return Target(target_texture)->surface; }
  uint32_t SceneDepth() const { return rex::GuestRef<game::TargetSurface>(globals()->SceneDepthSurface)->surface; }
  // The display target is read as a CaptureTarget, whose surface is in capturedSurface, so
  // SurfaceOf, which goes through Target(), is not used for it.
  uint32_t DisplaySurface() const {
    return rex::GuestRef<game::CaptureTarget>(globals()->DisplayTarget)->capturedSurface;
  }
  // Keeps the recorded order and any duplicates, so a comparison fails on an extra, missing or
  // swapped state. The result is empty when nothing was recorded from index first on.
  std::vector<std::pair<uint32_t, uint32_t>> StatesSince(std::size_t first) const {
    const auto states = Recorded<rg::RenderStateSet>();
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (std::size_t i = first; i < states.size(); ++i) out.emplace_back(states[i].state, states[i].value);
    return out;
  }
};

TEST_F(TargetSetTest, RebindingAfterAnUnbindRestoresTheCurrentTargets) {
  game::UnbindRenderTargets();
  EXPECT_EQ(BoundSurface(0), 0u);
  EXPECT_EQ(BoundDepth(), 0u);
  // The unbind clears the device's slots but leaves the globals alone. They are all that the
  // rebind has to go by.
  EXPECT_EQ(uint32_t(globals()->CurrentColourTarget), uint32_t(globals()->SceneTarget)) << "kept for the rebind";
  game::RebindCurrentTargets();
  EXPECT_EQ(BoundSurface(0), SurfaceOf(globals()->SceneTarget));
  EXPECT_EQ(BoundDepth(), SceneDepth());
}

TEST_F(TargetSetTest, ATargetCopyThatDropsTheDepthSurfaceLeavesNoneToRebind) {
  // With 0 as first argument the copy moves colour to the display target and keeps the scene's
  // depth surface, both in the global and on the device.
  game::DrawTargetCopy(0, 0, 0);
  EXPECT_EQ(uint32_t(globals()->CurrentColourTarget), uint32_t(globals()->DisplayTarget));
  EXPECT_EQ(uint32_t(globals()->CurrentDepthTarget), uint32_t(globals()->SceneDepthSurface)) << "drop-depth 0";
  EXPECT_EQ(BoundDepth(), SceneDepth());

  // With 1 the depth global becomes 0 too, not just the device's binding. That is why the unbind
  // and rebind below bring back the display surface but no depth.
  game::DrawTargetCopy(1, 0, 0);
  EXPECT_EQ(uint32_t(globals()->CurrentDepthTarget), 0u);
  game::UnbindRenderTargets();
  game::RebindCurrentTargets();
  EXPECT_EQ(BoundSurface(0), DisplaySurface());
  EXPECT_EQ(BoundDepth(), 0u);

  // Restoring the depth surface alone keeps render target 0.
  game::DrawTargetCopy(1, 0, 0);
  game::RestoreDepthSurface();
  EXPECT_EQ(BoundDepth(), SceneDepth());
  EXPECT_EQ(BoundSurface(0), DisplaySurface());
  EXPECT_EQ(uint32_t(globals()->CurrentColourTarget), uint32_t(globals()->DisplayTarget));
  EXPECT_EQ(uint32_t(globals()->CurrentDepthTarget), uint32_t(globals()->SceneDepthSurface));
  // This undoes the copy's change of colour target as well, which RestoreDepthSurface left in
  // place, and the extent's width is then 1440.
  game::SetRenderTargetSet();
  EXPECT_EQ(BoundSurface(0), SurfaceOf(globals()->SceneTarget));
  EXPECT_EQ(uint32_t(globals()->CurrentColourTarget), uint32_t(globals()->SceneTarget));
  EXPECT_EQ(uint32_t(extent()->width), 1440u);
}

TEST_F(TargetSetTest, ViewportAndResolvePackets) {
  const std::size_t first = Recorded<rg::ViewportSet>().size();
  game::ApplyGameViewport(10, 20, 300, 400);
  game::ApplyGameViewport(0, 0, 1280, 720);
  const auto viewports = Recorded<rg::ViewportSet>();
  // An assertion, because the checks below index up to first + 1 and would read past the end if a
  // viewport were missing.
  ASSERT_EQ(viewports.size(), first + 2);
  EXPECT_EQ(viewports[first].x, 10u);
  EXPECT_EQ(viewports[first].y, 20u);
  EXPECT_EQ(viewports[first].width, 300u);
  EXPECT_EQ(viewports[first].height, 400u);
  EXPECT_EQ(viewports[first + 1].width, 1280u);
  EXPECT_EQ(viewports[first + 1].height, 720u);
  EXPECT_EQ(viewports[first + 1].min_z, 0.0f);
  EXPECT_EQ(viewports[first + 1].max_z, 1.0f);

  // Packet 63 resolves render target 0 into the display target's texture
  // and records nothing else.
  const std::size_t before = Frame().commands().size();
  game::ResolveDisplayTarget();
  ASSERT_EQ(Frame().commands().size(), before + 1);
  // std::get throws when the last command is of another kind, so this line also checks that the
  // one new command is a resolve.
  const auto resolve = std::get<rg::ResolveTarget>(Frame().commands().back());
  EXPECT_EQ(resolve.texture, game::GetDisplayTargetTexture());
  EXPECT_EQ(game::GetSceneTargetTexture(), uint32_t(Target(globals()->SceneTarget)->texture));
}

TEST_F(TargetSetTest, GlowTargetsServeOneToFourViewsAndBeyond) {
  struct Case {
    uint32_t index, width, height;
  };
  // Index 0 gives 320 by 180, index 1 half that height, and everything from 2 up 160 by 90.
  // 0xFFFFFFFF would be -1 in a signed comparison; its 160 by 90 shows that it goes with the large
  // indices and not with 0.
  const Case cases[] = {{0, 320, 180}, {1, 320, 90}, {2, 160, 90}, {3, 160, 90}, {4, 160, 90}, {0xFFFFFFFF, 160, 90}};
  for (const Case& c : cases) {
    const uint32_t target = game::GetReducedTarget(c.index);
    ASSERT_NE(target, 0u) << c.index;
    EXPECT_EQ(uint32_t(Target(target)->classTable), game::kTargetTextureClassTable) << c.index;
    EXPECT_EQ(uint32_t(Target(target)->width), c.width) << c.index;
    EXPECT_EQ(uint32_t(Target(target)->height), c.height) << c.index;
  }
  // The sizes alone do not tell which object was returned, so the first two are also compared with
  // the globals they come from.
  EXPECT_EQ(game::GetReducedTarget(0), uint32_t(globals()->ReducedTargetA));
  EXPECT_EQ(game::GetReducedTarget(1), uint32_t(globals()->ReducedTargetB));
}

TEST_F(TargetSetTest, ColourWriteModesRememberTheLastChosenMask) {
  using States = std::vector<std::pair<uint32_t, uint32_t>>;
  struct Case {
    const char* name;
    std::vector<int32_t> modes;
    States states;
    // The mask left in guest memory after the last mode. Modes 1 and 2 save 15 and 7; mode 0
    // writes 0 without saving it, so that -1 can write the saved mask again. In {2, 0, -1} the
    // writes are 7, 0, 7 and the saved mask stays 7. Modes 3, -2 and 100 neither write nor save.
    uint32_t saved;
  };
  const Case cases[] = {
      {"before any choice", {0, -1}, {{53, 0}, {53, 15}}, 15},
      {"red, green and blue", {2, 0, -1}, {{53, 7}, {53, 0}, {53, 7}}, 7},
      {"all channels", {2, 1, 0, -1}, {{53, 7}, {53, 15}, {53, 0}, {53, 15}}, 15},
      {"other modes", {2, 3, -2, 100}, {{53, 7}}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The saved mask outlasts a case, so it is set back each time. The first case depends on it:
    // its -1 must write this 15.
    WriteBE<uint32_t>(game::kSavedColourWriteMask, 15);
    const std::size_t first = Recorded<rg::RenderStateSet>().size();
    for (int32_t mode : c.modes) game::SetPassRenderStateA(mode);
    EXPECT_EQ(StatesSince(first), c.states);
    EXPECT_EQ(ReadBE<uint32_t>(game::kSavedColourWriteMask), c.saved);
  }
}

TEST_F(TargetSetTest, PresetsAndStencilPacketsSetTheirStatesInOrder) {
  using States = std::vector<std::pair<uint32_t, uint32_t>>;
  struct Case {
    const char* name;
    void (*run)();
    States states;
  };
  // Each pair is a state number and its value, in the order in which the function must set them.
  const Case cases[] = {
      {"28", &game::ExecRenderStateCommand28, {{53, 0}, {27, 1}, {32, 7}, {30, 0}, {31, 4}}},
      {"29", &game::ExecRenderStateCommand29, {{53, 15}, {27, 0}, {31, 0}}},
      {"30", &game::ExecRenderStateCommand30, {{27, 1}, {32, 1}}},
      {"31", &game::ExecRenderStateCommand31, {{32, 7}, {27, 0}}},
      {"B", &game::SetPassRenderStateB, {{11, 6}}},
      {"D", &game::SetPassRenderStateD, {{27, 1}, {31, 1}}},
      {"E", &game::SetPassRenderStateE, {{27, 0}, {31, 0}}},
  };
  for (const Case& c : cases) {
    const std::size_t first = Recorded<rg::RenderStateSet>().size();
    c.run();
    EXPECT_EQ(StatesSince(first), c.states) << c.name;
  }
  // The cull switch reads only the flag's low byte.
  for (auto [flag, cull] : {std::pair{1u, 6u}, {0u, 0u}, {2u, 6u}, {256u, 0u}, {0x101u, 6u}}) {
    game::SetPassRenderStateC(flag);
    // Read from the device and not from the recorded commands. The expected values alternate
    // between 6 and 0, so a call that changed nothing would leave the previous value and fail. For
    // 256 the low byte is 0, for 0x101 it is 1.
    EXPECT_EQ(console::GetRenderState(device(), 14), cull) << flag;
  }
}

}  // namespace
