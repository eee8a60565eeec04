// The chase camera on the fixture course (its walls and ground) behind a
// scripted car: the reset, one frame's steps with chosen values, the drive
// around the loop along its outer wall, and the view output.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "chase_camera_fixture.h"

namespace {

// The rest offset of the chase as the car record above gives it.
constexpr float kRestX = kOffsetX, kRestY = kOffsetY + kRise + kHeight, kRestZ = kOffsetZ + kBack;

TEST_F(ChaseCameraTest, TheResetPlacesTheEyeAtTheCarsOffsetAndItsTrackerAtTheCars) {
  struct Case {
    int32_t raceKind;  // -1: no race state
    int32_t viewMode;
    float dy, dz;      // the race kind 3 change of the offset
  };
  for (const Case& k : {Case{-1, 0, 0, 0}, Case{3, 0, -0.25f, 0.75f}, Case{3, 1, 0, 0}, Case{4, 0, 0, 0}}) {
    WriteBE<uint32_t>(game::RaceStateHudPointer(), k.raceKind < 0 ? 0 : kRaceState);
    WriteBE<int32_t>(kRaceState + 60, k.raceKind);
    Car().view.zoneHeader = k.raceKind == 3 ? 7 : 0;  // the path line
    Car().tracker.height = 0.75f;
    SetUpCamera(k.viewMode);
    ChaseCamera& c = Cam();
    const float o[3] = {kRestX, kRestY + k.dy, kRestZ + k.dz};
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(float(c.restOffset[i]), o[i]) << k.raceKind << " " << i;
      EXPECT_FLOAT_EQ(float(c.eye[i]), o[i] + float(Car().position[i])) << i;
      EXPECT_EQ(float(c.previousEye[i]), float(c.eye[i]));
      EXPECT_EQ(float(c.chasePoint[i]), float(Car().position[i]));
      EXPECT_EQ(float(c.push[i]), 0.0f);
    }
    EXPECT_FLOAT_EQ(float(c.restLength), std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]));
    EXPECT_FLOAT_EQ(float(c.restElevation), std::atan2(o[1], o[2]));
    EXPECT_EQ(float(c.restElevationCopy), float(c.restElevation));
    EXPECT_EQ(float(c.pitch), 0.0f);
    EXPECT_EQ(int32_t(c.pitchFollow), 0);
    EXPECT_EQ(float(c.pitchStepUp), 0.1f);
    EXPECT_EQ(float(c.pitchStepDown), 0.1f);
    EXPECT_EQ(float(c.value676), 1.0f);
    // The tracker starts where the car's is, on the car's path line.
    const auto& t = *game::GuestRef<game::CourseTracker>(kCamera + game::kTrackerOffset);
    EXPECT_EQ(float(t.x), float(Car().tracker.x));
    EXPECT_EQ(float(t.z), float(Car().tracker.z));
    EXPECT_EQ(float(t.height), 0.75f);
    EXPECT_EQ(float(t.courseDistance), 0.5f);
    EXPECT_EQ(ReadBE<uint8_t>(kCamera + game::kTrackerOffset + 96), k.raceKind == 3 ? 1 : 0);
    EXPECT_EQ(c.base.ownCar, kCar);
    EXPECT_EQ(c.shake, kShake);
  }
}

