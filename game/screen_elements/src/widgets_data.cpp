#include <iterator>
#include <numbers>

#include <spdlog/spdlog.h>

#include "game/screen_elements/hud_atlas.h"
#include "game/screen_elements/hud_widgets.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "rex/memory.h"
#include "widgets_internal.h"

namespace game {

static_assert(kHudWidgetImageData == kLayoutGroupNames + kLayoutGroupNameBytes * kLayoutGroupNameCount);
static_assert(kHudWidgetImageDataEnd == kScreenElementsImageDataEnd);
static_assert(kWidgetTablesEnd <= kMapWidgetClassTable);

namespace {

// Cells of the HUD atlas (hud_atlas.h): the glyph cells are 16 x 20 along
// its top; every other table has its own band of 16 x 20 cells, sixteen to
// a band, clear but for the cells named (the status sign's and the race
// board's rows each name a picture of the plan).
constexpr int32_t kCellWidth = kHudGlyphWidth;
constexpr int32_t kCellHeight = kHudGlyphHeight;

void StoreRect(uint32_t at, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Store<int32_t>(at, left);
  Store<int32_t>(at + 4, top);
  Store<int32_t>(at + 8, right);
  Store<int32_t>(at + 12, bottom);
}

// Row k at cell k of the bands from texel row `top`.
void StoreCellRows(uint32_t at, int32_t rows, int32_t top) {
  for (int32_t k = 0; k < rows; ++k) {
    const int32_t left = kCellWidth * (k % 16), cell_top = top + kCellHeight * (k / 16);
    StoreRect(at + 16 * uint32_t(k), left, cell_top, left + kCellWidth, cell_top + kCellHeight);
  }
}

void StoreTableRows(const RectTable& table, int32_t top) { StoreCellRows(table.address, table.rows, top); }

void StoreCell(uint32_t at, const AtlasCell& c) { StoreRect(at, c.left, c.top, c.right, c.bottom); }

}  // namespace

uint32_t WidgetRow(const RectTable& table, int32_t row) {
  if (row >= 0 && row < table.rows) return table.address + 16 * uint32_t(row);
  static OnceFlag said;
  if (said.First()) {
    if (auto* log = CoreLogger()) {
      log->warn("[widgets] row {} outside the {} rows of the table at {:08X}: not shown", row, table.rows,
                table.address);
    }
  }
  return 0;
}

void WriteHudWidgetTables() {
  // The digit tables share the atlas's glyph cells: digits 0 to 9, then the
  // separators, the slash and the no-time mark (hud_atlas.h).
  StoreTableRows(kTimeDigitRows, 0);
  StoreTableRows(kFirstNumberRows, 0);
  StoreTableRows(kSecondNumberRows, 0);
  StoreTableRows(kThirdDigitRows, 0);
  // The first number's 1 standing alone is the digit 1; the second number's
  // cells 10 to 12 and 16: the slash between the numbers, the "POS" word,
  // the slash again and the "TIME" word.
  StoreCell(kFirstNumberRows.address + 16 * 10, HudGlyphCell(1));
  StoreCell(kSecondNumberRows.address + 16 * 10, HudGlyphCell(kHudGlyphSlash));
  StoreCell(kSecondNumberRows.address + 16 * 11, kHudWordPosition.cell);
  StoreCell(kSecondNumberRows.address + 16 * 12, HudGlyphCell(kHudGlyphSlash));
  StoreCell(kSecondNumberRows.address + 16 * 16, kHudWordTime.cell);
  for (int32_t look = 0; look < kMarkerRows.rows; ++look) {
    StoreCell(kMarkerRows.address + 16 * uint32_t(look), HudMarkerCell(look));
  }
  // The status sign's pictures (the time-up word at its row).
  static_assert(std::size(kHudSignWords) == std::size_t(kIconRows.rows));
  static_assert(kHudSignWords[kIconTimeUpRow].cell.top == kHudWordTimeUp.cell.top);
  for (int32_t row = 0; row < kIconRows.rows; ++row) {
    StoreCell(kIconRows.address + 16 * uint32_t(row), kHudSignWords[row].cell);
  }
  StoreTableRows(kFourIconRows, 80);
  // The meter's pictures: marks B (rows 0 and 1) clear, marks A the speed's
  // unit (km/h, mph).
  StoreTableRows(kIndicatorRows, 100);
  StoreCell(kIndicatorRows.address + 16 * 2, kHudWordKmh.cell);
  StoreCell(kIndicatorRows.address + 16 * 3, kHudWordMph.cell);
  // The lap count panel: its plate (row 0), the lap of laps (rows 3 to 7:
  // 1/2, 2/2, 1/3, 2/3, 3/3; row 2 for other counts stays clear), its
  // pieces (row 8) clear and the lap word (rows 10 and 11).
  StoreTableRows(kCountRows, 120);
  StoreCell(kCountRows.address, kHudShadeCell);
  for (int32_t k = 0; k < 5; ++k) StoreCell(kCountRows.address + 16 * uint32_t(3 + k), kHudLapOfLaps[k].cell);
  for (uint32_t row : {10u, 11u}) StoreCell(kCountRows.address + 16 * row, kHudWordLap.cell);
  StoreTableRows(kWidgetRowsA, 140);
  StoreTableRows(kWidgetRowsB, 200);
  // The race board: its level marks, the label (one word for every
  // language), the atlas's bars, the status marks and the badges.
  const auto board = [](int32_t row, const AtlasCell& c) { StoreCell(kRaceBoardRows.address + 16 * uint32_t(row), c); };
  for (int32_t k = 0; k < 4; ++k) board(kBoardLevelMarkRow + k, HudLevelMarkCell(k));
  board(kBoardOtherLabelRow, kHudWordLevel.cell);
  board(kBoardEnglishLabelRow, kHudWordLevel.cell);
  for (int32_t row = 0; row < kBarRectRowCount; ++row) StoreCell(kBarRectRows + 16 * uint32_t(row), HudBarRow(row));
  for (int32_t k = 0; k < kHudStatusMarks; ++k) board(kBoardStatusMarkRow + k, HudStatusMarkCell(k));
  for (int32_t k = 0; k < kHudBadges; ++k) board(kBoardBadgeRow + k, HudBadgeCell(k));
}

void WriteRowHeight() { Store<float>(kRowHeight, 24.0f); }

namespace widgets {

void WriteHudWidgetConstants() {
  Store<float>(kDigitShift, float(kHudGlyphWidth));
  Store<float>(kMapScale, 1.0f);
  Store<float>(kMapMirrorFactor, -1.0f);
  // The board's bar shows the sum of a car's three boost bars (100 units
  // each when full): a total of 300 fills it (the fill has no upper limit,
  // so a smaller total would draw past the bar's picture), and the marks
  // light as each bar fills, at 100, 200 and 300.
  Store<float>(kBoardBarScale, 1.0f / 300.0f);
  Store<float>(kBoardMarkStep, 100.0f);
  Store<float>(kBoardSecondLimit, 200.0f);
  Store<float>(kBoardThirdLimit, 300.0f);
  Store<float>(kBoardAngleScale, std::numbers::pi_v<float> / 180.0f);
  Store<float>(kBoardPulseGain, 0.5f);
  Store<float>(kBoardPulseOffset, 0.5f);
  Store<float>(kBoardMarkGain, 0.5f);
  Store<int32_t>(kBadgeAngle, 0);
  Store<float>(kHighlightGreen, 0.85f);
  Store<float>(kPlainRed, 0.0f);
  Store<float>(kFirstEntryAlpha, 0.5f);
  const float points[4] = {1040.0f, 560.0f, 1080.0f, 560.0f};
  for (uint32_t i = 0; i < 4; ++i) Store<float>(kPanelPoints + 4 * i, points[i]);
  // A quarter turn over the slide: the highlight reaches its row at the end.
  Store<float>(kSweepAngle, 90.0f);
  Store<float>(kSlideSign, -1.0f);
  Store<float>(kBlinkAmplitude, 0.5f);
  Store<float>(kBlinkBase, 0.5f);
  Store<float>(kPulseAmplitude, 0.25f);
  Store<float>(kPulsePoint1X, 480.0f);
  Store<float>(kPulsePoint2X, 800.0f);
  Store<float>(kPulsePointY, 360.0f);
  // The time labels, the lap table's label and the fixed row: cells of the
  // band under the bar strip's left.
  StoreCell(kTimeLabelRows, kHudWordTime.cell);
  StoreCell(kTimeLabelRows + sizeof(TexelRect), kHudWordTotal.cell);
  StoreCell(kLapLabelRow, kHudWordLap.cell);
  StoreRect(kFixedWidgetRow, 96, 180, 160, 200);
  rex::WriteGuestString(kMapPictureName, kMapPictureNameText);
  rex::WriteGuestString(kMarkerGroupName, kMarkerGroupNameText);
}

}  // namespace widgets

namespace {

template <auto Fn> void AddOwn(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<Fn>(), &rex::GuestAdapter<Fn>);
}

}  // namespace

void RegisterHudWidgetRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kInitMapWidgetAddress, &rex::GuestAdapter<&InitMapWidget>);
  builder.Add(kPlaceMapMarkerAddress, &rex::GuestAdapter<&PlaceMapMarker>);
  builder.Add(kSetEntryRectByIndexAddress, &rex::GuestAdapter<&SetEntryRectByIndex>);
  builder.Add(kSetIconVisibleAddress, &rex::GuestAdapter<&SetIconVisible>);
  builder.Add(kInitElementQuadsAAddress, &rex::GuestAdapter<&InitElementQuadsA>);
  builder.Add(kSetElementFloatAddress, &rex::GuestAdapter<&SetElementFloat>);
  builder.Add(kSetLapTimeValueAddress, &rex::GuestAdapter<&SetLapTimeValue>);
  builder.Add(kHighlightLapRowAddress, &rex::GuestAdapter<&HighlightLapRow>);
  builder.Add(kSetLapRowVisibleAddress, &rex::GuestAdapter<&SetLapRowVisible>);
  builder.Add(kSetLapTableVisibleAddress, &rex::GuestAdapter<&SetLapTableVisible>);
  builder.Add(kSetSwitchedTimeValueAddress, &rex::GuestAdapter<&SetSwitchedTimeValue>);
  builder.Add(kSetSwitchedTimeVisibleAddress, &rex::GuestAdapter<&SetSwitchedTimeVisible>);
  builder.Add(kAttachRaceBoardAddress, &rex::GuestAdapter<&AttachRaceBoard>);
  builder.Add(kUpdateRaceBoardSlotAddress, &rex::GuestAdapter<&UpdateRaceBoardSlot>);
  builder.Add(kShowRaceBoardSlotAddress, &rex::GuestAdapter<&ShowRaceBoardSlot>);
  builder.Add(kShowRaceBoardBadgeAddress, &rex::GuestAdapter<&ShowRaceBoardBadge>);
  builder.Add(kSetTwoNumbersAddress, &rex::GuestAdapter<&SetTwoNumbers>);
  builder.Add(kSetTimeDisplayValueAddress, &rex::GuestAdapter<&SetTimeDisplayValue>);
  builder.Add(kSetTimeDigitsTintedAddress, &rex::GuestAdapter<&SetTimeDigitsTinted>);
  builder.Add(kSetEntryRectFromTableAddress, &rex::GuestAdapter<&SetEntryRectFromTable>);
  builder.Add(kSetEightEntriesVisibleAddress, &rex::GuestAdapter<&SetEightEntriesVisible>);
  builder.Add(kAttachFixedRectWidgetAddress, &rex::GuestAdapter<&AttachFixedRectWidget>);
  builder.Add(kSetDigitPairRectsAddress, &rex::GuestAdapter<&SetDigitPairRects>);
  builder.Add(kSetEntryRectFromIndexAddress, &rex::GuestAdapter<&SetEntryRectFromIndex>);
  builder.Add(kSetupEntryRectsAddress, &rex::GuestAdapter<&SetupEntryRects>);
  builder.Add(kSetIndicatorARectAddress, &rex::GuestAdapter<&SetIndicatorARect>);
  builder.Add(kSetDigitEntryRectAddress, &rex::GuestAdapter<&SetDigitEntryRect>);
  builder.Add(kSetIndicatorCVisibleAddress, &rex::GuestAdapter<&SetIndicatorCVisible>);
  builder.Add(kSetIndicatorBRectAddress, &rex::GuestAdapter<&SetIndicatorBRect>);
  builder.Add(kSetIndicatorBVisibleAddress, &rex::GuestAdapter<&SetIndicatorBVisible>);
  builder.Add(kSetEntryHighlightAddress, &rex::GuestAdapter<&SetEntryHighlight>);
  builder.Add(kTransformElementQuadsAddress, &rex::GuestAdapter<&TransformElementQuads>);
  builder.Add(kAttachHiddenEntryWidgetAddress, &rex::GuestAdapter<&AttachHiddenEntryWidget>);
  builder.Add(kSetEntryAlphaAddress, &rex::GuestAdapter<&SetEntryAlpha>);
  builder.Add(kSetFourEntriesVisibleAddress, &rex::GuestAdapter<&SetFourEntriesVisible>);
  builder.Add(kSetEntryFieldFromTableAddress, &rex::GuestAdapter<&SetEntryFieldFromTable>);
  builder.Add(kSetEntryRectFromTableBAddress, &rex::GuestAdapter<&SetEntryRectFromTableB>);
  builder.Add(kSetEntryRectClampedAddress, &rex::GuestAdapter<&SetEntryRectClamped>);
  builder.Add(kSetTwoEntriesHiddenAddress, &rex::GuestAdapter<&SetTwoEntriesHidden>);
  builder.Add(kInitElementQuadsBAddress, &rex::GuestAdapter<&InitElementQuadsB>);
  builder.Add(kAnimateElementQuadsAddress, &rex::GuestAdapter<&AnimateElementQuads>);
  builder.Add(kStepElementBlinkAddress, &rex::GuestAdapter<&StepElementBlink>);
  builder.Add(kAnimateElementTransformAddress, &rex::GuestAdapter<&AnimateElementTransform>);
  builder.Add(kDrawElementSpritesAddress, &rex::GuestAdapter<&DrawElementSprites>);
  builder.Add(kAttachMapWidgetAddress, &rex::GuestAdapter<&AttachMapWidget>);
  builder.Add(kAttachNumberBarWidgetAddress, &rex::GuestAdapter<&AttachNumberBarWidget>);
  builder.Add(kInitEntryQuadFromTableAddress, &rex::GuestAdapter<&InitEntryQuadFromTable>);
  builder.Add(kMoveItemEntryQuadAddress, &rex::GuestAdapter<&MoveItemEntryQuad>);
  builder.Add(kLayoutElementRowsAddress, &rex::GuestAdapter<&LayoutElementRows>);
  builder.Add(kAttachCountPanelWidgetAddress, &rex::GuestAdapter<&AttachCountPanelWidget>);
  // Routines without a given address: class-table slots and the HUD
  // classes' calls reach them at their own.
  AddOwn<&SetTimeDigits>(builder);
  AddOwn<&AttachTimeDisplayA>(builder);
  AddOwn<&AttachTimeDisplayB>(builder);
  AddOwn<&SetLapTimeDigits>(builder);
  AddOwn<&AttachLapTimeTable>(builder);
  AddOwn<&SetSwitchedTimeDigits>(builder);
  AddOwn<&AttachIconWidget>(builder);
  AddOwn<&AttachFourIconWidget>(builder);
  AddOwn<&SetFiveEntriesVisible>(builder);
  AddOwn<&SetFiveEntriesAlpha>(builder);
  AddOwn<&MapPointToScreen>(builder);
  AddOwn<&BindMapWidgetEntries>(builder);
  AddOwn<&AttachEightRectWidget>(builder);
  AddOwn<&AttachSixRectWidget>(builder);
  AddOwn<&AttachFirstAlphaWidget>(builder);
  AddOwn<&AttachTwoNumberDisplay>(builder);
  AddOwn<&AttachDigitPairWidget>(builder);
  AddOwn<&AttachTwoRectWidget>(builder);
  AddOwn<&AttachSwitchedTimeDisplay>(builder);
  AddOwn<&AttachStateSplitWidget>(builder);
  AddOwn<&AttachPlayerRaceBoard>(builder);
}

}  // namespace game
