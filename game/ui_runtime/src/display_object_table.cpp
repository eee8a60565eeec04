/*
 * Keeps a display object's words in two arrays of n cells, current and previous, beside a list of
 * up to n words. A swap exchanges the two arrays and empties the new current one, so a cell can be
 * compared with its value before the swap. The three blocks come from the host given at
 * construction and go back to it on deletion, so the host must outlive the table. Guest code
 * enters through a class table in guest memory, whose addresses must also be registered.
 */
#include "game/ui_runtime/display_object_table.h"

#include <cstring>

#include "console/crt.h"
#include "console/heap.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/ui_runtime/element_lists.h"
#include "game/ui_runtime/movie_host.h"
#include "game/ui_runtime/record_vectors.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "rex/ppc/function_table.h"

namespace game {

namespace {

GuestRef<DisplayObjectTable> TableAt(uint32_t table) { return GuestRef<DisplayObjectTable>(table); }

uint32_t HostAlloc(uint32_t host, uint64_t bytes) {
  // The count is 64 bits wide so that n * 4 cannot wrap: n = 0x40000000 gives 0x100000000, which
  // throws here instead of turning into a request for 0 bytes.
  if (bytes > 0xFFFFFFFFull) console::ThrowLengthError(kPoolExhaustedText);
  return CallGuest<uint32_t>(VirtualRoutine(host, kMovieHostAllocSlot), host, uint32_t(bytes));
}
void HostFree(uint32_t host, uint32_t block) { CallGuest(VirtualRoutine(host, kMovieHostFreeSlot), host, block); }

void Zero(uint32_t array, uint32_t n) {
  if (n != 0) std::memset(GuestToHost(array), 0, std::size_t(n) * 4);
}

// An index of n or more reads as 0, the same answer as an empty cell.
uint32_t WordAt(uint32_t table, uint32_t array, uint32_t index) {
  if (index >= TableAt(table)->n) return 0;
  return Load<uint32_t>(array + 4 * index);
}

// Replaces the table in r3, the first argument, with its host and leaves the other registers
// alone, so the host's routine sees the caller's remaining arguments and its result goes straight
// back.
template <uint32_t Slot> void Forward(rex::PPCContext& ctx, uint8_t* base) {
  const uint32_t host = Load<uint32_t>(ctx.r3.u32 + offsetof(DisplayObjectTable, host));
  ctx.r3.u64 = host;
  rex::CallIndirect(ctx, base, VirtualRoutine(host, Slot));
}

}  // namespace

uint32_t ConstructDisplayObjectTable(uint32_t table, uint32_t host, uint32_t n) {
  auto t = TableAt(table);
  t->host = host;
  t->classTable = kDisplayObjectTableClass;
  t->n = n;
  // Zeroed before the first allocation so that the handler below can tell which blocks exist.
  t->first = 0;
  t->second = 0;
  t->list = 0;
  const uint64_t bytes = uint64_t{n} * 4;
  try {
    t->first = HostAlloc(host, bytes);
    t->second = HostAlloc(host, bytes);
    t->current = uint32_t(t->first);
    t->previous = uint32_t(t->second);
    Zero(t->first, n);
    Zero(t->second, n);
    // The last step that can throw, so the handler has no list to free. Its words stay unset;
    // listCount = 0 keeps them from being read.
    t->list = HostAlloc(host, bytes);
  } catch (const console::LogicError&) {
    for (uint32_t block : {uint32_t(t->second), uint32_t(t->first)}) {
      if (block != 0) HostFree(host, block);
    }
    throw;
  }
  t->listCount = 0;
  return table;
}

uint32_t DeleteDisplayObjectTable(uint32_t table, uint32_t flags) {
  DestroyAllocatorBlocks(table);
  if ((flags & 1) != 0) PoolFree(table);
  return table;
}

// Leaves first and second alone, since deletion needs the allocated addresses. With arrays A and
// B, one swap makes B current and A previous, the next makes A current again; the new current
// array loses its old words each time.
void SwapTableArrays(uint32_t table) {
  auto t = TableAt(table);
  const uint32_t current = t->current;
  t->current = uint32_t(t->previous);
  t->previous = current;
  Zero(t->current, t->n);
}

uint32_t GetCurrentTableWord(uint32_t table, uint32_t index) { return WordAt(table, TableAt(table)->current, index); }
uint32_t GetPreviousTableWord(uint32_t table, uint32_t index) { return WordAt(table, TableAt(table)->previous, index); }
uint32_t GetListedTableWord(uint32_t table, uint32_t index) {
  if (index >= TableAt(table)->listCount) return 0;
  return WordAt(table, TableAt(table)->list, index);
}
void ClearTableList(uint32_t table) { TableAt(table)->listCount = 0; }

void RemoveTableInstance(uint32_t table, uint32_t index) {
  auto t = TableAt(table);
  if (index >= t->n) return;
  // Both arrays are cleared, or GetPreviousTableWord would go on returning the removed word.
  Store<uint32_t>(t->current + 4 * index, 0);
  Store<uint32_t>(t->previous + 4 * index, 0);
}

// The numbers in these four names are positions in the host's class table. In the table's own
// class table the forwarders sit one after another at 5 to 8.
void TableForwardSlot4(rex::PPCContext& ctx, uint8_t* base) { Forward<kMovieHostCreateSlot>(ctx, base); }
void TableForwardSlot5(rex::PPCContext& ctx, uint8_t* base) { Forward<kMovieHostDestroySlot>(ctx, base); }
void TableForwardSlot6(rex::PPCContext& ctx, uint8_t* base) { Forward<kMovieHostButtonSlot>(ctx, base); }
void TableForwardSlot11(rex::PPCContext& ctx, uint8_t* base) { Forward<kMovieHostExecutorSlot>(ctx, base); }

// DestroyAllocatorBlocks leaves this class in the table, so a later call through slot 0 lands here
// and does not free the blocks again.
uint32_t DeleteTableBase(uint32_t object, uint32_t flags) {
  Store<uint32_t>(object, kDisplayObjectTableBaseClass);
  if ((flags & 1) != 0) console::OperatorDelete(object);
  return object;
}

uint32_t DeleteRecordBase(uint32_t object, uint32_t flags) {
  Store<uint32_t>(object, kDisplayRecordBaseClass);
  if ((flags & 1) != 0) console::OperatorDelete(object);
  return object;
}

void WriteDisplayObjectTableClassTable() {
  // Callers go by position, such as slot 0 for deletion, so the order is fixed.
  // RegisterElementListRoutines supplies the routines for entries 4, 10 and 13.
  const uint32_t slots[kTableSlotCount] = {
      kDeleteDisplayObjectTableAddress, kSwapTableArraysAddress,   kGetCurrentTableWordAddress,
      kGetPreviousTableWordAddress,     kSetWordInArray20Address,  kTableForwardSlot4Address,
      kTableForwardSlot5Address,        kTableForwardSlot6Address, kTableForwardSlot11Address,
      rex::HostRoutineAddress<&RemoveTableInstance>(), kGetFieldAt32Address, kGetListedTableWordAddress,
      kClearTableListAddress,           kAppendWordToArray28Address,
  };
  for (uint32_t i = 0; i < kTableSlotCount; ++i) Store<uint32_t>(kDisplayObjectTableClass + 4 * i, slots[i]);
  Store<uint32_t>(kDisplayObjectTableBaseClass, kDeleteTableBaseAddress);
  Store<uint32_t>(kDisplayRecordBaseClass, kDeleteRecordBaseAddress);
}

void RegisterDisplayObjectTableRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kConstructDisplayObjectTableAddress, &rex::GuestAdapter<&ConstructDisplayObjectTable>);
  builder.Add(kDeleteDisplayObjectTableAddress, &rex::GuestAdapter<&DeleteDisplayObjectTable>);
  builder.Add(kSwapTableArraysAddress, &rex::GuestAdapter<&SwapTableArrays>);
  builder.Add(kGetCurrentTableWordAddress, &rex::GuestAdapter<&GetCurrentTableWord>);
  builder.Add(kGetPreviousTableWordAddress, &rex::GuestAdapter<&GetPreviousTableWord>);
  builder.Add(kGetListedTableWordAddress, &rex::GuestAdapter<&GetListedTableWord>);
  builder.Add(kClearTableListAddress, &rex::GuestAdapter<&ClearTableList>);
  builder.Add(rex::HostRoutineAddress<&RemoveTableInstance>(), &rex::GuestAdapter<&RemoveTableInstance>);
  builder.Add(kTableForwardSlot4Address, &TableForwardSlot4);
  builder.Add(kTableForwardSlot5Address, &TableForwardSlot5);
  builder.Add(kTableForwardSlot6Address, &TableForwardSlot6);
  builder.Add(kTableForwardSlot11Address, &TableForwardSlot11);
  builder.Add(kDeleteTableBaseAddress, &rex::GuestAdapter<&DeleteTableBase>);
  builder.Add(kDeleteRecordBaseAddress, &rex::GuestAdapter<&DeleteRecordBase>);
}

}  // namespace game
