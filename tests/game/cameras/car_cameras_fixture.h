// The fixtures of the car cameras' tests and benchmarks: a camera set of
// the real camera classes on the fixture course with the scripted car, the
// chosen constants of the car-mounted, trackside and mount cameras; and a
// race's set-up for replays of its views.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "camera_data_blocks.h"
#include "chase_camera_fixture.h"
#include "console/heap.h"
#include "game/cameras/camera_globals.h"
#include "game/cameras/camera_helpers.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/main_loop/main_loop_data.h"
#include "game/view_render/view_projection.h"

namespace {

using game::CameraMountRecord;
using game::MountCamera;
using game::MountedCameraConstants;
using game::TracksideCamera;
using game::TracksideCameraRecord;

constexpr uint32_t kSet = 0x40200000;
constexpr uint32_t kTwoCars = 0x40011700;
constexpr uint32_t kOtherCar = 0x40180000;
constexpr uint32_t kNames = 0x40011800;

// One turn of a local frame: `angle` in the plane of columns a and b.
struct Turn {
  float angle;
  int32_t a, b;
};

class CarCameraTest : public ChaseCameraTest {
 protected:
  void SetUp() override {
    ChaseCameraTest::SetUp();
    Claim(kSet, sizeof(game::CameraSet));
    game::CreateCameraSet(kSet);
    Claim(game::kCameraPresets, game::kCameraPresetSize * game::kCameraPresetCount);
    game::WriteCameraPresetImageData();
    Claim(game::kCameraFactorA, game::kCameraFactorsEnd - game::kCameraFactorA);
    game::WriteCameraFactorImageData();
    game::InitCameraPresetTable();  // the fields of view, derived before main in the program
    WriteBE<int32_t>(game::kCameraPresets + 2 * game::kCameraPresetSize + 16, 21);  // preset 2's +436
    WriteBE<int32_t>(game::kCameraPresets + 3 * game::kCameraPresetSize + 16, 31);  // preset 3's +436
    Claim(game::kViewNear, 4);
    WriteBE<float>(game::kViewNear, 0.75f);
    Claim(game::kEaseSineScale, 4);
    WriteBE<float>(game::kEaseSineScale, kPi);
    Claim(game::kMountedSecondFieldOfView, 8);
    Claim(game::kTracksideRange, game::kTracksideSettingsEnd - game::kTracksideRange);
    Claim(game::kCameraKeyTimeStep, game::kCameraKind3TableEnd - game::kCameraKeyTimeStep);
    Claim(game::kTracksideMotionHigh, game::kCameraMotionBandsEnd - game::kTracksideMotionHigh);
    WriteChosenSettings();
    // The car upright at heading 0 with nothing of its own moving the views.
    RaceCar& c = Car();
    c.orientation.x = 0, c.orientation.y = 0, c.orientation.z = 0, c.orientation.w = 1;
    c.tracker.laps = 3;
    WriteBE<int32_t>(kCar + 640, 0);
    WriteBE<int32_t>(kCar + 3572, 0);
    WriteBE<float>(kCar + 3576, 0);
    WriteBE<float>(kCar + 3580, 0);
    WriteBE<uint32_t>(kCar + 36, 0);
    Put(216, {0, 0, 0});
    Put(4040, {0.2f, 1, -0.5f});  // the mounting point
    WriteBE<float>(kCar + 3908, 0.25f);
    WriteBE<float>(kCar + 3912, 0.5f);
    for (uint32_t at : {20u, 36u}) WriteBE<float>(kShake + at, 0);
    WriteBE<uint32_t>(game::RaceStateHudPointer(), 0);
  }

