#include "car_test.h"

#include "car_fixture.h"
#include "course_units.h"

#include "game/car_classes/opponent_car.h"
#include "game/car_classes/player_car.h"
#include "game/car_classes/wheel_data.h"
#include "game/course/area_map.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/math/math_data.h"

namespace cartest {

void CarTest::SetUp() {
  GuestMemoryTest::SetUp();
  Claim(game::kCourseDataBase, game::kCourseDataEnd - game::kCourseDataBase);
  Claim(game::kCourseLineAddress, game::kCourseLineGlobalsEnd - game::kCourseLineAddress);
  Claim(game::kCarDynamicsDataBase, game::kCarDynamicsDataEnd - game::kCarDynamicsDataBase);
  Claim(game::kCarClassesDataBase, game::kCarClassesDataEnd - game::kCarClassesDataBase);
  Claim(game::kCarConstantsAddress, game::kCarDynamicsImageDataEnd - game::kCarConstantsAddress);
  Claim(game::kCarClassesImageData, game::kCarClassesImageDataEnd - game::kCarClassesImageData);
  Claim(game::kOpponentConstantsAddress, game::kOpponentConstantsEnd - game::kOpponentConstantsAddress);
  Claim(kRecords, 0x2000);
  // The cars lie end to end, so Car(slot) stays inside this range for slots 0 to 25.
  Claim(kCars, uint32_t(kCarSlots) * game::kRaceCarSize);
  game::WriteMathImageData();
  game::WriteCourseConstants();
  game::WriteCourseClassTables();
  game::WriteCarDynamicsConstants();
  game::WriteCarDynamicsClassTables();
  game::WriteCarClassesClassTables();
  game::WriteCarClassesConstants();
  game::WriteOpponentConstants();
  vk8test::UseUnitCourseLengths();
  // Has to follow the constant writers above, because it overwrites some of the fields they set.
  UseCourseUnitGrid();
  vk8test::InstallRoutines(&game::RegisterCarDynamicsRoutines);
  vk8test::InstallRoutines(&game::RegisterCarClassesRoutines);
}

void CarTest::UseCourseUnitGrid() {
  game::CarConstants& k = K();
  // This scale and the next are reciprocal powers of two: a length of 3 becomes 12 and comes back
  // as exactly 3.
  k.bodyScale = 4.0f;
  k.courseScale = 0.25f;
  k.coursePointScale = 4.0f;
  k.mountOffset = 0.25f;
  D().speedUnit = 4.0f;
  D().displayVelocityScale = 4.0f;
  game::kCarMotionConstants->heightConversion = -4.0f;
  game::kWheelConstants->groundSampleScale = -4.0f;
}

uint32_t CarTest::CopyTableWithEmptyRoutines(uint32_t from, uint32_t to) {
  const uint32_t empty = fakes_.AddAnywhere([](rex::PPCContext&, uint8_t*) {});
  for (uint32_t slot = 0; slot < game::kCarClassTableSize; slot += 4) {
    const uint32_t routine = rex::Load<uint32_t>(from + slot);
    // A zero word marks an empty slot. It gets the shared routine so that a call through it finds
    // something to run; filled slots keep their own.
    WriteBE<uint32_t>(to + slot, routine != 0 ? routine : empty);
  }
  return to;
}

void CarTest::SetUpFixtureCourse(float scale) {
  const vk8test::FixtureCourse course = vk8test::MakeFixtureCourse(scale);
  // UseRoadSurface and the area map loading work from placed_, so a course has to be placed before
  // them. A second course goes to the same base address and replaces the first.
  placed_ = vk8test::PlaceCourse(course, kCourseBase,
                                 [this](uint32_t a, const auto& b) { WriteBytes(a, b.data(), b.size()); });
  game::SetUpCourseLine(game::CourseLine.address(), placed_.points, placed_.pointBytes, placed_.profile,
                        placed_.spans, placed_.spanBytes, placed_.gridA, placed_.gridB);
}

void CarTest::WriteCarRecords(float scale) {
  // The zone record is not written here; a test that needs zones fills it itself.
  vk8test::WriteFixtureCarSpec(Spec(), scale);
  vk8test::WriteFixtureContactShapes(base() + kGeometry, scale);
  vk8test::WriteFixtureModelDimensions(*game::GuestRef<game::CarModelDimensions>(kDims), scale);
}

void CarTest::WriteDrivingCar() { vk8test::WriteFixtureDrivingCar(*game::GuestRef<game::CarSpecEntry>(kSpecEntry)); }

uint32_t CarTest::ConstructCar(int slot, int32_t kind) {
  const uint32_t car = Car(slot);
  // Bit 0 decides, so 0x1001 is built as a player car and 0x2002 as an opponent.
  if (kind & 1) {
    game::ConstructPlayerCar(car);
  } else {
    game::ConstructOpponentCar(car);
  }
  return car;
}

uint32_t CarTest::SetUpRaceCar(int slot, int32_t kind, uint32_t entry, float start, float lateral) {
  const uint32_t car = ConstructCar(slot, kind);
  game::ResetCarState(car, kind, slot, entry, 0, start, lateral, 0);
  game::RaceCar& c = C(slot);
  c.spec = kSpecEntry;
  game::SetCarCourse(car, kGeometry);
  c.zoneRecord = kZones;
  game::ApplyCarModelDimensions(car, kDims);
  game::InitPlayerCarSpec(car, kSpecEntry);
  // Placement comes last, once the start values, geometry, zones and spec are in the car.
  game::PlaceCarOnCourse(car);
  return car;
}

// The list is not written here: its first entry must already hold this car, or the trackers and
// physics phases would work on another one.
void CarTest::StepRacingPlayerCar(uint32_t car, uint32_t list) {
  game::ReadPlayerCarControls(car, 0);
  game::SetCarMode(car, game::kCarModeRacing);
  rex::CallGuest(game::VirtualRoutine(car, game::CarSlotIndex(game::kCarSlotPlayerStep)), car);
  game::RunCourseTrackerPhases(1, list);
  // The response runs only when the car's own test returns nonzero, and before the physics phases.
  if (rex::CallGuest<int32_t>(game::VirtualRoutine(car, game::CarSlotIndex(game::kCarSlotResponseTest)), car) != 0) {
    rex::CallGuest(game::VirtualRoutine(car, game::CarSlotIndex(game::kCarSlotResponse)), car);
  }
  game::RunCarPhysicsPhases(1, list);
  rex::CallGuest(game::VirtualRoutine(car, game::CarSlotIndex(game::kCarSlotClose)), car);
}

void CarTest::SetUpDrivingCourse() {
  // Writing the constants again undoes UseCourseUnitGrid, whose small units do not fit a course at
  // this scale.
  game::WriteCourseConstants();
  game::WriteCarDynamicsConstants();
  game::WriteCarClassesConstants();
  game::WriteOpponentConstants();
  SetUpFixtureCourse(game::kStandInGridScale);
  UseRoadSurface();
  WriteCarRecords(game::kStandInGridScale);
  WriteDrivetrainBlock();
  WritePowerBlock();
  WriteDrivingCar();
  game::CourseAreaMapInitialiser();
  game::LoadCourseAreaTreeA(game::CourseAreaMapObject.address(), placed_.treeA);
}

void CarTest::UseRoundCourse(int points, float radius) {
  const vk8test::FixtureCourse course = vk8test::MakeRoundCourse(points, radius, game::kStandInGridScale);
  placed_ = vk8test::PlaceCourse(course, kCourseBase,
                                 [this](uint32_t a, const auto& b) { WriteBytes(a, b.data(), b.size()); });
  game::SetUpCourseLine(game::CourseLine.address(), placed_.points, placed_.pointBytes, placed_.profile,
                        placed_.spans, placed_.spanBytes, placed_.gridA, placed_.gridB);
  UseRoadSurface();
  // The new course brings its own tree. The map's initialiser is not run here, which is why
  // SetUpDrivingCourse has to come first.
  game::LoadCourseAreaTreeA(game::CourseAreaMapObject.address(), placed_.treeA);
}

void CarTest::UseRoadSurface() {
  for (uint32_t grid : {placed_.gridA, placed_.gridB}) {
    // A grid starts with its section count, followed by that many words: a count of 3 clears the
    // words at grid + 4, + 8 and + 12.
    const uint32_t ranges = ReadBE<uint32_t>(grid);
    for (uint32_t i = 0; i < ranges; ++i) WriteBE<uint32_t>(grid + 4 + 4 * i, 0);
  }
}

void CarTest::WritePowerBlock() { vk8test::WriteFixturePowerBlock(Spec().power); }

void CarTest::WriteDrivetrainBlock() { vk8test::WriteFixtureDrivetrainBlock(Spec().drivetrain); }

void CarTest::BindPowerUnit(uint32_t car) {
  // Clearing first drops what construction or an earlier binding left. The unit stores just the
  // address of the power block, so WritePowerBlock has to fill the block itself.
  Fill(UnitAddress(car), sizeof(game::PowerUnit), 0);
  game::PowerUnit& p = Unit(car);
  p.block = kSpec + uint32_t(offsetof(game::CarSpec, power));
  p.speedScale = 1;
  p.curveMaximum = 200;
  p.loadGain = 2;
  p.clutch = 1;
  p.coupling = 1;
  p.gear = 0;
  p.manual = 0;
  p.engineSpeed = 0.15f;
}

void PowerUnitCarTest::SetUp() {
  CarTest::SetUp();
  WriteCarRecords();
  WritePowerBlock();
  car_ = Car(0);
  game::ConstructPlayerCar(car_);
  // Binding follows construction so that its values are the ones that stay.
  BindPowerUnit(car_);
}

uint32_t CarTest::SetUpCar(int slot, int32_t kind, float start, float lateral, int32_t laps) {
  const uint32_t car = ConstructCar(slot, kind);
  game::RaceCar& c = game::CarAt(car);
  c.kind = kind;
  c.spec = kSpecEntry;
  game::SetCarCourse(car, kGeometry);
  c.zoneRecord = kZones;
  game::ApplyCarModelDimensions(car, kDims);
  // The mass is copied, so the car records must be written beforehand, and later changes to the
  // spec's mass do not reach this car. The caller still has to place the car.
  c.body.mass = Spec().mass;
  c.body.spec = kSpec;
  c.startDistance = start;
  c.startLateral = lateral;
  c.startLaps = laps;
  return car;
}

}  // namespace cartest
