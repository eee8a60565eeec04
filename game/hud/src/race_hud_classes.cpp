#include "console/heap.h"
#include "game/hud/race_hud_base.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

StandInOnce g_classes_note;

void Note() {
  g_classes_note.Log("Race HUD", "the position and lap race HUDs keep only the HUD clock, the fade-in and the fade record");
}

}  // namespace

void RaceHudClassSetUp(uint32_t hud) { (void)hud; }
void RaceHudClassLayout(uint32_t hud) { (void)hud; }

void RaceHudClassReset(uint32_t hud) {
  Note();
  InitElementColourState(hud + uint32_t(offsetof(RaceHudBase, fade)));
  ResetHudClock(hud + uint32_t(offsetof(RaceHudBase, clock)));
  StartHudFadeIn(hud);
}

void RaceHudClassUpdate(uint32_t hud, int32_t) {
  UpdateHudClock(hud + uint32_t(offsetof(RaceHudBase, clock)));
  UpdateHudFadeIn(hud);
}

void RaceHudClassDraw(uint32_t hud) { DrawElementIfVisible(hud + uint32_t(offsetof(RaceHudBase, fade))); }

void RaceHudClassRelease(uint32_t hud) { ReleaseRaceHudBase(hud); }

uint32_t CreateRaceHudObject(uint32_t race_kind) {
  uint32_t table = 0;
  if (race_kind == 0 || race_kind == 1 || race_kind == 10) {
    table = kPositionRaceHudClassTable;
  } else if (race_kind == 2) {
    table = kLapRaceHudClassTable;
  }
  if (table == 0) return 0;
  const uint32_t hud = console::OperatorNew(sizeof(RaceHudBase));
  if (hud == 0) return 0;
  ConstructRaceHudBase(hud);
  Hud(hud)->classTable = table;
  return hud;
}

void WriteRaceHudDerivedClassTables() {
  for (const uint32_t table : {kPositionRaceHudClassTable, kLapRaceHudClassTable}) {
    const uint32_t slots[kRaceHudClassSlots] = {
        rex::HostRoutineAddress<&RaceHudClassSetUp>(),  rex::HostRoutineAddress<&RaceHudClassLayout>(),
        rex::HostRoutineAddress<&RaceHudClassReset>(),  rex::HostRoutineAddress<&RaceHudClassUpdate>(),
        rex::HostRoutineAddress<&RaceHudClassDraw>(),   rex::HostRoutineAddress<&RaceHudClassRelease>()};
    for (uint32_t s = 0; s < kRaceHudClassSlots; ++s) Store<uint32_t>(table + 4 * s, slots[s]);
  }
}

void RegisterRaceHudClassRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&RaceHudClassSetUp>(), &rex::GuestAdapter<&RaceHudClassSetUp>);
  builder.Add(rex::HostRoutineAddress<&RaceHudClassLayout>(), &rex::GuestAdapter<&RaceHudClassLayout>);
  builder.Add(rex::HostRoutineAddress<&RaceHudClassReset>(), &rex::GuestAdapter<&RaceHudClassReset>);
  builder.Add(rex::HostRoutineAddress<&RaceHudClassUpdate>(), &rex::GuestAdapter<&RaceHudClassUpdate>);
  builder.Add(rex::HostRoutineAddress<&RaceHudClassDraw>(), &rex::GuestAdapter<&RaceHudClassDraw>);
  builder.Add(rex::HostRoutineAddress<&RaceHudClassRelease>(), &rex::GuestAdapter<&RaceHudClassRelease>);
}

}  // namespace game
