/*
 * Creates, binds, updates and releases the small HUD items that show laps, times, positions and
 * the entrant list. Creation allocates an item, stores it in a HUD member and attaches it to the
 * main element; the bind functions then look up entries by name and keep their indexes in the
 * item. The update functions read the race state and pass values to the display setters, leaving
 * the item untouched when it or the race state is missing. Two HUD words carry state between
 * calls: the last lap row, and the target time copied when the lap total item is created.
 */
#include "game/hud/race_hud_base.h"

#include "console/heap.h"
#include "game/car_dynamics/race_car.h"
#include "game/race_modes/race_state.h"
#include "hud_internal.h"
#include "game/screen_elements/screen_layout.h"

namespace game {

namespace {

using hud::BindConsecutive;
using hud::CreateItem;
using hud::Find;
using hud::FreeMember;
using hud::NewItem;

// Race state words the items read: the cars in player order are the
// manager's word +780, their count the second car count.
constexpr uint32_t kCarTableWord = offsetof(RaceState, managerWord780);
constexpr uint32_t kCarTableCountWord = offsetof(RaceState, carCountB);
constexpr int32_t kAlternativeEntrantTexts = 5;
constexpr int32_t kTwoPlayerRaceMode = 3;
constexpr int32_t kRaceOverPhase = 2;
// The time display stops at five minutes.
constexpr int32_t kTimeDisplayLimit = 900000;
// Rows of the lap time list.
constexpr int32_t kListRows = 3;
// The lap index from which the list keeps only the row it remembers.
constexpr uint32_t kListLapLimit = 4;
constexpr int32_t kEntrantListEntries = 11;

// A race state word; 0 while no race state exists.
int32_t StateWord(uint32_t offset) {
  // The pointer is fetched again on each call, so 0 can mean either a stored zero or no race
  // state. Callers that must tell these apart test HudRaceState or FirstPlayer themselves.
  const uint32_t state = hud::HudRaceState();
  return state != 0 ? Load<int32_t>(state + offset) : 0;
}
// The result points into the race state itself, so it is only good while that state exists.
const PlayerHudRecord* FirstPlayer() {
  const uint32_t state = hud::HudRaceState();
  return state != 0 ? &RaceStateAt(state).players[0] : nullptr;
}

// The same after storing the class's own table (its destructor).
void DestroyMember(uint32_t hud, uint32_t member, uint32_t table) {
  const uint32_t item = Load<uint32_t>(hud + member);
  if (item == 0) return;
  // The table is stored while the block is still allocated; after the delete the item must not be
  // written to.
  Store<uint32_t>(item, table);
  console::OperatorDelete(item);
  Store<uint32_t>(hud + member, 0);
}

#define HUD_MEMBER(field) uint32_t(offsetof(RaceHudBase, field))

}  // namespace

// --- Creation and release ---------------------------------------------------------------

void CreateHudItemA(uint32_t hud) {
  CreateItem(hud, sizeof(HudItemA), kHudItemAClassTable, HUD_MEMBER(itemA));
}

void CreateHudItemB(uint32_t hud) {
  CreateItem(hud, sizeof(HudItemB), kHudItemBClassTable, HUD_MEMBER(itemB));
}

void CreateHudItemC(uint32_t hud) {
  const uint32_t item = CreateItem(hud, sizeof(HudItemC), kHudItemCClassTable, HUD_MEMBER(itemC));
  if (item == 0) return;
  const int32_t laps = StateWord(offsetof(RaceState, laps));
  // Only rows the race has laps for are shown: with 2 laps, rows 0 and 1 are visible and row 2 is
  // hidden. Without a race state the lap count is 0 and all three rows are hidden.
  for (int32_t row = 0; row < kListRows; ++row) SetLapRowVisible(item, row, row < laps ? 1 : 0);
  // UpdateHudItemC compares the player's lap with this row to notice a finished lap, so it starts
  // at the first row.
  Hud(hud)->lastLapRow = 0;
}

void CreateHudItemD(uint32_t hud) {
  const uint32_t item = CreateItem(hud, sizeof(HudItemD), kHudItemDClassTable, HUD_MEMBER(itemD));
  // The time stays hidden until UpdateHudItemD has a value to show and makes it visible.
  if (item != 0) SetSwitchedTimeVisible(item, 0);
}

void CreateEntrantListItem(uint32_t hud) {
  // NewItem is used in place of CreateItem because this attach takes a third argument, the choice
  // of entrant texts, which the general attach through the class table does not pass.
  const uint32_t item = NewItem(hud, kEntrantListSize, kEntrantListClassTable, HUD_MEMBER(entrantList));
  if (item == 0) return;
  const uint32_t alternative = StateWord(offsetof(RaceState, header.grade)) == kAlternativeEntrantTexts ? 1 : 0;
  AttachRaceBoard(item, HudMainElement(hud), alternative);
}

void CreatePositionItem(uint32_t hud) {
  CreateItem(hud, kPositionItemSize, kPositionItemClassTable, HUD_MEMBER(positionItem));
}

void CreateLapTotalItem(uint32_t hud) {
  CreateItem(hud, kLapNumberItemSize, kLapTotalClassTable, HUD_MEMBER(lapTotalItem));
  // Keeps the target time as it was at this moment. UpdateLapCountItem compares it with the
  // current one to tell whether the target has changed since. It is stored even when the item
  // could not be allocated.
  Hud(hud)->raceRecordCopy = StateWord(offsetof(RaceState, targetTotalTime));
}

void CreateLapCountItem(uint32_t hud) {
  CreateItem(hud, kLapNumberItemSize, kLapCountClassTable, HUD_MEMBER(lapCountItem));
}

void ReleaseGaugeLayout(uint32_t hud) {
  auto h = Hud(hud);
  if (h->gaugeLayout == 0) return;
  DestroyScreenLayout(h->gaugeLayout);
  if (const uint32_t layout = h->gaugeLayout; layout != 0) {
    DestroyScreenLayoutAndData(layout);
    console::OperatorDelete(layout);
  }
  h->gaugeLayout = 0;
}

// The table given here must be that of the member's own class, since DestroyMember writes it into
// the item before deleting it.
void ReleaseHudSpriteSet(uint32_t hud) { DestroyMember(hud, HUD_MEMBER(spriteSet), kMapWidgetClassTable); }
void ReleaseHudItemC(uint32_t hud) { DestroyMember(hud, HUD_MEMBER(itemC), kHudItemCClassTable); }
void ReleaseHudItemA(uint32_t hud) { FreeMember(hud, HUD_MEMBER(itemA)); }
void ReleaseHudItemB(uint32_t hud) { FreeMember(hud, HUD_MEMBER(itemB)); }
void ReleaseHudItemD(uint32_t hud) { FreeMember(hud, HUD_MEMBER(itemD)); }
void ReleaseEntrantList(uint32_t hud) { FreeMember(hud, HUD_MEMBER(entrantList)); }
void ReleasePositionItem(uint32_t hud) { FreeMember(hud, HUD_MEMBER(positionItem)); }
void ReleaseLapTotalItem(uint32_t hud) { FreeMember(hud, HUD_MEMBER(lapTotalItem)); }
void ReleaseLapCountItem(uint32_t hud) { FreeMember(hud, HUD_MEMBER(lapCountItem)); }

// The panel, the table and both lap lines are separate allocations; FreeMember skips those that
// were not made.
void ReleaseLapPanel(uint32_t hud) {
  FreeMember(hud, HUD_MEMBER(lapPanel));
  FreeMember(hud, HUD_MEMBER(lapTable));
  FreeMember(hud, HUD_MEMBER(lapLines[0]));
  FreeMember(hud, HUD_MEMBER(lapLines[1]));
}

// --- Binding methods --------------------------------------------------------------------

int32_t AttachHudItem(uint32_t item, uint32_t element) {
  // The element must be stored before the bind call, because the bind functions search it through
  // the item's word at + 4.
  Store<uint32_t>(item + 4, element);
  CallGuest(VirtualRoutine(item, kWidgetBindSlot), item, element);
  return 0;
}

void BindHudItemA(uint32_t item) { GuestRef<HudItemA>(item)->signEntry = Find(item, kHudItemALabelName); }

void BindHudItemB(uint32_t item) { BindConsecutive(item, offsetof(HudItemB, countdownEntries), kHudItemBName, 4); }

void BindHudItemC(uint32_t item) {
  auto c = GuestRef<HudItemC>(item);
  c->labelEntry = Find(item, kHudItemCNames[0]);
  // Each row has a name of its own, at 1 to 3 in the table after the label at 0, so the rows need
  // not be neighbours in the element.
  for (int32_t row = 0; row < kListRows; ++row) c->rowFirstEntry[row] = Find(item, kHudItemCNames[1 + row]);
}

void BindHudItemD(uint32_t item) {
  auto d = GuestRef<HudItemD>(item);
  d->labelEntry = Find(item, kHudItemDLabelName);
  d->firstDigitEntry = Find(item, kHudItemDTimeName);
}

void BindEntrantListItem(uint32_t item) {
  // One lookup gives the first of eleven entries and the rest are counted up from it, so the
  // element's entries must stay consecutive in this order.
  BindConsecutive(item, offsetof(RaceBoard, entryTable), kEntrantListName, kEntrantListEntries);
}

void BindLapLineItem(uint32_t item) {
  auto l = GuestRef<LapLineItem>(item);
  // The side picks the name, so it has to be set in the item before the bind runs.
  l->entry = Find(item, kLapLineNames[l->side == 0 ? 0 : 1]);
}

void BindLapTableItem(uint32_t item) {
  BindConsecutive(item, offsetof(LapTableItem, rowEntries), kLapTableRowsName, 8);
  GuestRef<LapTableItem>(item)->layoutEntry = Find(item, kLapTableLayoutName);
}

void BindPositionItem(uint32_t item) { BindConsecutive(item, 8, kPositionItemName, 6); }

void BindLapTotalItem(uint32_t item) {
  // The lap total and lap count items share this structure and differ only in the names they look
  // up.
  auto t = GuestRef<TimeDisplay>(item);
  t->labelEntry = Find(item, kLapTotalLabelName);
  t->firstDigitEntry = Find(item, kLapTotalNumberName);
}

void BindLapCountItem(uint32_t item) {
  auto t = GuestRef<TimeDisplay>(item);
  t->labelEntry = Find(item, kLapCountLabelName);
  t->firstDigitEntry = Find(item, kLapCountNumberName);
}

// --- Updates (a member that was not made is skipped) -------------------------------------

void UpdateHudItemC(uint32_t hud) {
  const uint32_t item = Hud(hud)->itemC;
  const PlayerHudRecord* player = FirstPlayer();
  if (item == 0 || player == nullptr) return;
  auto h = Hud(hud);
  int32_t n = player->laps;
  if (n < 0) n = 0;
  // From lap index 4 on no row is written; only the index is remembered. Index 3 still passes,
  // because the third row has yet to receive its finished time.
  if (uint32_t(n) >= kListLapLimit) {
    h->lastLapRow = n;
    return;
  }
  const int32_t left = h->lastLapRow;
  // When the lap goes from 0 to 1, row 0 gets the finished lap time and row 1 starts to show the
  // running clock. At 3, row 2 gets its final time and no row runs.
  if (n != left) {
    // The row left gets the lap just finished, marked when it is the best.
    SetLapTimeValue(item, left, player->lastLap);
    if (player->lastLap == player->bestLap) HighlightLapRow(item, left);
  }
  if (n < kListRows) SetLapTimeValue(item, n, player->lapClock);
  h->lastLapRow = n;
}

void UpdateHudItemD(uint32_t hud) {
  const uint32_t item = Hud(hud)->itemD;
  if (item == 0 || hud::HudRaceState() == 0) return;
  if (StateWord(offsetof(RaceState, header.raceKind)) == kTwoPlayerRaceMode) return;
  int32_t t = StateWord(offsetof(RaceState, timeLeft));
  // At or above the limit the item keeps the value and visibility it already had. Below it,
  // negative times are shown as 0.
  if (t >= kTimeDisplayLimit) return;
  if (t <= 0) t = 0;
  SetSwitchedTimeValue(item, t);
  SetSwitchedTimeVisible(item, 1);
}

void UpdateEntrantList(uint32_t hud) {
  const uint32_t item = Hud(hud)->entrantList;
  if (item == 0) return;
  const uint32_t cars = uint32_t(StateWord(kCarTableWord));
  const int32_t count = StateWord(kCarTableCountWord);
  int32_t shown = 0;
  // The table is tested in the loop condition, so a count without a table reads nothing. Empty
  // slots in the table are skipped as well.
  for (int32_t k = 0; k < count && cars != 0; ++k) {
    const uint32_t address = Load<uint32_t>(cars + 4 * uint32_t(k));
    if (address == 0) continue;
    // A board line: the car's pulse state and request, its three levels and
    // their margin; cars out of the race are left out.
    const RaceCar& car = *GuestRef<RaceCar>(address);
    if (car.active == 0) continue;
    UpdateRaceBoardSlot(item, shown, car.pulseStateCopy, car.pulseRequest, car.levelCopies[0], car.levelCopies[1],
                        car.levelCopies[2], car.levelMargin);
    ++shown;
  }
  ShowRaceBoardSlot(item, Hud(hud)->viewedIndex);
}

void UpdatePositionItem(uint32_t hud) {
  const uint32_t item = Hud(hud)->positionItem;
  const PlayerHudRecord* player = FirstPlayer();
  if (item == 0 || player == nullptr) return;
  // The stored place counts from zero, so the leader's 0 is shown as 1, next to the number of
  // cars.
  SetTwoNumbers(item, int32_t(uint32_t(int32_t(player->place)) + 1), StateWord(offsetof(RaceState, carCount)));
}

void UpdateLapTotalItem(uint32_t hud) {
  const uint32_t item = Hud(hud)->lapTotalItem;
  if (item == 0 || hud::HudRaceState() == 0) return;
  SetTimeDisplayValue(item, StateWord(offsetof(RaceState, targetTotalTime)));
}

void UpdateLapCountItem(uint32_t hud) {
  const uint32_t item = Hud(hud)->lapCountItem;
  const PlayerHudRecord* player = FirstPlayer();
  if (item == 0 || player == nullptr) return;
  const int32_t record = StateWord(offsetof(RaceState, targetTotalTime));
  const int32_t shown = player->raceTime;
  // Tinted only when the race is over, the target differs from the copy taken at creation and the
  // player's time equals it. With a copy of 60000, a target now 58000 and a race time of 58000 the
  // digits are tinted; with the target still at 60000 they are not.
  const bool highlight = StateWord(offsetof(RaceState, raceProgress)) == kRaceOverPhase &&
                         Hud(hud)->raceRecordCopy != record && shown == record;
  SetTimeDigitsTinted(item, shown, highlight ? 1 : 0);
}

}  // namespace game
