// The online result screen's text provider: each field identifier with its
// inputs to the contents of text slots 0 to 2, the static text drawn in the
// field's place and the answer; the time format; rows and saved entries
// outside their arrays.
#include "game/online_screens/online_field_text.h"

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/heap.h"
#include "font_blocks.h"
#include "front_end_tables.h"
#include "game/draw2d/font_system.h"
#include "game/online_screens/online_result_screen.h"
#include "game/race_modes/race_globals.h"
#include "game/save_data/progress_block.h"
#include "game/save_data/save_driver.h"
#include "game/system_services/system_services.h"
#include "guest_test.h"

namespace {

using namespace game;

// Fixed guest addresses that SetUp claims before use. The provider is handed kLink, not kScreen,
// and can reach the screen's state through the owner word that SetUp stores in the link.
constexpr uint32_t kScreen = 0x40680000;
constexpr uint32_t kLink = 0x40690000;
constexpr uint32_t kFont = kFontSystem;

// What a slot holds: a reference to a static text ("#id") or a string.
std::string Slot(uint32_t n) {
  const uint32_t slot = kFont + uint32_t(offsetof(FontSystem, slots) + sizeof(TextSlot) * n);
  // Two leading halfwords of -1 mark a reference to a static text, whose 32-bit identifier sits 4
  // bytes in. Testing this first matters, because otherwise the second -1 would be read as the
  // first glyph code of a string.
  if (rex::Load<int16_t>(slot) == -1 && rex::Load<int16_t>(slot + 2) == -1) {
    return "#" + std::to_string(rex::Load<int32_t>(slot + 4));
  }
  std::string text;
  // A string's codes start at the second halfword and end at a zero code, so an empty string comes
  // back as "".
  for (uint32_t at = slot + 2; rex::Load<int16_t>(at) != 0; at += 2) {
    const int16_t code = rex::Load<int16_t>(at);
    const std::string_view order = vk8test::AsciiGlyphOrder();
    // Glyph codes count from 1, since 0 ends the string; code 1 is therefore order[0]. A code
    // outside the table becomes '?', which fails the comparison visibly instead of indexing past
    // the order.
    text += code >= 1 && code <= int16_t(order.size()) ? order[std::size_t(code - 1)] : '?';
  }
  return text;
}

// One draw in the field's place.
struct Drawn {
  std::string how;  // "scaled", "plain", "animated"
  int32_t text;
  // Filled for "scaled" draws only. The other two recorders store 0, so an expected "plain" or
  // "animated" draw has to give 0.0f here.
  float scale;
  uint32_t style;
  bool operator==(const Drawn&) const = default;
};

// Fixture that gives the provider a screen, its tables, fonts and save state in guest memory, and
// swaps the three text draw routines for recorders. A test prepares state, calls Provide, then
// reads the outcome from the answer, the text slots through Slot, and draws_.
class FieldText : public fetest::FrontEndTablesTestOn<vk8test::GuestMemoryTest> {
 protected:
  void SetUp() override {
    FrontEndTablesTestOn::SetUp();
    Claim(kScreen, kOnlineResultScreenSize);
    Claim(kLink, 16);
    Claim(kFont, sizeof(FontSystem));
    Claim(kRaceModeGlobalsAddress, sizeof(RaceModeGlobals));
    Claim(SaveDriverObject(), sizeof(SaveDriver));
    Claim(kSystemServices, sizeof(SystemServices));
    Claim(kSplitFloatBlock, 16);
    Claim(kProgressBlock, sizeof(ProgressBlock));
    WriteFontImageData();
    InitFontSystem(kFont);
    GuestRef<ScreenMovieListener>(kLink)->owner = kScreen;
    // Zero would be a legitimate time or entry kind, so "nothing here" has to be written as -1.
    // The same holds for menuArgument, where 0 would select saved entry 0.
    for (auto& t : Results().resultTimes) t = -1;
    for (auto& t : Results().timeWords) t = -1;
    for (auto& e : Driver().slotSummaries) e.kind = -1;
    R().menuArgument = -1;
    // Builds one fake per draw routine from its guest registers: r6 carries the text identifier,
    // r5 the style and f3 the scale. The scale is read only where the routine takes one, as f3
    // would otherwise hold a leftover value.
    const auto record = [this](const char* how, bool scaled) {
      return [this, how, scaled](rex::PPCContext& c, uint8_t*) {
        draws_.push_back({how, int32_t(c.r6.u32), scaled ? float(c.f3.f64) : 0.0f, c.r5.u32});
      };
    };
    fakes_.Add(kDrawTextByIdScaledAddress, record("scaled", true));
    fakes_.Add(kDrawTextByIdAddress, record("plain", false));
    fakes_.Add(kDrawTickerTextAddress, record("animated", false));
  }
  void TearDown() override {
    // Only a test that called Fonts owns a block; 0 means there is nothing to free.
    if (font_block_ != 0) console::free(font_block_);
    FrontEndTablesTestOn::TearDown();
  }

