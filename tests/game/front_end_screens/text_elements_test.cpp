// The screen movies' text elements: one table of element ids, each on a
// screen, progress block and save driver set up by the case, with the
// result, the contents of text slots 0 to 2 (a text id "#n" or the text)
// and the draws made; the time, decimal, distance and date formats with
// their ends.
#include <gtest/gtest.h>

#include "console/xconfig.h"
#include "game/draw2d/font_system.h"
#include "screen_queries_fixture.h"

namespace {

using fetest::ScreenQueryTest;
using Calls = std::vector<std::string>;
using game::FrontEndScreen;
using game::ProgressBlock;

// The tests claim 64 bytes here, room for 16 flags. Item n's flag is at kOwned + 4 * n, so the
// write at kOwned + 12 marks item 3.
constexpr uint32_t kOwned = 0x40350000;  // the owned flags, one word per item
// Written to slots 0 to 2 as a text id before an element runs. No element here expects -7, so
// reading it back means the slot was not touched.
constexpr int32_t kMarker = -7;          // a slot the element leaves keeps it

// The save driver's address is asked for at each use, so the cases write to the record the
// elements will read.
game::SaveDriver& TextElementsDriver() { return *rex::GuestRef<game::SaveDriver>(game::SaveDriverObject()); }
void Language(uint32_t language) { rex::GuestRef<game::SystemServices>(game::kSystemServices)->language = language; }

// Turns a font code back into its character: 1 is the space, then come A to Z, a to z, 0 to 9, the
// signs from '!' to '/' and those from ':' to '@'. Code 56 is '0' + 2, so '2', and code 79 is ':'.
// A code outside the ranges gives '?', as does the real question mark at 84.
char GlyphChar(int16_t code) {
  if (code == 1) return ' ';
  if (code >= 2 && code <= 27) return char('A' + code - 2);
  if (code >= 28 && code <= 53) return char('a' + code - 28);
  if (code >= 54 && code <= 63) return char('0' + code - 54);
  if (code >= 64 && code <= 78) return char(33 + code - 64);
  if (code >= 79 && code <= 85) return char(58 + code - 79);
  return '?';
}

// Slot k as "#id" (an id slot) or its text.
std::string Slot(uint32_t k) {
  // The slots lie one after another in the font system's record. The address is built from the
  // struct's own offsets, so it follows a change of layout.
  const uint32_t slot = game::kFontSystem + uint32_t(offsetof(game::FontSystem, slots) + sizeof(game::TextSlot) * k);
  // A first halfword of -1 marks a slot that holds an id, with the id as a 32-bit word at +4. Any
  // other value means glyph codes from +2 on.
  if (rex::Load<int16_t>(slot) == -1) return "#" + std::to_string(rex::Load<int32_t>(slot + 4));
  std::string text;
  // The text ends at the first zero code, and each code takes two bytes.
  for (uint32_t at = slot + 2; rex::Load<int16_t>(at) != 0; at += 2) text.push_back(GlyphChar(rex::Load<int16_t>(at)));
  return text;
}

// One row of the tables below. The tests call the setup after their own resets, so a row states
// only what differs from a fresh screen.
struct TextElementsCase {
  const char* what;
  int32_t id;
  // May be null, for an element that is run on the fresh state. The tests check for that before
  // they call it.
  std::function<void(ScreenQueryTest&, FrontEndScreen&, ProgressBlock&)> setup;
  // 0 leaves the drawing to the caller and 1 says there is nothing more to draw, because the
  // element drew by itself or has nothing to show. This is what tells "nothing" (1, slots kept)
  // from "left to the drawer" (0, slots kept).
  uint32_t result;
  std::vector<std::string> slots;  // slots 0 to 2
  Calls draws;
};

// How Slot prints an untouched marker. It has to stand above the tables: they copy it while the
// program starts, and objects of one source file are set up from top to bottom.
const std::string kLeft = "#-7";

// Copies without a length check, so the name has to fit the field with its end mark. The row for a
// full field uses memset instead.
void Name(ProgressBlock& p, const char* name) { std::strcpy(p.playerName, name); }
game::MovieMenuScreen& Menu() { return *rex::GuestRef<game::MovieMenuScreen>(game::MovieMenuScreenObject()); }
// Record k of the course time table, counted from 0. The cases use it with the number they put in
// spinItem.
game::CourseTimes& CourseTimes(int32_t k) {
  return *rex::GuestRef<game::CourseTimes>(game::CourseTimeTable + sizeof(game::CourseTimes) * uint32_t(k));
}

// Lists of the cases: the set's entry word, reward list and visible list,
// the screen's strings.
constexpr uint32_t kLists = 0x40351000;
// The lists share one block: the entry word at +0, the reward list at +0x10, the visible list at
// +0x20 and the strings from +0x100. The reward list has room for four words before it would run
// into the visible list.
constexpr uint32_t kEntryWord = kLists;
constexpr uint32_t kPickList = kLists + 0x10;
constexpr uint32_t kVisible = kLists + 0x20;
constexpr uint32_t kStrings = kLists + 0x100;
// Makes records 0, 1 and 2 visible, in that order. The group elements take the first of them that
// belongs to the wanted group, so a case picks a record by its group and not by its place.
void Visible(FrontEndScreen& s) {
  for (uint32_t k = 0; k < 3; ++k) rex::Store<int32_t>(kVisible + 4 * k, int32_t(k));
  s.recordTables.visibleList = kVisible;
  s.recordTables.visibleListCount = 3;
}
// String n of the screen's list (with text, or empty for nullptr).
void ListString(int32_t n, const char* text) {
  // Each string has 64 bytes, so a text can have up to 63 characters. The 16 strings the screen
  // can list end at kStrings + 0x400, well inside the block.
  const uint32_t at = kStrings + 64 * uint32_t(n);
  if (text != nullptr) std::strcpy(reinterpret_cast<char*>(rex::GuestToHost(at)), text);
  // The screen keeps the string's guest address, and 0 stands for an empty row. The words start at
  // 12376, and 16 of them reach up to 12440, where the first of the row numbers begins.
  ScreenQueryTest::Word(12376 + 4 * uint32_t(n), text == nullptr ? 0 : int32_t(at));
}
game::PlayerListRecord& Player(int32_t k) {
  return *rex::GuestRef<game::PlayerListRecord>(ScreenQueryTest::PlayerRecord(k));
}
// Gives the screen its player records. Without this word the elements that read them show nothing,
// which the "no records" rows check.
void Players(FrontEndScreen&) { ScreenQueryTest::Word(12312, int32_t(ScreenQueryTest::kRecords)); }
// A record's name is the second of its sub-list texts. Rows that need a filled second sub-list row
// therefore write the same field.
void PlayerName(int32_t k, const char* name) { std::strcpy(Player(k).subListTexts[1], name); }
// Fills entry k, counted from 1 as the screen's word 12008 counts it. Entry 2 starts 64 bytes into
// the table, and k = 0 would write in front of it. A marker of -1 makes the entry empty whatever
// the other fields hold.
void RecordEntry(int32_t k, int32_t marker, int32_t a, int32_t b, int32_t c, int32_t time) {
  const uint32_t e = game::SaveDriverObject() + offsetof(game::SaveDriver, slotSummaries) + 64 * uint32_t(k - 1);
  rex::Store<int32_t>(e, marker);
  rex::Store<int32_t>(e + 16, a);
  rex::Store<int32_t>(e + 20, b);
  rex::Store<int32_t>(e + 24, c);
  rex::Store<int32_t>(e + 44, time);
}

// The player, save and course elements. Numbers are cut and not rounded: 2 * 3600 + 5 * 60 + 59
// seconds shows as 2:05, and 12345 metres as 12.3 and 7.6, although the miles come to about 7.67.
// Play time stops at 999:59.
const TextElementsCase kTextElementsCases[] = {
    {"5001002: the player's name", 5001002, [](auto&, auto&, auto& p) { Name(p, "Driver One"); }, 0,
     {"Driver One", kLeft, kLeft}, {}},
    {"8002031: a name that fills its field is read within it", 8002031,
     [](auto&, auto&, auto& p) { std::memset(p.playerName, 'A', sizeof(p.playerName)); }, 0,
     {std::string(31, 'A'), kLeft, kLeft}, {}},
    {"5001008 with more than one: the number only", 5001008, [](auto& t, auto&, auto&) { t.Word(15596, 3); }, 0,
     {"3", kLeft, kLeft}, {}},
    {"5001008 with one: the number and the timed draw", 5001008, [](auto& t, auto&, auto&) { t.Word(15596, 1); }, 1,
     {"1", kLeft, kLeft}, {"TimedDraw(0, 5, 5061014)"}},
    {"8002003: hours and minutes of the play time", 8002003,
     [](auto&, auto&, auto& p) { p.playTimeSeconds = 2 * 3600 + 5 * 60 + 59; }, 0, {"2:05", kLeft, kLeft}, {}},
    {"8002003: 1000 hours show as 999:59", 8002003, [](auto&, auto&, auto& p) { p.playTimeSeconds = 1000 * 3600; },
     0, {"999:59", kLeft, kLeft}, {}},
    {"8002005: the distance in both units with a point", 8002005,
     [](auto&, auto&, auto& p) { p.progressFigure = 12345; }, 0, {"12.3", "7.6", kLeft}, {}},
    {"8002005: with a comma for language 4", 8002005,
     [](auto&, auto&, auto& p) {
       // The same figure as in the row before, so the decimal sign is the one difference. Language
       // 4 changes it in both slots.
       p.progressFigure = 12345;
       Language(4);
     },
     0, {"12,3", "7,6", kLeft}, {}},
    {"8002005: at the limit 999999.9", 8002005, [](auto&, auto&, auto& p) { p.progressFigure = 999999999; }, 0,
     {"999999.9", "621370.9", kLeft}, {}},
    {"8002005: above the limit the kilometres stay at 999999.9, the miles do not", 8002005,
     [](auto&, auto&, auto& p) { p.progressFigure = 2000000000; }, 0, {"999999.9", "1242741.8", kLeft}, {}},
    {"8002007: the owned items of category 1", 8002007,
     [](auto& t, auto&, auto&) {
       // Three items are marked as owned and the count shown is 2, so the element filters by
       // category and does not simply count the flags.
       t.Word(15624, int32_t(kOwned));
       rex::Store<int32_t>(kOwned, 1);
       rex::Store<int32_t>(kOwned + 8, 1);
       rex::Store<int32_t>(kOwned + 12, 1);
     },
     0, {"2", kLeft, kLeft}, {}},
    {"8002009 with none of category 3: nothing", 8002009,
     [](auto& t, auto&, auto&) {
       // Item 0 is owned but is not of category 3. A count of 0 here shows nothing at all, where
       // the counters further down show "-".
       t.Word(15624, int32_t(kOwned));
       rex::Store<int32_t>(kOwned, 1);
     },
     1, {kLeft, kLeft, kLeft}, {}},
    {"8002019: the counter", 8002019, [](auto&, auto&, auto&) { rex::Store<int32_t>(game::kProgressBlock + 7600, 5); },
     0, {"5", kLeft, kLeft}, {}},
    {"8002021: a counter of 0 shows the empty number", 8002021, nullptr, 0, {"-", kLeft, kLeft}, {}},
    {"8002023: the count and the ratio", 8002023,
     [](auto&, auto&, auto&) {
       // 3 of 8 is 37.5 percent. The row after this one leaves the 8 out, and the element then
       // shows "-" where it would otherwise have to divide by 0.
       rex::Store<int32_t>(game::kProgressBlock + 7596, 3);
       rex::Store<int32_t>(game::kProgressBlock + 7592, 8);
     },
     0, {"3", "37.5", kLeft}, {}},
    {"8002023 with no races: the empty ratio", 8002023,
     [](auto&, auto&, auto&) { rex::Store<int32_t>(game::kProgressBlock + 7596, 3); }, 0, {"3", "-", kLeft}, {}},
    {"8002015: the summary, empty for 0", 8002015, nullptr, 0, {"-", kLeft, kLeft}, {}},
    {"8002017: the summary's second word", 8002017,
     [](auto& t, auto&, auto&) {
       // The value lies 20 bytes after the word that is set to 1: 14928 + 20 = 14948. The total in
       // the ranking table is laid out the same way, with 14976 and 14996.
       t.Word(14928, 1);
       t.Word(14948, 44);
     },
     0, {"44", kLeft, kLeft}, {}},
    {"9003004: the driver's number", 9003004, [](auto&, auto&, auto&) { TextElementsDriver().freeKB = 77; }, 0,
     {"77", kLeft, kLeft}, {}},
    {"9003002 outside the found modes: empty", 9003002, [](auto&, auto&, auto&) { TextElementsDriver().sizeKB = 12; }, 0,
     {"-", kLeft, kLeft}, {}},
    {"9003002 in mode 3: the size", 9003002,
     [](auto& t, auto&, auto&) {
       // Mode 3 is what makes the size visible. The row above sets a size without a mode and gets
       // "-".
       t.Word(12124, 3);
       TextElementsDriver().sizeKB = 12;
     },
     0, {"12", kLeft, kLeft}, {}},
    {"9003007 language 2: a, b, c", 9003007,
     [](auto&, auto&, auto&) {
       // Year 26, month 12 and day 20 are three different numbers, so the order can be read from
       // the result. The a, b and c in the row's name are year, month and day.
       Language(2);
       TextElementsDriver().year = 26;
       TextElementsDriver().month = 12;
       TextElementsDriver().day = 20;
     },
     0, {"26/12/20", kLeft, kLeft}, {}},
    {"9003007 language 1: b, c, a", 9003007,
     [](auto&, auto&, auto&) {
       // The same date with the month first. The third date row, language 3, stands for the
       // languages that have no order of their own and puts the day first.
       Language(1);
       TextElementsDriver().year = 26;
       TextElementsDriver().month = 12;
       TextElementsDriver().day = 20;
     },
     0, {"12/20/26", kLeft, kLeft}, {}},
    {"9003007 other languages: c, b, a", 9003007,
     [](auto&, auto&, auto&) {
       Language(3);
       TextElementsDriver().year = 26;
       TextElementsDriver().month = 12;
       TextElementsDriver().day = 20;
     },
     0, {"20/12/26", kLeft, kLeft}, {}},
    {"9003013: the record entry's date", 9003013,
     [](auto& t, auto&, auto&) {
       // Language 2 prints the fields in their stored order, so 1, 2 and 3 come out as 01/02/03.
       // Each part is filled up to two digits.
       Language(2);
       t.Word(12008, 2);
       RecordEntry(2, 0, 1, 2, 3, 0);
     },
     0, {"01/02/03", kLeft, kLeft}, {}},
    {"9003013: an empty record entry shows nothing", 9003013,
     [](auto& t, auto&, auto&) {
       // The date fields are valid on purpose. The marker of -1 alone has to keep the entry from
       // showing.
       t.Word(12008, 2);
       RecordEntry(2, -1, 1, 2, 3, 0);
     },
     1, {kLeft, kLeft, kLeft}, {}},
    {"9003013: a record slot past the entries shows nothing", 9003013, [](auto& t, auto&, auto&) { t.Word(12008, 101); },
     1, {kLeft, kLeft, kLeft}, {}},
    {"9003015: one minute", 9003015,
     [](auto& t, auto&, auto&) {
       // Times count 3000 to the second: 180000 / 3000 is 60 seconds, shown as minutes, seconds
       // and thousandths in three slots.
       t.Word(12008, 1);
       RecordEntry(1, 0, 0, 0, 0, 180000);
     },
     0, {"01", "00", "000"}, {}},
    {"9003015: 17999999 is 99:59.999", 9003015,
     [](auto& t, auto&, auto&) {
       // 99 minutes are 17820000, which leaves 179999. That is 59 seconds (177000) and 2999 more,
       // and 2999 / 3 gives 999 thousandths.
       t.Word(12008, 1);
       RecordEntry(1, 0, 0, 0, 0, 17999999);
     },
     0, {"99", "59", "999"}, {}},
    {"9003015: 18000000 wraps the minutes to 0", 9003015,
     [](auto& t, auto&, auto&) {
       // One unit more than the row above makes exactly 100 minutes. The minutes have two digits,
       // so they go back to 00.
       t.Word(12008, 1);
       RecordEntry(1, 0, 0, 0, 0, 18000000);
     },
     0, {"00", "00", "000"}, {}},
    {"9003015: a time of 0", 9003015, [](auto& t, auto&, auto&) { t.Word(12008, 1); }, 0, {"00", "00", "000"}, {}},
    {"9051002: the item's text and the timed draw", 9051002,
     [](auto& t, auto&, auto&) {
       // Entry 1 is chosen first, then its item value is set to 4. The text id is 15005000 + 4,
       // and the element also makes the timed draw itself, hence the result 1.
       t.Word(12008, 1);
       rex::Store<int32_t>(game::SaveDriverObject() + 296 + 36, 4);
     },
     1, {"#15005004", kLeft, kLeft}, {"TimedDraw(26, 5, 9052007)"}},
    {"9051010: the entry's name", 9051010,
     [](auto& t, auto&, auto&) {
       t.Word(12008, 1);
       std::strcpy(reinterpret_cast<char*>(rex::GuestToHost(game::SaveDriverObject() + 296 + 48)), "Ace");
     },
     0, {"Ace", kLeft, kLeft}, {}},
    {"20015002 mode 0: the driver's name", 20015002,
     [](auto&, auto&, auto& p) {
       // The name is put in the save driver and not in the progress block. An element that read
       // the player's own name would not show "Ghost".
       p.rivalMode = 0;
       std::strcpy(TextElementsDriver().playerName, "Ghost");
     },
     0, {"Ghost", kLeft, kLeft}, {}},
    {"20015002 mode 2: nothing", 20015002, [](auto&, auto&, auto& p) { p.rivalMode = 2; }, 1, {kLeft, kLeft, kLeft},
     {}},
    {"20015006 mode 0: the driver's time", 20015006,
     [](auto&, auto&, auto& p) {
       p.rivalMode = 0;
       // 61 seconds and 6 units: 01 minute, 01 second, and 6 / 3 = 2 thousandths.
       TextElementsDriver().slotTime = 3000 * 61 + 6;
     },
     0, {"01", "01", "002"}, {}},
    {"20015006 mode 1: the fixed texts", 20015006, [](auto&, auto&, auto& p) { p.rivalMode = 1; }, 0,
     {"--", "--", "---"}, {}},
    // The save driver's entry count: no routine writes the entry table, so
    // it shows 0, whatever lies past the driver's record.
    {"22001038: the unwritten entry table's count", 22001038,
     [](auto&, auto&, auto&) { rex::Store<int32_t>(game::SaveDriverObject() + 7488, 7); }, 0, {"0", kLeft, kLeft},
     {}},
    {"22001039: always 0", 22001039, nullptr, 0, {"0", kLeft, kLeft}, {}},
    {"5001015 in kilometres", 5001015,
     [](auto&, auto&, auto& p) {
       // The region decides the unit. 10050 metres is 10.05 km and shows as 10.0, and 2.75 shows
       // as 2.7, both cut after one digit.
       console::SetGameRegionForTesting(1);
       p.progressFigure = 10050;
       rex::Store<float>(ScreenQueryTest::kScreen + 15544, 2.75f);
     },
     0, {"10.0 km", "2.7", kLeft}, {}},
    {"5001015 in miles for region 255", 5001015,
     [](auto&, auto&, auto& p) {
       // Region 255 switches to miles: 10050 metres is about 6.24 miles, shown as 6.2. The second
       // figure is not set in this row, so it shows 0.0.
       console::SetGameRegionForTesting(255);
       p.progressFigure = 10050;
     },
     0, {"6.2 mi", "0.0", kLeft}, {}},
    {"5001015 in miles with a comma for language 4", 5001015,
     [](auto&, auto&, auto& p) {
       // Unit and decimal sign are chosen separately, the one by region and the other by language,
       // so this row sets both.
       console::SetGameRegionForTesting(255);
       Language(4);
       p.progressFigure = 10050;
     },
     0, {"6,2 mi", "0,0", kLeft}, {}},
    {"20014003: the list record's second course time", 20014003,
     [](auto&, auto& s, auto&) {
       // List record 2 selects course time record 2, and the element takes times[1] from it, the
       // second time.
       s.spinItem = 2;
       CourseTimes(2).times[1] = 180000;
     },
     0, {"01", "00", "000"}, {}},
    {"20014006 without the fifth flag table: nothing", 20014006,
     [](auto&, auto& s, auto&) {
       // The fifth time is there, yet the element shows nothing, because word 15696 is still 0.
       s.spinItem = 2;
       CourseTimes(2).times[4] = 3003;
     },
     1, {kLeft, kLeft, kLeft}, {}},
    {"20014006 with it: the fifth time", 20014006,
     [](auto& t, auto& s, auto&) {
       // The same time with word 15696 set: 3003 is 1 second and 3 units, so 00, 01 and 001.
       s.spinItem = 2;
       CourseTimes(2).times[4] = 3003;
       t.Word(15696, 1);
     },
     0, {"00", "01", "001"}, {}},
    {"20014002 with a list record past the table: nothing", 20014002,
     [](auto&, auto& s, auto&) { s.spinItem = game::kCourseTimeEntries; }, 1, {kLeft, kLeft, kLeft}, {}},
    {"23003001: measured, not drawn", 23003001, [](auto& t, auto&, auto&) { t.Word(12116, 5001); }, 1,
     {kLeft, kLeft, kLeft}, {}},
    {"an id between the listed ones is left to the drawer", 8002012, nullptr, 0, {kLeft, kLeft, kLeft}, {}},
    {"another", 6017078, nullptr, 0, {kLeft, kLeft, kLeft}, {}},
};


// Fills an entry of the 48-byte lists. The name has 16 bytes from +12 and the score follows at
// +28, so a name given here can have at most 15 characters.
void Rank48(uint32_t e, int32_t position, const char* name, int32_t score) {
  rex::Store<int32_t>(e + 8, position);
  std::strcpy(reinterpret_cast<char*>(rex::GuestToHost(e + 12)), name);
  rex::Store<int32_t>(e + 28, score);
}
// Fills an entry of the 64-byte lists, where the name comes first, at +8, and the position after
// it at +24. The three times a, b and c are 8 bytes apart, at +36, +44 and +52.
void Rank64(uint32_t e, int32_t position, const char* name, int32_t value, int32_t a, int32_t b, int32_t c) {
  std::strcpy(reinterpret_cast<char*>(rex::GuestToHost(e + 8)), name);
  rex::Store<int32_t>(e + 24, position);
  rex::Store<int32_t>(e + 32, value);
  rex::Store<int32_t>(e + 36, a);
  rex::Store<int32_t>(e + 44, b);
  rex::Store<int32_t>(e + 52, c);
}

// The ranking elements. A row id counts from its group's first id: 6028003 is row 1 of 6028002.
// With the local list, row r shows own entry r + 1; with a downloaded list it shows entry 10 *
// page + r.
const TextElementsCase kRankingCases[] = {
    {"6028002 local: the position of own entry row + 1", 6028003,
     [](auto& t, auto&, auto&) { Rank48(t.Own48(2), 7, "Bo", 90); }, 0, {"7", kLeft, kLeft}, {}},
    {"6028024 local: the name", 6028024, [](auto& t, auto&, auto&) { Rank48(t.Own48(1), 7, "Bo", 90); }, 0,
     {"Bo", kLeft, kLeft}, {}},
    {"6028024: a name that fills its 16 bytes is read within them", 6028025,
     [](auto& t, auto&, auto&) {
       // The name is written empty first and filled afterwards, since the copy in Rank48 would put
       // an end mark into it. With 16 letters there is no end mark before the score, so the reader
       // has to stop at the field's length.
       Rank48(t.Own48(2), 7, "", 90);
       std::memset(rex::GuestToHost(t.Own48(2) + 12), 'N', 16);
     },
     0, {std::string(16, 'N'), kLeft, kLeft}, {}},
    {"6028057 local: the score", 6028066, [](auto& t, auto&, auto&) { Rank48(t.Own48(10), 7, "Bo", 90); }, 0,
     {"90", kLeft, kLeft}, {}},
    {"6028004 downloaded, 23 entries on page 2: row 2 shows entry 22", 6028004,
     [](auto& t, auto&, auto&) {
       // Page 2, row 2 is entry 10 * 2 + 2 = 22, the last of 23 when counted from 0. Its position
       // field holds 23.
       t.Downloaded(23);
       t.Word(12228, 2);
       Rank48(t.Paged48(22), 23, "Last", 1);
     },
     0, {"23", kLeft, kLeft}, {}},
    {"6028005 downloaded, 23 entries on page 2: row 3 shows nothing", 6028005,
     [](auto& t, auto&, auto&) {
       // Row 3 of the same page would be entry 23, one past the last.
       t.Downloaded(23);
       t.Word(12228, 2);
     },
     1, {kLeft, kLeft, kLeft}, {}},
    {"6028002 downloaded without pages: nothing", 6028002,
     [](auto& t, auto&, auto&) {
       // The list's address is cleared after the download was set up. The count still says 23, and
       // the element has to show nothing for want of the list.
       t.Downloaded(23);
       t.Word(game::kPagedList48Word, 0);
     },
     1, {kLeft, kLeft, kLeft}, {}},
    {"20050050 local: the position of own entry row + 1", 20050051,
     [](auto& t, auto&, auto&) { Rank64(t.Own64(2), 4, "Kai", 0, 0, 0, 0); }, 0, {"4", kLeft, kLeft}, {}},
    {"20050060 downloaded: the name of page entry 10 + row", 20050061,
     [](auto& t, auto&, auto&) {
       // Page 1, row 1 is entry 10 + 1 = 11.
       t.Downloaded(23);
       t.Word(12228, 1);
       Rank64(t.Paged64(11), 12, "Remote", 0, 0, 0, 0);
     },
     0, {"Remote", kLeft, kLeft}, {}},
    {"20050060 downloaded with the local switch: the own entry", 20050061,
     [](auto& t, auto&, auto&) {
       // Word 12244 turns a screen with a downloaded list back to the local one. Row 1 then shows
       // own entry 2 and not a page entry.
       t.Downloaded(23);
       t.Word(12244, 1);
       Rank64(t.Own64(2), 2, "Mine", 0, 0, 0, 0);
     },
     0, {"Mine", kLeft, kLeft}, {}},
    {"20050070: the time sum and the timed draw", 20050070,
     [](auto& t, auto&, auto&) { Rank64(t.Own64(1), 1, "x", 0, 180000, 3000, 3); }, 1, {"01", "01", "001"},
     {"TimedDraw(26, 5, 20050070)"}},
    {"20050079 downloaded past the entries: nothing, no draw", 20050079,
     [](auto& t, auto&, auto&) { t.Downloaded(5); }, 1, {kLeft, kLeft, kLeft}, {}},
    {"20050080: class text 12", 20050080, [](auto& t, auto&, auto&) { Rank64(t.Own64(1), 1, "x", 12, 0, 0, 0); }, 0,
     {"#15006013", kLeft, kLeft}, {}},
    {"20050080: class text 13", 20050080, [](auto& t, auto&, auto&) { Rank64(t.Own64(1), 1, "x", 13, 0, 0, 0); }, 0,
     {"#15006001", kLeft, kLeft}, {}},
    {"20050090: the kind text of the first item whose +92 is the value", 20050090,
     [](auto& t, auto&, auto&) { Rank64(t.Own64(1), 1, "x", 502, 0, 0, 0); }, 0, {"#15004046", kLeft, kLeft}, {}},
    {"20050090: no match takes the last item's", 20050090,
     [](auto& t, auto&, auto&) { Rank64(t.Own64(1), 1, "x", 999, 0, 0, 0); }, 0, {"#15004047", kLeft, kLeft}, {}},
    {"10001033: the selected entry's time sum", 10001033,
     [](auto& t, auto&, auto&) {
       // The selection is used as it stands for the own entries, so 3 means Own64(3). Its three
       // times add up to 9000, which is 3 seconds.
       t.Word(12264, 3);
       Rank64(t.Own64(3), 1, "x", 0, 3000, 3000, 3000);
     },
     1, {"00", "03", "000"}, {"TimedDraw(26, 5, 10001033)"}},
    {"10001031 downloaded: field +44 of page entry selected - 1", 10001031,
     [](auto& t, auto&, auto&) {
       // For a downloaded list the selection counts from 1 and the entries from 0, so selection 3
       // reads entry 2. Argument b is field +44, and 6000 is 2 seconds.
       t.Downloaded(23);
       t.Word(12264, 3);
       Rank64(t.Paged64(2), 1, "x", 0, 0, 6000, 0);
     },
     1, {"00", "02", "000"}, {"TimedDraw(26, 5, 10001031)"}},
    {"10001043 with the selection past the own entries: nothing", 10001043,
     [](auto& t, auto&, auto&) { t.Word(12264, 12); }, 1, {kLeft, kLeft, kLeft}, {}},
    {"20056001: the selected entry's name", 20056001,
     [](auto& t, auto&, auto&) {
       // Own entry 0 can be shown through the selection, while the row elements begin at entry 1.
       t.Word(12264, 0);
       Rank64(t.Own64(0), 1, "Selected", 0, 0, 0, 0);
     },
     0, {"Selected", kLeft, kLeft}, {}},
    {"20052001 without an own position: nothing", 20052001, nullptr, 1, {kLeft, kLeft, kLeft}, {}},
    {"20052001: the own position", 20052001,
     [](auto&, auto&, auto&) { Rank64(ScreenQueryTest::kScreen + 14840, 9, "Me", 0, 0, 0, 0); }, 0,
     {"9", kLeft, kLeft}, {}},
    {"6003019: the summary's second word", 6003019,
     [](auto& t, auto&, auto&) {
       t.Word(14928, 1);
       t.Word(14948, 8);
     },
     0, {"8", kLeft, kLeft}, {}},
    {"6028012 with no summary: nothing", 6028012, nullptr, 1, {kLeft, kLeft, kLeft}, {}},
    {"6053002 without the total: 1000", 6053002, nullptr, 0, {"1000", kLeft, kLeft}, {}},
    {"6053002 with it: the total", 6053002,
     [](auto& t, auto&, auto&) {
       // The first word says that there is a total and the second holds it. Without the first the
       // element shows the fixed 1000, as the row above expects.
       t.Word(14976, 1);
       t.Word(14996, 321);
     },
     0, {"321", kLeft, kLeft}, {}},
};

// The item, stage, event and reward elements. Their ids come from the set's own tables, so a case
// mostly picks a record. Many rows come in pairs, one with the needed entry and one without,
// because a missing entry must leave the slots alone.
const TextElementsCase kItemCases[] = {
    {"3005006: the preview item's name", 3005006, [](auto&, auto& s, auto&) { s.detailRecord = 3; }, 0,
     {"#15005002", kLeft, kLeft}, {}},
    {"3005007 without the shade flag: the hidden text", 3005007, [](auto&, auto& s, auto&) { s.detailRecord = 1; }, 0,
     {"#4004016", kLeft, kLeft}, {}},
    {"3005007 with it: the item's text", 3005007,
     [](auto& t, auto& s, auto&) {
       // Item 1 needs the flag at kOwned + 4. Without the flag table the same item shows the
       // hidden text, as in the row above.
       s.detailRecord = 1;
       t.Word(15636, int32_t(kOwned));
       rex::Store<int32_t>(kOwned + 4, 1);
     },
     0, {"#9002", kLeft, kLeft}, {}},
    {"3005009 with the flag: the number and the converted one", 3005009,
     [](auto& t, auto& s, auto&) {
       // Item 0's flag is the first word. 300 is converted to miles and cut: about 186.4 becomes
       // 186.
       s.detailRecord = 0;
       t.Word(15636, int32_t(kOwned));
       rex::Store<int32_t>(kOwned, 1);
     },
     0, {"300", "186", kLeft}, {}},
    {"3005008 without the flag: the timed draw only", 3005008, [](auto&, auto& s, auto&) { s.detailRecord = 0; }, 1,
     {kLeft, kLeft, kLeft}, {"TimedDraw(0, 5, 3005010)"}},
    {"3003014 with the fifth table: bits of the stage's word", 3003014,
     [](auto&, auto&, auto& p) {
       // Stage key 2 reads the third word, at + 4 * 2 = 8. Its value 5 is binary 101, so bits 0
       // and 2 give text 3003010 and bit 1, which is clear, gives 3003011.
       p.stageKey = 2;
       rex::Store<int32_t>(game::kProgressBlock + 208 + 800 + 8, 5);
       rex::Store<int32_t>(ScreenQueryTest::kScreen + 15696, 1);
     },
     0, {"#3003010", "#3003011", "#3003010"}, {}},
    {"3003016 with a stage key past the 50 words: nothing", 3003016, [](auto&, auto&, auto& p) { p.stageKey = 50; }, 1,
     {kLeft, kLeft, kLeft}, {}},
    {"7004005: the second compared item's text", 7004005,
     [](auto& t, auto&, auto&) { t.Word(11876, 2); }, 0, {"#9003", kLeft, kLeft}, {}},
    {"4004022: the option value", 4004022, [](auto&, auto& s, auto&) { s.optionValues[1] = 8; }, 0,
     {"8", kLeft, kLeft}, {}},
    {"3004007: the plain draw of the category's text", 3004007, [](auto&, auto&, auto& p) { p.selectedCategory = 2; },
     1, {kLeft, kLeft, kLeft}, {"PlainDraw(5, 15005006)"}},
    {"20059002 mode 2: nothing", 20059002, [](auto&, auto&, auto& p) { p.rivalMode = 2; }, 1, {kLeft, kLeft, kLeft},
     {}},
    {"3001001 with no text: nothing", 3001001, [](auto&, auto& s, auto&) { s.exchangeA = -1; }, 1,
     {kLeft, kLeft, kLeft}, {}},
    {"3001001: the plain draw of the text", 3001001, [](auto&, auto& s, auto&) { s.exchangeA = 4321; }, 1,
     {kLeft, kLeft, kLeft}, {"PlainDraw(5, 4321)"}},
    {"3001001 9004042: the keyed reward's item text, then the draw", 3001001,
     [](auto&, auto& s, auto&) {
       // This one text needs another inside it. The element looks up the item behind key 2007,
       // puts its text in slot 0 and then draws text 9004042 itself.
       s.exchangeA = 9004042;
       rex::Store<int32_t>(game::DetailRecordKey, 2007);
     },
     1, {"#9003", kLeft, kLeft}, {"PlainDraw(5, 9004042)"}},
    {"3003003: the stage value with its thousandths, then converted", 3003003,
     [](auto&, auto& s, auto&) { s.spinItem = 1; }, 0, {"0.600", "372.822", kLeft}, {}},
    {"3003003 with a comma for language 4", 3003003,
     [](auto&, auto& s, auto&) {
       // Both numbers take the comma, the stage value and the converted one.
       s.spinItem = 1;
       Language(4);
     },
     0, {"0,600", "372,822", kLeft}, {}},
    {"3006006: the first visible entry of the group", 3006006,
     [](auto&, auto& s, auto& p) {
       // Of the three visible records, the first of group 2 gives text 9101. Its other text, in
       // the next row, is 100 higher.
       Visible(s);
       p.entryGroup = 2;
     },
     0, {"#9101", kLeft, kLeft}, {}},
    {"3006007: its other text", 3006007,
     [](auto&, auto& s, auto& p) {
       Visible(s);
       p.entryGroup = 2;
     },
     0, {"#9201", kLeft, kLeft}, {}},
    {"3006006 with no entry of the group: nothing", 3006006,
     [](auto&, auto& s, auto& p) {
       // None of the three visible records belongs to group 3, so the search ends without a match.
       Visible(s);
       p.entryGroup = 3;
     },
     1, {kLeft, kLeft, kLeft}, {}},
    {"3060002 with an entry: its two texts", 3060002,
     [](auto&, auto& s, auto& p) {
       // With an entry the element fills two slots from the record. The rows below have no visible
       // list and fall back to texts fixed for the group: both slots for group 2, slot 1 and a
       // timed draw for group 5, nothing for group 7.
       Visible(s);
       p.entryGroup = 1;
     },
     0, {"#9100", "#9200", kLeft}, {}},
    {"3060002 group 2 without an entry: the group's texts", 3060002, [](auto&, auto&, auto& p) { p.entryGroup = 2; },
     0, {"#3007003", "#3008001", kLeft}, {}},
    {"3060002 group 5: slot 1 and the timed draw", 3060002, [](auto&, auto&, auto& p) { p.entryGroup = 5; }, 1,
     {kLeft, "#3007006", kLeft}, {"TimedDraw(0, 5, 3007006)"}},
    {"3060002 group 7: nothing", 3060002, [](auto&, auto&, auto& p) { p.entryGroup = 7; }, 1, {kLeft, kLeft, kLeft},
     {}},
    {"4005009 level 6: its own text", 4005009, [](auto&, auto&, auto& p) { p.courseVariantWord = 6; }, 0,
     {"#4005010", kLeft, kLeft}, {}},
    {"4005009 level 1: the text of list record 2", 4005009, [](auto&, auto&, auto& p) { p.courseVariantWord = 1; }, 0,
     {"#8102", kLeft, kLeft}, {}},
    {"5001006 without the menu's flag and the entry: nothing", 5001006, nullptr, 1, {kLeft, kLeft, kLeft}, {}},
    {"5001006: the number, then the entry's two code texts", 5001006,
     [](auto&, auto& s, auto&) {
       // Only the first word of the list is written. The 5 shown is the list's count, while the
       // entry's word chooses the two texts.
       rex::Store<int32_t>(kEntryWord, -1);
       s.recordTables.eventList = kEntryWord;
       s.recordTables.eventListCount = 5;
     },
     0, {"5", "#5001040", "#5001047"}, {}},
    {"5001006 language 2: the texts first", 5001006,
     [](auto&, auto& s, auto&) {
       // Language 2 puts the two texts in slots 0 and 1 and the number in slot 2. The text that is
       // drawn names the slots in another order.
       Language(2);
       rex::Store<int32_t>(kEntryWord, -1);
       s.recordTables.eventList = kEntryWord;
       s.recordTables.eventListCount = 5;
     },
     0, {"#5001040", "#5001047", "5"}, {}},
    {"5001006 with the menu's flag and side 2: number 1 and the fixed first text", 5001006,
     [](auto& t, auto& s, auto&) {
       // The menu's flag together with side 2 does not use the list's count: the number is a fixed
       // 1 and the first text a fixed one.
       Menu().notifyFlag = 1;
       t.Word(12056, 2);
       rex::Store<int32_t>(kEntryWord, 1);
       s.recordTables.eventList = kEntryWord;
       s.recordTables.eventListCount = 5;
     },
     0, {"1", "#5001037", "#5001047"}, {}},
    {"5001006 with the menu's flag: one less", 5001006,
     [](auto&, auto& s, auto&) {
       // With the flag but without a side, the count is lowered by one: 5 - 1 = 4.
       Menu().notifyFlag = 1;
       rex::Store<int32_t>(kEntryWord, 1);
       s.recordTables.eventList = kEntryWord;
       s.recordTables.eventListCount = 5;
     },
     0, {"4", "#5001040", "#5001047"}, {}},
    {"5001009 side 1: the first code", 5001009,
     [](auto& t, auto& s, auto&) {
       // Two different codes are set, so the text shows which was read. Side 1 takes the first,
       // and the row below, with no side set, takes the second.
       t.Word(12056, 1);
       s.recordTables.completedMajor = 3;
       s.recordTables.secondCompletedMajor = 8;
     },
     0, {"#5001040", kLeft, kLeft}, {}},
    {"5001009 other sides: the second code", 5001009,
     [](auto&, auto& s, auto&) {
       s.recordTables.completedMajor = 3;
       s.recordTables.secondCompletedMajor = 8;
     },
     0, {"#5001043", kLeft, kLeft}, {}},
    {"5001010 side 1: the code of the first side's event", 5001010,
     [](auto& t, auto& s, auto&) {
       // The two events differ for the same reason: side 1 has to take event 0 and not event 1.
       t.Word(12056, 1);
       s.recordTables.firstNotedEvent = 0;
       s.recordTables.lastNotedEvent = 1;
     },
     0, {"#5001042", kLeft, kLeft}, {}},
    {"5001016: the picked reward's item, name first", 5001016,
     [](auto& t, auto& s, auto&) {
       // The list holds one reward, number 3, and word 12048 picks it. The pick counts from 1, so
       // 1 is the only entry.
       rex::Store<int32_t>(kPickList, 3);
       s.recordTables.rewardListA = kPickList;
       s.recordTables.rewardListACount = 1;
       t.Word(12048, 1);
     },
     0, {"#15005001", "#9003", kLeft}, {}},
    {"5001016 language 5: the item's text first", 5001016,
     [](auto& t, auto& s, auto&) {
       // Language 5 swaps the two slots and reads the same two texts.
       Language(5);
       rex::Store<int32_t>(kPickList, 3);
       s.recordTables.rewardListA = kPickList;
       s.recordTables.rewardListACount = 1;
       t.Word(12048, 1);
     },
     0, {"#9003", "#15005001", kLeft}, {}},
    {"5001016 from the second list, past its entries: nothing", 5001016,
     [](auto& t, auto& s, auto&) {
       // Word 12052 turns to the second list, which has no entries. The first list is filled to
       // show that it is not used in its place.
       s.recordTables.rewardListA = kPickList;
       s.recordTables.rewardListACount = 1;
       t.Word(12052, 1);
       t.Word(12048, 1);
     },
     1, {kLeft, kLeft, kLeft}, {}},
    {"5004011: the menu record's kind and number", 5004011, [](auto&, auto&, auto&) { Menu().detailRecordA = 1; },
     0, {"#5004103", "2", kLeft}, {}},
    {"5004011 with a record past the events: nothing", 5004011,
     [](auto&, auto&, auto&) { Menu().detailRecordA = 5; }, 1, {kLeft, kLeft, kLeft}, {}},
    {"5005019: the menu record's second kind", 5005019, [](auto&, auto&, auto&) { Menu().detailRecordA = 0; }, 0,
     {"#5005102", kLeft, kLeft}, {}},
    {"5005019 with a kind outside the texts: nothing", 5005019,
     [](auto&, auto&, auto&) { Menu().detailRecordA = 1; }, 1, {kLeft, kLeft, kLeft}, {}},
    {"5005021: the second route record's second kind", 5005021,
     [](auto&, auto&, auto& p) {
       // The second route record points to event 0, while the first is left as the fresh state has
       // it. The id after 5005020 must read index 1.
       p.selectedEvents[1] = 0;
     },
     0, {"#5005102", kLeft, kLeft}, {}},
    {"5005020 with no route record: nothing", 5005020, [](auto&, auto&, auto& p) { p.selectedEvents[0] = -1; }, 1,
     {kLeft, kLeft, kLeft}, {}},
    {"5005033: the route record's kind and number", 5005033, [](auto&, auto&, auto& p) { p.selectedEvents[0] = 1; }, 0,
     {"#5004103", "2", kLeft}, {}},
    {"5005046: the course text of the route record's stage", 5005046,
     [](auto&, auto&, auto& p) { p.selectedEvents[0] = 0; }, 0, {"#8101", kLeft, kLeft}, {}},
    {"5005058: the thirteenth route record", 5005058, [](auto&, auto&, auto& p) { p.selectedEvents[12] = 1; }, 0,
     {"#8102", kLeft, kLeft}, {}},
    {"5005046 with a record of no stage: nothing", 5005046, [](auto&, auto&, auto& p) { p.selectedEvents[0] = 5; }, 1,
     {kLeft, kLeft, kLeft}, {}},
    {"5006001: the second selection's reward text", 5006001, [](auto&, auto&, auto&) { Menu().detailRecordB = 1; },
     0, {"#7101", kLeft, kLeft}, {}},
    {"5008001 with no reward: nothing", 5008001, [](auto&, auto&, auto&) { Menu().detailRecordB = 9; }, 1,
     {kLeft, kLeft, kLeft}, {}},
    {"5061013: the text 54000 on", 5061013, [](auto&, auto&, auto&) { Menu().detailRecordB = 1; }, 0,
     {"#61101", kLeft, kLeft}, {}},
    {"5061013 with no reward: the sum is not -1", 5061013, [](auto&, auto&, auto&) { Menu().detailRecordB = 9; },
     0, {"#53999", kLeft, kLeft}, {}},
    {"5007001: the reward's number", 5007001, [](auto&, auto&, auto&) { Menu().detailRecordB = 1; }, 0,
     {"7301", kLeft, kLeft}, {}},
    {"5007026: the player's name, drawn with the reward's text", 5007026,
     [](auto&, auto&, auto& p) {
       // The name goes to slot 0 because the reward's text, drawn here by the element itself,
       // refers to it. The result is 1 since nothing is left for the caller to draw.
       Menu().detailRecordB = 1;
       Name(p, "Pilot");
     },
     1, {"Pilot", kLeft, kLeft}, {"PlainDraw(5, 7201)"}},
    {"5008007 with no reward: nothing drawn", 5008007, [](auto&, auto&, auto&) { Menu().detailRecordB = 9; }, 1,
     {kLeft, kLeft, kLeft}, {}},
    {"17003001: the group's text", 17003001, [](auto& t, auto&, auto&) { t.Word(11896, 4); }, 0,
     {"#3007005", kLeft, kLeft}, {}},
    {"17003002 page 2 without an entry: the row number only", 17003002,
     [](auto& t, auto&, auto&) {
       // Page 2 with no visible entry still gives the row its number. This id shows 13 and the
       // next one 14, so the numbers run on with the ids.
       t.Word(11888, 2);
       t.Word(11896, 3);
     },
     0, {"13", kLeft, kLeft}, {}},
    {"17003003 with an entry: the row number and its text", 17003003,
     [](auto& t, auto& s, auto&) {
       // The same page, now with a group that has a visible record: the number stays in slot 0 and
       // the record's text is added in slot 1.
       Visible(s);
       t.Word(11888, 2);
       t.Word(11896, 2);
     },
     0, {"14", "#9101", kLeft}, {}},
    {"17003008: the entry's other text", 17003008,
     [](auto& t, auto& s, auto&) {
       Visible(s);
       t.Word(11896, 2);
     },
     0, {"#9201", kLeft, kLeft}, {}},
    {"17003009 with an entry past the records: nothing", 17003009,
     [](auto& t, auto& s, auto&) {
       // The list is set by hand here and not with Visible, as this case needs a count of 1 and an
       // extra entry for group 4. The entry it leads to has no record behind it.
       s.recordTables.visibleList = kVisible;
       s.recordTables.visibleListCount = 1;
       s.recordTables.extraGroup4Count = 1;
       t.Word(11896, 4);
     },
     1, {kLeft, kLeft, kLeft}, {}},
    {"17003015 not picked: nothing", 17003015, nullptr, 1, {kLeft, kLeft, kLeft}, {}},
    {"17003015 picked: both texts, drawn with flags 0", 17003015,
     [](auto& t, auto& s, auto&) {
       Visible(s);
       // Word 11892 marks the entry as picked. Both texts are then filled and drawn with flags 0,
       // where the other plain draws pass on the 5 given by Fill.
       t.Word(11892, 1);
       t.Word(11896, 2);
     },
     1, {"#9101", "#9201", kLeft}, {"PlainDraw(0, 17003015)"}},
};

// The elements of list rows and player records. A row is the top word plus the id's distance from
// its group's first id. With the top at 10, id 6017044 is row 7 and asks for string 17, past the
// last one, 15.
const TextElementsCase kListRowCases[] = {
    {"6017021: the selected string", 6017021,
     [](auto& t, auto&, auto&) {
       // Word 13480 is the selected string's index, counted from 0.
       ListString(1, "Beta");
       t.Word(13480, 1);
     },
     0, {"Beta", kLeft, kLeft}, {}},
    {"6017038: the string after the top", 6017038,
     [](auto&, auto&, auto&) {
       // The top is 0 and the id is the second row, so the element must show string 1. The string
       // before it is there to show that the top was not taken.
       ListString(0, "Alpha");
       ListString(1, "Beta");
     },
     0, {"Beta", kLeft, kLeft}, {}},
    {"6017039 with an empty string: nothing", 6017039, [](auto&, auto&, auto&) { ListString(0, "Alpha"); }, 1,
     {kLeft, kLeft, kLeft}, {}},
    {"6017044 with the top far down: past the 16 strings, nothing", 6017044,
     [](auto& t, auto&, auto&) { t.Word(13476, 10); }, 1, {kLeft, kLeft, kLeft}, {}},
    {"6017045: the row's two numbers", 6017046,
     [](auto& t, auto&, auto&) {
       // Top 1 and row 1 make string 2, and its numbers are 4 * 2 = 8 bytes into their lists. The
       // string must not be empty, or the row shows no numbers.
       ListString(2, "Row");
       t.Word(13476, 1);
       t.Word(12440 + 8, 11);
       t.Word(12504 + 8, 21);
     },
     0, {"11", "21", kLeft}, {}},
    {"6017053: the other two, D before C", 6017053,
     [](auto& t, auto&, auto&) {
       // The lists at 12568 and 12632 are shown in reverse: 41 from the second goes to slot 0 and
       // 31 from the first to slot 1.
       ListString(0, "Row");
       t.Word(12568, 31);
       t.Word(12632, 41);
     },
     0, {"41", "31", kLeft}, {}},
    {"6017052 with an empty string: nothing", 6017052, nullptr, 1, {kLeft, kLeft, kLeft}, {}},
    {"6017061: the record's category and class texts", 6017061,
     [](auto& t, auto&, auto&) {
       // Word 13340 holds the record for string 0. The string is filled again, because a row
       // without a text shows nothing.
       ListString(0, "Row");
       t.Word(13340, 3);
     },
     0, {"#3003006", "#15006491", kLeft}, {}},
    {"6017069: the record's kind text", 6017069,
     [](auto& t, auto&, auto&) {
       ListString(0, "Row");
       t.Word(13340, 3);
     },
     0, {"#15004047", kLeft, kLeft}, {}},
    {"6017077 with a zero header word", 6017077, nullptr, 0, {"#6017081", kLeft, kLeft}, {}},
    {"6017077 with 3", 6017077, [](auto& t, auto&, auto&) { t.Word(12376, 3); }, 0, {"#6017080", kLeft, kLeft}, {}},
    {"6017082: the kind, no marker", 6017082,
     [](auto& t, auto&, auto&) {
       // The -1 at 12356 wins over the class: 12 is set too, but slot 1 gets the fixed text
       // 6017101. The kind text is 6017082 + 2.
       t.Word(12364, 2);
       t.Word(12356, -1);
       t.Word(12360, 12);
     },
     0, {"#6017084", "#6017101", kLeft}, {}},
    {"6017082: the kind and the class", 6017082,
     [](auto& t, auto&, auto&) {
       // Without the -1 the class is used: class 12 gives text 15006000 + 12 + 1.
       t.Word(12364, 2);
       t.Word(12360, 12);
     },
     0, {"#6017084", "#15006013", kLeft}, {}},
    {"6017082 kind 6: the timed draw", 6017082, [](auto& t, auto&, auto&) { t.Word(12364, 6); }, 1,
     {kLeft, kLeft, kLeft}, {"TimedDraw(0, 5, 6015003)"}},
    {"6017088: the code's text", 6017088, [](auto& t, auto&, auto&) { t.Word(12372, 4); }, 0,
     {"#6017093", kLeft, kLeft}, {}},
    {"6017092: the header record's course text", 6017092, [](auto& t, auto&, auto&) { t.Word(12352, 2); }, 0,
     {"#8102", kLeft, kLeft}, {}},
    {"6017093: the header number", 6017093, [](auto& t, auto&, auto&) { t.Word(12368, 77); }, 0, {"77", kLeft, kLeft},
     {}},
    {"6017104: the top string", 6017104,
     [](auto& t, auto&, auto&) {
       // This id shows the string at the top itself, so index 2 is used with no row added.
       ListString(2, "Top");
       t.Word(13476, 2);
     },
     0, {"Top", kLeft, kLeft}, {}},
    {"6017037 language 5: the timed draw", 6017037, [](auto&, auto&, auto&) { Language(5); }, 1, {kLeft, kLeft, kLeft},
     {"TimedDraw(0, 5, 6017037)"}},
    {"6017037 other languages: left to the drawer", 6017037, nullptr, 0, {kLeft, kLeft, kLeft}, {}},
    {"6005014: the current record's number", 6005014,
     [](auto& t, auto& s, auto&) {
       // Word 12316 is the current record. Its name has to be filled for the number to show, which
       // the next row checks by leaving it out.
       Players(s);
       t.Word(12316, 1);
       PlayerName(1, "Rec");
       Player(1).number = 12;
     },
     0, {"12", kLeft, kLeft}, {}},
    {"6005014 with an empty name: nothing", 6005014,
     [](auto& t, auto& s, auto&) {
       Players(s);
       t.Word(12316, 1);
       Player(1).number = 12;
     },
     1, {kLeft, kLeft, kLeft}, {}},
    {"6005014 with no records: nothing", 6005014, nullptr, 1, {kLeft, kLeft, kLeft}, {}},
    {"6030016: the code text of the top record", 6030016,
     [](auto& t, auto& s, auto&) {
       // Record 1 is at the top and this id is its group's first, so the code is read from that
       // record. The next row has code 0, which has no text.
       Players(s);
       t.Word(12292, 1);
       Player(1).code = 3;
     },
     0, {"#6005009", kLeft, kLeft}, {}},
    {"6030017 code 0: nothing", 6030017, [](auto&, auto& s, auto&) { Players(s); }, 1, {kLeft, kLeft, kLeft}, {}},
    {"6030023 past the 16 records: nothing", 6030023,
     [](auto& t, auto& s, auto&) {
       // Top 9 and row 7 ask for record 16, and the records end at 15.
       Players(s);
       t.Word(12292, 9);
     },
     1, {kLeft, kLeft, kLeft}, {}},
    {"6031001: the current record's first sub-list text", 6031001,
     [](auto&, auto& s, auto&) {
       // The count is set as well as the text, since a row has to pass the count check before its
       // text is looked at.
       Players(s);
       Player(0).subListCount = 2;
       std::strcpy(Player(0).subListTexts[0], "Sub0");
     },
     0, {"Sub0", kLeft, kLeft}, {}},
    {"6031004: i - 1 at the count still shows, an empty text does not", 6031004,
     [](auto&, auto& s, auto&) {
       // Row i is shown while i - 1 is not above the count. With a count of 2, i = 3 still passes,
       // and here it is the empty text that leaves the slots alone.
       Players(s);
       Player(0).subListCount = 2;
     },
     1, {kLeft, kLeft, kLeft}, {}},
    {"6031004 with a text at i = 3 and a count of 2", 6031004,
     [](auto&, auto& s, auto&) {
       // The same row with a text, which shows that the count check lets i = 3 through.
       Players(s);
       Player(0).subListCount = 2;
       std::strcpy(Player(0).subListTexts[3], "Sub3");
     },
     0, {"Sub3", kLeft, kLeft}, {}},
    {"6031005: past the count, nothing", 6031005,
     [](auto&, auto& s, auto&) {
       // For i = 4 the check is 3 against a count of 2, so the text is not shown although it is
       // there.
       Players(s);
       Player(0).subListCount = 2;
       std::strcpy(Player(0).subListTexts[4], "Sub4");
     },
     1, {kLeft, kLeft, kLeft}, {}},
    {"6031010: number A of the second row", 6031010,
     [](auto&, auto& s, auto&) {
       // The numbers of a row depend on its text, so a text is set although it is not shown. The
       // index 1 is the same for the text and the number.
       Players(s);
       Player(0).subListCount = 2;
       std::strcpy(Player(0).subListTexts[1], "x");
       Player(0).numbersA[1] = 61;
     },
     0, {"61", kLeft, kLeft}, {}},
    {"6031018: numbers C and B of the second row from the top", 6031018,
     [](auto& t, auto& s, auto&) {
       // Sub-list top 1 and row 1 make index 2. Number C goes to slot 0 and number B to slot 1;
       // the different values 82 and 72 show the order.
       Players(s);
       t.Word(13472, 1);
       Player(0).subListCount = 5;
       std::strcpy(Player(0).subListTexts[2], "x");
       Player(0).numbersB[2] = 72;
       Player(0).numbersC[2] = 82;
     },
     0, {"82", "72", kLeft}, {}},
    {"6041001: the top record's name", 6041002,
     [](auto& t, auto& s, auto&) {
       // Top 2 and row 1 give record 3.
       Players(s);
       t.Word(12292, 2);
       PlayerName(3, "Third");
     },
     0, {"Third", kLeft, kLeft}, {}},
    {"6044005 / 6044013: the top records' numbers +36 and +32", 6044013,
     [](auto& t, auto& s, auto&) {
       // Each value equals its field's offset, so a wrong field would show in the result. The
       // sub-list count doubles as the number at +36, and this id reads the one at +32.
       Players(s);
       t.Word(12292, 1);
       Player(1).number32 = 32;
       Player(1).subListCount = 36;
     },
     0, {"32", kLeft, kLeft}, {}},
    {"6044022: number +52 counted from record 0, not the top", 6044023,
     [](auto& t, auto& s, auto&) {
       // The top is moved to 3 to show that it has no effect: row 1 reads record 1 and not record
       // 4.
       Players(s);
       t.Word(12292, 3);
       Player(1).number52 = 52;
     },
     0, {"52", kLeft, kLeft}, {}},
    {"6048001: the current record's course text", 6048001,
     [](auto&, auto& s, auto&) {
       Players(s);
       Player(0).recordKey = 2;
     },
     0, {"#8102", kLeft, kLeft}, {}},
    {"6048002: its item text", 6048002,
     [](auto&, auto& s, auto&) {
       // Text 15005000 + 4, the same rule as for the save entry's item in the first table.
       Players(s);
       Player(0).itemValue = 4;
     },
     0, {"#15005004", kLeft, kLeft}, {}},
    {"6048003 with no class", 6048003,
     [](auto&, auto& s, auto&) {
       Players(s);
       Player(0).classValue = -1;
     },
     0, {"#6017101", kLeft, kLeft}, {}},
    {"6048003 class 13", 6048003,
     [](auto&, auto& s, auto&) {
       // Class 13 does not follow the rule of class 12. By that rule it would be 15006014, but its
       // text is 15006001.
       Players(s);
       Player(0).classValue = 13;
     },
     0, {"#15006001", kLeft, kLeft}, {}},
    {"6048004: the code text", 6048004,
     [](auto&, auto& s, auto&) {
       Players(s);
       Player(0).code40 = 2;
     },
     0, {"#6017091", kLeft, kLeft}, {}},
    {"6048005: number +48", 6048005,
     [](auto&, auto& s, auto&) {
       Players(s);
       Player(0).number48 = 48;
     },
     0, {"48", kLeft, kLeft}, {}},
    {"6048006 code 0 and 5", 6048006,
     [](auto&, auto& s, auto&) {
       // Code 5 has a text of its own, away from the codes' usual run.
       Players(s);
       Player(0).code44 = 5;
     },
     0, {"#6017082", kLeft, kLeft}, {}},
    {"6048006 with no records: nothing", 6048006, nullptr, 1, {kLeft, kLeft, kLeft}, {}},
    {"6054001: the list number and the player record's word", 6054001,
     [](auto& t, auto&, auto&) {
       // Slot 0 takes the list number from the screen, and slot 1 the word at +40 of the record
       // that Manager sets up. The word is stored after that call so that the set-up cannot
       // replace it.
       t.Word(12336, 3);
       t.Manager();
       rex::Store<uint32_t>(ScreenQueryTest::kManager + 40, 55);
     },
     0, {"3", "55", kLeft}, {}},
    {"20050001: the list record's course text and the category's item text", 20050001,
     [](auto&, auto& s, auto&) {
       s.listRecord = 1;
       s.listCategory = 3;
     },
     0, {"#8101", "#15005003", kLeft}, {}},
};

// Runs one element at a time. The two text drawers are replaced by fakes that note their
// arguments, so a test sees both ways an element can answer: by filling slots or by drawing
// itself.
class TextElements : public ScreenQueryTest {
 protected:
  void SetUp() override {
    ScreenQueryTest::SetUp();
    Claim(kOwned, 64);
    Claim(kLists, 0x1000);
    // The screens' data block is claimed as a whole, so that a test can set it back to zero
    // between cases.
    Claim(game::kFrontEndScreensDataBlock, game::kFrontEndScreensDataEnd - game::kFrontEndScreensDataBlock);
    fakes_.Add(game::kDrawTextByIdScaledAddress, [this](rex::PPCContext& c, uint8_t*) {
      // The fifth argument register carries the flags and the sixth the text id. The fourth, 0 or
      // 26 in the tables, is noted for the timed draw only.
      draws_.push_back(fmt::format("TimedDraw({}, {}, {})", c.r4.s32, c.r5.u32, c.r6.s32));
    });
    fakes_.Add(game::kDrawTextByIdAddress, [this](rex::PPCContext& c, uint8_t*) {
      draws_.push_back(fmt::format("PlainDraw({}, {})", c.r5.u32, c.r6.s32));
    });
  }
  void TearDown() override {
    // The game region is kept outside guest memory, so a claim or a fresh screen does not reset
    // it. Without this, a case's 255 would carry over to later tests in the same run.
    console::SetGameRegionForTesting(console::kConsoleGameRegion);
    ScreenQueryTest::TearDown();
  }
  // Calls the element routine with fixed arguments. The flags 5 come back in the recorded draws; a
  // draw that shows another value there was given it by the element.
  uint32_t Fill(int32_t id) {
    return game::FillScreenTextElement(Host(0), 0, 0, 0, 5, 24, id, 10.0f, 20.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  }
  Calls draws_;
};

// Each case starts with the screen, the owned flags, the data block, the language and the region
// set back, because the cases write to them and would otherwise depend on their order.
TEST_F(TextElements, EachElementFillsItsSlotsOrDrawsOrShowsNothing) {
  for (const TextElementsCase& c : kTextElementsCases) {
    SCOPED_TRACE(c.what);
    Fresh();
    std::memset(rex::GuestToHost(kOwned), 0, 64);
    std::memset(rex::GuestToHost(game::kFrontEndScreensDataBlock), 0,
                game::kFrontEndScreensDataEnd - game::kFrontEndScreensDataBlock);
    Language(0);
    console::SetGameRegionForTesting(1);
    // The marker goes in after Fresh and before the case's setup, so whatever differs from it
    // afterwards came from the case or the element.
    for (uint32_t k = 0; k < 3; ++k) game::ClearTextSlot(game::kFontSystem, k, kMarker);
    draws_.clear();
    // Comes last before the element runs. Done any earlier, the resets above would wipe out what
    // the case sets.
    if (c.setup) c.setup(*this, Screen(), P());
    EXPECT_EQ(Fill(c.id), c.result);
    // Compares the three slots at once, which also catches an element that fills a slot it should
    // leave alone.
    EXPECT_EQ((std::vector<std::string>{Slot(0), Slot(1), Slot(2)}), c.slots);
    EXPECT_EQ(draws_, c.draws);
  }
}

// The same steps with fewer resets: the ranking cases use neither the owned flags nor the list
// block.
TEST_F(TextElements, EachRankingElementShowsItsRowOrNothingPastTheEntries) {
  for (const TextElementsCase& c : kRankingCases) {
    SCOPED_TRACE(c.what);
    Fresh();
    for (uint32_t k = 0; k < 3; ++k) game::ClearTextSlot(game::kFontSystem, k, kMarker);
    draws_.clear();
    if (c.setup) c.setup(*this, Screen(), P());
    EXPECT_EQ(Fill(c.id), c.result);
    EXPECT_EQ((std::vector<std::string>{Slot(0), Slot(1), Slot(2)}), c.slots);
    EXPECT_EQ(draws_, c.draws);
  }
}

// These cases also build lists in the kLists block, so that block is cleared too. A list left by
// one case would otherwise turn a "nothing" row into one that shows a text.
TEST_F(TextElements, EachItemDetailElementShowsItsItemsTexts) {
  for (const TextElementsCase& c : kItemCases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Language(0);
    std::memset(rex::GuestToHost(kOwned), 0, 64);
    std::memset(rex::GuestToHost(kLists), 0, 0x1000);
    std::memset(rex::GuestToHost(game::kFrontEndScreensDataBlock), 0,
                game::kFrontEndScreensDataEnd - game::kFrontEndScreensDataBlock);
    for (uint32_t k = 0; k < 3; ++k) game::ClearTextSlot(game::kFontSystem, k, kMarker);
    draws_.clear();
    if (c.setup) c.setup(*this, Screen(), P());
    EXPECT_EQ(Fill(c.id), c.result);
    EXPECT_EQ((std::vector<std::string>{Slot(0), Slot(1), Slot(2)}), c.slots);
    EXPECT_EQ(draws_, c.draws);
  }
  Fresh();  // the set's own lists again
}

// The strings live in the kLists block, so it is cleared for each case. The owned flags are left
// out because no row here uses them.
TEST_F(TextElements, EachListRowElementShowsItsRowOrNothingWhenItIsNotThere) {
  for (const TextElementsCase& c : kListRowCases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Language(0);
    std::memset(rex::GuestToHost(kLists), 0, 0x1000);
    for (uint32_t k = 0; k < 3; ++k) game::ClearTextSlot(game::kFontSystem, k, kMarker);
    draws_.clear();
    if (c.setup) c.setup(*this, Screen(), P());
    EXPECT_EQ(Fill(c.id), c.result);
    EXPECT_EQ((std::vector<std::string>{Slot(0), Slot(1), Slot(2)}), c.slots);
    EXPECT_EQ(draws_, c.draws);
  }
  Fresh();  // the set's own lists again
}

// The map menu's name element draws inside the band 240 to 540 and leaves
// the font system's band at 170 to 450, whether it draws or not.
TEST_F(TextElements, TheMenuNameElementDrawsInItsBandAndLeavesTheUsualOne) {
  // Notes the band at the moment of each draw. The band is changed and put back within one call,
  // so a look after the call could not see it. The fake holds a reference to this local list and
  // must not be called once the test has ended.
  std::vector<std::pair<int32_t, int32_t>> bands;
  fakes_.Add(game::kDrawTextByIdAddress, [&bands](rex::PPCContext&, uint8_t*) {
    const game::FontSystem& f = *rex::GuestRef<game::FontSystem>(game::kFontSystem);
    bands.emplace_back(f.verticalClipTop, f.verticalClipBottom);
  });
  // Reward 1 has a text and is drawn once; reward 9 does not exist, so the list of bands stays
  // empty. The result is 1 both times.
  for (int32_t reward : {1, 9}) {
    SCOPED_TRACE(reward);
    Fresh();
    bands.clear();
    Menu().detailRecordB = reward;
    EXPECT_EQ(Fill(5008007), 1u);
    EXPECT_EQ(bands, (reward == 1 ? std::vector<std::pair<int32_t, int32_t>>{{240, 540}}
                                  : std::vector<std::pair<int32_t, int32_t>>{}));
    const game::FontSystem& f = *rex::GuestRef<game::FontSystem>(game::kFontSystem);
    // Checked for both rewards, so the way out without a draw has to leave the usual band as well.
    EXPECT_EQ(int32_t(f.verticalClipTop), 170);
    EXPECT_EQ(int32_t(f.verticalClipBottom), 450);
  }
}

TEST_F(TextElements, TheHostClassFillsTextElementsAtItsTextSlot) {
  Fresh();
  Name(P(), "Host");
  // Takes the routine's address from the host's class table instead of calling it by name. This
  // checks that the table's text slot leads to the element code.
  const uint32_t routine = rex::Load<uint32_t>(kHostClass + 4 * game::kListenerDrawTextSlot);
  // The arguments are typed one by one, because the call passes each by its own type: the id has
  // to go as a signed integer and the positions as floats.
  EXPECT_EQ(game::CallGuest<uint32_t>(routine, Host(0), 0u, 0u, 0u, 0u, 0u, int32_t(5001003), 0.0f, 0.0f, 1.0f, 1.0f,
                                      1.0f, 1.0f),
            0u);
  EXPECT_EQ(Slot(0), "Host");
}

}  // namespace
