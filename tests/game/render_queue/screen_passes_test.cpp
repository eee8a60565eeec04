// The screen-pass manager and its passes on the graphics manager's start-up:
// what each pass leaves in its records and what it records on the device.
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <variant>
#include <vector>

#include "game/graphics_device/pass_entry_points.h"
#include "game/graphics_device/target_set.h"
#include "game/render_handlers/draw_list_nodes.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/mesh_data.h"
#include "game/render_handlers/shading_constants.h"
#include "game/render_queue/pass_groups.h"
#include "game/render_queue/pass_manager.h"
#include "game/render_queue/screen_fades.h"
#include "game/render_queue/screen_pass_data.h"
#include "graphics_test.h"

namespace {

namespace rg = rex::graphics;

// Base of the guest memory the tests use for call arguments and output. SetUp claims 0x1000 bytes
// here, so each offset has to stay below that. The tests put a rectangle at 0x100, a surface
// description at 0x200 and a layer set at 0x400, which keeps them clear of the floats written at
// the base itself.
constexpr uint32_t kArea = 0x40010000;

// Runs the screen passes on a started graphics manager and checks them through two channels: the
// fields they leave in guest memory and the commands they record. A test takes a mark, calls a
// pass, then reads only what was recorded since that mark, so work done by start-up or by a pass's
// own set-up call stays out of the counts. Tests that depend on a shading constant overwrite it
// through constants() first, which makes the expected numbers independent of the start-up values.
class ScreenPassTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
    // The manager has to exist before any test body runs. A fatal assertion in SetUp makes the
    // framework skip the body, so no test goes on to use a zero address.
    manager_ = globals()->PassManagerOwner;
    ASSERT_NE(manager_, 0u);
    Claim(kArea, 0x1000);
  }
  rex::GuestRef<game::PassManager> manager() const { return rex::GuestRef<game::PassManager>(manager_); }
  rex::GuestRef<game::ScreenPassConstants> constants() const { return game::PassConstants(); }
  static uint32_t TextureOf(uint32_t target) { return Target(target)->texture; }
  // The textures resolved into since a mark.
  std::vector<uint32_t> ResolvedSince(std::size_t mark) const {
    // Keeps recording order and repeats: one entry for each resolve, not one for each texture.
    // Callers rely on both, since some compare the count and one picks a resolve by its position.
    std::vector<uint32_t> textures;
    for (const auto& r : RecordedSince<rg::ResolveTarget>(mark)) textures.push_back(r.texture);
    return textures;
  }
  uint32_t manager_ = 0;
};

TEST_F(ScreenPassTest, StartUpMakesEveryMemberAndShutDownReleasesThem) {
  EXPECT_EQ(rex::Load<uint32_t>(game::kPassManagerInstance), manager_);
  EXPECT_NE(rex::Load<uint32_t>(game::kOverlayMeshInstance), 0u);
  EXPECT_NE(manager()->colourFade, 0u);
  EXPECT_NE(manager()->blurFade, 0u);
  for (uint32_t i = 0; i < game::kExposurePassCount; ++i) EXPECT_NE(manager()->exposurePasses[i], 0u);
  for (uint32_t g = 0; g < game::kPassGroupCount; ++g) EXPECT_NE(manager()->passGroups[g], 0u);
  // The first word of group 4's record is the address of its disc mesh, so the mesh is reached by
  // a second load and not from the record directly.
  const uint32_t disc = rex::Load<uint32_t>(manager()->passGroups[4]);
  // The quad count fixes the size of the disc draw: four indices for each quad give 4 * 256 =
  // 1024. There is one vertex more than there are quads.
  EXPECT_EQ(rex::GuestRef<game::RadialMesh>(disc)->quadCount, 256u);
  EXPECT_EQ(rex::GuestRef<game::RadialMesh>(disc)->vertexCount, 257u);
  game::ShutdownGraphicsManager();
  EXPECT_EQ(rex::Load<uint32_t>(game::kOverlayMeshInstance), 0u);
}

