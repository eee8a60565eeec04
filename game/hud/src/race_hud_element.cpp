/*
 * Releases the parts of a race HUD element, and fills two class tables with one shared routine
 * that only logs a note and returns 0.
 */
#include "game/hud/race_hud_element.h"

#include "game/screen_elements/screen_element.h"
#include "game/support/class_table.h"
#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

StandInOnce g_hud_class_note;
uint32_t HudClassRoutine(uint32_t) {
  g_hud_class_note.Log("Race HUD element", "the HUD element classes are not built: their routines keep nothing");
  return 0;
}
constexpr ClassSlot kSlot = MakeClassSlot<&HudClassRoutine>();

}  // namespace

void DestroyRaceHudElements(uint32_t element) {
  for (uint32_t part : kRaceHudElementParts) {
    ReleaseElementEntries(element + part);
    ReleaseElementBuffers(element + part);
  }
}

void WriteRaceHudElementClassTables() {
  for (uint32_t table : {kRaceHudClassKind2, kRaceHudClassOther}) {
    for (uint32_t slot = 0; slot < kRaceHudClassSlots; ++slot) Store<uint32_t>(table + 4 * slot, kSlot.address());
  }
}

// A span of one slot is enough, because each table entry written above holds this same address.
void RegisterRaceHudElementRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, {&kSlot, 1}); }

}  // namespace game
