#include <atomic>
#include <cstddef>
#include <vector>

#include "console/heap.h"
#include "game/render_queue/render_thread.h"
#include "game/threads/thread_object.h"
#include "graphics_test.h"
#include "rex/memory/guest_heap.h"

namespace {

using vk8test::AwaitTrue;

// The render thread starts and stops the graphics manager on the Direct3D
// stand-in.
class RenderThreadTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterThreadRoutines);
    vk8test::InstallRoutines(&game::RegisterRenderQueueRoutines);
    game::WriteThreadObjectClassTable();
    WriteBE<uint32_t>(game::RendererPointer(), 0);
    WriteBE<int32_t>(game::HandOverWord(), 0);
    WriteBE<int32_t>(game::RenderBusyCount(), 0);
  }
  int32_t HandOver() const {
    return int32_t(rex::ByteSwap(std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(
        rex::GuestToHost(game::HandOverWord()))).load()));
  }
};

TEST_F(RenderThreadTest, FramesAreHandedOverAndTheWordComesBack) {
  const uint32_t renderer = console::OperatorNew(sizeof(game::Renderer));
  ASSERT_EQ(game::StartRenderThread(renderer), renderer);
  EXPECT_EQ(ReadBE<uint32_t>(game::RendererPointer()), renderer);
  game::WaitForRenderThreadStart(renderer);
  AwaitTrue([&] { return HandOver() == game::kHandOverReady; });
  for (int frame = 0; frame < 5; ++frame) {
    EXPECT_EQ(game::SubmitRenderFrame(renderer, 0), 0u);
    // The render thread takes the frame and, ready again, makes the word 1.
    AwaitTrue([&] { return HandOver() == game::kHandOverReady; });
  }
  EXPECT_EQ(game::IsRenderThreadBusy(), 0u);
  const uint32_t thread = rex::GuestRef<game::Renderer>(renderer)->thread;
  game::StopRenderThread(renderer);
  EXPECT_EQ(HandOver(), game::kHandOverShutDown) << "the render thread has ended";
  EXPECT_EQ(ReadBE<uint32_t>(game::RendererPointer()), 0u);
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(thread), 0u) << "the thread object is freed";
  console::OperatorDelete(renderer);
}