// One frame's springs, drift and delay with chosen values: a slow car lets
// the springs and the drift fall back (the drift by at most its step); a
// fast one drives them by the heading lag and the folded drift angle.
TEST_F(ChaseCameraTest, TheSpringsAndTheDriftFollowTheCarsSpeedWeight) {
  struct Case {
    float speed, delay, lag, drift;
    float springB, springC, springA, driftAfter, delayAfter;
  };
  // Slow: w = 0, g = 0: each spring closes its rate of the gap to 0; the
  // drift wants 0 from 0.1 but moves by -0.03 only.
  // Fast (5): w = min(0.5 x 4, 1) = 1, the delay 0.5 counts down to 0.25,
  // g = 0.75, f = 0.8 x 0.75 = 0.6; the drift angle 2 folds to pi - 2, its
  // target 0.75 (pi - 2) is cut to the step 0.02.
  const Case cases[] = {
      {0.5f, 0, 0.8f, 2.0f, 0.4f - 0.4f * 0.1f, 0.2f - 0.2f * 0.2f, 0.3f - 0.3f * 0.1f, 0.07f, 0},
      {5, 0.5f, 0.8f, 2.0f, 0.6f * 0.2f * 0.1f, 0.6f * 0.1f * 0.2f, 0.6f * 0.4f * 0.1f, 0.02f, 0.25f},
  };
  for (const Case& k : cases) {
    SetUpCamera();
    Place(0.5f, 4, k.speed);
    Car().view.steerFraction = k.lag;
    Car().body.driftAngle = k.drift;
    ChaseCamera& c = Cam();
    c.delay = k.delay;
    if (k.speed < 1) c.springB = 0.4f, c.springC = 0.2f, c.springA = 0.3f, c.drift = 0.1f;
    Track();
    EXPECT_FLOAT_EQ(float(c.springB), k.springB) << k.speed;
    EXPECT_FLOAT_EQ(float(c.springC), k.springC) << k.speed;
    EXPECT_FLOAT_EQ(float(c.springA), k.springA) << k.speed;
    EXPECT_FLOAT_EQ(float(c.drift), k.driftAfter) << k.speed;
    EXPECT_FLOAT_EQ(float(c.delay), k.delayAfter) << k.speed;
  }
}

// The pitch after the slope under the car (T, in the car's frame when the
// car heads along -z: the slope is atan2(T.y, T.z)).
TEST_F(ChaseCameraTest, ThePitchFollowsTheSlopeByLimitedSteps) {
  struct Case {
    const char* what;
    float startPitch;
    int32_t startFollow;
    int16_t latch;
    std::array<float, 3> t;  // car +1020 in the world (the car heads along +x here)
    float pitch;
    int32_t follow, rising;
  };
  const float up = std::atan2(0.2f, 1.0f);  // target up slope x 0.25
  const Case cases[] = {
      // The latch at 2 or more freezes the pitch and re-arms the follow.
      {"latched", 0.3f, 0, 2, {1, 0.2f, 0}, 0.3f, -1, 0},
      // A small change settles at once and moves the whole way.
      {"small up", 0.25f * up - 0.04f, 0, 0, {1, 0.2f, 0}, 0.25f * up, 0, 0},
      {"small down", 0.01f, 0, 0, {1, -0.02f, 0}, 0.5f * std::atan2(-0.02f, 1.0f), 0, 0},
      // A fresh follow takes the direction of the change; a large one is cut
      // to the first step (0.1 after a reset) and keeps following.
      {"large up", 0, -1, 0, {1, 1, 0}, 0.1f, 1, 1},
      {"large down", 0, -1, 0, {1, -1, 0}, -0.1f, 1, 0},
  };
  for (const Case& k : cases) {
    SetUpCamera();
    Place(0.5f, 4, 0);
    // On the first side the car heads along +x; its slope vector turned into
    // the car's frame puts +x on +z when T is read as (z, x) turned by -h.
    Car().body.zoneLatch = uint16_t(k.latch);
    ChaseCamera& c = Cam();
    c.pitch = k.startPitch;
    c.pitchFollow = k.startFollow;
    c.pitchRising = 0;
    // A course direction whose turn into the car's frame gives +z forward.
    const float h = HeadingOfCar();
    const float tz = k.t[0], ty = k.t[1];
    Put(kCarCourseDirection, {std::sin(h) * tz, ty, std::cos(h) * tz});
    Car().position[1] = 5;  // well above the ground: no clearance lift
    Track();
    EXPECT_NEAR(float(c.pitch), k.pitch, 1e-5f) << k.what;
    EXPECT_EQ(int32_t(c.pitchFollow), k.follow) << k.what;
    if (k.follow == 1) {
      EXPECT_EQ(int32_t(c.pitchRising), k.rising) << k.what;
    }
    EXPECT_EQ(float(c.pitchStepUp), k.latch < 2 ? 0.05f : 0.1f) << k.what;
  }
}

}  // namespace

