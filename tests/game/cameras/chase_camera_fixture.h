// The fixture of the car cameras' tests: the fixture course (its walls and
// ground), a scripted car on it whose look-back query is a fake in the car's
// class table, the views, the shake block, chosen chase constants and a
// chase camera.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "course_fixture.h"
#include "course_units.h"
#include "game/cameras/camera_data.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/chase_cameras.h"
#include "game/cameras/player_view.h"
#include "game/cameras/race_cameras.h"
#include "game/cameras/rotations.h"
#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/race_car.h"
#include "game/course/area_map.h"
#include "game/course/course_data.h"
#include "game/course/course_tracker.h"
#include "game/course/path_object.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/race_modes/race_state.h"
#include "guest_test.h"

namespace {

using game::ChaseCamera;
using game::ChaseCameraConstants;
using game::PlayerView;
using game::RaceCar;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr uint32_t kCourseBase = 0x40300000;
constexpr uint32_t kCamera = 0x40010000;
constexpr uint32_t kView = 0x40011000;
constexpr uint32_t kView2 = 0x40011200;
constexpr uint32_t kShake = 0x40011400;
constexpr uint32_t kCarClass = 0x40011500;
constexpr uint32_t kCars = 0x40011600;
constexpr uint32_t kRaceState = 0x40012000;
constexpr uint32_t kCar = 0x40100000;
// Car fields the chase reads that the car record names otherwise: the body's
// up row, the tracker's direction along the course, the ground velocity.
constexpr uint32_t kCarUpRow = 2508, kCarCourseDirection = 1020, kCarGroundVelocity = 2584;

// The car's rest offset as the tests give it: 2 up (with the height term),
// 6 behind. (The clearance lift turns the eye in its vertical plane by the
// offset's whole length: with a sideways part the eye would end a little
// short of the floor.)
constexpr float kOffsetX = 0, kOffsetY = 0.5f, kHeight = 1, kRise = 0.5f, kOffsetZ = 4, kBack = 2;

// The place on the fixture loop at course distance d (four points a side,
// 16 apart) and lateral offset (positive towards the infield), with the
// direction of travel.
struct LoopPlace {
  float x, z, dx, dz;
};
LoopPlace OnLoop(float d, float lateral) {
  const float corner_x[4] = {-32, 32, 32, -32}, corner_z[4] = {-32, -32, 32, 32};
  const float dir_x[4] = {1, 0, -1, 0}, dir_z[4] = {0, 1, 0, -1};
  const float lap = std::fmod(d, 16.0f);
  const int side = std::min(3, int(lap / 4));
  const float along = 16 * (lap - 4 * float(side));
  return {corner_x[side] + dir_x[side] * along - dir_z[side] * lateral,
          corner_z[side] + dir_z[side] * along + dir_x[side] * lateral, dir_x[side], dir_z[side]};
}

class ChaseCameraTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(game::kCourseDataBase, game::kCourseDataEnd - game::kCourseDataBase);
    Claim(game::kCourseLineAddress, game::kCourseLineGlobalsEnd - game::kCourseLineAddress);
    game::WriteMathImageData();
    game::WriteCourseConstants();
    vk8test::UseUnitCourseLengths();
    game::WriteCourseClassTables();
    const vk8test::FixtureCourse course = vk8test::MakeFixtureCourse();
    placed_ = vk8test::PlaceCourse(course, kCourseBase,
                                   [this](uint32_t a, const auto& b) { WriteBytes(a, b.data(), b.size()); });
    game::SetUpCourseLine(game::CourseLine.address(), placed_.points, placed_.pointBytes, placed_.profile,
                          placed_.spans, placed_.spanBytes, placed_.gridA, placed_.gridB);
    game::CourseAreaMapInitialiser();
    game::LoadCourseAreaTreeA(game::CourseAreaMapObject.address(), placed_.treeA);

    vk8test::InstallRoutines(&game::RegisterCameraRoutines);
    Claim(game::kCameraImageData, 0x1000);
    game::WriteCameraImageData();
    Claim(game::kCameraBaseClassTable, game::kCameraClassTablesEnd - game::kCameraBaseClassTable);
    game::WriteCameraClassTables();
    WriteChosenConstants();
    Claim(game::kChaseSecondPitch, 4);
    WriteBE<float>(game::kChaseSecondPitch, 0.2f);
    Claim(game::RaceStateHudPointer(), 4);
    Claim(kRaceState, sizeof(game::RaceState));

