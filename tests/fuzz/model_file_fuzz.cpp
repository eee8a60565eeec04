// Model files as the game files hold them, in a heap block of the input's
// size: attached (relocated) when they fit, left as they are when not. An
// attached file holds only links into itself, attaching it again changes
// nothing, and the node-table accessors and the dimension reader stay
// inside it. Input: the file.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/heap.h"
#include "fuzz_support.h"
#include "game/car_dynamics/car_data.h"
#include "game/render_queue/model_files.h"
#include "rex/memory/guest_heap.h"

namespace {

using namespace game;

constexpr uint32_t kRecord = 0x40000000, kDims = 0x40000100;
uint32_t g_start = 0, g_end = 0;

void Inside(uint64_t address, uint64_t size) {
  if (address < g_start || address + size > g_end) std::abort();
}

void CheckAttached(uint32_t file) {
  const auto h = GuestRef<ModelFileHeader>(file);
  if ((h->flags & 1) == 0) std::abort();
  for (uint32_t i = 0; i < kModelSlotCount; ++i) {
    if (h->slots[i] == 0) continue;
    const auto entry = GuestRef<ModelSlotEntry>(h->slots[i]);
    Inside(h->slots[i], 8 + 8 * (uint64_t(entry->firstGroupCount) + entry->secondGroupCount));
    if (entry->drawData != 0) Inside(entry->drawData, 4);
  }
  for (uint32_t n = 0; n < GetNodeTable1Count(kRecord); ++n) Inside(GetNodeTable1Record(kRecord, n), 32);
  for (uint32_t n = 0; n < GetNodeTable2Count(kRecord); ++n) Inside(GetNodeTable2Record(kRecord, n), 36);
  for (uint32_t n = 0; n < GetNodeTable3Count(kRecord); ++n) {
    Inside(GetNodeTable3Entry(kRecord, n), 8);
    Inside(GetNodeTable3Record(kRecord, n), 40);
  }
  if (GetNodeTable1Record(kRecord, GetNodeTable1Count(kRecord)) != 0) std::abort();
  CountNodeTable1Slots(kRecord);
  CountNodeTable2Slots(kRecord);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  rex::memory::GeneralHeap().ResetForTesting();
  if (size < 4 || size > 0x100000) return 0;
  WriteCarDynamicsConstants();
  const uint32_t file = console::malloc(uint32_t(size));
  if (file == 0) std::abort();
  const uint32_t held = console::HeapBytesFrom(file);
  std::memcpy(GuestToHost(file), data, size);
  std::memset(GuestToHost(file + uint32_t(size)), 0, held - size);
  g_start = file;
  g_end = file + held;

  ReadModelDimensions(kDims, file);  // before relocation
  ClearModelRecord(kRecord);
  if (AttachModelFile(kRecord, file, 0) == 0) {
    if (std::memcmp(GuestToHost(file), data, size) != 0) std::abort();
    console::free(file);
    return 0;
  }
  CheckAttached(file);
  const std::vector<uint8_t> attached(GuestToHost(file), GuestToHost(file) + held);
  if (AttachModelFile(kRecord, file, 0) == 0 || std::memcmp(GuestToHost(file), attached.data(), held) != 0) {
    std::abort();
  }
  ReadModelDimensions(kDims, file);  // after it
  ReleaseModelRecord(kRecord);
  console::free(file);
  return 0;
}
