// The effect draw objects (packets 68 and 69), the view transform hook of
// the glow nodes' sprites and the sprites themselves.
#include <cmath>
#include <cstring>

#include "console/d3d.h"
#include "game/effect_modules/effect_constants.h"
#include "game/effect_modules/module6_glow.h"
#include "game/particle_effects/effect_constants_trails.h"
#include "game/particle_effects/effect_glows.h"
#include "game/particle_effects/effect_resources.h"
#include "game/render_handlers/shading_constants.h"
#include "game/render_queue/render_queue_data.h"
#include "game/render_handlers/draw_objects.h"
#include "game/render_handlers/render_objects.h"
#include "geometry_blocks.h"
#include "mesh_test.h"
#include "rex/memory/guest_heap.h"

namespace {

using vk8test::SampleGeometryBlock;

// Places the sample model twice, once plain and once with Bytes(true), so that each test can build
// one draw object from each byte order.
class EffectDrawObjectTest : public vk8test::MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    Claim(game::kEffectViewMatrixPointer, 12);
    // Creating replaces what the two cells hold and releasing frees it, so both must start at zero
    // or a stale word would be taken for a live object.
    WriteBE<uint32_t>(game::EffectDrawObjectAAddress(), 0);
    WriteBE<uint32_t>(game::EffectDrawObjectBAddress(), 0);
    first_ = Place(SampleGeometryBlock().Bytes());
    second_ = Place(SampleGeometryBlock().Bytes(true));
  }
  void TearDown() override {
    // Runs before the base fixture's teardown because the objects own device buffers; a test that
    // has already released them loses nothing, as a second release does nothing.
    game::ReleaseEffectDrawObjects();
    MeshTest::TearDown();
  }
  uint32_t first_ = 0, second_ = 0;
};

TEST_F(EffectDrawObjectTest, PacketSixtyEightBuildsBothModelsAndSixtyNineFreesThem) {
  // The baseline is counted before anything is built, so the count after the release can be
  // compared with it exactly.
  const std::size_t resources = console::LiveResources().size();
  game::CreateEffectDrawObjects(first_, second_);
  const uint32_t a = game::EffectDrawObjectA(), b = game::EffectDrawObjectB();
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_NE(Word(a), 0u) << "the cell holds the first model's draw object";
  EXPECT_NE(Word(b), 0u);
  // The word is reached through the cell; equal, nonzero values show that both byte orders were
  // read as one model.
  EXPECT_EQ(game::LoadIndirectWord(a), game::LoadIndirectWord(b)) << "the same model in either byte order";
  EXPECT_GT(game::LoadIndirectWord(a), 0u);
  const std::size_t built = console::LiveResources().size();
  EXPECT_GT(built, resources);
  // A second packet 68 replaces them without keeping the first pair.
  game::CreateEffectDrawObjects(first_, second_);
  EXPECT_EQ(console::LiveResources().size(), built);
  game::ReleaseEffectDrawObjects();
  EXPECT_EQ(game::EffectDrawObjectA(), 0u);
  EXPECT_EQ(game::EffectDrawObjectB(), 0u);
  EXPECT_EQ(console::LiveResources().size(), resources) << "both models' buffers released";
  // Measured after the first release, so a change could come only from the second.
  const uint64_t heap = rex::memory::GeneralHeap().BytesInUse();
  game::ReleaseEffectDrawObjects();  // nothing left: nothing done
  EXPECT_EQ(rex::memory::GeneralHeap().BytesInUse(), heap);
}

TEST_F(EffectDrawObjectTest, AMissingModelMakesNoObject) {
  game::CreateEffectDrawObjects(first_, 0);
  EXPECT_NE(game::EffectDrawObjectA(), 0u);
  EXPECT_EQ(game::EffectDrawObjectB(), 0u);
  // A zero model also empties its own cell: A was filled by the call above and must be zero after
  // this one.
  game::CreateEffectDrawObjects(0, second_);
  EXPECT_EQ(game::EffectDrawObjectA(), 0u);
  EXPECT_NE(game::EffectDrawObjectB(), 0u);
}

