/*
 * Lets the player pick an entry by group and ordinal and turns that pick into the entry number for
 * the race. Loading fills the record tables and takes the last pick from the progress block; the
 * movie then reads and changes the pick through listener calls identified by an id. Changes stay
 * in the screen until a commit writes them to the progress block and the race set-up, while a
 * cancel restores the stored pick. Unloading releases the records and the movie before it
 * considers resetting the shared UI pool.
 */
#include "game/front_end/selection_screen.h"

#include <array>

#include "game/data_tables/data_tables.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/screen_text.h"
#include "game/game_flow/game_state.h"
#include "game/race/race_records.h"
#include "game/save_data/progress_block.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_runtime/movie_handles.h"
#include "game/ui_runtime/ui_pool.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

GuestRef<SelectionScreen> SelectionAt(uint32_t screen) { return GuestRef<SelectionScreen>(screen); }
uint32_t RecordsOf(uint32_t screen) { return screen + uint32_t(offsetof(SelectionScreen, records)); }
uint32_t OwnerOf(uint32_t listener) { return GuestRef<ScreenMovieListener>(listener)->owner; }

// The three addresses point into the screen object itself, so they hold only as long as that
// object does.
ScreenMovieParts SelectionParts(uint32_t screen) {
  return {screen + uint32_t(offsetof(SelectionScreen, handle)), screen + uint32_t(offsetof(SelectionScreen, listener)),
          screen + uint32_t(offsetof(SelectionScreen, textures))};
}

// The visible entries of group 1 to 4; group 0 the set's extra group-4
// count; any other group none.
int32_t VisibleCount(uint32_t set, int32_t group) {
  const RecordTableSet& s = TableSet(set);
  if (group == 0) return s.extraGroup4Count;
  // Groups count from 1 and the array from 0: group 3 reads element 2.
  if (group >= 1 && group <= kVisibleGroupCount) return s.visibleGroupCounts[group - 1];
  return 0;
}

// The commit: the pick into the progress block; a random group and a
// random ordinal (groups 1 to 3) come from the one random number of the
// frame; the entry's number into the race set-up. A group without visible
// entries has no ordinal to draw: its entry is -1.
void Commit(uint32_t screen) {
  auto s = SelectionAt(screen);
  ProgressBlock& p = Progress();
  // The pick is stored as made, before any random draw, so a random choice is still a random
  // choice when the screen is next loaded.
  p.entryGroup = s->pickGroup;
  p.entryOrdinal = s->pickOrdinal;
  int32_t group = s->pickGroup, ordinal = s->pickOrdinal;
  if (group == kRandomEntryGroup) {
    // GetFrameRandom depends on the frame counter, so both calls here return the same number
    // within a frame. With 7, the group is 7 % 3 + 1 = 2, and with five visible entries the
    // ordinal is 7 % 5 + 1 = 3.
    group = int32_t(GetFrameRandom() % 3 + 1);
    ordinal = 0;
  }
  // Ordinal 0 asks for a random entry within the group. Group 4 is left out and passes its ordinal
  // on unchanged.
  if (ordinal == 0 && group >= 1 && group <= 3) {
    const int32_t count = VisibleCount(RecordsOf(screen), group);
    // The count test also guards the remainder against division by zero.
    if (count > 0) ordinal = int32_t(GetFrameRandom() % uint32_t(count) + 1);
  }
  GuestRef<RaceSetup>(kGameStateRaceSetupAddress)->entryNumber = GetVisibleEntryNumber(RecordsOf(screen), group, ordinal);
}

constexpr std::array<ClassSlot, kListenerSlotCount> kSelectionListenerSlots = [] {
  // Starting from the base slots keeps the base answers for every listener call not replaced
  // below.
  auto slots = ScreenListenerBaseSlots();
  slots[kListenerCountSlot] = MakeClassSlot<&SelectionGetCount>();
  slots[kListenerValueSlot] = MakeClassSlot<&SelectionGetChoice>();
  slots[kListenerSetValueSlot] = MakeClassSlot<&SelectionSetValue>();
  slots[kListenerDrawTextSlot] = MakeClassSlot<&SelectionDrawText>();
  return slots;
}();

}  // namespace

