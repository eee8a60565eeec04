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

constexpr uint32_t kOwned = 0x40350000;  // the owned flags, one word per item
constexpr int32_t kMarker = -7;          // a slot the element leaves keeps it

game::SaveDriver& Driver() { return *rex::GuestRef<game::SaveDriver>(game::SaveDriverObject()); }
void Language(uint32_t language) { rex::GuestRef<game::SystemServices>(game::kSystemServices)->language = language; }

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
  const uint32_t slot = game::kFontSystem + uint32_t(offsetof(game::FontSystem, slots) + sizeof(game::TextSlot) * k);
  if (rex::Load<int16_t>(slot) == -1) return "#" + std::to_string(rex::Load<int32_t>(slot + 4));
  std::string text;
  for (uint32_t at = slot + 2; rex::Load<int16_t>(at) != 0; at += 2) text.push_back(GlyphChar(rex::Load<int16_t>(at)));
  return text;
}

struct Case {
  const char* what;
  int32_t id;
  std::function<void(ScreenQueryTest&, FrontEndScreen&, ProgressBlock&)> setup;
  uint32_t result;
  std::vector<std::string> slots;  // slots 0 to 2
  Calls draws;
};

const std::string kLeft = "#-7";

void Name(ProgressBlock& p, const char* name) { std::strcpy(p.playerName, name); }
void RecordEntry(int32_t k, int32_t marker, int32_t a, int32_t b, int32_t c, int32_t time) {
  const uint32_t e = game::SaveDriverObject() + offsetof(game::SaveDriver, slotSummaries) + 64 * uint32_t(k - 1);
  rex::Store<int32_t>(e, marker);
  rex::Store<int32_t>(e + 16, a);
  rex::Store<int32_t>(e + 20, b);
  rex::Store<int32_t>(e + 24, c);
  rex::Store<int32_t>(e + 44, time);
}

