#include "console/heap.h"
#include "game/hud/race_hud_base.h"
#include "game/support/stand_in.h"
#include "hud_internal.h"

namespace game {

namespace {

StandInOnce g_classes_note;

void Note() {
  g_classes_note.Log("Race HUD", "the lap race HUD keeps only its set-up, the HUD clock, the fade-in and the fade record");
}

// A set-up: the resource lists' textures made resident in their order, the
// main texture table of the variant, the main element from the layout
// record.
void SetUpRaceHud(uint32_t hud, std::initializer_list<uint32_t> lists, uint32_t variant, bool two_player) {
  auto table = GuestRef<HudDataTable>(kHudLayoutSource);
  for (const uint32_t list : lists) {
    // A list the HUD data does not have acquires nothing.
    if (const uint32_t address = Load<uint32_t>(list); address != 0) LookupElementResources(address);
  }
  const HudElementData data = two_player ? table->twoPlayer : table->oneView;
  hud::BuildElementFromData(hud, HudMainElement(hud), variant, data, uint32_t(offsetof(RaceHudBase, mainTextures)),
                            uint32_t(offsetof(RaceHudBase, mainSprites)));
}

constexpr uint32_t Word(uint32_t offset) { return kHudLayoutSource + offset; }
constexpr uint32_t kListA = Word(offsetof(HudLayoutSource, resourcesA));
constexpr uint32_t kListB = Word(offsetof(HudLayoutSource, resourcesB));
constexpr uint32_t kListC = Word(offsetof(HudLayoutSource, resourcesC));
constexpr uint32_t kListD = Word(offsetof(HudLayoutSource, resourcesD));

int32_t ViewWord() {
  const uint32_t state = hud::HudRaceState();
  return state != 0 ? int32_t(RaceStateAt(state).presetRun) : 0;
}

}  // namespace

void SetUpTwoPlayerRaceHud(uint32_t hud) {
  const bool one_view = ViewWord() != 0;
  SetUpRaceHud(hud, {kListC, kListB, kListA, kListD}, one_view ? 0 : 2, !one_view);
}

void SetUpPositionRaceHud(uint32_t hud) { SetUpRaceHud(hud, {kListC, kListB, kListA}, 0, false); }

void SetUpOnlineRaceHud(uint32_t hud) {
  if (ViewWord() != 0) {
    SetUpRaceHud(hud, {kListC, kListB, kListA, kListD}, 0, false);
  } else {
    SetUpRaceHud(hud, {kListC, kListB, kListA}, 0, false);
  }
}

void SetUpLapRaceHud(uint32_t hud) { SetUpRaceHud(hud, {kListC, kListB, kListA}, 1, false); }

void RaceHudClassLayout(uint32_t hud) { (void)hud; }

void RaceHudClassReset(uint32_t hud) {
  Note();
  CallGuest(VirtualRoutine(hud, kRaceHudSetUpSlot), hud);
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
  const uint32_t position[kRaceHudClassSlots] = {
      kSetUpPositionRaceHudAddress,  kLayOutPositionRaceHudAddress,          kResetPositionRaceHudAddress,
      kUpdatePositionRaceHudAddress, rex::HostRoutineAddress<&DrawPositionRaceHud>(), kReleasePositionRaceHudAddress};
  const uint32_t lap[kRaceHudClassSlots] = {
      kSetUpLapRaceHudAddress,                       rex::HostRoutineAddress<&RaceHudClassLayout>(),
      rex::HostRoutineAddress<&RaceHudClassReset>(), rex::HostRoutineAddress<&RaceHudClassUpdate>(),
      rex::HostRoutineAddress<&RaceHudClassDraw>(),  rex::HostRoutineAddress<&RaceHudClassRelease>()};
  for (uint32_t s = 0; s < kRaceHudClassSlots; ++s) {
    Store<uint32_t>(kPositionRaceHudClassTable + 4 * s, position[s]);
    Store<uint32_t>(kLapRaceHudClassTable + 4 * s, lap[s]);
  }
}

void RegisterRaceHudClassRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kSetUpTwoPlayerRaceHudAddress, &rex::GuestAdapter<&SetUpTwoPlayerRaceHud>);
  builder.Add(kSetUpPositionRaceHudAddress, &rex::GuestAdapter<&SetUpPositionRaceHud>);
  builder.Add(kSetUpOnlineRaceHudAddress, &rex::GuestAdapter<&SetUpOnlineRaceHud>);
  builder.Add(kSetUpLapRaceHudAddress, &rex::GuestAdapter<&SetUpLapRaceHud>);
  builder.Add(kLayOutPositionRaceHudAddress, &rex::GuestAdapter<&LayOutPositionRaceHud>);
  builder.Add(kResetPositionRaceHudAddress, &rex::GuestAdapter<&ResetPositionRaceHud>);
  builder.Add(kUpdatePositionRaceHudAddress, &rex::GuestAdapter<&UpdatePositionRaceHud>);
  builder.Add(rex::HostRoutineAddress<&DrawPositionRaceHud>(), &rex::GuestAdapter<&DrawPositionRaceHud>);
  builder.Add(kReleasePositionRaceHudAddress, &rex::GuestAdapter<&ReleasePositionRaceHud>);
  builder.Add(rex::HostRoutineAddress<&RaceHudClassLayout>(), &rex::GuestAdapter<&RaceHudClassLayout>);
  builder.Add(rex::HostRoutineAddress<&RaceHudClassReset>(), &rex::GuestAdapter<&RaceHudClassReset>);
  builder.Add(rex::HostRoutineAddress<&RaceHudClassUpdate>(), &rex::GuestAdapter<&RaceHudClassUpdate>);
  builder.Add(rex::HostRoutineAddress<&RaceHudClassDraw>(), &rex::GuestAdapter<&RaceHudClassDraw>);
  builder.Add(rex::HostRoutineAddress<&RaceHudClassRelease>(), &rex::GuestAdapter<&RaceHudClassRelease>);
}

}  // namespace game
