// The ranking text elements of the list screens: the rows of the 48- and
// 64-byte ranking entries (the screen's own entries or the downloaded
// pages, 10 entries a page), the selected entry and the player's own entry,
// and the ranking summaries. A row past the entries shows nothing.
#include "game/front_end/record_tables.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_queries.h"
#include "rex/memory.h"
#include "text_elements.h"

namespace game {

namespace {

constexpr uint32_t kRankUseLocal = 12244;
constexpr uint32_t kRankMine64 = 14840;
constexpr uint32_t kRankSummary = 14928;
constexpr uint32_t kRankSummaryValue = 14948;
constexpr uint32_t kRankTotalFlag = 14976;
constexpr uint32_t kRankTotal = 14996;
constexpr uint32_t kListValue = 12344;
constexpr int32_t kTimeAdvance = 26;
constexpr uint32_t kRankNameSize = 16;

bool Downloaded(const TextElement& e) { return e.q.Word(kListSource) == 2; }

// Row r of the 48-byte ranking: own entry r + 1, or page entry r of the
// page; 0 past the entries.
uint32_t Row48(const TextElement& e, int32_t row) {
  if (!Downloaded(e)) return ScreenListEntry48(e.q.screen, false, row + 1);
  return ScreenListEntry48(e.q.screen, true, kPageEntries * e.q.Word(kListPage) + row);
}
uint32_t Row64(const TextElement& e, int32_t row) {
  if (!Downloaded(e) || e.q.Word(kRankUseLocal) != 0) return ScreenListEntry64(e.q.screen, false, row + 1);
  return ScreenListEntry64(e.q.screen, true, kPageEntries * e.q.Word(kListPage) + row);
}
// The selected 64-byte entry (the cursor row, 1-based on the pages).
uint32_t Selected64(const TextElement& e) {
  const int32_t selected = e.q.Word(kListRow);
  if (!Downloaded(e)) return ScreenListEntry64(e.q.screen, false, selected);
  return ScreenListEntry64(e.q.screen, true, kPageEntries * e.q.Word(kListPage) + selected - 1);
}

int32_t TimeSum(uint32_t entry) {
  return int32_t(Load<uint32_t>(entry + 36) + Load<uint32_t>(entry + 44) + Load<uint32_t>(entry + 52));
}

// The item kind text of an item value: the first item whose +92 is the
// value, else the last item looked at.
int32_t ItemKindText(const TextElement& e, int32_t value) {
  const int32_t items = e.q.s.recordTables.itemCount;
  int32_t k = 0;
  while (k < items - 1 && GetItemField92(e.q.tables, k) != value) ++k;
  return 15004004 + GetItemField28(e.q.tables, items > 0 ? k : -1);
}

int32_t Row48Element(const TextElement& e, int32_t id) {
  int32_t row = 0;
  uint32_t field = 0;
  if (id >= 6028002 && id <= 6028011) {
    row = id - 6028002;
    field = 8;
  } else if (id >= 6028024 && id <= 6028033) {
    row = id - 6028024;
    field = 12;
  } else {
    row = id - 6028057;
    field = 28;
  }
  const uint32_t entry = Row48(e, row);
  if (entry == 0) return 1;
  if (field == 12) return e.GuestText(0, entry + 12, kRankNameSize);
  return e.Number(0, Load<int32_t>(entry + field));
}

int32_t Row64Element(const TextElement& e, int32_t id) {
  const int32_t run = (id - 20050050) / 10;
  const int32_t row = (id - 20050050) % 10;
  const uint32_t entry = Row64(e, row);
  if (entry == 0) return 1;
  switch (run) {
    case 0: return e.Number(0, Load<int32_t>(entry + 24));
    case 1: return e.GuestText(0, entry + 8, kRankNameSize);
    case 2:
      e.Time(TimeSum(entry));
      return e.TimedDraw(id, id, kTimeAdvance);
    case 3: return e.Id(0, ClassTextId(Load<int32_t>(entry + 32)));
    default: return e.Id(0, ItemKindText(e, Load<int32_t>(entry + 32)));
  }
}

}  // namespace

int32_t ClassTextId(int32_t value) { return value < 13 ? 15006001 + value : 15005988 + value; }

int32_t FillRankingElement(const TextElement& e, int32_t id, bool& handled) {
  handled = true;
  if ((id >= 6028002 && id <= 6028011) || (id >= 6028024 && id <= 6028033) || (id >= 6028057 && id <= 6028066)) {
    return Row48Element(e, id);
  }
  if (id >= 20050050 && id <= 20050099) return Row64Element(e, id);
  if (id >= 10001030 && id <= 10001033) {
    const uint32_t entry = Selected64(e);
    if (entry == 0) return 1;
    const int32_t time = id == 10001033 ? TimeSum(entry) : Load<int32_t>(entry + 36 + 8 * uint32_t(id - 10001030));
    e.Time(time);
    return e.TimedDraw(id, id, kTimeAdvance);
  }
  const uint32_t mine = e.q.screen + kRankMine64;
  switch (id) {
    case 6003019:
      return e.q.Word(kRankSummary) == 0 ? 1 : e.Number(0, e.q.Word(kRankSummaryValue));
    case 6028012: return e.q.Word(kRankSummary) == 0 ? 1 : e.Number(0, e.q.Word(kRankSummary));
    case 6035001: return e.Number(0, e.q.Word(kListValue));
    case 6053002: return e.Number(0, e.q.Word(kRankTotalFlag) == 0 ? 1000 : e.q.Word(kRankTotal));
    case 10001043:
    case 20051001:
    case 20056001: {
      const uint32_t entry = Selected64(e);
      if (entry == 0) return 1;
      if (id == 10001043) return e.Number(0, Load<int32_t>(entry + 24));
      if (id == 20051001) return e.Id(0, ClassTextId(Load<int32_t>(entry + 32)));
      return e.GuestText(0, entry + 8, kRankNameSize);
    }
    case 20052001: return Load<int32_t>(mine + 24) == 0 ? 1 : e.Number(0, Load<int32_t>(mine + 24));
    case 20052002:
      if (Load<int32_t>(mine + 24) == 0) return 1;
      e.Time(TimeSum(mine));
      return e.TimedDraw(20052002, 20052002, kTimeAdvance);
    case 20052003: return e.Id(0, ClassTextId(Load<int32_t>(mine + 32)));
    case 20052004:
      if (Load<int32_t>(mine + 24) == 0) return 1;
      return e.Id(0, ItemKindText(e, Load<int32_t>(mine + 32)));
    default: handled = false; return 0;
  }
}

}  // namespace game
