/*
 * Supplies the shared routines beneath script values: comparing name keys, forwarding member
 * access to an object's provider, emptying and extending reference lists, and making null values.
 * An object without a provider has no members here: reads and calls give an empty reference and
 * writes report failure. Provider answers pass through a temporary on the guest stack, which is
 * released once the result has been set. The lists are circular through a head node, and the other
 * nodes each own one reference.
 */
#include "game/ui_runtime/script_objects.h"

#include "game/support/stack_frame.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

GuestRef<ScriptNameKey> Key(uint32_t key) { return GuestRef<ScriptNameKey>(key); }

uint32_t Provider(uint32_t object) { return GuestRef<ScriptObjectHead>(object)->memberProvider; }

void MakeEmpty(uint32_t ref) {
  SharedRefAt(ref)->object = 0;
  SharedRefAt(ref)->countCell = 0;
}

// The provider's answer in `temporary` becomes the result (a copy of a
// non-empty one); the temporary is released.
uint32_t TakeAnswer(uint32_t result, uint32_t temporary) {
  if (SharedRefAt(temporary)->object != 0) {
    CopySharedRef(result, temporary);
  } else {
    MakeEmpty(result);
  }
  ReleaseSharedRef(temporary);
  return result;
}

}  // namespace

// Keys match by index or by string address, never by text: two keys with index 5 are equal, index
// 5 against an interned key is not, and two interned keys need the same address. Owners are not
// compared, so the answer is meaningful only for keys of one context.
uint32_t ScriptNameEquals(uint32_t a, uint32_t b) {
  const int32_t ia = Key(a)->symbolIndex, ib = Key(b)->symbolIndex;
  if (ia != -1 && ib != -1) return ia == ib ? 1 : 0;
  if (ia != -1 || ib != -1) return 0;
  return Key(a)->internedString == Key(b)->internedString ? 1 : 0;
}

// Equal texts give 0 in both directions, as a strict ordering requires.
uint32_t PoolStringLess(uint32_t a, uint32_t b) {
  const uint32_t length_a = GuestRef<PoolString>(a)->length;
  const uint32_t length_b = GuestRef<PoolString>(b)->length;
  return StringCompareText(a, 0, length_a, StringData(b), length_b) < 0 ? 1 : 0;
}

uint32_t GetMemberThroughClass(uint32_t result, uint32_t object, uint32_t name) {
  const uint32_t provider = Provider(object);
  if (provider == 0) {
    // The answer is an empty reference, not an undefined value, so a caller can tell that no
    // member was there.
    MakeEmpty(result);
    return result;
  }
  GuestStackFrame frame;
  const uint32_t temporary = frame.Allocate(sizeof(SharedRef));
  MakeEmpty(temporary);
  CallGuest(VirtualRoutine(provider, kProviderGetMemberSlot), temporary, provider, object, name);
  return TakeAnswer(result, temporary);
}

// Consumes ref: it is released on both paths, even without a provider, so the caller must not
// release it again. The provider gets a separate copy, which is not released here but left to it.
uint32_t SetMemberThroughClass(uint32_t object, uint32_t name, uint32_t ref) {
  uint32_t result = 0;
  if (const uint32_t provider = Provider(object); provider != 0) {
    GuestStackFrame frame;
    const uint32_t copy = frame.Allocate(sizeof(SharedRef));
    CopySharedRef(copy, ref);
    const uint32_t done = CallGuest<uint32_t>(VirtualRoutine(provider, kProviderSetMemberSlot), provider, object, name,
                                              copy);
    // Only the low byte carries the guest's boolean. A register value of 0x100 therefore counts as
    // failure.
    result = (done & 0xFF) != 0 ? 1 : 0;
  }
  ReleaseSharedRef(ref);
  return result;
}

uint32_t CallMemberThroughClass(uint32_t result, uint32_t object, uint32_t name, uint32_t arguments) {
  const uint32_t provider = Provider(object);
  if (provider == 0) {
    MakeEmpty(result);
    return result;
  }
  auto vector = GuestRef<PoolVector>(arguments);
  const uint32_t first = vector->first;
  // The vector is passed on as a count and the address of its first element: first 0x1000 and last
  // 0x1018 give 3 references of 8 bytes. With no arguments the address is 0.
  const uint32_t count = first != 0 ? (vector->last - first) / sizeof(SharedRef) : 0;
  const uint32_t argument_address = count > 0 ? first : 0;
  GuestStackFrame frame;
  const uint32_t temporary = frame.Allocate(sizeof(SharedRef));
  MakeEmpty(temporary);
  CallGuest(VirtualRoutine(provider, kProviderCallMemberSlot), temporary, provider, object, name, count,
            argument_address);
  return TakeAnswer(result, temporary);
}

