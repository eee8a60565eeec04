// Placed scene models: the placement matrix, the type 0 and type 2 draws,
// and the flipbooks of types 5 and 34 (phases, published frames, the
// trigger test and the run states), drawing through a recorded model draw.
#include <cmath>
#include <memory>
#include <numbers>

#include "game/cameras/view_frustum.h"
#include "game/render_handlers/mesh_data.h"
#include "game/scene_objects/placed_models.h"
#include "game/scene_objects/stamped_positions.h"
#include "scene_call_recorder.h"
#include "scene_objects_test.h"

namespace {

using vk8test::SceneRecordDraft;
constexpr float kQuarter = std::numbers::pi_v<float> / 2;

SceneRecordDraft Placed(uint16_t type, float x, float y, float z, uint32_t model) {
  SceneRecordDraft r;
  r.type = type;
  r.position[0] = x;
  r.position[1] = y;
  r.position[2] = z;
  r.model = model;
  return r;
}

SceneRecordDraft Flipbook(uint16_t type, int32_t frames, std::vector<uint32_t> parameters, int32_t key = -1) {
  SceneRecordDraft r = Placed(type, 1, 2, 3, 40);
  r.Field(0x40000, {uint32_t(frames)});
  if (!parameters.empty()) r.Field(0x3800, std::move(parameters));
  if (key >= 0) r.Field(0x700, {uint32_t(key)});
  return r;
}

class PlacedModelsTest : public vk8test::SceneObjectsTest {
 protected:
  void SetUp() override {
    SceneObjectsTest::SetUp();
    // The arc tangent's constants (the yaw toward the eye).
    Claim(game::kMeshImageData, game::kMeshImageDataEnd - game::kMeshImageData);
    game::WriteMeshImageData();
    view_ = Next(sizeof(game::ViewFrustum));
    recorder_ = std::make_unique<vk8test::SceneCallRecorder>();
  }
  uint32_t RecordOf(const SceneRecordDraft& draft) {
    const uint32_t directory = Directory({draft}, 1000);
    return RecordAddress(directory, 0);
  }
  std::array<float, 16> Placement(const SceneRecordDraft& draft) {
    const uint32_t m = Next(64);
    game::ModelPlacementMatrix(m, RecordOf(draft));
    std::array<float, 16> out;
    for (uint32_t i = 0; i < 16; ++i) out[i] = ReadBE<float>(m + 4 * i);
    return out;
  }
  // A definition of the record's type with the given link.
  uint32_t Definition(uint32_t record, uint32_t link) {
    const uint32_t d = game::CreateSceneDefinition(record, link);
    EXPECT_NE(d, 0u);
    definitions_.push_back(d);
    return d;
  }
  void TearDown() override {
    for (uint32_t d : definitions_) game::CallDefinitionDelete(d);
    recorder_.reset();
    SceneObjectsTest::TearDown();
  }
  void Eye(float x, float y, float z) {
    auto v = rex::GuestRef<game::ViewFrustum>(view_);
    v->position[0] = x;
    v->position[1] = y;
    v->position[2] = z;
    v->position[3] = 1.0f;
  }

