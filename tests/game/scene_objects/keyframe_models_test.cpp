// Type 6: the play state (waiting for the trigger, playing, looping or
// holding, rewinding), SceneFlagByte's whole-frame steps and its start at
// Z, the stamped entries by selector, what is drawn before and after the
// first publish, and a ten-frame replay of the published and drawn
// matrices against a reference composition.
#include <array>
#include <cmath>
#include <memory>
#include <optional>

#include "game/scene_objects/keyframe_models.h"
#include "game/scene_objects/scene_helpers.h"
#include "game/scene_objects/stamped_positions.h"
#include "scene_call_recorder.h"
#include "reference_matrices.h"
#include "scene_objects_test.h"

namespace {

using vk8test::SceneClipFrame;
using vk8test::SceneRecordDraft;

constexpr int32_t kKeyframeModelsCycle = 1000;
using KeyframeModelsMatrix = vk8test::ReferenceMatrix;
using vk8test::ReferenceIdentity;
using vk8test::ReferenceProduct;
using vk8test::ReferenceRotation;
using vk8test::ReferenceTranslation;

// Clip 0: four frames moving 10 along x a frame. Clip 1: ten frames moving
// and turning about all three axes. Clip 2: one frame.
std::vector<SceneClipFrame> Slide() {
  std::vector<SceneClipFrame> out(4);
  for (int k = 0; k < 4; ++k) out[std::size_t(k)].translation[0] = 10.0f * float(k);
  return out;
}
SceneClipFrame Turning(int k) {
  SceneClipFrame f;
  f.translation[0] = float(k);
  f.translation[1] = 2.0f * float(k);
  f.translation[2] = -0.5f * float(k);
  f.angles[0] = uint16_t(1500 * k);
  f.angles[1] = uint16_t(65536 - 900 * k);  // negative: read as signed
  f.angles[2] = uint16_t(700 * k);
  return f;
}
std::vector<SceneClipFrame> Tumble() {
  std::vector<SceneClipFrame> out;
  for (int k = 0; k < 10; ++k) out.push_back(Turning(k));
  return out;
}

struct Play {
  uint32_t mode = 0;  // 0 loop
  std::optional<int32_t> start = std::nullopt, speed = std::nullopt, rewind = std::nullopt;
};

SceneRecordDraft Keyframed(int32_t animation, Play play, std::optional<int32_t> k = 0,
                           std::optional<int32_t> selector = std::nullopt) {
  SceneRecordDraft r;
  r.type = 6;
  r.window_start = 100;
  r.model = 9;
  r.position[0] = 100;
  r.position[2] = 50;
  r.Field(0xE0, {uint32_t(animation)});
  std::vector<uint32_t> words = {play.mode};
  for (auto v : {play.start, play.speed, play.rewind}) {
    if (!v) break;
    words.push_back(uint32_t(*v));
  }
  r.Field(0x3800, words);
  if (k) r.Field(0x700, {uint32_t(*k)});
  if (selector) r.Field(0x80000, {uint32_t(*selector)});
  return r;
}

class KeyframeModelTest : public vk8test::SceneObjectsTest {
 protected:
  void SetUp() override {
    SceneObjectsTest::SetUp();
    recorder_ = std::make_unique<vk8test::SceneCallRecorder>();
    Claim(game::SceneFlagByte(), 4);
    game::SetSceneFlagByte(0);
    // Speed 100 plays one frame per time step of 1.
    WriteBE<float>(game::kKeyframeSpeedUnit, 0.01f);
    WriteBE<float>(game::kKeyframeSwitchTime12, 2.0f);
    environment_ = AnimationEnvironment(
        {vk8test::SceneClipBytes(Slide()), vk8test::SceneClipBytes(Tumble()), vk8test::SceneClipBytes({SceneClipFrame{}})});
    game::ResetStampedPositionTable(game::kStampedPositionTable);
    rex::GuestRef<game::StampedPositionTable>(game::kStampedPositionTable)->stamp = 7;
  }
  void TearDown() override {
    game::SetSceneFlagByte(0);
    recorder_.reset();
    SceneObjectsTest::TearDown();
  }
  uint32_t Instance(const SceneRecordDraft& draft) {
    const uint32_t record = RecordAddress(Directory({draft}, kKeyframeModelsCycle), 0);
    // 4 bytes past a 16-byte boundary, as in an instance array.
    const uint32_t instance = Next(sizeof(game::AnimatedModelInstance) + 4) + 4;
    game::ConstructAnimatedModelInstance(instance);
    game::InitAnimatedModelInstance(instance, record, environment_);
    return instance;
  }
  void Evaluate(uint32_t d, int32_t position) {
    game::CallDefinitionUpdate(d, Clock(0, position), kKeyframeModelsCycle, 0);
    auto def = rex::GuestRef<game::SceneDefinition>(d);
    def->evaluationCount = def->evaluationCount + 1;
  }
  void Frame(uint32_t instance, float step = 1.0f) { game::UpdateAnimatedModelInstance(instance, environment_, step); }
  static rex::GuestRef<game::AnimatedModelInstance> A(uint32_t instance) {
    return rex::GuestRef<game::AnimatedModelInstance>(instance);
  }
  // The published matrix's translation x (the clip's x).
  static float PublishedX(uint32_t instance) {
    const int32_t p = A(instance)->publishedIndex;
    return p < 0 ? NAN : float(A(instance)->matrices[p][12]);
  }
  static int32_t EntryStamp(int32_t n) {
    return rex::GuestRef<game::StampedPositionEntry>(game::kStampedPositionTable + 16 + 64 * uint32_t(n))->stamp;
  }

