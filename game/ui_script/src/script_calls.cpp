/*
 * Runs the script machine's calls, returns, member access and object construction on the context's
 * operand stack. Entering a script function does not execute it: the call consumes the count and
 * arguments, pushes a frame and hands back the code position to continue at, or the resume
 * position if nothing was entered. A frame is a marker cell followed by the resume position and
 * the saved activation, registers and target, and the return code depends on exactly that order.
 * Native members and nested players are called on the spot instead. CreateScriptGlobals must have
 * filled the preset name keys before the operations that compare against or look up through them.
 */
#include "game/ui_script/script_calls.h"

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/display_object.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_runtime/name_keys.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_runtime/script_context_base.h"
#include "game/ui_runtime/script_names.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/script_string.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_runtime/value_cells.h"
#include "game/ui_script/builtin_object.h"
#include "game/ui_script/context_operations.h"
#include "game/ui_script/display_script_object.h"
#include "game/ui_script/display_class.h"
#include "game/ui_script/function_objects.h"
#include "game/ui_script/invoke_value.h"
#include "game/ui_script/key_object.h"
#include "game/ui_script/math_object.h"
#include "game/ui_script/native_functions.h"
#include "game/ui_script/script_array.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_object.h"
#include "game/ui_script/script_slots.h"
#include "game/ui_script/script_stack.h"
#include "game/ui_script/script_value.h"
#include "game/ui_script/sound_class.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// Addresses of whole references inside the context, so they can be passed straight to PushRef and
// AssignSharedRef when a frame is saved or restored.
constexpr uint32_t kFrameActivation = offsetof(ScriptContext, activation);
constexpr uint32_t kFrameRegisters = offsetof(ScriptContext, registers);
constexpr uint32_t kFrameTarget = offsetof(ScriptContext, target);
constexpr uint32_t kRoot = offsetof(ScriptContext, root);
constexpr uint32_t kGlobal = offsetof(ScriptContext, global);
// A frame: the marker cell, the resume position and three saved references.
constexpr uint32_t kFrameEntries = 5;

// The k-th preset key, 16 bytes each, in the order of kPresetNames: key 6 is prototype at offset
// 96, key 7 constructor, key 8 __proto__.
uint32_t Preset(uint32_t context, uint32_t k) { return context + offsetof(ScriptContext, presetNames) + 16 * k; }
uint32_t Node(uint32_t node) { return node + offsetof(SharedRefNode, value); }
uint32_t ObjectIn(uint32_t ref) { return SharedRefAt(ref)->object; }

// Clears without releasing. It readies raw words, and it marks a local whose reference another
// routine has taken over, so that the ScriptLocals destructor does not release it again.
void EmptyRef(uint32_t ref) {
  SharedRefAt(ref)->object = 0;
  SharedRefAt(ref)->countCell = 0;
}

// Answers 0 when the value is not of the type, so callers use the result both as the test and as
// the object.
uint32_t Cast(uint32_t value, uint32_t type) { return console::RTDynamicCast(value, 0, kScriptValueType, type, 0); }
uint32_t DisplayOf(uint32_t value) {
  return value == 0 ? 0 : CallGuest<uint32_t>(ValueRoutine(value, ValueSlot::GetDisplayObject), value);
}
void KeyOf(uint32_t key, uint32_t value, uint32_t context) {
  CallGuest(ValueRoutine(value, ValueSlot::GetNameKey), key, value, context);
}
// out is emptied first, so a zero object yields an empty reference instead of stale words. out
// must not own a reference on entry.
void MemberOf(uint32_t out, uint32_t object, uint32_t key) {
  EmptyRef(out);
  if (object != 0) CallGuest(ValueRoutine(object, ValueSlot::GetMember), out, object, key);
}
// SetMember takes over the reference it receives; passing a copy leaves ref with its owner.
void SetMemberCopyOf(uint32_t object, uint32_t key, uint32_t ref) {
  GuestStackFrame frame;
  const uint32_t copy = frame.Allocate(sizeof(SharedRef));
  CopySharedRef(copy, ref);
  CallGuest(ValueRoutine(object, ValueSlot::SetMember), object, key, copy);
}
// An entry begins with the node's name key and holds the reference after it. The lookup can insert
// an entry for an unknown node, so code that must not do that uses ValueMapFind.
uint32_t MapEntryOf(uint32_t context, uint32_t node) {
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(4);
  Store<uint32_t>(key, node);
  return ValueMapIndex(context + offsetof(ScriptContext, displayObjects), key);
}
// The chain grows at the back, so its last node is the innermost scope. A missing or empty chain
// gives 0.
uint32_t InnermostScopeNode(uint32_t context) {
  const uint32_t head = ContextAt(context)->scopeChain.head;
  const uint32_t last = head == 0 ? 0 : uint32_t(ListLinksAt(head)->prev);
  return last == head ? 0 : last;
}
// Unlike TopNode, this and LastStackNode do not test for an empty stack: they then return the head
// node, which holds no value. Callers check the count or compare with the head.
uint32_t FirstStackNode(uint32_t context) {
  const uint32_t head = ContextAt(context)->operandStack.head;
  return head == 0 ? 0 : uint32_t(ListLinksAt(head)->next);
}
uint32_t LastStackNode(uint32_t context) {
  const uint32_t head = ContextAt(context)->operandStack.head;
  return head == 0 ? 0 : uint32_t(ListLinksAt(head)->prev);
}
// Stops early when the stack runs out, and a negative n pops nothing.
void PopArguments(uint32_t context, int32_t n) {
  for (int32_t i = 0; i < n && StackCount(context) > 0; ++i) DropTop(context);
}

// {context, symbol index, 0, 0}: the key of a movie symbol.
uint32_t SymbolKey(uint32_t key, uint32_t context, int32_t index) {
  // Returns the key it filled, so that the allocation and the filling fit in one expression.
  auto k = GuestRef<ScriptNameKey>(key);
  k->owner = context;
  k->symbolIndex = index;
  k->internSet = 0;
  k->internedString = 0;
  return key;
}

// The frame marker cell a node holds, or 0.
uint32_t MarkerCellAt(uint32_t context, uint32_t node) {
  // The head node closes the ring and carries no value, so it is ruled out before the cast.
  if (node == 0 || node == ContextAt(context)->operandStack.head) return 0;
  return Cast(ObjectIn(Node(node)), kFrameMarkerCellType);
}

}  // namespace

// Counts active frames by following the markers: the context points at the newest, and each cell
// keeps the previous list at +8 and node at +12. A calling B gives B's marker, then A's, so 2. The
// walk ends at a foreign list, a node without a marker cell or the first stack node, and its bound
// stops a chain that loops.
uint32_t CallDepth(uint32_t context) {
  auto c = ContextAt(context);
  uint32_t list = c->frameMarker.list, node = c->frameMarker.node;
  uint32_t depth = 0;
  while (list == OperandStack(context) && depth <= kCallDepthLimit) {
    const uint32_t cell = MarkerCellAt(context, node);
    if (cell == 0 || node == FirstStackNode(context)) break;
    ++depth;
    list = Load<uint32_t>(cell + 8);
    node = Load<uint32_t>(cell + 12);
  }
  return depth;
}

