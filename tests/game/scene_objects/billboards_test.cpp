// Camera-facing models (types 1 and 19) and crossfading models (type 23):
// the world matrices they draw with against a known view, type 19's alpha
// over its keys and its ranking, and type 23's pair of tinted draws from
// the state its link names. Draws go to a recorded model draw.
#include <array>
#include <cmath>
#include <memory>

#include "game/cameras/rotations.h"
#include "game/math/math.h"
#include "game/scene_objects/billboards.h"
#include "game/scene_objects/crossfade_models.h"
#include "game/scene_objects/scene_helpers.h"
#include "scene_call_recorder.h"
#include "scene_objects_test.h"

namespace {

using vk8test::SceneRecordDraft;
using Matrix = std::array<float, 16>;

SceneRecordDraft Placed(uint16_t type, uint32_t model) {
  SceneRecordDraft r;
  r.type = type;
  r.position[0] = 4;
  r.position[1] = 1;
  r.position[2] = -20;
  r.model = model;
  return r;
}

// Type 19 over a window of 30 from 0 with keys (time, level).
SceneRecordDraft Fading(std::vector<std::pair<int32_t, int32_t>> keys, int32_t start = 0, int32_t length = 30) {
  SceneRecordDraft r = Placed(19, 6);
  r.window_start = start;
  r.window_length = length;
  std::vector<uint32_t> times, levels;
  for (auto [t, level] : keys) {
    times.push_back(uint32_t(t));
    levels.push_back(uint32_t(level));
  }
  if (!keys.empty()) r.Field(0x700, times).Field(0xE00000, levels);
  return r;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      for (int k = 0; k < 4; ++k) out[4 * r + c] += a[4 * r + k] * b[4 * k + c];
    }
  }
  return out;
}

class BillboardTest : public vk8test::SceneObjectsTest {
 protected:
  void SetUp() override {
    SceneObjectsTest::SetUp();
    recorder_ = std::make_unique<vk8test::SceneCallRecorder>();
  }
  void TearDown() override {
    for (uint32_t d : definitions_) game::CallDefinitionDelete(d);
    recorder_.reset();
    SceneObjectsTest::TearDown();
  }
  uint32_t Definition(const SceneRecordDraft& draft, int32_t cycle_length = 1000, uint32_t link = 0) {
    const uint32_t d = game::CreateSceneDefinition(RecordAddress(Directory({draft}, cycle_length), 0), link);
    EXPECT_NE(d, 0u);
    definitions_.push_back(d);
    return d;
  }
  uint32_t Colour(uint32_t definition) const { return rex::GuestRef<game::FadingBillboardDefinition>(definition)->colour; }
  // The view: turned by (0.3, 0.7, 0.2) and moved, so no axis is left alone.
  Matrix TurnedView() {
    const uint32_t m = Next(64);
    game::BuildRotationFromAnglesCBA(m, 0.3f, 0.7f, 0.2f);
    Matrix v;
    for (uint32_t i = 0; i < 16; ++i) v[i] = ReadBE<float>(m + 4 * i);
    v[12] = 5, v[13] = -2, v[14] = 7;
    return v;
  }

  std::vector<uint32_t> definitions_;
  std::unique_ptr<vk8test::SceneCallRecorder> recorder_;
};

// Both types draw with diag(scale) x (the view's rotation transposed) x the
// position: the model's rotation undoes the view's, so it faces the
// viewer. Type 1 is untinted; type 19 draws with the colour its last
// evaluation left.
TEST_F(BillboardTest, TheModelTurnsWithTheInverseViewRotationScaledAndPlaced) {
  const Matrix view = TurnedView();
  const uint32_t clock = ViewClock(&view);
  struct Case {
    const char* what;
    SceneRecordDraft draft;
    std::array<float, 3> scale;
  };
  // Unequal factors: the scale comes before the turn (diag(s) x B), so the
  // product with the view's rotation is diag(s) itself.
  SceneRecordDraft scaled = Placed(1, 3);
  scaled.Scale(2, 1, 3);
  SceneRecordDraft rotated = Placed(1, 3);
  rotated.Rotation(1, 1, 1);  // not used by these types
  const Case cases[] = {{"type 1, no scale", Placed(1, 3), {1, 1, 1}},
                        {"type 1, scale (2, 1, 3)", scaled, {2, 1, 3}},
                        {"rotation field ignored", rotated, {1, 1, 1}}};
  for (const Case& c : cases) {
    recorder_->draws.clear();
    EXPECT_EQ(game::CallDefinitionDraw(Definition(c.draft), 9, 0x40F00000, clock), 9u) << c.what;
    ASSERT_EQ(recorder_->draws.size(), 1u) << c.what;
    const vk8test::RecordedModelDraw& d = recorder_->draws[0];
    EXPECT_EQ(d.model, 3u);
    EXPECT_EQ(d.tint, 0xFFFFFFFFu) << c.what << ": type 1 never tints";
    EXPECT_EQ(d.context, 0x40F00000u);
    // M's rotation x the view's rotation = scale x I.
    Matrix rotation = d.matrix;
    rotation[12] = rotation[13] = rotation[14] = 0;
    Matrix v = view;
    v[12] = v[13] = v[14] = 0;
    const Matrix facing = Multiply(rotation, v);
    for (int i = 0; i < 16; ++i) {
      const float want = i == 15 ? 1.0f : (i % 5 == 0 ? c.scale[std::size_t(i / 5)] : 0.0f);
      EXPECT_NEAR(facing[std::size_t(i)], want, 1e-5f) << c.what << " " << i;
    }
    EXPECT_EQ((std::array<float, 4>{d.matrix[12], d.matrix[13], d.matrix[14], d.matrix[15]}),
              (std::array<float, 4>{4, 1, -20, 1}))
        << c.what;
  }
  // Type 19: the tint is the colour word.
  recorder_->draws.clear();
  const uint32_t fading = Definition(Fading({{10, 200}}));
  game::CallDefinitionUpdate(fading, Clock(0, 5), 1000, 0);
  game::CallDefinitionDraw(fading, 9, 0x40F00000, ViewClock(&view));
  ASSERT_EQ(recorder_->draws.size(), 1u);
  EXPECT_EQ(recorder_->draws[0].tint, 0x96FFFFFFu);
}