// The hook stores addresses, not copies: the matrix pointers must lead into the block itself, at
// bytes 256 and 384.
TEST_F(EffectDrawObjectTest, TheViewTransformKeepsTheBlockAndItsTwoMatrices) {
  game::SetEffectViewTransform(kState);
  EXPECT_EQ(ReadBE<uint32_t>(game::kEffectViewTransformBlock), kState);
  EXPECT_EQ(ReadBE<uint32_t>(game::kEffectViewMatrixPointer), kState + 256);
  EXPECT_EQ(ReadBE<uint32_t>(game::kEffectProjectionPointer), kState + 384);
}

// The glow nodes' sprites: the two glow models drawn at the node, faded by
// its facing, with module 6's measure of its pulled-back position.
class EffectSpriteTest : public EffectDrawObjectTest {
 protected:
  // The three records share one claimed range of 0x200 bytes: the request at its start, the
  // resources at +0x100 and the viewport at +0x120.
  static constexpr uint32_t kRequest = 0x40031000;
  static constexpr uint32_t kResources = 0x40031100;
  static constexpr uint32_t kViewport = 0x40031120;
  void SetUp() override {
    EffectDrawObjectTest::SetUp();
    Claim(game::kEffectConstants, game::kEffectConstantsEnd - game::kEffectConstants);
    game::WriteEffectConstantsImageData();
    Claim(game::kTrailGlowConstants, game::kTrailGlowConstantsEnd - game::kTrailGlowConstants);
    game::WriteTrailGlowImageData();
    Claim(game::kEffect6Resources, 4);
    Claim(kRequest, 0x200);
    // The cell must name the buffers before the first sprite is drawn, since the measure draws
    // with them.
    WriteBE<uint32_t>(game::kEffect6Resources, game::CreateEffect6Buffers(kResources));
    auto v = Record<console::GuestViewport>(kViewport);
    v->X = 0;
    v->Y = 0;
    v->Width = 1280;
    v->Height = 720;
    v->MinZ = 0.0f;
    v->MaxZ = 1.0f;
    console::SetViewport(device(), kViewport);
    game::CreateEffectDrawObjects(first_, second_);
    game::SetEffectViewTransform(kState);
    Request(0.9f, 1);
  }
  void TearDown() override {
    // The buffers go before the base teardown, and the cell is then cleared so that it does not
    // name released ones.
    game::ReleaseEffect6Buffers(kResources);
    WriteBE<uint32_t>(game::kEffect6Resources, 0);
    EffectDrawObjectTest::TearDown();
  }
  // A node at the identity placement whose position's unit direction has
  // z = f (so the facing value is f): P = (0, sqrt(1 - f^2), f).
  void Request(float f, uint8_t flag) {
    auto r = Record<game::EffectSpriteRequest>(kRequest);
    // Indices 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix.
    for (uint32_t i = 0; i < 16; ++i) r->matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    r->position[0] = 0.0f;
    // Keeps the position at unit length, so normalising leaves z = f: for f = 0.9, y is about
    // 0.436.
    r->position[1] = std::sqrt(1.0f - f * f);
    r->position[2] = f;
    r->position[3] = 1.0f;
    r->colour[0] = 1.0f;
    r->colour[1] = 0.5f;
    r->colour[2] = 0.25f;
    r->colour[3] = 0.8f;
    r->size = 2.0f;
    r->flag = flag;
  }
  // The fourth float of the shared colour constant; it keeps the last draw's value, so it tells
  // which model was drawn last.
  float ColourAlpha() const { return ReadBE<float>(game::kSharedConstantBlock + 12); }
  // Counts indexed draws only, which are the models' parts; the measure's quads and points are
  // stream draws and stay out.
  std::size_t Draws(std::size_t mark) const { return RecordedSince<rex::graphics::IndexedDraw>(mark).size(); }
};

