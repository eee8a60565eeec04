// The course's camera data block as a race's camera set-up finds it, in a
// heap block of the input's size on the standard course: the set-up checks
// it against its allocation and either runs on it (its zones and records get
// their course positions) or replaces it, untouched, by the empty block. The
// intro then plays to its end and the set runs frames of its view mode; a
// trackside camera the script starts holds a record inside the block. Then,
// with a car on the course, the director's camera chooses its zone for every
// program and a run of zone keys and steps its moves and view, and the spot
// camera flies each spot the block's first spots give: every zone camera 4
// takes lies whole in the block or is one of its fixed zones.
// Input: a flags byte (bit 0: view mode 1; bit 1: the input lock), then the
// block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/heap.h"
#include "course_fixture.h"
#include "fuzz_support.h"
#include "game/cameras/camera_data.h"
#include "game/cameras/camera_globals.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/camera_helpers.h"
#include "game/cameras/chase_cameras.h"
#include "game/cameras/course_cameras.h"
#include "game/car_dynamics/race_car.h"
#include "game/cameras/player_view.h"
#include "game/cameras/race_cameras.h"
#include "game/common/common.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/math/math_data.h"
#include "guest_test.h"
#include "heap_input.h"
#include "rex/memory/guest_heap.h"

namespace {

constexpr uint32_t kCourseBase = 0x42000000;
constexpr int kMaxIntroSteps = 400;
constexpr int kFrames = 40;

using vk8fuzz::ZeroedHeapBlock;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  game::WriteMathImageData();
  game::WriteCameraImageData();
  for (void (*write)() : {&game::WriteCourseCameraImageData, &game::WriteCoursePathTargets, &game::WriteDefaultCameraZone,
                          &game::WriteDirectorCameraSettings, &game::WriteDirectorCameraConstants,
                          &game::WriteCameraMoveSettings, &game::WriteSpotCameraSettings, &game::WriteSpotCameraConstants,
                          &game::WriteCameraSpanScale, &game::WriteCoursePointScale, &game::WriteCourseCameraScaleDivisor,
                          &game::WriteMountedCameraImageData, &game::WriteEaseImageData,
                          &game::WriteCameraPresetImageData, &game::WriteCameraFactorImageData}) {
    write();
  }
  game::InitCameraPresetTable();
  vk8test::InstallRoutines(&game::RegisterCommonRoutines);
  vk8test::InstallRoutines(&game::RegisterCameraRoutines);
  game::WriteCameraClassTables();
  const vk8test::FixtureCourse course = vk8test::MakeFixtureCourse(1);
  const vk8test::PlacedCourse placed = vk8test::PlaceCourse(course, kCourseBase, [](uint32_t a, const auto& b) {
    std::memcpy(rex::GuestToHost(a), b.data(), b.size());
  });
  game::SetUpCourseLine(game::CourseLine.address(), placed.points, placed.pointBytes, placed.profile, placed.spans,
                        placed.spanBytes, placed.gridA, placed.gridB);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  if (size < 2 || size > 0x20000) return 0;
  rex::memory::GeneralHeap().ResetForTesting();
  const uint8_t flags = data[0];
  const std::vector<uint8_t> bytes(data + 1, data + size);

  const uint32_t set = ZeroedHeapBlock(sizeof(CameraSet));
  const uint32_t view = ZeroedHeapBlock(sizeof(PlayerView)), second = ZeroedHeapBlock(sizeof(PlayerView));
  CreateCameraSet(set);
  ZeroedHeapBlock(0x11000);  // keeps the set out of the guard band
  const uint32_t block = ZeroedHeapBlock(uint32_t(bytes.size()));
  ZeroedHeapBlock(0x11000);
  const vk8fuzz::GuardedRange guarded(block, bytes.data(), bytes.size(), console::HeapBytesFrom(block));
  const bool usable = CheckCameraDataBlock(block).empty();

  SetupCameraSet(set, view, second, 0, 0, 0, flags & 1, 0, 0, 0, block, 0, (flags >> 1) & 1, 0);
  const ViewBlock& b = GuestRef<CameraSet>(set)->block;
  VK8_FUZZ_CHECK(uint32_t(b.dataBlock) == (usable ? block : kEmptyCameraData));
  if (!usable) VK8_FUZZ_CHECK(std::memcmp(rex::GuestToHost(block), bytes.data(), bytes.size()) == 0);

  int steps = 0;
  while (StepCameraSetB(set) == 0 && ++steps < kMaxIntroSteps) {
  }
  for (int frame = 0; frame < kFrames; ++frame) UpdatePlayerView(set);
  VK8_FUZZ_CHECK(uint32_t(b.activeWord & 0xFFFF) < kCameraCount);
  const uint32_t record = GuestRef<TracksideCamera>(set + offsetof(CameraSet, camera2))->record;
  VK8_FUZZ_CHECK(record == 0 || (record >= block && uint64_t(record) + kTracksideRecordSize <=
                                                        uint64_t(block) + console::HeapBytesFrom(block)));

  // The director's and the spot camera's steps with a car on the course.
  const uint32_t car = ZeroedHeapBlock(sizeof(RaceCar));
  auto c = GuestRef<RaceCar>(car);
  c->orientation.w = 1;
  c->tracker.courseDistance = 2.5f;
  GuestRef<CameraSet>(set)->block.ownCar = car;
  const uint32_t camera4 = GuestRef<CameraSet>(set)->cameras[4], camera5 = GuestRef<CameraSet>(set)->cameras[5];
  InitCameraKind4(camera4, set + kViewBlockOffset);
  InitSpotCamera(camera5, set + kViewBlockOffset);
  const uint64_t end = uint64_t(b.dataBlock) + (b.dataBlock == block ? console::HeapBytesFrom(block) : 96);
  for (int32_t program = 0; program <= 8; ++program) {
    for (int step = 0; step < 24; ++step) {
      Store<int32_t>(kPreviousCameraIndex, program);
      Store<float>(kZoneKey, 0.75f * float(step));
      c->tracker.courseDistance = 0.5f * float(step);
      UpdateCameraKind4(camera4);
      WriteCameraKind4View(camera4);
      const uint32_t zone = GuestRef<CameraKind4>(camera4)->zone;
      VK8_FUZZ_CHECK(zone == kDefaultCameraZone || zone == CoursePathTargetA || zone == CoursePathTargetB ||
                     (zone >= b.dataBlock && uint64_t(zone) + sizeof(CameraZone) <= end));
    }
  }
  const uint32_t parameter = ZeroedHeapBlock(4);
  for (int32_t spot = 0; spot < 3; ++spot) {
    Store<int32_t>(parameter, spot);
    StartSpotCamera(camera5, parameter);
    for (int step = 0; step < 40; ++step) {
      StepSpotCameraMove(camera5);
      ApplyPoseCameraView(camera5);
    }
  }
  return 0;
}
