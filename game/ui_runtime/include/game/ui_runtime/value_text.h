// The values' text conversions and the runtime's text helpers: the cells'
// slot ToScriptString (the integer and the number formatted with the
// image's format texts into at most 31 characters, the boolean as one of
// two image texts), the text of the top operand (kept in a buffer of the
// context's until its next call) and the index argument of a value.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kIntegerToTextAddress = 0x82164BB0;
inline constexpr uint32_t kBooleanToTextAddress = 0x82164CC0;
inline constexpr uint32_t kNumberToTextAddress = 0x82164D18;
inline constexpr uint32_t kTopOperandTextAddress = 0x82164178;
inline constexpr uint32_t kResolveIndexArgumentAddress = 0x82164220;

// Image texts the conversions read.
inline constexpr uint32_t kIntegerFormatText = 0x820034F0;
inline constexpr uint32_t kFalseText = 0x82011084;
inline constexpr uint32_t kTrueText = 0x8201108C;
inline constexpr uint32_t kNumberFormatText = 0x82011094;
inline constexpr uint32_t kValueTextsEnd = 0x8201109C;
// The longest formatted number.
inline constexpr uint32_t kNumberTextLimit = 31;
// The longest top-operand text a context's buffer keeps.
inline constexpr uint32_t kOperandTextLimit = 511;

// IntegerToScriptString, BooleanToText, NumberToScriptString.
uint32_t IntegerToText(uint32_t result, uint32_t self);
uint32_t BooleanToText(uint32_t result, uint32_t self);
uint32_t NumberToText(uint32_t result, uint32_t self);
// The context's text buffer (kOperandTextLimit bytes and a zero), valid
// until the context's next text request.
uint32_t ContextTextBuffer(uint32_t context);
// The address of the top operand's text, or the image's empty text.
uint32_t TopOperandText(uint32_t context);
// ScriptObjectOp4220: a string's frame through the display object's path
// (-1 without a display object), any other value's integer minus 1.
int32_t ResolveIndexArgument(uint32_t context, uint32_t display_object, uint32_t value);

void WriteValueTexts();
void RegisterValueTextRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
