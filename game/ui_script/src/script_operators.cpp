// The script operators, conversions and text operations: each takes its
// operands from the operand stack (the right one first) and pushes one new
// value; the operands are never changed.
#include <array>

#include "console/random.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/script_string.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_runtime/value_cells.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_stack.h"
#include "game/ui_script/script_value.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// A temporary pool string, released when it goes.
class LocalText {
 public:
  // The first tidy puts the raw stack memory into the empty state, which must happen before the
  // string is assigned or released.
  LocalText() : address_(frame_.Allocate(sizeof(PoolString))) { PoolStringTidy(address_, 0, 0); }
  ~LocalText() { PoolStringTidy(address_, 1, 0); }
  LocalText(const LocalText&) = delete;
  LocalText& operator=(const LocalText&) = delete;
  uint32_t address() const { return address_; }
  uint32_t length() const { return GuestRef<PoolString>(address_)->length; }

 private:
  // Must stay declared before address_: members are initialised in declaration order, and the
  // address is allocated from this frame.
  GuestStackFrame frame_;
  uint32_t address_;
};

// The receiver copy of a value; a class without a copy (the objects) gives
// an integer 0, as undefined does: an operator never changes an object.
uint32_t Clone(uint32_t value) {
  const uint32_t copy = CallGuest<uint32_t>(ValueRoutine(value, ValueSlot::CloneValue), value);
  // The result carries no reference yet, so callers put it into a local at once.
  return copy != 0 ? copy : NewIntegerCell(0);
}

// The value-method pointers of the sixteen operator entries, in entry order.
constexpr std::array<ValueSlot, kBinaryOperatorHandlerCount> kOperatorSlots = {
    ValueSlot::AddValue,         ValueSlot::SubtractValue,   ValueSlot::MultiplyValue,
    ValueSlot::DivideValue,      ValueSlot::ModuloValue,     ValueSlot::BitAndValue,
    ValueSlot::BitOrValue,       ValueSlot::BitXorValue,     ValueSlot::ShiftLeftValue,
    ValueSlot::ShiftRightValue,  ValueSlot::ShiftRightUnsignedValue, ValueSlot::EqualsValue,
    ValueSlot::LessThanValue,    ValueSlot::GreaterThanValue, ValueSlot::IncrementValue,
    ValueSlot::DecrementValue,
};

enum class Body { Binary, Boolean, Unary };
// The limits follow the order of kOperatorSlots: 0 to 10 compute a value, 11 to 13 compare
// (equals, less, greater) and 14 and 15 step by one. Moving an entry in that list means changing
// these numbers too.
constexpr Body BodyOf(uint32_t k) {
  if (k >= 14) return Body::Unary;
  if (k >= 11) return Body::Boolean;
  return Body::Binary;
}

}  // namespace

// There is no range check: k must be below kBinaryOperatorHandlerCount. The result is the address
// of the slot's thunk, which is also what ApplyBinaryOperator compares with to recognise a
// division.
uint32_t BinaryOperatorMethod(uint32_t k) { return ValueSlotThunkAddress(kOperatorSlots[k]); }

// Makes a new receiver from the left operand, lets the method change it in place with the right
// one and pushes it. The kind of the receiver decides which class's method runs, so the cases
// below are the conversion rules of the operators.
void ApplyBinaryOperator(uint32_t context, uint32_t method) {
  ScriptLocals local(3);  // right, left, receiver
  TakeTop(context, local[0]);
  TakeTop(context, local[1]);
  const uint32_t right = local.Object(0), left = local.Object(1);
  const int32_t kl = KindOf(left);
  const int32_t kr = KindOf(right);
  uint32_t receiver;
  // Text on the right turns the left side into text, for whichever operator runs: for 5 and "a"
  // the receiver is the string "5". This test comes first, so an undefined left operand also
  // becomes text here instead of 0.
  if (kl != int32_t(ValueKind::String) && kr == int32_t(ValueKind::String)) {
    LocalText text;
    TextOf(text.address(), left);
    receiver = NewStringValue(text.address());
  } else if (kl == int32_t(ValueKind::Integer) && kr == int32_t(ValueKind::Number)) {
    // An integer meeting a number is widened first, so that 1 and 0.5 are combined as numbers and
    // not in an integer cell.
    receiver = NewNumberCell(NumberOf(left));
  } else if (kl == int32_t(ValueKind::Integer) && kr == int32_t(ValueKind::Integer) &&
             method == ValueSlotThunkAddress(ValueSlot::DivideValue)) {
    // Division is the one operator that widens two integers: 7 divided by 2 starts from the number
    // 7.0, which leaves room for a fraction in the result.
    receiver = NewNumberCell(NumberOf(left));
  } else if (kl == int32_t(ValueKind::Undefined)) {
    // An undefined left operand counts as the integer 0 when the right one is not text.
    receiver = NewIntegerCell(0);
  } else {
    receiver = Clone(left);
  }
  // The receiver goes into a local before the call, so it has an owner while the method runs.
  InitSharedRef(local[2], receiver);
  CallGuest(method, receiver, right);
  PushRef(context, local[2]);
}

