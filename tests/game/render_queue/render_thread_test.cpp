#include <sys/resource.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "console/d3d.h"
#include "console/heap.h"
#include "game/render_queue/packet_writers.h"
#include "game/render_handlers/mesh_data.h"
#include "game/render_handlers/projection.h"
#include "game/render_queue/queue_sets.h"
#include "game/view_render/view_calls.h"
#include "game/view_render/node_state.h"
#include "game/view_render/view_nodes.h"
#include "game/view_render/view_projection.h"
#include "game/view_render/view_scene_draw.h"
#include "model_files.h"
#include "render_queue_test.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::Renderer;
using game::RenderView;
using vk8test::AwaitTrue;
using vk8test::LogCapture;
namespace rg = rex::graphics;

// Both threads: the test is the game thread, the render thread runs on the
// graphics manager's fixture. Type-7 packets carry a marker that the render
// thread's handler records.
class RenderThreadTest : public vk8test::RenderQueueTest {
 protected:
  void SetUp() override {
    RenderQueueTest::SetUp();
    fakes_.Add(game::DrawSpriteGroupAddress(2), [this](rex::PPCContext& ctx, uint8_t*) {
      {
        std::lock_guard lock(mutex_);
        markers_.push_back(ctx.r4.u32);
      }
      if (on_marker_) on_marker_(ctx.r4.u32);
    });
  }
  void TearDown() override {
    if (renderer_ != 0 && ReadBE<uint32_t>(game::kRendererPointer) != 0) game::StopRenderThread(renderer_);
    if (renderer_ != 0) console::OperatorDelete(renderer_);
    RenderQueueTest::TearDown();
  }

  static int32_t HandOver() {
    return int32_t(rex::ByteSwap(
        std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(rex::GuestToHost(game::kHandOverWord))).load()));
  }
  // Starts the render thread and waits until it offers itself for a frame.
  void StartRenderer() {
    renderer_ = game::StartRenderThread(console::OperatorNew(sizeof(Renderer)));
    game::WaitForRenderThreadStart(renderer_);
    AwaitTrue([] { return HandOver() == game::kHandOverReady; });
  }
  // Hands the frame over and waits until the render thread has replayed it
  // and offers itself again.
  void Frame() {
    EXPECT_EQ(game::SubmitRenderFrame(renderer_, 0), 0u);
    AwaitTrue([] { return HandOver() == game::kHandOverReady || HandOver() == game::kHandOverShutDown; });
  }
  rex::GuestRef<Renderer> R() const { return rex::GuestRef<Renderer>(renderer_); }
  rex::GuestRef<RenderView> View() const { return rex::GuestRef<RenderView>(R()->mainView); }
  uint32_t GameHalf() const { return View()->index; }
  uint32_t SetQueue(uint32_t half) const {
    return rex::GuestRef<game::ViewFrame>(View()->sets[half])->queueSlot;
  }
  std::vector<uint32_t> Markers() {
    std::lock_guard lock(mutex_);
    return markers_;
  }
  // Gives both sets a class table whose render slot is `render` (it drew).
  void ReplaceRenderSlot(std::function<void(rex::PPCContext&)> render) {
    const uint32_t table = Next(4 * game::kQueueSetClassSlots);
    for (uint32_t i = 0; i < game::kQueueSetClassSlots; ++i) {
      WriteBE<uint32_t>(table + 4 * i, ReadBE<uint32_t>(game::kViewFrameClassTable + 4 * i));
    }
    WriteBE<uint32_t>(table + 4 * game::kQueueSetRenderSlot,
                      fakes_.AddAnywhere([render = std::move(render)](rex::PPCContext& ctx, uint8_t*) {
                        render(ctx);
                        ctx.r3.u64 = 1;  // drew
                      }));
    for (uint32_t half = 0; half < 2; ++half) WriteBE<uint32_t>(View()->sets[half], table);
  }
  // Gives both sets a render slot that records its request.
  void RecordRenderRequests() {
    ReplaceRenderSlot([this](rex::PPCContext& ctx) {
      std::lock_guard lock(mutex_);
      requests_.push_back(ctx.r5.u32);
    });
  }
  std::vector<uint32_t> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  uint32_t renderer_ = 0;
  std::mutex mutex_;
  std::vector<uint32_t> markers_, requests_;
  std::function<void(uint32_t)> on_marker_;
};

