// The ranking text elements of the list screens: the rows of the 48- and
// 64-byte ranking entries (the screen's own entries or the downloaded
// pages, 10 entries a page), the selected entry and the player's own entry,
// and the ranking summaries. A row past the entries shows nothing.
#include <fmt/format.h>

#include "game/front_end/record_tables.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_queries.h"
#include "rex/memory.h"
#include "text_elements.h"

namespace game {

namespace {

// The ranking words of the screen object.
constexpr uint32_t rankPage = kListPage;
constexpr uint32_t rankUseLocal = 12244;
constexpr uint32_t rankSource = kListSource;
constexpr uint32_t rankSelected = kListRow;
constexpr uint32_t rankMine64 = 14840;
constexpr uint32_t rankTotal = 14976;         // the count flag, the total at +14996
constexpr uint32_t rankTotalValue = 14996;
constexpr uint32_t listValue = 12344;
constexpr int32_t kTimeAdvance = 26;

bool Downloaded(const TextElement& e) { return e.q.Word(rankSource) == 2; }

// Row r of the 48-byte ranking: own entry r + 1, or page entry r of the
// page; 0 past the entries.
uint32_t Row48(const TextElement& e, int32_t row) {
  if (!Downloaded(e)) return ScreenListEntry48(e.q.screen, false, row + 1);
  return ScreenListEntry48(e.q.screen, true, kPageEntries * e.q.Word(rankPage) + row);
}
bool Local64(const TextElement& e) { return !Downloaded(e) || e.q.Word(rankUseLocal) != 0; }
uint32_t Row64(const TextElement& e, int32_t row) {
  if (Local64(e)) return ScreenListEntry64(e.q.screen, false, row + 1);
  return ScreenListEntry64(e.q.screen, true, kPageEntries * e.q.Word(rankPage) + row);
}
// The selected 64-byte entry (the cursor row, 1-based on the pages).
uint32_t Selected64(const TextElement& e) {
  const int32_t selected = e.q.Word(rankSelected);
  if (!Downloaded(e)) return ScreenListEntry64(e.q.screen, false, selected);
  return ScreenListEntry64(e.q.screen, true, kPageEntries * e.q.Word(rankPage) + selected - 1);
}

int32_t RowName(const TextElement& e, const char* name) {
  return e.Text(0, std::string_view(name, strnlen(name, kRankNameSize)));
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
  int column = 0;
  if (id >= 6028002 && id <= 6028011) {
    row = id - 6028002;
  } else if (id >= 6028024 && id <= 6028033) {
    row = id - 6028024;
    column = 1;
  } else {
    row = id - 6028057;
    column = 2;
  }
  const uint32_t entry = Row48(e, row);
  if (entry == 0) return 1;
  const RatingRecord& r = RatingRecordAt(entry);
  if (column == 1) return RowName(e, r.gamerName);
  return e.Number(0, column == 0 ? int32_t(r.rank) : int32_t(r.rating));
}

int32_t Row64Element(const TextElement& e, int32_t id) {
  const int32_t run = (id - 20050050) / 10;
  const int32_t row = (id - 20050050) % 10;
  const uint32_t entry = Row64(e, row);
  if (entry == 0) return 1;
  const StatsRecord& r = StatsRecordAt(entry);
  // A local row that holds no ranked entry (a leaderboard page past the
  // board's last rank leaves its rows cleared) shows nothing, as a row past
  // the downloaded entries does.
  if (Local64(e) && r.rank == 0) return 1;
  switch (run) {
    case 0: return e.Number(0, r.rank);
    case 1: return RowName(e, r.gamerName);
    case 2:
      e.Time(RowTimeSum(r));
      return e.TimedDraw(id, id, kTimeAdvance);
    case 3: return e.Id(0, ClassTextId(r.column9));
    default: return e.Id(0, ItemKindText(e, r.column9));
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
    const StatsRecord& r = StatsRecordAt(entry);
    const be<int32_t>* times[] = {&r.column2, &r.column3, &r.column4};
    e.Time(id == 10001033 ? RowTimeSum(r) : int32_t(*times[id - 10001030]));
    return e.TimedDraw(id, id, kTimeAdvance);
  }
  const StatsRecord& mine = StatsRecordAt(e.q.screen + rankMine64);
  switch (id) {
    case 6003019:
      return e.q.Word(rankSummary) == 0 ? 1 : e.Number(0, e.q.Word(rankSummaryValue));
    case 6028012: return e.q.Word(rankSummary) == 0 ? 1 : e.Number(0, e.q.Word(rankSummary));
    case 6035001: return e.Number(0, e.q.Word(listValue));
    case 6053002: return e.Number(0, e.q.Word(rankTotal) == 0 ? 1000 : e.q.Word(rankTotalValue));
    case 10001043:
    case 20051001:
    case 20056001: {
      const uint32_t entry = Selected64(e);
      if (entry == 0) return 1;
      const StatsRecord& r = StatsRecordAt(entry);
      if (id == 10001043) return e.Number(0, r.rank);
      if (id == 20051001) return e.Id(0, ClassTextId(r.column9));
      const std::string_view name(r.gamerName, strnlen(r.gamerName, kRankNameSize));
      return e.Text(0, fmt::format(fmt::runtime(FmtString), name));
    }
    case 20052001: return mine.rank == 0 ? 1 : e.Number(0, mine.rank);
    case 20052002:
      if (mine.rank == 0) return 1;
      e.Time(RowTimeSum(mine));
      return e.TimedDraw(20052002, 20052002, kTimeAdvance);
    case 20052003: return e.Id(0, ClassTextId(mine.column9));
    case 20052004:
      if (mine.rank == 0) return 1;
      return e.Id(0, ItemKindText(e, mine.column9));
    default: handled = false; return 0;
  }
}

}  // namespace game
