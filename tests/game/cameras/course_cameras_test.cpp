// The cameras placed about the course, through their routines and class
// slots on the fixture course with the scripted car: the course camera's
// pieces and its activation (camera 4), the pose camera's view output and
// its resting place (camera 5), the free orbit camera (camera 8).
#include "course_cameras_fixture.h"

namespace {

// ---- The blend ------------------------------------------------------------------------

TEST_F(CourseCameraTest, ABlendOfLengthZeroWritesOnlyItsEase) {
  Cam4().blendEase = 9, Cam4().fieldOfView = 0.7f, Cam4().blendCounter = 35;
  SetDirection({1, 2, 3});
  const auto before = CameraBytesBut({{536, 4}});
  game::StepCourseCameraBlend(Camera(4));
  EXPECT_EQ(float(Cam4().blendEase), 0.0f);
  EXPECT_EQ(CameraBytesBut({{536, 4}}), before);
}

// 300 units in 60 frames: the counter climbs by 5 to 300 and stays; each
// frame moves the field of view by the ease of the counter towards the
// target (half-way at 150, where the ease is 1/2) and the direction's
// distance to its target by 1 - the ease; at 300 both are on target.
TEST_F(CourseCameraTest, AThreeHundredUnitBlendReachesItsTargetsInSixtyFrames) {
  Zone().blendLength = 300, Zone().directionBlendLength = 300, Zone().blendFieldOfView = 0.25f;
  Zone().blendStart = 0;
  Cam4().fieldOfView = 1.25f;
  SetDirection({4, 0, 0});
  for (uint32_t i = 0; i < 3; ++i) Cam4().targetDirection[i] = (std::array{0.0f, 2.0f, 0.0f})[i];
  float previous = 1.25f;
  for (int frame = 1; frame <= 61; ++frame) {
    SCOPED_TRACE(frame);
    const std::array<float, 3> d = Direction();
    game::StepCourseCameraBlend(Camera(4));
    const int32_t counter = std::min(5 * frame, 300);
    EXPECT_EQ(int32_t(Cam4().blendCounter), counter);
    EXPECT_EQ(int32_t(Cam4().directionCounter), counter);
    const float e = float(Cam4().blendEase);
    EXPECT_NEAR(e, 0.5f * (1 + std::sin(kPi * (float(counter) / 300 - 0.5f))), 1e-6f);
    EXPECT_FLOAT_EQ(float(Cam4().blendStartValue), 1.25f) << "taken when the counter was 0";
    EXPECT_NEAR(float(Cam4().fieldOfView), (1 - e) * previous + e * 0.25f, 1e-6f);
    for (uint32_t i = 0; i < 3; ++i) {
      const float t = (std::array{0.0f, 2.0f, 0.0f})[i];
      EXPECT_NEAR(Direction()[i], t + (1 - e) * (d[i] - t), 1e-6f) << i;
    }
    if (counter == 150) {
      EXPECT_EQ(e, 0.5f);
    }
    previous = Cam4().fieldOfView;
  }
  EXPECT_EQ(float(Cam4().fieldOfView), 0.25f);
  EXPECT_EQ(Direction(), (std::array{0.0f, 2.0f, 0.0f}));
}

// A negative length holds the value the blend started from, whatever moved
// it in between; a finished direction blend copies its target.
TEST_F(CourseCameraTest, ANegativeBlendKeepsTheValueItStartedFrom) {
  Zone().blendLength = -300, Zone().blendFieldOfView = 0.25f;
  Cam4().fieldOfView = 0.7f;
  for (uint32_t i = 0; i < 3; ++i) Cam4().targetDirection[i] = (std::array{5.0f, 0.0f, 0.0f})[i];
  game::StepCourseCameraBlend(Camera(4));
  EXPECT_EQ(int32_t(Cam4().blendCounter), -1);
  EXPECT_EQ(float(Cam4().fieldOfView), 0.7f);
  EXPECT_EQ(Direction(), (std::array{5.0f, 0.0f, 0.0f}));
  Cam4().fieldOfView = 0.9f;  // the kick, say
  game::StepCourseCameraBlend(Camera(4));
  EXPECT_EQ(float(Cam4().fieldOfView), 0.7f);
  EXPECT_EQ(float(Cam4().blendStartValue), 0.7f);
}

// The window (50 points, wrapping by 100): the blend resets outside it and,
// while the intro gates it, before its start; the kick advances inside it
// and, while gated, from its start on whatever the window says.
TEST_F(CourseCameraTest, TheWindowWrapsAndTheGatingWorksOppositeWaysForBlendAndKick) {
  struct Case {
    int32_t gating;
    float start, now;
    bool blends, kicks;
  };
  const Case cases[] = {
      {0, 90, 5, true, true},     // -85 wraps to 15: inside
      {0, 30, 5, false, false},   // -25 wraps to 75: outside
      {0, 10, 60, true, true},    // 50: the window's edge is inside
      {0, 10, 200, false, false}, // 190: past the window, never wrapped down
      {1, 90, 5, false, true},    // gated before the start: the blend resets, the kick tests the window
      {1, 30, 5, false, false},
      {1, 10, 200, false, true},  // gated after the start: the kick skips the window test
      {1, 5, 30, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gating " << c.gating << " start " << c.start << " now " << c.now);
    Cam4().startGating = c.gating;
    WriteBE<float>(game::kZoneKey, c.now);
    Zone().blendLength = 300, Zone().blendStart = c.start, Zone().directionBlendLength = 0;
    Cam4().blendCounter = 100, Cam4().directionCounter = 20;
    game::StepCourseCameraBlend(Camera(4));
    EXPECT_EQ(int32_t(Cam4().blendCounter), c.blends ? 105 : 0);
    EXPECT_EQ(int32_t(Cam4().directionCounter), c.blends ? 20 : 0);
    Zone().kickLength = 100, Zone().kickStart = c.start;
    Cam4().kickCounter = 50, Cam4().kickHold = 0;
    game::StepCourseCameraKick(Camera(4));
    EXPECT_EQ(int32_t(Cam4().kickCounter), c.kicks ? 45 : 50);
  }
}

// A window that cannot wrap the time into it (a loop of length 0) stops
// after a bounded count and says so once.
TEST_F(CourseCameraTest, AWindowOfLengthZeroStopsWrapping) {
  vk8test::LogCapture log;
  Cam4().window = 0;
  WriteBE<float>(game::kZoneKey, 5);
  Zone().blendLength = 300, Zone().blendStart = 90;
  game::StepCourseCameraBlend(Camera(4));
  game::StepCourseCameraBlend(Camera(4));
  EXPECT_EQ(int32_t(Cam4().blendCounter), 10) << "the time stays before the window's end";
  EXPECT_TRUE(log.Contains("course camera window of 0 does not reach the start key 90 from 5"));
  EXPECT_EQ(log.Lines().size(), 1u);
}

// ---- The kick ---------------------------------------------------------------------------

// The hold counts down first, then the counter, which stops at 0; from then
// on a call only stores K0 in the ease. The direction is the eased mix of
// the kick direction and the old direction's unit vector; the roll and the
// field of view follow the ease.
TEST_F(CourseCameraTest, TheKickHoldsThenCountsDown) {
  Zone().kickLength = 15, Zone().kickFactor = 2, Zone().kickFieldOfView = 0.25f, Zone().kickStart = 0;
  Cam4().kickHold = 10, Cam4().kickCounter = 15;
  for (uint32_t i = 0; i < 3; ++i) Cam4().kickDirection[i] = (std::array{0.0f, 1.0f, 0.0f})[i];
  struct Frame {
    int32_t hold, counter;
  };
  const Frame frames[] = {{5, 15}, {0, 15}, {0, 10}, {0, 5}, {0, 0}, {0, 0}};
  for (std::size_t f = 0; f < std::size(frames); ++f) {
    SCOPED_TRACE(f);
    SetDirection({3, 0, 4});
    Cam4().fieldOfView = 1, Cam4().kickEase = 9;
    game::StepCourseCameraKick(Camera(4));
    EXPECT_EQ(int32_t(Cam4().kickHold), frames[f].hold);
    EXPECT_EQ(int32_t(Cam4().kickCounter), frames[f].counter);
    if (f == 5) {
      EXPECT_EQ(float(Cam4().kickEase), 0.0f) << "only K0 once the counter is 0";
      EXPECT_EQ(Direction(), (std::array{3.0f, 0.0f, 4.0f}));
      EXPECT_EQ(float(Cam4().fieldOfView), 1.0f);
      continue;
    }
    const float e = 0.5f * (1 + std::sin(kPi * (float(frames[f].counter) / 15 - 0.5f)));
    EXPECT_NEAR(float(Cam4().kickEase), e, 1e-6f);
    EXPECT_NEAR(Direction()[0], (1 - e) * 0.6f, 1e-6f);
    EXPECT_NEAR(Direction()[1], e, 1e-6f);
    EXPECT_NEAR(Direction()[2], (1 - e) * 0.8f, 1e-6f);
    EXPECT_NEAR(float(Cam4().kickRoll), 2 * e, 1e-6f);
    EXPECT_NEAR(float(Cam4().fieldOfView), (1 - e) * 1 + e * 0.25f, 1e-6f);
  }
}

TEST_F(CourseCameraTest, AKickOnAZeroDirectionGivesThePureKickDirection) {
  Zone().kickLength = 20, Zone().kickStart = 0;
  Cam4().kickHold = 0, Cam4().kickCounter = 15;
  for (uint32_t i = 0; i < 3; ++i) Cam4().kickDirection[i] = (std::array{2.0f, -1.0f, 0.5f})[i];
  SetDirection({0, 0, 0});
  game::StepCourseCameraKick(Camera(4));
  const float e = 0.5f * (1 + std::sin(kPi * (10.0f / 20 - 0.5f)));
  EXPECT_EQ(e, 0.5f);
  EXPECT_EQ(Direction(), (std::array{2 * e, -e, 0.5f * e}));
}

// ---- The span, the angles, the ramp ---------------------------------------------------

TEST_F(CourseCameraTest, TheSpanIsTheScaledDistanceOfTheUnitDirections) {
  SetDirection({3, 0, 4});
  for (uint32_t i = 0; i < 3; ++i) Cam4().targetDirection[i] = (std::array{0.0f, 2.0f, 0.0f})[i];
  game::UpdateCourseCameraSpan(Camera(4));
  // (0.6, 0, 0.8) to (0, 1, 0): sqrt 2, times the span scale 2.
  EXPECT_NEAR(float(Cam4().span), 2 * std::sqrt(2.0f), 1e-5f);
}

TEST_F(CourseCameraTest, TheAngleResetWrapsTheBlocksAnglesAndTakesTheCarsOrientation) {
  Zone().orbitAngleA[0] = 7, Zone().orbitAngleB[0] = -0.5f;
  Cam4().orbitClock = 99;
  Car().orientation.x = 0.1f, Car().orientation.y = 0.2f, Car().orientation.z = 0.3f, Car().orientation.w = 0.9f;
  game::ResetCourseCameraAngles(Camera(4));
  EXPECT_EQ(int32_t(Cam4().orbitClock), 0);
  EXPECT_NEAR(float(Cam4().orbitAngles[0]), 7 - 2 * kPi, 1e-5f);
  EXPECT_EQ(float(Cam4().orbitAngles[1]), -0.5f);
  EXPECT_EQ(Bytes(Camera(4) + 668, 16), Bytes(kCar + offsetof(RaceCar, orientation), 16));
}

TEST_F(CourseCameraTest, TheRampClampsAtBothEndsAndIsLinearBetween) {
  const uint32_t ramp = kScratch;
  PutFloats(ramp, {2, 10, 1, 0});  // y high at x high, y low at x low
  struct Case {
    float x, y;
  };
  for (const Case& c : {Case{-3, 1}, Case{0, 1}, Case{5, 1.5f}, Case{2.5f, 1.25f}, Case{10, 2}, Case{40, 2}}) {
    EXPECT_EQ(game::EvaluateRampRecord(ramp, c.x), c.y) << c.x;
  }
  PutFloats(ramp, {4, 3, 6, 3});  // equal inputs: no division
  EXPECT_EQ(game::EvaluateRampRecord(ramp, 3), 6.0f);
  EXPECT_EQ(game::EvaluateRampRecord(ramp, 3.5f), 4.0f);
}

// ---- The path targets and the lead point -----------------------------------------------

// Mode 1: target A's eye on the course line at the car's course position,
// the car's lateral place less KA beside it, at the car's height, kind 3.
// Mode 2: target B's two points at the race state's distance (from K0),
// KB and KE beside the line, KC and KF higher, with its move's words.
// Other modes write nothing.
TEST_F(CourseCameraTest, ThePathTargetsAreSetOnTheCourseLineInModesOneAndTwo) {
  Car().tracker.courseDistance = 1.5f, Car().tracker.lateral = 2, Car().position[1] = 0.7f;
  WriteBE<uint32_t>(game::RaceStateHudPointer(), kRaceState);
  game::GuestRef<game::RaceState>(kRaceState)->courseCameraDistance = 6.25f;
  auto on_line = [&](float lateral, float d) {
    game::InterpolatePathValue(game::kCourseLineAddress, lateral, d, kScratch, kScratch + 4, kScratch + 8, 0);
    return GetFloats<3>(kScratch);
  };
  const std::vector<uint8_t> untouched = Bytes(game::CoursePathTargetA, 2 * sizeof(CameraZone));
  for (int32_t mode : {0, 3, -1}) {
    Cam4().pathTargetMode = mode;
    game::SetupCoursePathTarget(Camera(4));
    EXPECT_EQ(Bytes(game::CoursePathTargetA, 2 * sizeof(CameraZone)), untouched) << mode;
  }

  Cam4().pathTargetMode = 1;
  game::SetupCoursePathTarget(Camera(4));
  const CameraZone& a = Zone(game::CoursePathTargetA);
  const auto ea = on_line(1.5f, 1.5f);
  EXPECT_EQ(int32_t(a.startKind), 3);
  EXPECT_EQ((std::array{float(a.startX), float(a.startY), float(a.startZ)}), (std::array{ea[0], 0.7f, ea[2]}));
  EXPECT_EQ(Bytes(game::CoursePathTargetB, sizeof(CameraZone)),
            std::vector<uint8_t>(untouched.begin() + sizeof(CameraZone), untouched.end()))
      << "mode 1 leaves target B";

  Cam4().pathTargetMode = 2;
  for (float distance : {6.25f, -3.0f}) {
    SCOPED_TRACE(distance);
    game::GuestRef<game::RaceState>(kRaceState)->courseCameraDistance = distance;
    game::SetupCoursePathTarget(Camera(4));
    const CameraZone& b = Zone(game::CoursePathTargetB);
    const float d = std::max(distance, 0.0f);
    const auto eye = on_line(3, d), end = on_line(-4, d);
    EXPECT_EQ((std::array{float(b.startX), float(b.startY), float(b.startZ)}), (std::array{eye[0], eye[1] + 2, eye[2]}));
    EXPECT_EQ((std::array{float(b.endX), float(b.endY), float(b.endZ)}), (std::array{end[0], end[1] + 1.5f, end[2]}));
    EXPECT_EQ((std::array{int32_t(b.hasEnd), int32_t(b.dollyAccelerate), int32_t(b.dollyDecelerate),
                          int32_t(b.endKind), int32_t(b.dollyKeepsPosition)}),
              (std::array{0, 450, 450, 0, 0}));
    EXPECT_EQ(float(b.dollyStart), distance - 7);
  }
}

// On the first side (a straight along +x, 16 a point, 0.125 higher a point)
// and across the corner into the second side (along +z): the course vector
// from the tracker's point to the point m further on, m the block's lead
// ramp of the aim distance, times half the point scale (3 / 4, at most 1).
TEST_F(CourseCameraTest, TheLeadPointLiesAlongTheCourseOnAStraightAndOnABend) {
  PutFloats(kZone + offsetof(CameraZone, lead), {2, 10, 1, 0});
  struct Case {
    float position, distance, scaleNumerator, ratio;
    std::array<float, 3> vector;  // before the scale
  };
  const Case cases[] = {
      {0.5f, 5, 3, 0.75f, {24, 0.1875f, 0}},   // m 1.5 on the straight
      {3.5f, 5, 3, 0.75f, {8, 0.1875f, 16}},   // 24, -32 to 32, -16 round the corner
      {0.5f, -1, 3, 0.75f, {16, 0.125f, 0}},   // m at its low end, 1
      {0.5f, 20, 8, 1, {32, 0.25f, 0}},        // m at its high end, 2; the ratio held at 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << " distance " << c.distance);
    Car().tracker.courseDistance = c.position;
    Cam4().aimDistance = c.distance;
    WriteBE<float>(game::kCoursePointScale, c.scaleNumerator);
    game::PlaceCourseCameraPoint(kScratch, Camera(4));
    EXPECT_EQ(float(Cam4().pointScale), c.ratio);
    const auto out = GetFloats<3>(kScratch);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.vector[i] * 0.5f * c.ratio, 1e-5f) << i;
  }
}

// ---- The activation ------------------------------------------------------------------

// Preset 4, +332 = 1 then the preset's, +336 = 0, the near distance KN
// unless a program runs, the flags, +324 = 4 and the second view -1 (its
// other words untouched), the eight words of the block with 0 at +448
// standing for -2.
TEST_F(CourseCameraTest, TheActivationTakesPresetFourAndTheBlocksViewWords) {
  struct Case {
    int32_t program;
    int32_t last;  // the block's +324
    bool second;
  };
  for (const Case& c : {Case{0, 0, true}, Case{2, 9, true}, Case{0, 5, false}}) {
    SCOPED_TRACE(testing::Message() << "program " << c.program << " last " << c.last);
    std::memset(base() + kView, 0, sizeof(PlayerView));
    View().nearDistance = 3;
    View(kView2).eye[0] = 4, View(kView2).cameraIndex = 8;
    Cam4().base.secondView = c.second ? kView2 : 0;
    WriteBE<int32_t>(game::kPreviousCameraIndex, c.program);
    Zone().view420 = 11, Zone().view416 = 0, Zone().view424 = 12, Zone().view428 = 0, Zone().view432 = 13;
    Zone().view436 = 14, Zone().view444 = 15, Zone().view448 = c.last;
    View().displayWords[6] = 77;
    const std::vector<uint8_t> second = Bytes(kView2, sizeof(PlayerView));
    Cam4().zoneStarted = 0;
    Start(4, 0);
    const PlayerView& v = View();
    EXPECT_EQ(float(v.fieldOfView), 1.04719755f) << "preset 4";
    EXPECT_EQ(int32_t(v.cameraMode), 1);
    EXPECT_EQ(int32_t(v.mountRunning), 0);
    EXPECT_EQ(float(v.nearDistance), c.program == 0 ? 0.75f : 3.0f);
    EXPECT_EQ(int32_t(Cam4().zoneStarted), 1);
    EXPECT_EQ((std::array{int32_t(v.cutFlag), int32_t(v.leaveFlag), int32_t(v.cameraIndex)}), (std::array{1, 1, 4}));
    std::array<int32_t, 9> words{};
    for (uint32_t i = 0; i < 9; ++i) words[i] = v.displayWords[i];
    EXPECT_EQ(words, (std::array{0, 11, 12, 0, 13, 14, 77, 15, c.last == 0 ? -2 : c.last}));
    std::vector<uint8_t> expected = second;
    if (c.second) {
      const int32_t minus_one = -1;
      for (uint32_t i = 0; i < 4; ++i) expected[324 + i] = uint8_t(uint32_t(minus_one) >> (24 - 8 * i));
    }
    EXPECT_EQ(Bytes(kView2, sizeof(PlayerView)), expected);
  }
}

// Before its first block the activation gives no view words: they keep
// what they held, but for the two the preset writes (+436 and +448).
TEST_F(CourseCameraTest, AnActivationBeforeAnyBlockLeavesTheViewWords) {
  Cam4().zone = 0;
  for (uint32_t i = 0; i < 9; ++i) View().displayWords[i] = int32_t(30 + i);
  Start(4, 0);
  EXPECT_EQ(int32_t(View().cameraIndex), 4);
  for (uint32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(int32_t(View().displayWords[i]), i == 5 ? 0 : i == 8 ? -2 : int32_t(30 + i)) << i;
  }
}

// The player mode's switch to camera 4 runs its activation.
TEST_F(CourseCameraTest, ARequestForCameraFourThroughTheSwitchActivatesTheCourseCamera) {
  game::ViewBlock& b = game::GuestRef<game::CameraSet>(kSet)->block;
  b.request = 4, b.activeWord = 7, b.activeCamera = Camera(7);
  View(kView2).cameraIndex = 2;
  game::SwitchCameraPlain(kSet);
  EXPECT_EQ(uint32_t(b.activeCamera), Camera(4));
  EXPECT_EQ(int32_t(View().cameraIndex), 4);
  EXPECT_EQ(int32_t(View(kView2).cameraIndex), -1);
  EXPECT_EQ(int32_t(View().cutFlag), 1);
}

// ---- The pose camera -------------------------------------------------------------------

class PoseCameraTest : public CourseCameraTest {
 protected:
  void SetUp() override {
    CourseCameraTest::SetUp();
    Slot(5, game::kInitCameraSlot, kSet + game::kViewBlockOffset);
    Cam5().spot = kSpot;
  }
  CameraKind5& Cam5() { return *game::GuestRef<CameraKind5>(Camera(5)); }
  CameraSpotRecord& Spot() { return *game::GuestRef<CameraSpotRecord>(kSpot); }
};

// The field of view in view units (x the record unit 0.5) with its
// perspective scale, the eye, the orientation's angles (rebuilt by the
// hand-over, the camera's matrix transposed), the vector and values, and the spot's
// eight view words (+448's 0 standing for -2).
TEST_F(PoseCameraTest, TheViewOutputCopiesTheCameraAndItsSpotsViewWords) {
  CameraKind5& c = Cam5();
  c.fieldOfView = 0.8f;
  for (uint32_t i = 0; i < 3; ++i) {
    c.eye[i] = (std::array{1.0f, 2.0f, 3.0f})[i];
    c.reference[i] = (std::array{4.0f, 5.0f, 6.0f})[i];
  }
  PutFloats(kScratch + 0x80, {0.3f, -1.2f, 0.1f});
  WriteBE<int32_t>(kScratch + 0x8C, 4);
  game::BuildRotationFromEulerOrder(Camera(5) + offsetof(CameraKind5, orientation), kScratch + 0x80);
  c.courseDistance = 7.5f, c.value540 = 8.5f, c.lap = 3;
  Spot().view420 = 1, Spot().view416 = 2, Spot().view424 = 0, Spot().view428 = 4, Spot().view432 = 5;
  Spot().view436 = 6, Spot().view444 = 7, Spot().view448 = 0;
  View().displayWords[6] = 99;
  Frame(5);
  const PlayerView& v = View();
  EXPECT_FLOAT_EQ(float(v.fieldOfView), 0.4f);
  EXPECT_FLOAT_EQ(float(v.perspectiveScale), 1 / std::tan(0.2f));
  EXPECT_FLOAT_EQ(float(v.fieldOfViewCopy), 0.4f);
  ExpectEye({1, 2, 3});
  EXPECT_EQ((std::array{float(v.reference[0]), float(v.reference[1]), float(v.reference[2])}), (std::array{4.0f, 5.0f, 6.0f}));
  EXPECT_EQ(float(v.coursePosition), 7.5f);
  EXPECT_EQ(float(v.secondCoursePosition), 8.5f);
  EXPECT_EQ(int32_t(v.trackerIndex), 3);
  HandedOverView();
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t col = 0; col < 3; ++col) {
      EXPECT_NEAR(ReadBE<float>(kScratch + 16 * col + 4 * r), float(c.orientation[r][col]), 1e-5f) << r << col;
    }
  }
  std::array<int32_t, 9> words{};
  for (uint32_t i = 0; i < 9; ++i) words[i] = v.displayWords[i];
  EXPECT_EQ(words, (std::array{2, 1, 0, 4, 5, 6, 99, 7, -2}));
}

