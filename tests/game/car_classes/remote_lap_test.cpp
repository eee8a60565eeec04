// A remote car that follows another car round a lap from the records it
// would receive: a source car driven by the automatic driver round the
// round course (a level circle of 256 points, radius 14 world units, in the
// stand-in grid's units), and a remote car whose block is filled from the
// source's state every sixth frame as the record decoder fills it, stepped
// every frame by the course and motion steps. In place of the steer step
// the frame's estimate starts at the prediction (its snap), and in place of
// the wheel step (not built) it is kept as the previous frame's position
// after the motion step: the steer step's smoothing moves the estimate
// against the walls with the body's heading, which only the wheel step
// keeps.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "car_test.h"
#include "course_fixture.h"
#include "game/car_classes/networked_car.h"
#include "game/car_classes/player_car.h"
#include "game/car_dynamics/car_motion.h"
#include "game/course/area_map.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"

namespace cartest {
namespace {

using game::RaceCar;

constexpr int kRecordEvery = 6;
constexpr int kMostFrames = 2400;
constexpr float kGrid = game::kStandInGridScale;  // grid units a world unit

class RemoteLap : public CarTest {
 protected:
  static constexpr uint32_t kTable = kScratch + 0x31000;
  static constexpr uint32_t kList = kScratch + 0x34000;
  static constexpr uint32_t kEntry = kScratch + 0x34100;
  static constexpr int kRoundPoints = 256;

  void SetUp() override {
    CarTest::SetUp();
    SetUpDrivingCourse();
    UseRoundCourse(kRoundPoints, 14);
    Claim(game::kRemoteCarConstantsAddress, game::kRemoteCarConstantsEnd - game::kRemoteCarConstantsAddress);
    game::WriteRemoteCarConstants();
    CopyTableWithEmptyRoutines(game::kPlayerCarClassTable, kTable);
    Claim(kList, 4);
    Claim(kEntry, 0x100);
    source_ = Car(0);
    remote_ = Car(1);
    WriteBE<uint32_t>(kList, source_);
    // The source: a racing player car of the automatic driver.
    SetUpRaceCar(0, 1, kEntry, 2);
    RaceCar& s = game::CarAt(source_);
    game::SetCarMode(source_, game::kCarModeRacing);
    s.active = 1;
    s.classTable = kTable;
    s.autoDrive = 1;
    game::SettleCarsOnGrid(1, kList, 1, source_, 0, 0);
    // The remote car: set up on the same course, its smoothing reset.
    SetUpRaceCar(1, 0x2002, kEntry, 2);
    game::ResetRemoteCarSmoothing(remote_);
  }

  // What the decoder writes of a record of the source's state. The velocity
  // is the source's move over its last frame, in grid units a frame, the
  // unit the course step moves by (the fixture's motion-state velocity is
  // kept in another scale).
  void Receive(int32_t frame, const float move[3]) {
    const RaceCar& s = game::CarAt(source_);
    RaceCar& r = game::CarAt(remote_);
    for (int i = 0; i < 3; ++i) {
      r.receivedPosition[i] = s.position[i];
      r.targetPosition[i] = s.position[i];
      r.receivedVelocity[i] = move[i];
      r.position[i] = s.position[i];
      r.velocity[i] = move[i];
    }
    r.receivedOrientation = s.orientation;
    r.remoteStamp = frame;
    r.remoteStepFrame = frame;
    r.recordDecoded = 1;
  }

  struct Run {
    int frames = 0;
    int32_t laps = 0;
    double largestMiss = 0, meanMiss = 0;  // P against the source, world units, across
    double largestLift = 0;                 // P off the surface, world units
    double largestTilt = 0, largestTiltStep = 0;  // pitch and roll, and their change a frame
    bool offsetsKept = true;                // every suspension offset within its limits
    double sourceTilt = 0;                  // the source's own largest pitch or roll
  };
  enum class Without { kNothing, kCourseTurn, kSeating };