  static OnlineResultScreen& R() { return ResultScreenAt(kScreen); }
  static ResultBoardPanel& Panel() { return R().panel; }
  static SaveDriver& Driver() { return *GuestRef<SaveDriver>(SaveDriverObject()); }

  // First-table records (key, name index, group, text) and second-table
  // records (text), bound into the screen's tables.
  void Tables(const std::vector<std::array<int32_t, 4>>& items, const std::vector<int32_t>& stages) {
    // The columns are declared in the order key, name, group, text, and the values of each Record
    // call below follow that same order. Changing one without the other would put values into the
    // wrong columns.
    vk8test::TableBlockBuilder a(uint8_t(kItemTableKind), 1, 188);
    a.Column("key", kColumnInt32, 24).Column("name", kColumnInt32, 28).Column("group", kColumnInt32, 32);
    a.Column("text", kColumnInt32, 72);
    for (const auto& i : items) a.Record({i[0], i[1], i[2], i[3]});
    vk8test::TableBlockBuilder b(uint8_t(kStageTableKind), 2, 640);
    b.Column("text", kColumnInt32, 20);
    for (int32_t t : stages) b.Record({t});
    Register(a);
    Register(b);
    Load();
    // Load leaves the bound tables in kSet, while the lookups under test go through the screen's
    // own copy. This copy must come after Load, or the screen would hold unbound tables.
    std::memcpy(GuestToHost(kScreen + uint32_t(offsetof(OnlineResultScreen, records))), GuestToHost(kSet),
                sizeof(RecordTableSet));
  }

  // Static texts by (id, face) with the faces' sizes, for the placeholder's
  // scale.
  void Fonts(const std::vector<std::pair<int32_t, uint16_t>>& texts, int32_t size0, int32_t size1) {
    vk8test::FontContent content;
    content.faces = {vk8test::UniformAsciiFace(8, 8), vk8test::UniformAsciiFace(8, 8)};
    for (const auto& [id, face] : texts) content.texts.push_back({id, face, vk8test::AsciiCodes("x")});
    const std::vector<uint8_t> bytes = vk8test::BuildFontBlock(content);
    font_block_ = console::malloc(uint32_t(bytes.size()));
    std::memcpy(GuestToHost(font_block_), bytes.data(), bytes.size());
    const uint32_t extent = console::HeapBytesFrom(font_block_);
    // The heap block can be longer than the font content. The tail is filled with 0xFF so that
    // what follows the content is the same on each run rather than whatever the heap held before.
    if (extent > bytes.size()) std::memset(GuestToHost(font_block_ + uint32_t(bytes.size())), 0xFF, extent - bytes.size());
    ASSERT_EQ(LoadFontData(kFont, font_block_, 0), 0);
    // Written after the load so that these values replace the sizes of the two identical 8 by 8
    // faces. Different sizes let a test tell which face was measured: at field size 30, sizes 10
    // and 20 give scales 3.0 and 1.5.
    GuestRef<FontSystem>(kFont)->faceSize[0] = size0;
    GuestRef<FontSystem>(kFont)->faceSize[1] = size1;
  }