  uint32_t environment_ = 0;
  std::unique_ptr<vk8test::SceneCallRecorder> recorder_;
};

// The first frame update after the trigger starts the play without a step;
// then a frame a step, looping back by count - 1 or holding at count - 1.
TEST_F(KeyframeModelTest, ItLoopsOrHoldsTheLastFrame) {
  struct Case {
    uint32_t mode;
    std::array<float, 6> x;
  };
  for (const Case& c : {Case{0, {0, 10, 20, 0, 10, 20}}, Case{1, {0, 10, 20, 30, 30, 30}}}) {
    const uint32_t instance = Instance(Keyframed(0, {c.mode, 0, 100}));
    EXPECT_EQ(A(instance)->loop, c.mode == 0 ? 1 : 0);
    const uint32_t d = HeldDefinition(instance);
    Evaluate(d, 100);
    EXPECT_EQ(int32_t(A(instance)->startRequests), 1);
    EXPECT_EQ(int32_t(A(instance)->publishedIndex), -1) << "the activation's own update publishes nothing";
    std::array<float, 6> seen{};
    for (float& x : seen) {
      Frame(instance);
      x = PublishedX(instance);
    }
    EXPECT_EQ(seen, c.x) << "mode " << c.mode;
    EXPECT_EQ(int32_t(A(instance)->playState), 0);
    // The definition asks once only.
    Evaluate(d, 500);
    EXPECT_EQ(int32_t(A(instance)->startRequests), 0);
  }
}

// Waiting: the pose at the start time is published every active frame; a
// start time lets the play begin part-way; no trigger time, no start.
TEST_F(KeyframeModelTest, ItWaitsAtTheStartTimeUntilTheTrigger) {
  const uint32_t instance = Instance(Keyframed(0, {1, 2, 100}, 300));
  const uint32_t d = HeldDefinition(instance);
  Evaluate(d, 150);
  for (int i = 0; i < 3; ++i) Frame(instance);
  EXPECT_EQ(PublishedX(instance), 20.0f);
  EXPECT_EQ(int32_t(A(instance)->playState), -1);
  Evaluate(d, 400);  // 300 since the window start
  Frame(instance);
  Frame(instance);
  EXPECT_EQ(PublishedX(instance), 30.0f);
  const uint32_t never = Instance(Keyframed(0, {0, 0, 100}, std::nullopt));
  Evaluate(HeldDefinition(never), 900);
  Frame(never);
  Frame(never);
  EXPECT_EQ(int32_t(A(never)->playState), -1);
  EXPECT_EQ(PublishedX(never), 0.0f);
}

// Inactive with the rewind flag: back to the start time and waiting.
TEST_F(KeyframeModelTest, LetGoItRewindsWhenTheRecordAsks) {
  for (int32_t rewind : {0, 1}) {
    const uint32_t instance = Instance(Keyframed(0, {1, 1, 100, rewind}));
    const uint32_t d = HeldDefinition(instance);
    Evaluate(d, 100);
    Frame(instance);
    Frame(instance);
    EXPECT_EQ(float(A(instance)->time), 2.0f);
    game::CallDefinitionStop(d);
    Frame(instance);
    EXPECT_EQ(float(A(instance)->time), rewind != 0 ? 1.0f : 2.0f) << rewind;
    EXPECT_EQ(int32_t(A(instance)->playState), rewind != 0 ? -1 : 0);
  }
}

// SceneFlagByte: whole frames (1.5 a step advances 1), play while no layer
// holds the record, and a reset that starts at Z.
TEST_F(KeyframeModelTest, TheSceneFlagStepsWholeFramesAndPlaysUnheld) {
  struct Case {
    uint8_t flag;
    std::array<float, 3> x;
  };
  for (const Case& c : {Case{0, {0, 15, 30}}, Case{1, {0, 10, 20}}}) {
    const uint32_t instance = Instance(Keyframed(0, {1, 0, 150}));
    const uint32_t d = HeldDefinition(instance);
    Evaluate(d, 100);
    game::SetSceneFlagByte(c.flag);
    std::array<float, 3> seen{};
    for (float& x : seen) {
      Frame(instance);
      x = PublishedX(instance);
    }
    EXPECT_EQ(seen, c.x) << int(c.flag);
    game::CallDefinitionStop(d);
    const float before = A(instance)->time;
    Frame(instance);
    EXPECT_EQ(float(A(instance)->time) > before, c.flag != 0) << "unheld, it plays only with the flag";
    game::SetSceneFlagByte(0);
  }
  const uint32_t instance = Instance(Keyframed(0, {1, 2, 100}));
  EXPECT_EQ(float(A(instance)->time), 2.0f);
  game::SetSceneFlagByte(1);
  game::ResetAnimatedModelInstance(instance, 0);
  EXPECT_EQ(float(A(instance)->startTime), 0.0f);
  EXPECT_EQ(float(A(instance)->time), 0.0f);
  Frame(instance);
  EXPECT_EQ(PublishedX(instance), 0.0f) << "unheld and published with the flag";
}

// Selector s writes entry AnimationEntryMap[s] (10 + s in our map) with the
// animation's own position: 11 (with 22) only while playing, 12 before S12
// and 13 from it whether playing or not, 60 only while playing, 10 always.
TEST_F(KeyframeModelTest, TheStampedEntriesFollowTheirSelectors) {
  struct Case {
    int32_t selector;
    std::vector<int32_t> waiting, playing_early, playing_late;
  };
  const Case cases[] = {
      {1, {}, {11, 22}, {11, 22}},
      {2, {12}, {12}, {13}},
      {50, {}, {60}, {60}},
      {0, {10}, {10}, {10}},
  };
  const int32_t all[] = {10, 11, 12, 13, 22, 60};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    const auto written = [&](int32_t stamp) {
      std::vector<int32_t> out;
      for (int32_t n : all) {
        if (EntryStamp(n) == stamp) out.push_back(n);
      }
      return out;
    };
    game::ResetStampedPositionTable(game::kStampedPositionTable);
    rex::GuestRef<game::StampedPositionTable>(game::kStampedPositionTable)->stamp = 1;
    const uint32_t instance = Instance(Keyframed(0, {1, 0, 100}, 300, c.selector));
    const uint32_t d = HeldDefinition(instance);
    Evaluate(d, 100);
    Frame(instance);
    EXPECT_EQ(written(1), c.waiting);
    rex::GuestRef<game::StampedPositionTable>(game::kStampedPositionTable)->stamp = 2;
    Evaluate(d, 400);
    Frame(instance);  // starts at time 0
    EXPECT_EQ(written(2), c.playing_early);
    Frame(instance);
    rex::GuestRef<game::StampedPositionTable>(game::kStampedPositionTable)->stamp = 3;
    Frame(instance);  // time 2
    EXPECT_EQ(written(3), c.playing_late);
    if (!c.playing_late.empty()) {
      auto e = rex::GuestRef<game::StampedPositionEntry>(game::kStampedPositionTable + 16 + 64 * uint32_t(c.playing_late[0]));
      EXPECT_EQ((std::array<float, 3>{e->position[0], e->position[1], e->position[2]}), (std::array<float, 3>{20, 0, 0}));
    }
  }
  // Outside 0 to 59: no entry.
  EXPECT_EQ(int32_t(A(Instance(Keyframed(0, {0}, 0, 60)))->entryNumber), -1);
  EXPECT_EQ(int32_t(A(Instance(Keyframed(0, {0}, 0, -1)))->entryNumber), -1);
}

