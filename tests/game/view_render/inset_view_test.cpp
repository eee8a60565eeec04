// The inset view of a camera slot on the recording device: its camera set-up
// with the inset target bound and resolved, the environment texture word,
// and the framed inset picture presented on screen.
#include <array>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "game/cameras/view_frustum.h"
#include "game/graphics_device/managed_targets.h"
#include "game/math/math.h"
#include "game/render_handlers/draw_state.h"
#include "game/graphics_device/scene_background.h"
#include "game/view_render/inset_view.h"
#include "game/view_render/view_frame.h"
#include "game/view_render/view_projection.h"
#include "game/view_render/view_transforms.h"
#include "game/view_render/view_render.h"
#include "game/view_render/view_scene_texture.h"
#include "graphics_test.h"

namespace {

namespace rg = rex::graphics;
using game::DrawState;
using game::ViewDrawState;

constexpr uint32_t kInsetViewArea = 0x40010000;
constexpr uint32_t kInsetViewAreaBytes = 0x10000;
using Vertex = std::array<int16_t, 3>;

class InsetViewTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
    Claim(kInsetViewArea, kInsetViewAreaBytes);
    Claim(game::kInsetImageDataFirst, game::kInsetImageDataEnd - game::kInsetImageDataFirst);
    Claim(game::kInsetFarB, 4);
    Claim(game::kInsetBackgroundValue, 4);
    Claim(game::kViewImageDataFirst, game::kViewImageDataEnd - game::kViewImageDataFirst);
    for (uint32_t constant : {game::kViewNear, game::kViewFar, game::ViewSceneTexture, game::kCurrentDrawContext}) {
      Claim(constant, 4);
    }
    game::WriteInsetImageData();
    game::WriteInsetConstants();
    game::WriteViewImageData();
    state_ = Next(sizeof(ViewDrawState));
    auto s = State();
    s->targetCount = 1;
    s->shadingRecord = Next(sizeof(game::ShadeRecord));
    for (uint32_t k = 0; k < 2; ++k) {
      s->targetContexts[k] = Next(sizeof(DrawState));
      s->targetPairs[k] = Next(8);
      WriteBE<uint32_t>(s->targetPairs[k], s->shadingRecord);
      WriteBE<uint32_t>(s->targetPairs[k] + 4, s->targetContexts[k]);
    }
  }
  void TearDown() override {
    for (uint32_t target : targets_) game::ReleaseManagedResource(target);
    GraphicsTest::TearDown();
  }
  uint32_t Next(uint32_t size) {
    const uint32_t at = next_;
    next_ += (size + 15) & ~15u;
    std::memset(rex::GuestToHost(at), 0, size);
    return at;
  }
  rex::GuestRef<ViewDrawState> State() const { return rex::GuestRef<ViewDrawState>(state_); }
  // An inset target for slot k and an environment target whose record's
  // first word is `texture`.
  uint32_t GiveTargets(uint32_t k, uint32_t texture) {
    const uint32_t target = game::CreateManagedSurface(256, 64, 0, 1);
    targets_.push_back(target);
    State()->targetSurfaces[k] = target;
    // The builder's cell, the builder (its cube target at +8) and the cube
    // target whose first word is the texture.
    const uint32_t cell = Next(4), builder = Next(16), cube = Next(4);
    WriteBE<uint32_t>(cell, builder);
    WriteBE<uint32_t>(builder + 8, cube);
    WriteBE<uint32_t>(cube, texture);
    State()->environmentBuilders[k] = cell;
    return target;
  }
  // A main camera with a viewport of width w and height h.
  uint32_t MainCamera(uint32_t w, uint32_t h) {
    const uint32_t c = Next(sizeof(DrawState));
    auto d = rex::GuestRef<DrawState>(c);
    d->viewport.Width = w;
    d->viewport.Height = h;
    return c;
  }
  void SetBox(uint32_t n, int32_t a, int32_t b) {
    WriteBE<int32_t>(game::kInsetBoxTable + 8 * (n - 1), a);
    WriteBE<int32_t>(game::kInsetBoxTable + 8 * (n - 1) + 4, b);
  }
  void SetPosition(uint32_t n, uint32_t k, float top) {
    WriteBE<float>(game::kInsetPositionTable + 4 * (4 * (n - 1) + k), top);
  }
  std::vector<Vertex> FrameStrip(uint32_t k, uint32_t c, bool* built = nullptr) {
    const uint32_t out = Next(60);
    const bool ok = game::BuildInsetFrame(state_, k, c, out);
    if (built != nullptr) *built = ok;
    std::vector<Vertex> v;
    if (!ok) return v;
    for (uint32_t i = 0; i < game::kInsetFrameVertices; ++i) {
      v.push_back({ReadBE<int16_t>(out + 6 * i), ReadBE<int16_t>(out + 6 * i + 2), ReadBE<int16_t>(out + 6 * i + 4)});
    }
    return v;
  }
  // The kinds of command since a mark, in order, as letters: B target bind,
  // C clear, R resolve, V viewport, D draw.
  std::string Sequence(std::size_t mark) const {
    std::string out;
    const auto& commands = Frame().commands();
    for (std::size_t i = mark; i < commands.size(); ++i) {
      if (const auto* b = std::get_if<rg::RenderTargetBind>(&commands[i]); b != nullptr && b->slot == 0) out += 'B';
      if (std::holds_alternative<rg::ClearTargets>(commands[i])) out += 'C';
      if (std::holds_alternative<rg::ResolveTarget>(commands[i])) out += 'R';
      if (std::holds_alternative<rg::ViewportSet>(commands[i])) out += 'V';
      if (std::holds_alternative<rg::ImmediateDraw>(commands[i]) || std::holds_alternative<rg::StreamDraw>(commands[i]))
        out += 'D';
    }
    return out;
  }

  uint32_t state_ = 0;
  uint32_t next_ = kInsetViewArea;
  std::vector<uint32_t> targets_;
};

