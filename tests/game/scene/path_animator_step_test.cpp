// The path animator's step on the course ground: force and torque from the
// accumulators and gravity, the probes rested on the ground under the pivot
// one after another with their contact impulses, the drag after them, and
// the stop when the course area map blocks the body.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "console/heap.h"
#include "course_fixture.h"
#include "course_units.h"
#include "game/course/area_map.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/math/math_data.h"
#include "game/scene/path_followers.h"
#include "guest_test.h"

namespace {

using game::PathAnimator;
using rex::GuestRef;

constexpr uint32_t kCourseBase = 0x40300000;
constexpr uint32_t kFlatPath = 0x40280000;    // ground at 2 everywhere
constexpr uint32_t kLevelPath = 0x40280400;   // ground at 0 everywhere
constexpr uint32_t kFixturePath = 0x40280800;  // the standard course (a slope for x >= 0)
constexpr uint32_t kWallTree = 0x40380000;

class PathAnimatorStepTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(game::kCourseDataBase, game::kCourseDataEnd - game::kCourseDataBase);
    Claim(game::kCourseLineAddress, game::kCourseLineGlobalsEnd - game::kCourseLineAddress);
    Claim(game::kMathImageDataFirst, game::kMathImageDataEnd - game::kMathImageDataFirst);
    Claim(game::kImageOne, 4);
    Claim(game::kAnglePeriod, 4);
    Claim(game::kAngleInversePeriod, 4);
    game::WriteMathImageData();
    game::WriteCourseConstants();
    vk8test::UseUnitCourseLengths();
    game::WriteCourseClassTables();
    Claim(game::kPathFollowerImageData, game::kPathFollowerImageDataEnd - game::kPathFollowerImageData);
    game::WritePathFollowerImageData();
    game::WritePathFollowerClassTables();
    // Factors with plain answers: an impulse takes back half the speed into
    // the ground, no friction, no angular impulse, no damping, drag 1/4.
    WriteBE<float>(game::kAnimatorRestitution, -0.5f);
    WriteBE<float>(game::kAnimatorFriction, 0.0f);
    WriteBE<float>(game::kAnimatorAngularImpulse, 0.0f);
    WriteBE<float>(game::kAnimatorAngularDamping, 1.0f);
    WriteBE<float>(game::kAnimatorDrag, 0.25f);
    WriteBE<float>(game::kAnimatorContactThresholdA, 0.0f);
    WriteBE<float>(game::kAnimatorContactThresholdB, 0.0f);
    WriteBE<float>(game::kAnimatorGravity, 9.75f);
    WriteBE<float>(game::kAnimatorPivotHeight, 0.5f);

    uint32_t next = kCourseBase;
    auto place_course = [&](uint32_t path, const vk8test::FixtureCourse& course) {
      const vk8test::PlacedCourse placed =
          vk8test::PlaceCourse(course, next, [this](uint32_t a, const std::vector<uint8_t>& b) { WriteBytes(a, b.data(), b.size()); });
      next = (placed.legacyTreeA + uint32_t(course.legacyTreeA.size()) + 0xFFF) & ~0xFFFu;
      Claim(path, sizeof(game::PathObject));
      game::SetUpCourseLine(path, placed.points, placed.pointBytes, placed.profile, placed.spans, placed.spanBytes,
                            placed.gridA, placed.gridB);
    };
    for (const auto& [path, height] : {std::pair{kFlatPath, 2.0f}, std::pair{kLevelPath, 0.0f}}) {
      vk8test::FixtureCourse flat = vk8test::MakeFixtureCourse();
      const vk8test::FixtureCourse::GridFacts level = {height, 0.0f, 0.0f, 6, 12, 0, 1, 2, 3};
      flat.gridA = vk8test::FixtureGridBlock(level, 1, /*plain=*/true);
      flat.gridB = flat.gridA;
      place_course(path, flat);
    }
    place_course(kFixturePath, vk8test::MakeFixtureCourse());

