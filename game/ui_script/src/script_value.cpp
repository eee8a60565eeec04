/*
 * Builds the class tables, cells and type names of the plain script values (undefined, null, frame
 * marker, integer, boolean, number) and the class table of strings. Each table starts from
 * PlainTable, whose defaults answer zero or change nothing, and then overrides the slots its class
 * supports. Entries are either fixed guest addresses or addresses made for the small host
 * functions here, which become callable once RegisterScriptValueRoutines has run. The type name
 * routines return addresses inside guest memory, so WriteScriptValueTypeNames must run before
 * those texts are read.
 */
#include "game/ui_script/script_value.h"

#include <array>
#include <bit>
#include <iterator>
#include <utility>
#include <string_view>

#include "console/crt.h"
#include "game/ui_runtime/name_keys.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/script_string.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/value_cells.h"
#include "game/ui_runtime/value_text.h"
#include "rex/memory.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// Takes a 16-byte block whose first word holds its size and returns the address 4 bytes in. A
// block at 0x1000 gives an object at 0x1004, with the class table there, a zero word at 0x1008 and
// the payload at 0x100C. The allocation throws when it fails, so the result needs no check.
uint32_t NewPlainValue(uint32_t class_table, uint32_t payload_word) {
  const uint32_t block = PoolAllocOrThrow(16);
  Store<uint32_t>(block, 16);
  const uint32_t object = block + 4;
  Store<uint32_t>(object, class_table);
  Store<uint32_t>(object + 4, 0);
  Store<uint32_t>(object + 8, payload_word);
  return object;
}

// The guest address that stands for a host function. Putting it in a table is not enough: the same
// function must also be passed to AddOurs, or a call through the slot finds no routine.
template <auto Fn> uint32_t Ours() { return rex::HostRoutineAddress<Fn>(); }

// A class table as words: every slot with the contract routine first, then
// the class's own.
using TableWords = std::array<uint32_t, kValueSlotCount>;

TableWords PlainTable() {
  TableWords t{};
  // Filling first means that no slot is left null, including any that the lines below don't name.
  t.fill(Ours<&ValueAnswersZero>());
  t[uint32_t(ValueSlot::DeleteValue)] = kDeletePlainValueAddress;
  t[uint32_t(ValueSlot::GetMember)] = kGetMemberThroughClassAddress;
  t[uint32_t(ValueSlot::SetMember)] = kSetMemberThroughClassAddress;
  t[uint32_t(ValueSlot::CallMember)] = kCallMemberThroughClassAddress;
  t[uint32_t(ValueSlot::EnumerateMemberNames)] = kAppendNewEmptyObjectAddress;
  t[uint32_t(ValueSlot::EnumerateMemberValues)] = kAppendNewEmptyObjectAddress;
  t[uint32_t(ValueSlot::GetNameKey)] = kGetValueNameKeyAddress;
  t[uint32_t(ValueSlot::ToScriptString)] = kReturnEmptyPoolStringAddress;
  // A number is returned in f1, which the zero-answering routine doesn't set, so this slot needs
  // one that returns a double.
  t[uint32_t(ValueSlot::ToNumber)] = Ours<&ValueToImageZero>();
  // Relies on the operator slots being consecutive in ValueSlot, both ends included. A slot
  // inserted into that range would silently get the do-nothing operator.
  for (uint32_t slot = uint32_t(ValueSlot::IncrementValue); slot <= uint32_t(ValueSlot::ShiftRightUnsignedValue);
       ++slot) {
    t[slot] = Ours<&ValueOperatorChangesNothing>();
  }
  return t;
}

void Set(TableWords& t, ValueSlot slot, uint32_t routine) { t[uint32_t(slot)] = routine; }

// The base class reports the undefined kind and shares undefined's clone routine, but has its own
// type name and keeps the default text and comparisons.
TableWords ScriptValueTable() {
  TableWords t = PlainTable();
  Set(t, ValueSlot::GetKind, Ours<&UndefinedGetKind>());
  Set(t, ValueSlot::GetTypeName, Ours<&ScriptValueGetTypeName>());
  Set(t, ValueSlot::CloneValue, kUndefinedCloneAddress);
  return t;
}

