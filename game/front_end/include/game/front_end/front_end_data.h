// The front-end services' image data: the reveal start, the format that turns a gamer name
// into the stored player name (the default player name is the online
// layer's, kDefaultPlayerName) and the constants of the record tables and their evaluations. They lie in
// the last quarter of the system services' image data block; a loaded image
// carries them there, else game/image_data writes the stand-ins.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kFrontEndServicesImageData = kSystemServicesImageData + 0xC00;
inline constexpr uint32_t kPlayerNameFormat = kFrontEndServicesImageData + 0x000;  // 32 bytes, one %s
inline constexpr uint32_t kSettingsTextSize = 32;
// FrontEndFloatA to FrontEndFloatJ, one float each.
inline constexpr uint32_t kFrontEndFloats = kFrontEndServicesImageData + 0x040;
inline constexpr int kFrontEndFloatCount = 10;
inline constexpr uint32_t FrontEndFloatAddress(char letter) { return kFrontEndFloats + 4 * uint32_t(letter - 'A'); }
inline constexpr uint32_t FrontEndFloatA = FrontEndFloatAddress('A');  // the lowest motor level, sums' start
inline constexpr uint32_t FrontEndFloatB = FrontEndFloatAddress('B');
inline constexpr uint32_t FrontEndFloatC = FrontEndFloatAddress('C');
inline constexpr uint32_t FrontEndFloatD = FrontEndFloatAddress('D');
inline constexpr uint32_t FrontEndFloatE = FrontEndFloatAddress('E');
inline constexpr uint32_t FrontEndFloatF = FrontEndFloatAddress('F');
inline constexpr uint32_t FrontEndFloatG = FrontEndFloatAddress('G');
inline constexpr uint32_t FrontEndFloatH = FrontEndFloatAddress('H');
inline constexpr uint32_t FrontEndFloatI = FrontEndFloatAddress('I');
inline constexpr uint32_t FrontEndFloatJ = FrontEndFloatAddress('J');
// The race set-up's paint offset scale (float).
inline constexpr uint32_t PaintScale = kFrontEndServicesImageData + 0x068;
// The item name the item filter falls back to (32 bytes).
inline constexpr uint32_t DefaultItemName = kFrontEndServicesImageData + 0x070;
// The reward counters' item-name lists: five {count, address of the list's
// name addresses} pairs of words, then the name addresses and the names.
inline constexpr uint32_t kCounterNameLists = kFrontEndServicesImageData + 0x090;
inline constexpr int kCounterNameListCount = 5;
inline constexpr uint32_t kCounterNameTexts = kCounterNameLists + 8 * kCounterNameListCount;
inline constexpr uint32_t kCounterNameRoom = 24;
// The reveal timer's start value (float): the screen update restores it when
// a revealing text was not drawn.
inline constexpr uint32_t kRevealStartValue = kFrontEndServicesImageData + 0x06C;
// The item-info text hook's number format (16 bytes, one %d), the unit
// factor of its second number (float) and the name of the item table's key
// column (32 bytes), after the counters' names.
inline constexpr uint32_t kItemNumberFormat = kFrontEndServicesImageData + 0x300;
inline constexpr uint32_t kItemNumberFormatSize = 16;
inline constexpr uint32_t kItemUnitFactor = kFrontEndServicesImageData + 0x310;
inline constexpr uint32_t kItemKeyColumnName = kFrontEndServicesImageData + 0x320;
inline constexpr uint32_t kFrontEndServicesImageDataEnd = kSystemServicesImageData + kImageDataBlockSize;

inline float FrontEndFloat(uint32_t address) { return Load<float>(address); }

// Writes the stand-ins (where no image provides them).
void WriteFrontEndServicesImageData();

}  // namespace game
