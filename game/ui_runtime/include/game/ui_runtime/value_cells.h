// The script runtime's primitive values: small pool objects placed 4 bytes
// into a block whose first word holds the block size. Word 0 is the class
// table, word +4 is 0, the payload follows. Their operators and conversions
// are methods reached through the class tables (game/ui_script lays the
// tables out).
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

struct IntegerCell {
  be<uint32_t> classTable;
  be<uint32_t> baseWord;
  be<int32_t> value;
};
struct BooleanCell {
  be<uint32_t> classTable;
  be<uint32_t> baseWord;
  uint8_t value;  // 0 false, any other value true
  uint8_t pad9[3];
};
struct NumberCell {
  be<uint32_t> classTable;
  be<uint32_t> baseWord;
  be<float> value;
};
// A 16-byte value with 8 payload bytes (the script context's frame marker).
struct FrameMarkerCell {
  be<uint32_t> classTable;
  be<uint32_t> baseWord;
  uint8_t payload[8];
};
static_assert(sizeof(IntegerCell) == 12 && offsetof(IntegerCell, value) == 8);
static_assert(sizeof(BooleanCell) == 12 && offsetof(BooleanCell, value) == 8);
static_assert(sizeof(NumberCell) == 12 && offsetof(NumberCell, value) == 8);
static_assert(sizeof(FrameMarkerCell) == 16 && offsetof(FrameMarkerCell, payload) == 8);

// Value slots the methods call on the other operand.
inline constexpr uint32_t kValueToTextSlot = 21;
inline constexpr uint32_t kValueToBooleanSlot = 22;
inline constexpr uint32_t kValueToNumberSlot = 24;

// Integer methods (this = the cell, other = any value, n = other's slot 23).
uint32_t IntegerToBoolean(uint32_t self);
void IntegerDecrement(uint32_t self);
void IntegerAddAssign(uint32_t self, uint32_t other);
void IntegerSubAssign(uint32_t self, uint32_t other);
// IntegerDivide: n = 0 stores 0x7FFFFFFF; -2^31 / -1 traps and stores 0.
void IntegerDivAssign(uint32_t self, uint32_t other);
void IntegerAndAssign(uint32_t self, uint32_t other);
void IntegerOrAssign(uint32_t self, uint32_t other);
void IntegerXorAssign(uint32_t self, uint32_t other);
// The low six bits of n; 32 to 63 give 0.
void IntegerShiftLeftAssign(uint32_t self, uint32_t other);
// value / 2^n rounded toward zero; n <= 0 changes nothing.
void IntegerShiftRightAssign(uint32_t self, uint32_t other);
uint32_t IntegerLess(uint32_t self, uint32_t other);
uint32_t IntegerGreater(uint32_t self, uint32_t other);

// Boolean methods (b = the low byte of other's slot 22).
uint32_t BooleanToBoolean(uint32_t self);
uint32_t BooleanEquals(uint32_t self, uint32_t other);
uint32_t BooleanLess(uint32_t self, uint32_t other);
uint32_t BooleanGreater(uint32_t self, uint32_t other);
uint32_t BooleanClone(uint32_t self);

// Number methods (x = other's slot 24; double arithmetic, stored as float).
uint32_t NumberToBoolean(uint32_t self);
int32_t NumberToInteger(uint32_t self);
double NumberToNumber(uint32_t self);
void NumberIncrement(uint32_t self);
void NumberDecrement(uint32_t self);
void NumberSubAssign(uint32_t self, uint32_t other);
void NumberMulAssign(uint32_t self, uint32_t other);
uint32_t NumberEquals(uint32_t self, uint32_t other);
uint32_t NumberLess(uint32_t self, uint32_t other);
uint32_t NumberGreater(uint32_t self, uint32_t other);

// Kind and type-name methods.
uint32_t ValueTypeNameA(uint32_t self);
int32_t ValueKind4(uint32_t self);
uint32_t ValueTypeNameB(uint32_t self);
int32_t ValueKind6(uint32_t self);
// A new 16-byte value with this one's 8 payload bytes.
uint32_t ValueClone16(uint32_t self);