// A field of view at or below zero (or one whose perspective scale is not
// finite) leaves the view as it was, said once.
TEST_F(PoseCameraTest, AFieldOfViewWithoutAPerspectiveScaleLeavesTheView) {
  vk8test::LogCapture log;
  Cam5().eye[0] = 5;
  View().eye[0] = 1, View().fieldOfView = 0.9f, View().perspectiveScale = 2;
  const std::vector<uint8_t> before = Bytes(kView, sizeof(PlayerView));
  for (float fov : {0.0f, -0.5f, std::nanf(""), INFINITY}) {
    Cam5().fieldOfView = fov;
    Frame(5);
    View().cutFlag = 0;
    EXPECT_EQ(Bytes(kView, sizeof(PlayerView)), before) << fov;
  }
  EXPECT_TRUE(log.Contains("spot camera field of view 0 gives no perspective scale; the view is kept"));
  EXPECT_EQ(log.Lines().size(), 1u);
}

// The move with a hold of 10, an acceleration of 20, a steady 30 and a
// deceleration of 20 (D = 1/2 (20 + 20) + 30 = 50), its key tables each one
// key at rest (outputs: the amplitude, 0), at each phase's edge and past
// the end: the progress p and speed v (through the field of view, the eye
// and the shake's gain), the orientation (the look along the flight, the
// shake about x and z by the factors, gains and scales, then the spot's
// fixed angles), the reference point, the course values.
TEST_F(PoseCameraTest, TheSpotsMoveRunsThroughItsFourPhases) {
  Claim(game::kSpotShakeAtRest, 4);
  Claim(game::kSpotShakeAngleScale, 4);
  Claim(game::kCameraAngleHalfPeriod, 4);
  WriteBE<float>(game::kSpotShakeAtRest, 0.25f);
  WriteBE<float>(game::kSpotShakeAngleScale, 0.5f);
  WriteBE<float>(game::kCameraAngleHalfPeriod, kPi);
  CameraSpotRecord& r = Spot();
  PutFloats(kSpot, {-24, 2, -36, 8, 4, -36, 0, 0, 10, 16, 0, 10, 0, 0.3f, 0});  // start, end, looks, angles
  PutFloats(kSpot + 60, {7.9f, -1.5f, 3.2f});
  r.fieldOfView = 1.2f, r.fieldOfViewEnd = 0.7f, r.shakeRate = 2;
  r.shakeFactors[0] = 0.7f, r.shakeFactors[1] = 0.4f, r.shakeFactors[2] = 0.6f;
  r.courseDistance = 5.5f;
  for (uint32_t i = 0; i < 4; ++i) r.times[i] = (std::array{10, 20, 30, 20})[i];
  Cam5().started = 1, Cam5().clock = 0, Cam5().coursePosition = 0;
  auto key_table = [&](uint32_t at, float amplitude) {
    auto& t = *game::GuestRef<game::OscillatorList>(Camera(5) + at);
    t.count = 1, t.entries[0].phase = 0, t.entries[0].rate = 0, t.entries[0].amplitude = amplitude;
  };
  key_table(offsetof(CameraKind5, keysA), 0.2f);
  key_table(offsetof(CameraKind5, keysB), 0.3f);
  struct Step {
    int32_t clock;
    float p, v;
  };
  const Step steps[] = {{5, 0, 0},     {10, 0, 0},   {15, 0.0125f, 0.25f}, {30, 0.2f, 1}, {35, 0.3f, 1},
                        {60, 0.8f, 1}, {65, 0.8875f, 0.75f}, {80, 1, 0},    {85, 1, 0},    {90, 1, 0}};
  for (const Step& k : steps) {
    SCOPED_TRACE(k.clock);
    while (Cam5().clock < k.clock - 5) Slot(5, game::kTrackCameraSlot);
    const float previous = Cam5().coursePosition;
    Slot(5, game::kTrackCameraSlot);
    const CameraKind5& c = Cam5();
    EXPECT_EQ(int32_t(c.clock), k.clock);
    EXPECT_NEAR(float(c.fieldOfView), 1.2f - 0.5f * k.p, 1e-6f);
    const std::array<float, 3> eye = {-24 + 32 * k.p, 2 + 2 * k.p, -36};
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(float(c.eye[i]), eye[i], 1e-5f) << i;
    // The expected orientation from its three parts.
    const float g = 0.25f + 0.75f * k.v;
    const float a0 = ((0.4f * 0.2f) * kPi) * g * 0.5f, a2 = (kPi * (0.6f * 0.3f)) * g * 0.5f;
    const uint32_t look = kScratch, shake = kScratch + 0x10, fixed = kScratch + 0x20, m = kScratch + 0x40,
                   n = kScratch + 0x80, o = kScratch + 0xC0;
    game::DirectionToEulerRecord(look, 16 * k.p - eye[0], 0 - eye[1], 10 - eye[2]);
    PutFloats(shake, {a0, 0, a2});
    WriteBE<int32_t>(shake + 12, 4);
    PutFloats(fixed, {0, 0.3f, 0});
    WriteBE<int32_t>(fixed + 12, 4);
    game::BuildRotationFromEulerOrder(m, look);
    game::BuildRotationFromEulerOrder(n, shake);
    game::MultiplyMatrix3x3(o, m, n);
    game::BuildRotationFromEulerOrder(n, fixed);
    game::MultiplyMatrix3x3(m, o, n);
    for (uint32_t row = 0; row < 3; ++row) {
      for (uint32_t col = 0; col < 3; ++col) {
        EXPECT_NEAR(float(c.orientation[row][col]), ReadBE<float>(m + 16 * row + 4 * col), 1e-5f) << row << col;
      }
    }
    EXPECT_EQ((std::array{float(c.reference[0]), float(c.reference[1]), float(c.reference[2])}),
              (std::array{7.0f, -1.0f, 3.0f}));
    EXPECT_EQ(float(c.courseDistance), 5.5f);
    EXPECT_EQ(int32_t(c.lap), 4);
    // The eye's course position, searched from the last one.
    WriteBE<float>(kScratch + 0xF0, previous);
    game::EvaluatePathFrame(game::kCourseLineAddress, eye[0], eye[2], int32_t(previous), kScratch + 0xF4, kScratch + 0xF0);
    EXPECT_NEAR(float(c.coursePosition), ReadBE<float>(kScratch + 0xF0), 1e-5f);
  }
}

