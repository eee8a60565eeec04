/*
 * Runs blocks of script actions on a guest script context and fills the context's class table with
 * routines. BeginActionBlock records the stack depths, references and frame marker it finds, then
 * BeginActionFrame sets up a fresh target, activation and marker; EndActionBlock puts the recorded
 * state back, so begins and ends must pair up, innermost first. Records and fault flags live on
 * the host, keyed by context address, under one mutex that is not held across guest calls. The
 * second half picks a routine for each slot: a built one, or one that only logs and answers a
 * fixed result. Class table and function table draw on the same choice.
 */
#include "game/ui_script/script_slots.h"

#include <array>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "console/crt.h"
#include <spdlog/spdlog.h>

#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stand_in.h"
#include "game/ui_movie_player/movie_script_context.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/value_text.h"
#include "game/ui_script/context_operations.h"
#include "game/ui_script/display_script_object.h"
#include "game/ui_script/script_array.h"
#include "game/ui_script/script_calls.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_object.h"
#include "game/ui_script/script_stack.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// A shared reference copied out as plain words. It has no destructor, so the count taken by Save
// stays held until Restore or DropActionBlocks gives it up; copying or dropping the struct changes
// no count.
struct SavedRef {
  uint32_t object = 0;
  uint32_t count_cell = 0;
};

// What a block's begin found; the saved references hold a count each.
struct SavedBlock {
  // List lengths at the begin. The end pops back down to them: with 3 here and 5 operands at the
  // end, two are popped.
  uint32_t stack_count = 0;
  uint32_t scope_count = 0;
  SavedRef activation, registers, target;
  uint32_t marker_list = 0;
  uint32_t marker_node = 0;
};

// Kept outside guest memory for each context address. An entry appears on the first fault or on a
// begin or end, and stays until ForgetScriptContextState, so an address that is reused for a new
// context would inherit the old flags and blocks without that call.
struct HostState {
  bool fault = false;
  // Outlives ClearScriptContextFault, which resets only the fault flag, so a context that faults
  // repeatedly still logs one line.
  bool logged = false;
  uint32_t refused = 0;  // begins past the depth limit, ended without effect
  std::vector<SavedBlock> blocks;
};

// The mutex is not recursive. Code that holds it must not call ReportScriptFault or the other
// accessors, which lock it again.
struct HostStates {
  std::mutex lock;
  std::unordered_map<uint32_t, HostState> by_context;
};
HostStates& States() {
  static HostStates states;
  return states;
}

constexpr uint32_t kActivation = offsetof(ScriptContext, activation);
constexpr uint32_t kRegisters = offsetof(ScriptContext, registers);
constexpr uint32_t kTarget = offsetof(ScriptContext, target);

// Takes a count on behalf of the copy, so the object outlives the field being overwritten during
// the block. A zero count cell marks a reference with nothing to count and is skipped.
SavedRef Save(uint32_t ref) {
  SavedRef s{SharedRefAt(ref)->object, SharedRefAt(ref)->countCell};
  if (s.count_cell != 0) AddSharedRefCount(s.count_cell);
  return s;
}

// Assigns the saved reference to the field and gives up the saved count.
void Restore(uint32_t field, const SavedRef& saved) {
  // The shared reference helpers work on guest addresses, so the saved words are first laid out in
  // a temporary on the guest stack. Releasing that temporary afterwards gives up the count Save
  // took.
  GuestStackFrame frame;
  const uint32_t temporary = frame.Allocate(sizeof(SharedRef));
  SharedRefAt(temporary)->object = saved.object;
  SharedRefAt(temporary)->countCell = saved.count_cell;
  AssignSharedRef(field, temporary);
  ReleaseSharedRef(temporary);
}

// Walks the circular list once, from the head back to the head. An empty list (head 0) holds
// nothing, the head itself counts as a member, and a zero link also ends the walk. Only addresses
// are compared, so the node asked about may already be freed.
bool InList(uint32_t list, uint32_t node) {
  const uint32_t head = ListAt(list)->head;
  if (head == 0) return false;
  if (node == head) return true;
  for (uint32_t n = ListLinksAt(head)->next; n != head && n != 0; n = ListLinksAt(n)->next) {
    if (n == node) return true;
  }
  return false;
}

