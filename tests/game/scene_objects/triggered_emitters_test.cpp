// Type 33: when an emitter is armed (from the start, by its trigger time or
// by an id crossing at its trigger point), that it fires once per
// activation (a post A with the set's environment and its stamped entry),
// and what a Stop after its own trigger takes back.
#include <array>
#include <memory>
#include <optional>

#include "game/scene_objects/scene_id_table.h"
#include "game/scene_objects/stamped_positions.h"
#include "game/scene_objects/triggered_emitters.h"
#include "scene_call_recorder.h"
#include "scene_objects_test.h"

namespace {

using vk8test::SceneRecordDraft;

constexpr int32_t kCycle = 1000;

// An emitter at (1, 2, 3) with window start 100, selector 1 (entry 41 of
// our map), the four parameters and, when given, a trigger time and a
// trigger condition.
SceneRecordDraft Emitter(std::optional<int32_t> k, std::optional<int32_t> condition, int32_t selector = 1) {
  SceneRecordDraft r;
  r.type = 33;
  r.window_start = 100;
  r.position[0] = 1;
  r.position[1] = 2;
  r.position[2] = 3;
  r.Rotation(0.25f, 0.5f, 0.75f);
  r.Field(0xE00000, {70, 11, 12, 51});
  r.Field(0x80000, {uint32_t(selector)});
  if (k) r.Field(0x700, {uint32_t(*k)});
  if (condition) r.Field(0x100000, {uint32_t(*condition)});
  return r;
}

class TriggeredEmitterTest : public vk8test::SceneObjectsTest {
 protected:
  void SetUp() override {
    SceneObjectsTest::SetUp();
    recorder_ = std::make_unique<vk8test::SceneCallRecorder>();
    environment_ = Next(8);
    ids_ = Next(sizeof(game::SceneIdTable));
    status_ = Next(game::kSceneIdStatusBlockBytes);
    game::InitSceneIdTable(ids_, kCycle);
    game::ResetStampedPositionTable(game::kStampedPositionTable);
    Stamp(7);
  }
  void TearDown() override {
    recorder_.reset();
    SceneObjectsTest::TearDown();
  }
  static void Stamp(int32_t stamp) { rex::GuestRef<game::StampedPositionTable>(game::kStampedPositionTable)->stamp = stamp; }
  uint32_t Instance(const SceneRecordDraft& draft) {
    const uint32_t record = RecordAddress(Directory({draft}, kCycle), 0);
    const uint32_t instance = Next(sizeof(game::TriggeredEffectEmitterInstance));
    game::ConstructTriggeredEffectEmitterInstance(instance);
    game::InitTriggeredEffectEmitterInstance(instance, record, 0);
    return instance;
  }
  uint32_t Layer(uint32_t instance) { return HeldDefinition(instance); }
  // One evaluation at a clock position (the layer counts up after it).
  void Evaluate(uint32_t d, int32_t position) {
    game::CallDefinitionUpdate(d, Clock(0, position), kCycle, ids_);
    auto def = rex::GuestRef<game::SceneDefinition>(d);
    def->evaluationCount = def->evaluationCount + 1;
  }
  void Stop(uint32_t d) { game::CallDefinitionStop(d); }
  void Frame(uint32_t instance) { game::UpdateTriggeredEffectEmitterInstance(instance, environment_, 1.0f / 60); }
  static int32_t EntryStamp(int32_t n) {
    return rex::GuestRef<game::StampedPositionEntry>(game::kStampedPositionTable + 16 + 64 * uint32_t(n))->stamp;
  }
  std::size_t Posts() const { return recorder_->posts.size(); }
  // Id 2 (fourth status byte 1: mode 3 holds) moves from `from` to `to`.
  void MoveId(float from, float to) {
    game::SetSceneIdFlag(ids_, 2, 1);
    for (float p : {from, to}) {
      auto s = rex::GuestRef<game::SceneIdStatus>(status_ + 12 * 2);
      s->first = 1;
      s->fourth = 1;
      s->value = 1.0f;
      s->position = p;
      game::UpdateSceneIdTable(ids_, status_);
    }
  }