namespace {

// Horizontal distance of the eye behind the car (against its travel) and to
// its side, and the eye's height above it.
struct EyePlace {
  float behind, side, above;
};

class ChaseDriveTest : public ChaseCameraTest {
 protected:
  EyePlace EyeFromCar() {
    const float ex = float(Cam().eye[0]) - float(Car().position[0]);
    const float ez = float(Cam().eye[2]) - float(Car().position[2]);
    return {-(ex * direction_[0] + ez * direction_[1]), ex * direction_[1] - ez * direction_[0],
            float(Cam().eye[1]) - float(Car().position[1])};
  }
  // Drives the car along the loop at `lateral`, `step` of course distance a
  // frame, tracking and updating the camera each frame; `check` sees each
  // frame.
  template <typename Check> void Drive(float from, float lateral, float step, int frames, Check check, float y = 0) {
    for (int f = 0; f < frames; ++f) {
      Place(from + step * float(f), lateral, step * 16 * 60);
      Car().position[1] = y;
      for (uint32_t i = 0; i < 4; ++i) WriteBE<float>(kCar + 1296 + 4 * i, y);
      Track();
      Update();
      check(f);
    }
  }
};

// On flat ground (the car's tracker normal straight up) the pitch steps
// towards its target by 0.1, then 0.05 a frame; the eye sits behind the car
// at the offset turned by that pitch, whichever way the car drives, and the
// view shows it. (The car drives 5 above the ground, on wheels as high: the
// chase point stays at the car and no clearance lifts the eye.)
TEST_F(ChaseDriveTest, TheEyeFollowsTheCarSitsBehindItAndTurnsWithIt) {
  SetUpCamera();
  float pitch = 0;
  Drive(0.5f, 4, 0.03f, 300, [&](int f) {
    pitch = std::min(pitch + (f == 0 ? 0.1f : 0.05f), 0.25f * kPi / 2);
    const EyePlace e = EyeFromCar();
    const float d = 0.5f + 0.03f * float(f);
    if (std::fmod(d, 4.0f) < 0.1f || std::fmod(d, 4.0f) > 3.9f) return;  // about a corner the car turns at once
    SCOPED_TRACE(f);
    EXPECT_NEAR(float(Cam().pitch), pitch, 1e-5f);
    EXPECT_NEAR(e.above, std::cos(pitch) * kRestY - std::sin(pitch) * kRestZ, 1e-3f);
    EXPECT_NEAR(e.behind, std::sin(pitch) * kRestY + std::cos(pitch) * kRestZ, 1e-3f);
    EXPECT_NEAR(e.side, kRestX, 1e-3f);
    // The view: the tracked eye, the car's position as its reference.
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(float(View().eye[i]), float(Cam().eye[i]));
      EXPECT_EQ(float(View().reference[i]), float(Car().position[i]));
    }
  }, 5.0f);
  // It went round two corners with the car: now it is behind on the third
  // side, the side the eye is on unchanged.
  EXPECT_EQ(direction_[0], -1.0f);
}

