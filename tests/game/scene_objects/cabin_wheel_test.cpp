// Type 9: the wheel's turn (only while held, wrapping by whole turns above
// T, not at T and never below zero), the alternating published angle, and
// the draws: the hub at the placement, 32 cabins around the circle by the
// pattern table, then the wheel turned by the published angle.
#include <array>
#include <cmath>
#include <memory>

#include "game/scene_objects/cabin_wheel.h"
#include "game/scene_objects/scene_animation.h"
#include "scene_call_recorder.h"
#include "scene_objects_test.h"

namespace {

using vk8test::SceneRecordDraft;

SceneRecordDraft WheelRecord(int32_t radius, int32_t period) {
  SceneRecordDraft r;
  r.type = 9;
  r.model = 50;  // the hub
  r.position[0] = 100;
  r.position[1] = 20;
  r.position[2] = -30;
  r.Field(0xE00000, {uint32_t(radius), uint32_t(period)});
  r.Field(0x1C000, {51, 60, 61, 62, 63});  // the wheel, cabins 0 to 3
  return r;
}

class CabinWheelTest : public vk8test::SceneObjectsTest {
 protected:
  void SetUp() override {
    SceneObjectsTest::SetUp();
    recorder_ = std::make_unique<vk8test::SceneCallRecorder>();
    turn_ = ReadBE<float>(game::kAnglePeriod);
    // Speed = one turn over the period.
    WriteBE<float>(game::kWheelTurnConstant, turn_);
  }
  void TearDown() override {
    recorder_.reset();
    SceneObjectsTest::TearDown();
  }
  uint32_t Instance(const SceneRecordDraft& draft) {
    const uint32_t record = RecordAddress(Directory({draft}, 1000), 0);
    // 4 bytes past a 16-byte boundary, as in an instance array.
    const uint32_t instance = Next(sizeof(game::CabinWheelInstance) + 4) + 4;
    game::ConstructCabinWheelInstance(instance);
    game::InitCabinWheelInstance(instance, record, 0);
    return instance;
  }
  static rex::GuestRef<game::CabinWheelInstance> W(uint32_t instance) { return rex::GuestRef<game::CabinWheelInstance>(instance); }
  static void Hold(uint32_t instance) { W(instance)->base.activationCount = 1; }

