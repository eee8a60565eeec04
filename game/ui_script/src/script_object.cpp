/*
 * Implements the plain script object, a property map with an optional member provider, and fills
 * the guest class tables of the object-like classes. Values live in guest memory and are reached
 * by address, so calls on a value go through the slots of its class table, and arrays, display
 * objects, functions and holders start from the plain object's slots and replace some of them.
 * Reads ask the class first and the object's own properties second. Writes let the class take the
 * value first and store it in the map only when it declines. A setter takes over the reference it
 * is given, so callers that need to keep theirs pass a copy. Walks over the properties are charged
 * to the script work budget and can stop early.
 */
#include "game/ui_script/script_object.h"

#include <array>
#include <functional>

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_runtime/script_names.h"
#include "game/ui_runtime/tree_engine.h"
#include "game/ui_script/display_script_object.h"
#include "game/ui_script/function_objects.h"
#include "game/ui_script/script_array.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_slots.h"
#include "game/ui_script/script_stack.h"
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

// Gives the address a table slot stores for a host function. AddObjectRoutine registers the
// adapter under that same address, so a slot and its registration must name the same function.
template <auto Fn> uint32_t ObjectRoutine() { return rex::HostRoutineAddress<Fn>(); }
template <auto Fn> void AddObjectRoutine(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<Fn>(), &rex::GuestAdapter<Fn>);
}

}  // namespace

// Erases every node but keeps the head, so the map can be filled again. The head's links still
// lead to the erased nodes after the subtree is gone, which is why ResetHead must follow. A map
// without a head is left as it is.
void ClearProperties(uint32_t object) {
  const uint32_t map = object + offsetof(ScriptObject, properties);
  const uint32_t head = tree::Head(map);
  if (head == 0) return;
  PropertyTreeEraseSubtree(map, tree::Root(map));
  tree::ResetHead(map);
}

// Tears down from derived to base: the object carries the object class while its properties are
// released and the base value class once they are gone. Clearing the head field makes later
// lookups answer 0 and a second teardown find nothing to free. The object's own block is not freed
// here.
void DestroyScriptObjectBase(uint32_t object) {
  ScriptObjectAt(object)->classTable = kScriptObjectClass;
  ClearProperties(object);
  auto tree = GuestRef<PoolTree>(object + offsetof(ScriptObject, properties));
  if (tree->head != 0) PoolFree(tree->head);
  tree->head = 0;
  ScriptObjectAt(object)->classTable = kScriptValueClass;
}

// The block starts with a word holding its size, and the object begins 4 bytes later: a block at
// 0x1000 gives an object at 0x1004. DeleteScriptObject subtracts the same 4 to get back to the
// block. The returned object carries no reference yet; the caller wraps it in one.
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
    // Building the tree can throw. The block is then freed by its own address, not the object's,
    // and the object class is set only after the map exists.
    PropertyTreeConstruct(object + offsetof(ScriptObject, properties));
  } catch (...) {
    PoolFree(block);
    throw;
  }
  o->classTable = kScriptObjectClass;
  return object;
}

// Bit 0 of flags asks for the memory to be freed as well; without it the object is only torn down
// and its block stays with the caller. The address is returned in both cases, so after a free it
// must not be read through.
uint32_t DeleteScriptObject(uint32_t object, uint32_t flags) {
  DestroyScriptObjectBase(object);
  if ((flags & 1) != 0) PoolFree(object - 4);
  return object;
}

int32_t ObjectGetKind(uint32_t) { return int32_t(ValueKind::Object); }
uint32_t ObjectGetTypeName(uint32_t) { return kScriptObjectTypeName; }
// Equality is identity: two objects with the same properties are still unequal.
uint32_t ObjectEquals(uint32_t object, uint32_t other) { return object == other ? 1 : 0; }
uint32_t ObjectGetProvider(uint32_t object) { return ScriptObjectAt(object)->memberProvider; }
void ObjectInstallProvider(uint32_t object, uint32_t provider) { ScriptObjectAt(object)->memberProvider = provider; }

