// Type 17: the scattered layout (the seed's values over successive groups,
// restarted at 0 by a new placement), the trigger delay, the parts' play
// (once or looping), the frame sequence with and without the hold cycle,
// facing or fixed draws, the ranking point, and the re-play in a new cycle.
#include <array>
#include <cmath>
#include <memory>
#include <optional>

#include "game/scene_objects/part_groups.h"
#include "scene_call_recorder.h"
#include "scene_objects_test.h"

namespace {

using vk8test::SceneClipFrame;
using vk8test::SceneRecordDraft;

constexpr int32_t kPartGroupsCycle = 1000;

struct Params {
  int32_t animation = 0;  // 0: four frames, 1: twenty
  int32_t duration = 1, count = 2, speed = 1, radius = 10;
  std::optional<int32_t> free_span = std::nullopt, hold_span = std::nullopt, loop = std::nullopt;
};

// Model 30, sequence length N, at (100, 0, 200), window start 100.
SceneRecordDraft GroupRecord(Params p, int32_t n = 4, std::optional<int32_t> delay = 0) {
  SceneRecordDraft r;
  r.type = 17;
  r.window_start = 100;
  r.model = 30;
  r.position[0] = 100;
  r.position[2] = 200;
  r.Field(0xE0, {uint32_t(p.animation)});
  std::vector<uint32_t> words = {uint32_t(p.duration), uint32_t(p.count), uint32_t(p.speed), uint32_t(p.radius)};
  for (auto v : {p.free_span, p.hold_span, p.loop}) {
    if (!v) break;
    words.push_back(uint32_t(*v));
  }
  r.Field(0xE00000, words);
  r.Field(0x40000, {uint32_t(n)});
  if (delay) r.Field(0x700, {uint32_t(*delay)});
  return r;
}

uint32_t Lcg(uint32_t s) { return s * 1664525u + 1013904223u; }

class PartGroupTest : public vk8test::SceneObjectsTest {
 protected:
  void SetUp() override {
    SceneObjectsTest::SetUp();
    recorder_ = std::make_unique<vk8test::SceneCallRecorder>();
    Claim(game::SceneRandomSeed(), 4);
    WriteBE<uint32_t>(game::SceneRandomSeed(), 0);
    // Steps of one frame at speed 1 and time step 1; hold phases of a frame.
    WriteBE<float>(game::kGroupSpeedUnit, 1.0f);
    WriteBE<float>(game::kGroupTimeRate, 1.0f);
    WriteBE<float>(game::kGroupHoldScale, 1.0f);
    std::vector<SceneClipFrame> frames(20);
    for (int k = 0; k < 20; ++k) frames[std::size_t(k)].translation[0] = float(k);
    environment_ = AnimationEnvironment(
        {vk8test::SceneClipBytes({frames.begin(), frames.begin() + 4}), vk8test::SceneClipBytes(frames)});
  }
  void TearDown() override {
    for (uint32_t g : groups_) game::ReleasePartGroupInstance(g, 0);
    recorder_.reset();
    SceneObjectsTest::TearDown();
  }
  uint32_t Instance(const SceneRecordDraft& draft) {
    const uint32_t record = RecordAddress(Directory({draft}, kPartGroupsCycle), 0);
    const uint32_t instance = Next(sizeof(game::PartGroupInstance));
    game::ConstructPartGroupInstance(instance);
    game::InitPartGroupInstance(instance, record, environment_);
    groups_.push_back(instance);
    return instance;
  }
  void Evaluate(uint32_t d, int32_t position, int32_t cycle = 0) {
    game::CallDefinitionUpdate(d, Clock(cycle, position), kPartGroupsCycle, 0);
    auto def = rex::GuestRef<game::SceneDefinition>(d);
    def->evaluationCount = def->evaluationCount + 1;
  }
  void Frame(uint32_t instance) { game::UpdatePartGroupInstance(instance, environment_, 1.0f); }
  static rex::GuestRef<game::PartGroupInstance> G(uint32_t instance) { return rex::GuestRef<game::PartGroupInstance>(instance); }
  static rex::GuestRef<game::GroupPart> P(uint32_t instance, uint32_t i) {
    return rex::GuestRef<game::GroupPart>(G(instance)->parts + 64 * i);
  }
  static int32_t State(uint32_t instance, uint32_t i = 0) { return P(instance, i)->state; }
  // Part i's published matrix, element e.
  static float Published(uint32_t instance, uint32_t i, uint32_t e) {
    return rex::Load<float>(G(instance)->matrices[G(instance)->publishedIndex] + 64 * i + 4 * e);
  }

