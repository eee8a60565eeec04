// The online result screen's text provider: the field identifiers of the
// leaderboard panel, the race's places, the screen's words and the selected
// saved entry, each filling text slots 0 to 2, drawing a static text in the
// field's place or hiding the field. The text routines under the names the
// provider knows them by: GetTextHeaderWord is GetTextFace, DrawTextSlot
// DrawTextById, DrawTextSlotTimed DrawTextByIdScaled and
// DrawTextSlotAnimated DrawTickerText.
#include "game/online_screens/online_field_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/draw2d/font_system.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/screen_object.h"
#include "game/online_screens/online_result_screen.h"
#include "game/online_screens/screen_data_records.h"
#include "game/race/entry_record.h"
#include "game/race_modes/race_globals.h"
#include "game/save_data/progress_block.h"
#include "game/save_data/save_driver.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"
#include "game/system_services/system_services.h"
#include "rex/ppc/function_table.h"

namespace game {

namespace {

OnceFlag g_row_outside;
OnceFlag g_entry_outside;
OnceFlag g_place_outside;
StandInOnce g_menu_entry_stand_in;

// A field whose source index lies outside its array: logged once, then hidden.
int32_t HideOutside(OnceFlag& flag, const char* what, int32_t index) {
  if (flag.First()) {
    if (auto* log = CoreLogger()) log->warn("[online] result field: {} {} outside its array; the field is hidden", what, index);
  }
  // 1 tells the caller that the field needs no text from the slots, because it is hidden or
  // already drawn.
  return 1;
}

// A float to an integer: NaN gives the least value, values past the ends
// give the ends.
int32_t TruncateSaturating(float value) {
  // NaN has to be tested first because every comparison with it is false, and casting it or an
  // out-of-range float to an integer is undefined. The upper constant rounds to 2^31 as a float,
  // so `>=` catches each value that does not fit.
  if (std::isnan(value)) return std::numeric_limits<int32_t>::min();
  if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

// Goes through unsigned arithmetic so that overflow wraps, where signed overflow would be
// undefined. Identifiers and times read from records use it because their range is not checked.
int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// The front end's global entry table is not built: its first word reads 0.
int32_t GetMenuEntryValue(const SaveDialogRecord&) {
  g_menu_entry_stand_in.Log("menu entry value", "no front-end entry table yet; 0");
  return 0;
}

// The progress block's record word (0 or not).
int32_t ProgressRecordWord(const ProgressBlock& p) { return p.lastResult; }

// One call's context: the font system, the screen and the field's drawing.
struct Field {
  uint32_t font;
  // 0 in the Field that FormatTimeToTextSlots builds, so S(), P() and Tables() must not be used on
  // that one.
  uint32_t screen;
  float x, y, red, green, blue, alpha;
  int32_t style;
  int32_t size;
  int32_t id;

  OnlineResultScreen& S() const { return ResultScreenAt(screen); }
  ResultBoardPanel& P() const { return S().panel; }
  uint32_t Tables() const { return screen + uint32_t(offsetof(OnlineResultScreen, records)); }
  bool UnitOn() const { return GuestRef<ProgressBlock>(kProgressBlock)->regionFlag > 0; }
  int32_t Selector() const { return int32_t(GuestRef<SystemServices>(kSystemServices)->language); }

  // Actions.
  int32_t SlotText(uint32_t n, int32_t t) const {
    // The slot actions return 0, meaning the field is shown from its text slots; the drawing
    // actions below return 1. Field functions pass these values straight on as their own result.
    ClearTextSlot(font, n, t);
    return 0;
  }
  int32_t SlotString(uint32_t n, const char* text, std::size_t room) const {
    // SetTextSlotAscii takes a guest address, so host text is first copied into a buffer in a
    // guest stack frame.
    GuestStackFrame frame;
    const uint32_t buffer = frame.Allocate(kFieldTextRoom);
    // Bounded twice: `room` stops at the end of a source field that may have no terminator, and
    // kFieldTextRoom - 1 keeps a byte free for the terminator stored below.
    const std::size_t length = strnlen(text, std::min<std::size_t>(room, kFieldTextRoom - 1));
    std::memcpy(GuestToHost(buffer), text, length);
    Store<uint8_t>(buffer + uint32_t(length), 0);
    SetTextSlotAscii(font, font + uint32_t(offsetof(FontSystem, slots) + sizeof(TextSlot) * n), buffer);
    return 0;
  }
  // Longer results are cut to the buffer by snprintf, which still terminates them.
  template <typename... A> int32_t Formatted(uint32_t n, const char* format, A... args) const {
    char text[kFieldTextRoom];
    std::snprintf(text, sizeof text, format, args...);
    return SlotString(n, text, sizeof text);
  }
  int32_t Number(int32_t v) const { return Formatted(0, kFieldNumberFormat, v); }
  int32_t NoValue() const { return SlotString(0, kFieldNoValueFormat, kFieldTextRoom); }
  int32_t NumberOrNone(int32_t v) const { return v > 0 ? Number(v) : NoValue(); }
  int32_t Name(const char* name) const {
    // A name may fill all kRankNameSize bytes without a terminator; the extra zeroed byte supplies
    // one before the name is formatted.
    char bounded[kRankNameSize + 1] = {};
    std::memcpy(bounded, name, strnlen(name, kRankNameSize));
    return Formatted(0, kFieldNameFormat, bounded);
  }
  int32_t Date(int32_t a, int32_t b, int32_t c) const { return Formatted(0, kFieldDateFormat, a, b, c); }
  int32_t Decimal(float x) const {
    // Languages 4 and 5 get the number as two integers, the whole part and the last two digits of
    // the scaled value, so the format can choose its own separator. A scaled value of 1234 gives
    // 34 as the second part.
    if (const int32_t selector = Selector(); selector == 5 || selector == 4) {
      const int32_t n = TruncateSaturating(x);
      const int32_t m = TruncateSaturating(x * kFieldHundredthsFactor);
      return Formatted(0, kFieldTwoPartDecimalFormat, n, m - (m / 100) * 100);
    }
    return Formatted(0, kFieldDecimalFormat, double(x));
  }
  int32_t Gap(int32_t d) const { return Formatted(0, kFieldGapFormat, double(float(d) * kFieldGapFactor)); }
  int32_t Time(int32_t t) const {
    FormatTimeToTextSlots(0, t);
    return 0;
  }
  int32_t Category(int32_t v) const {
    // The text numbering starts over after 12: category 0 gives 15006001, 12 gives 15006013, and
    // 13 gives 15006001 again.
    return SlotText(0, int32_t(uint32_t(v <= 12 ? 15006001 : 15005988) + uint32_t(v)));
  }
  int32_t RecordName(int32_t key) const {
    // Records are looked up by key, but the item getters take an index, so the key is first
    // searched for in the screen's own tables.
    const uint32_t t = Tables();
    const int32_t count = TableSet(t).itemCount;
    int32_t i = 0;
    while (i < count && OptionKey(t, i) != key) ++i;
    return SlotText(0, 15004004 + GetItemField28(t, i));
  }
  // Static text `text` in the field's place, at the size the field's own
  // text `measured` would have.
  int32_t Placeholder(int32_t text, int32_t measured) const {
    // The replacement text is scaled to the requested size relative to the face of `measured`:
    // size 24 with a face size of 32 draws at 0.75. The face number is checked before it indexes
    // faceSize.
    const int32_t h = GetTextFace(font, measured);
    const int32_t unit = h >= 0 && h < int32_t(kFontFaceLimit) ? int32_t(GuestRef<FontSystem>(font)->faceSize[h]) : 0;
    // A size table without the entry leaves the text at its own size.
    const float scale = unit != 0 ? float(size) / float(unit) : 1.0f;
    CallGuest(kDrawTextByIdScaledAddress, font, x, y, scale, scale, red, green, blue, alpha, int32_t(0),
              uint32_t(style), text);
    return 1;
  }
  // Measures by the field's own identifier, so the replacement matches the text it stands in for.
  int32_t Placeholder(int32_t text) const { return Placeholder(text, id); }
  int32_t Draw(int32_t text) const {
    CallGuest(kDrawTextByIdAddress, font, x, y, red, green, blue, alpha, int32_t(0), uint32_t(style), text);
    return 1;
  }
  int32_t AnimatedDraw(int32_t text) const {
    CallGuest(kDrawTickerTextAddress, font, x, y, red, green, blue, alpha, int32_t(0), uint32_t(style), text);
    return 1;
  }

  // Rows. Null when the row lies outside the arrays.
  const StatsRecord* FriendRow(int32_t i) const {
    // The rows are a separately allocated array whose length is asked of the allocation, so an
    // index past its end gives null instead of a stray record.
    const uint32_t rows = P().friendsRows;
    if (rows == 0 || i < 0 || uint32_t(i) >= console::ArrayElementCount(rows)) return nullptr;
    return &*GuestRef<StatsRecord>(rows + uint32_t(i) * kStatsRecordBytes);
  }
  const StatsRecord* PageRow(int32_t r) const { return r >= 0 && r < kBoardPageRows ? &P().pageRows[r] : nullptr; }
  // Page row r with the friends paging: nullptr hides the field.
  const StatsRecord* PagedRow(int32_t r) const {
    // In friends mode with state 0 the rows come from the whole friends array, one page at a time:
    // page 2, row 3 is index 2 * kBoardPageRows + 3. Otherwise the panel's page rows already hold
    // the page. Rows at or past shownCount are hidden.
    if (P().mode == kBoardFriendsMode && P().state == 0) {
      const int32_t i = WrapAdd(int32_t(uint32_t(P().pageIndex) * uint32_t(kBoardPageRows)), r);
      if (i >= P().shownCount) return nullptr;
      return FriendRow(i);
    }
    return PageRow(r);
  }
  const StatsRecord* SelectedRow() const {
    // The selected row counts from 1 and 0 means none, hence the - 1 in both branches.
    const int32_t p = P().selectedRow;
    if (P().mode == kBoardFriendsMode) {
      return FriendRow(WrapAdd(int32_t(uint32_t(P().pageIndex) * uint32_t(kBoardPageRows)), p - 1));
    }
    return p >= 1 ? PageRow(p - 1) : nullptr;
  }
};

int32_t Sum(const StatsRecord& r) { return WrapAdd(WrapAdd(r.column2, r.column3), r.column4); }
int32_t Column(const StatsRecord& r, int32_t k) { return k == 0 ? r.column2 : k == 1 ? r.column3 : r.column4; }
bool Ranked(const StatsRecord& r) { return r.rank != 0; }

// The actions of a leaderboard row, by the field group.
enum class RowShows { Rank, Name, Time, Category, RecordName };
int32_t ShowRow(const Field& f, const StatsRecord& r, RowShows what) {
  switch (what) {
    case RowShows::Rank: return f.Number(r.rank);
    case RowShows::Name: return f.SlotString(0, r.gamerName, kRankNameSize);
    case RowShows::Time: return f.Time(Sum(r));
    case RowShows::Category: return f.Category(r.column9);
    case RowShows::RecordName: return f.RecordName(r.column9);
  }
  return 0;
}

// Reads without a range check. A place that comes from the race state, such as the local one, has
// to pass PlaceInside or a comparison with the result count first.
int32_t PlaceResult(int32_t i) { return Results().resultTimes[i]; }
bool PlaceInside(int32_t i) { return i >= 0 && i < kMaxResults; }

// The average of the three split floats (each step rounded to single
// precision).
float SplitAverage() {
  float sum = kFieldSumBase + float(SplitFloat(0));
  sum = sum + float(SplitFloat(1));
  sum = sum + float(SplitFloat(2));
  return sum * kFieldAveragingFactor;
}

// The four field functions share one contract: `known` arrives true and is cleared only when the
// identifier belongs to none of their cases, and then the returned 0 has no meaning.
int32_t BoardField(const Field& f, int32_t id, bool& known) {
  const ResultBoardPanel& p = f.P();
  if (id >= 20050050 && id <= 20050099) {
    const int32_t r = (id - 20050050) % 10;
    // The tens digit picks what is shown, in the order of the RowShows enumerators, and the last
    // digit picks the row: 20050073 is the time of row 3. Reordering the enumerators would change
    // which field shows what.
    const RowShows what = RowShows((id - 20050050) / 10);
    const StatsRecord* row = f.PagedRow(r);
    return row == nullptr ? 1 : ShowRow(f, *row, what);
  }
  // Window rows k = 0, 1, 2 by the identifier's last digit.
  constexpr int32_t kWindowRank[3] = {10050002, 10053005, 10056008};
  constexpr int32_t kWindowName[3] = {10051003, 10054006, 10057009};
  constexpr int32_t kWindowTime[3] = {10052004, 10055007, 10058010};
  for (int32_t k = 0; k < kBoardWindowRows; ++k) {
    const StatsRecord& w = p.windowRows[k];
    // A window row needs both a rank and a positive total time; otherwise its three fields show
    // the same replacement text.
    const bool shown = Ranked(w) && Sum(w) > 0;
    if (id == kWindowRank[k]) return shown ? f.Number(w.rank) : f.Placeholder(10001022);
    if (id == kWindowName[k]) return shown ? ShowRow(f, w, RowShows::Name) : f.Placeholder(10001022);
    if (id == kWindowTime[k]) return shown ? ShowRow(f, w, RowShows::Time) : f.Placeholder(10001022);
  }
  switch (id) {
    case 20051001:
    case 20056001: {
      const StatsRecord* row = f.SelectedRow();
      if (row == nullptr) return HideOutside(g_row_outside, "selected row", p.selectedRow);
      return id == 20051001 ? f.Category(row->column9) : f.Name(row->gamerName);
    }
    case 10001043:
      // A selected row takes the place of the top row's rank in this field; without a selection
      // the top row is used.
      if (p.selectedRow > 0) {
        const StatsRecord* row = f.SelectedRow();
        if (row == nullptr) return HideOutside(g_row_outside, "selected row", p.selectedRow);
        return f.Number(row->rank);
      }
      return Ranked(p.topRow) ? f.Number(p.topRow.rank) : f.Placeholder(10001022);
    case 10001044: return Ranked(p.topRow) ? ShowRow(f, p.topRow, RowShows::Name) : f.Placeholder(10001022);
    case 20052001: return Ranked(p.ownRow) ? f.Number(p.ownRow.rank) : f.Placeholder(10001022);
    case 20052002: return Ranked(p.ownRow) ? ShowRow(f, p.ownRow, RowShows::Time) : f.Placeholder(10001022);
    case 20052003: return Ranked(p.ownRow) ? ShowRow(f, p.ownRow, RowShows::Category) : f.Placeholder(10001022);
    case 20052004: return Ranked(p.ownRow) ? ShowRow(f, p.ownRow, RowShows::RecordName) : f.Placeholder(10001022);
    case 5001002: return Ranked(p.ownRow) ? ShowRow(f, p.ownRow, RowShows::Name) : f.Placeholder(10001022);
    case 10050011:
      // Below result mode 9 the best time comes from the board's top row, from 9 up from the
      // race's first place, where a negative result means no time.
      if (f.S().resultMode < 9) return Ranked(p.topRow) ? f.Time(Sum(p.topRow)) : f.Placeholder(10001022);
      return PlaceResult(0) >= 0 ? f.Time(PlaceResult(0)) : f.Placeholder(10001021);
    case 20050001:
      // Fills two slots for one text: the course in slot 0 and the class in slot 1.
      f.SlotText(0, GetStageField20(f.Tables(), p.board));
      return f.SlotText(1, WrapAdd(15005000, p.base));
    default: known = false; return 0;
  }
}

int32_t RaceField(const Field& f, int32_t id, bool& known) {
  const RaceModeGlobals& g = Results();
  const int32_t count = g.resultCount;
  const int32_t local = g.localPlace;
  if (id >= 10060001 && id <= 10060015) {
    // These identifiers start at the second place, because the gap is measured from the first:
    // 10060003 is place index 3 and shows result 3 minus result 0. With a result count of 3 it is
    // hidden.
    const int32_t i = id - 10060000;
    if (i >= count) return 1;
    return PlaceResult(i) < 0 ? f.SlotText(0, 10001021) : f.Gap(WrapAdd(PlaceResult(i), -PlaceResult(0)));
  }
  if (id >= 10060016 && id <= 10060030) {
    // The names follow the gaps, so the same index is now the identifier minus 10060015: 10060016
    // is place index 1.
    const int32_t i = id - 10060015;
    if (i >= count) return 1;
    // The names array can be shorter than the list of results, so it needs a limit of its own
    // besides the count.
    if (i >= kMaxOnlineResults) return HideOutside(g_place_outside, "place name", i);
    return f.SlotString(0, reinterpret_cast<const char*>(g.names[i]), kResultNameSize);
  }
  if (id >= 10061001 && id <= 10061016) {
    // Unlike the two groups above, this one includes the first place: 10061001 is index 0.
    const int32_t i = id - 10061001;
    if (i >= count) return 1;
    return f.Category(Load<int32_t>(kRaceModeGlobalsAddress + uint32_t(offsetof(RaceModeGlobals, entries)) +
                                    uint32_t(i) * uint32_t(sizeof(CarEntryRecord)) + kEntryCategory));
  }
  if (id >= 10005006 && id <= 10005008) {
    // 10005006 to 10005008 give the gaps of place indices 1 to 3 to the first place.
    const int32_t i = id - 10005005;
    return PlaceResult(i) == -1 ? f.SlotText(0, 10001021) : f.Gap(WrapAdd(PlaceResult(i), -PlaceResult(0)));
  }
  const ResultBoardPanel& p = f.P();
  if (id >= 10001030 && id <= 10001033) {
    // 0 to 2 are the three split times and 3 is the total. A selected leaderboard row supplies
    // them if there is one, otherwise the race just run does.
    const int32_t k = id - 10001030;
    int32_t t;
    if (p.selectedRow > 0) {
      const StatsRecord* row = f.SelectedRow();
      if (row == nullptr) return HideOutside(g_row_outside, "selected row", p.selectedRow);
      t = k < 3 ? Column(*row, k) : Sum(*row);
    } else if (k < 3) {
      t = g.timeWords[k];
    } else {
      // Result modes 5 and 6 show the first place's total; the other modes show the local
      // player's.
      const int32_t place = f.S().resultMode == 5 || f.S().resultMode == 6 ? 0 : local;
      if (!PlaceInside(place)) return f.NoValue();
      t = PlaceResult(place);
    }
    return t != -1 ? f.Time(t) : f.Placeholder(10001021);
  }
  if (id >= 10001034 && id <= 10001037) {
    const int32_t k = id - 10001034;
    // For the average, PlaceInside is tested before PlaceResult so that a local place outside the
    // array is never used as an index; the next line then answers with the no-value text.
    const bool missing = k < 3 ? g.timeWords[k] == -1 : (!PlaceInside(local) || PlaceResult(local) == -1);
    if (k == 3 && !PlaceInside(local)) return f.NoValue();
    if (missing) {
      f.SlotText(0, 10001022);
    } else {
      float x = k < 3 ? float(SplitFloat(k)) : SplitAverage();
      if (f.UnitOn()) x = x * kFieldUnitFactor;
      f.Decimal(x);
    }
    // With the unit option on, text id + 4 is drawn in the field's place, so 10001035 draws
    // 10001039. With it off, the value put in slot 0 above is shown.
    return f.UnitOn() ? f.Placeholder(id + 4, id + 4) : 0;
  }
  if (id >= 10001038 && id <= 10001041) {
    const int32_t k = id - 10001038;
    // Must stay ahead of the next line, which reads the local place's result without a check.
    if (k == 3 && !PlaceInside(local)) return f.NoValue();
    if (k < 3 ? g.timeWords[k] == -1 : PlaceResult(local) == -1) return f.SlotText(0, 10001022);
    // The converted counterpart of the group above: the unit factor is applied here whether or not
    // the option is on.
    return f.Decimal((k < 3 ? float(SplitFloat(k)) : SplitAverage()) * kFieldUnitFactor);
  }
  switch (id) {
    case 6031001: return f.SlotString(0, reinterpret_cast<const char*>(g.names[0]), kResultNameSize);
    case 10001004: return f.SlotText(0, WrapAdd(10001005, local));
    case 10009020:
      if (local < 0) return f.NoValue();
      // A race of two has its own pair of texts below result mode 9: local place 1 gives 10009003
      // there and 10009005 otherwise.
      return f.SlotText(0, WrapAdd(count == 2 && f.S().resultMode < 9 ? 10009002 : 10009004, local));
    case 10062001:
    // One field for each of the first two places; the text differs when the local player holds
    // that place.
    case 10062002: return f.SlotText(0, local == id - 10062001 ? 10005002 : 10005003);
    default: known = false; return 0;
  }
}

int32_t ScreenField(const Field& f, int32_t id, bool& known) {
  const OnlineResultScreen& s = f.S();
  const uint32_t t = f.Tables();
  switch (id) {
    case 20009003: return f.SlotText(0, WrapAdd(15005000, s.entryValueA));
    case 3003002: return f.SlotText(0, GetStageField20(t, s.courseRecord));
    case 3005006: return f.SlotText(0, WrapAdd(15005000, GetItemCategory(t, s.entryValueB)));
    case 3005007: return f.SlotText(0, GetItemField72(t, s.entryValueB));
    case 3005008: return f.SlotText(0, WrapAdd(15004000, GetItemField28(t, s.entryValueB)));
    case 3060001:
      f.SlotText(0, WrapAdd(15005000, GetItemCategory(t, s.entryValueB)));
      return f.SlotText(1, WrapAdd(15004000, GetItemField28(t, s.entryValueB)));
    case 3050001:
      return f.SlotText(0, ProgressRecordWord(*GuestRef<ProgressBlock>(kProgressBlock)) == 0 ? 3005004 : 3005005);
    case 22001001: return f.SlotText(0, s.dialogMessageId);
    // The same message as the case above, but drawn directly instead of being put in a slot.
    case 3001001: return f.Draw(s.dialogMessageId);
    case 23003001: return f.AnimatedDraw(s.menu.tipMessage);  // the text RunFrontEndMenu shows
    case 22001038: return f.Number(GetMenuEntryValue(s.menu));
    case 22001039: return f.Number(0);
    case 10004002: return s.resultMode == 7 || s.resultMode == 8 ? f.Placeholder(10066001, 10066001) : 0;
    case 10007007: return s.requestRow.rank > 0 ? f.Number(s.requestRow.rating) : f.NoValue();
    case 10007009:
      // Fills two slots, the player's rank and the number of rows in total. The first call's
      // result is dropped because the second returns 0 as well.
      f.NumberOrNone(s.requestRow.rank);
      return f.Formatted(1, kFieldNumberFormat, int32_t(uint32_t(s.requestTotal.totalRows)));
    case 10007008: return f.Number(s.averageRating);
    case 10065001: return f.Number(s.ratings[0]);
    default: known = false; return 0;
  }
}

int32_t SavedEntryField(const Field& f, int32_t id, bool& known) {
  switch (id) {
    // Foreign identifiers are turned away before the entry is looked at. Otherwise the range check
    // below would hide a field this function does not know.
    case 9003002: case 9003004: case 9003013: case 9003018: case 9003014: case 9003019: case 9003015:
    case 9003020: case 9051001: case 9051002: case 9051010: case 3060004: break;
    default: known = false; return 0;
  }
  const SaveDriver& d = *GuestRef<SaveDriver>(SaveDriverObject());
  const int32_t s = f.S().menuArgument;
  if (id == 9003004) return f.Number(int32_t(d.freeKB));
  // -1 means no entry is chosen, so the full size needed is shown. This and the free space above
  // need no entry and therefore come before the range check.
  if (id == 9003002 && s == -1) return f.Number(d.sizeKB);
  if (s < 0 || s >= kSaveSlotSummaryCount) return HideOutside(g_entry_outside, "saved entry", s);
  const SaveSlotSummary& e = d.slotSummaries[s];
  const bool empty = e.kind == -1;
  const uint32_t t = f.Tables();
  const int32_t tableB = int32_t(uint32_t(e.inputs[1]));
  const int32_t group = int32_t(uint32_t(e.inputs[2]));
  const int32_t tableA = int32_t(uint32_t(e.inputs[3]));
  // Overwriting an entry frees its own space, so just the difference is shown: 200 needed over an
  // entry of 150 gives 50. Nothing extra needed, 0 or less, shows the no-value text.
  if (id == 9003002) return f.NumberOrNone(WrapAdd(d.sizeKB, -int32_t(uint32_t(e.sizeKB))));
  if (id == 9051002) return empty ? f.Placeholder(9052007, 9051002) : f.SlotText(0, WrapAdd(15005000, group));
  // The size and the class label have answers for an empty entry and are handled above; the
  // remaining fields are hidden.
  if (empty) return 1;
  switch (id) {
    case 9003013:
    case 9003018: {
      const int32_t a = int32_t(uint32_t(e.year)), b = int32_t(uint32_t(e.month)), c = int32_t(uint32_t(e.day));
      // The language decides the order of the parts. For 5 March 2007, selector 2 gives 2007, 3,
      // 5, selector 1 gives 3, 5, 2007 and the others give 5, 3, 2007.
      switch (f.Selector()) {
        case 2: return f.Date(a, b, c);
        case 1: return f.Date(b, c, a);
        default: return f.Date(c, b, a);
      }
    }
    case 9003014:
    case 9003019: return f.SlotText(0, GetItemField72(t, tableA));
    case 9003015:
    case 9003020: return f.Time(int32_t(uint32_t(e.time)));
    case 9051001: return f.SlotText(0, GetStageField20(t, tableB));
    case 9051010: return f.SlotString(0, e.playerName, sizeof e.playerName);
    default:  // 3060004
      // The first switch lets no other identifier through to this point. Class and item name go to
      // slots 0 and 1 for one text.
      f.SlotText(0, WrapAdd(15005000, group));
      return f.SlotText(1, WrapAdd(15004000, GetItemField28(t, tableA)));
  }
}

}  // namespace

// Times count 3000 units to the second. 200001 is 1 minute with 20001 left, then 6 seconds with
// 2001 left, and 2001 / 3 gives 667 thousandths. Minutes, seconds and thousandths go to slots 0, 1
// and 2, overwriting what they held; the first parameter is not used.
void FormatTimeToTextSlots(uint32_t, int32_t t) {
  const Field f{GetFontSystem(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const int32_t minutes = t / 180000;
  f.Formatted(0, kFieldTimeUnitFormat, minutes);
  const int32_t rest = t - minutes * 180000;
  const int32_t seconds = rest / 3000;
  f.Formatted(1, kFieldTimeUnitFormat, seconds);
  const int32_t sub = rest - seconds * 3000;
  f.Formatted(2, kFieldThousandthsFormat, sub / 3);
}

int32_t ProvideOnlineFieldText(uint32_t provider, float x, float y, float red, float green, float blue, float alpha,
                               int32_t style, int32_t size, int32_t id) {
  // The provider is the screen's movie listener, and its owner is the result screen the fields are
  // read from.
  const Field f{GetFontSystem(), uint32_t(GuestRef<ScreenMovieListener>(provider)->owner),
                x, y, red, green, blue, alpha, style, size, id};
  // The field functions are asked in this order and the first one that knows the identifier
  // settles the result, so an identifier listed in two of them would reach just the earlier one.
  for (auto* family : {&BoardField, &RaceField, &ScreenField, &SavedEntryField}) {
    bool known = true;
    const int32_t result = family(f, id, known);
    if (known) return result;
  }
  // An identifier nobody knows leaves the text slots as they were.
  return 0;
}

// Adapts the listener's call, with its integers first and floats last, to the provider's parameter
// order. The three unnamed words are ignored.
uint32_t OnlineFieldTextCall(uint32_t listener, uint32_t, uint32_t, uint32_t, uint32_t style, uint32_t size, int32_t id,
                             float x, float y, float red, float green, float blue, float alpha) {
  return uint32_t(ProvideOnlineFieldText(listener, x, y, red, green, blue, alpha, int32_t(style), int32_t(size), id));
}

void RegisterOnlineFieldTextRoutines(rex::FunctionTableBuilder& builder) {
  static constexpr ClassSlot kSlots[] = {MakeClassSlot<&OnlineFieldTextCall>()};
  RegisterClassTable(builder, kSlots);
}

}  // namespace game
