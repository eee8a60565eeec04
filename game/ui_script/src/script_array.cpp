// Script arrays: members are the elements of a vector of references, named
// by the integer value of the member name; and the two context operations
// that build an array and an object literal from the operand stack.
#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_runtime/name_keys.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/script_string.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_script/script_array.h"
#include "game/ui_script/script_object.h"
#include "game/ui_script/script_slots.h"
#include "game/ui_script/script_stack.h"
#include "game/ui_script/script_value.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// Overwrites without releasing, so it suits raw stack words. Used on a live reference it would
// lose a count.
void EmptyRefAt(uint32_t ref) {
  SharedRefAt(ref)->object = 0;
  SharedRefAt(ref)->countCell = 0;
}

}  // namespace

// Turns a member name into an element index by way of a temporary script string. The signed result
// is reinterpreted, so -1 becomes 4294967295, which the range tests of the readers reject.
uint32_t ArrayElementIndex(uint32_t key) {
  GuestStackFrame frame;
  const uint32_t text = frame.Allocate(sizeof(PoolString));
  GetNameKeyText(text, key);
  const uint32_t temporary = frame.Allocate(sizeof(ScriptString));
  try {
    ConstructScriptString(temporary, text);
  } catch (...) {
    PoolStringTidy(text, 1, 0);
    throw;
  }
  // The name text has served its purpose once the script string is built; it is released here and
  // in the failure branch alike.
  PoolStringTidy(text, 1, 0);
  const uint32_t index = uint32_t(StringToInteger(temporary));
  DestroyScriptString(temporary);
  return index;
}

// Follows construction order: base class word and property tree, then the array's class word. The
// three storage words must be zero before ArrayReserve, which reads them to find the present
// capacity. n is room, not length: the array starts with no elements.
uint32_t ConstructScriptArray(uint32_t object, uint32_t n) {
  auto a = ScriptArrayAt(object);
  a->base.classTable = kScriptObjectClass;
  a->base.memberProvider = 0;
  PropertyTreeConstruct(object + offsetof(ScriptObject, properties));
  a->base.classTable = kScriptArrayClass;
  a->begin = 0;
  a->end = 0;
  a->storageEnd = 0;
  ArrayReserve(object, n);
  return object;
}

// Grows the storage to exactly n elements and leaves the element count as it was. With no storage
// and n = 4 it takes 32 bytes, sets end to the start and storageEnd 32 bytes on. A smaller or
// equal n changes nothing.
void ArrayReserve(uint32_t array, uint32_t n) {
  auto a = ScriptArrayAt(array);
  const uint32_t capacity = a->begin == 0 ? 0 : (uint32_t(a->storageEnd) - uint32_t(a->begin)) / 8;
  if (n <= capacity) return;
  // Computed in 64 bits, because 0x20000000 elements would wrap to 0 bytes in 32. A negative
  // script count arrives here as a huge n and ends in the length error.
  const uint64_t bytes = uint64_t(n) * 8;
  if (bytes > PoolFreeBytes() || bytes > 0xFFFFFFF0u) console::ThrowLengthError(kVectorTooLongText);
  const uint32_t count = ArrayCount(array);
  const uint32_t storage = PoolAllocOrThrow(uint32_t(bytes));
  // References move as raw word pairs and the old block is freed without releasing them, so no
  // count changes.
  for (uint32_t i = 0; i < 2 * count; ++i) Store<uint32_t>(storage + 4 * i, Load<uint32_t>(a->begin + 4 * i));
  if (a->begin != 0) PoolFree(a->begin);
  a->begin = storage;
  a->end = storage + 8 * count;
  a->storageEnd = storage + uint32_t(bytes);
}

// Named members come first, and just an empty answer there falls through to the elements. An index
// at or past the count gives a fresh undefined value, while an element that is itself empty is
// copied out as an empty reference.
uint32_t ArrayGetMember(uint32_t out, uint32_t array, uint32_t key) {
  GuestStackFrame frame;
  const uint32_t temporary = frame.Allocate(sizeof(SharedRef));
  GetMemberThroughClass(temporary, array, key);
  if (SharedRefAt(temporary)->object != 0) {
    CopySharedRef(out, temporary);
    ReleaseSharedRef(temporary);
    return out;
  }
  ReleaseSharedRef(temporary);
  const uint32_t i = ArrayElementIndex(key);
  if (ScriptArrayAt(array)->begin == 0 || i >= ArrayCount(array)) return InitSharedRef(out, NewUndefinedValue());
  CopySharedRef(out, ScriptArrayAt(array)->begin + 8 * i);
  return out;
}