uint32_t CallScriptFunction(uint32_t context, uint32_t thisRef, uint32_t function, uint32_t resumePosition,
                            uint32_t pushThis) {
  // Expects the count on top with the first argument right under it, and takes over thisRef. The
  // stack afterwards holds, from the bottom, this if pushThis is set, then marker, resume
  // position, activation, registers and target. Whoever called continues at the returned position.
  const uint32_t this_ref = thisRef, resume = resumePosition, push_this = pushThis;
  ScriptLocals local(4);  // count, registers, activation, argument
  try {
    const bool push = (push_this & 0xFF) != 0;
    if (function != 0 && CallDepth(context) >= kCallDepthLimit) {
      ReportScriptFault(context, "script calls nested too deep: call not entered");
      // Clearing function turns the call into a refused one: the count and arguments are still
      // consumed below, so the stack stays balanced, and the resume position is returned.
      function = 0;
    }
    // Tested before anything changes, so a frame is not left half pushed. With pushThis set, the
    // sum asks for 5 + 1 + 1 = 7 spare entries, although the count and arguments have yet to be
    // popped.
    if (function != 0 && StackCount(context) + kFrameEntries + 1 + (push ? 1 : 0) > kScriptStackLimit) {
      ReportScriptFault(context, "operand stack full: call not entered");
      function = 0;
    }
    // Stays a view of address 0 for a refused call, so uses of f further down sit behind a test of
    // function.
    auto f = GuestRef<ScriptFunction>(function);
    const uint32_t result = function != 0 ? uint32_t(f->codePosition) : resume;
    auto c = ContextAt(context);
    if (function != 0 && f->registerCount > 0) {
      // Registers given out here start at 1, so one extra element is reserved for index 0: three
      // registers reserve four. This is capacity alone; SetRegisterValue creates the elements as
      // they are stored.
      InitSharedRef(local[1], NewScriptArray(uint32_t(f->registerCount) + 1));
      const uint32_t array = local.Object(1);
      const uint32_t flags = f->presetFlags;
      uint32_t next = 1;
      // Stores into the next free register. The copy is needed because SetRegisterValue consumes
      // its argument, while source stays in use in the context.
      auto store = [&](uint32_t source) {
        GuestStackFrame frame;
        const uint32_t copy = frame.Allocate(sizeof(SharedRef));
        CopySharedRef(copy, source);
        SetRegisterValue(array, next++, copy);
      };
      auto store_new = [&](uint32_t object) {
        GuestStackFrame frame;
        const uint32_t ref = frame.Allocate(sizeof(SharedRef));
        InitSharedRef(ref, object);
        SetRegisterValue(array, next++, ref);
      };
      // The order of these tests decides the register numbers, not the bit values. Flags 0x12 put
      // the target in register 1 and the root in register 2; with 0x13 the parent follows in
      // register 3.
      if (flags & 0x10) store(context + kFrameTarget);
      if (flags & 0x08) store_new(NewUndefinedValue());
      if (flags & 0x04) store_new(NewUndefinedValue());
      if (flags & 0x02) store(context + kRoot);
      if (flags & 0x01) {
        // A target that is no display script object presets the root.
        const uint32_t display = Cast(c->target.object, kDisplayScriptObjectType);
        const uint32_t d = DisplayOf(display);
        const uint32_t parent = d == 0 ? 0 : uint32_t(DisplayObjectAt(d)->parent);
        // A display object without a parent also presets the root.
        store(parent != 0 ? MapEntryOf(context, parent) + offsetof(NamedRef, ref) : context + kRoot);
      }
      if (flags & 0x20) store(context + kGlobal);
    }
    if (function != 0) InitSharedRef(local[2], NewPlainScriptObject());
    // The presets above leave the operand stack untouched, so the count is still on top here.
    TakeTop(context, local[0]);
    const int32_t n = IntegerOf(local.Object(0));
    const uint32_t p = function == 0 ? 0 : FunctionParameterCount(function);
    for (int32_t i = 0; i < n; ++i) {
      if (StackCount(context) == 0) {
        ReportScriptFault(context, "fewer arguments on the operand stack than the count");
        break;
      }
      if (function != 0 && uint32_t(i) < p) {
        // A negative entry names a register, any other a symbol whose name becomes a member of the
        // activation object. With parameters -2 and 7 and arguments a and b, a goes to register 2
        // and b becomes the activation member named by symbol 7. Arguments beyond the parameter
        // list are popped and ignored.
        const int32_t e = Load<int32_t>(f->parametersBegin + 4 * uint32_t(i));
        CopySharedRef(local[3], Node(LastStackNode(context)));
        if (e < 0) {
          if (local.Object(1) != 0) {
            // Negated in 64 bits, since the smallest 32-bit integer has no positive counterpart in
            // 32.
            SetRegisterValue(local.Object(1), uint32_t(-int64_t(e)), local[3]);
            EmptyRef(local[3]);
          } else {
            ReleaseSharedRef(local[3]);  // no registers: the argument is dropped
          }
        } else {
          GuestStackFrame frame;
          const uint32_t key = SymbolKey(frame.Allocate(sizeof(ScriptNameKey)), context, e);
          const uint32_t activation = local.Object(2);
          CallGuest(ValueRoutine(activation, ValueSlot::SetMember), activation, key, local[3]);
          EmptyRef(local[3]);
        }
      }
      // Popped after the copy above has been placed, so the argument stays alive while it is being
      // bound.
      DropTop(context);
    }
    // The refused call ends here: arguments gone, this released, no frame pushed.
    if (function == 0) {
      ReleaseSharedRef(this_ref);
      return result;
    }
    // Placed under the marker, so the return leaves it on the stack beneath the returned value.
    // Construction relies on this to keep the new object.
    if (push) PushRef(context, this_ref);
    {
      // A 20-byte block: size word, class word, a zero and the previous marker's list and node.
      // ReturnFromFunction and CallDepth read the last two at cell + 8 and cell + 12, so the
      // offsets must stay in step.
      const uint32_t block = PoolAllocOrThrow(20);
      Store<uint32_t>(block, 20);
      const uint32_t cell = block + 4;
      Store<uint32_t>(cell, kFrameMarkerCellClass);
      Store<uint32_t>(cell + 4, 0);
      Store<uint32_t>(cell + 8, c->frameMarker.list);
      Store<uint32_t>(cell + 12, c->frameMarker.node);
      PushNewValue(context, cell);
    }
    // Set after the marker is pushed, so that the last node is the marker, and before the resume
    // position, which would otherwise be taken for it.
    c->frameMarker.list = OperandStack(context);
    c->frameMarker.node = LastStackNode(context);
    CallGuest(VirtualRoutine(context, uint32_t(ScriptContextSlot::PushInteger)), context, resume);
    // Each context reference is pushed before it is overwritten. ReturnFromFunction reads the
    // entries above the marker as resume, activation, registers, target, so this order is fixed. A
    // function without registers leaves an empty register reference in place.
    PushRef(context, context + kFrameActivation);
    AssignSharedRef(context + kFrameActivation, local[2]);
    PushRef(context, context + kFrameRegisters);
    AssignSharedRef(context + kFrameRegisters, local[1]);
    PushRef(context, context + kFrameTarget);
    AssignSharedRef(context + kFrameTarget, this_ref);
    ReleaseSharedRef(this_ref);
    return result;
  } catch (...) {
    ReleaseSharedRef(this_ref);
    throw;
  }
}

