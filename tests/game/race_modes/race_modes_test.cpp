/*
 * Prepares the guest memory that the race-mode tests run on. SetUp claims the fixed blocks, then
 * writes the tables, globals and constants. Area and ClaimCars zero what they claim, so a test
 * starts from cleared records and sets only the fields it needs.
 */
#include "race_modes_test.h"

#include <cstring>
#include <vector>

#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/race_modes/race_mode_c.h"
#include "game/race_modes/race_state.h"

namespace racemodestest {

void RaceModesTest::SetUp() {
  GuestMemoryTest::SetUp();
  vk8test::InstallRoutines(&game::RegisterRaceModesRoutines);
  Claim(game::kRaceModesDataBlock, game::kOwnDataBlockSize);
  Claim(game::kRaceModesImageData, game::kImageDataBlockSize);
  Claim(game::kRaceStateHudPointerAddress, 4);
  Claim(game::kCourseLineGlobals, game::kCourseLineGlobalsEnd - game::kCourseLineGlobals);
  game::WriteRaceModesClassTables();
  game::InitRaceModeStateTable();  // the phase table, filled before main in the program
  game::WriteRaceModesGlobals();
  game::WriteRaceModesImageData();
  // Written after the image data so that the test's own constants are the ones left in memory.
  WriteBE<float>(game::kRaceModeZero, kZero);
  WriteBE<float>(game::kLineCrossingReach, kReach);
  WriteBE<float>(game::kLineCrossingMinimumMove, kMinimumMove);
  *game::CourseLoopLength = kLoop;
  *game::CourseHalfLoopLength = kLoop / 2;
}

void RaceModesTest::ClaimCars(int count) {
  Claim(kCars, std::size_t(count) * game::kRaceCarSize);
  std::memset(base() + kCars, 0, std::size_t(count) * game::kRaceCarSize);
}

void RaceModesTest::WriteSplits(uint32_t record, std::initializer_list<int32_t> positions) {
  uint32_t at = record + 64 + game::kSettingsSplitDistances;
  // Positions are packed as 4-byte words: {40, 70} puts 70 four bytes after 40 and stores a count
  // of 2.
  for (int32_t p : positions) {
    WriteBE<int32_t>(at, p);
    at += 4;
  }
  WriteBE<int32_t>(record + 64 + game::kSettingsSplitCount, int32_t(positions.size()));
}

uint32_t RaceModesTest::Area(uint32_t offset, uint32_t size) {
  // Offset 0x1000 gives 0x40001000; offset plus size must not pass 0x100000, where the cars begin.
  const uint32_t at = kWork + offset;
  Claim(at, size);
  std::memset(base() + at, 0, size);
  return at;
}

void RaceModesTest::Fill(uint32_t address, uint32_t size, uint8_t byte) {
  const std::vector<uint8_t> bytes(size, byte);
  WriteBytes(address, bytes.data(), size);
}

}  // namespace racemodestest
