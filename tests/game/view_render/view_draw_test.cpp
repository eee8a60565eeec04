// The per-view 3D draw: the readiness gate, the control packets around the
// camera loops, the cameras drawn (a count of 3 draws four), each camera's
// frustum and view matrix, the camera events after a counter advance, the
// light block's colour, and the drawn-frame bit.
#include <array>
#include <cstring>
#include <vector>

#include "game/math/math_data.h"
#include "game/render_handlers/draw_state.h"
#include "game/scene/scene_nodes.h"
#include "game/view_render/scene_shading.h"
#include "game/view_render/view_draw.h"
#include "game/view_render/view_frame.h"
#include "game/view_render/view_projection.h"
#include "render_queue_test.h"

namespace {

namespace rg = rex::graphics;

class ViewDrawTest : public vk8test::RenderQueueTest {
 protected:
  void SetUp() override {
    RenderQueueTest::SetUp();
    Start();
    Claim(game::kMathImageDataFirst, game::kMathImageDataEnd - game::kMathImageDataFirst);
    game::WriteMathImageData();
    Claim(game::kSceneShadingImageDataFirst, game::kSceneShadingImageDataEnd - game::kSceneShadingImageDataFirst);
    game::WriteSceneShadingImageData();
    Claim(game::kViewLightBlock, 48);
    view_ = game::CreateView(Next(game::kRenderViewBytes), 0);
    frame_ = rex::GuestRef<game::RenderView>(view_)->sets[0];
  }
  void TearDown() override {
    game::DestroyView(view_);
    RenderQueueTest::TearDown();
  }
  uint32_t State() const { return rex::GuestRef<game::RenderView>(view_)->sceneContext; }
  rex::GuestRef<game::ViewDrawState> Scene() const { return rex::GuestRef<game::ViewDrawState>(State()); }
  rex::GuestRef<game::ViewFrame> Frame() const { return rex::GuestRef<game::ViewFrame>(frame_); }
  uint32_t SlotOf(uint32_t k) const { return frame_ + 64 + 544 * k; }
  // A ready scene of n cameras with a scene node of no objects.
  void Ready(uint32_t n) {
    Scene()->targetCount = int32_t(n == 0 ? 1 : n);
    Scene()->flagWord = 7;
    Scene()->scene = Next(sizeof(game::ResourceContext));
    Frame()->settings.viewCount = n;
  }
  std::vector<std::array<uint32_t, 3>> ControlPackets(std::size_t mark) const {
    std::vector<std::array<uint32_t, 3>> out;
    for (const auto& p : RecordedSince<rg::ControlPacket>(mark)) out.push_back({p.words[0], p.words[1], p.words[2]});
    return out;
  }
  uint32_t view_ = 0;
  uint32_t frame_ = 0;
};

TEST_F(ViewDrawTest, AViewThatIsNotReadyDrawsNothingIn3D) {
  struct Case {
    int32_t count;
    uint32_t flags;
  };
  const Case cases[] = {{0, 7}, {1, 3}, {1, 6}, {2, 5}};
  for (const Case& c : cases) {
    Scene()->targetCount = c.count;
    Scene()->flagWord = c.flags;
    Scene()->clearedWord = 0;
    Frame()->sceneState = 2;  // a detach request, served by the end step
    const std::size_t mark = Mark();
    EXPECT_EQ(game::DrawView3D(frame_, 1, 0), 0u) << c.count << " " << c.flags;
    EXPECT_TRUE(ControlPackets(mark).empty());
    EXPECT_EQ(Scene()->clearedWord & 1, 0u);
    EXPECT_EQ(Frame()->sceneState, 0u) << "the frame's requests are served";
  }
}

TEST_F(ViewDrawTest, AReadyViewDrawsEachCameraBetweenTheControlPackets) {
  struct Case {
    uint32_t count, drawn;
  };
  const Case cases[] = {{1, 1}, {2, 2}, {3, 4}, {4, 4}};
  for (const Case& c : cases) {
    Ready(c.count);
    for (uint32_t k = 0; k < 4; ++k) WriteBE<uint32_t>(SlotOf(k) + 160, 0);
    Scene()->clearedWord = 0;
    const std::size_t mark = Mark();
    EXPECT_EQ(game::DrawView3D(frame_, 1, 0), 1u) << c.count;
    EXPECT_EQ(ControlPackets(mark), (std::vector<std::array<uint32_t, 3>>{{0, 32, 96}, {0, 16, 108}}));
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t camera = game::GetSceneCamera(State(), ReadBE<uint32_t>(game::kCameraIds + 4 * k));
      EXPECT_EQ(ReadBE<uint32_t>(SlotOf(k) + 160), k < c.drawn ? camera + 256 : 0u) << c.count << " camera " << k;
    }
    EXPECT_EQ(Scene()->clearedWord & 1, 1u) << "frame drawn";
    EXPECT_GE(RecordedSince<rg::ViewportSet>(mark).size(), c.drawn) << "a viewport per camera";
  }
}

