// Display script objects: the script-side twin of a movie's display object,
// its depth-indexed children and their depth map, its creation for placed
// and attached display objects, and the numbered display property names.
#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "console/format.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_movie_player/display_object.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_movie_player/update_pass.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/tree_engine.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_script/display_script_object.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_object.h"
#include "game/ui_script/script_slots.h"
#include "game/ui_script/script_stack.h"
#include "game/ui_script/script_value.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

using tree::kWordShape;

// Guest address of the map embedded in the object, not a copy, so changes made through it land in
// the object itself.
uint32_t DepthMap(uint32_t object) { return object + offsetof(DisplayScriptObject, depthMap); }
// Counts slots, not live children: empty depths are included, so the result is the highest depth
// ever reached plus one. With begin 0x1000 and end 0x1014 it returns 5, even if four of those
// words are zero.
uint32_t ChildCount(uint32_t object) {
  auto o = GuestRef<DisplayScriptObject>(object);
  return o->childrenBegin == 0 ? 0 : (uint32_t(o->childrenEnd) - uint32_t(o->childrenBegin)) / 4;
}

// The depth map's node of a child, or its head.
uint32_t DepthFind(uint32_t map, uint32_t child) {
  const uint32_t head = tree::Head(map);
  // The map is keyed by the child's address and holds its depth as the value, the reverse of the
  // children vector, which is indexed by depth. The lower bound is the first node whose key isn't
  // below the child.
  const uint32_t lb = tree::LowerBound(kWordShape, map, [child](uint32_t v) { return Load<uint32_t>(v) < child; });
  // The head is tested first because it marks the end and carries no key to compare. A larger key
  // means the child is absent, so equality is found without a separate test.
  if (lb == head || child < Load<uint32_t>(lb + tree::kValue)) return head;
  return lb;
}

// Inserts the child with its depth, or overwrites the depth if the child is already a key. A child
// therefore has at most one recorded depth.
void DepthAssign(uint32_t map, uint32_t child, uint32_t depth) {
  const uint32_t head = tree::Head(map);
  const uint32_t found = DepthFind(map, child);
  if (found != head) {
    Store<uint32_t>(found + tree::kValue + 4, depth);
    return;
  }
  tree::CheckInsertLength(map);
  // For an empty map the loop below doesn't run, and the new node is linked with the head as its
  // parent and add_left true.
  uint32_t parent = head;
  bool add_left = true;
  for (uint32_t n = tree::Root(map); !tree::IsNil(kWordShape, n);) {
    parent = n;
    add_left = child < Load<uint32_t>(n + tree::kValue);
    n = add_left ? tree::Left(n) : tree::Right(n);
  }
  // The node is allocated before the tree is touched, so a throw from the pool leaves the map as
  // it was.
  const uint32_t node = PoolAllocOrThrow(sizeof(WordTreeNode));
  tree::SetLeft(node, head);
  tree::SetParent(node, parent);
  tree::SetRight(node, head);
  Store<uint32_t>(node + tree::kValue, child);
  Store<uint32_t>(node + tree::kValue + 4, depth);
  tree::SetColour(kWordShape, node, kRed);
  // Clears the nil mark so that walks treat this as a real node. The head stands in for both
  // missing children until the link step.
  Store<uint8_t>(node + kWordShape.nil, 0);
  tree::SetCount(map, tree::Count(map) + 1);
  tree::LinkAndRebalance(kWordShape, map, add_left, parent, node);
}

// Each child present when the loop starts, in depth order; the storage is
// read again at every step (a visit may attach children and move it).
template <typename Visit> void EachChild(uint32_t object, Visit visit) {
  // The bound is fixed here, so slots appended by a visit wait for the next pass. A child put into
  // a later slot that already existed is still visited in this one.
  const uint32_t count = ChildCount(object);
  for (uint32_t i = 0; i < count; ++i) {
    if (i >= ChildCount(object)) {
      ContainerTrap();  // the vector shrank under the loop
      return;
    }
    const uint32_t c = Load<uint32_t>(GuestRef<DisplayScriptObject>(object)->childrenBegin + 4 * i);
    // Zero marks a depth with no child.
    if (c != 0) visit(c);
  }
}