  uint32_t environment_ = 0;
  std::vector<uint32_t> groups_;
  std::unique_ptr<vk8test::SceneCallRecorder> recorder_;
};

// Each placement draws two seed values: s1 sets the distance, s2 the angle.
TEST_F(PartGroupTest, LayoutsFollowTheSeedOverTwoGroupsAndRestartAtZero) {
  const uint32_t a = Instance(GroupRecord({.count = 2, .radius = 10}));
  const uint32_t b = Instance(GroupRecord({.count = 3, .radius = 20}));
  const double turn = double(ReadBE<float>(game::kAnglePeriod));
  uint32_t seed = 0;
  const auto expect = [&](uint32_t group, uint32_t i, double radius) {
    const uint32_t s1 = Lcg(seed), s2 = Lcg(s1);
    seed = s2;
    const double angle = double(s2 & 32767) / 32768.0 * turn, distance = double(s1 & 32767) / 32768.0 * radius;
    EXPECT_NEAR(float(P(group, i)->offset[0]), distance * std::cos(angle), 1e-3) << group << " " << i;
    EXPECT_NEAR(float(P(group, i)->offset[1]), distance * std::sin(angle), 1e-3) << group << " " << i;
    EXPECT_EQ(State(group, i), game::kPartIdle);
  };
  for (uint32_t i = 0; i < 2; ++i) expect(a, i, 10);
  for (uint32_t i = 0; i < 3; ++i) expect(b, i, 20);
  EXPECT_EQ(ReadBE<uint32_t>(game::SceneRandomSeed()), seed) << "the seed is left where the placements took it";
  // A new placement restarts from 0: b's first parts now lie as a's did,
  // twice as far out.
  game::ScatterGroupParts(b, 3);
  EXPECT_EQ(int32_t(G(b)->selector), 3);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(float(P(b, i)->offset[0]), 2 * float(P(a, i)->offset[0]), 1e-3);
    EXPECT_NEAR(float(P(b, i)->offset[1]), 2 * float(P(a, i)->offset[1]), 1e-3);
  }
  // The same selector places nothing (the seed still restarts).
  P(b, 0)->offset[0] = 999.0f;
  game::ScatterGroupParts(b, 3);
  EXPECT_EQ(float(P(b, 0)->offset[0]), 999.0f);
  EXPECT_EQ(ReadBE<uint32_t>(game::SceneRandomSeed()), 0u);
}

// Delay 0 arms at the first evaluation, a delay past any phase never; no
// delay field arms at once; an empty group skips the test.
TEST_F(PartGroupTest, TheTriggerDelayArmsEveryPart) {
  struct Case {
    const char* name;
    std::optional<int32_t> delay;
    int32_t position;
    int32_t state;
  };
  const Case cases[] = {{"delay 0", 0, 100, game::kPartArmed},
                        {"delay 300 at 299", 300, 399, game::kPartIdle},
                        {"delay 300 at 300", 300, 400, game::kPartArmed},
                        {"unreachable", 5000, 99, game::kPartIdle},
                        {"no delay field", std::nullopt, 150, game::kPartArmed}};
  for (const Case& c : cases) {
    const uint32_t g = Instance(GroupRecord({.count = 3}, 4, c.delay));
    Evaluate(HeldDefinition(g), c.position);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(State(g, i), c.state) << c.name << " part " << i;
    EXPECT_EQ(int32_t(G(g)->publishedIndex), 0) << "the activation's update publishes";
  }
  const uint32_t empty = Instance(GroupRecord({.count = 0}));
  const uint32_t d = HeldDefinition(empty);
  Evaluate(d, 100);
  EXPECT_EQ(game::CallDefinitionDraw(d, 6, 5, ViewClock()), 6u);
  EXPECT_TRUE(recorder_->draws.empty());
}

