// The race HUD base object: the members every race HUD class shares (three
// embedded screen elements, the HUD items bound to them, the lap panel, the
// course map, the HUD clock and fade-in), its construction and the release
// of its own members; the HUD clock with its two pulses; the creation,
// binding, update and release of the items on the main element (status
// sign, countdown, lap time list, time display, entrant list, position, lap
// total and lap count). Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/save_data/progress_block.h"
#include "game/screen_elements/fade_overlay.h"
#include "game/screen_elements/hud_widgets.h"
#include "game/screen_elements/screen_element.h"
#include "game/support/guest.h"

namespace game {

// The screen element base routines the HUD calls, under the names its own
// callers know them by: the race board's AttachRaceBoard is the entrant
// list's BuildTextSpriteTable, UpdateRaceBoardSlot its
// UpdateElementSpriteFloats, ShowRaceBoardSlot its BuildElementLayout;
// SetTwoNumbers is SetupElementSpriteTable, SetTimeDisplayValue
// ShowItemNumber, SetTimeDigitsTinted LayoutElementColumn; the lap table's
// SetLapRowVisible, SetLapTimeValue and HighlightLapRow are
// SetItemRowShowByte, ShowRowTimeDigits and MarkListRow; the switched
// display's SetSwitchedTimeValue and SetSwitchedTimeVisible are
// ShowItemTimeDigits and SetElementModeByte; SetIconVisible and
// SetEntryFieldFromTable are SetItemEntryShowByte and SetItemEntryShowByteAt;
// the layout's InitScreenLayout, ApplyElementValue, ApplyElementState,
// SetElementNumber, SelectElementDigit, SetFlagEntryVisible and
// ApplyElementColours are ConstructScreenLayout, CallLayoutValueRoutineA,
// CallLayoutValueRoutineB, LoadElementSprites, ReadElementFlags,
// SetLayoutWarningShowByte and ApplyLayoutColourSet; the meter's
// SetEntryHighlight, SetIndicatorBRect and SetIndicatorCVisible are
// UpdateEntryColours, SetEntryRectByBitB and SetItemEntryShowByteB;
// InitMapWidget is ConstructHudSpriteSet.

// --- Records -------------------------------------------------------------------------

// The HUD's own clock: race clock units summed since the reset, and two
// breathing pulses derived from them.
struct HudClock {
  be<int32_t> ticks;       // read by the fade-in and the blinking parts
  be<int32_t> pulseTicks;  // read only by the pulses
  be<int32_t> lastRaceClock;
  be<float> pulse90;       // period of 90 frames
  be<float> pulse60;       // period of 60 frames
};
static_assert(offsetof(HudClock, pulseTicks) == 4);
static_assert(offsetof(HudClock, lastRaceClock) == 8);
static_assert(offsetof(HudClock, pulse90) == 12);
static_assert(offsetof(HudClock, pulse60) == 16);
static_assert(sizeof(HudClock) == 20);

struct RaceHudBase {
  be<uint32_t> classTable;
  ScreenElement mainElement;
  be<uint32_t> mainSprites;      // the main element's copy of its sprite records
  FadeOverlay fade;              // the screen's colour and fade record
  HudClock clock;
  ScreenElement infoElement;
  be<uint32_t> raceInfoItem;
  be<uint32_t> infoSprites;
  be<uint32_t> infoTextures;     // texture list kind 3
  be<int32_t> infoPanelCounter;
  be<float> infoTextFade;
  be<int32_t> infoPanelState;    // not written by the constructor
  be<uint32_t> itemA;            // HudItemA: the status sign
  be<uint32_t> itemB;            // HudItemB: the start countdown
  be<uint32_t> gaugeLayout;      // ScreenLayout (528 bytes)
  be<uint32_t> spriteSet;        // MapWidget (116 bytes)
  be<uint32_t> itemC;            // HudItemC: the lap time list
  be<uint32_t> itemD;            // HudItemD: the time display
  be<uint32_t> entrantList;      // RaceBoard (1,284 bytes)
  be<uint32_t> lapTable;
  be<uint32_t> lapPanel;         // LapPanelRecord (204 bytes)
  be<uint32_t> positionItem;
  be<uint32_t> lapTotalItem;
  be<uint32_t> lapCountItem;
  be<uint32_t> pairItems[10];    // the two-player item pairs
  be<uint32_t> lapLines[2];      // the split-view race's lap lines
  be<uint32_t> statusElement;    // ScreenElement (48 bytes, operator new)
  be<uint32_t> meterItem;
  be<uint32_t> statusSprites;
  be<uint32_t> statusTextures;   // texture list kind 6
  ScreenElement mapElement;
  be<uint32_t> mapMarkerA;
  be<uint32_t> mapMarkerB;
  be<uint32_t> mapTextures;
  be<uint32_t> viewedCar;
  be<int32_t> viewedIndex;
  be<uint32_t> mapSprites;
  be<uint32_t> word360;          // not touched by the base
  be<uint32_t> raceMenu;         // the in-race menu whose texts map B draws (set outside the HUD)
  uint8_t markerLatch;           // the derived classes' flag byte
  uint8_t unused369[3];
  be<int32_t> raceRecordCopy;    // race state +752 when the lap total item was made
  be<int32_t> lastLapRow;        // the lap row written last
  be<uint32_t> courseRecord;
  be<uint32_t> mainTextures;     // the main element's texture list
  be<int32_t> fadeStart;         // tick count when the fade-in started
  be<int32_t> fadeDone;          // 1 once the fade-in has finished
};
static_assert(offsetof(RaceHudBase, mainElement) == 4);
static_assert(offsetof(RaceHudBase, mainSprites) == 52);
static_assert(offsetof(RaceHudBase, fade) == 56);
static_assert(offsetof(RaceHudBase, clock) == 84);
static_assert(offsetof(RaceHudBase, infoElement) == 104);
static_assert(offsetof(RaceHudBase, raceInfoItem) == 152);
static_assert(offsetof(RaceHudBase, infoSprites) == 156);
static_assert(offsetof(RaceHudBase, infoTextures) == 160);
static_assert(offsetof(RaceHudBase, infoPanelCounter) == 164);
static_assert(offsetof(RaceHudBase, infoTextFade) == 168);
static_assert(offsetof(RaceHudBase, infoPanelState) == 172);
static_assert(offsetof(RaceHudBase, itemA) == 176);
static_assert(offsetof(RaceHudBase, itemB) == 180);
static_assert(offsetof(RaceHudBase, gaugeLayout) == 184);
static_assert(offsetof(RaceHudBase, spriteSet) == 188);
static_assert(offsetof(RaceHudBase, itemC) == 192);
static_assert(offsetof(RaceHudBase, itemD) == 196);
static_assert(offsetof(RaceHudBase, entrantList) == 200);
static_assert(offsetof(RaceHudBase, lapTable) == 204);
static_assert(offsetof(RaceHudBase, lapPanel) == 208);
static_assert(offsetof(RaceHudBase, positionItem) == 212);
static_assert(offsetof(RaceHudBase, lapTotalItem) == 216);
static_assert(offsetof(RaceHudBase, lapCountItem) == 220);
static_assert(offsetof(RaceHudBase, pairItems) == 224);
static_assert(offsetof(RaceHudBase, lapLines) == 264);
static_assert(offsetof(RaceHudBase, statusElement) == 272);
static_assert(offsetof(RaceHudBase, meterItem) == 276);
static_assert(offsetof(RaceHudBase, statusSprites) == 280);
static_assert(offsetof(RaceHudBase, statusTextures) == 284);
static_assert(offsetof(RaceHudBase, mapElement) == 288);
static_assert(offsetof(RaceHudBase, mapMarkerA) == 336);
static_assert(offsetof(RaceHudBase, mapMarkerB) == 340);
static_assert(offsetof(RaceHudBase, mapTextures) == 344);
static_assert(offsetof(RaceHudBase, viewedCar) == 348);
static_assert(offsetof(RaceHudBase, viewedIndex) == 352);
static_assert(offsetof(RaceHudBase, mapSprites) == 356);
static_assert(offsetof(RaceHudBase, word360) == 360);
static_assert(offsetof(RaceHudBase, raceMenu) == 364);
static_assert(offsetof(RaceHudBase, markerLatch) == 368);
static_assert(offsetof(RaceHudBase, raceRecordCopy) == 372);
static_assert(offsetof(RaceHudBase, lastLapRow) == 376);
static_assert(offsetof(RaceHudBase, courseRecord) == 380);
static_assert(offsetof(RaceHudBase, mainTextures) == 384);
static_assert(offsetof(RaceHudBase, fadeStart) == 388);
static_assert(offsetof(RaceHudBase, fadeDone) == 392);
static_assert(sizeof(RaceHudBase) == 396);

// The HUD items are HudWidgets: class table, element, entry indexes.
using HudItem = HudWidget;
// The status sign: one sprite.
struct HudItemA {
  be<uint32_t> classTable;
  be<uint32_t> element;
  be<int32_t> signEntry;
};
static_assert(sizeof(HudItemA) == 12);
// The start countdown: four consecutive sprites.
struct HudItemB {
  be<uint32_t> classTable;
  be<uint32_t> element;
  be<int32_t> countdownEntries[4];
};
static_assert(offsetof(HudItemB, countdownEntries) == 8);
static_assert(sizeof(HudItemB) == 24);
// The lap time list is the widgets' lap time table, the time display their
// switched time display.
using HudItemC = LapTimeTable;
using HudItemD = SwitchedTimeDisplay;
static_assert(sizeof(HudItemC) == 24);
static_assert(sizeof(HudItemD) == 20);
// The entrant list item is the widgets' race board; the position item their
// two-number display; the lap total and lap count items time displays.
inline constexpr uint32_t kEntrantListSize = sizeof(RaceBoard);
inline constexpr uint32_t kPositionItemSize = sizeof(TwoNumberDisplay);
inline constexpr uint32_t kLapNumberItemSize = sizeof(TimeDisplay);
static_assert(kPositionItemSize == 32);
// The lap panel's lap table item: eight consecutive row entries and the
// panel's layout entry.
struct LapTableItem {
  be<uint32_t> classTable;
  be<uint32_t> element;
  be<int32_t> rowEntries[8];
  be<int32_t> layoutEntry;
};
static_assert(offsetof(LapTableItem, layoutEntry) == 40);
static_assert(sizeof(LapTableItem) == 44);
// A lap line of the split-view race: its entry and its side (0 or 1).
struct LapLineItem {
  be<uint32_t> classTable;
  be<uint32_t> element;
  be<int32_t> entry;
  be<int32_t> side;
};
static_assert(offsetof(LapLineItem, side) == 12);
static_assert(sizeof(LapLineItem) == 16);

// The meter item: the viewed car's instruments on the status element.
struct MeterItem {
  be<uint32_t> classTable;
  be<uint32_t> element;
  be<int32_t> colourEntry;
  be<int32_t> numberEntries[3];  // hundreds, tens, ones
  be<int32_t> digitEntry;
  be<int32_t> pictureEntries[2];
  be<int32_t> warningEntry;
  be<int32_t> side;              // 0 or 1: which name the entries are found by
};
static_assert(offsetof(MeterItem, numberEntries) == 12);
static_assert(offsetof(MeterItem, digitEntry) == 24);
static_assert(offsetof(MeterItem, pictureEntries) == 28);
static_assert(offsetof(MeterItem, warningEntry) == 36);
static_assert(offsetof(MeterItem, side) == 40);
static_assert(sizeof(MeterItem) == 44);

// --- Guest addresses ------------------------------------------------------------------

inline constexpr uint32_t kRaceHudBaseClassTable = 0x82003574;
inline constexpr uint32_t kHudItemAClassTable = 0x82003310;
inline constexpr uint32_t kHudItemBClassTable = 0x82003334;
inline constexpr uint32_t kHudItemCClassTable = 0x8200327C;
inline constexpr uint32_t kHudItemDClassTable = 0x820033A0;
inline constexpr uint32_t kEntrantListClassTable = 0x820033D0;
inline constexpr uint32_t kLapLineClassTable = 0x820033E8;
inline constexpr uint32_t kLapTableClassTable = 0x82003418;
inline constexpr uint32_t kPositionItemClassTable = 0x8200343C;
inline constexpr uint32_t kLapTotalClassTable = 0x82003458;
inline constexpr uint32_t kLapCountClassTable = 0x82003494;
inline constexpr uint32_t kMeterItemClassTable = 0x82003378;
inline constexpr uint32_t kMapMarkerItemAClassTable = 0x820034C4;
inline constexpr uint32_t kMapMarkerItemBClassTable = 0x820034F8;
inline constexpr uint32_t kRaceInfoItemClassTable = 0x820032C0;
inline constexpr uint32_t kMapMarkerItemASize = 36;
inline constexpr uint32_t kMapMarkerItemBSize = 32;
// The class tables our image data writes always (two slots each: attach,
// binding), the map widget's among them.
inline constexpr uint32_t kRaceHudClassTableSlots = 2;
inline constexpr uint32_t kRaceHudClassTables[] = {
    kHudItemAClassTable,  kHudItemBClassTable,     kHudItemCClassTable,  kHudItemDClassTable,
    kEntrantListClassTable, kLapLineClassTable,    kLapTableClassTable,  kPositionItemClassTable,
    kLapTotalClassTable,  kLapCountClassTable,     kMeterItemClassTable, kMapWidgetClassTable,
    kMapMarkerItemAClassTable, kMapMarkerItemBClassTable, kRaceInfoItemClassTable};

// Entry names (NUL-terminated texts of the image).
inline constexpr uint32_t kHudItemCNames[4] = {0x820032AC, 0x820032A0, 0x82003294, 0x82003288};
inline constexpr uint32_t kHudItemALabelName = 0x8200331C;
inline constexpr uint32_t kHudItemBName = 0x82003340;
inline constexpr uint32_t kHudItemDLabelName = 0x820033B8;
inline constexpr uint32_t kHudItemDTimeName = 0x820033AC;
inline constexpr uint32_t kEntrantListName = 0x820033DC;
inline constexpr uint32_t kLapLineNames[2] = {0x82003404, 0x820033F4};
inline constexpr uint32_t kLapTableRowsName = 0x8200342C;
inline constexpr uint32_t kLapTableLayoutName = 0x82003424;
inline constexpr uint32_t kPositionItemName = 0x82003448;
inline constexpr uint32_t kLapTotalLabelName = 0x82003478;
inline constexpr uint32_t kLapTotalNumberName = 0x82003464;
inline constexpr uint32_t kLapCountLabelName = 0x820034AC;
inline constexpr uint32_t kLapCountNumberName = 0x820034A0;
inline constexpr uint32_t kMeterItemNames[2] = {0x82003390, 0x82003384};

// The speed factors of the instruments' numbers (f32): unit flag 0 and not 0.
inline constexpr uint32_t kSpeedFactor = 0x82000C30;
inline constexpr uint32_t kSpeedFactorAlternative = 0x82003370;
// The warning sprites' blink flags (bytes, shared by every race HUD): the
// gauge layout's and the meter item's.
inline constexpr uint32_t kGaugeBlinkFlag = 0x823AFC8C;
// The word of the progress and settings block (its +208, the in-race
// menu's setting) whose value 5 hides the map B item's two entries.
inline constexpr uint32_t kMapBMenuWord = kProgressBlock + offsetof(ProgressBlock, menuSetting);
inline constexpr uint32_t kMeterBlinkFlag = 0x823AFC8D;

// Clock constants (f32): the 90- and 60-frame pulses' angle steps, their
// amplitude and offset, the fade-in's alpha step per frame. The initial
// pulse is the image's 0 (kImageZero), the final fade alpha its 1.
inline constexpr uint32_t kPulse90Step = 0x820019A8;
inline constexpr uint32_t kPulse60Step = 0x82001624;
inline constexpr uint32_t kHudPulseAmplitude = 0x820015B8;
inline constexpr uint32_t kHudPulseOffset = 0x820015C4;
inline constexpr uint32_t kHudFadeInStep = 0x82003308;
// The countdown's thresholds of the race clock (f32), tested in this order
// for clocks of 0 and below, and the clock from which sprite 0 is hidden;
// the fraction of a sprite's change per clock unit and the offset factors
// of a sprite coming in and going out.
inline constexpr uint32_t kCountdownThresholds[7] = {0x82001610, 0x82001B78, 0x82003364, 0x8200335C,
                                                     0x82003358, 0x82003354, 0x82003350};
inline constexpr uint32_t kCountdownEnd = 0x8200334C;
inline constexpr uint32_t kCountdownInOffset = 0x82003360;
inline constexpr uint32_t kCountdownOutOffset = 0x82003368;
inline constexpr uint32_t kCountdownFraction = 0x8200336C;
inline constexpr uint32_t kCountdownConstantsFirst = kCountdownEnd;
inline constexpr uint32_t kCountdownConstantsEnd = kCountdownFraction + 4;
// Frames of the fade-in.
inline constexpr int32_t kHudFadeInFrames = 120;

// The viewed car's index (the view settings' watched player).
inline constexpr uint32_t kViewedCarIndex = 0x82340710;

inline constexpr uint32_t kCreateHudItemAAddress = 0x82103F98;
inline constexpr uint32_t kCreateHudItemBAddress = 0x82104008;
inline constexpr uint32_t kReleaseGaugeLayoutAddress = 0x82104078;
inline constexpr uint32_t kReleaseHudSpriteSetAddress = 0x82104200;
inline constexpr uint32_t kReleaseHudItemCAddress = 0x82104250;
inline constexpr uint32_t kCreateHudItemDAddress = 0x821042A0;
inline constexpr uint32_t kCreateEntrantListItemAddress = 0x82104318;
inline constexpr uint32_t kCreatePositionItemAddress = 0x82104548;
inline constexpr uint32_t kCreateLapTotalItemAddress = 0x821045B8;
inline constexpr uint32_t kCreateLapCountItemAddress = 0x82104638;
inline constexpr uint32_t kConstructRaceHudBaseAddress = 0x82104860;
inline constexpr uint32_t kReleaseRaceHudBaseAddress = 0x82105968;
inline constexpr uint32_t kResetHudClockAddress = 0x82100790;
inline constexpr uint32_t kUpdateHudClockAddress = 0x821007D8;
inline constexpr uint32_t kStartHudFadeInAddress = 0x82101138;
inline constexpr uint32_t kUpdateHudFadeInAddress = 0x82101150;
inline constexpr uint32_t kBindHudItemAAddress = 0x821012B0;
inline constexpr uint32_t kUpdateHudItemAAddress = 0x821012F0;
inline constexpr uint32_t kUpdateHudItemBAddress = 0x82101488;
inline constexpr uint32_t kReleaseHudItemAAddress = 0x821013F0;
inline constexpr uint32_t kBindHudItemBAddress = 0x82101430;
inline constexpr uint32_t kReleaseHudItemBAddress = 0x821018D0;
inline constexpr uint32_t kBindHudItemCAddress = 0x82100708;
inline constexpr uint32_t kBindMapMarkerItemAAddress = 0x82102540;
inline constexpr uint32_t kUpdateMapMarkerItemAAddress = 0x82102580;
inline constexpr uint32_t kReleaseCourseMapAAddress = 0x82102868;
inline constexpr uint32_t kBindMapMarkerItemBAddress = 0x821028F0;
inline constexpr uint32_t kReleaseCourseMapBAddress = 0x82102978;
inline constexpr uint32_t kStepRaceHudLayerAddress = 0x82102A00;
inline constexpr uint32_t kDrawRaceHudLayerAddress = 0x82102A28;
inline constexpr uint32_t kCreateStatusElementAddress = 0x821040E0;
inline constexpr uint32_t kCreateCourseMapAAddress = 0x821046A8;
inline constexpr uint32_t kCreateCourseMapBAddress = 0x82104788;
inline constexpr uint32_t kReleaseStatusElementAddress = 0x821058B0;
inline constexpr uint32_t kCreateGaugeLayoutAddress = 0x82101910;
inline constexpr uint32_t kUpdateGaugeLayoutAddress = 0x821019A8;
inline constexpr uint32_t kDrawGaugeLayoutAddress = 0x82101B00;
inline constexpr uint32_t kBindMeterItemAddress = 0x82101B08;
inline constexpr uint32_t kUpdateMeterItemAddress = 0x82101B98;
inline constexpr uint32_t kDrawStatusElementAddress = 0x82101D38;
inline constexpr uint32_t kCreateHudSpriteSetAddress = 0x82101D40;
inline constexpr uint32_t kCreateHudItemCAddress = 0x82101DB8;
inline constexpr uint32_t kUpdateHudItemCAddress = 0x82101E58;
inline constexpr uint32_t kBindHudItemDAddress = 0x82101EE8;
inline constexpr uint32_t kUpdateHudItemDAddress = 0x82101F40;
inline constexpr uint32_t kReleaseHudItemDAddress = 0x82101FB8;
inline constexpr uint32_t kBindEntrantListItemAddress = 0x82101FF8;
inline constexpr uint32_t kUpdateEntrantListAddress = 0x82102088;
inline constexpr uint32_t kReleaseEntrantListAddress = 0x82102138;
inline constexpr uint32_t kBindLapLineItemAddress = 0x82102178;
inline constexpr uint32_t kBindLapTableItemAddress = 0x821021D0;
inline constexpr uint32_t kReleaseLapPanelAddress = 0x82102260;
inline constexpr uint32_t kBindPositionItemAddress = 0x821022E8;
inline constexpr uint32_t kUpdatePositionItemAddress = 0x82102350;
inline constexpr uint32_t kReleasePositionItemAddress = 0x82102370;
inline constexpr uint32_t kBindLapTotalItemAddress = 0x821023B0;
inline constexpr uint32_t kUpdateLapTotalItemAddress = 0x82102408;
inline constexpr uint32_t kReleaseLapTotalItemAddress = 0x82102420;
inline constexpr uint32_t kBindLapCountItemAddress = 0x82102460;
inline constexpr uint32_t kUpdateLapCountItemAddress = 0x821024B8;
inline constexpr uint32_t kReleaseLapCountItemAddress = 0x82102500;

inline GuestRef<RaceHudBase> Hud(uint32_t hud) { return GuestRef<RaceHudBase>(hud); }
inline uint32_t HudMainElement(uint32_t hud) { return hud + uint32_t(offsetof(RaceHudBase, mainElement)); }

// --- Base object -----------------------------------------------------------------------

// Class table 0x82003574; every word from +4 to +356 0 but the info text
// fade (the image's 0) and the panel state (+172, not written); +364, +368,
// +372, +376, +380 cleared; also +384, the main element's texture list,
// which the release frees: left as it was, a release before any reset would
// free whatever the block held. The object.
uint32_t ConstructRaceHudBase(uint32_t hud);
// The main element's buffers and names, then the main sprite copy and the
// main texture list, each freed once and cleared.
void ReleaseRaceHudBase(uint32_t hud);

// --- Clock and fade-in ---------------------------------------------------------------

// Clears the clock, pulses at the image's 0, takes a positive race clock.
void ResetHudClock(uint32_t clock);
// Adds the race clock's change (50 without a running race clock) to both
// tick counts and recomputes the pulses.
void UpdateHudClock(uint32_t clock);
void StartHudFadeIn(uint32_t hud);
// Alpha of every sprite of the main element, the gauge layout and the status
// element from the frames since the start; at frame 120 the final alpha and
// the fade ends.
void UpdateHudFadeIn(uint32_t hud);

// --- Item creation and release ---------------------------------------------------------

// A new item of the class's size and table, stored in its member and bound
// to the main element through its class's slot 0. An item whose allocation
// failed stores 0 and binds nothing.
void CreateHudItemA(uint32_t hud);
void CreateHudItemB(uint32_t hud);
void CreateHudItemC(uint32_t hud);
// Then hidden (show state 0).
void CreateHudItemD(uint32_t hud);
// Bound as a race board with the alternative text set for race state +44 = 5.
void CreateEntrantListItem(uint32_t hud);
void CreatePositionItem(uint32_t hud);
// Then keeps race state +752 at +372.
void CreateLapTotalItem(uint32_t hud);
void CreateLapCountItem(uint32_t hud);
void ReleaseGaugeLayout(uint32_t hud);
void ReleaseHudSpriteSet(uint32_t hud);
void ReleaseHudItemA(uint32_t hud);
void ReleaseHudItemB(uint32_t hud);
void ReleaseHudItemC(uint32_t hud);
void ReleaseHudItemD(uint32_t hud);
void ReleaseEntrantList(uint32_t hud);
// The lap panel record, the lap table and both lap lines.
void ReleaseLapPanel(uint32_t hud);
void ReleasePositionItem(uint32_t hud);
void ReleaseLapTotalItem(uint32_t hud);
void ReleaseLapCountItem(uint32_t hud);

// --- Binding methods (class slot 1) ----------------------------------------------------

// The item classes' slot 0: the element at +4, then slot 1.
int32_t AttachHudItem(uint32_t item, uint32_t element);
void BindHudItemA(uint32_t item);
void BindHudItemB(uint32_t item);
void BindHudItemC(uint32_t item);
void BindHudItemD(uint32_t item);
void BindEntrantListItem(uint32_t item);
void BindLapLineItem(uint32_t item);
void BindLapTableItem(uint32_t item);
void BindPositionItem(uint32_t item);
void BindLapTotalItem(uint32_t item);
void BindLapCountItem(uint32_t item);

// --- Updates -----------------------------------------------------------------------------

// The status sign's picture and show byte from the race phase (blinking
// while the viewed car's warning word is set).
void UpdateHudItemA(uint32_t hud);
// The four countdown sprites from the race clock.
void UpdateHudItemB(uint32_t hud);
// The row left (with the marking colour for a best lap) and the running row.
void UpdateHudItemC(uint32_t hud);
// Race state +760 while below five minutes, shown from then on.
void UpdateHudItemD(uint32_t hud);
void UpdateEntrantList(uint32_t hud);
void UpdatePositionItem(uint32_t hud);
void UpdateLapTotalItem(uint32_t hud);
void UpdateLapCountItem(uint32_t hud);

// --- Gauges ---------------------------------------------------------------------------------

// A gauge layout (528 bytes) at +184 from the first player's layout key and
// selector, with its unit picture and second picture.
void CreateGaugeLayout(uint32_t hud);
// Colour set, both needles, number, digit, second value routine and the
// warning blink from the first player's record and car.
void UpdateGaugeLayout(uint32_t hud);
void DrawGaugeLayout(uint32_t hud);
// Colour, number, digit, pictures and warning entries from the side's name.
void BindMeterItem(uint32_t item);
// The viewed car's instruments on the meter item; a car without a car
// record keeps its needle.
void UpdateMeterItem(uint32_t hud);
void DrawStatusElement(uint32_t hud);
// The course map sprite set at +188 attached to the main element with the
// race's course name and map flag; clears the marker latch (+368).
void CreateHudSpriteSet(uint32_t hud);

// --- Elements from the HUD data and the course maps -------------------------------------

// The status element (48 bytes, operator new) from the HUD data's status
// records and layout with texture list 6, and its meter item (side 0) with
// the unit flag's picture; the online race hides its second picture.
void CreateStatusElement(uint32_t hud);
// The element's buffers and names and the element, its record copy and its
// texture list; the meter item stays.
void ReleaseStatusElement(uint32_t hud);
// The course map element (+288) from map data A (texture list 4) and map
// marker item A in the race mode's look (1 online, 2 split view, else 0).
void CreateCourseMapA(uint32_t hud);
// From map data B (texture list 5) and map marker item B, its two entries
// hidden while the global menu word is 5.
void CreateCourseMapB(uint32_t hud);
void BindMapMarkerItemA(uint32_t item);
void BindMapMarkerItemB(uint32_t item);
// The viewed car's lap (1-based) of the race's laps on marker item A.
void UpdateMapMarkerItemA(uint32_t hud);
void ReleaseCourseMapA(uint32_t hud);
void ReleaseCourseMapB(uint32_t hud);
// The race HUD layer of the race frame: the fade record's step; 0.
int32_t StepRaceHudLayer(uint32_t hud);
// The race info, then the fade record.
void DrawRaceHudLayer(uint32_t hud);

// --- The race info element -------------------------------------------------------------

// The race info item (44 bytes): class table, element, nine entry indexes.
inline constexpr uint32_t kRaceInfoItemSize = 44;
inline constexpr uint32_t kRaceInfoEntries = 9;
inline constexpr uint32_t kSetUpRaceInfoElementAddress = 0x82100A60;
inline constexpr uint32_t kBindRaceInfoItemAddress = 0x82100AD8;
inline constexpr uint32_t kDrawRaceInfoAddress = 0x82100B28;
inline constexpr uint32_t kReleaseRaceInfoAddress = 0x821010B0;
// The game-state byte that selects the panel path (and the reduced entry
// set), the event selector word (0 to 12) with its table of event kinds, and
// the game-state word that hides entry 6 for event kind 2.
inline constexpr uint32_t kRaceInfoPanelByte = 0x82491744;
inline constexpr uint32_t kEventSelectorWord = 0x8236EB98;
inline constexpr uint32_t kEventKindTable = 0x8236EBF0;
inline constexpr uint32_t kGameStateEventWord = 0x823B6210 + 0x358C8;
// Image data (f32 unless said): text and panel positions, the length unit
// factor, the panel's fade step and the two format texts.
inline constexpr uint32_t kRaceInfoClassY = 0x820032CC;
inline constexpr uint32_t kRaceInfoEventX = 0x820032D0;
inline constexpr uint32_t kRaceInfoEventY = 0x820032D4;
inline constexpr uint32_t kRaceInfoNumberX = 0x820032D8;
inline constexpr uint32_t kRaceInfoNumberY = 0x820032DC;
inline constexpr uint32_t kRaceInfoNumberFormat = 0x820032E0;  // one integer
inline constexpr uint32_t kRaceInfoPanelX = 0x820032E8;
inline constexpr uint32_t kRaceInfoPanelY = 0x820032EC;
inline constexpr uint32_t kRaceInfoLengthY = 0x820032F0;
inline constexpr uint32_t kRaceInfoUnitFactor = 0x820032F4;
inline constexpr uint32_t kRaceInfoLengthFormat = 0x820032F8;  // whole part and three-digit fraction
inline constexpr uint32_t kRaceInfoNameX = 0x82003300;
inline constexpr uint32_t kRaceInfoNameY = 0x82003304;
inline constexpr uint32_t kRaceInfoImageDataFirst = kRaceInfoClassY;
inline constexpr uint32_t kRaceInfoImageDataEnd = kRaceInfoNameY + 4;
// Shared with the view nodes' spin rate scale (both a per-frame step: 1/60).
inline constexpr uint32_t kRaceInfoPanelFadeStep = 0x8200150C;

// The info element's texture list (kind 3), its copy of the HUD data's
// info sprite records and its layout.
void SetUpRaceInfoElement(uint32_t hud);
// Entry indexes 0 to 8.
void BindRaceInfoItem(uint32_t item);
// The race info item bound to the info element; the course record of the
// race's course (0 when the course table has none: logged), the panel state
// and counter cleared, the text fade 1; then the entries by the panel byte
// and the race kind (the event record's row, row 2 without a record).
// The entry routines under the names the race info knows:
// UpdateElementEntries is SetFourEntriesVisible, SetItemEntryShowByteAt
// SetEntryFieldFromTable, UpdateElementTextFloats SetFiveEntriesAlpha and
// UpdateElementTextState SetFiveEntriesVisible.
void CreateRaceInfoItem(uint32_t hud);
// The info element; the course name and its length in two units (skipped
// without a course record); then the timed panel (the panel byte set: 1,800
// frames, a 60-frame fade of the item's texts, idle) or, for race kinds 0
// and 10, the count, event text and class line. The text calls go through
// the text system's addresses: DrawTextSlot is DrawTextById, DrawTextSlotTimed
// DrawTextByIdScaled; the count, a text rather than a text id, is drawn as a
// string (DrawTextStringScaled at scale 1) where DrawTextSlotB would take an
// id.
void DrawRaceInfo(uint32_t hud);
// Frees the sprite copy, the texture list and the item; releases the
// element's buffers and entries.
void ReleaseRaceInfo(uint32_t hud);
void WriteRaceInfoImageData();
void WriteRaceInfoPanelFadeStep();
void RegisterRaceInfoRoutines(rex::FunctionTableBuilder& builder);

// --- The race HUD classes ----------------------------------------------------------------

// The position race HUD (race kinds 0, 1 and 10) and the lap race HUD (kind
// 2): class slots 0 set-up, 1 layout, 2 reset, 3 update (hud, mode), 4 draw,
// 5 release.
inline constexpr uint32_t kPositionRaceHudClassTable = 0x82005534;
inline constexpr uint32_t kLapRaceHudClassTable = 0x82005440;
inline constexpr uint32_t kRaceHudClassSlots = 6;
inline constexpr uint32_t kRaceHudSetUpSlot = 0;
inline constexpr uint32_t kRaceHudLayoutSlot = 1;
inline constexpr uint32_t kLayOutPositionRaceHudAddress = 0x82106A90;
inline constexpr uint32_t kResetPositionRaceHudAddress = 0x82106B70;
inline constexpr uint32_t kUpdatePositionRaceHudAddress = 0x82106C68;
inline constexpr uint32_t kReleasePositionRaceHudAddress = 0x82106D58;
inline constexpr uint32_t kLayOutLapRaceHudAddress = 0x82108530;
inline constexpr uint32_t kResetLapRaceHudAddress = 0x82108630;
inline constexpr uint32_t kUpdateLapRaceHudAddress = 0x82108730;
inline constexpr uint32_t kDrawLapRaceHudAddress = 0x82108828;
inline constexpr uint32_t kReleaseLapRaceHudAddress = 0x821088E8;
inline constexpr uint32_t kDrawCourseMapAAddress = 0x821025A0;
inline constexpr uint32_t kDrawCourseMapBAddress = 0x82102928;
inline constexpr uint32_t kDrawRaceHudLapPanelAddress = 0x82104538;
inline constexpr uint32_t kRaceHudResetSlot = 2;
inline constexpr uint32_t kSetUpTwoPlayerRaceHudAddress = 0x821059D8;
inline constexpr uint32_t kSetUpPositionRaceHudAddress = 0x82106A00;
inline constexpr uint32_t kSetUpOnlineRaceHudAddress = 0x82106E20;
inline constexpr uint32_t kSetUpLapRaceHudAddress = 0x821084A0;
// The set-ups (class slot 0) of the two-player, position, online and lap
// race HUDs: the textures of the HUD data's resource lists made resident
// (+192, +20, +16, and +188 for the two-player HUD and for the online one in
// its one-view race), the main texture table (kind 0; 1 for the lap race
// HUD; 2 for the two-player HUD with per-player items, race state +748 = 0),
// and the main element from the one-view layout record (+0; +80 for the
// two-player HUD with per-player items): its sprite copy (+52) holds the
// whole block, the element its whole records.
void SetUpTwoPlayerRaceHud(uint32_t hud);
void SetUpPositionRaceHud(uint32_t hud);
void SetUpOnlineRaceHud(uint32_t hud);
void SetUpLapRaceHud(uint32_t hud);
inline constexpr uint32_t kRaceHudReleaseSlot = 5;
// The position race HUD's methods: the reset makes the clock, fade record,
// fade-in, set-up and every item of the class (and course map A or B in the
// one-view race, race state +748 non-zero); the update (nothing while the
// game is paused) feeds them from the race state; slot 1 places the player's
// car and, once its lap counter has been 0 or more, the race's second car on
// the sprite set; the draw draws the main element and the gauge layout; the
// release frees every member. All return 0.
int32_t ResetPositionRaceHud(uint32_t hud);
int32_t UpdatePositionRaceHud(uint32_t hud);
int32_t LayOutPositionRaceHud(uint32_t hud);
int32_t ReleasePositionRaceHud(uint32_t hud);
// The lap race HUD (the timed run): the same with the lap total and lap
// count items in place of the position item, and a blinking marker of the
// reference car (race state +1916, shown while its word +200 is 0).
int32_t ResetLapRaceHud(uint32_t hud);
int32_t UpdateLapRaceHud(uint32_t hud);
int32_t LayOutLapRaceHud(uint32_t hud);
int32_t ReleaseLapRaceHud(uint32_t hud);
// The draw of both classes: in the race with normal views (race state +748
// = 0) the main element, the gauge layout and the lap panel; in the one-view
// race the race info (game-state byte 0x82491744 set), course map B (race
// state +1944), course map A (view bit 0x20000) or the HUD (view bit
// 0x80000); then the fade record.
void DrawLapRaceHud(uint32_t hud);
// The classes have no members of their own.
using PositionRaceHud = RaceHudBase;
using LapRaceHud = RaceHudBase;
// The course map element and its texts: the number the view flags pick
// (bits 0x100000, 0x200000, 0x400000 give 1, 2, 3; none 1), the viewed
// player in the split-view race (race mode 3), two labels, and three more
// once the race clock has reached the countdown's start.
void DrawCourseMapA(uint32_t hud);
// While the in-race menu (+364) shows: the course map element, then the
// menu's texts (DrawRaceMenuText).
void DrawCourseMapB(uint32_t hud);
// Map A's text image data: x positions, the two rows' y, the number format
// and the text scale (the image's 0.5 at 0x8200170C).
inline constexpr uint32_t kMapTextX[7] = {0x820034D0, 0x820034D4, 0x820034D8, 0x820034DC,
                                          0x820034E0, 0x820034E4, 0x820034E8};
inline constexpr uint32_t kMapTextRowA = 0x820034EC;
inline constexpr uint32_t kMapTextRowB = 0x820023A0;
inline constexpr uint32_t kMapNumberFormat = 0x820034F0;
inline constexpr uint32_t kMapTextScale = 0x8200170C;
inline constexpr uint32_t kMapTextImageDataFirst = kMapTextX[0];
inline constexpr uint32_t kMapTextImageDataEnd = kMapNumberFormat + 8;
void WriteCourseMapTextImageData();
void WriteCourseMapTextRowB();
// A constructed race HUD object of the race kind's class (396 bytes), or 0
// for a kind whose class the race flows make themselves (3 the two-player,
// 4 the online race) or a failed allocation.
uint32_t CreateRaceHudObject(uint32_t race_kind);
// The two-player and online race HUDs' class tables (their methods in
// two_player_race_hud.h and online_race_hud.h).
inline constexpr uint32_t kTwoPlayerRaceHudClassTable = 0x82005460;
inline constexpr uint32_t kOnlineRaceHudClassTable = 0x820064BC;
void WriteRaceHudDerivedClassTables();
void RegisterRaceHudClassRoutines(rex::FunctionTableBuilder& builder);

// --- Data and registration -----------------------------------------------------------

// The item class tables (routine addresses): written always.
void WriteRaceHudClassTables();
// The entry names and the clock constants, standing in for the image's.
void WriteRaceHudNames();
void WriteHudClockConstants();
void WriteCountdownConstants();
void WriteSpeedFactor();
void WriteSpeedFactorAlternative();
void WriteCountdownLeaveThreshold();
void WriteCountdownHideThreshold();
inline constexpr uint32_t kRaceHudNamesFirst = kHudItemCNames[3];
inline constexpr uint32_t kRaceHudNamesEnd = 0x820034C4;
inline constexpr uint32_t kHudClockConstantsFirst = kHudPulseAmplitude;
inline constexpr uint32_t kHudClockConstantsEnd = kPulse90Step + 4;
void RegisterRaceHudBaseRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
