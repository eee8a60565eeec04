// The screen movies' list query: one value of a numbered list (a column of a
// list row, the availability of one record among many, a component of a
// packed word) for an index; two ids also reset the selection, one of them
// rebuilds the item filter. Ids of no list answer 0.
#include "game/front_end/record_tables.h"
#include "game/front_end/unlock_evaluation.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_queries.h"
#include "query_context.h"
#include "rex/memory.h"

namespace game {

namespace {

// Routes an id and an index n through one switch to a value. QueryScreenListValue resolves the
// host to its screen, wraps it in a QueryContext and passes it to Dispatch, which reads a list
// entry, record or online word directly or calls one of the scanning helpers. The helpers walk the
// record tables from index 0 and give 0 when nothing matches. Control state passes between calls
// through the screen: the activeSelection that id 660 sets is what GroupAvailable and
// VariantAvailable scan later, outside per-player mode.
constexpr uint32_t kFilterFirstKey = 12356;
constexpr uint32_t kFilterKind = 12364;
constexpr uint32_t kFilterKeyCopy = 13488;
constexpr uint32_t kOnlineBase = 13476;
// A filter kind of 6 stands for no single kind: id 660 then answers every n through EntryAnswer
// instead of comparing n with the kind.
constexpr int32_t kAllKinds = 6;
constexpr int32_t kLookComponents = 3;
constexpr int32_t kPackedFields = 5;
constexpr int32_t kPackedWords = 3;  // words +40, +48, +56 of an entry

// Both choice keys go to -1 rather than 0. SigninCheck in the value query makes the same four
// writes, so a change here belongs there too.
void ResetSelection(const QueryContext& q) {
  q.s.answer3 = 0;
  q.s.choiceSecondKey = -1;
  q.s.choiceFirstKey = -1;
  q.s.textureSetActive = 0;
}

// Id 110's answer: 1, or the category-5 flag for n = 5.
int32_t EntryAnswer(const QueryContext& q, int32_t n) { return n == 5 ? int32_t(q.s.recordTables.category5Flag) : 1; }

// An item with the filter word set and the keys; the variant when `variant`.
bool AnyItem(const QueryContext& q, uint32_t filter, int32_t category, int32_t group, const int32_t* variant) {
  const int32_t items = q.s.recordTables.itemCount;
  for (int32_t j = 0; j < items; ++j) {
    // The filter array holds one word per item, and a 0 word drops the item before its keys are
    // looked at.
    if (SetArrayWord(filter, items, j) == 0) continue;
    // A null variant means that any variant will do. The continue below keeps the null pointer
    // from reaching the comparison that dereferences it.
    if (variant == nullptr) {
      if (GetItemGroup(q.tables, j) == group && GetItemCategory(q.tables, j) == category) return true;
      continue;
    }
    if (GetItemCategory(q.tables, j) == category && GetItemGroup(q.tables, j) == group &&
        GetItemByte45(q.tables, j) == *variant) {
      return true;
    }
  }
  return false;
}

// Outside per-player mode the category is the shared selectedCategory and the filter is
// activeSelection; in per-player mode they are the current player's own category and the
// availability array.
int32_t GroupAvailable(const QueryContext& q, int32_t n) {
  const RecordTableSet& set = q.s.recordTables;
  if (q.s.perPlayerMode == 0) return AnyItem(q, set.activeSelection, q.p.selectedCategory, n, nullptr) ? 1 : 0;
  return AnyItem(q, set.availability, q.PlayerWord(q.p.localCategory), n, nullptr) ? 1 : 0;
}

int32_t VariantAvailable(const QueryContext& q, int32_t n) {
  const FrontEndScreen& s = q.s;
  const RecordTableSet& set = s.recordTables;
  if (s.perPlayerMode != 0) {
    return AnyItem(q, set.availability, q.PlayerWord(q.p.localCategory), q.PlayerWord(q.p.localGroup), &n) ? 1 : 0;
  }
  // A pending choice takes the place of the group stored for the category. Value ids 122 and 672
  // choose the group the same way, so the highest variant reported there and the availability
  // reported here refer to the same group.
  const int32_t group = s.pendingChoice != 0 ? int32_t(s.pendingChoices[0]) : q.CategoryWord(q.p.categoryGroup);
  return AnyItem(q, set.activeSelection, q.p.selectedCategory, group, &n) ? 1 : 0;
}

int32_t EventStatusAnswer(const QueryContext& q, int32_t kind, int32_t n) {
  const int32_t events = q.s.recordTables.eventCount;
  for (int32_t j = 0; j < events; ++j) {
    // The first event that carries both keys decides the answer; later ones are not examined.
    if (GetEventField4(q.tables, j) != kind || GetEventField8(q.tables, j) != n) continue;
    const int32_t status = EventStatus(j);
    // Status 5 becomes 1, statuses 3 and 4 become 2, and the rest become 0, which is also the
    // answer when no event matches.
    if (status == 5) return 1;
    return status == 3 || status == 4 ? 2 : 0;
  }
  return 0;
}

int32_t RewardWord(const QueryContext& q, int32_t kind, int32_t n) {
  const RecordTableSet& set = q.s.recordTables;
  const int32_t rewards = set.rewardCount;
  for (int32_t j = 0; j < rewards; ++j) {
    if (GetRewardField4(q.tables, j) == kind && GetRewardField8(q.tables, j) == n) {
      // Returns the stored word itself, not reduced to 0 or 1, unlike RewardAvailable.
      return SetArrayWord(set.achievement, rewards, j);
    }
  }
  return 0;
}

int32_t RewardAvailable(const QueryContext& q, int32_t n) {
  const RecordTableSet& set = q.s.recordTables;
  const int32_t rewards = set.rewardCount;
  for (int32_t j = 0; j < rewards; ++j) {
    // The arguments change places compared with RewardWord: n is matched against field 4 here,
    // while field 8 must be 1 and the type 14.
    if (SetArrayWord(set.achievement, rewards, j) != 0 && GetRewardType(q.tables, j) == 14 &&
        GetRewardField8(q.tables, j) == 1 && GetRewardField4(q.tables, j) == n) {
      return 1;
    }
  }
  return 0;
}

// The 2-bit field r of word q of the cursor row (own list or page).
int32_t PackedField(const QueryContext& q, int32_t n) {
  // Five fields in each of three words make 0 to 14 the valid range. For n = 7 the word is 7 / 5 =
  // 1 and r is 7 - 5 = 2, so the answer is bits 4 and 5 of column6.
  if (n < 0 || n >= kPackedFields * kPackedWords) return NoteOutside(0);
  const int32_t word = n / kPackedFields;
  const int32_t r = n - kPackedFields * word;
  const uint32_t e = q.CursorEntry64(true);
  if (e == 0) return 0;
  const StatsRecord& row = StatsRecordAt(e);
  // The conversion to unsigned makes the shift below bring in zeros even when the column is
  // negative.
  const uint32_t w = uint32_t(int32_t(word == 0 ? row.column5 : word == 1 ? row.column6 : row.column7));
  return int32_t((w >> (2 * r)) & 3);
}

int32_t LookOffset(const QueryContext& q, int32_t array, int32_t n) {
  const int32_t k = q.s.detailRecord;
  // The unsigned comparison rejects a negative record as well as one past the end, before the
  // array is indexed.
  if (uint32_t(k) >= uint32_t(kPaintWordCount)) return NoteOutside(0);
  const uint32_t w = q.p.paintTint[array][k];
  if (n < 0 || n >= kLookComponents) return 0;
  // Component 0 is the highest of the three bytes: a word of 0x123456 gives 0x12 for n = 0, 0x34
  // for n = 1 and 0x56 for n = 2.
  return int32_t((w >> (8 * (2 - n))) & 0xFF);
}

int32_t Dispatch(const QueryContext& q, int32_t id, int32_t n) {
  FrontEndScreen& s = q.s;
  const RecordTableSet& set = s.recordTables;
  const uint32_t t = q.tables;
  const bool paged = q.Word(kListSource) == 2;
  const int32_t page = q.Word(kListPage);
  const int32_t row = q.Word(kListRow);
  switch (id) {
    case 110:
      ResetSelection(q);
      // Value id 431 answers 0 only for mode 2, so after this call it answers 1 exactly when
      // optionWord116 was not 0.
      q.p.rivalMode = q.p.optionWord116 == 0 ? 2 : 1;
      return EntryAnswer(q, n);
    case 121:
    case 671: return GroupAvailable(q, n);
    case 123:
    case 673: return VariantAvailable(q, n);
    case 300: return RewardAvailable(q, n);
    // The movie counts these list positions from 1, the tables from 0.
    case 321: return GetEventListKey(t, n - 1);
    case 324: return GetRewardListKeyA(t, n - 1);
    case 326: return GetRewardListKeyB(t, n - 1);
    case 327: {
      // With no first noted event the answer is 0 even for n = 2. Otherwise both keys are packed
      // in one number: field 4 = 3 and field 8 = 12 give 3012.
      int32_t k = set.firstNotedEvent;
      if (k == -1) return 0;
      if (n == 2) k = set.lastNotedEvent;
      return 1000 * GetEventField4(t, k) + GetEventField8(t, k);
    }
    case 328: return n == 2 ? int32_t(set.secondCompletedMajor) : int32_t(set.completedMajor);
    case 402: {
      const uint32_t e = ScreenListEntry64(q.screen, paged, paged ? n - 1 : n);
      return e == 0 ? 0 : StatsRecordAt(e).friendFlag;
    }
    case 403: {
      // Paged rows count from 1 within the page, own rows from 0 over the whole list. With n = 3
      // on page 2 this reads entry 2 * kPageEntries + 2; in the own list it reads entry 3.
      const uint32_t e = ScreenListEntry64(q.screen, paged, paged ? kPageEntries * page + n - 1 : n);
      return e == 0 ? 0 : MapSelectionToItem(StatsRecordAt(e).column8);
    }
    case 404:
    case 413: {
      const uint32_t e = ScreenListEntry64(q.screen, paged, paged ? kPageEntries * page + n - 1 : n);
      return e == 0 ? 0 : (id == 404 ? StatsRecordAt(e).column7Bit31 : StatsRecordAt(e).column7Bit30);
    }
    case 422: return PackedField(q, n);
    case 602: {
      const uint32_t e = ScreenListEntry48(q.screen, paged, paged ? row - 1 : n);
      return e == 0 ? 0 : RatingRecordAt(e).friendFlag;
    }
    case 603: {
      const uint32_t e = ScreenListEntry48(q.screen, paged, paged ? kPageEntries * page + n - 1 : n);
      return e == 0 ? 0 : MapSelectionToItem(RatingRecordAt(e).column1);
    }
    case 604: {
      const uint32_t e = ScreenListEntry48(q.screen, paged, paged ? kPageEntries * page + n - 1 : n);
      return e == 0 ? 0 : RatingRecordAt(e).column2Bit31;
    }
    case 621: return ScreenOnlineWord(q.screen, 12952, q.Word(kOnlineBase) + n);
    case 681: return ScreenOnlineWord(q.screen, 13016, q.Word(kOnlineBase) + n);
    case 682: return ScreenOnlineWord(q.screen, 12888, q.Word(kOnlineBase) + n);
    case 622: return ScreenOnlineWord(q.screen, 13400, q.Word(kOnlineBase) + n) > 4 ? 1 : 0;
    case 631: return 0;
    case 632:
    case 637: {
      const uint32_t r = ScreenPlayerRecord(q.screen, n);
      return r == 0 ? 0 : Load<int32_t>(r + (id == 632 ? 28 : 56));
    }
    case 633: {
      const uint32_t r = ScreenPlayerRecord(q.screen, n);
      // A missing record answers -1 here, not 0. The word at +8 is a stage index, turned into that
      // stage's field 52.
      return r == 0 ? -1 : GetStageField52(t, Load<int32_t>(r + 8));
    }
    case 635: return q.Word(12320);
    case 660: {
      ResetSelection(q);
      const int32_t first = q.Word(kFilterFirstKey);
      const int32_t kind = q.Word(kFilterKind);
      q.SetWord(kFilterKeyCopy, first);
      FilterItemList(t, first, kind, 1);
      // Must follow FilterItemList, so that the selection is taken as that call leaves it. The
      // write goes through TableSet because set is a const reference.
      TableSet(t).activeSelection = uint32_t(set.secondSelection);
      if (kind == kAllKinds) return EntryAnswer(q, n);
      // With a single kind chosen only that index answers 1: kind 3 gives 1 for n = 3 and 0 for n
      // = 4.
      return kind == n ? 1 : 0;
    }
    // The comparison with 0 turns the neutral answer round: an index outside the array reads as 0
    // and so answers 1 here, while ids 622 and 686 answer 0 for it.
    case 684: return ScreenOnlineWord(q.screen, 13144, q.Word(kOnlineBase) + n) == 0 ? 1 : 0;
    case 686: return ScreenOnlineWord(q.screen, 13400, q.Word(kOnlineBase) + n) == 7 ? 1 : 0;
    case 901: return AnyItem(q, set.availability, s.searchKeys[0], s.searchKeys[1], &n) ? 1 : 0;
    case 914:
    case 915:
    case 916: return LookOffset(q, id - 914, n);
    default:
      // The id carries the first key: 301 to 308 become kinds 1 to 8, and 311 to 318 do the same
      // for rewards below.
      if (id >= 301 && id <= 308) return EventStatusAnswer(q, id - 300, n);
      if (id >= 311 && id <= 318) return RewardWord(q, id - 310, n);
      return 0;
  }
}

}  // namespace

int32_t QueryScreenListValue(uint32_t host, int32_t id, int32_t n) { return Dispatch(QueryContext(HostScreen(host)), id, n); }

}  // namespace game