  uint32_t view_ = 0;
  std::vector<uint32_t> definitions_;
  std::unique_ptr<vk8test::SceneCallRecorder> recorder_;
  std::vector<vk8test::RecordedModelDraw>& Draws() { return recorder_->draws; }
};

void ExpectMatrix(const std::array<float, 16>& got, const std::array<float, 16>& want, const std::string& name) {
  for (uint32_t i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << name << " element " << i;
}

TEST_F(PlacedModelsTest, PlacementIsScaleThenRotationThenTranslation) {
  struct Case {
    const char* name;
    SceneRecordDraft record;
    std::array<float, 16> want;
  };
  const Case cases[] = {
      {"position alone", Placed(0, 5, 6, 7, 1), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}},
      {"scale 2", Placed(0, 5, 6, 7, 1).Scale(2, 2, 2), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1}},
      // Rz(c) rows (c, s, 0), (-s, c, 0): a quarter turn about z.
      {"c about z", Placed(0, 5, 6, 7, 1).Rotation(0, 0, kQuarter), {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}},
      // Ry(b) rows (c, 0, -s), (0, 1, 0), (s, 0, c).
      {"b about y", Placed(0, 0, 0, 0, 1).Rotation(0, kQuarter, 0), {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
      // Rx(a) Ry(b): row 1 of Rx is (0, 0, 1), which Ry takes to (1, 0, 0);
      // Ry Rx would leave (0, 0, 1).
      {"a then b", Placed(0, 0, 0, 0, 1).Rotation(kQuarter, kQuarter, 0),
       {0, 0, -1, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1}},
      // S x R: the scale of x stretches row 0 after the turn (R x S would
      // scale column 0 instead).
      {"scale before rotation", Placed(0, 0, 0, 0, 1).Rotation(0, 0, kQuarter).Scale(2, 1, 1),
       {0, 2, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) ExpectMatrix(Placement(c.record), c.want, c.name);
}

TEST_F(PlacedModelsTest, StaticModelsDrawAtTheirPlacementUntinted) {
  const uint32_t record = RecordOf(Placed(0, 5, 6, 7, 0x30000009).Scale(2, 2, 2));
  const uint32_t d = Definition(record, 0);
  EXPECT_EQ(game::CallDefinitionDraw(d, 77, 0x40F00000, view_), 77u);
  ASSERT_EQ(Draws().size(), 1u);
  const vk8test::RecordedModelDraw& draw = Draws()[0];
  EXPECT_EQ(draw.model, 0x30000009u);  // the model draw masks the node index itself
  EXPECT_EQ(draw.drawValue, 77u);
  EXPECT_EQ(draw.context, 0x40F00000u);
  EXPECT_EQ(draw.tint, 0xFFFFFFFFu);
  ExpectMatrix(draw.matrix, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1}, "static");
}

TEST_F(PlacedModelsTest, YawFacingModelsTurnAboutTheVerticalTowardTheEye) {
  struct Case {
    const char* name;
    SceneRecordDraft record;
    float eye[3];
    std::array<float, 16> want;
  };
  const Case cases[] = {
      {"eye along +z", Placed(2, 1, 2, 3, 4), {1, 50, 13}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}},
      // A quarter turn about y: row 0 (0, 0, -1), row 2 (1, 0, 0).
      {"eye on +x", Placed(2, 1, 2, 3, 4), {11, -5, 3}, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 3, 1}},
      {"rotation field ignored", Placed(2, 1, 2, 3, 4).Rotation(0.5f, 0.7f, 0.9f), {11, -5, 3},
       {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 3, 1}},
      {"scale kept", Placed(2, 1, 2, 3, 4).Scale(3, 3, 3), {1, 0, 13}, {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 1, 2, 3, 1}},
  };
  for (const Case& c : cases) {
    Draws().clear();
    Eye(c.eye[0], c.eye[1], c.eye[2]);
    const uint32_t d = Definition(RecordOf(c.record), 0);
    EXPECT_EQ(game::CallDefinitionDraw(d, 9, 0x40F00000, view_), 9u) << c.name;
    ASSERT_EQ(Draws().size(), 1u) << c.name;
    EXPECT_EQ(Draws()[0].model, 4u) << c.name;
    EXPECT_EQ(Draws()[0].tint, 0xFFFFFFFFu) << c.name;
    ExpectMatrix(Draws()[0].matrix, c.want, c.name);
  }
}

// --- Flipbooks ------------------------------------------------------------------------

class FlipbookTest : public PlacedModelsTest {
 protected:
  void SetUp() override {
    PlacedModelsTest::SetUp();
    // One phase unit per unit of time step, so that steps read as phases.
    WriteBE<float>(game::kFlipbookPhaseStep, 1.0f);
    WriteBE<float>(game::kFlipbookRateUnit, 1.0f);
    WriteBE<float>(game::kFlipbookHoldUnit, 1.0f);
    WriteBE<float>(game::kSceneTimeUnit, 1.0f);
  }
  uint32_t Instance5(const SceneRecordDraft& draft) {
    const uint32_t instance = Next(sizeof(game::FlipbookModelInstance));
    game::ConstructFlipbookModelInstance(instance);
    game::InitFlipbookModelInstance(instance, RecordOf(draft), 0);
    return instance;
  }
  uint32_t Instance34(const SceneRecordDraft& draft) {
    const uint32_t instance = Next(sizeof(game::TriggeredFlipbookInstance));
    game::ConstructTriggeredFlipbookInstance(instance);
    record_ = RecordOf(draft);
    game::InitTriggeredFlipbookInstance(instance, record_, 0);
    return instance;
  }
  static void Activate(uint32_t instance) { rex::GuestRef<game::SceneInstance>(instance)->activationCount = 1; }
  static int32_t Published5(uint32_t instance) {
    auto f = rex::GuestRef<game::FlipbookModelInstance>(instance);
    return f->publishedIndex < 0 ? -1 : int32_t(f->frames[f->publishedIndex & 1]);
  }
  static int32_t Published34(uint32_t instance) {
    auto t = rex::GuestRef<game::TriggeredFlipbookInstance>(instance);
    return t->publishedIndex < 0 ? -1 : int32_t(t->frames[t->publishedIndex & 1]);
  }
  uint32_t record_ = 0;
};

TEST_F(FlipbookTest, Type5PhasesWrapAtTheFrameCountAndPickFramesByFrameTime) {
  struct Case {
    const char* name;
    std::vector<uint32_t> parameters;  // frame time
    std::vector<float> steps;
    std::vector<int32_t> frames;
  };
  const Case cases[] = {
      {"frame time 1", {1}, {2.5f, 1.75f}, {2, 0}},  // 2.5 -> frame 2; 4.25 wraps to 0.25
      {"frame time 2", {2}, {2.5f, 1.0f}, {1, 1}},   // k = 1 at 2.5, 3.5 (n = 4 frames of 2 units)
      {"default frame time", {}, {3.5f, 1.0f}, {3, 0}},
  };
  for (const Case& c : cases) {
    const uint32_t instance = Instance5(Flipbook(5, 4, c.parameters));
    game::UpdateFlipbookModelInstance(instance, 0, 1.0f);
    EXPECT_EQ(Published5(instance), -1) << c.name << ": inactive, nothing published";
    Activate(instance);
    game::ResetFlipbookModelInstance(instance, 0);
    EXPECT_EQ(int32_t(rex::GuestRef<game::SceneInstance>(instance)->activationCount), 0) << c.name;
    Activate(instance);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      game::UpdateFlipbookModelInstance(instance, 0, c.steps[i]);
      EXPECT_EQ(Published5(instance), c.frames[i]) << c.name << " step " << i;
    }
  }
}