  uint32_t environment_ = 0, ids_ = 0, status_ = 0;
  std::unique_ptr<vk8test::SceneCallRecorder> recorder_;
};

TEST_F(TriggeredEmitterTest, InitCopiesTheEffectBlockAndArmsWithoutACondition) {
  const uint32_t instance = Instance(Emitter(std::nullopt, std::nullopt));
  auto e = rex::GuestRef<game::TriggeredEffectEmitterInstance>(instance);
  // Post A reads the block as a TriggeredEffectBlock 16 bytes in.
  auto block = rex::GuestRef<game::TriggeredEffectBlock>(instance + 16);
  EXPECT_EQ((std::array<float, 3>{block->position[0], block->position[1], block->position[2]}), (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ((std::array<float, 3>{block->angles[0], block->angles[1], block->angles[2]}),
            (std::array<float, 3>{0.25f, 0.5f, 0.75f}));
  EXPECT_EQ((std::array<int32_t, 4>{block->speed, block->params[0], block->params[1], block->params[2]}),
            (std::array<int32_t, 4>{70, 11, 12, 51}));
  EXPECT_EQ(int32_t(e->triggerCondition), -1);
  EXPECT_EQ(int32_t(e->armed), 1);
  EXPECT_EQ(int32_t(e->entryNumber), 41);
  EXPECT_EQ(e->posted, 0);
  EXPECT_EQ(game::CallDefinitionValue(Layer(instance), 0, Clock(0, 0)), ReadBE<float>(game::kSceneFarValue));
  // Selectors outside 0 to 2 give no entry; a positive condition disarms.
  struct Case {
    int32_t selector, condition, entry, armed;
  };
  for (const Case& c : {Case{0, 0, 40, 1}, Case{2, 3, 42, 0}, Case{3, -1, -1, 1}, Case{-1, 1, -1, 0}}) {
    auto f = rex::GuestRef<game::TriggeredEffectEmitterInstance>(Instance(Emitter(5, c.condition, c.selector)));
    EXPECT_EQ(int32_t(f->entryNumber), c.entry) << c.selector;
    EXPECT_EQ(int32_t(f->armed), c.armed) << c.condition;
    EXPECT_EQ(int32_t(f->triggerCondition), c.condition);
  }
}

// No condition, no trigger time: armed from the start, so the activation's
// own update (no environment) fires it: the entry is written, nothing is
// posted, and the frame updates stay quiet until a new activation.
TEST_F(TriggeredEmitterTest, WithoutAConditionTheFirstActivationWritesTheEntryOnly) {
  const uint32_t instance = Instance(Emitter(std::nullopt, std::nullopt));
  const uint32_t d = Layer(instance);
  Evaluate(d, 150);
  EXPECT_EQ(EntryStamp(41), 7);
  EXPECT_EQ(Posts(), 0u);
  Stamp(8);
  Frame(instance);
  Evaluate(d, 900);
  Frame(instance);
  EXPECT_EQ(EntryStamp(41), 7) << "one firing per activation";
  EXPECT_EQ(Posts(), 0u);
  // Its definition never armed it: Stop leaves it armed.
  Stop(d);
  Frame(instance);
  EXPECT_EQ(rex::GuestRef<game::TriggeredEffectEmitterInstance>(instance)->posted, 0) << "cleared while inactive";
  const uint32_t again = Layer(instance);
  Evaluate(again, 150);
  EXPECT_EQ(EntryStamp(41), 8);
}

// Condition 3: not armed until the id crosses the trigger point T (window
// start 100 + k 50); the frame update after that posts once and writes.
TEST_F(TriggeredEmitterTest, ConditionThreeArmsOnAnIdCrossingAndTheNextFramePosts) {
  const uint32_t instance = Instance(Emitter(50, 3));
  const uint32_t d = Layer(instance);
  MoveId(100, 140);
  Evaluate(d, 900);
  Frame(instance);
  EXPECT_EQ(Posts(), 0u) << "140 is short of 150";
  EXPECT_EQ(EntryStamp(41), game::kStaleStamp);
  MoveId(140, 160);
  Evaluate(d, 900);
  EXPECT_EQ(Posts(), 0u) << "armed: the post waits for the frame update";
  Frame(instance);
  ASSERT_EQ(Posts(), 1u);
  EXPECT_EQ(recorder_->posts[0].which, 'A');
  EXPECT_EQ(recorder_->posts[0].block, instance + 16);
  EXPECT_EQ(EntryStamp(41), 7);
  Frame(instance);
  Evaluate(d, 900);
  Frame(instance);
  EXPECT_EQ(Posts(), 1u);
  // A new hold with the id elsewhere stays disarmed; armed again, an update
  // without the environment writes the entry only.
  Stop(d);
  Frame(instance);
  MoveId(170, 180);
  const uint32_t again = Layer(instance);
  Evaluate(again, 900);
  EXPECT_EQ(int32_t(rex::GuestRef<game::TriggeredEffectEmitterInstance>(instance)->armed), 0) << "Stop disarmed it";
  MoveId(145, 155);
  Evaluate(again, 900);
  Stamp(9);
  game::UpdateTriggeredEffectEmitterInstance(instance, 0, 0);
  EXPECT_EQ(Posts(), 1u);
  EXPECT_EQ(EntryStamp(41), 9);
}

// Condition -1 and k 300: armed by the reset, so the first activation
// writes only; the time since the window start reaching k fires the
// definition, whose Stop then disarms; the next window arms at k again and
// the frame update after it posts.
TEST_F(TriggeredEmitterTest, ATimeTriggerArmsWhenTheWindowTimeReachesK) {
  const uint32_t instance = Instance(Emitter(300, -1));
  auto e = rex::GuestRef<game::TriggeredEffectEmitterInstance>(instance);
  uint32_t d = Layer(instance);
  Evaluate(d, 150);
  EXPECT_EQ(EntryStamp(41), 7);
  EXPECT_EQ(Posts(), 0u);
  Evaluate(d, 399);  // 299 since the start
  EXPECT_EQ(rex::GuestRef<game::TriggeredEffectEmitterDefinition>(d)->fired, 0);
  Evaluate(d, 400);
  EXPECT_EQ(rex::GuestRef<game::TriggeredEffectEmitterDefinition>(d)->fired, 1);
  Frame(instance);
  EXPECT_EQ(Posts(), 0u) << "already fired in this activation";
  Stop(d);
  EXPECT_EQ(int32_t(e->armed), 0);
  EXPECT_EQ(rex::GuestRef<game::TriggeredEffectEmitterDefinition>(d)->fired, 0);
  Frame(instance);
  d = Layer(instance);
  Evaluate(d, 150);
  Frame(instance);
  EXPECT_EQ(Posts(), 0u) << "disarmed";
  // A position before the window start wraps: 50 - 100 + 1000 = 950.
  Evaluate(d, 50);
  EXPECT_EQ(int32_t(e->armed), 1);
  Frame(instance);
  EXPECT_EQ(Posts(), 1u);
  // The reset arms it again.
  Stop(d);
  game::ResetTriggeredEffectEmitterInstance(instance, 0);
  EXPECT_EQ(int32_t(e->armed), 1);
  EXPECT_EQ(int32_t(e->base.activationCount), 0);
}

// A record without the trigger time is never armed by its definition.
TEST_F(TriggeredEmitterTest, WithoutATriggerTimeOnlyTheResetArms) {
  const uint32_t instance = Instance(Emitter(std::nullopt, 3));
  const uint32_t d = Layer(instance);
  MoveId(100, 900);
  for (int32_t p : {0, 150, 500, 999}) Evaluate(d, p);
  Frame(instance);
  EXPECT_EQ(Posts(), 0u);
  EXPECT_EQ(int32_t(rex::GuestRef<game::TriggeredEffectEmitterInstance>(instance)->armed), 0);
}

// Two layers: active until both stop.
TEST_F(TriggeredEmitterTest, TwoLayersHoldTheEmitterUntilBothStop) {
  const uint32_t instance = Instance(Emitter(300, -1));
  const uint32_t a = Layer(instance), b = Layer(instance);
  Evaluate(a, 150);
  Evaluate(b, 150);
  EXPECT_EQ(int32_t(rex::GuestRef<game::SceneInstance>(instance)->activationCount), 2);
  Stop(a);
  Frame(instance);
  EXPECT_EQ(rex::GuestRef<game::TriggeredEffectEmitterInstance>(instance)->posted, 1);
  Stop(b);
  Frame(instance);
  EXPECT_EQ(rex::GuestRef<game::TriggeredEffectEmitterInstance>(instance)->posted, 0);
}

TEST_F(TriggeredEmitterTest, TriggerPointsAndWindowTimes) {
  struct Point {
    int32_t start, k;
    uint32_t t;
  };
  // T equal to the cycle length is not reduced; one above it is.
  for (const Point& c : {Point{100, 900, 1000}, Point{100, 901, 1}, Point{0, 0, 0}, Point{999, 500, 499}}) {
    EXPECT_EQ(game::SceneTriggerPoint(c.start, c.k, kCycle), c.t) << c.start << " + " << c.k;
  }
  struct Time {
    int32_t position, start;
    uint32_t e;
  };
  for (const Time& c : {Time{150, 100, 50}, Time{50, 100, 950}, Time{100, 100, 0}, Time{2999, 0, 999}}) {
    EXPECT_EQ(game::SceneWindowTime(c.position, c.start, kCycle), c.e) << c.position << " - " << c.start;
  }
}

// The arrays make type-33 instances of 80 bytes, reset by their own rule.
TEST_F(TriggeredEmitterTest, TheArraysMakeTheseInstances) {
  const uint32_t directory = Directory({Emitter(5, 3), Emitter(std::nullopt, std::nullopt)}, kCycle);
  const uint32_t table = Next(sizeof(game::SceneInstanceTable));
  game::InitSceneInstanceTable(table);
  game::CreateSceneInstances(table, directory, kCycle, environment_);
  auto head = rex::GuestRef<game::InstanceArrayHead>(game::GetInstanceArrayHead(table, 33));
  ASSERT_EQ(int32_t(head->count), 2);
  const uint32_t second = head->array + 80;
  EXPECT_EQ(uint32_t(rex::GuestRef<game::SceneInstance>(second)->classTable), game::TriggeredEffectEmitterInstanceClassTable());
  EXPECT_EQ(int32_t(rex::GuestRef<game::TriggeredEffectEmitterInstance>(head->array)->armed), 0);
  rex::GuestRef<game::SceneInstance>(second)->activationCount = 1;
  game::UpdateSceneInstances(table, environment_, status_, 0);
  EXPECT_EQ(Posts(), 1u);
  game::ResetSceneInstances(table, environment_);
  EXPECT_EQ(int32_t(rex::GuestRef<game::SceneInstance>(second)->activationCount), 0);
  game::ReleaseSceneInstances(table, environment_);
  game::DestroySceneInstanceTable(table);
}

}  // namespace