// Along the south wall (one inside it; the area tree files its middle
// segments for the stretch the eye passes), with heading lag and drift that
// swing the eye outwards, the eye stays above the ground under it by the
// clearance and inside the wall, which pushes it back; the same drive again gives the same bytes.
TEST_F(ChaseDriveTest, ADriveAlongTheWallKeepsTheEyeAboveTheGroundAndOffTheWallTheSameEachTime) {
  std::vector<uint8_t> first;
  for (int run = 0; run < 2; ++run) {
    std::memset(base() + kCamera, 0, sizeof(ChaseCamera));
    game::ConstructCameraKind1(kCamera);
    WriteCarRecord();
    Car().view.steerFraction = -0.7f;  // the lag and the drift swing the eye outwards
    Car().body.driftAngle = -0.4f;
    Car().view.courseFlags = 2;
    SetUpCamera();
    int pushed = 0;
    float floor = 0.5f;
    Drive(1.0f, -11, 0.003f, 600, [&](int f) {
      SCOPED_TRACE(f);
      const ChaseCamera& c = Cam();
      EXPECT_GE(float(c.eye[1]), floor - 1e-4f);
      floor = GroundUnderEye() + 0.5f;

      EXPECT_LT(std::fabs(float(c.eye[0])), 44.0f);
      EXPECT_LT(std::fabs(float(c.eye[2])), 44.0f);
      EXPECT_TRUE(std::fabs(float(c.eye[0])) > 20 || std::fabs(float(c.eye[2])) > 20);
      if (float(c.push[0]) != 0 || float(c.push[2]) != 0) ++pushed;
      const EyePlace e = EyeFromCar();
      EXPECT_LT(e.behind * e.behind + e.side * e.side, 64.0f);
    });
    EXPECT_GT(pushed, 0) << "the walls never moved the eye";
    std::vector<uint8_t> bytes = CameraBytes();
    const uint8_t* v = base() + kView;
    bytes.insert(bytes.end(), v, v + sizeof(PlayerView));
    if (run == 0) first = bytes;
    else EXPECT_TRUE(bytes == first);
  }
}

// The push left by the walls decays while no wall is crossed.
TEST_F(ChaseCameraTest, APushDecaysWhileNoWallIsCrossed) {
  SetUpCamera();
  Cam().push[0] = 0.5f;
  Cam().push[2] = -0.25f;
  Track();
  EXPECT_EQ(float(Cam().push[0]), 0.25f);
  EXPECT_EQ(float(Cam().push[2]), -0.125f);
}

// The area tree selector (hit list word +8) by the tracker's +104 value, only
// with bit 2 of the car's course flags; bit 4 takes the wide thresholds.
TEST_F(ChaseCameraTest, TheAreaTreeSelectorSwitchesAtItsThresholds) {
  struct Case {
    uint32_t flags, selector;
    float value;
    uint32_t after;
  };
  const Case cases[] = {
      {0, 1, 11, 1},  {2, 1, 11, 0}, {2, 1, 10, 1}, {6, 1, 11, 1}, {6, 1, 13, 0},
      {2, 0, 3, 1},   {2, 0, 4, 0},  {6, 0, 3, 0},  {6, 0, 1, 1},  {0, 0, 1, 0},
  };
  for (const Case& k : cases) {
    SetUpCamera();
    Car().view.courseFlags = k.flags;
    WriteBE<uint32_t>(kCamera + game::kChaseTreeSelector, k.selector);
    // The relocation keeps +104 as the course position it starts from.
    const uint32_t tracker = kCamera + game::kTrackerOffset;
    WriteBE<float>(tracker + 16, k.value);
    Track();
    EXPECT_EQ(ReadBE<uint32_t>(kCamera + game::kChaseTreeSelector), k.after)
        << k.flags << " " << k.selector << " " << k.value;
  }
}

}  // namespace