// Equality goes by kind alone, as there is no payload to compare. The same holds for null below.
TableWords UndefinedTable() {
  TableWords t = PlainTable();
  Set(t, ValueSlot::GetKind, Ours<&UndefinedGetKind>());
  Set(t, ValueSlot::GetTypeName, kUndefinedGetTypeNameAddress);
  Set(t, ValueSlot::CloneValue, kUndefinedCloneAddress);
  Set(t, ValueSlot::ToScriptString, kReturnConstPoolStringBAddress);
  Set(t, ValueSlot::EqualsValue, kSameKindAddress);
  return t;
}

TableWords NullTable() {
  TableWords t = PlainTable();
  Set(t, ValueSlot::GetKind, Ours<&NullGetKind>());
  Set(t, ValueSlot::GetTypeName, kNullGetTypeNameAddress);
  Set(t, ValueSlot::CloneValue, kNewEmptyObject8Address);
  Set(t, ValueSlot::ToScriptString, kReturnConstPoolStringAAddress);
  Set(t, ValueSlot::EqualsValue, kSameKindAddress);
  return t;
}

// Only kind, type name and clone are its own; conversions, operators and comparisons keep the
// plain defaults.
TableWords FrameMarkerTable() {
  TableWords t = PlainTable();
  Set(t, ValueSlot::GetKind, Ours<&FrameMarkerGetKind>());
  Set(t, ValueSlot::GetTypeName, kValueTypeNameAAddress);
  Set(t, ValueSlot::CloneValue, kValueClone16Address);
  return t;
}

TableWords IntegerTable() {
  TableWords t = PlainTable();
  Set(t, ValueSlot::GetKind, kIntegerGetKindAddress);
  Set(t, ValueSlot::GetTypeName, kIntegerGetTypeNameAddress);
  Set(t, ValueSlot::CloneValue, kIntegerCloneAddress);
  Set(t, ValueSlot::ToScriptString, kIntegerToTextAddress);
  Set(t, ValueSlot::ToBoolean, kIntegerToBooleanAddress);
  Set(t, ValueSlot::ToInteger, Ours<&IntegerToInteger>());
  Set(t, ValueSlot::ToNumber, kIntegerValueToNumberAddress);
  Set(t, ValueSlot::IncrementValue, kIntegerIncrementAddress);
  Set(t, ValueSlot::DecrementValue, kIntegerDecrementAddress);
  Set(t, ValueSlot::AddValue, kIntegerAddAssignAddress);
  Set(t, ValueSlot::SubtractValue, kIntegerSubAssignAddress);
  Set(t, ValueSlot::MultiplyValue, kIntegerMultiplyAddress);
  Set(t, ValueSlot::DivideValue, kIntegerDivAssignAddress);
  Set(t, ValueSlot::ModuloValue, kIntegerModuloAddress);
  Set(t, ValueSlot::BitAndValue, kIntegerAndAssignAddress);
  Set(t, ValueSlot::BitOrValue, kIntegerOrAssignAddress);
  Set(t, ValueSlot::BitXorValue, kIntegerXorAssignAddress);
  Set(t, ValueSlot::ShiftLeftValue, kIntegerShiftLeftAssignAddress);
  Set(t, ValueSlot::ShiftRightValue, kIntegerShiftRightAddress);
  // The unsigned shift is the division by 2^n, rounding toward zero.
  Set(t, ValueSlot::ShiftRightUnsignedValue, kIntegerShiftRightAssignAddress);
  Set(t, ValueSlot::EqualsValue, kIntegerEqualsAddress);
  Set(t, ValueSlot::LessThanValue, kIntegerLessAddress);
  Set(t, ValueSlot::GreaterThanValue, kIntegerGreaterAddress);
  return t;
}