  void WriteChosenSettings() {
    Claim(game::kMountedCameraConstants, sizeof(MountedCameraConstants));
    MountedCameraConstants& k = MK();
    k.keyRateGain = 0.01f, k.shakeSpeedBias = 1, k.shakeScale = 0.01f, k.pitchShake = 2, k.yawShake = 3;
    k.basePitch = 0.1f, k.rollFactor = 0.5f, k.pitchFactor = 0.25f, k.fieldOfViewBias = 10;
    k.secondFieldOfViewFactor = 2, k.recordFieldOfView = 0.5f;
    WriteBE<float>(game::kMountedSecondFieldOfView, 1.2f);
    WriteBE<float>(game::kMountedSecondPitch, 0.3f);
    WriteBE<float>(game::kTracksideRange, 10);
    WriteBE<float>(game::kTracksideInnerRange, 4);
    WriteBE<float>(game::kTracksideInnerWeight, 2);
    WriteBE<float>(game::kTracksideKeyStep, 0.5f);
    WriteBE<float>(game::kCameraKeyTimeStep, 5);
    WriteBE<float>(game::kTracksideDecay, 0.5f);
    WriteBE<float>(game::kTracksideAmplitudeGain, 0.25f);
    WriteBE<float>(game::kTracksideMotionLow, 1);
    WriteBE<float>(game::kTracksideMotionHigh, 3);
    WriteBE<float>(game::kMountKeyStep, 2);
    WriteBE<float>(game::kMountAmplitudeGain, 0.5f);
    WriteBE<float>(game::kMountMotionLow, 1);
    WriteBE<float>(game::kMountMotionHigh, 3);
    Claim(game::kMountSubjectSettings, sizeof(game::MountSubjectSettings));
    auto& s = *game::GuestRef<game::MountSubjectSettings>(game::kMountSubjectSettings);
    s.nearDistance = 0.125f;
    s.extraOffsetA[0] = 0.5f, s.extraOffsetA[1] = 0.75f, s.extraOffsetB[0] = -0.5f, s.extraOffsetB[1] = -0.75f;
    std::memset(s.nameA, 0, 16);
    std::memset(s.nameB, 0, 16);
    std::strcpy(s.nameA, "van");
    std::strcpy(s.nameB, "kart");
    // Mount 0 rigid, mount 1 shaking.
    for (uint32_t i = 0; i < game::kCameraMountCount; ++i) {
      auto& m = Mount(i);
      m.offset[0] = 0.1f, m.offset[1] = 0.5f, m.offset[2] = -1;
      m.angles[0] = 0.05f, m.angles[1] = 0.1f, m.angles[2] = 0.02f;
      m.fieldOfView = 0.8f + 0.1f * float(i);
      m.mode = int16_t(i == 1 ? -3 : 2);
      m.shake = uint16_t(i == 1 ? 1 : 0);
    }
  }

  // The set's view block as the set-up leaves it; every camera of the set
  // initialised from it.
  void SetUpSet(int32_t view_mode = 0, uint32_t second = kView2, uint32_t data = 0) {
    game::ViewBlock& b = game::GuestRef<game::CameraSet>(kSet)->block;
    b.primaryView = kView, b.secondaryView = second, b.ownCar = kCar, b.cars = kCars, b.carCount = 1;
    b.viewMode = view_mode, b.playerSlot = -1, b.dataBlock = data, b.shakeBlock = kShake;
    for (uint32_t k : {0u, 2u, 3u}) Slot(k, game::kInitCameraSlot, kSet + game::kViewBlockOffset);
  }
  uint32_t Camera(uint32_t k) { return ReadBE<uint32_t>(kSet + offsetof(game::CameraSet, cameras) + 4 * k); }
  void Slot(uint32_t k, uint32_t slot, uint32_t argument = 0) {
    game::CallGuest(game::VirtualRoutine(Camera(k), slot), Camera(k), argument);
  }
  // Starts camera k with the start parameter p.
  void Start(uint32_t k, int32_t p) {
    const uint32_t at = 0x40013200;
    Claim(at, 4);
    WriteBE<int32_t>(at, p);
    Slot(k, game::kActivateCameraSlot, at);
  }
  void Frame(uint32_t k) {
    View().cutFlag = 0;
    Slot(k, game::kUpdateActiveCameraSlot);
  }

