/*
 * Brings HUD widgets into their starting state. An attach routine records the element, lets the
 * class bind its entries through its virtual table, and then writes the first rows, visibility and
 * alpha, often through the same setters that later update the widget. The binding has to come
 * first, because those setters find their entries through the widget's record. Classes with a word
 * of their own get it stored before the binding.
 */
#include "game/screen_elements/hud_widgets.h"
#include "widgets_internal.h"

namespace game {

namespace {

using namespace widgets;

// The common steps: the class word (when the class has one), the element,
// then the class's entry binding routine.
void Bind(uint32_t widget, uint32_t element) {
  // Stored before the call, so the bind routine finds the element in the record as well as in its
  // argument.
  GuestRef<HudWidget>(widget)->element = element;
  CallGuest(VirtualRoutine(widget, kWidgetBindSlot), widget, element);
}
void BindWithWord(uint32_t widget, uint32_t element, uint32_t offset, uint32_t word) {
  // The offset belongs to the class and is 12, 16, 24 or 40 in the calls below; another class's
  // offset would overwrite a different part of the record.
  Store<uint32_t>(widget + offset, word);
  Bind(widget, element);
}

}  // namespace

int32_t AttachFixedRectWidget(uint32_t widget, uint32_t element, uint32_t word) {
  BindWithWord(widget, element, 12, word);
  SetElementRect(element, WidgetEntry(widget, 0), kFixedWidgetRow);
  return 0;
}

int32_t AttachHiddenEntryWidget(uint32_t widget, uint32_t element, uint32_t word) {
  BindWithWord(widget, element, 12, word);
  SetPositionVisible(widget, 0, 0);
  return 0;
}

int32_t AttachEightRectWidget(uint32_t widget, uint32_t element) {
  Bind(widget, element);
  // Indexed by position: position 4, for example, starts with row 9 of the table.
  const int32_t rows[8] = {0, 0, 1, 1, 9, 7, 8, 2};
  for (int32_t p = 0; p < 8; ++p) SetPositionRow(widget, p, kWidgetRowsB, rows[p]);
  return 0;
}

int32_t AttachSixRectWidget(uint32_t widget, uint32_t element) {
  Bind(widget, element);
  SetPositionRow(widget, 0, kCountRows, 1);
  for (int32_t p = 1; p <= 4; ++p) SetPositionRow(widget, p, kCountRows, 8);
  SetPositionRow(widget, 5, kCountRows, 9);
  return 0;
}

int32_t AttachFirstAlphaWidget(uint32_t widget, uint32_t element) {
  Bind(widget, element);
  // Entry 0 of the element is addressed directly, not through a widget position, so an element
  // without entries has to be ruled out here.
  if (Element(element)->entryCount > 0) ElementEntry(element, 0)->alpha = Load<float>(kFirstEntryAlpha);
  return 0;
}

int32_t AttachTwoNumberDisplay(uint32_t widget, uint32_t element) {
  Bind(widget, element);
  // The position word and the slash are fixed pictures, set once here; SetTwoNumbers touches only
  // the digit entries.
  SetPositionRow(widget, 0, kSecondNumberRows, 11);
  SetPositionRow(widget, 1, kSecondNumberRows, 10);
  SetTwoNumbers(widget, 0, 0);
  return 0;
}

int32_t AttachDigitPairWidget(uint32_t widget, uint32_t element, uint32_t word) {
  BindWithWord(widget, element, 24, word);
  SetPositionRow(widget, 0, kSecondNumberRows, 11);
  SetPositionRow(widget, 1, kSecondNumberRows, 10);
  SetDigitPairRects(widget, 0, 0);
  return 0;
}

int32_t AttachTwoRectWidget(uint32_t widget, uint32_t element, uint32_t word) {
  BindWithWord(widget, element, 16, word);
  SetPositionRow(widget, 0, kSecondNumberRows, 12);
  SetPositionRow(widget, 1, kFirstNumberRows, 0);
  return 0;
}

int32_t AttachNumberBarWidget(uint32_t widget, uint32_t element, uint32_t word) {
  BindWithWord(widget, element, 40, word);
  SetEntryHighlight(widget, 0);
  SetupEntryRects(widget, 0);
  // Rows 2 and 1 for positions 5 and 6 are the ones SetIndicatorARect and SetIndicatorBRect choose
  // for a zero flag, so the widget starts as if both flags were clear.
  SetPositionRow(widget, 5, kIndicatorRows, 2);
  SetPositionRow(widget, 4, kThirdDigitRows, 1);
  SetPositionRow(widget, 6, kIndicatorRows, 1);
  SetPositionVisible(widget, 7, 0);
  return 0;
}

int32_t AttachSwitchedTimeDisplay(uint32_t widget, uint32_t element) {
  Bind(widget, element);
  SetPositionRow(widget, 1, kSecondNumberRows, 16);
  SetSwitchedTimeDigits(widget, 0);
  // Shown so that the hide below writes the entries once.
  GuestRef<SwitchedTimeDisplay>(widget)->shown = 1;
  SetSwitchedTimeVisible(widget, 0);
  return 0;
}

int32_t AttachStateSplitWidget(uint32_t widget, uint32_t element) {
  Bind(widget, element);
  SetPositionRow(widget, 1, kWidgetRowsA, 9);
  SetPositionRow(widget, 2, kWidgetRowsA, 9);
  const int32_t split = WidgetEntry(widget, 8);
  for (int32_t i = 1; i <= 4; ++i) SetEntryRow(element, After(split, i), kWidgetRowsA, 10);
  auto head = Element(element);
  // The element's state indices are copies of bound entry numbers, so they have to be taken after
  // the binding. The third is the entry following the one at position 7.
  head->firstStateIndex = split;
  head->secondStateIndex = WidgetEntry(widget, 0);
  head->thirdStateIndex = After(WidgetEntry(widget, 7), 1);
  // Hides positions 0 to 7; the split entry at position 8 is left as it is.
  SetEightEntriesVisible(widget, 0);
  return 0;
}

int32_t AttachCountPanelWidget(uint32_t widget, uint32_t element, int32_t k) {
  Bind(widget, element);
  SetPositionRow(widget, 5, kCountRows, k == 1 ? 10 : 11);
  SetPositionRow(widget, 0, kCountRows, 0);
  for (int32_t p = 1; p <= 4; ++p) SetPositionRow(widget, p, kCountRows, 8);
  // A count of 1 selects row 2, the clear cell, so no lap of laps shows until a real count is set.
  SetEntryRectClamped(widget, 1, 1);
  // Variant 0 hides positions 3 and 4, variant 1 moves them to the two points in kPanelPoints, and
  // other values leave them where the binding put them.
  if (k == 0) {
    SetPositionVisible(widget, 3, 0);
    SetPositionVisible(widget, 4, 0);
  } else if (k == 1) {
    MoveEntryQuadTo(element, WidgetEntry(widget, 3), Load<float>(kPanelPoints), Load<float>(kPanelPoints + 4));
    MoveEntryQuadTo(element, WidgetEntry(widget, 4), Load<float>(kPanelPoints + 8), Load<float>(kPanelPoints + 12));
  }
  return 0;
}

int32_t AttachPlayerRaceBoard(uint32_t widget, uint32_t element, uint32_t word) {
  // Stored ahead of the shared attach routine, which runs the rest of the setup with 0 as its last
  // argument.
  Store<uint32_t>(widget + kPlayerRaceBoardWord, word);
  return AttachRaceBoard(widget, element, 0);
}

}  // namespace game
