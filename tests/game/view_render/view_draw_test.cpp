// The per-view 3D draw: the readiness gate, the control packets around the
// camera loops, the cameras drawn (a count of 3 draws four), each camera's
// frustum and view matrix, the camera events after a counter advance, the
// light block's colour, and the drawn-frame bit; recorded frames of one,
// two and four cameras in the draw's order (environment faces and insets
// into the view targets, the cameras' draws, the selected passes on their
// cameras' rectangles), the pass pairs only around selected passes, and no
// inset with three or four cameras; packet 34 drawing a front-end scene's
// node; the view's nodes drawn on each camera's rectangle.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/cameras/view_frustum.h"
#include "game/graphics_device/env_map.h"
#include "game/graphics_device/managed_targets.h"
#include "game/math/math_data.h"
#include "game/render_handlers/mesh_data.h"
#include "game/render_queue/interpreter.h"
#include "game/render_queue/pass_manager.h"
#include "console/heap.h"
#include "game/render_handlers/draw_state.h"
#include "game/scene/scene_nodes.h"
#include "game/view_render/scene_shading.h"
#include "game/view_render/view_draw.h"
#include "game/view_render/view_frame.h"
#include "game/view_render/view_pipeline.h"
#include "game/view_render/view_nodes.h"
#include "game/view_render/view_projection.h"
#include "game/view_render/view_scene_draw.h"
#include "model_files.h"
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
  // A ready scene whose targets the frame's pending request builds (the
  // readiness gate follows the build).
  void ReadyWithTargets(uint32_t n) {
    Ready(n);
    Scene()->targetCount = 0;
    Frame()->targetState = 2;
  }
  rex::GuestRef<game::ViewRecord> Record(uint32_t k) const { return rex::GuestRef<game::ViewRecord>(SlotOf(k)); }
  // Camera k's laid-out rectangle.
  std::array<uint32_t, 4> CameraRectangle(uint32_t k) const {
    auto c = rex::GuestRef<game::DrawState>(game::GetSceneCamera(State(), ReadBE<uint32_t>(game::kCameraIds + 4 * k)));
    return {c->viewport.X, c->viewport.Y, c->viewport.Width, c->viewport.Height};
  }
  // The frame's commands since a mark as tokens: "P32" and "P16" the two
  // control packets, "Vk" a viewport on camera k's rectangle ("V" any
  // other), "T" a colour target bound, "Rs" a resolve into slice s, "I" an
  // indexed draw, "D" a draw of another kind.
  std::vector<std::string> Trace(std::size_t mark, uint32_t cameras) const {
    std::vector<std::array<uint32_t, 4>> rectangles;
    for (uint32_t k = 0; k < cameras; ++k) rectangles.push_back(CameraRectangle(k));
    std::vector<std::string> out;
    const auto& commands = GraphicsTest::Frame().commands();
    for (std::size_t i = mark; i < commands.size(); ++i) {
      const auto& c = commands[i];
      if (const auto* p = std::get_if<rg::ControlPacket>(&c)) {
        out.push_back("P" + std::to_string(p->words[1]));
      } else if (const auto* v = std::get_if<rg::ViewportSet>(&c)) {
        std::string token = "V";
        for (uint32_t k = 0; k < cameras; ++k) {
          if (rectangles[k] == std::array<uint32_t, 4>{v->x, v->y, v->width, v->height}) token += std::to_string(k);
        }
        out.push_back(token);
      } else if (const auto* t = std::get_if<rg::RenderTargetBind>(&c)) {
        if (t->slot == 0 && t->surface != 0) out.push_back("T");
      } else if (const auto* r = std::get_if<rg::ResolveTarget>(&c)) {
        out.push_back("R" + std::to_string(r->slice));
      } else if (std::holds_alternative<rg::IndexedDraw>(c)) {
        out.push_back("I");
      } else if (std::holds_alternative<rg::StreamDraw>(c) || std::holds_alternative<rg::ImmediateDraw>(c)) {
        out.push_back("D");
      }
    }
    return out;
  }
  static std::size_t IndexOf(const std::vector<std::string>& trace, const std::string& token, std::size_t from = 0) {
    for (std::size_t i = from; i < trace.size(); ++i) {
      if (trace[i] == token) return i;
    }
    return trace.size();
  }
  // Whether a viewport on camera k's rectangle in [from, to) is followed by
  // a draw (of the given token; any without one) before the next viewport,
  // target bind or resolve (a draw after those is on another target).
  static bool DrawsOnCamera(const std::vector<std::string>& trace, uint32_t k, std::size_t from, std::size_t to,
                            const char* kind = nullptr) {
    const std::string v = "V" + std::to_string(k);
    for (std::size_t i = from; i < to; ++i) {
      if (trace[i] != v) continue;
      for (std::size_t j = i + 1; j < to && trace[j][0] != 'V' && trace[j][0] != 'T' && trace[j][0] != 'R'; ++j) {
        if (kind != nullptr ? trace[j] == kind : trace[j] == "D" || trace[j] == "I") return true;
      }
    }
    return false;
  }
  // The resolves (slices) of a texture since a mark.
  std::vector<uint32_t> ResolvedSlices(std::size_t mark, uint32_t texture) const {
    std::vector<uint32_t> slices;
    for (const auto& r : RecordedSince<rg::ResolveTarget>(mark)) {
      if (r.texture == texture) slices.push_back(r.slice);
    }
    return slices;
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


// Recorded frames of one and four cameras: the two control packets once
// each; between them each camera's draw begins on its own rectangle, in
// camera order; after the second packet the colour pass draws on the
// rectangle of each camera that selects it, and on no other.
TEST_F(ViewDrawTest, ARecordedFrameDrawsItsCamerasAndTheirSelectedPassesInOrder) {
  struct Case {
    uint32_t count;
    std::vector<bool> colour;
  };
  const Case cases[] = {{1, {true}}, {1, {false}}, {4, {true, false, true, false}}, {4, {false, true, true, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " cameras, first selects " << c.colour[0]);
    Ready(c.count);
    Frame()->targetState = 2;  // the cameras' rectangles laid out
    for (uint32_t k = 0; k < c.count; ++k) Record(k)->colourSelector = c.colour[k] ? 1 : 0;
    const std::size_t mark = Mark();
    ASSERT_EQ(game::DrawView3D(frame_, 1, 0), 1u);
    const auto trace = Trace(mark, c.count);
    const std::size_t first = IndexOf(trace, "P32"), second = IndexOf(trace, "P16");
    ASSERT_LT(first, second);
    ASSERT_LT(second, trace.size());
    EXPECT_EQ(IndexOf(trace, "P32", first + 1), trace.size()) << "one packet of each";
    EXPECT_EQ(IndexOf(trace, "P16", second + 1), trace.size());
    EXPECT_EQ(IndexOf(trace, "D"), IndexOf(trace, "D", first)) << "nothing drawn before the first packet";
    EXPECT_EQ(IndexOf(trace, "I"), IndexOf(trace, "I", first));
    std::size_t previous = first;
    for (uint32_t k = 0; k < c.count; ++k) {
      const std::size_t at = IndexOf(trace, "V" + std::to_string(k), first);
      EXPECT_LT(at, second) << "camera " << k << " drawn between the packets";
      EXPECT_GT(at, previous) << "camera " << k << " after camera " << k - 1;
      previous = at;
    }
    for (uint32_t k = 0; k < c.count; ++k) {
      EXPECT_EQ(DrawsOnCamera(trace, k, second, trace.size()), bool(c.colour[k])) << "camera " << k;
    }
  }
}

// The depth plane and depth range passes' set-up (their view count in the
// pass group) and the main pass of a view run only when a camera's selector
// chooses a record: 0 and the skip values -2 and -3 choose none.
TEST_F(ViewDrawTest, PassPairsRunOnlyAroundSelectedPasses) {
  Ready(2);
  const uint32_t manager = globals()->PassManagerOwner;
  ASSERT_NE(manager, 0u);
  auto exposure = [&](uint32_t k) {
    return rex::GuestRef<game::ExposurePass>(rex::GuestRef<game::PassManager>(manager)->exposurePasses[k]);
  };
  struct Pass {
    const char* name;
    uint32_t selector;  // offset in the view record
    uint32_t group, word;
  };
  const Pass passes[] = {{"depth plane", 388, 4, 1}, {"depth range", 364, 3, 3}, {"main", 456, 0, 0}};
  struct Case {
    const char* name;
    int32_t first, second;
  };
  const Case cases[] = {{"none", 0, 0}, {"skip values", -2, -3}, {"second camera's record 1", 0, 1}, {"first camera's own field", -1, 0}};
  for (const Pass& p : passes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << p.name << ", " << c.name);
      for (uint32_t k = 0; k < 2; ++k) {
        for (const Pass& q : passes) WriteBE<int32_t>(SlotOf(k) + q.selector, 0);
        WriteBE<int32_t>(SlotOf(k) + p.selector, k == 0 ? c.first : c.second);
        exposure(k)->firstUse = 1;
      }
      const uint32_t count_word = p.group != 0 ? game::PassGroupOf(manager, p.group) + 4 * p.word : 0;
      if (count_word != 0) WriteBE<int32_t>(count_word, 77);
      ASSERT_EQ(game::DrawView3D(frame_, 1, 0), 1u);
      const bool any = c.first == -1 || c.first >= 1 || c.second == -1 || c.second >= 1;
      if (count_word != 0) {
        EXPECT_EQ(ReadBE<int32_t>(count_word), any ? 2 : 77) << "the set-up runs once with the camera count";
      } else {
        EXPECT_EQ(exposure(0)->firstUse, c.first == -1 || c.first >= 1 ? 0 : 1);
        EXPECT_EQ(exposure(1)->firstUse, c.second == -1 || c.second >= 1 ? 0 : 1);
      }
    }
  }
}