uint32_t SlotRoutine(uint32_t context, uint32_t slot) { return VirtualRoutine(context, slot); }

}  // namespace

// Sets the fault every time but logs only the first text for a context. The choice is made under
// the lock and the logging done after it, so the logger never runs with the mutex held.
void ReportScriptFault(uint32_t context, std::string_view what) {
  bool log = false;
  {
    std::lock_guard<std::mutex> hold(States().lock);
    HostState& s = States().by_context[context];
    s.fault = true;
    log = !s.logged;
    s.logged = true;
  }
  if (log) CoreLogger()->warn("[script] {}", what);
}

// Looks up with find rather than the index operator, so asking about an unknown context answers
// false without creating an entry for it.
bool ScriptContextFaulted(uint32_t context) {
  std::lock_guard<std::mutex> hold(States().lock);
  const auto found = States().by_context.find(context);
  return found != States().by_context.end() && found->second.fault;
}

void ClearScriptContextFault(uint32_t context) {
  std::lock_guard<std::mutex> hold(States().lock);
  const auto found = States().by_context.find(context);
  if (found != States().by_context.end()) found->second.fault = false;
}

// Erasing the entry discards saved blocks without releasing the counts they hold. With blocks
// still open, DropActionBlocks has to come first.
void ForgetScriptContextState(uint32_t context) {
  std::lock_guard<std::mutex> hold(States().lock);
  States().by_context.erase(context);
}

// Gives up the open blocks without restoring anything: fields, stack and scope chain stay as they
// are, and only the saved counts are released. The fault flag is kept.
void DropActionBlocks(uint32_t context) {
  std::vector<SavedBlock> blocks;
  {
    std::lock_guard<std::mutex> hold(States().lock);
    const auto found = States().by_context.find(context);
    if (found == States().by_context.end()) return;
    // Swapped out under the lock and released after it, because a release can end an object's
    // life, and any path from there back into this state would wait on the same mutex forever.
    blocks.swap(found->second.blocks);
    found->second.refused = 0;
  }
  GuestStackFrame frame;
  const uint32_t ref = frame.Allocate(sizeof(SharedRef));
  for (const SavedBlock& b : blocks) {
    for (const SavedRef* saved : {&b.activation, &b.registers, &b.target}) {
      SharedRefAt(ref)->object = saved->object;
      SharedRefAt(ref)->countCell = saved->count_cell;
      ReleaseSharedRef(ref);
    }
  }
}

// Counts only blocks really begun. Begins refused at the depth limit are not included.
uint32_t ActionBlockDepth(uint32_t context) {
  std::lock_guard<std::mutex> hold(States().lock);
  const auto found = States().by_context.find(context);
  return found == States().by_context.end() ? 0 : uint32_t(found->second.blocks.size());
}

// Calls a slot the way guest code would: context in r3, words in r4 to r10, the double in f1. The
// routine comes from the context's own class table, so a derived table is honoured. Both result
// registers are copied out since the caller can't know here which one the slot uses.
ScriptSlotResult CallScriptSlot(uint32_t context, ScriptContextSlot slot, std::initializer_list<uint32_t> words,
                                double f1) {
  rex::PPCContext& ctx = rex::CurrentContext();
  rex::PPCRegister* const registers[] = {&ctx.r4, &ctx.r5, &ctx.r6, &ctx.r7, &ctx.r8, &ctx.r9, &ctx.r10};
  ctx.r3.u64 = context;
  std::size_t i = 0;
  for (uint32_t w : words) {
    // There are seven argument registers; an eighth word and beyond is ignored, as nothing is
    // passed on the stack.
    if (i < std::size(registers)) registers[i++]->u64 = w;
  }
  ctx.f1.f64 = f1;
  ScriptSlotResult result;
  try {
    rex::CallIndirect(ctx, rex::GuestBase(), SlotRoutine(context, uint32_t(slot)));
    result.r3 = ctx.r3.u32;
    result.f1 = ctx.f1.f64;
  } catch (const console::LogicError& error) {
    ReportScriptFault(context, std::string(error.what()) + ": block abandoned");
    result.abandoned = true;
  }
  return result;
}