// Has bit operators but no arithmetic or shifts of its own, so those keep the default and leave
// the value as it was.
TableWords BooleanTable() {
  TableWords t = PlainTable();
  Set(t, ValueSlot::GetKind, kValueKind4Address);
  Set(t, ValueSlot::GetTypeName, kValueTypeNameBAddress);
  Set(t, ValueSlot::CloneValue, kBooleanCloneAddress);
  Set(t, ValueSlot::ToScriptString, kBooleanToTextAddress);
  Set(t, ValueSlot::ToBoolean, kBooleanToBooleanAddress);
  Set(t, ValueSlot::ToInteger, Ours<&BooleanToInteger>());
  Set(t, ValueSlot::ToNumber, Ours<&BooleanToNumber>());
  Set(t, ValueSlot::BitAndValue, kBooleanBitAndAddress);
  Set(t, ValueSlot::BitOrValue, kBooleanBitOrAddress);
  Set(t, ValueSlot::BitXorValue, kBooleanBitXorAddress);
  Set(t, ValueSlot::EqualsValue, kBooleanEqualsAddress);
  Set(t, ValueSlot::LessThanValue, kBooleanLessAddress);
  Set(t, ValueSlot::GreaterThanValue, kBooleanGreaterAddress);
  return t;
}

// The reverse of the boolean table: arithmetic is overridden, while the bit and shift operators
// keep the do-nothing default.
TableWords NumberTable() {
  TableWords t = PlainTable();
  Set(t, ValueSlot::GetKind, kValueKind6Address);
  Set(t, ValueSlot::GetTypeName, Ours<&NumberGetTypeName>());
  Set(t, ValueSlot::CloneValue, kNumberCloneAddress);
  Set(t, ValueSlot::ToScriptString, kNumberToTextAddress);
  Set(t, ValueSlot::ToBoolean, kNumberToBooleanAddress);
  Set(t, ValueSlot::ToInteger, kNumberToIntegerAddress);
  Set(t, ValueSlot::ToNumber, kNumberToNumberAddress);
  Set(t, ValueSlot::IncrementValue, kNumberIncrementAddress);
  Set(t, ValueSlot::DecrementValue, kNumberDecrementAddress);
  Set(t, ValueSlot::AddValue, kNumberAddAddress);
  Set(t, ValueSlot::SubtractValue, kNumberSubAssignAddress);
  Set(t, ValueSlot::MultiplyValue, kNumberMulAssignAddress);
  Set(t, ValueSlot::DivideValue, kNumberDivideAddress);
  Set(t, ValueSlot::ModuloValue, kNumberModuloAddress);
  Set(t, ValueSlot::EqualsValue, kNumberEqualsAddress);
  Set(t, ValueSlot::LessThanValue, kNumberLessAddress);
  Set(t, ValueSlot::GreaterThanValue, kNumberGreaterAddress);
  return t;
}

// The only table here that replaces DeleteValue and GetNameKey. Among the operators it has just
// AddValue, which appends.
TableWords ScriptStringTable() {
  TableWords t = PlainTable();
  Set(t, ValueSlot::DeleteValue, kDeleteStringValueAddress);
  Set(t, ValueSlot::GetKind, kStringKindAddress);
  Set(t, ValueSlot::GetTypeName, kStringTypeNameAddress);
  Set(t, ValueSlot::CloneValue, kStringCloneAddress);
  Set(t, ValueSlot::ToBoolean, kStringToBooleanAddress);
  Set(t, ValueSlot::ToInteger, kStringToIntegerAddress);
  Set(t, ValueSlot::GetNameKey, kStringGetNameKeyAddress);
  Set(t, ValueSlot::ToScriptString, kScriptStringToTextAddress);
  Set(t, ValueSlot::ToNumber, kScriptStringToNumberAddress);
  Set(t, ValueSlot::AddValue, kScriptStringAppendAddress);
  Set(t, ValueSlot::EqualsValue, kScriptStringEqualsAddress);
  Set(t, ValueSlot::LessThanValue, kScriptStringLessAddress);
  Set(t, ValueSlot::GreaterThanValue, kScriptStringGreaterAddress);
  return t;
}