// A hold of 0 starts accelerating at the first step; no acceleration,
// steady or deceleration jumps to the end after the hold; a reference x of
// K0 takes the view's eye as it was last written; a course distance of K0
// the car's; a spot not started, or no spot, does nothing.
TEST_F(PoseCameraTest, TheMovesEdgesTheReferenceAndTheCourseDistance) {
  CameraSpotRecord& r = Spot();
  PutFloats(kSpot, {-24, 2, -36, 8, 2, -36, 0, 0, 10, 0, 0, 10});
  r.fieldOfView = 1, r.fieldOfViewEnd = 0.5f;
  struct Case {
    std::array<int32_t, 4> times;
    float p;  // after the first step (clock 5)
  };
  for (const Case& k : {Case{{0, 20, 30, 20}, 0.5f * (20.0f / 50) * 0.0625f}, Case{{10, 0, 0, 0}, 0},
                        Case{{4, 0, 0, 0}, 1}}) {
    for (uint32_t i = 0; i < 4; ++i) r.times[i] = k.times[i];
    Cam5().started = 1, Cam5().clock = 0;
    Slot(5, game::kTrackCameraSlot);
    EXPECT_FLOAT_EQ(float(Cam5().fieldOfView), 1 - 0.5f * k.p) << k.times[0];
  }
  View().eye[0] = 3, View().eye[1] = 4, View().eye[2] = 5;
  Car().tracker.courseDistance = 2.25f;
  Slot(5, game::kTrackCameraSlot);
  EXPECT_EQ((std::array{float(Cam5().reference[0]), float(Cam5().reference[1]), float(Cam5().reference[2])}),
            (std::array{3.0f, 4.0f, 5.0f}));
  EXPECT_EQ(float(Cam5().courseDistance), 2.25f);
  for (bool started : {false, true}) {
    Cam5().started = started ? 1 : 0;
    if (started) Cam5().spot = 0;
    const std::vector<uint8_t> before = Bytes(Camera(5), sizeof(CameraKind5));
    Slot(5, game::kTrackCameraSlot);
    EXPECT_EQ(Bytes(Camera(5), sizeof(CameraKind5)), before) << started;
  }
}

