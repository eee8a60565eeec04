// The graphics manager's start-up and shut-down on the Direct3D stand-in,
// and its frame timer.
#include <string>
#include <vector>

#include "console/heap.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/render_object_slots.h"
#include "graphics_test.h"
#include "rex/memory/guest_heap.h"

namespace {

namespace rg = rex::graphics;
using game::GraphicsManagerGlobals;
using vk8test::GraphicsTest;

// Checks the graphics manager from start-up to shut-down by reading the globals it fills, the
// surfaces behind its targets and the commands recorded for the pending frame. Each test builds
// its own state: those that need a running manager call Start, while the failed-creation test
// calls the init routine itself to see its result. The shut-down tests compare the heap's live
// block count with one taken before start-up, so that baseline has to come first. Fields are cast
// to plain integers before they are compared.
class GraphicsManagerTest : public GraphicsTest {};

// Start-up binds the scene targets after it has set the default states, so the globals, the bound
// surfaces and the tail of the command record must all agree on the same two surfaces.
TEST_F(GraphicsManagerTest, StartUpPlacesTheTargetsAndBindsTheSceneTargetsLast) {
  Start();
  auto g = globals();
  ASSERT_NE(device(), 0u);
  EXPECT_EQ(uint32_t(g->PresentParameters.BackBufferWidth), 1280u);
  EXPECT_EQ(uint32_t(g->PresentParameters.BackBufferFormat), 0x28280186u);
  EXPECT_EQ(uint32_t(g->PresentParameters.AutoDepthStencilFormat), 0x1A220197u);
  EXPECT_EQ(uint32_t(g->PresentParameters.PresentationInterval), 1u);

  struct TargetCase {
    const char* name;
    uint32_t record;
    uint32_t width, height, tile_base;
  };
  // Tile bases follow from a tile of 80 x 16 pixels at 4 bytes each. The 1440 x 800 scene target
  // takes 18 x 50 = 900 tiles, so 900 is the first tile behind it. Several targets share base 0 or
  // base 900 and therefore overlap in tile memory.
  const TargetCase targets[] = {
      {"scene", g->SceneTarget, 1440, 800, 0},         {"reduced A", g->ReducedTargetA, 320, 180, 900},
      {"reduced B", g->ReducedTargetB, 320, 90, 900},  {"reduced C", *game::ReducedTargetC(), 160, 90, 900},
      {"frame", g->FrameTarget, 1280, 720, 0},
      {"composed frame", g->ComposedFrameTarget, 1280, 720, 0},
  };
  for (const auto& t : targets) {
    // Stops the test on a missing record, because the lines below follow the address.
    ASSERT_NE(t.record, 0u) << t.name;
    EXPECT_EQ(uint32_t(Target(t.record)->classTable), game::kTargetTextureClassTable) << t.name;
    const auto surface = Surface(Target(t.record)->surface);
    EXPECT_EQ(uint32_t(surface->Width), t.width) << t.name;
    EXPECT_EQ(uint32_t(surface->Height), t.height) << t.name;
    EXPECT_EQ(uint32_t(surface->Format), 0x18280186u) << t.name;
    EXPECT_EQ(uint32_t(surface->TileBase), t.tile_base) << t.name;
  }
  const auto depth = rex::GuestRef<game::TargetSurface>(g->SceneDepthSurface);
  // The depth surface starts right behind the scene colour surface, so the two can be bound
  // together without overlapping.
  EXPECT_EQ(uint32_t(Surface(depth->surface)->TileBase), 900u);
  EXPECT_EQ(uint32_t(Surface(depth->surface)->Format), 0x1A220197u);
  EXPECT_EQ(uint32_t(Surface(depth->surface)->Width), 1280u);

  // The display target holds the device's own back buffer and two textures.
  const auto display = rex::GuestRef<game::CaptureTarget>(g->DisplayTarget);
  EXPECT_EQ(uint32_t(display->base.classTable), game::kCaptureTargetClassTable);
  EXPECT_EQ(uint32_t(Surface(display->capturedSurface)->TileBase), 0u);
  EXPECT_EQ(uint32_t(Surface(display->capturedSurface)->Format), 0x28280186u);
  EXPECT_EQ(uint32_t(rex::GuestRef<console::TextureHeader>(display->textures[1])->Format), 0x28280106u);

  // Colour target 0 is the scene target, the depth surface the 1280 x 720
  // one, and both were bound after every default state.
  EXPECT_EQ(BoundSurface(0), uint32_t(Target(g->SceneTarget)->surface));
  EXPECT_EQ(BoundDepth(), uint32_t(depth->surface));
  EXPECT_EQ(uint32_t(g->CurrentColourTarget), uint32_t(g->SceneTarget));
  EXPECT_EQ(uint32_t(g->CurrentDepthTarget), uint32_t(g->SceneDepthSurface));
  EXPECT_EQ(uint32_t(g->BoundTargets[0]), uint32_t(g->SceneTarget));
  // The target record keeps the slot it is bound to, which has to agree with the entry in
  // BoundTargets.
  EXPECT_EQ(int32_t(Target(g->SceneTarget)->boundSlot), 0);
  // The record ends with the colour target's bind, the viewport of its
  // whole surface that the bind sets, and the depth surface's bind.
  const auto& commands = console::PendingFrame(device())->commands();
  // The size is unsigned, so with fewer than three commands the index size() - 3 would wrap
  // around. The assertion ends the test before that.
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(std::get<rg::RenderTargetBind>(commands[commands.size() - 3]).surface,
            uint32_t(Target(g->SceneTarget)->surface));
  EXPECT_EQ(std::get<rg::ViewportSet>(commands[commands.size() - 2]).width, 1440u);
  EXPECT_EQ(std::get<rg::DepthStencilBind>(commands.back()).surface, uint32_t(depth->surface));

  // Width and height follow the target bound last, here the scene target, while the back buffer
  // and scene sizes have fields of their own. Binding another target changes only what the first
  // pair must show.
  EXPECT_EQ(uint32_t(extent()->width), 1440u);
  EXPECT_EQ(uint32_t(extent()->height), 800u);
  EXPECT_EQ(uint32_t(extent()->backBufferWidth), 1280u);
  EXPECT_EQ(uint32_t(extent()->backBufferHeight), 720u);
  EXPECT_EQ(uint32_t(extent()->sceneWidth), 1440u);
  EXPECT_EQ(uint32_t(extent()->sceneHeight), 800u);

  // The objects publish themselves in the fields their users read.
  EXPECT_NE(uint32_t(g->ShaderProgramOwner), 0u);
  // The owner field and the field the users read hold the same address, so both name one object
  // and only one release is due.
  EXPECT_EQ(uint32_t(g->ShaderPrograms), uint32_t(g->ShaderProgramOwner));
  EXPECT_EQ(uint32_t(g->VertexDeclarations), uint32_t(g->VertexDeclarationOwner));
  EXPECT_EQ(uint32_t(g->RenderObjectSlots), uint32_t(g->RenderObjectSlotOwner));
  EXPECT_EQ(ReadBE<uint32_t>(game::kPassManagerInstance), uint32_t(g->PassManagerOwner));
  EXPECT_NE(uint32_t(g->FrameTimer), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(game::kRenderObjectSlotsAddress), uint32_t(g->RenderObjectSlots));
}

// Shut-down order is observed from inside: a hook on the targets' release looks at the globals
// each time a target goes, and the checks after the call cover what is left at the end.
TEST_F(GraphicsManagerTest, ShutDownReleasesInOrderTheDeviceLastAndLeavesNothingAlive) {
  const uint64_t blocks_before = rex::memory::GeneralHeap().LiveBlocks();
  Start();
  auto g = globals();
  // Shut-down clears the globals, so the addresses needed afterwards are copied out first.
  const uint32_t device = this->device();
  const uint32_t timer = g->FrameTimer;
  const uint32_t depth_record = g->SceneDepthSurface;
  // The order in which the targets must be released, read while the fields still hold their
  // addresses. The display target comes last.
  const std::vector<uint32_t> expected = {g->ComposedFrameTarget, *game::ReducedTargetC(), g->ReducedTargetB,
                                          g->ReducedTargetA,      g->FrameTarget,            g->SceneTarget,
                                          g->DisplayTarget};

  // The targets' release (slot 2) is watched: by then the objects released
  // before them are gone and the device still exists.
  std::vector<uint32_t> released;
  // The hook receives the object in r3, the first argument register, and passes it on to the real
  // routine. Without that call the targets would stay allocated and the leak and block counts
  // below would fail.
  fakes_.Add(rex::HostRoutineAddress<&game::ReleaseTargetObject>(), [&](rex::PPCContext& ctx, uint8_t*) {
    // The owner field stays set while the pass manager is being released, which tells its inner
    // targets from the manager's own. They are passed on without being listed, as the expected
    // order does not name them.
    if (g->PassManagerOwner != 0) {  // the pass manager's own targets, released with it
      game::ReleaseTargetObject(ctx.r3.u32);
      return;
    }
    released.push_back(ctx.r3.u32);
    EXPECT_EQ(uint32_t(g->RenderObjectSlotOwner), 0u);
    EXPECT_EQ(uint32_t(g->VertexDeclarationOwner), 0u);
    EXPECT_EQ(uint32_t(g->ShaderProgramOwner), 0u);
    EXPECT_EQ(uint32_t(g->PassManagerOwner), 0u);
    EXPECT_EQ(uint32_t(g->SceneDepthSurface), 0u);
    // The field is already zero here, so the saved address is used to show that the record's block
    // itself is gone. A block size of 0 means nothing is allocated there.
    EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(depth_record), 0u);
    EXPECT_NE(console::PendingFrame(device), nullptr) << "the device is released last";
    // The extent record outlives the targets and is gone only by the end of the shut-down, where
    // the list below expects its field to be zero.
    EXPECT_NE(uint32_t(g->TargetExtent), 0u);
    game::ReleaseTargetObject(ctx.r3.u32);
  });
  game::ShutdownGraphicsManager();
  EXPECT_EQ(released, expected);

