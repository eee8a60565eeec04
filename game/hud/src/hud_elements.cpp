/*
 * Builds, updates, draws and releases the HUD's status element and its two course maps, and steps
 * and draws the fade layer. The create functions copy a layout record, let
 * hud::BuildElementFromData fill the HUD's texture and sprite words, then make a small item
 * attached to the element. The status element has its own allocation, while both maps share one
 * element inside the HUD object plus one texture word and one sprite word, so one map has to be
 * released before the other is created. The map texts take their positions from memory words that
 * the two Write functions fill.
 */
#include <cstring>

#include <array>
#include <string>

#include "console/format.h"
#include "console/heap.h"
#include "game/cameras/camera_set.h"
#include "game/draw2d/font_system.h"
#include "game/math/math_data.h"
#include "game/race/race_menu.h"
#include "game/support/stack_frame.h"
#include "rex/memory.h"
#include "game/draw2d/sprite_draw.h"
#include "game/hud/layout_tables.h"
#include "game/hud/race_hud_base.h"
#include "game/race_modes/race_state.h"
#include "game/screen_elements/screen_layout.h"
#include "game/support/stand_in.h"
#include "hud_internal.h"

namespace game {

namespace {

constexpr int32_t kOnlineRaceMode = 4;
constexpr int32_t kSplitRaceMode = 3;
// The texture list kinds of the three elements.
constexpr uint32_t kStatusTextureKind = 6;
constexpr uint32_t kCourseMapATextureKind = 4;
constexpr uint32_t kCourseMapBTextureKind = 5;
// The race state's unit flag (the first player's record +244) and the car's
// lap counter the marker item A shows.
constexpr uint32_t kCarLapWord = 1036;
// The value of the global word at kMapBMenuWord that hides the map B item's
// two entries.
constexpr int32_t kMapBMenuHides = 5;

// Without a race state the mode reads as 0, so callers can compare it with 3 or 4 without testing
// the pointer first.
int32_t RaceMode(uint32_t state) { return state != 0 ? int32_t(RaceStateAt(state).header.raceKind) : 0; }

// The word is set to 0 after the delete, so releasing the same HUD word twice does nothing the
// second time.
void FreeWord(uint32_t hud, uint32_t offset) {
  const uint32_t block = Load<uint32_t>(hud + offset);
  if (block == 0) return;
  console::OperatorDelete(block);
  Store<uint32_t>(hud + offset, 0);
}

// Word 0 takes the class table, which later virtual calls go through, and word 4, the element
// pointer, starts at 0. A failed allocation returns 0 and leaves the attach to be skipped by the
// caller.
uint32_t NewClassed(uint32_t size, uint32_t table) {
  const uint32_t item = console::OperatorNew(size);
  if (item != 0) {
    Store<uint32_t>(item + 4, 0);
    Store<uint32_t>(item, table);
  }
  return item;
}

// The offset is narrowed to 32 bits because it is added to guest addresses, which are uint32_t.
#define HUD_WORD(field) uint32_t(offsetof(RaceHudBase, field))

// Serves both maps: only the item word differs, while the textures, the sprite copy and the
// element are shared. The element lies inside the HUD object, so its buffers and entries are
// released but the element itself is not deleted.
void ReleaseCourseMap(uint32_t hud, uint32_t item_word) {
  FreeWord(hud, item_word);
  FreeWord(hud, HUD_WORD(mapTextures));
  FreeWord(hud, HUD_WORD(mapSprites));
  const uint32_t element = hud + HUD_WORD(mapElement);
  ReleaseElementBuffers(element);
  ReleaseElementEntries(element);
}

}  // namespace

void CreateStatusElement(uint32_t hud) {
  const uint32_t state = hud::HudRaceState();
  const uint32_t element = console::OperatorNew(sizeof(ScreenElement));
  // The new block is cleared before BuildElementFromData works on it, since operator new gives no
  // defined contents.
  if (element != 0) std::memset(GuestToHost(element), 0, sizeof(ScreenElement));
  Hud(hud)->statusElement = element;
  const HudElementData data = GuestRef<HudDataTable>(kHudLayoutSource)->status;
  // Called even when the element allocation failed: the texture list and sprite copy are still
  // stored in the HUD, and ReleaseStatusElement frees both words whether or not there is an
  // element.
  hud::BuildElementFromData(hud, element, kStatusTextureKind, data, HUD_WORD(statusTextures), HUD_WORD(statusSprites));
  const uint32_t meter = NewClassed(sizeof(MeterItem), kMeterItemClassTable);
  Hud(hud)->meterItem = meter;
  // Without the item or its element there is nothing to bind or set.
  if (meter == 0 || element == 0) return;
  // The item must be bound to its element before the two setters below are used on it. Only race
  // mode 4 switches the second indicator off.
  AttachNumberBarWidget(meter, element, 0);
  SetIndicatorARect(meter, state != 0 ? int32_t(RaceStateAt(state).players[0].setupWord884) : 0);
  if (RaceMode(state) == kOnlineRaceMode) SetIndicatorBVisible(meter, 0);
}

void ReleaseStatusElement(uint32_t hud) {
  auto h = Hud(hud);
  if (h->statusElement != 0) {
    ReleaseElementBuffers(h->statusElement);
    ReleaseElementEntries(h->statusElement);
    if (const uint32_t element = h->statusElement; element != 0) {
      ReleaseElementEntries(element);
      ReleaseElementBuffers(element);
      console::OperatorDelete(element);
    }
    h->statusElement = 0;
  }
  FreeWord(hud, HUD_WORD(statusSprites));
  FreeWord(hud, HUD_WORD(statusTextures));
}

void CreateCourseMapA(uint32_t hud) {
  const uint32_t element = hud + HUD_WORD(mapElement);
  const HudElementData data = GuestRef<HudDataTable>(kHudLayoutSource)->courseMapA;
  hud::BuildElementFromData(hud, element, kCourseMapATextureKind, data, HUD_WORD(mapTextures), HUD_WORD(mapSprites));
  const int32_t mode = RaceMode(hud::HudRaceState());
  // Mode 4 gives look 1, mode 3 gives look 2, and all other modes, including 0 for no race state,
  // give look 0.
  const int32_t look = mode == kOnlineRaceMode ? 1 : mode == kSplitRaceMode ? 2 : 0;
  const uint32_t item = NewClassed(kMapMarkerItemASize, kMapMarkerItemAClassTable);
  Hud(hud)->mapMarkerA = item;
  if (item != 0) AttachCountPanelWidget(item, element, look);
}

void CreateCourseMapB(uint32_t hud) {
  const uint32_t element = hud + HUD_WORD(mapElement);
  const HudElementData data = GuestRef<HudDataTable>(kHudLayoutSource)->courseMapB;
  hud::BuildElementFromData(hud, element, kCourseMapBTextureKind, data, HUD_WORD(mapTextures), HUD_WORD(mapSprites));
  const uint32_t item = NewClassed(kMapMarkerItemBSize, kMapMarkerItemBClassTable);
  Hud(hud)->mapMarkerB = item;
  if (item == 0) return;
  // Item B is attached through its class table, unlike item A, whose attach call is made directly
  // because it needs the extra look argument.
  CallGuest(VirtualRoutine(item, kWidgetAttachSlot), item, element);
  SetTwoEntriesHidden(item, Load<int32_t>(kMapBMenuWord) == kMapBMenuHides ? 1 : 0);
}

void BindMapMarkerItemA(uint32_t item) {
  // Seven consecutive words from item + 8 take the entry indexes 0 to 6, so word k sits at item +
  // 8 + 4k; k = 6 lands at item + 32.
  for (int32_t k = 0; k < 7; ++k) Store<int32_t>(item + 8 + 4 * uint32_t(k), k);
}

void BindMapMarkerItemB(uint32_t item) {
  // The order is not sequential: entry 1 goes into the last word and entries 2 to 5 move up one
  // place, so the word at item + 12 holds 2 and the one at item + 28 holds 1.
  const int32_t entries[6] = {0, 2, 3, 4, 5, 1};
  for (int32_t k = 0; k < 6; ++k) Store<int32_t>(item + 8 + 4 * uint32_t(k), entries[k]);
}

void UpdateMapMarkerItemA(uint32_t hud) {
  const uint32_t item = Hud(hud)->mapMarkerA;
  const uint32_t car = Hud(hud)->viewedCar;
  const uint32_t state = hud::HudRaceState();
  if (item == 0 || car == 0 || state == 0) return;
  // The car's counter starts from zero and the display from one, so a counter of 0 shows lap 1.
  // The sum is done unsigned so that it wraps instead of being a signed overflow.
  const int32_t lap = int32_t(uint32_t(Load<int32_t>(car + kCarLapWord)) + 1);
  SetEntryRectClamped(item, lap, RaceStateAt(state).laps);
}

void ReleaseCourseMapA(uint32_t hud) { ReleaseCourseMap(hud, HUD_WORD(mapMarkerA)); }
void ReleaseCourseMapB(uint32_t hud) { ReleaseCourseMap(hud, HUD_WORD(mapMarkerB)); }

namespace {

// The view flag bits that pick the number map A shows first (1, 2, 3).
constexpr uint32_t kMapNumberBits[3] = {0x100000, 0x200000, 0x400000};
constexpr uint32_t kMapTextBufferBytes = 16;
constexpr std::size_t kMapFormatLimit = 8;
// The race mode of the split-view race, which also shows the viewed player.
constexpr int32_t kMapPlayerRaceMode = 3;

// x, y and the text position constants are addresses of floats, not coordinates; DrawMapText loads
// the values when it draws.
struct MapText {
  int32_t id;
  uint32_t x, y;
  uint32_t flags;
};
constexpr MapText kMapNumberText = {11001003, kMapTextX[6], kMapTextRowA, 34};
constexpr MapText kMapPlayerText = {11001009, kMapTextX[5], kMapTextRowA, 34};
constexpr MapText kMapLabels[2] = {{3002009, kMapTextX[4], kMapTextRowB, 32}, {11003003, kMapTextX[3], kMapTextRowA, 32}};
constexpr MapText kMapRaceTexts[3] = {
    {3002001, kMapTextX[2], kMapTextRowB, 32}, {3002003, kMapTextX[1], kMapTextRowB, 32},
    {11001011, kMapTextX[0], kMapTextRowA, 32}};

void DrawMapText(uint32_t font, const MapText& t) {
  // One scale serves both directions and one value fills all four colour arguments.
  const float scale = Load<float>(kMapTextScale), colour = Load<float>(kImageOne);
  CallGuest(kDrawTextByIdScaledAddress, font, Load<float>(t.x), Load<float>(t.y), scale, scale, colour, colour, colour,
            colour, int32_t(0), t.flags, t.id);
}

// Text slot 0 from the number through the image's format, then the text.
void DrawMapNumberText(uint32_t font, uint32_t buffer, int32_t number, const MapText& t) {
  const std::array<console::PrintfArg, 1> args{number};
  std::string text = console::FormatPrintf(rex::ReadGuestString(kMapNumberFormat, kMapFormatLimit), args);
  // At most 15 characters are kept, which leaves one of the buffer's 16 bytes for the terminator.
  text.resize(std::min<std::size_t>(text.size(), kMapTextBufferBytes - 1));
  rex::WriteGuestString(buffer, text);
  // The slot has to be filled before the draw, because the draw call passes only a text id and no
  // number.
  SetTextSlotFromString(font, font + uint32_t(offsetof(FontSystem, slots)), buffer, 0);
  DrawMapText(font, t);
}

}  // namespace

void DrawCourseMapA(uint32_t hud) {
  SpriteGroupDrawStub(hud + HUD_WORD(mapElement));
  const uint32_t flags = Load<uint32_t>(kViewSetupFlags);
  // The lowest bit that is set wins, and 1 is used when none is. With flags 0x600000 the test
  // fails for 0x100000 and succeeds for 0x200000, so n becomes 2.
  int32_t n = 1;
  for (int32_t k = 0; k < 3; ++k) {
    if ((flags & kMapNumberBits[k]) != 0) {
      n = k + 1;
      break;
    }
  }
  const uint32_t font = GetFontSystem();
  GuestStackFrame frame;
  // One stack buffer serves both numbers: the first text is already drawn when the second
  // overwrites it. It lives as long as the frame object.
  const uint32_t buffer = frame.Allocate(kMapTextBufferBytes);
  DrawMapNumberText(font, buffer, n, kMapNumberText);
  const uint32_t state = hud::HudRaceState();
  if (RaceMode(state) == kMapPlayerRaceMode) {
    // The viewed car index counts from zero, so index 0 is shown as 1.
    DrawMapNumberText(font, buffer, int32_t(Load<uint32_t>(kViewedCarIndex) + 1), kMapPlayerText);
  }
  for (const MapText& t : kMapLabels) DrawMapText(font, t);
  // The three race texts wait until the race clock has reached the countdown start; the sprites,
  // number and labels above do not depend on it.
  if (state != 0 && RaceStateAt(state).raceClock >= RaceStateAt(state).countdownStart) {
    for (const MapText& t : kMapRaceTexts) DrawMapText(font, t);
  }
}

void DrawCourseMapB(uint32_t hud) {
  const uint32_t menu = Hud(hud)->raceMenu;
  // With no menu, or a hidden one, neither the map sprites nor the menu text is drawn.
  if (menu == 0 || GuestRef<RaceMenu>(menu)->visible == 0) return;
  SpriteGroupDrawStub(hud + HUD_WORD(mapElement));
  DrawRaceMenuText(menu);
}

// Positions inside 1280 x 720: the map's texts in two rows along its foot.
void WriteCourseMapTextImageData() {
  // The values run from right to left, so index 6 is the leftmost text at x = 80 and index 0 the
  // rightmost at x = 1000.
  const float xs[7] = {1000.0f, 860.0f, 720.0f, 560.0f, 400.0f, 240.0f, 80.0f};
  for (uint32_t k = 0; k < 7; ++k) Store<float>(kMapTextX[k], xs[k]);
  Store<float>(kMapTextRowA, 620.0f);
  rex::WriteGuestString(kMapNumberFormat, "%d");
}
void WriteCourseMapTextRowB() { Store<float>(kMapTextRowB, 660.0f); }

int32_t StepRaceHudLayer(uint32_t hud) {
  StepFadeOverlay(hud + HUD_WORD(fade));
  return 0;
}

void DrawRaceHudLayer(uint32_t hud) {
  // The fade record is drawn last so that it covers the race info.
  DrawRaceInfo(hud);
  DrawElementIfVisible(hud + HUD_WORD(fade));
}

}  // namespace game
