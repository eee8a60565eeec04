// The cameras that ride with a car or watch it from the course, on the
// fixture course with a scripted car and chosen constants: the car-mounted
// camera (camera 0, the set itself), the trackside camera (camera 2) and
// the selectable mount camera (camera 3), each through its class slots; and
// 600 frames of a race's views.
#include "car_cameras_fixture.h"

namespace {

// ---- The car-mounted camera ---------------------------------------------------------

// The eye at the car's mounting point (raised by +3908, moved by +3912);
// the shake only in view mode 0 and above speed 0: the keys step by k1524
// x speed^2 and the pitch and yaw shake by their factors x k1BE4 x (speed
// + k088C) x the keys' outputs.
TEST_F(CarCameraTest, TheMountedCameraRidesTheCarAndShakesWithSpeedInViewModeZero) {
  struct Case {
    float speed;
    int32_t viewMode;
    bool shakes;
  };
  for (const Case& k : {Case{0, 0, false}, Case{-5, 0, false}, Case{10, 0, true}, Case{10, 1, false}}) {
    SCOPED_TRACE(testing::Message() << "speed " << k.speed << " view mode " << k.viewMode);
    SetUpSet(k.viewMode);
    Start(0, 0);
    WriteBE<float>(kCar + 3580, k.speed);
    WriteBE<float>(kCar + 3576, 6);  // the field-of-view base
    Frame(0);
    const game::OscillatorList& keys = Keys(kSet + 48);
    float pitch = 0.1f, yaw = 0;
    for (uint32_t i = 0; i < 8; ++i) {
      EXPECT_FLOAT_EQ(float(keys.entries[i].phase), k.shakes ? float(keys.entries[i].rate) * 1.0f : 0.0f) << i;
    }
    if (k.shakes) {
      const float m = 0.01f * (10 + 1);
      pitch = pitch + 2 * m * float(keys.outputs[0]);
      yaw = 3 * m * float(keys.outputs[1]);
      EXPECT_NE(float(keys.outputs[0]), 0.0f);
    }
    ExpectViewAngles(AnglesOf({{pitch, 1, 2}, {yaw, 2, 0}}));
    for (uint32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(ReadBE<float>(kSet + 32 + 4 * i), (std::array{0.2f, 1.25f, 0.0f})[i]);
    ExpectEye(Plus(CarPosition(), {0.2f, 1.25f, 0.0f}));
    EXPECT_FLOAT_EQ(float(View().fieldOfView), 0.1f * (6 + 10));
    EXPECT_FLOAT_EQ(float(View().perspectiveScale), 1 / std::tan(0.5f * 0.1f * 16));
    ExpectCourseFields(kView, kView);
    EXPECT_EQ(int32_t(View().cutFlag), 0);
  }
}

// Each change of the look-back state cuts the view in its frame; in view
// mode 0 looking back turns the view half round and moves the eye back by
// k0E00 x +3912 instead of forward by +3912; in mode 1 it only cuts.
TEST_F(CarCameraTest, LookingBackCutsOnEachChangeAndTurnsOnlyInViewModeZero) {
  const uint32_t looking[] = {0, 1, 1, 0, 0, 1};
  const int32_t cuts[] = {0, 1, 0, 1, 0, 1};
  for (int32_t mode : {0, 1}) {
    SetUpSet(mode);
    Start(0, 0);
    for (uint32_t f = 0; f < std::size(looking); ++f) {
      SCOPED_TRACE(testing::Message() << "view mode " << mode << " frame " << f);
      looking_back_ = looking[f];
      Frame(0);
      EXPECT_EQ(int32_t(View().cutFlag), cuts[f]);
      EXPECT_EQ(ReadBE<uint8_t>(kSet + 256), looking[f]);
      const bool turned = looking[f] != 0 && mode == 0;
      ExpectEye(Plus(CarPosition(), {0.2f, 1.25f, turned ? -0.5f - 2 * 0.5f : -0.5f + 0.5f}));
      ExpectViewAngles(turned ? AnglesOf({{kPi, 2, 0}, {0.1f, 1, 2}, {0, 2, 0}}) : AnglesOf({{0.1f, 1, 2}, {0, 2, 0}}));
    }
  }
}

// The shake block's spring offsets: +20 x k1BCC x k1508 into angle 2
// always, +36 x k1BD0 x k1BE0 into angle 0 only while the car's +640 is
// set; the field of view halved in race kind 3 (view mode 0 only).
TEST_F(CarCameraTest, TheMountedViewTakesTheSpringOffsetsAndRaceKindThreesFieldOfView) {
  struct Case {
    int32_t flag640, raceKind, viewMode;
    float fovScale;
  };
  WriteBE<float>(kShake + 20, 0.2f);
  WriteBE<float>(kShake + 36, 0.4f);
  WriteBE<int32_t>(kRaceState + 60, 3);
  for (const Case& k : {Case{0, -1, 0, 1}, Case{1, -1, 0, 1}, Case{0, 3, 0, 0.5f}, Case{0, 3, 1, 1}, Case{0, 4, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << "+640 " << k.flag640 << " race kind " << k.raceKind << " mode " << k.viewMode);
    WriteBE<int32_t>(kCar + 640, k.flag640);
    WriteBE<uint32_t>(game::RaceStateHudPointer(), k.raceKind < 0 ? 0 : kRaceState);
    if (k.raceKind >= 0) WriteBE<int32_t>(kRaceState + 60, k.raceKind);
    SetUpSet(k.viewMode);
    Start(0, 0);
    Frame(0);
    std::array<float, 3> a = AnglesOf({{0.1f, 1, 2}, {0, 2, 0}});
    a[2] = game::WrapAngleValue(a[2] + 2 * 0.2f * 0.5f);
    if (k.flag640 != 0) a[0] = game::WrapAngleValue(a[0] + 3 * 0.4f * 0.25f);
    ExpectViewAngles(a);
    EXPECT_FLOAT_EQ(float(View().fieldOfView), 0.1f * (10 * k.fovScale));
  }
}

// The eye is kept above k154C x the wheels' sum + k1550; the secondary eye,
// k1590 above the car, is never raised. The secondary view: the car's
// orientation pitched by k1BD8 x the setting, its own field of view, the
// main view's eye and field of view as its reference; none without one.
TEST_F(CarCameraTest, TheMountedEyeStaysAboveTheWheelsAndTheSecondaryViewRidesAboveTheCar) {
  const float heading = 0.5f;
  Car().orientation.y = std::sin(heading / 2), Car().orientation.w = std::cos(heading / 2);
  for (uint32_t i = 0; i < 4; ++i) WriteBE<float>(kCar + 1296 + 4 * i, 4);  // floor 0.25 x 16 + 0.5
  SetUpSet();
  Start(0, 0);
  Frame(0);
  const std::array<float, 3> p = CarPosition();
  // The mounting point (0.2, 1.25, 0) turned by the heading about y.
  const float x = 0.2f * std::cos(heading);
  const float z = -0.2f * std::sin(heading);
  ExpectEye({p[0] + x, 4.5f, p[2] + z}, kView, "main");
  ExpectEye(Plus(p, {0, 0.75f, 0}), kView2, "secondary");
  ExpectViewAngles(AnglesOf({{0.3f, 1, 2}}), kView2, "secondary");
  EXPECT_FLOAT_EQ(float(View(kView2).fieldOfView), 1.2f * 2);
  EXPECT_FLOAT_EQ(float(View(kView2).perspectiveScale), 1 / std::tan(1.2f));
  ExpectCourseFields(kView2, kView);
  EXPECT_NEAR(float(View().angles[1]), heading, 1e-5f);

  const std::vector<uint8_t> untouched = Bytes(kView2, sizeof(PlayerView));
  SetUpSet(0, 0);
  Start(0, 0);
  WriteBE<float>(kCar + 3580, 10);
  Frame(0);
  EXPECT_EQ(Bytes(kView2, sizeof(PlayerView)), untouched) << "no secondary view: nothing written there";
  EXPECT_FLOAT_EQ(float(View().eye[1]), 4.5f);
}

// ---- The trackside camera -------------------------------------------------------------

class TracksideCameraTest : public CarCameraTest {
 protected:
  void SetUp() override {
    CarCameraTest::SetUp();
    // The camera data: a header, then two records.
    data_ = console::OperatorNew(84 + 2 * 76);
    ASSERT_NE(data_, 0u);
    std::memset(rex::GuestToHost(data_), 0, 84 + 2 * 76);
    game::GuestRef<game::CameraDataBlock>(data_)->tracksideTable = 84;
    TracksideCameraRecord& r0 = Record(0);
    r0.position[0] = 10, r0.position[1] = 2, r0.position[2] = -33;
    r0.angles[0] = 0.1f, r0.angles[1] = 0.2f, r0.angles[2] = 0.3f;
    r0.fieldOfView = 2;
    r0.display436 = 5, r0.display420 = 0, r0.display444 = 7, r0.display424 = 8, r0.display428 = 9;
    r0.display432 = 10, r0.display448 = 0;
    TracksideCameraRecord& r1 = Record(1);
    r1 = r0;
    r1.position[0] = -20;
    r1.display448 = 11;
    Place(0.5f, 4, 0);  // the car at (-24, -28) on the first side
    Car().orientation.x = 0, Car().orientation.y = 0, Car().orientation.z = 0, Car().orientation.w = 1;
    SetUpSet(0, kView2, data_);
  }
  TracksideCameraRecord& Record(uint32_t i) {
    return *game::GuestRef<TracksideCameraRecord>(data_ + 84 + 76 * i);
  }
  TracksideCamera& Cam2() { return *game::GuestRef<TracksideCamera>(Camera(2)); }
  // The record's angles with the shake of intensity i, as the update turns
  // them (record +20, then +12 and +16 with the keys' outputs); the car
  // stays upright at heading 0, so its orientation adds nothing.
  std::array<float, 3> ShakenAngles(const TracksideCameraRecord& r, float i) {
    const game::OscillatorList& keys = Cam2().keys;
    const float a = kPi * (0.25f * (1 + i));
    return AnglesOf({{r.angles[2], 0, 1},
                     {float(keys.outputs[0]) * a + float(r.angles[0]), 1, 2},
                     {float(keys.outputs[1]) * a + float(r.angles[1]), 2, 0}});
  }
  uint32_t data_ = 0;
};

// The start: the record, preset 2 and then the record's point, field of
// view (k1C64 x +24) and angles, the near distance, the nearest path point
// and the camera's own course position near the car's; the view's cut
// flags and camera index 2, the other view -1.
TEST_F(TracksideCameraTest, TheStartPutsTheViewAtTheRecordAndFindsItOnTheCourse) {
  View().cameraMode = 9, View().mountRunning = 9;
  Cam2().intensity = 0.5f;
  Start(2, 0);
  const TracksideCamera& c = Cam2();
  EXPECT_EQ(uint32_t(c.record), data_ + 84);
  EXPECT_EQ(int32_t(c.keys.count), 8);
  EXPECT_EQ(float(c.intensity), 0.0f);
  PlayerView& v = View();
  EXPECT_EQ(int32_t(v.cameraMode), 1) << "preset 2's mode word";
  EXPECT_EQ(int32_t(v.mountRunning), 0);
  EXPECT_EQ(int32_t(v.displayWords[0]), 0);
  for (uint32_t i : {1u, 2u, 3u, 4u, 6u, 7u}) EXPECT_EQ(int32_t(v.displayWords[i]), -2) << i;
  EXPECT_EQ(int32_t(v.displayWords[5]), 21) << "preset 2's word +16";
  ExpectEye({10, 2, -33});
  EXPECT_FLOAT_EQ(float(v.fieldOfView), 1.0f);
  EXPECT_FLOAT_EQ(float(v.perspectiveScale), 1 / std::tan(0.5f));
  EXPECT_FLOAT_EQ(float(v.startAngles.angle[0]), 0.1f);
  EXPECT_FLOAT_EQ(float(v.startAngles.angle[1]), 0.2f);
  EXPECT_FLOAT_EQ(float(v.startAngles.angle[2]), 0.3f);
  EXPECT_EQ(int32_t(v.startAngles.order), 4);
  EXPECT_EQ(float(v.nearDistance), 0.75f);
  // The record lies 1 beyond the first side's outer edge at x = 10: 6 from
  // its fourth point (x = 16), 10 from its third (x = 0); its course
  // position is 10/16 of the way between them.
  EXPECT_EQ(float(v.coursePosition), 3.0f);
  EXPECT_FLOAT_EQ(float(c.coursePosition), 2.625f);
  EXPECT_EQ(int32_t(v.cutFlag), 1);
  EXPECT_EQ(int32_t(v.leaveFlag), 1);
  EXPECT_EQ(int32_t(v.cameraIndex), 2);
  EXPECT_EQ(int32_t(View(kView2).cameraIndex), -1);
}

// A record index whose record leaves the camera data, or lies before the
// record list (in the data's header), is refused (once in the log): the
// camera keeps its record and the view is not touched.
TEST_F(TracksideCameraTest, ARecordOutsideTheCameraDataIsRefusedAndTheCameraKeepsItsRecord) {
  Start(2, 1);
  ASSERT_EQ(uint32_t(Cam2().record), data_ + 84 + 76);
  vk8test::LogCapture log;
  for (int32_t index : {2, -1, -2, 1 << 24, INT32_MIN}) {
    SCOPED_TRACE(index);
    View().cameraIndex = 77;
    const std::vector<uint8_t> view = Bytes(kView, sizeof(PlayerView));
    Start(2, index);
    EXPECT_EQ(uint32_t(Cam2().record), data_ + 84 + 76);
    EXPECT_EQ(Bytes(kView, sizeof(PlayerView)), view);
    Frame(2);
    ExpectEye({-20, 2, -33});
  }
  EXPECT_TRUE(log.Contains("trackside record 2 lies outside the camera data"));
  EXPECT_EQ(log.Lines().size(), 1u) << "said once";
}

// Per frame: the nearest car within R whose motion s is above V0 raises
// the intensity to min(1, (s - V0) / (V1 - V0)) x weight (clamped at 1),
// the weight W (1 - e / (R - R0))^2 within R0 (e = d - R0 <= 0), else 1;
// the intensity then falls by the decay every frame.
TEST_F(TracksideCameraTest, AFastCarPassingNearRaisesTheShakeAndItDecays) {
  struct Case {
    float distance, motion, before, raised;
  };
  const float inner_weight = 2 * (1 + 2.0f / 6) * (1 + 2.0f / 6);
  const Case cases[] = {
      {8, 2, 0, 0.5f},                     // outside R0: weight 1
      {2, 1.5f, 0, 0.25f * inner_weight},  // inside R0
      {2, 0.5f, 0, 0},                     // too slow, however close
      {8, 5, 0, 1},                        // clamped
      {2, 2.9f, 0, 1},                     // clamped after the weight
      {12, 5, 0, 0},                       // beyond R
      {8, 2, 0.9f, 0.9f},                  // a higher intensity stays
  };
  Start(2, 0);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "distance " << k.distance << " motion " << k.motion);
    Car().position[0] = 10 + k.distance, Car().position[1] = 2, Car().position[2] = -33;
    Put(216, {0, k.motion * 0.6f, k.motion * 0.8f});
    Cam2().intensity = k.before;
    Frame(2);
    EXPECT_NEAR(float(Cam2().intensity), k.raised * 0.5f, 1e-6f);
    ExpectViewAngles(ShakenAngles(Record(0), k.raised));
  }
  // Away from every car only the decay works, and the shake follows it.
  Car().position[0] = 100;
  Cam2().intensity = 0.8f;
  for (float i : {0.8f, 0.4f, 0.2f}) {
    Frame(2);
    EXPECT_FLOAT_EQ(float(Cam2().intensity), i * 0.5f);
    ExpectViewAngles(ShakenAngles(Record(0), i));
  }
}

// Two cars at the same distance: the one earlier in the race's array
// counts (here the standing one, so no shake; in the other order the
// moving one shakes fully: (2 - 1) / 2 x 2 (1 + 1/6)^2 clamped to 1, then
// halved by the decay).
TEST_F(TracksideCameraTest, OfTwoCarsAtTheSameDistanceTheEarlierOneCounts) {
  Claim(kOtherCar, sizeof(RaceCar));
  WriteBE<uint32_t>(kOtherCar, kCarClass);
  Claim(kTwoCars, 8);
  Start(2, 0);
  Car().position[0] = 13, Car().position[1] = 2, Car().position[2] = -33;
  Put(216, {0, 0, 0});
  RaceCar& other = *game::GuestRef<RaceCar>(kOtherCar);
  other.position[0] = 7, other.position[1] = 2, other.position[2] = -33;
  for (uint32_t i = 0; i < 3; ++i) other.velocity[i] = i == 2 ? 2.0f : 0.0f;
  struct Case {
    uint32_t first, second;
    float intensity;
  };
  for (const Case& k : {Case{kCar, kOtherCar, 0}, Case{kOtherCar, kCar, 0.5f}}) {
    WriteBE<uint32_t>(kTwoCars, k.first);
    WriteBE<uint32_t>(kTwoCars + 4, k.second);
    Cam2().base.cars = kTwoCars;
    Cam2().base.carCount = 2;
    Cam2().intensity = 0;
    Frame(2);
    EXPECT_FLOAT_EQ(float(Cam2().intensity), k.intensity) << std::hex << k.first;
  }
}

// The view's fields each frame: the record's point, field of view and
// display words (+72 of 0 gives -2, every other word copied, 0 too), +440
// 0, the car's tracker index, the eye as the reference point.
TEST_F(TracksideCameraTest, TheUpdateWritesTheRecordsViewAndDisplayWords) {
  for (uint32_t index : {0u, 1u}) {
    SCOPED_TRACE(index);
    Start(2, int32_t(index));
    View().fieldOfView = 3;
    Frame(2);
    const TracksideCameraRecord& r = Record(index);
    ExpectEye({r.position[0], 2, -33});
    EXPECT_FLOAT_EQ(float(View().fieldOfView), 1.0f);
    EXPECT_FLOAT_EQ(float(View().perspectiveScale), 1 / std::tan(0.5f));
    const int32_t words[9] = {0, 0, 8, 9, 10, 5, 0, 7, index == 0 ? -2 : 11};
    for (uint32_t i = 1; i < 9; ++i) EXPECT_EQ(int32_t(View().displayWords[i]), words[i]) << "+" << 416 + 4 * i;
    EXPECT_EQ(int32_t(View().trackerIndex), 3);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadBE<uint32_t>(kView + 384 + 4 * i), ReadBE<uint32_t>(kView + 112 + 4 * i));
    EXPECT_EQ(float(View().fieldOfViewCopy), 1.0f);
  }
}

