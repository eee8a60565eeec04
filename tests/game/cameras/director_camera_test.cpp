// The director's camera (camera 4) on the fixture course with the scripted
// car: the zone choice, the per-frame update, its timed moves, the aim's
// reset and the shake rotations, the initialisation and the view output;
// and 600 frames over three zones.
#include <cmath>
#include <numbers>

#include "course_cameras_fixture.h"
#include "game/cameras/rotations.h"

namespace {

constexpr uint32_t kData = 0x40400000;
constexpr float kHalfTurn = std::numbers::pi_v<float>;

class DirectorTest : public CourseCameraTest {
 protected:
  void SetUp() override {
    CourseCameraTest::SetUp();
    Claim(game::kDefaultCameraZone, sizeof(CameraZone));
    Claim(game::kFieldOfViewTable, 48);
    WriteBE<float>(game::kAimHeightOffset, 0.25f);
    WriteBE<float>(game::kCameraShakeGain, 1);
    WriteBE<float>(game::kShakeAngleUnit, 0.5f);
    WriteBE<float>(game::kDefaultReferenceDistance, 4);
    WriteBE<float>(game::kReferenceDistanceFactor, 0.25f);
    WriteBE<float>(game::kShakeFadeInRate, 0.05f);  // with the key step 5: a quarter a frame
    WriteBE<float>(game::kCameraAngleHalfPeriod, kHalfTurn);
    WriteBE<float>(game::kCameraClockScale, 5);
    WriteBE<uint32_t>(game::RaceStateHudPointer(), kRaceState);
    game::GuestRef<game::RaceState>(kRaceState)->presetRun = 1;
    Cam4().window = 0.5f * float(ReadBE<int32_t>(game::kCourseLineLoopCountAddress));  // H x the loop, 8
    // The default zone: its eye 2 up and 6 behind the car, a field of view of 1.
    CameraZone& z = Zone(game::kDefaultCameraZone);
    z.startKind = 2, z.startY = 2, z.startZ = 6;
    z.fieldOfView.yHigh = 1, z.fieldOfView.xHigh = 1, z.fieldOfView.yLow = 1;
    Place(0.5f, 4, 0);
  }

  // The block at kData with its zones, bound to camera 4 and to the set.
  void PlaceZones(const vk8test::CameraDataValues& values) {
    const std::vector<uint8_t> bytes = vk8test::BuildCameraDataBlock(values, &layout_);
    Claim(kData, bytes.size());
    WriteBytes(kData, bytes.data(), bytes.size());
    Cam4().data = kData;
    game::GuestRef<game::CameraSet>(kSet)->block.dataBlock = kData;
  }
  uint32_t ZoneAt(uint32_t k) const { return kData + layout_.zones + vk8test::kCameraZoneBytes * k; }
  void Program(int32_t k, float key) {
    WriteBE<int32_t>(game::kPreviousCameraIndex, k);
    WriteBE<float>(game::kZoneKey, key);
  }
  void Update() { Slot(4, game::kTrackCameraSlot); }
  std::array<float, 3> Eye() { return {Cam4().eye[0], Cam4().eye[1], Cam4().eye[2]}; }
  std::array<float, 3> OnLine(float lateral, float d) {
    game::InterpolatePathValue(game::kCourseLineAddress, lateral, d, kScratch, kScratch + 4, kScratch + 8, 0);
    return GetFloats<3>(kScratch);
  }
  // The car's frame applied to a point (the car-fixed eye).
  std::array<float, 3> OnCar(std::array<float, 3> p) {
    const uint32_t m = kScratch + 0x40, in = kScratch + 0x80, out = kScratch + 0x90;
    game::GetRaceCarViewFrame(m, kCar);
    PutFloats(in, {p[0], p[1], p[2]});
    game::TransformPoint3x4(out, m, in);
    return GetFloats<3>(out);
  }

