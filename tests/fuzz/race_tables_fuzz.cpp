// The race code's readers of the event, car and course tables: one block,
// registered as each of the three tables, then the race entry list built
// from it, the race set-up refreshed from it, the record times reset and the
// course record's pairs read.
// Input: the start seed, the 16 settings words, four set-up words (race
// kind, event key, course key, car key), then the block.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "game/car_dynamics/car_data.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/race/entry_list.h"
#include "game/race/race_data.h"
#include "game/race/race_records.h"
#include "game/save_data/progress_block.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kBlock = 0x40000000;
constexpr uint32_t kWork = 0x41000000;
constexpr uint32_t kSeed = kWork;
constexpr uint32_t kSettings = kWork + 0x100;
constexpr uint32_t kKeyText = kWork + 0x200;
constexpr uint32_t kSetup = kWork + 0x1000;
constexpr uint32_t kTimes = kWork + 0x10000;
constexpr uint32_t kTypes[] = {game::kCarTableType, game::kCourseTableType, game::kEventTableType};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
  game::WriteDataTableClassTables();
  game::WriteCarDynamicsConstants();
  game::WriteRaceImageData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::InputReader in(data, size);
  vk8fuzz::ZeroGuest(kWork, 0x20000);
  vk8fuzz::ZeroGuest(kProgressBlock, kProgressBlockSize);
  Store<uint32_t>(kSeed, in.U32());
  for (uint32_t w = 0; w < 16; ++w) Store<uint32_t>(kSettings + 4 * w, in.U32());
  // The fixed-car keys are texts of the game flow: one text or none.
  std::memcpy(GuestToHost(kKeyText), "car", 4);
  RaceEntrySettings& settings = *GuestRef<RaceEntrySettings>(kSettings);
  for (auto& key : settings.fixedKeys) key = (key & 1) != 0 ? kKeyText : 0;
  RaceSetup& setup = *GuestRef<RaceSetup>(kSetup);
  setup.event.raceKind = in.U32() % 5;
  setup.secondPlayer = setup.event.raceKind & 1;
  setup.event.eventKey = int32_t(in.U32());
  setup.course.courseKey = int32_t(in.U32());
  setup.players[0].words[kEntryCarKey / 4] = in.U32();
  setup.players[1].words[kEntryCarKey / 4] = setup.players[0].words[kEntryCarKey / 4];

  const std::string_view block_bytes = in.Rest();
  vk8fuzz::GuardedRange block(kBlock, block_bytes);
  ConstructDataRegistry(kDataRegistry);
  for (uint32_t type : kTypes) {
    if (block.size() < 16) break;
    Store<uint8_t>(kBlock + 1, uint8_t(type));
    RegisterDataBlock(kDataRegistry, kBlock, block.size());
  }

  ClearRaceEntryList(kRaceEntryList);
  BuildRaceEntries(kRaceEntryList, kSeed, kSettings, 0, int32_t(Load<uint32_t>(kSeed) & 1), 20, 20);
  const RaceEntryList& list = *GuestRef<RaceEntryList>(kRaceEntryList);
  VK8_FUZZ_CHECK(list.entryCount >= 0 && list.entryCount <= kRaceEntries);
  for (int i = 0; i < kRaceEntries; ++i) {
    VK8_FUZZ_CHECK(list.slots[i] == i || list.slots[i] == -1);
    if (list.slots[i] == -1) VK8_FUZZ_CHECK(list.entries[i].words[0] == 0 || i < list.entryCount);
    if (i >= list.entryCount) VK8_FUZZ_CHECK(list.entries[i].words[0] == 0);
    if (i < list.entryCount && (settings.listMode == 0 || settings.listMode == 1)) {
      for (const auto& record : list.styles[i].records) VK8_FUZZ_CHECK(record[0] < kStyleCount);
    }
  }

  SetupRaceEntriesFromRecords(kSetup);
  ResetRecordTimes(kTimes);
  const uint32_t course = kSetup + uint32_t(offsetof(RaceSetup, course));
  for (int32_t table = -1; table <= 4; ++table) {
    for (int32_t index : {-1, 0, 1, 3, 20, 21, 1000}) {
      (void)GetCourseValueA(course, index, table);
      (void)GetCourseValueB(course, index, table);
      (void)GetCourseAltValueA(course, index);
      (void)GetCourseAltValueB(course, index);
    }
  }
  return 0;
}