// With one or two cameras each inset-mode camera draws its inset into its
// target (one resolve each) and shows it (the inset frame's ten vertices);
// three cameras (drawn as four) and four draw none.
TEST_F(ViewDrawTest, NoInsetIsDrawnWithThreeOrFourCameras) {
  for (uint32_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    ReadyWithTargets(n);
    for (uint32_t k = 0; k < 4; ++k) {
      Record(k)->passMode = 0;
      Record(k)->focusIndex = -1;  // no environment faces
    }
    const std::size_t mark = Mark();
    ASSERT_EQ(game::DrawView3D(frame_, 1, 0), 1u);
    ASSERT_NE(uint32_t(Scene()->targetSurfaces[0]), 0u) << "the targets were built";
    const auto trace = Trace(mark, 0);
    const std::size_t second = IndexOf(trace, "P16");
    std::size_t resolves = 0;
    for (std::size_t i = IndexOf(trace, "P32"); i < second; ++i) resolves += trace[i][0] == 'R' ? 1 : 0;
    std::size_t frames = 0;
    for (const auto& d : RecordedSince<rg::ImmediateDraw>(mark)) frames += d.count == 10 ? 1 : 0;
    const std::size_t insets = n <= 2 ? n : 0;
    EXPECT_EQ(resolves, insets);
    EXPECT_EQ(frames, insets);
    // Targets of another count are built on the next request.
    Frame()->targetState = 3;
    game::ServiceViewFrameRequests(frame_);
  }
}