// The switch to camera 5 places it: preset 5, the spot's start point and
// field of view (x the unit 0.5), its start look-at words as the angles,
// the near distance, the flags, +324 = 5 and the second view -1, the spot's
// view words (+448's 0 for -2, +440 cleared).
TEST_F(PoseCameraTest, ASwitchToCameraFivePlacesItOnItsSpot) {
  PutFloats(kSpot, {-24, 2, -36, 8, 2, -36, 0.25f, -0.5f, 0.125f});
  Spot().fieldOfView = 1.2f;
  for (uint32_t i = 0; i < 8; ++i) WriteBE<int32_t>(kSpot + vk8test::kSpotViewWordOffsets[i], i == 7 ? 0 : int32_t(50 + i));
  View().displayWords[6] = 3, View().nearDistance = 9;
  game::ViewBlock& b = game::GuestRef<game::CameraSet>(kSet)->block;
  b.request = 5, b.activeWord = 7, b.activeCamera = Camera(7);
  game::SwitchCameraPlain(kSet);
  const PlayerView& v = View();
  EXPECT_EQ(int32_t(Cam5().started), 1);
  ExpectEye({-24, 2, -36});
  EXPECT_FLOAT_EQ(float(v.fieldOfView), 0.6f);
  EXPECT_FLOAT_EQ(float(v.perspectiveScale), 1 / std::tan(0.3f));
  EXPECT_EQ((std::array{float(v.startAngles.angle[0]), float(v.startAngles.angle[1]), float(v.startAngles.angle[2])}),
            (std::array{0.25f, -0.5f, 0.125f}));
  EXPECT_EQ(int32_t(v.startAngles.order), 4);
  EXPECT_EQ(float(v.nearDistance), 0.75f);
  EXPECT_EQ(int32_t(v.cameraMode), 1) << "preset 5's mode word";
  EXPECT_EQ(int32_t(v.mountRunning), 0);
  EXPECT_EQ((std::array{int32_t(v.cutFlag), int32_t(v.leaveFlag), int32_t(v.cameraIndex)}), (std::array{1, 1, 5}));
  EXPECT_EQ(int32_t(View(kView2).cameraIndex), -1);
  std::array<int32_t, 9> words{};
  for (uint32_t i = 0; i < 9; ++i) words[i] = v.displayWords[i];
  EXPECT_EQ(words, (std::array{51, 50, 52, 53, 54, 55, 0, 56, -2}));
}