// --- Scope, member and frame operations.

uint32_t PushWithScope(uint32_t context) {
  // The chain normally grows by one whichever kind of value is given: an object becomes the
  // innermost scope, and for anything else the current innermost scope is pushed again. The answer
  // is the value's display object, or 0.
  ScriptLocals local(1);
  TakeTop(context, local[0]);
  const uint32_t x = local.Object(0);
  const uint32_t chain = context + offsetof(ScriptContext, scopeChain);
  if (Cast(x, kScriptObjectType) != 0) {
    AppendToList(chain, local[0]);
  } else if (const uint32_t innermost = InnermostScopeNode(context); innermost != 0) {
    AppendToList(chain, Node(innermost));
  } else {
    ReportScriptFault(context, "with of a value that is no object and no scope: nothing pushed");
  }
  return DisplayOf(x);
}

namespace {

// Presence is read before the deletion and pushed as the result. A member that holds undefined
// counts as absent in the answer but is deleted all the same.
void DeleteMemberFrom(uint32_t context, uint32_t object, uint32_t name) {
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
  KeyOf(key, name, context);
  ScriptLocals v(1);
  MemberOf(v[0], object, key);
  const bool present = v.Object(0) != 0 && KindOf(v.Object(0)) != int32_t(ValueKind::Undefined);
  if (object != 0) CallGuest(ValueRoutine(object, ValueSlot::DeleteMember), object, key);
  PushNewValue(context, NewBooleanCell(present ? 1 : 0));
}

}  // namespace

// The name lies on top with the object beneath it.
void DeleteMemberOfValue(uint32_t context) {
  ScriptLocals local(2);
  TakeTop(context, local[0]);
  TakeTop(context, local[1]);
  DeleteMemberFrom(context, local.Object(1), local.Object(0));
}

void DeleteTargetMember(uint32_t context) {
  ScriptLocals local(1);
  TakeTop(context, local[0]);
  DeleteMemberFrom(context, ContextAt(context)->target.object, local.Object(0));
}

// Takes the right operand from the top, then the left, and looks up the left's __proto__ and that
// object's constructor. The answer is true when the constructor is the same object as the right
// operand. One step is examined, and a missing __proto__ gives false.
void TestMemberChain(uint32_t context) {
  ScriptLocals local(4);  // right, left, P, Q
  TakeTop(context, local[0]);
  TakeTop(context, local[1]);
  MemberOf(local[2], local.Object(1), Preset(context, 8));
  bool result = false;
  if (local.Object(2) != 0) {
    MemberOf(local[3], local.Object(2), Preset(context, 7));
    result = local.Object(3) == local.Object(0);
  }
  PushNewValue(context, NewBooleanCell(result ? 1 : 0));
}

// Takes the newest frame apart, restores the caller's state and pushes one result. The answer is
// the position to resume at, or -1 when there is no usable frame.
int32_t ReturnFromFunction(uint32_t context, uint32_t has_value) {
  auto c = ContextAt(context);
  if (c->frameMarker.list != OperandStack(context)) {
    ReportScriptFault(context, "return without a frame marker on the operand stack");
    return -1;
  }
  const uint32_t marker = c->frameMarker.node;
  // A marker on the first stack node counts as no frame, the same rule CallDepth follows.
  if (marker == FirstStackNode(context)) return -1;
  const uint32_t cell = MarkerCellAt(context, marker);
  // The frame's four entries above the marker must be there.
  uint32_t entries[4] = {};
  uint32_t n = marker;
  bool whole = cell != 0;
  for (uint32_t i = 0; whole && i < 4; ++i) {
    n = n == 0 ? 0 : uint32_t(ListLinksAt(n)->next);
    whole = n != 0 && n != c->operandStack.head;
    entries[i] = n;
  }
  // The whole frame is verified before the first change, so a refused return leaves the stack and
  // the context as they were.
  if (!whole) {
    ReportScriptFault(context, "return through a malformed frame: nothing done");
    return -1;
  }
  ScriptLocals local(1);
  // The value lies above the frame's entries; with none there the caller
  // gets undefined (the frame is not taken apart for it).
  if ((has_value & 0xFF) != 0 && LastStackNode(context) != entries[3]) {
    // Taken off now because everything above the marker is dropped further down.
    TakeTop(context, local[0]);
  } else {
    if ((has_value & 0xFF) != 0) ReportScriptFault(context, "return value missing above the frame");
    InitSharedRef(local[0], NewUndefinedValue());
  }
  // The previous marker and the resume position are read while their nodes still exist; the drops
  // below free them.
  c->frameMarker.list = Load<uint32_t>(cell + 8);
  c->frameMarker.node = Load<uint32_t>(cell + 12);
  const int32_t resume = IntegerOf(ObjectIn(Node(entries[0])));
  AssignSharedRef(context + kFrameActivation, Node(entries[1]));
  AssignSharedRef(context + kFrameRegisters, Node(entries[2]));
  AssignSharedRef(context + kFrameTarget, Node(entries[3]));
  while (StackCount(context) > 0 && LastStackNode(context) != marker) DropTop(context);
  if (StackCount(context) > 0) DropTop(context);  // the marker itself
  // The count and arguments went at the call, so the caller sees one result in their place.
  PushRef(context, local[0]);
  return resume;
}

void GetTargetPath(uint32_t context) {
  // Walks from the display object up to the topmost parent, putting each name in front of the text
  // so far. For b inside a inside r it builds .b, then .a.b, then r.a.b, as the node without a
  // parent gets no separator. A value with no display object skips the walk and pushes the initial
  // empty text.
  ScriptLocals local(1);
  TakeTop(context, local[0]);
  GuestStackFrame frame;
  const uint32_t text = frame.Allocate(sizeof(PoolString));
  const uint32_t part = frame.Allocate(sizeof(PoolString));
  const uint32_t joined = frame.Allocate(sizeof(PoolString));
  PoolStringTidy(text, 0, 0);
  try {
    uint32_t depth = 0;
    // The depth bound ends the walk after 1024 steps even if the parent links form a loop.
    for (uint32_t node = DisplayOf(local.Object(0)); node != 0 && depth < 1024; ++depth) {
      const uint32_t parent = DisplayObjectAt(node)->parent;
      const uint32_t entry = MapEntryOf(context, node);
      GetNameKeyText(part, entry);
      // prefix + name + text
      PoolStringConcatText(joined, parent != 0 ? kPathSeparatorText : kEmptyImageText, part);
      // part and joined are each released before they serve as output again, because the string
      // routines write into them as raw words.
      PoolStringTidy(part, 1, 0);
      PoolStringConcat(part, joined, text);
      PoolStringTidy(joined, 1, 0);
      PoolStringTidy(text, 1, 0);
      PoolStringAssign(text, part);
      PoolStringTidy(part, 1, 0);
      node = parent;
    }
    PushNewValue(context, NewStringValue(text));
  } catch (...) {
    PoolStringTidy(text, 1, 0);
    throw;
  }
  PoolStringTidy(text, 1, 0);
}