  Run Follow(Without without) {
    Run run;
    RaceCar& s = game::CarAt(source_);
    RaceCar& r = game::CarAt(remote_);
    if (without == Without::kCourseTurn) {
      game::kRemoteCarConstants->directionGain = 0;
      r.curvatureTable = 0;
    }
    double sum = 0;
    float tilt[3] = {0, 0, 0};
    float last[3] = {s.position[0], s.position[1], s.position[2]};
    for (int frame = 1; frame <= kMostFrames; ++frame) {
      StepRacingPlayerCar(source_, kList);
      const float move[3] = {float(s.position[0]) - last[0], float(s.position[1]) - last[1],
                             float(s.position[2]) - last[2]};
      for (int i = 0; i < 3; ++i) last[i] = s.position[i];
      if (frame % kRecordEvery == 1) Receive(frame, move);
      game::RemoteCarCourseStep(remote_, frame);
      for (int i = 0; i < 3; ++i) r.smoothedPosition[i] = r.targetPosition[i];
      if (without != Without::kSeating) game::RemoteCarMotionStep(remote_);
      for (int i = 0; i < 3; ++i) r.previousSmoothedPosition[i] = r.smoothedPosition[i];
      const double dx = double(r.smoothedPosition[0]) - double(s.position[0]);
      const double dz = double(r.smoothedPosition[2]) - double(s.position[2]);
      const double miss = std::hypot(dx, dz) / kGrid;
      run.largestMiss = std::max(run.largestMiss, miss);
      sum += miss;
      const float ground = game::CourseSurfaceQueryOnLines(game::CourseLine.address(), r.smoothedPosition[0],
                                                           r.smoothedPosition[1], r.smoothedPosition[2], 0);
      run.largestLift = std::max(run.largestLift, std::fabs(double(r.smoothedPosition[1]) - ground) / kGrid);
      const std::vector<float> angles = Angles(r.targetOrientation);
      for (int i : {0, 2}) {
        run.largestTilt = std::max(run.largestTilt, std::fabs(double(angles[i])));
        if (frame > 1) run.largestTiltStep = std::max(run.largestTiltStep, std::fabs(double(angles[i] - tilt[i])));
        tilt[i] = angles[i];
        run.sourceTilt = std::max(run.sourceTilt, std::fabs(double(Angles(s.orientation)[i])));
      }
      for (int w = 0; w < 4; ++w) {
        const float offset = r.wheelHeights[w];
        const float low = w < 2 ? float(r.specGeometry.frontSpringRate) : float(r.specGeometry.rearSpringRate);
        const float high = w < 2 ? float(r.specGeometry.frontTravel) : float(r.specGeometry.rearTravel);
        run.offsetsKept = run.offsetsKept && offset >= low && offset <= high;
      }
      run.frames = frame;
      run.laps = s.tracker.laps;
      if (run.laps >= 1) break;
    }
    run.meanMiss = sum / run.frames;
    return run;
  }

  // The angles of an orientation (order 4: pitch, heading, roll).
  std::vector<float> Angles(const game::Quaternion& q) {
    *game::GuestRef<game::Quaternion>(kAngles + 16) = q;
    game::QuaternionToEulerAngles(kAngles, kAngles + 16, game::kRemoteAngleOrder);
    return {rex::Load<float>(kAngles), rex::Load<float>(kAngles + 4), rex::Load<float>(kAngles + 8)};
  }
  static constexpr uint32_t kAngles = kScratch + 0x34200;

  uint32_t source_ = 0, remote_ = 0;
};

// Records every sixth frame; in between the course step predicts. Over the
// lap the estimate stays within 5 cm of the source (a grid unit is 1/4096 of
// a world unit) and 0.5 cm on average, on the level ground, the body tilted
// as the source is and changing by less than 0.05 a frame, the suspension
// within its limits. Without the course step's turn the prediction runs
// straight on between records and misses by more than twice as much on
// average; without the seating the estimate keeps the received height,
// half a world unit under the surface here.
TEST_F(RemoteLap, ARemoteCarFollowsTheSourceRoundALap) {
  const Run run = Follow(Without::kNothing);
  EXPECT_EQ(run.laps, 1) << "the source laps in " << run.frames << " frames";
  EXPECT_LT(run.largestMiss, 0.05);
  EXPECT_LT(run.meanMiss, 0.005);
  EXPECT_LT(run.largestLift, 0.01);
  EXPECT_LE(run.largestTilt, run.sourceTilt + 0.01);
  EXPECT_LT(run.largestTiltStep, 0.05);
  EXPECT_TRUE(run.offsetsKept);

  SetUp();
  const Run straight = Follow(Without::kCourseTurn);
  EXPECT_EQ(straight.laps, 1);
  EXPECT_GT(straight.meanMiss, 0.005) << "the course turn is what keeps the prediction on the line";

  SetUp();
  const Run unseated = Follow(Without::kSeating);
  EXPECT_GT(unseated.largestLift, 0.01) << "the seating is what keeps the estimate on the surface";
}

}  // namespace
}  // namespace cartest
