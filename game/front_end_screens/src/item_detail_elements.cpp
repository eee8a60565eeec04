// The item detail text elements: names, kinds and values of the item a
// screen has selected, read from the record tables, the progress block and
// the map menu's selection.
#include "game/front_end/record_tables.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_queries.h"
#include "game/save_data/save_driver.h"
#include "rex/memory.h"
#include "text_elements.h"

namespace game {

namespace {

constexpr uint32_t kCompareItems = 11872;
constexpr uint32_t kShadeFlags = 15636;
constexpr uint32_t kOwnedFlags = 15624;
constexpr uint32_t kAltFlagTable = 15696;
constexpr uint32_t kDetailTextId = 12160;
constexpr int32_t kCompareCount = 3;

int32_t ItemName(const TextElement& e, int32_t item) { return 15005000 + GetItemCategory(e.q.tables, item); }
int32_t ItemKind(const TextElement& e, int32_t item) { return 15004000 + GetItemField28(e.q.tables, item); }

// The flag word of the preview item in a per-item table of the screen.
int32_t ItemFlag(const TextElement& e, uint32_t table_word) {
  return SetArrayWord(Load<uint32_t>(e.q.screen + table_word), e.q.s.recordTables.itemCount, e.q.s.detailRecord);
}

}  // namespace

int32_t FillItemDetailElement(const TextElement& e, int32_t id, bool& handled) {
  handled = true;
  const FrontEndScreen& s = e.q.s;
  const ProgressBlock& p = e.q.p;
  const uint32_t t = e.q.tables;
  const int32_t preview = s.detailRecord;
  if (id >= 3003014 && id <= 3003018) {
    const int32_t table = e.q.Word(kAltFlagTable) != 0 ? 4 : id - 3003014;
    const int32_t k = p.stageKey;
    if (uint32_t(k) >= 50u) return NoteOutside(1);
    const int32_t w = Load<int32_t>(kProgressBlock + 208 + 200 * uint32_t(table) + 4 * uint32_t(k));
    for (uint32_t b = 0; b < 3; ++b) e.Id(b, (w >> b) & 1 ? 3003010 : 3003011);
    return 0;
  }
  if (id >= 7004001 && id <= 7004009) {
    const int32_t item = e.q.Word(kCompareItems + 4 * uint32_t((id - 7004001) / kCompareCount));
    switch ((id - 7004001) % kCompareCount) {
      case 0: return e.Id(0, ItemName(e, item));
      case 1: return e.Id(0, GetItemField72(t, item));
      default: return e.Id(0, ItemKind(e, item));
    }
  }
  switch (id) {
    case 3003002: return e.Id(0, GetStageField20(t, s.spinItem));
    case 3004007: return e.PlainDraw(p.selectedCategory + 15005004);
    case 3005006: return e.Id(0, ItemName(e, preview));
    case 3005007:
    case 8003006:
      return e.Id(0, ItemFlag(e, id == 3005007 ? kShadeFlags : kOwnedFlags) == 0 ? 4004016 : GetItemField72(t, preview));
    case 3005008:
      if (ItemFlag(e, kShadeFlags) == 0) return e.TimedDraw(3005010, 3005010, 0);
      return e.Id(0, ItemKind(e, preview));
    case 3005009: {
      if (ItemFlag(e, kShadeFlags) == 0) return e.TimedDraw(3005011, 3005011, 0);
      const int32_t v = GetItemField84(t, preview);
      e.Number(0, v);
      return e.Number(1, SaturatingInt(kUnitFactor * float(v)));
    }
    case 3005012: return e.PlainDraw(GetItemField80(t, preview));
    case 3050001: return e.Id(0, 3005004 + (s.perPlayerMode == 0 ? int32_t(p.firstProfileOption) : int32_t(p.localPlayerOption[0])));
    case 3060001:
      e.Id(0, ItemName(e, preview));
      return ItemFlag(e, kShadeFlags) == 0 ? e.Text(1, kFmtEmptyNumber) : e.Id(1, ItemKind(e, preview));
    case 3060004: {
      int32_t index = 0;
      if (p.rivalMode == 0) {
        index = int32_t(GuestRef<SaveDriver>(SaveDriverObject())->slotInputs[3]);
      } else if (p.rivalMode == 1) {
        index = preview;
      } else {
        return 1;
      }
      e.Id(0, ItemName(e, index));
      return e.Id(1, ItemKind(e, index));
    }
    case 4004021:
    case 4004022:
    case 4004023: return e.Number(0, s.optionValues[id - 4004021]);
    case 4005008: return e.Id(0, 3007001 + p.menuSetting);
    case 7003005: return e.Id(0, 7003005 + p.localLapCount);
    case 7031001: return e.Id(0, 3005004 + p.localPlayerOption[1]);
    case 7031002: {
      const int32_t item = e.q.Word(kCompareItems);
      e.Id(0, ItemName(e, item));
      return e.Id(1, ItemKind(e, item));
    }
    case 20009003: return e.Id(0, 15005000 + s.savedCategory);
    case 20059001:
      if (p.rivalMode == 0) return e.Id(0, GetItemField72(t, int32_t(GuestRef<SaveDriver>(SaveDriverObject())->slotInputs[3])));
      if (p.rivalMode == 1) return e.Id(0, GetItemField72(t, preview));
      return 1;
    case 20059002:
      if (p.rivalMode == 0) return e.Id(0, 3005004 + int32_t(GuestRef<SaveDriver>(SaveDriverObject())->gameStateWord));
      if (p.rivalMode == 1) return e.Id(0, 3005004 + p.firstProfileOption);
      return 1;
    case 22001001: return e.Id(0, e.q.Word(kDetailTextId));
    default: handled = false; return 0;
  }
}

}  // namespace game