// While the showcase render flag is set an inset-mode camera draws no inset
// and shows none; once it is cleared the inset is back.
TEST_F(ViewDrawTest, AShowcaseLeavesTheInsetOut) {
  ReadyWithTargets(1);
  Record(0)->passMode = 0;
  Record(0)->focusIndex = -1;
  for (const uint8_t showcase : {1, 0}) {
    SCOPED_TRACE(int(showcase));
    rex::Store<uint8_t>(game::ShowcaseRenderFlag(), showcase);
    const std::size_t mark = Mark();
    ASSERT_EQ(game::DrawView3D(frame_, 1, 0), 1u);
    const auto trace = Trace(mark, 0);
    const std::size_t second = IndexOf(trace, "P16");
    std::size_t resolves = 0;
    for (std::size_t i = IndexOf(trace, "P32"); i < second; ++i) resolves += trace[i][0] == 'R' ? 1 : 0;
    std::size_t frames = 0;
    for (const auto& d : RecordedSince<rg::ImmediateDraw>(mark)) frames += d.count == 10 ? 1 : 0;
    EXPECT_EQ(resolves, showcase ? 0u : 1u);
    EXPECT_EQ(frames, showcase ? 0u : 1u);
  }
}

// An inset is shown only where it was drawn: a slot whose inset camera is
// missing draws no inset (no resolve) and shows no frame, though its inset
// target is there; the other slot draws and shows its own.
TEST_F(ViewDrawTest, AnInsetIsShownOnlyWhereItWasDrawn) {
  ReadyWithTargets(2);
  for (uint32_t k = 0; k < 2; ++k) {
    Record(k)->passMode = 0;
    Record(k)->focusIndex = -1;  // no environment faces
  }
  ASSERT_EQ(game::DrawView3D(frame_, 1, 0), 1u);  // builds the targets and inset cameras
  ASSERT_NE(uint32_t(Scene()->targetSurfaces[1]), 0u);
  ASSERT_NE(uint32_t(Scene()->targetContexts[1]), 0u);
  const uint32_t camera = Scene()->targetContexts[1];
  Scene()->targetContexts[1] = 0;
  const std::size_t mark = Mark();
  ASSERT_EQ(game::DrawView3D(frame_, 1, 0), 1u);
  Scene()->targetContexts[1] = camera;
  const auto trace = Trace(mark, 0);
  std::size_t resolves = 0;
  for (std::size_t i = IndexOf(trace, "P32"); i < IndexOf(trace, "P16"); ++i) resolves += trace[i][0] == 'R' ? 1 : 0;
  std::size_t frames = 0;
  for (const auto& d : RecordedSince<rg::ImmediateDraw>(mark)) frames += d.count == 10 ? 1 : 0;
  EXPECT_EQ(resolves, 1u);
  EXPECT_EQ(frames, 1u);
}