// ---- The shot camera's view ------------------------------------------------------------

class ShotViewTest : public CarCameraTest {
 protected:
  static constexpr uint32_t kShot = 0x40013400;
  void SetUp() override {
    CarCameraTest::SetUp();
    Claim(kShot, 288);
    std::memset(rex::GuestToHost(kShot), 0, 288);
    SetUpSet();
    Slot(6, game::kInitCameraSlot, kSet + game::kViewBlockOffset);
    const uint32_t c = Camera(6);
    WriteBE<uint32_t>(c + 40, kShot);
    WriteBE<uint8_t>(c + 32, 0);
    Put3(c + 588, {3, 4, -20});
    WriteBE<float>(c + 628, 1.6f);
    Angles(c + 140, {0.1f, 0.5f, 0}, 4);
    Angles(c + 156, {0, 0, 0.05f}, 4);
    // The display words, each its own value (+276 0: -2).
    const uint32_t words[] = {228, 236, 248, 256, 264, 268, 272};
    for (uint32_t i = 0; i < 7; ++i) WriteBE<int32_t>(kShot + words[i], int32_t(i) + 1);
  }
  void Put3(uint32_t at, std::array<float, 3> v) {
    for (uint32_t i = 0; i < 3; ++i) WriteBE<float>(at + 4 * i, v[i]);
  }
  void Angles(uint32_t at, std::array<float, 3> a, int32_t order) {
    Put3(at, a);
    WriteBE<int32_t>(at + 12, order);
  }
  // The view angles of the records at +140 and +156 and the shot's turn
  // `turn` in order code `order`, multiplied in that order.
  std::array<float, 3> Expected(std::array<float, 3> turn, int32_t order = 0) {
    const uint32_t a = 0x40013600, b = 0x40013640, t = 0x40013680, out = 0x40013690;
    Claim(a, 0xA0);
    game::BuildRotationFromEulerOrder(a, Camera(6) + 140);
    game::BuildRotationFromEulerOrder(b, Camera(6) + 156);
    game::MultiplyMatrix3x3(a, a, b);
    Angles(t, turn, order);
    game::BuildRotationFromEulerOrder(b, t);
    game::MultiplyMatrix3x3(a, a, b);
    game::MatrixToEulerAngles(out, a, 4);
    return {ReadBE<float>(out), ReadBE<float>(out + 4), ReadBE<float>(out + 8)};
  }
};