// The event byte follows a change counter that advanced since the last
// draw; the last-seen counter then catches up.
TEST_F(ViewDrawTest, CameraEventsFollowTheChangeCounters) {
  Ready(2);
  auto s = Scene();
  s->targetEntryCounters[1] = 5;
  s->targetEntryWords[1] = 4;
  s->targetEntryFlags[1] = 1;
  s->targetEntryFlags[0] = 1;
  ASSERT_EQ(game::DrawView3D(frame_, 1, 0), 1u);
  EXPECT_EQ(ReadBE<uint8_t>(SlotOf(1) + 8), 1);
  EXPECT_EQ(ReadBE<uint8_t>(SlotOf(0) + 8), 0) << "counter 0 did not advance";
  EXPECT_EQ(uint32_t(s->targetEntryWords[1]), 5u);
  ASSERT_EQ(game::DrawView3D(frame_, 1, 0), 1u);
  EXPECT_EQ(ReadBE<uint8_t>(SlotOf(1) + 8), 0);
}

// The light block: three colour components times the colour scale, a value
// of 256 or more clamped to 255 with the scale taken from it.
TEST_F(ViewDrawTest, TheLightBlockTakesTheSlotsColour) {
  Ready(1);
  const float t = ReadBE<float>(game::kShadingColourScale);
  struct Case {
    int32_t value;
    float red;
  };
  const Case cases[] = {{200, float(200.0f * 1.0f) * t}, {300, float(255.0f * float(300.0f * t)) * t}};
  for (const Case& c : cases) {
    const uint32_t slot = SlotOf(0);
    WriteBE<uint32_t>(slot + 480, 1);
    WriteBE<uint32_t>(slot + 484, 0xAB);
    PutFloats(slot + 488, {1, 2, 3, 4, 5, 6, 7, 8});
    WriteBE<int32_t>(slot + 520, 0);
    WriteBE<int32_t>(slot + 524, 0);  // grey: all three components the value
    WriteBE<int32_t>(slot + 528, c.value);
    ASSERT_EQ(game::DrawView3D(frame_, 1, 0), 1u);
    EXPECT_EQ(ReadBE<uint32_t>(game::kViewLightBlock), 0xABu);
    EXPECT_EQ(GetFloats<6>(game::kViewLightBlock + 4), (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(GetFloats<2>(game::kViewLightBlock + 40), (std::array<float, 2>{7, 8}));
    EXPECT_FLOAT_EQ(ReadBE<float>(game::kViewLightBlock + 28), c.red) << c.value;
    EXPECT_FLOAT_EQ(ReadBE<float>(game::kViewLightBlock + 36), c.red) << c.value;
  }
}


// Four laid-out cameras: each camera's viewport is set, in camera order,
// between the two control packets, and camera k's rectangle comes before
// camera k + 1's.
TEST_F(ViewDrawTest, EachCamerasViewportIsSetInCameraOrder) {
  Ready(4);
  Frame()->targetState = 2;  // lay the four viewports out first
  const std::size_t mark = Mark();
  ASSERT_EQ(game::DrawView3D(frame_, 1, 0), 1u);
  std::vector<std::array<uint32_t, 4>> cameras;
  for (uint32_t k = 0; k < 4; ++k) {
    auto c = rex::GuestRef<game::DrawState>(game::GetSceneCamera(State(), ReadBE<uint32_t>(game::kCameraIds + 4 * k)));
    cameras.push_back({c->viewport.X, c->viewport.Y, c->viewport.Width, c->viewport.Height});
  }
  EXPECT_NE(cameras[0], cameras[1]) << "four distinct rectangles";
  EXPECT_NE(cameras[2], cameras[3]);
  std::vector<std::size_t> first_seen(4, SIZE_MAX);
  const auto viewports = RecordedSince<rg::ViewportSet>(mark);
  for (std::size_t i = 0; i < viewports.size(); ++i) {
    const std::array<uint32_t, 4> v = {viewports[i].x, viewports[i].y, viewports[i].width, viewports[i].height};
    for (uint32_t k = 0; k < 4; ++k) {
      if (v == cameras[k] && first_seen[k] == SIZE_MAX) first_seen[k] = i;
    }
  }
  for (uint32_t k = 0; k < 4; ++k) ASSERT_NE(first_seen[k], SIZE_MAX) << "camera " << k << "'s viewport";
  for (uint32_t k = 1; k < 4; ++k) EXPECT_LT(first_seen[k - 1], first_seen[k]) << "camera " << k;
}
}  // namespace