void BeginActionBlock(uint32_t context, uint32_t target) {
  SavedBlock saved;
  bool refused = false;
  {
    std::lock_guard<std::mutex> hold(States().lock);
    HostState& s = States().by_context[context];
    // At the limit the begin is counted but not recorded. Begins and ends nest, so the refused
    // ones are the innermost and their ends arrive first: two begins past the limit make the next
    // two ends do nothing but count back down.
    if (s.blocks.size() >= kActionBlockDepthLimit) {
      ++s.refused;
      refused = true;
    }
  }
  if (refused) {
    ReportScriptFault(context, "action blocks nested too deep: block not begun");
    return;
  }
  auto c = ContextAt(context);
  // All of this must be read before BeginActionFrame, which pushes on both lists and overwrites
  // the three references and the marker.
  saved.stack_count = c->operandStack.count;
  saved.scope_count = c->scopeChain.count;
  saved.activation = Save(context + kActivation);
  saved.registers = Save(context + kRegisters);
  saved.target = Save(context + kTarget);
  saved.marker_list = c->frameMarker.list;
  saved.marker_node = c->frameMarker.node;
  {
    std::lock_guard<std::mutex> hold(States().lock);
    // Recorded before the frame is set up, so if one of the guest calls in there throws, a later
    // EndActionBlock or DropActionBlocks still finds the saved counts.
    States().by_context[context].blocks.push_back(saved);
  }
  BeginActionFrame(context, target);
}

void EndActionBlock(uint32_t context) {
  SavedBlock saved;
  {
    std::lock_guard<std::mutex> hold(States().lock);
    HostState& s = States().by_context[context];
    // Refused begins are matched first; nothing was saved or pushed for them, so there is nothing
    // to undo.
    if (s.refused > 0) {
      --s.refused;
      return;
    }
    if (s.blocks.empty()) {
      // The value 1 serves as a flag here, carrying the empty case out of the locked scope so that
      // the fault can be reported without the mutex.
      saved.marker_list = 1;  // no block: marks the fault below
    } else {
      saved = s.blocks.back();
      s.blocks.pop_back();
    }
  }
  if (saved.marker_list == 1) {
    ReportScriptFault(context, "action block ended without a begin");
    return;
  }
  PopListTo(OperandStack(context), saved.stack_count);
  PopListTo(context + offsetof(ScriptContext, scopeChain), saved.scope_count);
  Restore(context + kActivation, saved.activation);
  Restore(context + kRegisters, saved.registers);
  Restore(context + kTarget, saved.target);
  auto c = ContextAt(context);
  // A block that took values from below its start may have freed the node
  // the outer frame marker named: that frame is gone.
  if (saved.marker_list != 0 && !InList(saved.marker_list, saved.marker_node)) {
    ReportScriptFault(context, "action block took the outer frame's values");
    // Falls back to the node after the head, the same place BeginActionFrame would mark, or to 0
    // for an empty list, so the marker never keeps an address that is no longer in the list.
    saved.marker_node = ListAt(saved.marker_list)->head == 0 ? 0 : uint32_t(ListLinksAt(ListAt(saved.marker_list)->head)->next);
  }
  c->frameMarker.list = saved.marker_list;
  c->frameMarker.node = saved.marker_node;
}