// The view from the shot camera's state: its eye, field of view (k1C64 x
// +628), orientation (the two records, then the shot's fixed turn in order
// code 0), tracker index + 1, the field-of-view copy and the display words.
TEST_F(ShotViewTest, TheShotCameraWritesThePlayersView) {
  Put3(kShot + 88, {0.2f, 0.3f, 0.4f});
  Frame(6);
  ExpectEye({3, 4, -20});
  EXPECT_FLOAT_EQ(float(View().fieldOfView), 0.5f * 1.6f);
  EXPECT_FLOAT_EQ(float(View().perspectiveScale), 1 / std::tan(0.5f * 0.8f));
  ExpectViewAngles(Expected({0.2f, 0.3f, 0.4f}));
  // Order code 0 for the turn, not the records' 4: the two differ here.
  const std::array<float, 3> order4 = Expected({0.2f, 0.3f, 0.4f}, 4);
  EXPECT_GT(std::fabs(order4[0] - float(View().angles[0])) + std::fabs(order4[2] - float(View().angles[2])), 1e-3f);
  EXPECT_EQ(int32_t(View().trackerIndex), 4);
  EXPECT_FLOAT_EQ(float(View().fieldOfViewCopy), 0.8f);
  const int32_t words[9] = {1, 4, 5, 6, 7, 2, 0, 3, -2};
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(int32_t(View().displayWords[i]), words[i]) << "+" << 416 + 4 * i;
  WriteBE<int32_t>(kShot + 276, 9);
  Frame(6);
  EXPECT_EQ(int32_t(View().displayWords[8]), 9);
}

