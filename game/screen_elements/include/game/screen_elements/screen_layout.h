// The data-built HUD element: a ScreenLayout is a screen element whose
// sprites, named groups, texel rectangles, colours, textures and behaviour
// come from the HUD layout package, located through the HudLayoutSource.
// This header has the records, the constructor, the handler calls, the value
// displays (number, digit choice, flag, colour sets, optional rectangles)
// and the gauge handlers of the four layout kinds. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/screen_elements/screen_element.h"
#include "game/support/guest.h"

namespace game {

// --- Records -------------------------------------------------------------------

// An element built from the HUD data: its sprite records (96 bytes each)
// and layout block, each with its size in bytes.
struct HudElementData {
  be<uint32_t> sprites;
  be<uint32_t> spriteBytes;
  be<uint32_t> layout;
  be<uint32_t> layoutBytes;
};
static_assert(sizeof(HudElementData) == 16);

// The fields of the HUD layout source record (the HUD data table the flow
// fills): the package members' addresses (0: absent) and sizes.
struct HudLayoutSource {
  HudElementData oneView;         // the main element of the one-view race HUDs
  be<uint32_t> resourcesA;        // resource lists of the set-up routines
  be<uint32_t> resourcesB;
  HudElementData raceInfo;
  uint8_t unused40[4];
  HudElementData courseMapA;
  uint8_t unused60[4];
  HudElementData courseMapB;
  HudElementData twoPlayer;       // the main element of the two-player race HUD
  HudElementData pauseMenu;       // the race pause menu's draw records and layout
  be<uint32_t> pauseMenuResources;
  be<uint32_t> courseMapTable;    // course map rows by two-character course code
  be<uint32_t> kindTable;
  be<uint32_t> gaugeMapTable;
  be<uint32_t> barStepTable;
  be<uint32_t> colourTable;
  be<uint32_t> needleTable;
  be<uint32_t> rectTable;
  be<uint32_t> spriteBlock;       // SpriteEntry records back to back
  be<uint32_t> spriteBlockSize;
  be<uint32_t> namedEntryBlock;
  be<uint32_t> namedEntryBlockSize;
  be<uint32_t> textureListAll;    // acquired for every layout
  be<uint32_t> textureListModes02;
  be<uint32_t> textureListMode1;
  HudElementData status;          // the status element
  be<uint32_t> resourcesD;
  be<uint32_t> resourcesC;
};
static_assert(offsetof(HudLayoutSource, resourcesA) == 16);
static_assert(offsetof(HudLayoutSource, resourcesB) == 20);
static_assert(offsetof(HudLayoutSource, raceInfo) == 24);
static_assert(offsetof(HudLayoutSource, courseMapA) == 44);
static_assert(offsetof(HudLayoutSource, courseMapB) == 64);
static_assert(offsetof(HudLayoutSource, twoPlayer) == 80);
static_assert(offsetof(HudLayoutSource, pauseMenu) == 96);
static_assert(offsetof(HudLayoutSource, pauseMenuResources) == 112);
static_assert(offsetof(HudLayoutSource, status) == 172);
static_assert(offsetof(HudLayoutSource, resourcesD) == 188);
static_assert(offsetof(HudLayoutSource, resourcesC) == 192);
static_assert(offsetof(HudLayoutSource, courseMapTable) == 116);
static_assert(offsetof(HudLayoutSource, kindTable) == 120);
static_assert(offsetof(HudLayoutSource, gaugeMapTable) == 124);
static_assert(offsetof(HudLayoutSource, barStepTable) == 128);
static_assert(offsetof(HudLayoutSource, colourTable) == 132);
static_assert(offsetof(HudLayoutSource, needleTable) == 136);
static_assert(offsetof(HudLayoutSource, rectTable) == 140);
static_assert(offsetof(HudLayoutSource, spriteBlock) == 144);
static_assert(offsetof(HudLayoutSource, spriteBlockSize) == 148);
static_assert(offsetof(HudLayoutSource, namedEntryBlock) == 152);
static_assert(offsetof(HudLayoutSource, namedEntryBlockSize) == 156);
static_assert(offsetof(HudLayoutSource, textureListAll) == 160);
static_assert(offsetof(HudLayoutSource, textureListModes02) == 164);
static_assert(offsetof(HudLayoutSource, textureListMode1) == 168);
static_assert(sizeof(HudLayoutSource) == 196);

// Rectangle slots 7 to 28 lie at layout + 16 x slot.
inline constexpr int32_t kFirstRectSlot = 7;
inline constexpr int32_t kLastRectSlot = 28;

struct ScreenLayout {
  ScreenElement head;
  be<uint32_t> spriteCopy;
  be<int32_t> mode;           // 0, 1 or 2
  be<uint32_t> textureTable;  // registry records by texture id position
  be<uint32_t> textureIds;
  be<int32_t> textureIdCount;
  be<uint32_t> groupA;  // NamedEntry shortcuts (0: absent): the number's three digits
  be<uint32_t> groupB;
  be<uint32_t> groupC;  // choice group of modes 0 and 2
  be<uint32_t> groupE;  // choice group of mode 1
  be<uint32_t> groupF;
  be<uint32_t> groupG;  // the flag entry
  be<uint32_t> groupH;  // rectangle group of modes 0 and 2
  be<uint32_t> groupJ;  // rectangle group of mode 1
  be<uint32_t> kind;
  be<uint32_t> secondNeedle;
  be<uint32_t> choiceStyle;  // 1: the choice lights one entry; else it sets a rectangle
  TexelRect slots[kLastRectSlot - kFirstRectSlot + 1];
  be<uint32_t> rectList;
  be<uint32_t> mainMap;
  be<int32_t> mainMapCount;
  be<uint32_t> secondMap;
  be<int32_t> secondMapCount;
  be<uint32_t> barSteps;
  be<int32_t> barStepCount;
  be<uint32_t> colourSets;
  be<int32_t> colourSetCount;
  be<uint32_t> needles;
  be<int32_t> needleCount;
  be<uint32_t> dialBlock;   // DialGaugeState, kind 2
  be<uint32_t> slideBlock;  // SlidePanelState, kind 3
  be<uint32_t> valueHandler;
  be<uint32_t> zero520;
  be<uint32_t> stateHandler;
};
static_assert(offsetof(ScreenLayout, spriteCopy) == 48);
static_assert(offsetof(ScreenLayout, mode) == 52);
static_assert(offsetof(ScreenLayout, textureTable) == 56);
static_assert(offsetof(ScreenLayout, textureIds) == 60);
static_assert(offsetof(ScreenLayout, textureIdCount) == 64);
static_assert(offsetof(ScreenLayout, groupA) == 68);
static_assert(offsetof(ScreenLayout, groupB) == 72);
static_assert(offsetof(ScreenLayout, groupC) == 76);
static_assert(offsetof(ScreenLayout, groupE) == 80);
static_assert(offsetof(ScreenLayout, groupF) == 84);
static_assert(offsetof(ScreenLayout, groupG) == 88);
static_assert(offsetof(ScreenLayout, groupH) == 92);
static_assert(offsetof(ScreenLayout, groupJ) == 96);
static_assert(offsetof(ScreenLayout, kind) == 100);
static_assert(offsetof(ScreenLayout, secondNeedle) == 104);
static_assert(offsetof(ScreenLayout, choiceStyle) == 108);
static_assert(offsetof(ScreenLayout, slots) == 16 * kFirstRectSlot);
static_assert(offsetof(ScreenLayout, rectList) == 464);
static_assert(offsetof(ScreenLayout, mainMap) == 468);
static_assert(offsetof(ScreenLayout, mainMapCount) == 472);
static_assert(offsetof(ScreenLayout, secondMap) == 476);
static_assert(offsetof(ScreenLayout, secondMapCount) == 480);
static_assert(offsetof(ScreenLayout, barSteps) == 484);
static_assert(offsetof(ScreenLayout, barStepCount) == 488);
static_assert(offsetof(ScreenLayout, colourSets) == 492);
static_assert(offsetof(ScreenLayout, colourSetCount) == 496);
static_assert(offsetof(ScreenLayout, needles) == 500);
static_assert(offsetof(ScreenLayout, needleCount) == 504);
static_assert(offsetof(ScreenLayout, dialBlock) == 508);
static_assert(offsetof(ScreenLayout, slideBlock) == 512);
static_assert(offsetof(ScreenLayout, valueHandler) == 516);
static_assert(offsetof(ScreenLayout, stateHandler) == 524);
static_assert(sizeof(ScreenLayout) == 528);

// The colours of a range of entries: two sets of red, green, blue, alpha.
struct EntryColourSet {
  be<int32_t> first;
  be<int32_t> count;
  be<float> set[2][4];
};
static_assert(offsetof(EntryColourSet, set) == 8);
static_assert(sizeof(EntryColourSet) == 40);

// A bar gauge's step: up to the threshold one lit sprite per step.
struct BarStepRecord {
  be<float> threshold;
  be<float> step;
};
static_assert(sizeof(BarStepRecord) == 8);

// One segment of a piecewise-linear gauge map: (x0, y0) to (x1, y1).
struct GaugeMapRecord {
  be<float> x0, x1, y0, y1;
};
static_assert(sizeof(GaugeMapRecord) == 16);

// A sprite a gauge moves: set 0 follows the value handler, set 1 the second
// needle set; its pivot lies at (dx, dy) from the base quad's corner 0.
struct NeedleRecord {
  be<int32_t> entry;
  uint8_t set;
  uint8_t unused5[3];
  be<float> dx, dy;
};
static_assert(offsetof(NeedleRecord, set) == 4);
static_assert(offsetof(NeedleRecord, dx) == 8);
static_assert(sizeof(NeedleRecord) == 16);

// The dial of kind 2; its first 20 bytes are the sector's SpriteFanRecord.
struct DialGaugeState {
  be<uint32_t> xArray, yArray, uArray, vArray;
  be<int32_t> triangles;
  be<float> radiusX, radiusY;
  be<float> x[6], y[6];
  be<int32_t> u[6], v[6];
  be<float> baseX[6], baseY[6];
  be<int32_t> baseU[6], baseV[6];
  be<float> previousValue;
  be<int32_t> tickEntry;  // tick 0; ticks 0 to 10 are consecutive entries
  be<int32_t> tickGlow[11];
  be<int32_t> highlightEntry;  // highlight 0; three consecutive entries
  be<int32_t> highlightsLit;
  be<int32_t> pulseCounter;
  be<float> pulseValue;
};
static_assert(offsetof(DialGaugeState, triangles) == 16);
static_assert(offsetof(DialGaugeState, radiusX) == 20);
static_assert(offsetof(DialGaugeState, x) == 28);
static_assert(offsetof(DialGaugeState, y) == 52);
static_assert(offsetof(DialGaugeState, u) == 76);
static_assert(offsetof(DialGaugeState, v) == 100);
static_assert(offsetof(DialGaugeState, baseX) == 124);
static_assert(offsetof(DialGaugeState, baseY) == 148);
static_assert(offsetof(DialGaugeState, baseU) == 172);
static_assert(offsetof(DialGaugeState, baseV) == 196);
static_assert(offsetof(DialGaugeState, previousValue) == 220);
static_assert(offsetof(DialGaugeState, tickEntry) == 224);
static_assert(offsetof(DialGaugeState, tickGlow) == 228);
static_assert(offsetof(DialGaugeState, highlightEntry) == 272);
static_assert(offsetof(DialGaugeState, highlightsLit) == 276);
static_assert(offsetof(DialGaugeState, pulseCounter) == 280);
static_assert(offsetof(DialGaugeState, pulseValue) == 284);
static_assert(sizeof(DialGaugeState) == 288);

// The slide panel of kind 3; words 0 to 8 are the rolling number's digits.
struct SlidePanelState {
  be<int32_t> current[3];    // hundreds, tens, units shown
  be<int32_t> target[3];
  be<int32_t> remaining[3];  // frames left of a running roll step; 0 idle
  be<int32_t> phase;         // 0 idle, 1 out, 2 out and pulsing, 3 back, 4 finished
  be<int32_t> sprite1, sprite2;
  be<int32_t> counter;
  be<float> glow;
};
static_assert(offsetof(SlidePanelState, target) == 12);
static_assert(offsetof(SlidePanelState, remaining) == 24);
static_assert(offsetof(SlidePanelState, phase) == 36);
static_assert(offsetof(SlidePanelState, sprite1) == 40);
static_assert(offsetof(SlidePanelState, sprite2) == 44);
static_assert(offsetof(SlidePanelState, counter) == 48);
static_assert(offsetof(SlidePanelState, glow) == 52);
static_assert(sizeof(SlidePanelState) == 56);

// --- Guest addresses -------------------------------------------------------------

inline constexpr uint32_t kHudLayoutSource = 0x823AFBA0;
// The last value that started a roll of the rolling number, for all layouts:
// the word after the source record.
inline constexpr uint32_t kLayoutLastValue = kHudLayoutSource + sizeof(HudLayoutSource);

inline constexpr uint32_t kSetOptionalEntryRectBAddress = 0x820F9700;
inline constexpr uint32_t kSetElementNumberAddress = 0x820F93F8;
inline constexpr uint32_t kSelectElementDigitAddress = 0x820F9730;
inline constexpr uint32_t kSetFlagEntryVisibleAddress = 0x820F9800;
inline constexpr uint32_t kSetOptionalEntryRectAAddress = 0x820F9840;
inline constexpr uint32_t kApplyElementColoursAddress = 0x820F9868;
inline constexpr uint32_t kApplyElementStateAddress = 0x820F9968;
inline constexpr uint32_t kApplyElementValueAddress = 0x820F9E70;
inline constexpr uint32_t kTransformElementSpritesAddress = 0x820FA778;
inline constexpr uint32_t kInitScreenLayoutAddress = 0x820FDF60;
inline constexpr uint32_t kCreateScreenLayoutFromDataAddress = 0x820FED98;
inline constexpr uint32_t kDestroyScreenLayoutAddress = 0x820F92D0;
inline constexpr uint32_t kDestroyScreenLayoutAndDataAddress = 0x820FE098;

inline GuestRef<ScreenLayout> Layout(uint32_t layout) { return GuestRef<ScreenLayout>(layout); }
// The address of rectangle slot s (7 to 28).
inline uint32_t LayoutSlot(uint32_t layout, int32_t slot) { return layout + 16 * uint32_t(slot); }

// --- Record and handler calls -----------------------------------------------------

// Zeroes every field but the mode, texture table, texture ids and their
// count; returns the layout.
uint32_t InitScreenLayout(uint32_t layout);
// Runs the state handler (layout, a, b) when there is one.
void ApplyElementState(uint32_t layout, int32_t a, int32_t b);
// Runs the value handler (layout, value) when there is one.
void ApplyElementValue(uint32_t layout, float value);

// --- Value displays ------------------------------------------------------------------

// n mod 1000 in group A's three digit entries; kind 3 rolls digit by digit.
// A negative n shows 0.
void SetElementNumber(uint32_t layout, int32_t n);
// n mod 10 in the mode's choice group; a negative n shows 0.
void SelectElementDigit(uint32_t layout, int32_t n);
// Group G's entry visible word := the flag's low byte.
void SetFlagEntryVisible(uint32_t layout, uint32_t flag);
// Colour set 0 or 1 of every colour-set record into its entries (alpha kept).
void ApplyElementColours(uint32_t layout, uint32_t set);
// Group F's entry gets slot 25 + which (which 0 or 1; another changes nothing).
void SetOptionalEntryRectA(uint32_t layout, int32_t which);
// Group B's entry gets slot 28 for a non-zero flag, else slot 27.
void SetOptionalEntryRectB(uint32_t layout, uint32_t flag);
// Word 4 of the object := value, then its class-table routine 1; 0.
int32_t SetValueAndUpdate(uint32_t object, uint32_t value);

// --- Gauge handlers ------------------------------------------------------------------

// How a gauge chooses its map record for a value.
enum class GaugeRule { kCumulative, kWidth, kUpperBound };
// Maps v through n records with the rule; the chosen record in `chosen`.
// n must be at least 1.
float MapGaugeValue(uint32_t map, int32_t n, float v, GaugeRule rule, uint32_t* chosen = nullptr);

void UpdateNeedleGauge(uint32_t layout, float value);
void UpdateBarGauge(uint32_t layout, float value);
void UpdateSlideGauge(uint32_t layout, float value);
void TransformElementSprites(uint32_t layout, float value);

// The dial of kind 2: the sector's tip and fan count and the tick glows
// from the value; the highlight pulse from (mode, count).
void UpdateDialGauge(uint32_t layout, float value);
void UpdateDialHighlight(uint32_t layout, int32_t mode, int32_t count);
// The slide panel of kind 3: out on request (mode 1 or 2, value > 0), glow
// pulsing while out, back on release (mode 3 or value 0).
void UpdateSlidePanel(uint32_t layout, int32_t mode, int32_t value);

// --- Creation and destruction -----------------------------------------------------

// Builds a zeroed layout from the HudLayoutSource for the key text and mode:
// sprite copy, named entries, tables, textures, sprite list, group
// shortcuts, the kind's handlers and block, the first display. Members are
// read only within their allocations.
void CreateScreenLayoutFromData(uint32_t layout, uint32_t key, int32_t mode);
// Releases the head's buffers and names, unloads texture group 5 (all screen
// element textures) and frees every owned block once.
void DestroyScreenLayout(uint32_t layout);
void DestroyScreenLayoutAndData(uint32_t layout);
void InitLayoutKind1(uint32_t layout);
void InitLayoutKind2(uint32_t layout);
void InitLayoutKind3(uint32_t layout);

// --- Table readers (context: key text, mode, layout) -------------------------------

// Kind, second-needle flag, choice style and texture ids of the key's first
// kind row; ids only within the row.
int32_t ReadLayoutKindRow(uint32_t context);
// One EntryColourSet per colour row of the key.
int32_t ReadLayoutColourSets(uint32_t context);
// Rectangle slots from rows named A, C, F and B; the list from rows named H,
// I (mode 0) and J (mode 1).
int32_t ReadLayoutRects(uint32_t context);
// The key's bar steps of the context's mode, in table order.
int32_t ReadLayoutBarSteps(uint32_t context);

void RegisterScreenLayoutRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
