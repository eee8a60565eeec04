#include "car_test.h"

#include "course_units.h"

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
  Claim(kRecords, 0x2000);
  Claim(kCars, uint32_t(kCarSlots) * game::kRaceCarSize);
  game::WriteMathImageData();
  game::WriteCourseConstants();
  game::WriteCourseClassTables();
  game::WriteCarDynamicsConstants();
  game::WriteCarDynamicsClassTables();
  game::WriteCarClassesClassTables();
  game::WriteCarClassesConstants();
  vk8test::UseUnitCourseLengths();
  UseCourseUnitGrid();
  vk8test::InstallRoutines(&game::RegisterCarDynamicsRoutines);
  vk8test::InstallRoutines(&game::RegisterCarClassesRoutines);
}

void CarTest::UseCourseUnitGrid() {
  game::CarConstants& k = K();
  k.bodyScale = 4.0f;
  k.courseScale = 0.25f;
  k.coursePointScale = 4.0f;
  k.mountOffset = 0.25f;
  D().speedUnit = 4.0f;
  game::kCarMotionConstants->heightConversion = -4.0f;
  game::kWheelConstants->groundSampleScale = -4.0f;
}

uint32_t CarTest::CopyTableWithEmptyRoutines(uint32_t from, uint32_t to) {
  const uint32_t empty = fakes_.AddAnywhere([](rex::PPCContext&, uint8_t*) {});
  for (uint32_t slot = 0; slot < game::kCarClassTableSize; slot += 4) {
    const uint32_t routine = rex::Load<uint32_t>(from + slot);
    WriteBE<uint32_t>(to + slot, routine != 0 ? routine : empty);
  }
  return to;
}

void CarTest::SetUpFixtureCourse(float scale) {
  const vk8test::FixtureCourse course = vk8test::MakeFixtureCourse(scale);
  placed_ = vk8test::PlaceCourse(course, kCourseBase,
                                 [this](uint32_t a, const auto& b) { WriteBytes(a, b.data(), b.size()); });
  game::SetUpCourseLine(game::CourseLine.address(), placed_.points, placed_.pointBytes, placed_.profile,
                        placed_.spans, placed_.spanBytes, placed_.gridA, placed_.gridB);
}