TEST_F(ScreenPassTest, DestroyWithEmptyGroupsReleasesTheRestAndKeepsThemZero) {
  // The reference is taken before the destroy call and read after it, which works because
  // DestroyPassManager leaves the manager's own block in place.
  auto m = manager();
  for (uint32_t g = 0; g < game::kPassGroupCount; ++g) {
    const uint32_t record = m->passGroups[g];
    // Each kind of group has its own release function: group 4 is the disc, group 2 the view
    // composite, and 0, 1 and 3 are pass quads.
    if (g == 4) {
      game::ReleaseTintedDiscMesh(record);
    } else if (g == 2) {
      game::ReleaseViewCompositePass(record);
    } else {
      game::ReleasePassQuad(record);
    }
    // A zero word marks the group as empty. Left in place, the address would name a record that
    // has already been released when DestroyPassManager walks the groups.
    m->passGroups[g] = 0;
  }
  game::DestroyPassManager(manager_);
  for (uint32_t g = 0; g < game::kPassGroupCount; ++g) EXPECT_EQ(m->passGroups[g], 0u);
  EXPECT_EQ(rex::Load<uint32_t>(game::kOverlayMeshInstance), 0u);
  // The exposure and fade words stay; the graphics manager frees the block.
  EXPECT_NE(m->exposurePasses[0], 0u);
  // DestroyPassManager leaves these addresses in their words, so they are cleared by hand here and
  // no stale address remains in the block when the test ends.
  m->colourFade = 0;
  m->blurFade = 0;
  for (auto& pass : m->exposurePasses) pass = 0;
}

TEST_F(ScreenPassTest, ExposureEntryIgnoresIndicesPastThree) {
  const std::size_t mark = Mark();
  // Four is the first index past the end. The second value is 0xFFFFFFFF, which a signed
  // comparison would read as -1 and let through a "less than four" check.
  for (uint32_t index : {4u, uint32_t(-1)}) game::RunPassMain(manager_, index, kArea);
  // An unmoved mark means that nothing at all was recorded, not merely that there was no draw.
  EXPECT_EQ(Mark(), mark);
}

TEST_F(ScreenPassTest, QuadTexCoordsCoverTheTextureOrTheRectangle) {
  constants()->PixelToTexelX = 0.5f;
  constants()->PixelToTexelY = 0.25f;
  // The four output addresses lie 20 bytes apart, the spacing of a vertex with five floats.
  const uint32_t v = kArea, rect = kArea + 0x100;
  struct Case {
    bool with_rect;
    std::array<int32_t, 4> r;
    std::array<float, 4> st;  // s0, t0, s1, t1
  };
  // The rectangle is x, y, width, height. The last case shows it: the left edge is 2 * 0.5 = 1 and
  // the top is 4 * 0.25 = 1, then the width adds 2 * 0.5 and the height 4 * 0.25, giving 2 and 2.
  // If the last two numbers were right and bottom, the quad would be empty.
  const Case cases[] = {{false, {}, {0, 0, 1, 1}}, {true, {0, 0, 8, 16}, {0, 0, 4, 4}}, {true, {2, 4, 2, 4}, {1, 1, 2, 2}}};
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < 4; ++i) WriteBE<int32_t>(rect + 4 * i, c.r[i]);
    // A zero rectangle address selects the whole texture, 0 to 1 on both axes.
    game::BuildQuadTexCoords(v, v + 20, v + 40, v + 60, c.with_rect ? rect : 0);
    // The corners run left-top, right-top, right-bottom, left-bottom. The position test below
    // expects the same order, so positions and coordinates pair up vertex by vertex.
    EXPECT_EQ(GetFloats<2>(v), (std::array<float, 2>{c.st[0], c.st[1]}));
    EXPECT_EQ(GetFloats<2>(v + 20), (std::array<float, 2>{c.st[2], c.st[1]}));
    EXPECT_EQ(GetFloats<2>(v + 40), (std::array<float, 2>{c.st[2], c.st[3]}));
    EXPECT_EQ(GetFloats<2>(v + 60), (std::array<float, 2>{c.st[0], c.st[3]}));
  }
}