namespace {

using tree::kPropertyShape;
// Offsets from a node's address to its key and to its reference. A node address plus one of them
// can be passed straight to the name and reference functions.
constexpr uint32_t kNodeKey = offsetof(PropertyTreeNode, value) + offsetof(NamedRef, name);
constexpr uint32_t kNodeRef = offsetof(PropertyTreeNode, value) + offsetof(NamedRef, ref);
uint32_t MapOf(uint32_t object) { return object + offsetof(ScriptObject, properties); }

// Provider chains a script built may loop: member access follows them this
// deep at most.
thread_local uint32_t provider_depth = 0;
OnceFlag deep_chain_logged;
// Counts nested member accesses on this thread, shared by get, set and call. The counter rises
// even when the access is refused and the destructor lowers it in either case, so it stays
// balanced through early returns and exceptions. With a limit of N, the Nth nested access passes
// and the next one is refused.
class ProviderDepth {
 public:
  ProviderDepth() : ok_(++provider_depth <= kProviderDepthLimit) {
    if (!ok_ && deep_chain_logged.First()) {
      CoreLogger()->warn("[script] member providers nested past {}: the member reads absent", kProviderDepthLimit);
    }
  }
  ~ProviderDepth() { --provider_depth; }
  ProviderDepth(const ProviderDepth&) = delete;
  ProviderDepth& operator=(const ProviderDepth&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// Overwrites the reference without releasing what it held. Use it only on fresh memory or on a
// slot whose reference something else has already taken over.
void MakeEmptyRef(uint32_t ref) {
  SharedRefAt(ref)->object = 0;
  SharedRefAt(ref)->countCell = 0;
}

}  // namespace

// Has three outcomes: 0 when the map has no head, the head when the key is absent, and otherwise
// the node. Callers that read the node must rule out both 0 and the head.
uint32_t PropertyFind(uint32_t map, uint32_t key) {
  const uint32_t head = tree::Head(map);
  if (head == 0) return 0;
  const uint32_t lb = tree::LowerBound(kPropertyShape, map, [key](uint32_t value) {
    return CompareScriptIds(value + offsetof(NamedRef, name), key) != 0;
  });
  // The lower bound is the first node not ordered before the key, so it matches unless the key is
  // ordered before it. With keys 10, 20 and 30, seeking 25 lands on 30, and since 25 comes before
  // 30 the key is absent; seeking 20 lands on 20 and matches.
  if (lb == head || CompareScriptIds(key, lb + kNodeKey) != 0) return head;
  return lb;
}

// Finds the reference stored under key, inserting an empty one when there is none, and returns the
// address of the reference, not of the node. The map must have its head node, because a new node
// is linked to it.
uint32_t PropertySubscript(uint32_t map, uint32_t key) {
  const uint32_t found = PropertyFind(map, key);
  const uint32_t head = tree::Head(map);
  if (found != head) return found + kNodeRef;
  // The length check and the allocation can throw, and both come before any link is changed, so a
  // failure leaves the tree as it was.
  tree::CheckInsertLength(map);
  uint32_t parent = head;
  bool add_left = true;
  // Walks down to a free place, remembering the last node and the side taken. The search above
  // found no equal key, so the order is strict. In an empty tree the loop does not run and the
  // node is added to the left of the head.
  for (uint32_t n = tree::Root(map); !tree::IsNil(kPropertyShape, n);) {
    parent = n;
    add_left = CompareScriptIds(key, n + kNodeKey) != 0;
    n = add_left ? tree::Left(n) : tree::Right(n);
  }
  const uint32_t node = PoolAllocOrThrow(sizeof(PropertyTreeNode));
  // The head doubles as the nil leaf, so a new node starts with it as both children.
  tree::SetLeft(node, head);
  tree::SetParent(node, parent);
  tree::SetRight(node, head);
  // The key is 16 bytes, copied as four words. The new node then gets its own empty reference,
  // since pool memory is not assumed to be cleared.
  for (uint32_t i = 0; i < 16; i += 4) Store<uint32_t>(node + kNodeKey + i, Load<uint32_t>(key + i));
  MakeEmptyRef(node + kNodeRef);
  tree::SetColour(kPropertyShape, node, kRed);
  Store<uint8_t>(node + kPropertyShape.nil, 0);
  tree::SetCount(map, tree::Count(map) + 1);
  tree::LinkAndRebalance(kPropertyShape, map, add_left, parent, node);
  return node + kNodeRef;
}

// Takes the node out of the tree before its reference is released, so by the time the value goes
// the map no longer leads to the node. The node must be a real entry, never the head. The count is
// not lowered below 0, where it would wrap around.
void PropertyErase(uint32_t map, uint32_t node) {
  tree::UnlinkAndRebalance(kPropertyShape, map, node);
  ReleaseSharedRef(node + kNodeRef);
  PoolFree(node);
  if (tree::Count(map) > 0) tree::SetCount(map, tree::Count(map) - 1);
}

// Visits the properties in key order, starting from the leftmost node, which the head's left link
// holds. Each step is charged to the script work budget; when a charge is refused the walk ends
// quietly, so a caller may have seen only part of the map.
void PropertyWalk(uint32_t map, const std::function<void(uint32_t node)>& visit) {
  const uint32_t head = tree::Head(map);
  if (head == 0 || tree::Count(map) == 0) return;
  GuestStackFrame frame;
  const uint32_t it = frame.Allocate(sizeof(TreeIterator));
  tree::SetIterator(it, map, tree::Left(head));
  while (tree::Iter(it)->node != head && ChargeScriptWork(1)) {
    const uint32_t node = tree::Iter(it)->node;
    // The iterator moves on before the visit, so the visitor may erase the node it is given. It
    // must not erase the following node, which the iterator already points to.
    tree::Next(kPropertyShape, it);
    visit(node);
  }
}

// Builds the key for a C string through a temporary pool string, which is released both on success
// and when making the name throws.
uint32_t MakeScriptName(uint32_t out, uint32_t context, uint32_t text) {
  GuestStackFrame frame;
  const uint32_t s = frame.Allocate(sizeof(PoolString));
  PoolStringTidy(s, 0, 0);
  PoolStringAssignCStr(s, text);
  try {
    MakeScriptNameFromString(out, context, s);
  } catch (...) {
    PoolStringTidy(s, 1, 0);
    throw;
  }
  PoolStringTidy(s, 1, 0);
  return out;
}

// The result is emptied first, so each early return hands back an empty reference, which also
// stands for an absent member. A member the class supplies hides a property of the same name in
// the map.
uint32_t ObjectGetMember(uint32_t out, uint32_t object, uint32_t key) {
  MakeEmptyRef(out);
  ProviderDepth depth;
  if (!depth.ok()) return out;
  GuestStackFrame frame;
  const uint32_t temporary = frame.Allocate(sizeof(SharedRef));
  GetMemberThroughClass(temporary, object, key);
  if (SharedRefAt(temporary)->object != 0) {
    CopySharedRef(out, temporary);
  } else {
    const uint32_t map = MapOf(object);
    const uint32_t node = PropertyFind(map, key);
    if (node != 0 && node != tree::Head(map)) CopySharedRef(out, node + kNodeRef);
  }
  // The temporary holds a reference of its own whichever branch ran, and out has its own copy by
  // now.
  ReleaseSharedRef(temporary);
  return out;
}

// Takes over the reference in value: it is released when the access is refused, on success and
// when something throws, so the caller must not release it again. The answer is 1 in each case,
// even when the depth limit dropped the write.
uint32_t ObjectSetMember(uint32_t object, uint32_t key, uint32_t value) {
  ProviderDepth depth;
  if (!depth.ok()) {
    ReleaseSharedRef(value);
    return 1;
  }
  try {
    GuestStackFrame frame;
    const uint32_t copy = frame.Allocate(sizeof(SharedRef));
    // The class setter receives its own copy, so value is still held for the map and for the
    // prototype check below.
    CopySharedRef(copy, value);
    if (SetMemberThroughClass(object, key, copy) == 0) {
      AssignSharedRef(PropertySubscript(MapOf(object), key), value);
      // The prototype link: assigning an object of a context under its
      // preset name 8 installs the provider. An empty value has none.
      const uint32_t v = SharedRefAt(value)->object;
      // Of the class tables built below, only the function class replaces the GetContext slot. The
      // others keep ValueAnswersZero there, so such an object assigned under the prototype name is
      // stored as a property but does not change the provider.
      const uint32_t c = v == 0 ? 0 : CallGuest<uint32_t>(ValueRoutine(v, ValueSlot::GetContext), v);
      // Preset names are keys of 16 bytes each, so name 8 lies 128 bytes into the table.
      if (c != 0 && ScriptNameEquals(key, c + offsetof(ScriptContext, presetNames) + 16 * kPrototypeLinkName) != 0) {
        // A builtin object becomes the provider itself. For another value the provider it already
        // has is passed on, and a 0 from GetProvider is installed as well, replacing the earlier
        // provider.
        uint32_t p = console::RTDynamicCast(v, 0, kScriptValueType, kBuiltinObjectType, 0);
        if (p == 0) p = CallGuest<uint32_t>(ValueRoutine(v, ValueSlot::GetProvider), v);
        CallGuest(ValueRoutine(object, ValueSlot::InstallProvider), object, p);
      }
    }
  } catch (...) {
    ReleaseSharedRef(value);
    throw;
  }
  ReleaseSharedRef(value);
  return 1;
}

// A call nested too deep gives an empty result and the arguments are not looked at.
uint32_t ObjectCallMember(uint32_t out, uint32_t object, uint32_t key, uint32_t arguments) {
  MakeEmptyRef(out);
  ProviderDepth depth;
  if (!depth.ok()) return out;
  return CallMemberThroughClass(out, object, key, arguments);
}

// Looks only at the object's own properties and returns 1 when one was erased, 0 when the key was
// absent.
uint32_t ObjectDeleteMember(uint32_t object, uint32_t key) {
  const uint32_t map = MapOf(object);
  const uint32_t node = PropertyFind(map, key);
  if (node == 0 || node == tree::Head(map)) return 0;
  PropertyErase(map, node);
  return 1;
}

// A source that is not a script object is ignored. Members are stored through the target's
// SetMember slot, so an array target applies its own rules. Copying can end early when the work
// budget runs out.
void ObjectCopyMembersFrom(uint32_t object, uint32_t source) {
  const uint32_t s = console::RTDynamicCast(source, 0, kScriptValueType, kScriptObjectType, 0);
  if (s == 0) return;
  PropertyWalk(MapOf(s), [object](uint32_t node) {
    GuestStackFrame frame;
    const uint32_t copy = frame.Allocate(sizeof(SharedRef));
    // The setter takes over this copy, so it is not released here, and the source keeps its own
    // reference.
    CopySharedRef(copy, node + kNodeRef);
    CallGuest(ValueRoutine(object, ValueSlot::SetMember), object, node + kNodeKey, copy);
  });
}

// Leaves ref with the caller, which still has to release it. A list without a head is ignored, and
// a list that already holds kScriptStackLimit entries drops the new one, with a warning for the
// first drop only.
void AppendToList(uint32_t list, uint32_t ref) {
  auto l = ListAt(list);
  const uint32_t head = l->head;
  if (head == 0) return;
  if (l->count >= kScriptStackLimit) {
    static OnceFlag once;
    if (once.First()) CoreLogger()->warn("[script] a value list is full: further entries dropped");
    return;
  }
  LinkRefAtBack(list, ref);
}

// Wraps a freshly made value in a reference just long enough to append it. The release at the end
// gives up that first reference, so a value the list dropped does not leak.
void AppendNewValue(uint32_t list, uint32_t object) {
  GuestStackFrame frame;
  const uint32_t ref = frame.Allocate(sizeof(SharedRef));
  InitSharedRef(ref, object);
  try {
    AppendToList(list, ref);
  } catch (...) {
    ReleaseSharedRef(ref);
    throw;
  }
  ReleaseSharedRef(ref);
}

// The list starts with a null value and the names follow in key order: two properties add three
// entries. A reader taking entries from the back meets the null last, as the end mark.
void ObjectEnumerateNames(uint32_t object, uint32_t list) {
  AppendNewValue(list, NewNullValue());
  PropertyWalk(MapOf(object), [list](uint32_t node) {
    GuestStackFrame frame;
    const uint32_t text = frame.Allocate(sizeof(PoolString));
    GetNameKeyText(text, node + kNodeKey);
    uint32_t value = 0;
    // The text must be released on the throwing path too, and it is no longer needed once the
    // string value exists.
    try {
      value = NewStringValue(text);
    } catch (...) {
      PoolStringTidy(text, 1, 0);
      throw;
    }
    PoolStringTidy(text, 1, 0);
    AppendNewValue(list, value);
  });
}

// Uses the same leading null and key order as the names, so entries at equal positions belong
// together as long as neither walk was cut short.
void ObjectEnumerateValues(uint32_t object, uint32_t list) {
  AppendNewValue(list, NewNullValue());
  PropertyWalk(MapOf(object), [list](uint32_t node) { AppendToList(list, node + kNodeRef); });
}

// Wraps value in a new plain object, as its prototype link, and stores that object in the
// context's global object under name. The reference in value is used up on success and on failure.
// Without a global object the wrapper is not stored.
void BindScriptObjectName(uint32_t context, uint32_t name, uint32_t value) {
  ScriptLocals local(2);
  try {
    InitSharedRef(local[0], NewPlainScriptObject());
    const uint32_t w = local.Object(0);
    CopySharedRef(local[1], value);
    ObjectSetMember(w, context + offsetof(ScriptContext, presetNames) + 16 * kPrototypeLinkName, local[1]);
    // ObjectSetMember has released this slot's reference, so it is emptied by hand to keep it from
    // being released a second time.
    MakeEmptyRef(local[1]);  // consumed
    GuestStackFrame frame;
    const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
    MakeScriptName(key, context, name);
    const uint32_t global = ContextAt(context)->global.object;
    if (global != 0) {
      const uint32_t copy = frame.Allocate(sizeof(SharedRef));
      // The setter uses up the copy, while local[0] keeps its own reference.
      CopySharedRef(copy, local[0]);
      CallGuest(ValueRoutine(global, ValueSlot::SetMember), global, key, copy);
    }
  } catch (...) {
    ReleaseSharedRef(value);
    throw;
  }
  ReleaseSharedRef(value);
}

// A cell is a reference of two words, 8 bytes: begin 0x1000 and end 0x1018 make 3 cells. An array
// without storage counts 0.
uint32_t ArrayCount(uint32_t array) {
  auto a = ScriptArrayAt(array);
  if (a->begin == 0) return 0;
  return (uint32_t(a->end) - uint32_t(a->begin)) / 8;
}

// Only grows: a smaller or equal n changes nothing. Each new cell gets its own copy of the
// reference in fill, which must lie outside the array's storage, because that storage can be freed
// before fill is read.
void ArrayResize(uint32_t array, uint32_t n, uint32_t fill) {
  auto a = ScriptArrayAt(array);
  const uint32_t count = ArrayCount(array);
  if (n <= count) return;
  // Each cell grown is script work: growth the frame's budget cannot pay
  // is refused.
  if (!ChargeScriptWork(n - count)) console::ThrowLengthError(kVectorTooLongText);
  const uint32_t capacity = a->begin == 0 ? 0 : (uint32_t(a->storageEnd) - uint32_t(a->begin)) / 8;
  if (n > capacity) {
    // Grown by half again at least, as a standard vector does; sizes in 64 bits.
    uint64_t wanted = uint64_t(capacity) + capacity / 2;
    // From a capacity of 8, growing to 9 asks for 12 cells or 96 bytes, while growing to 20 asks
    // for exactly 20. An array without storage gets exactly n.
    if (wanted < n) wanted = n;
    const uint64_t bytes = wanted * 8;
    // In 32 bits, 0x20000000 cells of 8 bytes would wrap to 0, hence the 64-bit size. The test
    // comes before the allocation, so a refused size leaves the cells untouched.
    if (bytes > PoolFreeBytes() || bytes > 0xFFFFFFF0u) console::ThrowLengthError(kVectorTooLongText);
    const uint32_t storage = PoolAllocOrThrow(uint32_t(bytes));
    // The references move: their counts stay.
    for (uint32_t i = 0; i < count; ++i) {
      Store<uint32_t>(storage + 8 * i, Load<uint32_t>(a->begin + 8 * i));
      Store<uint32_t>(storage + 8 * i + 4, Load<uint32_t>(a->begin + 8 * i + 4));
    }
    // Frees only the memory. The references now live in the new storage, so releasing them here
    // would drop counts that are still in use.
    if (a->begin != 0) PoolFree(a->begin);
    a->begin = storage;
    a->end = storage + 8 * count;
    a->storageEnd = storage + uint32_t(bytes);
  }
  for (uint32_t i = count; i < n; ++i) CopySharedRef(a->begin + 8 * i, fill);
  // The end moves only after the new cells are filled, so ArrayCount does not include a cell
  // before it holds a reference.
  a->end = uint32_t(a->begin) + 8 * n;
}

namespace {

OnceFlag attach_logged;

}  // namespace

void DisplayAttachLoadedMovie(uint32_t, uint32_t, uint32_t) {
  if (attach_logged.First()) CoreLogger()->info("[script] a loaded attachment reaches its display script object: nothing kept");
}

int32_t ArrayGetKind(uint32_t) { return int32_t(ValueKind::Array); }
uint32_t ArrayGetTypeName(uint32_t) { return kScriptArrayTypeName; }

namespace {

using ObjectTableWords = std::array<uint32_t, kValueSlotCount>;

// Each slot first gets the zero answer, so one that is not named below still leads to a routine.
// The other four tables start from this one, and a change here reaches them unless they replace
// the slot.
ObjectTableWords ObjectTable() {
  ObjectTableWords t{};
  t.fill(ObjectRoutine<&ValueAnswersZero>());
  t[uint32_t(ValueSlot::DeleteValue)] = kDeleteScriptObjectAddress;
  t[uint32_t(ValueSlot::GetKind)] = kObjectGetKindAddress;
  t[uint32_t(ValueSlot::GetTypeName)] = kObjectGetTypeNameAddress;
  t[uint32_t(ValueSlot::GetMember)] = kObjectGetMemberAddress;
  t[uint32_t(ValueSlot::SetMember)] = kObjectSetMemberAddress;
  t[uint32_t(ValueSlot::CallMember)] = kObjectCallMemberAddress;
  t[uint32_t(ValueSlot::DeleteMember)] = kObjectDeleteMemberAddress;
  t[uint32_t(ValueSlot::CopyMembersFrom)] = kObjectCopyMembersFromAddress;
  t[uint32_t(ValueSlot::EnumerateMemberNames)] = kObjectEnumerateNamesAddress;
  t[uint32_t(ValueSlot::EnumerateMemberValues)] = kObjectEnumerateValuesAddress;
  t[uint32_t(ValueSlot::GetProvider)] = ObjectRoutine<&ObjectGetProvider>();
  t[uint32_t(ValueSlot::InstallProvider)] = ObjectRoutine<&ObjectInstallProvider>();
  t[uint32_t(ValueSlot::GetNameKey)] = kGetValueNameKeyAddress;
  t[uint32_t(ValueSlot::ToScriptString)] = kReturnEmptyPoolStringAddress;
  t[uint32_t(ValueSlot::ToBoolean)] = ObjectRoutine<&ValueAnswersZero>();
  t[uint32_t(ValueSlot::ToNumber)] = ObjectRoutine<&ValueToImageZero>();
  // Covers the range from IncrementValue to ShiftRightUnsignedValue, both included, and so relies
  // on the order of the ValueSlot enumeration. A slot added between them is given this routine
  // too.
  for (uint32_t slot = uint32_t(ValueSlot::IncrementValue); slot <= uint32_t(ValueSlot::ShiftRightUnsignedValue);
       ++slot) {
    t[slot] = ObjectRoutine<&ValueOperatorChangesNothing>();
  }
  t[uint32_t(ValueSlot::EqualsValue)] = kObjectEqualsAddress;
  return t;
}

// Replaces reading, writing, deleting and enumerating members, but keeps the plain object's
// routines for calls, copying and the provider.
ObjectTableWords ArrayTable() {
  ObjectTableWords t = ObjectTable();
  t[uint32_t(ValueSlot::DeleteValue)] = kDeleteScriptArrayAddress;
  t[uint32_t(ValueSlot::GetKind)] = kArrayGetKindAddress;
  t[uint32_t(ValueSlot::GetTypeName)] = kArrayGetTypeNameAddress;
  t[uint32_t(ValueSlot::GetMember)] = kArrayGetMemberAddress;
  t[uint32_t(ValueSlot::SetMember)] = kArraySetMemberAddress;
  t[uint32_t(ValueSlot::DeleteMember)] = kArrayClearElementAddress;
  t[uint32_t(ValueSlot::EnumerateMemberNames)] = kArrayEnumerateIndicesAddress;
  t[uint32_t(ValueSlot::EnumerateMemberValues)] = kArrayEnumerateValuesAddress;
  return t;
}

// Adds the drawing, event and attachment slots, which the plain object leaves at the zero answer,
// and keeps its member access.
ObjectTableWords DisplayTable() {
  ObjectTableWords t = ObjectTable();
  t[uint32_t(ValueSlot::DeleteValue)] = kDeleteDisplayScriptObjectAddress;
  t[uint32_t(ValueSlot::RenderDisplay)] = kRenderChildrenAddress;
  t[uint32_t(ValueSlot::ForwardToChild)] = kForwardChildrenAddress;
  t[uint32_t(ValueSlot::DeliverEvent)] = kDispatchEventToChildrenAddress;
  t[uint32_t(ValueSlot::InvalidateChildren)] = kInvalidateChildrenAddress;
  t[uint32_t(ValueSlot::AttachLoadedMovie)] = ObjectRoutine<&DisplayAttachLoadedMovie>();
  t[uint32_t(ValueSlot::GetKind)] = kDisplayGetKindAddress;
  t[uint32_t(ValueSlot::GetTypeName)] = kDisplayGetTypeNameAddress;
  t[uint32_t(ValueSlot::GetDisplayObject)] = rex::HostRoutineAddress<&DisplayGetDisplayObject>();
  return t;
}

ObjectTableWords FunctionTable() {
  ObjectTableWords t = ObjectTable();
  t[uint32_t(ValueSlot::DeleteValue)] = kDeleteScriptFunctionAddress;
  t[uint32_t(ValueSlot::GetKind)] = kFunctionGetKindAddress;
  t[uint32_t(ValueSlot::GetTypeName)] = kFunctionGetTypeNameAddress;
  t[uint32_t(ValueSlot::GetContext)] = rex::HostRoutineAddress<&FunctionGetContext>();
  return t;
}

ObjectTableWords HolderTable() {
  ObjectTableWords t = ObjectTable();
  t[uint32_t(ValueSlot::DeleteValue)] = kDeleteStringHolderObjectAddress;
  t[uint32_t(ValueSlot::GetKind)] = kHolderGetKindAddress;
  t[uint32_t(ValueSlot::GetTypeName)] = kHolderGetTypeNameAddress;
  return t;
}

// One row per class: where its table lies in guest memory, what builds its words, the type it is
// registered as and the name written for that type. Both writers below loop over the rows, so a
// new class needs only a row and its builder.
struct ObjectClass {
  uint32_t table;
  ObjectTableWords (*words)();
  uint32_t type;
  const char* type_name;
};
constexpr ObjectClass kObjectClasses[] = {
    {kScriptObjectClass, &ObjectTable, kScriptObjectType, "object"},
    {kScriptArrayClass, &ArrayTable, kScriptArrayType, "array"},
    {kDisplayScriptObjectClass, &DisplayTable, kDisplayScriptObjectType, "display"},
    {kScriptFunctionClass, &FunctionTable, kScriptFunctionType, "function"},
    {kStringHolderClass, &HolderTable, kStringHolderType, "sound"},
};

}  // namespace

std::array<uint32_t, kValueSlotCount> ScriptObjectSlots() { return ObjectTable(); }

void WriteScriptObjectClassTables() {
  for (const ObjectClass& c : kObjectClasses) {
    const ObjectTableWords words = c.words();
    // A slot is one 4-byte word, so slot 3 lies 12 bytes into the table.
    for (uint32_t slot = 0; slot < kValueSlotCount; ++slot) Store<uint32_t>(c.table + 4 * slot, words[slot]);
    console::RegisterClassType(c.table, c.type);
    // Each class is registered under its own type and under its bases, so that casts to the object
    // type, such as the one in ObjectCopyMembersFrom, accept arrays and functions too. For the
    // plain object the own type is already the object type, so the second registration is skipped.
    if (c.type != kScriptObjectType) console::RegisterClassType(c.table, kScriptObjectType);
    console::RegisterClassType(c.table, kScriptValueType);
  }
}

void WriteScriptObjectTypeNames() {
  for (const ObjectClass& c : kObjectClasses) rex::WriteGuestString(c.table + kTypeNameOffset, c.type_name);
}

// Connects guest addresses to host functions. The addresses must be the ones the class tables
// store, because a slot call reaches its routine through them.
void RegisterScriptObjectClassRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kDeleteScriptObjectAddress, &rex::GuestAdapter<&DeleteScriptObject>);
  builder.Add(kObjectGetKindAddress, &rex::GuestAdapter<&ObjectGetKind>);
  builder.Add(kObjectGetTypeNameAddress, &rex::GuestAdapter<&ObjectGetTypeName>);
  builder.Add(kObjectEqualsAddress, &rex::GuestAdapter<&ObjectEquals>);
  AddObjectRoutine<&ObjectGetProvider>(builder);
  AddObjectRoutine<&DisplayAttachLoadedMovie>(builder);
  AddObjectRoutine<&ObjectInstallProvider>(builder);
  builder.Add(kMakeScriptNameAddress, &rex::GuestAdapter<&MakeScriptName>);
  builder.Add(kObjectGetMemberAddress, &rex::GuestAdapter<&ObjectGetMember>);
  builder.Add(kObjectSetMemberAddress, &rex::GuestAdapter<&ObjectSetMember>);
  builder.Add(kObjectCallMemberAddress, &rex::GuestAdapter<&ObjectCallMember>);
  builder.Add(kObjectDeleteMemberAddress, &rex::GuestAdapter<&ObjectDeleteMember>);
  builder.Add(kObjectCopyMembersFromAddress, &rex::GuestAdapter<&ObjectCopyMembersFrom>);
  builder.Add(kObjectEnumerateNamesAddress, &rex::GuestAdapter<&ObjectEnumerateNames>);
  builder.Add(kObjectEnumerateValuesAddress, &rex::GuestAdapter<&ObjectEnumerateValues>);
  builder.Add(kBindScriptObjectNameAddress, &rex::GuestAdapter<&BindScriptObjectName>);
  builder.Add(kDeleteScriptArrayAddress, &rex::GuestAdapter<&DeleteScriptArray>);
  builder.Add(kArrayGetKindAddress, &rex::GuestAdapter<&ArrayGetKind>);
  builder.Add(kArrayGetTypeNameAddress, &rex::GuestAdapter<&ArrayGetTypeName>);
}

}  // namespace game
