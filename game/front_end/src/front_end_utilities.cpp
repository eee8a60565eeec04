/*
 * Small helpers of the front end: clearing a record-table set, mapping event numbers to text
 * numbers, and the class table and destructor of the progress block. The table's one slot is
 * filled by WriteFrontEndUtilityClassTables and its routine made callable by
 * RegisterFrontEndUtilityRoutines.
 */
#include "game/front_end/front_end_utilities.h"

#include <cstring>

#include "console/heap.h"
#include "game/support/class_table.h"
#include "game/support/guest.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr int32_t kEventMajorTextIds[] = {5001036, 5001037, 5001040, 5001038, 5001041, 5001039, 5001042, 5001043};
constexpr int32_t kEventKindTextIds[] = {5005012, 5005015, 5005013, 5005014, 5005016};

constexpr ClassSlot kProgressBlockSlots[] = {MakeClassSlot<&DestroyProgressBlock>()};

// Numbers count from 1: event kind 2 gives 5005015, while 0 and 6 give -1. The bound follows the
// array's length.
template <std::size_t N> int32_t TextIdOf(const int32_t (&ids)[N], int32_t n) {
  return n >= 1 && n <= int32_t(N) ? ids[n - 1] : -1;
}

}  // namespace

void ClearRecordTableSet(uint32_t set) { std::memset(GuestToHost(set), 0, kRecordTableSetSize); }

int32_t EventMajorTextId(int32_t n) { return TextIdOf(kEventMajorTextIds, n); }
int32_t EventKindTextId(int32_t n) { return TextIdOf(kEventKindTextIds, n); }

uint32_t ProgressBlockClassTable() {
  // Four bytes hold exactly one slot; another entry in kProgressBlockSlots needs more room here.
  static const uint32_t table = rex::memory::AllocateGuestData(4);
  return table;
}

uint32_t DestroyProgressBlock(uint32_t block, uint32_t flags) {
  Store<uint32_t>(block, ProgressBlockClassTable());
  // Bit 0 of the flags asks for the memory to be freed too. The address is returned either way and
  // must not be used after a free.
  if ((flags & 1) != 0) console::OperatorDelete(block);
  return block;
}

void WriteFrontEndUtilityClassTables() { WriteClassTable(ProgressBlockClassTable(), kProgressBlockSlots); }
void RegisterFrontEndUtilityRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kProgressBlockSlots);
}

}  // namespace game