TEST_F(ScreenPassTest, QuadPositionsOnAOnePixelViewportShiftByN) {
  // With 0.25 on a one by one viewport the whole quad moves left and up: x runs from -1 - 0.25 =
  // -1.25 to 1 - 0.25 = 0.75, and y from 1 + 0.25 = 1.25 down to -1 + 0.25 = -0.75. Its size stays
  // 2 by 2.
  constants()->HalfPixel = 0.25f;
  game::ApplyGameViewport(0, 0, 1, 1);
  const uint32_t v = kArea;
  game::BuildQuadPositions(v, v + 20, v + 40, v + 60);
  EXPECT_EQ(GetFloats<3>(v), (std::array<float, 3>{-1.25f, 1.25f, 0.0f}));
  EXPECT_EQ(GetFloats<3>(v + 20), (std::array<float, 3>{0.75f, 1.25f, 0.0f}));
  EXPECT_EQ(GetFloats<3>(v + 40), (std::array<float, 3>{0.75f, -0.75f, 0.0f}));
  EXPECT_EQ(GetFloats<3>(v + 60), (std::array<float, 3>{-1.25f, -0.75f, 0.0f}));
}

TEST_F(ScreenPassTest, ExposureFirstCallSeedsEveryOneTexelTargetAndTheSeventhWraps) {
  const uint32_t record = manager()->exposurePasses[1];
  auto pass = rex::GuestRef<game::ExposurePass>(record);
  PutFloats(kArea, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
  std::size_t mark = Mark();
  game::RunPassMain(manager_, 1, kArea);
  const std::vector<uint32_t> resolved = ResolvedSince(mark);
  // The first call has to fill both adaptation targets and all six history targets, so that later
  // calls never read one that was not written. Only presence is checked here, not the order of the
  // resolves.
  for (uint32_t target : {uint32_t(pass->adaptation[0]), uint32_t(pass->adaptation[1]), uint32_t(pass->history[0]),
                          uint32_t(pass->history[1]), uint32_t(pass->history[2]), uint32_t(pass->history[3]),
                          uint32_t(pass->history[4]), uint32_t(pass->history[5])}) {
    EXPECT_NE(std::find(resolved.begin(), resolved.end(), TextureOf(target)), resolved.end());
  }
  EXPECT_EQ(pass->firstUse, 0);
  // The first call uses slot 0 and then steps the ring to 1.
  EXPECT_EQ(pass->ringIndex, 1);
  EXPECT_EQ(pass->pairIndex, 1);
  // The fifth float of the argument block ends up in this field.
  EXPECT_EQ(pass->q4, 0.5f);
  // Calls two to six take the ring through slots 1 to 5. The step after slot 5 wraps back to 0, so
  // the seventh call writes history 0 again.
  for (int call = 2; call <= 6; ++call) game::RunPassMain(manager_, 1, kArea);
  EXPECT_EQ(pass->ringIndex, 0);
  mark = Mark();
  game::RunPassMain(manager_, 1, kArea);
  const std::vector<uint32_t> seventh = ResolvedSince(mark);
  // The scene, 80 x 45, 10 x 6, history 0, adaptation p.
  ASSERT_EQ(seventh.size(), 5u);
  EXPECT_EQ(seventh[3], TextureOf(pass->history[0]));
  EXPECT_EQ(pass->ringIndex, 1);
}

TEST_F(ScreenPassTest, ExposureSamplesOnlyTheViewWindowButCompositesTheWholeTexture) {
  game::ApplyGameViewport(0, 0, 640, 360);
  // Remembers the surface bound on entry. The pass binds targets of its own and has to put this
  // one back, which the last check confirms.
  const uint32_t entry = BoundSurface(0);
  auto desc = Record<console::SurfaceDescription>(kArea + 0x200);
  ASSERT_EQ(console::GetSurfaceDesc(entry, kArea + 0x200), 0);
  // The view covers only part of the surface, so the far texture coordinate is the view's size
  // divided by the surface's size on each axis.
  const float s1 = 640.0f / float(uint32_t(desc->Width)), t1 = 360.0f / float(uint32_t(desc->Height));
  PutFloats(kArea, {0, 0, 0, 0, 0});
  const std::size_t mark = Mark();
  game::RunPassMain(manager_, 0, kArea);
  const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
  // At least two draws are needed for the first, which samples the scene, and the last, which
  // composites, to be different ones.
  ASSERT_GE(draws.size(), 2u);
  // Vertices are 20 bytes, so 40 is the third vertex. Its position takes 12 bytes, which puts u at
  // 12 and v at 16.
  EXPECT_EQ(DrawnFloat(draws.front(), 40 + 12), s1);  // right-bottom u
  EXPECT_EQ(DrawnFloat(draws.front(), 40 + 16), t1);
  EXPECT_EQ(DrawnFloat(draws.back(), 40 + 12), 1.0f);
  EXPECT_EQ(DrawnFloat(draws.back(), 40 + 16), 1.0f);
  EXPECT_EQ(BoundSurface(0), entry);
}

TEST_F(ScreenPassTest, FadesStepStopAndPackTheirColour) {
  auto blur = rex::GuestRef<game::BlurFade>(manager()->blurFade);
  auto plain = rex::GuestRef<game::ColourFade>(manager()->colourFade);
  // A blurred fade of three frames is drawn on two.
  blur->active = 1;
  blur->framesLeft = 3;
  blur->blurWidth = 1.0f;
  int drawn = 0;
  // The update runs before the draw in each frame, so the count has already dropped once by the
  // first draw: 3 becomes 2, then 1, then 0, and the third frame draws nothing. The fourth frame
  // checks that the fade stays off.
  for (int frame = 0; frame < 4; ++frame) {
    const std::size_t mark = Mark();
    game::UpdateScreenFades(manager_);
    game::DrawScreenFades(manager_);
    // Counts frames that drew something, however many draws one blurred frame takes.
    drawn += RecordedSince<rg::ImmediateDraw>(mark).empty() ? 0 : 1;
  }
  EXPECT_EQ(drawn, 2);
  // A positive step ends at Kc; a zero step keeps the fade on.
  constants()->FadeColourScale = 100.0f;
  plain->active = 1;
  // The first update gives 90 + 6 = 96, still below the limit of 100. The second would give 102,
  // so the fade ends and its alpha is held at exactly 100.
  plain->alpha = 90.0f;
  plain->alphaStep = 6.0f;
  game::UpdateScreenFades(manager_);
  EXPECT_EQ(plain->active, 1);
  game::UpdateScreenFades(manager_);
  EXPECT_EQ(plain->active, 0);
  EXPECT_EQ(plain->alpha, 100.0f);
  plain->active = 1;
  // Alpha already sits at the limit here, so this shows that reaching it does not end a fade whose
  // step is zero.
  plain->alphaStep = 0.0f;
  game::UpdateScreenFades(manager_);
  EXPECT_EQ(plain->active, 1);
  // Packing truncates each channel and keeps its low byte.
  plain->alpha = 255.9f;
  // Red 256 is 0x100, whose low byte is 0. Green -1 has the low byte 0xFF, alpha 255.9 truncates
  // to 0xFF and blue 7.5 to 7. In the order alpha, red, green, blue that makes 0xFF00FF07. No
  // channel is clamped.
  plain->red = 256.0f;
  plain->green = -1.0f;
  plain->blue = 7.5f;
  const std::size_t mark = Mark();
  game::DrawColourFade(manager()->colourFade);
  const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].stride, 16u);
  // The colour follows three position floats in a 16-byte vertex, and all four corners carry the
  // same word.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(DrawnWord(draws[0], 16 * i + 12), 0xFF00FF07u);
}