  EXPECT_EQ(uint32_t(g->Device), 0u);
  EXPECT_EQ(console::PendingFrame(device), nullptr);
  EXPECT_TRUE(console::LastLeakAudit().empty()) << "every resource was released before the device";
  for (uint32_t field : {uint32_t(g->SceneTarget), uint32_t(g->FrameTarget), uint32_t(g->ReducedTargetA),
                         uint32_t(g->ReducedTargetB), uint32_t(*game::ReducedTargetC()),
                         uint32_t(g->SceneDepthSurface), uint32_t(g->DisplayTarget),
                         uint32_t(g->ComposedFrameTarget), uint32_t(g->TargetExtent),
                         uint32_t(g->ShaderProgramOwner), uint32_t(g->VertexDeclarationOwner),
                         uint32_t(g->RenderObjectSlotOwner), uint32_t(g->PassManagerOwner)}) {
    EXPECT_EQ(field, 0u);
  }
  // Only the frame timer stays allocated.
  EXPECT_EQ(uint32_t(g->FrameTimer), timer);
  EXPECT_NE(rex::memory::GeneralHeap().BlockSize(timer), 0u);
  // The baseline was taken before start-up, so the one extra block is the timer.
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), blocks_before + 1);
}

// Without a device, start-up must return -1 before it allocates anything, the frame timer
// included. The shut-down then has to cope with globals that are all still zero.
TEST_F(GraphicsManagerTest, AFailedDeviceCreationMakesNothingAndTheShutDownReleasesNothing) {
  // Has to be armed before the init call, since it affects the next device creation.
  console::FailNextDeviceCreationForTesting();
  const uint64_t blocks_before = rex::memory::GeneralHeap().LiveBlocks();
  EXPECT_EQ(game::InitGraphicsManager(), -1);
  auto g = globals();
  EXPECT_EQ(uint32_t(g->Device), 0u);
  for (uint32_t field : {uint32_t(g->SceneTarget), uint32_t(g->DisplayTarget), uint32_t(g->TargetExtent),
                         uint32_t(g->ShaderProgramOwner), uint32_t(g->RenderObjectSlotOwner),
                         uint32_t(g->PassManagerOwner), uint32_t(g->FrameTimer)}) {
    EXPECT_EQ(field, 0u);
  }
  EXPECT_TRUE(console::LiveResources().empty());
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), blocks_before);

  // Capturing starts after the failed start-up, so only messages of the shut-down are searched.
  vk8test::LogCapture log;
  game::ShutdownGraphicsManager();
  EXPECT_FALSE(log.Contains("is not a device")) << "no device release without a device";
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), blocks_before);
}

