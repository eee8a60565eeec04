// The hand-over of view targets to the renderer's render view: which layer
// receives what, seen in the game-side frame's class slots and the layer
// queues of a render view of our own; and the view target's own words.
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "clip_blocks.h"
#include "console/heap.h"
#include "game/animation/anim_clip.h"
#include "game/cameras/player_view.h"
#include "game/main_loop/main_loop_data.h"
#include "game/math/math_data.h"
#include "game/render_queue/queue_sets.h"
#include "game/view_render/view_calls.h"
#include "game/view_render/view_frame.h"
#include "game/view_render/view_render.h"
#include "render_queue_test.h"
#include "rex/memory/guest_heap.h"

namespace {

constexpr float kViewHandOverPi = std::numbers::pi_v<float>;

struct FrameCall {
  uint32_t slot;
  int32_t layer;      // -100 for the slots without one
  uint32_t matrix;    // 0 for the projection slots
  std::array<float, 3> projection;
  bool operator==(const FrameCall&) const = default;
};

class ViewHandOverTest : public vk8test::RenderQueueTest {
 protected:
  void SetUp() override {
    RenderQueueTest::SetUp();
    game::WriteMathImageData();
    view_ = game::CreateView(Next(game::kRenderViewBytes), 0);
    const uint32_t renderer = Next(280);
    WriteBE<uint32_t>(renderer, view_);
    const uint32_t game_object = Next(52);
    WriteBE<uint32_t>(game_object + 24, renderer);
    WriteBE<uint32_t>(game::kGameObjectPointer, game_object);
    // The game-side frame answers through a copy of its class table whose
    // camera, matrix and projection slots record their calls.
    const uint32_t frame = GameFrame();
    const uint32_t table = Next(4 * game::kQueueSetClassSlots);
    const uint32_t real = ReadBE<uint32_t>(frame);
    for (uint32_t s = 0; s < game::kQueueSetClassSlots; ++s) WriteBE<uint32_t>(table + 4 * s, ReadBE<uint32_t>(real + 4 * s));
    for (uint32_t slot : {game::kQueueSetCameraMatrixSlot, game::kQueueSetCameraMatrixBSlot,
                          game::kQueueSetCameraProjectionSlot, game::kQueueSetMatrixSlot,
                          game::kQueueSetProjectionSlot}) {
      WriteBE<uint32_t>(table + 4 * slot, fakes_.AddAnywhere([this, slot](rex::PPCContext& ctx, uint8_t*) {
        FrameCall call{slot, -100, 0, {}};
        const std::array<float, 3> f = {float(ctx.f1.f64), float(ctx.f2.f64), float(ctx.f3.f64)};
        if (slot == game::kQueueSetMatrixSlot) {
          call.matrix = ctx.r4.u32;
        } else if (slot == game::kQueueSetProjectionSlot) {
          call.projection = f;
        } else {
          call.layer = int32_t(ctx.r4.u32);
          if (slot == game::kQueueSetCameraProjectionSlot) call.projection = f; else call.matrix = ctx.r5.u32;
        }
        calls_.push_back(call);
      }));
    }
    WriteBE<uint32_t>(frame, table);
    target_ = Next(sizeof(game::PlayerView));
  }
  void TearDown() override {
    game::DestroyView(view_);
    RenderQueueTest::TearDown();
  }
  uint32_t GameFrame() const {
    auto v = rex::GuestRef<game::RenderView>(view_);
    return v->sets[v->index & 1];
  }
  uint32_t Written(uint32_t layer) const {
    const uint32_t slot = game::ViewLayerSlot(view_, layer);
    auto q = rex::GuestRef<game::CommandQueue>(rex::Load<uint32_t>(slot));
    return q->end - q->data;
  }
  void PutTarget(int32_t layer) {
    WriteBE<float>(target_ + 80, 1.25f);
    WriteBE<float>(target_ + 84, 0.5f);
    WriteBE<float>(target_ + 88, 2000.0f);
    WriteBE<int32_t>(target_ + 96, layer);
  }

