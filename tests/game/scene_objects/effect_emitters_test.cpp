// Types 35 and 32: what the instances copy from their records, the posts
// they make (one a frame while some layer holds the record and the set's
// environment is given), entry 18 of the stamped position table written
// from the effect points' emissions, and the instance arrays' reset.
#include <array>
#include <memory>

#include "console/heap.h"
#include "game/scene_objects/effect_emitters.h"
#include "game/scene_objects/scene_id_table.h"
#include "game/scene_objects/stamped_positions.h"
#include "scene_call_recorder.h"
#include "scene_objects_test.h"

namespace {

using vk8test::SceneRecordDraft;

SceneRecordDraft Emitter(bool rotation) {
  SceneRecordDraft r;
  r.type = 35;
  r.position[0] = 1;
  r.position[1] = 2;
  r.position[2] = 3;
  if (rotation) r.Rotation(0.25f, 0.5f, 0.75f);
  r.Field(0xE00000, {70, 11, 12, 13, 14, 15, 16});
  return r;
}

SceneRecordDraft EffectPoint(float x) {
  SceneRecordDraft r;
  r.type = 32;
  r.position[0] = x;
  r.position[1] = 5;
  r.position[2] = 6;
  return r;
}

class EffectEmitterTest : public vk8test::SceneObjectsTest {
 protected:
  void SetUp() override {
    SceneObjectsTest::SetUp();
    recorder_ = std::make_unique<vk8test::SceneCallRecorder>();
    environment_ = Next(8);
    game::ResetStampedPositionTable(game::kStampedPositionTable);
    rex::GuestRef<game::StampedPositionTable>(game::kStampedPositionTable)->stamp = 7;
  }
  void TearDown() override {
    recorder_.reset();
    SceneObjectsTest::TearDown();
  }
  // The instance of the record's type, 4 bytes past a 16-byte boundary.
  uint32_t Instance(const SceneRecordDraft& draft) {
    record_ = RecordAddress(Directory({draft}, 100), 0);
    const uint32_t instance = Next(sizeof(game::DirectedEffectEmitterInstance) + 4) + 4;
    if (draft.type == 35) {
      game::ConstructDirectedEffectEmitterInstance(instance);
      game::InitDirectedEffectEmitterInstance(instance, record_, 0);
    } else {
      game::ConstructEffectPointInstance(instance);
      game::InitEffectPointInstance(instance, record_, 0);
    }
    return instance;
  }
  uint32_t Layer(uint32_t instance) { return HeldDefinition(instance); }
  static int32_t Active(uint32_t instance) { return rex::GuestRef<game::SceneInstance>(instance)->activationCount; }
  static rex::GuestRef<game::StampedPositionEntry> Entry18() {
    return rex::GuestRef<game::StampedPositionEntry>(game::kStampedPositionTable + 16 + 64 * 18);
  }
  std::vector<uint32_t> Posts(char which) const {
    std::vector<uint32_t> blocks;
    for (const auto& p : recorder_->posts) {
      if (p.which == which) blocks.push_back(p.block);
    }
    return blocks;
  }

