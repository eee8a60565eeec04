// Type 10 scene objects: the follower the instance adds at load (kind and
// angles from the record), the world matrices written in turn from the
// follower's pose and published, the draw of the published one, the freeze
// while no layer holds the record, and the priority from the start position.
#include <array>
#include <memory>

#include "console/heap.h"
#include "game/scene/path_followers.h"
#include "game/scene/scene_nodes.h"
#include "game/scene_objects/path_models.h"
#include "game/scene_objects/scene_object_set.h"
#include "scene_call_recorder.h"
#include "scene_objects_test.h"

namespace {

using vk8test::SceneRecordDraft;

SceneRecordDraft PathRecord(std::vector<uint32_t> kind, bool rotation) {
  SceneRecordDraft r;
  r.type = 10;
  r.position[0] = 4;
  r.position[1] = 1;
  r.position[2] = 2;
  r.model = 7;
  if (rotation) r.Rotation(0.25f, 0.5f, 0.75f);
  if (!kind.empty()) r.Field(game::kFollowerKindField, std::move(kind));
  return r;
}

class PathModelTest : public vk8test::SceneObjectsTest {
 protected:
  void SetUp() override {
    SceneObjectsTest::SetUp();
    Claim(game::kPathFollowerImageData, game::kPathFollowerImageDataEnd - game::kPathFollowerImageData);
    game::WritePathFollowerImageData();
    game::WritePathFollowerClassTables();
    // The follower set over a line of two points, in the environment block.
    set_ = console::OperatorNew(game::kPathFollowerSetBytes);
    game::ConstructPathFollowerSet(set_);
    game::CreatePathFollowerSet(set_);
    const uint32_t points = Next(48), path = Next(352);
    PutFloats(points, {0, 0, 0});
    PutFloats(points + 24, {10, 0, 0});
    WriteBE<uint32_t>(path, points);
    WriteBE<int32_t>(path + 8, 2);
    game::SetPathFollowerSource(set_, path);
    environment_ = Next(sizeof(game::SceneEnvironment));
    rex::GuestRef<game::SceneEnvironment>(environment_)->pathFollowers = set_;
    recorder_ = std::make_unique<vk8test::SceneCallRecorder>();
  }
  void TearDown() override {
    for (uint32_t d : definitions_) game::CallDefinitionDelete(d);
    recorder_.reset();
    game::ReleasePathFollowerSet(set_);
    console::OperatorDelete(set_);
    SceneObjectsTest::TearDown();
  }
  // The instance 4 bytes past a 16-byte boundary, as an instance array's
  // first element after its count word may lie.
  uint32_t Instance(const SceneRecordDraft& draft) {
    record_ = RecordAddress(Directory({draft}, 100), 0);
    const uint32_t instance = Next(sizeof(game::PathModelInstance) + 4) + 4;
    game::ConstructPathModelInstance(instance);
    game::InitPathModelInstance(instance, record_, environment_);
    return instance;
  }
  rex::GuestRef<game::PathModelInstance> Model(uint32_t instance) const {
    return rex::GuestRef<game::PathModelInstance>(instance);
  }
  rex::GuestRef<game::FollowerSlot> Slot(int32_t n) const {
    return rex::GuestRef<game::FollowerSlot>(rex::GuestRef<game::PathFollowerSet>(set_)->slots + 128 * uint32_t(n));
  }
  static void Activate(uint32_t instance, int32_t count = 1) {
    rex::GuestRef<game::SceneInstance>(instance)->activationCount = count;
  }
  uint32_t Definition(uint32_t instance) {
    const uint32_t d = game::CreateSceneDefinition(record_, instance);
    EXPECT_NE(d, 0u);
    definitions_.push_back(d);
    return d;
  }