TEST_F(ScreenPassTest, TheSecondBlurKeepsTheFirstWeights) {
  game::BlurScreen(1.0f);
  const auto weights = GetFloats<8>(game::kBlurPassBlock + offsetof(game::BlurPassBlock, weights));
  // A different width must leave the stored weights as the first call made them: they are computed
  // once and then reused.
  game::BlurScreen(4.0f);
  EXPECT_EQ((GetFloats<8>(game::kBlurPassBlock + offsetof(game::BlurPassBlock, weights))), weights);
  float sum = 0;
  // The weights are normalised against the tap spacing, so it is their sum times the spacing that
  // comes to one, not the bare sum.
  for (float w : weights) sum += w * constants()->SecondTapSpacing;
  EXPECT_NEAR(sum, 1.0f, 1e-5f);
  EXPECT_GT(weights[0], weights[7]);
}

TEST_F(ScreenPassTest, TileRule) {
  constants()->TileHalf = 0.5f;
  struct Case {
    int32_t n;
    uint32_t i;
    game::ViewTile tile;
  };
  // One view fills the target and two are stacked at full width. From three views on, each tile is
  // a quarter, with the view's low bit choosing the column and the next bit the row: view 3 of 4
  // is offset on both axes, view 2 of 3 only downwards.
  const Case cases[] = {{1, 0, {1, 1, 0, 0}},       {2, 1, {1, 0.5f, 0, 0.5f}}, {4, 3, {0.5f, 0.5f, 0.5f, 0.5f}},
                        {3, 2, {0.5f, 0.5f, 0, 0.5f}}, {4, 1, {0.5f, 0.5f, 0.5f, 0}}, {0, 0, {0.5f, 0.5f, 0, 0.5f}},
                        {5, 0, {0.5f, 0.5f, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " views, view " << c.i);
    const game::ViewTile t = game::ViewTileOf(c.n, c.i);
    EXPECT_EQ((std::array<float, 4>{t.scaleX, t.scaleY, t.offsetX, t.offsetY}),
              (std::array<float, 4>{c.tile.scaleX, c.tile.scaleY, c.tile.offsetX, c.tile.offsetY}));
  }
}

TEST_F(ScreenPassTest, AlphaCallbacksClampAroundZeroAndUnit) {
  constants()->OverlayAlphaScale = 300.0f;  // 300 keeps its low byte 0x2C
  constants()->DiscAlphaScale = 200.0f;
  // The values below zero and above one must give the same words as zero and one, which shows the
  // clamp comes before the scale.
  const float values[] = {-1.0f, 0.0f, 1.0f, 2.0f};
  const uint32_t overlay[] = {0x00FFFFFF, 0x00FFFFFF, 0x2CFFFFFF, 0x2CFFFFFF};
  // The disc puts 200 = 0xC8 in the top byte and leaves the colour bits zero, while the overlay
  // keeps them all set to white.
  const uint32_t disc[] = {0, 0, 0xC8000000, 0xC8000000};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(game::OverlayVertexColour(values[k]), overlay[k]) << values[k];
    EXPECT_EQ(game::TintedDiscAlpha(values[k]), disc[k]) << values[k];
  }
}

