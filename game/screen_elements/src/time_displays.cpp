/*
 * Shows times and small numbers by pointing element entries at rows of the digit tables and by
 * switching their visibility and colour. A time takes nine consecutive entries, which
 * WriteTimeRows fills for the single display, the lap table and the switched display alike; they
 * differ in where their record keeps the first entry. The attach routines store the element, call
 * the class's bind routine and only then write rows, because the writers read both the element and
 * the entry numbers back from the record.
 */
#include <spdlog/spdlog.h>

#include "game/screen_elements/hud_widgets.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "widgets_internal.h"

namespace game {

namespace widgets {

// Fills seven digit entries from `first` on: two for minutes, two for seconds and three for
// thousandths, cut rather than rounded. For 250350 units, which is 83.45 seconds, the digits are
// 0, 1, 2, 3, 4, 5, 0, read as 01 23 450.
void WriteTimeRows(uint32_t element, int32_t first, int32_t time) {
  constexpr int32_t kNoTimeRow = 13;
  int32_t digits[7];
  if (time < 0) {
    // A negative time means no time: the seven digits take the no-time mark, while the two
    // separators below are still written.
    for (int32_t& d : digits) d = kNoTimeRow;
  } else {
    // 3000 units a second; minutes above 99 wrap.
    const uint32_t t = uint32_t(time);
    digits[0] = int32_t((t / 1800000) % 10);
    digits[1] = int32_t((t / 180000) % 10);
    // Ten seconds are 30000 units and six of them make a minute, so this digit runs from 0 to 5
    // where the others run to 9.
    digits[2] = int32_t((t / 30000) % 6);
    digits[3] = int32_t((t / 3000) % 10);
    digits[4] = int32_t((t / 300) % 10);
    digits[5] = int32_t((t / 30) % 10);
    digits[6] = int32_t((t / 3) % 10);
  }
  for (int32_t i = 0; i < 7; ++i) SetEntryRow(element, After(first, i), kTimeDigitRows, digits[i]);
  // The separators follow the digits in entry order, so their place on screen comes from their own
  // quads and not from their index.
  SetEntryRow(element, After(first, 7), kTimeDigitRows, 10);
  SetEntryRow(element, After(first, 8), kTimeDigitRows, 11);
}

}  // namespace widgets

namespace {

using namespace widgets;

int32_t AttachTimeDisplay(uint32_t widget, uint32_t element, uint32_t label_row) {
  GuestRef<TimeDisplay>(widget)->element = element;
  CallGuest(VirtualRoutine(widget, kWidgetBindSlot), widget, element);
  SetElementRect(element, GuestRef<TimeDisplay>(widget)->labelEntry, label_row);
  // A new display starts at zero and shows zeros, unlike the lap table, which starts with no-time
  // marks.
  SetTimeDigits(widget, 0);
  return 0;
}

// A lap row outside the table's three: its first entry word would lie past
// the record.
bool IsLapRow(int32_t row) {
  if (row >= 0 && row < kLapRows) return true;
  // The flag is shared by the callers of this check, so a bad row passed again and again is
  // reported once and does not flood the log.
  static OnceFlag said;
  if (said.First()) {
    if (auto* log = CoreLogger()) log->warn("[widgets] lap table row {} outside 0 to 2: nothing changed", row);
  }
  return false;
}

}  // namespace

void SetTimeDigits(uint32_t widget, int32_t time) {
  WriteTimeRows(ElementOf(widget), GuestRef<TimeDisplay>(widget)->firstDigitEntry, time);
}

void SetTimeDisplayValue(uint32_t widget, int32_t time) { SetTimeDigits(widget, time); }

// Only the low byte of the tint counts, and it acts as a switch, not as a colour. When it is zero
// the digits change and the entries keep the colours they had.
void SetTimeDigitsTinted(uint32_t widget, int32_t time, uint32_t tint) {
  SetTimeDigits(widget, time);
  if ((tint & 0xFF) == 0) return;
  const uint32_t element = ElementOf(widget);
  const int32_t first = GuestRef<TimeDisplay>(widget)->firstDigitEntry;
  const float low = LowConstant(), high = HighConstant();
  for (int32_t i = 0; i < kTimeEntries; ++i) WriteColour(element, After(first, i), high, low, low, high);
}

int32_t AttachTimeDisplayA(uint32_t widget, uint32_t element) {
  return AttachTimeDisplay(widget, element, kTimeLabelRows);
}

int32_t AttachTimeDisplayB(uint32_t widget, uint32_t element) {
  // One row past the label of display A, where WriteHudWidgetConstants puts the word for the
  // total.
  return AttachTimeDisplay(widget, element, kTimeLabelRows + sizeof(TexelRect));
}

// Shows two numbers of up to two digits, cut to their last two: 112 shows as 12. The first keeps
// its ones digit in place when the tens digit is hidden; the second closes the gap by moving its
// ones digit left.
void SetTwoNumbers(uint32_t widget, int32_t first, int32_t second) {
  const uint32_t element = ElementOf(widget);
  auto w = GuestRef<TwoNumberDisplay>(widget);
  // A negative number would name rows before the digit rows: it shows 0.
  const int32_t a = first < 0 ? 0 : first % 100;
  const int32_t tens = a / 10, ones = a % 10;
  WriteVisible(element, w->firstTensEntry, tens != 0 ? 1 : 0);
  // A lone 1 has its own row, 10, in the first number's table. The tens entry gets that row as
  // well, but it was hidden just above because tens is 0.
  if (a == 1) {
    SetEntryRow(element, w->firstTensEntry, kFirstNumberRows, 10);
    SetEntryRow(element, w->firstOnesEntry, kFirstNumberRows, 10);
  } else {
    SetEntryRow(element, w->firstTensEntry, kFirstNumberRows, tens);
    SetEntryRow(element, w->firstOnesEntry, kFirstNumberRows, ones);
  }
  const int32_t b = second < 0 ? 0 : second % 100;
  const int32_t btens = b / 10, bones = b % 10;
  const int32_t second_tens = w->secondTensEntry, second_ones = w->secondOnesEntry;
  if (btens != 0) {
    WriteVisible(element, second_tens, 1);
    // Two digits again: the ones digit may still stand in the tens place from an earlier one-digit
    // value, so it goes back to its base.
    MoveToBase(element, second_ones, 0.0f);
  } else {
    WriteVisible(element, second_tens, 0);
    // The shift is taken from the base quad, not from the current one, so repeated calls with a
    // one-digit number do not push the digit further left. Without base quads there is nothing to
    // measure from and the digit stays put.
    if (IsElementEntry(element, second_ones) && Element(element)->baseQuads != 0) {
      auto base = ElementBaseQuad(element, second_ones);
      MoveEntryQuadTo(element, second_ones, float(base->x[0]) - Load<float>(kDigitShift), base->y[0]);
    }
  }
  SetEntryRow(element, second_tens, kSecondNumberRows, btens);
  SetEntryRow(element, second_ones, kSecondNumberRows, bones);
}

void SetLapTimeDigits(uint32_t table, int32_t row, int32_t time) {
  // The check must come before rowFirstEntry is indexed, as the array holds kLapRows words.
  if (!IsLapRow(row)) return;
  WriteTimeRows(ElementOf(table), GuestRef<LapTimeTable>(table)->rowFirstEntry[row], time);
}

void SetLapTimeValue(uint32_t table, int32_t row, int32_t time) { SetLapTimeDigits(table, row, time); }

void SetLapRowVisible(uint32_t table, int32_t row, int32_t visible) {
  if (!IsLapRow(row)) return;
  const uint32_t element = ElementOf(table);
  const int32_t first = GuestRef<LapTimeTable>(table)->rowFirstEntry[row];
  // Only the low byte of the flag is passed on, so 0x100 is written as 0.
  for (int32_t k = 0; k < kTimeEntries; ++k) WriteVisible(element, After(first, k), uint32_t(visible) & 0xFF);
}

void SetLapTableVisible(uint32_t table, int32_t visible) {
  WriteVisible(ElementOf(table), GuestRef<LapTimeTable>(table)->labelEntry, uint32_t(visible) & 0xFF);
  for (int32_t r = 0; r < kLapRows; ++r) SetLapRowVisible(table, r, visible);
}

// The row is only compared, never used as an index, so it needs no range check: a row such as -1
// matches none and returns the whole table to the plain colour.
void HighlightLapRow(uint32_t table, int32_t row) {
  const uint32_t element = ElementOf(table);
  const float low = LowConstant(), high = HighConstant();
  for (int32_t g = 0; g < kLapRows; ++g) {
    const int32_t first = GuestRef<LapTimeTable>(table)->rowFirstEntry[g];
    for (int32_t k = 0; k < kTimeEntries; ++k) {
      if (g == row) {
        WriteColour(element, After(first, k), high, low, low, high);
      } else {
        WriteColour(element, After(first, k), high, high, high, high);
      }
    }
  }
}

int32_t AttachLapTimeTable(uint32_t table, uint32_t element) {
  GuestRef<LapTimeTable>(table)->element = element;
  CallGuest(VirtualRoutine(table, kWidgetBindSlot), table, element);
  SetElementRect(element, GuestRef<LapTimeTable>(table)->labelEntry, kLapLabelRow);
  // A time of -1 puts the no-time mark in the rows until a lap is set.
  for (int32_t r = 0; r < kLapRows; ++r) SetLapTimeDigits(table, r, -1);
  return 0;
}

void SetSwitchedTimeDigits(uint32_t display, int32_t time) {
  WriteTimeRows(ElementOf(display), GuestRef<SwitchedTimeDisplay>(display)->firstDigitEntry, time);
}

void SetSwitchedTimeValue(uint32_t display, int32_t time) { SetSwitchedTimeDigits(display, time); }

void SetSwitchedTimeVisible(uint32_t display, int32_t visible) {
  auto d = GuestRef<SwitchedTimeDisplay>(display);
  const uint8_t v = uint8_t(uint32_t(visible) & 0xFF);
  // `shown` holds the last byte written, so calls that repeat it cost nothing. Code that changes
  // these entries' visibility by another path would leave it stale, and the next matching call
  // would be skipped.
  if (v == d->shown) return;
  const uint32_t element = ElementOf(display);
  WriteVisible(element, d->labelEntry, v);
  const int32_t first = d->firstDigitEntry;
  for (int32_t k = 0; k < kTimeEntries; ++k) WriteVisible(element, After(first, k), v);
  d->shown = v;
}

}  // namespace game