// Finds a display object's entry in the context's map. The key is written to a guest stack slot
// because the lookup takes its address, and callers use the result without testing it.
uint32_t MapEntry(uint32_t context, uint32_t d) {
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(4);
  Store<uint32_t>(key, d);
  return ValueMapIndex(context + offsetof(ScriptContext, displayObjects), key);
}

// Stores the name key and a copy of the reference in the display-object
// map's entry of d.
void Register(uint32_t context, uint32_t d, uint32_t key, uint32_t ref) {
  const uint32_t entry = MapEntry(context, d);
  // The name key is four plain words and is copied as such. The reference after it goes through
  // AssignSharedRef instead, since it is shared and not a bare word.
  for (uint32_t i = 0; i < 16; i += 4) Store<uint32_t>(entry + i, Load<uint32_t>(key + i));
  AssignSharedRef(entry + offsetof(NamedRef, ref), ref);
}

// The prototype link to the context's display-object class object.
void LinkPrototype(uint32_t context, uint32_t s) {
  GuestStackFrame frame;
  const uint32_t copy = frame.Allocate(sizeof(SharedRef));
  // The class object is passed as a reference copy of its own, which is handed to the call and not
  // released here.
  CopySharedRef(copy, context + offsetof(ScriptContext, displayClassObject));
  ObjectSetMember(s, context + offsetof(ScriptContext, presetNames) + 16 * kPrototypeLinkName, copy);
}

// Goes through the object's own SetMember slot, so the class of the receiving object decides how
// the member is stored. LinkPrototype calls ObjectSetMember directly instead.
void SetMemberCopy(uint32_t object, uint32_t key, uint32_t ref) {
  GuestStackFrame frame;
  const uint32_t copy = frame.Allocate(sizeof(SharedRef));
  CopySharedRef(copy, ref);
  CallGuest(ValueRoutine(object, ValueSlot::SetMember), object, key, copy);
}

// Finds the parent's script object through the context's map and checks its type with a cast. Zero
// means there is none, and callers then skip the member and depth steps. The warning is logged
// only the first time, so repeated misses don't fill the log.
uint32_t ParentScriptObject(uint32_t context, uint32_t parent) {
  const uint32_t entry = MapEntry(context, parent);
  const uint32_t object = SharedRefAt(entry + offsetof(NamedRef, ref))->object;
  const uint32_t display = console::RTDynamicCast(object, 0, kScriptValueType, kDisplayScriptObjectType, 0);
  if (display == 0) {
    static OnceFlag once;
    if (once.First()) {
      CoreLogger()->warn("[script] display object {:08X} has a parent without a script object: no member for it",
                         parent);
    }
  }
  return display;
}

}  // namespace

// Builds the object in place in memory the caller provides. The base class table is set while the
// base part is built and is then replaced by the derived one. The children vector starts without
// storage, which PlaceChildAtDepth allocates on first use.
uint32_t ConstructDisplayScriptObject(uint32_t object, uint32_t d, uint32_t by_script) {
  auto o = GuestRef<DisplayScriptObject>(object);
  o->base.classTable = kScriptObjectClass;
  o->base.memberProvider = 0;
  PropertyTreeConstruct(object + offsetof(ScriptObject, properties));
  o->displayObject = d;
  // Only the low byte is kept, so an argument of 0x100 is stored as 0.
  o->createdByScript = uint8_t(by_script & 0xFF);
  o->base.classTable = kDisplayScriptObjectClass;
  o->childrenBegin = 0;
  o->childrenEnd = 0;
  o->childrenStorageEnd = 0;
  WordTreeConstruct(DepthMap(object));
  return object;
}

uint32_t NewDisplayScriptObject(uint32_t d, uint32_t by_script) {
  const uint32_t block = PoolAllocOrThrow(kDisplayScriptObjectBlockSize);
  // The word in front of the object records the block size. The object starts 4 bytes into the
  // block, which is why DeleteDisplayScriptObject frees object - 4.
  Store<uint32_t>(block, kDisplayScriptObjectBlockSize);
  return ConstructDisplayScriptObject(block + 4, d, by_script);
}

