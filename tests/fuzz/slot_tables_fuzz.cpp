// A slot scan's listings as the content layer returns them: for each of up
// to 60 probes the listing's outcome, its count and its find records (names
// from the device, 260 bytes without a terminator). The scan keeps its table
// within its 60 entries, each counted entry of a probe in probe order, the
// prepared entry and the other bodies' globals untouched, and the
// summaries a list builds from it inside their 100.
// Input: the kind (6, 9 or 12 by its value mod 3), then per probe a flag
// byte (bit 0: the listing failed), the count word (big-endian) and the
// kind's capacity of 276-byte find records.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "game/save_data/save_data.h"
#include "game/save_data/save_driver.h"
#include "game/save_data/save_slot_stand_ins.h"
#include "game/save_data/slot_tasks.h"
#include "game/save_data/storage_task.h"

namespace {

std::string Bytes(uint32_t address, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(rex::GuestToHost(address)), size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  static const bool ready = [] {
    vk8fuzz::Guest();
    WriteSaveDataTables();
    WriteSaveDataImageData();
    return true;
  }();
  (void)ready;
  vk8fuzz::InputReader input(data, size);
  constexpr uint32_t kinds[3] = {6, 9, 12};
  const uint32_t kind = kinds[input.U8() % 3];
  const int32_t capacity = kind == 12 ? kSlotMatchingCapacity : 1;

  const uint32_t task = StorageTaskObject();
  vk8fuzz::ZeroGuest(task, sizeof(StorageTask));
  ResetStorageState();
  ResetSlotTaskBodies();
  auto t = GuestRef<StorageTask>(task);
  t->kind = kind;
  t->thumbnailSize = 8;
  std::memset(&t->preparedSlot, 0x5A, sizeof(SaveSlotEntry));
  const std::string prepared = Bytes(task + offsetof(StorageTask, preparedSlot), sizeof(SaveSlotEntry));
  const uint32_t others = kSlotBodiesAddress + offsetof(SlotBodies, write);
  std::memset(rex::GuestToHost(others), 0xC3, sizeof(SlotBodies) - offsetof(SlotBodies, write));
  const std::string other_globals = Bytes(others, sizeof(SlotBodies) - offsetof(SlotBodies, write));

  const uint32_t scan = kind == 12 ? kSlotBodiesAddress + offsetof(SlotBodies, matching)
                                   : kSlotBodiesAddress + offsetof(SlotBodies, scan) +
                                         (kind == 9 ? sizeof(SlotScanGlobals<1>) : 0);
  auto s = GuestRef<SlotScanState>(scan);
  const uint32_t records = scan + sizeof(SlotScanState);
  std::vector<int> counted_probes;
  for (int32_t probe = 0; probe < kSaveSlotCount && !input.empty(); ++probe) {
    const uint8_t flags = input.U8();
    const int32_t count = int32_t(input.U32());
    const std::string_view listed = input.Bytes(std::size_t(capacity) * sizeof(FileInfoRecord));
    vk8fuzz::ZeroGuest(records, std::size_t(capacity) * sizeof(FileInfoRecord));
    std::memcpy(rex::GuestToHost(records), listed.data(), listed.size());
    s->probe = probe;
    Storage()->errorFlag = flags & 1;
    Storage()->resultCode = count;
    const int32_t before = s->stored;
    StoreSlotListing(task, kind);
    const int32_t after = s->stored;
    VK8_FUZZ_CHECK(after == before || after == before + 1);
    if (kind == 12 && (flags & 1) != 0) VK8_FUZZ_CHECK(after == before);
    if (kind != 12) VK8_FUZZ_CHECK(after == before + 1);
    if (after != before) counted_probes.push_back(probe);
  }
  VK8_FUZZ_CHECK(s->stored >= 0 && s->stored <= kSaveSlotCount);
  t->slotCount = s->stored;
  for (int32_t k = 0; k < t->slotCount; ++k) {
    const SaveSlotEntry& e = t->slots[k];
    VK8_FUZZ_CHECK(e.slotNumber == counted_probes[std::size_t(k)]);
    VK8_FUZZ_CHECK(e.present == 1 && e.damaged <= 1);
  }
  VK8_FUZZ_CHECK(Bytes(task + offsetof(StorageTask, preparedSlot), sizeof(SaveSlotEntry)) == prepared);
  VK8_FUZZ_CHECK(Bytes(others, other_globals.size()) == other_globals);

  // The lists and the search read the table the scan left.
  const uint32_t driver = kSaveDriverAddress;
  vk8fuzz::ZeroGuest(driver, sizeof(SaveDriver));
  BuildSlotSummaries(driver, kind == 6 ? 2 : 3);
  auto d = GuestRef<SaveDriver>(driver);
  VK8_FUZZ_CHECK(d->slotSummaryCount == t->slotCount);
  for (int32_t k = 0; k < d->slotSummaryCount; ++k) {
    VK8_FUZZ_CHECK(uint32_t(d->slotSummaries[k].slotNumber) == t->slots[k].slotNumber);
  }
  d->slotSummaryCount = 0;
  BuildSearchSummaries(driver);
  VK8_FUZZ_CHECK(d->slotSummaryCount == t->slotCount);
  FindFreeSaveSlot(task);
  return 0;
}
