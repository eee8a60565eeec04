// The context's operations on popped values and scopes, variables, named
// targets and texts, and the destruction of its base.
#include <algorithm>

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/display_object.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_runtime/script_names.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/script_string.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_runtime/value_text.h"
#include "game/ui_script/context_operations.h"
#include "game/ui_script/display_script_object.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_object.h"
#include "game/ui_script/script_slots.h"
#include "game/ui_script/script_stack.h"
#include "game/ui_script/script_value.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// Gives the address of the list embedded in the context, not a copy, so changes made through it
// act on the context's own chain.
uint32_t ScopeList(uint32_t context) { return context + offsetof(ScriptContext, scopeChain); }

// The innermost scope's object, or 0 when the chain is empty.
uint32_t InnermostScope(uint32_t context) {
  // The list is a ring through a head node, so the head's prev link is the newest scope. When the
  // ring holds only the head, that link leads back to the head itself and the chain counts as
  // empty.
  const uint32_t head = ContextAt(context)->scopeChain.head;
  const uint32_t last = head == 0 ? 0 : uint32_t(ListLinksAt(head)->prev);
  if (last == 0 || last == head) return 0;
  return SharedRefAt(last + offsetof(SharedRefNode, value))->object;
}

// Takes 0 and answers 0, so callers can pass the result of a failed lookup straight in and test
// once.
uint32_t DisplayObjectOf(uint32_t value) {
  return value == 0 ? 0 : CallGuest<uint32_t>(ValueRoutine(value, ValueSlot::GetDisplayObject), value);
}

// Lets the value fill the caller's key record through its own routine. The value must not be 0
// here: unlike in DisplayObjectOf, its routine is looked up without a test.
void NameKeyOf(uint32_t key, uint32_t value, uint32_t context) {
  CallGuest(ValueRoutine(value, ValueSlot::GetNameKey), key, value, context);
}

// Asks the object (slot 13) for the member; true when it has it.
bool HasMember(uint32_t object, uint32_t key) {
  if (object == 0) return false;
  GuestStackFrame frame;
  const uint32_t found = frame.Allocate(sizeof(SharedRef));
  // The reference starts out empty, so the test below reads "not found" unless the routine stores
  // something.
  SharedRefAt(found)->object = 0;
  SharedRefAt(found)->countCell = 0;
  CallGuest(ValueRoutine(object, ValueSlot::GetMember), found, object, key);
  const bool has = SharedRefAt(found)->object != 0;
  // The lookup's result is a reference held by this frame. Only its presence matters, so it is
  // given back before the answer is returned.
  ReleaseSharedRef(found);
  return has;
}

// Stores a second reference and never releases it here: the SetMember routine takes over the one
// it is handed. Passing the caller's own reference instead would leave two parties releasing the
// same one.
void SetCopy(uint32_t object, uint32_t key, uint32_t ref) {
  GuestStackFrame frame;
  const uint32_t copy = frame.Allocate(sizeof(SharedRef));
  CopySharedRef(copy, ref);
  CallGuest(ValueRoutine(object, ValueSlot::SetMember), object, key, copy);
}

}  // namespace

// --- Popped values and scopes.

void MarkPoppedDisplayObject(uint32_t context) {
  ScriptLocals local(1);
  TakeTop(context, local[0]);
  // A value of another type gives 0 from the cast. It has still been popped, so the stack ends one
  // entry shorter either way.
  const uint32_t display =
      console::RTDynamicCast(local.Object(0), 0, kScriptValueType, kDisplayScriptObjectType, 0);
  if (display == 0) return;
  const uint32_t d = DisplayObjectOf(display);
  if (d != 0) CallGuest(kRemoveDisplayObjectAddress, d, 1u);
}

// The last scope is never popped: with a count of 1 the chain is left alone and 0 comes back. With
// a count of 3 the newest goes and the display object of the second is returned. A 0 can also mean
// that the new innermost scope has no display object, so it does not prove that the pop failed.
uint32_t PopScope(uint32_t context) {
  if (ContextAt(context)->scopeChain.count < 2) {
    ReportScriptFault(context, "scope chain holds one scope: nothing popped");
    return 0;
  }
  ListPopBack(ScopeList(context));
  return DisplayObjectOf(InnermostScope(context));
}

void PopValue(uint32_t context) { DropTop(context); }