// Comparisons need no receiver: the method runs on the left operand itself, with the right one as
// its argument, and its answer becomes a new boolean.
void ApplyBinaryOperatorB(uint32_t context, uint32_t method) {
  ScriptLocals local(2);
  TakeTop(context, local[0]);
  TakeTop(context, local[1]);
  const uint32_t result = CallGuest<uint32_t>(method, local.Object(1), local.Object(0));
  // Only the low byte of the returned register is the truth value, so 0x100 counts as false.
  PushNewValue(context, NewBooleanCell(uint8_t(result & 0xFF)));
}

// Works on a copy, so stepping a value leaves other holders of the operand unaffected. Undefined
// is stepped from the integer 0.
void ApplyUnaryOperator(uint32_t context, uint32_t method) {
  ScriptLocals local(2);
  TakeTop(context, local[0]);
  const uint32_t x = local.Object(0);
  const uint32_t receiver = KindOf(x) == int32_t(ValueKind::Undefined) ? NewIntegerCell(0) : Clone(x);
  InitSharedRef(local[1], receiver);
  CallGuest(method, receiver);
  PushRef(context, local[1]);
}

// Compares in two stages: the table written by WriteStrictEqualityTable says whether the two kinds
// can be equal at all, and only then is the left value's own EqualsValue asked. The row is the
// left kind and the column the right one.
void StrictEquals(uint32_t context) {
  ScriptLocals local(2);
  TakeTop(context, local[0]);
  TakeTop(context, local[1]);
  const uint32_t right = local.Object(0), left = local.Object(1);
  const int32_t kl = KindOf(left);
  const int32_t kr = KindOf(right);
  uint8_t equal = 0;
  // Kinds outside the table's rows and columns compare unequal.
  if (kl >= 0 && kl < kValueKindCount && kr >= 0 && kr < kValueKindCount &&
      Load<uint8_t>(kStrictEqualityTable + uint32_t(kValueKindCount * kl + kr)) != 0) {
    equal = uint8_t(CallGuest<uint32_t>(ValueRoutine(left, ValueSlot::EqualsValue), left, right) & 0xFF);
  }
  PushNewValue(context, NewBooleanCell(equal));
}

// Both operands are already off the stack, so neither is skipped as an expression; only the
// conversion of the right one is left out when the left is false. The result is a new boolean, not
// one of the operands.
void LogicalAnd(uint32_t context) {
  ScriptLocals local(2);
  TakeTop(context, local[0]);
  TakeTop(context, local[1]);
  const uint8_t result = BooleanOf(local.Object(1)) != 0 && BooleanOf(local.Object(0)) != 0 ? 1 : 0;
  PushNewValue(context, NewBooleanCell(result));
}

// Mirrors LogicalAnd: the right operand is converted only when the left one is false.
void LogicalOr(uint32_t context) {
  ScriptLocals local(2);
  TakeTop(context, local[0]);
  TakeTop(context, local[1]);
  const uint8_t result = BooleanOf(local.Object(1)) != 0 || BooleanOf(local.Object(0)) != 0 ? 1 : 0;
  PushNewValue(context, NewBooleanCell(result));
}

void LogicalNot(uint32_t context) {
  ScriptLocals local(1);
  TakeTop(context, local[0]);
  PushNewValue(context, NewBooleanCell(BooleanOf(local.Object(0)) == 0 ? 1 : 0));
}

// Must run before StrictEquals is used. It fills one byte for each pair of kinds, row by row.
void WriteStrictEqualityTable() {
  for (int32_t l = 0; l < kValueKindCount; ++l) {
    for (int32_t r = 0; r < kValueKindCount; ++r) {
      const bool numbers = (l == int32_t(ValueKind::Integer) && r == int32_t(ValueKind::Number)) ||
                           (l == int32_t(ValueKind::Number) && r == int32_t(ValueKind::Integer));
      // A kind is comparable with itself only from Null upwards in the enumeration; a lower kind
      // is not strictly equal even to its own kind. Integer and Number are the one mixed pair
      // allowed, in both orders.
      const bool comparable = (l == r && l >= int32_t(ValueKind::Null)) || numbers;
      Store<uint8_t>(kStrictEqualityTable + uint32_t(kValueKindCount * l + r), comparable ? 1 : 0);
    }
  }
}

// --- Conversions and text operations.

void ConvertToInteger(uint32_t context) {
  ScriptLocals local(1);
  TakeTop(context, local[0]);
  PushNewValue(context, NewIntegerCell(IntegerOf(local.Object(0))));
}

