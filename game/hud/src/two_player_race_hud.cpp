/*
 * Runs the race HUD for two players in one of two forms, chosen by the race state's presetRun
 * word: a single view that follows one car, or a pair of each item, one per player. Reset stores
 * the addresses of both player records and builds the items of the current form; update then
 * advances the clock, places the map markers through the class table and refreshes those items
 * from the records and cars. The form is read afresh from the race state on each call rather than
 * kept in the HUD, so release frees the items of both. The class tables and item names have to be
 * in guest memory before items are created and bound.
 */
#include "game/hud/two_player_race_hud.h"

#include "console/heap.h"
#include "game/car_dynamics/race_car.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/hud/lap_panel.h"
#include "game/main_loop/game_run.h"
#include "game/math/math_data.h"
#include "game/race/entry_record.h"
#include "game/race_modes/race_state.h"
#include "game/scene/texture_registry.h"
#include "game/support/class_table.h"
#include "game/support/float_words.h"
#include "hud_internal.h"
#include "rex/memory.h"

namespace game {

namespace {

using hud::BindConsecutive;
using hud::FreeMember;
using hud::NewItem;

using hud::kHudTextureGroup;
using hud::kMapBWord;
// The race phase word's end-of-race value, the badge pictures of the end
// (leading or not) and of the blink.
constexpr int32_t kRaceOverPhase = 2;
constexpr int32_t kBadgeLeading = 3, kBadgeTrailing = 4, kBadgeBlink = 1;
// The badge blinks on bit 4 of the frame count, the meter marker on bit 3.
constexpr int32_t kBadgeBlinkBit = 4, kMarkerBlinkBit = 3;
// The car record's meter range (its words +152 and +144).
constexpr uint32_t kCarRecordMeterFull = 152;
constexpr uint32_t kCarRecordMeterThreshold = 144;
// The car's key text is its entry record's first word (car +32).
constexpr uint32_t kCarKeyText = offsetof(RaceCar, startRecord) + kEntryPackageName;
// The offset is added to a raw guest address in UpdatePlayerMeterItems, so a shifted field would
// silently read another word; the assertion stops the build instead.
static_assert(kCarKeyText == 32);
// The players' records: race state +824 and +1076.
constexpr uint32_t kFirstRecordOffset = offsetof(RaceState, players[0]);
constexpr uint32_t kSecondRecordOffset = offsetof(RaceState, players[1]);
// The two records lie 252 bytes apart (1076 - 824), the stride of the players array.
static_assert(kSecondRecordOffset == 1076);

// Gives a field's byte offset as a 32-bit value, because the HUD is handled as a guest address and
// its members are reached by adding to it.
#define HUD_MEMBER(field) uint32_t(offsetof(RaceHudBase, field))
// The pair members of each kind: player i's item at +224 + 8k + 4i.
constexpr uint32_t kBadgeMembers = HUD_MEMBER(pairItems[0]);
// pairItems is flat, with player i's item of kind k at index 2k + i. The second player's lap item
// (k = 2) is pairItems[5], at 224 + 16 + 4 = 244.
constexpr uint32_t kPositionMembers = HUD_MEMBER(pairItems[2]);
constexpr uint32_t kLapMembers = HUD_MEMBER(pairItems[4]);
constexpr uint32_t kTextMembers = HUD_MEMBER(pairItems[6]);
constexpr uint32_t kMeterMembers = HUD_MEMBER(pairItems[8]);
static_assert(kMeterMembers == 256);

GuestRef<TwoPlayerRaceHud> Two(uint32_t hud) { return GuestRef<TwoPlayerRaceHud>(hud); }
// Here first is the byte offset of a pair and i is 0 or 1. The result is the item's guest address,
// or 0 if there is none, which callers test before use.
uint32_t Member(uint32_t hud, uint32_t first, int32_t i) { return Load<uint32_t>(hud + first + 4 * uint32_t(i)); }
// Player i's record (the HUD's words +396, +400) and its car, or null.
const PlayerHudRecord* Record(uint32_t hud, int32_t i) {
  // Reads the addresses ResetTwoPlayerRaceHud stored, so the reset must come first. They are 0
  // when there was no race state at that time.
  const uint32_t r = i == 0 ? uint32_t(Two(hud)->firstRecord) : uint32_t(Two(hud)->secondRecord);
  return r != 0 ? &*GuestRef<PlayerHudRecord>(r) : nullptr;
}
const RaceCar* CarOf(const PlayerHudRecord* r) {
  // Takes a null record too, so callers can nest it around Record and make one test for both
  // cases.
  return r != nullptr && r->car != 0 ? &*GuestRef<RaceCar>(r->car) : nullptr;
}
int32_t StateWord(uint32_t offset) {
  const uint32_t state = hud::HudRaceState();
  // Without a race state every word reads as 0. The HUD then counts as the paired form, the race
  // as not over, and both places as 0, which are shown as 1.
  return state != 0 ? Load<int32_t>(state + offset) : 0;
}
// Tested anew at each call, so the answer can change between a reset and the release that follows
// it.
bool OneView() { return StateWord(offsetof(RaceState, presetRun)) != 0; }
// Bit b of the HUD clock's frame count (ticks / 50, toward zero).
int32_t ClockBit(uint32_t hud, int32_t bit) { return (Hud(hud)->clock.ticks / kRaceClockStep) >> bit & 1; }

using Attach = int32_t (*)(uint32_t item, uint32_t element, uint32_t player);
// Player 0's item, then player 1's: allocated with its class table, stored,
// attached to the main element with the player index.
void CreatePair(uint32_t hud, uint32_t size, uint32_t table, uint32_t first, Attach attach) {
  for (int32_t i = 0; i < 2; ++i) {
    const uint32_t item = NewItem(hud, size, table, first + 4 * uint32_t(i));
    // A failed allocation skips just this item and the other player's is still tried. The index
    // passed here is what later separates the two items' names.
    if (item != 0) attach(item, HudMainElement(hud), uint32_t(i));
  }
}
void ReleasePair(uint32_t hud, uint32_t first) {
  FreeMember(hud, first);
  FreeMember(hud, first + 4);
}
// The item's name by its player index: [0] for a non-zero index.
uint32_t NameFor(uint32_t item, uint32_t player_word, const uint32_t (&names)[2]) {
  // The name arrays run backwards: player 0 takes names[1], such as BADGE1, and player 1 takes
  // names[0], BADGE2. Swapping the entries would give each player the other's pictures.
  return Load<int32_t>(item + player_word) != 0 ? names[0] : names[1];
}

}  // namespace

// --- Creation --------------------------------------------------------------------------

void CreatePlayerBadgeItems(uint32_t hud) {
  CreatePair(hud, sizeof(PlayerBadgeItem), kPlayerBadgeClassTable, kBadgeMembers, &AttachFixedRectWidget);
}
void CreatePlayerPositionItems(uint32_t hud) {
  CreatePair(hud, sizeof(PlayerPositionItem), kPlayerPositionClassTable, kPositionMembers, &AttachDigitPairWidget);
}
void CreatePlayerLapItems(uint32_t hud) {
  CreatePair(hud, sizeof(PlayerLapItem), kPlayerLapClassTable, kLapMembers, &AttachTwoRectWidget);
}
void CreatePlayerTextItems(uint32_t hud) {
  // The text item is attached as a race board, and for that reason BindPlayerTextItem fills the
  // entry table of RaceBoard and not a field of PlayerTextItem.
  CreatePair(hud, sizeof(PlayerTextItem), kPlayerTextClassTable, kTextMembers, &AttachPlayerRaceBoard);
}
void CreatePlayerMeterItems(uint32_t hud) {
  // Does not go through CreatePair because two pictures are set from the player's record and car
  // right after the attach. The record addresses must therefore be in the HUD before this runs.
  for (int32_t i = 0; i < 2; ++i) {
    const uint32_t item = NewItem(hud, sizeof(MeterItem), kMeterItemClassTable, kMeterMembers + 4 * uint32_t(i));
    if (item == 0) continue;
    AttachNumberBarWidget(item, HudMainElement(hud), uint32_t(i));
    const PlayerHudRecord* r = Record(hud, i);
    const RaceCar* car = CarOf(r);
    // The same word picks the speed factor in UpdatePlayerMeterItems, so this picture and the
    // number shown go together. A missing record counts as 0 in this place.
    SetIndicatorARect(item, r != nullptr ? r->setupWord884 : 0);
    // The transmission picture: automatic (1) unless the car shifts by hand;
    // a record without its car shows the automatic one.
    SetIndicatorBRect(item, car == nullptr || car->powerUnit.manual == 0 ? 1 : 0);
  }
}

// --- Binding ---------------------------------------------------------------------------

void BindPlayerBadgeItem(uint32_t item) {
  // The final argument is the number of entries bound from the named one on: one for a badge, four
  // for a position item, two for a lap item.
  BindConsecutive(item, offsetof(PlayerBadgeItem, entry),
                  NameFor(item, offsetof(PlayerBadgeItem, player), kPlayerBadgeNames), 1);
}
void BindPlayerPositionItem(uint32_t item) {
  BindConsecutive(item, offsetof(PlayerPositionItem, entries),
                  NameFor(item, offsetof(PlayerPositionItem, player), kPlayerPositionNames), 4);
}
void BindPlayerLapItem(uint32_t item) {
  BindConsecutive(item, offsetof(PlayerLapItem, entries),
                  NameFor(item, offsetof(PlayerLapItem, player), kPlayerLapNames), 2);
}
void BindPlayerTextItem(uint32_t item) {
  BindConsecutive(item, offsetof(RaceBoard, entryTable),
                  NameFor(item, offsetof(PlayerTextItem, player), kPlayerTextNames), kBoardPositions);
}

// --- Updates ----------------------------------------------------------------------------

void UpdatePlayerBadgeItems(uint32_t hud) {
  // The end of the race is one state for both players, so it is read once, and it takes precedence
  // over the blink.
  const bool over = StateWord(offsetof(RaceState, raceProgress)) == kRaceOverPhase;
  for (int32_t i = 0; i < 2; ++i) {
    const uint32_t badge = Member(hud, kBadgeMembers, i);
    const PlayerHudRecord* r = Record(hud, i);
    if (badge == 0 || r == nullptr) continue;
    // Hidden unless a case below says otherwise, so a badge disappears in the first update after
    // holdFlag clears.
    int32_t visible = 0;
    if (over) {
      // Places count from 0, so 0 is the leader.
      SetEntryRectByIndex(badge, r->place == 0 ? kBadgeLeading : kBadgeTrailing);
      visible = 1;
    } else if (r->holdFlag != 0) {
      SetEntryRectByIndex(badge, kBadgeBlink);
      // Bit 4 shows the badge for frames 0 to 15 and hides it for 16 to 31: 750 ticks are frame
      // 15, bit 0, visible; 800 ticks are frame 16, bit 1, hidden.
      visible = ClockBit(hud, kBadgeBlinkBit) == 0 ? 1 : 0;
    }
    SetIconVisible(badge, visible);
  }
}

void UpdatePlayerPositionItems(uint32_t hud) {
  const int32_t cars = StateWord(offsetof(RaceState, carCount));
  const uint32_t first = Member(hud, kPositionMembers, 0), second = Member(hud, kPositionMembers, 1);
  // Places count from 0 and are shown from 1: place 0 among 6 cars appears as 1 and 6. The places
  // come straight from the race state, so this works without the stored record addresses.
  if (first != 0) SetDigitPairRects(first, StateWord(offsetof(RaceState, players[0].place)) + 1, cars);
  if (second != 0) SetDigitPairRects(second, StateWord(offsetof(RaceState, players[1].place)) + 1, cars);
}

void UpdatePlayerLapItems(uint32_t hud) {
  const int32_t laps = StateWord(offsetof(RaceState, laps));
  for (int32_t i = 0; i < 2; ++i) {
    const uint32_t item = Member(hud, kLapMembers, i);
    const PlayerHudRecord* r = Record(hud, i);
    // The record counts laps completed, and the one being driven is shown: 0 completed gives lap
    // 1.
    if (item != 0 && r != nullptr) SetEntryRectFromIndex(item, r->laps + 1, laps);
  }
}

void UpdatePlayerTextItems(uint32_t hud) {
  for (int32_t i = 0; i < 2; ++i) {
    const uint32_t item = Member(hud, kTextMembers, i);
    const RaceCar* car = CarOf(Record(hud, i));
    if (item == 0 || car == nullptr) continue;
    // Player i uses slot i of his own board, so the second player's item fills slot 1 and not slot
    // 0. The same slot has to be shown below.
    UpdateRaceBoardSlot(item, i, car->pulseStateCopy, car->pulseRequest, car->levelCopies[0], car->levelCopies[1],
                        car->levelCopies[2], car->levelMargin);
    ShowRaceBoardSlot(item, i);
  }
}

void UpdatePlayerMeterItems(uint32_t hud) {
  // The car table is looked up once for both players. If it is 0, no row is found and both needles
  // stay as they are, while the other readings are still refreshed.
  const uint32_t cars = Load<uint32_t>(RegistryTypeSlot(kDataRegistry, kCarTableType));
  for (int32_t i = 0; i < 2; ++i) {
    const uint32_t meter = Member(hud, kMeterMembers, i);
    const PlayerHudRecord* r = Record(hud, i);
    const RaceCar* car = CarOf(r);
    if (meter == 0 || car == nullptr) continue;
    // Finds the car's row by its key text. Reading through r->car needs no test of its own, since
    // a non-null car means that both the record and its car word are set.
    const uint32_t row = cars != 0 ? FindTableRecord(cars, Load<uint32_t>(r->car + kCarKeyText), 0, 0, kTextEqual) : 0;
    SetEntryHighlight(meter, car->zoneSwitch != 0 ? 1 : 0);
    // A car without a row keeps its needle.
    if (row != 0) {
      // The table holds the meter range as integers, hence the conversion; engineMultiple comes
      // live from the player's record.
      TransformElementQuads(meter, float(Load<int32_t>(row + kCarRecordMeterFull)),
                            float(Load<int32_t>(row + kCarRecordMeterThreshold)), r->engineMultiple);
    }
    const float factor = Load<float>(r->setupWord884 != 0 ? kSpeedFactorAlternative : kSpeedFactor);
    // The scaled speed is cut to a whole number, not rounded: 99.9 shows as 99.
    SetupEntryRects(meter, TruncateToWord(r->speed * factor));
    SetDigitEntryRect(meter, r->gear);
    // The marker: steady on its first frame, then blinking until the car's
    // flag clears, which clears the latch.
    const uint32_t latch = kPlayerMeterLatches + uint32_t(i);
    int32_t visible = 0;
    if (car->shiftPointCopy != 0) {
      // The latch must be read before it is set. On the first flagged frame it is 0, so the marker
      // shows at once whatever the clock says; from then on bit 3 shows it for 8 frames and hides
      // it for 8.
      visible = Load<uint8_t>(latch) == 0 || ClockBit(hud, kMarkerBlinkBit) == 0 ? 1 : 0;
      Store<uint8_t>(latch, 1);
    } else {
      Store<uint8_t>(latch, 0);
    }
    SetIndicatorCVisible(meter, uint32_t(visible));
  }
}

// --- Release ----------------------------------------------------------------------------

void ReleasePlayerBadgeItems(uint32_t hud) { ReleasePair(hud, kBadgeMembers); }
void ReleasePlayerPositionItems(uint32_t hud) { ReleasePair(hud, kPositionMembers); }
void ReleasePlayerLapItems(uint32_t hud) { ReleasePair(hud, kLapMembers); }
void ReleasePlayerTextItems(uint32_t hud) { ReleasePair(hud, kTextMembers); }
void ReleasePlayerMeterItems(uint32_t hud) { ReleasePair(hud, kMeterMembers); }

// --- The class ---------------------------------------------------------------------------

namespace {

// The viewed player (the global index) and his car from the race's car
// table in player order.
void TakeViewedPlayer(uint32_t hud) {
  auto h = Hud(hud);
  // The index comes from a global that can change during the race, so update calls this again
  // before anything there uses viewedCar. The index must lie within the car table; without a table
  // the car is 0.
  h->viewedIndex = Load<int32_t>(kViewedCarIndex);
  const uint32_t table = uint32_t(StateWord(offsetof(RaceState, managerWord780)));
  h->viewedCar = table != 0 ? Load<uint32_t>(table + 4 * uint32_t(h->viewedIndex)) : 0;
}
// The viewed car is the first player's: his record and lap times; otherwise
// the second player's.
bool ViewsFirstPlayer(uint32_t hud) {
  // Compares car addresses, not indices, so TakeViewedPlayer has to run first. With no race state
  // and no viewed car both sides are 0 and the answer is the first player.
  return Hud(hud)->viewedCar == uint32_t(StateWord(offsetof(RaceState, players[0].car)));
}

}  // namespace

int32_t ResetTwoPlayerRaceHud(uint32_t hud) {
  const uint32_t state = hud::HudRaceState();
  // Stored before any item is made, because CreatePlayerMeterItems reads the records. They point
  // into the race state and do not copy it, so later updates see current values.
  Two(hud)->firstRecord = state != 0 ? state + kFirstRecordOffset : 0;
  Two(hud)->secondRecord = state != 0 ? state + kSecondRecordOffset : 0;
  hud::BeginRaceHudReset(hud);
  SetUpRaceInfoElement(hud);
  CreateRaceInfoItem(hud);
  CreateHudItemB(hud);
  CreateHudSpriteSet(hud);
  CreateLapPanel(hud);
  if (OneView()) {
    TakeViewedPlayer(hud);
    // Just one of the two maps is made, and update tests the same word to decide whether map A's
    // marker needs moving.
    if (StateWord(kMapBWord) != 0) {
      CreateCourseMapB(hud);
    } else {
      CreateCourseMapA(hud);
    }
    CreateStatusElement(hud);
    CreateHudItemA(hud);
    CreateHudItemC(hud);
    CreateHudItemD(hud);
    CreateEntrantListItem(hud);
    CreatePositionItem(hud);
  } else {
    CreatePlayerBadgeItems(hud);
    CreatePlayerPositionItems(hud);
    CreatePlayerLapItems(hud);
    CreatePlayerTextItems(hud);
    CreatePlayerMeterItems(hud);
  }
  return 0;
}

int32_t UpdateTwoPlayerRaceHud(uint32_t hud) {
  // Leaving before the clock step freezes blinks and fades during a pause, and they resume where
  // they stopped.
  if (GamePausedByEitherByte()) return 0;
  // Comes first because the blinking items below take their phase from this clock.
  UpdateHudClock(hud + HUD_MEMBER(clock));
  StepFadeOverlay(hud + HUD_MEMBER(fade));
  UpdateHudFadeIn(hud);
  UpdateHudItemB(hud);
  // Reaches the layout through the class table, so the slot must already hold the address written
  // by WritePlayerItemClassTables. It runs in both forms, ahead of the branch.
  CallGuest(VirtualRoutine(hud, kRaceHudLayoutSlot), hud);
  UpdateLapPanel(hud);
  if (OneView()) {
    TakeViewedPlayer(hud);
    if (StateWord(kMapBWord) == 0) UpdateMapMarkerItemA(hud);
    UpdateMeterItem(hud);
    UpdateHudItemA(hud);
    UpdateLapTimeList(hud);
    UpdateHudItemD(hud);
    UpdateEntrantList(hud);
    if (const uint32_t item = Hud(hud)->positionItem; item != 0) {
      // Picks the offset of the viewed player's place, which StateWord then reads; as elsewhere, 1
      // is added for display.
      const uint32_t place = ViewsFirstPlayer(hud) ? offsetof(RaceState, players[0].place) : offsetof(RaceState, players[1].place);
      SetTwoNumbers(item, StateWord(place) + 1, StateWord(offsetof(RaceState, carCount)));
    }
  } else {
    UpdatePlayerBadgeItems(hud);
    UpdatePlayerPositionItems(hud);
    UpdatePlayerLapItems(hud);
    UpdatePlayerTextItems(hud);
    UpdatePlayerMeterItems(hud);
  }
  return 0;
}

int32_t LayOutTwoPlayerRaceHud(uint32_t hud) {
  const uint32_t set = Hud(hud)->spriteSet;
  if (set == 0) return 0;
  const int32_t p0 = StateWord(offsetof(RaceState, players[0].place));
  const int32_t p1 = StateWord(offsetof(RaceState, players[1].place));
  // The leader takes slot 1; on equal positions the second player does.
  const int32_t slots[2] = {p0 < p1 ? 1 : 2, p0 < p1 ? 2 : 1};
  const float angle = Load<float>(kImageZero);
  for (int32_t i = 0; i < 2; ++i) {
    const RaceCar* car = CarOf(Record(hud, i));
    if (car == nullptr) continue;
    // The map is flat and takes position components 0 and 2. The third argument follows the
    // player, 1 or 2, while the slot follows the order of the race, so a player keeps his own
    // value when the lead changes.
    PlaceMapMarker(set, slots[i], i + 1, 1, car->position[0], car->position[2], angle);
  }
  return 0;
}

void UpdateLapTimeList(uint32_t hud) {
  const uint32_t list = Hud(hud)->itemC;
  const uint32_t state = hud::HudRaceState();
  if (list == 0 || state == 0) return;
  const bool first = ViewsFirstPlayer(hud);
  // The record and the splits index below must name the same player, so both follow from first.
  const PlayerHudRecord& r = RaceStateAt(state).players[first ? 0 : 1];
  const uint32_t buffer = RaceStateAt(state).buffer;
  const int32_t laps = RaceStateAt(state).laps;
  for (int32_t k = 0; k < laps; ++k) {
    // With 3 laps and 1 completed, row 0 takes its time from the splits, row 1 the running lap
    // clock and row 2 stays at -1, not driven yet. Once all laps are completed no row shows the
    // running clock.
    int32_t value = -1;
    if (k == r.laps) {
      value = r.lapClock;
    } else if (k < r.laps) {
      value = hud::LapTimeFromSplits(buffer, first ? 0 : 1, k);
    }
    SetLapTimeValue(list, k, value);
  }
}

int32_t DrawTwoPlayerRaceHud(uint32_t hud) {
  if (!OneView()) {
    // The paired form draws its parts directly, with the fade overlay last so that it covers them.
    SpriteGroupDrawStub(HudMainElement(hud));
    DrawRaceHudLapPanel(hud);
    DrawElementIfVisible(hud + HUD_MEMBER(fade));
    return 0;
  }
  // The callback captures nothing and gets the HUD as its argument; it supplies the parts of this
  // class for the single view, including the status element that the paired form does not create.
  hud::DrawRaceHudOfView(hud, [](uint32_t h) {
    SpriteGroupDrawStub(HudMainElement(h));
    DrawStatusElement(h);
    DrawRaceHudLapPanel(h);
  });
  return 0;
}

// Undoes the reset without asking which form is active.
int32_t ReleaseTwoPlayerRaceHud(uint32_t hud) {
  UnloadTextureGroup(kHudTextureGroup);
  ReleaseRaceHudBase(hud);
  ReleaseRaceInfo(hud);
  ReleaseHudItemB(hud);
  ReleaseHudSpriteSet(hud);
  ReleaseLapPanel(hud);
  // Both item sets: each release skips what was not made, so the set the
  // reset built goes even when the view word (or the map word) changed
  // since (freeing only the set the words name then would leak the other).
  ReleaseCourseMapA(hud);
  ReleaseCourseMapB(hud);
  ReleaseStatusElement(hud);
  // The status element's meter item, which its release leaves (the next
  // reset would make another).
  FreeMember(hud, HUD_MEMBER(meterItem));
  ReleaseHudItemA(hud);
  ReleaseHudItemC(hud);
  ReleaseHudItemD(hud);
  ReleaseEntrantList(hud);
  ReleasePositionItem(hud);
  ReleasePlayerBadgeItems(hud);
  ReleasePlayerPositionItems(hud);
  ReleasePlayerLapItems(hud);
  ReleasePlayerTextItems(hud);
  ReleasePlayerMeterItems(hud);
  return 0;
}

// --- Data and registration ------------------------------------------------------------

namespace {

// Ties a text to the guest address it is written to; these are the addresses NameFor hands to the
// bind routines.
struct EntryName {
  uint32_t address;
  std::string_view text;
};
// Each within the bytes before the next text or class table of the image.
constexpr EntryName kPlayerItemNames[] = {
    {kPlayerBadgeNames[0], "BADGE2"},   {kPlayerBadgeNames[1], "BADGE1"},
    {kPlayerPositionNames[0], "PLACE2"}, {kPlayerPositionNames[1], "PLACE1"},
    {kPlayerLapNames[0], "PLAP2"},      {kPlayerLapNames[1], "PLAP1"},
    {kPlayerTextNames[0], "PTEXT2"},    {kPlayerTextNames[1], "PTEXT1"},
};

}  // namespace

void WritePlayerItemClassTables() {
  const std::pair<uint32_t, uint32_t> classes[] = {
      {kPlayerBadgeClassTable, kBindPlayerBadgeItemAddress},
      {kPlayerPositionClassTable, kBindPlayerPositionItemAddress},
      {kPlayerLapClassTable, kBindPlayerLapItemAddress},
      {kPlayerTextClassTable, kBindPlayerTextItemAddress},
  };
  // Their creation attaches them with the player index; slot 0 is the
  // items' plain attach.
  for (const auto& [table, bind] : classes) {
    // The attach entry is the address of a host routine, whereas the bind entries are guest
    // addresses that RegisterTwoPlayerRaceHudRoutines has to map to their functions.
    Store<uint32_t>(table + 4 * kWidgetAttachSlot, rex::HostRoutineAddress<&AttachHudItem>());
    Store<uint32_t>(table + 4 * kWidgetBindSlot, bind);
  }
  // The position in this array is the slot number, so the order must match the slots that callers
  // use, such as kRaceHudLayoutSlot. Swapping two entries would make a virtual call run the wrong
  // method.
  const uint32_t methods[kRaceHudClassSlots] = {kSetUpTwoPlayerRaceHudAddress,  kLayOutTwoPlayerRaceHudAddress,
                                                kResetTwoPlayerRaceHudAddress,  kUpdateTwoPlayerRaceHudAddress,
                                                kDrawTwoPlayerRaceHudAddress,   kReleaseTwoPlayerRaceHudAddress};
  for (uint32_t s = 0; s < kRaceHudClassSlots; ++s) Store<uint32_t>(kTwoPlayerRaceHudClassTable + 4 * s, methods[s]);
}

// Must run before the items are bound, as binding passes these addresses as entry names.
void WritePlayerItemNames() {
  for (const EntryName& name : kPlayerItemNames) rex::WriteGuestString(name.address, name.text);
}

// Connects guest addresses to the functions above through adapters. An address placed in a class
// table needs its matching entry here, or a call through that slot finds no routine from this
// list.
void RegisterTwoPlayerRaceHudRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kCreatePlayerBadgeItemsAddress, &rex::GuestAdapter<&CreatePlayerBadgeItems>);
  builder.Add(kCreatePlayerPositionItemsAddress, &rex::GuestAdapter<&CreatePlayerPositionItems>);
  builder.Add(kCreatePlayerLapItemsAddress, &rex::GuestAdapter<&CreatePlayerLapItems>);
  builder.Add(kCreatePlayerTextItemsAddress, &rex::GuestAdapter<&CreatePlayerTextItems>);
  builder.Add(kCreatePlayerMeterItemsAddress, &rex::GuestAdapter<&CreatePlayerMeterItems>);
  builder.Add(kBindPlayerBadgeItemAddress, &rex::GuestAdapter<&BindPlayerBadgeItem>);
  builder.Add(kBindPlayerPositionItemAddress, &rex::GuestAdapter<&BindPlayerPositionItem>);
  builder.Add(kBindPlayerLapItemAddress, &rex::GuestAdapter<&BindPlayerLapItem>);
  builder.Add(kBindPlayerTextItemAddress, &rex::GuestAdapter<&BindPlayerTextItem>);
  builder.Add(kUpdatePlayerBadgeItemsAddress, &rex::GuestAdapter<&UpdatePlayerBadgeItems>);
  builder.Add(kUpdatePlayerPositionItemsAddress, &rex::GuestAdapter<&UpdatePlayerPositionItems>);
  builder.Add(kUpdatePlayerLapItemsAddress, &rex::GuestAdapter<&UpdatePlayerLapItems>);
  builder.Add(kUpdatePlayerTextItemsAddress, &rex::GuestAdapter<&UpdatePlayerTextItems>);
  builder.Add(kUpdatePlayerMeterItemsAddress, &rex::GuestAdapter<&UpdatePlayerMeterItems>);
  builder.Add(kReleasePlayerBadgeItemsAddress, &rex::GuestAdapter<&ReleasePlayerBadgeItems>);
  builder.Add(kReleasePlayerPositionItemsAddress, &rex::GuestAdapter<&ReleasePlayerPositionItems>);
  builder.Add(kReleasePlayerLapItemsAddress, &rex::GuestAdapter<&ReleasePlayerLapItems>);
  builder.Add(kReleasePlayerTextItemsAddress, &rex::GuestAdapter<&ReleasePlayerTextItems>);
  builder.Add(kReleasePlayerMeterItemsAddress, &rex::GuestAdapter<&ReleasePlayerMeterItems>);
  builder.Add(kResetTwoPlayerRaceHudAddress, &rex::GuestAdapter<&ResetTwoPlayerRaceHud>);
  builder.Add(kUpdateTwoPlayerRaceHudAddress, &rex::GuestAdapter<&UpdateTwoPlayerRaceHud>);
  builder.Add(kDrawTwoPlayerRaceHudAddress, &rex::GuestAdapter<&DrawTwoPlayerRaceHud>);
  builder.Add(kReleaseTwoPlayerRaceHudAddress, &rex::GuestAdapter<&ReleaseTwoPlayerRaceHud>);
  builder.Add(kLayOutTwoPlayerRaceHudAddress, &rex::GuestAdapter<&LayOutTwoPlayerRaceHud>);
  builder.Add(kUpdateLapTimeListAddress, &rex::GuestAdapter<&UpdateLapTimeList>);
}

}  // namespace game
