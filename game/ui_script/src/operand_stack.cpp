// The operand stack's protocol and the operations that only move or create
// values: pushes of constants, duplicate, swap and the registers.
#include <bit>

#include <spdlog/spdlog.h>

#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/script_string.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_runtime/value_cells.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_object.h"
#include "game/ui_script/script_slots.h"
#include "game/ui_script/script_stack.h"
#include "game/ui_script/script_value.h"
#include "console/crt.h"
#include "game/ui_runtime/script_context_base.h"
#include "rex/ppc/guest_call.h"

namespace game {

// Takes 8 bytes per reference from the guest frame and zeroes both words, so a slot that is never
// filled is still an empty reference when the destructor releases it. With count 3 that is 24
// bytes, with slots at base_, base_ + 8 and base_ + 16. base_ is allocated from frame_, so frame_
// has to be declared before it.
ScriptLocals::ScriptLocals(uint32_t count) : base_(frame_.Allocate(8 * count)), count_(count) {
  for (uint32_t i = 0; i < count; ++i) {
    Store<uint32_t>(base_ + 8 * i, 0);
    Store<uint32_t>(base_ + 8 * i + 4, 0);
  }
}

// The try sits inside the loop, so a release that raises costs just its own slot and the later
// slots are still released. A slot whose reference was handed to another owner must be emptied
// first, or its count would drop twice.
ScriptLocals::~ScriptLocals() {
  for (uint32_t i = 0; i < count_; ++i) {
    try {
      ReleaseSharedRef(base_ + 8 * i);
    } catch (...) {
      // A destructor that raises while an error unwinds: the value stays
      // until the pool's reset.
    }
  }
}

// The address of the list embedded in the context. It also serves as an identity: frame markers
// store it, and a return or a depth count compares against it.
uint32_t OperandStack(uint32_t context) { return context + offsetof(ScriptContext, operandStack); }
uint32_t StackCount(uint32_t context) { return ContextAt(context)->operandStack.count; }

namespace {

// The list is a ring closed by its head node, so the head's prev is the newest entry. A missing
// head, a zero count and a ring holding nothing but the head all give 0, which lets callers test
// one value before reading the node.
uint32_t TopNode(uint32_t context) {
  auto stack = ContextAt(context)->operandStack;
  const uint32_t head = stack.head;
  if (head == 0 || stack.count == 0) return 0;
  const uint32_t top = ListLinksAt(head)->prev;
  return top == head ? 0 : top;
}

// The block starts with its own size and the object begins 4 bytes in, which is why deletion
// elsewhere frees object - 4. The result is a bare object with no reference yet; the caller wraps
// it with InitSharedRef or hands it to PushNewValue.
uint32_t NewPayloadless(uint32_t class_table) {
  const uint32_t block = PoolAllocOrThrow(kEmptyObjectBlockSize);
  Store<uint32_t>(block, kEmptyObjectBlockSize);
  Store<uint32_t>(block + 4, class_table);
  Store<uint32_t>(block + 8, 0);
  return block + 4;
}

}  // namespace

uint32_t NewUndefinedValue() { return NewPayloadless(kUndefinedValueClass); }
uint32_t NewNullValue() { return NewPayloadless(kNullValueClass); }

// Expects the address of a pool string, not of raw characters; NewStringValueFromText takes those.
// Until construction succeeds nothing owns the block, so a failure has to free it here.
uint32_t NewStringValue(uint32_t text) {
  const uint32_t block = PoolAllocOrThrow(kScriptStringBlockSize);
  Store<uint32_t>(block, kScriptStringBlockSize);
  try {
    return ConstructScriptString(block + 4, text);
  } catch (...) {
    PoolFree(block);
    throw;
  }
}

// Builds a temporary pool string from zero-terminated text and makes the value from it. The
// temporary's storage is given back on both the normal and the raising path; the first Tidy call
// merely readies the raw stack words.
uint32_t NewStringValueFromText(uint32_t text) {
  GuestStackFrame frame;
  const uint32_t s = frame.Allocate(sizeof(PoolString));
  PoolStringTidy(s, 0, 0);
  PoolStringAssignCStr(s, text);
  uint32_t value = 0;
  try {
    value = NewStringValue(s);
  } catch (...) {
    PoolStringTidy(s, 1, 0);
    throw;
  }
  PoolStringTidy(s, 1, 0);
  return value;
}

// Moves the top entry into local. The slot is written as raw memory, so a caller reusing one must
// release or empty it beforehand, as InitArray does in its loop. An empty stack is reported and
// yields a fresh undefined value, so callers can use the object without a zero test.
void TakeTop(uint32_t context, uint32_t local) {
  const uint32_t top = TopNode(context);
  if (top == 0) {
    ReportScriptFault(context, "operand stack empty: an undefined value taken");
    InitSharedRef(local, NewUndefinedValue());
    return;
  }
  // Copied before the node goes: popping first could drop the last count and destroy the value.
  CopySharedRef(local, top + offsetof(SharedRefNode, value));
  ListPopBack(OperandStack(context));
}

// Links a new node between the last entry and the head. It checks neither a missing head nor the
// stack limit and accepts an empty reference, so callers test those themselves.
void LinkRefAtBack(uint32_t list, uint32_t ref) {
  auto l = ListAt(list);
  const uint32_t head = l->head;
  // The count first (its check raises before anything is linked), then the
  // node; a node the pool cannot give takes the count back.
  ListIncreaseSize(list, 1);
  // In an empty ring this is the head itself, and both link writes below then land on the head,
  // leaving the new node as its next and prev.
  const uint32_t last = ListLinksAt(head)->prev;
  uint32_t node = 0;
  try {
    node = NewPoolPair(list, head, last, ref);
  } catch (...) {
    l->count = l->count - 1;
    throw;
  }
  ListLinksAt(last)->next = node;
  ListLinksAt(head)->prev = node;
}

// Appends a reference while the caller keeps its own. A missing list or a full one is reported and
// answered with false, and the script carries on without the value. Both tests come before the
// undefined value is made, so a dropped push allocates nothing.
bool PushRef(uint32_t context, uint32_t ref) {
  const uint32_t list = OperandStack(context);
  auto stack = ListAt(list);
  const uint32_t head = stack->head;
  if (head == 0) {
    ReportScriptFault(context, "operand stack missing: value dropped");
    return false;
  }
  if (stack->count >= kScriptStackLimit) {
    ReportScriptFault(context, "operand stack full: value dropped");
    return false;
  }
  // An empty reference (an unset register or element) goes on the stack as
  // a fresh undefined value: every stack entry holds a value.
  if (SharedRefAt(ref)->object == 0) {
    ScriptLocals undefined(1);
    InitSharedRef(undefined[0], NewUndefinedValue());
    // The recursion goes one level deep, because the reference passed on now holds an object.
    return PushRef(context, undefined[0]);
  }
  LinkRefAtBack(list, ref);
  return true;
}

// Wraps a bare object in a local reference for the push. When the local goes out of scope the
// stack's entry is the remaining owner; if the push was refused, the object goes with the local.
void PushNewValue(uint32_t context, uint32_t object) {
  ScriptLocals local(1);
  InitSharedRef(local[0], object);
  PushRef(context, local[0]);
}

void DropTop(uint32_t context) {
  if (TopNode(context) == 0) {
    ReportScriptFault(context, "operand stack empty: nothing to drop");
    return;
  }
  ListPopBack(OperandStack(context));
}

// This and the helpers below call through the value's own class table, so value must be an object.
// Callers that may hold an empty reference test it first.
int32_t KindOf(uint32_t value) { return CallGuest<int32_t>(ValueRoutine(value, ValueSlot::GetKind), value); }
int32_t IntegerOf(uint32_t value) { return CallGuest<int32_t>(ValueRoutine(value, ValueSlot::ToInteger), value); }
// Keeps the low byte of the returned register: 0xFFFFFF01 reads as 1 and 0x100 as 0.
uint8_t BooleanOf(uint32_t value) {
  return uint8_t(CallGuest<uint32_t>(ValueRoutine(value, ValueSlot::ToBoolean), value) & 0xFF);
}
double NumberOf(uint32_t value) { return CallGuest<double>(ValueRoutine(value, ValueSlot::ToNumber), value); }
// Treats result as raw words, so it must not own text on entry. The caller releases it afterwards
// with PoolStringTidy(result, 1, 0).
void TextOf(uint32_t result, uint32_t value) {
  PoolStringTidy(result, 0, 0);
  CallGuest(ValueRoutine(value, ValueSlot::ToScriptString), result, value);
}

// --- Pushes.

void PushStringConstant(uint32_t context, int32_t index) {
  const uint32_t block = PoolAllocOrThrow(kScriptStringBlockSize);
  Store<uint32_t>(block, kScriptStringBlockSize);
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
  auto k = GuestRef<ScriptNameKey>(key);
  // The key names the string by its index among the movie's symbols, with no interned string
  // attached; SymbolKey in script_calls.cpp builds the same four words.
  k->owner = context;
  k->symbolIndex = index;
  k->internSet = 0;
  k->internedString = 0;
  PushNewValue(context, ConstructNameString(block + 4, key));
}

void PushNull(uint32_t context) { PushNewValue(context, NewNullValue()); }
void PushUndefined(uint32_t context) { PushNewValue(context, NewUndefinedValue()); }
void PushBoolean(uint32_t context, uint32_t flag) { PushNewValue(context, NewBooleanCell(uint8_t(flag & 0xFF))); }
void PushNumber(uint32_t context, double x) { PushNewValue(context, NewNumberCell(x)); }
void PushInteger(uint32_t context, int32_t i) { PushNewValue(context, NewIntegerCell(i)); }

namespace {

uint32_t LocalRegister(uint32_t context, uint32_t n) {
  return context + offsetof(ScriptContext, localRegisters) + sizeof(SharedRef) * n;
}

// The register array while a function runs, else 0.
uint32_t RegisterArray(uint32_t context) {
  // Gives 0 both for no registers and for an object that is not an array. Callers therefore test
  // registers.object themselves to tell the two apart.
  const uint32_t object = ContextAt(context)->registers.object;
  if (object == 0) return 0;
  return console::RTDynamicCast(object, 0, kScriptValueType, kScriptArrayType, 0);
}

// The flag is static, so one warning is logged for the whole process, not one per context or
// register.
void ReportRegister(uint32_t context, uint32_t n) {
  static OnceFlag once;
  if (once.First()) {
    CoreLogger()->warn("[script] register {} of context {:08X} used without a register array", n, context);
  }
}

}  // namespace

// Once the context has a register object, its own small register set is out of reach, even for a
// low n. Without one, n indexes that set, and an index past it is reported and read as undefined.
// A register that was never set is empty and becomes undefined in PushRef.
void PushRegister(uint32_t context, uint32_t n) {
  ScriptLocals local(1);
  if (ContextAt(context)->registers.object != 0) {
    const uint32_t array = RegisterArray(context);
    if (array == 0) {
      InitSharedRef(local[0], NewUndefinedValue());
    } else {
      ValueArrayAt(local[0], array, n);
    }
  } else if (n < kContextRegisterCount) {
    CopySharedRef(local[0], LocalRegister(context, n));
  } else {
    ReportRegister(context, n);
    InitSharedRef(local[0], NewUndefinedValue());
  }
  PushRef(context, local[0]);
}

// Copies the reference, not the value: both entries name the same object, so a member changed
// through one is seen through the other.
void DuplicateTop(uint32_t context) {
  const uint32_t top = TopNode(context);
  if (top == 0) {
    ReportScriptFault(context, "operand stack empty: nothing to duplicate");
    return;
  }
  ScriptLocals local(1);
  CopySharedRef(local[0], top + offsetof(SharedRefNode, value));
  PushRef(context, local[0]);
}

// From a, b with b on top, the takes give local[0] = b and local[1] = a, and pushing in that order
// leaves b, a. Two entries were just removed, so neither push can meet the limit.
void SwapTop(uint32_t context) {
  if (StackCount(context) < 2) {
    ReportScriptFault(context, "operand stack holds fewer than two values: nothing swapped");
    return;
  }
  ScriptLocals local(2);
  TakeTop(context, local[0]);
  TakeTop(context, local[1]);
  PushRef(context, local[0]);
  PushRef(context, local[1]);
}

// Reads the top without popping it, so the value stays on the stack after the store.
void StoreRegister(uint32_t context, uint32_t n) {
  const uint32_t top = TopNode(context);
  if (top == 0) {
    ReportScriptFault(context, "operand stack empty: no value to store");
    return;
  }
  const uint32_t value = top + offsetof(SharedRefNode, value);
  if (ContextAt(context)->registers.object != 0) {
    const uint32_t array = RegisterArray(context);
    if (array == 0) return;
    GuestStackFrame frame;
    const uint32_t copy = frame.Allocate(sizeof(SharedRef));
    // SetRegisterValue takes over the reference it is given, so it gets a copy and the stack entry
    // keeps its own count.
    CopySharedRef(copy, value);
    SetRegisterValue(array, n, copy);
  } else if (n < kContextRegisterCount) {
    AssignSharedRef(LocalRegister(context, n), value);
  } else {
    ReportRegister(context, n);
  }
}

// Takes over value and releases it on success and on failure, so callers pass a copy and do not
// touch it again. Writing past the end grows the array: n = 5 with 3 elements resizes to 6, fills
// 3 to 5 with undefined and then assigns 5.
void SetRegisterValue(uint32_t array, uint32_t n, uint32_t value) {
  try {
    if (ScriptArrayAt(array)->begin == 0 || n >= ArrayCount(array)) {
      // n + 1 would wrap for the largest index: no element can be made.
      if (n == 0xFFFFFFFFu) console::ThrowLengthError(kVectorTooLongText);
      ScriptLocals fill(1);
      InitSharedRef(fill[0], NewUndefinedValue());
      ArrayResize(array, n + 1, fill[0]);
    }
    // begin is read again here because the resize may have moved the storage.
    AssignSharedRef(ScriptArrayAt(array)->begin + 8 * n, value);
  } catch (...) {
    ReleaseSharedRef(value);
    throw;
  }
  ReleaseSharedRef(value);
}

// Ties guest addresses to the functions above. GuestAdapter is built from the function itself, so
// changing a parameter list changes how guest callers must pass their arguments.
void RegisterOperandStackRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kPushStringConstantAddress, &rex::GuestAdapter<&PushStringConstant>);
  builder.Add(kPushNullAddress, &rex::GuestAdapter<&PushNull>);
  builder.Add(kPushUndefinedAddress, &rex::GuestAdapter<&PushUndefined>);
  builder.Add(kPushRegisterAddress, &rex::GuestAdapter<&PushRegister>);
  builder.Add(kPushBooleanAddress, &rex::GuestAdapter<&PushBoolean>);
  builder.Add(kPushNumberAddress, &rex::GuestAdapter<&PushNumber>);
  builder.Add(kPushIntegerAddress, &rex::GuestAdapter<&PushInteger>);
  builder.Add(kDuplicateTopAddress, &rex::GuestAdapter<&DuplicateTop>);
  builder.Add(kSwapTopAddress, &rex::GuestAdapter<&SwapTop>);
  builder.Add(kStoreRegisterAddress, &rex::GuestAdapter<&StoreRegister>);
  builder.Add(kSetRegisterValueAddress, &rex::GuestAdapter<&SetRegisterValue>);
}

}  // namespace game