  // The view angles of `turns` applied in order to the identity and then
  // to the car's orientation, as the cameras solve them (order code 4).
  std::array<float, 3> AnglesOf(std::vector<Turn> turns) {
    const uint32_t m = 0x40013300, q = 0x40013340, w = 0x40013380, out = 0x400133C0;
    Claim(m, 0xD0);
    for (uint32_t r = 0; r < 3; ++r) {
      for (uint32_t c = 0; c < 3; ++c) WriteBE<float>(m + 16 * r + 4 * c, r == c ? 1.0f : 0.0f);
    }
    for (const Turn& t : turns) game::RotateMatrixInPlane(m, game::WrapAngleValue(t.angle), t.a, t.b);
    game::QuaternionToMatrix(q, kCar + offsetof(RaceCar, orientation));
    game::MultiplyMatrix3x3(w, q, m);
    game::MatrixToEulerAngles(out, w, 4);
    return {ReadBE<float>(out), ReadBE<float>(out + 4), ReadBE<float>(out + 8)};
  }
  void ExpectViewAngles(const std::array<float, 3>& a, uint32_t view = kView, const char* what = "") {
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(float(View(view).angles[i]), a[i], 1e-5f) << what << " angle " << i;
  }
  void ExpectEye(const std::array<float, 3>& e, uint32_t view = kView, const char* what = "") {
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(float(View(view).eye[i]), e[i], 1e-4f) << what << " eye " << i;
  }
  // The course fields every camera copies from the car.
  void ExpectCourseFields(uint32_t view, uint32_t eye_view) {
    EXPECT_EQ(float(View(view).coursePosition), float(Car().tracker.courseDistance));
    EXPECT_EQ(float(View(view).secondCoursePosition), float(Car().tracker.courseDistance));
    EXPECT_EQ(int32_t(View(view).trackerIndex), 3);
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(ReadBE<uint32_t>(view + 384 + 4 * i), ReadBE<uint32_t>(eye_view + 112 + 4 * i)) << i;
    }
    EXPECT_EQ(float(View(view).fieldOfViewCopy), float(View(eye_view).fieldOfView));
  }
  std::array<float, 3> CarPosition() { return {Car().position[0], Car().position[1], Car().position[2]}; }
  std::array<float, 3> Plus(std::array<float, 3> a, std::array<float, 3> b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
  }
  game::OscillatorList& Keys(uint32_t at) { return *game::GuestRef<game::OscillatorList>(at); }
  MountedCameraConstants& MK() {
    return *game::GuestRef<MountedCameraConstants>(game::kMountedCameraConstants);
  }
  CameraMountRecord& Mount(uint32_t i) {
    return *game::GuestRef<CameraMountRecord>(game::kCameraKind3Table + i * sizeof(CameraMountRecord));
  }
  std::vector<uint8_t> Bytes(uint32_t at, uint32_t size) { return {base() + at, base() + at + size}; }
};

// ---- A race's views over 600 frames ------------------------------------------------------

// The set-up and per-frame update of a race's camera set with the real
// camera classes: the opening (300 frames: 1,500 clock units), then in view
// mode 0 the player's own chase camera (the after-intro camera 1), in view
// mode 1 the director's program 2, which cuts by the car's course position
// to the chase camera (from 0), the trackside camera (from 3, record 0),
// mount 1 of the mount camera (from 6) and the car-mounted camera (from 9).
// The car stands for the opening and then drives 0.04 points a frame along
// the loop, 4 in from its outer wall, at 1.5 units a frame.
class ReplayTest : public CarCameraTest {
 protected:
  static constexpr int kFrames = 600;
  static constexpr int kOpeningFrames = 300;

