/*
 * Implements operators and conversions for script values held in guest cells: integers, booleans
 * and 32-bit floats. A binary operator asks the other operand to convert itself through its class
 * table, so operands of different types can be mixed, then changes its own cell in place or
 * returns 0 or 1. Clones come from the UI pool through NewValue. The registration at the end binds
 * these functions to guest addresses.
 */
#include "game/ui_runtime/value_cells.h"

#include <cmath>
#include <limits>

#include "game/support/ppc_support.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

GuestRef<IntegerCell> Int(uint32_t cell) { return GuestRef<IntegerCell>(cell); }
GuestRef<BooleanCell> Bool(uint32_t cell) { return GuestRef<BooleanCell>(cell); }
GuestRef<NumberCell> Num(uint32_t cell) { return GuestRef<NumberCell>(cell); }

int32_t OtherInteger(uint32_t other) {
  return CallGuest<int32_t>(VirtualRoutine(other, kValueToIntegerSlot), other);
}
uint8_t OtherBoolean(uint32_t other) {
  // Only the low byte of the returned word counts as the boolean.
  return uint8_t(CallGuest<uint32_t>(VirtualRoutine(other, kValueToBooleanSlot), other));
}
double OtherNumber(uint32_t other) { return CallGuest<double>(VirtualRoutine(other, kValueToNumberSlot), other); }

// Raises the guest's trap; the callers still store a result afterwards, for the case where it
// returns.
void DivisionTrap() { ppc_trap(rex::CurrentContext(), rex::GuestBase(), 0); }

// Integer arithmetic wraps at 32 bits.
template <typename Op> void IntegerAssign(uint32_t self, uint32_t other, Op op) {
  const uint32_t n = uint32_t(OtherInteger(other));
  Int(self)->value = int32_t(op(uint32_t(int32_t(Int(self)->value)), n));
}

// Computes in double and rounds once when storing the float. Subtracting -1 from 16777216 gives
// 16777217 in double, which a float can't hold, so 16777216 is stored again.
template <typename Op> void NumberAssign(uint32_t self, uint32_t other, Op op) {
  const double x = OtherNumber(other);
  Num(self)->value = float(op(double(float(Num(self)->value)), x));
}

// A new value of `block_size` bytes (the object 4 bytes in), class table
// and base word written.
uint32_t NewValue(uint32_t block_size, uint32_t class_table) {
  const uint32_t block = PoolAllocOrThrow(block_size);
  Store<uint32_t>(block, block_size);
  const uint32_t object = block + 4;
  Store<uint32_t>(object, class_table);
  Store<uint32_t>(object + 4, 0);
  return object;
}

}  // namespace