  uint32_t set_ = 0, environment_ = 0, record_ = 0;
  std::vector<uint32_t> definitions_;
  std::unique_ptr<vk8test::SceneCallRecorder> recorder_;
};

// The follower is added with the record's kind (negative as 0), its position
// and only its second angle; without a rotation field all angles are Z.
TEST_F(PathModelTest, TheLoadAddsAFollowerOfTheRecordsKindAtItsPositionTurnedByTheSecondAngle) {
  struct Case {
    const char* what;
    std::vector<uint32_t> kind;
    bool rotation;
    int32_t slot_kind;
    float angle_b;
  };
  const Case cases[] = {
      {"kind 2, rotated", {2}, true, 2, 0.5f},
      {"kind -3 becomes 0", {uint32_t(-3)}, true, 0, 0.5f},
      {"no rotation field", {1}, false, 1, 0.0f},
  };
  int32_t n = 0;
  for (const Case& c : cases) {
    const uint32_t instance = Instance(PathRecord(c.kind, c.rotation));
    EXPECT_EQ(int32_t(Model(instance)->follower), n) << c.what;
    EXPECT_EQ(int32_t(Model(instance)->followerKind), c.slot_kind) << c.what;
    EXPECT_EQ(int32_t(Model(instance)->publishedIndex), -1) << c.what;
    auto slot = Slot(n);
    EXPECT_EQ(int32_t(slot->kind), c.slot_kind) << c.what;
    EXPECT_EQ((std::array<float, 3>{slot->angles[0], slot->angles[1], slot->angles[2]}),
              (std::array<float, 3>{0, c.angle_b, 0}))
        << c.what;
    EXPECT_EQ((std::array<float, 3>{slot->added[0], slot->added[1], slot->added[2]}), (std::array<float, 3>{4, 1, 2}))
        << c.what;
    ++n;
  }
  // A kind above 4: the set refuses it; nothing is ever published or drawn.
  const uint32_t refused = Instance(PathRecord({5}, false));
  EXPECT_EQ(int32_t(Model(refused)->follower), -1);
  Activate(refused);
  game::UpdatePathModelInstance(refused, environment_, 0);
  EXPECT_EQ(int32_t(Model(refused)->publishedIndex), -1);
  EXPECT_EQ(game::CallDefinitionDraw(Definition(refused), 9, 0x40F00000, 0), 9u);
  EXPECT_TRUE(recorder_->draws.empty());
}

// Updates write matrix 0, 1, 0 in turn and publish each; the draw draws the
// published one, with the follower's pose as the whole placement. While no
// layer holds the record the published matrix stays as it was.
TEST_F(PathModelTest, UpdatesWriteTheMatricesInTurnFromTheFollowerAndTheDrawTakesThePublishedOne) {
  const uint32_t instance = Instance(PathRecord({2}, true));
  const uint32_t d = Definition(instance);
  EXPECT_EQ(game::CallDefinitionDraw(d, 9, 0x40F00000, 0), 9u) << "no draw before an update";
  EXPECT_TRUE(recorder_->draws.empty());
  game::UpdatePathModelInstance(instance, environment_, 0);
  EXPECT_EQ(int32_t(Model(instance)->publishedIndex), -1) << "inactive";
  Activate(instance);
  game::UpdatePathModelInstance(instance, 0, 0);
  EXPECT_EQ(int32_t(Model(instance)->publishedIndex), -1) << "no environment";

  // Kind 2 keeps the slot's own pose: Ry(0.5) at the position (4, 1, 2).
  const game::FollowerSlot& slot = *Slot(0);
  std::array<float, 16> want;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) want[4 * r + c] = slot.matrix.m[r][c];
  }
  for (int c = 0; c < 3; ++c) want[12 + c] = slot.position[c];
  want[15] = 1;
  for (const int32_t index : {0, 1, 0}) {
    // A marker in the published matrix shows that only the back one is written.
    const int32_t before = Model(instance)->publishedIndex;
    if (before >= 0) Model(instance)->matrices[before].m[0][0] = 99.0f;
    game::UpdatePathModelInstance(instance, environment_, 0);
    EXPECT_EQ(int32_t(Model(instance)->publishedIndex), index);
    if (before >= 0) {
      EXPECT_EQ(float(Model(instance)->matrices[before].m[0][0]), 99.0f);
    }
    for (int i = 0; i < 16; ++i) {
      EXPECT_NEAR(float(Model(instance)->matrices[index].m[i / 4][i % 4]), want[std::size_t(i)], 1e-6f) << index << " " << i;
    }
  }
  EXPECT_EQ(game::CallDefinitionDraw(d, 9, 0x40F00000, 0), 9u);
  ASSERT_EQ(recorder_->draws.size(), 1u);
  EXPECT_EQ(recorder_->draws[0].model, 7u);
  EXPECT_EQ(recorder_->draws[0].tint, 0xFFFFFFFFu);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(recorder_->draws[0].matrix[std::size_t(i)], want[std::size_t(i)], 1e-6f) << i;

  // Frozen while inactive: the slot moves, the published matrix does not.
  Activate(instance, 0);
  game::UpdateFollowerSlot(set_, 0, 20, 0, 0, 0, 0, 0);
  game::UpdatePathModelInstance(instance, environment_, 0);
  EXPECT_EQ(int32_t(Model(instance)->publishedIndex), 0);
  EXPECT_NEAR(float(Model(instance)->matrices[0].m[3][0]), 4.0f, 1e-6f);
  // A reset puts the follower back at its start and publishes nothing.
  game::ResetPathModelInstance(instance, environment_);
  EXPECT_EQ(int32_t(Model(instance)->publishedIndex), -1);
  EXPECT_EQ(float(Slot(0)->position[0]), 4.0f);
}

// The priority ranks the record's start position against its model entry's
// radius, wherever the follower has gone.
TEST_F(PathModelTest, ThePriorityTakesTheStartPositionNotTheFollowers) {
  const uint32_t instance = Instance(PathRecord({2}, false));
  const uint32_t d = Definition(instance);
  // A model list whose entry 7 has radius 5 and base value 3.
  const uint32_t nodes = Next(64 * 8), models = Next(sizeof(game::NodeTableHeader));
  rex::GuestRef<game::NodeTableHeader>(models)->nodes = nodes;
  EXPECT_EQ(game::GetResourceFieldA(models, 7), nodes + 64 * 7);
  rex::GuestRef<game::SceneNodeRecord>(nodes + 64 * 7)->radius = 5.0f;
  rex::GuestRef<game::SceneNodeRecord>(nodes + 64 * 7)->orderKey = 3.0f;
  const uint32_t clock = Clock(100, 0);  // viewer at the origin
  const float near = game::CallDefinitionValue(d, models, clock);
  EXPECT_NE(near, ReadBE<float>(game::kSceneFarValue)) << "(4, 1, 2) is within 5 of the viewer";
  game::UpdateFollowerSlot(set_, 0, 40, 0, 0, 0, 0, 0);
  EXPECT_EQ(game::CallDefinitionValue(d, models, clock), near);
  // Moving the viewer away from the start position (not the follower) ranks it far.
  auto v = rex::GuestRef<game::ViewFrustum>(clock);
  v->position[0] = 40.0f;
  EXPECT_EQ(game::CallDefinitionValue(d, models, clock), ReadBE<float>(game::kSceneFarValue));
}

}  // namespace