    animator_ = console::OperatorNew(sizeof(PathAnimator));
    game::InitPathAnimator(animator_);
  }

  GuestRef<PathAnimator> A() const { return GuestRef<PathAnimator>(animator_); }
  // Position, momentum (and the velocity it gives) and the course.
  void Place(uint32_t course, std::array<float, 4> position, float momentum_y = 0) {
    game::SetPathAnimatorCourse(animator_, course);
    PutFloats(animator_ + 160, {position[0], position[1], position[2], position[3]});
    PutFloats(animator_ + 192, {0, momentum_y, 0, 0});
    PutFloats(animator_ + 240, {0, momentum_y, 0, 0});
  }
  // Tilts the body about z so that sin = -0.6, cos = 0.8: a body point
  // (x, 0, z) lies at height -0.6 x + 0.1 (pivot height 1/2): probes 1 and 4
  // (x = -1/2) at 0.4, probes 2 and 3 (x = 1/2) at -0.2, probe 0 at 0.9.
  void Tilt() {
    const float s = -0.3162277660f, c = 0.9486832981f;  // sin and cos of the half angle
    PutFloats(animator_ + 176, {0, 0, s, c});
    game::RecomputePathAnimatorState(animator_);
    game::RecomputePathAnimatorState(animator_);
  }
  float Y() const { return A()->position[1]; }
  float MomentumY() const { return A()->momentum[1]; }

  uint32_t animator_ = 0;
};

TEST_F(PathAnimatorStepTest, TheClassTakesTheStepInSlot2AndTheGroundComesFromTheCourse) {
  EXPECT_EQ(ReadBE<uint32_t>(game::PathAnimatorClassTable() + 8), rex::HostRoutineAddress<&game::StepPathAnimator>());
  const uint32_t normal = console::OperatorNew(16);
  game::SetPathAnimatorCourse(animator_, kFixturePath);
  // The standard course's grid A: the plane y = x / 48 for x >= 0.
  const float slope = vk8test::FixtureCourse::kGrids[0].slope, length = std::sqrt(1 + slope * slope);
  PutFloats(normal, {7, 7, 7, 7});
  EXPECT_NEAR(game::QueryPathAnimatorGround(animator_, 24, -12, normal), 0.5f, 1e-6f);
  const auto n = GetFloats<4>(normal);
  EXPECT_NEAR(n[0], -slope / length, 1e-6f);
  EXPECT_NEAR(n[1], 1 / length, 1e-6f);
  EXPECT_NEAR(n[2], 0.0f, 1e-6f);
  EXPECT_EQ(n[3], 7.0f) << "three floats are written";
  // Outside the grids' box: no ground, height 0 and the normal up.
  EXPECT_EQ(game::QueryPathAnimatorGround(animator_, 100, 100, normal), 0.0f);
  EXPECT_EQ((GetFloats<3>(normal)), (std::array<float, 3>{0, 1, 0}));
}

// Force = accumulator with gravity times mass taken from y, torque =
// accumulator, both accumulators cleared; a body above the ground is not
// moved; a probe exactly at the ground is not sunken; drag acts on the force
// with the velocity the impulses left.
TEST_F(PathAnimatorStepTest, ProbesAboveOrAtTheGroundLeaveTheBodyAndOneBelowRestsIt) {
  struct Case {
    const char* what;
    float y;            // position height over ground 2 (bottom probes at body height 0)
    float momentum;     // y momentum before the step
    float y_after, momentum_after;
  };
  // At 1.9 the first bottom probe is sunken: the body is lifted to 2 (g - 0)
  // and the impulse takes back half of the -2 into the ground; the other
  // three bottom probes are then exactly at the ground: no more impulses.
  const Case cases[] = {
      {"above", 2.5f, -2, 2.5f, -2},
      {"exactly at the ground", 2.0f, -2, 2.0f, -2},
      {"sunken by 0.1", 1.9f, -2, 2.0f, -1},
  };
  for (const Case& c : cases) {
    game::ResetPathAnimator(animator_);
    Place(kFlatPath, {-10, c.y, -10, 1}, c.momentum);
    PutFloats(animator_ + 464, {1, 2, 3});
    PutFloats(animator_ + 480, {4, 5, 6});
    A()->mass = 2.0f;
    game::StepPathAnimator(animator_);
    EXPECT_EQ(Y(), c.y_after) << c.what;
    EXPECT_FLOAT_EQ(MomentumY(), c.momentum_after) << c.what;
    EXPECT_FLOAT_EQ(float(A()->velocity[1]), c.momentum_after) << c.what << ": inverse mass 1";
    // 2 - 9.75 x 2 = -17.5, less the drag 1/4 of the velocity.
    EXPECT_FLOAT_EQ(float(A()->force[1]), -17.5f - 0.25f * c.momentum_after) << c.what;
    EXPECT_EQ(float(A()->force[0]), 1.0f) << c.what;
    EXPECT_EQ(float(A()->force[2]), 3.0f) << c.what;
    EXPECT_EQ((GetFloats<3>(animator_ + 416)), (std::array<float, 3>{4, 5, 6})) << c.what;
    EXPECT_EQ((GetFloats<3>(animator_ + 464)), (std::array<float, 3>{0, 0, 0})) << c.what;
    EXPECT_EQ((GetFloats<3>(animator_ + 480)), (std::array<float, 3>{0, 0, 0})) << c.what;
    EXPECT_EQ(A()->blocked, 0u) << c.what;
  }
}

