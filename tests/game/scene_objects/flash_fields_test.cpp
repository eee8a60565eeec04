// Type 18 scene objects: the points the generator places (from seed 0 at
// load and reset), the sets counted down and published in turn, which
// points show, and the copies' turn toward a known camera.
#include <array>
#include <cmath>
#include <memory>

#include "game/math/math_data.h"
#include "game/render_handlers/mesh_data.h"
#include "game/scene_objects/flash_fields.h"
#include "game/scene_objects/scene_type_constants.h"
#include "scene_call_recorder.h"
#include "scene_objects_test.h"

namespace {

using vk8test::SceneRecordDraft;

SceneRecordDraft Flashes(int32_t n, int32_t range, int32_t width, int32_t height) {
  SceneRecordDraft r;
  r.type = 18;
  r.position[0] = 2;
  r.position[1] = 0;
  r.position[2] = -3;
  r.model = 8;
  r.Field(0xE00000, {uint32_t(n), uint32_t(range), uint32_t(width), uint32_t(height)});
  return r;
}

// The generator run backwards: the seed whose step gives `seed`.
uint32_t StepBack(uint32_t seed) {
  uint32_t inverse = 1664525u;  // Newton's iteration for the multiplier's inverse mod 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2u - 1664525u * inverse;
  return (seed - 1013904223u) * inverse;
}

class FlashFieldTest : public vk8test::SceneObjectsTest {
 protected:
  void SetUp() override {
    SceneObjectsTest::SetUp();
    Claim(game::kMeshImageData, game::kMeshImageDataEnd - game::kMeshImageData);  // the arc tangent's constants
    game::WriteMeshImageData();
    recorder_ = std::make_unique<vk8test::SceneCallRecorder>();
    unit_ = ReadBE<float>(game::kFlashOffsetUnit);
  }
  void TearDown() override {
    for (uint32_t d : definitions_) game::CallDefinitionDelete(d);
    for (uint32_t i : instances_) game::ReleaseFlashFieldInstance(i, 0);
    recorder_.reset();
    SceneObjectsTest::TearDown();
  }
  uint32_t Instance(const SceneRecordDraft& draft) {
    record_ = RecordAddress(Directory({draft}, 100), 0);
    const uint32_t instance = Next(sizeof(game::FlashFieldInstance) + 4) + 4;
    game::ConstructFlashFieldInstance(instance);
    game::InitFlashFieldInstance(instance, record_, 0);
    instances_.push_back(instance);
    return instance;
  }
  rex::GuestRef<game::FlashFieldInstance> F(uint32_t instance) const { return rex::GuestRef<game::FlashFieldInstance>(instance); }
  int32_t Delay(uint32_t instance, int set, uint32_t j) const { return ReadBE<int32_t>(F(instance)->sets[set].delays + 4 * j); }
  std::array<float, 3> Offset(uint32_t instance, int set, uint32_t j) const {
    const uint32_t at = F(instance)->sets[set].offsets + 16 * j;
    return {ReadBE<float>(at), ReadBE<float>(at + 4), ReadBE<float>(at + 8)};
  }
  uint32_t Definition(uint32_t instance) {
    const uint32_t d = game::CreateSceneDefinition(record_, instance);
    definitions_.push_back(d);
    return d;
  }