// Makes the node's script object the innermost scope. The head and the limit are tested here since
// LinkRefAtBack tests neither.
void PushDisplayNodeScope(uint32_t context, uint32_t node) {
  const uint32_t entry = MapEntryOf(context, node);
  const uint32_t chain = context + offsetof(ScriptContext, scopeChain);
  if (ListAt(chain)->head == 0) return;
  if (ListAt(chain)->count >= kScriptStackLimit) {
    ReportScriptFault(context, "scope chain full: scope dropped");
    return;
  }
  LinkRefAtBack(chain, entry + offsetof(NamedRef, ref));
}

// Detaches a display node from the scripts: out of its parent's children, out of the parent's
// members, out of its own script object and finally out of the map. The map entry goes last
// because its reference keeps the script object alive during the other steps.
void UnbindDisplayNode(uint32_t context, uint32_t node) {
  const uint32_t map = context + offsetof(ScriptContext, displayObjects);
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(4);
  Store<uint32_t>(key, node);
  const uint32_t it = frame.Allocate(sizeof(TreeIterator));
  ValueMapFind(it, map, key);
  const uint32_t found = GuestRef<TreeIterator>(it)->node;
  if (found == 0 || found == GuestRef<PoolTree>(map)->head) return;
  // The map's value starts with the name key, so this address serves as a key below and, with an
  // offset, as the reference.
  const uint32_t name = found + offsetof(ValueMapNode, pair) + offsetof(ValueMapPair, value);
  const uint32_t twin = Cast(ObjectIn(name + offsetof(NamedRef, ref)), kDisplayScriptObjectType);
  const uint32_t parent = DisplayObjectAt(node)->parent;
  if (parent != 0) {
    const uint32_t p = Cast(ObjectIn(MapEntryOf(context, parent) + offsetof(NamedRef, ref)), kDisplayScriptObjectType);
    if (p != 0) {
      RemoveChildEntry(p, node);
      ScriptLocals v(1);
      MemberOf(v[0], p, name);
      // The member is deleted just when it still shows this node; a script may have put another
      // value under the same name.
      if (v.Object(0) != 0 && DisplayOf(v.Object(0)) == node) {
        CallGuest(ValueRoutine(p, ValueSlot::DeleteMember), p, name);
      }
    }
  }
  // Values scripts keep outlive the node: they read undefined from now on
  // (the map's reference still holds the object here).
  if (twin != 0 && DisplayOf(twin) == node) GuestRef<DisplayScriptObject>(twin)->displayObject = 0;
  // The parent's lookup may have inserted nodes: find the entry again.
  ValueMapFind(it, map, key);
  const uint32_t next = frame.Allocate(sizeof(TreeIterator));
  // Erasing the end position would damage the tree, so the second search is checked as the first
  // was.
  if (GuestRef<TreeIterator>(it)->node != GuestRef<PoolTree>(map)->head) ValueMapErase(next, map, it);
}

// --- Member access.

namespace {

// A string operand equal to key 0 stands for the innermost scope.
void ResolveScopeOperand(uint32_t context, uint32_t object_ref) {
  // Other kinds of operand are objects already and stay as they are. Key 0 is the name this, so
  // the string this is replaced by the innermost scope object before a member is looked up in it.
  if (KindOf(ObjectIn(object_ref)) != int32_t(ValueKind::String)) return;
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
  KeyOf(key, ObjectIn(object_ref), context);
  if (ScriptNameEquals(key, Preset(context, 0)) == 0) return;
  const uint32_t innermost = InnermostScopeNode(context);
  if (innermost == 0) {
    ReportScriptFault(context, "scope chain empty: the name stays a string");
    return;
  }
  AssignSharedRef(object_ref, Node(innermost));
}

}  // namespace

// Takes the name from the top, then the object. An array with a non-string name is indexed
// directly by integer, while a string name such as 3 goes through the general lookup, which tries
// named members first.
void ScriptContextGetMember(uint32_t context) {
  ScriptLocals local(3);  // name, object, value
  TakeTop(context, local[0]);
  TakeTop(context, local[1]);
  if (KindOf(local.Object(1)) == int32_t(ValueKind::Array) && KindOf(local.Object(0)) != int32_t(ValueKind::String)) {
    ValueArrayAt(local[2], Cast(local.Object(1), kScriptArrayType), uint32_t(IntegerOf(local.Object(0))));
    PushRef(context, local[2]);
    return;
  }
  ResolveScopeOperand(context, local[1]);
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
  // Built after the scope operand is resolved, so the key is formed for the object that is really
  // searched.
  MakePropertyName(key, context, local[1], local[0]);
  MemberOf(local[2], local.Object(1), key);
  PushRef(context, local[2]);  // an empty result goes on as undefined
}

// Takes value, name and object, in that order from the top, and pushes nothing. The array shortcut
// matches the one for reading and may grow the array.
void ScriptContextSetMember(uint32_t context) {
  ScriptLocals local(3);  // value, name, object
  TakeTop(context, local[0]);
  TakeTop(context, local[1]);
  TakeTop(context, local[2]);
  if (KindOf(local.Object(2)) == int32_t(ValueKind::Array) && KindOf(local.Object(1)) != int32_t(ValueKind::String)) {
    GuestStackFrame frame;
    const uint32_t copy = frame.Allocate(sizeof(SharedRef));
    // Copied because SetRegisterValue consumes its argument while local[0] is released when the
    // function ends.
    CopySharedRef(copy, local[0]);
    SetRegisterValue(Cast(local.Object(2), kScriptArrayType), uint32_t(IntegerOf(local.Object(1))), copy);
    return;
  }
  ResolveScopeOperand(context, local[2]);
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
  MakePropertyName(key, context, local[2], local[1]);
  SetMemberCopyOf(local.Object(2), key, local[0]);
}

// --- Calls.

uint32_t ScriptContextCallFunction(uint32_t context, uint32_t resume) {
  // Takes just the name; the count and arguments stay on the stack for CallScriptFunction. The
  // current target is passed as this. A name that resolves to no script function calls with 0,
  // which consumes the arguments and gives resume back.
  ScriptLocals local(3);  // name, value, this
  TakeTop(context, local[0]);
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
  KeyOf(key, local.Object(0), context);
  ResolveScriptName(local[1], context, key);
  const uint32_t f = Cast(local.Object(1), kScriptFunctionType);
  CopySharedRef(local[2], context + kFrameTarget);
  const uint32_t result = CallScriptFunction(context, local[2], f, resume, 0);
  EmptyRef(local[2]);  // taken over
  return result;
}