// A tilted body whose probes 1 and 2 are both below the ground: probe 1 lifts
// it to g - 0.4, probe 2 (still below) to g + 0.2, and the second impulse
// answers the velocity the first left (-1, not -2). A threshold that the
// second probe's speed exceeds keeps its height correction but not its impulse.
TEST_F(PathAnimatorStepTest, TwoSunkenProbesSnapInTurnAndTheSecondImpulseSeesTheFirst) {
  struct Case {
    const char* what;
    float threshold_a, threshold_b;
    float momentum_after;
  };
  const Case cases[] = {
      {"both impulses: -2 + 1, then -1 + 1/2", 0, 0, -0.5f},
      {"the second probe's speed -1 exceeds threshold B", 0, -1.5f, -1},
      {"or threshold A", -1.5f, 0, -1},
      {"both speeds exceed -2.5: no impulse at all", -2.5f, -2.5f, -2},
  };
  for (const Case& c : cases) {
    WriteBE<float>(game::kAnimatorContactThresholdA, c.threshold_a);
    WriteBE<float>(game::kAnimatorContactThresholdB, c.threshold_b);
    game::ResetPathAnimator(animator_);
    Tilt();
    Place(kLevelPath, {-10, -0.5f, -10, 1}, -2);
    game::StepPathAnimator(animator_);
    EXPECT_NEAR(Y(), 0.2f, 1e-6f) << c.what << ": lifted by probe 2 after probe 1";
    EXPECT_NEAR(MomentumY(), c.momentum_after, 1e-6f) << c.what;
    EXPECT_NEAR(float(A()->velocity[1]), c.momentum_after, 1e-6f) << c.what;
    EXPECT_EQ(float(A()->momentum[0]), 0.0f) << c.what << ": the normal is straight up";
  }
}

// The impulse: j = c_rest (n . u) / inverse mass along the normal, friction
// along the unit tangent, the angular impulse r x (c_ang impulse) damped,
// then velocity and angular velocity from the new momenta.
TEST_F(PathAnimatorStepTest, AContactImpulseSplitsIntoNormalFrictionAndAngularParts) {
  WriteBE<float>(game::kAnimatorFriction, -0.5f);
  WriteBE<float>(game::kAnimatorFrictionLinear, 0.5f);
  WriteBE<float>(game::kAnimatorFrictionAngular, 0.25f);
  WriteBE<float>(game::kAnimatorAngularImpulse, 0.5f);
  WriteBE<float>(game::kAnimatorAngularDamping, 0.5f);
  const uint32_t u = console::OperatorNew(48), n = u + 16, r = u + 32;
  struct Case {
    const char* what;
    std::array<float, 4> u;
    std::array<float, 4> momentum, angularMomentum, angularVelocity;
  };
  // j = -0.5 x -4 / 0.5 = 4. Sliding along x: tangent (1, 0, 0), linear
  // friction 0.5 j x -0.5 = -1; A = (0, 2, 0), B = 0.5 (0.25 j)(-0.5, 0, 0) =
  // (-0.25, 0, 0); r x A = (-4, 0, 2), r x B = (0, -0.5, -0.25); damped by
  // 1/2 from (1, 1, 1, 2); angular velocity through diag(1, 2, 3, 1).
  const Case cases[] = {
      {"sliding", {3, -4, 0, 0}, {-1, 4, 0, 0}, {-1.5f, 0.25f, 1.375f, 1}, {-1.5f, 0.5f, 4.125f, 1}},
      {"along the normal: no tangent, no friction", {0, -4, 0, 0}, {0, 4, 0, 0}, {-1.5f, 0.5f, 1.5f, 1},
       {-1.5f, 1, 4.5f, 1}},
  };
  for (const Case& c : cases) {
    game::ResetPathAnimator(animator_);
    A()->inverseMass = 0.5f;
    PutFloats(animator_ + 208, {1, 1, 1, 2});
    for (int i = 0; i < 3; ++i) A()->worldInverseInertia.m[i][i] = float(i + 1);
    PutFloats(u, {c.u[0], c.u[1], c.u[2], c.u[3]});
    PutFloats(n, {0, 1, 0, 0});
    PutFloats(r, {1, -1, 2, 0});
    game::ApplyContactImpulse(animator_, u, n, r);
    EXPECT_EQ((GetFloats<4>(animator_ + 192)), c.momentum) << c.what;
    EXPECT_EQ((GetFloats<4>(animator_ + 208)), c.angularMomentum) << c.what;
    const std::array<float, 4> velocity = {c.momentum[0] / 2, c.momentum[1] / 2, 0, 0};
    EXPECT_EQ((GetFloats<4>(animator_ + 240)), velocity) << c.what;
    EXPECT_EQ((GetFloats<4>(animator_ + 384)), c.angularVelocity) << c.what;
  }
}