// Guest addresses of the methods.
inline constexpr uint32_t kIntegerToBooleanAddress = 0x82162578;
inline constexpr uint32_t kIntegerDecrementAddress = 0x821625A0;
inline constexpr uint32_t kIntegerAddAssignAddress = 0x821625B0;
inline constexpr uint32_t kIntegerSubAssignAddress = 0x821625F8;
inline constexpr uint32_t kIntegerDivAssignAddress = 0x82162688;
inline constexpr uint32_t kIntegerAndAssignAddress = 0x82162768;
inline constexpr uint32_t kIntegerOrAssignAddress = 0x821627B0;
inline constexpr uint32_t kIntegerXorAssignAddress = 0x821627F8;
inline constexpr uint32_t kIntegerShiftLeftAssignAddress = 0x82162840;
inline constexpr uint32_t kIntegerShiftRightAssignAddress = 0x821628D0;
inline constexpr uint32_t kIntegerLessAddress = 0x821629A0;
inline constexpr uint32_t kIntegerGreaterAddress = 0x821629F8;
inline constexpr uint32_t kBooleanToBooleanAddress = 0x82162AD0;
inline constexpr uint32_t kBooleanEqualsAddress = 0x82162BC8;
inline constexpr uint32_t kBooleanLessAddress = 0x82162C20;
inline constexpr uint32_t kBooleanGreaterAddress = 0x82162C70;
inline constexpr uint32_t kBooleanCloneAddress = 0x82162CC0;
inline constexpr uint32_t kNumberToBooleanAddress = 0x82162D30;
inline constexpr uint32_t kNumberToIntegerAddress = 0x82162D50;
inline constexpr uint32_t kNumberToNumberAddress = 0x82162D68;
inline constexpr uint32_t kNumberIncrementAddress = 0x82162D70;
inline constexpr uint32_t kNumberDecrementAddress = 0x82162D88;
inline constexpr uint32_t kNumberSubAssignAddress = 0x82162DE8;
inline constexpr uint32_t kNumberMulAssignAddress = 0x82162E30;
inline constexpr uint32_t kNumberEqualsAddress = 0x82162F30;
inline constexpr uint32_t kNumberLessAddress = 0x82162F88;
inline constexpr uint32_t kNumberGreaterAddress = 0x82162FE0;
inline constexpr uint32_t kValueTypeNameAAddress = 0x82162070;
inline constexpr uint32_t kValueKind4Address = 0x82162AB8;
inline constexpr uint32_t kValueTypeNameBAddress = 0x82162AC0;
inline constexpr uint32_t kValueKind6Address = 0x82162D28;
inline constexpr uint32_t kValueClone16Address = 0x821630A0;

// Methods of the cells and of the undefined and null values (arguments as
// above; the clones return a new object held by no reference yet).
int32_t IntegerGetKind(uint32_t self);
uint32_t IntegerGetTypeName(uint32_t self);
void IntegerIncrement(uint32_t self);
// value = the low 32 bits of value x n.
void IntegerMultiply(uint32_t self, uint32_t other);
// The remainder with the dividend's sign; a divisor of 0 and -2^31 % -1
// trap and keep the dividend.
void IntegerModulo(uint32_t self, uint32_t other);
// Arithmetic shift by the low six bits of n; 32 to 63 fill with the sign.
void IntegerShiftRight(uint32_t self, uint32_t other);
uint32_t IntegerEquals(uint32_t self, uint32_t other);
uint32_t IntegerClone(uint32_t self);
void BooleanBitOr(uint32_t self, uint32_t other);
void BooleanBitAnd(uint32_t self, uint32_t other);
void BooleanBitXor(uint32_t self, uint32_t other);
void NumberAdd(uint32_t self, uint32_t other);
// A divisor equal to the image zero stores the image's quotient constant.
void NumberDivide(uint32_t self, uint32_t other);
void NumberModulo(uint32_t self, uint32_t other);
uint32_t NumberClone(uint32_t self);
// The deleting destructor of values with nothing to release: the base class
// table back in word 0, the block freed when flag bit 0 is set.
uint32_t DeletePlainValue(uint32_t self, uint32_t flags);
uint32_t NullGetTypeName(uint32_t self);
uint32_t UndefinedGetTypeName(uint32_t self);
// A new undefined value (they are all alike).
uint32_t UndefinedClone(uint32_t self);

inline constexpr uint32_t kIntegerGetKindAddress = 0x82162560;
inline constexpr uint32_t kIntegerGetTypeNameAddress = 0x82162568;
inline constexpr uint32_t kIntegerIncrementAddress = 0x82162590;
inline constexpr uint32_t kIntegerMultiplyAddress = 0x82162640;
inline constexpr uint32_t kIntegerModuloAddress = 0x82162700;
inline constexpr uint32_t kIntegerShiftRightAddress = 0x82162888;
inline constexpr uint32_t kIntegerEqualsAddress = 0x82162950;
inline constexpr uint32_t kIntegerCloneAddress = 0x82162A50;
inline constexpr uint32_t kBooleanBitOrAddress = 0x82162AD8;
inline constexpr uint32_t kBooleanBitAndAddress = 0x82162B28;
inline constexpr uint32_t kBooleanBitXorAddress = 0x82162B78;
inline constexpr uint32_t kNumberAddAddress = 0x82162DA0;
inline constexpr uint32_t kNumberDivideAddress = 0x82162E78;
inline constexpr uint32_t kNumberModuloAddress = 0x82162EE0;
inline constexpr uint32_t kNumberCloneAddress = 0x82163038;
inline constexpr uint32_t kDeletePlainValueAddress = 0x82163108;
inline constexpr uint32_t kNullGetTypeNameAddress = 0x8215BF20;
inline constexpr uint32_t kUndefinedGetTypeNameAddress = 0x8215BF88;
inline constexpr uint32_t kUndefinedCloneAddress = 0x8215C008;

// The saturating float-to-integer conversion of the script runtime.
int32_t SaturateToInt32(double value);

void RegisterValueMethodRoutines(rex::FunctionTableBuilder& builder);
void RegisterCellMethodRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
