// Type 16 scene objects: the random start of a reset from the carried
// seed, the segments a frame time passes, the published angles in turn,
// and the draw's order of scale, spin, the record's rotation and position.
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include "game/scene_objects/scene_type_constants.h"
#include "game/scene_objects/spinning_props.h"
#include "game/scene_objects/stamped_positions.h"
#include "scene_call_recorder.h"
#include "scene_objects_test.h"

namespace {

using vk8test::SceneRecordDraft;
constexpr float kPi = std::numbers::pi_v<float>;

SceneRecordDraft Prop(std::vector<uint32_t> counts) {
  SceneRecordDraft r;
  r.type = 16;
  r.position[0] = 3;
  r.position[1] = 4;
  r.position[2] = 5;
  r.model = 12;
  r.Field(0x3800, std::move(counts));
  return r;
}

uint32_t Step(uint32_t seed) { return seed * 1664525u + 1013904223u; }

class SpinningPropTest : public vk8test::SceneObjectsTest {
 protected:
  void SetUp() override {
    SceneObjectsTest::SetUp();
    recorder_ = std::make_unique<vk8test::SceneCallRecorder>();
    unit_ = ReadBE<float>(game::kPropDurationUnit);
    rate_ = ReadBE<float>(game::kPropPhaseRate);
    turn_ = ReadBE<float>(game::kPropFullTurn);
  }
  void TearDown() override {
    for (uint32_t d : definitions_) game::CallDefinitionDelete(d);
    recorder_.reset();
    SceneObjectsTest::TearDown();
  }
  // The instance 4 bytes past a 16-byte boundary, as in an instance array.
  uint32_t Instance(const SceneRecordDraft& draft) {
    record_ = RecordAddress(Directory({draft}, 100), 0);
    const uint32_t instance = Next(sizeof(game::SpinningPropInstance) + 4) + 4;
    game::ConstructSpinningPropInstance(instance);
    game::InitSpinningPropInstance(instance, record_, 0);
    return instance;
  }
  rex::GuestRef<game::SpinningPropInstance> P(uint32_t instance) const {
    return rex::GuestRef<game::SpinningPropInstance>(instance);
  }
  // From segment 0 at phase 0, active.
  void Start(uint32_t instance) {
    P(instance)->segment = 0;
    P(instance)->phase = 0.0f;
    P(instance)->base.activationCount = 1;
  }
  // The frame time that advances the phase by `units`.
  float Time(float units) const { return units / rate_; }
  float Published(uint32_t instance) const { return P(instance)->angles[int32_t(P(instance)->publishedIndex) & 1]; }
  uint32_t Definition(uint32_t instance) {
    const uint32_t d = game::CreateSceneDefinition(record_, instance);
    definitions_.push_back(d);
    return d;
  }