  float turn_ = 0;
  std::unique_ptr<vk8test::SceneCallRecorder> recorder_;
};

TEST_F(CabinWheelTest, TheResetReadsTheRecordAndTheWheelTurnsOnlyWhileHeld) {
  const uint32_t instance = Instance(WheelRecord(12, 4));
  auto w = W(instance);
  EXPECT_EQ(int32_t(w->radius), 12);
  EXPECT_FLOAT_EQ(float(w->angularSpeed), turn_ / 4);
  EXPECT_EQ(uint32_t(w->hubModel), 50u);
  EXPECT_EQ(uint32_t(w->wheelModel), 51u);
  EXPECT_EQ((std::array<uint32_t, 4>{w->cabinModels[0], w->cabinModels[1], w->cabinModels[2], w->cabinModels[3]}),
            (std::array<uint32_t, 4>{60, 61, 62, 63}));
  EXPECT_EQ(int32_t(w->publishedIndex), -1);
  game::UpdateCabinWheelInstance(instance, 0, 1.0f);
  EXPECT_EQ(float(w->phase), 0.0f) << "inactive";
  EXPECT_EQ(int32_t(w->publishedIndex), -1);
  Hold(instance);
  // The published index goes 0, 1, 0 and names the latest angle.
  for (int i = 1; i <= 3; ++i) {
    game::UpdateCabinWheelInstance(instance, 0, 1.0f);
    EXPECT_EQ(int32_t(w->publishedIndex), (i - 1) % 2);
    EXPECT_FLOAT_EQ(float(w->phases[(i - 1) % 2]), float(i) * turn_ / 4);
  }
  game::ResetCabinWheelInstance(instance, 0);
  EXPECT_EQ(int32_t(w->publishedIndex), -1);
  EXPECT_EQ(int32_t(w->base.activationCount), 0);
  EXPECT_EQ(float(w->phase), 0.0f);
}

TEST_F(CabinWheelTest, ThePhaseWrapsAboveOneTurnOnly) {
  struct Case {
    const char* name;
    int32_t period;
    std::vector<float> steps;
    float phase;  // in turns
  };
  const Case cases[] = {
      {"exactly one turn stays", 1, {1.0f}, 1.0f},
      {"the next advance wraps it", 1, {1.0f, 0.5f}, 0.5f},
      {"several turns in one step", 1, {3.25f}, 0.25f},
      {"a negative period turns back without a wrap", -2, {1.0f, 2.5f}, -1.75f},
  };
  for (const Case& c : cases) {
    const uint32_t instance = Instance(WheelRecord(5, c.period));
    Hold(instance);
    for (float t : c.steps) game::UpdateCabinWheelInstance(instance, 0, t);
    EXPECT_NEAR(float(W(instance)->phase), c.phase * turn_, 2e-6f * 8) << c.name;
  }
}

// Our image data at the race's scene frame step (one race frame of 1/60 s
// a step): a period of 60 turns the wheel once a minute, 3600 steps.
TEST_F(CabinWheelTest, TheImageDataTurnsAWheelOfPeriodSixtyOnceAMinuteOfFrames) {
  game::WriteAnimatedTypeImageData();
  const uint32_t instance = Instance(WheelRecord(2, 60));
  Hold(instance);
  double turns = 0;
  float last = 0;
  for (int frame = 1; frame <= 3600; ++frame) {
    game::UpdateCabinWheelInstance(instance, 0, 1.0f);
    const float phase = W(instance)->phase;
    if (phase < last) turns += 1;  // wrapped
    last = phase;
    if (frame == 60) {
      EXPECT_NEAR(phase, turn_ / 60, 1e-5f) << "a second: a sixtieth of a turn";
    }
  }
  turns += double(last) / double(turn_);
  EXPECT_NEAR(turns, 1.0, 1e-3) << "a minute";
}

// Draw order hub, cabins 0 to 31, wheel; cabin i at the angle p + i x step
// on the circle of the radius in the placement's x-y plane, carrying the
// model its pattern entry picks; the wheel turned by p about the third axis.
TEST_F(CabinWheelTest, TheDrawPlacesHubCabinsAndWheel) {
  const uint32_t instance = Instance(WheelRecord(10, 8));
  const uint32_t d = game::CreateSceneDefinition(W(instance)->base.record, instance);
  EXPECT_EQ(game::CallDefinitionDraw(d, 77, 5, 0), 77u) << "nothing published";
  EXPECT_TRUE(recorder_->draws.empty());
  EXPECT_GE(game::CallDefinitionValue(d, 0, Clock(0, 0)), ReadBE<float>(game::kImageZero)) << "kept in the active list";
  Hold(instance);
  game::UpdateCabinWheelInstance(instance, 0, 1.0f);  // p = T / 8
  const float p = turn_ / 8;
  EXPECT_EQ(game::CallDefinitionDraw(d, 77, 5, 0), 77u);
  ASSERT_EQ(recorder_->draws.size(), 34u);
  const auto& hub = recorder_->draws[0];
  EXPECT_EQ(hub.model, 50u);
  EXPECT_EQ(hub.context, 5u);
  const std::array<float, 16> placement = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 20, -30, 1};
  EXPECT_EQ(hub.matrix, placement) << "no scale or rotation: the position alone";
  const float step = ReadBE<float>(game::kCabinAngleStep);
  for (uint32_t i = 0; i < 32; ++i) {
    SCOPED_TRACE(i);
    const auto& cabin = recorder_->draws[1 + i];
    EXPECT_EQ(cabin.model, 60u + uint32_t(ReadBE<int32_t>(game::CabinPatternTable + 4 * i)));
    const double a = double(p) + double(i) * double(step);
    EXPECT_NEAR(cabin.matrix[12], 100 + 10 * std::cos(a), 1e-3);
    EXPECT_NEAR(cabin.matrix[13], 20 + 10 * std::sin(a), 1e-3);
    EXPECT_FLOAT_EQ(cabin.matrix[14], -30);
    EXPECT_EQ(cabin.matrix[0], 1.0f) << "cabins are not turned";
    EXPECT_EQ(cabin.matrix[1], 0.0f);
  }
  const auto& wheel = recorder_->draws[33];
  EXPECT_EQ(wheel.model, 51u);
  EXPECT_NEAR(wheel.matrix[0], std::cos(p), 1e-6);
  EXPECT_NEAR(wheel.matrix[1], std::sin(p), 1e-6);
  EXPECT_NEAR(wheel.matrix[4], -std::sin(p), 1e-6);
  EXPECT_EQ((std::array<float, 3>{wheel.matrix[12], wheel.matrix[13], wheel.matrix[14]}),
            (std::array<float, 3>{100, 20, -30}));
  // Our pattern uses each of the four cabin models.
  std::array<int, 4> uses{};
  for (uint32_t i = 0; i < 32; ++i) ++uses[recorder_->draws[1 + i].model - 60];
  for (int n : uses) EXPECT_GT(n, 0);
  game::CallDefinitionDelete(d);
}

// A scaled and turned placement carries cabins and wheel with it.
TEST_F(CabinWheelTest, ScaleAndRotationComeBeforeThePosition) {
  SceneRecordDraft draft = WheelRecord(4, 8);
  draft.Scale(2, 2, 2).Rotation(0, 0, 1.5707964f);
  const uint32_t instance = Instance(draft);
  Hold(instance);
  game::UpdateCabinWheelInstance(instance, 0, 0.0f);  // p = 0
  const uint32_t d = game::CreateSceneDefinition(W(instance)->base.record, instance);
  game::CallDefinitionDraw(d, 0, 5, 0);
  ASSERT_EQ(recorder_->draws.size(), 34u);
  // Cabin 0 at (4, 0) in the wheel's plane: scaled to 8, turned a quarter
  // about z to (0, 8), then moved to the position.
  const auto& cabin = recorder_->draws[1];
  EXPECT_NEAR(cabin.matrix[12], 100, 1e-4);
  EXPECT_NEAR(cabin.matrix[13], 28, 1e-4);
  EXPECT_NEAR(cabin.matrix[14], -30, 1e-4);
  game::CallDefinitionDelete(d);
}

TEST_F(CabinWheelTest, TheArraysMakeTheseInstances) {
  const uint32_t directory = Directory({WheelRecord(3, 6), WheelRecord(7, 60)}, 1000);
  const uint32_t table = Next(sizeof(game::SceneInstanceTable));
  game::InitSceneInstanceTable(table);
  game::CreateSceneInstances(table, directory, 1000, 0);
  auto head = rex::GuestRef<game::InstanceArrayHead>(game::GetInstanceArrayHead(table, 9));
  ASSERT_EQ(int32_t(head->count), 2);
  const uint32_t second = head->array + 72;
  EXPECT_EQ(uint32_t(W(second)->base.classTable), game::CabinWheelInstanceClassTable());
  EXPECT_EQ(int32_t(W(second)->radius), 7);
  game::ReleaseSceneInstances(table, 0);
  game::DestroySceneInstanceTable(table);
}

}  // namespace