// Holds a function rather than finished words, so a table is put together when it is written and
// the host routine addresses are asked for at that time.
struct ClassTableWriter {
  uint32_t table;
  TableWords (*words)();
  // With 0 the class is registered under the common script value type only.
  uint32_t own_type;  // its own descriptor, or 0
};
constexpr ClassTableWriter kClassTables[] = {
    {kScriptValueClass, &ScriptValueTable, kScriptValueType},
    {kNullValueClass, &NullTable, 0},
    {kUndefinedValueClass, &UndefinedTable, 0},
    {kFrameMarkerCellClass, &FrameMarkerTable, kFrameMarkerCellType},
    {kIntegerCellClass, &IntegerTable, 0},
    {kBooleanCellClass, &BooleanTable, 0},
    {kNumberCellClass, &NumberTable, 0},
    {kScriptStringClass, &ScriptStringTable, 0},
};

// What else the image keeps among these tables: the companion classes of
// the movie instance, the logic errors and their texts, the movie host and
// display-record classes, and the string value's table.
constexpr uint32_t kNeighbourTables[] = {0x82010838, 0x8201086C, 0x820108AC, console::kLengthErrorClass,
                                         console::kOutOfRangeClass, kMapEraseEndText, kVectorTooLongText,
                                         kListTooLongText, kSetTooLongText, 0x82010AE0, 0x82010B18,
                                         0x82010B54, 0x82010B60, 0x82010B9C, kFalseText, 0x8201109C};

// Each table and its type name end before the next table or text.
constexpr bool PlainValueClassesApart() {
  for (const ValueClassInfo& c : kPlainValueClasses) {
    // One past the terminating zero of the type name, which follows the table at kTypeNameOffset.
    // A 7-character name therefore takes 8 bytes.
    const uint32_t end = c.classTable + kTypeNameOffset + uint32_t(std::string_view(c.typeName).size()) + 1;
    auto inside = [&](uint32_t a) { return a >= c.classTable && a < end; };
    for (const ValueClassInfo& other : kPlainValueClasses) {
      // Testing start addresses is enough: if two ranges overlap, one of them starts inside the
      // other, and the outer loop tries each pair both ways round.
      if (other.classTable != c.classTable && inside(other.classTable)) return false;
    }
    for (uint32_t a : kNeighbourTables) {
      if (inside(a)) return false;
    }
  }
  return true;
}
// Checked while compiling, so a longer type name or a moved table breaks the build instead of
// overwriting its neighbour in guest memory.
static_assert(PlainValueClassesApart(), "a value class table or type name runs into the next table");

}  // namespace

// Answers 0 for a slot without a thunk, so callers must check before calling the address.
uint32_t ValueSlotThunkAddress(ValueSlot slot) {
  for (const ValueSlotThunkEntry& e : kValueSlotThunks) {
    if (e.slot == slot) return e.address;
  }
  return 0;
}

uint32_t NewIntegerCell(int32_t value) { return NewPlainValue(kIntegerCellClass, uint32_t(value)); }
// The cell's value is a single byte at the payload's lowest address. Guest words are big-endian,
// so the byte has to sit in the top bits: 1 becomes 0x01000000, stored as 01 00 00 00.
uint32_t NewBooleanCell(uint8_t value) { return NewPlainValue(kBooleanCellClass, uint32_t(value) << 24); }
uint32_t NewNumberCell(double value) {
  // Cells hold single precision, so a double is rounded here: 16777217 becomes 16777216. The bits
  // are then stored unchanged, 1.0 as 0x3F800000.
  const float single = float(value);
  return NewPlainValue(kNumberCellClass, std::bit_cast<uint32_t>(single));
}