// Order matters: the display node's scope is pushed first because the target is then read from the
// chain's last entry, and -1 is pushed before the marker is taken so that the operand list has a
// node to name. It saves nothing itself; BeginActionBlock does that beforehand.
void BeginActionFrame(uint32_t context, uint32_t w) {
  CallGuest(SlotRoutine(context, uint32_t(ScriptContextSlot::PushDisplayNodeScope)), context, w);
  auto c = ContextAt(context);
  const uint32_t head = c->scopeChain.head;
  // In a circular list the head's prev is the last node. If it is 0 or the head itself, there is
  // no entry to take a target from, and the rest of the frame is still set up with the old target.
  const uint32_t last = head == 0 ? 0 : uint32_t(ListLinksAt(head)->prev);
  if (last == 0 || last == head) {
    ReportScriptFault(context, "scope chain empty: the target is kept");
  } else {
    AssignSharedRef(context + kTarget, last + offsetof(SharedRefNode, value));
  }
  CallGuest(SlotRoutine(context, uint32_t(ScriptContextSlot::PushInteger)), context, -1);
  const uint32_t stack_head = c->operandStack.head;
  c->frameMarker.list = OperandStack(context);
  c->frameMarker.node = stack_head == 0 ? 0 : uint32_t(ListLinksAt(stack_head)->next);
  {
    ScriptLocals local(2);
    // Only local[0] is given an object, the new activation. The registers field is assigned from
    // local[1], which nothing here fills, so the previous frame's registers are not carried over.
    InitSharedRef(local[0], NewPlainScriptObject());
    AssignSharedRef(context + kActivation, local[0]);
    AssignSharedRef(context + kRegisters, local[1]);
  }
}