// Takes the method name and then the object, with the count and arguments below. A script function
// member is entered with the object as this and its code position is returned. Otherwise the call
// runs to completion here, its result is pushed and resume is returned.
uint32_t ScriptContextCallMethod(uint32_t context, uint32_t resume) {
  ScriptLocals local(6);  // method, object, member, this, count, result
  TakeTop(context, local[0]);
  TakeTop(context, local[1]);
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
  KeyOf(key, local.Object(0), context);
  MemberOf(local[2], local.Object(1), key);
  if (const uint32_t f = Cast(local.Object(2), kScriptFunctionType); f != 0) {
    CopySharedRef(local[3], local[1]);
    // The count has not been taken yet at this point: CallScriptFunction expects to find it on
    // top.
    const uint32_t result = CallScriptFunction(context, local[3], f, resume, 0);
    EmptyRef(local[3]);
    return result;
  }
  TakeTop(context, local[4]);
  int32_t n = IntegerOf(local.Object(4));
  // At most what the stack holds.
  if (n > int32_t(StackCount(context))) {
    ReportScriptFault(context, "fewer arguments on the operand stack than the count");
    n = int32_t(StackCount(context));
  }
  if (n < 0) n = 0;
  // The argument vector: {allocator, begin, end, storage end}.
  const uint32_t vector = frame.Allocate(sizeof(PoolVector));
  auto v = VectorAt(vector);
  // Zeroed before the try, so that RefVectorDestroy has a valid empty vector even if the
  // allocation raises.
  v->allocator = 0;
  v->first = 0;
  v->last = 0;
  v->end = 0;
  try {
    if (n > 0) {
      const uint32_t storage = PoolAllocOrThrow(8 * uint32_t(n));
      v->first = storage;
      v->last = storage;
      v->end = storage + 8 * uint32_t(n);
      for (int32_t i = 0; i < n; ++i) {
        TakeTop(context, v->last);
        // Advanced after the slot is filled, so a raise in between leaves the vector covering
        // finished references and nothing else.
        v->last = v->last + 8;
      }
    }
    const uint32_t o = local.Object(1);
    bool answered = false;
    // An object showing a display node with its own nested player is asked there first, by method
    // name and the text of the first argument; further arguments are not passed on. A negative
    // status falls through to the ordinary member call.
    const uint32_t d = KindOf(o) == int32_t(ValueKind::DisplayObject) ? DisplayOf(o) : 0;
    if (d != 0 && DisplayObjectAt(d)->nestedPlayer != 0) {
      const uint32_t method = frame.Allocate(sizeof(PoolString));
      const uint32_t argument = frame.Allocate(sizeof(PoolString));
      TextOf(method, local.Object(0));
      if (n > 0) {
        TextOf(argument, ObjectIn(v->first));
      } else {
        PoolStringTidy(argument, 0, 0);
      }
      const uint32_t reply = frame.Allocate(256);
      // Starts as an empty text, so a reply left unwritten reads as empty. The write to byte 255
      // after the call ends the text inside the buffer even when it was filled completely.
      Store<uint8_t>(reply, 0);
      const int32_t status = CallGuest<int32_t>(kCallPlayerMethodAddress, uint32_t(DisplayObjectAt(d)->nestedPlayer),
                                                StringData(method), StringData(argument), reply, 256u);
      PoolStringTidy(method, 1, 0);
      PoolStringTidy(argument, 1, 0);
      if (status >= 0) {
        Store<uint8_t>(reply + 255, 0);
        PushNewValue(context, NewStringValueFromText(reply));
        answered = true;
      }
    }
    if (!answered) {
      // The target seen by the native member is the called object.
      CopySharedRef(local[3], context + kFrameTarget);
      // A temporary change: the old target is held in local[3] and put back after the call and in
      // the catch branch, or later operations would act on the called object.
      AssignSharedRef(context + kFrameTarget, local[1]);
      try {
        if (o != 0) CallGuest(ValueRoutine(o, ValueSlot::CallMember), local[5], o, key, vector);
      } catch (...) {
        AssignSharedRef(context + kFrameTarget, local[3]);
        throw;
      }
      // A member that left no result, or an object of 0, gives an empty reference here, which is
      // pushed as undefined.
      PushRef(context, local[5]);
      AssignSharedRef(context + kFrameTarget, local[3]);
    }
  } catch (...) {
    RefVectorDestroy(vector);
    throw;
  }
  RefVectorDestroy(vector);
  return resume;
}

// Takes over callee and operand by moving them into locals, so each exit below releases them.
// Despite its name, argument is the resume position: it is returned when nothing is entered and
// saved in the frame otherwise.
uint32_t InvokeScriptValue(uint32_t context, uint32_t argument, uint32_t callee, uint32_t operand) {
  ScriptLocals local(4);  // callee, operand (both taken over), the value a name resolves to, this
  CopySharedRef(local[0], callee);
  ReleaseSharedRef(callee);
  CopySharedRef(local[1], operand);
  ReleaseSharedRef(operand);
  uint32_t value = local.Object(0);
  // A name: the value it resolves to through the scopes is called.
  if (value != 0 && KindOf(value) == int32_t(ValueKind::String)) {
    GuestStackFrame frame;
    const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
    KeyOf(key, value, context);
    ResolveScriptName(local[2], context, key);
    value = local.Object(2);
  }
  // A script function is entered with the operand as its one argument (none
  // when it is empty) and the current target as this: the answer is its code
  // position. Any other value is not callable: nothing is called, the block
  // goes on where it was, and the operand stack is left as it is.
  const uint32_t f = Cast(value, kScriptFunctionType);
  if (f == 0) return argument;
  const bool has_operand = local.Object(1) != 0;
  // The argument and its count must fit: a push that failed would let the
  // call take another entry as its count.
  if (StackCount(context) + 2 > kScriptStackLimit) {
    ReportScriptFault(context, "operand stack full: call not entered");
    return argument;
  }
  // The operand goes below its count, the layout CallScriptFunction reads.
  if (has_operand) PushRef(context, local[1]);
  PushInteger(context, has_operand ? 1 : 0);
  CopySharedRef(local[3], context + kFrameTarget);
  const uint32_t result = CallScriptFunction(context, local[3], f, argument, 0);
  EmptyRef(local[3]);  // taken over
  return result;
}