  vk8test::CameraDataLayout layout_{};
};

float Length(std::array<float, 3> v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// ---- The zone choice -------------------------------------------------------------------

// Modes 1 and 2 take the path targets (the bookkeeping untouched); program 0
// the default zone; programs 1 to 6 the last entry of their list below the
// zone key (an equal key is not below it; entry 0's own key is never
// tested); +656 tells that the entry changed. An empty list or a program
// outside 0-6 takes the default zone, said once each.
TEST_F(DirectorTest, TheZoneComesFromTheModeTheProgramAndTheZoneKey) {
  vk8test::LogCapture log;
  vk8test::CameraDataValues v;
  v.zones.resize(3);
  v.zoneLists[2] = {{0, 0}, {4, 1}, {8, 2}};
  v.zoneLists[3] = {{2, 1}};
  PlaceZones(v);
  struct Case {
    int32_t mode, program;
    float key;
    uint32_t zone;
    int32_t changed, entry;
  };
  const uint32_t a = game::CoursePathTargetA, b = game::CoursePathTargetB, d = game::kDefaultCameraZone;
  const Case cases[] = {
      {1, 2, 9, a, 5, 7},           {2, 2, 9, b, 5, 7},           {0, 0, 9, d, 5, 7},
      {0, 2, 0, ZoneAt(0), 1, 0},   {0, 2, 4, ZoneAt(0), 0, 0},   {0, 2, 4.01f, ZoneAt(1), 1, 1},
      {0, 2, 8, ZoneAt(1), 0, 1},   {0, 2, 100, ZoneAt(2), 1, 2}, {0, 3, 100, ZoneAt(1), 1, 0},
      {0, 4, 100, d, 5, 7},         {0, 7, 100, d, 5, 7},         {0, -1, 100, d, 5, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " program " << c.program << " key " << c.key);
    Cam4().pathTargetMode = c.mode;
    if (c.changed == 5) Cam4().entryChanged = 5, Cam4().lastEntry = 7;
    Program(c.program, c.key);
    EXPECT_EQ(game::SelectCameraKind4Zone(Camera(4)), c.zone);
    EXPECT_EQ(int32_t(Cam4().entryChanged), c.changed);
    EXPECT_EQ(int32_t(Cam4().lastEntry), c.entry);
  }
  EXPECT_TRUE(log.Contains("zone list 4 is empty; camera 4 takes the default zone"));
  EXPECT_TRUE(log.Contains("camera program 7 has no zone list; camera 4 takes the default zone"));
  EXPECT_EQ(log.Lines().size(), 2u) << "each said once";
}

// ---- The update ----------------------------------------------------------------------------

// A zone given on the course (kind 1) is converted to the world once, in
// place: its x and z from the course line (its y kept), kind 0 after; the
// end point given on the course too. Coming back to it uses the converted
// point.
TEST_F(DirectorTest, AZoneOnTheCourseIsConvertedOnceInPlace) {
  vk8test::CameraDataValues v;
  v.zones = {{.startKind = 1, .startX = 2, .startZ = 1.5f, .endKind = 1, .endX = -3, .endZ = 2.5f, .startY = 3},
             {.startKind = 0, .startX = 5, .startZ = 5}};
  v.zoneLists[2] = {{0, 0}, {4, 1}};
  PlaceZones(v);
  const auto start = OnLine(2, 1.5f), end = OnLine(-3, 2.5f);
  for (float key : {1.0f, 5.0f, 1.0f}) {
    SCOPED_TRACE(key);
    Program(2, key);
    Update();
    if (key > 4) continue;
    const CameraZone& z = Zone(ZoneAt(0));
    EXPECT_EQ(int32_t(z.startKind), 0);
    EXPECT_EQ((std::array{float(z.startX), float(z.startY), float(z.startZ)}), (std::array{start[0], 3.0f, start[2]}));
    EXPECT_EQ(int32_t(z.endKind), 0);
    EXPECT_EQ(float(z.endX), end[0]);
    EXPECT_EQ(float(z.endZ), end[2]);
    EXPECT_EQ(Eye(), (std::array{start[0], 3.0f, start[2]}));
  }
}

// The followed course position: the zone's own when it has one, else the
// car's; a fall by more than half the loop counts a lap, a rise by more
// takes one back.
TEST_F(DirectorTest, TheFollowedPositionCountsLapsAcrossTheStartLine) {
  vk8test::CameraDataValues v;
  v.zones = {{}, {.followPosition = 3.5f}};
  v.zoneLists[2] = {{0, 0}, {50, 1}};
  PlaceZones(v);
  Program(2, 1);
  Cam4().lap = 2;
  struct Step {
    float car, key;
    float followed;
    int32_t lap;
  };
  const float n = float(ReadBE<int32_t>(game::kCourseLineLoopCountAddress));
  const Step steps[] = {
      {n - 0.1f, 1, n - 0.1f, 2}, {0.2f, 1, 0.2f, 3}, {n - 0.3f, 1, n - 0.3f, 2}, {n / 2, 1, n / 2, 2},
      {0.1f, 60, 3.5f, 2},
  };
  Cam4().followedPosition = n - 0.2f;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.car);
    Car().tracker.courseDistance = s.car;
    WriteBE<float>(game::kZoneKey, s.key);
    Update();
    EXPECT_EQ(float(Cam4().followedPosition), s.followed);
    EXPECT_EQ(int32_t(Cam4().lap), s.lap);
  }
}

