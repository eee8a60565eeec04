// The fixture of the course cameras' tests: the car cameras' set on the
// fixture course with camera 4 on a parameter block of its own, its window,
// the ease and the lead's scales; the hand-over's view of a view target.
#pragma once

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "car_cameras_fixture.h"
#include "game/cameras/course_cameras.h"
#include "game/course/course_tracker.h"

namespace {

using game::CameraKind4;
using game::CameraKind5;
using game::CameraKind8;
using game::CameraSpotRecord;
using game::CameraZone;
using game::CourseCameraConstants;
using game::FreeCameraConstants;

constexpr uint32_t kZone = 0x40014000;
constexpr uint32_t kSpot = 0x40014200;
constexpr uint32_t kScratch = 0x40014400;
constexpr uint32_t kCarTracker = offsetof(RaceCar, tracker);

inline std::array<float, 3> Sub(std::array<float, 3> a, std::array<float, 3> b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

class CourseCameraTest : public CarCameraTest {
 protected:
  // The view matrix the hand-over gives the renderer (at kScratch): the
  // view's angles negated, as the player-view step adjusts them, rebuilt
  // with the eye by BuildViewFromAngles (the transposed orientation).
  void HandedOverView() {
    game::BuildViewFromAngles(kScratch, kView + offsetof(PlayerView, eye), -View().angles[0], -View().angles[1],
                              -View().angles[2]);
  }
  // A point in that view's space.
  std::array<float, 3> InView(std::array<float, 3> world) {
    HandedOverView();
    std::array<float, 3> out{};
    for (uint32_t j = 0; j < 3; ++j) {
      out[j] = ReadBE<float>(kScratch + 48 + 4 * j);
      for (uint32_t i = 0; i < 3; ++i) out[j] += world[i] * ReadBE<float>(kScratch + 16 * i + 4 * j);
    }
    return out;
  }
  void SetUp() override {
    CarCameraTest::SetUp();
    SetUpSet();
    Slot(4, game::kInitCameraSlot, kSet + game::kViewBlockOffset);
    Claim(kZone, sizeof(CameraZone));
    Claim(kSpot, sizeof(CameraSpotRecord));
    Claim(kScratch, 0x100);
    Claim(game::CoursePathTargetA, 2 * sizeof(CameraZone));
    // A window of 50 points that wraps by 100 (KW 2); the ease from 0 at 0
    // to 1 at 1 along half a sine period.
    Cam4().zone = kZone;
    Cam4().tracker = kCar + kCarTracker;
    Cam4().window = 50;
    WriteBE<float>(game::kCourseWindowFactor, 2);
    WriteBE<float>(game::kEaseLowerClamp, -0.5f);
    WriteBE<float>(game::kZoneKey, 0);
    WriteBE<int32_t>(game::kPreviousCameraIndex, 0);
    WriteBE<float>(game::CameraSpanScale, 2);
    WriteBE<float>(game::kCoursePointScale, 3);
    WriteBE<float>(game::CourseCameraScaleDivisor, 4);
    CourseCameraConstants& k = *game::GuestRef<CourseCameraConstants>(game::kCourseCameraConstants);
    k.targetALateral = 0.5f, k.targetBLateral = 3, k.targetBHeight = 2, k.targetBLead = 7;
    k.targetBEndLateral = -4, k.targetBEndHeight = 1.5f;
  }
  CameraKind4& Cam4() { return *game::GuestRef<CameraKind4>(Camera(4)); }
  CameraZone& Zone(uint32_t at = kZone) { return *game::GuestRef<CameraZone>(at); }
  void SetDirection(std::array<float, 3> d) {
    for (uint32_t i = 0; i < 3; ++i) Cam4().direction[i] = d[i];
  }
  std::array<float, 3> Direction() { return {Cam4().direction[0], Cam4().direction[1], Cam4().direction[2]}; }
  // The camera's bytes with the given fields (offset, size) blanked.
  std::vector<uint8_t> CameraBytesBut(std::initializer_list<std::pair<uint32_t, uint32_t>> fields) {
    std::vector<uint8_t> b = Bytes(Camera(4), sizeof(CameraKind4));
    for (auto [at, size] : fields) std::memset(b.data() + at, 0, size);
    return b;
  }
};

}  // namespace