// A field of view of the shot camera at or below zero keeps the view as it
// was (said once).
TEST_F(ShotViewTest, AFieldOfViewWithoutAPerspectiveScaleKeepsTheView) {
  vk8test::LogCapture log;
  const std::vector<uint8_t> before = Bytes(kView, sizeof(PlayerView));
  for (float fov : {0.0f, -2.0f}) {
    WriteBE<float>(Camera(6) + 628, fov);
    Frame(6);
    View().cutFlag = 0;
    EXPECT_EQ(Bytes(kView, sizeof(PlayerView)), before) << fov;
  }
  EXPECT_TRUE(log.Contains("camera 6's field of view 0 gives no perspective scale; the view is kept"));
  EXPECT_EQ(log.Lines().size(), 1u);
}

// The course positions: +400 the car's distance when the shot's +108 is
// K0, else the shot's; +452 the car's distance while following or when the
// search range starts below K0, the bound itself for equal bounds, else the
// nearest path point to the eye within the range; the camera's own +632
// wrapped into the loop (16 points).
TEST_F(ShotViewTest, TheCoursePositionsComeFromTheCarTheShotOrTheSearch) {
  struct Case {
    float fixed, first, last;
    uint8_t follow;
    float position400, position452;
  };
  // The eye (3, -20)... lies 12 inside the first side at x = 3: nearest to
  // point 2 (x = 0) of points 0..3.
  const Case cases[] = {
      {0, -1, 5, 0, 0.5f, 0.5f},     {7.5f, 2.5f, 2.5f, 0, 7.5f, 2.5f}, {0, 0, 3, 0, 0.5f, 2},
      {0, 0, 3, 1, 0.5f, 0.5f},      {0, 3, 3, 0, 0.5f, 3},
  };
  Put3(Camera(6) + 588, {3, 4, -30});
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "+108 " << k.fixed << " range " << k.first << ".." << k.last);
    WriteBE<float>(kShot + 108, k.fixed);
    WriteBE<float>(kShot + 240, k.first);
    WriteBE<float>(kShot + 244, k.last);
    WriteBE<uint8_t>(Camera(6) + 32, k.follow);
    WriteBE<float>(Camera(6) + 632, 17.5f);
    Frame(6);
    EXPECT_EQ(float(View().coursePosition), k.position400);
    EXPECT_EQ(float(View().secondCoursePosition), k.position452);
    EXPECT_FLOAT_EQ(ReadBE<float>(Camera(6) + 632), 1.5f);
  }
}