TEST_F(EffectSpriteTest, BothModelsDrawWithTheFacingFadeAndTheEighthPowerForTheFlare) {
  std::size_t mark = Mark();
  game::DrawEffectSprites(kRequest);
  const std::size_t both = Draws(mark);
  ASSERT_GT(both, 0u);
  const float f = 0.9f;
  // 0.9^8 is about 0.430, so the alpha is about 0.344.
  EXPECT_NEAR(ColourAlpha(), 0.8f * std::pow(f, 8.0f), 1e-5f) << "the flare model is drawn last";
  EXPECT_EQ(console::GetRenderState(device(), 10), 0u) << "the depth test stays off";
  // A measure makes two copies, so two in all means that both models share one measure.
  EXPECT_EQ(RecordedSince<rex::graphics::ResolveTarget>(mark).size(), 2u) << "one measure";
  // The world matrix scales by the size and moves to the node.
  EXPECT_EQ(float(State()->model[0]), 2.0f);
  EXPECT_EQ(float(State()->model[10]), 2.0f);
  // Elements 13 and 14 are the y and z of the translation row, here about 0.436 and 0.9.
  EXPECT_FLOAT_EQ(float(State()->model[13]), std::sqrt(1.0f - f * f));
  EXPECT_FLOAT_EQ(float(State()->model[14]), f);
  // Another flag: the halo model alone, alpha x f.
  Request(0.9f, 2);
  // A fresh mark keeps the first call's draws out of the halo's count.
  mark = Mark();
  game::DrawEffectSprites(kRequest);
  EXPECT_EQ(2 * Draws(mark), both) << "both models are the same sample model";
  // 0.8 x 0.9 = 0.72: the halo fades with f itself, not with its eighth power.
  EXPECT_NEAR(ColourAlpha(), 0.8f * f, 1e-5f);
  // After the view's glow nodes the depth test is on and the colour U.
  game::EmitModule5Effect();
  EXPECT_EQ(console::GetRenderState(device(), 10), 1u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadBE<float>(game::kSharedConstantBlock + 4 * i), 1.0f);
}

TEST_F(EffectSpriteTest, ANodeFacingAwayOrWithoutItsModelsDrawsNothing) {
  // With f equal to Z the node must not draw, so the comparison is strict; the unchanged mark
  // shows that no measure was recorded either.
  WriteBE<float>(game::kEffectDrawZ, 0.5f);
  Request(0.5f, 1);  // f = Z
  std::size_t mark = Mark();
  game::DrawEffectSprites(kRequest);
  EXPECT_EQ(Mark(), mark);
  // Z and f return to values that draw, leaving the absent models as the one reason for drawing
  // nothing.
  WriteBE<float>(game::kEffectDrawZ, 0.0f);
  Request(0.9f, 1);
  game::ReleaseEffectDrawObjects();
  mark = Mark();
  game::DrawEffectSprites(kRequest);
  EXPECT_EQ(Mark(), mark) << "no glow models";
}

TEST_F(EffectSpriteTest, TheFlareIsLeftOutWhenTheEighthPowerIsNotAboveZ) {
  // 0.9^8 = 0.43; the pulled-back point's depth 0.45 stays above Z.
  WriteBE<float>(game::kEffectDrawZ, 0.44f);
  const std::size_t mark = Mark();
  game::DrawEffectSprites(kRequest);
  // An alpha of 0.72 shows that the halo was the last model drawn, although flag 1 asks for both.
  EXPECT_NEAR(ColourAlpha(), 0.8f * 0.9f, 1e-5f);
  Request(0.9f, 2);
  const std::size_t halo = Mark();
  game::DrawEffectSprites(kRequest);
  // The first mark covers both calls, so the difference is the first call's draws alone; had the
  // flare been drawn, it would be twice the halo's count.
  EXPECT_EQ(Draws(mark) - Draws(halo), Draws(halo));
}

}  // namespace