  float unit_ = 0, rate_ = 0, turn_ = 0;
  uint32_t record_ = 0;
  std::vector<uint32_t> definitions_;
  std::unique_ptr<vk8test::SceneCallRecorder> recorder_;
};

// From seed 0 the first step gives 1013904223: with three segments the
// start segment is 1013904223 mod 3 = 1, and the phase the second step
// mod the segment's whole units. The seed carries into the next reset.
TEST_F(SpinningPropTest, AResetStartsAtARandomSegmentAndPhaseFromTheCarriedSeed) {
  const uint32_t instance = Instance(Prop({1, 2, 1}));
  EXPECT_EQ(int32_t(P(instance)->segmentCount), 3);
  EXPECT_EQ((std::array<float, 3>{P(instance)->durations[0], P(instance)->durations[1], P(instance)->durations[2]}),
            (std::array<float, 3>{unit_, 2 * unit_, unit_}));
  const uint32_t s1 = Step(0), s2 = Step(s1);
  ASSERT_EQ(s1, 1013904223u);
  EXPECT_EQ(int32_t(P(instance)->segment), 1);
  EXPECT_EQ(float(P(instance)->phase), float(s2 % uint32_t(2 * unit_)));
  EXPECT_EQ(uint32_t(P(instance)->seed), s2);
  EXPECT_EQ(int32_t(P(instance)->publishedIndex), -1);
  // The next reset draws from s2.
  P(instance)->base.activationCount = 2;
  P(instance)->publishedIndex = 1;
  game::ResetSpinningPropInstance(instance, 0);
  const uint32_t s3 = Step(s2), s4 = Step(s3);
  EXPECT_EQ(int32_t(P(instance)->segment), int32_t(s3 % 3));
  EXPECT_EQ(uint32_t(P(instance)->seed), s4);
  EXPECT_EQ(int32_t(P(instance)->publishedIndex), -1);
  EXPECT_EQ(int32_t(P(instance)->base.activationCount), 0);
  // A first duration of Z: segment 0, phase Z, and the seed left alone.
  const uint32_t still = Instance(Prop({0, 2}));
  EXPECT_EQ(int32_t(P(still)->segment), 0);
  EXPECT_EQ(float(P(still)->phase), 0.0f);
  EXPECT_EQ(uint32_t(P(still)->seed), 0u);
}

// Segment i covers the angles A i / W to A (i + 1) / W over its own
// duration; a frame time may pass several segments, or whole turns.
TEST_F(SpinningPropTest, TheAngleRunsThroughTheSegmentsAtTheirOwnSpeeds) {
  struct Case {
    const char* what;
    std::vector<uint32_t> counts;
    float units;  // phase units of the frame time
    int32_t segment;
    float phase;
    float angle;
  };
  const float d = 22.5f;
  ASSERT_EQ(unit_, d);
  const Case cases[] = {
      {"W = 1: even", {4}, 45, 0, 45, kPi},
      {"W = 4: half the fast quarter", {1, 3, 1, 3}, d / 2, 0, d / 2, kPi / 4},
      {"W = 4: half the slow quarter", {1, 3, 1, 3}, d + 1.5f * d, 1, 1.5f * d, 3 * kPi / 4},
      {"two segments in one frame", {1, 3, 1, 3}, 4 * d + d / 2, 2, d / 2, 5 * kPi / 4},
      {"a whole segment lands on the next", {1, 3, 1, 3}, d, 1, 0, kPi / 2},
      {"a thousand turns and a bit", {1, 3, 1, 3}, 1000 * 8 * d + d / 2, 0, d / 2, kPi / 4},
  };
  for (const Case& c : cases) {
    const uint32_t instance = Instance(Prop(c.counts));
    Start(instance);
    game::UpdateSpinningPropInstance(instance, 0, Time(c.units));
    EXPECT_EQ(int32_t(P(instance)->segment), c.segment) << c.what;
    EXPECT_NEAR(float(P(instance)->phase), c.phase, 1e-3f) << c.what;
    EXPECT_EQ(int32_t(P(instance)->publishedIndex), 0) << c.what;
    EXPECT_NEAR(Published(instance), c.angle, 1e-5f) << c.what;
  }
}

// The scene steps its props with a time of 1 a frame of 1/60 s: with the
// image data a prop of durations (1, 3, 1, 3), the folder's propeller, turns
// a small step a frame, half a turn in 90 frames and once in 180 (3 s).
TEST_F(SpinningPropTest, TheImageDataTurnsAPropOfDurationsOneThreeOneThreeOnceInThreeSecondsOfFrames) {
  const uint32_t instance = Instance(Prop({1, 3, 1, 3}));
  Start(instance);
  game::UpdateSpinningPropInstance(instance, 0, 1.0f);
  // A frame is 1 / 22.5 of the first quarter's duration.
  EXPECT_NEAR(Published(instance), 2 * kPi / 4 / 22.5f, 1e-5f);
  for (int frame = 2; frame <= 90; ++frame) game::UpdateSpinningPropInstance(instance, 0, 1.0f);
  EXPECT_EQ(int32_t(P(instance)->segment), 2);
  EXPECT_NEAR(Published(instance), kPi, 1e-4f) << "half a turn after 1.5 s";
  for (int frame = 91; frame <= 180; ++frame) game::UpdateSpinningPropInstance(instance, 0, 1.0f);
  EXPECT_EQ(int32_t(P(instance)->segment), 0);
  EXPECT_NEAR(float(P(instance)->phase), 0.0f, 1e-3f) << "a whole turn after 3 s";
}

// Updates write angle 0, 1, 0 in turn, each published, the other left as
// it was; nothing moves while no layer holds the record. The activation
// rule's first update (time Z) publishes the angle without advancing it.
TEST_F(SpinningPropTest, AnglesArePublishedInTurnOnlyWhileActive) {
  const uint32_t instance = Instance(Prop({4}));
  P(instance)->segment = 0;
  P(instance)->phase = 45.0f;
  game::UpdateSpinningPropInstance(instance, 0, Time(10));
  EXPECT_EQ(int32_t(P(instance)->publishedIndex), -1) << "inactive";
  EXPECT_EQ(float(P(instance)->phase), 45.0f);
  // The layer's first evaluation raises the count and updates with Z.
  const uint32_t d = Definition(instance);
  rex::GuestRef<game::SceneDefinition>(d)->evaluationCount = 0;  // as the layer's first evaluation
  game::CallDefinitionUpdate(d, Clock(0, 0), 100, 0);
  EXPECT_EQ(int32_t(P(instance)->base.activationCount), 1);
  EXPECT_EQ(int32_t(P(instance)->publishedIndex), 0);
  EXPECT_EQ(float(P(instance)->phase), 45.0f);
  EXPECT_NEAR(float(P(instance)->angles[0]), kPi, 1e-6f);
  P(instance)->angles[1] = 99.0f;
  game::UpdateSpinningPropInstance(instance, 0, Time(11.25f));
  EXPECT_EQ(int32_t(P(instance)->publishedIndex), 1);
  EXPECT_NEAR(float(P(instance)->angles[1]), 1.25f * kPi, 1e-5f);
  EXPECT_NEAR(float(P(instance)->angles[0]), kPi, 1e-6f) << "the published angle is not written";
  game::UpdateSpinningPropInstance(instance, 0, Time(11.25f));
  EXPECT_EQ(int32_t(P(instance)->publishedIndex), 0);
  EXPECT_NEAR(float(P(instance)->angles[0]), 1.5f * kPi, 1e-5f);
  // The layer lets go: frozen.
  game::CallDefinitionStop(d);
  EXPECT_EQ(int32_t(P(instance)->base.activationCount), 0);
  game::UpdateSpinningPropInstance(instance, 0, Time(22.5f));
  EXPECT_EQ(int32_t(P(instance)->publishedIndex), 0);
  EXPECT_NEAR(Published(instance), 1.5f * kPi, 1e-5f);
}

// M = scale x Rz(angle) x the record's rotation x T(position): with a
// quarter turn, Ry(b) after it and x doubled, the model's x axis becomes
// 2 (0, 1, 0), its y axis (-cos b, 0, sin b), its z axis (sin b, 0, cos b).
TEST_F(SpinningPropTest, TheDrawSpinsTheModelBeforeTheRecordsRotationAndPosition) {
  const float b = 0.5f;
  SceneRecordDraft draft = Prop({4});
  draft.Rotation(0, b, 0).Scale(2, 1, 1);
  const uint32_t instance = Instance(draft);
  const uint32_t d = Definition(instance);
  EXPECT_EQ(game::CallDefinitionDraw(d, 9, 0x40F00000, 0), 9u) << "nothing published";
  EXPECT_TRUE(recorder_->draws.empty());
  Start(instance);
  game::UpdateSpinningPropInstance(instance, 0, Time(22.5f));  // a quarter turn
  EXPECT_EQ(game::CallDefinitionDraw(d, 9, 0x40F00000, 0), 9u);
  ASSERT_EQ(recorder_->draws.size(), 1u);
  const auto& m = recorder_->draws[0].matrix;
  const std::array<float, 16> want = {0,           2, 0,           0,  //
                                      -std::cos(b), 0, std::sin(b), 0,  //
                                      std::sin(b), 0, std::cos(b), 0,  //
                                      3,           4, 5,           1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[std::size_t(i)], want[std::size_t(i)], 1e-5f) << i;
  EXPECT_EQ(recorder_->draws[0].model, 12u);
  EXPECT_EQ(recorder_->draws[0].tint, 0xFFFFFFFFu);
}

}  // namespace