// In a preset run the eye's course position is found at a zone's start
// (the nearest point within 1,000 of the car's) and then followed; outside
// one it keeps its value.
TEST_F(DirectorTest, TheEyesCoursePositionIsKeptOnlyInAPresetRun) {
  vk8test::CameraDataValues v;
  v.zones = {{.startKind = 0, .startX = 32, .startZ = -30}, {.startKind = 0, .startX = -32, .startZ = 20}};
  v.zoneLists[2] = {{0, 0}, {4, 1}};
  PlaceZones(v);
  game::GuestRef<game::RaceState>(kRaceState)->presetRun = 0;
  Cam4().eyeCoursePosition = 2.5f;
  Program(2, 1);
  Update();
  EXPECT_EQ(float(Cam4().eyeCoursePosition), 2.5f);
  game::GuestRef<game::RaceState>(kRaceState)->presetRun = 1;
  Program(2, 5);
  Update();
  EXPECT_EQ(int32_t(Cam4().zoneStarted), 1);
  // The car at 0.5: points 0 - 1,000 to 0 + 1,000 of the 16-point loop,
  // which both wrap to point 8: the search window holds that point alone.
  EXPECT_EQ(float(Cam4().eyeCoursePosition), 8.0f);
  Update();  // then followed from point 8 along the course to (-32, 20)
  EXPECT_GT(float(Cam4().eyeCoursePosition), 12.0f);
  EXPECT_LT(float(Cam4().eyeCoursePosition), 13.0f);
}

// The aim: the car's position at the course height + the offset + the
// zone's aim height, plus the lead; its length picks the field of view from
// the zone's ramp; the view's angles look along the aim (no shake, no
// turn); the reference point by its mode.
TEST_F(DirectorTest, TheUpdateAimsAtTheCarWithTheFieldOfViewOfItsDistance) {
  vk8test::CameraDataValues v;
  v.zones = {{.startKind = 0, .startX = -10, .startZ = -40, .startY = 5, .fieldOfView = {0.5f, 40, 1.5f, 0},
              .aimHeight = 0.75f, .referenceMode = 2, .reference = {1.9f, -2.5f, 7.1f}, .fieldOfViewOffset = 0.25f}};
  v.zoneLists[2] = {{0, 0}};
  PlaceZones(v);
  Car().tracker.height = 0.5f;
  WriteBE<float>(game::kCoursePointScale, 0);  // no lead
  Program(2, 1);
  Update();
  const auto car = CarPosition();
  const std::array<float, 3> aim = {car[0] + 10, 0.25f + (0.5f + 0.75f) - 5, car[2] + 40};
  EXPECT_EQ((std::array{float(Cam4().direction[0]), float(Cam4().direction[1]), float(Cam4().direction[2])}), aim);
  const float distance = Length(aim);
  EXPECT_FLOAT_EQ(float(Cam4().aimDistance), distance);
  EXPECT_NEAR(float(Cam4().fieldOfView), 1.5f - distance / 40, 1e-6f);
  EXPECT_NEAR(float(Cam4().fieldOfViewOffset), 1.75f - distance / 40, 1e-6f);
  // The orientation's -z axis (its third row, negated) along the aim.
  game::BuildRotationFromEulerOrder(kScratch, Camera(4) + offsetof(CameraKind4, angles));
  for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(-ReadBE<float>(kScratch + 32 + 4 * i), aim[i] / distance, 1e-5f) << i;
  EXPECT_EQ((std::array{float(Cam4().reference[0]), float(Cam4().reference[1]), float(Cam4().reference[2])}),
            (std::array{1.0f, -2.0f, 7.0f}));
}

TEST_F(DirectorTest, ACameraWithoutACarDoesNothing) {
  Cam4().base.ownCar = 0;
  const std::vector<uint8_t> camera = Bytes(Camera(4), sizeof(CameraKind4)), view = Bytes(kView, sizeof(PlayerView));
  Update();
  Frame(4);
  View().cutFlag = 0;
  EXPECT_EQ(Bytes(Camera(4), sizeof(CameraKind4)), camera);
  EXPECT_EQ(Bytes(kView, sizeof(PlayerView)), view);
}

TEST_F(DirectorTest, ADirectionTurnsIntoHeadingAndPitch) {
  struct Case {
    std::array<float, 3> d;
    float pitch, heading;
  };
  const float r = std::sqrt(0.5f);
  for (const Case& c : {Case{{0, 0, -1}, 0, 0}, Case{{-2, 0, 0}, 0, kHalfTurn / 2}, Case{{0, r, -r}, kHalfTurn / 4, 0},
                        Case{{3, -4, 0}, -std::atan2(4.0f, 3.0f), -kHalfTurn / 2}}) {
    game::DirectionToEulerRecord(kScratch, c.d[0], c.d[1], c.d[2]);
    EXPECT_NEAR(ReadBE<float>(kScratch), c.pitch, 1e-6f);
    EXPECT_NEAR(ReadBE<float>(kScratch + 4), c.heading, 1e-6f);
    EXPECT_EQ(ReadBE<float>(kScratch + 8), 0.0f);
    EXPECT_EQ(ReadBE<int32_t>(kScratch + 12), 4);
  }
}

