// Script context operations as a movie's action code calls them: each input
// byte picks an operation of the context's slot map (pushes with the next
// byte as their argument, operators, conversions, text operations, stack
// moves, registers, action blocks, variables, scopes, literals, calls,
// returns, members, constructions and definitions) on a fresh context with
// its globals and one scope over a fresh pool.
// After every operation the operand stack is a well-formed list within the
// pool and its limit; at the end, once the stack, the registers and the
// blocks are given back, every pool block the operations took came back
// (unless a runtime error abandoned one). Input: the operation bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_runtime/script_context_base.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_script/context_operations.h"
#include "game/ui_script/script_calls.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_object.h"
#include "game/ui_script/script_slots.h"
#include "game/ui_script/script_stack.h"
#include "script_runtime_setup.h"

namespace {

using game::ScriptContextSlot;
using S = ScriptContextSlot;

constexpr uint32_t kPoolBytes = 0x100000;
constexpr uint32_t kPlayer = 0x4D000000;
constexpr uint32_t kNames = 0x4D001000;
constexpr uint32_t kNameCount = 5;

// Operations with no argument.
constexpr S kPlainSlots[] = {
    S::PushNull, S::PushUndefined, S::DuplicateTop, S::SwapTop, S::AddOperator, S::SubtractOperator,
    S::MultiplyOperator, S::DivideOperator, S::ModuloOperator, S::BitAndOperator, S::BitOrOperator,
    S::BitXorOperator, S::ShiftLeftOperator, S::ShiftRightOperator, S::ShiftRightUnsignedOperator,
    S::EqualsOperator, S::LessThanOperator, S::GreaterThanOperator, S::IncrementOperator,
    S::DecrementOperator, S::StrictEquals, S::LogicalAnd, S::LogicalOr, S::LogicalNot, S::ConvertToInteger,
    S::ConvertToString, S::TypeOfValue, S::TextLength, S::Substring, S::CharacterCode, S::CharacterFromCode,
    S::RandomBelow, S::TopOperandText, S::EndActionBlock,
};
// Operations whose argument is the next byte.
constexpr S kArgumentSlots[] = {S::PushInteger, S::PushBoolean, S::PushRegister, S::StoreRegister,
                                S::PushStringConstant, S::BeginActionBlock};
// Operations on popped values, scopes, variables and literals (numbered
// after the two above and PushNumber and the drop).
constexpr S kLaterSlots[] = {S::PopValue, S::DropValue, S::PopBoolean, S::DiscardStackEntries, S::InitArray,
                             S::InitObject, S::SetVariable, S::GetVariable, S::PopScope,
                             S::EnumeratePoppedMemberNames, S::EnumeratePoppedMemberValues, S::PopFrameIndex,
                             S::MarkPoppedDisplayObject, S::ResolveTargetByName};
constexpr uint32_t kFirstLater = std::size(kPlainSlots) + std::size(kArgumentSlots) + 2;
// Calls, returns, members, constructions and definitions (numbered after
// DefineLocal).
constexpr S kCallSlots[] = {S::ReturnFromFunction, S::PushWithScope, S::DeleteMemberOfValue, S::DeleteTargetMember,
                            S::TestMemberChain, S::GetTargetPath, S::ScriptContextGetMember,
                            S::ScriptContextSetMember, S::ScriptContextCallFunction, S::ScriptContextCallMethod,
                            S::ContextConstructByName, S::ContextConstructByNameB, S::ScriptContextDefineFunction};
constexpr uint32_t kFirstCall = kFirstLater + std::size(kLaterSlots) + 1;
constexpr uint32_t kOperationCount = kFirstCall + std::size(kCallSlots);

// The preset names no symbol holds, interned by the globals.
constexpr uint32_t kInternedByGlobals = 15;

uint32_t UsedBlocks() {
  uint32_t n = 0;
  for (uint32_t h = game::Pool()->usedHead; h != 0 && n <= kPoolBytes / 16; h = rex::Load<uint32_t>(h)) ++n;
  return n;
}

bool InPool(uint32_t address) {
  const uint32_t start = game::Pool()->start;
  return address >= start && address < start + game::Pool()->size;
}

// The stack: count nodes, each linked both ways and inside the pool.
void CheckStack(uint32_t context) {
  const uint32_t list = game::OperandStack(context);
  const uint32_t head = rex::Load<uint32_t>(list + 4);
  VK8_FUZZ_CHECK(InPool(head));
  const uint32_t count = rex::Load<uint32_t>(list + 8);
  VK8_FUZZ_CHECK(count <= game::kScriptStackLimit);
  uint32_t n = 0;
  for (uint32_t node = rex::Load<uint32_t>(head); node != head; node = rex::Load<uint32_t>(node)) {
    VK8_FUZZ_CHECK(InPool(node));
    VK8_FUZZ_CHECK(rex::Load<uint32_t>(rex::Load<uint32_t>(node) + 4) == node);
    VK8_FUZZ_CHECK(++n <= count);
    VK8_FUZZ_CHECK(InPool(rex::Load<uint32_t>(node + 8)));
  }
  VK8_FUZZ_CHECK(n == count);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::InstallScriptRuntime();
  const char* names[kNameCount] = {"a", "b", "c", "d", "e"};
  // Name table 7 of the player's definition view (resource base 0): the
  // entry words behind the texts.
  const uint32_t entries = kNames + 8 * kNameCount;
  for (uint32_t i = 0; i < kNameCount; ++i) {
    rex::WriteGuestString(kNames + 8 * i, names[i]);
    rex::Store<uint32_t>(entries + 4 * i, kNames + 8 * i);
  }
  const uint32_t table = kPlayer + game::kPlayerViewOffset + offsetof(game::MovieDefinitionView, nameTables) +
                         12 * uint32_t(game::kScriptNameSymbols);
  rex::Store<uint32_t>(kPlayer + game::kPlayerViewOffset, 0);
  rex::Store<uint32_t>(table, entries);
  rex::Store<uint32_t>(table + 4, entries + 4 * kNameCount);
  rex::Store<uint32_t>(table + 8, kNameCount);
  game::InitPool(kPoolBytes);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 0x4000) return 0;
  game::ResetPool();
  const uint32_t block = game::PoolAlloc(game::kScriptContextSize);
  rex::Store<uint32_t>(block, game::kScriptContextSize);
  const uint32_t context = game::ConstructScriptContext(block + 4);
  game::ContextAt(context)->classTable = game::kScriptContextClass;
  game::ContextAt(context)->movie = kPlayer;
  game::CreateScriptGlobals(context, kPlayer);
  {
    game::GuestStackFrame frame;
    const uint32_t ref = frame.Allocate(8);
    game::InitSharedRef(ref, game::NewPlainScriptObject());
    game::AppendToList(context + offsetof(game::ScriptContext, scopeChain), ref);
    game::ReleaseSharedRef(ref);
  }
  const uint32_t constructed = UsedBlocks();