// ---- The free orbit camera ---------------------------------------------------------------

class FreeCameraTest : public CourseCameraTest {
 protected:
  void SetUp() override {
    CourseCameraTest::SetUp();
    Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
    Slot(8, game::kInitCameraSlot, kSet + game::kViewBlockOffset);
    FreeCameraConstants& k = *game::GuestRef<FreeCameraConstants>(game::kFreeCameraConstants);
    k.fieldOfViewRate = 0.01f, k.turnSpeedRate = 0.001f, k.yawRate = 0.02f, k.pitchRate = 0.03f;
    k.yawPeriod = 2 * kPi, k.yawLowest = -kPi, k.pitchMargin = 0.05f, k.fieldOfViewRatio = 3;
    // S = 0.5: the yaw period pi, its lower bound -pi/2, the pitch limit 0.2;
    // fields of view from 0.5 to 1.5.
    WriteBE<float>(game::kCameraAngleScale, 0.5f);
    WriteBE<float>(game::kCameraScaleGlobal, 0.5f);
    Rest();
  }
  // The camera where the cases start, every pad at rest.
  void Rest() {
    CameraKind8& c = Cam8();
    c.distance = 6, c.yaw = 0.1f, c.pitch = 0.1f, c.fieldOfView = 1, c.autoTurn = 0, c.autoTurnSpeed = 0.04f;
    std::memset(base() + game::kControllerRecords, 0, 4 * game::kControllerRecordSize);
  }
  CameraKind8& Cam8() { return *game::GuestRef<CameraKind8>(Camera(8)); }
  void Pad(uint32_t record, uint32_t field, uint16_t value) { WriteBE<uint16_t>(record + field, value); }
  void Step() { Frame(8); }
  std::array<float, 5> Fields() {
    const CameraKind8& c = Cam8();
    return {c.fieldOfView, c.distance, c.autoTurnSpeed, c.yaw, c.pitch};
  }
};

