/*
 * Builds the guest memory that race tests run on, and gives them helpers to fill it. SetUp
 * installs the routines, claims the data blocks, writes the class tables and constants into them,
 * and ends with an empty data registry. Register then feeds generated tables to that registry,
 * while Text and Area hand out guest addresses for key texts and records.
 */
#include "race_test.h"

#include <cstring>

#include "game/cameras/camera_data.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/player_view.h"
#include "game/race/entry_list.h"
#include "game/race_modes/race_mode_c.h"
#include "game/race_modes/race_modes_data.h"
#include "game/save_data/progress_block.h"

namespace racetest {

void RaceTest::SetUp() {
  GuestMemoryTest::SetUp();
  vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
  vk8test::InstallRoutines(&game::RegisterCarDynamicsRoutines);
  vk8test::InstallRoutines(&game::RegisterCarClassesRoutines);
  vk8test::InstallRoutines(&game::RegisterRaceRoutines);
  vk8test::InstallRoutines(&game::RegisterCameraRoutines);
  // A block is claimed before the writer that fills it runs; a new table needs its claim added
  // ahead of its write.
  Claim(game::kCarDynamicsDataBlock, game::kOwnDataBlockSize);
  Claim(game::kCarClassesDataBlock, game::kOwnDataBlockSize);
  Claim(game::kCarDynamicsImageData, game::kImageDataBlockSize);
  Claim(game::kRaceImageData, game::kImageDataBlockSize);
  Claim(game::kRaceDataBlock, game::kOwnDataBlockSize);
  Claim(game::kProgressBlock, game::kProgressBlockSize);
  game::WriteDataTableClassTables();
  game::WriteLanguageData();
  game::WriteCarDynamicsClassTables();
  game::WriteCarDynamicsConstants();
  game::WriteCarClassesClassTables();
  game::WriteRaceClassTables();
  // The race's camera sets are built: their class tables are needed.
  Claim(game::kViewTargetClassTable, game::kCameraClassTablesEnd - game::kViewTargetClassTable);
  game::WriteCameraClassTables();
  game::WriteRaceImageData();
  // The race modes' class tables, globals and constants.
  Claim(game::kRaceModesImageData, game::kImageDataBlockSize);
  Claim(game::kRaceModesDataBlock, game::kOwnDataBlockSize);
  Claim(game::kRaceStateHudPointerAddress, 4);
  game::WriteRaceModesClassTables();
  game::InitRaceModeStateTable();  // the phase table, filled before main in the program
  game::WriteRaceModesGlobals();
  game::WriteRaceModesImageData();
  Claim(game::kDataRegistry, sizeof(game::DataRegistry));
  game::ConstructDataRegistry(game::kDataRegistry);
}

void RaceTest::Register(const vk8test::TableBlockBuilder& builder) {
  const std::vector<uint8_t> block = builder.Build();
  // Each call overwrites the same source bytes, which works because the registry keeps its own
  // copy of the records.
  WriteBytes(kSource, block.data(), block.size());
  ASSERT_EQ(game::RegisterDataBlock(game::kDataRegistry, kSource, uint32_t(block.size())), 1u);
}

uint32_t RaceTest::Text(const std::string& text) {
  const uint32_t at = next_text_;
  WriteString(at, text);
  // The extra byte is the terminator: after "AB" the next text starts three bytes on. Equal texts
  // get separate addresses.
  next_text_ += uint32_t(text.size()) + 1;
  return at;
}

// The caller picks the offset, so areas used together in a test must be spaced by hand; a second
// area over the first would zero its records.
uint32_t RaceTest::Area(uint32_t offset, uint32_t size) {
  const uint32_t at = kWork + offset;
  Claim(at, size);
  std::memset(base() + at, 0, size);
  return at;
}

}  // namespace racetest
