// The course solution of a car against one straight wall of a small area
// map: grid z = 0 from x = -60 to 60, bodies on the side of positive grid z
// (negative body z). No course line is set up, so no surface lies under the
// wall. The player car's first contact shape is a box 2 wide and 4 long.
// Image constants' stand-ins: grid scale 1/4, grid step 4, sub-step 0.5,
// along-wall factor 3/4, rebound speed 1.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "car_test.h"
#include "course_fixture.h"
#include "game/car_classes/player_car.h"
#include "game/course/area_map.h"
#include "game/course/course_data.h"
#include "game/course/walls.h"

namespace cartest {
namespace {

using game::RaceCar;
using Vec = std::array<float, 3>;

class CourseSolution : public CarTest {
 protected:
  static constexpr uint32_t kTree = kCourseBase;
  static constexpr uint32_t kOut = kScratch + 0x400;  // the direct solver's outputs

  void SetUp() override {
    CarTest::SetUp();
    WriteCarRecords();
    vk8test::AreaTreeBuilder t;
    t.Root(-64, -64, 128, 128);
    t.Point(-60, 0);
    t.Point(60, 0);
    t.Entry(1, t.Node({0}), 0);
    const std::vector<uint8_t> block = t.Build(vk8test::AreaTreeForm::kVersion2);
    WriteBytes(kTree, block.data(), block.size());
    game::CourseAreaMapInitialiser();
    game::LoadCourseAreaTreeA(game::CourseAreaMapObject.address(), kTree);
    car_ = SetUpCar(0, game::kPlayerCarKind, 0);
    RaceCar& c = R();
    for (int r = 0; r < 3; ++r) {
      for (int col = 0; col < 4; ++col) c.body.frame[r][col] = r == col ? 1.0f : 0.0f;
    }
    // The body's corners: the first contact shape's, in body units.
    const float corners[4][3] = {{-1, 0, -2}, {1, 0, -2}, {-1, 0, 2}, {1, 0, 2}};
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 3; ++j) c.body.wheelVectors[i][j] = corners[i][j];
    }
  }
  RaceCar& R() { return C(0); }
  // Grid point (x, y, z) as a body point.
  static Vec Body(const Vec& grid) { return {grid[0] * 4, -grid[1] * 4, -grid[2] * 4}; }
  void Move(const Vec& fromGrid, const Vec& toGrid, float headingFrom = 0, float headingTo = 0) {
    game::CarBody& b = R().body;
    const Vec from = Body(fromGrid), to = Body(toGrid);
    for (int i = 0; i < 3; ++i) {
      b.previousPosition[i] = from[std::size_t(i)];
      b.position[i] = to[std::size_t(i)];
      b.frame[3][i] = to[std::size_t(i)];
    }
    b.secondAngles.angle[1] = headingFrom;
    b.angles.angle[1] = headingTo;
  }
  // The solver run directly from `from` to `to` (grid units) on the hit
  // list at `to`: result, correction, A, S, T.
  struct Direct {
    int32_t result;
    Vec correction, a;
    float s, t;
  };
  Direct Solve(const Vec& from, const Vec& to, float headingFrom = 0, float headingTo = 0) {
    Claim(kOut, 0x100);
    const uint32_t list = VK8_CAR_FIELD(car_, hitList);
    game::QueryCourseAreaMap(list, to[0], to[2], 0, 0);
    for (uint32_t i = 0; i < 0x100; i += 4) WriteBE<float>(kOut + i, 0);
    PutFloats(kOut, {from[0], from[1], from[2]});
    PutFloats(kOut + 0x10, {to[0], to[1], to[2]});
    const int32_t r = game::SolveWallContactCore(list, kOut + 0x10, kOut, headingTo, headingFrom, kOut + 0x20,
                                                 kOut + 0x30, kOut + 0x40, kOut + 0x44, kOut + 0x50, kOut + 0x60,
                                                 kOut + 0x70);
    return {r, GetFloats<3>(kOut + 0x20), GetFloats<3>(kOut + 0x30), ReadBE<float>(kOut + 0x40),
            ReadBE<float>(kOut + 0x44)};
  }
  static Vec Three(const game::be<float> (&v)[3]) { return {v[0], v[1], v[2]}; }

  uint32_t car_ = 0;
};