  vk8test::FakeRoutines fakes_;
  std::vector<FrameCall> calls_;
  uint32_t view_ = 0;
  uint32_t target_ = 0;
};

// Layer 0 reaches the frame's own matrix and projection; 1 to 4 the camera
// slots, with the split view's matrix besides; 5 and 6 their queues; any
// other layer nothing.
TEST_F(ViewHandOverTest, ApplyCameraToViewByLayer) {
  struct Case {
    int32_t layer;
    std::vector<uint32_t> slots;
    uint32_t overlay_bytes, screen_bytes;
  };
  const Case cases[] = {
      {0, {game::kQueueSetProjectionSlot, game::kQueueSetMatrixSlot}, 0, 0},
      {1, {game::kQueueSetCameraProjectionSlot, game::kQueueSetCameraMatrixSlot, game::kQueueSetCameraMatrixBSlot}, 0, 0},
      {4, {game::kQueueSetCameraProjectionSlot, game::kQueueSetCameraMatrixSlot, game::kQueueSetCameraMatrixBSlot}, 0, 0},
      {5, {}, 72, 0},
      {6, {}, 0, 72},
      {-1, {}, 0, 0},
      {9, {}, 0, 0},
  };
  for (const Case& c : cases) {
    calls_.clear();
    const uint32_t overlay = Written(game::kViewLayerOverlay), screen = Written(game::kViewLayerScreen);
    PutTarget(c.layer);
    game::ApplyCameraToView(target_);
    std::vector<uint32_t> slots;
    for (const FrameCall& call : calls_) {
      slots.push_back(call.slot);
      if (call.slot != game::kQueueSetMatrixSlot && call.slot != game::kQueueSetProjectionSlot) {
        EXPECT_EQ(call.layer, c.layer) << "layer " << c.layer;
      }
      if (call.slot == game::kQueueSetProjectionSlot || call.slot == game::kQueueSetCameraProjectionSlot) {
        EXPECT_EQ(call.projection, (std::array<float, 3>{1.25f, 0.5f, 2000.0f})) << "layer " << c.layer;
      } else {
        EXPECT_EQ(call.matrix, target_ + 16) << "layer " << c.layer;
      }
    }
    EXPECT_EQ(slots, c.slots) << "layer " << c.layer;
    EXPECT_EQ(Written(game::kViewLayerOverlay) - overlay, c.overlay_bytes) << "layer " << c.layer;
    EXPECT_EQ(Written(game::kViewLayerScreen) - screen, c.screen_bytes) << "layer " << c.layer;
  }
}

TEST_F(ViewHandOverTest, RefreshBuildsTheMatrixFromEyeAndAngles) {
  PutTarget(0);
  PutFloats(target_ + 112, {1, 2, 3, 0});
  game::RefreshViewTarget(target_, 0, kViewHandOverPi / 2, 0);
  const auto m = GetFloats<16>(target_ + 16);
  const std::array<float, 16> expected = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, -3, -2, 1, 1};
  for (uint32_t i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6f) << i;
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[1].slot, game::kQueueSetMatrixSlot);
}

// The second view: only for layers 1 to 4, and only as the layer's first
// matrix (slot 3, the inset target's view): the layer's own view (slot 4)
// stays what the first view of the player sent.
TEST_F(ViewHandOverTest, SplitViewMatrixOnlyForSplitLayers) {
  for (int32_t layer : {0, 2, 5, 6, -1, 9}) {
    calls_.clear();
    const uint32_t overlay = Written(game::kViewLayerOverlay), screen = Written(game::kViewLayerScreen);
    PutTarget(layer);
    PutFloats(target_ + 112, {0, 0, 4, 0});
    game::RefreshSplitViewMatrix(target_, 0, 0, 0);
    EXPECT_EQ(ReadBE<float>(target_ + 72), -4.0f) << "the matrix is rebuilt for layer " << layer;
    const std::vector<FrameCall> expected =
        layer == 2 ? std::vector<FrameCall>{{game::kQueueSetCameraMatrixSlot, 2, target_ + 16, {}}}
                   : std::vector<FrameCall>{};
    EXPECT_EQ(calls_, expected) << "layer " << layer;
    EXPECT_EQ(Written(game::kViewLayerOverlay), overlay) << "layer " << layer;
    EXPECT_EQ(Written(game::kViewLayerScreen), screen) << "layer " << layer;
  }
}