// ---- The timed moves -------------------------------------------------------------------------

// The profile's sum of factors for the clock values 5, 10 ... c: c / B while
// accelerating, 1 while cruising (to A + B, the orbit's cruise including
// it), 1 - (c - A - B) / D while decelerating.
double Progress(int32_t c, int32_t a, int32_t b, int32_t d, bool orbit) {
  double sum = 0;
  for (int32_t t = 5; t <= c; t += 5) {
    if (t < b) {
      sum += double(t) / b;
    } else if (orbit ? t <= a + b : t < a + b) {
      sum += 1;
    } else if (orbit ? t < a + b + d : d > 0) {
      sum += 1 - double(t - a - b) / d;
    }
  }
  return sum * 5 / (a + 0.5 * (b + d));
}

// The dolly: from the zone's eye towards its end by the profile, so that a
// whole move covers the change; with D = 0 it stops at A + B, one step
// short; with B = 0 it cruises from the first step; A = 0 is no move.
TEST_F(DirectorTest, TheDollyMovesTheEyeByTheProfile) {
  struct Case {
    int32_t a, b, d;
  };
  for (const Case& m : {Case{300, 150, 150}, Case{300, 150, 0}, Case{300, 0, 100}, Case{0, 150, 150}}) {
    SCOPED_TRACE(testing::Message() << m.a << " " << m.b << " " << m.d);
    vk8test::CameraDataValues v;
    v.zones = {{.startKind = 0, .startX = -40, .startZ = -40, .hasEnd = m.a, .endX = -40, .endZ = 10, .startY = 6,
                .endY = 6, .dollyAccelerate = m.b, .dollyDecelerate = m.d}};
    v.zoneLists[2] = {{0, 0}};
    PlaceZones(v);
    Cam4().zone = 0;
    Program(2, 1);
    const int32_t total = m.a + m.b + m.d;
    for (int frame = 1; frame <= total / 5 + 3; ++frame) {
      Update();
      const int32_t clock = std::min(5 * frame, total);
      EXPECT_EQ(int32_t(Cam4().dollyClock), m.a == 0 ? 0 : clock) << frame;
      const float p = m.a == 0 ? 0 : float(Progress(clock, m.a, m.b, m.d, false));
      EXPECT_NEAR(Cam4().eye[2], -40 + 50 * p, 1e-3f) << frame;
      EXPECT_EQ(float(Cam4().eye[0]), -40.0f);
    }
    // Equal ramps cover the change; without a ramp down the last step is lost.
    if (m.a != 0 && m.b == m.d) {
      EXPECT_NEAR(Cam4().eye[2], 10.0f, 1e-3f);
    }
    if (m.d == 0) {
      EXPECT_NEAR(Cam4().eye[2], -40 + 50 * (74.5f / 75), 1e-3f);
    }
  }
}

// The window of a start key just below the loop's end opens for a zone key
// just after the start line; outside the window the dolly does not move.
TEST_F(DirectorTest, AMoveWindowReachesAcrossTheStartLine) {
  const float n = float(ReadBE<int32_t>(game::kCourseLineLoopCountAddress));
  struct Case {
    float start, key;
    bool moves;
  };
  for (const Case& c : {Case{n - 0.1f, 0.2f, true}, Case{2, 1, false}, Case{1, 1 + n / 2, true},
                        Case{1, 1.5f + n / 2, false}}) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.key);
    vk8test::CameraDataValues v;
    v.zones = {{.hasEnd = 100, .endX = 10, .dollyStart = c.start}};
    v.zoneLists[2] = {{0, 0}};
    PlaceZones(v);
    Cam4().zone = 0;
    Program(2, c.key);
    Update();
    EXPECT_EQ(int32_t(Cam4().dollyClock), c.moves ? 5 : 0);
  }
}