// Moves the top into a local that is never read, where PopValue drops the entry in place.
void DropValue(uint32_t context) {
  ScriptLocals local(1);
  TakeTop(context, local[0]);
}

uint32_t PopBoolean(uint32_t context) {
  ScriptLocals local(1);
  TakeTop(context, local[0]);
  return BooleanOf(local.Object(0));
}

// Looks for an object that already has the name, in the order activation, target, scope chain,
// global, and sets it on the first one found. If none has it, the variable is created on the
// innermost scope.
void SetVariable(uint32_t context) {
  ScriptLocals local(2);  // value, name
  // The value lies on top with its name below it, so the two must be taken in this order.
  TakeTop(context, local[0]);
  TakeTop(context, local[1]);
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
  NameKeyOf(key, local.Object(1), context);
  auto c = ContextAt(context);
  uint32_t destination = 0;
  // Empty activation and target references are skipped.
  for (uint32_t object : {uint32_t(c->activation.object), uint32_t(c->target.object)}) {
    if (destination == 0 && HasMember(object, key)) destination = object;
  }
  const uint32_t head = c->scopeChain.head;
  // The walk starts at the node after the head, which is the oldest scope, and moves toward the
  // newest. If scopes 1 and 3 both have the name, scope 1 is the one set. A zero head gives a zero
  // node and skips the loop.
  for (uint32_t node = head == 0 ? 0 : uint32_t(ListLinksAt(head)->next); destination == 0 && node != head && node != 0;
       node = ListLinksAt(node)->next) {
    const uint32_t object = SharedRefAt(node + offsetof(SharedRefNode, value))->object;
    if (HasMember(object, key)) destination = object;
  }
  if (destination == 0 && HasMember(c->global.object, key)) destination = c->global.object;
  // Reached when no object has the name. InnermostScope reads the other end of the chain from
  // where the walk above began.
  if (destination == 0) destination = InnermostScope(context);
  if (destination == 0) {
    ReportScriptFault(context, "scope chain empty: variable not set");
    return;
  }
  SetCopy(destination, key, local[0]);
}

// Works on the activation object alone, with none of the searching SetVariable does. Just the low
// byte of present counts: 0x100 is taken as absent.
void DefineLocal(uint32_t context, uint32_t present) {
  ScriptLocals local(2);  // value, name
  if ((present & 0xFF) != 0) {
    TakeTop(context, local[0]);
  } else {
    // Without a value the stack holds the name alone, so one entry is popped instead of two and
    // the local is defined as undefined.
    InitSharedRef(local[0], NewUndefinedValue());
  }
  TakeTop(context, local[1]);
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
  NameKeyOf(key, local.Object(1), context);
  const uint32_t activation = ContextAt(context)->activation.object;
  // Both operands are already off the stack at this point, so the fault leaves no stray entries
  // behind.
  if (activation == 0) {
    ReportScriptFault(context, "no activation object: local not defined");
    return;
  }
  SetCopy(activation, key, local[0]);
}

namespace {

// Works in two steps: the context's GetVariable routine swaps the name on top of the stack for its
// value, then that value is popped and its own routine is given the operand stack to work on. The
// slot chooses between names and values.
void EnumeratePopped(uint32_t context, ValueSlot slot) {
  CallGuest(VirtualRoutine(context, uint32_t(ScriptContextSlot::GetVariable)), context);
  ScriptLocals local(1);
  TakeTop(context, local[0]);
  const uint32_t v = local.Object(0);
  CallGuest(ValueRoutine(v, slot), v, OperandStack(context));
}

}  // namespace

void EnumeratePoppedMemberNames(uint32_t context) { EnumeratePopped(context, ValueSlot::EnumerateMemberNames); }
void EnumeratePoppedMemberValues(uint32_t context) { EnumeratePopped(context, ValueSlot::EnumerateMemberValues); }

// A label is looked up in the innermost scope's display object, so the same text can give
// different frames in different scopes. The result is -1 when there is no scope; the value has
// been popped even then.
int32_t PopFrameIndex(uint32_t context) {
  ScriptLocals local(1);
  TakeTop(context, local[0]);
  const uint32_t scope = InnermostScope(context);
  if (scope == 0) {
    ReportScriptFault(context, "scope chain empty: no frame");
    return -1;
  }
  return ResolveIndexArgument(context, DisplayObjectOf(scope), local[0]);
}