// Takes over value on both paths and answers 1 unless something raises. The class lookup is
// offered the name first, with its own copy of the reference; the name is read as an index when
// that lookup answers 0.
uint32_t ArraySetMember(uint32_t array, uint32_t key, uint32_t value) {
  try {
    GuestStackFrame frame;
    const uint32_t copy = frame.Allocate(sizeof(SharedRef));
    CopySharedRef(copy, value);
    if (SetMemberThroughClass(array, key, copy) == 0) {
      const uint32_t i = ArrayElementIndex(key);
      if (i == 0xFFFFFFFFu) {
        // i + 1 wraps: no element can be made for it.
        static OnceFlag once;
        if (once.First()) CoreLogger()->warn("[script] array element 4294967295 written: refused");
      } else {
        // Writing element 5 of a two-element array resizes it to 6, with 2 to 4 left undefined.
        if (ScriptArrayAt(array)->begin == 0 || i >= ArrayCount(array)) {
          ScriptLocals fill(1);
          InitSharedRef(fill[0], NewUndefinedValue());
          ArrayResize(array, i + 1, fill[0]);
        }
        AssignSharedRef(ScriptArrayAt(array)->begin + 8 * i, value);
      }
    }
  } catch (...) {
    ReleaseSharedRef(value);
    throw;
  }
  ReleaseSharedRef(value);
  return 1;
}

// Empties the element and leaves the count alone, so later elements keep their indices.
void ArrayClearElement(uint32_t array, uint32_t key) {
  const uint32_t i = ArrayElementIndex(key);
  // At or past the count there is no element to clear.
  if (ScriptArrayAt(array)->begin == 0 || i >= ArrayCount(array)) return;
  GuestStackFrame frame;
  const uint32_t empty = frame.Allocate(sizeof(SharedRef));
  EmptyRefAt(empty);
  AssignSharedRef(ScriptArrayAt(array)->begin + 8 * i, empty);
}

// Appends null and then the indices in ascending order: three elements give null, 0, 1, 2. A
// reader popping from the back meets null last. When ChargeScriptWork answers 0 the loop ends
// early and the list is shorter.
void ArrayEnumerateIndices(uint32_t array, uint32_t list) {
  AppendNewValue(list, NewNullValue());
  const uint32_t count = ArrayCount(array);
  for (uint32_t i = 0; i < count && ChargeScriptWork(1); ++i) AppendNewValue(list, NewIntegerCell(int32_t(i)));
}

void ArrayEnumerateValues(uint32_t array, uint32_t list) {
  AppendNewValue(list, NewNullValue());
  // Each step re-reads the storage: appending may not move it, but the
  // count is the array's own.
  for (uint32_t i = 0; i < ArrayCount(array) && ChargeScriptWork(1); ++i) {
    const uint32_t element = ScriptArrayAt(array)->begin + 8 * i;
    if (SharedRefAt(element)->object == 0) {
      // An empty element appended as an empty reference.
      GuestStackFrame frame;
      const uint32_t empty = frame.Allocate(sizeof(SharedRef));
      EmptyRefAt(empty);
      // LinkRefAtBack tests neither the head nor the limit, so both are tested here, and the
      // element is skipped when it cannot be linked. PushRef would have turned the empty reference
      // into an undefined value.
      if (ListAt(list)->head == 0 || ListAt(list)->count >= kScriptStackLimit) continue;
      LinkRefAtBack(list, empty);
    } else {
      AppendToList(list, element);
    }
  }
}

// Releases the elements, then their storage, then the base part. The walk stops at end, since the
// room up to storageEnd holds no references.
uint32_t DestroyScriptArray(uint32_t array) {
  auto a = ScriptArrayAt(array);
  a->base.classTable = kScriptArrayClass;
  if (a->begin != 0) {
    for (uint32_t e = a->begin; e < uint32_t(a->end); e += 8) ReleaseSharedRef(e);
    PoolFree(a->begin);
  }
  a->begin = 0;
  a->end = 0;
  a->storageEnd = 0;
  DestroyScriptObjectBase(array);
  return array;
}

