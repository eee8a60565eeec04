// Script values: every value a UI script handles is a guest object of one
// class family rooted at ScriptValue. Word 0 is the class table (42 slots,
// slot k at byte 4k, the type name at table + 168), word +4 is 0 in every
// value the runtime builds, the payload follows. Values live 4 bytes into a
// UI pool block whose first word holds the block size, and are shared
// through SharedRef: the last release calls slot 0 with 1.
#pragma once

#include <cstdint>

#include "game/support/guest.h"
#include "game/ui_runtime/ui_runtime_data.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

struct ScriptValue {
  be<uint32_t> classTable;
  be<uint32_t> baseWord;  // 0 in values; script objects keep their member provider here
};
static_assert(sizeof(ScriptValue) == 8);

// The kind codes of slot 6. No class answers 0.
enum class ValueKind : int32_t {
  FrameMarker = 1,     // FrameMarkerCell
  Null = 2,            // NullValue
  Undefined = 3,       // UndefinedValue
  Boolean = 4,         // BooleanCell
  Integer = 5,         // IntegerCell
  Number = 6,          // NumberCell
  String = 7,          // ScriptString
  Object = 8,          // ScriptObject
  Array = 9,           // ScriptArray
  DisplayObject = 10,  // DisplayScriptObject
  StringHolder = 11,   // StringHolderObject
  Function = 12,       // ScriptFunction
  Builtin = 13,        // BuiltinObject and the classes derived from it
};
inline constexpr int32_t kValueKindCount = 14;

// The slots of every value class table and what callers rely on (the value
// is the first argument unless said otherwise).
enum class ValueSlot : uint32_t {
  DeleteValue = 0,         // (value, flags): bit 0 frees the block
  RenderDisplay = 1,       // slots 1 to 5: the display script object's
  ForwardToChild = 2,
  DeliverEvent = 3,
  InvalidateChildren = 4,
  AttachLoadedMovie = 5,
  GetKind = 6,             // -> kind code
  GetTypeName = 7,         // -> address of the type name
  CloneValue = 8,          // -> a new value held by no reference yet
  GetDisplayObject = 9,    // -> the display node the value stands for, or 0
  GetContext = 10,         // -> the value's script context, or 0
  GetProvider = 11,        // -> the provider the value stands for, or 0
  InstallProvider = 12,
  GetMember = 13,          // (out SharedRef, value, name key)
  SetMember = 14,          // (value, name key, SharedRef by value)
  CallMember = 15,         // (out SharedRef, value, name key, argument vector)
  DeleteMember = 16,       // (value, name key)
  CopyMembersFrom = 17,    // (value, source)
  EnumerateMemberNames = 18,   // (value, list)
  EnumerateMemberValues = 19,  // (value, list)
  GetNameKey = 20,         // (out ScriptNameKey, value, context)
  ToScriptString = 21,     // (out pool string, value)
  ToBoolean = 22,          // -> byte
  ToInteger = 23,          // -> s32
  ToNumber = 24,           // -> double
  IncrementValue = 25,     // in place
  DecrementValue = 26,
  AddValue = 27,           // (value, other), in place
  SubtractValue = 28,
  MultiplyValue = 29,
  DivideValue = 30,
  ModuloValue = 31,
  BitAndValue = 32,
  BitOrValue = 33,
  BitXorValue = 34,
  ShiftLeftValue = 35,
  ShiftRightValue = 36,
  ShiftRightUnsignedValue = 37,
  EqualsValue = 38,        // (value, other) -> byte
  LessThanValue = 39,
  GreaterThanValue = 40,
  RegisterMembers = 41,
};
inline constexpr uint32_t kValueSlotCount = 42;
inline constexpr uint32_t SlotOffset(ValueSlot slot) { return 4 * uint32_t(slot); }
inline uint32_t ValueRoutine(uint32_t value, ValueSlot slot) { return VirtualRoutine(value, uint32_t(slot)); }

// Type descriptors of the run-time cast (__RTDynamicCast; image data,
// compared by address).
inline constexpr uint32_t kScriptValueType = 0x8236C528;
inline constexpr uint32_t kScriptObjectType = 0x8236C908;
inline constexpr uint32_t kScriptArrayType = 0x8236C94C;
inline constexpr uint32_t kDisplayScriptObjectType = 0x8236C730;
inline constexpr uint32_t kFrameMarkerCellType = 0x8236C7B0;

