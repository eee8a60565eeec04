// The front end's screen text set-up: the font's face textures are acquired
// from the font texture list and the font data is loaded into the
// FontSystem with the front end's wrap, size and scroller settings.
// Game thread only.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// The texture group and first texture id of the font's face textures.
inline constexpr uint32_t kScreenTextTextureGroup = 12;
inline constexpr uint32_t kScreenTextTextureId = 0x0A000600;
// The front end's line width of texts, and the face sizes it sets.
inline constexpr int32_t kScreenTextWrapWidth = 967;
inline constexpr int32_t kScreenTextFaceSizes[2] = {32, 24};

// A texture list: the entry count at +4, 12-byte entries from +8 whose first
// word is the offset of the entry's texture from the list's start.
inline constexpr uint32_t kTextureListCountOffset = 4;
inline constexpr uint32_t kTextureListEntries = 8;
inline constexpr uint32_t kTextureListEntryBytes = 12;

// The most face textures a page table takes (words 1 to 32); a list's
// further entries are skipped (logged).
inline constexpr int32_t kScreenTextFaceLimit = 32;

// The fontOptionSelector word of the system services: their language word.
// Its value 2 (a language written without spaces between words) turns the
// font's word wrap (its font-load option) off.
uint32_t FontOptionSelector();
inline constexpr uint32_t kNoWordWrapSelector = 2;

// Acquires the list's face textures into words 1 to n of the page table
// (word 0 is not written), loads the font data and sets the font's sizes,
// word wrap, line width and reveal window.
void InitScreenText(uint32_t page_table, uint32_t font_resource, uint32_t texture_list);

// The screens' text hooks (the listener's text slot): the default drawer's
// arguments of a text field (renderer, display object, text record, size
// code, box width, text number, position, colour); non-zero when the hook
// took care of the field (drawn or left empty), 0 when the drawer draws it.
// Text numbers the hooks replace:
inline constexpr int32_t kScreenMessageText = 3001001;
inline constexpr int32_t kSuppressedText = 3007012;
inline constexpr int32_t kEntryTextA = 3007018;
inline constexpr int32_t kEntryTextB = 3008003;
inline constexpr int32_t kButtonPictureA = 12001007;
inline constexpr int32_t kButtonPictureB = 12003003;
inline constexpr int32_t kItemFieldsText = 5060001;
// The race type whose selection shows the button pictures.
inline constexpr int32_t kButtonPictureRaceType = 2;
// Every hook is a DrawTextHook.
using DrawTextHook = uint32_t (*)(uint32_t listener, uint32_t renderer, uint32_t object, uint32_t record,
                                  uint32_t code, uint32_t width, int32_t number, float x, float y, float r, float g,
                                  float b, float a);
// MessageScreenDrawText and StatusScreenDrawText: 3001001 shows the
// screen's messageText or statusText (-1: nothing).
uint32_t MessageScreenDrawText(uint32_t listener, uint32_t renderer, uint32_t object, uint32_t record, uint32_t code,
                               uint32_t width, int32_t number, float x, float y, float r, float g, float b, float a);
uint32_t StatusScreenDrawText(uint32_t listener, uint32_t renderer, uint32_t object, uint32_t record, uint32_t code,
                              uint32_t width, int32_t number, float x, float y, float r, float g, float b, float a);
// SelectionDrawText: 3007012 suppressed; 3007018 and 3008003 the picked
// entry's texts; 12001007 and 12003003 button pictures (race type 2 only).
uint32_t SelectionDrawText(uint32_t listener, uint32_t renderer, uint32_t object, uint32_t record, uint32_t code,
                           uint32_t width, int32_t number, float x, float y, float r, float g, float b, float a);
// ItemInfoPrepareText: for 5060001 the text slots 0 to 4 from the item's
// record; the drawer then draws the field (0). Without a record nothing is
// prepared.
uint32_t ItemInfoPrepareText(uint32_t listener, uint32_t renderer, uint32_t object, uint32_t record, uint32_t code,
                             uint32_t width, int32_t number, float x, float y, float r, float g, float b, float a);
// The item's second number: the first times the unit factor, saturated to
// 32 bits (NaN the lowest value).
int32_t ItemUnitValue(int32_t number, float factor);

void RegisterScreenTextRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
