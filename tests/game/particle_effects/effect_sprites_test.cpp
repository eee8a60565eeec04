// The effect draw objects (packets 68 and 69) and the view transform hook of
// the glow nodes' sprites.
#include <cstring>

#include "game/particle_effects/effect_resources.h"
#include "game/render_handlers/draw_objects.h"
#include "game/render_handlers/render_objects.h"
#include "geometry_blocks.h"
#include "mesh_test.h"
#include "rex/memory/guest_heap.h"

namespace {

using vk8test::SampleGeometryBlock;

class EffectDrawObjectTest : public vk8test::MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    Claim(game::kEffectViewMatrixPointer, 12);
    WriteBE<uint32_t>(game::EffectDrawObjectAAddress(), 0);
    WriteBE<uint32_t>(game::EffectDrawObjectBAddress(), 0);
    first_ = Place(SampleGeometryBlock().Bytes());
    second_ = Place(SampleGeometryBlock().Bytes(true));
  }
  void TearDown() override {
    game::ReleaseEffectDrawObjects();
    MeshTest::TearDown();
  }
  uint32_t first_ = 0, second_ = 0;
};

TEST_F(EffectDrawObjectTest, PacketSixtyEightBuildsBothModelsAndSixtyNineFreesThem) {
  const std::size_t resources = console::LiveResources().size();
  game::CreateEffectDrawObjects(first_, second_);
  const uint32_t a = game::EffectDrawObjectA(), b = game::EffectDrawObjectB();
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_NE(Word(a), 0u) << "the cell holds the first model's draw object";
  EXPECT_NE(Word(b), 0u);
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
  const uint64_t heap = rex::memory::GeneralHeap().BytesInUse();
  game::ReleaseEffectDrawObjects();  // nothing left: nothing done
  EXPECT_EQ(rex::memory::GeneralHeap().BytesInUse(), heap);
}

TEST_F(EffectDrawObjectTest, AMissingModelMakesNoObject) {
  game::CreateEffectDrawObjects(first_, 0);
  EXPECT_NE(game::EffectDrawObjectA(), 0u);
  EXPECT_EQ(game::EffectDrawObjectB(), 0u);
  game::CreateEffectDrawObjects(0, second_);
  EXPECT_EQ(game::EffectDrawObjectA(), 0u);
  EXPECT_NE(game::EffectDrawObjectB(), 0u);
}

TEST_F(EffectDrawObjectTest, TheViewTransformKeepsTheBlockAndItsTwoMatrices) {
  game::SetEffectViewTransform(kState);
  EXPECT_EQ(ReadBE<uint32_t>(game::kEffectViewTransformBlock), kState);
  EXPECT_EQ(ReadBE<uint32_t>(game::kEffectViewMatrixPointer), kState + 256);
  EXPECT_EQ(ReadBE<uint32_t>(game::kEffectProjectionPointer), kState + 384);
}

}  // namespace