// Before the first publish Draw passes the value on and Value gives F; an
// animation outside the table or a clip of one frame never publishes.
TEST_F(KeyframeModelTest, NothingIsDrawnBeforeTheFirstPublish) {
  const uint32_t models = ModelList(9, {0, 0, 0, 5});
  const uint32_t clock = ViewClock();
  for (int32_t animation : {0, 2, 7}) {
    SCOPED_TRACE(animation);
    const uint32_t instance = Instance(Keyframed(animation, {0, 0, 100}));
    const uint32_t d = HeldDefinition(instance);
    EXPECT_EQ(game::CallDefinitionDraw(d, 41, 5, 0), 41u);
    EXPECT_EQ(game::CallDefinitionValue(d, models, clock), ReadBE<float>(game::kSceneFarValue));
    Evaluate(d, 100);
    Frame(instance);
    EXPECT_EQ(int32_t(A(instance)->publishedIndex), animation == 0 ? 0 : -1);
    EXPECT_EQ(recorder_->draws.size(), 0u);
    EXPECT_EQ(game::CallDefinitionDraw(d, 41, 5, 0), 41u);
    EXPECT_EQ(recorder_->draws.size(), animation == 0 ? 1u : 0u);
    recorder_->draws.clear();
  }
}

// --- Reference composition ------------------------------------------------------------


