// Type 21: the trigger delay passed on once per hold, the play (waiting,
// a start part-way, wrapping or holding), the spin, sway and bob phases,
// the stamped entry, the draws of the body and its rotors at their mounts,
// and a ten-frame replay of body and rotor matrices against a reference.
#include <array>
#include <cmath>
#include <memory>
#include <optional>

#include "game/scene_objects/rotor_models.h"
#include "game/scene_objects/scene_animation.h"
#include "game/scene_objects/stamped_positions.h"
#include "scene_call_recorder.h"
#include "reference_matrices.h"
#include "scene_objects_test.h"

namespace {

using vk8test::SceneClipFrame;
using vk8test::SceneRecordDraft;
using RotorModelsMatrix = vk8test::ReferenceMatrix;
using vk8test::ReferenceIdentity;
using vk8test::ReferenceProduct;
using vk8test::ReferenceRotation;
using vk8test::ReferenceTranslation;

constexpr int32_t kRotorModelsCycle = 1000;

SceneClipFrame Key(int k) {
  SceneClipFrame f;
  f.translation[0] = 0.5f * float(k);
  f.translation[1] = float(k);
  f.translation[2] = -float(k);
  f.angles[0] = uint16_t(800 * k);
  f.angles[1] = uint16_t(65536 - 500 * k);
  f.angles[2] = uint16_t(300 * k);
  return f;
}
std::vector<SceneClipFrame> Keys(int n) {
  std::vector<SceneClipFrame> out;
  for (int k = 0; k < n; ++k) out.push_back(Key(k));
  return out;
}

// Body model 20, sub-models 21 and 22 on mounts 0 and 1 (axis 3 there: no
// tilt), window start 100.
SceneRecordDraft RotorRecord(int32_t animation, std::vector<uint32_t> motion, std::optional<int32_t> delay = std::nullopt,
                             uint32_t subs = 2) {
  SceneRecordDraft r;
  r.type = 21;
  r.window_start = 100;
  r.model = 20;
  r.position[0] = 10;
  r.position[1] = 5;
  r.position[2] = -20;
  r.Field(0xE0, {uint32_t(animation)});
  if (!motion.empty()) r.Field(0x3800, motion);
  if (delay) r.Field(0x700, {uint32_t(*delay)});
  if (subs > 0) {
    std::vector<uint32_t> models = {21, 22}, mounts = {0, 1};
    models.resize(subs);
    mounts.resize(subs);
    r.Field(0x1C000, models).Field(0xE00000, mounts);
  }
  return r;
}

class RotorModelTest : public vk8test::SceneObjectsTest {
 protected:
  void SetUp() override {
    SceneObjectsTest::SetUp();
    recorder_ = std::make_unique<vk8test::SceneCallRecorder>();
    // A frame a step of 1 at speed 100; slow phases that do not wrap in
    // ten steps, but the spin does.
    WriteBE<float>(game::kGroupTimeRate, 1.0f);
    WriteBE<float>(game::kRotorSpinRate, 2.0f);
    WriteBE<float>(game::kRotorSwayRate, 0.1f);
    WriteBE<float>(game::kRotorBobRate, 0.2f);
    WriteBE<float>(game::kRotorSwayAmplitude, 0.3f);
    WriteBE<float>(game::kRotorBobAmplitude, 0.5f);
    environment_ = AnimationEnvironment({vk8test::SceneClipBytes(Keys(4)), vk8test::SceneClipBytes(Keys(12))});
    turn_ = ReadBE<float>(game::kAnglePeriod);
  }
  void TearDown() override {
    recorder_.reset();
    SceneObjectsTest::TearDown();
  }
  uint32_t Instance(const SceneRecordDraft& draft) {
    const uint32_t record = RecordAddress(Directory({draft}, kRotorModelsCycle), 0);
    // 4 bytes past a 16-byte boundary, as in an instance array.
    const uint32_t instance = Next(sizeof(game::RotorModelInstance) + 4) + 4;
    game::ConstructRotorModelInstance(instance);
    game::InitRotorModelInstance(instance, record, environment_);
    return instance;
  }
  void Evaluate(uint32_t d, int32_t position) {
    game::CallDefinitionUpdate(d, Clock(0, position), kRotorModelsCycle, 0);
    auto def = rex::GuestRef<game::SceneDefinition>(d);
    def->evaluationCount = def->evaluationCount + 1;
  }
  void Frame(uint32_t instance, float t = 1.0f) { game::UpdateRotorModelInstance(instance, environment_, t); }
  static rex::GuestRef<game::RotorModelInstance> R(uint32_t instance) { return rex::GuestRef<game::RotorModelInstance>(instance); }

