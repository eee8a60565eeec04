// The display-object table (DisplayObjectTable): the 36-byte pool object
// every display object of a movie host gets as its context. It holds the
// object's instance slots as a double buffer of n words (current and
// previous, exchanged when a rebuild starts) and a list of up to n queued
// action blocks, and passes four host operations through to the movie
// host. Its arrays are movie memory blocks of the host.
//
// Movie files give n and the slot indexes: an index at or past n reads 0
// and writes nothing; a full list refuses the word (logged once).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kDisplayObjectTableSize = 36;

struct DisplayObjectTable {
  be<uint32_t> classTable;
  be<uint32_t> host;
  be<uint32_t> n;
  be<uint32_t> first;
  be<uint32_t> second;
  be<uint32_t> current;
  be<uint32_t> previous;
  be<uint32_t> list;
  be<uint32_t> listCount;
};
static_assert(sizeof(DisplayObjectTable) == kDisplayObjectTableSize);
static_assert(offsetof(DisplayObjectTable, first) == 12 && offsetof(DisplayObjectTable, current) == 20);
static_assert(offsetof(DisplayObjectTable, list) == 28 && offsetof(DisplayObjectTable, listCount) == 32);

inline constexpr uint32_t kConstructDisplayObjectTableAddress = 0x8215F508;
inline constexpr uint32_t kDeleteDisplayObjectTableAddress = 0x8215FAB0;
inline constexpr uint32_t kSwapTableArraysAddress = 0x8215F670;
inline constexpr uint32_t kGetCurrentTableWordAddress = 0x8215F698;
inline constexpr uint32_t kGetPreviousTableWordAddress = 0x8215F6A8;
inline constexpr uint32_t kGetListedTableWordAddress = 0x8215F750;
inline constexpr uint32_t kClearTableListAddress = 0x8215F760;
inline constexpr uint32_t kTableForwardSlot4Address = 0x8215F6C8;
inline constexpr uint32_t kTableForwardSlot5Address = 0x8215F6E0;
inline constexpr uint32_t kTableForwardSlot6Address = 0x8215F6F8;
inline constexpr uint32_t kTableForwardSlot11Address = 0x8215F710;
inline constexpr uint32_t kDeleteTableBaseAddress = 0x8215F1D0;
inline constexpr uint32_t kDeleteRecordBaseAddress = 0x8215F218;

// The table's class-table slots as the movie player calls them.
enum DisplayObjectTableSlot : uint32_t {
  kTableDeleteSlot = 0,
  kTableRebuildSlot = 1,
  kTableCurrentSlot = 2,
  kTablePreviousSlot = 3,
  kTableRegisterSlot = 4,
  kTableCreateSlot = 5,
  kTableReleaseSlot = 6,
  kTableButtonSlot = 7,
  kTableExecutorSlot = 8,
  kTableRemoveInstanceSlot = 9,
  kTableListCountSlot = 10,
  kTableListedSlot = 11,
  kTableClearListSlot = 12,
  kTableQueueSlot = 13,
  kTableSlotCount = 14,
};

// The three arrays from the host (4n bytes each, n x 4 in 64 bits), both
// buffers zeroed. When the host cannot give an array the ones taken go
// back and the length error is raised.
uint32_t ConstructDisplayObjectTable(uint32_t table, uint32_t host, uint32_t n);
uint32_t DeleteDisplayObjectTable(uint32_t table, uint32_t flags);
// Current and previous trade places; the new current array is zeroed.
void SwapTableArrays(uint32_t table);
uint32_t GetCurrentTableWord(uint32_t table, uint32_t index);
uint32_t GetPreviousTableWord(uint32_t table, uint32_t index);
uint32_t GetListedTableWord(uint32_t table, uint32_t index);
void ClearTableList(uint32_t table);
// Ours (slot 9): the instance at a slot forgotten in both arrays.
void RemoveTableInstance(uint32_t table, uint32_t index);
// The host's slots 4, 5, 6 and 11 with the table's host in r3 and every
// other register as given.
void TableForwardSlot4(rex::PPCContext& ctx, uint8_t* base);
void TableForwardSlot5(rex::PPCContext& ctx, uint8_t* base);
void TableForwardSlot6(rex::PPCContext& ctx, uint8_t* base);
void TableForwardSlot11(rex::PPCContext& ctx, uint8_t* base);
uint32_t DeleteTableBase(uint32_t object, uint32_t flags);
uint32_t DeleteRecordBase(uint32_t object, uint32_t flags);

void WriteDisplayObjectTableClassTable();
void RegisterDisplayObjectTableRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