// Ten frames of the tumbling clip, one a step: the published matrix is
// Rx(a0) Ry(a1) Rz(a2) T(p) of frame k's key, and the drawn one the record's
// rotation Rx(a) Ry(b) Rz(c) before it and the record's position after it.
TEST_F(KeyframeModelTest, ATenFrameReplayMatchesTheReferenceMatrices) {
  SceneRecordDraft draft = Keyframed(1, {1, 0, 100});
  draft.Rotation(0.5f, 0.25f, -0.75f);
  const uint32_t instance = Instance(draft);
  const uint32_t d = HeldDefinition(instance);
  Evaluate(d, 100);
  const double turn = double(ReadBE<float>(game::kAnglePeriod));
  const KeyframeModelsMatrix placement = ReferenceProduct(ReferenceProduct(ReferenceRotation(0, 0.5), ReferenceRotation(1, 0.25)), ReferenceRotation(2, -0.75));
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    Frame(instance);
    const SceneClipFrame f = Turning(k);
    KeyframeModelsMatrix expected = ReferenceIdentity();
    for (int axis = 0; axis < 3; ++axis) {
      expected = ReferenceProduct(expected, ReferenceRotation(axis, double(int16_t(f.angles[axis])) * turn / 65536.0));
    }
    expected = ReferenceProduct(expected, ReferenceTranslation(f.translation[0], f.translation[1], f.translation[2]));
    const int32_t p = A(instance)->publishedIndex;
    ASSERT_EQ(p, k % 2) << "the slots alternate";
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(float(A(instance)->matrices[p][i]), expected[i], 2e-4) << i;
    recorder_->draws.clear();
    game::CallDefinitionDraw(d, 0, 5, 0);
    ASSERT_EQ(recorder_->draws.size(), 1u);
    EXPECT_EQ(recorder_->draws[0].model, 9u);
    EXPECT_EQ(recorder_->draws[0].context, 5u);
    const KeyframeModelsMatrix drawn = ReferenceProduct(ReferenceProduct(placement, expected), ReferenceTranslation(100, 0, 50));
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(recorder_->draws[0].matrix[i], drawn[i], 2e-4) << i;
  }
}

// The arrays make type-6 instances of 2352 bytes, bound to their clips.
TEST_F(KeyframeModelTest, TheArraysMakeTheseInstances) {
  const uint32_t directory = Directory({Keyframed(0, {0}), Keyframed(1, {1, 3})}, kKeyframeModelsCycle);
  const uint32_t table = Next(sizeof(game::SceneInstanceTable));
  game::InitSceneInstanceTable(table);
  game::CreateSceneInstances(table, directory, kKeyframeModelsCycle, environment_);
  auto head = rex::GuestRef<game::InstanceArrayHead>(game::GetInstanceArrayHead(table, 6));
  ASSERT_EQ(int32_t(head->count), 2);
  const uint32_t second = head->array + 2352;
  EXPECT_EQ(uint32_t(A(second)->base.classTable), game::AnimatedModelInstanceClassTable());
  EXPECT_EQ(float(A(second)->time), 3.0f);
  EXPECT_EQ(uint32_t(A(second)->cursor.header), game::FindSceneAnimation(environment_, 1, 0));
  game::ReleaseSceneInstances(table, environment_);
  game::DestroySceneInstanceTable(table);
}

}  // namespace