  void SetUp() override {
    CarCameraTest::SetUp();
    Claim(game::kViewSettings, 24);
    Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
    Claim(game::kGameObjectPointer, 4);
    WriteBE<uint32_t>(game::kGameObjectPointer, 0);
    Car().tracker.laps = 0;  // the first lap: program 2
    Claim(kGlobalsFirst, kGlobalsEnd - kGlobalsFirst);
    vk8test::CameraDataValues v{.introLength = 0, .introLengthMode1 = 0};
    v.programs[2] = {{0, 1, 0}, {3, 2, 0}, {6, 3, 1}, {9, 0, 0}};
    v.trackside = {{.x = 0, .y = 3, .z = -40, .angleY = 0.5f, .fieldOfView = 1.2f}};
    const std::vector<uint8_t> bytes = vk8test::BuildCameraDataBlock(v);
    data_ = console::OperatorNew(uint32_t(bytes.size()));
    ASSERT_NE(data_, 0u);
    std::memcpy(rex::GuestToHost(data_), bytes.data(), bytes.size());
  }

  // The car at frame f.
  void Drive(int f) {
    const float d = 0.1f + 0.04f * float(std::max(0, f - kOpeningFrames));
    Place(d, 4, f < kOpeningFrames ? 0.0f : 1.5f);
    Put(216, {direction_[0] * (f < kOpeningFrames ? 0.0f : 1.5f), 0, direction_[1] * (f < kOpeningFrames ? 0.0f : 1.5f)});
    WriteBE<float>(kCar + 3580, f < kOpeningFrames ? 0.0f : 90.0f);
    const float heading = std::atan2(-direction_[0], -direction_[1]);
    Car().orientation.y = std::sin(heading / 2), Car().orientation.w = std::cos(heading / 2);
  }
  // A fresh set for view mode `mode`.
  void SetUpRace(int32_t mode) {
    std::memset(rex::GuestToHost(kSet), 0, sizeof(game::CameraSet));
    std::memset(rex::GuestToHost(kView), 0, sizeof(PlayerView));
    std::memset(rex::GuestToHost(kView2), 0, sizeof(PlayerView));
    game::CreateCameraSet(kSet);
    looking_back_ = 0;
    Drive(0);
    game::SetupCameraSet(kSet, kView, kView2, kCar, kCars, 1, mode, 1, 0, 0, data_, 0, 0, 0);
  }
  // Frames [first, end) of the update; the two views' bytes after each.
  std::vector<std::vector<uint8_t>> Run(int first, int end, std::vector<int32_t>* drivers = nullptr) {
    std::vector<std::vector<uint8_t>> out;
    for (int f = first; f < end; ++f) {
      Drive(f);
      looking_back_ = (f / 50) % 4 == 2 ? 1 : 0;  // looks back now and then
      View().cutFlag = 0;
      game::UpdatePlayerView(kSet);
      std::vector<uint8_t> views = Bytes(kView, sizeof(PlayerView));
      const std::vector<uint8_t> second = Bytes(kView2, sizeof(PlayerView));
      views.insert(views.end(), second.begin(), second.end());
      out.push_back(std::move(views));
      if (drivers != nullptr) drivers->push_back(View().cameraIndex);
      if (f == kFrames / 2 - 1) mid_ = Snapshot();
    }
    return out;
  }
  // Everything the frames read and write besides the car (which Drive
  // places from the frame number): the set, the views, the camera globals.
  struct State {
    std::vector<uint8_t> set, views, globals;
  };
  State Snapshot() {
    return {Bytes(kSet, sizeof(game::CameraSet)), Bytes(kView, 0x400), Bytes(kGlobalsFirst, kGlobalsEnd - kGlobalsFirst)};
  }
  void Restore(const State& s) {
    std::memcpy(rex::GuestToHost(kSet), s.set.data(), s.set.size());
    std::memcpy(rex::GuestToHost(kView), s.views.data(), s.views.size());
    std::memcpy(rex::GuestToHost(kGlobalsFirst), s.globals.data(), s.globals.size());
  }

  // The camera words and the shared hit list (ZoneKey .. the timer).
  static constexpr uint32_t kGlobalsFirst = game::kZoneKeyCopy, kGlobalsEnd = game::kCameraTimer1000 + 4;
  uint32_t data_ = 0;
  State mid_;
};

}  // namespace