namespace {

// An eye that would sink below the ground under it plus the clearance is
// lifted by the pitch: sin(elevation - pitch) x length reaches the floor; a
// rise beyond the offset's length is capped at a quarter turn.
TEST_F(ChaseCameraTest, TheClearanceLiftsTheEyeByThePitchUpToAQuarterTurn) {
  struct Case {
    float pitch;
    float floorAbove;  // the floor above the chase point
    bool capped;
  };
  const float length = std::sqrt(kRestX * kRestX + kRestY * kRestY + kRestZ * kRestZ);
  for (const Case& k : {Case{0.4f, 0.5f, false}, Case{0.4f, 1.5f, false}, Case{0.0f, 10.0f, true}}) {
    SetUpCamera();
    Place(0.5f, 4, 0);
    // The chase point ends at the car (wheels as high); the ground is 0.
    const float y = 0.5f - k.floorAbove;
    Car().position[1] = y;
    for (uint32_t i = 0; i < 4; ++i) WriteBE<float>(kCar + 1296 + 4 * i, y);
    Put(kCarCourseDirection, {0, 1, 0});
    Car().body.zoneLatch = 2;  // no slope step: the pitch stays as given
    Cam().pitch = k.pitch;
    Track();
    const float elevation = std::atan2(kRestY, kRestZ);
    ASSERT_NEAR(GroundUnderEye(), 0.0f, 1e-6f);
    if (k.capped) {
      EXPECT_FLOAT_EQ(float(Cam().pitch), elevation - kPi / 2);
      EXPECT_NEAR(float(Cam().eye[1]), y + length, 1e-4f);
    } else {
      EXPECT_NEAR(float(Cam().eye[1]), 0.5f, 1e-5f);
      EXPECT_NEAR(std::sin(elevation - float(Cam().pitch)) * length, k.floorAbove, 1e-5f);
    }
  }
}

}  // namespace