TEST_F(ScreenPassTest, GlowUsesTheTargetOfItsViewCountAndTheViewTile) {
  const uint32_t w = extent()->width, h = extent()->height;
  struct Case {
    int32_t n;
    uint32_t view;
    uint32_t target;
    rg::ViewportSet composite;
  };
  // The view count picks the reduced target, and the view index picks where the result lands on
  // screen. With two views, view 1 is the lower half; with three, view 1 is the top right quarter.
  const Case cases[] = {{1, 0, globals()->ReducedTargetA, {0, 0, w, h, 0, 0}},
                        {2, 1, globals()->ReducedTargetB, {0, h / 2, w, h / 2, 0, 0}},
                        {3, 1, *game::ReducedTargetC(), {w / 2, 0, w / 2, h / 2, 0, 0}}};
  PutFloats(kArea, {0.5f, 0.25f, 1.0f});
  const uint32_t glow = manager()->passGroups[1];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    game::BeginGlowPass(glow, c.n);
    // The mark comes after the begin call, so the counts below cover the draw call alone.
    const std::size_t mark = Mark();
    game::DrawGlowPass(glow, c.view, kArea);
    const auto resolved = ResolvedSince(mark);
    ASSERT_EQ(resolved.size(), 3u);
    for (uint32_t texture : resolved) EXPECT_EQ(texture, TextureOf(c.target));
    EXPECT_EQ(RecordedSince<rg::StreamDraw>(mark).size(), 4u);
    const auto viewports = RecordedSince<rg::ViewportSet>(mark);
    // The pass sets several viewports as it moves between targets. The last one is the view's own
    // tile, used for the composite.
    ASSERT_FALSE(viewports.empty());
    EXPECT_EQ(viewports.back().x, c.composite.x);
    EXPECT_EQ(viewports.back().y, c.composite.y);
    EXPECT_EQ(viewports.back().width, c.composite.width);
    EXPECT_EQ(viewports.back().height, c.composite.height);
    game::EndGlowPass(glow);
  }
  // A view count past the glow targets draws nothing.
  game::BeginGlowPass(glow, 5);
  const std::size_t mark = Mark();
  game::DrawGlowPass(glow, 0, kArea);
  EXPECT_TRUE(RecordedSince<rg::StreamDraw>(mark).empty());
  game::EndGlowPass(glow);
}