// Each axis (its two fields) with the values 80 (nothing), 81 (one count)
// and -81 (minus one), 85 and -86: the field of view by K1, the
// distance by whole counts, the turn speed by K2, the yaw by S K3, the pitch
// by S K4.
TEST_F(FreeCameraTest, EachAxisMovesItsFieldOutsideTheDeadZone) {
  struct Axis {
    uint32_t plus, minus;
    float per_count;
  };
  const Axis axes[5] = {{66, 64, 0.01f}, {68, 70, 1}, {32, 36, 0.001f}, {58, 56, 0.5f * 0.02f}, {60, 62, 0.5f * 0.03f}};
  const uint32_t pad = game::ControllerRecordAddress(0);
  for (uint32_t a = 0; a < 5; ++a) {
    for (int32_t value : {80, -80, 81, -81, 85, -86}) {
      SCOPED_TRACE(testing::Message() << "axis " << a + 1 << " value " << value);
      Rest();
      Pad(pad, value > 0 ? axes[a].plus : axes[a].minus, uint16_t(std::abs(value) + 7));
      Pad(pad, value > 0 ? axes[a].minus : axes[a].plus, 7);
      const auto before = Fields();
      Step();
      const auto after = Fields();
      const int32_t counts = value > 80 ? value - 80 : value < -80 ? value + 80 : 0;
      for (uint32_t f = 0; f < 5; ++f) {
        const float expected = f == a ? before[f] + float(counts) * axes[a].per_count : before[f];
        EXPECT_NEAR(after[f], expected, 1e-6f) << "field " << f;
      }
    }
  }
}