TEST_F(CourseSolution, AFreeMoveLeavesNothingBehind) {
  RaceCar& c = R();
  for (uint32_t i = 0; i < sizeof(game::WallContactRecord); i += 4) {
    WriteBE<float>(VK8_CAR_FIELD(car_, wallContact) + i, 3);
  }
  c.body.wallContactFlag = 1;
  for (int i = 0; i < 3; ++i) c.body.worldVelocity[i] = float(i + 1);
  Move({0, 0, 5}, {1, 0, 4});
  EXPECT_EQ(game::SolveCarCourseContact(car_), 0);
  const game::WallContactRecord& w = c.wallContact;
  for (const auto* v : {&w.normalPush, &w.correction, &w.wallDirection}) EXPECT_EQ(Three(*v), (Vec{0, 0, 0}));
  EXPECT_EQ(int32_t(w.result), 0);
  EXPECT_EQ(float(w.contactAngle), 0.0f);
  EXPECT_EQ(float(w.impact), 0.0f);
  EXPECT_EQ(uint32_t(w.word304), Bits(3));  // not part of the record's clearing
  EXPECT_EQ(int16_t(c.body.wallContactFlag), 0);
  EXPECT_EQ(Three(c.body.position), Body({1, 0, 4}));
  EXPECT_EQ(Three(c.body.worldVelocity), (Vec{1, 2, 3}));
  // The corners in grid units, y and z turned over.
  EXPECT_EQ(Three(c.body.gridCorners[0]), (Vec{1 - 0.25f, 0, 4 + 0.5f}));
  EXPECT_EQ(Three(c.body.gridCorners[3]), (Vec{1 + 0.25f, 0, 4 - 0.5f}));
}

TEST_F(CourseSolution, SegmentsOfTheSweep) {
  struct Case {
    std::string what;
    Vec from, to;
    bool halves, firstHalf;
  };
  // Sub-step 0.5 grid units in the plane.
  const Case cases[] = {
      {"the sub-step exactly, a large climb: one segment", {0, 0, 2.25f}, {0, 40, 1.75f}, false, false},
      {"longer: a contact in the first half", {0, 0, 2.25f}, {0, 0, 0.25f}, true, true},
      {"longer: a contact only in the second half", {0, 0, 3}, {0, 0, 2}, true, false},
  };
  for (const Case& k : cases) {
    Move(k.from, k.to, 0.25f, 0.75f);
    const Vec mid = {k.from[0] + 0.5f * (k.to[0] - k.from[0]), k.from[1] + 0.5f * (k.to[1] - k.from[1]),
                     k.from[2] + 0.5f * (k.to[2] - k.from[2])};
    Direct expected{};
    if (!k.halves) {
      expected = Solve(k.from, k.to, 0.25f, 0.75f);
    } else {
      const Direct first = Solve(k.from, mid, 0.25f, 0.5f);
      ASSERT_EQ(first.result != 0, k.firstHalf) << k.what;
      if (k.firstHalf) {
        expected = first;
        for (int i = 0; i < 3; ++i) {
          expected.correction[std::size_t(i)] += mid[std::size_t(i)] - k.to[std::size_t(i)];
          expected.a[std::size_t(i)] *= float(K().edgeMargin);
        }
        expected.t *= float(K().edgeMargin);
      } else {
        expected = Solve(mid, k.to, 0.5f, 0.75f);
      }
    }
    ASSERT_NE(expected.result, 0) << k.what;
    const int32_t r = game::SolveCarCourseContact(car_);
    const game::WallContactRecord& w = R().wallContact;
    EXPECT_EQ(r, expected.result) << k.what;
    EXPECT_EQ(int32_t(w.result), expected.result) << k.what;
    EXPECT_EQ(Three(w.correction), expected.correction) << k.what;
    EXPECT_EQ(Three(w.normalPush), expected.a) << k.what;
    EXPECT_EQ(float(w.contactAngle), expected.s) << k.what;
    EXPECT_EQ(float(w.impact), expected.t) << k.what;
    EXPECT_EQ(int16_t(R().body.wallContactFlag), 1) << k.what;
    // The body moves by the correction in body units.
    const Vec body = Body(k.to), moved = Body(expected.correction);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(float(R().body.position[i]), body[std::size_t(i)] + moved[std::size_t(i)]) << k.what << " " << i;
    }
  }
}

TEST_F(CourseSolution, TheReboundKeepsPartOfTheRunAndLeavesTheWall) {
  // No surface under the wall: a vertical normal and height zero, so the
  // wall's frame is the body's own and the response reads off directly.
  struct Case {
    Vec velocity, response;
  };
  const Case cases[] = {
      {{8, -3, 20}, {6, 0, -1}},   // falling: the second component is not kept
      {{-4, 2, 50}, {-3, 2, -1}},  // rising: kept
      {{0, 0, -5}, {0, 0, -1}},    // already leaving: the rebound speed all the same
  };
  for (const Case& k : cases) {
    for (int i = 0; i < 3; ++i) R().body.worldVelocity[i] = k.velocity[std::size_t(i)];
    Move({0, 0, 2.2f}, {0.2f, 0, 1.8f});
    ASSERT_NE(game::SolveCarCourseContact(car_), 0);
    const Vec v = Three(R().body.worldVelocity);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[std::size_t(i)], k.response[std::size_t(i)], 1e-5f) << i;
    EXPECT_GE(v[1], 0.0f);
  }
}

TEST_F(CourseSolution, AHeldCarKeepsItsLastRecord) {
  Move({0, 0, 2.2f}, {0.2f, 0, 1.8f});
  ASSERT_NE(game::SolveCarCourseContact(car_), 0);
  R().courseSolveHold = 1;
  const std::vector<uint8_t> before = CarBytes(0);
  EXPECT_EQ(game::SolveCarCourseContact(car_), 0);
  EXPECT_EQ(CarBytes(0), before);
  R().courseSolveHold = 2;
  Move({0, 0, 5}, {0, 0, 4});
  EXPECT_EQ(game::SolveCarCourseContact(car_), 0);
  EXPECT_EQ(int32_t(R().wallContact.result), 0);
}