void ConvertToString(uint32_t context) {
  ScriptLocals local(1);
  TakeTop(context, local[0]);
  LocalText text;
  TextOf(text.address(), local.Object(0));
  PushNewValue(context, NewStringValue(text.address()));
}

void TypeOfValue(uint32_t context) {
  ScriptLocals local(1);
  TakeTop(context, local[0]);
  const uint32_t x = local.Object(0);
  // The class answers with the address of a zero-terminated name, which is copied into a new
  // string value.
  const uint32_t name = CallGuest<uint32_t>(ValueRoutine(x, ValueSlot::GetTypeName), x);
  PushNewValue(context, NewStringValueFromText(name));
}

// Measures the value's text whatever its kind, so the integer 125 has length 3.
void TextLength(uint32_t context) {
  ScriptLocals local(1);
  TakeTop(context, local[0]);
  LocalText text;
  TextOf(text.address(), local.Object(0));
  PushNewValue(context, NewIntegerCell(int32_t(text.length())));
}

// Takes count, start and value from the top down. Positions count from 1, and the value is
// converted to text before it is cut.
void Substring(uint32_t context) {
  ScriptLocals local(3);  // count, start, value
  TakeTop(context, local[0]);
  TakeTop(context, local[1]);
  TakeTop(context, local[2]);
  const int32_t start = IntegerOf(local.Object(1));
  // Start 3 becomes offset 2, and both 0 and 1 become offset 0. A start of -1 becomes 4294967294,
  // which lies past the end and so gives the empty text. With a text of length 3, start 4 still
  // passes the test below and start 5 does not.
  const uint32_t position = start == 0 ? 0 : uint32_t(start - 1);
  // A negative count turns into a very large one: -1 becomes 4294967295.
  const uint32_t count = uint32_t(IntegerOf(local.Object(0)));
  LocalText text;
  TextOf(text.address(), local.Object(2));
  LocalText part;
  // A start past the end gives the empty text (the assignment would raise
  // the out-of-range error).
  if (position <= text.length()) PoolStringAssignSub(part.address(), text.address(), position, count);
  PushNewValue(context, NewStringValue(part.address()));
}

void CharacterCode(uint32_t context) {
  ScriptLocals local(1);
  TakeTop(context, local[0]);
  LocalText text;
  TextOf(text.address(), local.Object(0));
  // The first byte is read unsigned, so bytes above 127 give 128 to 255 and not negative codes.
  PushNewValue(context, NewIntegerCell(Load<uint8_t>(StringData(text.address()))));
}

// Only the low eight bits of the code count: 321 is 256 + 65 and gives "A". Codes 0 and 256 put
// the terminator first and give the empty text.
void CharacterFromCode(uint32_t context) {
  ScriptLocals local(1);
  TakeTop(context, local[0]);
  GuestStackFrame frame;
  const uint32_t buffer = frame.Allocate(2);
  Store<uint8_t>(buffer, uint8_t(uint32_t(IntegerOf(local.Object(0))) & 0xFF));
  Store<uint8_t>(buffer + 1, 0);
  PushNewValue(context, NewStringValueFromText(buffer));
}

// Gives a remainder from 0 up to one below the size of n: with r = 100 and n = 7 it is 100 - 7 *
// 14 = 2, and n = -7 gives 2 as well. Since r stays below 32768, a larger n does not widen the
// range.
void RandomBelow(uint32_t context) {
  ScriptLocals local(1);
  TakeTop(context, local[0]);
  const int32_t n = IntegerOf(local.Object(0));
  const int32_t r = console::rand();
  // r is below 2^15: r / n never overflows, and n = 0 gives 0.
  const int32_t result = n == 0 ? 0 : r - n * (r / n);
  PushNewValue(context, NewIntegerCell(result));
}