// A wall between the body's position and its reference point (the origin
// after a reset) stops the body: the x, y and z lanes of force, torque,
// momenta and velocities become 0, the w lanes stay, and the blocked flag
// stays 1 through later steps.
TEST_F(PathAnimatorStepTest, AWallBetweenThePositionAndTheReferencePointStopsTheBody) {
  // A wall along x = -5 from z = -20 to 20 (with a point on either side, as
  // course walls come), filed in one leaf over the whole course.
  vk8test::AreaTreeBuilder t;
  t.Root(-48, -48, 96, 96);
  t.Point(-5, -40);
  const uint32_t wall = t.Point(-5, -20);
  t.Point(-5, 20);
  t.Point(-5, 40);
  t.Entry(1, t.Node({int32_t(wall)}), 0);
  const std::vector<uint8_t> block = t.Build(vk8test::AreaTreeForm::kVersion2);
  WriteBytes(kWallTree, block.data(), block.size());
  game::LoadCourseAreaTreeA(game::CourseAreaMapObject.address(), kWallTree);

  for (const auto& [x, blocked] : {std::pair{-3.0f, false}, std::pair{-10.0f, true}}) {
    game::ResetPathAnimator(animator_);
    Place(kFlatPath, {x, 3, 0, 1}, -2);
    PutFloats(animator_ + 208, {1, 2, 3, 4});
    PutFloats(animator_ + 384, {5, 6, 7, 8});
    PutFloats(animator_ + 464, {1, 1, 1});
    PutFloats(animator_ + 480, {1, 1, 1});
    game::StepPathAnimator(animator_);
    const std::string what = "at x = " + std::to_string(x);
    EXPECT_EQ(game::IsPathAnimatorBlocked(animator_), blocked ? 1u : 0u) << what;
    EXPECT_EQ(A()->blocked, blocked ? 1u : 0u) << what;
    for (uint32_t field : {400u, 416u, 192u, 208u, 240u, 384u}) {
      const auto v = GetFloats<4>(animator_ + field);
      if (blocked) {
        EXPECT_EQ((std::array<float, 3>{v[0], v[1], v[2]}), (std::array<float, 3>{0, 0, 0})) << what << " +" << field;
      } else {
        EXPECT_NE((std::array<float, 3>{v[0], v[1], v[2]}), (std::array<float, 3>{0, 0, 0})) << what << " +" << field;
      }
    }
    EXPECT_EQ(ReadBE<float>(animator_ + 208 + 12), 4.0f) << what << ": w lanes stay";
    EXPECT_EQ(ReadBE<float>(animator_ + 384 + 12), 8.0f) << what;
    EXPECT_EQ(Y(), 3.0f) << what;
  }
  // Back on the near side of the wall: the flag stays until a reset.
  PutFloats(animator_ + 160, {-3, 3, 0, 1});
  game::StepPathAnimator(animator_);
  EXPECT_EQ(A()->blocked, 1u);
  game::ResetPathAnimator(animator_);
  EXPECT_EQ(A()->blocked, 0u);
}

}  // namespace