const Case kCases[] = {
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
       t.Word(15624, int32_t(kOwned));
       rex::Store<int32_t>(kOwned, 1);
       rex::Store<int32_t>(kOwned + 8, 1);
       rex::Store<int32_t>(kOwned + 12, 1);
     },
     0, {"2", kLeft, kLeft}, {}},
    {"8002009 with none of category 3: nothing", 8002009,
     [](auto& t, auto&, auto&) {
       t.Word(15624, int32_t(kOwned));
       rex::Store<int32_t>(kOwned, 1);
     },
     1, {kLeft, kLeft, kLeft}, {}},
    {"8002019: the counter", 8002019, [](auto&, auto&, auto&) { rex::Store<int32_t>(game::kProgressBlock + 7600, 5); },
     0, {"5", kLeft, kLeft}, {}},
    {"8002021: a counter of 0 shows the empty number", 8002021, nullptr, 0, {"-", kLeft, kLeft}, {}},
    {"8002023: the count and the ratio", 8002023,
     [](auto&, auto&, auto&) {
       rex::Store<int32_t>(game::kProgressBlock + 7596, 3);
       rex::Store<int32_t>(game::kProgressBlock + 7592, 8);
     },
     0, {"3", "37.5", kLeft}, {}},
    {"8002023 with no races: the empty ratio", 8002023,
     [](auto&, auto&, auto&) { rex::Store<int32_t>(game::kProgressBlock + 7596, 3); }, 0, {"3", "-", kLeft}, {}},
    {"8002015: the summary, empty for 0", 8002015, nullptr, 0, {"-", kLeft, kLeft}, {}},
    {"8002017: the summary's second word", 8002017,
     [](auto& t, auto&, auto&) {
       t.Word(14928, 1);
       t.Word(14948, 44);
     },
     0, {"44", kLeft, kLeft}, {}},
    {"9003004: the driver's number", 9003004, [](auto&, auto&, auto&) { Driver().freeKB = 77; }, 0,
     {"77", kLeft, kLeft}, {}},
    {"9003002 outside the found modes: empty", 9003002, [](auto&, auto&, auto&) { Driver().sizeKB = 12; }, 0,
     {"-", kLeft, kLeft}, {}},
    {"9003002 in mode 3: the size", 9003002,
     [](auto& t, auto&, auto&) {
       t.Word(12124, 3);
       Driver().sizeKB = 12;
     },
     0, {"12", kLeft, kLeft}, {}},
    {"9003007 language 2: a, b, c", 9003007,
     [](auto&, auto&, auto&) {
       Language(2);
       Driver().year = 26;
       Driver().month = 12;
       Driver().day = 20;
     },
     0, {"26/12/20", kLeft, kLeft}, {}},
    {"9003007 language 1: b, c, a", 9003007,
     [](auto&, auto&, auto&) {
       Language(1);
       Driver().year = 26;
       Driver().month = 12;
       Driver().day = 20;
     },
     0, {"12/20/26", kLeft, kLeft}, {}},
    {"9003007 other languages: c, b, a", 9003007,
     [](auto&, auto&, auto&) {
       Language(3);
       Driver().year = 26;
       Driver().month = 12;
       Driver().day = 20;
     },
     0, {"20/12/26", kLeft, kLeft}, {}},
    {"9003013: the record entry's date", 9003013,
     [](auto& t, auto&, auto&) {
       Language(2);
       t.Word(12008, 2);
       RecordEntry(2, 0, 1, 2, 3, 0);
     },
     0, {"01/02/03", kLeft, kLeft}, {}},
    {"9003013: an empty record entry shows nothing", 9003013,
     [](auto& t, auto&, auto&) {
       t.Word(12008, 2);
       RecordEntry(2, -1, 1, 2, 3, 0);
     },
     1, {kLeft, kLeft, kLeft}, {}},
    {"9003013: a record slot past the entries shows nothing", 9003013, [](auto& t, auto&, auto&) { t.Word(12008, 101); },
     1, {kLeft, kLeft, kLeft}, {}},
    {"9003015: one minute", 9003015,
     [](auto& t, auto&, auto&) {
       t.Word(12008, 1);
       RecordEntry(1, 0, 0, 0, 0, 180000);
     },
     0, {"01", "00", "000"}, {}},
    {"9003015: 17999999 is 99:59.999", 9003015,
     [](auto& t, auto&, auto&) {
       t.Word(12008, 1);
       RecordEntry(1, 0, 0, 0, 0, 17999999);
     },
     0, {"99", "59", "999"}, {}},
    {"9003015: 18000000 wraps the minutes to 0", 9003015,
     [](auto& t, auto&, auto&) {
       t.Word(12008, 1);
       RecordEntry(1, 0, 0, 0, 0, 18000000);
     },
     0, {"00", "00", "000"}, {}},
    {"9003015: a time of 0", 9003015, [](auto& t, auto&, auto&) { t.Word(12008, 1); }, 0, {"00", "00", "000"}, {}},
    {"9051002: the item's text and the timed draw", 9051002,
     [](auto& t, auto&, auto&) {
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
       p.rivalMode = 0;
       std::strcpy(Driver().playerName, "Ghost");
     },
     0, {"Ghost", kLeft, kLeft}, {}},
    {"20015002 mode 2: nothing", 20015002, [](auto&, auto&, auto& p) { p.rivalMode = 2; }, 1, {kLeft, kLeft, kLeft},
     {}},
    {"20015006 mode 0: the driver's time", 20015006,
     [](auto&, auto&, auto& p) {
       p.rivalMode = 0;
       Driver().slotTime = 3000 * 61 + 6;
     },
     0, {"01", "01", "002"}, {}},
    {"20015006 mode 1: the fixed texts", 20015006, [](auto&, auto&, auto& p) { p.rivalMode = 1; }, 0,
     {"--", "--", "---"}, {}},
    {"22001039: always 0", 22001039, nullptr, 0, {"0", kLeft, kLeft}, {}},
    {"5001015 in kilometres", 5001015,
     [](auto& t, auto&, auto& p) {
       console::SetGameRegionForTesting(1);
       p.progressFigure = 10050;
       rex::Store<float>(ScreenQueryTest::kScreen + 15544, 2.75f);
     },
     0, {"10.0 km", "2.7", kLeft}, {}},
    {"5001015 in miles for region 255", 5001015,
     [](auto&, auto&, auto& p) {
       console::SetGameRegionForTesting(255);
       p.progressFigure = 10050;
     },
     0, {"6.2 mi", "0.0", kLeft}, {}},
    {"5001015 in miles with a comma for language 4", 5001015,
     [](auto&, auto&, auto& p) {
       console::SetGameRegionForTesting(255);
       Language(4);
       p.progressFigure = 10050;
     },
     0, {"6,2 mi", "0,0", kLeft}, {}},
    {"an id between the listed ones is left to the drawer", 8002012, nullptr, 0, {kLeft, kLeft, kLeft}, {}},
    {"another", 6017078, nullptr, 0, {kLeft, kLeft, kLeft}, {}},
};