// Prepares a call to a display object's handler, with one text argument and the display object as
// this. Answers the code position to run, or -1 when the node is not bound, has no object or has
// no script function under that name.
int32_t ScriptContextCallHandler(uint32_t context, uint32_t node, uint32_t name, uint32_t argument) {
  const uint32_t map = context + offsetof(ScriptContext, displayObjects);
  GuestStackFrame frame;
  const uint32_t key_word = frame.Allocate(4);
  Store<uint32_t>(key_word, node);
  const uint32_t it = frame.Allocate(sizeof(TreeIterator));
  // Searched with ValueMapFind so that asking an unknown node for a handler adds no entry for it.
  ValueMapFind(it, map, key_word);
  const uint32_t found = GuestRef<TreeIterator>(it)->node;
  if (found == 0 || found == GuestRef<PoolTree>(map)->head) return -1;
  ScriptLocals local(3);  // display value, member, this
  CopySharedRef(local[0], found + offsetof(ValueMapNode, pair) + offsetof(ValueMapPair, value) + offsetof(NamedRef, ref));
  if (local.Object(0) == 0) return -1;
  const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
  MakeScriptName(key, context, name);
  MemberOf(local[1], local.Object(0), key);
  const uint32_t f = Cast(local.Object(1), kScriptFunctionType);
  if (f == 0) return -1;
  PushNewValue(context, NewStringValueFromText(argument));
  PushInteger(context, 1);
  CopySharedRef(local[2], local[0]);
  // The resume position is all ones, which reads as -1. A refused call therefore answers -1 like
  // the other failures, and the handler's own return later yields -1 as well.
  const uint32_t result = CallScriptFunction(context, local[2], f, 0xFFFFFFFFu, 0);
  EmptyRef(local[2]);
  return int32_t(result);
}

// --- Definitions and lifecycle.

void ScriptContextDefineFunction(uint32_t context, uint32_t position, int32_t name, int32_t count, int32_t registers,
                                 uint32_t flags, uint32_t parameters) {
  // Builds function F, its prototype P and G, a copy of F, and links them as F.prototype = P and
  // P.constructor = G. G is copied before F receives its prototype, so these links run F to P to G
  // and do not lead back to F, which reference counting could not free.
  ScriptLocals local(3);  // F, P, G
  {
    const uint32_t block = PoolAllocOrThrow(kScriptFunctionBlockSize);
    Store<uint32_t>(block, kScriptFunctionBlockSize);
    InitSharedRef(local[0], ConstructScriptFunction(block + 4, context, position, count, registers, flags, parameters));
  }
  {
    const uint32_t block = PoolAllocOrThrow(kMathObjectBlockSize);
    Store<uint32_t>(block, kMathObjectBlockSize);
    InitSharedRef(local[1], InitScriptObjectBase(block + 4));
    // Called once local[1] owns the object, so a failure while registering members releases it.
    CallGuest(VirtualRoutine(local.Object(1), kRegisterMembersSlot), local.Object(1), context);
  }
  {
    const uint32_t block = PoolAllocOrThrow(kScriptFunctionBlockSize);
    Store<uint32_t>(block, kScriptFunctionBlockSize);
    InitSharedRef(local[2], CopyScriptFunction(block + 4, local.Object(0)));
  }
  SetMemberCopyOf(local.Object(1), Preset(context, 7), local[2]);
  SetMemberCopyOf(local.Object(0), Preset(context, 6), local[1]);
  // A name of -1 marks a function without a name, which is left on the stack as a value. A named
  // one goes into the innermost scope and nothing is pushed.
  if (name == -1) {
    PushRef(context, local[0]);
    return;
  }
  const uint32_t innermost = InnermostScopeNode(context);
  if (innermost == 0 || ObjectIn(Node(innermost)) == 0) {
    ReportScriptFault(context, "scope chain empty: function not defined");
    return;
  }
  GuestStackFrame frame;
  const uint32_t key = SymbolKey(frame.Allocate(sizeof(ScriptNameKey)), context, name);
  SetMemberCopyOf(ObjectIn(Node(innermost)), key, local[0]);
}

// From the top the stack holds depth, name and source. A source that shows no display object
// passes 0 on to AttachDisplayObject.
void ScriptContextDuplicateDisplayObject(uint32_t context) {
  ScriptLocals local(3);  // depth, name, source
  TakeTop(context, local[0]);
  TakeTop(context, local[1]);
  TakeTop(context, local[2]);
  const int32_t depth = IntegerOf(local.Object(0));
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
  KeyOf(key, local.Object(1), context);
  AttachDisplayObject(context, DisplayOf(local.Object(2)), key, depth);
}

// This entry and the next run the same routine and differ in the last word, 1 here and 0 there.
void RunPendingActionsEntryA(uint32_t context, uint32_t executor) {
  CallGuest(kRunPendingActionsAddress, context, executor, 1u);
}
void RunPendingActionsEntryB(uint32_t context, uint32_t executor) {
  CallGuest(kRunPendingActionsAddress, context, executor, 0u);
}

// The class word is set back to this class before the teardown, as a destructor does. Bit 0 of
// flags also frees the block, which starts 4 bytes before the context.
uint32_t DeleteScriptContext(uint32_t context, uint32_t flags) {
  ContextAt(context)->classTable = kScriptContextClass;
  DestroyContextBase(context);
  if ((flags & 1) != 0) PoolFree(context - 4);
  return context;
}

namespace {

// A built-in object of a class: the base, the class word, the members
// registered (and the movie player at +48 for the 56-byte ones).
uint32_t NewClassObject(uint32_t context, uint32_t class_table, uint32_t block_size) {
  const uint32_t block = PoolAllocOrThrow(block_size);
  Store<uint32_t>(block, block_size);
  const uint32_t object = InitScriptObjectBase(block + 4);
  // Replaces the class word that InitScriptObjectBase left, and has to come before the virtual
  // call below, which finds its routine through it.
  Store<uint32_t>(object, class_table);
  // The block size selects the kind of object, so a new class with a player field must be created
  // with kClassObjectBlockSize. The player is read from the context, where it has to be set
  // already.
  if (block_size == kClassObjectBlockSize) {
    BuildMemberMap(object, context);
    GuestRef<KeyObject>(object)->player = ContextAt(context)->movie;
  } else {
    CallGuest(VirtualRoutine(object, kRegisterMembersSlot), object, context);
  }
  return object;
}

uint32_t DeleteClassObject(uint32_t object, uint32_t flags, uint32_t class_table) {
  Store<uint32_t>(object, class_table);
  DestroyBuiltinObject(object);
  if ((flags & 1) != 0) PoolFree(object - 4);
  return object;
}

}  // namespace

