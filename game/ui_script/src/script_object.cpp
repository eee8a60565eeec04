#include "game/ui_script/script_object.h"

#include <array>

#include "console/crt.h"
#include "game/support/stand_in.h"
#include "game/ui_runtime/name_keys.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_runtime/value_cells.h"
#include "game/ui_script/script_value.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

template <auto Fn> uint32_t ObjectRoutine() { return rex::HostRoutineAddress<Fn>(); }
template <auto Fn> void AddObjectRoutine(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<Fn>(), &rex::GuestAdapter<Fn>);
}

void ClearProperties(uint32_t object) {
  const uint32_t map = object + offsetof(ScriptObject, properties);
  auto tree = GuestRef<PoolTree>(map);
  const uint32_t head = tree->head;
  if (head == 0) return;
  PropertyTreeEraseSubtree(map, Load<uint32_t>(head + 4));
  Store<uint32_t>(head + 0, head);
  Store<uint32_t>(head + 4, head);
  Store<uint32_t>(head + 8, head);
  tree->count = 0;
}

void FreeProperties(uint32_t object) {
  ClearProperties(object);
  auto tree = GuestRef<PoolTree>(object + offsetof(ScriptObject, properties));
  if (tree->head != 0) PoolFree(tree->head);
  tree->head = 0;
}

}  // namespace

uint32_t NewPlainScriptObject() {
  const uint32_t block = PoolAllocOrThrow(kScriptObjectBlockSize);
  Store<uint32_t>(block, kScriptObjectBlockSize);
  const uint32_t object = block + 4;
  auto o = ScriptObjectAt(object);
  o->classTable = kScriptValueClass;
  o->memberProvider = 0;
  o->properties.head = 0;
  o->properties.count = 0;
  try {
    PropertyTreeConstruct(object + offsetof(ScriptObject, properties));
  } catch (...) {
    PoolFree(block);
    throw;
  }
  o->classTable = kScriptObjectClass;
  return object;
}

uint32_t DeleteScriptObject(uint32_t object, uint32_t flags) {
  ScriptObjectAt(object)->classTable = kScriptObjectClass;
  FreeProperties(object);
  ScriptObjectAt(object)->classTable = kScriptValueClass;
  if ((flags & 1) != 0) PoolFree(object - 4);
  return object;
}

int32_t ObjectGetKind(uint32_t) { return int32_t(ValueKind::Object); }
uint32_t ObjectGetTypeName(uint32_t) { return kScriptObjectTypeName; }
uint32_t ObjectEquals(uint32_t object, uint32_t other) { return object == other ? 1 : 0; }

uint32_t ArrayCount(uint32_t array) {
  auto a = ScriptArrayAt(array);
  if (a->begin == 0) return 0;
  return (uint32_t(a->end) - uint32_t(a->begin)) / 8;
}

void ArrayResize(uint32_t array, uint32_t n, uint32_t fill) {
  auto a = ScriptArrayAt(array);
  const uint32_t count = ArrayCount(array);
  if (n <= count) return;
  const uint32_t capacity = a->begin == 0 ? 0 : (uint32_t(a->storageEnd) - uint32_t(a->begin)) / 8;
  if (n > capacity) {
    // Grown by half again at least, as a standard vector does; sizes in 64 bits.
    uint64_t wanted = uint64_t(capacity) + capacity / 2;
    if (wanted < n) wanted = n;
    const uint64_t bytes = wanted * 8;
    if (bytes > PoolFreeBytes() || bytes > 0xFFFFFFF0u) console::ThrowLengthError(kVectorTooLongText);
    const uint32_t storage = PoolAllocOrThrow(uint32_t(bytes));
    // The references move: their counts stay.
    for (uint32_t i = 0; i < count; ++i) {
      Store<uint32_t>(storage + 8 * i, Load<uint32_t>(a->begin + 8 * i));
      Store<uint32_t>(storage + 8 * i + 4, Load<uint32_t>(a->begin + 8 * i + 4));
    }
    if (a->begin != 0) PoolFree(a->begin);
    a->begin = storage;
    a->end = storage + 8 * count;
    a->storageEnd = storage + uint32_t(bytes);
  }
  for (uint32_t i = count; i < n; ++i) CopySharedRef(a->begin + 8 * i, fill);
  a->end = uint32_t(a->begin) + 8 * n;
}

namespace {

void DestroyElements(uint32_t array) {
  auto a = ScriptArrayAt(array);
  if (a->begin != 0) {
    for (uint32_t e = a->begin; e < uint32_t(a->end); e += 8) ReleaseSharedRef(e);
    PoolFree(a->begin);
  }
  a->begin = 0;
  a->end = 0;
  a->storageEnd = 0;
}

StandInOnce member_stand_in;

// The plain object's member slots until the member operations are built.
uint32_t ObjectMemberStandIn(uint32_t result, uint32_t, uint32_t) {
  member_stand_in.Log("script", "script object members not built yet: reads absent, writes dropped");
  Store<uint32_t>(result, 0);
  Store<uint32_t>(result + 4, 0);
  return result;
}
uint32_t ObjectSetMemberStandIn(uint32_t, uint32_t, uint32_t value) {
  member_stand_in.Log("script", "script object members not built yet: reads absent, writes dropped");
  ReleaseSharedRef(value);
  return 1;
}

}  // namespace

