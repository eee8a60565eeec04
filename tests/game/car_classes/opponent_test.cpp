/*
 * Puts opponents into guest memory and steps them as a field. SetUp has to come first, since it
 * claims the entry and list records and writes the line table that PlaceOpponent binds.
 * PlaceOpponent then enters each car in the list from which RaceFrame's tracker and physics phases
 * take their cars.
 */
#include "opponent_test.h"

#include "game/car_dynamics/car_dynamics.h"
#include "game/course/path_object.h"

namespace opptest {

void OpponentTest::SetUp() {
  CarTest::SetUp();
  SetUpDrivingCourse();
  game::WriteOpponentConstants();
  game::WriteDriverNamePatterns();
  Claim(kEntry, 0x100);
  Claim(kList, 4 * kCarSlots);
  WriteLineTable(vk8test::FixtureCourse::kLoopPoints);
}

void OpponentTest::WriteLineTable(int points, const std::vector<float>& offsets) {
  const uint32_t path = game::CourseLine.address();
  for (int i = 0; i < points; ++i) {
    const uint32_t entry = kLineTable + 8 * uint32_t(i);
    // Points past the end of offsets get 0, so an empty vector puts the whole line at offset 0.
    WriteBE<float>(entry, i < int(offsets.size()) ? offsets[std::size_t(i)] : 0.0f);
    // The path's first word points to its 24-byte point records, with the heading code at +12;
    // point 2 is read at +60.
    const int16_t code = ReadBE<int16_t>(ReadBE<uint32_t>(path) + 24 * uint32_t(i) + 12);
    WriteBE<int16_t>(entry + 4, int16_t(-code));
    WriteBE<int16_t>(entry + 6, 0);
  }
}

// Every slot given this table shares the one at kTable, and a second call copies the entries
// afresh, dropping replacements made before it.
void OpponentTest::UseTestClassTable(int slot) {
  Claim(kTable, game::kCarClassTableSize);
  for (uint32_t n = 0; n < game::kCarClassSlots; ++n) {
    WriteBE<uint32_t>(kTable + 4 * n, ReadBE<uint32_t>(game::kOpponentCarClassTable + 4 * n));
  }
  game::CarAt(Car(slot)).classTable = kTable;
}

uint32_t OpponentTest::PlaceOpponent(int slot, float start, float lateral, uint32_t seed, int32_t startLap) {
  const uint32_t car = Car(slot);
  game::ConstructOpponentCar(car);
  game::ResetCarState(car, game::kOpponentCarKind, 0, kEntry, seed, start, lateral, startLap);
  game::RaceCar& c = game::CarAt(car);
  c.spec = kSpecEntry;
  game::SetCarCourse(car, kGeometry);
  c.zoneRecord = kZones;
  game::ApplyCarModelDimensions(car, kDims);
  game::InitOpponentCarSpec(car, kSpecEntry);
  game::PlaceCarOnCourse(car);
  game::SyncBodyReferenceValues(car);
  c.active = 1;
  game::SetCarMode(car, game::kCarModePreStart);
  c.classWord = kLineTable;
  WriteBE<uint32_t>(kList + 4 * uint32_t(slot), car);
  return car;
}

// Slots 0 to count - 1 must all have been placed, because the later phases read their list
// entries.
void OpponentTest::RaceFrame(int count) {
  for (int i = 0; i < count; ++i) game::SetCarMode(Car(i), C(i).startMode);
  game::RunOpponentPhases(count, 0, Car(0));
  game::RunCourseTrackerPhases(count, kList);
  for (int i = 0; i < count; ++i) {
    const uint32_t car = Car(i);
    // The response runs only for a nonzero test result, and before the physics phases.
    if (rex::CallGuest<int32_t>(game::VirtualRoutine(car, game::CarSlotIndex(game::kCarSlotResponseTest)), car) != 0) {
      rex::CallGuest(game::VirtualRoutine(car, game::CarSlotIndex(game::kCarSlotResponse)), car);
    }
  }
  game::RunCarPhysicsPhases(count, kList);
  for (int i = 0; i < count; ++i) rex::CallGuest(game::VirtualRoutine(Car(i), game::CarSlotIndex(game::kCarSlotClose)), Car(i));
}

}  // namespace opptest
