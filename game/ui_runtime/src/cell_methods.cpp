/*
 * Guest-callable arithmetic, bitwise, comparison, clone and delete methods of the script runtime's
 * value cells, which live in UI pool blocks. A binary operator first converts the other operand
 * through that operand's own class table, then combines the result with its own payload and,
 * equality apart, stores it back in place. Clones take a fresh block with its size in the first
 * word and return the address 4 bytes in; the deleting destructor undoes exactly that offset. The
 * registration at the end ties each method to the guest address it is called by.
 */
#include <cmath>
#include <limits>

#include "console/crt.h"
#include "game/support/ppc_support.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_runtime/value_cells.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

GuestRef<IntegerCell> IntegerAt(uint32_t cell) { return GuestRef<IntegerCell>(cell); }
GuestRef<BooleanCell> BooleanAt(uint32_t cell) { return GuestRef<BooleanCell>(cell); }
GuestRef<NumberCell> NumberAt(uint32_t cell) { return GuestRef<NumberCell>(cell); }

// The operand may be of any value class, so its own table picks the conversion.
int32_t ToIntegerOf(uint32_t other) { return CallGuest<int32_t>(VirtualRoutine(other, kValueToIntegerSlot), other); }
uint8_t ToBooleanOf(uint32_t other) {
  return uint8_t(CallGuest<uint32_t>(VirtualRoutine(other, kValueToBooleanSlot), other));
}
double ToNumberOf(uint32_t other) { return CallGuest<double>(VirtualRoutine(other, kValueToNumberSlot), other); }

// A 16-byte block (size word 16) holding {class table, 0, payload word}.
uint32_t NewCell(uint32_t class_table, uint32_t payload_word) {
  // Allocation comes first: when the pool is exhausted this raises the length error and nothing
  // has been written. 16 bytes are the size word plus a 12-byte cell.
  const uint32_t block = PoolAllocOrThrow(16);
  Store<uint32_t>(block, 16);
  const uint32_t object = block + 4;
  Store<uint32_t>(object, class_table);
  Store<uint32_t>(object + 4, 0);
  Store<uint32_t>(object + 8, payload_word);
  return object;
}

}  // namespace

int32_t IntegerGetKind(uint32_t) { return 5; }
uint32_t IntegerGetTypeName(uint32_t) { return kIntegerTypeName; }
void IntegerIncrement(uint32_t self) {
  // Unsigned arithmetic makes the overflow wrap, where a signed one would be undefined: 0x7FFFFFFF
  // becomes -2^31.
  IntegerAt(self)->value = int32_t(uint32_t(int32_t(IntegerAt(self)->value)) + 1u);
}
void IntegerMultiply(uint32_t self, uint32_t other) {
  const uint32_t n = uint32_t(ToIntegerOf(other));
  IntegerAt(self)->value = int32_t(uint32_t(int32_t(IntegerAt(self)->value)) * n);
}
void IntegerModulo(uint32_t self, uint32_t other) {
  const int32_t d = ToIntegerOf(other);
  const int32_t value = IntegerAt(self)->value;
  // Both cases are undefined for the host's % operator, so they must be caught before it.
  // Otherwise the sign follows the dividend: -7 % 3 stores -1.
  if (d == 0 || (value == std::numeric_limits<int32_t>::min() && d == -1)) {
    ppc_trap(rex::CurrentContext(), rex::GuestBase(), 0);
    return;
  }
  IntegerAt(self)->value = value % d;
}
void IntegerShiftRight(uint32_t self, uint32_t other) {
  const uint32_t n = uint32_t(ToIntegerOf(other)) & 63;
  const int32_t value = IntegerAt(self)->value;
  // A C++ shift by 32 or more is undefined, hence the separate sign fill. With value -8, n = 1
  // gives -4 and n = 33 gives -1; an operand of -1 masks to 63 and also fills.
  IntegerAt(self)->value = n < 32 ? value >> n : (value < 0 ? -1 : 0);
}
uint32_t IntegerEquals(uint32_t self, uint32_t other) {
  const int32_t n = ToIntegerOf(other);
  return IntegerAt(self)->value == n ? 1 : 0;
}
uint32_t IntegerClone(uint32_t self) { return NewCell(kIntegerCellClass, Load<uint32_t>(self + 8)); }

void BooleanBitOr(uint32_t self, uint32_t other) {
  const uint8_t b = ToBooleanOf(other);
  // The bytes are combined bit by bit and not reduced to 0 or 1: 2 | 1 stores 3.
  BooleanAt(self)->value = uint8_t(BooleanAt(self)->value | b);
}
void BooleanBitAnd(uint32_t self, uint32_t other) {
  const uint8_t b = ToBooleanOf(other);
  BooleanAt(self)->value = uint8_t(BooleanAt(self)->value & b);
}
void BooleanBitXor(uint32_t self, uint32_t other) {
  const uint8_t b = ToBooleanOf(other);
  BooleanAt(self)->value = uint8_t(BooleanAt(self)->value ^ b);
}

