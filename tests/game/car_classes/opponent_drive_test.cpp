// An opponent driving by itself round the game folder's course (a level
// circle of 256 points, 14 m about the centre, between walls about 3 m
// off its line) in the stand-in grid's units, stepped as the race frame
// steps the field: its phases, the course trackers, the wall solve, the
// physics phases and the closing slot.

#include <cmath>
#include <vector>

#include "game/car_dynamics/car_dynamics.h"
#include "game/course/area_map.h"
#include "game/course/path_object.h"
#include "opponent_test.h"

namespace {

using game::RaceCar;

class OpponentDrive : public opptest::OpponentTest {
 protected:
  static constexpr int kPoints = 256;
  static constexpr int kFrameLimit = 60 * 40;

  void SetUp() override {
    OpponentTest::SetUp();
    const vk8test::FixtureCourse course = vk8test::MakeRoundCourse(kPoints, 14, game::kStandInGridScale);
    placed_ = vk8test::PlaceCourse(course, kCourseBase,
                                   [this](uint32_t a, const auto& b) { WriteBytes(a, b.data(), b.size()); });
    game::SetUpCourseLine(game::CourseLine.address(), placed_.points, placed_.pointBytes, placed_.profile,
                          placed_.spans, placed_.spanBytes, placed_.gridA, placed_.gridB);
    UseRoadSurface();
    game::CourseAreaMapInitialiser();
    game::LoadCourseAreaTreeA(game::CourseAreaMapObject.address(), placed_.treeA);
    WriteLineTable(kPoints);
  }

  // The car's driver profile: its own pace, measured against itself, no
  // boost requests; the lane choice's curves are not found, so every option
  // scores alike and the racing line (option 0) is kept.
  void Profile(uint32_t car) {
    game::DriverProfile& p = C(0).profile;
    p.ownCar = car;
    p.referenceCar = car;
    p.firstGapCar = car;
    p.secondGapCar = car;
    p.basePace = 1.0f;
    p.behindPace = 1.0f;
    p.aheadPace = 1.0f;
  }

  struct Run {
    int lapsAt = -1;           // the frame of the second lap, -1 when not reached
    int leftAt = -1;           // the first frame 2 m from the grid
    bool touched = false;      // a wall contact
    float widest = 0;          // the largest lateral offset, metres
    std::vector<float> positions;
  };
  // Up to kFrameLimit frames of the racing mode after the settling on the
  // grid, optionally with one class slot doing nothing.
  Run Drive(uint32_t dropped = 0) {
    // As the race starts it: a point behind the start line, on lap -1.
    const uint32_t car = PlaceOpponent(0, -1.0f, 0, 99, -1);
    Profile(car);
    if (dropped != 0) {
      UseTestClassTable(0);
      WriteBE<uint32_t>(kTable + 4 * dropped, fakes_.AddAnywhere([](rex::PPCContext&, uint8_t*) {}));
    }
    game::SettleCarsOnGrid(1, kList, 0, 0, 1, car);
    C(0).startMode = game::kCarModeRacing;
    const float x0 = C(0).body.position[0], z0 = C(0).body.position[2];
    Run r;
    for (int frame = 1; frame <= kFrameLimit && r.lapsAt < 0; ++frame) {
      RaceFrame(1);
      const RaceCar& c = C(0);
      r.touched = r.touched || c.body.wallContactFlag != 0;
      r.widest = std::max(r.widest, std::fabs(float(c.tracker.lateral)));
      if (r.leftAt < 0 && std::hypot(float(c.body.position[0]) - x0, float(c.body.position[2]) - z0) > 2.0f) r.leftAt = frame;
      if (c.tracker.laps >= 2) r.lapsAt = frame;
      if (frame % 30 == 0) {
        r.positions.push_back(c.body.position[0]);
        r.positions.push_back(c.body.position[2]);
      }
    }
    return r;
  }
};

TEST_F(OpponentDrive, AnOpponentAloneLapsTheCourseWithoutTouchingAWall) {
  // Off the grid within three seconds, two laps of 88 m at about 10 m/s in
  // under 25 s, and never farther than 2 m off the line, nor in a wall.
  const Run r = Drive();
  EXPECT_GT(r.leftAt, 0);
  EXPECT_LT(r.leftAt, 180);
  ASSERT_GT(r.lapsAt, 0) << "two laps within " << kFrameLimit << " frames";
  EXPECT_LT(r.lapsAt, 25 * 60);
  EXPECT_FALSE(r.touched);
  EXPECT_LT(r.widest, 2.0f);
}

TEST_F(OpponentDrive, WithoutItsSteeringThrottleOrDrivetrainItDoesNotLap) {
  // Slot 33 turns the drive yaw (and with it the car) along the course,
  // slot 35 opens the throttle, slot 34 turns the engine into drive.
  for (uint32_t slot : {game::kOpponentSlotSteer, game::kOpponentSlotThrottle, game::kOpponentSlotDrivetrain}) {
    SCOPED_TRACE(slot);
    const Run r = Drive(slot);
    EXPECT_TRUE(r.lapsAt < 0 || r.touched) << "the second lap at frame " << r.lapsAt;
  }
}

TEST_F(OpponentDrive, TwoRunsFromTheSameStartDriveTheSameWay) {
  const Run a = Drive();
  const Run b = Drive();
  ASSERT_FALSE(a.positions.empty());
  EXPECT_EQ(a.positions, b.positions);
  EXPECT_EQ(a.lapsAt, b.lapsAt);
}

}  // namespace