// The orbit: the eye pushed out by its distance along the two angles, which
// turn by the profile from their start; angle 2's change is brought within
// a half turn and then given the direction's sign: from 170 to -170
// degrees, -340 (direction 0) or +20 (direction 1). In a zone's first frame
// it steps twice. With B = 0 it turns at the full rate even on clock 0,
// outside its window.
TEST_F(DirectorTest, TheOrbitTurnsBothWaysByTheProfile) {
  const float deg = kHalfTurn / 180;
  struct Case {
    int32_t direction;
    float change;
  };
  for (const Case& c : {Case{0, -340 * deg}, Case{1, 20 * deg}}) {
    SCOPED_TRACE(c.direction);
    vk8test::CameraDataValues v;
    v.zones = {{.startKind = 0, .startX = 10, .startZ = -20, .startY = 2, .orbitCruise = 300, .orbitAccelerate = 150,
                .orbitDecelerate = 150, .orbitDistance = 8, .orbitAngleA = {0.1f, 0.3f},
                .orbitAngleB = {170 * deg, -170 * deg}, .orbitDirection = c.direction}};
    v.zoneLists[2] = {{0, 0}};
    PlaceZones(v);
    Cam4().zone = 0;
    Program(2, 1);
    for (int frame = 1; frame <= 130; ++frame) {
      Update();
      const int32_t clock = Cam4().orbitClock;
      EXPECT_EQ(clock, std::min(5 * frame + 5, 600)) << frame;
      const double p = Progress(clock, 300, 150, 150, true);
      EXPECT_NEAR(float(Cam4().orbitAngles[0]), 0.1f + 0.2f * float(p), 1e-4f) << frame;
      const float expected = game::WrapAngleValue(170 * deg + c.change * float(p));
      EXPECT_NEAR(std::remainder(float(Cam4().orbitAngles[1]) - expected, 2 * kHalfTurn), 0, 1e-4f) << frame;
      EXPECT_NEAR(Length(Sub(Eye(), {10, 2, -20})), 8, 1e-3f) << frame;
    }
    EXPECT_NEAR(std::remainder(float(Cam4().orbitAngles[1]) + 170 * deg, 2 * kHalfTurn), 0, 1e-4f);
  }
  // B = 0 outside the window: the clock stays 0, the angles run at the rate.
  vk8test::CameraDataValues v;
  v.zones = {{.orbitCruise = 450, .orbitAccelerate = 0, .orbitDecelerate = 0, .orbitStart = 5, .orbitDistance = 1,
              .orbitAngleA = {0, 0.9f}}};
  v.zoneLists[2] = {{0, 0}};
  PlaceZones(v);
  Cam4().zone = 0;
  Program(2, 1);
  Update();
  Update();
  EXPECT_EQ(int32_t(Cam4().orbitClock), 0);
  EXPECT_NEAR(float(Cam4().orbitAngles[0]), 3 * 0.9f / 90, 1e-6f) << "three steps of 1/90 of the change";
}

// ---- The aim's reset and the shakes ---------------------------------------------------------

// The reset aims from the eye at half of (offset + aim height + course
// height + car height); the kick takes the zone's length, hold and the
// direction (0, 0, -1) turned by its pitch and heading (in the car's axes
// for a car-fixed zone); without a kick only +552 is written.
TEST_F(DirectorTest, TheAimResetTakesTheKickFromTheZone) {
  Cam4().zone = kZone;
  for (uint32_t i = 0; i < 3; ++i) Cam4().eye[i] = (std::array{1.0f, 2.0f, 3.0f})[i];
  Car().position[1] = 0.4f, Car().tracker.height = 0.1f;
  Zone().aimHeight = 0.6f, Zone().kickLength = 0, Zone().kickHold = 30;
  for (uint32_t i = 0; i < 3; ++i) Cam4().kickDirection[i] = 9;
  Cam4().kickHold = 7, Cam4().kickCounter = 8;
  game::ResetCameraKind4Aim(Camera(4));
  const auto car = CarPosition();
  const std::array<float, 3> aim = {car[0] - 1, 0.5f * ((0.25f + (0.6f + 0.1f)) + 0.4f) - 2, car[2] - 3};
  EXPECT_EQ((std::array{float(Cam4().direction[0]), float(Cam4().direction[1]), float(Cam4().direction[2])}), aim);
  EXPECT_FLOAT_EQ(float(Cam4().aimDistance), Length(aim));
  EXPECT_EQ(int32_t(Cam4().kickCounter), 0);
  EXPECT_EQ(int32_t(Cam4().kickHold), 7);
  EXPECT_EQ(float(Cam4().kickDirection[1]), 9.0f);

  const float p = 0.3f, h = -0.8f;
  Zone().kickLength = 40, Zone().kickPitch = p, Zone().kickHeading = h;
  for (int32_t kind : {0, 2}) {
    SCOPED_TRACE(kind);
    Zone().startKind = kind;
    game::ResetCameraKind4Aim(Camera(4));
    EXPECT_EQ(int32_t(Cam4().kickCounter), 40);
    EXPECT_EQ(int32_t(Cam4().kickHold), 30);
    PutFloats(kScratch, {-std::cos(p) * std::sin(h), std::sin(p), -std::cos(p) * std::cos(h)});
    if (kind == 2) game::RotateVectorByQuaternion(kScratch, kCar + offsetof(RaceCar, orientation), kScratch);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(float(Cam4().kickDirection[i]), ReadBE<float>(kScratch + 4 * i), 1e-6f);
  }
}

