// Fixture of the race tests: the data-table, car and race routines in the
// function table, their tables and the race's image data written, an empty
// data registry, and helpers that register generated event, car and course
// tables and count the heap's blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/car_classes/player_car.h"
#include "game/car_dynamics/car_data.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/race/race_data.h"
#include "guest_test.h"
#include "rex/memory/guest_heap.h"
#include "table_blocks.h"

namespace racetest {

class RaceTest : public vk8test::GuestMemoryTest {
 protected:
  static constexpr uint32_t kSource = 0x40000000;   // blocks before registration
  static constexpr uint32_t kTexts = 0x40100000;    // key texts
  static constexpr uint32_t kWork = 0x40200000;     // records of the tests

  void SetUp() override;

  // Registers a table block; its records are copied into the registry.
  void Register(const vk8test::TableBlockBuilder& block);
  // The address of a zero-terminated text in the fixture's text area.
  uint32_t Text(const std::string& text);
  // A guest range of `size` bytes claimed for the test, zeroed.
  uint32_t Area(uint32_t offset, uint32_t size);

  static std::size_t LiveBlocks() { return rex::memory::GeneralHeap().LiveBlocks(); }

 private:
  uint32_t next_text_ = kTexts;
};

}  // namespace racetest