TEST_F(FlipbookTest, Type5HalfFrameTimeRunsTheSequenceTwicePerCycle) {
  // A frame time of 0.5 comes from a time unit of 0.5 and a parameter of 1.
  WriteBE<float>(game::kSceneTimeUnit, 0.5f);
  const uint32_t instance = Instance5(Flipbook(5, 4, {1}));
  Activate(instance);
  game::UpdateFlipbookModelInstance(instance, 0, 2.5f);  // k = 5
  EXPECT_EQ(Published5(instance), 1);
  game::UpdateFlipbookModelInstance(instance, 0, 1.75f);  // 4.25 wraps to 0.25: k = 0
  EXPECT_EQ(Published5(instance), 0);
}

TEST_F(FlipbookTest, FrameWordsAlternateAndThePublishedOneIsDrawn) {
  const uint32_t record = RecordOf(Flipbook(5, 4, {1}));
  const uint32_t instance = Next(sizeof(game::FlipbookModelInstance));
  game::ConstructFlipbookModelInstance(instance);
  game::InitFlipbookModelInstance(instance, record, 0);
  const uint32_t d = Definition(record, instance);
  auto f = rex::GuestRef<game::FlipbookModelInstance>(instance);
  // Before any update: nothing drawn, the draw value passed on.
  EXPECT_EQ(game::CallDefinitionDraw(d, 21, 0x40F00000, view_), 21u);
  EXPECT_TRUE(Draws().empty());
  Activate(instance);
  const struct {
    float step;
    int32_t index;
    int32_t word0, word1;
  } steps[] = {{1.0f, 0, 1, 0}, {1.0f, 1, 1, 2}, {1.0f, 0, 3, 2}};
  for (const auto& s : steps) {
    game::UpdateFlipbookModelInstance(instance, 0, s.step);
    EXPECT_EQ(int32_t(f->publishedIndex), s.index);
    EXPECT_EQ(int32_t(f->frames[0]), s.word0);
    EXPECT_EQ(int32_t(f->frames[1]), s.word1);
  }
  EXPECT_EQ(game::CallDefinitionDraw(d, 21, 0x40F00000, view_), 21u);
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].model, 43u);  // model 40 + frame 3
  EXPECT_EQ(Draws()[0].tint, 0xFFFFFFFFu);
  ExpectMatrix(Draws()[0].matrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, "flipbook");
}

TEST_F(FlipbookTest, Type34FramesRunForwardHoldAndComeBack) {
  // n = 4, hold 1 (mode 0, start 0, rate 1, hold 1): x past frame 3 first
  // spends the hold on it, then runs back (frame 1 is skipped on the way
  // back); from 2n - 2 on it shows frame 0.
  const struct {
    float phase;
    int32_t frame;
  } cases[] = {{0.5f, 0}, {2.9f, 2}, {3.5f, 3}, {4.0f, 3}, {5.5f, 3}, {6.5f, 2}, {7.0f, 0}, {7.5f, 0}};
  const uint32_t instance = Instance34(Flipbook(34, 4, {0, 0, 1, 1}, 0));
  auto t = rex::GuestRef<game::TriggeredFlipbookInstance>(instance);
  EXPECT_FLOAT_EQ(float(t->hold), 1.0f);
  EXPECT_FLOAT_EQ(float(t->period), 8.0f);  // (3 + 1) x K
  EXPECT_EQ(t->loop, 1);
  Activate(instance);
  for (const auto& c : cases) {
    t->phase = c.phase;  // waiting: the phase stays
    game::UpdateTriggeredFlipbookInstance(instance, 0, 1.0f);
    EXPECT_EQ(Published34(instance), c.frame) << "phase " << c.phase;
  }
}