// The alpha follows the keys piecewise linearly from level 100 at the
// window start to level 0 at its end, in integer steps.
TEST_F(BillboardTest, TheFadingAlphaFollowsTheKeysOverTheWindow) {
  struct Case {
    const char* what;
    SceneRecordDraft draft;
    int32_t position;
    uint32_t alpha;
  };
  const Case cases[] = {
      // (100 x 5 + 200 x 5) / 10
      {"between the start and key 0", Fading({{10, 200}}), 5, 150},
      // key 0 passed: (200 x 20 + 0 x 0) / 20
      {"at key 0", Fading({{10, 200}}), 10, 200},
      {"at the window's end", Fading({{10, 200}}), 30, 0},
      // (200 x 10 + 50 x 10) / 20 between the keys; truncating
      {"between two keys", Fading({{10, 200}, {30, 50}}, 0, 40), 20, 125},
      {"truncated", Fading({{3, 0}}), 1, 66},
      // the last key's time is the window's end: no span, the end level
      {"span 0", Fading({{10, 200}}, 0, 10), 12, 0},
      // start 990 of a cycle of 1000, position 10: t = 20, (200 x 10) / 20
      {"wrapped into the cycle", Fading({{10, 200}}, 990), 10, 100},
      // a level above 255 keeps its low byte
      {"level 300", Fading({{10, 300}}), 10, 300 & 0xFF},
  };
  for (const Case& c : cases) {
    const uint32_t d = Definition(c.draft);
    game::CallDefinitionUpdate(d, Clock(0, c.position), 1000, 0);
    EXPECT_EQ(Colour(d), c.alpha << 24 | 0xFFFFFFu) << c.what;
    EXPECT_EQ(int32_t(rex::GuestRef<game::FadingBillboardDefinition>(d)->keyCount), int32_t(c.draft.fields.empty() ? 0 : c.draft.fields[1].words.size()))
        << c.what;
  }
  // Without keys: alpha 100 and no keys.
  const uint32_t none = Definition(Fading({}));
  game::CallDefinitionUpdate(none, Clock(0, 5), 1000, 0);
  EXPECT_EQ(Colour(none), 0x64FFFFFFu);
  EXPECT_EQ(int32_t(rex::GuestRef<game::FadingBillboardDefinition>(none)->keyCount), 0);
}

// Type 19 ranks by its distance while its sphere is in view and it has
// keys; otherwise far, whatever the distance.
TEST_F(BillboardTest, TheFadingModelRanksFarOutsideTheViewOrWithoutKeys) {
  const uint32_t models = ModelList(6, {0, 0, 0, 1});
  const float far = ReadBE<float>(game::kSceneFarValue);
  const uint32_t clock = ViewClock();
  const uint32_t ahead = Definition(Fading({{10, 200}}));  // at z = -20, before the eye
  game::CallDefinitionUpdate(ahead, clock, 1000, 0);
  const float near = game::CallDefinitionValue(ahead, models, clock);
  const uint32_t position = rex::GuestRef<game::SceneDefinition>(ahead)->record + 16;
  EXPECT_EQ(near, game::ModelDistancePriority(rex::Load<uint32_t>(models + 20) + 64 * 6, position, clock));
  EXPECT_NE(near, far);
  SceneRecordDraft behind = Fading({{10, 200}});
  behind.position[2] = 20;  // behind the eye
  const uint32_t b = Definition(behind);
  game::CallDefinitionUpdate(b, clock, 1000, 0);
  EXPECT_EQ(game::CallDefinitionValue(b, models, clock), far);
  // The sphere's centre offset moves it: behind, but offset back into view.
  const uint32_t offset_models = ModelList(6, {0, 0, -40, 1});
  EXPECT_NE(game::CallDefinitionValue(b, offset_models, clock), far);
  const uint32_t keyless = Definition(Fading({}));
  game::CallDefinitionUpdate(keyless, clock, 1000, 0);
  EXPECT_EQ(game::CallDefinitionValue(keyless, models, clock), far);
}

