/*
 * Builds, copies and destroys two kinds of script object in guest memory, a script function and an
 * object holding one text, each passed around as a guest address. A constructor sets up the common
 * object part first and then puts its own class table over it; a destructor works the other way
 * round, giving back its own parts before the common base. The delete routines add the release of
 * the pool block. RegisterFunctionObjectRoutines ties the routines to the addresses that guest
 * code calls.
 */
#include "game/ui_script/function_objects.h"

#include "console/crt.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_script/script_value.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// Leaves the plain script object's class table in place, so a caller must store its own table
// after this call, not before.
void ObjectBase(uint32_t object) {
  ScriptObjectAt(object)->classTable = kScriptObjectClass;
  ScriptObjectAt(object)->memberProvider = 0;
  PropertyTreeConstruct(object + offsetof(ScriptObject, properties));
}

// Room for n parameter words, the vector left empty.
void ReserveParameters(uint32_t function, uint32_t n) {
  // With n of 0 the three vector words are not touched; callers have to null them beforehand.
  if (n == 0) return;
  // Widened before multiplying: n = 0x40000000 gives 0x100000000 here and fails the check below,
  // where 32 bits would wrap to 0.
  const uint64_t bytes = uint64_t(n) * 4;
  if (bytes > PoolFreeBytes() || bytes > 0xFFFFFFF0u) console::ThrowLengthError(kVectorTooLongText);
  auto f = GuestRef<ScriptFunction>(function);
  // Allocated before the fields are stored, so a throw leaves the vector as the caller set it.
  const uint32_t storage = PoolAllocOrThrow(uint32_t(bytes));
  f->parametersBegin = storage;
  // End equals begin although the room is there; the caller moves it after filling. For n = 3 and
  // storage 0x1000, the storage end is 0x100C.
  f->parametersEnd = storage;
  f->parametersStorageEnd = storage + uint32_t(bytes);
}

}  // namespace

// Counts 4-byte words between begin and end: 0x1000 to 0x100C gives 3. A null begin means no
// storage and counts as 0.
uint32_t FunctionParameterCount(uint32_t function) {
  auto f = GuestRef<ScriptFunction>(function);
  return f->parametersBegin == 0 ? 0 : (uint32_t(f->parametersEnd) - uint32_t(f->parametersBegin)) / 4;
}

// A zero or negative n makes a function without parameters, and entries is then not read.
// Otherwise the n words are copied into storage the function owns.
uint32_t ConstructScriptFunction(uint32_t object, uint32_t context, uint32_t position, int32_t n, int32_t registers,
                                 uint32_t flags, uint32_t entries) {
  ObjectBase(object);
  auto f = GuestRef<ScriptFunction>(object);
  f->context = context;
  f->codePosition = position;
  f->base.classTable = kScriptFunctionClass;
  // The object's memory may hold anything before this, and a null begin is what the count and the
  // destructor take as "no storage".
  f->parametersBegin = 0;
  f->parametersEnd = 0;
  f->parametersStorageEnd = 0;
  f->registerCount = registers;
  f->presetFlags = flags;
  if (n > 0) {
    ReserveParameters(object, uint32_t(n));
    for (int32_t i = 0; i < n; ++i) Store<uint32_t>(f->parametersBegin + 4 * uint32_t(i), Load<uint32_t>(entries + 4 * uint32_t(i)));
    f->parametersEnd = f->parametersBegin + 4 * uint32_t(n);
  }
  return object;
}

// The copy gets parameter storage of its own, because each function frees its array when
// destroyed. Properties are not carried over: the copy starts with the fresh property tree from
// ObjectBase.
uint32_t CopyScriptFunction(uint32_t object, uint32_t source) {
  ObjectBase(object);
  auto f = GuestRef<ScriptFunction>(object);
  auto s = GuestRef<ScriptFunction>(source);
  f->base.classTable = kScriptFunctionClass;
  f->context = s->context;
  f->codePosition = s->codePosition;
  f->parametersBegin = 0;
  f->parametersEnd = 0;
  f->parametersStorageEnd = 0;
  const uint32_t n = FunctionParameterCount(source);
  if (n > 0) {
    ReserveParameters(object, n);
    for (uint32_t i = 0; i < n; ++i) Store<uint32_t>(f->parametersBegin + 4 * i, Load<uint32_t>(s->parametersBegin + 4 * i));
    f->parametersEnd = f->parametersBegin + 4 * n;
  }
  f->registerCount = s->registerCount;
  f->presetFlags = s->presetFlags;
  return object;
}