namespace {

enum class Built { Boolean, Number, String };

// Expects the argument count on top of the stack with the arguments below it, the first one
// uppermost. It converts that first argument, removes the counted arguments and pushes the one
// result. A count of 0 or less means no argument and removes nothing.
void ConstructValue(uint32_t context, uint32_t method, Built built) {
  ScriptLocals local(2);
  TakeTop(context, local[0]);
  const int32_t n = IntegerOf(local.Object(0));
  uint32_t result = 0;
  // The first argument stays on the stack while it is converted; an empty
  // stack gives no argument.
  const uint32_t first = n >= 1 && StackCount(context) > 0
                             ? uint32_t(SharedRefAt(ListLinksAt(ContextAt(context)->operandStack.head)->prev +
                                                    offsetof(SharedRefNode, value))->object)
                             : 0;
  // The three methods are called differently: one returns a byte, one a double, and the string one
  // writes into a text passed ahead of the value. Without an argument the results are false, the
  // number at kValueZero and the empty text.
  switch (built) {
    case Built::Boolean:
      result = NewBooleanCell(first != 0 ? uint8_t(CallGuest<uint32_t>(method, first) & 0xFF) : 0);
      break;
    case Built::Number:
      result = NewNumberCell(first != 0 ? CallGuest<double>(method, first) : double(Load<float>(kValueZero)));
      break;
    case Built::String: {
      LocalText text;
      if (first != 0) CallGuest(method, text.address(), first);
      result = NewStringValue(text.address());
      break;
    }
  }
  // The result is complete before the arguments are dropped, because first is a bare address that
  // only the stack's reference keeps alive.
  InitSharedRef(local[1], result);
  // A count larger than the stack is reported, and the loop then drops only what is there: a count
  // of 5 over 2 values removes 2.
  if (n >= 1 && uint32_t(n) > StackCount(context)) {
    ReportScriptFault(context, "fewer arguments on the operand stack than the count");
  }
  for (int32_t i = 0; i < n && StackCount(context) > 0; ++i) DropTop(context);
  PushRef(context, local[1]);
}

}  // namespace

void ConstructBooleanValue(uint32_t context, uint32_t method) { ConstructValue(context, method, Built::Boolean); }
void ConstructNumberValue(uint32_t context, uint32_t method) { ConstructValue(context, method, Built::Number); }
void ConstructStringValue(uint32_t context, uint32_t method) { ConstructValue(context, method, Built::String); }

namespace {

// Operator entry K: the context unchanged, its value-method pointer passed on.
template <uint32_t K> void BinaryOperatorHandlers(rex::PPCContext& ctx, uint8_t*) {
  const uint32_t method = BinaryOperatorMethod(K);
  // The context arrives in r3, the register for the first integer argument in the PowerPC calling
  // convention. K is fixed for each instance, so each entry has one body and one method.
  switch (BodyOf(K)) {
    case Body::Binary:
      ApplyBinaryOperator(ctx.r3.u32, method);
      break;
    case Body::Boolean:
      ApplyBinaryOperatorB(ctx.r3.u32, method);
      break;
    case Body::Unary:
      ApplyUnaryOperator(ctx.r3.u32, method);
      break;
  }
}
template <uint32_t... K>
void RegisterOperatorEntries(rex::FunctionTableBuilder& builder, std::integer_sequence<uint32_t, K...>) {
  (builder.Add(BinaryOperatorHandlerAddress(K), &BinaryOperatorHandlers<K>), ...);
}

}  // namespace

void RegisterScriptOperatorRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kApplyBinaryOperatorAddress, &rex::GuestAdapter<&ApplyBinaryOperator>);
  builder.Add(kApplyBinaryOperatorBAddress, &rex::GuestAdapter<&ApplyBinaryOperatorB>);
  builder.Add(kApplyUnaryOperatorAddress, &rex::GuestAdapter<&ApplyUnaryOperator>);
  // Expands to one registration for each K from 0 to kBinaryOperatorHandlerCount - 1, so the
  // entries always match the size of kOperatorSlots.
  RegisterOperatorEntries(builder, std::make_integer_sequence<uint32_t, kBinaryOperatorHandlerCount>{});
  builder.Add(kStrictEqualsAddress, &rex::GuestAdapter<&StrictEquals>);
  builder.Add(kLogicalAndAddress, &rex::GuestAdapter<&LogicalAnd>);
  builder.Add(kLogicalOrAddress, &rex::GuestAdapter<&LogicalOr>);
  builder.Add(kLogicalNotAddress, &rex::GuestAdapter<&LogicalNot>);
  builder.Add(kConvertToIntegerAddress, &rex::GuestAdapter<&ConvertToInteger>);
  builder.Add(kConvertToStringAddress, &rex::GuestAdapter<&ConvertToString>);
  builder.Add(kTypeOfValueAddress, &rex::GuestAdapter<&TypeOfValue>);
  builder.Add(kTextLengthAddress, &rex::GuestAdapter<&TextLength>);
  builder.Add(kSubstringAddress, &rex::GuestAdapter<&Substring>);
  builder.Add(kCharacterCodeAddress, &rex::GuestAdapter<&CharacterCode>);
  builder.Add(kCharacterFromCodeAddress, &rex::GuestAdapter<&CharacterFromCode>);
  builder.Add(kRandomBelowAddress, &rex::GuestAdapter<&RandomBelow>);
  builder.Add(kConstructBooleanValueAddress, &rex::GuestAdapter<&ConstructBooleanValue>);
  builder.Add(kConstructNumberValueAddress, &rex::GuestAdapter<&ConstructNumberValue>);
  builder.Add(kConstructStringValueAddress, &rex::GuestAdapter<&ConstructStringValue>);
}

}  // namespace game