TEST_F(ScreenPassTest, CompositePlacesFourViewsInQuadrants) {
  const uint32_t w = extent()->width, h = extent()->height;
  const uint32_t composite = manager()->passGroups[2];
  // One set-up and one end call bracket the draws of all the views.
  game::SetUpViewCompositePass(composite, 4);
  // View 0 is top left, 1 top right, 2 bottom left and 3 bottom right.
  const std::array<std::array<uint32_t, 2>, 4> origins = {{{0, 0}, {w / 2, 0}, {0, h / 2}, {w / 2, h / 2}}};
  PutFloats(kArea, {1, 2, 3, 4, 5});
  for (uint32_t view = 0; view < 4; ++view) {
    const std::size_t mark = Mark();
    game::DrawViewCompositePass(composite, view, kArea);
    // The view's quadrant (after the whole target's, which binding it sets).
    const auto viewports = RecordedSince<rg::ViewportSet>(mark);
    ASSERT_FALSE(viewports.empty());
    EXPECT_EQ(viewports.back().x, origins[view][0]) << view;
    EXPECT_EQ(viewports.back().y, origins[view][1]) << view;
    EXPECT_EQ(viewports.back().width, w / 2);
    EXPECT_EQ(RecordedSince<rg::StreamDraw>(mark).size(), 1u);
  }
  game::EndViewCompositePass(composite);
}

TEST_F(ScreenPassTest, ConstantFilterPointSamplesBetweenBeginAndEnd) {
  const uint32_t filter = manager()->passGroups[0];
  std::size_t mark = Mark();
  game::BeginConstantFilterPass(filter, 2);
  // The begin call may set other states too, so these two are searched for and not compared as a
  // complete list.
  const auto begun = StatesSince(mark);
  EXPECT_NE(std::find(begun.begin(), begun.end(), std::pair<uint32_t, uint32_t>{SamplerStateKey(0, 4), 0}),
            begun.end());
  EXPECT_NE(std::find(begun.begin(), begun.end(), std::pair<uint32_t, uint32_t>{SamplerStateKey(0, 5), 0}),
            begun.end());
  mark = Mark();
  game::DrawConstantFilterPass(filter, 1, kArea);
  EXPECT_EQ(RecordedSince<rg::StreamDraw>(mark).size(), 1u);
  // The draw touches no state, so several views can be drawn between one begin and one end. It
  // also means that a draw without a begin would use whatever states were left behind.
  EXPECT_TRUE(StatesSince(mark).empty());
  mark = Mark();
  game::EndConstantFilterPass(filter);
  // Compared as a whole list: the end call must restore exactly these states, in this order, and
  // set nothing else.
  EXPECT_EQ(StatesSince(mark), (std::vector<std::pair<uint32_t, uint32_t>>{
                                   {15, 1}, {24, 1}, {10, 1}, {SamplerStateKey(0, 4), 1}, {SamplerStateKey(0, 5), 1}}));
}

TEST_F(ScreenPassTest, TexturedLayersDrawEachLayerInTheViewsOwnTile) {
  const uint32_t w = extent()->width, h = extent()->height;
  const uint32_t layer = manager()->passGroups[3];
  const uint32_t set = kArea + 0x400;
  // No layer: states and viewport, but neither resolve nor draw.
  WriteBE<int32_t>(set, 0);
  game::SetUpTexturedLayerPass(layer, 1);
  std::size_t mark = Mark();
  game::DrawTexturedLayerPass(layer, 0, set);
  EXPECT_TRUE(RecordedSince<rg::StreamDraw>(mark).empty());
  EXPECT_TRUE(ResolvedSince(mark).empty());
  EXPECT_EQ(RecordedSince<rg::ViewportSet>(mark).size(), 1u);
  // Two layers in each of four views; view 3 sits in the right column.
  WriteBE<int32_t>(set, 2);
  // Five arrays of five floats follow the count, 20 bytes each, with one entry per layer in each
  // array.
  for (uint32_t i = 0; i < 25; ++i) WriteBE<float>(set + 4 + 4 * i, 1.0f);
  game::SetUpTexturedLayerPass(layer, 4);
  const std::array<std::array<uint32_t, 2>, 4> origins = {{{0, 0}, {w / 2, 0}, {0, h / 2}, {w / 2, h / 2}}};
  for (uint32_t view = 0; view < 4; ++view) {
    mark = Mark();
    game::DrawTexturedLayerPass(layer, view, set);
    EXPECT_EQ(RecordedSince<rg::StreamDraw>(mark).size(), 2u);
    EXPECT_EQ(ResolvedSince(mark).size(), 2u);
    const auto viewports = RecordedSince<rg::ViewportSet>(mark);
    // The viewport is set once per view and shared by its layers, whereas the resolve and the draw
    // are repeated for each layer.
    ASSERT_EQ(viewports.size(), 1u);
    EXPECT_EQ(viewports[0].x, origins[view][0]) << view;
    EXPECT_EQ(viewports[0].y, origins[view][1]) << view;
  }
}