// Allocates the table once and returns the same address afterwards;
// WriteSelectionScreenClassTables fills in its contents.
uint32_t SelectionScreenListenerClass() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kListenerSlotCount);
  return table;
}

void LoadSelectionScreen(uint32_t screen, uint32_t movieResource, uint32_t textureList) {
  LoadScreenMovieParts(screen, kSelectionScreenMovieClass, SelectionParts(screen), movieResource, textureList);
  auto s = SelectionAt(screen);
  s->selectMode = 0;
  LoadRecordTables(RecordsOf(screen), kDataRegistry);
  // The visible list is built from the record tables, so they must be loaded first.
  BuildVisibleList(RecordsOf(screen), 0);
  const ProgressBlock& p = Progress();
  s->pickGroup = p.entryGroup;
  // Group 4 opens with ordinal 0 whatever was stored; the other groups return to their stored
  // ordinal.
  s->pickOrdinal = p.entryGroup == 4 ? 0 : int32_t(p.entryOrdinal);
}

void UnloadSelectionScreen(uint32_t screen) {
  ReleaseRecordTables(RecordsOf(screen));
  UnloadScreenMovieParts(kSelectionScreenMovieClass, SelectionParts(screen));
  // The reset drops every block of the pool: with a block still in use (a
  // movie of another screen) its holder would keep freed memory.
  if (Pool()->created == 0) return;
  // The list is read after the movie's handle has been released, so that blocks given back by this
  // screen do not hold up the reset.
  if (Pool()->usedHead != 0) {
    if (auto* log = CoreLogger()) {
      log->warn("[ui] selection screen unloaded while UI pool blocks are in use: the pool is not reset");
    }
    return;
  }
  ResetPool();
}

uint32_t SetSelectionPadMode(uint32_t screen, uint32_t, int32_t n) {
  UiHandleAt(screen + uint32_t(offsetof(SelectionScreen, handle)))->padSource = n == 2 ? 1 : 0;
  return 1;
}

int32_t SelectionGetChoice(uint32_t listener, int32_t id) {
  const uint32_t owner = OwnerOf(listener);
  // A constructed listener has owner 0 until LoadScreenMovieParts sets it as its last step, so
  // calls made while the movie is being instantiated can arrive without a screen.
  if (owner == 0) return 0;
  if (id == kSelectionGroupId) return SelectionAt(owner)->pickGroup;
  if (id == kSelectionOrdinalId) return SelectionAt(owner)->pickOrdinal;
  return 0;
}

int32_t SelectionGetCount(uint32_t listener, int32_t id, int32_t group) {
  const uint32_t owner = OwnerOf(listener);
  // The id used here for counts is the one that SelectionSetValue takes as a mode change.
  if (owner == 0 || id != kSelectionModeId) return 0;
  return VisibleCount(RecordsOf(owner), group);
}

void SelectionSetValue(uint32_t listener, int32_t id, int32_t value) {
  const uint32_t owner = OwnerOf(listener);
  if (owner == 0) return;
  auto s = SelectionAt(owner);
  switch (id) {
    case kSelectionModeId:
      // The movie's values map to other mode numbers: 0 gives 1, 2 gives 2 and 3 gives 0. Any
      // other value leaves the mode as it is.
      if (value == 0) s->selectMode = 1;
      if (value == 2) s->selectMode = 2;
      if (value == 3) s->selectMode = 0;
      break;
    // Group and ordinal are stored unchecked and independently, so a new group keeps the old
    // ordinal until the movie sets another.
    case kSelectionGroupId: s->pickGroup = value; break;
    case kSelectionOrdinalId: s->pickOrdinal = value; break;
    case kSelectionCommitId:
      // Zero cancels and brings back the stored pick; any other value commits.
      if (value == 0) {
        s->pickGroup = Progress().entryGroup;
        s->pickOrdinal = Progress().entryOrdinal;
      } else {
        Commit(owner);
      }
      break;
    default: break;
  }
}

void WriteSelectionScreenClassTables() { WriteClassTable(SelectionScreenListenerClass(), kSelectionListenerSlots); }
void RegisterSelectionScreenRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kSelectionListenerSlots);
}

}  // namespace game