class CrossfadeTest : public BillboardTest {
 protected:
  // A state of n frames publishing entry 1 = (frame, blend).
  uint32_t State(int32_t n, int32_t published, int32_t frame, float blend) {
    const uint32_t s = Next(sizeof(game::CrossfadeState));
    auto state = rex::GuestRef<game::CrossfadeState>(s);
    state->frameCount = n;
    state->publishedIndex = published;
    state->entries[0].frame = 99;
    state->entries[0].blend = 0.5f;
    state->entries[1].frame = frame;
    state->entries[1].blend = blend;
    return s;
  }
};

// The current frame over the one before it, with complementary alphas; an
// alpha of 255 or more draws the current frame alone and untinted.
TEST_F(CrossfadeTest, TheCurrentFrameDrawsOverThePreviousWithComplementaryAlphas) {
  struct Draw {
    uint32_t model, tint;
  };
  struct Case {
    const char* what;
    int32_t n, frame;
    float blend;
    std::vector<Draw> draws;
  };
  const Case cases[] = {
      {"blend 1: alone", 6, 2, 1.0f, {{22, 0xFFFFFFFFu}}},
      {"blend above 1", 6, 2, 1.5f, {{22, 0xFFFFFFFFu}}},
      {"blend 0", 6, 2, 0.0f, {{22, 0x00FFFFFFu}, {21, 0xFFFFFFFFu}}},
      {"blend 0.5: alpha 127", 6, 2, 0.5f, {{22, 0x7FFFFFFFu}, {21, 0x80FFFFFFu}}},
      {"frame 0 of 6 pairs with 5", 6, 0, 0.25f, {{20, 0x3FFFFFFFu}, {25, 0xC0FFFFFFu}}},
      // a negative blend's alpha is huge as an unsigned word
      {"negative blend", 6, 2, -0.5f, {{22, 0xFFFFFFFFu}}},
  };
  SceneRecordDraft draft = Placed(23, 20);
  for (const Case& c : cases) {
    recorder_->draws.clear();
    const uint32_t d = Definition(draft, 1000, State(c.n, 1, c.frame, c.blend));
    EXPECT_EQ(game::CallDefinitionDraw(d, 9, 0x40F00000, 0), 9u) << c.what;
    ASSERT_EQ(recorder_->draws.size(), c.draws.size()) << c.what;
    for (std::size_t i = 0; i < c.draws.size(); ++i) {
      EXPECT_EQ(recorder_->draws[i].model, c.draws[i].model) << c.what << " " << i;
      EXPECT_EQ(recorder_->draws[i].tint, c.draws[i].tint) << c.what << " " << i;
    }
  }
  // Nothing published, or no state linked: nothing drawn.
  recorder_->draws.clear();
  EXPECT_EQ(game::CallDefinitionDraw(Definition(draft, 1000, State(6, -1, 2, 0.5f)), 9, 0x40F00000, 0), 9u);
  EXPECT_EQ(game::CallDefinitionDraw(Definition(draft), 9, 0x40F00000, 0), 9u);
  EXPECT_TRUE(recorder_->draws.empty());
}

// The placement: the record's rotation and position, never its scale.
TEST_F(CrossfadeTest, ThePlacementIsRotationAndPositionWithoutScale) {
  SceneRecordDraft plain = Placed(23, 20);
  plain.Rotation(0.25f, 0.5f, 0.75f);
  SceneRecordDraft scaled = plain;
  scaled.Scale(3, 3, 3);
  const uint32_t want = Next(64);
  game::ModelPlacementMatrix(want, RecordAddress(Directory({plain}, 1000), 0));
  for (const SceneRecordDraft& draft : {plain, scaled}) {
    recorder_->draws.clear();
    game::CallDefinitionDraw(Definition(draft, 1000, State(6, 1, 2, 1.0f)), 9, 0x40F00000, 0);
    ASSERT_EQ(recorder_->draws.size(), 1u);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(recorder_->draws[0].matrix[i], ReadBE<float>(want + 4 * i)) << i;
  }
}

TEST_F(CrossfadeTest, TheCrossfadeRanksFarOutsideTheView) {
  const uint32_t models = ModelList(20, {0, 0, 0, 1});
  const uint32_t clock = ViewClock();
  const float far = ReadBE<float>(game::kSceneFarValue);
  EXPECT_NE(game::CallDefinitionValue(Definition(Placed(23, 20)), models, clock), far);
  SceneRecordDraft beside = Placed(23, 20);
  beside.position[0] = 40;  // 40 to the side at depth 20: outside a 90 degree view, within the radius 50
  EXPECT_EQ(game::CallDefinitionValue(Definition(beside), models, clock), far);
}

}  // namespace
