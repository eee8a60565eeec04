// The list row text elements: the rows of the online player records (with
// the current record's sub-list), the rows of the screen's string list with
// their numbers and records, and the list header. A row whose record or
// string is not there shows nothing.
#include <cstddef>
#include <cstring>

#include "game/front_end/record_tables.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_queries.h"
#include "game/online_manager/online_manager.h"
#include "game/system_services/system_services.h"
#include "rex/memory.h"
#include "text_elements.h"

namespace game {

namespace {

// The list words of the screen object.
constexpr uint32_t recordTop = offsetof(FrontEndScreen, sessionListTop);
constexpr uint32_t recordCurrent = kPlayerRecordIndex;
constexpr uint32_t listNumber = 12336;
constexpr uint32_t listHeader = 12352;  // record key, marker, class, kind, number, code, first entry
constexpr uint32_t stringList = 12376;
constexpr uint32_t listValuesA = 12440;
constexpr uint32_t listValuesB = 12504;
constexpr uint32_t listValuesC = 12568;
constexpr uint32_t listValuesD = 12632;
constexpr uint32_t listRecords = 13340;
constexpr uint32_t subListTop = 13472;
constexpr uint32_t listTop = 13476;
// The same word as the list commands' kCurrentPeer. There it is lowered by 1 before a kick; here
// it indexes the string list unchanged.
constexpr uint32_t listSelected = 13480;
// The string list and the four value lists lie one after another, each 16 words or 64 bytes long:
// 12376 + 64 = 12440. An index past 15 would read the next list.
constexpr int32_t kListStrings = 16;
// List strings are read within this many bytes.
constexpr uint32_t kListStringBound = 64;
constexpr int32_t kSpecialKind = 6;

// Laid directly over the screen's memory at 12352, so the order and width of the fields are fixed;
// the big-endian wrappers convert each word as it is read.
struct Header {
  be<int32_t> recordKey;
  be<int32_t> marker;  // -1 none
  be<int32_t> classValue;
  be<int32_t> kind;
  be<int32_t> number;
  be<int32_t> code;
  // Falls at 12352 + 24 = 12376, which is also word 0 of the string list.
  be<int32_t> firstEntry;
};
static_assert(sizeof(Header) == 28);

const Header& ListHeader(const TextElement& e) { return *GuestRef<Header>(e.q.screen + listHeader); }

// Word n of one of the screen's 16-word lists; false outside.
bool ListWord(const TextElement& e, uint32_t list, int32_t n, int32_t& value) {
  // Outside the list value is left as the caller set it, which is why the callers start it at 0.
  if (n < 0 || n >= kListStrings) return NoteOutside(0) != 0;
  value = e.q.Word(list + 4 * uint32_t(n));
  return true;
}
// The address of string n of the string list; 0 when empty or outside.
uint32_t ListString(const TextElement& e, int32_t n) {
  int32_t address = 0;
  if (!ListWord(e, stringList, n, address)) return 0;
  return uint32_t(address);
}
int32_t StringRow(const TextElement& e, int32_t n) {
  const uint32_t text = ListString(e, n);
  if (text == 0) return 1;
  return e.GuestText(0, text, kListStringBound + 1);
}
// Shows two numbers for row n only if the row has a string. Both words are read before a slot is
// filled, so a failed read leaves the element untouched instead of half filled.
int32_t NumberRow(const TextElement& e, int32_t n, uint32_t first, uint32_t second) {
  int32_t a = 0;
  int32_t b = 0;
  if (ListString(e, n) == 0 || !ListWord(e, first, n, a) || !ListWord(e, second, n, b)) return 1;
  e.Number(0, a);
  return e.Number(1, b);
}

// Turns the lookup's zero address into a null pointer; callers must test for it before reading a
// field.
const PlayerListRecord* Record(const TextElement& e, int32_t k) {
  const uint32_t r = ScreenPlayerRecord(e.q.screen, k);
  return r == 0 ? nullptr : GuestRef<PlayerListRecord>(r).get();
}
const PlayerListRecord* Current(const TextElement& e) { return Record(e, e.q.Word(recordCurrent)); }

int32_t GuestName(const TextElement& e, const char* text, uint32_t field) {
  if (text[0] == 0) return 1;
  // The length is limited to the field, so a name that fills it without a closing zero is not read
  // past its end.
  return e.Text(0, std::string_view(text, strnlen(text, field)));
}

// The sub-list row i of the current record: shown while i - 1 is within the
// record's count and its text is not empty.
int32_t SubListRow(const TextElement& e, int32_t id, int32_t first, int column) {
  const PlayerListRecord* r = Current(e);
  if (r == nullptr) return 1;
  const int32_t i = e.q.Word(subListTop) + (id - first);
  // With a count of 3, row 4 still passes (3 < 3 is false) and row 5 does not.
  if (int32_t(r->subListCount) < i - 1) return 1;
  // The count comes from the record and does not limit the arrays, so the index is checked against
  // their sizes before it is used.
  if (i < 0 || i >= kSubListRows || i >= kSubListTexts) return NoteOutside(1);
  // An empty text hides the row's number columns too, so all three columns of a row appear or
  // vanish together.
  if (r->subListTexts[i][0] == 0) return 1;
  switch (column) {
    case 0: return GuestName(e, r->subListTexts[i], sizeof(r->subListTexts[i]));
    case 1: return e.Number(0, r->numbersA[i]);
    default:
      // numbersC has its own length, so the index is checked against it separately before the
      // read.
      if (i >= int32_t(std::size(r->numbersC))) return NoteOutside(1);
      e.Number(0, r->numbersC[i]);
      return e.Number(1, r->numbersB[i]);
  }
}

int32_t RecordRow(const TextElement& e, int32_t id, int32_t first, int column) {
  const int32_t row = id - first;
  // Column 4 numbers its rows from record 0 and ignores scrolling; the other columns start at the
  // list's top record. With a top of 3, row 2 is record 5 there but record 2 in column 4.
  const PlayerListRecord* r = Record(e, column == 4 ? row : e.q.Word(recordTop) + row);
  if (r == nullptr) return 1;
  switch (column) {
    case 0: {
      // A code without a text gives a negative id, and the row then shows nothing.
      const int32_t t = TextIdFromCode10(r->code);
      return t < 0 ? 1 : e.Id(0, t);
    }
    case 1: return GuestName(e, PlayerRecordName(*r), kPlayerRecordNameSize);
    case 2: return e.Number(0, r->subListCount);
    case 3: return e.Number(0, r->number32);
    default: return e.Number(0, r->number52);
  }
}

int32_t ClassOrNone(int32_t value) { return value == -1 ? 6017101 : ClassTextId(value); }
// Zero has a text of its own, 6017081, while other values count up from 6017077: 2 gives 6017079.
int32_t HeaderWordText(int32_t value) { return value == 0 ? 6017081 : 6017077 + value; }


}  // namespace

// Fills the element for one id: ranges of rows first, then the current record's details, then
// single ids. As handled is set at the start, a row with nothing to show still counts as handled.
int32_t FillListRowElement(const TextElement& e, int32_t id, bool& handled) {
  handled = true;
  const uint32_t t = e.q.tables;
  // These seven ids are the rows after the top one, hence the + 1; the top row itself is 6017104.
  // With a list top of 2, 6017038 shows string 3.
  if (id >= 6017038 && id <= 6017044) return StringRow(e, e.q.Word(listTop) + (id - 6017038) + 1);
  if (id >= 6017045 && id <= 6017076) {
    // The 32 ids are four runs of eight rows: 6017062 is 17 past the start, so it is run 2, row 1.
    const int32_t run = (id - 6017045) / 8;
    const int32_t n = e.q.Word(listTop) + (id - 6017045) % 8;
    if (run == 0) return NumberRow(e, n, listValuesA, listValuesB);
    if (run == 1) return NumberRow(e, n, listValuesD, listValuesC);
    int32_t record = 0;
    // Runs 2 and 3 need both a string and a record word. The string test keeps a leftover record
    // of an empty row from being shown.
    if (ListString(e, n) == 0 || !ListWord(e, listRecords, n, record)) return 1;
    if (run == 2) {
      e.Id(0, 3003004 + GetItemCategory(t, record));
      return e.Id(1, ClassTextId(GetItemField92(t, record)));
    }
    return e.Id(0, 15004004 + GetItemField28(t, record));
  }
  if (id >= 6030016 && id <= 6030023) return RecordRow(e, id, 6030016, 0);
  if (id >= 6031001 && id <= 6031008) return SubListRow(e, id, 6031001, 0);
  if (id >= 6031009 && id <= 6031016) return SubListRow(e, id, 6031009, 1);
  if (id >= 6031017 && id <= 6031024) return SubListRow(e, id, 6031017, 2);
  if (id >= 6041001 && id <= 6041008) return RecordRow(e, id, 6041001, 1);
  if (id >= 6044005 && id <= 6044012) return RecordRow(e, id, 6044005, 2);
  if (id >= 6044013 && id <= 6044020) return RecordRow(e, id, 6044013, 3);
  if (id >= 6044022 && id <= 6044029) return RecordRow(e, id, 6044022, 4);
  // Details of the current record. The null test covers the whole group, so the cases below can
  // read its fields directly.
  if (id >= 6048001 && id <= 6048006) {
    const PlayerListRecord* r = Current(e);
    if (r == nullptr) return 1;
    switch (id) {
      case 6048001: return e.Id(0, GetStageField20(t, r->recordKey));
      case 6048002: return e.Id(0, 15005000 + r->itemValue);
      case 6048003: return e.Id(0, ClassOrNone(r->classValue));
      case 6048004: return e.Id(0, 6017089 + r->code40);
      case 6048005: return e.Number(0, r->number48);
      default: return e.Id(0, HeaderWordText(r->code44));
    }
  }
  const Header& h = ListHeader(e);
  switch (id) {
    case 6005014: {
      const PlayerListRecord* r = Current(e);
      // The number is shown only for a record that has a name; an empty name counts as no player.
      if (r == nullptr || PlayerRecordName(*r)[0] == 0) return 1;
      return e.Number(0, r->number);
    }
    case 6017021: return StringRow(e, e.q.Word(listSelected));
    case 6017037:
      if (SystemLanguage() != 5 && SystemLanguage() != 6) return 0;
      return e.TimedDraw(6017037, 6017037, 0, TimedDrawSizeConst);
    case 6017077: return e.Id(0, HeaderWordText(h.firstEntry));
    case 6017082:
      // Kind 6 is drawn with text 6015003 and fills no slots; the other kinds pair their own text
      // with a class.
      if (h.kind == kSpecialKind) return e.TimedDraw(6017082, 6015003, 0);
      e.Id(0, 6017082 + h.kind);
      // The marker decides whether the class value counts: at -1 the text 6017101 is shown
      // whatever the class value holds.
      return e.Id(1, h.marker == -1 ? 6017101 : ClassTextId(h.classValue));
    case 6017088: return e.Id(0, 6017089 + h.code);
    case 6017092: return e.Id(0, GetStageField20(t, h.recordKey));
    case 6017093: return e.Number(0, h.number);
    case 6017104: return StringRow(e, e.q.Word(listTop));
    case 6054001: {
      e.Number(0, e.q.Word(listNumber));
      // Without an online manager the second number is 0, and the zero address is never passed on
      // to be read.
      const uint32_t record = e.q.s.onlineManager;
      return e.Number(1, record == 0 ? 0 : int32_t(PlayerRecordGet40(record)));
    }
    case 20050001:
      // The header names the stage and category of the list from the same two words that the save
      // driver's player request uses.
      e.Id(0, GetStageField20(t, e.q.s.listRecord));
      return e.Id(1, 15005000 + e.q.s.listCategory);
    default: handled = false; return 0;
  }
}

}  // namespace game