void CarTest::WriteCarRecords(float scale) {
  game::CarSpec& s = Spec();
  s.driveFlags = 1;
  s.mass = kMass;
  // Pulse table and levels.
  s.pulse.pulseStart = 1;
  s.pulse.pulsePhase1Length = 4;
  const float peaks[3] = {3, 5, 9};
  for (int k = 0; k < 3; ++k) {
    s.pulse.pulsePeaks[k] = peaks[k];
    s.pulse.pulsePhase2Limits[k] = 10 * (k + 1);
    s.pulse.pulsePhase3Lengths[k] = 5 + k;
    s.pulse.pulseTableTail[k] = 100 + k;
  }
  s.pulse.startLevelBase = 0.25f;
  s.pulse.levelValue = 7;
  s.pulse.bandUpper = 3;
  s.pulse.bandLower = 1;
  s.pulse.levelValueB = 8;
  s.pulse.bandMiddle = 2;
  s.pulse.levelValueC = 9;
  s.pulse.levelValueD = 10;
  // Geometry block.
  s.geometry.bodyLength = 3;
  s.geometry.bodyWidth = 1.5f;
  s.geometry.bodyHeight = 1;
  s.geometry.referenceHeightRatio = 0.5f;
  s.geometry.frontMountAddition = 0.5f;
  s.geometry.rearMountAddition = 0.25f;
  s.geometry.frontTrack = 1.75f;
  s.geometry.rearTrack = 1.5f;
  s.geometry.axleFraction = 0.5f;
  for (int i = 0; i < 4; ++i) s.geometry.further[i] = float(i + 1);
  s.geometry.frontSpringRate = 2;
  s.geometry.rearSpringRate = 4;
  s.geometry.frontTravel = 0.25f;
  s.geometry.rearTravel = 0.5f;
  s.geometry.frontWheelHeightAddition = 0.125f;
  s.geometry.rearWheelHeightAddition = 0.25f;
  game::CarGeometryBlock& g = s.geometry;
  for (game::be<float>* v : {&g.bodyLength, &g.bodyWidth, &g.bodyHeight, &g.frontMountAddition, &g.rearMountAddition,
                             &g.frontTrack, &g.rearTrack, &g.frontTravel, &g.rearTravel, &g.frontWheelHeightAddition,
                             &g.rearWheelHeightAddition}) {
    *v = float(*v) * scale;
  }

  // Two boxes: the first 2 x 4, the second 1.5 x 3 (corners (x, z)).
  const float half[2][2] = {{1, 2}, {0.75f, 1.5f}};
  const float signs[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
  for (uint32_t shape = 0; shape < 2; ++shape) {
    game::CarContactShape& g = *game::GuestRef<game::CarContactShape>(kGeometry + game::kCarGeometryShapeSpacing * shape);
    g.cornerCount = 4;
    g.radius = 2 * scale;
    for (int k = 0; k < 4; ++k) {
      g.corners[k][0] = signs[k][0] * half[shape][0] * scale;
      g.corners[k][1] = signs[k][1] * half[shape][1] * scale;
    }
  }

  // Model dimensions: wheelbase 2, track additions 1/4 and 1/2, mount
  // heights 1 and 1.5 body units.
  game::CarModelDimensions& d = *game::GuestRef<game::CarModelDimensions>(kDims);
  d.wheelbase = 2 * scale;
  d.frontTrackAddition = 0.25f * scale;
  d.rearTrackAddition = 0.5f * scale;
  d.frontMount = 0.25f * scale;
  d.unscaledValue = 99;
  d.rearMount = 0.375f * scale;
  d.secondRear = 0.75f;
  d.tableFlag = 1;
  d.kindFlag = 1;
}

void CarTest::WriteDrivingCar() {
  game::CarSpec& s = Spec();
  s.geometry.frontSpringRate = 0.1f;
  s.geometry.rearSpringRate = 0.1f;
  s.geometry.frontTravel = 0.5f * game::kStandInGridScale;
  s.geometry.rearTravel = 0.5f * game::kStandInGridScale;
  s.dampingRising = 2;
  s.dampingFalling = 2;
  for (int g = 0; g < 8; ++g) s.power.gearRatios[g] = 0.5f * float(s.power.gearRatios[g]);
  for (int i = 1; i <= 20; ++i) s.power.curve[i] = 16 * float(s.power.curve[i]);
  s.power.brakeStrength = 60;
  // The grip values at the head of the CarSpecEntry.
  WriteBE<float>(kSpecEntry + 4, 0.2f);   // peak grip
  WriteBE<float>(kSpecEntry + 8, 0.15f);  // drift scale
  WriteBE<float>(kSpecEntry + 12, 1.0f);  // grip limit
}

uint32_t CarTest::ConstructCar(int slot, int32_t kind) {
  const uint32_t car = Car(slot);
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
  game::PlaceCarOnCourse(car);
  return car;
}

void CarTest::SetUpDrivingCourse() {
  game::WriteCourseConstants();
  game::WriteCarDynamicsConstants();
  game::WriteCarClassesConstants();
  SetUpFixtureCourse(game::kStandInGridScale);
  UseRoadSurface();
  WriteCarRecords(game::kStandInGridScale);
  WriteDrivetrainBlock();
  WritePowerBlock();
  WriteDrivingCar();
  game::CourseAreaMapInitialiser();
  game::LoadCourseAreaTreeA(game::CourseAreaMapObject.address(), placed_.treeA);
}

void CarTest::UseRoadSurface() {
  for (uint32_t grid : {placed_.gridA, placed_.gridB}) {
    const uint32_t ranges = ReadBE<uint32_t>(grid);
    for (uint32_t i = 0; i < ranges; ++i) WriteBE<uint32_t>(grid + 4 + 4 * i, 0);
  }
}

void CarTest::WritePowerBlock() {
  game::PowerBlock& b = Spec().power;
  b.curve[0] = 999;
  for (int i = 1; i <= 20; ++i) b.curve[i] = float(10 * i);
  const float ratios[8] = {3.5f, 2.5f, 1.75f, 1.25f, 1.125f, 1.0625f, 1.03125f, 0.96875f};
  for (int g = 0; g < 8; ++g) b.gearRatios[g] = ratios[g];
  b.finalRatio = 3;
  b.gearCount = 4;
  b.revLimitFraction = 0.95f;
  b.idleSpeed = 0.15f;
  b.speedMultiplier = 8000;
  b.engineInertia = 2;
  b.engineBrake = 0.5f;
  for (int g = 0; g < 7; ++g) b.upShiftSpeeds[g] = g == 6 ? 0.9f : 0.85f;
  b.downShiftSpeed = 0.4f;
}

void CarTest::WriteDrivetrainBlock() {
  game::DrivetrainBlock& d = Spec().drivetrain;
  d.topSpeed = 180;
  d.baseFactor = 0.5f;
  d.driveDivisor = 1;
  d.inverseValue = 1;
  d.factorSlope = 0;
  d.converted = 0;
}

void CarTest::BindPowerUnit(uint32_t car) {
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
  c.body.mass = Spec().mass;
  c.body.spec = kSpec;
  c.startDistance = start;
  c.startLateral = lateral;
  c.startLaps = laps;
  return car;
}

}  // namespace cartest
