// A player car driven round the fixture course in the stand-in grid's units
// (G = 4096 grid units a world unit), stepped as the race frame steps it:
// its controls, the mode word, its step through slot +0x08, the course
// trackers, the wall solve (+0x40, +0x44), the physics phases and the
// closing slot +0x2C. The car is set up as a race sets it up: reset, bound
// to its CarSpec, placed on the course, settled on the grid, released.
//
// A reference run of 600 frames checks a digest of the car's state every 60
// frames against values made once from this run (the table below says what
// the car does at each point), and a behaviour check says that the car
// travels along the course, turns, shifts, slides and laps.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "car_test.h"
#include "game/car_classes/player_car.h"
#include "game/car_dynamics/car_motion.h"
#include "game/controllers/controller_record.h"
#include "game/course/path_object.h"
#include "game/math/math.h"

namespace {

using game::RaceCar;

constexpr int kFrames = 600;
constexpr int kDigestEvery = 60;

// FNV-1a over 32-bit words.
class Digest {
 public:
  void Add(uint32_t word) {
    for (int i = 0; i < 4; ++i) {
      hash_ = (hash_ ^ ((word >> (8 * i)) & 0xFFu)) * 0x100000001B3ull;
    }
  }
  void Add(float v) { Add(cartest::Bits(v)); }
  void Add(int32_t v) { Add(uint32_t(v)); }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

class PlayerDrive : public cartest::CarTest {
 protected:
  static constexpr uint32_t kRecord = kScratch;  // the PlayerControlState
  static constexpr uint32_t kRecordSize = 0x20C58;
  static constexpr uint32_t kController = kScratch + 0x30000;
  static constexpr uint32_t kTable = kScratch + 0x31000;
  static constexpr uint32_t kList = kScratch + 0x34000;
  static constexpr uint32_t kEntry = kScratch + 0x34100;  // the race entry (zeros)
  // Two points before the loop's start line, on its fourth side.
  static constexpr float kStart = 14.0f;

  void SetUp() override {
    CarTest::SetUp();
    SetUpDrivingCourse();
    CopyTableWithEmptyRoutines(game::kPlayerCarClassTable, kTable);
    Claim(kRecord, kRecordSize);
    Claim(kController, 4 + sizeof(game::PadChannel));
    Claim(kList, 4);
    Claim(kEntry, 0x100);
    car_ = Car(0);
    WriteBE<uint32_t>(kList, car_);
  }

  RaceCar& R() { return game::CarAt(car_); }
  game::PlayerControlState& Controls() { return *game::GuestRef<game::PlayerControlState>(kRecord); }

  void Start(float start = kStart) {
    SetUpRaceCar(0, 1, kEntry, start);
    RaceCar& c = R();
    game::SetCarMode(car_, game::kCarModeRacing);
    c.active = 1;
    c.classTable = kTable;
    c.classWord = kRecord;
    WriteBE<uint32_t>(kRecord + 8, kController);
    game::SettleCarsOnGrid(1, kList, 1, car_, 0, 0);
    startHeading_ = c.body.angles.angle[1];
  }

  // The driver: full throttle, the brakes (with `brakes`) from 0.9 of a
  // point before the start line while faster than 3 world units a second,
  // and steering toward the course heading half a point ahead and back onto
  // the line (a full lock is 255; a positive value turns the heading down)
  // on a course of `points` path points.
  void Drive(bool brakes = true, int32_t points = vk8test::FixtureCourse::kLoopPoints) {
    const RaceCar& c = R();
    game::PlayerControlState& s = Controls();
    const float d = c.tracker.courseDistance;
    const int32_t ahead = int32_t(d + 0.5f) % points;
    const float course = game::GetPathPointHeading(game::CourseLine.address(), ahead);
    const float error = game::WrapAngleValue(course - float(c.body.angles.angle[1]));
    const float steer = -100 * error - 6 * float(c.tracker.lateral);
    const bool braking = brakes && d > 14.9f && float(c.body.speed) > 3;
    s.throttle = braking ? 0 : 100;
    s.brake = braking ? 100 : 0;
    s.steering = int32_t(std::clamp(steer, -255.0f, 255.0f));
    s.shift = 0;
  }