// Removes three or seven entries, as the second one decides. If it is false: one, the flag, one,
// making 3. If it is true, four more go in between: 1 + 1 + 4 + 1 = 7.
void DiscardStackEntries(uint32_t context) {
  DropTop(context);
  ScriptLocals local(1);
  TakeTop(context, local[0]);
  if (BooleanOf(local.Object(0)) != 0) {
    for (int i = 0; i < 4; ++i) DropTop(context);
  }
  DropTop(context);
}

// --- Variables, targets and texts.

void GetVariable(uint32_t context) {
  ScriptLocals local(2);  // name, result
  TakeTop(context, local[0]);
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
  NameKeyOf(key, local.Object(0), context);
  ResolveScriptName(local[1], context, key);
  // Pushed whatever the lookup gave, so one name is always replaced by one entry and the stack
  // depth stays the same.
  PushRef(context, local[1]);
}

// A scope is pushed only when the name leads to a display object. The caller must look at the
// result before it pops a scope: 0 means none was pushed.
uint32_t ResolveTargetByName(uint32_t context) {
  ScriptLocals local(2);
  TakeTop(context, local[0]);
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
  NameKeyOf(key, local.Object(0), context);
  ResolveScriptName(local[1], context, key);
  const uint32_t d = DisplayObjectOf(local.Object(1));
  if (d != 0) CallGuest(VirtualRoutine(context, uint32_t(ScriptContextSlot::PushDisplayNodeScope)), context, d);
  return d;
}

namespace {

// Takes the target from the top and the text value from below it. Both are popped even when the
// target cannot be found.
void ApplyTextToTarget(uint32_t context, uint32_t loader) {
  ScriptLocals local(3);  // target, text value, resolved
  TakeTop(context, local[0]);
  TakeTop(context, local[1]);
  const uint32_t t = local.Object(0);
  uint32_t d = 0;
  // A display object is used as it is; a value of another kind is read as a name and resolved the
  // way GetVariable does it.
  if (KindOf(t) == int32_t(ValueKind::DisplayObject)) {
    d = DisplayObjectOf(t);
  } else {
    GuestStackFrame frame;
    const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
    NameKeyOf(key, t, context);
    ResolveScriptName(local[2], context, key);
    d = DisplayObjectOf(local.Object(2));
  }
  // Leaves before the text is built, so there is no pool string to give back on this path.
  if (d == 0) return;
  GuestStackFrame frame;
  const uint32_t text = frame.Allocate(sizeof(PoolString));
  TextOf(text, local.Object(1));
  // The text is owned here and the loader may throw, so it is given back on both ways out.
  try {
    CallGuest(loader, d, StringData(text));
  } catch (...) {
    PoolStringTidy(text, 1, 0);
    throw;
  }
  PoolStringTidy(text, 1, 0);
}

}  // namespace

// This routine and the next differ only in the loader that receives the display object and the
// text.
void ApplyTextToTargetA(uint32_t context) { ApplyTextToTarget(context, kLoadNestedMovieAddress); }
void ApplyTextToTargetB(uint32_t context) { ApplyTextToTarget(context, kAttachDrawerResourceAddress); }

uint32_t GetMemberText(uint32_t context, uint32_t object, uint32_t name) {
  const uint32_t o = console::RTDynamicCast(object, 0, kScriptValueType, kDisplayScriptObjectType, 0);
  // Both failures, an object of another type and a missing member, give the address of a constant
  // text, so the caller gets a readable text instead of 0.
  if (o == 0) return kEmptyImageText;
  ScriptLocals local(1);
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
  MakeScriptName(key, context, name);
  CallGuest(ValueRoutine(o, ValueSlot::GetMember), local[0], o, key);
  if (local.Object(0) == 0) return kEmptyImageText;
  const uint32_t text = frame.Allocate(sizeof(PoolString));
  TextOf(text, local.Object(0));
  // The text lives in the context's buffer until its next text request.
  const uint32_t buffer = ContextTextBuffer(context);
  // Longer texts are cut at the limit. The closing zero goes just after the copied bytes, so the
  // buffer needs room for the limit plus one.
  const uint32_t length = std::min<uint32_t>(GuestRef<PoolString>(text)->length, kOperandTextLimit);
  console::memcpy(buffer, StringData(text), length);
  Store<uint8_t>(buffer + length, 0);
  // The pool string can go now because the bytes were copied. Returning its own data would hand
  // out memory given back here.
  PoolStringTidy(text, 1, 0);
  return buffer;
}

