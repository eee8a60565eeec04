// The data registry: the game's permanent record tables. Each registered
// block is copied into the registry's copy area (rounded up to whole KiB), a
// view of its own is attached to the copy and filed under the block's table
// type; blocks of one type with different keys form a chain, highest key
// first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/data_tables/record_block.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kRegistryCopyAreaSize = 163840;
inline constexpr uint32_t kRegistryCopyUnit = 1024;
// Views 0 to 11 lie before the type slots, views 12 to 31 after them (the
// type slots' place is fixed by the game's table readers, and a game folder
// holds more blocks than twelve views).
inline constexpr uint32_t kRegistryFirstViews = 12;
inline constexpr uint32_t kRegistryViewCount = 32;
inline constexpr uint32_t kRegistryTypeCount = 16;

struct DataRegistry {
  be<uint32_t> classTable;
  uint8_t copyArea[kRegistryCopyAreaSize];
  be<uint32_t> usedBytes;
  uint8_t pad[28];  // the views and type slots lie where the game's table readers take them
  RecordBlock views[kRegistryFirstViews];
  be<uint32_t> typeSlots[kRegistryTypeCount];  // head view of each table type, 0 none
  RecordBlock moreViews[kRegistryViewCount - kRegistryFirstViews];
  be<uint32_t> viewsInUse;
};
static_assert(offsetof(DataRegistry, copyArea) == 4);
static_assert(offsetof(DataRegistry, usedBytes) == 0x28004);
static_assert(offsetof(DataRegistry, views) == 0x28024);
static_assert(offsetof(DataRegistry, typeSlots) == 0x282F4);
static_assert(offsetof(DataRegistry, moreViews) == 0x28334);
static_assert(offsetof(DataRegistry, viewsInUse) == 0x287E4);
static_assert(sizeof(DataRegistry) == 0x287E8);

// Address of view `index` (0 to 31) of a registry.
inline constexpr uint32_t RegistryViewAddress(uint32_t registry, uint32_t index) {
  return index < kRegistryFirstViews
             ? registry + uint32_t(offsetof(DataRegistry, views) + index * sizeof(RecordBlock))
             : registry + uint32_t(offsetof(DataRegistry, moreViews) + (index - kRegistryFirstViews) * sizeof(RecordBlock));
}

// Table types that other subsystems take from the registry. The race code
// reads the event, car and course tables from the words +0x282F8, +0x282FC
// and +0x28300: types 1, 2 and 3, the front end's event, item and stage
// tables (one table each: the front end's item records are the cars, its
// stages the courses). The front end's reward table is type 4, its entry
// table (the race music's tracks) type 5; the view set-up reads the
// draw-slot records from +164620 (type 6), the view's node texts from
// 0x824BC890 (type 7), the race commentary from 0x824BC898 (type 9); the
// achievement definitions are type 8, the game flow's screen table type 10,
// the game sound object's mixes type 11.
inline constexpr uint32_t kEventTableType = 1;
inline constexpr uint32_t kCarTableType = 2;
inline constexpr uint32_t kCourseTableType = 3;
inline constexpr uint32_t kRewardTableType = 4;
inline constexpr uint32_t kEntryTableType = 5;
inline constexpr uint32_t kAchievementTableType = 8;

// Address of the head view of a table type's chain in a registry.
inline constexpr uint32_t RegistryTypeSlot(uint32_t registry, uint32_t type) {
  return registry + uint32_t(offsetof(DataRegistry, typeSlots)) + 4 * type;
}

static_assert(RegistryTypeSlot(0, kEventTableType) == 0x282F8);
static_assert(RegistryTypeSlot(0, kCarTableType) == 0x282FC);
static_assert(RegistryTypeSlot(0, kCourseTableType) == 0x28300);
static_assert(RegistryTypeSlot(0, kCarTableType) == 164604);

// Class tables, every view reset, then ClearDataRegistry. Returns the
// registry.
uint32_t ConstructDataRegistry(uint32_t registry);
// Copy area zero, used bytes 0, type slots 0, no view in use.
void ClearDataRegistry(uint32_t registry);
// Puts the class tables back (the views' from the last to the first) and,
// with flags bit 0, frees the object. Returns the registry.
uint32_t DestroyDataRegistry(uint32_t registry, uint32_t flags);
// The static initialiser of the one DataRegistry (position 106 before main):
// ConstructDataRegistry, then atexit of DataRegistryExitRoutine, which puts
// the class tables back (DestroyDataRegistry without freeing).
void DataRegistryInitialiser();
void DataRegistryExitRoutine();
// Copies and files a block of `size` bytes: the attach result (1), or 0 for
// a zero address, a block whose key its chain already holds (its copy keeps
// its space), and, logged, a block that CheckTableBlock refuses, a table type
// of 16 or above, a block that does not fit the rest of the copy area, or no
// view left.
uint32_t RegisterDataBlock(uint32_t registry, uint32_t source, uint32_t size);

}  // namespace game