// One key of amplitude 0.5 at rest: the tables' outputs are (0.5, 0). The
// wobble turns about x by unit x (amplitude 2 x (pi x (gain x 0.5))); the
// distance shake by its eased strength of the aim's change against factor x
// reference (K0 taking the default 4), times the fade-in, which then grows
// by the key step x the rate (5 x 0.05) to at most 1.
TEST_F(DirectorTest, TheShakeRotationsFollowTheirKeysTheAimsChangeAndTheFadeIn) {
  for (uint32_t table : {offsetof(CameraKind4, shakeA), offsetof(CameraKind4, shakeB)}) {
    auto& t = *game::GuestRef<game::OscillatorList>(Camera(4) + table);
    t.count = 1, t.entries[0].phase = 0, t.entries[0].rate = 0, t.entries[0].amplitude = 0.5f;
  }
  auto rotation_x = [&](uint32_t m) {
    return std::atan2(ReadBE<float>(m + 16 + 8), ReadBE<float>(m + 16 + 4));  // row 1 = (0, c, s)
  };
  game::BuildWobbleRotation(Camera(4), 1, 3, 0.2f, kScratch);
  EXPECT_NEAR(rotation_x(kScratch), 0.5f * (0.2f * (kHalfTurn * 0.5f)), 1e-6f);
  EXPECT_NEAR(ReadBE<float>(kScratch), 1, 1e-6f) << "no turn about y: the second output is 0";

  struct Case {
    float span, reference, fade;
    float strength;  // the ease of the change
  };
  const Case cases[] = {
      {2, 0, 0, 0},        // right after a zone start: no shake at all
      {2, 0, 1, 1},        // 2 > 0.25 x 4: full
      {0, 0, 1, 0},        // no change: the ease of 0
      {0.5f, 0, 1, 0.5f},  // half the limit: the ease's middle
      {0.5f, 8, 1, 0.5f * (1 + std::sin(kHalfTurn * (0.25f - 0.5f)))},
      {-1, -2, 1, 1},      // a negative reference is used as it is: -1 > -0.5 fails, -1 / -0.5 = 2 clamps to 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.span << " " << c.reference << " " << c.fade);
    Cam4().span = c.span, Cam4().shakeFadeIn = c.fade;
    Cam4().blendFactors[0] = 0, Cam4().blendFactors[1] = 0;
    game::BuildDistanceShakeRotation(Camera(4), 1, 7, 0.4f, c.reference, kScratch);
    const float g = 0.5f * ((kHalfTurn * c.strength) * c.fade);
    EXPECT_NEAR(rotation_x(kScratch), 0.5f * (g * 0.4f), 1e-6f);
    EXPECT_NEAR(float(Cam4().shakeFadeIn), std::min(c.fade + 0.25f, 1.0f), 1e-6f);
  }
}

// ---- The initialisation and the view output ---------------------------------------------------

// The base fields, the car's tracker and its place and laps, the data, the
// half loop, the first zone's eye as stored (the default zone's, car-fixed,
// is not moved onto the car), the key tables reset, the aim; the zone left
// empty so that the first update starts one; the eye's course position
// among points 0 to 3,500.
TEST_F(DirectorTest, TheInitialisationLeavesTheZoneForTheFirstUpdate) {
  Car().tracker.courseDistance = 2.5f, Car().tracker.laps = 4;
  Cam4().pathTargetMode = 1;
  Zone(game::CoursePathTargetA).startKind = 2, Zone(game::CoursePathTargetA).startY = 2;
  Zone(game::CoursePathTargetA).startZ = 6;
  WriteBE<int32_t>(game::kPreviousCameraIndex, 0);
  Slot(4, game::kInitCameraSlot, kSet + game::kViewBlockOffset);
  const CameraKind4& c = Cam4();
  EXPECT_EQ(uint32_t(c.base.view), kView);
  EXPECT_EQ(uint32_t(c.tracker), kCar + kCarTracker);
  EXPECT_EQ(float(c.followedPosition), 2.5f);
  EXPECT_EQ(int32_t(c.lap), 4);
  EXPECT_EQ(uint32_t(c.zone), 0u);
  EXPECT_EQ(int32_t(c.pathTargetMode), 0);
  EXPECT_EQ(float(c.window), 0.5f * float(ReadBE<int32_t>(game::kCourseLineLoopCountAddress)));
  EXPECT_EQ(Eye(), (std::array{0.0f, 2.0f, 6.0f})) << "path target A's eye, as stored";
  EXPECT_EQ(int32_t(c.shakeA.count), 8);
  EXPECT_EQ(int32_t(c.shakeB.count), 8);
  EXPECT_EQ(float(c.shakeFadeIn), 0.0f);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(float(c.targetDirection[i]), float(c.direction[i]));
  EXPECT_EQ(float(c.eyeCoursePosition), 10.0f) << "(0, 6) is nearest point 10, at (0, 32)";
  // The first update starts a zone.
  WriteBE<int32_t>(game::kPreviousCameraIndex, 0);
  Update();
  EXPECT_EQ(uint32_t(Cam4().zone), game::kDefaultCameraZone);
  EXPECT_EQ(int32_t(Cam4().zoneStarted), 1);
  EXPECT_EQ(Eye(), OnCar({0, 2, 6}));
}