  uint32_t environment_ = 0;
  float turn_ = 0;
  std::unique_ptr<vk8test::SceneCallRecorder> recorder_;
};

// The update that takes the trigger starts the play and leaves the time;
// then a frame a step, wrapping by n - 1 (mode 0) or holding at n - 1.
TEST_F(RotorModelTest, ItWrapsOrHoldsAndStartsAnUpdateAfterTheTrigger) {
  struct Case {
    std::vector<uint32_t> motion;
    std::array<float, 6> times;
  };
  const Case cases[] = {
      {{0, 0, 100}, {0, 0, 1, 2, 0, 1}},   // the activation's update, the trigger's, then steps
      {{1, 0, 100}, {0, 0, 1, 2, 3, 3}},
      {{1, 2, 100}, {2, 2, 3, 3, 3, 3}},   // a start time
      {{1, 2}, {2, 2, 3, 3, 3, 3}},        // no speed element: O, a frame a step
      {{0}, {0, 0, 1, 2, 0, 1}},           // c < 2: start at Z, speed O
      {{}, {0, 0, 1, 2, 0, 1}},            // no motion field: mode 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.motion.size());
    const uint32_t instance = Instance(RotorRecord(0, c.motion));
    const uint32_t d = HeldDefinition(instance);
    Evaluate(d, 150);  // no delay field: triggered at once
    std::array<float, 6> seen{};
    seen[0] = R(instance)->time;
    EXPECT_EQ(int32_t(R(instance)->playState), -1) << "the activation's update ran before the trigger";
    for (std::size_t i = 1; i < seen.size(); ++i) {
      Frame(instance);
      seen[i] = R(instance)->time;
    }
    EXPECT_EQ(seen, c.times);
  }
}

// The delay: no trigger before it, one per hold; a second layer's request
// does nothing once playing.
TEST_F(RotorModelTest, TheDelayPassesOneTriggerPerHold) {
  const uint32_t instance = Instance(RotorRecord(0, {0, 0, 100}, 200));
  const uint32_t a = HeldDefinition(instance), b = HeldDefinition(instance);
  Evaluate(a, 150);
  Evaluate(a, 299);
  EXPECT_EQ(int32_t(R(instance)->triggerRequests), 0);
  Evaluate(a, 300);
  Evaluate(a, 400);
  EXPECT_EQ(int32_t(R(instance)->triggerRequests), 1);
  Frame(instance);
  EXPECT_EQ(int32_t(R(instance)->playState), 0);
  Evaluate(b, 350);
  Frame(instance);
  EXPECT_EQ(int32_t(R(instance)->triggerRequests), 1) << "taken only while waiting";
  game::CallDefinitionStop(a);
  EXPECT_EQ(rex::GuestRef<game::RotorModelDefinition>(a)->fired, 0);
  game::CallDefinitionStop(b);
  const float held = R(instance)->time;
  Frame(instance);
  EXPECT_EQ(float(R(instance)->time), held) << "nothing advances unheld";
}

TEST_F(RotorModelTest, TheSpinStaysInOneTurnAndTheSwayAndBobAtOrBelowIt) {
  WriteBE<float>(game::kRotorSpinRate, 7.0f);
  WriteBE<float>(game::kRotorSwayRate, 5.0f);
  WriteBE<float>(game::kRotorBobRate, 3.0f);
  const uint32_t instance = Instance(RotorRecord(0, {0, 0, 100}));
  Evaluate(HeldDefinition(instance), 150);
  for (int i = 0; i < 40; ++i) {
    Frame(instance, 0.37f * float(i % 5 + 1));
    const float spin = R(instance)->spin, sway = R(instance)->sway, bob = R(instance)->bob;
    EXPECT_GE(spin, 0.0f);
    EXPECT_LT(spin, turn_);
    EXPECT_GT(sway, 0.0f);
    EXPECT_LE(sway, turn_);
    EXPECT_LE(bob, turn_);
    EXPECT_EQ(float(R(instance)->slots[R(instance)->publishedIndex].spin), spin);
  }
}

// Our image data at the race's scene frame step (one race frame of 1/60 s
// a step): at speed 100 the clip plays a frame a step; over a second the
// blades spin about five turns, the sway and the bob take a fifth and a
// third of theirs.
TEST_F(RotorModelTest, TheImageDataPlaysAFrameAStepAndSpinsTheBladesAboutFiveTurnsASecond) {
  game::WriteAnimatedTypeImageData();
  const uint32_t instance = Instance(RotorRecord(1, {0, 0, 100}));
  Evaluate(HeldDefinition(instance), 150);
  Frame(instance);  // the trigger's update starts the play
  double spun = 0;
  float spin = R(instance)->spin, time = R(instance)->time;
  const float sway = R(instance)->sway, bob = R(instance)->bob;
  for (int frame = 1; frame <= 60; ++frame) {
    Frame(instance);
    if (frame <= 5) {
      EXPECT_FLOAT_EQ(float(R(instance)->time), time + 1.0f) << "frame " << frame;
    }
    time = R(instance)->time;
    // The spin runs backwards, wrapped into one turn.
    double step = double(spin) - double(float(R(instance)->spin));
    if (step < 0) step += double(turn_);
    spun += step;
    spin = R(instance)->spin;
  }
  EXPECT_GT(spun / double(turn_), 4.0);
  EXPECT_LT(spun / double(turn_), 6.0);
  EXPECT_NEAR((float(R(instance)->sway) - sway) / turn_, 1.0f / 5.2f, 0.01f);
  EXPECT_NEAR((float(R(instance)->bob) - bob) / turn_, 1.0f / 3.1f, 0.01f);
}

// Selector v picks RotorEntryMap[v] (30 + v in our map); outside 0 to 3,
// silent. The entry gets the body's place.
TEST_F(RotorModelTest, TheStampedEntryGetsTheBodyPlace) {
  game::ResetStampedPositionTable(game::kStampedPositionTable);
  rex::GuestRef<game::StampedPositionTable>(game::kStampedPositionTable)->stamp = 4;
  SceneRecordDraft draft = RotorRecord(0, {0, 0, 100});
  draft.Field(0x80000, {2});
  const uint32_t instance = Instance(draft);
  EXPECT_EQ(int32_t(R(instance)->stampedEntry), 32);
  Evaluate(HeldDefinition(instance), 150);
  Frame(instance);
  auto e = rex::GuestRef<game::StampedPositionEntry>(game::kStampedPositionTable + 16 + 64 * 32);
  EXPECT_EQ(int32_t(e->stamp), 4);
  const auto& slot = R(instance)->slots[R(instance)->publishedIndex];
  EXPECT_EQ((std::array<float, 3>{e->position[0], e->position[1], e->position[2]}),
            (std::array<float, 3>{slot.matrix[12], slot.matrix[13], slot.matrix[14]}));
  SceneRecordDraft silent = RotorRecord(0, {0});
  silent.Field(0x80000, {4});
  EXPECT_EQ(int32_t(R(Instance(silent))->stampedEntry), -1);
  EXPECT_EQ(int32_t(R(Instance(RotorRecord(0, {0})))->stampedEntry), -1);
}

// Nothing before the first publish; an unusable clip never publishes; no
// sub-model draws the body only.
TEST_F(RotorModelTest, WhatIsDrawn) {
  const uint32_t models = ModelList(20, {0, 0, 0, 3});
  for (int32_t animation : {0, 5}) {
    for (uint32_t subs : {0u, 2u}) {
      SCOPED_TRACE(animation * 10 + int32_t(subs));
      recorder_->draws.clear();
      const uint32_t instance = Instance(RotorRecord(animation, {0, 0, 100}, std::nullopt, subs));
      const uint32_t d = HeldDefinition(instance);
      EXPECT_EQ(game::CallDefinitionDraw(d, 9, 5, 0), 9u);
      EXPECT_EQ(game::CallDefinitionValue(d, models, ViewClock()), ReadBE<float>(game::kSceneFarValue));
      Evaluate(d, 150);
      EXPECT_EQ(game::CallDefinitionDraw(d, 9, 5, 0), 9u);
      EXPECT_EQ(recorder_->draws.size(), animation == 0 ? 1u + subs : 0u);
      if (animation == 0) {
        EXPECT_EQ(recorder_->draws[0].model, 20u);
        if (subs == 2) {
          EXPECT_EQ((std::vector<uint32_t>{recorder_->draws[1].model, recorder_->draws[2].model}),
                    (std::vector<uint32_t>{21, 22}));
        }
      }
    }
  }
}

// --- Reference composition ------------------------------------------------------------


// Ten frames of a twelve-frame clip, one a step after the trigger's update:
// body = Rrec T(position) Rx(a0) Ry(a1 + sin(sway) E1) Rz(a2) T(p + (0,
// sin(bob) E2, 0)); rotor j = Rz(spin) [tilt] T(mount) body.
TEST_F(RotorModelTest, ATenFrameReplayMatchesTheReferenceMatrices) {
  SceneRecordDraft draft = RotorRecord(1, {1, 0, 100});
  draft.Rotation(0.2f, -0.4f, 0.6f);
  const uint32_t instance = Instance(draft);
  const uint32_t d = HeldDefinition(instance);
  Evaluate(d, 150);  // the activation's update (step 0) and the trigger
  Frame(instance);   // takes the trigger: time 0
  const RotorModelsMatrix placement =
      ReferenceProduct(ReferenceProduct(ReferenceProduct(ReferenceRotation(0, 0.2), ReferenceRotation(1, -0.4)), ReferenceRotation(2, 0.6)), ReferenceTranslation(10, 5, -20));
  auto mount = [](int i) { return rex::GuestRef<game::MountDescriptor>(game::kRotorMountTable + 20 * uint32_t(i)); };
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    if (k > 0) Frame(instance);
    const double steps = double(k + 1);  // updates with t = 1 since the activation
    const double sway = 0.1 * steps, bob = 0.2 * steps;
    const SceneClipFrame f = Key(k);
    const auto a = [&](int i) { return double(int16_t(f.angles[i])) * double(turn_) / 65536.0; };
    RotorModelsMatrix body = ReferenceProduct(placement, ReferenceRotation(0, a(0)));
    body = ReferenceProduct(body, ReferenceRotation(1, a(1) + std::sin(sway) * 0.3));
    body = ReferenceProduct(body, ReferenceRotation(2, a(2)));
    body = ReferenceProduct(body, ReferenceTranslation(f.translation[0], f.translation[1] + std::sin(bob) * 0.5, f.translation[2]));
    recorder_->draws.clear();
    game::CallDefinitionDraw(d, 0, 5, 0);
    ASSERT_EQ(recorder_->draws.size(), 3u);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(recorder_->draws[0].matrix[i], body[i], 5e-4) << "body " << i;
    double spin = -2.0 * steps;
    while (spin < 0) spin += double(turn_);
    for (int j = 0; j < 2; ++j) {
      RotorModelsMatrix rotor = ReferenceRotation(2, spin);
      const int32_t axis = mount(j)->tiltAxis;
      if (axis >= 0 && axis <= 2) rotor = ReferenceProduct(rotor, ReferenceRotation(axis, float(mount(j)->tiltAngle)));
      rotor = ReferenceProduct(rotor, ReferenceTranslation(mount(j)->offset[0], mount(j)->offset[1], mount(j)->offset[2]));
      rotor = ReferenceProduct(rotor, body);
      for (int i = 0; i < 16; ++i) EXPECT_NEAR(recorder_->draws[1 + j].matrix[i], rotor[i], 5e-3) << "rotor " << j << " " << i;
    }
  }
}

TEST_F(RotorModelTest, TheArraysMakeTheseInstances) {
  const uint32_t directory = Directory({RotorRecord(0, {0}), RotorRecord(1, {1, 3}, 5, 1)}, kRotorModelsCycle);
  const uint32_t table = Next(sizeof(game::SceneInstanceTable));
  game::InitSceneInstanceTable(table);
  game::CreateSceneInstances(table, directory, kRotorModelsCycle, environment_);
  auto head = rex::GuestRef<game::InstanceArrayHead>(game::GetInstanceArrayHead(table, 21));
  ASSERT_EQ(int32_t(head->count), 2);
  const uint32_t second = head->array + sizeof(game::RotorModelInstance);
  EXPECT_EQ(uint32_t(R(second)->base.classTable), game::RotorModelInstanceClassTable());
  EXPECT_EQ(float(R(second)->time), 3.0f);
  EXPECT_EQ(int32_t(R(second)->subModelCount), 1);
  EXPECT_EQ(uint32_t(R(second)->cursor.header), game::FindSceneAnimation(environment_, 1, 0));
  game::ReleaseSceneInstances(table, environment_);
  game::DestroySceneInstanceTable(table);
}

}  // namespace