// Frees the parameter array and nulls its three words before the base is destroyed.
uint32_t DestroyScriptFunction(uint32_t function) {
  auto f = GuestRef<ScriptFunction>(function);
  f->base.classTable = kScriptFunctionClass;
  if (f->parametersBegin != 0) PoolFree(f->parametersBegin);
  f->parametersBegin = 0;
  f->parametersEnd = 0;
  f->parametersStorageEnd = 0;
  DestroyScriptObjectBase(function);
  return function;
}

// Bit 0 of flags asks for the memory back as well. The object starts 4 bytes into its pool block,
// hence the -4; after that the returned address no longer points at a live object.
uint32_t DeleteScriptFunction(uint32_t function, uint32_t flags) {
  DestroyScriptFunction(function);
  if ((flags & 1) != 0) PoolFree(function - 4);
  return function;
}

int32_t FunctionGetKind(uint32_t) { return int32_t(ValueKind::Function); }
uint32_t FunctionGetTypeName(uint32_t) { return kScriptFunctionTypeName; }
uint32_t FunctionGetContext(uint32_t function) { return GuestRef<ScriptFunction>(function)->context; }

// The text is constructed in place inside the object, so it shares the object's block and needs
// its own teardown in DestroyStringHolderObject.
uint32_t ConstructStringHolderObject(uint32_t object) {
  ObjectBase(object);
  ScriptObjectAt(object)->classTable = kStringHolderClass;
  ConstructEmptyScriptString(object + offsetof(StringHolderObject, text));
  return object;
}

uint32_t DestroyStringHolderObject(uint32_t object) {
  ScriptObjectAt(object)->classTable = kStringHolderClass;
  DestroyScriptString(object + offsetof(StringHolderObject, text));
  DestroyScriptObjectBase(object);
  return object;
}

uint32_t DeleteStringHolderObject(uint32_t object, uint32_t flags) {
  DestroyStringHolderObject(object);
  if ((flags & 1) != 0) PoolFree(object - 4);
  return object;
}

int32_t HolderGetKind(uint32_t) { return int32_t(ValueKind::StringHolder); }
uint32_t HolderGetTypeName(uint32_t) { return kStringHolderTypeName; }

// FunctionGetContext is entered under an address obtained from HostRoutineAddress, while the
// others use fixed guest addresses.
void RegisterFunctionObjectRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kConstructScriptFunctionAddress, &rex::GuestAdapter<&ConstructScriptFunction>);
  builder.Add(kCopyScriptFunctionAddress, &rex::GuestAdapter<&CopyScriptFunction>);
  builder.Add(kDestroyScriptFunctionAddress, &rex::GuestAdapter<&DestroyScriptFunction>);
  builder.Add(kDeleteScriptFunctionAddress, &rex::GuestAdapter<&DeleteScriptFunction>);
  builder.Add(kFunctionGetKindAddress, &rex::GuestAdapter<&FunctionGetKind>);
  builder.Add(kFunctionGetTypeNameAddress, &rex::GuestAdapter<&FunctionGetTypeName>);
  builder.Add(rex::HostRoutineAddress<&FunctionGetContext>(), &rex::GuestAdapter<&FunctionGetContext>);
  builder.Add(kConstructStringHolderObjectAddress, &rex::GuestAdapter<&ConstructStringHolderObject>);
  builder.Add(kDestroyStringHolderObjectAddress, &rex::GuestAdapter<&DestroyStringHolderObject>);
  builder.Add(kDeleteStringHolderObjectAddress, &rex::GuestAdapter<&DeleteStringHolderObject>);
  builder.Add(kHolderGetKindAddress, &rex::GuestAdapter<&HolderGetKind>);
  builder.Add(kHolderGetTypeNameAddress, &rex::GuestAdapter<&HolderGetTypeName>);
}

}  // namespace game