    Claim(kCarClass, 0x100);
    WriteBE<uint32_t>(kCarClass + game::kCarSlotLookingBack,
                      fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = looking_back_; }));
    Claim(kCar, sizeof(RaceCar));
    WriteBE<uint32_t>(kCar, kCarClass);
    Claim(kCars, 4);
    WriteBE<uint32_t>(kCars, kCar);
    Claim(kShake, sizeof(game::CameraShake));
    Claim(kView, sizeof(PlayerView));
    Claim(kView2, sizeof(PlayerView));
    Claim(kCamera, sizeof(ChaseCamera));
    game::ConstructCameraKind1(kCamera);
    WriteCarRecord();
  }

  // Values the tests reason with: springs that close a tenth and a fifth of
  // their gap a frame, a clearance of 0.5, pitch steps of 0.1 (first) and
  // 0.05, push decay 0.5.
  void WriteChosenConstants() {
    Claim(game::kChaseCameraConstants, sizeof(ChaseCameraConstants));
    ChaseCameraConstants& k = K();
    k.raceKind3Lower = 0.25f, k.raceKind3Back = 0.75f;
    k.firstPitchStep = 0.1f, k.delayStep = 0.25f;
    k.speedThreshold = 1, k.speedWeightGain = 0.5f;
    k.springTargetB = 0.2f, k.springTargetC = 0.1f, k.springTargetA = 0.4f;
    k.springRateAB = 0.1f, k.springRateC = 0.2f;
    k.driftFoldHigh = kPi / 2, k.driftTurnHigh = kPi, k.driftFoldLow = -kPi / 2, k.driftTurnLow = -kPi;
    k.driftStepMax = 0.02f, k.driftStepMin = -0.03f;
    k.quarter = 0.25f;
    k.riseLimit = 0.5f, k.riseLow = -0.5f, k.riseFrequency = kPi;
    k.slopeDownFactor = 0.5f, k.pitchStep = 0.05f, k.clearance = 0.5f;
    k.treeLeave = 10, k.treeLeaveWide = 12, k.treeEnter = 4, k.treeEnterWide = 2;
    k.wallMargin = 0.25f, k.pushDecay = 0.5f;
    k.shakeYaw = 2, k.pitchLift = 0.1f, k.pitchFloor = -0.3f, k.shakePitch = 3;
    k.lookBackTurn = kPi, k.lookBackLength = 2;
    k.secondEyeHeight = 1.5f, k.secondEyeForward = -0.5f;
    k.fieldOfViewBias = 20, k.secondPitchFactor = 1;
  }

  void WriteCarRecord() {
    RaceCar& c = Car();
    c.view.displayOffset[0] = kOffsetX;
    c.view.displayOffset[1] = kOffsetY;
    c.view.displayOffset[2] = kOffsetZ;
    c.view.dimensions[2] = kHeight;
    c.view.dimensions[3] = 0;  // no lift along the car's up row
    c.view.values[0] = kRise;
    c.view.values[1] = kBack;
    Put(kCarUpRow, {0, 1, 0});
    Place(0.5f, 4, 0);  // on the first side, 4 in from the outer edge
  }

  // The car at course distance d and lateral offset, driving along the
  // loop (its forward axis, -z, along the travel) at `speed`.
  void Place(float d, float lateral, float speed) {
    const LoopPlace p = OnLoop(d, lateral);
    const float heading = std::atan2(-p.dx, -p.dz);
    RaceCar& c = Car();
    c.position[0] = p.x, c.position[1] = 0, c.position[2] = p.z;
    c.orientation.x = 0, c.orientation.y = std::sin(heading / 2), c.orientation.z = 0;
    c.orientation.w = std::cos(heading / 2);
    c.tracker.x = p.x, c.tracker.z = p.z, c.tracker.height = 0, c.tracker.courseDistance = d;
    Put(kCarCourseDirection, {0, 1, 0});  // flat ground: the tracker's normal straight up
    Put(kCarGroundVelocity, {0, 0, -speed});
    for (uint32_t i = 0; i < 4; ++i) WriteBE<float>(kCar + 1296 + 4 * i, 0);
    direction_ = {p.dx, p.dz};
  }

  void Put(uint32_t offset, std::array<float, 3> v) {
    for (uint32_t i = 0; i < 3; ++i) WriteBE<float>(kCar + offset + 4 * i, v[i]);
  }
  void SetUpCamera(int32_t view_mode = 0, uint32_t second = kView2) {
    const uint32_t block = 0x40013000;
    Claim(block, sizeof(game::ViewBlock));
    auto b = game::GuestRef<game::ViewBlock>(block);
    b->primaryView = kView, b->secondaryView = second, b->ownCar = kCar, b->cars = kCars, b->carCount = 1;
    b->viewMode = view_mode, b->playerSlot = -1, b->shakeBlock = kShake;
    CallGuest(game::kInitCameraSlot, block);
  }
  void CallGuest(uint32_t slot, uint32_t argument = 0) {
    game::CallGuest(game::VirtualRoutine(kCamera, slot), kCamera, argument);
  }
  void Track() { CallGuest(game::kTrackCameraSlot); }
  void Update() { CallGuest(game::kUpdateActiveCameraSlot); }

  // The heading the chase takes from the car's orientation (angle 1).
  float HeadingOfCar() {
    const uint32_t out = 0x40013100;
    Claim(out, 16);
    game::QuaternionToEulerAngles(out, kCar + offsetof(RaceCar, orientation), 4);
    return ReadBE<float>(out + 4);
  }
  ChaseCamera& Cam() { return *game::GuestRef<ChaseCamera>(kCamera); }
  RaceCar& Car() { return *game::GuestRef<RaceCar>(kCar); }
  PlayerView& View(uint32_t at = kView) { return *game::GuestRef<PlayerView>(at); }
  ChaseCameraConstants& K() { return *game::GuestRef<ChaseCameraConstants>(game::kChaseCameraConstants); }
  float GroundUnderEye() { return ReadBE<float>(kCamera + game::kTrackerOffset + 12); }
  std::vector<uint8_t> CameraBytes() {
    const uint8_t* p = base() + kCamera;
    return {p, p + sizeof(ChaseCamera)};
  }

  vk8test::PlacedCourse placed_{};
  uint32_t looking_back_ = 0;
  std::array<float, 2> direction_{};
};

}  // namespace