  void MarkSlots() {
    // Leaves a recognisable reference in slots 0 to 2, so Slot returns "#777" for a slot the
    // provider did not write.
    for (uint32_t n = 0; n < 3; ++n) ClearTextSlot(kFont, n, 777);
  }
  int32_t Provide(int32_t id, int32_t size = 30, int32_t style = 0x123) {
    // Size is the numerator of the expected placeholder scales and style must reach the draw
    // unchanged. The position and colour-like floats are passed but not recorded, so no test here
    // depends on them.
    return ProvideOnlineFieldText(kLink, 10.0f, 20.0f, 1.0f, 0.5f, 0.25f, 1.0f, style, size, id);
  }
  static StatsRecord Row(const char* name, int32_t rank, int32_t key, int32_t a, int32_t b, int32_t c) {
    StatsRecord r{};
    // Copies no terminator. A shorter name ends at the zeros from the value initialisation above,
    // while one of kRankNameSize characters or more fills the field with no zero after it.
    std::memcpy(r.gamerName, name, std::min<std::size_t>(std::strlen(name), kRankNameSize));
    r.rank = rank;
    r.column9 = key;
    // Columns 2, 3 and 4 are the three parts of a time and the total is their sum: 6000, 1000 and
    // 2000 make 9000 units, shown as 3 seconds.
    r.column2 = a;
    r.column3 = b;
    r.column4 = c;
    return r;
  }
  // A friends array of `n` rows, rank 100 + i, named F<i>.
  void Friends(uint32_t n) {
    // Allocated with its element count, which lets a row index be checked against the array's real
    // length. Such an array has to be released with DeleteArrayWithCount, not with console::free.
    const uint32_t rows = console::NewArrayWithCount(kStatsRecordBytes, n);
    ASSERT_NE(rows, 0u);
    for (uint32_t i = 0; i < n; ++i) {
      const std::string name = "F" + std::to_string(i);
      *GuestRef<StatsRecord>(rows + i * kStatsRecordBytes) = Row(name.c_str(), int32_t(100 + i), 0, 0, 0, 0);
    }
    // The panel now holds the only pointer to the array. The caller must delete it before clearing
    // the screen or calling Friends again.
    Panel().friendsRows = rows;
  }