TEST_F(RenderThreadTest, TheFirstFrameReplaysEmptyQueuesThenWaitsForTheFirstHandOver) {
  StartRenderer();
  EXPECT_EQ(ReadBE<uint32_t>(game::kRendererPointer), renderer_);
  EXPECT_NE(R()->mainView, 0u);
  EXPECT_NE(R()->pathFollowers, 0u);
  EXPECT_NE(R()->effects, 0u);
  EXPECT_EQ(game::IsRenderThreadBusy(), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(game::kFrameStatisticsBlock + 4), 700u);
  EXPECT_NE(ReadBE<uint32_t>(game::kEffect6Resources), 0u);
  EXPECT_TRUE(Markers().empty());
  EXPECT_NE(uint32_t(globals()->Device), 0u);
}

TEST_F(RenderThreadTest, EachStepsPacketsReachTheRenderThreadInLayerOrder) {
  StartRenderer();
  for (uint32_t step = 0; step < 3; ++step) {
    const uint32_t half = GameHalf();
    Packet(View()->layer2[half], 7, {40 + step, 0, 0});
    Packet(View()->layer1[half], 7, {30 + step, 0, 0});
    Packet(SetQueue(half), 7, {20 + step, 0, 0});
    Packet(View()->layer0[half], 7, {10 + step, 0, 0});
    Frame();
    EXPECT_NE(GameHalf(), half) << "the hand-over flips the halves";
  }
  Frame();  // nothing written: nothing replayed
  EXPECT_EQ(Markers(), (std::vector<uint32_t>{10, 20, 30, 40, 11, 21, 31, 41, 12, 22, 32, 42}));
  const uint32_t thread = R()->thread;
  game::StopRenderThread(renderer_);
  EXPECT_EQ(HandOver(), game::kHandOverShutDown);
  EXPECT_EQ(ReadBE<uint32_t>(game::kRendererPointer), 0u);
  EXPECT_EQ(R()->mainView, 0u);
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(thread), 0u) << "the thread object is freed";
  EXPECT_EQ(uint32_t(globals()->Device), 0u) << "the render thread shut the device down";
  EXPECT_TRUE(console::LastLeakAudit().empty());
}

// While the render thread draws the view's queue set it reads the game
// half (the sync) and the draw state both halves share: the hand-over gives
// the game thread back only once that draw is over. The set's draw here
// holds on until the hand-over has returned or a fifth of a second has
// passed: it must find the hand-over still waiting for it, every frame.
TEST_F(RenderThreadTest, TheHandOverReturnsOnlyOnceTheRenderThreadHasDrawnTheView) {
  StartRenderer();
  std::atomic<bool> returned{false}, ran_ahead{false};
  std::atomic<uint32_t> draws{0};
  ReplaceRenderSlot([&](rex::PPCContext&) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (!returned.load() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (returned.load()) ran_ahead = true;
    draws += 1;
  });
  for (uint32_t frame = 1; frame <= 2; ++frame) {
    returned = false;
    EXPECT_EQ(game::SubmitRenderFrame(renderer_, 0), 0u);
    returned = true;
    EXPECT_EQ(draws.load(), frame) << "the hand-over returned before the view was drawn";
    AwaitTrue([] { return HandOver() == game::kHandOverReady; });
  }
  EXPECT_FALSE(ran_ahead.load()) << "the game thread ran on while the render thread drew its view";
}