  float unit_ = 0;
  uint32_t record_ = 0;
  std::vector<uint32_t> definitions_, instances_;
  std::unique_ptr<vk8test::SceneCallRecorder> recorder_;
};

// From seed 0 the generator's 15 bits are 29535, 10546, 30441: delay
// (29535 x 100) >> 15 = 90, x = (10546 - 16384) x 10 / 32768 = -1.78 -> -1,
// y = 30441 x 10 / 32768 = 9.29 -> 9. Set 1 follows on from set 0.
TEST_F(FlashFieldTest, TheLoadPlacesBothSetsFromSeedZero) {
  const uint32_t instance = Instance(Flashes(2, 100, 10, 10));
  EXPECT_EQ(Delay(instance, 0, 0), 90);
  EXPECT_EQ(Offset(instance, 0, 0), (std::array<float, 3>{-1 * unit_, 9 * unit_, 0}));
  EXPECT_NE(Offset(instance, 1, 0), Offset(instance, 0, 0)) << "the sets differ";
  EXPECT_EQ(uint32_t(F(instance)->seed), 0u);
  EXPECT_EQ(int32_t(F(instance)->publishedSet), -1);
  EXPECT_EQ(int32_t(F(instance)->base.activationCount), 0);
  // Two records of the same parameters flash alike.
  const uint32_t twin = Instance(Flashes(2, 100, 10, 10));
  for (int set = 0; set < 2; ++set) {
    for (uint32_t j = 0; j < 2; ++j) {
      EXPECT_EQ(Delay(twin, set, j), Delay(instance, set, j));
      EXPECT_EQ(Offset(twin, set, j), Offset(instance, set, j));
    }
  }
  // n = 0: no arrays, no draws, still published.
  const uint32_t empty = Instance(Flashes(0, 100, 10, 10));
  EXPECT_EQ(uint32_t(F(empty)->sets[0].delays), 0u);
  F(empty)->base.activationCount = 1;
  game::UpdateFlashFieldInstance(empty, 0, 0);
  EXPECT_EQ(int32_t(F(empty)->publishedSet), 0);
  game::CallDefinitionDraw(Definition(empty), 9, 0x40F00000, ViewClock());
  EXPECT_TRUE(recorder_->draws.empty());
}

// The offsets' rounding toward zero at the rectangle's edges: the
// re-placement's second draw set to 0, 16384 and 32767.
TEST_F(FlashFieldTest, OffsetsRoundTowardZeroAcrossTheRectangle) {
  struct Case {
    uint32_t r2;
    float x;
  };
  const Case cases[] = {{0, -5}, {16384, 0}, {32767, 4}, {8192, -2}};
  for (const Case& c : cases) {
    const uint32_t instance = Instance(Flashes(1, 100, 10, 10));
    F(instance)->base.activationCount = 1;
    // The seed after the second step is 0x12340000 + r2; the point is due.
    F(instance)->seed = StepBack(StepBack(0x12340000u + c.r2));
    rex::Store<int32_t>(F(instance)->sets[0].delays, -1);
    game::UpdateFlashFieldInstance(instance, 0, 0);
    EXPECT_EQ(Offset(instance, 0, 0)[0], c.x * unit_) << c.r2;
  }
}

// Each update counts down the back set and publishes it; a point whose
// count falls below -1 is placed anew. With range 1 every delay is 0: a
// point shows from its placement and is placed again every second update
// of its set. A reset keeps the points and starts the generator at 0.
TEST_F(FlashFieldTest, TheSetsCountDownInTurnAndDuePointsArePlacedAgain) {
  const uint32_t instance = Instance(Flashes(1, 1, 10, 10));
  EXPECT_EQ(Delay(instance, 0, 0), 0);
  EXPECT_EQ(Delay(instance, 1, 0), 0);
  game::UpdateFlashFieldInstance(instance, 0, 0);
  EXPECT_EQ(int32_t(F(instance)->publishedSet), -1) << "inactive";
  EXPECT_EQ(Delay(instance, 0, 0), 0);
  F(instance)->base.activationCount = 1;
  const auto first = Offset(instance, 0, 0);
  const struct {
    int32_t published, delay0, delay1;
  } steps[] = {{0, -1, 0}, {1, -1, -1}, {0, 0, -1}, {1, 0, 0}};
  for (const auto& s : steps) {
    game::UpdateFlashFieldInstance(instance, 0, 0);
    EXPECT_EQ(int32_t(F(instance)->publishedSet), s.published);
    EXPECT_EQ(Delay(instance, 0, 0), s.delay0);
    EXPECT_EQ(Delay(instance, 1, 0), s.delay1);
  }
  // The load left the seed at 0: the two placements took six steps from it,
  // set 0's point coming out where the load's first one was.
  uint32_t seed = 0;
  for (int i = 0; i < 6; ++i) seed = seed * 1664525u + 1013904223u;
  EXPECT_EQ(uint32_t(F(instance)->seed), seed);
  EXPECT_EQ(Offset(instance, 0, 0), first);
  // The reset keeps the points; the next placement starts from seed 0
  // again (else it would take steps 7 to 9), where the first point came from.
  const auto kept = Offset(instance, 1, 0);
  game::ResetFlashFieldInstance(instance, 0);
  EXPECT_EQ(int32_t(F(instance)->publishedSet), -1);
  EXPECT_EQ(int32_t(F(instance)->base.activationCount), 0);
  EXPECT_EQ(Offset(instance, 1, 0), kept);
  F(instance)->base.activationCount = 1;
  rex::Store<int32_t>(F(instance)->sets[0].delays, -1);
  game::UpdateFlashFieldInstance(instance, 0, 0);
  EXPECT_EQ(Offset(instance, 0, 0), first);
}

// Every shown copy turns its z axis toward the camera (the view matrix's
// inverse), seen from the record's position, and stands at the record's
// position plus its offset turned by the record's rotation. Points still
// counting down are not drawn.
TEST_F(FlashFieldTest, CopiesFaceAKnownCameraAndStandAtTheirTurnedOffsets) {
  const float b = 0.7f;
  SceneRecordDraft draft = Flashes(1, 1, 10, 10);
  draft.Rotation(0, b, 0);
  const uint32_t instance = Instance(draft);
  const uint32_t d = Definition(instance);
  F(instance)->base.activationCount = 1;
  EXPECT_EQ(game::CallDefinitionDraw(d, 9, 0x40F00000, ViewClock()), 9u);
  EXPECT_TRUE(recorder_->draws.empty()) << "nothing published";
  game::UpdateFlashFieldInstance(instance, 0, 0);
  const std::array<float, 3> cameras[] = {{2, 0, 7}, {12, 0, -3}, {2, 10, 7}, {-5, -4, -10}};
  for (const auto& c : cameras) {
    // The view of a camera at c, unturned: T(-c).
    std::array<float, 16> view = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -c[0], -c[1], -c[2], 1};
    recorder_->draws.clear();
    EXPECT_EQ(game::CallDefinitionDraw(d, 9, 0x40F00000, ViewClock(&view)), 9u);
    ASSERT_EQ(recorder_->draws.size(), 1u);
    const auto& m = recorder_->draws[0].matrix;
    const float dx = c[0] - 2, dy = c[1] - 0, dz = c[2] + 3;
    // Turned by the yaw about y and then the pitch about x: the z axis is
    // (sin yaw, cos yaw sin pitch, cos yaw cos pitch), the direction to
    // the camera itself when the camera lies level or straight ahead.
    const float yaw = std::atan2(dx, dz), pitch = std::atan2(dy, std::sqrt(dx * dx + dz * dz));
    const std::array<float, 3> z = {std::sin(yaw), std::cos(yaw) * std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const std::array<float, 3> direction = {dx / length, dy / length, dz / length};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(m[std::size_t(8 + i)], z[std::size_t(i)], 1e-4f) << c[0] << " " << c[1] << " " << c[2];
      if (dx == 0 || dy == 0) {
        EXPECT_NEAR(m[std::size_t(8 + i)], direction[std::size_t(i)], 1e-4f);
      }
    }
    // The offset (-1 U, 9 U, 0) turned by Ry(b), then the position.
    const float x = -1 * unit_, y = 9 * unit_;
    EXPECT_NEAR(m[12], x * std::cos(b) + 2, 1e-5f);
    EXPECT_NEAR(m[13], y, 1e-5f);
    EXPECT_NEAR(m[14], -x * std::sin(b) - 3, 1e-5f);
    EXPECT_EQ(recorder_->draws[0].model, 8u);
  }
  // A point still counting down is not drawn.
  rex::Store<int32_t>(F(instance)->sets[0].delays, 5);
  recorder_->draws.clear();
  game::CallDefinitionDraw(d, 9, 0x40F00000, ViewClock());
  EXPECT_TRUE(recorder_->draws.empty());
}

}  // namespace