// The reference point: the eye's 16 bytes, or with the shot's +112 set
// the car's position words only (+396 keeps its value).
TEST_F(ShotViewTest, TheReferencePointIsTheEyeOrTheCar) {
  WriteBE<uint32_t>(kView + 124, 0x11223344);
  Frame(6);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadBE<uint32_t>(kView + 384 + 4 * i), ReadBE<uint32_t>(kView + 112 + 4 * i));
  WriteBE<int32_t>(kShot + 112, 1);
  WriteBE<uint32_t>(kView + 396, 0x55667788);
  Frame(6);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(float(View().reference[i]), CarPosition()[i]);
  EXPECT_EQ(ReadBE<uint32_t>(kView + 396), 0x55667788u);
}

// The shot's paths in the car's frame (+280 0: turned with the car) or as
// offsets from its position (+280 1): a fixed eye point (6, 2, 0) with the
// car turned a quarter about the vertical.
TEST_F(ShotViewTest, TheShotsPathsRideInTheCarsFrameOrBesideIt) {
  const float heading = kPi / 2;
  Car().orientation.y = std::sin(heading / 2), Car().orientation.w = std::cos(heading / 2);
  for (uint32_t at : {0u, 12u}) Put3(kShot + at, {6, 2, 0});
  for (uint32_t profile : {128u, 168u, 184u, 200u}) {
    for (uint32_t k = 1; k < 4; ++k) WriteBE<int32_t>(kShot + profile + 4 * k, 5);
  }
  WriteBE<int32_t>(kShot + 284, 1);  // no obstacle test
  struct Case {
    int32_t frameMode;
    std::array<float, 3> offset;
  };
  // (6, 2, 0) turned a quarter: x' = x cos h + z sin h, z' = z cos h - x sin h.
  for (const Case& k : {Case{0, {0, 2, -6}}, Case{1, {6, 2, 0}}}) {
    SCOPED_TRACE(k.frameMode);
    WriteBE<int32_t>(kShot + 280, k.frameMode);
    game::StartCameraShot(Camera(6), kShot);
    for (int step = 0; step < 4; ++step) game::StepShotCamera(Camera(6));
    const std::array<float, 3> eye = Plus(CarPosition(), k.offset);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(ReadBE<float>(Camera(6) + 588 + 4 * i), eye[i], 1e-4f) << i;
  }
}