  void Step() { StepRacingPlayerCar(car_, kList); }

  // The car's state: the body's position, velocity, angles, spin and speed,
  // the gear and the engine, where the tracker has it on the course, and the
  // wheel and drive contacts.
  uint64_t StateDigest() {
    const RaceCar& c = R();
    Digest h;
    for (int i = 0; i < 3; ++i) {
      h.Add(float(c.body.position[i]));
      h.Add(float(c.body.worldVelocity[i]));
      h.Add(float(c.body.angles.angle[i]));
      h.Add(float(c.body.angularVelocity[i]));
    }
    h.Add(float(c.body.speed));
    h.Add(int32_t(c.powerUnit.gear));
    h.Add(float(c.powerUnit.engineSpeed));
    h.Add(float(c.tracker.courseDistance));
    h.Add(float(c.tracker.lateral));
    h.Add(int32_t(c.tracker.laps));
    h.Add(int32_t(c.body.contactCount));
    h.Add(int32_t(c.body.driveContact));
    return h.value();
  }

  struct Checkpoint {
    int frame;
    float speed;
    int32_t gear, laps;
    uint64_t digest;
  };
  // What the run went through.
  struct Summary {
    float topSpeed = 0, points = 0, turn = 0, drift = 0;
    int32_t topGear = 0, laps = 0;
    bool shiftedDown = false, metWall = false;
    std::vector<Checkpoint> checkpoints;
  };

  Summary Run() {
    Start();
    Summary s;
    int32_t gear = R().powerUnit.gear;
    for (int frame = 1; frame <= kFrames; ++frame) {
      Drive();
      Step();
      const RaceCar& c = R();
      const float speed = c.body.speed;
      s.topSpeed = std::max(s.topSpeed, speed);
      s.topGear = std::max(s.topGear, int32_t(c.powerUnit.gear));
      s.shiftedDown = s.shiftedDown || int32_t(c.powerUnit.gear) < gear;
      gear = c.powerUnit.gear;
      s.turn = std::max(s.turn, std::fabs(game::WrapAngleValue(float(c.body.angles.angle[1]) - startHeading_)));
      // The drift angle means something only while the car moves.
      if (speed > 2) s.drift = std::max(s.drift, std::fabs(float(c.body.driftAngle)));
      s.metWall = s.metWall || c.body.wallContactFlag != 0;
      if (frame % kDigestEvery == 0) {
        s.checkpoints.push_back({frame, speed, int32_t(c.powerUnit.gear), int32_t(c.tracker.laps), StateDigest()});
      }
    }
    const RaceCar& c = R();
    s.laps = c.tracker.laps;
    s.points = float(c.tracker.courseDistance) + float(s.laps * vk8test::FixtureCourse::kLoopPoints) - kStart;
    return s;
  }

  // The game folder's course instead of the standard one: a level circle of
  // 256 points and radius 14 (see MakeRoundCourse).
  void UseRoundCourse() {
    const vk8test::FixtureCourse course = vk8test::MakeRoundCourse(kRoundPoints, 14, game::kStandInGridScale);
    placed_ = vk8test::PlaceCourse(course, kCourseBase,
                                   [this](uint32_t a, const auto& b) { WriteBytes(a, b.data(), b.size()); });
    game::SetUpCourseLine(game::CourseLine.address(), placed_.points, placed_.pointBytes, placed_.profile,
                          placed_.spans, placed_.spanBytes, placed_.gridA, placed_.gridB);
    UseRoadSurface();
    game::LoadCourseAreaTreeA(game::CourseAreaMapObject.address(), placed_.treeA);
  }
  static constexpr int kRoundPoints = 256;

