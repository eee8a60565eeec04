// Car state records as they arrive from a peer: a run of 34-byte records,
// each decoded into a remote car on the fixture course (the standard square
// loop with its walls in the course area map) at its own frame, and the car
// stepped through the five remote steps in race order (course, steer,
// motion, wheel, pose). Each record lies between guard bands, so a read
// outside it stops the run; the steps read only the car, the course and the
// constants. A bounded number of records keeps each run short.
// Input: the records, back to back (a short tail is dropped); the frame of
// record i is 6 i + 1, so that prediction runs between records.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "car_fixture.h"
#include "course_fixture.h"
#include "course_fuzz.h"
#include "fuzz_support.h"
#include "game/car_classes/networked_car.h"
#include "game/car_classes/player_car.h"
#include "game/car_classes/wheel_data.h"
#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/car_records.h"
#include "game/car_dynamics/race_car.h"
#include "game/course/area_map.h"
#include "game/course/path_object.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kCourseBase = 0x42000000;
constexpr uint32_t kCar = 0x41000000;
constexpr uint32_t kRecords = 0x41010000;  // geometry, zones, model dimensions, spec entry
constexpr uint32_t kGeometry = kRecords;
constexpr uint32_t kZones = kRecords + 0x200;
constexpr uint32_t kDims = kRecords + 0x400;
constexpr uint32_t kSpecEntry = kRecords + 0x600;
constexpr uint32_t kRecord = 0x43000000;
constexpr std::size_t kMostRecords = 48;
constexpr int32_t kFramesBetween = 6;

std::vector<uint8_t> g_car;  // the set-up car, copied in before each input

void SetUpCar() {
  using namespace game;
  vk8test::WriteFixtureCarSpec(*GuestRef<CarSpec>(kSpecEntry + 0x1C), 1);
  vk8test::WriteFixtureContactShapes(rex::GuestToHost(kGeometry), 1);
  vk8test::WriteFixtureModelDimensions(*GuestRef<CarModelDimensions>(kDims), 1);
  ConstructPlayerCar(kCar);
  RaceCar& c = CarAt(kCar);
  c.kind = 0x2002;
  c.spec = kSpecEntry;
  SetCarCourse(kCar, kGeometry);
  c.zoneRecord = kZones;
  ApplyCarModelDimensions(kCar, kDims);
  c.courseFlags = 1;  // the section rules run too
  const uint8_t* car = rex::GuestToHost(kCar);
  g_car.assign(car, car + kRaceCarSize);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::WriteCourseImageData();
  game::WriteCarDynamicsConstants();
  game::WriteCarClassesConstants();
  game::WriteNetCarConstants();
  game::WriteRemoteCarConstants();
  vk8test::InstallRoutines(&game::RegisterCarDynamicsRoutines);
  vk8test::InstallRoutines(&game::RegisterCarClassesRoutines);
  game::WriteCarDynamicsClassTables();
  game::WriteCarClassesClassTables();
  const vk8test::FixtureCourse course = vk8test::MakeFixtureCourse(1);
  const vk8test::PlacedCourse placed = vk8test::PlaceCourse(course, kCourseBase, [](uint32_t a, const auto& b) {
    std::memcpy(rex::GuestToHost(a), b.data(), b.size());
  });
  game::SetUpCourseLine(game::CourseLine.address(), placed.points, placed.pointBytes, placed.profile, placed.spans,
                        placed.spanBytes, placed.gridA, placed.gridB);
  game::CourseAreaMapInitialiser();
  game::LoadCourseAreaTreeA(game::CourseAreaMapObject.address(), placed.treeA);
  // Two latch ranges in the zone record, for the motion step's section lift.
  auto& zones = *game::GuestRef<game::CourseZoneRecord>(kZones);
  zones.latchCount = 2;
  zones.latchStarts[0] = 2;
  zones.latchEnds[0] = 5;
  zones.latchStarts[1] = 10;
  zones.latchEnds[1] = 12;
  SetUpCar();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  const std::size_t count = std::min(size / sizeof(CarNetState), kMostRecords);
  std::memcpy(rex::GuestToHost(kCar), g_car.data(), g_car.size());
  for (std::size_t i = 0; i < count; ++i) {
    const vk8fuzz::GuardedRange record(kRecord, data + i * sizeof(CarNetState), sizeof(CarNetState));
    const int32_t frame = int32_t(i) * kFramesBetween + 1;
    for (int32_t f = frame; f < frame + kFramesBetween; ++f) {
      if (f == frame) UnpackRemoteCarState(kCar, record.address());
      RemoteCarCourseStep(kCar, f);
      RemoteCarSteerStep(kCar);
      RemoteCarMotionStep(kCar);
      RemoteCarWheelStep(kCar);
      UpdateCarPoseFromBody(kCar);
    }
  }
  return 0;
}
