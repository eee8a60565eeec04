// The fixture of the car dynamics tests: guest memory with the math, course
// and car image data and class tables written and the car routines in the
// function table; cars in an array of 7,744-byte objects; the standard
// fixture course on CourseLine on demand; and the records race set-up hands
// to a car (a CarSpecEntry, a geometry record of two box contact shapes, a
// course zone record) with values whose derived geometry is easy to follow.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "course_fixture.h"
#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/car_records.h"
#include "game/car_dynamics/derived_state.h"
#include "game/car_dynamics/race_car.h"
#include "guest_test.h"

namespace cartest {

inline uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

class CarTest : public vk8test::GuestMemoryTest {
 protected:
  static constexpr uint32_t kRecords = 0x40200000;
  static constexpr uint32_t kSpecEntry = kRecords;            // a CarSpecEntry
  static constexpr uint32_t kSpec = kSpecEntry + 0x1C;        // its CarSpec
  static constexpr uint32_t kGeometry = kRecords + 0x200;     // a CarGeometryRecord
  static constexpr uint32_t kZones = kRecords + 0x300;        // a CourseZoneRecord
  static constexpr uint32_t kDims = kRecords + 0x400;         // a CarModelDimensions
  static constexpr uint32_t kScratch = kRecords + 0x1000;     // records of the tests
  static constexpr uint32_t kCourseBase = 0x40300000;
  static constexpr uint32_t kCars = 0x40400000;
  static constexpr int kCarSlots = 26;
  // The body mass race set-up's CarSpec binding gives the car.
  static constexpr float kMass = 12;

  void SetUp() override;

  static uint32_t Car(int slot) { return kCars + uint32_t(slot) * game::kRaceCarSize; }
  static game::RaceCar& C(int slot) { return game::CarAt(Car(slot)); }
  static game::CarConstants& K() { return *game::kCarConstants; }
  static game::CarStateConstants& D() { return *game::kCarStateConstants; }
  static game::CarSpec& Spec() { return *game::GuestRef<game::CarSpec>(kSpec); }

  // The car data record's power block: a linear curve (sample i is 10 i;
  // sample 0, which is never read, 999), 4 gears whose first ratio (3.5) no
  // sample equals, final ratio 3, rev limit 0.95, idle 0.15, up-shift speeds
  // 0.85 (gear 6: 0.9), down-shift speed 0.4.
  void WritePowerBlock();
  // The CarSpec's drivetrain block of a car that drives: top speed 180 km/h,
  // drive blend 0.5 without slope, divisor and inverse value 1.
  void WriteDrivetrainBlock();
  // The car's power unit bound to that power block as the car data binding
  // leaves it: speed scale 1, curve maximum 200, load gain 2, clutch and
  // coupling closed, gear 0, engine at idle, automatic box, every other
  // field zero.
  void BindPowerUnit(uint32_t car);
  static game::PowerUnit& Unit(uint32_t car) { return game::CarAt(car).powerUnit; }
  static uint32_t UnitAddress(uint32_t car) { return VK8_CAR_FIELD(car, powerUnit); }

  // The grid these tests' values follow (written by SetUp over the stand-in
  // image data): a course unit is 4 body units, and the literals that restate
  // the grid (the course-point, speed, height and ground-sample scales) and
  // the mount offset follow it.
  void UseCourseUnitGrid();

  // A copy at `to` of the class table at `from` whose empty slots (the
  // operations not built yet) hold a routine that does nothing; returns `to`.
  uint32_t CopyTableWithEmptyRoutines(uint32_t from, uint32_t to);

  // Places the standard course (at a scale, MakeFixtureCourse) and sets it up
  // on CourseLine.
  void SetUpFixtureCourse(float scale = 1);
  // The car records with the values below; at a `scale` other than 1 their
  // course-side lengths (the CarSpec geometry, the contact shapes, the model
  // dimensions) are multiplied by it (4096: in the stand-in grid's units).
  void WriteCarRecords(float scale = 1);
  // The car records (written at the stand-in grid's scale) made into a car
  // that drives there: springs that hold it up (a spring value of 0.1 over
  // half a world unit of travel) with damping, a curve sixteen times as
  // strong and gears half as short as the power block's (a top speed near 8
  // world units a second in fourth), brakes, and a grip of 0.2 reached at a
  // drift of 0.15.
  void WriteDrivingCar();
  // ConstructPlayerCar for odd kinds, else ConstructOpponentCar, at `slot`.
  static uint32_t ConstructCar(int slot, int32_t kind);
  // A car of `kind` at `slot` (index `slot`) as a race sets it up: reset for
  // the race with the entry record `entry`, bound to the course geometry,
  // zones, model dimensions and CarSpecEntry, placed on the course.
  uint32_t SetUpRaceCar(int slot, int32_t kind, uint32_t entry, float start, float lateral = 0);
  // The stand-in image data again (over the small units SetUp writes), the
  // fixture course in the grid's units with road everywhere and its walls in
  // the course area map, and the car records of a car that drives there.
  void SetUpDrivingCourse();
  // After SetUpDrivingCourse: the round course in its place (a level circle
  // of `points` points and `radius` world units, in the grid's units), road
  // everywhere, its walls in the course area map.
  void UseRoundCourse(int points, float radius);
  // One race frame of a racing player car alone in `list` (its controls
  // read first): the car's step through slot +0x08, the course trackers,
  // the wall solve (+0x40, +0x44), the physics phases and slot +0x2C.
  static void StepRacingPlayerCar(uint32_t car, uint32_t list);
  // Road everywhere on the placed course: the surface grids' sections all 0
  // (the fixture's sections are rough ground that holds a car to a walk).
  void UseRoadSurface();
  // A car of `kind` at `slot`, constructed (ConstructPlayerCar for odd
  // kinds, else ConstructOpponentCar) and given what race set-up gives it
  // before PlaceCarOnCourse: kind, CarSpecEntry, geometry record, zone record,
  // the CarSpec binding's mass and CarSpec record, model dimensions, start values.
  uint32_t SetUpCar(int slot, int32_t kind, float start, float lateral = 0, int32_t laps = 0);

  std::vector<uint8_t> Bytes(uint32_t address, uint32_t size) const {
    std::vector<uint8_t> bytes(size);
    std::memcpy(bytes.data(), base() + address, size);
    return bytes;
  }
  std::vector<uint8_t> CarBytes(int slot) const { return Bytes(Car(slot), game::kRaceCarSize); }
  void Fill(uint32_t address, uint32_t size, uint8_t byte) {
    const std::vector<uint8_t> bytes(size, byte);
    WriteBytes(address, bytes.data(), size);
  }

  vk8test::PlacedCourse placed_{};
};

// A player car in slot 0 with its power unit bound to the fixture's power
// block.
class PowerUnitCarTest : public CarTest {
 protected:
  void SetUp() override;
  game::PowerUnit& P() { return Unit(car_); }
  uint32_t U() const { return UnitAddress(car_); }
  game::RaceCar& R() { return game::CarAt(car_); }

  uint32_t car_ = 0;
};

}  // namespace cartest
