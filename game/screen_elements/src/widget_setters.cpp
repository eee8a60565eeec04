/*
 * Updates widgets that are already bound. A setter names a position in the widget's record, which
 * WidgetEntry turns into an entry of the element, and then writes that entry's visibility, alpha,
 * colour or table row. Number setters first bring the value into the range of their digit rows, by
 * clamping or by keeping the last digits, so negative values show as 0. The two icon attach
 * routines at the end set the rows that their setters later change.
 */
#include <initializer_list>

#include "game/screen_elements/hud_widgets.h"
#include "widgets_internal.h"

namespace game {

namespace {

using namespace widgets;

// Positions are places in the widget's own list, not entry indices, so one list serves widgets
// whose entries lie elsewhere in the element.
void SetPositionsVisible(uint32_t widget, std::initializer_list<int32_t> positions, uint32_t flag) {
  for (int32_t p : positions) SetPositionVisible(widget, p, flag);
}

void SetPositionsAlpha(uint32_t widget, std::initializer_list<int32_t> positions, float alpha) {
  for (int32_t p : positions) WriteAlpha(ElementOf(widget), WidgetEntry(widget, p), alpha);
}

// The last decimal digit of a value; a negative value shows 0.
int32_t LastDigit(int32_t v) { return v < 0 ? 0 : v % 10; }

}  // namespace

// --- Visibility, alpha and highlight ---------------------------------------------------------

void SetEightEntriesVisible(uint32_t widget, uint32_t flag) {
  SetPositionsVisible(widget, {0, 1, 2, 3, 4, 5, 6, 7}, flag);
}
// These four positions and the five of SetFiveEntriesVisible together cover 0 to 8 without
// overlap, so the two groups can be switched independently.
void SetFourEntriesVisible(uint32_t widget, uint32_t flag) { SetPositionsVisible(widget, {1, 3, 6, 7}, flag); }
void SetFiveEntriesVisible(uint32_t widget, uint32_t flag) { SetPositionsVisible(widget, {0, 2, 4, 5, 8}, flag); }
void SetIndicatorBVisible(uint32_t widget, uint32_t flag) { SetPositionVisible(widget, 6, flag); }
void SetIndicatorCVisible(uint32_t widget, uint32_t flag) { SetPositionVisible(widget, 7, flag); }
void SetEntryFieldFromTable(uint32_t widget, int32_t position, uint32_t flag) {
  SetPositionVisible(widget, position, flag);
}
void SetTwoEntriesHidden(uint32_t widget, uint32_t flag) {
  // The sense is reversed: a nonzero low byte hides the two entries and zero shows them.
  SetPositionsVisible(widget, {1, 2}, (flag & 0xFF) == 0 ? 1 : 0);
}
void SetEntryAlpha(uint32_t widget, float alpha) { SetPositionsAlpha(widget, {0}, alpha); }
void SetFiveEntriesAlpha(uint32_t widget, float alpha) { SetPositionsAlpha(widget, {0, 2, 4, 5, 8}, alpha); }

void SetEntryHighlight(uint32_t widget, uint32_t flag) {
  const uint32_t element = ElementOf(widget);
  const int32_t e = WidgetEntry(widget, 0);
  if (!IsElementEntry(element, e)) return;
  auto entry = ElementEntry(element, e);
  // Only red depends on the flag. Green and blue are written with the same values either way, and
  // alpha is left alone so that a fade in progress survives.
  entry->red = (flag & 0xFF) != 0 ? HighConstant() : Load<float>(kPlainRed);
  entry->green = Load<float>(kHighlightGreen);
  entry->blue = LowConstant();
}

// --- Number and indicator rectangles -------------------------------------------------------------

void SetEntryRectFromTable(uint32_t widget, int32_t position, int32_t row) {
  SetPositionRow(widget, position, kWidgetRowsA, row);
}

void SetEntryRectFromTableB(uint32_t widget, int32_t position, int32_t row) {
  SetPositionRow(widget, position, kWidgetRowsB, row);
}

void SetDigitEntryRect(uint32_t widget, int32_t value) {
  SetPositionRow(widget, 4, kThirdDigitRows, LastDigit(value));
}

void SetEntryRectFromIndex(uint32_t widget, int32_t value, int32_t limit) {
  // Clamped to one digit first and to the limit afterwards: a value of 12 with a limit of 5
  // becomes 9 and then 5.
  int32_t d = value < 0 ? 0 : value >= 10 ? 9 : value;
  if (d > limit) d = limit;
  // A negative ceiling would name a row before the table: it shows 0.
  if (d < 0) d = 0;
  SetPositionRow(widget, 1, kFirstNumberRows, d);
}

// Writes three digits with leading zeros, keeping the last three: 7 shows as 007 and 1234 as 234.
// The digits occupy consecutive entries starting at the one for position 3, so they do not use
// positions 4 and 5.
void SetupEntryRects(uint32_t widget, int32_t value) {
  const int32_t n = value < 0 ? 0 : value % 1000;
  const int32_t digits[3] = {n / 100, (n % 100) / 10, n % 10};
  for (int32_t i = 0; i < 3; ++i) {
    SetEntryRow(ElementOf(widget), After(WidgetEntry(widget, 3), i), kThirdDigitRows, digits[i]);
  }
}

void SetDigitPairRects(uint32_t widget, int32_t value, int32_t total) {
  // Only the value 1 itself takes row 10; 11 goes through LastDigit and takes row 1. The total
  // below also keeps just its last digit, so 12 shows as 2.
  SetPositionRow(widget, 3, kFirstNumberRows, value == 1 ? 10 : LastDigit(value));
  SetPositionRow(widget, 2, kSecondNumberRows, LastDigit(total));
}

void SetIndicatorARect(uint32_t widget, int32_t flag) { SetPositionRow(widget, 5, kIndicatorRows, flag != 0 ? 3 : 2); }

// The rows run opposite to the flag: set picks row 0 and clear picks row 1.
void SetIndicatorBRect(uint32_t widget, int32_t flag) { SetPositionRow(widget, 6, kIndicatorRows, flag != 0 ? 0 : 1); }

// Picks the picture for lap p of n. With n = 3, p = 5 is cut to 3 and gives row 7, the picture of
// 3/3; n = 2 uses rows 3 and 4. Other counts have no picture and take the clear row 2.
void SetEntryRectClamped(uint32_t widget, int32_t p, int32_t n) {
  if (p <= 0) p = 1;
  // This limit comes second, so a count below 1 pulls p below 1 again; that is harmless because
  // such a count keeps row 2.
  if (p > n) p = n;
  int32_t row = 2;
  if (n == 2) {
    row = p == 1 ? 3 : p == 2 ? 4 : 2;
  } else if (n == 3) {
    row = p == 1 ? 5 : p == 2 ? 6 : p == 3 ? 7 : 2;
  }
  SetPositionRow(widget, 6, kCountRows, row);
}

// --- Icons ---------------------------------------------------------------------------------------

int32_t AttachIconWidget(uint32_t widget, uint32_t element) {
  GuestRef<HudWidget>(widget)->element = element;
  CallGuest(VirtualRoutine(widget, kWidgetBindSlot), widget, element);
  SetPositionRow(widget, 0, kIconRows, 0);
  return 0;
}

int32_t AttachFourIconWidget(uint32_t widget, uint32_t element) {
  GuestRef<HudWidget>(widget)->element = element;
  CallGuest(VirtualRoutine(widget, kWidgetBindSlot), widget, element);
  // The four icons get their pictures once and are then hidden, so showing one later needs only
  // its visibility.
  for (int32_t k = 0; k < 4; ++k) SetPositionRow(widget, k, kFourIconRows, k);
  SetPositionsVisible(widget, {0, 1, 2, 3}, 0);
  return 0;
}

void SetEntryRectByIndex(uint32_t widget, int32_t row) { SetPositionRow(widget, 0, kIconRows, row); }

void SetIconVisible(uint32_t widget, int32_t visible) { SetPositionVisible(widget, 0, uint32_t(visible)); }

void InitElementQuadsA(uint32_t widget, int32_t position, float dy) {
  // Returns the entry to its base quad moved down by dy, so an earlier slide does not carry over.
  MoveToBase(ElementOf(widget), WidgetEntry(widget, position), dy);
}

void SetElementFloat(uint32_t widget, int32_t position, float alpha) {
  WriteAlpha(ElementOf(widget), WidgetEntry(widget, position), alpha);
}

}  // namespace game