// Updates each child and removes those marked for removal. A child already marked is removed
// without an update.
void RenderChildren(uint32_t object) {
  const uint32_t self = GuestRef<DisplayScriptObject>(object)->displayObject;
  EachChild(object, [self](uint32_t c) {
    if (DisplayObjectAt(c)->pendingRemoval != 0) {
      CallGuest(kRemoveDisplayObjectAddress, c, 0u);
      return;
    }
    CallGuest(kUpdateChildDisplayObjectAddress, self, c);
    // The flag is read again after the update, so a child marked during its own update is removed
    // in this pass and not in the next one.
    if (DisplayObjectAt(c)->pendingRemoval != 0) CallGuest(kRemoveDisplayObjectAddress, c, 0u);
  });
}

// Passes each child to the draw routine together with this object's display object, lowest depth
// first. Unlike RenderChildren it doesn't look at pendingRemoval.
void ForwardChildren(uint32_t object) {
  const uint32_t self = GuestRef<DisplayScriptObject>(object)->displayObject;
  EachChild(object, [self](uint32_t c) { CallGuest(kDrawUpdatedDisplayObjectAddress, self, c); });
}

void DispatchEventToChildren(uint32_t object, uint32_t event) {
  EachChild(object, [event](uint32_t c) { CallGuest(kDispatchDisplayObjectEventAddress, c, event); });
}

// Asks for the removal of each child but doesn't edit the vector or the depth map itself.
// EachChild reads the storage again at each step, so the removal calls may change it.
void InvalidateChildren(uint32_t object) {
  EachChild(object, [](uint32_t c) { CallGuest(kRemoveDisplayObjectAddress, c, 0u); });
}

int32_t DisplayGetKind(uint32_t) { return int32_t(ValueKind::DisplayObject); }
uint32_t DisplayGetTypeName(uint32_t) { return kDisplayScriptObjectTypeName; }
uint32_t DisplayGetDisplayObject(uint32_t object) { return GuestRef<DisplayScriptObject>(object)->displayObject; }

// Puts a child in the slot for depth i and records that depth in the map, growing the vector when
// needed. It neither removes a previous occupant nor clears the child's old slot, so callers do
// that first with the removal call or RemoveChildEntry.
void PlaceChildAtDepth(uint32_t object, uint32_t i, uint32_t c) {
  if (i == 0xFFFFFFFFu) {
    // i + 1 would wrap: no entry can hold it.
    static OnceFlag once;
    if (once.First()) CoreLogger()->warn("[script] display object placed at depth -1: refused");
    return;
  }
  auto o = GuestRef<DisplayScriptObject>(object);
  const uint32_t count = ChildCount(object);
  if (o->childrenBegin == 0 || i >= count) {
    const uint32_t capacity =
        o->childrenBegin == 0 ? 0 : (uint32_t(o->childrenStorageEnd) - uint32_t(o->childrenBegin)) / 4;
    const uint32_t n = i + 1;
    // The work charged is the number of slots to be added: with 3 slots and i = 10, n is 11 and
    // the charge is 8. A refusal throws before anything has changed.
    if (!ChargeScriptWork(n - count)) console::ThrowLengthError(kVectorTooLongText);
    if (n > capacity) {
      // Storage grows by half, or straight to n if that is more. Capacity 8 grows to 12 for i = 8
      // but to 21 for i = 20. The sum is done in 64 bits because a large i times 4 would wrap in
      // 32 bits and pass the size check.
      uint64_t wanted = uint64_t(capacity) + capacity / 2;
      if (wanted < n) wanted = n;
      const uint64_t bytes = wanted * 4;
      if (bytes > PoolFreeBytes() || bytes > 0xFFFFFFF0u) console::ThrowLengthError(kVectorTooLongText);
      const uint32_t storage = PoolAllocOrThrow(uint32_t(bytes));
      // The old slots are copied before their storage is freed. From here until childrenEnd is set
      // below, begin and end belong to different blocks, so ChildCount must not be called in
      // between.
      for (uint32_t k = 0; k < count; ++k) Store<uint32_t>(storage + 4 * k, Load<uint32_t>(o->childrenBegin + 4 * k));
      if (o->childrenBegin != 0) PoolFree(o->childrenBegin);
      o->childrenBegin = storage;
      o->childrenStorageEnd = storage + uint32_t(bytes);
    }
    // New slots are zeroed so that skipped depths read as empty and not as stale pool contents.
    for (uint32_t k = count; k < n; ++k) Store<uint32_t>(o->childrenBegin + 4 * k, 0);
    o->childrenEnd = uint32_t(o->childrenBegin) + 4 * n;
  }
  Store<uint32_t>(o->childrenBegin + 4 * i, c);
  DepthAssign(DepthMap(object), c, i);
}

