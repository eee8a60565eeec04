// The value classes' text conversions and name keys that the value class
// tables name by address. This build answers with the least they need:
// IntegerToText, BooleanToText and NumberToText (slot ToScriptString of the
// cells) give the empty text, and GetValueNameKey (slot GetNameKey) the key
// of a missing name {context, -1, 0, 0}; each says so once ("[stand-in]").
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kIntegerToTextAddress = 0x82164BB0;
inline constexpr uint32_t kBooleanToTextAddress = 0x82164CC0;
inline constexpr uint32_t kNumberToTextAddress = 0x82164D18;
inline constexpr uint32_t kGetValueNameKeyAddress = 0x82161F10;

uint32_t IntegerToText(uint32_t result, uint32_t self);
uint32_t BooleanToText(uint32_t result, uint32_t self);
uint32_t NumberToText(uint32_t result, uint32_t self);
uint32_t GetValueNameKey(uint32_t result, uint32_t value, uint32_t context);

void RegisterValueTextRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
