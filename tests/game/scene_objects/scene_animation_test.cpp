// What the animated scene types share: the animation table lookup of the
// resource context (GetOffsetTableEntry through FindSceneAnimation), the
// cursor binding with its refusals, the pose sampler and the angle wrap.
#include <cmath>

#include "game/scene/scene_nodes.h"
#include "game/scene_objects/scene_animation.h"
#include "scene_objects_test.h"

namespace {

using vk8test::SceneClipFrame;

class SceneAnimationTest : public vk8test::SceneObjectsTest {
 protected:
  // The environment's first word is the address of a resource context, and the table is the aux
  // member inside it. The result is the table's address, not the block's, which the table's own
  // first word gives.
  uint32_t Table(uint32_t environment) const {
    return ReadBE<uint32_t>(environment) + uint32_t(offsetof(game::ResourceContext, aux));
  }
};

// Each frame carries its index in its values, 10 per frame in x and 1000 per frame in the third
// angle, so a sampled 20 or 2000 can only come from frame 2.
std::vector<SceneClipFrame> Frames(int n) {
  std::vector<SceneClipFrame> out(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    out[std::size_t(k)].translation[0] = 10.0f * float(k);
    out[std::size_t(k)].angles[2] = uint16_t(1000 * k);
  }
  return out;
}

TEST_F(SceneAnimationTest, TheTableGivesItsItemsAndNothingPastThem) {
  const uint32_t environment = AnimationEnvironment({vk8test::SceneClipBytes(Frames(3)), vk8test::SceneClipBytes(Frames(5))});
  const uint32_t table = Table(environment);
  const uint32_t block = ReadBE<uint32_t>(table);
  // Entry n: the block plus the first word of the n-th 8-byte item.
  EXPECT_EQ(game::GetOffsetTableEntry(table, 0), block + ReadBE<uint32_t>(block + 16));
  // Items start 16 bytes into the block and are 8 apart, so entry 1 has its offset at 16 + 8 * 1 =
  // 24.
  EXPECT_EQ(game::GetOffsetTableEntry(table, 1), block + ReadBE<uint32_t>(block + 24));
  EXPECT_NE(game::GetOffsetTableEntry(table, 0), game::GetOffsetTableEntry(table, 1));
  // Two clips were put in, so 2 is the first index past the end; 0 stands for no entry.
  EXPECT_EQ(game::GetOffsetTableEntry(table, 2), 0u);
  EXPECT_EQ(game::FindSceneAnimation(environment, 1, 0), game::GetOffsetTableEntry(table, 1));
  EXPECT_EQ(game::FindSceneAnimation(environment, 2, 0), 0u);
  EXPECT_EQ(game::FindSceneAnimation(environment, -1, 0), 0u);
  EXPECT_EQ(game::FindSceneAnimation(0, 0, 0), 0u) << "no environment";
  const uint32_t empty = Next(64);
  EXPECT_EQ(game::GetOffsetTableEntry(empty, 0), 0u) << "a cursor without a block";
}

TEST_F(SceneAnimationTest, BindingConvertsAClipOnceAndRefusesShortOnes) {
  const uint32_t environment = AnimationEnvironment({vk8test::SceneClipBytes(Frames(4)), vk8test::SceneClipBytes(Frames(1))});
  const uint32_t clip = game::FindSceneAnimation(environment, 0, 0);
  const uint32_t a = Next(sizeof(game::AnimationCursor)), b = Next(sizeof(game::AnimationCursor));
  // A nonzero time is planted so that the 0 expected below must come from the binding.
  rex::GuestRef<game::AnimationCursor>(a)->time = 5.0f;
  ASSERT_EQ(game::FixupDataBlockA(a, clip), 1u);
  EXPECT_EQ(uint32_t(rex::GuestRef<game::AnimationCursor>(a)->header), clip);
  EXPECT_EQ(float(rex::GuestRef<game::AnimationCursor>(a)->time), 0.0f) << "the cursor is cleared first";
  EXPECT_EQ(ReadBE<uint16_t>(clip + 8), 0xFFFFu);
  EXPECT_EQ(game::AnimationFrameCount(a), 4u);
  // A second cursor on the converted clip reads the same frames.
  ASSERT_EQ(game::FixupDataBlockA(b, clip), 1u);
  EXPECT_EQ(game::AnimationFrameCount(b), 4u);
  const uint32_t pose = Next(sizeof(game::AnimKey));
  // Set after the binding, which clears the time. At exactly 2.0 the pose is frame 2 itself, x =
  // 10 * 2.
  rex::GuestRef<game::AnimationCursor>(b)->time = 2.0f;
  game::SampleAnimationPose(pose, b, 0, 0);
  EXPECT_FLOAT_EQ(float(rex::GuestRef<game::AnimKey>(pose)->translation[0]), 20.0f);
  EXPECT_FLOAT_EQ(float(rex::GuestRef<game::AnimKey>(pose)->scale[1]), 1.0f);
  game::SampleAnimationPose(pose, b, 0, 1);
  EXPECT_EQ(uint16_t(rex::GuestRef<game::AnimKey>(pose)->angle[2]), 2000u);
  // One frame, no clip, a clip the animation code refuses: nothing bound.
  const uint32_t broken = Next(64);
  // On the first pass the cursor is still bound to the good clip, so a zero header shows that a
  // refusal also drops an earlier binding. The time is planted again for each block, as each
  // refusal must clear it.
  for (uint32_t block : {game::FindSceneAnimation(environment, 1, 0), 0u, broken}) {
    rex::GuestRef<game::AnimationCursor>(a)->time = 5.0f;
    EXPECT_EQ(game::FixupDataBlockA(a, block), 0u) << block;
    EXPECT_EQ(uint32_t(rex::GuestRef<game::AnimationCursor>(a)->header), 0u);
    EXPECT_EQ(float(rex::GuestRef<game::AnimationCursor>(a)->time), 0.0f);
    EXPECT_EQ(game::AnimationFrameCount(a), 0u);
  }
}

TEST_F(SceneAnimationTest, AnglesWrapIntoOneTurnAroundZero) {
  const float turn = ReadBE<float>(game::kAnglePeriod);
  struct Case {
    float in, out;
  };
  // Results stay within half a turn of zero: 3.0 is below 3.1416 and is kept, while 3.3 is above
  // it and becomes 3.3 - 6.2832 = -2.9832. The case of three turns needs more than one turn taken
  // off.
  for (const Case& c : {Case{0.5f, 0.5f}, Case{turn + 0.5f, 0.5f}, Case{-turn - 0.5f, -0.5f}, Case{3 * turn + 1.0f, 1.0f},
                        Case{3.0f, 3.0f}, Case{3.3f, 3.3f - turn}}) {
    EXPECT_NEAR(game::WrapSceneAngle(c.in), c.out, 1e-5f) << c.in;
  }
}

}  // namespace
