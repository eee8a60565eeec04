#include "race_modes_test.h"

#include <cstring>
#include <vector>

#include "game/course/course_data.h"
#include "game/course/path_object.h"

namespace racemodestest {

void RaceModesTest::SetUp() {
  GuestMemoryTest::SetUp();
  vk8test::InstallRoutines(&game::RegisterRaceModesRoutines);
  Claim(game::kRaceModesDataBlock, game::kOwnDataBlockSize);
  Claim(game::kRaceModesImageData, game::kImageDataBlockSize);
  Claim(game::kRaceStateHudPointerAddress, 4);
  Claim(game::kCourseLineGlobals, game::kCourseLineGlobalsEnd - game::kCourseLineGlobals);
  game::WriteRaceModesClassTables();
  game::WriteRaceModesGlobals();
  game::WriteRaceModesImageData();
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

uint32_t RaceModesTest::Area(uint32_t offset, uint32_t size) {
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
