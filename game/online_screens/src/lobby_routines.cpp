// The lobby's class tables, its routines in the function table, the course
// map's marker names and the option tables' record views the lobby rebuilds.
#include <fmt/format.h>

#include "game/front_end/record_tables.h"
#include "game/online_screens/online_field_text.h"
#include "game/online_screens/result_panel.h"
#include "game/online_screens/result_screen.h"
#include "game/support/class_table.h"
#include "game/support/stand_in.h"
#include "game/ui_movie_player/movie_control.h"
#include "lobby_internal.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr ClassSlot kSearchEntrySlots[] = {MakeClassSlot<&InitSessionSearchEntry>()};
constexpr ClassSlot kPlayerListSlots[] = {MakeClassSlot<&ClearOnlinePlayerList>()};
constexpr ClassSlot kMovieSlots[] = {MakeClassSlot<&SetNamedObjectPosition>()};

// Allocates one 32-bit guest word per slot, writes the table there and returns its guest address.
// Nothing here frees the block, so callers keep the address in a function-local static and
// allocate once.
uint32_t ClassTableOf(std::span<const ClassSlot> slots) {
  const uint32_t table = rex::memory::AllocateGuestData(4 * uint32_t(slots.size()));
  WriteClassTable(table, slots);
  return table;
}

StandInOnce g_notice_note;

}  // namespace

uint32_t SessionSearchEntryClass() {
  // Initialised on the first call; later calls return the same address, so objects of this class
  // can share one table.
  static const uint32_t table = ClassTableOf(kSearchEntrySlots);
  return table;
}

uint32_t OnlinePlayerListClass() {
  static const uint32_t table = ClassTableOf(kPlayerListSlots);
  return table;
}

uint32_t CourseMarkerName(int32_t j) { return LobbyName(fmt::format("Marker{}", j).c_str()); }

// Scans forward and returns the first index at or after `start` whose key and class both match, or
// -1 when none does. A negative `start` counts as 0, and one at or past the record count gives -1
// at once. To look for a further match, pass the last index plus 1.
int32_t FindRecordByKey(uint32_t tables, int32_t key, int32_t classWord, int32_t start) {
  const int32_t n = OptionFirstCount(tables);
  for (int32_t i = start < 0 ? 0 : start; i < n; ++i) {
    if (OptionKey(tables, i) == key && OptionClass(tables, i) == classWord) return i;
  }
  return -1;
}

void FillRecordTextC(uint32_t tables) {
  (void)tables;
  g_notice_note.Log("Online screens", "the option tables' notice count is not computed: it stays 0");
  Lobby().noticeCount = 0;
}

int32_t NoticeCount(uint32_t tables) {
  (void)tables;
  return Lobby().noticeCount;
}

void ReleaseRecordBuffer(uint32_t tables) { ReleaseVisibleList(tables); }
void BuildRecordListView(uint32_t tables) { BuildVisibleList(tables, 0); }

void RegisterOnlineScreensRoutines(rex::FunctionTableBuilder& builder) {
  // The search entry and player list arrays also feed ClassTableOf, so a slot added to one reaches
  // both its table and the builder.
  RegisterClassTable(builder, kSearchEntrySlots);
  RegisterClassTable(builder, kPlayerListSlots);
  RegisterClassTable(builder, kMovieSlots);
  RegisterOnlineFieldTextRoutines(builder);
  RegisterResultPanelRoutines(builder);
  RegisterResultScreenRoutines(builder);
}

}  // namespace game