// Forgets a child's depth. The slot is zeroed but the vector isn't shortened, so the depths of
// other children stay valid and a loop in EachChild can carry on.
void RemoveChildEntry(uint32_t object, uint32_t c) {
  const uint32_t map = DepthMap(object);
  if (tree::Head(map) == 0) return;
  const uint32_t node = DepthFind(map, c);
  if (node == tree::Head(map)) return;
  const uint32_t d = Load<uint32_t>(node + tree::kValue + 4);
  if (d < ChildCount(object)) {
    const uint32_t entry = GuestRef<DisplayScriptObject>(object)->childrenBegin + 4 * d;
    // The slot is cleared only if it still holds this child. If another child has been placed
    // there since, that one stays and just the map node goes.
    if (Load<uint32_t>(entry) == c) Store<uint32_t>(entry, 0);
  } else {
    ContainerTrap();  // a depth outside the vector
  }
  GuestStackFrame frame;
  const uint32_t it = frame.Allocate(sizeof(TreeIterator));
  const uint32_t next = frame.Allocate(sizeof(TreeIterator));
  tree::SetIterator(it, map, node);
  WordTreeErase(next, map, it);
}

// Frees the map's nodes, then its head, then the vector, and destroys the base part last. The
// children are held as plain addresses, and nothing here removes them.
uint32_t DestroyDisplayScriptObject(uint32_t object) {
  auto o = GuestRef<DisplayScriptObject>(object);
  o->base.classTable = kDisplayScriptObjectClass;
  const uint32_t map = DepthMap(object);
  if (tree::Head(map) != 0) {
    WordTreeClear(map);
    PoolFree(tree::Head(map));
    // A zero head tells DepthOfChild and RemoveChildEntry that there is no map, so both return at
    // once.
    GuestRef<PoolTree>(map)->head = 0;
  }
  if (o->childrenBegin != 0) PoolFree(o->childrenBegin);
  o->childrenBegin = 0;
  o->childrenEnd = 0;
  o->childrenStorageEnd = 0;
  DestroyScriptObjectBase(object);
  return object;
}

uint32_t DeleteDisplayScriptObject(uint32_t object, uint32_t flags) {
  DestroyDisplayScriptObject(object);
  // Bit 0 of the flags asks for the memory to be freed as well. Without it the object is only
  // destroyed and its block stays allocated.
  if ((flags & 1) != 0) PoolFree(object - 4);
  return object;
}

// Makes the script object for a display object that was placed and not made by script, and links
// the two both ways. It is registered under its name, then becomes a member of the parent's script
// object, or the context's root if there is no parent. No depth is recorded here.
void CreateDisplayScriptObject(uint32_t context, uint32_t d) {
  ScriptLocals local(1);
  InitSharedRef(local[0], NewDisplayScriptObject(d, 0));
  const uint32_t s = local.Object(0);
  DisplayObjectAt(d)->attachedElement = s;
  LinkPrototype(context, s);
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
  const int32_t name = DisplayObjectAt(d)->id;
  // An id of -1 means no name, so one is built from the address: a display object at 0x40001230
  // becomes "inst40001230". Otherwise the id selects a symbol index from the movie's object table.
  if (name == -1) {
    const uint32_t text = frame.Allocate(64);
    console::sprintf(text, kUnnamedInstanceFormat, d);
    MakeScriptName(key, context, text);
  } else {
    auto k = GuestRef<ScriptNameKey>(key);
    k->owner = context;
    k->symbolIndex = int32_t(CallGuest<uint32_t>(kGetObjectTableWordAddress, uint32_t(ContextAt(context)->movie),
                                                 uint32_t(name)));
    k->internSet = 0;
    k->internedString = 0;
  }
  Register(context, d, key, local[0]);
  const uint32_t parent = DisplayObjectAt(d)->parent;
  if (parent != 0) {
    // The parent must already be registered for this lookup to find it, so parents have to be
    // created before their children.
    const uint32_t p = ParentScriptObject(context, parent);
    if (p != 0) SetMemberCopy(p, key, local[0]);
  } else {
    AssignSharedRef(context + offsetof(ScriptContext, root), local[0]);
  }
}

