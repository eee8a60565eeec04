// The screen movies' text elements: a movie's text field whose number is an
// element id gets its current content from the game: text ids or formatted
// texts in the font system's text slots 0 to 2 (0: the drawer draws the
// field with them), or the element drawn here or left empty (1). This file
// holds the dispatch, the number, time, decimal, distance and date formats
// and the statistics, time and number elements.
#include "text_elements.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "console/xconfig.h"
#include "game/draw2d/font_system.h"
#include "game/front_end/record_tables.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_queries.h"
#include "game/save_data/progress_block.h"
#include "game/save_data/save_driver.h"
#include "game/support/stack_frame.h"
#include "game/system_services/system_services.h"
#include "query_context.h"
#include "rex/memory.h"

namespace game {

namespace {


// Turns a text field's element id into content: a switch picks the value from the progress block,
// the save driver, the record tables or screen words, and TextElement's methods format it into the
// font system's slots. Text is the common end of the formatted fills, passing through a guest
// buffer, while Id passes a text id instead of characters. The answer travels back unchanged: 0
// has the drawer draw the field from the slots, 1 means it was drawn here or stays empty. Language
// and region choose separators, date order and distance unit.
constexpr uint32_t kTextBuffer = 256;
constexpr int32_t kDistanceLimit = 999999999;
constexpr uint32_t kNoRegion = 0xFF;
// Play time of this many hours or more is shown as 999:59.
constexpr int32_t kHoursLimit = 1000;
constexpr uint32_t recordSlot = 12008;
constexpr uint32_t kSecondMode = 12124;
constexpr uint32_t kDecimalValue = 15544;
constexpr uint32_t kOwnedCount = 15596;
constexpr uint32_t kMeasureKey = 12116;

// The format is picked at run time, so fmt cannot check it while compiling; arguments that do not
// fit it fail only when the call runs.
template <typename... A> std::string Format(const char* format, A... args) {
  return fmt::format(fmt::runtime(format), args...);
}

bool CommaLanguage() { return SystemLanguage() == 4 || SystemLanguage() == 5; }

}  // namespace

int32_t SystemLanguage() { return int32_t(GuestRef<SystemServices>(kSystemServices)->language); }

int32_t SaturatingInt(float value) {
  // NaN fails every comparison below and would reach the cast, which is undefined for it and for
  // values outside the integer's range.
  if (std::isnan(value)) return std::numeric_limits<int32_t>::min();
  // The float constant rounds to 2147483648, the first value that no longer fits, hence >= and not
  // >.
  if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

TextElement::TextElement(uint32_t listener, uint32_t flags_word, int32_t size_word, const TextDraw& draw_values)
    : q(HostScreen(listener)), font(GetFontSystem()), flags(flags_word), size(size_word), draw(draw_values) {}

int32_t TextElement::Id(uint32_t slot, int32_t id) const {
  ClearTextSlot(font, slot, id);
  return 0;
}

int32_t TextElement::Text(uint32_t slot, std::string_view text) const {
  GuestStackFrame frame;
  const uint32_t buffer = frame.Allocate(kTextBuffer);
  // Keeps one byte for the terminator: a text of 300 bytes is cut to 255 and the zero goes to
  // offset 255.
  const std::size_t length = std::min<std::size_t>(text.size(), kTextBuffer - 1);
  std::memcpy(GuestToHost(buffer), text.data(), length);
  Store<uint8_t>(buffer + uint32_t(length), 0);
  SetTextSlotAscii(font, font + uint32_t(offsetof(FontSystem, slots) + sizeof(TextSlot) * slot), buffer);
  return 0;
}

int32_t TextElement::GuestText(uint32_t slot, uint32_t address, uint32_t field) const {
  if (address == 0) return 1;
  const char* text = reinterpret_cast<const char*>(GuestToHost(address));
  // The scan stops at field - 1 bytes, so a name that fills its field without a terminator does
  // not run into the data behind it. The field size must be at least 1.
  return Text(slot, std::string_view(text, strnlen(text, field - 1)));
}

int32_t TextElement::Number(uint32_t slot, int32_t value) const { return Text(slot, Format(FmtNumber, value)); }

// There are 180000 units to a minute, and minutes wrap at 100 to stay two digits. For example,
// 250000 gives 01, 23 and 333; 18500000 is 102 minutes and shows 02, 46 and 666.
int32_t TextElement::Time(int32_t t) const {
  Text(0, Format(FmtTimeField, t / 180000 - 100 * (t / 18000000)));
  Text(1, Format(FmtTimeField, (t / 3000) % 60));
  return Text(2, Format(FmtThousandths, (t / 3) % 1000));
}

// Cuts off and does not round: 3.47 gives whole 3 and digit 34 % 10 = 4, shown as 3.4 or 3,4.
int32_t TextElement::Decimal(uint32_t slot, float x) const {
  const int32_t whole = SaturatingInt(x);
  const int32_t digit = SaturatingInt(DecimalFactor * x) % 10;
  return Text(slot, Format(CommaLanguage() ? FmtDecimalB : FmtDecimalA, whole, digit));
}

// Prints both numbers as given, so the caller reduces the second to a single digit.
int32_t TextElement::DecimalPair(uint32_t slot, int32_t whole, int32_t digit) const {
  return Text(slot, Format(CommaLanguage() ? FmtDecimalB : FmtDecimalA, whole, digit));
}

int32_t TextElement::Distance(uint32_t slot) const {
  int32_t v = std::min<int32_t>(q.p.progressFigure, kDistanceLimit);
  if (console::XGetGameRegion() == kNoRegion) {
    // Metres times the factor are thousandths of a mile, so the same split serves both units:
    // 12345 gives 12.3 km, or 7670 and thus 7.6 mi.
    v = std::min<int32_t>(SaturatingInt(UnitFactor * float(v)), kDistanceLimit);
  }
  const bool converted = console::XGetGameRegion() == kNoRegion;
  const char* format = converted ? (CommaLanguage() ? FmtDistanceD : FmtDistanceC)
                                 : (CommaLanguage() ? FmtDistanceB : FmtDistanceA);
  return Text(slot, Format(format, v / 1000, (v % 1000) / 100));
}

// The callers pass year, month, day: language 2 keeps that order, language 1 shows month, day,
// year, and the others day, month, year.
int32_t TextElement::Date(uint32_t slot, int32_t a, int32_t b, int32_t c) const {
  switch (SystemLanguage()) {
    case 2: return Text(slot, Format(FmtDate, a, b, c));
    case 1: return Text(slot, Format(FmtDate, b, c, a));
    default: return Text(slot, Format(FmtDate, c, b, a));
  }
}

int32_t TextElement::Empty(uint32_t slot) const { return Text(slot, FmtEmptyNumber); }

int32_t TextElement::TimedDraw(int32_t style_key, int32_t text_id, int32_t advance, float size_value) const {
  const int32_t face = GetTextFace(font, style_key);
  const int32_t style_size =
      face >= 0 && face < int32_t(kFontFaceLimit) ? int32_t(GuestRef<FontSystem>(font)->faceSize[face]) : 0;
  // One factor for both axes brings the face to the wanted size: size 24 on a face of size 32
  // gives 0.75.
  const float scale = size_value / float(style_size);
  CallGuest(kDrawTextByIdScaledAddress, font, draw.x, draw.y, scale, scale, draw.red, draw.green, draw.blue, draw.alpha,
            advance, flags, text_id);
  return 1;
}

int32_t TextElement::TimedDraw(int32_t style_key, int32_t text_id, int32_t advance) const {
  return TimedDraw(style_key, text_id, advance, float(size));
}

int32_t TextElement::PlainDraw(int32_t key) const { return PlainDraw(key, flags); }

int32_t TextElement::PlainDraw(int32_t key, uint32_t draw_flags) const {
  CallGuest(kDrawTextByIdAddress, font, draw.x, draw.y, draw.red, draw.green, draw.blue, draw.alpha, int32_t(0),
            draw_flags, key);
  return 1;
}

int32_t TextElement::Measure(int32_t key) const {
  MeasureTextSlot(font, draw.x, draw.y, draw.red, draw.green, draw.blue, draw.alpha, 0, flags, key);
  return 1;
}

namespace {

// The record-time entry k (1-based) of the save driver's summaries; 0
// outside them.
uint32_t RecordTimeEntry(int32_t k) {
  if (k < 1 || k > kSaveSlotSummaryCount) return uint32_t(NoteOutside(0));
  return SaveDriverObject() + offsetof(SaveDriver, slotSummaries) + kSaveSlotSummarySize * uint32_t(k - 1);
}

int32_t OwnedOfCategory(const TextElement& e, int32_t category) {
  const int32_t count = e.q.s.recordTables.itemCount;
  const uint32_t owned = Load<uint32_t>(e.q.screen + ownedFlags);
  int32_t n = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (GetItemCategory(e.q.tables, k) == category && SetArrayWord(owned, count, k) != 0) ++n;
  }
  return n;
}

// A dash stands for zero as well as for negative counters.
int32_t CounterOrEmpty(const TextElement& e, int32_t v) { return v <= 0 ? e.Empty(0) : e.Number(0, v); }

// A distance in metres as kilometres with one decimal (capped) in slot 0,
// and in miles in slot 1.
int32_t DistancePair(const TextElement& e, int32_t v) {
  if (v >= kDistanceLimit) {
    e.DecimalPair(0, 999999, 9);
  } else {
    e.DecimalPair(0, v / 1000, (v % 1000) / 100);
  }
  const int32_t c = SaturatingInt(UnitFactor * float(v));
  return e.DecimalPair(1, c / 1000, (c % 1000) / 100);
}

}  // namespace

int32_t FillStatisticsElement(const TextElement& e, int32_t id, bool& handled) {
  // Cleared only in the default case, where the returned 0 carries no meaning and the caller tries
  // the next family.
  handled = true;
  const ProgressBlock& p = e.q.p;
  const SaveDriver& d = *GuestRef<SaveDriver>(SaveDriverObject());
  switch (id) {
    case 5001002:
    case 5001003:
    case 5001004:
    case 5001005:
    case 8002031:
    case 9003006: return e.GuestText(0, kProgressBlock + offsetof(ProgressBlock, playerName), kPlayerNameSize);
    case 5001008: {
      const int32_t n = e.q.Word(kOwnedCount);
      e.Number(0, n);
      // From 2 on the drawer draws the field with the count; for 1 or less another text is drawn
      // here, which answers 1.
      return n > 1 ? 0 : e.TimedDraw(5001008, 5061014, 0);
    }
    case 5001015:
      e.Distance(0);
      return e.Decimal(1, Load<float>(e.q.screen + kDecimalValue));
    case 8002003: {
      // Spare seconds are dropped: 3725 seconds are 62 minutes, shown as 1:02.
      const int32_t minutes = int32_t(p.playTimeSeconds / 60);
      int32_t h = minutes / 60;
      int32_t m = minutes % 60;
      if (h >= kHoursLimit) {
        h = 999;
        m = 59;
      }
      return e.Text(0, Format(FmtHoursMinutes, h, m));
    }
    case 8002005: {
      return DistancePair(e, p.progressFigure);
    }
    case 8002007:
    case 8002008:
    case 8002009:
    case 8002010:
    case 8002011: {
      // The ids run in category order, so 8002007 gives category 1 and 8002011 category 5; a
      // category with nothing owned leaves the field empty.
      const int32_t n = OwnedOfCategory(e, id - 8002006);
      return n > 0 ? e.Number(0, n) : 1;
    }
    case 8002013: return e.Decimal(0, Load<float>(e.q.screen + kDecimalValue));
    case 8002015: {
      const int32_t w = e.q.Word(rankSummary);
      return w == 0 ? e.Empty(0) : e.Number(0, w);
    }
    // Tests the first summary word, not its own value, so both fields show the dash together and a
    // value of 0 is still printed.
    case 8002017: return e.q.Word(rankSummary) == 0 ? e.Empty(0) : e.Number(0, e.q.Word(rankSummaryValue));
    case 8002019: return CounterOrEmpty(e, Load<int32_t>(kProgressBlock + 7600));
    case 8002021: return CounterOrEmpty(e, Load<int32_t>(kProgressBlock + 7592));
    case 8002025: return CounterOrEmpty(e, Load<int32_t>(kProgressBlock + 7612));
    case 8002027: return CounterOrEmpty(e, Load<int32_t>(kProgressBlock + 7608));
    case 8002029: return CounterOrEmpty(e, Load<int32_t>(kProgressBlock + 7604));
    case 8002023: {
      const int32_t a = Load<int32_t>(kProgressBlock + 7596);
      const int32_t b = Load<int32_t>(kProgressBlock + 7592);
      if (a < 0) {
        e.Empty(0);
      } else {
        e.Number(0, a);
      }
      // Guards the divisions below. Slot 1 is a percentage cut to one decimal: 1 of 3 gives 33 and
      // 333 % 10 = 3, so 33.3.
      if (b <= 0) return e.Empty(1);
      const int32_t whole = SaturatingInt(float(a) * RatioFactorA / float(b));
      const int32_t digit = SaturatingInt(float(a) * RatioFactorB / float(b)) % 10;
      return e.DecimalPair(1, whole, digit);
    }
    case 9003002:
      if (e.q.Word(kPromptOutcome) != 3 && e.q.Word(kSecondMode) != 3) return e.Empty(0);
      return d.sizeKB > 0 ? e.Number(0, d.sizeKB) : e.Empty(0);
    case 9003004: return e.Number(0, int32_t(d.freeKB));
    case 9003007: return e.Date(0, int32_t(d.year), int32_t(d.month), int32_t(d.day));
    case 9003008: {
      return DistancePair(e, d.headerFigure);
    }
    case 9003013:
    case 9003014:
    case 9003015:
    case 9051001:
    case 9051002:
    case 9051010: {
      const uint32_t entry = RecordTimeEntry(e.q.Word(recordSlot));
      if (entry == 0) return 1;
      const auto word = [entry](uint32_t offset) { return Load<int32_t>(entry + offset); };
      switch (id) {
        case 9003013:
          // A first word of -1 leaves the date empty, and the time below likewise.
          if (word(0) == -1) return 1;
          return e.Date(0, word(16), word(20), word(24));
        case 9003014: return e.Id(0, GetItemField72(e.q.tables, word(40)));
        case 9003015:
          if (word(0) == -1) return 1;
          return e.Time(word(44));
        case 9051001: return e.Id(0, GetEventField20(e.q.tables, word(32)));
        case 9051002:
          e.Id(0, 15005000 + word(36));
          return e.TimedDraw(9051002, 9052007, 26);
        // The text takes up the rest of the entry from byte 48, which bounds the read.
        default: return e.GuestText(0, entry + 48, kSaveSlotSummarySize - 48);
      }
    }
    case 20014002:
    case 20014003:
    case 20014004:
    case 20014005:
    case 20014006: {
      const int32_t k = e.q.s.spinItem;
      if (k < 0 || k >= kCourseTimeEntries) return NoteOutside(1);
      const CourseTimes& times = *GuestRef<CourseTimes>(CourseTimeTable + sizeof(CourseTimes) * uint32_t(k));
      // The fifth time appears only while the screen's switch word is set; the other four ids
      // index times 0 to 3 directly.
      if (id == 20014006) return e.q.Word(altFlagTable) == 0 ? 1 : e.Time(times.times[4]);
      return e.Time(times.times[id - 20014002]);
    }
    case 20015002:
      if (p.rivalMode == 0) return e.GuestText(0, SaveDriverObject() + offsetof(SaveDriver, playerName), 16);
      if (p.rivalMode == 1) return e.GuestText(0, kProgressBlock + offsetof(ProgressBlock, playerName), kPlayerNameSize);
      return 1;
    case 20015006:
      if (p.rivalMode == 0) return e.Time(int32_t(d.slotTime));
      if (p.rivalMode == 1) {
        // Dashes as wide as the minutes, seconds and thousandths that Time would write.
        e.Text(0, FixedTextA);
        e.Text(1, FixedTextA);
        return e.Text(2, FixedTextB);
      }
      return 1;
    case 22001038: return e.Number(0, GetSaveDriverEntryCount(e.q.screen + kFrontEndMenuRecord));
    case 22001039: return e.Number(0, 0);
    case 23003001: return e.Measure(e.q.Word(kMeasureKey));
    default: handled = false; return 0;
  }
}

}  // namespace game