TEST_F(CourseSolution, ThePlayersSolveFindsTheNearestWallAndVibratesOnContact) {
  // A recording vibration slot on a copy of the player car's table.
  const uint32_t table = kScratch;
  for (uint32_t slot = 0; slot < game::kCarClassTableSize; slot += 4) {
    WriteBE<uint32_t>(table + slot, ReadBE<uint32_t>(game::kPlayerCarClassTable + slot));
  }
  struct Request {
    int32_t motor, frames;
    float strength;
  };
  std::vector<Request> requests;
  WriteBE<uint32_t>(table + game::kCarSlotPostEvent, fakes_.AddAnywhere([&requests](rex::PPCContext& ctx, uint8_t*) {
    requests.push_back({int32_t(ctx.r4.u32), int32_t(ctx.r5.u32), float(ctx.f1.f64)});
  }));
  R().classTable = table;
  EXPECT_EQ(ReadBE<uint32_t>(table + game::kCarSlotCourseContact),
            ReadBE<uint32_t>(game::kPlayerCarClassTable + game::kCarSlotCourseContact));

  R().courseSolveHold = 1;  // not the player's test
  R().position[0] = 3;
  R().position[2] = 1.5f;
  Move({0, 0, 2.2f}, {0.2f, 0, 1.8f});
  const int32_t r = rex::CallGuest<int32_t>(game::VirtualRoutine(car_, game::CarSlotIndex(game::kCarSlotCourseContact)),
                                            car_);
  EXPECT_NE(r, 0);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].motor, 0);
  EXPECT_EQ(requests[0].frames, 15);
  EXPECT_EQ(requests[0].strength, float(K().halfFactor));
  // From the motion-state position to the wall: straight down in z.
  EXPECT_EQ(Three(R().nearestWallVector), (Vec{0, 0, -1.5f}));

  Move({0, 0, 5}, {0, 0, 4});
  EXPECT_EQ(rex::CallGuest<int32_t>(game::VirtualRoutine(car_, game::CarSlotIndex(game::kCarSlotCourseContact)), car_),
            0);
  EXPECT_EQ(requests.size(), 1u);
}

// A car driven at a glancing angle into the wall by a scripted motion: a
// sideways push toward the wall each step, the body moved by its velocity,
// the course solution after each move.
class WallReplay : public CourseSolution {
 protected:
  static constexpr int kSteps = 120;
  struct Seen {
    int contacts = 0;
    float nearest = 1e9f;  // smallest grid z of the body
  };
  void Start() {
    Move({-40, 0, 4}, {-40, 0, 4}, 0.1f, 0.1f);
    R().body.worldVelocity[0] = 72;  // 0.3 grid units a step along the wall
    R().body.worldVelocity[1] = 0;
    R().body.worldVelocity[2] = 12;  // 0.05 toward it
  }
  void Run(int from, int to, Seen& seen) {
    game::CarBody& b = R().body;
    for (int step = from; step < to; ++step) {
      b.previousPosition[0] = b.position[0];
      b.previousPosition[1] = b.position[1];
      b.previousPosition[2] = b.position[2];
      b.secondAngles = b.angles;
      b.angles.angle[1] = 0.1f + 0.002f * float(step % 7);
      b.worldVelocity[2] = float(b.worldVelocity[2]) + 2.0f;
      for (int i = 0; i < 3; ++i) {
        b.position[i] = float(b.position[i]) + float(b.worldVelocity[i]) / 60.0f;
        b.frame[3][i] = b.position[i];
      }
      if (game::SolveCarCourseContact(car_) != 0) ++seen.contacts;
      seen.nearest = std::min(seen.nearest, -float(b.position[2]) / 4);
    }
  }
};

TEST_F(WallReplay, TwiceAndFromAHalfWayCopyEqualBitForBit) {
  Start();
  const std::vector<uint8_t> start = CarBytes(0);
  Seen first;
  Run(0, kSteps / 2, first);
  const std::vector<uint8_t> half = CarBytes(0);
  Run(kSteps / 2, kSteps, first);
  const std::vector<uint8_t> end = CarBytes(0);
  // The car met the wall again and again and stayed on its side.
  EXPECT_GT(first.contacts, 10);
  EXPECT_GT(first.nearest, 0.0f);
  EXPECT_LT(first.nearest, 2.5f);

  WriteBytes(Car(0), start.data(), start.size());
  Seen second;
  Run(0, kSteps, second);
  EXPECT_EQ(CarBytes(0), end);
  EXPECT_EQ(second.contacts, first.contacts);

  WriteBytes(Car(0), half.data(), half.size());
  Seen third;
  Run(kSteps / 2, kSteps, third);
  EXPECT_EQ(CarBytes(0), end);
}

}  // namespace
}  // namespace cartest