// Sets up a context for a movie: preset keys, empty display map, global object, built-in objects
// and an empty queue of pending actions. The movie comes first because the Key, display and sound
// objects copy it from the context as they are created.
void CreateScriptGlobals(uint32_t context, uint32_t player) {
  auto c = ContextAt(context);
  c->movie = player;
  InternSetClear(context + offsetof(ScriptContext, internedNames));
  for (uint32_t k = 0; k < kPresetNameCount; ++k) {
    GuestStackFrame frame;
    const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
    MakeScriptName(key, context, Load<uint32_t>(kPresetNameTable + 4 * k));
    // Copies the four words of the finished key into its 16-byte place in the context; the one
    // built on the stack ends with this pass.
    for (uint32_t i = 0; i < 16; i += 4) Store<uint32_t>(Preset(context, k) + i, Load<uint32_t>(key + i));
  }
  ValueMapClear(context + offsetof(ScriptContext, displayObjects));
  ScriptLocals local(1);
  // local[0] is still empty here, so this clears the root, and assigning releases what a previous
  // movie left there.
  AssignSharedRef(context + kRoot, local[0]);
  InitSharedRef(local[0], NewPlainScriptObject());
  AssignSharedRef(context + kGlobal, local[0]);
  ReleaseSharedRef(local[0]);
  InitSharedRef(local[0], NewClassObject(context, kMathObjectClass, kMathObjectBlockSize));
  // Binding a name takes over the reference, so the local is just emptied afterwards.
  // AssignSharedRef keeps its own count instead, which is why those locals are released. Swapping
  // the two would leak a count or drop one too many.
  BindScriptObjectName(context, kMathObjectName, local[0]);
  EmptyRef(local[0]);
  InitSharedRef(local[0], NewClassObject(context, kKeyObjectClass, kClassObjectBlockSize));
  BindScriptObjectName(context, kKeyObjectName, local[0]);
  EmptyRef(local[0]);
  InitSharedRef(local[0], NewClassObject(context, kDisplayObjectClassObjectClass, kClassObjectBlockSize));
  AssignSharedRef(context + offsetof(ScriptContext, displayClassObject), local[0]);
  ReleaseSharedRef(local[0]);
  InitSharedRef(local[0], NewClassObject(context, kSoundClassObjectClass, kClassObjectBlockSize));
  AssignSharedRef(context + offsetof(ScriptContext, soundClassObject), local[0]);
  ReleaseSharedRef(local[0]);
  ClearRefList(context + offsetof(ScriptContext, pendingActions));
}

uint32_t DeleteMathObject(uint32_t object, uint32_t flags) { return DeleteClassObject(object, flags, kMathObjectClass); }
uint32_t DeleteKeyObject(uint32_t object, uint32_t flags) { return DeleteClassObject(object, flags, kKeyObjectClass); }
uint32_t DeleteDisplayObjectClassObject(uint32_t object, uint32_t flags) {
  return DeleteClassObject(object, flags, kDisplayObjectClassObjectClass);
}
uint32_t DeleteSoundClassObject(uint32_t object, uint32_t flags) {
  return DeleteClassObject(object, flags, kSoundClassObjectClass);
}

// --- Construction by name.

uint32_t ConstructNamedObject(uint32_t context, uint32_t resumePosition, uint32_t nameValue, uint32_t secondValue) {
  // Constructs by name from the arguments on the stack and takes over both references. Each
  // finished path leaves two entries, the object and a value above it, so the following script
  // code need not tell them apart. Built-in names are matched before the scopes are searched, so a
  // script definition of Array does not replace the built-in one.
  const uint32_t resume = resumePosition, name = nameValue, second = secondValue;
  uint32_t result = resume;
  try {
    GuestStackFrame frame;
    const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
    KeyOf(key, ObjectIn(name), context);
    auto is = [&](uint32_t k) { return ScriptNameEquals(key, Preset(context, k)) != 0; };
    auto slot = [&](ScriptContextSlot s) { CallGuest(VirtualRoutine(context, uint32_t(s)), context); };
    // For the paths that use no arguments: removes the count and as many entries as it says, or as
    // many as there are.
    auto pop_arguments = [&]() {
      ScriptLocals count(1);
      TakeTop(context, count[0]);
      const int32_t n = IntegerOf(count.Object(0));
      if (n > int32_t(StackCount(context))) ReportScriptFault(context, "fewer arguments on the operand stack than the count");
      PopArguments(context, n);
    };
    // A script constructor's return value becomes the second entry when it returns, so that branch
    // clears this flag. The other branches get an undefined value pushed in its place.
    bool undefined_once = true;
    if (is(9)) {
      // The context's own operation takes the count and elements, and goes through the class table
      // so that an override is honoured.
      slot(ScriptContextSlot::InitArray);
    } else if (is(10)) {
      ConstructBooleanValue(context, ValueSlotThunkAddress(ValueSlot::ToBoolean));
    } else if (is(11)) {
      ConstructNumberValue(context, ValueSlotThunkAddress(ValueSlot::ToNumber));
    } else if (is(12)) {
      slot(ScriptContextSlot::InitObject);
    } else if (is(13)) {
      ConstructStringValue(context, ValueSlotThunkAddress(ValueSlot::ToScriptString));
    } else if (is(14)) {
      pop_arguments();
      const uint32_t block = PoolAllocOrThrow(kStringHolderBlockSize);
      Store<uint32_t>(block, kStringHolderBlockSize);
      ScriptLocals holder(1);
      InitSharedRef(holder[0], ConstructStringHolderObject(block + 4));
      // Gives the new object the shared sound class object as its __proto__, where its methods are
      // looked up.
      SetMemberCopyOf(holder.Object(0), Preset(context, 8), context + offsetof(ScriptContext, soundClassObject));
      PushRef(context, holder[0]);
    } else {
      ScriptLocals r(3);  // resolved, fresh object, prototype
      ResolveScriptName(r[0], context, key);
      if (const uint32_t f = Cast(r.Object(0), kScriptFunctionType); f != 0) {
        InitSharedRef(r[1], NewPlainScriptObject());
        // The new object's __proto__ becomes the function's prototype member before the
        // constructor is entered, so the constructor can already use inherited members.
        MemberOf(r[2], f, Preset(context, 6));
        ObjectSetMember(r.Object(1), Preset(context, 8), r[2]);
        EmptyRef(r[2]);  // taken over
        GuestStackFrame call_frame;
        const uint32_t copy = call_frame.Allocate(sizeof(SharedRef));
        CopySharedRef(copy, r[1]);
        // The final 1 pushes the new object under the frame, where it remains after the return.
        // The copy is taken over by the call, while r[1] is released on leaving the block.
        result = CallScriptFunction(context, copy, f, resume, 1);
        undefined_once = false;
      } else {
        // A name that resolves to no script function still consumes its arguments, and with the
        // push at the end leaves two undefined values.
        pop_arguments();
        slot(ScriptContextSlot::PushUndefined);
      }
    }
    if (undefined_once) slot(ScriptContextSlot::PushUndefined);
  } catch (...) {
    ReleaseSharedRef(name);
    ReleaseSharedRef(second);
    throw;
  }
  ReleaseSharedRef(name);
  ReleaseSharedRef(second);
  return result;
}

// The name on top is the one value taken here; the second reference is passed on empty.
uint32_t ContextConstructByName(uint32_t context, uint32_t resume) {
  GuestStackFrame frame;
  const uint32_t name = frame.Allocate(sizeof(SharedRef));
  const uint32_t second = frame.Allocate(sizeof(SharedRef));
  EmptyRef(name);
  EmptyRef(second);
  TakeTop(context, name);
  return ConstructNamedObject(context, resume, name, second);
}