  uint32_t environment_ = 0, record_ = 0;
  std::unique_ptr<vk8test::SceneCallRecorder> recorder_;
};

TEST_F(EffectEmitterTest, TheEmitterBlockHoldsThePositionAnglesAndSevenParameters) {
  struct Case {
    bool rotation;
    std::array<float, 3> angles;
  };
  for (const Case& c : {Case{true, {0.25f, 0.5f, 0.75f}}, Case{false, {0, 0, 0}}}) {
    const uint32_t instance = Instance(Emitter(c.rotation));
    auto e = rex::GuestRef<game::DirectedEffectEmitterInstance>(instance);
    EXPECT_EQ((std::array<float, 3>{e->block.position[0], e->block.position[1], e->block.position[2]}),
              (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ((std::array<float, 3>{e->block.angles[0], e->block.angles[1], e->block.angles[2]}), c.angles);
    EXPECT_EQ(int32_t(e->block.speed), 70);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(int32_t(e->block.params[i]), 11 + i);
    EXPECT_EQ(e->initialised, 1);
    EXPECT_EQ(e->spare, 0);
    // Release clears the flag and the record only.
    game::ReleaseDirectedEffectEmitterInstance(instance, 0);
    EXPECT_EQ(e->initialised, 0);
    EXPECT_EQ(uint32_t(e->base.record), 0u);
    EXPECT_EQ(int32_t(e->block.params[5]), 16);
    EXPECT_EQ(float(e->block.position[2]), 3.0f);
  }
}

// One post a frame while some layer holds the record: the layer's first
// evaluation (no environment) posts nothing; a second layer raises the
// count but not the posts; when both let go the posts stop.
TEST_F(EffectEmitterTest, TheEmitterPostsOnceAFrameWhileALayerHoldsIt) {
  const uint32_t instance = Instance(Emitter(true));
  game::UpdateDirectedEffectEmitterInstance(instance, environment_, 0);
  EXPECT_TRUE(recorder_->posts.empty()) << "inactive";
  rex::GuestRef<game::DirectedEffectEmitterInstance>(instance)->spare = 1;
  game::UpdateDirectedEffectEmitterInstance(instance, environment_, 0);
  EXPECT_EQ(rex::GuestRef<game::DirectedEffectEmitterInstance>(instance)->spare, 0) << "cleared while inactive";
  const uint32_t first = Layer(instance), second = Layer(instance);
  game::CallDefinitionUpdate(first, Clock(0, 0), 100, 0);
  EXPECT_EQ(Active(instance), 1);
  EXPECT_TRUE(recorder_->posts.empty()) << "the first evaluation has no environment";
  game::CallDefinitionUpdate(second, Clock(0, 0), 100, 0);
  EXPECT_EQ(Active(instance), 2);
  game::UpdateDirectedEffectEmitterInstance(instance, environment_, 0);
  game::UpdateDirectedEffectEmitterInstance(instance, 0, 0);
  game::UpdateDirectedEffectEmitterInstance(instance, environment_, 0);
  EXPECT_EQ(Posts('C'), (std::vector<uint32_t>{instance + 16, instance + 16}));
  game::CallDefinitionStop(first);
  game::UpdateDirectedEffectEmitterInstance(instance, environment_, 0);
  EXPECT_EQ(Posts('C').size(), 3u) << "one layer still holds it";
  game::CallDefinitionStop(second);
  game::UpdateDirectedEffectEmitterInstance(instance, environment_, 0);
  EXPECT_EQ(Posts('C').size(), 3u);
  EXPECT_TRUE(Posts('B').empty());
}

// The effect point posts B from its block; entry 18 gets the emission
// position after a call that posted, and the last point updated wins.
TEST_F(EffectEmitterTest, EffectPointsPublishTheirEmissionsInEntry18) {
  const uint32_t a = Instance(EffectPoint(10)), b = Instance(EffectPoint(20));
  EXPECT_EQ(rex::GuestRef<game::EffectPointInstance>(a)->inUse, 1);
  EXPECT_EQ(float(rex::GuestRef<game::EffectPointInstance>(a)->block.position[0]), 10.0f);
  const uint32_t d = Layer(a);
  EXPECT_EQ(game::CallDefinitionValue(d, 0, Clock(0, 0)), ReadBE<float>(game::kImageZero));
  game::CallDefinitionUpdate(d, Clock(0, 0), 100, 0);
  EXPECT_EQ(Active(a), 1);
  EXPECT_TRUE(recorder_->posts.empty()) << "the first evaluation posts nothing";
  EXPECT_EQ(int32_t(Entry18()->stamp), game::kStaleStamp);
  // A call that did not post writes nothing.
  recorder_->post_b_emits = false;
  game::UpdateEffectPointInstance(a, environment_, 0);
  EXPECT_EQ(Posts('B'), (std::vector<uint32_t>{a + 16}));
  EXPECT_EQ(int32_t(Entry18()->stamp), game::kStaleStamp);
  recorder_->post_b_emits = true;
  game::UpdateEffectPointInstance(a, environment_, 0);
  EXPECT_EQ(int32_t(Entry18()->stamp), 7);
  EXPECT_EQ((std::array<float, 3>{Entry18()->position[0], Entry18()->position[1], Entry18()->position[2]}),
            (std::array<float, 3>{10, 6, 6}));
  // Both active, a then b: b's emission is the one left.
  rex::GuestRef<game::SceneInstance>(b)->activationCount = 1;
  game::UpdateEffectPointInstance(a, environment_, 0);
  game::UpdateEffectPointInstance(b, environment_, 0);
  EXPECT_EQ(float(Entry18()->position[0]), 20.0f);
  // Inactive: nothing posted, the flag cleared.
  game::CallDefinitionStop(d);
  rex::GuestRef<game::EffectPointInstance>(a)->secondFlag = 1;
  const std::size_t posts = recorder_->posts.size();
  game::UpdateEffectPointInstance(a, environment_, 0);
  EXPECT_EQ(recorder_->posts.size(), posts);
  EXPECT_EQ(rex::GuestRef<game::EffectPointInstance>(a)->secondFlag, 0);
  game::ReleaseEffectPointInstance(a, 0);
  EXPECT_EQ(rex::GuestRef<game::EffectPointInstance>(a)->inUse, 0);
  EXPECT_EQ(uint32_t(rex::GuestRef<game::SceneInstance>(a)->record), 0u);
}

// The instance arrays make these classes, and a set reset clears their
// activation counts: nothing posts until a layer takes the record again.
TEST_F(EffectEmitterTest, TheArraysMakeTheseInstancesAndAResetStopsThem) {
  const uint32_t directory = Directory({Emitter(false), EffectPoint(1), EffectPoint(2)}, 100);
  const uint32_t table = Next(sizeof(game::SceneInstanceTable));
  game::InitSceneInstanceTable(table);
  game::CreateSceneInstances(table, directory, 100, environment_);
  const auto head = [&](uint16_t code) { return rex::GuestRef<game::InstanceArrayHead>(game::GetInstanceArrayHead(table, code)); };
  ASSERT_EQ(int32_t(head(35)->count), 1);
  ASSERT_EQ(int32_t(head(32)->count), 2);
  const uint32_t emitter = head(35)->array, point = head(32)->array + sizeof(game::EffectPointInstance);
  EXPECT_EQ(uint32_t(rex::GuestRef<game::SceneInstance>(emitter)->classTable), game::DirectedEffectEmitterInstanceClassTable());
  EXPECT_EQ(uint32_t(rex::GuestRef<game::SceneInstance>(point)->classTable), game::EffectPointInstanceClassTable());
  EXPECT_EQ(float(rex::GuestRef<game::EffectPointInstance>(point)->block.position[0]), 2.0f);
  const uint32_t status = Next(game::kSceneIdStatusBlockBytes);
  rex::GuestRef<game::SceneInstance>(emitter)->activationCount = 1;
  rex::GuestRef<game::SceneInstance>(point)->activationCount = 1;
  game::UpdateSceneInstances(table, environment_, status, 0);
  EXPECT_EQ(Posts('C'), (std::vector<uint32_t>{emitter + 16}));
  EXPECT_EQ(Posts('B'), (std::vector<uint32_t>{point + 16}));
  game::ResetSceneInstances(table, environment_);
  EXPECT_EQ(Active(emitter), 0);
  EXPECT_EQ(Active(point), 0);
  game::UpdateSceneInstances(table, environment_, status, 0);
  EXPECT_EQ(recorder_->posts.size(), 2u) << "nothing after the reset";
  game::ReleaseSceneInstances(table, environment_);
  game::DestroySceneInstanceTable(table);
}

}  // namespace