void Rank48(uint32_t e, int32_t position, const char* name, int32_t score) {
  rex::Store<int32_t>(e + 8, position);
  std::strcpy(reinterpret_cast<char*>(rex::GuestToHost(e + 12)), name);
  rex::Store<int32_t>(e + 28, score);
}
void Rank64(uint32_t e, int32_t position, const char* name, int32_t value, int32_t a, int32_t b, int32_t c) {
  std::strcpy(reinterpret_cast<char*>(rex::GuestToHost(e + 8)), name);
  rex::Store<int32_t>(e + 24, position);
  rex::Store<int32_t>(e + 32, value);
  rex::Store<int32_t>(e + 36, a);
  rex::Store<int32_t>(e + 44, b);
  rex::Store<int32_t>(e + 52, c);
}

const Case kRankingCases[] = {
    {"6028002 local: the position of own entry row + 1", 6028003,
     [](auto& t, auto&, auto&) { Rank48(t.Own48(2), 7, "Bo", 90); }, 0, {"7", kLeft, kLeft}, {}},
    {"6028024 local: the name", 6028024, [](auto& t, auto&, auto&) { Rank48(t.Own48(1), 7, "Bo", 90); }, 0,
     {"Bo", kLeft, kLeft}, {}},
    {"6028057 local: the score", 6028066, [](auto& t, auto&, auto&) { Rank48(t.Own48(10), 7, "Bo", 90); }, 0,
     {"90", kLeft, kLeft}, {}},
    {"6028004 downloaded, 23 entries on page 2: row 2 shows entry 22", 6028004,
     [](auto& t, auto&, auto&) {
       t.Downloaded(23);
       t.Word(12228, 2);
       Rank48(t.Paged48(22), 23, "Last", 1);
     },
     0, {"23", kLeft, kLeft}, {}},
    {"6028005 downloaded, 23 entries on page 2: row 3 shows nothing", 6028005,
     [](auto& t, auto&, auto&) {
       t.Downloaded(23);
       t.Word(12228, 2);
     },
     1, {kLeft, kLeft, kLeft}, {}},
    {"6028002 downloaded without pages: nothing", 6028002,
     [](auto& t, auto&, auto&) {
       t.Downloaded(23);
       t.Word(game::kPagedList48Word, 0);
     },
     1, {kLeft, kLeft, kLeft}, {}},
    {"20050050 local: the position of own entry row + 1", 20050051,
     [](auto& t, auto&, auto&) { Rank64(t.Own64(2), 4, "Kai", 0, 0, 0, 0); }, 0, {"4", kLeft, kLeft}, {}},
    {"20050060 downloaded: the name of page entry 10 + row", 20050061,
     [](auto& t, auto&, auto&) {
       t.Downloaded(23);
       t.Word(12228, 1);
       Rank64(t.Paged64(11), 12, "Remote", 0, 0, 0, 0);
     },
     0, {"Remote", kLeft, kLeft}, {}},
    {"20050060 downloaded with the local switch: the own entry", 20050061,
     [](auto& t, auto&, auto&) {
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
       t.Word(12264, 3);
       Rank64(t.Own64(3), 1, "x", 0, 3000, 3000, 3000);
     },
     1, {"00", "03", "000"}, {"TimedDraw(26, 5, 10001033)"}},
    {"10001031 downloaded: field +44 of page entry selected - 1", 10001031,
     [](auto& t, auto&, auto&) {
       t.Downloaded(23);
       t.Word(12264, 3);
       Rank64(t.Paged64(2), 1, "x", 0, 0, 6000, 0);
     },
     1, {"00", "02", "000"}, {"TimedDraw(26, 5, 10001031)"}},
    {"10001043 with the selection past the own entries: nothing", 10001043,
     [](auto& t, auto&, auto&) { t.Word(12264, 12); }, 1, {kLeft, kLeft, kLeft}, {}},
    {"20056001: the selected entry's name", 20056001,
     [](auto& t, auto&, auto&) {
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
       t.Word(14976, 1);
       t.Word(14996, 321);
     },
     0, {"321", kLeft, kLeft}, {}},
};

