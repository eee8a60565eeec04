// Fixture of the race-mode tests: the race modes' class table, globals and
// constants written (the constants with the test's own values), a course
// loop of 100 points for the signed course distances, and cars in an array
// of whole 7,744-byte records.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/car_dynamics/race_car.h"
#include "game/race_modes/race_modes_data.h"
#include "guest_test.h"
#include "rex/memory/guest_heap.h"

namespace racemodestest {

class RaceModesTest : public vk8test::GuestMemoryTest {
 protected:
  static constexpr uint32_t kWork = 0x40000000;  // records of the tests
  static constexpr uint32_t kCars = 0x40100000;
  static constexpr float kLoop = 100.0f;
  // The test's constants, easy to follow. Tests that show that a routine
  // writes K0 (and not a literal zero) write their own K0.
  static constexpr float kZero = 0.0f;
  static constexpr float kReach = 10.0f;
  static constexpr float kMinimumMove = 0.5f;

  void SetUp() override;

  static uint32_t Car(int slot) { return kCars + uint32_t(slot) * game::kRaceCarSize; }
  static game::RaceCar& C(int slot) { return game::CarAt(Car(slot)); }
  // Claims and zeroes `count` cars.
  void ClaimCars(int count);
  // A guest range of `size` bytes at kWork + offset, claimed and zeroed.
  uint32_t Area(uint32_t offset, uint32_t size);
  // The race settings of the set-up record at `record` (its +64): the split
  // points' course positions and their count.
  void WriteSplits(uint32_t record, std::initializer_list<int32_t> positions);
  void Fill(uint32_t address, uint32_t size, uint8_t byte);

  static std::size_t LiveBlocks() { return rex::memory::GeneralHeap().LiveBlocks(); }
};

}  // namespace racemodestest