// A two-view frame with its targets: the pending request builds them; then,
// after the first packet, camera 0's environment faces (the cube's six
// slices) and inset, camera 1's the same, then the cameras' draws; after
// the second packet each view's filter pass on its own rectangle, in view
// order, and the main pass of the one view that selects it.
TEST_F(ViewDrawTest, ATwoViewFrameDrawsItsTargetsBeforeItsCamerasAndItsPassesAfter) {
  ReadyWithTargets(2);
  // The focus object's position: id entry 0, +16.
  PutFloats(Frame()->idEntries + 16, {5, 1, -20});
  for (uint32_t k = 0; k < 2; ++k) {
    auto r = Record(k);
    r->passMode = 0;
    r->focusIndex = 0;
    r->filterSelector = uint32_t(-1);  // the record's own values: a, b (strength), c
    PutFloats(SlotOf(k) + 352, {0.5f, 1.0f, 0.5f});
    r->mainSelector = k == 1 ? 1 : 0;
  }
  const uint32_t manager = globals()->PassManagerOwner;
  auto exposure = [&](uint32_t k) {
    return rex::GuestRef<game::ExposurePass>(rex::GuestRef<game::PassManager>(manager)->exposurePasses[k]);
  };
  exposure(0)->firstUse = 1;
  exposure(1)->firstUse = 1;
  const std::size_t mark = Mark();
  ASSERT_EQ(game::DrawView3D(frame_, 1, 0), 1u);
  EXPECT_EQ(Frame()->targetState, 1u);
  ASSERT_EQ(int32_t(Scene()->targetCount), 2);

  std::vector<uint32_t> textures;  // cube 0, inset 0, cube 1, inset 1
  for (uint32_t k = 0; k < 2; ++k) {
    textures.push_back(game::EnvironmentBuilderTexture(Scene()->environmentBuilders[k]));
    textures.push_back(rex::GuestRef<game::ManagedTarget>(Scene()->targetSurfaces[k])->Texture);
    ASSERT_NE(textures[2 * k], 0u);
    ASSERT_NE(textures[2 * k + 1], 0u);
    EXPECT_EQ(ResolvedSlices(mark, textures[2 * k]), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5})) << "camera " << k;
    EXPECT_EQ(ResolvedSlices(mark, textures[2 * k + 1]), (std::vector<uint32_t>{0})) << "camera " << k;
  }
  // The order of the targets' last resolves and of the packets.
  const auto& commands = GraphicsTest::Frame().commands();
  std::vector<std::size_t> last(4, 0);
  std::size_t first_packet = 0, second_packet = 0;
  for (std::size_t i = mark; i < commands.size(); ++i) {
    if (const auto* r = std::get_if<rg::ResolveTarget>(&commands[i])) {
      for (uint32_t t = 0; t < 4; ++t) {
        if (r->texture == textures[t]) last[t] = i;
      }
    } else if (const auto* p = std::get_if<rg::ControlPacket>(&commands[i])) {
      (p->words[1] == 32 ? first_packet : second_packet) = i;
    }
  }
  EXPECT_LT(first_packet, last[0]);
  for (uint32_t t = 1; t < 4; ++t) EXPECT_LT(last[t - 1], last[t]) << "target " << t;

  // The cameras' draws, after the last target's resolve.
  const auto trace = Trace(last[3] + 1, 2);
  const std::size_t camera0 = IndexOf(trace, "V0"), camera1 = IndexOf(trace, "V1");
  const std::size_t second = IndexOf(trace, "P16");
  EXPECT_LT(camera0, camera1);
  EXPECT_LT(camera1, second);
  EXPECT_TRUE(DrawsOnCamera(trace, 0, camera0, second)) << "camera 0 shows its inset";
  EXPECT_TRUE(DrawsOnCamera(trace, 1, camera1, second)) << "camera 1 shows its inset";
  EXPECT_LT(second_packet, commands.size());

  // The filter passes draw on the views' rectangles of the pass targets
  // (1280 x 720: the top and bottom halves), view 0 first.
  std::vector<std::array<uint32_t, 4>> filtered;
  const auto viewports = RecordedSince<rg::ViewportSet>(second_packet);
  for (const auto& v : viewports) {
    const std::array<uint32_t, 4> r = {v.x, v.y, v.width, v.height};
    if (r[2] == 1280 && r[3] == 360 && (filtered.empty() || filtered.back() != r)) filtered.push_back(r);
  }
  EXPECT_EQ(filtered, (std::vector<std::array<uint32_t, 4>>{{0, 0, 1280, 360}, {0, 360, 1280, 360}}));
  EXPECT_EQ(exposure(0)->firstUse, 1) << "view 0 selects no main pass";
  EXPECT_EQ(exposure(1)->firstUse, 0) << "view 1's main pass ran";
}