namespace {

class ChaseViewTest : public ChaseCameraTest {
 protected:
  void SetUp() override {
    ChaseCameraTest::SetUp();
    RaceCar& c = Car();
    c.position[1] = 3;
    c.valueFC8 = 0.25f, c.valueFCC = 1, c.valueFD0 = -0.5f;  // the mount point
    WriteBE<float>(kCar + 3908, 0.5f);                      // its height adjustment
    WriteBE<float>(kCar + 3912, 0.75f);                     // its length adjustment
    WriteBE<float>(kCar + 3576, 4.0f);                      // the field-of-view base
    c.tracker.courseDistance = 2.5f;
    c.tracker.laps = 7;
  }
  // Row `row` of the rotation of view angles (order 4).
  std::array<float, 3> Row(const PlayerView& v, uint32_t row) {
    const uint32_t record = 0x40013200, m = 0x40013240;
    Claim(record, 16);
    Claim(m, 64);
    PutFloats(record, {float(v.angles[0]), float(v.angles[1]), float(v.angles[2])});
    WriteBE<int32_t>(record + 12, 4);
    game::BuildRotationFromEulerOrder(m, record);
    return GetFloats<3>(m + 16 * row);
  }
  std::array<float, 3> Turned(std::array<float, 3> v) {
    const uint32_t out = 0x40013300;
    Claim(out, 16);
    PutFloats(out, {v[0], v[1], v[2], 0});
    game::RotateVectorByQuaternion(out, kCar + offsetof(RaceCar, orientation), out);
    return GetFloats<3>(out);
  }
};

// Looking back: in view mode 0 the view shows the car's mounting point (the
// length adjustment twice back) turned half round; in view mode 1 the tracked
// eye and angles stay. Either way each change of the answer cuts the view.
TEST_F(ChaseViewTest, LookingBackShowsTheMountingPointTurnedRoundInViewModeZero) {
  for (int32_t mode : {0, 1}) {
    SetUpCamera(mode);
    Track();
    Update();
    const PlayerView ahead = View();
    const std::array<float, 3> forward = Row(ahead, 2);
    EXPECT_EQ(int32_t(View().cutFlag), 0) << mode;
    looking_back_ = 1;
    Update();
    EXPECT_EQ(int32_t(View().cutFlag), 1) << mode;
    const std::array<float, 3> back = Row(View(), 2);
    const std::array<float, 3> mount = Turned({0.25f, 1 + 0.5f, -0.5f - 2 * 0.75f});
    for (uint32_t i = 0; i < 3; ++i) {
      if (mode == 0) {
        EXPECT_NEAR(back[i], -forward[i], 1e-5f) << i;
        EXPECT_NEAR(float(View().eye[i]), float(Car().position[i]) + mount[i], 1e-5f) << i;
      } else {
        EXPECT_NEAR(back[i], forward[i], 1e-6f) << i;
        EXPECT_EQ(float(View().eye[i]), float(Cam().eye[i])) << i;
      }
      // The reference point is the car's position, not the eye.
      EXPECT_EQ(float(View().reference[i]), float(Car().position[i]));
    }
    View().cutFlag = 0;
    Update();
    EXPECT_EQ(int32_t(View().cutFlag), 0) << mode;  // no change, no cut
    looking_back_ = 0;
    Update();
    EXPECT_EQ(int32_t(View().cutFlag), 1) << mode;
    View().cutFlag = 0;
  }
}

// The looked-back eye is kept above the wheels' average plus the clearance.
TEST_F(ChaseViewTest, TheLookedBackEyeIsKeptAboveTheWheels) {
  SetUpCamera();
  for (uint32_t i = 0; i < 4; ++i) WriteBE<float>(kCar + 1296 + 4 * i, 6.0f + float(i));
  looking_back_ = 1;
  Update();
  EXPECT_FLOAT_EQ(float(View().eye[1]), 0.25f * (6 + 7 + 8 + 9) + 0.5f);
}

// The field of view: 0.05 x (base / 2 + 20), in race kind 3 (view mode 0)
// with the sum halved; the course position, tracker index and copies; the
// secondary view gets the car's orientation pitched by the setting and an
// eye above the car, nothing else; without one nothing is written there.
TEST_F(ChaseViewTest, TheViewsFieldOfViewCopiesAndSecondaryView) {
  struct Case {
    int32_t raceKind, viewMode;
    bool second;
    float fov;
  };
  for (const Case& k : {Case{-1, 0, true, 0.05f * 22}, Case{3, 0, false, 0.05f * 11}, Case{3, 1, true, 0.05f * 22}}) {
    std::memset(base() + kView2, 0, sizeof(PlayerView));
    WriteBE<uint32_t>(game::RaceStateHudPointer(), k.raceKind < 0 ? 0 : kRaceState);
    WriteBE<int32_t>(kRaceState + 60, k.raceKind);
    SetUpCamera(k.viewMode, k.second ? kView2 : 0);
    Track();
    Update();
    const PlayerView& v = View();
    EXPECT_FLOAT_EQ(float(v.fieldOfView), k.fov) << k.raceKind;
    EXPECT_FLOAT_EQ(float(v.perspectiveScale), 1 / std::tan(k.fov / 2));
    EXPECT_EQ(float(v.fieldOfViewCopy), float(v.fieldOfView));
    EXPECT_EQ(float(v.coursePosition), 2.5f);
    EXPECT_EQ(float(v.secondCoursePosition), 2.5f);
    EXPECT_EQ(int32_t(v.trackerIndex), 7);
    const PlayerView& s = View(kView2);
    if (!k.second) {
      EXPECT_EQ(float(s.eye[1]), 0.0f);
      continue;
    }
    const std::array<float, 3> above = Turned({0, 1 * 1.5f, -0.5f});
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(float(s.eye[i]), float(Car().position[i]) + above[i], 1e-5f);
    // The car's forward axis pitched by 0.2 about its own x axis.
    const std::array<float, 3> row2 = Row(s, 2), car_row2 = Turned({0, std::sin(0.2f), std::cos(0.2f)});
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(std::fabs(row2[i]), std::fabs(car_row2[i]), 1e-5f) << i;
    EXPECT_EQ(float(s.fieldOfView), 0.0f);
  }
}

}  // namespace
