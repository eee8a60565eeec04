// The HUD widgets of the screen element base: time and digit displays, the
// lap time table, the switched time display, the race board, the course map
// with its markers, icons, number and indicator rectangles, visibility,
// alpha and highlight setters, bar and entry animations, and the attach
// routines that give a widget its element, entries and first look. Every
// widget is a HudWidget: class table, element, entry table. Game thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/screen_elements/hud_widget.h"
#include "game/screen_elements/screen_elements_data.h"
#include "game/support/guest.h"

namespace game {

// --- Records ---------------------------------------------------------------------------

// Seven digits (minute tens to thousandths) and two separators in nine
// consecutive entries from the first digit entry, next to a label.
struct TimeDisplay {
  be<uint32_t> classTable;
  be<uint32_t> element;
  be<int32_t> labelEntry;       // position 0
  be<int32_t> firstDigitEntry;  // position 1
};
static_assert(offsetof(TimeDisplay, firstDigitEntry) == 12);
static_assert(sizeof(TimeDisplay) == 16);
inline constexpr int32_t kTimeEntries = 9;

// Two numbers of two digits each.
struct TwoNumberDisplay {
  be<uint32_t> classTable;
  be<uint32_t> element;
  be<int32_t> positions01[2];   // not used by the display
  be<int32_t> secondTensEntry;  // position 2
  be<int32_t> secondOnesEntry;  // position 3
  be<int32_t> firstTensEntry;   // position 4
  be<int32_t> firstOnesEntry;   // position 5
};
static_assert(offsetof(TwoNumberDisplay, secondTensEntry) == 16);
static_assert(offsetof(TwoNumberDisplay, firstOnesEntry) == 28);

// Three lap times under a label; each row is nine entries as a TimeDisplay's.
struct LapTimeTable {
  be<uint32_t> classTable;
  be<uint32_t> element;
  be<int32_t> labelEntry;          // position 0
  be<int32_t> rowFirstEntry[3];    // positions 1 to 3
};
static_assert(offsetof(LapTimeTable, rowFirstEntry) == 12);
static_assert(sizeof(LapTimeTable) == 24);
inline constexpr int32_t kLapRows = 3;

// One time under a label that remembers whether it is shown.
struct SwitchedTimeDisplay {
  be<uint32_t> classTable;
  be<uint32_t> element;
  uint8_t shown;                // first byte of position 0
  uint8_t unused9[3];
  be<int32_t> labelEntry;       // position 1
  be<int32_t> firstDigitEntry;  // position 2
};
static_assert(offsetof(SwitchedTimeDisplay, shown) == 8);
static_assert(offsetof(SwitchedTimeDisplay, labelEntry) == 12);
static_assert(offsetof(SwitchedTimeDisplay, firstDigitEntry) == 16);
static_assert(sizeof(SwitchedTimeDisplay) == 20);

// The race board: for one viewing player the state of up to 17 player slots.
inline constexpr int32_t kBoardSlots = 17;
inline constexpr int32_t kBoardPositions = 11;
struct RaceBoard {
  be<uint32_t> classTable;
  be<uint32_t> element;
  // 0 status mark, 1 least-total bar, 2 total bar, 3 level bar, 4 level
  // mark 0, 5 to 7 the flashing level marks 1 to 3, 8 badge, 9 language
  // label, 10 badge level mark.
  be<int32_t> entryTable[kBoardPositions];
  be<uint32_t> trackingOff;
  be<int32_t> mode[kBoardSlots];
  be<int32_t> level[kBoardSlots];
  be<float> values[kBoardSlots][4];
  uint8_t flashOn[kBoardSlots];
  uint8_t unused481[3];
  be<int32_t> flashAngle[kBoardSlots];
  be<float> previous[kBoardSlots][4];
  uint8_t markFlags[kBoardSlots][4];
  be<int32_t> markAngles[kBoardSlots][4];
  be<int32_t> shownMarkAngles[4];
  be<float> leastTotal[kBoardSlots];
  uint8_t active[kBoardSlots];
  uint8_t wasActive[kBoardSlots];
  uint8_t unused1282[2];
};
static_assert(offsetof(RaceBoard, trackingOff) == 52);
static_assert(offsetof(RaceBoard, mode) == 56);
static_assert(offsetof(RaceBoard, level) == 124);
static_assert(offsetof(RaceBoard, values) == 192);
static_assert(offsetof(RaceBoard, flashOn) == 464);
static_assert(offsetof(RaceBoard, flashAngle) == 484);
static_assert(offsetof(RaceBoard, previous) == 552);
static_assert(offsetof(RaceBoard, markFlags) == 824);
static_assert(offsetof(RaceBoard, markAngles) == 892);
static_assert(offsetof(RaceBoard, shownMarkAngles) == 1164);
static_assert(offsetof(RaceBoard, leastTotal) == 1180);
static_assert(offsetof(RaceBoard, active) == 1248);
static_assert(offsetof(RaceBoard, wasActive) == 1265);
static_assert(sizeof(RaceBoard) == 1284);
// The derived board's word after the record.
inline constexpr uint32_t kPlayerRaceBoardWord = 1284;

// The course map: the map picture and the marker sprites of an element,
// and the parameters that turn a world position into a map position.
inline constexpr int32_t kMapMarkerSlots = 17;
struct MapWidget {
  be<uint32_t> classTable;
  be<uint32_t> element;
  be<float> scaleDivisor1;
  be<float> scaleDivisor2;
  be<float> mapOrigin1;
  be<float> mapOrigin2;
  be<float> mapRotation;   // times AngleFactor
  be<float> screenOffset1;
  be<float> screenOffset2;
  be<float> markerCentreX; // half a marker's width
  be<float> markerCentreY; // half a marker's height
  uint8_t mirror;          // non-zero mirrors the map's first axis
  uint8_t unused45[3];
  be<int32_t> slots[kMapMarkerSlots];  // slot 0 the map picture, 1 to 16 markers
};
static_assert(offsetof(MapWidget, scaleDivisor1) == 8);
static_assert(offsetof(MapWidget, mapRotation) == 24);
static_assert(offsetof(MapWidget, markerCentreY) == 40);
static_assert(offsetof(MapWidget, mirror) == 44);
static_assert(offsetof(MapWidget, slots) == 48);
static_assert(sizeof(MapWidget) == 116);

// --- Rectangle tables (16-byte TexelRect rows) -------------------------------------------

struct RectTable {
  uint32_t address;
  int32_t rows;
};
inline constexpr RectTable kMarkerRows{0x82002480, 6};
inline constexpr RectTable kIconRows{0x820024E0, 5};
// The icon row of the race status sign once the race's time has run out.
inline constexpr int32_t kIconTimeUpRow = 2;
inline constexpr RectTable kFourIconRows{0x82002530, 4};
// Digits 0 to 9, separators 10 and 11, row 12 unused, 13 the no-time mark.
inline constexpr RectTable kTimeDigitRows{0x82002570, 14};
// Level marks 0 to 3, the other-language label, the English label, the
// five bar rows, status marks 0 to 3, badges 0 to 2.
inline constexpr RectTable kRaceBoardRows{0x82002650, 18};
inline constexpr int32_t kBoardLevelMarkRow = 0;
inline constexpr int32_t kBoardOtherLabelRow = 4;
inline constexpr int32_t kBoardEnglishLabelRow = 5;
inline constexpr int32_t kBoardBarRow = 6;
inline constexpr int32_t kBoardStatusMarkRow = 11;
inline constexpr int32_t kBoardBadgeRow = 15;
static_assert(kBarRectRows == kRaceBoardRows.address + 16 * kBoardBarRow);
// Digits 0 to 9 and the cell for the value 1 standing alone (row 10).
inline constexpr RectTable kFirstNumberRows{0x82002770, 11};
// Digits 0 to 9 and the cells 10, 11, 12 and 16 the attach routines use.
inline constexpr RectTable kSecondNumberRows{0x82002820, 17};
inline constexpr RectTable kWidgetRowsA{0x82002930, 45};
inline constexpr RectTable kThirdDigitRows{0x82002C00, 10};
// Mark B set and clear, mark A clear and set.
inline constexpr RectTable kIndicatorRows{0x82002CA0, 4};
inline constexpr RectTable kWidgetRowsB{0x82002CE0, 10};
// Row 0 the panel, 2 to 7 the cells for p of n, 8 to 11 the panel pieces.
inline constexpr RectTable kCountRows{0x82002D80, 12};
inline constexpr uint32_t kWidgetTablesFirst = kMarkerRows.address;
inline constexpr uint32_t kWidgetTablesEnd = kCountRows.address + 16 * uint32_t(kCountRows.rows);
// The vertical distance between two rows of the sliding highlight.
inline constexpr uint32_t kRowHeight = 0x82002E78;

// The address of a table's row, or 0 for a row outside the table (logged
// once): nothing is read past a table.
uint32_t WidgetRow(const RectTable& table, int32_t row);

// --- Read-only constants and names of our own -------------------------------------------

inline constexpr uint32_t kHudWidgetImageData = kScreenElementsImageData + 0x120;
// Subtracted from the x of the second number's ones digit standing alone.
inline constexpr uint32_t kDigitShift = kHudWidgetImageData + 0x00;
// The map: scale of both world coordinates, and the factor of a mirrored axis.
inline constexpr uint32_t kMapScale = kHudWidgetImageData + 0x04;
inline constexpr uint32_t kMapMirrorFactor = kHudWidgetImageData + 0x08;
// The race board: total to bar fraction, the first mark threshold, the
// second and third status limits, degrees to sine argument, the alpha
// pulse's gain and offset, the flashing marks' scale gain.
inline constexpr uint32_t kBoardBarScale = kHudWidgetImageData + 0x0C;
inline constexpr uint32_t kBoardMarkStep = kHudWidgetImageData + 0x10;
inline constexpr uint32_t kBoardSecondLimit = kHudWidgetImageData + 0x14;
inline constexpr uint32_t kBoardThirdLimit = kHudWidgetImageData + 0x18;
inline constexpr uint32_t kBoardAngleScale = kHudWidgetImageData + 0x1C;
inline constexpr uint32_t kBoardPulseGain = kHudWidgetImageData + 0x20;
inline constexpr uint32_t kBoardPulseOffset = kHudWidgetImageData + 0x24;
inline constexpr uint32_t kBoardMarkGain = kHudWidgetImageData + 0x28;
// The badge pulse's counter, one for all boards (s32).
inline constexpr uint32_t kBadgeAngle = kHudWidgetImageData + 0x2C;
// SetEntryHighlight's green and its red when off.
inline constexpr uint32_t kHighlightGreen = kHudWidgetImageData + 0x30;
inline constexpr uint32_t kPlainRed = kHudWidgetImageData + 0x34;
// AttachFirstAlphaWidget's alpha.
inline constexpr uint32_t kFirstEntryAlpha = kHudWidgetImageData + 0x38;
// The count panel's two points (x, y) for its pieces 3 and 4.
inline constexpr uint32_t kPanelPoints = kHudWidgetImageData + 0x3C;
// The sliding highlight's sweep angle and the sign of an upward slide.
inline constexpr uint32_t kSweepAngle = kHudWidgetImageData + 0x4C;
inline constexpr uint32_t kSlideSign = kHudWidgetImageData + 0x50;
// The blink's alpha: amplitude x sine + base.
inline constexpr uint32_t kBlinkAmplitude = kHudWidgetImageData + 0x54;
inline constexpr uint32_t kBlinkBase = kHudWidgetImageData + 0x58;
// The zoom pulse: the first pair's amplitude, the two points' x and their y.
inline constexpr uint32_t kPulseAmplitude = kHudWidgetImageData + 0x5C;
inline constexpr uint32_t kPulsePoint1X = kHudWidgetImageData + 0x60;
inline constexpr uint32_t kPulsePoint2X = kHudWidgetImageData + 0x64;
inline constexpr uint32_t kPulsePointY = kHudWidgetImageData + 0x68;
// Rows of our own: the time labels A and B, the lap table's label, the
// fixed widget row.
inline constexpr uint32_t kTimeLabelRows = kHudWidgetImageData + 0x70;
inline constexpr uint32_t kLapLabelRow = kHudWidgetImageData + 0x90;
inline constexpr uint32_t kFixedWidgetRow = kHudWidgetImageData + 0xA0;
// The map's group names, NUL-terminated.
inline constexpr uint32_t kMapPictureName = kHudWidgetImageData + 0xB0;
inline constexpr uint32_t kMarkerGroupName = kHudWidgetImageData + 0xC0;
inline constexpr const char* kMapPictureNameText = "map";
inline constexpr const char* kMarkerGroupNameText = "markers";
inline constexpr uint32_t kHudWidgetImageDataEnd = kHudWidgetImageData + 0xD0;

// --- Guest addresses ---------------------------------------------------------------------

inline constexpr uint32_t kMapWidgetClassTable = 0x82002E64;

inline constexpr uint32_t kInitMapWidgetAddress = 0x820FA8E8;
inline constexpr uint32_t kPlaceMapMarkerAddress = 0x820FAA08;  // the race HUD classes' SetupElementQuads
inline constexpr uint32_t kSetEntryRectByIndexAddress = 0x820FABC0;
inline constexpr uint32_t kSetIconVisibleAddress = 0x820FABE0;
inline constexpr uint32_t kInitElementQuadsAAddress = 0x820FAD60;
inline constexpr uint32_t kSetElementFloatAddress = 0x820FADB8;
inline constexpr uint32_t kSetLapTimeValueAddress = 0x820FAFB8;
inline constexpr uint32_t kHighlightLapRowAddress = 0x820FAFC0;
inline constexpr uint32_t kSetLapRowVisibleAddress = 0x820FB0A0;
inline constexpr uint32_t kSetLapTableVisibleAddress = 0x820FB0F0;
inline constexpr uint32_t kSetSwitchedTimeValueAddress = 0x820FB2A0;
inline constexpr uint32_t kSetSwitchedTimeVisibleAddress = 0x820FB2A8;
inline constexpr uint32_t kAttachRaceBoardAddress = 0x820FB328;
inline constexpr uint32_t kUpdateRaceBoardSlotAddress = 0x820FB760;
inline constexpr uint32_t kShowRaceBoardSlotAddress = 0x820FBA58;
inline constexpr uint32_t kShowRaceBoardBadgeAddress = 0x820FBFF0;
inline constexpr uint32_t kSetTwoNumbersAddress = 0x820FC320;
inline constexpr uint32_t kSetTimeDisplayValueAddress = 0x820FC738;
inline constexpr uint32_t kSetTimeDigitsTintedAddress = 0x820FC7A8;
inline constexpr uint32_t kSetEntryRectFromTableAddress = 0x820FCBA8;
inline constexpr uint32_t kSetEightEntriesVisibleAddress = 0x820FCBD0;
inline constexpr uint32_t kAttachFixedRectWidgetAddress = 0x820FCC18;
inline constexpr uint32_t kSetDigitPairRectsAddress = 0x820FCC70;
inline constexpr uint32_t kSetEntryRectFromIndexAddress = 0x820FCCF0;
inline constexpr uint32_t kSetupEntryRectsAddress = 0x820FCD68;
inline constexpr uint32_t kSetIndicatorARectAddress = 0x820FCE00;  // the race HUD's SetEntryRectByBit
inline constexpr uint32_t kSetDigitEntryRectAddress = 0x820FCE30;
inline constexpr uint32_t kSetIndicatorCVisibleAddress = 0x820FCE60;
inline constexpr uint32_t kSetIndicatorBRectAddress = 0x820FCE98;
inline constexpr uint32_t kSetIndicatorBVisibleAddress = 0x820FCEB8;  // the race HUD's SetItemEntryShowByteC
inline constexpr uint32_t kSetEntryHighlightAddress = 0x820FCEF0;
inline constexpr uint32_t kTransformElementQuadsAddress = 0x820FCFA0;
inline constexpr uint32_t kAttachHiddenEntryWidgetAddress = 0x820FD1E0;
inline constexpr uint32_t kSetEntryAlphaAddress = 0x820FD258;
inline constexpr uint32_t kSetFourEntriesVisibleAddress = 0x820FD358;
inline constexpr uint32_t kSetEntryFieldFromTableAddress = 0x820FD5F8;
inline constexpr uint32_t kSetEntryRectFromTableBAddress = 0x820FD638;
inline constexpr uint32_t kSetEntryRectClampedAddress = 0x820FD660;
inline constexpr uint32_t kSetTwoEntriesHiddenAddress = 0x820FD7C0;  // the race HUD's SetItemEntryPairShowByte
inline constexpr uint32_t kInitElementQuadsBAddress = 0x820FD898;
inline constexpr uint32_t kAnimateElementQuadsAddress = 0x820FD958;
inline constexpr uint32_t kStepElementBlinkAddress = 0x820FDAA8;
inline constexpr uint32_t kAnimateElementTransformAddress = 0x820FDB28;
inline constexpr uint32_t kDrawElementSpritesAddress = 0x820FDD78;
inline constexpr uint32_t kAttachMapWidgetAddress = 0x820FE5D8;
inline constexpr uint32_t kAttachNumberBarWidgetAddress = 0x820FEB70;  // the race HUD's CreateElementEntries
inline constexpr uint32_t kInitEntryQuadFromTableAddress = 0x820FC858;
inline constexpr uint32_t kMoveItemEntryQuadAddress = 0x820FC8B0;
inline constexpr uint32_t kLayoutElementRowsAddress = 0x820FC990;
inline constexpr uint32_t kAttachCountPanelWidgetAddress = 0x820FEC40;  // the race HUD's SetupElementEntries

// --- Time and digit displays -----------------------------------------------------------

// Minutes, seconds and thousandths of a time counting 3000 units a second;
// a negative time shows the no-time mark. Label, visibility and colour stay.
void SetTimeDigits(uint32_t widget, int32_t time);
void SetTimeDisplayValue(uint32_t widget, int32_t time);
// SetTimeDigits, then red when the tint's low byte is non-zero.
void SetTimeDigitsTinted(uint32_t widget, int32_t time, uint32_t tint);
int32_t AttachTimeDisplayA(uint32_t widget, uint32_t element);
int32_t AttachTimeDisplayB(uint32_t widget, uint32_t element);
// Two numbers of two digits; a negative number shows 0.
void SetTwoNumbers(uint32_t widget, int32_t first, int32_t second);

// --- Lap time table and switched time display ---------------------------------------------

// Rows outside 0 to 2 change nothing (logged once).
void SetLapTimeDigits(uint32_t table, int32_t row, int32_t time);
void SetLapTimeValue(uint32_t table, int32_t row, int32_t time);
void SetLapRowVisible(uint32_t table, int32_t row, int32_t visible);
void SetLapTableVisible(uint32_t table, int32_t visible);
// The row turns red, the others white; a row outside 0 to 2 whitens all.
void HighlightLapRow(uint32_t table, int32_t row);
int32_t AttachLapTimeTable(uint32_t table, uint32_t element);
void SetSwitchedTimeDigits(uint32_t display, int32_t time);
void SetSwitchedTimeValue(uint32_t display, int32_t time);
// Writes the entries only when the low byte differs from the shown byte.
void SetSwitchedTimeVisible(uint32_t display, int32_t visible);

// --- Icons ---------------------------------------------------------------------------------

int32_t AttachIconWidget(uint32_t widget, uint32_t element);
int32_t AttachFourIconWidget(uint32_t widget, uint32_t element);
void SetEntryRectByIndex(uint32_t widget, int32_t row);
void SetIconVisible(uint32_t widget, int32_t visible);
// The entry at its base position moved down by dy.
void InitElementQuadsA(uint32_t widget, int32_t position, float dy);
void SetElementFloat(uint32_t widget, int32_t position, float alpha);

// --- Number and indicator rectangles ---------------------------------------------------------

void SetEntryRectFromTable(uint32_t widget, int32_t position, int32_t row);
void SetEntryRectFromTableB(uint32_t widget, int32_t position, int32_t row);
// The digit routines show 0 for a negative value.
void SetDigitEntryRect(uint32_t widget, int32_t value);
void SetEntryRectFromIndex(uint32_t widget, int32_t value, int32_t limit);
void SetupEntryRects(uint32_t widget, int32_t value);
void SetDigitPairRects(uint32_t widget, int32_t value, int32_t total);
void SetIndicatorARect(uint32_t widget, int32_t flag);
void SetIndicatorBRect(uint32_t widget, int32_t flag);
// The cell for p of n (n up to 3).
void SetEntryRectClamped(uint32_t widget, int32_t p, int32_t n);

// --- Visibility, alpha and highlight ------------------------------------------------------------

void SetEightEntriesVisible(uint32_t widget, uint32_t flag);
void SetFourEntriesVisible(uint32_t widget, uint32_t flag);
void SetFiveEntriesVisible(uint32_t widget, uint32_t flag);
void SetIndicatorBVisible(uint32_t widget, uint32_t flag);
void SetIndicatorCVisible(uint32_t widget, uint32_t flag);
void SetEntryFieldFromTable(uint32_t widget, int32_t position, uint32_t flag);
// Shows positions 1 and 2 when the flag's low byte is 0, else hides them.
void SetTwoEntriesHidden(uint32_t widget, uint32_t flag);
void SetEntryAlpha(uint32_t widget, float alpha);
void SetFiveEntriesAlpha(uint32_t widget, float alpha);
void SetEntryHighlight(uint32_t widget, uint32_t flag);

// --- Race board ------------------------------------------------------------------------------

// Slots outside 0 to 16 change nothing (logged once).
int32_t AttachRaceBoard(uint32_t board, uint32_t element, uint32_t tracking_off);
void UpdateRaceBoardSlot(uint32_t board, int32_t slot, int32_t mode, int32_t level, float p0, float p1, float p2,
                         float p3);
void ShowRaceBoardSlot(uint32_t board, int32_t slot);
void ShowRaceBoardBadge(uint32_t board, int32_t slot);

// --- Course map ------------------------------------------------------------------------------

void InitMapWidget(uint32_t widget);
void MapPointToScreen(uint32_t widget, float wx, float wy, uint32_t out_first, uint32_t out_second);
// Slots outside 0 to 16 change nothing (logged once).
void PlaceMapMarker(uint32_t widget, int32_t slot, int32_t look, int32_t visible, float wx, float wy, float heading);
// Slot 0 the map picture; slots 1 to 16 the marker group from its last
// entries down, then its first two; without the group every marker slot is
// -1. The group's first entry (or -1).
int32_t BindMapWidgetEntries(uint32_t widget);
// Binds, loads the course row of the two characters at `code`, takes the
// picture's corner as the screen offset and half the first marker as its
// centre, mirrors the picture when asked and hides the markers. Without the
// picture, the first marker or the marker group it reads no entry.
int32_t AttachMapWidget(uint32_t widget, uint32_t element, uint32_t code, uint32_t mirror);

// --- Attach routines ---------------------------------------------------------------------------

int32_t AttachFixedRectWidget(uint32_t widget, uint32_t element, uint32_t word);
int32_t AttachHiddenEntryWidget(uint32_t widget, uint32_t element, uint32_t word);
int32_t AttachEightRectWidget(uint32_t widget, uint32_t element);
int32_t AttachSixRectWidget(uint32_t widget, uint32_t element);
int32_t AttachFirstAlphaWidget(uint32_t widget, uint32_t element);
int32_t AttachTwoNumberDisplay(uint32_t widget, uint32_t element);
int32_t AttachDigitPairWidget(uint32_t widget, uint32_t element, uint32_t word);
int32_t AttachTwoRectWidget(uint32_t widget, uint32_t element, uint32_t word);
int32_t AttachNumberBarWidget(uint32_t widget, uint32_t element, uint32_t word);
int32_t AttachSwitchedTimeDisplay(uint32_t widget, uint32_t element);
int32_t AttachStateSplitWidget(uint32_t widget, uint32_t element);
int32_t AttachCountPanelWidget(uint32_t widget, uint32_t element, int32_t k);
int32_t AttachPlayerRaceBoard(uint32_t widget, uint32_t element, uint32_t word);

// --- Bar and entry animations --------------------------------------------------------------------

void TransformElementQuads(uint32_t widget, float full, float threshold, float value);
void InitElementQuadsB(uint32_t widget, int32_t rows, float dy);
int32_t AnimateElementQuads(uint32_t widget, int32_t from, int32_t to, int32_t duration, int32_t time, float dy);
void StepElementBlink(uint32_t widget, float angle);
void AnimateElementTransform(uint32_t widget, float angle);
void DrawElementSprites(uint32_t unused_a, uint32_t unused_b, uint32_t colour, uint32_t texture, float x, float y);

// --- Item entry routines of the lap panel ------------------------------------------------------

// The entry at table position k moved by (dx, dy).
void MoveItemEntryQuad(uint32_t item, int32_t slot, float dx, float dy);
// The entry at table position k placed at (x, y) from position 0's corner.
void InitEntryQuadFromTable(uint32_t item, int32_t slot, float x, float y);
// A row item (eight row entries at positions 0 to 7, its layout entry at
// position 8) at a slide position: each row at its layout place shifted
// along x by (position - 1) times the layout entry's width, so 1 is at rest
// and 0 one panel width to the left. Nothing without a layout entry or
// base quads; a row outside the element is skipped.
void LayoutElementRows(uint32_t item, float position);
// The setters under the names the lap panel calls them by.
inline void SetItemEntriesShowByte(uint32_t item, uint32_t flag) { SetEightEntriesVisible(item, flag); }
inline void SetItemEntryAlpha(uint32_t item, float alpha) { SetEntryAlpha(item, alpha); }
inline void SetItemEntryShowByte(uint32_t item, int32_t value) { SetIconVisible(item, value); }
inline void SetItemEntryShowByteAt(uint32_t item, int32_t slot, uint32_t value) {
  SetEntryFieldFromTable(item, slot, value);
}
// Index into position 1 (+12), the element, the class's binding, position 0
// hidden.
inline int32_t InvokeElementCallback(uint32_t item, uint32_t element, uint32_t index) {
  return AttachHiddenEntryWidget(item, element, index);
}

// --- Data and registration ------------------------------------------------------------------------

// The rectangle tables and the row height at their given addresses.
void WriteHudWidgetTables();
void WriteRowHeight();
void RegisterHudWidgetRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