namespace {

// The slots whose operations answer a code position: their stand-ins
// answer -1 (none).
constexpr bool AnswersPosition(uint32_t slot) {
  switch (ScriptContextSlot(slot)) {
    case ScriptContextSlot::ScriptContextCallFunction:
    case ScriptContextSlot::ScriptContextCallMethod:
    case ScriptContextSlot::ContextConstructByName:
    case ScriptContextSlot::ScriptContextCallHandler:
    case ScriptContextSlot::ContextConstructByNameB:
    case ScriptContextSlot::ReturnFromFunction:
    case ScriptContextSlot::CallTopOperand:
    case ScriptContextSlot::CallTopTwoOperands:
      return true;
    default:
      return false;
  }
}

// One instance per slot number, so each has its own once flag and reports itself a single time.
// The answer is the 32-bit pattern of -1 for slots that return a code position, where 0 could be
// read as a real position, and 0 for the rest.
template <uint32_t N> void UnbuiltSlot(rex::PPCContext& ctx, uint8_t*) {
  static StandInOnce once;
  once.Log("script", "script context operation {} not built yet: does nothing", N);
  ctx.r3.u64 = AnswersPosition(N) ? 0xFFFFFFFFu : 0;
}

// Builds one pair per slot, with the slot number as index. The first half is a function that
// yields the guest address, not the address itself, so the address is asked for only when used.
template <uint32_t... N>
constexpr std::array<std::pair<uint32_t (*)(), rex::PPCFunc*>, sizeof...(N)> UnbuiltSlots(
    std::integer_sequence<uint32_t, N...>) {
  return {std::pair<uint32_t (*)(), rex::PPCFunc*>{&rex::HostRoutineAddress<&UnbuiltSlot<N>>, &UnbuiltSlot<N>}...};
}
const auto kUnbuilt = UnbuiltSlots(std::make_integer_sequence<uint32_t, kScriptContextSlotCount>{});

// The routine of each built slot (0: not built yet).
std::array<uint32_t, kScriptContextSlotCount> BuiltSlots() {
  // Starts as all zeros; a slot without a line below stays 0, and that is what the users of this
  // table test for.
  std::array<uint32_t, kScriptContextSlotCount> t{};
  auto set = [&t](ScriptContextSlot slot, uint32_t routine) { t[uint32_t(slot)] = routine; };
  set(ScriptContextSlot::DeleteScriptContext, kDeleteScriptContextAddress);
  set(ScriptContextSlot::CreateMovieScriptContext, kCreateMovieScriptContextAddress);
  set(ScriptContextSlot::UnbindDisplayNode, kUnbindDisplayNodeAddress);
  set(ScriptContextSlot::PushDisplayNodeScope, kPushDisplayNodeScopeAddress);
  set(ScriptContextSlot::PushWithScope, kPushWithScopeAddress);
  set(ScriptContextSlot::ScriptContextGetMember, kScriptContextGetMemberAddress);
  set(ScriptContextSlot::ScriptContextSetMember, kScriptContextSetMemberAddress);
  set(ScriptContextSlot::ScriptContextCallFunction, kScriptContextCallFunctionAddress);
  set(ScriptContextSlot::ScriptContextCallMethod, kScriptContextCallMethodAddress);
  set(ScriptContextSlot::ScriptContextDefineFunction, kScriptContextDefineFunctionAddress);
  set(ScriptContextSlot::ContextConstructByName, kContextConstructByNameAddress);
  set(ScriptContextSlot::ScriptContextCallHandler, kScriptContextCallHandlerAddress);
  set(ScriptContextSlot::ContextConstructByNameB, kContextConstructByNameBAddress);
  set(ScriptContextSlot::ReturnFromFunction, kReturnFromFunctionAddress);
  set(ScriptContextSlot::DeleteMemberOfValue, kDeleteMemberOfValueAddress);
  set(ScriptContextSlot::DeleteTargetMember, kDeleteTargetMemberAddress);
  set(ScriptContextSlot::TestMemberChain, kTestMemberChainAddress);
  set(ScriptContextSlot::GetTargetPath, kGetTargetPathAddress);
  set(ScriptContextSlot::ScriptContextDuplicateDisplayObject, kScriptContextDuplicateDisplayObjectAddress);
  set(ScriptContextSlot::RunPendingActionsEntryA, kRunPendingActionsEntryAAddress);
  set(ScriptContextSlot::RunPendingActionsEntryB, kRunPendingActionsEntryBAddress);
  set(ScriptContextSlot::BeginActionBlock, rex::HostRoutineAddress<&BeginActionBlock>());
  set(ScriptContextSlot::EndActionBlock, rex::HostRoutineAddress<&EndActionBlock>());
  set(ScriptContextSlot::CreateDisplayScriptObject, kCreateDisplayScriptObjectAddress);
  set(ScriptContextSlot::PopValue, kPopValueAddress);
  set(ScriptContextSlot::DropValue, kDropValueAddress);
  set(ScriptContextSlot::ResolveTargetByName, kResolveTargetByNameAddress);
  set(ScriptContextSlot::PopScope, kPopScopeAddress);
  set(ScriptContextSlot::SetVariable, kSetVariableAddress);
  set(ScriptContextSlot::DiscardStackEntries, kDiscardStackEntriesAddress);
  set(ScriptContextSlot::GetVariable, kGetVariableAddress);
  set(ScriptContextSlot::MarkPoppedDisplayObject, kMarkPoppedDisplayObjectAddress);
  set(ScriptContextSlot::DefineLocal, kDefineLocalAddress);
  set(ScriptContextSlot::PopBoolean, kPopBooleanAddress);
  set(ScriptContextSlot::EnumeratePoppedMemberNames, kEnumeratePoppedMemberNamesAddress);
  set(ScriptContextSlot::InitArray, kInitArrayAddress);
  set(ScriptContextSlot::InitObject, kInitObjectAddress);
  set(ScriptContextSlot::EnumeratePoppedMemberValues, kEnumeratePoppedMemberValuesAddress);
  set(ScriptContextSlot::PopFrameIndex, kPopFrameIndexAddress);
  set(ScriptContextSlot::ApplyTextToTargetA, kApplyTextToTargetAAddress);
  set(ScriptContextSlot::ApplyTextToTargetB, kApplyTextToTargetBAddress);
  set(ScriptContextSlot::GetMemberText, kGetMemberTextAddress);
  set(ScriptContextSlot::DuplicateTop, kDuplicateTopAddress);
  set(ScriptContextSlot::StoreRegister, kStoreRegisterAddress);
  set(ScriptContextSlot::PushStringConstant, kPushStringConstantAddress);
  set(ScriptContextSlot::PushNull, kPushNullAddress);
  set(ScriptContextSlot::PushUndefined, kPushUndefinedAddress);
  set(ScriptContextSlot::PushRegister, kPushRegisterAddress);
  set(ScriptContextSlot::PushBoolean, kPushBooleanAddress);
  set(ScriptContextSlot::PushNumber, kPushNumberAddress);
  set(ScriptContextSlot::PushInteger, kPushIntegerAddress);
  set(ScriptContextSlot::SwapTop, kSwapTopAddress);
  // The operator slots are taken to be consecutive from AddOperator, in the order of the handler
  // numbers: k = 0 fills AddOperator itself and k = 1 the slot after it. Reordering either side
  // would bind operators to the wrong handlers.
  for (uint32_t k = 0; k < kBinaryOperatorHandlerCount; ++k) {
    t[uint32_t(ScriptContextSlot::AddOperator) + k] = BinaryOperatorHandlerAddress(k);
  }
  set(ScriptContextSlot::StrictEquals, kStrictEqualsAddress);
  set(ScriptContextSlot::LogicalAnd, kLogicalAndAddress);
  set(ScriptContextSlot::LogicalOr, kLogicalOrAddress);
  set(ScriptContextSlot::LogicalNot, kLogicalNotAddress);
  set(ScriptContextSlot::ConvertToInteger, kConvertToIntegerAddress);
  set(ScriptContextSlot::ConvertToString, kConvertToStringAddress);
  set(ScriptContextSlot::TypeOfValue, kTypeOfValueAddress);
  set(ScriptContextSlot::TextLength, kTextLengthAddress);
  set(ScriptContextSlot::Substring, kSubstringAddress);
  set(ScriptContextSlot::CharacterCode, kCharacterCodeAddress);
  set(ScriptContextSlot::CharacterFromCode, kCharacterFromCodeAddress);
  set(ScriptContextSlot::RandomBelow, kRandomBelowAddress);
  set(ScriptContextSlot::TopOperandText, kTopOperandTextAddress);
  set(ScriptContextSlot::CallTopOperand, rex::HostRoutineAddress<&CallTopOperand>());
  set(ScriptContextSlot::CallTopTwoOperands, rex::HostRoutineAddress<&CallTopTwoOperands>());
  return t;
}

}  // namespace

