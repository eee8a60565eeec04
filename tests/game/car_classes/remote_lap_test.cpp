// A remote car that follows another car round a lap from the records it
// would receive: a source car driven by the automatic driver round the round
// course (a level circle of 256 points, radius 14 world units, in the
// stand-in grid's units), and a remote car that takes the source's state
// every sixth frame. Two replays:
// - the course and motion steps alone: the remote car's block is filled from
//   the source's state as the record decoder fills its positions and
//   velocity, and every frame the course step predicts and the motion step
//   seats the estimate; in place of the steer step the frame's estimate
//   starts at the prediction (its snap), and in place of the wheel step it
//   is kept as the previous frame's position after the motion step;
// - the whole replay: the source's state is packed into a car state record,
//   which the remote car decodes on the frame it arrives, and every frame
//   the remote car runs the networked-car steps in race order, as the race
//   car step does: the course step, the steer step, the motion step, the
//   wheel step and the pose update.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "car_test.h"
#include "course_fixture.h"
#include "game/car_classes/networked_car.h"
#include "game/car_classes/player_car.h"
#include "game/car_dynamics/car_dynamics.h"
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
constexpr double kRemoteLapPi = 3.14159265358979;

class RemoteLap : public CarTest {
 protected:
  static constexpr uint32_t kTable = kScratch + 0x31000;
  static constexpr uint32_t kList = kScratch + 0x34000;
  static constexpr uint32_t kEntry = kScratch + 0x34100;
  static constexpr uint32_t kAngles = kScratch + 0x34200;
  static constexpr uint32_t kRecord = kScratch + 0x34300;
  static constexpr int kRoundPoints = 256;
  // The entry record's steering lock base (the car's start record word
  // +0x84): the source publishes its wheels' steering angle times it, and
  // the wheel step shows the steering within it.
  static constexpr uint32_t kLockBaseWord = 0x84;
  static constexpr float kLockBase = 0.6f;