// Armed parts start playing at the next step (the pose is first taken in
// the step after); with n = 4 frames, loop 0 stops at time 3 (finished,
// holding that pose), loop 1 wraps by 3. The pose's x offset (the clip's x
// is its time) is in the published matrix.
TEST_F(PartGroupTest, PartsPlayOnceOrLoop) {
  struct Case {
    std::optional<int32_t> loop;
    std::array<float, 5> times;
    int32_t state;
  };
  for (const Case& c : {Case{std::nullopt, {1, 2, 3, 3, 3}, game::kPartFinished}, Case{0, {1, 2, 3, 3, 3}, game::kPartFinished},
                        Case{1, {1, 2, 0, 1, 2}, game::kPartPlaying}}) {
    SCOPED_TRACE(c.loop.value_or(-1));
    const uint32_t g = Instance(GroupRecord({.count = 1, .free_span = 0, .hold_span = 0, .loop = c.loop}));
    const uint32_t d = HeldDefinition(g);
    Evaluate(d, 100);
    std::array<float, 5> seen{};
    for (float& t : seen) {
      Frame(g);
      t = P(g, 0)->time;
      EXPECT_NEAR(Published(g, 0, 12), 100 + float(P(g, 0)->offset[0]) + float(P(g, 0)->cursor.time), 1e-4);
    }
    EXPECT_EQ(seen, c.times);
    EXPECT_EQ(State(g), c.state);
    // Finished stays finished: the trigger test needs part 0 idle.
    Evaluate(d, 500);
    Frame(g);
    EXPECT_EQ(State(g), c.state);
  }
}

// Without the hold fields the frame number cycles 1 to N - 1; with A 0 and
// B 2 (hold scale 1) an odd whole hold phase shows N - 1, and the timer
// comes back by L = (N - 1)(A + B) x duration once past it.
TEST_F(PartGroupTest, TheFrameSequenceAndItsHoldCycle) {
  struct Case {
    const char* name;
    Params params;
    std::array<int32_t, 8> frames;
  };
  const Case cases[] = {
      {"m < 6", {.animation = 1, .count = 1}, {0, 2, 3, 1, 2, 3, 1, 2}},
      {"A 0, B 2", {.animation = 1, .count = 1, .free_span = 0, .hold_span = 2, .loop = 1}, {0, 3, 3, 3, 2, 3, 1, 3}},
      {"A 1, B 0: no hold", {.animation = 1, .count = 1, .free_span = 1, .hold_span = 0, .loop = 1}, {0, 2, 3, 1, 2, 3, 1, 2}},
  };
  for (const Case& c : cases) {
    const uint32_t g = Instance(GroupRecord(c.params));
    Evaluate(HeldDefinition(g), 100);
    std::array<int32_t, 8> seen{};
    for (int32_t& f : seen) {
      Frame(g);
      f = P(g, 0)->frame;
    }
    EXPECT_EQ(seen, c.frames) << c.name;
  }
}

// Bit 19 clear: every part turned to the viewer (V x P); set with a
// rotation field: the record's rotation, drawn as published. Models are
// the record's plus the part's frame.
TEST_F(PartGroupTest, PartsFaceTheViewerUnlessFixed) {
  const std::array<float, 16> view = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};  // a quarter turn about y
  for (bool fixed : {false, true}) {
    SCOPED_TRACE(fixed);
    SceneRecordDraft draft = GroupRecord({.count = 2});
    draft.Rotation(0, 0.5f, 0);
    if (fixed) draft.Field(0x80000, {0});
    const uint32_t g = Instance(draft);
    const uint32_t d = HeldDefinition(g);
    Evaluate(d, 100);
    Frame(g);
    Frame(g);
    recorder_->draws.clear();
    game::CallDefinitionDraw(d, 0, 5, ViewClock(&view));
    ASSERT_EQ(recorder_->draws.size(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(recorder_->draws[i].model, 30u + uint32_t(int32_t(P(g, i)->frame)));
      std::array<float, 16> expected{};
      for (uint32_t e = 0; e < 16; ++e) expected[e] = Published(g, i, e);
      if (!fixed) {
        // V = the transpose of the view's rotation, times P.
        std::array<float, 16> v{}, out{};
        for (uint32_t r = 0; r < 3; ++r) {
          for (uint32_t col = 0; col < 3; ++col) v[4 * r + col] = view[4 * col + r];
        }
        v[15] = 1;
        for (uint32_t r = 0; r < 4; ++r) {
          for (uint32_t col = 0; col < 4; ++col) {
            float sum = 0;
            for (uint32_t k = 0; k < 4; ++k) sum += v[4 * r + k] * expected[4 * k + col];
            out[4 * r + col] = sum;
          }
        }
        expected = out;
      }
      for (uint32_t e = 0; e < 16; ++e) EXPECT_NEAR(recorder_->draws[i].matrix[e], expected[e], 1e-5) << i << " " << e;
    }
    // Fixed parts carry the record's turn about y (0.5): no longer the identity.
    EXPECT_EQ(std::abs(Published(g, 0, 0) - 1.0f) > 0.05f, fixed);
  }
}