// Every frame the render thread takes ends in one present; while it waits
// for the next, the frame is shown again once more than the composite
// interval has passed.
TEST_F(RenderThreadTest, EveryHandedOverFrameEndsInOnePresent) {
  vk8test::TestClock clock(50'000'000);  // the frame timer counts 50,000 ticks a millisecond
  std::vector<uint32_t> requests;
  fakes_.Add(rex::HostRoutineAddress<&game::ReturnMinusOne>(), [&](rex::PPCContext& ctx, uint8_t*) {
    requests.push_back(ctx.r3.u32);
    ctx.r3.s64 = -1;
  });
  const uint32_t renderer = game::StartRenderThread(console::OperatorNew(sizeof(game::Renderer)));
  game::WaitForRenderThreadStart(renderer);
  AwaitTrue([&] { return HandOver() == game::kHandOverReady; });
  const uint32_t device = globals()->Device;
  auto presents = [&] {
    auto& count = rex::GuestRef<console::GraphicsDevice>(device)->PresentCount.raw_word();
    return rex::ByteSwap(std::atomic_ref<uint32_t>(count).load());
  };
  EXPECT_EQ(presents(), 1u) << "the first frame";
  for (uint32_t frame = 2; frame <= 4; ++frame) {
    // The overlay takes a posted request code 1 and reads the frame back.
    if (frame == 3) rex::GuestRef<game::Renderer>(renderer)->requestCode = game::kRequestFrameOverlay;
    game::SubmitRenderFrame(renderer, 0);
    AwaitTrue([&] { return HandOver() == game::kHandOverReady; });
    EXPECT_EQ(presents(), frame);
  }
  EXPECT_EQ(requests, std::vector<uint32_t>{renderer + uint32_t(offsetof(game::Renderer, requestBlock))});
  EXPECT_EQ(uint32_t(rex::GuestRef<game::Renderer>(renderer)->requestCode), 0u);

  clock.Advance(51 * 50'000);
  AwaitTrue([&] { return presents() == 5; });
  game::StopRenderThread(renderer);
  console::OperatorDelete(renderer);
}

TEST_F(RenderThreadTest, TheRenderThreadOwnsTheGraphicsManagerFromStartToStop) {
  vk8test::LogCapture log;
  const uint32_t renderer = game::StartRenderThread(console::OperatorNew(sizeof(game::Renderer)));
  game::WaitForRenderThreadStart(renderer);
  const uint32_t device = globals()->Device;
  EXPECT_NE(device, 0u) << "the device exists once the start-up is over";
  EXPECT_NE(uint32_t(globals()->SceneTarget), 0u);
  game::StopRenderThread(renderer);
  EXPECT_EQ(HandOver(), game::kHandOverShutDown);
  EXPECT_EQ(uint32_t(globals()->Device), 0u);
  EXPECT_EQ(console::PendingFrame(device), nullptr);
  EXPECT_TRUE(console::LastLeakAudit().empty());
  EXPECT_TRUE(log.Contains("[stand-in] render thread: InitRenderer"));
  console::OperatorDelete(renderer);
}

TEST_F(RenderThreadTest, WithoutADeviceTheRenderThreadStillTakesFrames) {
  console::FailNextDeviceCreationForTesting();
  vk8test::LogCapture log;
  const uint32_t renderer = game::StartRenderThread(console::OperatorNew(sizeof(game::Renderer)));
  AwaitTrue([&] { return HandOver() == game::kHandOverReady; });
  EXPECT_TRUE(log.Contains("InitGraphicsManager: no graphics device (-1); nothing is drawn"));
  EXPECT_EQ(uint32_t(globals()->Device), 0u);
  EXPECT_EQ(game::SubmitRenderFrame(renderer, 0), 0u);
  AwaitTrue([&] { return HandOver() == game::kHandOverReady; });
  game::StopRenderThread(renderer);
  EXPECT_EQ(HandOver(), game::kHandOverShutDown);
  console::OperatorDelete(renderer);
}

TEST_F(RenderThreadTest, StopEndsARenderThreadWaitingForAFrame) {
  const uint32_t renderer = game::StartRenderThread(console::OperatorNew(sizeof(game::Renderer)));
  AwaitTrue([&] { return HandOver() == game::kHandOverReady; });
  game::StopRenderThread(renderer);
  EXPECT_EQ(HandOver(), game::kHandOverShutDown);
  console::OperatorDelete(renderer);
}

TEST_F(RenderThreadTest, HandOverCallsTheWaitRoutineAtEveryPollUntilTheRenderThreadIsReady) {
  int calls = 0;
  const uint32_t wait = fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) {
    if (++calls == 3) rex::Store<int32_t>(game::HandOverWord(), game::kHandOverReady);
  });
  EXPECT_EQ(game::SubmitRenderFrame(0, wait), 0u);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(HandOver(), game::kHandOverFrameGiven);

  calls = 0;
  WriteBE<int32_t>(game::HandOverWord(), game::kHandOverReady);
  EXPECT_EQ(game::SubmitRenderFrame(0, wait), 0u);
  EXPECT_EQ(calls, 0) << "a ready render thread is not waited for";
}

TEST_F(RenderThreadTest, BusyWhileTheBusyCountIsNotZero) {
  for (int32_t count : {0, 1, 2, -1}) {
    WriteBE<int32_t>(game::RenderBusyCount(), count);
    EXPECT_EQ(game::IsRenderThreadBusy(), count != 0 ? 1u : 0u) << count;
  }
  game::WaitForRenderThreadStart(0);  // no renderer: returns at once
}

}  // namespace