// An eye path that leaves the course through its wall is held inside and
// turns the camera to follow mode: from then on the eye keeps its offset
// from the car (the wall still holding it), the target's offset shrinks by
// K5 (0.95) a frame and an eye below the follow height plus K6 rises by K7
// (a tenth) of the gap a frame.
TEST_F(ShotViewTest, AnEyeStoppedByTheWallFollowsTheCar) {
  Put3(kShot + 0, {0, 2, 0});
  Put3(kShot + 12, {0, 2, -20});  // out through the outer wall (z = -44), 16 beyond the car
  Put3(kShot + 36, {0, 0, -1});
  for (uint32_t profile : {128u, 168u, 184u, 200u}) {
    for (uint32_t k = 1; k < 4; ++k) WriteBE<int32_t>(kShot + profile + 4 * k, 50);
  }
  WriteBE<int32_t>(kShot + 280, 1);
  // The search window 0..0: the path index 0 the wall query takes as its
  // selector, under which the fixture's tree files its walls.
  WriteBE<float>(kShot + 240, 0);
  WriteBE<float>(kShot + 244, 0);
  const uint32_t c = Camera(6);
  Place(2, 4, 0);  // at x = 0, where the tree files the south wall's middle segments
  Car().orientation.y = 0, Car().orientation.w = 1;
  game::StartCameraShot(c, kShot);
  int steps = 0;
  while (ReadBE<uint8_t>(c + 32) == 0 && ++steps < 40) game::StepShotCamera(c);
  ASSERT_EQ(ReadBE<uint8_t>(c + 32), 1) << "the wall stopped the eye";
  const std::array<float, 3> car = CarPosition();
  EXPECT_GT(ReadBE<float>(c + 596), -44.0f) << "held inside the wall";
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(ReadBE<float>(c + 104 + 4 * i), ReadBE<float>(c + 588 + 4 * i) - car[i]) << i;
    EXPECT_FLOAT_EQ(ReadBE<float>(c + 116 + 4 * i), ReadBE<float>(c + 684 + 4 * i) - car[i]) << i;
  }
  // The car moves on along the wall; the eye comes along at its offset.
  const std::array<float, 3> follow = {ReadBE<float>(c + 104), ReadBE<float>(c + 108), ReadBE<float>(c + 112)};
  const float target_z = ReadBE<float>(c + 124);
  Car().position[0] = car[0] + 2;
  game::StepShotCamera(c);
  EXPECT_FLOAT_EQ(ReadBE<float>(c + 588), car[0] + 2 + follow[0]);
  EXPECT_FLOAT_EQ(ReadBE<float>(c + 592), car[1] + follow[1]);
  EXPECT_NEAR(ReadBE<float>(c + 596), car[2] + follow[2], 1e-5f);
  EXPECT_FLOAT_EQ(ReadBE<float>(c + 124), target_z * 0.95f);
  // Below the follow height (0.5 + 0.5): a tenth of the gap a frame.
  WriteBE<float>(c + 108, 0.2f);
  game::StepShotCamera(c);
  EXPECT_FLOAT_EQ(ReadBE<float>(c + 108), 0.2f + 0.1f * (1.0f - 0.2f));
  EXPECT_FLOAT_EQ(ReadBE<float>(c + 592), car[1] + 0.28f);
}

// ---- The mount camera ------------------------------------------------------------------

class MountCameraTest : public CarCameraTest {
 protected:
  void SetUp() override {
    CarCameraTest::SetUp();
    Claim(kNames, 64);
    std::strcpy(reinterpret_cast<char*>(base() + kNames), "van");
    std::strcpy(reinterpret_cast<char*>(base() + kNames + 16), "kart");
    std::strcpy(reinterpret_cast<char*>(base() + kNames + 32), "vans");
    SetUpSet();
  }
  MountCamera& Cam3() { return *game::GuestRef<MountCamera>(Camera(3)); }
};

