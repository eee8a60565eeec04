// The fixture of the opponent car tests: the car test fixture on the driving
// course (the fixture course in the stand-in grid's units, walls in the
// course area map, the records of a car that drives there), with opponents
// set up as the race start sets them up, a racing-line table along the
// course line, and the race frame's steps of an opponent field.
#pragma once

#include <cstdint>
#include <vector>

#include "car_test.h"
#include "game/car_classes/opponent_car.h"

namespace opptest {

class OpponentTest : public cartest::CarTest {
 protected:
  static constexpr uint32_t kEntry = kScratch;             // the race entry record (zeros)
  static constexpr uint32_t kLineTable = kScratch + 0x200;  // the racing-line table
  static constexpr uint32_t kList = kScratch + 0x1000;     // the field's car list
  static constexpr uint32_t kTable = kScratch + 0x1100;    // a class table of a test
  static constexpr uint32_t kWork = kScratch + 0x2000;     // records of a test

  void SetUp() override;

  // The racing-line table: entry i at offset i (the table's units) and the
  // course line's heading code of point i (negated), for `points` points.
  void WriteLineTable(int points, const std::vector<float>& offsets = {});
  // An opponent at `slot` as the race start sets it up: reset with the
  // random word `seed`, bound to its CarSpec entry, course, zones and model,
  // InitOpponentCarSpec, placed, its reference values synced, active, the
  // racing-line table bound, in the settling mode; listed at `slot`.
  uint32_t PlaceOpponent(int slot, float start, float lateral = 0, uint32_t seed = 0, int32_t startLap = 0);
  // The race frame of the first `count` cars (opponents in slots 0 ..
  // count - 1): the mode word from +0xC4, RunOpponentPhases, the course
  // trackers, the wall solve (+0x40, +0x44), the physics phases and +0x2C.
  static void RaceFrame(int count);
  // The car at `slot` on a copy of the opponent class table at kTable, whose
  // slots a test may then replace.
  void UseTestClassTable(int slot);

  game::OpponentConstants& O() { return *game::kOpponentConstants; }
};

}  // namespace opptest