// The view: field of view x the unit (0.5) and its perspective scale, the
// eye, angles, the followed position wrapped, the laps, the reference, the
// offset field of view, the zone's words (0 at +448 for -2, +440 cleared),
// the zone-start flags; the camera's course position only when the zone's
// start is resolved; while a program runs, the near distance from the
// table: above x0 y0, at or below x5 y5, exactly x_i the next entry at t = 1.
TEST_F(DirectorTest, TheViewOutputCopiesTheCameraAndTakesTheNearDistanceFromTheTable) {
  PutFloats(game::kFieldOfViewTable, {1.0f, 10, 0.8f, 20, 0.6f, 30, 0.4f, 40, 0.3f, 50, 0.2f, 60});
  CameraKind4& c = Cam4();
  c.zone = kZone;
  Zone().startPosition = -1;
  for (uint32_t i = 0; i < 8; ++i) {
    WriteBE<int32_t>(kZone + vk8test::kZoneViewWordOffsets[i], i == 7 ? 0 : int32_t(20 + i));
  }
  for (uint32_t i = 0; i < 3; ++i) {
    c.eye[i] = (std::array{1.0f, 2.0f, 3.0f})[i];
    c.reference[i] = (std::array{4.0f, 5.0f, 6.0f})[i];
    c.angles.angle[i] = (std::array{0.1f, 0.2f, 0.3f})[i];
  }
  const float n = float(ReadBE<int32_t>(game::kCourseLineLoopCountAddress));
  c.followedPosition = n + 1.5f, c.lap = 6, c.fieldOfViewOffset = 1.2f, c.eyeCoursePosition = 3.25f, c.zoneStarted = 1;
  View().displayWords[6] = 99;
  struct Case {
    float fov;  // camera units: the view's is half
    int32_t program;
    float near;
  };
  const Case cases[] = {{2.4f, 1, 10}, {1.6f, 1, 20}, {1.4f, 1, 25}, {0.4f, 1, 60}, {0.2f, 1, 60}, {1.2f, 0, 0.125f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.fov << " program " << k.program);
    c.fieldOfView = k.fov;
    View().nearDistance = 0.125f;
    WriteBE<int32_t>(game::kPreviousCameraIndex, k.program);
    Frame(4);
    const PlayerView& v = View();
    EXPECT_FLOAT_EQ(float(v.fieldOfView), 0.5f * k.fov);
    EXPECT_FLOAT_EQ(float(v.perspectiveScale), 1 / std::tan(0.25f * k.fov));
    EXPECT_FLOAT_EQ(float(v.nearDistance), k.near);
  }
  const PlayerView& v = View();
  ExpectEye({1, 2, 3});
  ExpectViewAngles({0.1f, 0.2f, 0.3f});
  EXPECT_EQ(float(v.coursePosition), 1.5f);
  EXPECT_EQ(float(c.followedPosition), 1.5f);
  EXPECT_EQ(int32_t(v.trackerIndex), 6);
  EXPECT_EQ((std::array{float(v.reference[0]), float(v.reference[1]), float(v.reference[2])}), (std::array{4.0f, 5.0f, 6.0f}));
  EXPECT_FLOAT_EQ(float(v.fieldOfViewCopy), 0.6f);
  EXPECT_EQ(float(v.secondCoursePosition), Car().tracker.courseDistance) << "an unresolved start follows the car";
  std::array<int32_t, 9> words{};
  for (uint32_t i = 0; i < 9; ++i) words[i] = v.displayWords[i];
  EXPECT_EQ(words, (std::array{21, 20, 22, 23, 24, 25, 0, 26, -2}));
  EXPECT_EQ((std::array{int32_t(v.cutFlag), int32_t(v.leaveFlag)}), (std::array{1, 1}));
  Zone().startPosition = 0;
  c.zoneStarted = 0;
  Frame(4);
  EXPECT_EQ(float(View().secondCoursePosition), 3.25f);
  EXPECT_EQ((std::array{int32_t(View().cutFlag), int32_t(View().leaveFlag)}), (std::array{0, 0}));
}

// Before any zone no zone word is read; a field of view with no finite
// perspective scale keeps the view (said once).
TEST_F(DirectorTest, TheViewOutputBeforeAnyZoneAndWithoutAFieldOfView) {
  vk8test::LogCapture log;
  Cam4().zone = 0, Cam4().fieldOfView = 2;
  for (uint32_t i = 0; i < 9; ++i) View().displayWords[i] = int32_t(40 + i);
  WriteBE<int32_t>(game::kPreviousCameraIndex, 0);
  Frame(4);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(int32_t(View().displayWords[i]), int32_t(40 + i)) << i;
  EXPECT_EQ(float(View().secondCoursePosition), Car().tracker.courseDistance);
  const std::vector<uint8_t> before = Bytes(kView, sizeof(PlayerView));
  for (float fov : {0.0f, -1.0f}) {
    Cam4().fieldOfView = fov;
    Frame(4);
    View().cutFlag = 0;
    EXPECT_EQ(Bytes(kView, sizeof(PlayerView)), before) << fov;
  }
  EXPECT_TRUE(log.Contains("camera 4's field of view 0 gives no perspective scale; the view is kept"));
  EXPECT_EQ(log.Lines().size(), 1u);
}