// Per layer k the pass uploads c31 = (L / (scale x W), U / (scale y H), A[k],
// Z) and c33 = (B[k], D[k], C[k], phase) to both stages before its draw, the
// phase being LoopPhase of Kq / (B[k] E[k] Kr); it draws at most five
// layers, opens with its states in the order given and closes with
// sampler 1's clamp, blending, alpha test and depth writes back on.
TEST_F(ScreenPassTest, TexturedLayersSetTheirConstantsAndStatesInOrderAndStopAtFive) {
  const uint32_t layer = manager()->passGroups[3];
  const uint32_t set = kArea + 0x400;
  // Kq / Kr = 6: layer k's period is 6 / (k + 1) seconds, 360 / (k + 1)
  // ticks of the 60-tick clock, here at 1000.
  constants()->LayerPeriodNumerator = 12.0;
  constants()->LayerPeriodScale = 2.0;
  // The mesh image data has to be claimed before it is written, and written before LoopPhase is
  // used, because the clock's rate comes from it.
  Claim(game::kMeshImageData, game::kMeshImageDataEnd - game::kMeshImageData);
  game::WriteMeshImageData();  // the clock's rate
  rex::GuestRef<game::DrawParamBlock>(game::kDrawParamBlock)->MaterialClock = 1000;
  ASSERT_FLOAT_EQ(game::LoopPhase(6.0f), 280.0f / 360.0f) << "the clock runs 60 ticks a second";
  // Each phase is the clock's remainder over the layer's period. 1000 mod 360 is 280, mod 180 is
  // 100, mod 120 is 40, mod 90 is 10 and mod 72 is 64.
  const float phases[5] = {280.0f / 360.0f, 100.0f / 180.0f, 40.0f / 120.0f, 10.0f / 90.0f, 64.0f / 72.0f};
  // The arrays hold only five entries, so a sixth layer would read its A from the first B, at
  // offset 24. The pass has to stop at five whatever the count says.
  WriteBE<int32_t>(set, 6);  // one past the cap
  for (int32_t k = 0; k < 5; ++k) {
    WriteBE<float>(set + 4 + 4 * k, 0.125f * float(k + 1));        // A
    WriteBE<float>(set + 24 + 4 * k, float(2 * (k + 1)));          // B
    WriteBE<float>(set + 44 + 4 * k, 10.0f + float(k));            // C
    WriteBE<float>(set + 64 + 4 * k, 20.0f + float(k));            // D
    WriteBE<float>(set + 84 + 4 * k, 0.5f);                        // E: B x E = k + 1
  }
  game::SetUpTexturedLayerPass(layer, 1);
  const std::size_t mark = Mark();
  game::DrawTexturedLayerPass(layer, 0, set);
  ASSERT_EQ(RecordedSince<rg::StreamDraw>(mark).size(), 5u);
  EXPECT_EQ(ResolvedSince(mark).size(), 5u);

  // The constants each draw sees, from the uploads before it.
  std::map<uint32_t, std::array<float, 4>> vertex, pixel;
  std::vector<std::array<std::array<float, 4>, 3>> seen;  // c31, vertex c33, pixel c33
  // Starts with one open list, and each draw opens another. Five draws give six lists: states
  // before the first draw, four between draws and one after the last.
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> states(1);
  const auto& commands = Frame().commands();
  for (std::size_t i = mark; i < commands.size(); ++i) {
    if (const auto* u = std::get_if<rg::ConstantUpload>(&commands[i])) {
      const auto bytes = Frame().Data(u->values);
      auto& into = u->stage == rg::ShaderStage::kVertex ? vertex : pixel;
      // An upload may cover several registers in a row, each taking 16 bytes of four floats.
      for (uint32_t r = 0; r < u->count; ++r) std::memcpy(into[u->first_register + r].data(), &bytes[16 * r], 16);
    } else if (std::holds_alternative<rg::StreamDraw>(commands[i])) {
      seen.push_back({vertex[31], vertex[33], pixel[33]});
      states.emplace_back();
    } else if (const auto* s = std::get_if<rg::RenderStateSet>(&commands[i])) {
      states.back().emplace_back(s->state, s->value);
    } else if (const auto* t = std::get_if<rg::SamplerStateSet>(&commands[i])) {
      states.back().emplace_back(SamplerStateKey(t->sampler, t->state), t->value);
    }
  }
  const auto& c = constants();
  const float w = float(uint32_t(extent()->width)), h = float(uint32_t(extent()->height));
  // Register 32 holds the tile scale that c31 is divided by. It is read from the replay, and the
  // checks below it rule out a division by zero.
  const float scale_x = vertex[32][0], scale_y = vertex[32][1];
  ASSERT_GT(scale_x, 0.0f);
  ASSERT_GT(scale_y, 0.0f);
  ASSERT_EQ(seen.size(), 5u);
  for (uint32_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    const std::array<float, 4> c31 = {c->Left / (scale_x * w), c->Unit / (scale_y * h), 0.125f * float(k + 1), c->Zero};
    EXPECT_EQ(seen[k][0], c31);
    // D comes before C in the register, the reverse of their order in the set, so layer 0 has 2,
    // 20, 10 and its phase.
    const std::array<float, 4> c33 = {float(2 * (k + 1)), 20.0f + float(k), 10.0f + float(k), phases[k]};
    for (int stage = 1; stage <= 2; ++stage) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(seen[k][stage][i], c33[i]) << "stage " << stage;
      // Only the phase gets a tolerance, as it comes out of a chain of divisions. The other three
      // are copied through and must match exactly.
      EXPECT_FLOAT_EQ(seen[k][stage][3], c33[3]) << "stage " << stage << ": the phase";
    }
  }
  const auto S = [](uint32_t sampler, uint32_t state) { return SamplerStateKey(sampler, state); };
  using States = std::vector<std::pair<uint32_t, uint32_t>>;
  // The set-up call ran before the mark, so these states come from the draw call itself.
  EXPECT_EQ(states.front(), (States{{12, 0}, {24, 0}, {15, 0}, {S(0, 4), 1}, {S(0, 5), 1}, {S(0, 0), 2}, {S(0, 1), 2},
                                    {S(1, 4), 1}, {S(1, 5), 1}, {S(1, 0), 0}, {S(1, 1), 0}}));
  // Skips the first and last lists. Nothing may change between layers, so all five are drawn under
  // the same states.
  for (std::size_t k = 1; k + 1 < states.size(); ++k) EXPECT_TRUE(states[k].empty()) << "between draws " << k;
  EXPECT_EQ(states.back(), (States{{S(1, 0), 2}, {S(1, 1), 2}, {15, 1}, {24, 1}, {12, 1}}));
}