// The auto-turn: bit 0x4000 flips the switch every frame it is set; while
// on, the yaw turns by the speed x S, except in a frame whose yaw axis is
// deflected (the stick alone turns it then).
TEST_F(FreeCameraTest, TheAutoTurnFlipsWithItsButtonAndYieldsToTheStick) {
  const uint32_t pad = game::ControllerRecordAddress(0);
  struct Case {
    int32_t before;
    bool button;
    uint16_t stick;  // field +58
    int32_t after;
    float yaw;
  };
  const Case cases[] = {
      {1, false, 0, 1, 0.1f + 0.04f * 0.5f},
      {1, false, 100, 1, 0.1f + 20 * 0.5f * 0.02f},
      {0, false, 0, 0, 0.1f},
      {0, true, 0, 1, 0.1f + 0.04f * 0.5f},
      {1, true, 0, 0, 0.1f},
      {2, true, 0, 0, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << (c.button ? " pressed" : "") << " stick " << c.stick);
    Cam8().autoTurn = c.before, Cam8().yaw = 0.1f;
    WriteBE<uint32_t>(pad + 20, c.button ? 0x4000 : 0);
    Pad(pad, 58, c.stick);
    Step();
    EXPECT_EQ(int32_t(Cam8().autoTurn), c.after);
    EXPECT_FLOAT_EQ(float(Cam8().yaw), c.yaw);
  }
}

// One period (K5 S = pi) off each way per frame; the pitch between 0 and S
// H - K7 (0.2), held there while the stick is; the field of view between
// CameraScaleGlobal and K8 times it, with the perspective scale of the held
// value; only controller record 0 steers.
TEST_F(FreeCameraTest, YawPitchAndFieldOfViewKeepTheirBounds) {
  const uint32_t pad = game::ControllerRecordAddress(0);
  Cam8().yaw = 3 * kPi + 0.1f;
  Step();
  EXPECT_NEAR(float(Cam8().yaw), 2 * kPi + 0.1f, 1e-5f) << "one period a frame";
  Cam8().yaw = -kPi / 2 - 0.2f;
  Step();
  EXPECT_NEAR(float(Cam8().yaw), kPi / 2 - 0.2f, 1e-5f);

  Pad(pad, 62, 130);  // pitch down by 50 counts
  Step();
  EXPECT_EQ(float(Cam8().pitch), 0.0f);
  Pad(pad, 62, 0), Pad(pad, 60, 130);
  for (int f = 0; f < 3; ++f) {
    Step();
    EXPECT_FLOAT_EQ(float(Cam8().pitch), 0.5f * 0.5f - 0.05f) << f;
  }
  Pad(pad, 60, 0);

  struct Fov {
    uint32_t field;
    float held;
  };
  for (const Fov& c : {Fov{64, 0.5f}, Fov{66, 1.5f}}) {
    Pad(pad, 64, 0), Pad(pad, 66, 0), Pad(pad, c.field, 300);
    Step();
    EXPECT_FLOAT_EQ(float(Cam8().fieldOfView), c.held);
    EXPECT_FLOAT_EQ(float(View().fieldOfView), c.held);
    EXPECT_FLOAT_EQ(float(View().perspectiveScale), 1 / std::tan(0.5f * c.held));
  }
  Pad(pad, 64, 0), Pad(pad, 66, 0);

  const uint32_t other = game::ControllerRecordAddress(1);
  for (uint32_t field : {32u, 36u, 56u, 58u, 60u, 62u, 64u, 66u, 68u, 70u}) Pad(other, field, 200);
  WriteBE<uint32_t>(other + 20, 0x4000);
  const auto before = Fields();
  Step();
  EXPECT_EQ(Fields(), before) << "controller 1 steers nothing";
  EXPECT_EQ(int32_t(Cam8().autoTurn), 0);
}