// Never answers 0 for a slot that has no built routine, so a call through the class table always
// lands on something that can run. The slot must be below kScriptContextSlotCount, since it
// indexes both arrays directly.
uint32_t ScriptContextSlotRoutine(ScriptContextSlot slot) {
  const uint32_t built = BuiltSlots()[uint32_t(slot)];
  return built != 0 ? built : kUnbuilt[uint32_t(slot)].first();
}

void WriteScriptContextClassTable() {
  for (uint32_t slot = 0; slot < kScriptContextSlotCount; ++slot) {
    // Table entries are 4-byte guest addresses, so slot 3 is stored 12 bytes from the start.
    Store<uint32_t>(kScriptContextClass + 4 * slot, ScriptContextSlotRoutine(ScriptContextSlot(slot)));
  }
  // The run-time cast from the context's base to the script context.
  console::RegisterClassType(kScriptContextClass, kScriptContextType);
  console::RegisterClassType(kScriptContextClass, kScriptContextBaseType);
}

void RegisterScriptSlotRoutines(rex::FunctionTableBuilder& builder) {
  const auto built = BuiltSlots();
  for (uint32_t slot = 0; slot < kScriptContextSlotCount; ++slot) {
    // Must use the same test as ScriptContextSlotRoutine: each logging routine whose address goes
    // into the class table needs an entry here, or the indirect call would not find it.
    if (built[slot] == 0) builder.Add(kUnbuilt[slot].first(), kUnbuilt[slot].second);
  }
  builder.Add(rex::HostRoutineAddress<&BeginActionBlock>(), &rex::GuestAdapter<&BeginActionBlock>);
  builder.Add(rex::HostRoutineAddress<&EndActionBlock>(), &rex::GuestAdapter<&EndActionBlock>);
  // Registered under a fixed guest address, unlike the two above, whose addresses are made for
  // host functions.
  builder.Add(kBeginActionFrameAddress, &rex::GuestAdapter<&BeginActionFrame>);
}

}  // namespace game