// The value-slot thunks: with the value in r3 (r4 for the by-value text,
// whose r3 is the result record) they continue in that slot of the value's
// class table, every argument register unchanged. One routine, registered at
// each thunk address for its slot.
template <ValueSlot Slot, int ValueRegister = 3> void ValueSlotThunk(rex::PPCContext& ctx, uint8_t* base) {
  const uint32_t value = ValueRegister == 3 ? ctx.r3.u32 : ctx.r4.u32;
  rex::CallIndirect(ctx, base, ValueRoutine(value, Slot));
}
struct ValueSlotThunkEntry {
  uint32_t address;
  ValueSlot slot;
};
// VirtualThunk31, VirtualThunk27, VirtualThunk35, VirtualThunk36,
// VirtualThunkText21 (the value in r4), VirtualThunk37, VirtualThunk22 and
// VirtualThunk38, then the eleven of the operator handlers.
inline constexpr ValueSlotThunkEntry kValueSlotThunks[] = {
    {0x82162430, ValueSlot::ModuloValue},      {0x821624C0, ValueSlot::AddValue},
    {0x821624D0, ValueSlot::ShiftLeftValue},   {0x821624F0, ValueSlot::ShiftRightValue},
    {0x82162500, ValueSlot::ToScriptString},   {0x82162520, ValueSlot::ShiftRightUnsignedValue},
    {0x82162530, ValueSlot::ToBoolean},        {0x82162550, ValueSlot::EqualsValue},
    {0x82162440, ValueSlot::LessThanValue},    {0x82162450, ValueSlot::ToNumber},
    {0x82162460, ValueSlot::BitAndValue},      {0x82162470, ValueSlot::GreaterThanValue},
    {0x82162480, ValueSlot::IncrementValue},   {0x82162490, ValueSlot::BitOrValue},
    {0x821624A0, ValueSlot::DecrementValue},   {0x821624B0, ValueSlot::BitXorValue},
    {0x821624E0, ValueSlot::SubtractValue},    {0x82162510, ValueSlot::MultiplyValue},
    {0x82162540, ValueSlot::DivideValue},
};
// The address of the thunk for a slot (0 when it has none).
uint32_t ValueSlotThunkAddress(ValueSlot slot);

// The value classes whose tables we write, with their type names.
struct ValueClassInfo {
  uint32_t classTable;
  ValueKind kind;
  const char* typeName;
  uint32_t blockBytes;  // of a value of the class
};
inline constexpr ValueClassInfo kPlainValueClasses[] = {
    {kScriptValueClass, ValueKind::Undefined, "value", 12},
    {kNullValueClass, ValueKind::Null, "null", 12},
    {kUndefinedValueClass, ValueKind::Undefined, "undefined", 12},
    {kFrameMarkerCellClass, ValueKind::FrameMarker, "frame marker", 20},
    {kIntegerCellClass, ValueKind::Integer, "integer", 16},
    {kBooleanCellClass, ValueKind::Boolean, "boolean", 16},
    {kNumberCellClass, ValueKind::Number, "number", 16},
    {0x82010FD4, ValueKind::String, "string", 60},
};
inline constexpr uint32_t kScriptStringClass = 0x82010FD4;
// The value texts behind the string class's type name end here.
inline constexpr uint32_t kValueClassDataEnd = 0x8201109C;

// Builders of fresh cells (the block's size word, class table, word +4 0 and
// the payload); a pool that cannot give the block raises the length error.
uint32_t NewIntegerCell(int32_t value);
uint32_t NewBooleanCell(uint8_t value);
// Rounded to single precision.
uint32_t NewNumberCell(double value);

// Our routines in the slots no Part fills. Conversions answer false, 0 and
// the image zero; operators change nothing; comparisons and the unused slots
// answer 0.
uint32_t ValueAnswersZero(uint32_t value);
void ValueOperatorChangesNothing(uint32_t value, uint32_t other);
double ValueToImageZero(uint32_t value);
int32_t IntegerToInteger(uint32_t self);
int32_t BooleanToInteger(uint32_t self);
double BooleanToNumber(uint32_t self);
int32_t UndefinedGetKind(uint32_t value);
int32_t NullGetKind(uint32_t value);
int32_t FrameMarkerGetKind(uint32_t value);
uint32_t ScriptValueGetTypeName(uint32_t value);
uint32_t NumberGetTypeName(uint32_t value);

// The value class tables (always) and their type names (where no image
// gives them); each class is registered for the run-time cast with its
// descriptor and ScriptValue's.
void WriteScriptValueClassTables();
void WriteScriptValueTypeNames();
inline constexpr uint32_t kScriptValueTypeNamesFirst = kScriptValueClass + kTypeNameOffset;
inline constexpr uint32_t kScriptValueTypeNamesEnd = kScriptStringClass + kTypeNameOffset + 8;

void RegisterScriptValueRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