// Shared by slots of different signatures; it ignores its arguments and only sets the integer
// result.
uint32_t ValueAnswersZero(uint32_t) { return 0; }
void ValueOperatorChangesNothing(uint32_t, uint32_t) {}
// Reads the zero from guest memory, so the image's data must be loaded before this is called.
double ValueToImageZero(uint32_t) { return Load<float>(kValueZero); }
int32_t IntegerToInteger(uint32_t self) { return GuestRef<IntegerCell>(self)->value; }
// Any nonzero byte counts as true and comes out as exactly 1, so a cell holding 2 still converts
// to 1. BooleanToNumber does the same.
int32_t BooleanToInteger(uint32_t self) { return GuestRef<BooleanCell>(self)->value != 0 ? 1 : 0; }
double BooleanToNumber(uint32_t self) { return GuestRef<BooleanCell>(self)->value != 0 ? 1.0 : 0.0; }
int32_t UndefinedGetKind(uint32_t) { return int32_t(ValueKind::Undefined); }
int32_t NullGetKind(uint32_t) { return int32_t(ValueKind::Null); }
int32_t FrameMarkerGetKind(uint32_t) { return int32_t(ValueKind::FrameMarker); }
uint32_t ScriptValueGetTypeName(uint32_t) { return kScriptValueClass + kTypeNameOffset; }
uint32_t NumberGetTypeName(uint32_t) { return kNumberCellClass + kTypeNameOffset; }

void WriteScriptValueClassTables() {
  for (const ClassTableWriter& c : kClassTables) {
    const TableWords words = c.words();
    for (uint32_t slot = 0; slot < kValueSlotCount; ++slot) Store<uint32_t>(c.table + 4 * slot, words[slot]);
    if (c.own_type != 0) console::RegisterClassType(c.table, c.own_type);
    // Gives each class the common base type as well, so a cast to the script value type succeeds.
    // The base class itself was already registered under it on the line above and is skipped here.
    if (c.own_type != kScriptValueType) console::RegisterClassType(c.table, kScriptValueType);
  }
}

// Goes through kPlainValueClasses, the list the compile-time check covers, and not through
// kClassTables, so a class added to one list isn't picked up by the other.
void WriteScriptValueTypeNames() {
  for (const ValueClassInfo& c : kPlainValueClasses) rex::WriteGuestString(c.classTable + kTypeNameOffset, c.typeName);
}

namespace {

// The thunk of entry I: the by-value text finds its value in r4.
template <std::size_t I> void ThunkAt(rex::PPCContext& ctx, uint8_t* base) {
  constexpr ValueSlot slot = kValueSlotThunks[I].slot;
  ValueSlotThunk<slot, slot == ValueSlot::ToScriptString ? 4 : 3>(ctx, base);
}
template <std::size_t... I> void RegisterThunks(rex::FunctionTableBuilder& builder, std::index_sequence<I...>) {
  (builder.Add(kValueSlotThunks[I].address, &ThunkAt<I>), ...);
}

// Uses the same address as Ours for the same function, which is what ties a table entry to the
// adapter that moves guest registers into host arguments.
template <auto Fn> void AddOurs(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<Fn>(), &rex::GuestAdapter<Fn>);
}

}  // namespace

// Each function that a table names through Ours has its line here. One added to a table needs one
// here too.
void RegisterScriptValueRoutines(rex::FunctionTableBuilder& builder) {
  RegisterThunks(builder, std::make_index_sequence<std::size(kValueSlotThunks)>{});
  AddOurs<&ValueAnswersZero>(builder);
  AddOurs<&ValueOperatorChangesNothing>(builder);
  AddOurs<&ValueToImageZero>(builder);
  AddOurs<&IntegerToInteger>(builder);
  AddOurs<&BooleanToInteger>(builder);
  AddOurs<&BooleanToNumber>(builder);
  AddOurs<&UndefinedGetKind>(builder);
  AddOurs<&NullGetKind>(builder);
  AddOurs<&FrameMarkerGetKind>(builder);
  AddOurs<&ScriptValueGetTypeName>(builder);
  AddOurs<&NumberGetTypeName>(builder);
}

}  // namespace game