void NumberAdd(uint32_t self, uint32_t other) {
  const double x = ToNumberOf(other);
  // The sum is formed in double and rounded once, when stored: 16777216 + 1 goes back to 16777216.
  NumberAt(self)->value = float(double(float(NumberAt(self)->value)) + x);
}
void NumberDivide(uint32_t self, uint32_t other) {
  const double d = ToNumberOf(other);
  const double zero = Load<float>(kValueZero);
  // Negative zero compares equal too, while a NaN divisor does not and takes the division. The
  // dividend is not looked at, so -5 / 0 stores the same constant as 5 / 0.
  if (zero == d) {
    NumberAt(self)->value = Load<float>(kDivideByZeroQuotient);
  } else {
    NumberAt(self)->value = float(double(float(NumberAt(self)->value)) / d);
  }
}
void NumberModulo(uint32_t self, uint32_t other) {
  const double d = ToNumberOf(other);
  // Unlike NumberDivide there is no test for zero: whatever fmod gives for such a divisor is
  // stored.
  NumberAt(self)->value = float(console::fmod(double(float(NumberAt(self)->value)), d));
}
// The payload travels as a raw word, so the copy has the same bits, with no float conversion
// between.
uint32_t NumberClone(uint32_t self) { return NewCell(kNumberCellClass, Load<uint32_t>(self + 8)); }

uint32_t DeletePlainValue(uint32_t self, uint32_t flags) {
  // This store must precede the free, after which the block belongs to the pool again. The
  // returned address is then only a number, not a live object.
  Store<uint32_t>(self, kScriptValueClass);
  if ((flags & 1) != 0) PoolFree(self - 4);
  return self;
}

uint32_t NullGetTypeName(uint32_t) { return kNullTypeName; }
uint32_t UndefinedGetTypeName(uint32_t) { return kUndefinedTypeName; }
uint32_t UndefinedClone(uint32_t) {
  // No payload follows the two header words, and self is not read.
  const uint32_t block = PoolAllocOrThrow(kEmptyObjectBlockSize);
  Store<uint32_t>(block, kEmptyObjectBlockSize);
  const uint32_t object = block + 4;
  Store<uint32_t>(object, kUndefinedValueClass);
  Store<uint32_t>(object + 4, 0);
  return object;
}

// Guest code reaches these methods by address, so each constant must stay paired with its own
// method.
void RegisterCellMethodRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kIntegerGetKindAddress, &rex::GuestAdapter<&IntegerGetKind>);
  builder.Add(kIntegerGetTypeNameAddress, &rex::GuestAdapter<&IntegerGetTypeName>);
  builder.Add(kIntegerIncrementAddress, &rex::GuestAdapter<&IntegerIncrement>);
  builder.Add(kIntegerMultiplyAddress, &rex::GuestAdapter<&IntegerMultiply>);
  builder.Add(kIntegerModuloAddress, &rex::GuestAdapter<&IntegerModulo>);
  builder.Add(kIntegerShiftRightAddress, &rex::GuestAdapter<&IntegerShiftRight>);
  builder.Add(kIntegerEqualsAddress, &rex::GuestAdapter<&IntegerEquals>);
  builder.Add(kIntegerCloneAddress, &rex::GuestAdapter<&IntegerClone>);
  builder.Add(kBooleanBitOrAddress, &rex::GuestAdapter<&BooleanBitOr>);
  builder.Add(kBooleanBitAndAddress, &rex::GuestAdapter<&BooleanBitAnd>);
  builder.Add(kBooleanBitXorAddress, &rex::GuestAdapter<&BooleanBitXor>);
  builder.Add(kNumberAddAddress, &rex::GuestAdapter<&NumberAdd>);
  builder.Add(kNumberDivideAddress, &rex::GuestAdapter<&NumberDivide>);
  builder.Add(kNumberModuloAddress, &rex::GuestAdapter<&NumberModulo>);
  builder.Add(kNumberCloneAddress, &rex::GuestAdapter<&NumberClone>);
  builder.Add(kDeletePlainValueAddress, &rex::GuestAdapter<&DeletePlainValue>);
  builder.Add(kNullGetTypeNameAddress, &rex::GuestAdapter<&NullGetTypeName>);
  builder.Add(kUndefinedGetTypeNameAddress, &rex::GuestAdapter<&UndefinedGetTypeName>);
  builder.Add(kUndefinedCloneAddress, &rex::GuestAdapter<&UndefinedClone>);
}

}  // namespace game