TEST_F(ScreenPassTest, TintedDiscTakesItsTintFromTheColourWord) {
  constants()->DiscColourScale = 2.0f;
  const std::size_t mark = Mark();
  // Red is 0xFF = 255, and 255 * 2 = 510 shows that the tint is scaled without being clamped to
  // one. The top byte 0x12 leaves no trace in the uploaded constants.
  game::RunPassB(manager_, 0x12FF0000, 3.0f, 3.0f, 0.5f);
  const auto uploads = RecordedSince<rg::ConstantUpload>(mark);
  ASSERT_EQ(uploads.size(), 1u);
  ASSERT_EQ(uploads[0].first_register, 0u);
  const auto bytes = Frame().Data(uploads[0].values);
  // Two registers of four floats are read below. The size is checked first so that the copy cannot
  // run past the upload.
  ASSERT_GE(bytes.size(), 32u);
  std::array<float, 8> c;
  std::memcpy(c.data(), bytes.data(), 32);
  EXPECT_EQ(c, (std::array<float, 8>{3.0f, 0.0f, 0.5f, 1.0f, 510.0f, 0.0f, 0.0f, 0.0f}));
  const auto draws = RecordedSince<rg::IndexedDraw>(mark);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitive, 13u);
  EXPECT_EQ(draws[0].index_count, 4u * 256u);
}

}  // namespace