// The start: mount q of the table, its keys reset, the subject's extra
// offset (the two named subjects on mounts 0 and 1 only), preset 3 and the
// mount's field of view, K3N, the request word of camera 3 with mount q.
TEST_F(MountCameraTest, TheStartTakesTheMountAndTheSubjectsExtraOffset) {
  struct Case {
    int32_t q;
    uint32_t name;  // 0: no name
    float extra;
    int32_t mount;  // the mount used
  };
  const Case cases[] = {
      {0, 0, 0, 0},           {0, kNames, 0.5f, 0},       {1, kNames, 0.75f, 1},
      {0, kNames + 16, -0.5f, 0}, {1, kNames + 16, -0.75f, 1}, {2, kNames, 0, 2},
      {0, kNames + 32, 0, 0}, {3, kNames + 16, 0, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "mount " << k.q << " name " << std::hex << k.name);
    WriteBE<uint32_t>(kCar + 36, k.name);
    Cam3().extraOffset = 9, Cam3().largestMotion = 9;
    Car().position[0] = 1.5f + float(k.q);
    Start(3, k.q);
    const MountCamera& c = Cam3();
    const CameraMountRecord& m = Mount(uint32_t(k.mount));
    EXPECT_EQ(uint32_t(c.mount), game::kCameraKind3Table + 32 * uint32_t(k.mount));
    EXPECT_EQ(int32_t(c.keys.count), 8);
    EXPECT_EQ(float(c.extraOffset), k.extra);
    EXPECT_EQ(float(c.largestMotion), 0.0f);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(float(c.position[i]), CarPosition()[i]);
    PlayerView& v = View();
    EXPECT_EQ(int32_t(v.cameraMode), 1) << "preset 3's mode word after the mount's";
    EXPECT_EQ(int32_t(v.mountRunning), 1);
    EXPECT_EQ(int32_t(v.displayWords[0]), 0);
    for (uint32_t i : {1u, 2u, 3u, 4u, 6u, 7u}) EXPECT_EQ(int32_t(v.displayWords[i]), -2) << i;
    EXPECT_EQ(int32_t(v.displayWords[5]), 31);
    EXPECT_EQ(float(v.fieldOfView), float(m.fieldOfView));
    EXPECT_FLOAT_EQ(float(v.perspectiveScale), 1 / std::tan(0.5f * float(m.fieldOfView)));
    EXPECT_EQ(float(v.nearDistance), 0.125f);
    EXPECT_EQ(int32_t(v.cutFlag), 1);
    EXPECT_EQ(int32_t(v.cameraIndex), (k.mount + 1) * 65536 + 3);
    EXPECT_EQ(int32_t(View(kView2).cameraIndex), -1);
  }
}

// A mount past the table (or below it) is refused: mount 0, logged once.
TEST_F(MountCameraTest, AMountPastTheTableStartsMountZero) {
  vk8test::LogCapture log;
  for (int32_t q : {4, -1, 1000}) {
    Start(3, q);
    EXPECT_EQ(uint32_t(Cam3().mount), game::kCameraKind3Table) << q;
    EXPECT_EQ(int32_t(View().cameraIndex), 65539) << q;
    EXPECT_EQ(float(View().fieldOfView), float(Mount(0).fieldOfView)) << q;
  }
  EXPECT_TRUE(log.Contains("mount 4 is past the mount table (4 mounts); mount 0 is used"));
  EXPECT_EQ(log.Lines().size(), 1u) << "said once";
}

// Per frame: the eye on the car at the mount's offset (z + the extra
// offset) turned with the car; the mount's angles (x less k19A8) with a
// shake only for a shaking mount on a car whose +3572 is 0 or 1: the keys
// step by k1524 x (07B4 x 07A0 x w), w the motion term, and the shake is
// the outputs x pi x 07BC x (k088C + w); +256 keeps the largest w.
TEST_F(MountCameraTest, TheMountCameraRidesItsMountAndShakesWithTheCarsMotion) {
  struct Case {
    uint32_t mount;
    int32_t word3572;
    float motion;
    bool shakes;
    float w, largest;
  };
  const Case cases[] = {
      {0, 0, 2, false, 0, 0.3f},   // a rigid mount
      {1, 0, 2, true, 0.5f, 0.5f}, // w = (2 - 1) / 2
      {1, 1, 0.5f, true, 0, 0.3f}, // too slow: the keys stand, the floor still shakes
      {1, 2, 2, false, 0, 0.3f},   // the car in the air
      {1, 0, 10, true, 1, 1},      // clamped
  };
  const float heading = 0.5f;
  Car().orientation.y = std::sin(heading / 2), Car().orientation.w = std::cos(heading / 2);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "mount " << k.mount << " +3572 " << k.word3572 << " motion " << k.motion);
    Start(3, int32_t(k.mount));
    View().fieldOfView = 0.9f;
    Cam3().extraOffset = 0.25f;
    Cam3().largestMotion = 0.3f;
    WriteBE<int32_t>(kCar + 3572, k.word3572);
    Put(216, {k.motion * 0.6f, 0, k.motion * 0.8f});
    Frame(3);
    const MountCamera& c = Cam3();
    for (uint32_t i = 0; i < 8; ++i) {
      EXPECT_FLOAT_EQ(float(c.keys.entries[i].phase), float(c.keys.entries[i].rate) * (0.01f * (2 * 5 * k.w))) << i;
    }
    EXPECT_FLOAT_EQ(float(c.largestMotion), k.largest);
    float sx = 0, sy = 0;
    if (k.shakes) {
      const float a = kPi * (0.5f * (1 + k.w));
      sx = 2 * (float(c.keys.outputs[0]) * a);
      sy = 3 * (float(c.keys.outputs[1]) * a);
      EXPECT_NE(sx, 0.0f);
    }
    ExpectViewAngles(AnglesOf({{0.02f, 0, 1}, {(0.05f + sx) - 0.1f, 1, 2}, {0.1f + sy, 2, 0}}));
    // The offset (0.1, 0.5, -1 + 0.25) turned by the heading about y.
    const float x = 0.1f * std::cos(heading) + -0.75f * std::sin(heading);
    const float z = -0.1f * std::sin(heading) + -0.75f * std::cos(heading);
    const std::array<float, 3> eye = Plus(CarPosition(), {x, 0.5f, z});
    ExpectEye(eye);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(float(c.position[i]), eye[i], 1e-4f);
    EXPECT_EQ(int32_t(View().cameraMode), k.mount == 1 ? -3 : 2);
    EXPECT_EQ(int32_t(View().mountRunning), 1);
    EXPECT_EQ(float(View().fieldOfView), 0.9f) << "the field of view is the start's";
    ExpectCourseFields(kView, kView);
  }
}