// The eye: (0, 0, -distance) turned by the pitch and the yaw, then by the
// car's orientation, about the car; the view's angles give the orientation
// Rx(-pitch) Ry(heading from the car to the eye): the hand-over's view is its
// transpose and puts the car straight ahead; the view's course values.
TEST_F(FreeCameraTest, TheEyeOrbitsTheCarAndTheRebuiltViewIsTheStepsMatrix) {
  Place(1.5f, 2, 0);
  Car().position[1] = 0.5f;
  const float heading = 0.3f;
  Car().orientation.y = std::sin(heading / 2), Car().orientation.w = std::cos(heading / 2);
  Cam8().yaw = 0.7f, Cam8().pitch = 0.15f, Cam8().distance = 6;
  Step();
  const float p = 0.15f, q = 0.7f, d = 6;
  PutFloats(kScratch, {-d * std::cos(p) * std::sin(q), d * std::sin(p), -d * std::cos(p) * std::cos(q)});
  game::RotateVectorByQuaternion(kScratch, kCar + offsetof(RaceCar, orientation), kScratch);
  const auto offset = GetFloats<3>(kScratch);
  const auto car = CarPosition();
  const std::array<float, 3> eye = Plus(car, offset);
  ExpectEye(eye);
  const float h = std::atan2(eye[0] - car[0], eye[2] - car[2]);
  // Rx(-p) Ry(h), rows.
  const float cp = std::cos(-p), sp = std::sin(-p), ch = std::cos(h), sh = std::sin(h);
  const float rx[3][3] = {{1, 0, 0}, {0, cp, sp}, {0, -sp, cp}};
  const float ry[3][3] = {{ch, 0, -sh}, {0, 1, 0}, {sh, 0, ch}};
  HandedOverView();
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t col = 0; col < 3; ++col) {
      float m = 0;
      for (uint32_t i = 0; i < 3; ++i) m += rx[r][i] * ry[i][col];
      EXPECT_NEAR(ReadBE<float>(kScratch + 16 * col + 4 * r), m, 1e-5f) << r << col;
    }
  }
  const std::array<float, 3> seen = InView(car);
  EXPECT_NEAR(seen[0], 0, 1e-4f);
  EXPECT_NEAR(seen[1], 0, 1e-4f);
  EXPECT_NEAR(seen[2], -d, 1e-4f);
  EXPECT_EQ(float(View().coursePosition), 1.5f);
  EXPECT_EQ(float(View().secondCoursePosition), 1.5f);
  EXPECT_EQ(int32_t(View().trackerIndex), 3);
  EXPECT_EQ(Bytes(kView + 384, 16), Bytes(kView + 112, 16));
  EXPECT_EQ(float(View().fieldOfViewCopy), 1.0f);
}

// The start: preset 8, then the field of view K8c x S (the product the
// set's construction gives +44) in place of the preset's, with its
// perspective scale; the preset's other words stay; the flags, +324 = 8,
// the second view -1, or no other view touched without one.
TEST_F(FreeCameraTest, TheStartTakesPresetEightAndTheScaledFieldOfView) {
  Claim(game::kFreeCameraFieldOfView, 4);
  WriteBE<float>(game::kFreeCameraFieldOfView, 1.5f);
  WriteBE<int32_t>(game::kCameraPresets + 8 * game::kCameraPresetSize + 24, 6);  // preset 8's mode word
  game::CreateCameraSet(kSet);
  SetUpSet();
  Slot(8, game::kInitCameraSlot, kSet + game::kViewBlockOffset);
  for (uint32_t second : {kView2, 0u}) {
    SCOPED_TRACE(second);
    Cam8().base.secondView = second;
    std::memset(base() + kView, 0, sizeof(PlayerView));
    View(kView2).cameraIndex = 7;
    const std::vector<uint8_t> other = Bytes(kView2, sizeof(PlayerView));
    Start(8, 99);
    const PlayerView& v = View();
    EXPECT_EQ(float(v.fieldOfView), 1.5f * 0.5f);
    EXPECT_EQ(float(v.fieldOfView), float(Cam8().fieldOfView)) << "the construction's +44";
    EXPECT_FLOAT_EQ(float(v.perspectiveScale), 1 / std::tan(0.5f * 0.75f));
    EXPECT_EQ(int32_t(v.cameraMode), 6) << "the preset's word, written after the start's 1";
    EXPECT_EQ(ReadBE<float>(kView + 408), 0.5f) << "the preset's other words";
    EXPECT_EQ((std::array{int32_t(v.cutFlag), int32_t(v.leaveFlag), int32_t(v.cameraIndex)}), (std::array{1, 1, 8}));
    if (second != 0) {
      EXPECT_EQ(int32_t(View(kView2).cameraIndex), -1);
    } else {
      EXPECT_EQ(Bytes(kView2, sizeof(PlayerView)), other);
    }
  }
}

}  // namespace
