// Model node files as the game files hold them, in a heap block of the
// input's size: prepared (byte order, relocation) when they fit, left as
// they are when not. A prepared file must hold only links into itself,
// preparing it again changes nothing, and its LOD groups copy, pick and
// free. Input: the file.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/heap.h"
#include "fuzz_support.h"
#include "game/render_handlers/model_nodes.h"
#include "rex/memory/guest_heap.h"

namespace {

using namespace game;

uint32_t g_start = 0, g_end = 0;

void Inside(uint64_t address, uint64_t size) {
  if (address < g_start || address + size > g_end) std::abort();
}

void CheckPrepared(uint32_t file) {
  if (CheckModelNodeMagic(file) != 0) std::abort();
  const auto h = GuestRef<ModelNodeHeader>(file);
  const uint32_t groups = h->lodGroups, records = h->lodRecords;
  Inside(groups, 8);
  Inside(records, 8);
  Inside(h->geometry, 24);
  const uint32_t r = Load<uint32_t>(records + 4);
  Inside(records, 8 + 4 * uint64_t(r));
  for (uint32_t i = 0; i < r; ++i) {
    const uint32_t record = Load<uint32_t>(records + 8 + 4 * i);
    Inside(record, 4 * (uint64_t(Load<uint32_t>(record)) + 3));
  }
  const uint32_t g = Load<uint32_t>(groups + 4);
  Inside(groups, 8 + 8 * uint64_t(g));
  for (uint32_t i = 0; i < g; ++i) {
    const auto entry = GuestRef<LodGroupEntry>(groups + 8 + 8 * i);
    Inside(entry->firstRecord, 4 * uint64_t(uint32_t(entry->recordCount)));
    if (entry->recordCount != 0 && entry->firstRecord < records + 8) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  rex::memory::GeneralHeap().ResetForTesting();
  if (size < 4 || size > 0x100000) return 0;
  const uint32_t file = console::malloc(uint32_t(size));
  if (file == 0) std::abort();
  const uint32_t held = console::HeapBytesFrom(file);
  std::memcpy(GuestToHost(file), data, size);
  std::memset(GuestToHost(file + uint32_t(size)), 0, held - size);
  g_start = file;
  g_end = file + held;

  if (!PrepareModelFile(file)) {
    if (std::memcmp(GuestToHost(file), data, size) != 0) std::abort();
    console::free(file);
    return 0;
  }
  CheckPrepared(file);
  const std::vector<uint8_t> prepared(GuestToHost(file), GuestToHost(file) + held);
  if (!PrepareModelFile(file) || std::memcmp(GuestToHost(file), prepared.data(), held) != 0) std::abort();

  // The node's copy of the groups, every record picked, then freed.
  const uint32_t table = console::OperatorNew(sizeof(LodGroupTable));
  if (table == 0) std::abort();
  CopyBatchTable(table, GuestRef<ModelNodeHeader>(file)->lodGroups);
  const auto t = GuestRef<LodGroupTable>(table);
  if (t->recordCounts != 0 && t->records != 0) {
    for (uint32_t i = 0; i < t->groupCount; ++i) {
      const uint32_t list = Load<uint32_t>(t->records + 4 * i);
      const uint32_t m = Load<uint32_t>(t->recordCounts + 4 * i);
      for (uint32_t k = 0; list != 0 && k < m; ++k) {
        if (const uint32_t record = Load<uint32_t>(list + 4 * k); record != 0) {
          PickLodPartA(0, record, 1.0f);
          PickLodPartB(0, record, 1.0f);
        }
      }
    }
  }
  FreeBatchTable(table);
  console::OperatorDelete(table);
  console::free(file);
  return 0;
}