TEST_F(ViewHandOverTest, SetViewMatrixAndApplyCopiesTheMatrix) {
  PutTarget(3);
  const uint32_t source = Next(64);
  for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(source + 4 * i, float(i) + 0.5f);
  game::SetViewMatrixAndApply(target_, source);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ReadBE<float>(target_ + 16 + 4 * i), float(i) + 0.5f) << i;
  ASSERT_EQ(calls_.size(), 3u);
  EXPECT_EQ(calls_[1].matrix, target_ + 16);
}

TEST_F(ViewHandOverTest, SetViewAnglesWrapsIntoOneTurn) {
  game::SetViewAngles(target_, 0.5f, 0.5f + 2 * kViewHandOverPi, -0.25f - 4 * kViewHandOverPi, 4);
  const auto a = GetFloats<3>(target_ + 352);
  EXPECT_EQ(a[0], 0.5f);
  EXPECT_NEAR(a[1], 0.5f, 1e-6f);
  EXPECT_NEAR(a[2], -0.25f, 2e-6f);
  EXPECT_EQ(ReadBE<int32_t>(target_ + 364), 4);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(ViewHandOverTest, DeleteViewTargetFreesOnlyWithBitZero) {
  const uint32_t target = console::OperatorNew(sizeof(game::PlayerView));
  ASSERT_NE(target, 0u);
  rex::Store<uint32_t>(target, 0x12345678);
  rex::Store<uint32_t>(target + 4, 0xCAFE);
  EXPECT_EQ(game::DeleteViewTarget(target, 0), target);
  EXPECT_EQ(rex::Load<uint32_t>(target), game::kViewTargetClassTable);
  EXPECT_EQ(rex::Load<uint32_t>(target + 4), 0xCAFEu) << "untouched";
  EXPECT_NE(rex::memory::GeneralHeap().BlockSize(target), 0u) << "still allocated";
  EXPECT_EQ(game::DeleteViewTarget(target, 1), target);
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(target), 0u) << "freed";
}

// ---- The keyed view animation -------------------------------------------------------------

// A clip of five frames with a key each: track 0 the eye (k, 2k, -3k),
// track 1 the angles (a y angle rising by 3,072 of the test's 16,384 units
// a turn: frame 4 is three quarters of a turn), track 2 the field-of-view
// value 1 - k/10.
class ViewAnimationTest : public ViewHandOverTest {
 protected:
  void SetUp() override {
    ViewHandOverTest::SetUp();
    WriteBE<float>(game::kViewAnimationAngleUnit, 1.0f / 16384);
    WriteBE<float>(game::kViewAnimationAspect, 0.5f);
    WriteBE<float>(game::kViewAnimationFieldOfViewFactor, 2);
    animtest::ClipPlan plan;
    plan.frame_count = 5;
    plan.frame_size = 24;
    plan.tracks = {{.type = 11, .full_offset = 0}, {.type = 7, .full_offset = 12}, {.type = 0, .full_offset = 20}};
    animtest::LittleEndianBytes keys;
    for (int k = 0; k < 5; ++k) {
      keys.F32(float(k)).F32(2.0f * float(k)).F32(-3.0f * float(k));
      keys.U16(0).U16(uint16_t(3072 * k)).U16(0).U16(0);
      keys.F32(1 - float(k) / 10);
    }
    plan.keys = keys.bytes;
    const std::vector<uint8_t> clip = animtest::WriteClip(plan);
    const uint32_t block = Next(uint32_t(clip.size()));
    WriteBytes(block, clip.data(), clip.size());
    PutTarget(1);
    ASSERT_TRUE(game::PrepareAnimClip(target_ + game::kViewAnimationCursor, block, uint32_t(clip.size())));
    WriteBE<uint32_t>(target_ + game::kViewAnimationAttached, block);
  }
};