// Slot 7 picks the car the mount camera rides (slot 8 reads it): its
// start then asks that car's name, its frames ride that car.
TEST_F(MountCameraTest, TheSubjectChoiceMovesTheCameraToAnotherCar) {
  Claim(kOtherCar, sizeof(RaceCar));
  WriteBE<uint32_t>(kOtherCar, kCarClass);
  RaceCar& other = *game::GuestRef<RaceCar>(kOtherCar);
  std::memset(static_cast<void*>(&other.position), 0, 64);
  other.position[0] = 5, other.position[1] = 1, other.position[2] = 7;
  other.orientation.w = 1;
  WriteBE<uint32_t>(kOtherCar + 36, kNames + 16);
  WriteBE<int32_t>(kOtherCar + 3572, 5);
  Claim(kTwoCars, 8);
  WriteBE<uint32_t>(kTwoCars, kCar);
  WriteBE<uint32_t>(kTwoCars + 4, kOtherCar);
  Cam3().base.cars = kTwoCars;
  Cam3().base.carCount = 2;
  Slot(3, game::kSelectCameraSubjectSlot, 1);
  EXPECT_EQ(int32_t(Cam3().base.targetIndex), 1);
  EXPECT_EQ(game::CallGuest<uint32_t>(game::VirtualRoutine(Camera(3), game::kGetCameraSubjectSlot), Camera(3)),
            kOtherCar);
  Start(3, 0);
  EXPECT_EQ(float(Cam3().extraOffset), -0.5f) << "the chosen car's name";
  Frame(3);
  ExpectEye({5 + 0.1f, 1 + 0.5f, 7 - 1 - 0.5f});
  Slot(3, game::kSelectCameraSubjectSlot, uint32_t(-1));
  Frame(3);
  ExpectEye(Plus(CarPosition(), {0.1f, 0.5f, -1.5f}), kView, "index -1: the set's own car");
}

TEST_F(ReplayTest, SixHundredFramesReplayToTheSameViewsTwiceAndFromAMidwayCopy) {
  static_assert(kView2 == kView + 0x200);
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "view mode " << mode);
    SetUpRace(mode);
    std::vector<int32_t> drivers;
    const auto first = Run(0, kFrames, &drivers);
    const State mid = mid_;
    SetUpRace(mode);
    const auto second = Run(0, kFrames);
    EXPECT_TRUE(first == second) << "a second run from the set-up";
    Restore(mid);
    const auto resumed = Run(kFrames / 2, kFrames);
    EXPECT_TRUE(std::equal(resumed.begin(), resumed.end(), first.begin() + kFrames / 2)) << "from the mid-way copy";

    // Which camera drives the view, frame by frame: the opening shot, then
    // the player's chase camera (view mode 0), or the program's cuts by the
    // car's course position 0.1 + 0.04 (f - 300) (view mode 1).
    for (int f = 0; f < kFrames; ++f) {
      const float d = 0.1f + 0.04f * float(std::max(0, f - kOpeningFrames));
      int32_t expected = 1;
      if (f < kOpeningFrames - 1) {
        expected = 6;
      } else if (mode == 1 && f >= kOpeningFrames) {
        expected = d >= 9 ? 0 : d >= 6 ? 2 * 65536 + 3 : d >= 3 ? 2 : 1;
      }
      if (f == kOpeningFrames - 1 || std::fabs(d - 3) < 0.05f || std::fabs(d - 6) < 0.05f || std::fabs(d - 9) < 0.05f) {
        continue;  // the frame of a hand-over
      }
      EXPECT_EQ(drivers[size_t(f)], expected) << "frame " << f;
    }
    // The last frame: the view is the chase camera's (mode 0, behind the
    // car at about its rest offset) or the car-mounted camera's (mode 1,
    // at the car's mounting point); the views' angles are handed over
    // negated, their eye in world units (the cameras' units times K).
    const std::array<float, 3> car = CarPosition();
    const float k = ReadBE<float>(game::kViewOutputScale);
    const std::array<float, 3> eye = {View().eye[0] / k, View().eye[1] / k, View().eye[2] / k};
    const float dx = eye[0] - car[0], dy = eye[1] - car[1], dz = eye[2] - car[2];
    if (mode == 0) {
      const float rest_y = kOffsetY + kRise + kHeight, rest_z = kOffsetZ + kBack;
      EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), std::sqrt(rest_y * rest_y + rest_z * rest_z), 1.0f);
      EXPECT_GT(dy, 0.5f);
    } else {
      EXPECT_NEAR(dy, 1.25f, 1e-4f);
      EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 0.2f, 1e-4f);
    }
  }
}

}  // namespace