// Also takes the value below the name. ConstructNamedObject just releases it, so this form differs
// in removing one more entry from the stack.
uint32_t ContextConstructByNameB(uint32_t context, uint32_t resume) {
  GuestStackFrame frame;
  const uint32_t name = frame.Allocate(sizeof(SharedRef));
  const uint32_t second = frame.Allocate(sizeof(SharedRef));
  EmptyRef(name);
  EmptyRef(second);
  TakeTop(context, name);
  try {
    // Until ConstructNamedObject is reached nobody else owns name, so a failure here has to
    // release it.
    TakeTop(context, second);
  } catch (...) {
    ReleaseSharedRef(name);
    throw;
  }
  return ConstructNamedObject(context, resume, name, second);
}

// --- Image data.

void WriteScriptGlobalClassTables() {
  // Each table lists the delete routine, the type name routine, the member table builder and the
  // member dispatcher, in that order. HostRoutineAddress supplies an address for the entries given
  // as host functions.
  WriteBuiltinClassTable(kMathObjectClass, {kDeleteMathObjectAddress, kBuiltinGetTypeNameAddress,
                                            kBuildMathMemberTableAddress, kDispatchMathMemberAddress});
  WriteBuiltinClassTable(kKeyObjectClass, {kDeleteKeyObjectAddress, kBuiltinGetTypeNameAddress,
                                           rex::HostRoutineAddress<&BuildKeyMemberTable>(), kDispatchKeyMemberAddress});
  WriteBuiltinClassTable(kDisplayObjectClassObjectClass,
                         {kDeleteDisplayObjectClassObjectAddress, kBuiltinGetTypeNameAddress,
                          kBuildDisplayObjectMemberTableAddress, rex::HostRoutineAddress<&DispatchDisplayObjectMember>()});
  WriteBuiltinClassTable(kSoundClassObjectClass, {kDeleteSoundClassObjectAddress, kBuiltinGetTypeNameAddress,
                                                  kBuildMemberTable7Address, kSoundDispatchMemberAddress});
  WriteNativeFunctionClassTable();
}

namespace {
// The positions are part of the code: 0, 6, 7, 8 and 9 to 14 are used as literal indices above, so
// a new name belongs at the end.
constexpr const char* kPresetNames[kPresetNameCount] = {
    "this", "_target", "_root", "_level0", "_parent", "_global", "prototype", "constructor",
    "__proto__", "Array", "Boolean", "Number", "Object", "String", "Sound"};
}  // namespace

void WritePresetNameTexts() {
  // Each text has 16 bytes including its terminator, so a name can have at most 15 characters;
  // constructor takes 12 of them.
  for (uint32_t k = 0; k < kPresetNameCount; ++k) rex::WriteGuestString(kPresetNameTexts + 16 * k, kPresetNames[k]);
}

// CreateScriptGlobals reads the names through this pointer table, so it must be written before the
// first context is set up.
void WritePresetNames() {
  WritePresetNameTexts();
  for (uint32_t k = 0; k < kPresetNameCount; ++k) Store<uint32_t>(kPresetNameTable + 4 * k, kPresetNameTexts + 16 * k);
}

// The names under which CreateScriptGlobals binds the two built-in objects.
void WriteGlobalObjectNames() {
  rex::WriteGuestString(kKeyObjectName, "Key");
  rex::WriteGuestString(kMathObjectName, "Math");
}

// The two prefixes GetTargetPath chooses from: a dot before a nested name, and an empty text
// before the topmost one.
void WritePathTexts() {
  rex::WriteGuestString(kPathSeparatorText, ".");
  Store<uint8_t>(kEmptyImageText, 0);
}

// Makes the operations above callable at their guest addresses. Class tables and guest code reach
// them by these addresses, so an entry and its function have to keep matching signatures.
void RegisterScriptCallRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kCallScriptFunctionAddress, &rex::GuestAdapter<&CallScriptFunction>);
  builder.Add(kPushWithScopeAddress, &rex::GuestAdapter<&PushWithScope>);
  builder.Add(kDeleteMemberOfValueAddress, &rex::GuestAdapter<&DeleteMemberOfValue>);
  builder.Add(kDeleteTargetMemberAddress, &rex::GuestAdapter<&DeleteTargetMember>);
  builder.Add(kTestMemberChainAddress, &rex::GuestAdapter<&TestMemberChain>);
  builder.Add(kReturnFromFunctionAddress, &rex::GuestAdapter<&ReturnFromFunction>);
  builder.Add(kGetTargetPathAddress, &rex::GuestAdapter<&GetTargetPath>);
  builder.Add(kPushDisplayNodeScopeAddress, &rex::GuestAdapter<&PushDisplayNodeScope>);
  builder.Add(kUnbindDisplayNodeAddress, &rex::GuestAdapter<&UnbindDisplayNode>);
  builder.Add(kScriptContextGetMemberAddress, &rex::GuestAdapter<&ScriptContextGetMember>);
  builder.Add(kScriptContextSetMemberAddress, &rex::GuestAdapter<&ScriptContextSetMember>);
  builder.Add(kScriptContextCallFunctionAddress, &rex::GuestAdapter<&ScriptContextCallFunction>);
  builder.Add(kScriptContextCallMethodAddress, &rex::GuestAdapter<&ScriptContextCallMethod>);
  builder.Add(kScriptContextCallHandlerAddress, &rex::GuestAdapter<&ScriptContextCallHandler>);
  builder.Add(kScriptContextDefineFunctionAddress, &rex::GuestAdapter<&ScriptContextDefineFunction>);
  builder.Add(kScriptContextDuplicateDisplayObjectAddress, &rex::GuestAdapter<&ScriptContextDuplicateDisplayObject>);
  builder.Add(kRunPendingActionsEntryAAddress, &rex::GuestAdapter<&RunPendingActionsEntryA>);
  builder.Add(kRunPendingActionsEntryBAddress, &rex::GuestAdapter<&RunPendingActionsEntryB>);
  builder.Add(kDeleteScriptContextAddress, &rex::GuestAdapter<&DeleteScriptContext>);
  builder.Add(kCreateScriptGlobalsAddress, &rex::GuestAdapter<&CreateScriptGlobals>);
  builder.Add(kDeleteMathObjectAddress, &rex::GuestAdapter<&DeleteMathObject>);
  builder.Add(kDeleteKeyObjectAddress, &rex::GuestAdapter<&DeleteKeyObject>);
  builder.Add(kDeleteDisplayObjectClassObjectAddress, &rex::GuestAdapter<&DeleteDisplayObjectClassObject>);
  builder.Add(kDeleteSoundClassObjectAddress, &rex::GuestAdapter<&DeleteSoundClassObject>);
  builder.Add(kConstructNamedObjectAddress, &rex::GuestAdapter<&ConstructNamedObject>);
  builder.Add(kContextConstructByNameAddress, &rex::GuestAdapter<&ContextConstructByName>);
  builder.Add(kContextConstructByNameBAddress, &rex::GuestAdapter<&ContextConstructByNameB>);
}

}  // namespace game