TEST_F(RenderThreadTest, RequestCodesAreConsumedByTheirStageOfTheSameFrame) {
  StartRenderer();
  RecordRenderRequests();
  const uint32_t block = renderer_ + 16;
  Packet(SetQueue(GameHalf()), 7, {1, 0, 0});
  R()->requestCode = game::kRequestQueueSetRender;
  Frame();
  EXPECT_TRUE(Markers().empty()) << "a set that drew its view replays its own queue; the thread does not";
  R()->requestCode = game::kRequestFrameOverlay;
  Frame();
  EXPECT_EQ(R()->requestCode, 0u) << "the overlay stage took code 1";
  Frame();
  EXPECT_EQ(Requests(), (std::vector<uint32_t>{block, 0, 0}));
}

// When the set declined to draw its view (no scene), the render thread
// clears the targets with the view's clear colour (depth and stencil to 0),
// the set's copy pass replays its queue and the scene target is copied to
// the display; when it drew (its picture is in the scene texture already),
// none of that happens. Marker 1 stands for the set's queue.
TEST_F(RenderThreadTest, ASetThatDeclinedHasTheTargetsClearedAndItsQueueReplayed) {
  // A clock that stands still: no composite refresh while the thread waits,
  // so the last present is the hand-over's draw.
  vk8test::TestClock clock(50'000'000);
  StartRenderer();
  const uint32_t device = globals()->Device;
  const auto frame_clears = [&] {
    std::vector<rg::ClearTargets> clears;
    const auto frame = console::LastPresentedFrame(device);
    if (frame == nullptr) return clears;
    for (const auto& command : frame->commands()) {
      if (const auto* c = std::get_if<rg::ClearTargets>(&command); c != nullptr && c->colour == 0xFF123456u) {
        clears.push_back(*c);
      }
    }
    return clears;
  };
  View()->clearColour = 0xFF123456u;
  Packet(SetQueue(GameHalf()), 7, {1, 0, 0});
  Frame();
  const auto clears = frame_clears();
  ASSERT_EQ(clears.size(), 1u) << "the set declined: one clear with the view's colour";
  EXPECT_EQ(clears[0].flags, console::kClearColourTargets | console::kClearDepth | console::kClearStencil)
      << "colour, depth and stencil";
  EXPECT_EQ(clears[0].depth, 0.0f);
  EXPECT_EQ(clears[0].stencil, 0u);
  EXPECT_EQ(Markers(), std::vector<uint32_t>{1}) << "the copy pass replayed the set's queue";
  RecordRenderRequests();
  Packet(SetQueue(GameHalf()), 7, {2, 0, 0});
  Frame();
  EXPECT_TRUE(frame_clears().empty()) << "the set drew: no clear";
  EXPECT_EQ(Markers(), std::vector<uint32_t>{1}) << "and no copy pass";
  game::StopRenderThread(renderer_);  // before the clock goes
}

