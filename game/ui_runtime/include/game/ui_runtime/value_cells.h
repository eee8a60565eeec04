// The script runtime's primitive values: small pool objects placed 4 bytes
// into a block whose first word holds the block size. Word 0 is the class
// table, word +4 is 0, the payload follows. Their operators and conversions
// are methods reached through the class tables; the member-pointer thunks
// name "slot k of whatever value is passed".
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

// The member-pointer thunks of the conversions and operators: with the
// value in r3 (r4 for the by-value text, whose r3 is the result record)
// they continue in that slot of the value's class table, every argument
// register unchanged.
template <uint32_t Slot, int ValueRegister = 3> void ValueSlotThunk(rex::PPCContext& ctx, uint8_t* base) {
  const uint32_t value = ValueRegister == 3 ? ctx.r3.u32 : ctx.r4.u32;
  rex::CallIndirect(ctx, base, VirtualRoutine(value, Slot));
}

inline constexpr uint32_t kVirtualThunk31Address = 0x82162430;
inline constexpr uint32_t kVirtualThunk27Address = 0x821624C0;
inline constexpr uint32_t kVirtualThunk35Address = 0x821624D0;
inline constexpr uint32_t kVirtualThunk36Address = 0x821624F0;
inline constexpr uint32_t kVirtualThunkText21Address = 0x82162500;
inline constexpr uint32_t kVirtualThunk37Address = 0x82162520;
inline constexpr uint32_t kVirtualThunk22Address = 0x82162530;
inline constexpr uint32_t kVirtualThunk38Address = 0x82162550;
inline constexpr auto& VirtualThunk31 = ValueSlotThunk<31>;
inline constexpr auto& VirtualThunk27 = ValueSlotThunk<27>;
inline constexpr auto& VirtualThunk35 = ValueSlotThunk<35>;
inline constexpr auto& VirtualThunk36 = ValueSlotThunk<36>;
inline constexpr auto& VirtualThunkText21 = ValueSlotThunk<21, 4>;
inline constexpr auto& VirtualThunk37 = ValueSlotThunk<37>;
inline constexpr auto& VirtualThunk22 = ValueSlotThunk<22>;
inline constexpr auto& VirtualThunk38 = ValueSlotThunk<38>;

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

// The saturating float-to-integer conversion of the script runtime.
int32_t SaturateToInt32(double value);

void RegisterValueMethodRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