// Duplicates a display object under the display object of the last scope, then gives the copy a
// script object, a name and a depth.
void AttachDisplayObject(uint32_t context, uint32_t source, uint32_t name, int32_t depth) {
  // Depths from 16384 up are brought down by that amount: 16384 becomes 0 and 16385 becomes 1,
  // while 16383 stays. Without this, the vector would have to hold thousands of empty slots.
  if (depth > 16383) depth -= 16384;
  if (source == 0) return;
  const uint32_t head = ContextAt(context)->scopeChain.head;
  // The list is circular, so the node before the head is the last one. A list whose head points
  // back to itself is empty.
  const uint32_t last = head == 0 ? 0 : uint32_t(ListLinksAt(head)->prev);
  if (last == 0 || last == head) {
    ReportScriptFault(context, "scope chain empty: nothing attached");
    return;
  }
  const uint32_t scope = SharedRefAt(last + offsetof(SharedRefNode, value))->object;
  const uint32_t t = scope == 0 ? 0 : CallGuest<uint32_t>(ValueRoutine(scope, ValueSlot::GetDisplayObject), scope);
  const uint32_t n = CallGuest<uint32_t>(kDuplicateDisplayObjectAddress, source, t);
  if (n == 0) return;
  const uint32_t parent = DisplayObjectAt(n)->parent;
  uint32_t y = 0;
  if (parent != 0) {
    y = ParentScriptObject(context, parent);
    if (y != 0) {
      // The occupant of the depth is removed before the new child takes the slot, because
      // PlaceChildAtDepth would merely overwrite it.
      const uint32_t old = GetWordAtOrZero(y, uint32_t(depth));
      if (old != 0) CallGuest(kRemoveDisplayObjectAddress, old, 0u);
    }
  }
  ScriptLocals local(1);
  InitSharedRef(local[0], NewDisplayScriptObject(n, 1));
  const uint32_t s = local.Object(0);
  DisplayObjectAt(n)->attachedElement = s;
  LinkPrototype(context, s);
  Register(context, n, name, local[0]);
  // Without a script object for the parent, the copy is still registered in the context but gets
  // no member and no depth.
  if (y != 0) {
    SetMemberCopy(y, name, local[0]);
    PlaceChildAtDepth(y, uint32_t(depth), n);
  }
}

// Returns -1 if the child isn't in the map or the map is gone. SwapDisplayObjectDepths relies on
// this to reject children without a depth.
int32_t DepthOfChild(uint32_t object, uint32_t child) {
  const uint32_t map = DepthMap(object);
  if (tree::Head(map) == 0) return -1;
  const uint32_t node = DepthFind(map, child);
  return node == tree::Head(map) ? -1 : Load<int32_t>(node + tree::kValue + 4);
}