namespace {

void AppendByte(uint32_t s, uint8_t c) { PoolStringAppendChars(s, 1, c); }

}  // namespace

// Reads name=value pairs divided by '&', line feed or carriage return and sets each on the object
// as a string value. For "a=1&b=x+y" it sets a to "1" and b to "x y". A '+' becomes a space in
// names as well, and other characters, '%' included, are kept as they are.
void LoadVariablesText(uint32_t object, uint32_t context, uint32_t text) {
  GuestStackFrame frame;
  const uint32_t name = frame.Allocate(sizeof(PoolString));
  const uint32_t value = frame.Allocate(sizeof(PoolString));
  // The 0 prepares fresh memory that holds no text yet; the calls with 1 further down give back
  // the text a record holds. Both strings must be prepared before the try, since its handler
  // tidies both.
  PoolStringTidy(name, 0, 0);
  PoolStringTidy(value, 0, 0);
  uint32_t destination = name;
  try {
    for (uint32_t i = 0;; ++i) {
      // Past the limit a zero is supplied instead of reading on, so the pair in progress is
      // finished just as at a real end of text.
      uint8_t c = i < kVariablesTextLimit ? Load<uint8_t>(text + i) : 0;
      if (i == kVariablesTextLimit) {
        static OnceFlag once;
        if (once.First()) CoreLogger()->warn("[script] variables text longer than {} bytes: the rest ignored", kVariablesTextLimit);
      }
      if (c != 0 && c != 10 && c != 13 && c != '&') {
        if (c == '=') {
          destination = value;
        } else {
          AppendByte(destination, c == '+' ? ' ' : c);
        }
        continue;
      }
      // An empty name sets nothing. This is what makes "\r\n" or "&&" harmless: the second
      // separator closes a pair with no name.
      if (GuestRef<PoolString>(name)->length != 0) {
        ScriptLocals local(1);
        InitSharedRef(local[0], NewStringValue(value));
        const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
        MakeScriptNameFromString(key, context, name);
        SetCopy(object, key, local[0]);
      }
      PoolStringTidy(name, 1, 0);
      PoolStringTidy(value, 1, 0);
      destination = name;
      // The zero is tested only after the pair has been stored, so the last one needs no separator
      // behind it.
      if (c == 0) break;
    }
  } catch (...) {
    PoolStringTidy(name, 1, 0);
    PoolStringTidy(value, 1, 0);
    throw;
  }
  PoolStringTidy(name, 1, 0);
  PoolStringTidy(value, 1, 0);
}

// Appends n copies of the character's low byte. The frame buffer stays small because one filled
// piece is used repeatedly: for n = 600 the piece is 256 long and the loop appends 256, 256 and
// 88.
uint32_t PoolStringAppendChars(uint32_t s, uint32_t n, uint32_t character) {
  if (n == 0) return s;
  // Appended from a buffer of at most 256 copies at a time.
  GuestStackFrame frame;
  const uint32_t chunk = std::min<uint32_t>(n, 256);
  const uint32_t bytes = frame.Allocate(chunk);
  console::memset(bytes, int32_t(character & 0xFF), chunk);
  const uint32_t part = frame.Allocate(sizeof(PoolString));
  PoolStringTidy(part, 0, 0);
  try {
    PoolStringAssignText(part, bytes, chunk);
    for (uint32_t left = n; left > 0;) {
      const uint32_t take = std::min(left, chunk);
      PoolStringAppendSub(s, part, 0, take);
      left -= take;
    }
  } catch (...) {
    PoolStringTidy(part, 1, 0);
    throw;
  }
  PoolStringTidy(part, 1, 0);
  return s;
}

// --- The base's destruction.