// The ranking point is part 0's place: its matrix's translation row, which
// holds the group position already.
TEST_F(PartGroupTest, ValueRanksPartZerosPlace) {
  const uint32_t g = Instance(GroupRecord({.count = 2}));
  const uint32_t d = HeldDefinition(g);
  const uint32_t models = ModelList(30, {0, 0, 0, 1});
  EXPECT_EQ(game::CallDefinitionValue(d, models, ViewClock()), ReadBE<float>(game::kSceneFarValue)) << "nothing published";
  Evaluate(d, 100);
  const uint32_t clock = ViewClock();
  auto c = rex::GuestRef<game::ViewFrustum>(clock);
  for (uint32_t i = 0; i < 3; ++i) c->position[i] = Published(g, 0, 12 + i);
  EXPECT_FLOAT_EQ(game::CallDefinitionValue(d, models, clock), 3.0f + ReadBE<float>(game::kScenePriorityOffset));
  c->position[0] = float(c->position[0]) + 60;  // beyond the model's radius of 50
  EXPECT_EQ(game::CallDefinitionValue(d, models, clock), ReadBE<float>(game::kSceneFarValue));
}

// A finished group plays again when a layer takes it up in a new cycle (the
// parts placed again, idle, then armed); in the same cycle it stays.
TEST_F(PartGroupTest, AGroupReplaysInANewCycle) {
  const uint32_t g = Instance(GroupRecord({.count = 2}));
  uint32_t d = HeldDefinition(g);
  Evaluate(d, 100, 0);
  for (int i = 0; i < 5; ++i) Frame(g);
  ASSERT_EQ(State(g), game::kPartFinished);
  const float x = P(g, 1)->offset[0];
  game::CallDefinitionStop(d);
  d = HeldDefinition(g);
  Evaluate(d, 150, 0);
  EXPECT_EQ(State(g), game::kPartFinished) << "same cycle";
  game::CallDefinitionStop(d);
  WriteBE<uint32_t>(game::SceneRandomSeed(), 12345);
  d = HeldDefinition(g);
  Evaluate(d, 150, 1);
  EXPECT_EQ(State(g, 0), game::kPartArmed);
  EXPECT_EQ(State(g, 1), game::kPartArmed);
  EXPECT_EQ(float(P(g, 0)->time), 0.0f);
  EXPECT_EQ(int32_t(G(g)->selector), 1);
  // The layout from seed 0 is the load's: the seed of 0 at the start of the
  // test gave the same one.
  EXPECT_EQ(float(P(g, 1)->offset[0]), x);
  Frame(g);
  EXPECT_EQ(State(g), game::kPartPlaying);
}

TEST_F(PartGroupTest, TheArraysMakeAndReleaseTheseInstances) {
  const uint32_t directory = Directory({GroupRecord({.count = 3}), GroupRecord({.count = 1}, 2)}, kPartGroupsCycle);
  const uint32_t table = Next(sizeof(game::SceneInstanceTable));
  game::InitSceneInstanceTable(table);
  game::CreateSceneInstances(table, directory, kPartGroupsCycle, environment_);
  auto head = rex::GuestRef<game::InstanceArrayHead>(game::GetInstanceArrayHead(table, 17));
  ASSERT_EQ(int32_t(head->count), 2);
  const uint32_t first = head->array;
  EXPECT_EQ(uint32_t(G(first)->base.classTable), game::PartGroupInstanceClassTable());
  EXPECT_EQ(int32_t(G(first)->partCount), 3);
  EXPECT_EQ(int32_t(G(first)->selector), -1);
  const uint32_t parts = G(first)->parts;
  EXPECT_NE(console::HeapBytesFrom(parts), 0u);
  game::ReleaseSceneInstances(table, environment_);
  EXPECT_EQ(console::HeapBytesFrom(parts), 0u) << "freed";
  game::DestroySceneInstanceTable(table);
}

}  // namespace