const Case kItemCases[] = {
    {"3005006: the preview item's name", 3005006, [](auto&, auto& s, auto&) { s.detailRecord = 3; }, 0,
     {"#15005002", kLeft, kLeft}, {}},
    {"3005007 without the shade flag: the hidden text", 3005007, [](auto&, auto& s, auto&) { s.detailRecord = 1; }, 0,
     {"#4004016", kLeft, kLeft}, {}},
    {"3005007 with it: the item's text", 3005007,
     [](auto& t, auto& s, auto&) {
       s.detailRecord = 1;
       t.Word(15636, int32_t(kOwned));
       rex::Store<int32_t>(kOwned + 4, 1);
     },
     0, {"#9002", kLeft, kLeft}, {}},
    {"3005009 with the flag: the number and the converted one", 3005009,
     [](auto& t, auto& s, auto&) {
       s.detailRecord = 0;
       t.Word(15636, int32_t(kOwned));
       rex::Store<int32_t>(kOwned, 1);
     },
     0, {"300", "186", kLeft}, {}},
    {"3005008 without the flag: the timed draw only", 3005008, [](auto&, auto& s, auto&) { s.detailRecord = 0; }, 1,
     {kLeft, kLeft, kLeft}, {"TimedDraw(0, 5, 3005010)"}},
    {"3003014 with the fifth table: bits of the stage's word", 3003014,
     [](auto&, auto&, auto& p) {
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
};

class TextElements : public ScreenQueryTest {
 protected:
  void SetUp() override {
    ScreenQueryTest::SetUp();
    Claim(kOwned, 64);
    fakes_.Add(game::kDrawTextByIdScaledAddress, [this](rex::PPCContext& c, uint8_t*) {
      draws_.push_back(fmt::format("TimedDraw({}, {}, {})", c.r4.s32, c.r5.u32, c.r6.s32));
    });
    fakes_.Add(game::kDrawTextByIdAddress, [this](rex::PPCContext& c, uint8_t*) {
      draws_.push_back(fmt::format("PlainDraw({}, {})", c.r5.u32, c.r6.s32));
    });
  }
  void TearDown() override {
    console::SetGameRegionForTesting(console::kConsoleGameRegion);
    ScreenQueryTest::TearDown();
  }
  uint32_t Fill(int32_t id) {
    return game::FillScreenTextElement(Host(0), 0, 0, 0, 5, 24, id, 10.0f, 20.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  }
  Calls draws_;
};

TEST_F(TextElements, EachElementFillsItsSlotsOrDrawsOrShowsNothing) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Fresh();
    std::memset(rex::GuestToHost(kOwned), 0, 64);
    Language(0);
    console::SetGameRegionForTesting(1);
    for (uint32_t k = 0; k < 3; ++k) game::ClearTextSlot(game::kFontSystem, k, kMarker);
    draws_.clear();
    if (c.setup) c.setup(*this, Screen(), P());
    EXPECT_EQ(Fill(c.id), c.result);
    EXPECT_EQ((std::vector<std::string>{Slot(0), Slot(1), Slot(2)}), c.slots);
    EXPECT_EQ(draws_, c.draws);
  }
}

TEST_F(TextElements, EachRankingElementShowsItsRowOrNothingPastTheEntries) {
  for (const Case& c : kRankingCases) {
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

TEST_F(TextElements, EachItemDetailElementShowsItsItemsTexts) {
  for (const Case& c : kItemCases) {
    SCOPED_TRACE(c.what);
    Fresh();
    std::memset(rex::GuestToHost(kOwned), 0, 64);
    for (uint32_t k = 0; k < 3; ++k) game::ClearTextSlot(game::kFontSystem, k, kMarker);
    draws_.clear();
    if (c.setup) c.setup(*this, Screen(), P());
    EXPECT_EQ(Fill(c.id), c.result);
    EXPECT_EQ((std::vector<std::string>{Slot(0), Slot(1), Slot(2)}), c.slots);
    EXPECT_EQ(draws_, c.draws);
  }
}

TEST_F(TextElements, TheHostClassFillsTextElementsAtItsTextSlot) {
  Fresh();
  Name(P(), "Host");
  const uint32_t routine = rex::Load<uint32_t>(kHostClass + 4 * game::kListenerDrawTextSlot);
  EXPECT_EQ(game::CallGuest<uint32_t>(routine, Host(0), 0u, 0u, 0u, 0u, 0u, int32_t(5001003), 0.0f, 0.0f, 1.0f, 1.0f,
                                      1.0f, 1.0f),
            0u);
  EXPECT_EQ(Slot(0), "Host");
}

}  // namespace