// Every frame the render thread takes ends in one present; while it waits
// for the next, the frame is shown again once more than the composite
// interval has passed.
TEST_F(RenderThreadTest, EveryHandedOverFrameEndsInOnePresent) {
  vk8test::TestClock clock(50'000'000);  // the frame timer counts 50,000 ticks a millisecond
  std::vector<uint32_t> read_backs;
  fakes_.Add(rex::HostRoutineAddress<&game::ReturnMinusOne>(), [&](rex::PPCContext& ctx, uint8_t*) {
    std::lock_guard lock(mutex_);
    read_backs.push_back(ctx.r3.u32);
    ctx.r3.s64 = -1;
  });
  StartRenderer();
  const uint32_t device = globals()->Device;
  auto presents = [&] {
    auto& count = rex::GuestRef<console::GraphicsDevice>(device)->PresentCount.raw_word();
    return rex::ByteSwap(std::atomic_ref<uint32_t>(count).load());
  };
  EXPECT_EQ(presents(), 1u) << "the first frame";
  for (uint32_t frame = 2; frame <= 4; ++frame) {
    // The overlay takes a posted request code 1 and reads the frame back.
    if (frame == 3) R()->requestCode = game::kRequestFrameOverlay;
    Frame();
    EXPECT_EQ(presents(), frame);
  }
  {
    std::lock_guard lock(mutex_);
    EXPECT_EQ(read_backs, std::vector<uint32_t>{renderer_ + uint32_t(offsetof(Renderer, requestBlock))});
  }
  EXPECT_EQ(R()->requestCode, 0u);

  clock.Advance(51 * 50'000);
  AwaitTrue([&] { return presents() == 5; });
  game::StopRenderThread(renderer_);  // before the clock goes
}

// The camera forwarders of the game thread reach the frame it fills; the
// render thread's draw of that frame lays the cameras out and applies them.
TEST_F(RenderThreadTest, AnActivatedViewGetsItsCamerasAtTheNextDraw) {
  StartRenderer();
  const uint32_t settings = Next(20);
  WriteBE<uint32_t>(settings + 4, 2);  // two cameras
  game::ViewCallJ(renderer_, settings);
  const uint32_t matrix = Next(64);
  for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(matrix + 4 * i, float(i + 1));
  game::SetViewCameraC(renderer_, 2, matrix);
  game::SetViewCameraA(renderer_, 1, 1.25f, 0.5f, 900.0f);
  Frame();
  auto camera = [&](uint32_t id) { return rex::GuestRef<game::DrawState>(game::GetSceneCamera(View()->sceneContext, id)); };
  using Rect = std::array<uint32_t, 4>;
  auto viewport = [&](uint32_t id) {
    auto c = camera(id);
    return Rect{c->viewport.X, c->viewport.Y, c->viewport.Width, c->viewport.Height};
  };
  EXPECT_EQ(viewport(1), (Rect{0, 0, 1440, 400}));
  EXPECT_EQ(viewport(2), (Rect{0, 400, 1440, 400}));
  EXPECT_EQ(camera(2)->view[0], 1.0f);
  EXPECT_EQ(camera(2)->view[15], 16.0f);
  EXPECT_EQ(camera(1)->P0, 1.25f);
  EXPECT_EQ(camera(1)->P1, 32.0f / 9.0f) << "the aspect of one of two stripes";
  EXPECT_EQ(camera(1)->P3, 900.0f);
  auto state = rex::GuestRef<game::ViewDrawState>(View()->sceneContext);
  EXPECT_EQ(state->targetCount, 2);
  EXPECT_EQ(state->flagWord & 4, 4u);
  EXPECT_EQ(View()->sceneState, 3u) << "the activation was handed over";
}

// The model preview sets its camera on the screen layer (view 6) every
// frame, as screens may on the overlay layer (5): the projection with
// SetViewCameraA, the view matrix with SetViewCameraB. Both halves of a
// layer share one DrawContext, and the game thread sets the next frame's
// camera while the render thread replays the frame before. Here each replay
// holds, once its draw context is in force, until the game thread has set
// the next frame's camera; the draw after the hold (the view matrix packet,
// which rebuilds the transform) must still have its own frame's projection.
// Frame 3 sets none and keeps frame 2's.
struct CameraLayerCase {
  const char* name;
  uint32_t layer;  // of the view calls
  bool screen;     // the packets go to layer 1 (else layer 2)
};
class RenderThreadCameraTest : public RenderThreadTest, public ::testing::WithParamInterface<CameraLayerCase> {};

TEST_P(RenderThreadCameraTest, EachReplayDrawsWithTheProjectionOfItsOwnFrame) {
  const CameraLayerCase& c = GetParam();
  constexpr uint32_t kFrames = 6, kHold = 100, kDrawn = 200, kNoProjection = 3;
  constexpr float kNear = 0.25f, kFar = 900.0f;
  const auto field_of_view = [](uint32_t frame) { return 0.5f + 0.125f * float(frame); };
  std::atomic<uint32_t> cameras_set{0};  // the last frame whose camera the game thread set
  std::vector<std::pair<uint32_t, std::array<float, 17>>> drawn;  // frame; P0 and the projection matrix
  on_marker_ = [&](uint32_t marker) {
    if (marker >= kDrawn) {
      const uint32_t state = rex::GuestRef<game::DrawContext>(ReadBE<uint32_t>(game::kCurrentDrawContext))->drawState;
      auto s = rex::GuestRef<game::DrawState>(state);
      std::array<float, 17> seen{};
      seen[0] = s->P0;
      for (uint32_t k = 0; k < 16; ++k) seen[k + 1] = s->projection[k];
      std::lock_guard lock(mutex_);
      drawn.emplace_back(marker - kDrawn, seen);
    } else if (marker >= kHold) {
      AwaitTrue([&] { return cameras_set.load() > marker - kHold; });
    }
  };
  StartRenderer();
  const uint32_t matrix = Next(64);
  for (uint32_t frame = 1; frame <= kFrames; ++frame) {
    if (frame != kNoProjection) game::SetViewCameraA(renderer_, c.layer, field_of_view(frame), kNear, kFar);
    cameras_set = frame;
    const uint32_t half = GameHalf();
    const uint32_t slot = c.screen ? View()->layer1[half] : View()->layer2[half];
    Packet(slot, 7, {kHold + frame, 0, 0});
    for (uint32_t k = 0; k < 16; ++k) WriteBE<float>(matrix + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
    WriteBE<float>(matrix + 4 * 14, -float(frame));
    game::SetViewCameraB(renderer_, c.layer, matrix);
    Packet(slot, 7, {kDrawn + frame, 0, 0});
    EXPECT_EQ(game::SubmitRenderFrame(renderer_, 0), 0u);
  }
  cameras_set = kFrames + 1;
  AwaitTrue([] { return HandOver() == game::kHandOverReady; });

  const uint32_t expected = Next(64);
  std::lock_guard lock(mutex_);
  ASSERT_EQ(drawn.size(), kFrames);
  for (uint32_t frame = 1; frame <= kFrames; ++frame) {
    SCOPED_TRACE(frame);
    const uint32_t set_in = frame == kNoProjection ? frame - 1 : frame;
    game::BuildPerspectiveMatrix(expected, field_of_view(set_in), ReadBE<float>(game::kViewAspect), kNear, kFar);
    const auto& [drawn_frame, seen] = drawn[frame - 1];
    EXPECT_EQ(drawn_frame, frame);
    EXPECT_EQ(seen[0], field_of_view(set_in)) << "the draw state's field of view";
    for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(seen[k + 1], ReadBE<float>(expected + 4 * k)) << "projection " << k;
  }
}
INSTANTIATE_TEST_SUITE_P(Layers, RenderThreadCameraTest,
                         ::testing::Values(CameraLayerCase{"Screen", game::kViewLayerScreen, true},
                                           CameraLayerCase{"Overlay", game::kViewLayerOverlay, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The front end's 3D scene on the screen layer (the model preview's view
// node, made by packet 52): every frame the game thread's QueueDrawView
// updates the node (its event among the update) and queues packet 34, whose
// replay on the render thread prepares and draws the same node. Here each
// replay of the layer holds, once the game thread has handed its frame over,
// until the game thread sleeps (it does so only once it waits for the render
// thread; the hold reads nothing the game thread writes after the hand-over,
// so that a race of the two is left for ThreadSanitizer to see): the node
// must never be updated while the render thread replays the layer, and
// still be updated in every frame after the one that made it.
TEST_F(RenderThreadTest, TheGameUpdatesTheScreenLayersNodeOnlyOnceTheLayersReplayIsOver) {
  Claim(game::kMeshImageData, game::kMeshImageDataEnd - game::kMeshImageData);
  game::WriteMeshImageData();
  constexpr uint32_t kFrames = 5, kEnter = 100, kLeave = 200;
  std::atomic<bool> in_layer{false};
  std::atomic<uint32_t> handed_over{0}, updates{0}, updates_in_layer{0};
  const int game_thread = vk8test::HostThreadId();
  fakes_.Add(ReadBE<uint32_t>(game::kViewNodeCClass + 4 * game::kNodeEventSlot), [&](rex::PPCContext&, uint8_t*) {
    if (in_layer.load()) updates_in_layer += 1;
    updates += 1;
  });
  on_marker_ = [&](uint32_t marker) {
    if (marker >= kLeave) {
      in_layer = false;
    } else if (marker >= kEnter) {
      in_layer = true;
      const uint32_t frame = marker - kEnter;
      AwaitTrue([&] { return handed_over.load() >= frame; });
      if (frame < kFrames) AwaitTrue([&] { return vk8test::HostThreadSleeps(game_thread); });
    }
  };
  StartRenderer();
  const std::vector<uint8_t> bytes = vk8test::SceneNodeModelFileBytes(game::kNodeScreenElementSlot);
  const uint32_t file = console::OperatorNew(uint32_t(bytes.size()));
  std::memcpy(rex::GuestToHost(file), bytes.data(), bytes.size());
  game::QueueViewCommand52(renderer_, file, 0);
  // The node shown (state 1), ten units in front of the camera.
  const uint32_t matrix = Next(64), record = Next(sizeof(game::ViewNodeStateRecord));
  for (uint32_t k = 0; k < 16; ++k) WriteBE<float>(matrix + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
  auto state = rex::GuestRef<game::ViewNodeStateRecord>(record);
  state->option = 1;
  state->position[2] = -10.0f;
  for (uint32_t frame = 1; frame <= kFrames; ++frame) {
    game::SetViewCameraA(renderer_, game::kViewLayerScreen, 1.0f, 0.5f, 900.0f);
    game::SetViewCameraB(renderer_, game::kViewLayerScreen, matrix);
    const uint32_t slot = View()->layer1[GameHalf()];
    Packet(slot, 7, {kEnter + frame, 0, 0});
    game::QueueDrawView(renderer_, record);
    Packet(slot, 7, {kLeave + frame, 0, 0});
    EXPECT_EQ(game::SubmitRenderFrame(renderer_, 0), 0u);
    handed_over = frame;
  }
  AwaitTrue([] { return HandOver() == game::kHandOverReady; });
  EXPECT_EQ(updates.load(), kFrames - 1) << "the frames after the node was made update it";
  EXPECT_EQ(updates_in_layer.load(), 0u) << "updates while the render thread replayed the layer";
  game::StopRenderThread(renderer_);
  console::OperatorDelete(file);
}

// A release request left in the game-side frame is served at the end of
// that frame's draw on the render thread.
TEST_F(RenderThreadTest, ARequestIsServedByTheNextDrawOfItsFrame) {
  StartRenderer();
  const uint32_t frame = View()->sets[GameHalf()];
  game::ViewCallE(renderer_, 0, 0);
  EXPECT_EQ(rex::GuestRef<game::ViewFrame>(frame)->nodeListState, 2u);
  Frame();
  EXPECT_EQ(View()->sets[GameHalf() ^ 1], frame) << "the frame was drawn";
  EXPECT_EQ(rex::GuestRef<game::ViewFrame>(frame)->nodeListState, 0u);
}

TEST_F(RenderThreadTest, RestartingTheQueuesWithDrawingOffKeepsLayer0) {
  StartRenderer();
  const uint32_t half = GameHalf();
  Packet(View()->layer0[half], 7, {1, 0, 0});
  Packet(View()->layer1[half], 7, {2, 0, 0});
  Packet(View()->layer2[half], 7, {3, 0, 0});
  Packet(SetQueue(half), 7, {4, 0, 0});
  game::RestartFrameQueues(renderer_);
  Packet(View()->layer1[half], 7, {5, 0, 0});
  Frame();
  Frame();
  EXPECT_EQ(Markers(), (std::vector<uint32_t>{1, 5}));
}

TEST_F(RenderThreadTest, AStopWhileTheRenderThreadDrawsEndsItsFrameAndTheThread) {
  StartRenderer();
  std::atomic<bool> entered{false};
  on_marker_ = [&](uint32_t) {
    entered = true;
    // Holds the frame until the stop has been requested and the word moved.
    AwaitTrue([&] { return (game::GetThreadRequestFlags(R()->thread) & 1) != 0 && HandOver() == 2; });
  };
  Packet(View()->layer1[GameHalf()], 7, {7, 0, 0});
  EXPECT_EQ(game::SubmitRenderFrame(renderer_, 0), 0u);
  AwaitTrue([&] { return entered.load(); });
  EXPECT_EQ(game::IsRenderThreadBusy(), 1u);
  game::StopRenderThread(renderer_);
  EXPECT_EQ(HandOver(), game::kHandOverShutDown);
  EXPECT_EQ(game::IsRenderThreadBusy(), 0u);
  EXPECT_EQ(Markers(), std::vector<uint32_t>{7});
}

// A game thread waiting while the render thread draws sleeps through the
// draw and is woken by the busy count's drop alone: the render thread then
// holds in the frame's overlay (it changes no other word meanwhile), and the
// waiter's own limit (ten minutes) is far beyond the half minute the test
// gives it, so a missed wake-up fails the test.
TEST_F(RenderThreadTest, AWaitWhileTheRenderThreadDrawsSleepsUntilTheDrawEnds) {
  StartRenderer();
  std::atomic<bool> entered{false}, release{false}, in_overlay{false}, leave_overlay{false}, left_overlay{false};
  on_marker_ = [&](uint32_t) {
    entered = true;
    AwaitTrue([&] { return release.load(); });
  };
  fakes_.Add(game::DrawSpriteGroupAddress(1), [&](rex::PPCContext&, uint8_t*) {
    in_overlay = true;
    AwaitTrue([&] { return leave_overlay.load(); });
    left_overlay = true;
  });
  View()->overlayFlag = 1;
  Packet(View()->layer1[GameHalf()], 7, {7, 0, 0});
  EXPECT_EQ(game::SubmitRenderFrame(renderer_, 0), 0u);
  AwaitTrue([&] { return entered.load(); });
  EXPECT_EQ(game::IsRenderThreadBusy(), 1u);

  std::atomic<int> waiter{0};
  std::atomic<bool> woken{false};
  std::atomic<uint32_t> result{2};
  vk8test::GuestThread wait([&] {
    waiter = vk8test::HostThreadId();
    result = game::WaitWhileRenderThreadBusy(uint64_t{600} * 1'000'000);
    woken = true;
    return 0u;
  });
  AwaitTrue([&] { return waiter.load() != 0; });
  EXPECT_TRUE(vk8test::HostThreadSleeps(waiter)) << "the waiter sleeps while the render thread draws";
  EXPECT_FALSE(woken.load()) << "it waits as long as the draw goes on";
  release = true;
  AwaitTrue([&] { return in_overlay.load(); });
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!woken.load() && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(woken.load()) << "the end of the draw did not wake the waiter";
  leave_overlay = true;
  AwaitTrue([&] { return left_overlay.load(); });  // the render thread reads this test's flags no more
  if (!woken.load()) game::StopRenderThread(renderer_);  // its change of the words wakes the waiter
  wait.Join();
  EXPECT_EQ(result.load(), 1u) << "the count read 0 when it woke";
  EXPECT_EQ(Markers(), std::vector<uint32_t>{7});
}

TEST_F(RenderThreadTest, AStopWhileTheRenderThreadWaitsEndsIt) {
  StartRenderer();
  game::StopRenderThread(renderer_);
  EXPECT_EQ(HandOver(), game::kHandOverShutDown);
  EXPECT_TRUE(Markers().empty());
}

TEST_F(RenderThreadTest, ASubmitAfterTheStopReturnsInsteadOfWaiting) {
  StartRenderer();
  game::StopRenderThread(renderer_);
  EXPECT_EQ(game::SubmitRenderFrame(renderer_, 0), 0u);
  EXPECT_EQ(game::SubmitRenderFrame(0, 0), 0u);
  EXPECT_EQ(HandOver(), game::kHandOverShutDown) << "nothing handed over";
}

TEST_F(RenderThreadTest, WithoutADeviceTheRenderThreadStillTakesFrames) {
  console::FailNextDeviceCreationForTesting();
  LogCapture log;
  renderer_ = game::StartRenderThread(console::OperatorNew(sizeof(Renderer)));
  AwaitTrue([] { return HandOver() == game::kHandOverReady; });
  EXPECT_TRUE(log.Contains("InitGraphicsManager: no graphics device (-1); nothing is drawn"));
  Packet(View()->layer1[GameHalf()], 7, {1, 0, 0});
  Frame();
  Frame();
  EXPECT_TRUE(Markers().empty()) << "nothing is replayed without a device";
  game::StopRenderThread(renderer_);
  EXPECT_EQ(HandOver(), game::kHandOverShutDown);
}

TEST_F(RenderThreadTest, TheHandOverCallsTheWaitRoutineAtEveryPollUntilTheRenderThreadIsReady) {
  // A renderer without a view or thread: only the hand-over word moves.
  const uint32_t renderer = Next(sizeof(Renderer));
  WriteBE<uint32_t>(game::kRendererPointer, renderer);
  int calls = 0;
  const uint32_t wait = fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) {
    if (++calls == 3) rex::Store<int32_t>(game::kHandOverWord, game::kHandOverReady);
  });
  EXPECT_EQ(game::SubmitRenderFrame(renderer, wait), 0u);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(HandOver(), game::kHandOverFrameGiven);

  calls = 0;
  WriteBE<int32_t>(game::kHandOverWord, game::kHandOverReady);
  EXPECT_EQ(game::SubmitRenderFrame(renderer, wait), 0u);
  EXPECT_EQ(calls, 0) << "a ready render thread is not waited for";
  WriteBE<uint32_t>(game::kRendererPointer, 0);
}

// The processor time the whole process used, in seconds.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The share of one core the process uses while `waiting` holds over a
// quarter of a second of real time (a thread that polled would use most of
// a core; one that sleeps until it is woken uses next to nothing).
template <typename Waiting> double CoreShareWhile(Waiting waiting) {
  const double cpu_before = ProcessCpuSeconds();
  const auto wall_before = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_TRUE(waiting()) << "the wait ended early";
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_before;
  return (ProcessCpuSeconds() - cpu_before) / wall.count();
}

TEST_F(RenderThreadTest, TheRenderThreadSleepsWhileItWaitsForAFrame) {
  StartRenderer();
  const double share = CoreShareWhile([] { return HandOver() == game::kHandOverReady; });
  EXPECT_LT(share, 0.1);
  Packet(View()->layer1[GameHalf()], 7, {3, 0, 0});
  Frame();
  EXPECT_EQ(Markers(), std::vector<uint32_t>{3}) << "the handed-over frame wakes it";
}

TEST_F(RenderThreadTest, TheGameThreadSleepsWhileItWaitsForTheRenderThread) {
  // A renderer without a view or thread: only the hand-over word moves.
  const uint32_t renderer = Next(sizeof(Renderer));
  WriteBE<uint32_t>(game::kRendererPointer, renderer);
  WriteBE<int32_t>(game::kHandOverWord, game::kHandOverRenderOwns);
  std::atomic<bool> returned{false};
  std::thread game_thread([&] {
    game::SubmitRenderFrame(renderer, 0);
    returned = true;
  });
  const double share = CoreShareWhile([&] { return !returned.load(); });
  EXPECT_LT(share, 0.1);
  // Written as the fixtures write it, without waking anyone: the waiting
  // thread still sees it.
  std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(rex::GuestToHost(game::kHandOverWord)))
      .store(rex::ByteSwap(uint32_t(game::kHandOverReady)));
  game_thread.join();
  EXPECT_EQ(HandOver(), game::kHandOverFrameGiven);
  WriteBE<uint32_t>(game::kRendererPointer, 0);
}

TEST_F(RenderThreadTest, BusyWhileTheBusyCountIsNotZero) {
  for (int32_t count : {0, 1, 2, -1}) {
    WriteBE<int32_t>(game::kRenderBusyCount, count);
    EXPECT_EQ(game::IsRenderThreadBusy(), count != 0 ? 1u : 0u) << count;
  }
  game::WaitForRenderThreadStart(0);  // no renderer: returns at once
}

}  // namespace