void ClearRefList(uint32_t list) {
  auto l = GuestRef<PoolList>(list);
  const uint32_t head = l->head;
  if (head == 0) return;
  auto links = GuestRef<PoolListLinks>(head);
  uint32_t node = links->next;
  // The head is closed on itself before the first release, so code run by a release already sees
  // an empty list and not nodes about to be freed. The head node itself stays allocated, ready for
  // reuse.
  links->next = head;
  links->prev = head;
  l->count = 0;
  while (node != head && node != 0) {
    // The link must be read before PoolFree gives the node back.
    const uint32_t next = GuestRef<PoolListLinks>(node)->next;
    ReleaseSharedRef(node + offsetof(SharedRefNode, value));
    PoolFree(node);
    node = next;
  }
}

uint32_t SameKind(uint32_t a, uint32_t b) {
  const int32_t kind_b = CallGuest<int32_t>(VirtualRoutine(b, kValueKindSlot), b);
  const int32_t kind_a = CallGuest<int32_t>(VirtualRoutine(a, kValueKindSlot), a);
  return kind_a == kind_b ? 1 : 0;
}

float IntegerValueToNumber(uint32_t value) {
  // Goes through single precision, so large integers are rounded: 16777217 comes back as 16777216.
  return float(double(CallGuest<int32_t>(VirtualRoutine(value, kValueToIntegerSlot), value)));
}

// Returns 0 when the pool has no block to give, where PoolAllocOrThrow would not return normally.
uint32_t NewEmptyObject8() {
  const uint32_t block = PoolAlloc(kEmptyObjectBlockSize);
  if (block == 0) return 0;
  Store<uint32_t>(block, kEmptyObjectBlockSize);
  const uint32_t object = block + 4;
  auto head = GuestRef<ScriptObjectHead>(object);
  head->classTable = kNullValueClass;
  head->memberProvider = 0;
  return object;
}

void AppendNewEmptyObject(uint32_t, uint32_t list) {
  GuestStackFrame frame;
  const uint32_t temporary = frame.Allocate(sizeof(SharedRef));
  InitSharedRef(temporary, NewEmptyObject8());
  const uint32_t head = GuestRef<PoolList>(list)->head;
  // The node is created already pointing at the head and the old tail, and the later stores hook
  // it in from both sides. The head's prev changes first, so the old tail must then be reached
  // through the node's own prev.
  const uint32_t node = NewPoolPair(list, head, GuestRef<PoolListLinks>(head)->prev, temporary);
  ListIncreaseSize(list, 1);
  GuestRef<PoolListLinks>(head)->prev = node;
  GuestRef<PoolListLinks>(GuestRef<PoolListLinks>(node)->prev)->next = node;
  ReleaseSharedRef(temporary);
}

void RegisterScriptObjectRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kScriptNameEqualsAddress, &rex::GuestAdapter<&ScriptNameEquals>);
  builder.Add(kPoolStringLessAddress, &rex::GuestAdapter<&PoolStringLess>);
  builder.Add(kGetMemberThroughClassAddress, &rex::GuestAdapter<&GetMemberThroughClass>);
  builder.Add(kSetMemberThroughClassAddress, &rex::GuestAdapter<&SetMemberThroughClass>);
  builder.Add(kCallMemberThroughClassAddress, &rex::GuestAdapter<&CallMemberThroughClass>);
  builder.Add(kClearRefListAddress, &rex::GuestAdapter<&ClearRefList>);
  builder.Add(kSameKindAddress, &rex::GuestAdapter<&SameKind>);
  builder.Add(kIntegerValueToNumberAddress, &rex::GuestAdapter<&IntegerValueToNumber>);
  builder.Add(kNewEmptyObject8Address, &rex::GuestAdapter<&NewEmptyObject8>);
  builder.Add(kAppendNewEmptyObjectAddress, &rex::GuestAdapter<&AppendNewEmptyObject>);
}

}  // namespace game