TEST_F(FlipbookTest, Type34WaitsAtItsStartPhaseUntilTheTriggerTime) {
  const uint32_t instance = Instance34(Flipbook(34, 5, {1, 2}, 990));
  const uint32_t d = Definition(record_, instance);
  auto t = rex::GuestRef<game::TriggeredFlipbookInstance>(instance);
  auto clock = rex::GuestRef<game::ViewFrustum>(view_);
  // The record's window starts at 0; cycle length 1000.
  const struct {
    int32_t position;
    int32_t state;
  } clocks[] = {{500, game::kFlipbookWaiting}, {989, game::kFlipbookWaiting}, {-10, game::kFlipbookStartRequested}};
  for (const auto& c : clocks) {
    clock->coursePosition = c.position;
    rex::GuestRef<game::SceneDefinition>(d)->evaluationCount = 0;
    game::CallDefinitionUpdate(d, view_, 1000, 0);
    // The first evaluation raised the activation and ran the update at once.
    EXPECT_EQ(Published34(instance), 2) << c.position;
    EXPECT_EQ(int32_t(t->state), c.state) << c.position;
    game::CallDefinitionStop(d);
  }
  // Started: the next update runs with rate 1 x U.
  Activate(instance);
  game::UpdateTriggeredFlipbookInstance(instance, 0, 1.0f);
  EXPECT_EQ(int32_t(t->state), game::kFlipbookRunning);
  EXPECT_EQ(Published34(instance), 3);
}

TEST_F(FlipbookTest, TriggerTimesAreTakenWithinTheCycle) {
  // t = (position - window start) modulo the cycle length; 990 for a clock
  // 10 before the window start.
  const struct {
    int32_t window_start, position, trigger, state;
  } cases[] = {{100, 90, 990, 1}, {100, 90, 991, 0}, {100, 2100, 0, 1}, {100, 2099, 999, 1}, {0, 1500, 501, 0}};
  for (const auto& c : cases) {
    SceneRecordDraft draft = Flipbook(34, 3, {}, c.trigger);
    draft.window_start = c.window_start;
    const uint32_t instance = Instance34(draft);
    const uint32_t d = Definition(record_, instance);
    rex::GuestRef<game::ViewFrustum>(view_)->coursePosition = c.position;
    game::CallDefinitionUpdate(d, view_, 1000, 0);
    EXPECT_EQ(int32_t(rex::GuestRef<game::TriggeredFlipbookInstance>(instance)->state), c.state)
        << c.window_start << " " << c.position << " " << c.trigger;
  }
}

TEST_F(FlipbookTest, Type34RunsThroughItsModes) {
  const struct {
    const char* name;
    std::vector<uint32_t> parameters;
    int updates;
    std::vector<int32_t> frames;
    int32_t final_state;
  } cases[] = {
      // Loop back and forth, n = 3, no hold: period 4.
      {"loop", {0, 0, 1}, 6, {1, 2, 2, 0, 1, 2}, game::kFlipbookRunning},
      // Forward once: stops at phase n - 1 with the last frame.
      {"once", {1, 0, 1}, 4, {1, 2, 2, 2}, game::kFlipbookFinished},
      // Back and forth once: the period 4 ends the run on frame 0.
      {"back and forth once", {7, 0, 1}, 5, {1, 2, 2, 0, 0}, game::kFlipbookFinished},
  };
  for (const auto& c : cases) {
    const uint32_t instance = Instance34(Flipbook(34, 3, c.parameters, 0));
    auto t = rex::GuestRef<game::TriggeredFlipbookInstance>(instance);
    Activate(instance);
    t->state = game::kFlipbookStartRequested;
    std::vector<int32_t> frames;
    for (int i = 0; i < c.updates; ++i) {
      game::UpdateTriggeredFlipbookInstance(instance, 0, 1.0f);
      frames.push_back(Published34(instance));
    }
    EXPECT_EQ(frames, c.frames) << c.name;
    EXPECT_EQ(int32_t(t->state), c.final_state) << c.name;
    // A reset puts the instance back to waiting at its start phase.
    game::ResetTriggeredFlipbookInstance(instance, 0);
    EXPECT_EQ(int32_t(t->state), game::kFlipbookWaiting) << c.name;
    EXPECT_EQ(int32_t(t->publishedIndex), -1) << c.name;
  }
}

}  // namespace