// Bit 0 of flags asks for the memory too. The block begins at the size word 4 bytes before the
// object, so that is the address freed.
uint32_t DeleteScriptArray(uint32_t array, uint32_t flags) {
  DestroyScriptArray(array);
  if ((flags & 1) != 0) PoolFree(array - 4);
  return array;
}

uint32_t NewScriptArray(uint32_t n) {
  const uint32_t block = PoolAllocOrThrow(kScriptArrayBlockSize);
  Store<uint32_t>(block, kScriptArrayBlockSize);
  // A failed construction leaves a plain object whose block the pool's
  // reset takes back.
  return ConstructScriptArray(block + 4, n);
}

// Expects the count on top and the first element right under it. From c, b, a, 3 with 3 on top, it
// takes a, b, c and pushes the array a, b, c. A count of 0 pushes an empty array.
void InitArray(uint32_t context) {
  ScriptLocals local(3);  // count, array, value
  TakeTop(context, local[0]);
  const int32_t n = IntegerOf(local.Object(0));
  InitSharedRef(local[1], NewScriptArray(uint32_t(n)));
  const uint32_t array = local.Object(1);
  for (int32_t i = 0; i < n; ++i) {
    // Tested before each take, because TakeTop on an empty stack would add undefined elements. The
    // elements gathered so far are kept.
    if (StackCount(context) == 0) {
      ReportScriptFault(context, "array literal longer than the operand stack");
      break;
    }
    TakeTop(context, local[2]);
    const uint32_t count = ArrayCount(array);
    // Growing by one with the taken value as the fill appends it. The local is then released so
    // that the next take can write into it.
    ArrayResize(array, count + 1, local[2]);
    ReleaseSharedRef(local[2]);
  }
  PushRef(context, local[1]);
}

// Under the count lie pairs with the value above its name: from x, 5, 1 with 1 on top, the object
// gets member x = 5. Should a name occur twice, the pair nearer the top is set first and the
// deeper one after it.
void InitObject(uint32_t context) {
  ScriptLocals local(4);  // count, object, value, name
  TakeTop(context, local[0]);
  const int32_t n = IntegerOf(local.Object(0));
  InitSharedRef(local[1], NewPlainScriptObject());
  const uint32_t object = local.Object(1);
  for (int32_t i = 0; i < n; ++i) {
    if (StackCount(context) < 2) {
      ReportScriptFault(context, "object literal longer than the operand stack");
      break;
    }
    TakeTop(context, local[2]);
    TakeTop(context, local[3]);
    // Declared inside the loop so that the key and the copy give their stack words back on each
    // pass, however long the literal is.
    GuestStackFrame frame;
    const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
    const uint32_t name = local.Object(3);
    CallGuest(ValueRoutine(name, ValueSlot::GetNameKey), key, name, context);
    const uint32_t copy = frame.Allocate(sizeof(SharedRef));
    // SetMember takes over the reference it is given; the copy leaves local[2] to be released
    // below.
    CopySharedRef(copy, local[2]);
    CallGuest(ValueRoutine(object, ValueSlot::SetMember), object, key, copy);
    ReleaseSharedRef(local[2]);
    ReleaseSharedRef(local[3]);
  }
  PushRef(context, local[1]);
}

void RegisterScriptArrayRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kConstructScriptArrayAddress, &rex::GuestAdapter<&ConstructScriptArray>);
  builder.Add(kArrayGetMemberAddress, &rex::GuestAdapter<&ArrayGetMember>);
  builder.Add(kArraySetMemberAddress, &rex::GuestAdapter<&ArraySetMember>);
  builder.Add(kArrayClearElementAddress, &rex::GuestAdapter<&ArrayClearElement>);
  builder.Add(kArrayEnumerateIndicesAddress, &rex::GuestAdapter<&ArrayEnumerateIndices>);
  builder.Add(kArrayEnumerateValuesAddress, &rex::GuestAdapter<&ArrayEnumerateValues>);
  builder.Add(kDestroyScriptArrayAddress, &rex::GuestAdapter<&DestroyScriptArray>);
  builder.Add(kInitArrayAddress, &rex::GuestAdapter<&InitArray>);
  builder.Add(kInitObjectAddress, &rex::GuestAdapter<&InitObject>);
}

}  // namespace game