// The environment faces and the inset view of a slot draw with their own
// cameras' frusta, built in the slot; the main camera's scene draws (which
// cull by the slot's frustum and turn camera-facing models to its view
// matrix) take it back: after the draw each slot holds its main camera's
// planes and view matrix, not the last face's or the inset's.
TEST_F(ViewDrawTest, EachMainCameraDrawsWithItsOwnFrustumAfterItsSlotsTargets) {
  ReadyWithTargets(2);
  PutFloats(Frame()->idEntries + 16, {5, 1, -20});
  for (uint32_t k = 0; k < 2; ++k) {
    Record(k)->passMode = 0;  // an inset view
    Record(k)->focusIndex = 0;  // environment faces round id entry 0
  }
  ASSERT_EQ(game::DrawView3D(frame_, 1, 0), 1u);
  ASSERT_EQ(int32_t(Scene()->targetCount), 2) << "the targets were built";
  const uint32_t planes = Next(96);
  for (uint32_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const uint32_t c = game::GetSceneCamera(State(), ReadBE<uint32_t>(game::kCameraIds + 4 * k));
    const uint32_t inset = Scene()->targetContexts[k], faces = Scene()->targetContexts[4];
    ASSERT_NE(inset, 0u);
    ASSERT_NE(faces, 0u);
    ASSERT_NE(inset, c);
    auto d = rex::GuestRef<game::DrawState>(c);
    game::BuildViewFrustum(planes, d->P0, d->P1, d->P2, d->P3);
    EXPECT_EQ(ReadBE<uint32_t>(SlotOf(k) + 160), c + uint32_t(offsetof(game::DrawState, view)))
        << "the main camera's view matrix (the inset's " << std::hex << inset + 256 << ", the faces' " << faces + 256
        << ")";
    EXPECT_EQ(std::memcmp(rex::GuestToHost(SlotOf(k) + 16), rex::GuestToHost(planes), 96), 0)
        << "the main camera's planes";
  }
}