// Converts towards zero, so -2.9 gives -2. NaN gives the smallest integer and values out of range
// give the nearest limit. The checks come before the cast because casting such values is undefined
// in C++.
int32_t SaturateToInt32(double value) {
  if (std::isnan(value)) return std::numeric_limits<int32_t>::min();
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value < -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

uint32_t IntegerToBoolean(uint32_t self) { return Int(self)->value != 0 ? 1 : 0; }
// Unsigned, so the smallest integer wraps to the largest.
void IntegerDecrement(uint32_t self) { Int(self)->value = int32_t(uint32_t(int32_t(Int(self)->value)) - 1u); }
void IntegerAddAssign(uint32_t self, uint32_t other) {
  IntegerAssign(self, other, [](uint32_t v, uint32_t n) { return v + n; });
}
void IntegerSubAssign(uint32_t self, uint32_t other) {
  IntegerAssign(self, other, [](uint32_t v, uint32_t n) { return v - n; });
}
void IntegerDivAssign(uint32_t self, uint32_t other) {
  const int32_t n = OtherInteger(other);
  const int32_t value = Int(self)->value;
  // Division by zero gives the largest integer whatever the sign of the dividend, 0 / 0 included.
  if (n == 0) {
    Int(self)->value = std::numeric_limits<int32_t>::max();
  } else if (value == std::numeric_limits<int32_t>::min() && n == -1) {
    DivisionTrap();
    Int(self)->value = 0;
  } else {
    Int(self)->value = value / n;
  }
}
void IntegerAndAssign(uint32_t self, uint32_t other) {
  IntegerAssign(self, other, [](uint32_t v, uint32_t n) { return v & n; });
}
void IntegerOrAssign(uint32_t self, uint32_t other) {
  IntegerAssign(self, other, [](uint32_t v, uint32_t n) { return v | n; });
}
void IntegerXorAssign(uint32_t self, uint32_t other) {
  IntegerAssign(self, other, [](uint32_t v, uint32_t n) { return v ^ n; });
}
void IntegerShiftLeftAssign(uint32_t self, uint32_t other) {
  IntegerAssign(self, other, [](uint32_t v, uint32_t n) {
    // Six bits of the count are used: 33 clears the value, 64 counts as 0 and leaves it alone, and
    // -1 counts as 63 and clears it. Counts from 32 up are handled apart because C++ doesn't
    // define them for a 32-bit shift.
    const uint32_t count = n & 63;
    return count >= 32 ? 0u : v << count;
  });
}
// Shifts by signed division, which rounds towards zero: -5 by 1 gives -2, where an arithmetic
// shift would give -3. A count of 0 or less leaves the value alone.
void IntegerShiftRightAssign(uint32_t self, uint32_t other) {
  const int32_t n = OtherInteger(other);
  if (n <= 0) return;
  // 2 to the n as a 32-bit word: 0x80000000 (as a signed divisor -2^31) for
  // 31, 0 from 32 on.
  const int32_t d = n >= 32 ? 0 : int32_t(uint32_t{1} << n);
  const int32_t value = Int(self)->value;
  if (d == 0) {
    DivisionTrap();
    Int(self)->value = 0;
  } else {
    // For a count of 31 the divisor is -2147483648, so the result is 0, except that the smallest
    // integer gives 1.
    Int(self)->value = value / d;
  }
}
// The other operand is made an integer first, so a fraction is lost before the comparison if its
// conversion truncates, as NumberToInteger does.
uint32_t IntegerLess(uint32_t self, uint32_t other) {
  const int32_t n = OtherInteger(other);
  return Int(self)->value < n ? 1 : 0;
}
uint32_t IntegerGreater(uint32_t self, uint32_t other) {
  const int32_t n = OtherInteger(other);
  return Int(self)->value > n ? 1 : 0;
}

// Returns the stored byte as it is, not reduced to 0 or 1.
uint32_t BooleanToBoolean(uint32_t self) { return Bool(self)->value; }
uint32_t BooleanEquals(uint32_t self, uint32_t other) {
  const uint8_t b = OtherBoolean(other);
  // Compares the bytes themselves, so both sides must use the same byte for true.
  return Bool(self)->value == b ? 1 : 0;
}
// False sorts before true. A true cell can't be less than anything, so the other operand is then
// not even converted.
uint32_t BooleanLess(uint32_t self, uint32_t other) {
  if (Bool(self)->value != 0) return 0;
  return OtherBoolean(other) != 0 ? 1 : 0;
}
uint32_t BooleanGreater(uint32_t self, uint32_t other) {
  if (Bool(self)->value == 0) return 0;
  return OtherBoolean(other) == 0 ? 1 : 0;
}
uint32_t BooleanClone(uint32_t self) {
  const uint8_t value = Bool(self)->value;
  const uint32_t clone = NewValue(sizeof(BooleanCell) + 4, kBooleanCellClass);
  Bool(clone)->value = value;
  // Pool memory isn't cleared on allocation, so the padding is zeroed to keep old bytes out of the
  // clone.
  for (uint8_t& pad : Bool(clone)->pad9) pad = 0;
  return clone;
}

uint32_t NumberToBoolean(uint32_t self) {
  // Only an ordered equality with the image zero is false (NaN is true).
  return double(float(Num(self)->value)) == double(Load<float>(kValueZero)) ? 0 : 1;
}
int32_t NumberToInteger(uint32_t self) { return SaturateToInt32(Num(self)->value); }
// Widening a float to double is exact, so nothing is lost here.
double NumberToNumber(uint32_t self) { return Num(self)->value; }
void NumberIncrement(uint32_t self) {
  // The step is read from guest memory and added in double; the sum is rounded to a float when
  // stored.
  Num(self)->value = float(double(float(Num(self)->value)) + double(Load<float>(kValueOne)));
}
void NumberDecrement(uint32_t self) {
  Num(self)->value = float(double(float(Num(self)->value)) - double(Load<float>(kValueOne)));
}
void NumberSubAssign(uint32_t self, uint32_t other) {
  NumberAssign(self, other, [](double v, double x) { return v - x; });
}
void NumberMulAssign(uint32_t self, uint32_t other) {
  NumberAssign(self, other, [](double v, double x) { return v * x; });
}
uint32_t NumberEquals(uint32_t self, uint32_t other) {
  const double x = OtherNumber(other);
  return double(float(Num(self)->value)) == x ? 1 : 0;
}
uint32_t NumberLess(uint32_t self, uint32_t other) {
  const double x = OtherNumber(other);
  return double(float(Num(self)->value)) < x ? 1 : 0;
}
uint32_t NumberGreater(uint32_t self, uint32_t other) {
  const double x = OtherNumber(other);
  return double(float(Num(self)->value)) > x ? 1 : 0;
}

// This and the next three ignore the object and return a fixed type name address or kind number.
uint32_t ValueTypeNameA(uint32_t) { return kFrameMarkerTypeName; }
int32_t ValueKind4(uint32_t) { return 4; }
uint32_t ValueTypeNameB(uint32_t) { return kBooleanTypeName; }
int32_t ValueKind6(uint32_t) { return 6; }
uint32_t ValueClone16(uint32_t self) {
  const uint32_t clone = NewValue(sizeof(FrameMarkerCell) + 4, kFrameMarkerCellClass);
  // Copies the eight bytes after the class table and base words one by one, so their meaning and
  // byte order don't matter. The base word is not copied; the clone starts with 0.
  for (uint32_t i = 0; i < 8; ++i) {
    Store<uint8_t>(clone + 8 + i, Load<uint8_t>(self + 8 + i));
  }
  return clone;
}

// The groups follow the cell types: integer, boolean, number, then the fixed names and kinds with
// the last clone.
void RegisterValueMethodRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kIntegerToBooleanAddress, &rex::GuestAdapter<&IntegerToBoolean>);
  builder.Add(kIntegerDecrementAddress, &rex::GuestAdapter<&IntegerDecrement>);
  builder.Add(kIntegerAddAssignAddress, &rex::GuestAdapter<&IntegerAddAssign>);
  builder.Add(kIntegerSubAssignAddress, &rex::GuestAdapter<&IntegerSubAssign>);
  builder.Add(kIntegerDivAssignAddress, &rex::GuestAdapter<&IntegerDivAssign>);
  builder.Add(kIntegerAndAssignAddress, &rex::GuestAdapter<&IntegerAndAssign>);
  builder.Add(kIntegerOrAssignAddress, &rex::GuestAdapter<&IntegerOrAssign>);
  builder.Add(kIntegerXorAssignAddress, &rex::GuestAdapter<&IntegerXorAssign>);
  builder.Add(kIntegerShiftLeftAssignAddress, &rex::GuestAdapter<&IntegerShiftLeftAssign>);
  builder.Add(kIntegerShiftRightAssignAddress, &rex::GuestAdapter<&IntegerShiftRightAssign>);
  builder.Add(kIntegerLessAddress, &rex::GuestAdapter<&IntegerLess>);
  builder.Add(kIntegerGreaterAddress, &rex::GuestAdapter<&IntegerGreater>);

  builder.Add(kBooleanToBooleanAddress, &rex::GuestAdapter<&BooleanToBoolean>);
  builder.Add(kBooleanEqualsAddress, &rex::GuestAdapter<&BooleanEquals>);
  builder.Add(kBooleanLessAddress, &rex::GuestAdapter<&BooleanLess>);
  builder.Add(kBooleanGreaterAddress, &rex::GuestAdapter<&BooleanGreater>);
  builder.Add(kBooleanCloneAddress, &rex::GuestAdapter<&BooleanClone>);

  builder.Add(kNumberToBooleanAddress, &rex::GuestAdapter<&NumberToBoolean>);
  builder.Add(kNumberToIntegerAddress, &rex::GuestAdapter<&NumberToInteger>);
  builder.Add(kNumberToNumberAddress, &rex::GuestAdapter<&NumberToNumber>);
  builder.Add(kNumberIncrementAddress, &rex::GuestAdapter<&NumberIncrement>);
  builder.Add(kNumberDecrementAddress, &rex::GuestAdapter<&NumberDecrement>);
  builder.Add(kNumberSubAssignAddress, &rex::GuestAdapter<&NumberSubAssign>);
  builder.Add(kNumberMulAssignAddress, &rex::GuestAdapter<&NumberMulAssign>);
  builder.Add(kNumberEqualsAddress, &rex::GuestAdapter<&NumberEquals>);
  builder.Add(kNumberLessAddress, &rex::GuestAdapter<&NumberLess>);
  builder.Add(kNumberGreaterAddress, &rex::GuestAdapter<&NumberGreater>);

  builder.Add(kValueTypeNameAAddress, &rex::GuestAdapter<&ValueTypeNameA>);
  builder.Add(kValueKind4Address, &rex::GuestAdapter<&ValueKind4>);
  builder.Add(kValueTypeNameBAddress, &rex::GuestAdapter<&ValueTypeNameB>);
  builder.Add(kValueKind6Address, &rex::GuestAdapter<&ValueKind6>);
  builder.Add(kValueClone16Address, &rex::GuestAdapter<&ValueClone16>);
}

}  // namespace game
