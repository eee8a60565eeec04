// The front end's record tables: blocks of the five kinds and a progress
// block from the input, loaded into a record-table set, its lists built,
// both evaluations and the progress routines run, the race set-up built,
// then the set released.
// Input: a byte (bit 0: group 4 allowed), 16 bytes of the secondary save
// record's unlock and visibility bytes, a count of progress words and that
// many (16-bit offset, 32-bit value) pairs, then blocks: a kind byte
// (1 + value % 5), a 16-bit size and that many bytes.
#include <cstring>

#include "fuzz_support.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/front_end/event_progress.h"
#include "game/front_end/front_end_data.h"
#include "game/front_end/race_setup_builder.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/unlock_evaluation.h"
#include "game/save_data/add_on_content_list.h"
#include "game/save_data/progress_block.h"
#include "guest_test.h"
#include "rex/memory/guest_heap.h"

namespace {

constexpr uint32_t kBlock = 0x40000000;
constexpr uint32_t kSet = 0x41000000;
constexpr uint32_t kSetup = 0x42000000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
  game::WriteDataTableClassTables();
  game::WriteFrontEndServicesImageData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::InputReader in(data, size);
  vk8fuzz::ZeroGuest(kProgressBlock, kProgressBlockSize);
  vk8fuzz::ZeroGuest(kAddOnContentList, sizeof(AddOnContentList));
  vk8fuzz::ZeroGuest(kSet, sizeof(RecordTableSet));
  const uint32_t allow_group4 = in.U8() & 1;
  AddOnContentList& save = *GuestRef<AddOnContentList>(kAddOnContentList);
  for (int i = 0; i < 8; ++i) save.packPresent[i] = in.U8();
  for (int i = 0; i < 8; ++i) save.descriptorPresent[i] = in.U8();
  const uint32_t words = in.U8();
  for (uint32_t w = 0; w < words; ++w) {
    const uint32_t offset = (in.U16() % (sizeof(ProgressBlock) / 4)) * 4;
    Store<uint32_t>(kProgressBlock + offset, in.U32());
  }
  ConstructDataRegistry(kDataRegistry);
  while (!in.empty()) {
    const uint8_t kind = uint8_t(1 + in.U8() % 5);
    const std::string_view bytes = in.Bytes(in.U16());
    if (bytes.size() < 16) break;
    vk8fuzz::GuardedRange block(kBlock, bytes);
    Store<uint8_t>(kBlock + 1, kind);
    RegisterDataBlock(kDataRegistry, kBlock, block.size());
  }

  const std::size_t live = rex::memory::GeneralHeap().LiveBlocks();
  LoadRecordTables(kSet, kDataRegistry);
  const RecordTableSet& s = TableSet(kSet);
  VK8_FUZZ_CHECK(s.itemCount >= 0 && s.stageCount >= 0 && s.eventCount >= 0 && s.rewardCount >= 0 && s.entryCount >= 0);
  BuildVisibleList(kSet, allow_group4);
  VK8_FUZZ_CHECK(s.visibleListCount >= 0 && s.visibleListCount <= s.entryCount);
  EvaluateUnlocks(kSet);
  for (int32_t category = 0; category <= 6; ++category) FilterItemList(kSet, category == 3 ? -1 : category, category, category & 1);
  BuildUnlockList(kSet);
  VK8_FUZZ_CHECK(s.unlockListCount >= 0 && s.unlockListCount <= s.itemCount);
  EvaluateEventProgress(kSet);
  VK8_FUZZ_CHECK(s.eventListCount >= 0 && s.eventListCount <= s.eventCount);
  VK8_FUZZ_CHECK(s.rewardListACount + s.rewardListBCount <= s.rewardCount && s.itemListCount <= s.rewardCount);
  for (int32_t e = -1; e < s.eventCount && e < 40; ++e) (void)CheckEventGrantsReward(kSet, e);
  for (int32_t k = -1; k <= s.eventListCount; ++k) {
    (void)GetEventListKey(kSet, k);
    (void)GetRewardListKeyA(kSet, k);
    (void)GetRewardListKeyB(kSet, k);
  }
  for (int32_t group = -1; group <= 5; ++group) {
    for (int32_t ordinal = 0; ordinal <= 4; ++ordinal) (void)GetVisibleEntryNumber(kSet, group, ordinal);
  }
  for (int32_t i = -1; i <= s.stageCount && i < 40; ++i) {
    (void)FindStageOfEvent(kSet, i);
    (void)FindItemOfReward(kSet, i);
    (void)GetStageFloat636(kSet, i);
  }
  RecordEventResult(kProgressBlock, int32_t(Load<uint32_t>(kProgressBlock + offsetof(ProgressBlock, eventCursor))));
  (void)FindEventIndex(1, 1);
  ReleaseRecordTables(kSet);
  vk8fuzz::ZeroGuest(kSetup, sizeof(RaceSetup));
  BuildRaceSetup(kSetup);
  const RaceSetup& setup = *GuestRef<RaceSetup>(kSetup);
  VK8_FUZZ_CHECK(setup.menu == 0 && setup.overlay == 0);
  VK8_FUZZ_CHECK(rex::memory::GeneralHeap().LiveBlocks() == live);
  return 0;
}