void AttachDisplayObjectFromSymbol(uint32_t context, uint32_t parent_value, uint32_t symbol, uint32_t name,
                                   int32_t depth, uint32_t init) {
  if (depth >= 0x4000) depth -= 0x4000;
  const uint32_t player = ContextAt(context)->movie;
  auto key = GuestRef<ScriptNameKey>(symbol);
  // A symbol index of -1 means that the name is held as an interned string, or is empty if there
  // is none. Any other index is looked up in the movie's symbol names.
  const uint32_t text = key->symbolIndex == -1
                            ? (key->internedString == 0 ? kEmptyImageText : StringData(key->internedString))
                            : CallGuest<uint32_t>(kGetMovieSymbolNameAddress, player, uint32_t(kScriptNameSymbols),
                                                  uint32_t(int32_t(key->symbolIndex)));
  const int32_t sym = CallGuest<int32_t>(kFindMovieSymbolAddress, player, uint32_t(kExportedSymbols), text);
  if (sym == -1) return;
  const uint32_t parent =
      parent_value == 0 ? 0 : console::RTDynamicCast(parent_value, 0, kScriptValueType, kDisplayScriptObjectType, 0);
  if (parent == 0) return;
  const uint32_t parent_node = DisplayGetDisplayObject(parent);
  // The occupant is removed before the new instance is created, whereas AttachDisplayObject
  // duplicates first and removes afterwards.
  if (const uint32_t old = GetWordAtOrZero(parent, uint32_t(depth)); old != 0) {
    CallGuest(kRemoveDisplayObjectAddress, old, 0u);
  }
  // CreateCharacterInstance (CallDisplayObjectMethod to the script runtime).
  const uint32_t node = CallGuest<uint32_t>(kCreateCharacterInstanceAddress, parent_node, uint32_t(sym));
  if (node == 0) return;
  ScriptLocals local(1);
  InitSharedRef(local[0], NewDisplayScriptObject(node, 1));
  const uint32_t value = local.Object(0);
  DisplayObjectAt(node)->attachedElement = value;
  LinkPrototype(context, value);
  // The initial members are copied before the object is registered and given to its parent, so
  // they are already there when it can be reached by name.
  if (init != 0 && SharedRefAt(init)->object != 0) {
    CallGuest(ValueRoutine(value, ValueSlot::CopyMembersFrom), value, uint32_t(SharedRefAt(init)->object));
  }
  Register(context, node, name, local[0]);
  SetMemberCopy(parent, name, local[0]);
  PlaceChildAtDepth(parent, uint32_t(depth), node);
}

void SwapDisplayObjectDepths(uint32_t context, uint32_t a, uint32_t b) {
  const uint32_t parent = DisplayObjectAt(a)->parent;
  if (parent == 0 || parent != DisplayObjectAt(b)->parent) return;
  const uint32_t p = ParentScriptObject(context, parent);
  if (p == 0) return;
  // Both depths are read before either entry is removed, because removal erases the map nodes that
  // hold them. With a at 3 and b at 7, a ends at 7 and b at 3. Both slots already exist, so the
  // vector doesn't grow.
  const int32_t da = DepthOfChild(p, a), db = DepthOfChild(p, b);
  if (da < 0 || db < 0) return;
  RemoveChildEntry(p, a);
  RemoveChildEntry(p, b);
  PlaceChildAtDepth(p, uint32_t(db), a);
  PlaceChildAtDepth(p, uint32_t(da), b);
}

// Moves a child within its parent. The depth is used as given, without the 16384 adjustment of the
// attach routines.
void MoveDisplayObjectToDepth(uint32_t context, uint32_t node, int32_t depth) {
  const uint32_t parent = DisplayObjectAt(node)->parent;
  if (parent == 0) return;
  const uint32_t p = ParentScriptObject(context, parent);
  if (p == 0) return;
  // The occupant goes (not the object itself, when it already lies there).
  if (const uint32_t old = GetWordAtOrZero(p, uint32_t(depth)); old != 0 && old != node) {
    CallGuest(kRemoveDisplayObjectAddress, old, 0u);
  }
  // Clears the old slot first. Otherwise the child would sit in two slots and EachChild would
  // visit it twice.
  RemoveChildEntry(p, node);
  PlaceChildAtDepth(p, uint32_t(depth), node);
}

// Turns a property operand into a name key. On a display object, a number selects a built-in name,
// so 4 gives "_currentframe". Strings and other targets use the operand's own name key.
void MakePropertyName(uint32_t out, uint32_t context, uint32_t target, uint32_t property) {
  const uint32_t t = SharedRefAt(target)->object;
  const uint32_t p = SharedRefAt(property)->object;
  if (KindOf(t) == int32_t(ValueKind::DisplayObject) && KindOf(p) != int32_t(ValueKind::String)) {
    // The conversion to unsigned turns a negative number into a very large one, so a single
    // comparison rejects both ends of the range.
    const uint32_t n = uint32_t(IntegerOf(p));
    if (n < kDisplayPropertyCount) {
      MakeScriptName(out, context, Load<uint32_t>(kDisplayPropertyNames + 4 * n));
      return;
    }
  }
  CallGuest(ValueRoutine(p, ValueSlot::GetNameKey), out, p, context);
}