void DestroyContextBase(uint32_t context) {
  auto c = ContextAt(context);
  DropActionBlocks(context);
  ReleaseSharedRef(context + offsetof(ScriptContext, soundClassObject));
  ReleaseSharedRef(context + offsetof(ScriptContext, displayClassObject));
  // The 0 is not a list but a marker that places the display object map between the pending
  // actions and the scope chain in this order of destruction.
  const uint32_t lists[] = {offsetof(ScriptContext, pendingActions), 0, offsetof(ScriptContext, scopeChain),
                            offsetof(ScriptContext, operandStack)};
  for (uint32_t offset : lists) {
    if (offset == 0) {
      ValueMapDestroy(context + offsetof(ScriptContext, displayObjects));
      continue;
    }
    const uint32_t list = context + offset;
    // The entries are released while the head still links them; only then can the head node be
    // freed. Clearing the field afterwards makes InnermostScope see an empty chain instead of
    // freed memory.
    ClearRefList(list);
    const uint32_t head = ListAt(list)->head;
    if (head != 0) PoolFree(head);
    ListAt(list)->head = 0;
  }
  // Each register is an 8-byte reference, released from last to first: offsets 24, 16, 8 and 0
  // from the start of the array.
  for (int n = 3; n >= 0; --n) ReleaseSharedRef(context + offsetof(ScriptContext, localRegisters) + 8 * uint32_t(n));
  for (uint32_t offset : {offsetof(ScriptContext, target), offsetof(ScriptContext, root),
                          offsetof(ScriptContext, registers), offsetof(ScriptContext, activation),
                          offsetof(ScriptContext, global)}) {
    ReleaseSharedRef(context + uint32_t(offset));
  }
  InternSetDestroy(context + offsetof(ScriptContext, internedNames));
  // From here on a virtual lookup on this context finds the root class's routines.
  c->classTable = kScriptContextRootClass;
  ForgetScriptContextState(context);
}

// Bit 0 of flags decides whether the memory goes too. The block begins 4 bytes before the object,
// so that address is the one to free. The returned address is then no longer usable as an object.
uint32_t DeleteContextBase(uint32_t context, uint32_t flags) {
  DestroyContextBase(context);
  if ((flags & 1) != 0) PoolFree(context - 4);
  return context;
}

// Ties each guest address to its routine here, so a call to that address from guest code arrives
// in this code. A new operation needs its own entry.
void RegisterContextOperationRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kMarkPoppedDisplayObjectAddress, &rex::GuestAdapter<&MarkPoppedDisplayObject>);
  builder.Add(kPopScopeAddress, &rex::GuestAdapter<&PopScope>);
  builder.Add(kPopValueAddress, &rex::GuestAdapter<&PopValue>);
  builder.Add(kSetVariableAddress, &rex::GuestAdapter<&SetVariable>);
  builder.Add(kDefineLocalAddress, &rex::GuestAdapter<&DefineLocal>);
  builder.Add(kEnumeratePoppedMemberNamesAddress, &rex::GuestAdapter<&EnumeratePoppedMemberNames>);
  builder.Add(kEnumeratePoppedMemberValuesAddress, &rex::GuestAdapter<&EnumeratePoppedMemberValues>);
  builder.Add(kPopBooleanAddress, &rex::GuestAdapter<&PopBoolean>);
  builder.Add(kDropValueAddress, &rex::GuestAdapter<&DropValue>);
  builder.Add(kPopFrameIndexAddress, &rex::GuestAdapter<&PopFrameIndex>);
  builder.Add(kDiscardStackEntriesAddress, &rex::GuestAdapter<&DiscardStackEntries>);
  builder.Add(kGetVariableAddress, &rex::GuestAdapter<&GetVariable>);
  builder.Add(kResolveTargetByNameAddress, &rex::GuestAdapter<&ResolveTargetByName>);
  builder.Add(kApplyTextToTargetAAddress, &rex::GuestAdapter<&ApplyTextToTargetA>);
  builder.Add(kApplyTextToTargetBAddress, &rex::GuestAdapter<&ApplyTextToTargetB>);
  builder.Add(kGetMemberTextAddress, &rex::GuestAdapter<&GetMemberText>);
  builder.Add(kLoadVariablesTextAddress, &rex::GuestAdapter<&LoadVariablesText>);
  builder.Add(kPoolStringAppendCharsAddress, &rex::GuestAdapter<&PoolStringAppendChars>);
  builder.Add(kDestroyContextBaseAddress, &rex::GuestAdapter<&DestroyContextBase>);
  builder.Add(kDeleteContextBaseAddress, &rex::GuestAdapter<&DeleteContextBase>);
}

}  // namespace game