  // How far the car's wall outline reaches from the course's middle along x
  // or z (the largest |x| or |z| of its corners, in body units): its contact
  // shape placed at the body's position and heading as the wall solve
  // places it in the grid (x as is, z reversed).
  float OutlineReach() {
    const RaceCar& c = R();
    const auto& shape = *game::GuestRef<game::CarContactShape>(c.hitList.owner);
    const float h = c.body.angles.angle[1], x = c.body.position[0], z = c.body.position[2];
    const float g = game::kStandInGridScale;
    float reach = 0;
    for (int32_t j = 0; j < shape.cornerCount; ++j) {
      const float cx = float(shape.corners[j][0]) / g, cz = float(shape.corners[j][1]) / g;
      const float gx = std::cos(-h) * cx - std::sin(-h) * cz, gz = std::sin(-h) * cx + std::cos(-h) * cz;
      reach = std::max({reach, std::fabs(x + gx), std::fabs(z - gz)});
    }
    return reach;
  }

  uint32_t car_ = 0;
  float startHeading_ = 0;
};

TEST_F(PlayerDrive, TheCarStartsOnTheCourseLineBetweenTheWalls) {
  // Points 1 and 14 lie between the inner walls (at +-20) and the outer ones
  // (+-44); the placement's wall solve leaves the car there (a sweep from
  // the world origin would cross the inner wall by point 1 and put the car
  // inside it). Body z is the course z negated.
  struct Case {
    float start, x, z;
  } cases[] = {{1, -16, 32}, {kStart, -32, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.start);
    Start(k.start);
    const RaceCar& c = R();
    EXPECT_NEAR(float(c.body.position[0]), k.x, 1e-3f);
    EXPECT_NEAR(float(c.body.position[2]), k.z, 1e-3f);
    EXPECT_NEAR(float(c.tracker.lateral), 0.0f, 1e-3f);
    EXPECT_NEAR(float(c.tracker.courseDistance), k.start, 1e-3f);
  }
}

TEST_F(PlayerDrive, TheCarTravelsTurnsShiftsSlidesAndLaps) {
  const Summary s = Run();
  // Along the course: over the start line and half a point on (a point is
  // 16 world units).
  EXPECT_EQ(s.laps, 1);
  EXPECT_GT(s.points, 2.25f);
  // At speed in fourth gear, down again for the corner.
  EXPECT_GT(s.topSpeed, 7.0f);
  EXPECT_EQ(s.topGear, 3);
  EXPECT_TRUE(s.shiftedDown);
  // Round the start corner (a quarter turn) by more than 40 degrees.
  EXPECT_GT(s.turn, 0.7f);
  // Out of the corner into the outer wall, sliding along it.
  EXPECT_TRUE(s.metWall);
  EXPECT_GT(s.drift, 0.5f);
}

TEST_F(PlayerDrive, ReferenceRunMatchesItsCheckedInDigests) {
  // Made once from this run: frame, speed (world units a second), gear
  // (0 is first), lap count and digest. The course tracker runs once a
  // frame, in the tracker phases (physics slot +0x0C does nothing). Away
  // from the grid up through the gears to fourth (60, 120); the brakes from
  // 0.9 of a point before the start line (180, 240), down to first for the
  // corner (300, 360); round the corner in first and over the start line
  // (420, lap 1); out of the corner up to third and fourth, running wide
  // (480, 540); into the outer wall, sliding along it (600).
  const Checkpoint want[] = {
      {60, 3.85f, 1, 0, 0xAF812C0861404636ull},  {120, 7.31f, 3, 0, 0xA630C73C652FBA5Cull},
      {180, 7.22f, 3, 0, 0xADF4005DA0CF5266ull}, {240, 5.82f, 3, 0, 0xC85E22FB15445715ull},
      {300, 2.98f, 0, 0, 0x2CFD8050DCC99C19ull}, {360, 2.96f, 0, 0, 0x3A464D008FC02325ull},
      {420, 3.05f, 0, 1, 0xC3751C30D744B8A3ull}, {480, 6.59f, 2, 1, 0xB6C5FB858A3A598Eull},
      {540, 8.09f, 3, 1, 0x25D205C4DB755AFCull}, {600, 4.18f, 3, 1, 0x6F465CFD54555354ull},
  };
  const Summary s = Run();
  ASSERT_EQ(s.checkpoints.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    const Checkpoint& got = s.checkpoints[i];
    SCOPED_TRACE("frame " + std::to_string(got.frame));
    EXPECT_EQ(got.frame, want[i].frame);
    EXPECT_NEAR(got.speed, want[i].speed, 0.01f);
    EXPECT_EQ(got.gear, want[i].gear);
    EXPECT_EQ(got.laps, want[i].laps);
    EXPECT_EQ(got.digest, want[i].digest);
  }
}

// Held at full throttle from a standing start on a wide circle (radius 112,
// near enough a straight), the car shifts up through its four gears one at a
// time and tops out in the top gear at its rev limit. The automatic box
// shifts up once the engine turns at the gear's up-shift speed U and the
// wheels are no more than a unit of wheel-side speed behind the engine: in
// gear g (ratio r) the engine turns at U when the wheel-side speed is
// (U - idle) x R / (final x r), R the engine rate of a unit of engine speed
// (100), at the rev limit L at (L - idle) x R / (final x r); the car's
// speed is a quarter of the wheel-side speed. So
// each up-shift comes at a car speed between (U-speed - 1) / 4 and the
// L-speed / 4 of its gear (3.1-3.8, 4.4-5.3, 6.4-7.6 units a second for the
// folder's car), within 6 s, and after 10 s the car runs at the top gear's
// L-speed / 4 (10.7).
TEST_F(PlayerDrive, FullThrottleFromAStandingStartShiftsUpThroughTheGearsToTheTopGearsRevLimit) {
  constexpr int32_t kPoints = 256;
  CarTest::UseRoundCourse(kPoints, 112);
  Start(1);
  const game::PowerBlock& b = *game::GuestRef<game::PowerBlock>(R().powerUnit.block);
  const int32_t gears = b.gearCount;
  ASSERT_EQ(gears, 4);
  const float idle = b.idleSpeed, limit = float(b.revLimitFraction) * float(R().powerUnit.speedScale);
  const float rate = game::kCarConstants->speedToRate;
  // The car speed at which gear g turns the engine at engine speed w.
  const auto car_speed = [&](int32_t g, float w) {
    return (w - idle) * rate / (float(b.finalRatio) * float(b.gearRatios[g])) / game::kWheelSpeedScale;
  };
  struct Shift {
    int frame;
    int32_t to;
    float speed;
  };
  std::vector<Shift> shifts;
  int32_t gear = R().powerUnit.gear;
  ASSERT_EQ(gear, 0);
  for (int frame = 1; frame <= 600; ++frame) {
    Drive(false, kPoints);
    Step();
    const int32_t now = R().powerUnit.gear;
    if (now != gear) shifts.push_back({frame, now, float(R().body.speed)});
    gear = now;
  }
  ASSERT_EQ(shifts.size(), std::size_t(gears - 1));
  for (std::size_t i = 0; i < shifts.size(); ++i) {
    const int32_t from = int32_t(i);
    SCOPED_TRACE("up-shift from gear " + std::to_string(from) + " at frame " + std::to_string(shifts[i].frame));
    EXPECT_EQ(shifts[i].to, from + 1);
    EXPECT_LE(shifts[i].frame, 360);
    EXPECT_GT(shifts[i].speed, (car_speed(from, b.upShiftSpeeds[from]) * game::kWheelSpeedScale - 1) /
                                   game::kWheelSpeedScale - 0.1f);
    EXPECT_LT(shifts[i].speed, car_speed(from, limit) + 0.1f);
  }
  EXPECT_NEAR(float(R().body.speed), car_speed(gears - 1, limit), 0.2f);
  EXPECT_EQ(int32_t(R().powerUnit.gear), gears - 1);
}

// A car whose input is locked is driven by the automatic driver: from one
// point before the start line it drives forward over the line and on along
// the loop, never back over the line.
TEST_F(PlayerDrive, TheAutomaticDriverDrivesALockedCarForwardAlongTheCourse) {
  Start(15.0f);
  R().autoDrive = 1;
  int32_t lowest_laps = 0;
  int lap_frame = 0;
  for (int f = 1; f <= 600; ++f) {
    Step();
    const int32_t laps = R().tracker.laps;
    lowest_laps = std::min(lowest_laps, laps);
    if (laps == 1 && lap_frame == 0) lap_frame = f;
  }
  EXPECT_GT(lap_frame, 0) << "the start line was not crossed";
  EXPECT_EQ(lowest_laps, 0) << "the car went back over the line";
  EXPECT_EQ(int32_t(R().tracker.laps), 1);
  EXPECT_GT(float(R().tracker.courseDistance), 0.25f) << "the car did not go on after the line";
  EXPECT_GT(float(R().body.speed), 0.5f);
}

// On the game folder's course (a circle 88 units round) the automatic driver
// laps cleanly: from one point behind the line it is over it within a
// second; its first lap (from a standing start) takes under 12 seconds, the
// next ones 8 to 9 seconds (its grip holds it on the circle without
// scrubbing speed);
// it keeps within 1.5 units of the line, never slows below 5 units a second
// once away (after 5 seconds) and never touches a wall.
TEST_F(PlayerDrive, TheAutomaticDriverLapsTheFolderCourseCleanly) {
  UseRoundCourse();
  Start(float(kRoundPoints - 1));
  R().autoDrive = 1;
  std::vector<int> lap_frames;
  float widest = 0, slowest = 1e9f;
  int wall_frames = 0;
  for (int f = 1; f <= 60 * 40 && lap_frames.size() < 4; ++f) {
    Step();
    if (R().tracker.laps > int32_t(lap_frames.size())) lap_frames.push_back(f);
    if (f > 300) {
      widest = std::max(widest, std::fabs(float(R().tracker.lateral)));
      slowest = std::min(slowest, float(R().body.speed));
    }
    if (R().body.wallContactFlag != 0) ++wall_frames;
  }
  ASSERT_EQ(lap_frames.size(), 4u);
  EXPECT_LT(lap_frames[0], 60);
  EXPECT_LT(lap_frames[1] - lap_frames[0], 12 * 60);
  for (std::size_t n = 2; n < lap_frames.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_GT(lap_frames[n] - lap_frames[n - 1], 8 * 60);
    EXPECT_LT(lap_frames[n] - lap_frames[n - 1], 9 * 60);
  }
  EXPECT_LT(widest, 1.5f);
  EXPECT_GT(slowest, 5.0f);
  EXPECT_EQ(wall_frames, 0);
}

// The game folder's course: a movie screen (a trackside board) stands across
// each corner of the outer walls' square, on the grass outside the circle,
// 1.2 units short of the corner; a car driven into the corner meets both
// walls as its nose reaches the board (its chase view sees only the board).
// From behind the start line the car is steered at full throttle into the
// start corner's board (body x -17.11, z 17.11: the square's corner), nose
// first, and held there for 1.5 s; then for 8 s (the longest that full lock
// took from there is 4.4 s) the throttle is held with the steering of the
// case. With the throttle alone the car stays against the board (there is no
// reverse: it rocks on the walls' rebound, its nose in the corner); with
// full lock either way it turns by more than 0.8 rad (45 degrees) and gets
// more than a car length (3 units) from where it stood.
TEST_F(PlayerDrive, DrivenNoseFirstIntoABoardTheCarSteersAwayWithTheThrottleAndFullLock) {
  UseRoundCourse();
  constexpr float kCornerX = -17.11f, kCornerZ = 17.11f;
  constexpr int kHold = 90, kTry = 8 * 60;
  struct Case {
    const char* what;
    int32_t steering;
    bool away;
  } cases[] = {{"the throttle alone", 0, false}, {"full lock one way", 255, true}, {"full lock the other way", -255, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Start(float(kRoundPoints - 1));
    game::PlayerControlState& s = Controls();
    s.throttle = 100;
    s.brake = 0;
    s.shift = 0;
    int wall = 0;
    for (int frame = 1; frame <= 600 && (wall == 0 || frame < wall + kHold); ++frame) {
      const RaceCar& c = R();
      const float dx = kCornerX - float(c.body.position[0]), dz = kCornerZ - float(c.body.position[2]);
      // The car's forward direction is (-sin h, cos h) in body x and z.
      const float error = game::WrapAngleValue(std::atan2(-dx, dz) - float(c.body.angles.angle[1]));
      s.steering = int32_t(std::clamp(-300 * error, -255.0f, 255.0f));
      Step();
      if (wall == 0 && R().body.wallContactFlag != 0) wall = frame;
    }
    ASSERT_NE(wall, 0) << "the car did not reach the corner";
    const RaceCar& c = R();
    const float x0 = c.body.position[0], z0 = c.body.position[2], h0 = c.body.angles.angle[1];
    EXPECT_LT(std::hypot(kCornerX - x0, kCornerZ - z0), 3.5f) << "the car stands in the corner, nose first";
    float farthest = 0, turned = 0;
    int contacts = 0;
    for (int frame = 1; frame <= kTry; ++frame) {
      s.steering = k.steering;
      Step();
      farthest = std::max(farthest, std::hypot(float(c.body.position[0]) - x0, float(c.body.position[2]) - z0));
      turned = std::max(turned, std::fabs(game::WrapAngleValue(float(c.body.angles.angle[1]) - h0)));
      if (c.body.wallContactFlag != 0) ++contacts;
    }
    if (k.away) {
      EXPECT_GT(turned, 0.8f);
      EXPECT_GT(farthest, 3.0f);
    } else {
      EXPECT_LT(turned, 0.2f);
      EXPECT_LT(farthest, 1.0f);
      EXPECT_GT(contacts, 10) << "the car keeps meeting the walls";
    }
  }
}

// On the game folder's course the inner walls (a square whose corners touch
// the road's inner edge) keep a car on the road: driven from behind the start
// line at full throttle straight at the middle of the course, nose first into
// the inner wall, held there for 3 s, then on full lock for 5 s, the car's
// centre never gets inside the square (the infield, walled all round, is no
// way out) and the wall sends it back onto the road (on every contact its
// velocity leaves the square's nearer side outward).
TEST_F(PlayerDrive, TheFolderCoursesInnerWallsKeepTheCarOutOfTheInfield) {
  UseRoundCourse();
  // The inner square's half side in body units (20 of the standard course's
  // 36 scaled to the round course's radius 14).
  constexpr float kInnerHalf = 20.0f * 14 / 36;
  Start(float(kRoundPoints - 1));
  game::PlayerControlState& s = Controls();
  s.throttle = 100;
  s.brake = 0;
  s.shift = 0;
  int wall = 0, contacts = 0, inward = 0;
  float deepest = -1e9f;
  for (int frame = 1; frame <= 600 && (wall == 0 || frame < wall + 480); ++frame) {
    const RaceCar& c = R();
    if (wall == 0 || frame < wall + 180) {
      const float dx = -float(c.body.position[0]), dz = -float(c.body.position[2]);
      const float error = game::WrapAngleValue(std::atan2(-dx, dz) - float(c.body.angles.angle[1]));
      s.steering = int32_t(std::clamp(-300 * error, -255.0f, 255.0f));
    } else {
      s.steering = 255;
    }
    Step();
    const float x = c.body.position[0], z = c.body.position[2];
    // How far the centre is inside the square (negative: outside it).
    deepest = std::max(deepest, kInnerHalf - std::max(std::fabs(x), std::fabs(z)));
    if (c.body.wallContactFlag != 0) {
      if (wall == 0) wall = frame;
      ++contacts;
      // The rebound against the outward normal of the square's nearer side.
      const float out = std::fabs(z) > std::fabs(x) ? std::copysign(1.0f, z) * float(c.body.worldVelocity[2])
                                                    : std::copysign(1.0f, x) * float(c.body.worldVelocity[0]);
      if (out < 0) ++inward;
    }
  }
  ASSERT_NE(wall, 0) << "the car did not reach the inner wall";
  EXPECT_GT(contacts, 5);
  EXPECT_LT(deepest, 0.0f) << "the car's centre got inside the inner walls";
  EXPECT_EQ(inward, 0) << "rebounds toward the middle, of " << contacts;
}

// Driven at full throttle on full lock into the outer wall, held there for
// two seconds, then let go (no key held): from then on the car only slows
// (with no input nothing adds to its speed), in first gear at the most its
// engine falls back from the limit, and it is slow at the end.
TEST_F(PlayerDrive, LetGoAfterTheWallTheCarOnlySlowsDown) {
  Start();
  game::PlayerControlState& s = Controls();
  int released = 0;
  float at_release = 0, top_after = 0, last = 0;
  for (int frame = 1, wall = 0; frame <= 900; ++frame) {
    const bool pressing = wall == 0 || frame < wall + 120;
    s.throttle = pressing ? 100 : 0;
    s.brake = 0;
    s.steering = pressing ? 255 : 0;
    s.shift = 0;
    Step();
    const RaceCar& c = R();
    if (wall == 0 && c.body.wallContactFlag != 0) wall = frame;
    if (!pressing && released == 0) {
      released = frame;
      at_release = c.body.speed;
    }
    // The speed a step after the release on.
    if (released != 0 && frame > released) top_after = std::max(top_after, float(c.body.speed));
    last = c.body.speed;
  }
  ASSERT_NE(released, 0) << "the car met the wall";
  EXPECT_LE(top_after, at_release) << "released at frame " << released;
  EXPECT_LT(last, 0.5f * at_release);
}

// On the game folder's course the outer walls keep a car in from every
// side: from 16 points round the course line the car is driven at full
// throttle outward (straight out from the middle, and 0.6 rad to either side
// of that) for 10 s; its centre never gets more than a unit past the outer
// square (the car pushes its nose against the wall; past the square there is
// no ground and no way back), and no corner of its wall outline gets more
// than a quarter unit past it (the corners rest on the wall; nosed into the
// square's corners they press up to a tenth of a unit past). From point 176,
// 0.6 rad off, the car meets the wall where two of its collinear segments
// join.
TEST_F(PlayerDrive, TheFolderCoursesOuterWallsKeepTheCarInFromEverySide) {
  UseRoundCourse();
  // The outer square's half side (44 of the standard course's 36 scaled to
  // the round course's radius 14).
  constexpr float kOuterHalf = 44.0f * 14 / 36;
  for (int point = 0; point < kRoundPoints; point += 16) {
    for (const float turn : {-0.6f, 0.0f, 0.6f}) {
      SCOPED_TRACE(testing::Message() << "from point " << point << ", " << turn << " rad off straight out");
      Start(float(point));
      game::PlayerControlState& s = Controls();
      s.throttle = 100;
      s.brake = 0;
      s.shift = 0;
      const RaceCar& c = R();
      const float out = std::atan2(float(c.body.position[2]), float(c.body.position[0])) + turn;
      const float aim_x = 40 * std::cos(out), aim_z = 40 * std::sin(out);
      float farthest = 0, reach = 0;
      for (int frame = 1; frame <= 600; ++frame) {
        const float dx = aim_x - float(c.body.position[0]), dz = aim_z - float(c.body.position[2]);
        const float error = game::WrapAngleValue(std::atan2(-dx, dz) - float(c.body.angles.angle[1]));
        s.steering = int32_t(std::clamp(-300 * error, -255.0f, 255.0f));
        Step();
        farthest = std::max({farthest, std::fabs(float(c.body.position[0])), std::fabs(float(c.body.position[2]))});
        reach = std::max(reach, OutlineReach());
      }
      EXPECT_LT(farthest, kOuterHalf + 1.0f);
      EXPECT_LT(reach, kOuterHalf + 0.25f) << "a corner of the car's outline got through the wall";
    }
  }
}

}  // namespace