namespace {
// The position in this list is the property number, so entries must not be reordered. Each text
// has 16 bytes in guest memory including its terminator, and the longest ones here take 14.
constexpr const char* kDisplayPropertyNameTexts[kDisplayPropertyCount] = {
    "_x",         "_y",        "_xscale",   "_yscale",   "_currentframe", "_totalframes", "_alpha",
    "_visible",   "_width",    "_height",   "_rotation", "_target",       "_framesloaded", "_name",
    "_droptarget", "_url",     "_highquality", "_focusrect", "_soundbuftime", "_quality"};
}  // namespace

void WriteDisplayPropertyTexts() {
  for (uint32_t n = 0; n < kDisplayPropertyCount; ++n) {
    rex::WriteGuestString(kDisplayPropertyTexts + 16 * n, kDisplayPropertyNameTexts[n]);
  }
}

// Writes the texts and then a table of pointers to them. MakePropertyName reads that table, so
// this has to run before any numbered property is looked up.
void WriteDisplayPropertyNames() {
  WriteDisplayPropertyTexts();
  for (uint32_t n = 0; n < kDisplayPropertyCount; ++n) Store<uint32_t>(kDisplayPropertyNames + 4 * n, kDisplayPropertyTexts + 16 * n);
}

// CreateDisplayScriptObject formats unnamed instances with this text, so it must be written before
// the first of them is created.
void WriteUnnamedInstanceFormat() { rex::WriteGuestString(kUnnamedInstanceFormat, "inst%X"); }

// Binds each guest address to its host function, so that guest code and class table slots reach
// the routines above. DisplayGetDisplayObject is bound to an address obtained from
// HostRoutineAddress, not to a named constant.
void RegisterDisplayScriptObjectRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kDepthOfChildAddress, &rex::GuestAdapter<&DepthOfChild>);
  builder.Add(kAttachDisplayObjectFromSymbolAddress, &rex::GuestAdapter<&AttachDisplayObjectFromSymbol>);
  builder.Add(kSwapDisplayObjectDepthsAddress, &rex::GuestAdapter<&SwapDisplayObjectDepths>);
  builder.Add(kMoveDisplayObjectToDepthAddress, &rex::GuestAdapter<&MoveDisplayObjectToDepth>);
  builder.Add(kConstructDisplayScriptObjectAddress, &rex::GuestAdapter<&ConstructDisplayScriptObject>);
  builder.Add(kRenderChildrenAddress, &rex::GuestAdapter<&RenderChildren>);
  builder.Add(kForwardChildrenAddress, &rex::GuestAdapter<&ForwardChildren>);
  builder.Add(kDispatchEventToChildrenAddress, &rex::GuestAdapter<&DispatchEventToChildren>);
  builder.Add(kInvalidateChildrenAddress, &rex::GuestAdapter<&InvalidateChildren>);
  builder.Add(kDisplayGetKindAddress, &rex::GuestAdapter<&DisplayGetKind>);
  builder.Add(kDisplayGetTypeNameAddress, &rex::GuestAdapter<&DisplayGetTypeName>);
  builder.Add(rex::HostRoutineAddress<&DisplayGetDisplayObject>(), &rex::GuestAdapter<&DisplayGetDisplayObject>);
  builder.Add(kPlaceChildAtDepthAddress, &rex::GuestAdapter<&PlaceChildAtDepth>);
  builder.Add(kRemoveChildEntryAddress, &rex::GuestAdapter<&RemoveChildEntry>);
  builder.Add(kDestroyDisplayScriptObjectAddress, &rex::GuestAdapter<&DestroyDisplayScriptObject>);
  builder.Add(kDeleteDisplayScriptObjectAddress, &rex::GuestAdapter<&DeleteDisplayScriptObject>);
  builder.Add(kCreateDisplayScriptObjectAddress, &rex::GuestAdapter<&CreateDisplayScriptObject>);
  builder.Add(kAttachDisplayObjectAddress, &rex::GuestAdapter<&AttachDisplayObject>);
  builder.Add(kMakePropertyNameAddress, &rex::GuestAdapter<&MakePropertyName>);
}

}  // namespace game
