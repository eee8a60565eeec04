// The console image's data that the UI runtime reads at run time, at its
// guest addresses: class tables of the value classes, type-name and error
// texts, and a few texts of our own that the image keeps without a given
// address.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace game {

// Class tables of the script value classes.
inline constexpr uint32_t kScriptValueClass = 0x820106C8;
inline constexpr uint32_t kNullValueClass = 0x820108D4;
inline constexpr uint32_t kUndefinedValueClass = 0x8201098C;
inline constexpr uint32_t kFrameMarkerCellClass = 0x82010CFC;
inline constexpr uint32_t kIntegerCellClass = 0x82010DB4;
inline constexpr uint32_t kBooleanCellClass = 0x82010E6C;
inline constexpr uint32_t kNumberCellClass = 0x82010F24;

// A value class's type name lies directly behind its 42-slot class table.
inline constexpr uint32_t kTypeNameOffset = 168;
inline constexpr uint32_t kNullTypeName = 0x8201097C;
inline constexpr uint32_t kUndefinedTypeName = 0x82010A34;
inline constexpr uint32_t kFrameMarkerTypeName = 0x82010DA4;
inline constexpr uint32_t kBooleanTypeName = 0x82010F14;
static_assert(kNullTypeName == kNullValueClass + kTypeNameOffset);
static_assert(kUndefinedTypeName == kUndefinedValueClass + kTypeNameOffset);
static_assert(kFrameMarkerTypeName == kFrameMarkerCellClass + kTypeNameOffset);
static_assert(kBooleanTypeName == kBooleanCellClass + kTypeNameOffset);

// Message texts of the runtime library's logic errors that the containers
// raise: erasing a value map's end, a vector, a list and an ordered set
// growing past their largest size.
inline constexpr uint32_t kMapEraseEndText = 0x82010A84;
inline constexpr uint32_t kVectorTooLongText = 0x82010AA0;
inline constexpr uint32_t kListTooLongText = 0x82010AB4;
inline constexpr uint32_t kSetTooLongText = 0x82010AC8;
inline constexpr uint32_t kLogicErrorTextsEnd = 0x82010AE0;

// The number methods' image floats: one and zero, and the quotient of a
// division by zero (+infinity).
inline constexpr uint32_t kValueOne = 0x82000B34;
inline constexpr uint32_t kValueZero = 0x82000B50;
inline constexpr uint32_t kDivideByZeroQuotient = 0x82005248;
inline constexpr uint32_t kIntegerTypeName = 0x82010E5C;
static_assert(kIntegerTypeName == kIntegerCellClass + kTypeNameOffset);

// Texts without a given address: the string errors and the pool's
// exhaustion, in our own part of the image's data (after the movie
// player's words, before the effect constants).
inline constexpr uint32_t kUiRuntimeImageData = ImageDataBlock(17) + 0x600;
inline constexpr uint32_t kStringTooLongText = kUiRuntimeImageData;
inline constexpr uint32_t kStringPositionText = kUiRuntimeImageData + 0x20;
inline constexpr uint32_t kPoolExhaustedText = kUiRuntimeImageData + 0x40;
inline constexpr uint32_t kUiRuntimeImageDataEnd = kUiRuntimeImageData + 0x60;
static_assert(kUiRuntimeImageDataEnd <= ImageDataBlock(17) + kImageDataBlockSize / 2);

// Writes the stand-ins of the error texts (the given ones and ours).
void WriteUiRuntimeErrorTexts();
void WriteUiRuntimeImageData();
void WriteDivideByZeroQuotient();

}  // namespace game