  void SetUp() override {
    CarTest::SetUp();
    SetUpDrivingCourse();
    UseRoundCourse(kRoundPoints, 14);
    Claim(game::kRemoteCarConstantsAddress, game::kRemoteCarConstantsEnd - game::kRemoteCarConstantsAddress);
    game::WriteRemoteCarConstants();
    Claim(game::kNetCarConstantsAddress, game::kNetCarConstantsEnd - game::kNetCarConstantsAddress);
    game::WriteNetCarConstants();
    CopyTableWithEmptyRoutines(game::kPlayerCarClassTable, kTable);
    Claim(kList, 4);
    Claim(kEntry, 0x100);
    Claim(kRecord, 64);
    source_ = Car(0);
    remote_ = Car(1);
    WriteBE<uint32_t>(kList, source_);
    WriteBE<float>(kEntry + kLockBaseWord, kLockBase);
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

  // The source's state packed as the sender packs it and decoded into the
  // remote car on the frame it arrives. Without the orientation the car
  // keeps the orientation it had and no spin: the record's angles and
  // angular velocity are dropped.
  void ReceiveRecord(int32_t frame, bool orientation) {
    RaceCar& r = game::CarAt(remote_);
    const game::Quaternion before = r.targetOrientation;
    game::PackCarNetState(source_, kRecord, 400, frame);
    EXPECT_EQ(game::UnpackRemoteCarState(remote_, kRecord), 1) << frame;
    if (!orientation) {
      r.targetOrientation = before;
      for (int i = 0; i < 3; ++i) r.receivedSpin[i] = 0;
    }
  }

  struct Run {
    int frames = 0;
    int32_t laps = 0;
    double largestMiss = 0, meanMiss = 0;  // the shown position against the source, world units, across
    double missSum = 0;
    double largestLift = 0;                 // the shown position off the surface, world units
    double largestTilt = 0, largestTiltStep = 0;  // pitch and roll, and their change a frame
    bool offsetsKept = true;                // every suspension offset within its limits
    double sourceTilt = 0;                  // the source's own largest pitch or roll
    float tilt[3] = {0, 0, 0};
    // The whole replay's: the shown heading and the course step's estimate
    // against the source's, the shown wheels, steering and gear.
    double largestHeadingMiss = 0;
    double largestTargetMiss = 0;
    double largestSteerMiss = 0;            // the front wheels' steering against the source's
    bool wheelsShown = true;                // every frame all four wheels turned, the front pair steered alike
    float spin[4] = {0, 0, 0, 0};
    int sameGearFrames = 0, moving = 0;     // frames the shown gear is the source's, of the frames moving
    int32_t highestGear = 0, sourceHighestGear = 0;
  };
  enum class Without { kNothing, kCourseTurn, kSeating, kReceivedHeading };

  // One frame's figures of the shown position and orientation.
  void Measure(Run& run, int frame, const float shown[3], const game::Quaternion& orientation) {
    const RaceCar& s = game::CarAt(source_);
    const RaceCar& r = game::CarAt(remote_);
    const double miss = std::hypot(double(shown[0]) - double(s.position[0]), double(shown[2]) - double(s.position[2])) /
                        kGrid;
    run.largestMiss = std::max(run.largestMiss, miss);
    run.missSum += miss;
    const float ground =
        game::CourseSurfaceQueryOnLines(game::CourseLine.address(), shown[0], shown[1], shown[2], 0);
    run.largestLift = std::max(run.largestLift, std::fabs(double(shown[1]) - ground) / kGrid);
    const std::vector<float> angles = Angles(orientation);
    for (int i : {0, 2}) {
      run.largestTilt = std::max(run.largestTilt, std::fabs(double(angles[i])));
      if (frame > 1) run.largestTiltStep = std::max(run.largestTiltStep, std::fabs(double(angles[i] - run.tilt[i])));
      run.tilt[i] = angles[i];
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
    run.meanMiss = run.missSum / frame;
  }

  // The course and motion steps alone.
  Run Follow(Without without) {
    Run run;
    RaceCar& s = game::CarAt(source_);
    RaceCar& r = game::CarAt(remote_);
    if (without == Without::kCourseTurn) {
      game::kRemoteCarConstants->directionGain = 0;
      r.curvatureTable = 0;
    }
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
      const float shown[3] = {r.smoothedPosition[0], r.smoothedPosition[1], r.smoothedPosition[2]};
      Measure(run, frame, shown, r.targetOrientation);
      if (run.laps >= 1) break;
    }
    return run;
  }

  // The whole replay: the records decoded, every networked-car step in race
  // order; the shown car is the body the wheel step and the pose update
  // leave.
  Run FollowRecords(Without without) {
    Run run;
    const RaceCar& r = game::CarAt(remote_);
    for (int frame = 1; frame <= kMostFrames; ++frame) {
      StepRacingPlayerCar(source_, kList);
      if (frame % kRecordEvery == 1) ReceiveRecord(frame, without != Without::kReceivedHeading);
      game::RemoteCarCourseStep(remote_, frame);
      game::RemoteCarSteerStep(remote_);
      if (without != Without::kSeating) game::RemoteCarMotionStep(remote_);
      game::RemoteCarWheelStep(remote_);
      game::UpdateCarPoseFromBody(remote_);
      const float shown[3] = {r.position[0], r.position[1], r.position[2]};
      Measure(run, frame, shown, r.orientation);
      MeasureShownCar(run);
      if (run.laps >= 1) break;
    }
    return run;
  }

  // The shown heading, the course step's estimate, the wheels and the gear.
  void MeasureShownCar(Run& run) {
    const RaceCar& s = game::CarAt(source_);
    const RaceCar& r = game::CarAt(remote_);
    double heading = std::fabs(double(Angles(r.orientation)[1]) - double(Angles(s.orientation)[1]));
    if (heading > kRemoteLapPi) heading = 2 * kRemoteLapPi - heading;
    run.largestHeadingMiss = std::max(run.largestHeadingMiss, heading);
    run.largestTargetMiss =
        std::max(run.largestTargetMiss, std::hypot(double(r.targetPosition[0]) - double(s.position[0]),
                                                   double(r.targetPosition[2]) - double(s.position[2])) /
                                            kGrid);
    // While the car moves each wheel's spin angle moves every frame; the
    // front pair is steered alike.
    const bool moves = std::hypot(double(r.receivedVelocity[0]), double(r.receivedVelocity[2])) > 1;
    for (int w = 0; w < 4; ++w) {
      const float turned = r.wheelAngles[w].angle[0];
      run.wheelsShown = run.wheelsShown && (!moves || turned != run.spin[w]);
      run.spin[w] = turned;
    }
    const float steer = r.wheelAngles[0].angle[1];
    run.wheelsShown = run.wheelsShown && r.wheelAngles[1].angle[1] == steer;
    run.largestSteerMiss = std::max(run.largestSteerMiss, std::fabs(double(steer) - double(s.publishedValue)));
    if (moves) {
      ++run.moving;
      if (r.gearDisplayB == s.gearDisplay) ++run.sameGearFrames;
    }
    run.highestGear = std::max(run.highestGear, int32_t(r.gearDisplayB));
    run.sourceHighestGear = std::max(run.sourceHighestGear, int32_t(s.gearDisplay));
  }

  // The angles of an orientation (order 4: pitch, heading, roll).
  std::vector<float> Angles(const game::Quaternion& q) {
    *game::GuestRef<game::Quaternion>(kAngles + 16) = q;
    game::QuaternionToEulerAngles(kAngles, kAngles + 16, game::kRemoteAngleOrder);
    return {rex::Load<float>(kAngles), rex::Load<float>(kAngles + 4), rex::Load<float>(kAngles + 8)};
  }

  // On the level ground, tilted as the source is and changing by less than
  // 0.05 a frame, the suspension within its limits.
  static void ExpectSeatedAsTheSource(const Run& run) {
    EXPECT_LT(run.largestLift, 0.01);
    EXPECT_LE(run.largestTilt, run.sourceTilt + 0.01);
    EXPECT_LT(run.largestTiltStep, 0.05);
    EXPECT_TRUE(run.offsetsKept);
  }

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
  ExpectSeatedAsTheSource(run);

  SetUp();
  const Run straight = Follow(Without::kCourseTurn);
  EXPECT_EQ(straight.laps, 1);
  EXPECT_GT(straight.meanMiss, 0.005) << "the course turn is what keeps the prediction on the line";

  SetUp();
  const Run unseated = Follow(Without::kSeating);
  EXPECT_GT(unseated.largestLift, 0.01) << "the seating is what keeps the estimate on the surface";
}

// The whole replay, records every sixth frame. The steer step's filter
// settles with the shown car one frame's travel ahead of the received
// position (its pull toward the target starts from where the car was), so
// the shown car stays within 0.2 world units of the source (0.15 on
// average; the source covers about 0.14 a frame here), its heading within
// 0.05 of the source's, on the level ground, tilted as the source is, the
// suspension within its limits. Every frame its four wheels turn and the
// front pair steers within 0.03 of the source's steering; its power unit
// shifts as the source's (the same gear on nine frames in ten, the same top
// gear).
//
// Without the records' heading and spin the body keeps its first heading
// while the car goes round (a quarter turn and more off), and the steer
// step's wall meeting, which moves the car's outline at the body's heading,
// puts it off the source's line by more than the whole replay's bound (0.31
// of a world unit; the round course's inner walls keep it on the road);
// without the seating the car keeps the received height.
TEST_F(RemoteLap, TheWholeReplayFollowsTheSourceRoundALap) {
  const Run run = FollowRecords(Without::kNothing);
  EXPECT_EQ(run.laps, 1) << "the source laps in " << run.frames << " frames";
  EXPECT_LT(run.largestMiss, 0.2);
  EXPECT_LT(run.meanMiss, 0.15);
  EXPECT_LT(run.largestHeadingMiss, 0.05);
  EXPECT_LT(run.largestTargetMiss, 0.05);
  ExpectSeatedAsTheSource(run);
  EXPECT_TRUE(run.wheelsShown);
  EXPECT_LT(run.largestSteerMiss, 0.03);
  ASSERT_GT(run.moving, 600);
  EXPECT_GT(run.sameGearFrames, run.moving * 9 / 10) << "the shown gear is the source's";
  EXPECT_GT(run.sourceHighestGear, 2);
  EXPECT_EQ(run.highestGear, run.sourceHighestGear);

  SetUp();
  const Run headless = FollowRecords(Without::kReceivedHeading);
  EXPECT_EQ(headless.laps, 1);
  EXPECT_GT(headless.largestHeadingMiss, kRemoteLapPi / 2);
  EXPECT_GT(headless.largestMiss, 0.2) << "the body's heading is what the wall meeting moves the outline by";

  SetUp();
  const Run unseated = FollowRecords(Without::kSeating);
  EXPECT_GT(unseated.largestLift, 0.01) << "the seating is what keeps the car on the surface";
}

}  // namespace
}  // namespace cartest