  vk8fuzz::InputReader in(data, size);
  bool abandoned = false;
  while (!in.empty()) {
    const uint32_t pick = in.U8() % kOperationCount;
    if (pick < std::size(kPlainSlots)) {
      abandoned |= game::CallScriptSlot(context, kPlainSlots[pick]).abandoned;
    } else if (pick < std::size(kPlainSlots) + std::size(kArgumentSlots)) {
      const S slot = kArgumentSlots[pick - std::size(kPlainSlots)];
      const uint8_t argument = in.U8();
      // Register numbers and symbol indexes a little past what exists.
      uint32_t word = argument;
      if (slot == S::PushInteger) word = uint32_t(int32_t(int8_t(argument)));
      if (slot == S::PushRegister || slot == S::StoreRegister) word = argument % 8;
      if (slot == S::PushStringConstant) word = argument % (kNameCount + 2);
      if (slot == S::BeginActionBlock) word = 0;
      abandoned |= game::CallScriptSlot(context, slot, {word}).abandoned;
    } else if (pick >= kFirstLater && pick < kFirstLater + std::size(kLaterSlots)) {
      abandoned |= game::CallScriptSlot(context, kLaterSlots[pick - kFirstLater]).abandoned;
    } else if (pick >= kFirstCall) {
      const S slot = kCallSlots[pick - kFirstCall];
      const uint8_t argument = in.U8();
      if (slot == S::ScriptContextDefineFunction) {
        // Anonymous or named by a symbol, no parameters, a few registers.
        const uint32_t name = argument & 1 ? 0xFFFFFFFFu : argument % kNameCount;
        abandoned |= game::CallScriptSlot(context, slot, {uint32_t(argument) * 4, name, 0, argument % 5u, argument & 0x3Fu, 0})
                         .abandoned;
      } else {
        abandoned |= game::CallScriptSlot(context, slot, {argument & 1u}).abandoned;
      }
    } else if (pick == kFirstCall - 1) {
      abandoned |= game::CallScriptSlot(context, S::DefineLocal, {in.U8() & 1u}).abandoned;
    } else if (pick == kFirstLater - 2) {
      const uint8_t argument = in.U8();
      abandoned |= game::CallScriptSlot(context, S::PushNumber, {}, double(int8_t(argument)) / 4.0).abandoned;
    } else {
      game::DropTop(context);
    }
    CheckStack(context);
  }

  // Give everything back: the blocks, the stack, the registers.
  while (game::ActionBlockDepth(context) > 0) game::EndActionBlock(context);
  while (game::StackCount(context) > 0) game::DropTop(context);
  {
    game::GuestStackFrame frame;
    const uint32_t empty = frame.Allocate(8);
    rex::Store<uint32_t>(empty, 0);
    rex::Store<uint32_t>(empty + 4, 0);
    for (uint32_t n = 0; n < game::kContextRegisterCount; ++n) {
      game::AssignSharedRef(context + offsetof(game::ScriptContext, localRegisters) + 8 * n, empty);
    }
    game::AssignSharedRef(context + offsetof(game::ScriptContext, activation), empty);
    game::AssignSharedRef(context + offsetof(game::ScriptContext, target), empty);
  }
  // Look-ups of display nodes leave (empty) map entries behind.
  game::ValueMapClear(context + offsetof(game::ScriptContext, displayObjects));
  // Variables stay in the global object and the scope (their members are
  // the script's); what else the operations made came back.
  if (!abandoned && game::ContextAt(context)->scopeChain.count == 1 &&
      game::ScriptObjectAt(game::ContextAt(context)->global.object)->properties.count == 2 &&
      game::ScriptObjectAt(rex::Load<uint32_t>(rex::Load<uint32_t>(rex::Load<uint32_t>(context + offsetof(game::ScriptContext, scopeChain) + 4)) + 8))
              ->properties.count == 0 &&
      game::ContextAt(context)->internedNames.count == kInternedByGlobals) {
    VK8_FUZZ_CHECK(UsedBlocks() == constructed);
  }
  game::DeleteScriptContext(context, 0);
  return 0;
}
