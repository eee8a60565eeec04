// The text elements' shared parts: one element's context (the screen, the
// font system, the drawer's flags, size and draw values), the slot fills,
// the formats and the draws, and the families' fills.
#pragma once

#include <cstdint>
#include <string_view>

#include "query_context.h"

namespace game {

// The formats, the fixed texts and the factors of the elements (our image
// data): one integer; the absent count; a minutes or seconds field; the
// thousandths; a decimal (whole, digit) with a point or a comma; hours and
// minutes; a date; a distance in kilometres or miles, with a point or a
// comma; a value (whole, thousandths); one string.
inline constexpr const char* FmtNumber = "{}";
inline constexpr const char* FmtEmptyNumber = "-";
inline constexpr const char* FmtTimeField = "{:02}";
inline constexpr const char* FmtThousandths = "{:03}";
inline constexpr const char* FmtDecimalA = "{}.{}";
inline constexpr const char* FmtDecimalB = "{},{}";
inline constexpr const char* FmtHoursMinutes = "{}:{:02}";
inline constexpr const char* FmtDate = "{:02}/{:02}/{:02}";
inline constexpr const char* FmtDistanceA = "{}.{} km";
inline constexpr const char* FmtDistanceB = "{},{} km";
inline constexpr const char* FmtDistanceC = "{}.{} mi";
inline constexpr const char* FmtDistanceD = "{},{} mi";
inline constexpr const char* FmtValueA = "{}.{:03}";
inline constexpr const char* FmtValueB = "{},{:03}";
inline constexpr const char* FmtString = "{}";
inline constexpr const char* FixedTextA = "--";
inline constexpr const char* FixedTextB = "---";
inline constexpr float UnitFactor = 0.621371f;
inline constexpr float DecimalFactor = 10.0f;
inline constexpr float ValueFactor = 0.621371f;
inline constexpr float RatioFactorA = 100.0f;
inline constexpr float RatioFactorB = 1000.0f;
inline constexpr float TimedDrawSizeConst = 24.0f;

// Screen words more than one family reads: the per-item owned flags
// (+15624) and the fifth flag table's switch (+15696), words of the
// record-table set; the ranking summary's two words.
inline constexpr uint32_t ownedFlags = 15624;
inline constexpr uint32_t altFlagTable = 15696;
inline constexpr uint32_t rankSummary = 14928;
inline constexpr uint32_t rankSummaryValue = 14948;

// The system language the formats follow (the system services' word).
int32_t SystemLanguage();

// A float to an integer: NaN gives the least value, values at or past the
// ends give the ends.
int32_t SaturatingInt(float value);

// The drawer's position and colour of the field.
struct TextDraw {
  float x, y, red, green, blue, alpha;
};

struct TextElement {
  TextElement(uint32_t listener, uint32_t flags, int32_t size, const TextDraw& draw);
  QueryContext q;
  uint32_t font;
  uint32_t flags;
  int32_t size;
  TextDraw draw;

  // Slot fills; each answers 0 (the drawer draws the field).
  int32_t Id(uint32_t slot, int32_t id) const;
  int32_t Text(uint32_t slot, std::string_view text) const;
  // A text in guest memory, read within its field; 1 for address 0.
  int32_t GuestText(uint32_t slot, uint32_t address, uint32_t field) const;
  int32_t Number(uint32_t slot, int32_t value) const;
  int32_t Empty(uint32_t slot) const;
  // Slots 0 to 2: minutes, seconds and thousandths of a time in 1/3000 s.
  int32_t Time(int32_t time) const;
  int32_t Decimal(uint32_t slot, float value) const;
  int32_t DecimalPair(uint32_t slot, int32_t whole, int32_t digit) const;
  // The progress block's distance in the region's unit.
  int32_t Distance(uint32_t slot) const;
  int32_t Date(uint32_t slot, int32_t a, int32_t b, int32_t c) const;
  // Draws; each answers 1 (the element is drawn).
  int32_t TimedDraw(int32_t style_key, int32_t text_id, int32_t advance) const;
  int32_t TimedDraw(int32_t style_key, int32_t text_id, int32_t advance, float size) const;
  int32_t PlainDraw(int32_t key) const;
  int32_t PlainDraw(int32_t key, uint32_t draw_flags) const;
  // The layout of the text `key` measured with the draw's arguments (nothing
  // drawn); answers 1.
  int32_t Measure(int32_t key) const;
};

// The statistics, time and number elements; `handled` false for an id of
// another family.
int32_t FillStatisticsElement(const TextElement& e, int32_t id, bool& handled);
// The item detail elements.
int32_t FillItemDetailElement(const TextElement& e, int32_t id, bool& handled);
// The ranking rows, the selected and own ranking entries and the summaries.
int32_t FillRankingElement(const TextElement& e, int32_t id, bool& handled);
// The player record rows, the string list rows and the list header.
int32_t FillListRowElement(const TextElement& e, int32_t id, bool& handled);
// The class text of a class value: 15006001 + v below 13, else 15005988 + v.
int32_t ClassTextId(int32_t value);

}  // namespace game
