// The item detail text elements: names, kinds and values of the item a
// screen has selected, read from the record tables, the progress block and
// the map menu's selection.
#include <fmt/format.h>

#include "game/draw2d/font_system.h"
#include "game/front_end/record_tables.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_queries.h"
#include "game/front_end_screens/movie_menu_screen.h"
#include "game/front_end_screens/screen_commands.h"
#include "game/save_data/save_driver.h"
#include "game/system_services/system_services.h"
#include "rex/memory.h"
#include "text_elements.h"

namespace game {

namespace {

// The detail words of the screen object (those from +15500 are words of
// its record-table set).
constexpr uint32_t groupPage = 11888;
constexpr uint32_t groupPicked = 11892;
constexpr uint32_t groupKey = 11896;
constexpr uint32_t pickIndex = 12048;
constexpr uint32_t pickListSel = 12052;
constexpr uint32_t sideSelector = 12056;
constexpr uint32_t detailTextId = 12160;
constexpr uint32_t groupCount = 15540;
constexpr uint32_t entryNumber = 15548;
constexpr uint32_t entryPointer = 15552;
constexpr uint32_t sideRecords = 15564;
constexpr uint32_t sideCodes = 15572;
constexpr uint32_t pickLists = 15592;  // each after its count word
constexpr int32_t kDetailDrawText = 9004042;
// Rows on one page of the group list; GroupRow multiplies it by the page word to number the rows.
constexpr int32_t kGroupRows = 6;
// The ids 5005020 to 5005058 are three runs of this many elements, and each run goes through the
// same 13 route records.
constexpr int32_t kRouteElementRows = 13;
constexpr uint32_t kRouteRecords = 6116;
// Clip band set on the font object just for the reward name draw; the pair below is what the font
// is left with afterwards.
constexpr int32_t kMenuNameTop = 240, kMenuNameBottom = 540;
constexpr int32_t kMenuClipTop = 170, kMenuClipBottom = 450;
constexpr uint32_t compareItems = 11872;
constexpr uint32_t shadeFlagTable = 15636;
// Serves as the stride of the ids 7004001 to 7004009: three items with three texts each.
constexpr int32_t kCompareCount = 3;

// Item names shown here are category texts: category 3 gives text 15005003. The item's own text
// comes from GetItemField72 instead.
int32_t ItemName(const TextElement& e, int32_t item) { return 15005000 + GetItemCategory(e.q.tables, item); }
int32_t ItemKind(const TextElement& e, int32_t item) { return 15004000 + GetItemField28(e.q.tables, item); }

// The flag word of the preview item in a per-item table of the screen.
int32_t ItemFlag(const TextElement& e, uint32_t table_word) {
  // table_word is an offset in the screen object, and the word there is the table's address. The
  // item count goes along as the bound for the preview item's index.
  return SetArrayWord(Load<uint32_t>(e.q.screen + table_word), e.q.s.recordTables.itemCount, e.q.s.detailRecord);
}


// Entry word n (0 to 12) of the progress block's route records.
int32_t RouteRecord(int32_t n) { return Load<int32_t>(kProgressBlock + kRouteRecords + 4 * uint32_t(n)); }

// The event code texts of a record: its kind (A) with its number, its
// second kind (B); -1 kinds show nothing.
int32_t KindAndNumber(const TextElement& e, int32_t record) {
  // The kind is mapped before any slot is filled, so a record without a kind returns 1 with the
  // element untouched.
  const int32_t t = MapRecordKindA(GetEventField4(e.q.tables, record));
  if (t == -1) return 1;
  e.Id(0, t);
  return e.Number(1, GetEventField8(e.q.tables, record));
}
int32_t SecondKind(const TextElement& e, int32_t record) {
  const int32_t t = MapRecordKindB(GetEventField12(e.q.tables, record));
  return t == -1 ? 1 : e.Id(0, t);
}

// The entry summary: the entry's two code texts and a number, ordered by
// the language.
int32_t EntrySummary(const TextElement& e) {
  // The entry word can be null while the menu's notify flag is set; the code lookups then run with
  // record 0. Without the flag a null entry ends the element here.
  const uint32_t p = uint32_t(e.q.Word(entryPointer));
  const MovieMenuScreen& menu = MenuAt(MovieMenuScreenObject());
  if (menu.notifyFlag == 0 && p == 0) return 1;
  const int32_t word = p == 0 ? 0 : Load<int32_t>(p);
  // A negative word names the record by its magnitude, so -7 means record 7. Subtracting as
  // unsigned keeps the lowest 32-bit value from overflowing a signed negation.
  const int32_t record = word < 0 ? int32_t(0u - uint32_t(word)) : word;
  int32_t first = TextIdFromCode8(GetEventField4(e.q.tables, record));
  const int32_t second = TextIdFromCode5(GetEventField20(e.q.tables, record));
  int32_t number = e.q.Word(entryNumber);
  // With the notify flag set, side 2 shows number 1 with the fixed text 5001037 in place of the
  // entry's first text. Another side shows one less than the stored number, so 4 becomes 3.
  if (menu.notifyFlag != 0) {
    if (e.q.Word(sideSelector) == 2) {
      number = 1;
      first = 5001037;
    } else {
      number -= 1;
    }
  }
  // Language 2 takes the number in the last slot, after both texts; the other languages take it
  // first. The slot numbers must match the order the language's text expects.
  if (SystemLanguage() == 2) {
    e.Id(0, first);
    e.Id(1, second);
    return e.Number(2, number);
  }
  e.Number(0, number);
  e.Id(1, first);
  return e.Id(2, second);
}

// The picked item of one of the two reward lists, its texts ordered by the
// language.
int32_t PickedItem(const TextElement& e) {
  // Selector 0 takes the list address at 15592, another value the one at 15600. The count sits in
  // the word before each, at 15588 or 15596, which is why list - 4 is read next.
  const uint32_t list = pickLists + (e.q.Word(pickListSel) == 0 ? 0u : 8u);
  const int32_t count = e.q.Word(list - 4);
  // The pick counts from 1. A pick word of 0 becomes -1 and is caught by the range test below,
  // before the list is read.
  const int32_t n = e.q.Word(pickIndex) - 1;
  if (n < 0 || n >= count) return NoteOutside(1);
  const uint32_t t = e.q.tables;
  // The list holds record keys, not items: word n of the list is looked up first, then
  // GetRecordValueF turns it into the item whose texts are shown.
  const int32_t r = GetRecordValueF(t, SetArrayWord(uint32_t(e.q.Word(list)), count, n));
  const int32_t category = GetItemCategory(t, r);
  switch (SystemLanguage()) {
    case 4:
    case 5:
    case 6:
      // Languages 4 to 6 put the item's own text first and its category second, the reverse of the
      // other cases.
      e.Id(0, GetItemField72(t, r));
      return e.Id(1, 15005000 + category);
    case 3:
      // Language 3 keeps the usual order but has a separate text for category 5: 15007001 where
      // the sum would give 15005005.
      e.Id(0, category == 5 ? 15007001 : 15005000 + category);
      return e.Id(1, GetItemField72(t, r));
    default:
      e.Id(0, 15005000 + category);
      return e.Id(1, GetItemField72(t, r));
  }
}

// The group texts of the progress block's group code.
int32_t GroupTexts(const TextElement& e, int32_t id) {
  // The group code leads to an entry index k, with -1 meaning that the group has no entry. Every
  // read of an entry's fields below comes after k is compared with the group count.
  const int32_t g = e.q.p.entryGroup;
  const int32_t k = GetRecordTriple(e.q.tables, g);
  const int32_t count = e.q.Word(groupCount);
  if (id != 3060002) {
    if (k == -1 || k >= count) return 1;
    // 3006006 shows the entry's first text and 3006007 its second; 3060002 shows both together
    // further down.
    return e.Id(0, id == 3006006 ? GetEntryField16(e.q.tables, k) : GetEntryField20(e.q.tables, k));
  }
  if (k != -1) {
    if (k >= count) return 1;
    e.Id(0, GetEntryField16(e.q.tables, k));
    return e.Id(1, GetEntryField20(e.q.tables, k));
  }
  // Groups without an entry still have a text of their own in 3060002: group 2 gives 3007003,
  // paired with the fixed text 3008001.
  if (g >= 1 && g <= 4) {
    e.Id(0, 3007001 + g);
    return e.Id(1, 3008001);
  }
  // Groups 5 and 6 draw their text themselves with TimedDraw, after placing the same id in slot 1.
  // Group 5 uses 3007006 for both.
  if (g == 5 || g == 6) {
    e.Id(1, 3007001 + g);
    return e.TimedDraw(3007001 + g, 3007001 + g, 0);
  }
  return 1;
}

// Covers two runs of six ids: 17003002 to 17003007 show a row number with the entry's first text,
// 17003008 to 17003013 the second text alone.
int32_t GroupRow(const TextElement& e, int32_t id) {
  const int32_t k = GetRecordTriple(e.q.tables, e.q.Word(groupKey));
  const int32_t count = e.q.Word(groupCount);
  if (id >= 17003008) {
    if (k >= count) return 1;
    return e.Id(0, GetEntryField20(e.q.tables, k));
  }
  if (k != -1 && k >= count) return 1;
  // Pages count from 0 and shown numbers from 1: on page 1, element 17003004 gives 6 * 1 + 3 = 9.
  // The unsigned arithmetic wraps instead of overflowing.
  const int32_t shown = int32_t(uint32_t(kGroupRows) * uint32_t(e.q.Word(groupPage)) + uint32_t(id - 17003001));
  // The number is set before k is tested for -1, so a row without an entry still shows its number.
  e.Number(0, shown);
  if (k == -1) return 0;
  return e.Id(1, GetEntryField16(e.q.tables, k));
}

// The reward element of the map menu's second selection: its name drawn
// with the player's name in a band of the screen.
int32_t MenuNameDraw(const TextElement& e, int32_t id) {
  // The clip range is state of the font object and outlives this call. That is why the
  // missing-text case skips the draw instead of returning early: both paths must reach the lines
  // that set the closing range.
  FontSystem& font = *GuestRef<FontSystem>(e.font);
  font.verticalClipTop = kMenuNameTop;
  font.verticalClipBottom = kMenuNameBottom;
  const int32_t k = GetRewardField28(e.q.tables, MenuAt(MovieMenuScreenObject()).detailRecordB);
  if (k != -1) {
    // The player's name has to be in slot 0 before PlainDraw runs, since the drawn text k takes it
    // from there.
    e.GuestText(0, kProgressBlock + offsetof(ProgressBlock, playerName), kPlayerNameSize);
    static_cast<void>(GetTextFace(e.font, id));
    e.PlainDraw(k);
  }
  font.verticalClipTop = kMenuClipTop;
  font.verticalClipBottom = kMenuClipBottom;
  return 1;
}

}  // namespace

// Fills or draws the element for one id. The id ranges are tested first and the single ids go
// through the switch; handled starts true and is cleared only in the default case, so the caller
// can tell an unknown id from a known one that returned 0.
int32_t FillItemDetailElement(const TextElement& e, int32_t id, bool& handled) {
  handled = true;
  const FrontEndScreen& s = e.q.s;
  const ProgressBlock& p = e.q.p;
  const uint32_t t = e.q.tables;
  const int32_t preview = s.detailRecord;
  if (id >= 3003014 && id <= 3003018) {
    // Normally each of the five ids has its own flag table, 0 to 4. When the alternative table
    // word is set, all five read table 4.
    const int32_t table = e.q.Word(altFlagTable) != 0 ? 4 : id - 3003014;
    const int32_t k = p.stageKey;
    // The unsigned compare rejects negative keys along with those of 50 and up. Each table is 50
    // words, or 200 bytes, so a larger key would read into the next table.
    if (uint32_t(k) >= 50u) return NoteOutside(1);
    // Table 2 with key 7 reads offset 208 + 400 + 28 = 636 of the progress block.
    const int32_t w = Load<int32_t>(kProgressBlock + 208 + 200 * uint32_t(table) + 4 * uint32_t(k));
    // Bits 0 to 2 go to slots 0 to 2: a word of 5 shows 3003010, 3003011, 3003010.
    for (uint32_t b = 0; b < 3; ++b) e.Id(b, (w >> b) & 1 ? 3003010 : 3003011);
    return 0;
  }
  if (id >= 7004001 && id <= 7004009) {
    // The quotient picks the compared item and the remainder its text: 7004005 is 4 past the
    // start, so it shows the own text of item 1.
    const int32_t item = e.q.Word(compareItems + 4 * uint32_t((id - 7004001) / kCompareCount));
    switch ((id - 7004001) % kCompareCount) {
      case 0: return e.Id(0, ItemName(e, item));
      case 1: return e.Id(0, GetItemField72(t, item));
      default: return e.Id(0, ItemKind(e, item));
    }
  }
  if (id >= 5005020 && id <= 5005058) {
    // Quotient and remainder split the id into run and row: 5005034 is 14 past the start, so it is
    // run 1, row 1.
    const int32_t run = (id - 5005020) / kRouteElementRows;
    const int32_t record = RouteRecord((id - 5005020) % kRouteElementRows);
    if (record == -1) return 1;
    if (run == 0) return SecondKind(e, record);
    if (run == 1) return KindAndNumber(e, record);
    // The third run has no text in the event record itself; it finds the stage that holds the
    // event and shows that stage's text.
    const int32_t text = GetStageField20(t, FindStageOfEvent(t, record));
    return text == -1 ? 1 : e.Id(0, text);
  }
  if (id >= 17003002 && id <= 17003013) return GroupRow(e, id);
  const MovieMenuScreen& menu = MenuAt(MovieMenuScreenObject());
  switch (id) {
    case 3001001: {
      const int32_t text = e.q.Word(detailTextId);
      if (text == -1) return 1;
      // Only this one text takes an item name in slot 0, so the others are drawn at once. The name
      // is reached in two steps, from the key word to an item and from the item to its text.
      if (text != kDetailDrawText) return e.PlainDraw(text);
      e.Id(0, GetItemField72(t, GetRecordValueG(t, Load<int32_t>(DetailRecordKey))));
      return e.PlainDraw(kDetailDrawText);
    }
    case 3003002: return e.Id(0, GetStageField20(t, s.spinItem));
    case 3003003: {
      const int32_t v = GetStageField8(t, s.spinItem);
      const char* format = SystemLanguage() == 4 || SystemLanguage() == 5 ? FmtValueB : FmtValueA;
      // The value is held in thousandths and split into whole and remainder: 5793 gives 5 and 793.
      e.Text(0, fmt::format(fmt::runtime(format), v / 1000, v % 1000));
      const int32_t whole = SaturatingInt(ValueFactor * float(v));
      // The fraction comes from the unrounded product scaled by 1000, not from the whole part
      // above. A product of 3.5 becomes 3500, whose remainder is 500.
      const int32_t fraction = SaturatingInt(ValueFactor * (1000.0f * float(v))) % 1000;
      return e.Text(1, fmt::format(fmt::runtime(format), whole, fraction));
    }
    case 3006006:
    case 3006007:
    case 3060002: return GroupTexts(e, id);
    case 4005009: {
      const int32_t level = p.courseVariantWord;
      // Level 6 has a fixed text and skips the stage lookup; other levels go through their record
      // index.
      return e.Id(0, level == 6 ? 4005010 : GetStageField20(t, LevelRecordIndex(level)));
    }
    case 5001006: return EntrySummary(e);
    case 5001009: {
      // Side 1 reads the first code word, any other side the one 4 bytes after it. 5001010 chooses
      // its record in the same way.
      const int32_t code = e.q.Word(sideCodes + (e.q.Word(sideSelector) == 1 ? 0u : 4u));
      return e.Id(0, TextIdFromCode8(code));
    }
    case 5001010: {
      const int32_t r = e.q.Word(sideRecords + (e.q.Word(sideSelector) == 1 ? 0u : 4u));
      return e.Id(0, TextIdFromCode8(GetEventField4(t, r)));
    }
    case 5001016: return PickedItem(e);
    case 5004011: return KindAndNumber(e, menu.detailRecordA);
    case 5005019: return SecondKind(e, menu.detailRecordA);
    case 5006001:
    case 5007025:
    case 5008001: {
      const int32_t text = GetRewardField24(t, menu.detailRecordB);
      return text == -1 ? 1 : e.Id(0, text);
    }
    case 5061013: {
      const int32_t text = int32_t(uint32_t(GetRewardField24(t, menu.detailRecordB)) + 54000u);
      return text == -1 ? 1 : e.Id(0, text);
    }
    case 5007001: {
      const int32_t v = GetRewardField32(t, menu.detailRecordB);
      return v == -1 ? 1 : e.Number(0, v);
    }
    case 5007026:
    case 5008007: return MenuNameDraw(e, id);
    case 17003001: return e.Id(0, 3007001 + e.q.Word(groupKey));
    case 17003015: {
      if (e.q.Word(groupPicked) == 0) return 1;
      const int32_t k = GetRecordTriple(t, e.q.Word(groupKey));
      e.Id(0, GetEntryField16(t, k));
      e.Id(1, GetEntryField20(t, k));
      return e.PlainDraw(17003015, 0);
    }
    case 3004007: return e.PlainDraw(p.selectedCategory + 15005004);
    case 3005006: return e.Id(0, ItemName(e, preview));
    case 3005007:
    case 8003006:
      // Both ids show the preview item's text only when its flag is set, and 4004016 otherwise.
      // They differ just in the table that holds the flag.
      return e.Id(0, ItemFlag(e, id == 3005007 ? shadeFlagTable : ownedFlags) == 0 ? 4004016 : GetItemField72(t, preview));
    case 3005008:
      // An item without its flag is drawn with the separate text 3005010, and its kind is not
      // looked up.
      if (ItemFlag(e, shadeFlagTable) == 0) return e.TimedDraw(3005010, 3005010, 0);
      return e.Id(0, ItemKind(e, preview));
    case 3005009: {
      if (ItemFlag(e, shadeFlagTable) == 0) return e.TimedDraw(3005011, 3005011, 0);
      const int32_t v = GetItemField84(t, preview);
      e.Number(0, v);
      // Slot 1 shows the same field converted by UnitFactor, so both numbers stem from one read
      // value.
      return e.Number(1, SaturatingInt(UnitFactor * float(v)));
    }
    case 3005012: return e.PlainDraw(GetItemField80(t, preview));
    // Outside per-player mode the profile's option is used; in it, the option of local player 0.
    // Option 1 gives text 3005005.
    case 3050001: return e.Id(0, 3005004 + (s.perPlayerMode == 0 ? int32_t(p.firstProfileOption) : int32_t(p.localPlayerOption[0])));
    case 3060001:
      e.Id(0, ItemName(e, preview));
      return ItemFlag(e, shadeFlagTable) == 0 ? e.Text(1, FmtEmptyNumber) : e.Id(1, ItemKind(e, preview));
    case 3060004: {
      int32_t index = 0;
      // The item comes from the save driver's slot input 3 in rival mode 0 and from the preview in
      // mode 1. Other modes have no item and show nothing; 20059001 and 20059002 use the same
      // split.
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
    // The three ids map to option values 0 to 2 by their distance from 4004021.
    case 4004023: return e.Number(0, s.optionValues[id - 4004021]);
    case 4005008: return e.Id(0, 3007001 + p.menuSetting);
    case 7003005: return e.Id(0, 7003005 + p.localLapCount);
    case 7031001: return e.Id(0, 3005004 + p.localPlayerOption[1]);
    case 7031002: {
      const int32_t item = e.q.Word(compareItems);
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
    case 22001001: return e.Id(0, e.q.Word(detailTextId));
    default: handled = false; return 0;
  }
}

}  // namespace game
