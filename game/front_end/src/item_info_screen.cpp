/*
 * Runs a screen whose movie asks its listener for values of one item. Construction ties the movie
 * parts to the listener's class, loading fills them and clears the screen's own fields, and
 * unloading releases them. During play the movie's queries arrive at ItemInfoGetValue, which goes
 * from the listener to its owning screen and looks the item up by the screen's key. The class
 * table must be written and its routines registered before a query can reach them.
 */
#include "game/front_end/item_info_screen.h"

#include <array>

#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/front_end/front_end_data.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/screen_text.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/ui_runtime/movie_handles.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// Shared by all lookups, so a missing item is warned about once and not at each query, even if a
// later key is missing as well.
OnceFlag g_missing_item;

GuestRef<ItemInfoScreen> ItemInfoAt(uint32_t screen) { return GuestRef<ItemInfoScreen>(screen); }

// Construction, loading and unloading all take the parts from here, so they work on the same
// handle, listener and texture fields.
ScreenMovieParts ItemInfoParts(uint32_t screen) {
  return {screen + uint32_t(offsetof(ItemInfoScreen, handle)), screen + uint32_t(offsetof(ItemInfoScreen, listener)),
          screen + uint32_t(offsetof(ItemInfoScreen, textures))};
}

// Starts from the base listener's slots and replaces two, so the other slots keep the base
// behaviour. The same array feeds the table and the registration, which keeps both in step.
constexpr std::array<ClassSlot, kListenerSlotCount> kItemInfoListenerSlots = [] {
  auto slots = ScreenListenerBaseSlots();
  slots[kListenerValueSlot] = MakeClassSlot<&ItemInfoGetValue>();
  slots[kListenerDrawTextSlot] = MakeClassSlot<&ItemInfoPrepareText>();
  return slots;
}();

}  // namespace

uint32_t ItemInfoScreenListenerClass() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kListenerSlotCount);
  return table;
}

void ConstructItemInfoScreen(uint32_t screen) {
  ConstructScreenWithMovie(screen, ItemInfoParts(screen), ItemInfoScreenListenerClass());
}

void LoadItemInfoScreen(uint32_t screen, uint32_t movieResource, uint32_t textureList) {
  LoadScreenMovieParts(screen, kItemInfoScreenClass, ItemInfoParts(screen), movieResource, textureList);
  // The two fields are cleared after the movie parts are loaded, so values from an earlier showing
  // do not carry over.
  auto s = ItemInfoAt(screen);
  s->infoFlag = 0;
  s->infoWord = 0;
}

void UnloadItemInfoScreen(uint32_t screen) { UnloadScreenMovieParts(kItemInfoScreenClass, ItemInfoParts(screen)); }

uint32_t FindInfoItem(uint32_t screen) {
  // The table is fetched from the registry at each call and not cached. Without a table the result
  // is 0, just as for a key that is not found, and both cases lead to the warning.
  const uint32_t table = Load<uint32_t>(RegistryTypeSlot(kDataRegistry, kItemTableKind));
  const int32_t key = int32_t(ItemInfoAt(screen)->itemKey);
  const uint32_t item = table != 0 ? FindTableRecordAlt(table, key, kItemKeyColumnName, 0, kValueEqual) : 0;
  if (item == 0 && g_missing_item.First()) {
    if (auto* log = CoreLogger()) log->warn("[ui] the item-info screen's item {} is not in the item table: it shows nothing", key);
  }
  return item;
}

int32_t ItemInfoGetValue(uint32_t listener, int32_t id) {
  const uint32_t owner = GuestRef<ScreenMovieListener>(listener)->owner;
  if (owner == 0) return 0;
  // The lookup is made for every id; without a record every id answers 0.
  const uint32_t item = FindInfoItem(owner);
  if (item == 0 || (id != kItemInfoValueIdA && id != kItemInfoValueIdB)) return 0;
  // The word is answered one higher: a stored 0 gives 1 and a stored 4 gives 5. This sets a stored
  // 0 apart from the plain 0 that stands for no owner, no item or another id.
  return int32_t(GuestRef<tables::ItemRecord>(item)->infoWord) + 1;
}

void WriteItemInfoScreenClassTables() { WriteClassTable(ItemInfoScreenListenerClass(), kItemInfoListenerSlots); }
void RegisterItemInfoScreenRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kItemInfoListenerSlots);
}

}  // namespace game