// --- The frame ----------------------------------------------------------------------------

TEST_F(InsetViewTest, TheFrameStripSurroundsTheBoxInScreenUnits) {
  struct Case {
    const char* name;
    int32_t n;
    uint32_t k, w, h;
    int32_t a, b;
    float top;
    std::array<int16_t, 4> x1y1x2y2;
  };
  // top = H x fraction + 2; X = ((W -+ a) >> 1) x 1280 / W; Y = m + top x
  // 1280 x m / W, m = 1 for one camera and 2 for two.
  const Case cases[] = {
      {"one camera", 1, 0, 1440, 800, 480, 120, 0.25f, {426, 180, 853, 287}},
      {"two cameras double the heights", 2, 1, 1440, 400, 360, 80, 0.5f, {480, 361, 800, 503}},
      {"a box as wide as the viewport", 1, 0, 1440, 800, 1440, 120, 0.25f, {0, 180, 1280, 287}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    State()->targetCount = c.n;
    SetBox(uint32_t(c.n), c.a, c.b);
    SetPosition(uint32_t(c.n), c.k, c.top);
    const auto [x1, y1, x2, y2] = c.x1y1x2y2;
    const std::vector<Vertex> expected = {
        {x1, y1, 0}, {int16_t(x1 - 2), int16_t(y1 - 2), 0}, {x2, y1, 0}, {int16_t(x2 + 2), int16_t(y1 - 2), 0},
        {x2, y2, 0}, {int16_t(x2 + 2), int16_t(y2 + 2), 0}, {x1, y2, 0}, {int16_t(x1 - 2), int16_t(y2 + 2), 0},
        {x1, y1, 0}, {int16_t(x1 - 2), int16_t(y1 - 2), 0}};
    EXPECT_EQ(FrameStrip(c.k, MainCamera(c.w, c.h)), expected);
  }
}

TEST_F(InsetViewTest, PresentingDrawsTheFrameThenThePictureAndNothingWithoutAWidthOrTarget) {
  State()->targetCount = 1;
  GiveTargets(0, 0);
  std::size_t mark = Mark();
  game::PresentInsetView(state_, 0, MainCamera(1440, 800));
  const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
  ASSERT_GE(draws.size(), 2u);
  EXPECT_EQ(draws[0].count, game::kInsetFrameVertices) << "one strip of ten vertices";
  EXPECT_EQ(draws[0].primitive, uint32_t(console::kPrimitiveTriangleStrip));

  vk8test::LogCapture log;
  mark = Mark();
  game::PresentInsetView(state_, 0, MainCamera(0, 800));
  EXPECT_EQ(Mark(), mark) << "a viewport width of 0 draws nothing";
  EXPECT_TRUE(log.Contains("PresentInsetView: camera slot 0 has no viewport width"));

  mark = Mark();
  game::PresentInsetView(state_, 1, MainCamera(1440, 800));
  EXPECT_EQ(Mark(), mark) << "slot 1 has no inset target";
}

// --- The inset camera -------------------------------------------------------------------

TEST_F(InsetViewTest, BeginBindsTheTargetSetsTheCameraAndTheTextureWordAndEndClearsAndResolves) {
  State()->targetCount = 2;
  SetBox(2, 360, 80);
  const uint32_t target = GiveTargets(1, 0x1234);
  const uint32_t c = game::GetInsetCamera(state_, 1);
  EXPECT_EQ(c, uint32_t(State()->targetContexts[1]));

  std::size_t mark = Mark();
  game::BeginInsetView(state_, 1);
  // The inset target bound (with the viewport of its whole surface), the
  // colour cleared, then the camera's viewport.
  EXPECT_EQ(Sequence(mark).substr(0, 3), "BVC");
  EXPECT_NE(Sequence(mark).find('V'), std::string::npos);
  const auto binds = RecordedSince<rg::RenderTargetBind>(mark);
  ASSERT_FALSE(binds.empty());
  EXPECT_EQ(binds[0].surface, uint32_t(rex::GuestRef<game::ManagedTarget>(target)->ColourSurface));
  auto cam = rex::GuestRef<DrawState>(c);
  EXPECT_EQ(float(cam->P0), ReadBE<float>(game::kInsetFieldOfView));
  EXPECT_EQ(float(cam->P1), 360.0f / 80.0f);
  EXPECT_EQ(float(cam->P2), ReadBE<float>(game::kViewNear));
  EXPECT_EQ(float(cam->P3), ReadBE<float>(game::kViewFar));
  EXPECT_EQ(ReadBE<uint32_t>(game::kCurrentDrawContext), uint32_t(State()->targetPairs[1]));
  EXPECT_EQ(ReadBE<uint32_t>(game::ViewSceneTexture), 0x1234u);

  // B takes the second far value; the plain one restores it. Neither binds
  // or touches the texture word.
  mark = Mark();
  game::ReapplyInsetCameraB(state_, 1);
  EXPECT_EQ(float(cam->P3), ReadBE<float>(game::kInsetFarB));
  game::ReapplyInsetCamera(state_, 1);
  EXPECT_EQ(float(cam->P3), ReadBE<float>(game::kViewFar));
  EXPECT_EQ(Sequence(mark).find('B'), std::string::npos);
  EXPECT_EQ(ReadBE<uint32_t>(game::ViewSceneTexture), 0x1234u);

  mark = Mark();
  game::EndInsetView(state_, 1);
  EXPECT_EQ(ReadBE<uint32_t>(game::ViewSceneTexture), 0u);
  const auto resolves = RecordedSince<rg::ResolveTarget>(mark);
  ASSERT_EQ(resolves.size(), 1u);
  EXPECT_EQ(resolves[0].texture, uint32_t(rex::GuestRef<game::ManagedTarget>(target)->Texture));
}

TEST_F(InsetViewTest, ASlotWithoutTargetsBindsAndResolvesNothing) {
  WriteBE<uint32_t>(game::ViewSceneTexture, 0x77);
  const std::size_t mark = Mark();
  game::BeginInsetView(state_, 0);
  EXPECT_EQ(ReadBE<uint32_t>(game::ViewSceneTexture), 0u) << "no environment target: no texture";
  game::EndInsetView(state_, 0);
  EXPECT_EQ(Sequence(mark).find('B'), std::string::npos);
  EXPECT_EQ(Sequence(mark).find('R'), std::string::npos);
}

TEST_F(InsetViewTest, TheSceneDrawContextOfACameraBecomesCurrent) {
  for (uint32_t c : {5u, 6u}) {
    game::SelectSceneDrawContext(state_, c);
    EXPECT_EQ(ReadBE<uint32_t>(game::kCurrentDrawContext), game::GetCameraDrawContext(state_, c));
  }
  EXPECT_NE(game::GetCameraDrawContext(state_, 5), game::GetCameraDrawContext(state_, 6));
}

// --- The inset view's draw and the environment faces ------------------------------------------

TEST_F(InsetViewTest, TheInsetViewDrawsBetweenItsTargetsBindAndResolveWithTheInsetCamera) {
  vk8test::LogCapture log;
  State()->targetCount = 1;
  SetBox(1, 480, 120);
  const uint32_t target = GiveTargets(0, 0x55);
  const uint32_t slot = Next(sizeof(game::ViewRecord));
  std::size_t mark = Mark();
  game::DrawInsetView(state_, 0, 0, slot, 1.0f);
  // Begin binds and clears first; End's resolve is the last target command.
  const std::string sequence = Sequence(mark);
  EXPECT_EQ(sequence.substr(0, 3), "BVC");
  ASSERT_FALSE(sequence.empty());
  EXPECT_EQ(sequence.back(), 'R');
  const auto resolves = RecordedSince<rg::ResolveTarget>(mark);
  ASSERT_EQ(resolves.size(), 1u);
  EXPECT_EQ(resolves[0].texture, uint32_t(rex::GuestRef<game::ManagedTarget>(target)->Texture));
  EXPECT_EQ(ReadBE<uint32_t>(game::ViewSceneTexture), 0u);
  // The slot's frustum is the inset camera's, and the inset far value is
  // back after the second far value's pass.
  const uint32_t c = game::GetInsetCamera(state_, 0);
  auto cam = rex::GuestRef<DrawState>(c);
  EXPECT_EQ(float(cam->P3), ReadBE<float>(game::kViewFar));
  const uint32_t expected = Next(sizeof(game::ViewFrustum));
  game::BuildViewFrustum(expected, cam->P0, cam->P1, cam->P2, cam->P3);
  const uint32_t frustum = slot + uint32_t(offsetof(game::ViewRecord, frustumPlanes));
  EXPECT_EQ(std::memcmp(rex::GuestToHost(frustum), rex::GuestToHost(expected), 96), 0);
  EXPECT_EQ(ReadBE<uint32_t>(slot + uint32_t(offsetof(game::ViewRecord, viewMatrix))),
            c + uint32_t(offsetof(DrawState, view)));
  // The scene background was drawn with the inset's background value.
  EXPECT_EQ(ReadBE<float>(game::kSceneBackgroundValues), ReadBE<float>(game::kInsetBackgroundValue));

  // A slot without an inset target draws nothing.
  mark = Mark();
  game::DrawInsetView(state_, 0, 1, slot, 1.0f);
  EXPECT_EQ(Mark(), mark);
}

}  // namespace