uint32_t DeleteScriptArray(uint32_t array, uint32_t flags) {
  ScriptObjectAt(array)->classTable = kScriptArrayClass;
  DestroyElements(array);
  return DeleteScriptObject(array, flags);
}
int32_t ArrayGetKind(uint32_t) { return int32_t(ValueKind::Array); }
uint32_t ArrayGetTypeName(uint32_t) { return kScriptArrayTypeName; }

namespace {

using ObjectTableWords = std::array<uint32_t, kValueSlotCount>;

ObjectTableWords ObjectTable() {
  ObjectTableWords t{};
  t.fill(ObjectRoutine<&ValueAnswersZero>());
  t[uint32_t(ValueSlot::DeleteValue)] = kDeleteScriptObjectAddress;
  t[uint32_t(ValueSlot::GetKind)] = kObjectGetKindAddress;
  t[uint32_t(ValueSlot::GetTypeName)] = kObjectGetTypeNameAddress;
  t[uint32_t(ValueSlot::GetMember)] = ObjectRoutine<&ObjectMemberStandIn>();
  t[uint32_t(ValueSlot::SetMember)] = ObjectRoutine<&ObjectSetMemberStandIn>();
  t[uint32_t(ValueSlot::GetNameKey)] = kGetValueNameKeyAddress;
  t[uint32_t(ValueSlot::ToScriptString)] = kReturnEmptyPoolStringAddress;
  t[uint32_t(ValueSlot::ToBoolean)] = ObjectRoutine<&ValueAnswersZero>();
  t[uint32_t(ValueSlot::ToNumber)] = ObjectRoutine<&ValueToImageZero>();
  for (uint32_t slot = uint32_t(ValueSlot::IncrementValue); slot <= uint32_t(ValueSlot::ShiftRightUnsignedValue);
       ++slot) {
    t[slot] = ObjectRoutine<&ValueOperatorChangesNothing>();
  }
  t[uint32_t(ValueSlot::EqualsValue)] = kObjectEqualsAddress;
  return t;
}

ObjectTableWords ArrayTable() {
  ObjectTableWords t = ObjectTable();
  t[uint32_t(ValueSlot::DeleteValue)] = kDeleteScriptArrayAddress;
  t[uint32_t(ValueSlot::GetKind)] = kArrayGetKindAddress;
  t[uint32_t(ValueSlot::GetTypeName)] = kArrayGetTypeNameAddress;
  return t;
}

void WriteObjectTable(uint32_t table, const ObjectTableWords& words) {
  for (uint32_t slot = 0; slot < kValueSlotCount; ++slot) Store<uint32_t>(table + 4 * slot, words[slot]);
}

}  // namespace

void WriteScriptObjectClassTables() {
  WriteObjectTable(kScriptObjectClass, ObjectTable());
  WriteObjectTable(kScriptArrayClass, ArrayTable());
  console::RegisterClassType(kScriptObjectClass, kScriptObjectType);
  console::RegisterClassType(kScriptObjectClass, kScriptValueType);
  console::RegisterClassType(kScriptArrayClass, kScriptArrayType);
  console::RegisterClassType(kScriptArrayClass, kScriptObjectType);
  console::RegisterClassType(kScriptArrayClass, kScriptValueType);
}

void WriteScriptObjectTypeNames() {
  rex::WriteGuestString(kScriptObjectTypeName, "object");
  rex::WriteGuestString(kScriptArrayTypeName, "array");
}

void RegisterScriptObjectClassRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kDeleteScriptObjectAddress, &rex::GuestAdapter<&DeleteScriptObject>);
  builder.Add(kObjectGetKindAddress, &rex::GuestAdapter<&ObjectGetKind>);
  builder.Add(kObjectGetTypeNameAddress, &rex::GuestAdapter<&ObjectGetTypeName>);
  builder.Add(kObjectEqualsAddress, &rex::GuestAdapter<&ObjectEquals>);
  AddObjectRoutine<&ObjectMemberStandIn>(builder);
  AddObjectRoutine<&ObjectSetMemberStandIn>(builder);
  builder.Add(kDeleteScriptArrayAddress, &rex::GuestAdapter<&DeleteScriptArray>);
  builder.Add(kArrayGetKindAddress, &rex::GuestAdapter<&ArrayGetKind>);
  builder.Add(kArrayGetTypeNameAddress, &rex::GuestAdapter<&ArrayGetTypeName>);
}

}  // namespace game