// A kind-2 node's model file in a heap block, over the four-part geometry:
// element slots 0 to 3 (whichever the node's element index names) with
// part 0 in their first group and part 1 in their second; the screen-element
// slot 4 with parts 0 to 2 in its first group and part 3 in its second.
uint32_t NodeModelFile() {
  const std::vector<uint8_t> bytes = vk8test::SceneNodeModelFileBytes(game::kNodeScreenElementSlot);
  const uint32_t file = console::OperatorNew(uint32_t(bytes.size()));
  std::memcpy(rex::GuestToHost(file), bytes.data(), bytes.size());
  return file;
}

// Packet 34 on a front-end queue draws the scene of the queue's nodes: a
// node made by packet 52 from a model file, in front of the queue's camera
// and shown, gets its screen-element slot's second group drawn (part 3, the
// only part of slot 4); the element slot's own groups use parts 0 and 1.
// Hidden, or behind the camera, the node draws nothing.
TEST_F(ViewDrawTest, PacketThirtyFourDrawsAFrontEndScenesNode) {
  Claim(game::kMeshImageData, game::kMeshImageDataEnd - game::kMeshImageData);
  game::WriteMeshImageData();
  const uint32_t context = NewDrawContext();
  const uint32_t camera = ReadBE<uint32_t>(context + 4);
  for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(camera + 256 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  WriteBE<float>(camera + 712, 1.0f);
  WriteBE<float>(camera + 716, 16.0f / 9.0f);
  const uint32_t slot = NewQueue(context, game::kQueueSharesNodeRoot);
  const uint32_t root = Queue(slot)->nodeRoot;
  ASSERT_NE(root, 0u);

  const uint32_t file = NodeModelFile();
  // A draw's part by its index count.
  auto part_of = [](const rg::IndexedDraw& d) { return d.index_count / 3 - 1; };

  Packet(slot, 52, {file, slot, 0, 0, 0, 0});
  game::ExecuteDrawQueue(slot);
  const uint32_t node = ReadBE<uint32_t>(rex::GuestRef<game::NodeArray>(root)->slots + 4);
  ASSERT_NE(node, 0u);
  struct Case {
    const char* name;
    float z;
    uint8_t hidden;
    bool drawn;
  };
  const Case cases[] = {{"in front, shown", -10.0f, 0, true}, {"in front, hidden", -10.0f, 1, false},
                        {"behind, shown", 10.0f, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t half = game::NodeReadHalf(node);
    PutFloats(half + 48, {0, 0, c.z, 1});
    WriteBE<uint8_t>(half + 3977, c.hidden);
    WriteBE<uint8_t>(half + 3976, 1);  // no radius test
    const std::size_t mark = Mark();
    Packet(slot, 34, {});
    game::ExecuteDrawQueue(slot);
    bool screen_part = false;
    for (const auto& d : RecordedSince<rg::IndexedDraw>(mark)) screen_part = screen_part || part_of(d) == 3;
    EXPECT_EQ(screen_part, c.drawn);
  }
  Packet(slot, 53, {slot});
  game::ExecuteDrawQueue(slot);
  Release(slot);
  console::OperatorDelete(file);
}

// A frame of two or four cameras over one shown node in front of them all:
// between the two packets each camera's node draws (indexed: the node's
// element slot) follow that camera's own viewport.
TEST_F(ViewDrawTest, EachCameraDrawsTheNodesOnItsRectangleBetweenThePackets) {
  Claim(game::kMeshImageData, game::kMeshImageDataEnd - game::kMeshImageData);
  game::WriteMeshImageData();
  const uint32_t file = NodeModelFile();
  const uint32_t parameters = Next(64);
  const uint32_t nodes = Scene()->nodeList;
  ASSERT_NE(nodes, 0u);
  ASSERT_EQ(game::CreateNodeArray(nodes, 1, 4), 1);
  ASSERT_EQ(game::CreateViewNode(nodes, 0, file, 0, parameters), 1u);
  const uint32_t node = ReadBE<uint32_t>(rex::GuestRef<game::NodeArray>(nodes)->slots + 4);
  for (uint32_t h = 0; h < 2; ++h) {  // both halves: the draw prepares the write half
    const uint32_t half = node + 16 + 3984 * h;
    PutFloats(half + 48, {0, 0, -10, 1});
    WriteBE<uint8_t>(half + 3977, 0);
    WriteBE<uint8_t>(half + 3976, 1);  // no radius test
  }
  for (uint32_t n : {2u, 4u}) {
    SCOPED_TRACE(n);
    Ready(n);
    Frame()->targetState = 2;
    for (uint32_t k = 0; k < 4; ++k) {
      Record(k)->passMode = 2;  // no inset
      Record(k)->focusIndex = -1;
      const uint32_t c = game::GetSceneCamera(State(), ReadBE<uint32_t>(game::kCameraIds + 4 * k));
      for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(c + 256 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
      PutFloats(c + 712, {1.0f, 16.0f / 9.0f, 0.5f, 5000.0f});
    }
    const std::size_t mark = Mark();
    ASSERT_EQ(game::DrawView3D(frame_, 1, 0), 1u);
    const auto trace = Trace(mark, n);
    const std::size_t first = IndexOf(trace, "P32"), second = IndexOf(trace, "P16");
    ASSERT_LT(second, trace.size());
    for (uint32_t k = 0; k < n; ++k) EXPECT_TRUE(DrawsOnCamera(trace, k, first, second, "I")) << "camera " << k;
    EXPECT_EQ(IndexOf(trace, "I"), IndexOf(trace, "I", first)) << "no node drawn before the first packet";
  }
  game::DestroyNodeList(nodes);
  console::OperatorDelete(file);
}
}  // namespace

namespace {

// The render states in force at each of the camera's scene-node passes
// (DrawResourceNode passes 1, 0 and 2 between the pass state presets, then
// pass 3 after the scene background and the effect modules): each pass
// ends by putting both shaders back to none (the end of its model drawing),
// which marks it in the record; the stencil states the record set before
// that mark are the pass's. A fourth pass outside the presets, or a preset
// dropped or swapped, changes the table.
TEST_F(ViewDrawTest, TheSceneNodePassesDrawWithTheirPassStates) {
  using namespace rg::device_state_names;
  Ready(1);
  const std::size_t mark = Mark();
  ASSERT_EQ(game::DrawView3D(frame_, 1, 0), 1u);
  struct PassStates {
    uint32_t stencil, stencil_pass, depth_test, depth_write;
    bool operator==(const PassStates&) const = default;
  };
  std::vector<PassStates> passes;
  uint32_t states[rg::kRenderStateCount] = {};
  for (uint32_t s = 0; s < rg::kRenderStateCount; ++s) states[s] = console::GetRenderState(device(), s);
  // The states as the mark left them, then as the record changes them.
  const auto& commands = GraphicsTest::Frame().commands();
  for (std::size_t i = 0; i < mark; ++i) {
    if (const auto* set = std::get_if<rg::RenderStateSet>(&commands[i])) states[set->state] = set->value;
  }
  for (std::size_t i = mark; i < commands.size(); ++i) {
    if (const auto* set = std::get_if<rg::RenderStateSet>(&commands[i])) states[set->state] = set->value;
    const auto* pixel = std::get_if<rg::ShaderBind>(&commands[i]);
    const auto* vertex = i + 1 < commands.size() ? std::get_if<rg::ShaderBind>(&commands[i + 1]) : nullptr;
    if (pixel != nullptr && vertex != nullptr && pixel->stage == rg::ShaderStage::kPixel && pixel->shader == 0 &&
        vertex->stage == rg::ShaderStage::kVertex && vertex->shader == 0) {
      passes.push_back({states[kStencilEnableState], states[kStencilPassState], states[kDepthTestState],
                        states[kDepthWriteState]});
    }
  }
  const PassStates inside{1, rg::kStencilZero, 1, 1}, after{0, rg::kStencilKeep, 1, 1};
  EXPECT_EQ(passes, (std::vector<PassStates>{inside, inside, inside, after}))
      << "passes 1, 0 and 2 inside the pass presets, pass 3 after them";
}

}  // namespace