// Reading the elapsed time leaves the mark where it is, so successive readings add up until
// MarkFrameTimer moves it.
TEST_F(GraphicsManagerTest, TheFrameTimerCountsTheUnitSinceItsLastMark) {
  // The clock is replaced before Start, because the timer takes its scale and its first mark
  // during start-up.
  vk8test::TestClock clock(50'000'000, 1'000'000);
  Start();
  const uint32_t timer = globals()->FrameTimer;
  // kt 1000 over 50 MHz: a millisecond is 50,000 ticks. The elapsed time is
  // one fused multiply-subtract, so it keeps the product's rounding error
  // against the rounded mark (below 1e-12 here).
  constexpr double kFused = 1e-12;
  EXPECT_DOUBLE_EQ(double(rex::GuestRef<game::FrameTimerRecord>(timer)->scale), 1000.0 / 50'000'000);
  EXPECT_NEAR(game::GetFrameTimerElapsed(timer), 0.0, kFused);
  clock.Advance(125'000);
  // 125,000 ticks / 50,000 ticks per millisecond = 2.5.
  EXPECT_NEAR(game::GetFrameTimerElapsed(timer), 2.5, kFused);
  clock.Advance(50'000'000);
  // Another 50,000,000 ticks are 1000 ms, added to the 2.5 already counted since the same mark.
  EXPECT_NEAR(game::GetFrameTimerElapsed(timer), 1002.5, kFused);
  game::MarkFrameTimer(timer);
  EXPECT_NEAR(game::GetFrameTimerElapsed(timer), 0.0, kFused);
  clock.Advance(50'000);
  EXPECT_NEAR(game::GetFrameTimerElapsed(timer), 1.0, kFused);
}

// The word is stored big-endian and must come back as the same number, while a null pointer yields
// 0.
TEST_F(GraphicsManagerTest, LoadWordIfSetReadsOnlyThroughAPointer) {
  WriteBE<uint32_t>(0x40000000, 0xCAFEF00D);
  EXPECT_EQ(game::LoadWordIfSet(0x40000000), 0xCAFEF00Du);
  EXPECT_EQ(game::LoadWordIfSet(0), 0u);
}

}  // namespace
