// The script context's operand stack and the operations that work on it:
// pushes of constants, duplicate, swap, registers, the operators, the
// conversions and the text operations. The top of the stack is the last
// node of the list at context +332; an operation takes its right operand
// first and pushes a new value (its operands are never changed).
//
// Scripts are outside input: a take from an empty stack gives a fresh
// undefined value and a push onto a full stack (kScriptStackLimit values)
// is refused, each setting the context's fault; registers 4 and up read
// undefined and drop writes while no register array is installed.
#pragma once

#include <cstdint>

#include "game/support/guest.h"
#include "game/support/stack_frame.h"
#include "game/ui_runtime/shared_ref.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// Local references in guest memory, empty at first, released when they go
// (also when an error unwinds the operation).
class ScriptLocals {
 public:
  explicit ScriptLocals(uint32_t count);
  ~ScriptLocals();
  ScriptLocals(const ScriptLocals&) = delete;
  ScriptLocals& operator=(const ScriptLocals&) = delete;
  uint32_t operator[](uint32_t i) const { return base_ + 8 * i; }
  uint32_t Object(uint32_t i) const { return SharedRefAt((*this)[i])->object; }

 private:
  GuestStackFrame frame_;
  uint32_t base_;
  uint32_t count_;
};

// Stack protocol.
uint32_t OperandStack(uint32_t context);
uint32_t StackCount(uint32_t context);
// Copies the top reference into `local` (an empty record) and pops it.
void TakeTop(uint32_t context, uint32_t local);
// Links a copy of the reference as the last node of a list of references
// (which has its head).
void LinkRefAtBack(uint32_t list, uint32_t ref);
// Pushes a copy of the reference (an empty one as a fresh undefined value);
// false when the stack is full.
bool PushRef(uint32_t context, uint32_t ref);
// Wraps a fresh value (held by no reference yet) and pushes it.
void PushNewValue(uint32_t context, uint32_t object);
// Pops and releases the top entry (a fault when there is none).
void DropTop(uint32_t context);

// Fresh values held by no reference yet.
uint32_t NewUndefinedValue();
uint32_t NewNullValue();
// A string value owning a copy of the pool string.
uint32_t NewStringValue(uint32_t text);
// ... of a zero-terminated text.
uint32_t NewStringValueFromText(uint32_t text);
// Calls of the value slots used everywhere.
int32_t KindOf(uint32_t value);
int32_t IntegerOf(uint32_t value);
uint8_t BooleanOf(uint32_t value);
double NumberOf(uint32_t value);
// Constructs `result` (a pool string) holding the value's text.
void TextOf(uint32_t result, uint32_t value);

// Pushes (27.106).
inline constexpr uint32_t kPushStringConstantAddress = 0x82169228;
inline constexpr uint32_t kPushNullAddress = 0x821692D0;
inline constexpr uint32_t kPushUndefinedAddress = 0x82169368;
inline constexpr uint32_t kPushRegisterAddress = 0x82169400;
inline constexpr uint32_t kPushBooleanAddress = 0x821694D8;
inline constexpr uint32_t kPushNumberAddress = 0x82169578;
inline constexpr uint32_t kPushIntegerAddress = 0x82169620;
inline constexpr uint32_t kDuplicateTopAddress = 0x821696C0;
inline constexpr uint32_t kSwapTopAddress = 0x82169728;
inline constexpr uint32_t kStoreRegisterAddress = 0x8216BD18;
inline constexpr uint32_t kSetRegisterValueAddress = 0x8216B620;

void PushStringConstant(uint32_t context, int32_t index);
void PushNull(uint32_t context);
void PushUndefined(uint32_t context);
void PushRegister(uint32_t context, uint32_t n);
void PushBoolean(uint32_t context, uint32_t flag);
void PushNumber(uint32_t context, double x);
void PushInteger(uint32_t context, int32_t i);
void DuplicateTop(uint32_t context);
void SwapTop(uint32_t context);
void StoreRegister(uint32_t context, uint32_t n);
// Element n of the register array = the by-value reference (released);
// the array grows to n + 1 elements with one shared undefined value.
void SetRegisterValue(uint32_t array, uint32_t n, uint32_t value);

// Operators (27.107).
inline constexpr uint32_t kApplyBinaryOperatorAddress = 0x8216AF70;
inline constexpr uint32_t kApplyBinaryOperatorBAddress = 0x8216B360;
inline constexpr uint32_t kApplyUnaryOperatorAddress = 0x8216B4B0;
inline constexpr uint32_t kBinaryOperatorHandlersAddress = 0x8216BE00;  // 16 entries, 16 bytes apart
inline constexpr uint32_t kBinaryOperatorHandlerCount = 16;
inline constexpr uint32_t kStrictEqualsAddress = 0x82169848;
inline constexpr uint32_t kLogicalAndAddress = 0x821699F0;
inline constexpr uint32_t kLogicalOrAddress = 0x82169B68;
inline constexpr uint32_t kLogicalNotAddress = 0x82169CE0;
// The comparable-kind table: 14 x 14 bytes, rows by the left kind.
inline constexpr uint32_t kStrictEqualityTable = 0x8236C990;
inline constexpr uint32_t kStrictEqualityTableEnd = kStrictEqualityTable + 14 * 14;

void ApplyBinaryOperator(uint32_t context, uint32_t method);
void ApplyBinaryOperatorB(uint32_t context, uint32_t method);
void ApplyUnaryOperator(uint32_t context, uint32_t method);
// The value-method pointer of operator entry k (0..15) and the entry's address.
uint32_t BinaryOperatorMethod(uint32_t k);
inline constexpr uint32_t BinaryOperatorHandlerAddress(uint32_t k) { return kBinaryOperatorHandlersAddress + 16 * k; }
void StrictEquals(uint32_t context);
void LogicalAnd(uint32_t context);
void LogicalOr(uint32_t context);
void LogicalNot(uint32_t context);
// Non-zero for equal kinds 2 to 13, and for an integer against a number
// both ways.
void WriteStrictEqualityTable();

// Conversions and text operations (27.108).
inline constexpr uint32_t kConvertToIntegerAddress = 0x82169DE8;
inline constexpr uint32_t kConvertToStringAddress = 0x82169EE8;
inline constexpr uint32_t kTypeOfValueAddress = 0x8216A000;
inline constexpr uint32_t kTextLengthAddress = 0x8216A860;
inline constexpr uint32_t kSubstringAddress = 0x8216A988;
inline constexpr uint32_t kCharacterCodeAddress = 0x8216ABC0;
inline constexpr uint32_t kCharacterFromCodeAddress = 0x8216AD08;
inline constexpr uint32_t kRandomBelowAddress = 0x8216AE38;
inline constexpr uint32_t kConstructBooleanValueAddress = 0x82168CB8;
inline constexpr uint32_t kConstructNumberValueAddress = 0x82168E18;
inline constexpr uint32_t kConstructStringValueAddress = 0x82168F78;

void ConvertToInteger(uint32_t context);
void ConvertToString(uint32_t context);
void TypeOfValue(uint32_t context);
void TextLength(uint32_t context);
// A start past the end of the text gives the empty text.
void Substring(uint32_t context);
void CharacterCode(uint32_t context);
void CharacterFromCode(uint32_t context);
void RandomBelow(uint32_t context);
void ConstructBooleanValue(uint32_t context, uint32_t method);
void ConstructNumberValue(uint32_t context, uint32_t method);
void ConstructStringValue(uint32_t context, uint32_t method);

void RegisterOperandStackRoutines(rex::FunctionTableBuilder& builder);
void RegisterScriptOperatorRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