// Inside the clip, at its last key and past it (held there, +304 = n - 1):
// the eye, the angles as the clip gives them (three quarters of a turn is
// not wrapped in the view), the field of view F atan(W tan(H v)); the view
// matrix is the inverse of Ry(the wrapped angle) then the eye, handed over
// with the field of view to the view's layer.
TEST_F(ViewAnimationTest, TheViewFollowsTheClipsThreeChannels) {
  struct Case {
    float time, used;
    int k;
  };
  for (const Case& c : {Case{2, 2, 2}, Case{4, 4, 4}, Case{7.5f, 4, 4}}) {
    SCOPED_TRACE(c.time);
    calls_.clear();
    game::ApplyViewAnimation(target_, c.time);
    EXPECT_EQ(ReadBE<float>(target_ + 304), c.used);
    const float k = float(c.k);
    EXPECT_EQ(GetFloats<3>(target_ + 112), (std::array<float, 3>{k, 2 * k, -3 * k}));
    const float b = (3072 * k) * (2 * kViewHandOverPi) / 16384;
    const auto angles = GetFloats<3>(target_ + 128);
    EXPECT_EQ(angles[0], 0.0f);
    EXPECT_FLOAT_EQ(angles[1], b);
    const float value = 1 - k / 10;
    EXPECT_NEAR(ReadBE<float>(target_ + 80), 2 * std::atan(0.5f * std::tan(0.5f * value)), 1e-6f);
    // V = T(-eye) Ry(b)^T: rows of Ry(b) transposed, then -eye through them.
    const float co = std::cos(b), si = std::sin(b);
    const std::array<std::array<float, 3>, 3> rt = {{{co, 0, si}, {0, 1, 0}, {-si, 0, co}}};
    const std::array<float, 3> eye = {k, 2 * k, -3 * k};
    const auto m = GetFloats<16>(target_ + 16);
    for (uint32_t r = 0; r < 3; ++r) {
      for (uint32_t col = 0; col < 3; ++col) EXPECT_NEAR(m[4 * r + col], rt[r][col], 1e-5f) << r << col;
    }
    for (uint32_t col = 0; col < 3; ++col) {
      float t = 0;
      for (uint32_t i = 0; i < 3; ++i) t -= eye[i] * rt[i][col];
      EXPECT_NEAR(m[12 + col], t, 1e-4f) << col;
    }
    EXPECT_NEAR(m[15], 1, 1e-6f);
    ASSERT_EQ(calls_.size(), 3u);
    EXPECT_EQ(calls_[0].projection[0], ReadBE<float>(target_ + 80));
    EXPECT_EQ(calls_[1].matrix, target_ + 16);
  }
  EXPECT_GT(GetFloats<3>(target_ + 128)[1], kViewHandOverPi) << "three quarters of a turn";
}

TEST_F(ViewAnimationTest, AViewWithoutAnAnimationIsLeftAlone) {
  WriteBE<uint32_t>(target_ + game::kViewAnimationAttached, 0);
  const std::vector<uint8_t> before(base() + target_, base() + target_ + sizeof(game::PlayerView));
  game::ApplyViewAnimation(target_, 2);
  EXPECT_EQ(std::vector<uint8_t>(base() + target_, base() + target_ + sizeof(game::PlayerView)), before);
  EXPECT_TRUE(calls_.empty());
}

}  // namespace