// ---- 600 frames over three zones ----------------------------------------------------------------

// Zone list 2 keys three zones at 0, 4 and 8 of the zone key, which rises
// by 1/50 a frame over 600 frames: a world eye with a dolly, a course eye
// with an orbit of half a turn one way, a car-fixed eye with one the other
// way. Each frame is in its zone; the dolly ends on its end point; the
// orbits keep their distance and end half a turn round; twice the same run
// gives the same bytes.
TEST_F(DirectorTest, SixHundredFramesOverThreeZones) {
  vk8test::CameraDataValues v;
  const std::array<float, 4> fov = {1, 1, 1, 0};
  v.zones = {{.startKind = 0, .startX = -40, .startZ = -40, .hasEnd = 300, .endX = -40, .endZ = 10, .startY = 6,
              .endY = 6, .fieldOfView = fov, .dollyAccelerate = 150, .dollyDecelerate = 150, .dollyStart = 0},
             {.startKind = 1, .startX = 10, .startZ = 6, .startY = 4, .fieldOfView = fov, .orbitCruise = 300,
              .orbitAccelerate = 150, .orbitDecelerate = 150, .orbitStart = 4, .orbitDistance = 8,
              .orbitAngleB = {0, kHalfTurn}, .orbitDirection = 0, .wobble = {1, 1, 1}},
             {.startKind = 2, .startZ = 10, .startY = 3, .fieldOfView = fov, .orbitCruise = 300,
              .orbitAccelerate = 150, .orbitDecelerate = 150, .orbitStart = 8, .orbitDistance = 8,
              .orbitAngleB = {0, kHalfTurn}, .orbitDirection = 1, .distanceShake = {1, 1, 1, 0}}};
  v.zoneLists[2] = {{0, 0}, {4, 1}, {8, 2}};
  PlaceZones(v);
  const std::vector<uint8_t> data = Bytes(kData, 4096);
  const std::vector<uint8_t> camera = Bytes(Camera(4), sizeof(CameraKind4)), view = Bytes(kView, sizeof(PlayerView));
  const auto run = [&] {
    WriteBytes(kData, data.data(), data.size());
    WriteBytes(Camera(4), camera.data(), camera.size());
    WriteBytes(kView, view.data(), view.size());
    Cam4().zone = 0;
    std::vector<std::vector<uint8_t>> frames;
    for (int f = 0; f < 600; ++f) {
      const float key = float(f) / 50;
      Place(key, 4, 1);
      Program(2, key);
      Update();
      Frame(4);
      const uint32_t zone = key <= 4 ? ZoneAt(0) : key <= 8 ? ZoneAt(1) : ZoneAt(2);
      EXPECT_EQ(uint32_t(Cam4().zone), zone) << f;
      if (f == 130) {
        EXPECT_NEAR(Length(Sub(Eye(), {-40, 6, 10})), 0, 1e-3f) << "the dolly's end";
      }
      if (key > 4 && key <= 8) {
        const auto point = Zone(ZoneAt(1));
        EXPECT_NEAR(Length(Sub(Eye(), {point.startX, point.startY, point.startZ})), 8, 1e-3f) << f;
      }
      if (key > 8) {
        EXPECT_NEAR(Length(Sub(Eye(), OnCar({0, 3, 10}))), 8, 1e-3f) << f;
      }
      if (f == 330 || f == 599) {
        EXPECT_NEAR(std::fabs(float(Cam4().orbitAngles[1])), kHalfTurn, 1e-4f) << f;
      }
      if (f == 258 || f == 458) {
        // Half-way through the orbit (clock 295, 44.5 of 90): a quarter
        // turn, by the direction.
        EXPECT_NEAR(float(Cam4().orbitAngles[1]), f < 400 ? -kHalfTurn / 2 : kHalfTurn / 2, 0.05f) << f;
      }
      std::vector<uint8_t> bytes = Bytes(Camera(4), sizeof(CameraKind4));
      const std::vector<uint8_t> shown = Bytes(kView, sizeof(PlayerView));
      bytes.insert(bytes.end(), shown.begin(), shown.end());
      frames.push_back(std::move(bytes));
    }
    return frames;
  };
  const auto first = run();
  EXPECT_EQ(run(), first);
}

}  // namespace