  uint32_t font_block_ = 0;
  std::vector<Drawn> draws_;
};

TEST_F(FieldText, TimeFormatSplitsMinutesSecondsAndThousandthsTowardZero) {
  struct Case {
    int32_t t;
    const char* slots[3];
  };
  // One second is 3000 units and one minute 180000. Slot 0 takes the minutes, slot 1 the seconds
  // and slot 2 the remainder divided by 3, cut off rather than rounded: 2999 / 3 gives 999, not
  // 1000.
  const Case cases[] = {
      {381123, {"02", "07", "041"}},  // 2 min, 7 s and 123 units (123 / 3 = 41)
      {2999, {"00", "00", "999"}},
      {-3000, {"00", "-1", "000"}},   // signed division: the second goes negative
      {180000 * 61 + 3000 * 59 + 2997, {"61", "59", "999"}},
  };
  for (const Case& c : cases) {
    FormatTimeToTextSlots(0, c.t);
    for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(Slot(n), c.slots[n]) << c.t << " slot " << n;
  }
}

// Every identifier group with the inputs that pick each branch: the slots
// after the call ("" = left as it was, marked #777), the drawn text and the
// answer.
TEST_F(FieldText, IdentifierTableFillsSlotsDrawsOrHides) {
  // Expected texts follow from these records. A group g gives 15005000 + g. A name index n gives
  // 15004004 + n for board rows but 15004000 + n for entry B and saved entries, so index 7 is
  // 15004011 or 15004007. A failed lookup behaves as index -1, one below the base.
  Tables({{40, 7, 3, 9001}, {41, 8, 4, 9002}}, {6100, 6101});
  // Face 1 is given to the fields whose own size must decide the placeholder's scale, face 0 to
  // the placeholder 10001022. Measuring the wrong text would then turn an expected 1.5 into 3.0.
  Fonts({{20052001, 1}, {10001022, 0}, {10001040, 1}, {9051002, 1}, {10066001, 0}, {10001041, 1}}, 10, 20);
  struct Case {
    std::string name;
    int32_t id;
    std::function<void()> inputs;
    std::vector<std::string> slots;  // slots 0.. that must hold these
    // 1 means the field's own text is not to be drawn, either because it is hidden or because
    // something was drawn in its place. 0 leaves the field to be drawn with the slots as filled.
    int32_t result;
    // An empty value is itself a check: the case fails if the provider draws anything.
    std::optional<Drawn> drawn;
  };
  auto page = [] {
    for (int32_t r = 0; r < kBoardPageRows; ++r) {
      const std::string name = "Row" + std::to_string(r);
      // Rank, key and time all depend on r, so a wrong row shows in the result: identifier
      // 20050055 reads row 5 and expects rank 11 + 5 = 16. Keys alternate between 40 and 41 to
      // reach both item records.
      Panel().pageRows[r] = Row(name.c_str(), 11 + r, 40 + (r % 2), 3000 * r, 1000, 2000);
    }
  };
  auto own = [](int32_t rank) { Panel().ownRow = Row("Me", rank, 41, 180000, 6000, 3); };
  auto places = [](std::vector<int32_t> times) {
    // Sets the count to the list's length but writes only the listed times; later places keep -1.
    // A -1 inside the list makes a place that is counted yet has no result.
    Results().resultCount = int32_t(times.size());
    for (std::size_t i = 0; i < times.size(); ++i) Results().resultTimes[i] = times[i];
  };
  // Saved entry 0 dated (2006, 11, 17) with a format selector.
  auto dated = [](uint32_t selector) {
    R().menuArgument = 0;
    auto& e = Driver().slotSummaries[0];
    e.kind = 2;
    e.year = 2006;
    e.month = 11;
    e.day = 17;
    // The language word picks the order of the date's parts: 1 gives month first, 2 year first and
    // 3 day first.
    GuestRef<SystemServices>(kSystemServices)->language = selector;
  };
  const std::vector<Case> cases = {
      // Unknown identifier: slots untouched, 0.
      {"unknown", 1, [] {}, {"#777", "#777", "#777"}, 0, {}},
      {"page rank", 20050055, page, {"16"}, 0, {}},
      {"page name", 20050063, page, {"Row3"}, 0, {}},
      {"page time", 20050072, page, {"00", "03", "000"}, 0, {}},  // 6000 + 1000 + 2000 units
      {"page category", 20050081, page, {"#15006029"}, 0, {}},  // key 41: 13 or more, 15005988 + 41
      {"page record name", 20050090, page, {"#15004011"}, 0, {}},  // key 40: record 0, name index 7
      {"record name of a missing key", 20050090,
       [page] {
         page();
         // No item record has key 99, so the name index counts as -1 and the text becomes 15004004
         // - 1 = 15004003.
         Panel().pageRows[0].column9 = 99;
       },
       {"#15004003"}, 0, {}},
      {"friends mode state 0 hides past the shown count", 20050055,
       [this] {
         Friends(20);
         Panel().mode = 2;
         Panel().state = 0;
         // Page index 1 skips ten rows, so identifier digit 5 means friend 15. The array has 20
         // rows, so it is the shown count of 14 that hides it, not the array's end.
         Panel().pageIndex = 1;
         Panel().shownCount = 14;
       },
       {"#777"}, 1, {}},
      {"friends mode state 0 reads the friend row", 20050053,
       [this] {
         Friends(20);
         Panel().mode = 2;
         // Digit 3 on the second page is friend 13, still below the shown count of 14, and its
         // rank is 100 + 13 = 113.
         Panel().pageIndex = 1;
         Panel().shownCount = 14;
       },
       {"113"}, 0, {}},
      {"friends mode in another state reads the page row", 20050055,
       [this, page] {
         page();
         Friends(20);
         Panel().mode = 2;
         // Only state 0 reads the friends array. In state 3 the same identifier takes page row 5,
         // rank 16, and ignores the shown count.
         Panel().state = 3;
         Panel().pageIndex = 1;
         Panel().shownCount = 14;
       },
       {"16"}, 0, {}},
      {"selected row name", 20056001,
       [page] {
         page();
         // selectedRow counts from 1, with 0 for no selection, so 2 reads "Row1". With ten rows on
         // a page, 10 is the last valid value and 11 hides the field.
         Panel().selectedRow = 2;
       },
       {"Row1"}, 0, {}},
      {"selected row category", 20051001,
       [page] {
         page();
         Panel().selectedRow = 1;
       },
       {"#15006028"}, 0, {}},
      {"selected row past the page hides", 20056001, [] { Panel().selectedRow = 11; }, {"#777"}, 1, {}},
      {"no selected row hides", 20051001, [] { Panel().selectedRow = 0; }, {"#777"}, 1, {}},
      {"selected friend row past the array hides", 20056001,
       [this] {
         Friends(3);
         Panel().mode = 2;
         // Selection 4 is index 3, the first one past an array of three friends.
         Panel().selectedRow = 4;
       },
       {"#777"}, 1, {}},
      {"10001043 selected row rank", 10001043,
       [page] {
         page();
         Panel().selectedRow = 10;
       },
       {"20"}, 0, {}},
      {"10001043 top row rank", 10001043, [] { Panel().topRow = Row("Top", 1, 0, 0, 0, 0); }, {"1"}, 0, {}},
      {"10001043 top row unranked: placeholder", 10001043, [] {}, {"#777"}, 1,
       Drawn{"scaled", 10001022, 30.0f / 10.0f, 0x123}},
      {"10001044 top row name", 10001044, [] { Panel().topRow = Row("TopName", 1, 0, 0, 0, 0); }, {"TopName"}, 0, {}},
      {"own rank", 20052001, [own] { own(7); }, {"7"}, 0, {}},
      // The placeholder takes the size the field's own text (face 1, size 20)
      // would have, not the placeholder's (face 0, size 10).
      {"own unranked: measured placeholder", 20052001, [own] { own(0); }, {"#777"}, 1,
       Drawn{"scaled", 10001022, 30.0f / 20.0f, 0x123}},
      {"own time", 20052002, [own] { own(3); }, {"01", "02", "001"}, 0, {}},
      {"own category", 20052003, [own] { own(3); }, {"#15006029"}, 0, {}},
      {"own record name", 20052004, [own] { own(3); }, {"#15004012"}, 0, {}},
      {"own name", 5001002, [own] { own(3); }, {"Me"}, 0, {}},
      {"window row 1 rank", 10053005, [] { Panel().windowRows[1] = Row("W1", 5, 0, 10, 0, 0); }, {"5"}, 0, {}},
      {"window row 2 name", 10057009, [] { Panel().windowRows[2] = Row("W2", 6, 0, 10, 0, 0); }, {"W2"}, 0, {}},
      {"window row 0 time", 10052004, [] { Panel().windowRows[0] = Row("W0", 4, 0, 3000, 0, 0); },
       {"00", "01", "000"}, 0, {}},
      {"window row without a time: placeholder", 10050002, [] { Panel().windowRows[0] = Row("W0", 4, 0, 0, 0, 0); },
       {"#777"}, 1, Drawn{"scaled", 10001022, 3.0f, 0x123}},
      {"10050011 top row time", 10050011,
       [] {
         R().resultMode = 3;
         Panel().topRow = Row("T", 1, 0, 3000, 3000, 0);
       },
       {"00", "02", "000"}, 0, {}},
      {"10050011 first place result", 10050011,
       [places] {
         // Mode 9 switches this identifier from the board's top row to the race's first place,
         // whose -1 gives the no-result text 10001021 instead of 10001022.
         R().resultMode = 9;
         places({-1});
       },
       {"#777"}, 1, Drawn{"scaled", 10001021, 3.0f, 0x123}},
      {"board and category", 20050001,
       [] {
         Panel().board = 1;
         Panel().base = 4;
       },
       {"#6101", "#15005004"}, 0, {}},
      // The race.
      {"first place name", 6031001, [] { std::memcpy(Results().names[0], "Winner", 7); }, {"Winner"}, 0, {}},
      {"local place text", 10001004, [] { Results().localPlace = 2; }, {"#10001007"}, 0, {}},
      {"10009020 two places below mode 9", 10009020,
       [places] {
         places({1, 2});
         R().resultMode = 3;
         Results().localPlace = 1;
       },
       {"#10009003"}, 0, {}},
      {"10009020 mode 9", 10009020,
       [places] {
         places({1, 2});
         R().resultMode = 9;
         Results().localPlace = 1;
       },
       {"#10009005"}, 0, {}},
      {"10009020 no place", 10009020, [] { Results().localPlace = -1; }, {"-"}, 0, {}},
      {"marker on the local place", 10062001, [] { Results().localPlace = 0; }, {"#10005002"}, 0, {}},
      {"marker off", 10062002, [] { Results().localPlace = 0; }, {"#10005003"}, 0, {}},
      {"gap of place 1 with one place hides", 10060001, [places] { places({3000}); }, {"#777"}, 1, {}},
      {"gap of a place without a result", 10060001, [places] { places({3000, -1, 9000}); }, {"#10001021"}, 0, {}},
      {"gap of place 2", 10060002, [places] { places({3000, 4500, 9000}); }, {"+2.000"}, 0, {}},
      {"name of place 2", 10060017,
       [places] {
         places({1, 2, 3});
         std::memcpy(Results().names[2], "Third", 6);
       },
       {"Third"}, 0, {}},
      {"name of place 14 outside the names hides", 10060029,
       [places] { places(std::vector<int32_t>(16, 5)); }, {"#777"}, 1, {}},
      {"entry category", 10061003,
       [places] {
         places({1, 2, 3});
         // Entries are 140 bytes apart with the category at byte 68, and the last digit of
         // 10061003 picks entry 2. A category below 13 gives 15006001 plus its value, so 12
         // becomes 15006013.
         Store<int32_t>(kRaceModeGlobalsAddress + uint32_t(offsetof(RaceModeGlobals, entries)) + 2 * 140 + 68, 12);
       },
       {"#15006013"}, 0, {}},
      {"entry category 13", 10061001,
       [places] {
         places({1});
         // 13 is the first value of the second range, 15005988 + 13 = 15006001, which is the same
         // text category 0 would give.
         Store<int32_t>(kRaceModeGlobalsAddress + uint32_t(offsetof(RaceModeGlobals, entries)) + 68, 13);
       },
       {"#15006001"}, 0, {}},
      {"entry category -1", 10061001,
       [places] {
         places({1});
         Store<int32_t>(kRaceModeGlobalsAddress + uint32_t(offsetof(RaceModeGlobals, entries)) + 68, -1);
       },
       {"#15006000"}, 0, {}},
      {"10005007 without result", 10005007, [places] { places({3000}); }, {"#10001021"}, 0, {}},
      {"10005006 gap without a count test", 10005006, [] {
         // resultCount stays 0 here, yet the gap is shown: 300 units / 3 = 100 thousandths. The
         // 1006000x gaps, by contrast, hide a place outside the count.
         Results().resultTimes[0] = 3000;
         Results().resultTimes[1] = 3300;
       },
       {"+0.100"}, 0, {}},
      {"split 1 of the selected row", 10001031,
       [page] {
         page();
         // Selection 1 is page row 0, whose second time part is 1000 units; 1000 / 3 is cut to 333
         // thousandths.
         Panel().selectedRow = 1;
       },
       {"00", "00", "333"}, 0, {}},
      {"split 2 of the race", 10001032, [] { Results().timeWords[2] = 6000; }, {"00", "02", "000"}, 0, {}},
      {"split without a value: placeholder", 10001030, [] {}, {"#777"}, 1, Drawn{"scaled", 10001021, 3.0f, 0x123}},
      {"total of the selected row", 10001033,
       [page] {
         page();
         Panel().selectedRow = 3;
       },
       {"00", "03", "000"}, 0, {}},
      {"total of the local place", 10001033,
       [places] {
         places({3000, 6000});
         Results().localPlace = 1;
       },
       {"00", "02", "000"}, 0, {}},
      {"total of the first place in mode 5", 10001033,
       [places] {
         places({3000, 6000});
         Results().localPlace = 1;
         // The local place would show 6000 units as 2 seconds. Mode 5 shows the first place's 3000
         // instead, though localPlace is still 1.
         R().resultMode = 5;
       },
       {"00", "01", "000"}, 0, {}},
      {"total with a local place outside 0..15", 10001033, [] { Results().localPlace = 16; }, {"-"}, 0, {}},
      {"split float with unit on and no split: text then placeholder", 10001036,
       [] { Progress().regionFlag = 1; }, {"#10001022"}, 1, Drawn{"scaled", 10001040, 30.0f / 20.0f, 0x123}},
      {"split float, unit off", 10001034,
       [] {
         // Any value other than -1 marks the split as present; the number shown comes from
         // SplitFloat, not from this word.
         Results().timeWords[0] = 100;
         SplitFloat(0) = 12.345f;
       },
       {"12.35"}, 0, {}},
      {"split float, two-part decimal", 10001035,
       [] {
         Results().timeWords[1] = 100;
         SplitFloat(1) = 12.345f;
         // Language 4 builds the number from two whole parts with a comma, so the hundredths are
         // cut: 12.345 gives "12,34" where the plain format rounds to "12.35".
         GuestRef<SystemServices>(kSystemServices)->language = 4;
       },
       {"12,34"}, 0, {}},
      {"split float in the other unit", 10001038,
       [] {
         Results().timeWords[0] = 100;
         SplitFloat(0) = 10.0f;
       },
       {"6.21"}, 0, {}},
      {"split average", 10001037,
       [places] {
         places({3000});
         Results().localPlace = 0;
         // The average of the three values, (3 + 6 + 9) / 3 = 6.00. The time words are left at -1,
         // so unlike the single splits it does not need them.
         SplitFloat(0) = 3.0f;
         SplitFloat(1) = 6.0f;
         SplitFloat(2) = 9.0f;
       },
       {"6.00"}, 0, {}},
      {"split average, local place outside", 10001041, [] { Results().localPlace = 20; }, {"-"}, 0, {}},
      // The screen's words.
      {"entry value A", 20009003, [] { R().entryValueA = 3; }, {"#15005003"}, 0, {}},
      {"course text", 3003002, [] { R().courseRecord = 0; }, {"#6100"}, 0, {}},
      {"entry B group", 3005006, [] { R().entryValueB = 1; }, {"#15005004"}, 0, {}},
      {"entry B text", 3005007, [] { R().entryValueB = 0; }, {"#9001"}, 0, {}},
      {"entry B name outside the table", 3005008, [] { R().entryValueB = 5; }, {"#15003999"}, 0, {}},
      {"entry B group and name", 3060001, [] { R().entryValueB = 1; }, {"#15005004", "#15004008"}, 0, {}},
      {"record word 0", 3050001, [] {}, {"#3005004"}, 0, {}},
      {"record word set", 3050001, [] { Progress().lastResult = 1; }, {"#3005005"}, 0, {}},
      {"dialog message", 22001001, [] { R().dialogMessageId = 6029001; }, {"#6029001"}, 0, {}},
      {"dialog message drawn", 3001001, [] { R().dialogMessageId = 6029001; }, {"#777"}, 1,
       Drawn{"plain", 6029001, 0.0f, 0x123}},
      {"menu text animated", 23003001, [] { R().menu.tipMessage = 23003004; }, {"#777"}, 1,
       Drawn{"animated", 23003004, 0.0f, 0x123}},
      {"zero", 22001039, [] {}, {"0"}, 0, {}},
      {"mode 7 placeholder", 10004002, [] { R().resultMode = 7; }, {"#777"}, 1, Drawn{"scaled", 10066001, 3.0f, 0x123}},
      {"mode 6 own text", 10004002, [] { R().resultMode = 6; }, {"#777"}, 0, {}},
      {"rating of the ranked user", 10007007,
       [] {
         // The rating is shown only for a ranked user. The next case keeps the rating but leaves
         // rank at 0 and gets "-".
         R().requestRow.rank = 2;
         R().requestRow.rating = 2011;
       },
       {"2011"}, 0, {}},
      {"rating unranked", 10007007, [] { R().requestRow.rating = 2011; }, {"-"}, 0, {}},
      {"rank of total", 10007009,
       [] {
         R().requestRow.rank = 2;
         R().requestTotal.totalRows = 5;
       },
       {"2", "5"}, 0, {}},
      {"average rating", 10007008, [] { R().averageRating = 1500; }, {"1500"}, 0, {}},
      {"first rating", 10065001, [] { R().ratings[0] = 1989; }, {"1989"}, 0, {}},
      // The saved entry.
      {"save value A without an entry", 9003002, [] { Driver().sizeKB = 40; }, {"40"}, 0, {}},
      {"save value A less the entry", 9003002,
       [] {
         Driver().sizeKB = 40;
         R().menuArgument = 3;
         Driver().slotSummaries[3].kind = 2;
         // The selected entry's own size is taken off the total: 40 - 15 = 25. When the total is
         // not above the entry's size, the result is "-" rather than zero or a negative number.
         Driver().slotSummaries[3].sizeKB = 15;
       },
       {"25"}, 0, {}},
      {"save value A not above the entry", 9003002,
       [] {
         Driver().sizeKB = 10;
         R().menuArgument = 3;
         Driver().slotSummaries[3].sizeKB = 15;
       },
       {"-"}, 0, {}},
      {"save value B", 9003004, [] { Driver().freeKB = 512; }, {"512"}, 0, {}},
      {"date, selector 1", 9003013, [dated] { dated(1); }, {"11/17/2006"}, 0, {}},
      {"date, selector 2", 9003018, [dated] { dated(2); }, {"2006/11/17"}, 0, {}},
      {"date, selector 3", 9003013, [dated] { dated(3); }, {"17/11/2006"}, 0, {}},
      {"empty entry hides the date", 9003013, [] { R().menuArgument = 0; }, {"#777"}, 1, {}},
      {"entry outside the list hides", 9003015, [] { R().menuArgument = kSaveSlotSummaryCount; }, {"#777"}, 1, {}},
      {"entry text", 9003019,
       [] {
         R().menuArgument = 1;
         Driver().slotSummaries[1].kind = 3;
         Driver().slotSummaries[1].inputs[3] = 1;
       },
       {"#9002"}, 0, {}},
      {"entry time", 9003020,
       [] {
         R().menuArgument = 1;
         Driver().slotSummaries[1].kind = 3;
         Driver().slotSummaries[1].time = 381123;
       },
       {"02", "07", "041"}, 0, {}},
      {"entry course text", 9051001,
       [] {
         R().menuArgument = 1;
         Driver().slotSummaries[1].kind = 3;
         Driver().slotSummaries[1].inputs[1] = 1;
       },
       {"#6101"}, 0, {}},
      {"entry group", 9051002,
       [] {
         R().menuArgument = 1;
         Driver().slotSummaries[1].kind = 3;
         Driver().slotSummaries[1].inputs[2] = 2;
       },
       {"#15005002"}, 0, {}},
      {"empty entry group: placeholder measured on the field", 9051002, [] { R().menuArgument = 1; }, {"#777"}, 1,
       Drawn{"scaled", 9052007, 30.0f / 20.0f, 0x123}},
      {"entry name within 16 bytes", 9051010,
       [] {
         R().menuArgument = 1;
         Driver().slotSummaries[1].kind = 3;
         // Fills all 16 bytes and leaves no terminator, so the reader has to stop at the field's
         // length and not run into the next member.
         std::memcpy(Driver().slotSummaries[1].playerName, "ABCDEFGHIJKLMNOP", 16);
       },
       {"ABCDEFGHIJKLMNOP"}, 0, {}},
      {"entry group and name", 3060004,
       [] {
         R().menuArgument = 1;
         Driver().slotSummaries[1].kind = 3;
         // inputs[2] is the group number itself, while inputs[3] is a record index: record 0 has
         // name index 7, giving 15004000 + 7.
         Driver().slotSummaries[1].inputs[2] = 2;
         Driver().slotSummaries[1].inputs[3] = 0;
       },
       {"#15005002", "#15004007"}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state per case: the screen, the race, the entries.
    if (Panel().friendsRows != 0) console::DeleteArrayWithCount(Panel().friendsRows);
    // Clears from resultMode to the end of the screen. What lies before it survives, including the
    // record tables, which are bound once ahead of the loop. The friends array must already be
    // deleted, because this wipes its pointer.
    std::memset(GuestToHost(kScreen + uint32_t(offsetof(OnlineResultScreen, resultMode))), 0,
                kOnlineResultScreenSize - offsetof(OnlineResultScreen, resultMode));
    ClearRaceModeGlobals();
    for (auto& t : Results().resultTimes) t = -1;
    for (auto& t : Results().timeWords) t = -1;
    // Only the saved entries are reset. The driver's sizeKB and freeKB carry over from case to
    // case, so a case that shows them has to set them itself.
    for (auto& e : Driver().slotSummaries) e = SaveSlotSummary{};
    for (auto& e : Driver().slotSummaries) e.kind = -1;
    for (int32_t k = 0; k < 3; ++k) SplitFloat(k) = 0.0f;
    R().menuArgument = -1;
    GuestRef<SystemServices>(kSystemServices)->language = 0;
    // Has to be reset because the unit case sets it to 1, which would otherwise change the split
    // float cases that follow.
    Progress().regionFlag = 0;
    Progress().lastResult = 0;
    draws_.clear();
    // Marks after the reset and before the inputs, so any change to a slot can only come from this
    // case.
    MarkSlots();
    c.inputs();
    EXPECT_EQ(Provide(c.id), c.result);
    // Compares just the listed slots; a case that lists one slot says nothing about slots 1 and 2.
    for (std::size_t n = 0; n < c.slots.size(); ++n) EXPECT_EQ(Slot(uint32_t(n)), c.slots[n]) << "slot " << n;
    if (c.drawn) {
      // Asserted rather than expected, since the checks below index draws_[0]. It also catches a
      // placeholder drawn twice.
      ASSERT_EQ(draws_.size(), 1u);
      EXPECT_EQ(draws_[0].how, c.drawn->how);
      EXPECT_EQ(draws_[0].text, c.drawn->text);
      EXPECT_FLOAT_EQ(draws_[0].scale, c.drawn->scale);
      EXPECT_EQ(draws_[0].style, c.drawn->style);
    } else {
      EXPECT_TRUE(draws_.empty());
    }
  }
  // The loop frees a friends array only when the next case begins, so one left by the last case is
  // freed here.
  if (Panel().friendsRows != 0) console::DeleteArrayWithCount(Panel().friendsRows);
  Panel().friendsRows = 0;
}

}  // namespace
