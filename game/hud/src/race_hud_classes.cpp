/*
 * Picks the class of a race HUD, allocates it, and loads its textures and main element.
 * CreateRaceHudObject puts a class table address in the object's first word, and calls by slot go
 * through that table to the guest addresses of the routines. WriteRaceHudDerivedClassTables fills
 * the tables and RegisterRaceHudClassRoutines ties addresses to host functions, so both must have
 * run before a HUD is called through its table.
 */
#include "console/heap.h"
#include "game/hud/race_hud_base.h"
#include "game/hud/online_race_hud.h"
#include "game/hud/two_player_race_hud.h"
#include "game/support/class_table.h"
#include "hud_internal.h"

namespace game {

namespace {

// A set-up: the resource lists' textures made resident in their order, the
// main texture table of the variant, the main element from the layout
// record.
void SetUpRaceHud(uint32_t hud, std::initializer_list<uint32_t> lists, uint32_t variant, bool two_player) {
  auto table = GuestRef<HudDataTable>(kHudLayoutSource);
  for (const uint32_t list : lists) {
    // A list the HUD data does not have acquires nothing.
    if (const uint32_t address = Load<uint32_t>(list); address != 0) LookupElementResources(address);
  }
  // The flag picks the layout record and the variant picks the texture table; the two are
  // independent arguments, so a caller must pass a matching pair.
  const HudElementData data = two_player ? table->twoPlayer : table->oneView;
  hud::BuildElementFromData(hud, HudMainElement(hud), variant, data, uint32_t(offsetof(RaceHudBase, mainTextures)),
                            uint32_t(offsetof(RaceHudBase, mainSprites)));
}

// These constants are addresses of fields in the layout source, not of the lists. SetUpRaceHud
// loads the list address from the field at each call, so data put there later is still found.
constexpr uint32_t Word(uint32_t offset) { return kHudLayoutSource + offset; }
constexpr uint32_t kListA = Word(offsetof(HudLayoutSource, resourcesA));
constexpr uint32_t kListB = Word(offsetof(HudLayoutSource, resourcesB));
constexpr uint32_t kListC = Word(offsetof(HudLayoutSource, resourcesC));
constexpr uint32_t kListD = Word(offsetof(HudLayoutSource, resourcesD));

// Without a race state this gives 0, the same as a state whose word is 0.
int32_t ViewWord() {
  const uint32_t state = hud::HudRaceState();
  return state != 0 ? int32_t(RaceStateAt(state).presetRun) : 0;
}

}  // namespace

// A non-zero view word selects variant 0 with the one-view layout, and 0 selects variant 2 with
// the two-player layout. List D is loaded in both cases.
void SetUpTwoPlayerRaceHud(uint32_t hud) {
  const bool one_view = ViewWord() != 0;
  SetUpRaceHud(hud, {kListC, kListB, kListA, kListD}, one_view ? 0 : 2, !one_view);
}

void SetUpPositionRaceHud(uint32_t hud) { SetUpRaceHud(hud, {kListC, kListB, kListA}, 0, false); }

void SetUpOnlineRaceHud(uint32_t hud) {
  // Only the resource lists differ: D is added when the view word is non-zero, while variant and
  // layout stay the same.
  if (ViewWord() != 0) {
    SetUpRaceHud(hud, {kListC, kListB, kListA, kListD}, 0, false);
  } else {
    SetUpRaceHud(hud, {kListC, kListB, kListA}, 0, false);
  }
}

void SetUpLapRaceHud(uint32_t hud) {
  // Uses the same lists and layout as the position HUD; only the texture variant differs.
  SetUpRaceHud(hud, {kListC, kListB, kListA}, kLapRaceHudTextureListKind, false);
}

// Kinds 0, 1 and 10 get the position HUD and kind 2 the lap HUD. Other kinds return 0, as does a
// failed allocation, so callers have to test the result.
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
  // Must follow the constructor, which stores the base class table in this same word.
  Hud(hud)->classTable = table;
  return hud;
}

// The position in each array is the slot number: set up, lay out, reset, update, draw, release.
// Both arrays have to keep that order, since the update calls the layout routine by slot. The two
// classes share one draw routine.
void WriteRaceHudDerivedClassTables() {
  const uint32_t position[kRaceHudClassSlots] = {kSetUpPositionRaceHudAddress,  kLayOutPositionRaceHudAddress,
                                                 kResetPositionRaceHudAddress,  kUpdatePositionRaceHudAddress,
                                                 kDrawLapRaceHudAddress,        kReleasePositionRaceHudAddress};
  const uint32_t lap[kRaceHudClassSlots] = {kSetUpLapRaceHudAddress, kLayOutLapRaceHudAddress, kResetLapRaceHudAddress,
                                            kUpdateLapRaceHudAddress, kDrawLapRaceHudAddress, kReleaseLapRaceHudAddress};
  for (uint32_t s = 0; s < kRaceHudClassSlots; ++s) {
    // Slots are 4-byte guest addresses, so slot 2, the reset, lies 8 bytes into the table.
    Store<uint32_t>(kPositionRaceHudClassTable + 4 * s, position[s]);
    Store<uint32_t>(kLapRaceHudClassTable + 4 * s, lap[s]);
  }
  WritePlayerItemClassTables();
  WriteOnlineRaceHudClassTable();
}

// Each address stored in the two tables above is paired here with its host function. A routine
// given a new slot address needs an entry here as well, or a call through the slot has no function
// behind it.
void RegisterRaceHudClassRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kSetUpTwoPlayerRaceHudAddress, &rex::GuestAdapter<&SetUpTwoPlayerRaceHud>);
  builder.Add(kSetUpPositionRaceHudAddress, &rex::GuestAdapter<&SetUpPositionRaceHud>);
  builder.Add(kSetUpOnlineRaceHudAddress, &rex::GuestAdapter<&SetUpOnlineRaceHud>);
  builder.Add(kSetUpLapRaceHudAddress, &rex::GuestAdapter<&SetUpLapRaceHud>);
  builder.Add(kLayOutPositionRaceHudAddress, &rex::GuestAdapter<&LayOutPositionRaceHud>);
  builder.Add(kResetPositionRaceHudAddress, &rex::GuestAdapter<&ResetPositionRaceHud>);
  builder.Add(kUpdatePositionRaceHudAddress, &rex::GuestAdapter<&UpdatePositionRaceHud>);
  builder.Add(kLayOutLapRaceHudAddress, &rex::GuestAdapter<&LayOutLapRaceHud>);
  builder.Add(kResetLapRaceHudAddress, &rex::GuestAdapter<&ResetLapRaceHud>);
  builder.Add(kUpdateLapRaceHudAddress, &rex::GuestAdapter<&UpdateLapRaceHud>);
  builder.Add(kDrawLapRaceHudAddress, &rex::GuestAdapter<&DrawLapRaceHud>);
  builder.Add(kReleaseLapRaceHudAddress, &rex::GuestAdapter<&ReleaseLapRaceHud>);
  builder.Add(kDrawCourseMapAAddress, &rex::GuestAdapter<&DrawCourseMapA>);
  builder.Add(kDrawCourseMapBAddress, &rex::GuestAdapter<&DrawCourseMapB>);
  builder.Add(kDrawRaceHudLapPanelAddress, &rex::GuestAdapter<&DrawRaceHudLapPanel>);
  builder.Add(kReleasePositionRaceHudAddress, &rex::GuestAdapter<&ReleasePositionRaceHud>);
  RegisterTwoPlayerRaceHudRoutines(builder);
  RegisterOnlineRaceHudRoutines(builder);
}

}  // namespace game
