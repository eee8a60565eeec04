// The script context's class table 0x82011B64 as the movie player calls it:
// which operation sits in which slot, the one entry through which the
// player calls a slot (errors of the runtime library caught there), and the
// host-side state of a context that scripts cannot reach: its fault flag and
// the action blocks it has begun.
//
// Scripts are outside input: an operation that meets a script's fault (an
// empty stack, a full stack, blocks nested too deep, a runtime error) sets
// the context's fault, logged once per movie; the player abandons the block.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

enum class ScriptContextSlot : uint32_t {
  DeleteScriptContext = 0,
  CreateMovieScriptContext = 1,
  BeginActionBlock = 2,
  EndActionBlock = 3,
  CreateDisplayScriptObject = 4,
  UnbindDisplayNode = 5,
  PopValue = 6,
  DropValue = 7,
  DuplicateTop = 8,
  ResolveTargetByName = 9,
  PushDisplayNodeScope = 10,
  PushWithScope = 11,
  PopScope = 12,
  StoreRegister = 13,
  PushStringConstant = 14,
  PushNull = 15,
  PushUndefined = 16,
  PushRegister = 17,
  PushBoolean = 18,
  PushNumber = 19,
  PushInteger = 20,
  SwapTop = 21,
  SetVariable = 22,
  DiscardStackEntries = 23,
  GetVariable = 24,
  ScriptContextGetMember = 25,
  ScriptContextSetMember = 26,
  MarkPoppedDisplayObject = 27,
  DefineLocal = 28,
  AddOperator = 29,
  SubtractOperator = 30,
  MultiplyOperator = 31,
  DivideOperator = 32,
  ModuloOperator = 33,
  BitAndOperator = 34,
  BitOrOperator = 35,
  BitXorOperator = 36,
  ShiftLeftOperator = 37,
  ShiftRightOperator = 38,
  ShiftRightUnsignedOperator = 39,
  EqualsOperator = 40,
  LessThanOperator = 41,
  GreaterThanOperator = 42,
  IncrementOperator = 43,
  DecrementOperator = 44,
  StrictEquals = 45,
  LogicalAnd = 46,
  LogicalOr = 47,
  LogicalNot = 48,
  ConvertToInteger = 49,
  ConvertToString = 50,
  PopBoolean = 51,
  TypeOfValue = 52,
  TextLength = 53,
  Substring = 54,
  CharacterCode = 55,
  ScriptContextCallFunction = 56,
  ScriptContextCallMethod = 57,
  CharacterFromCode = 58,
  RandomBelow = 59,
  EnumeratePoppedMemberNames = 60,
  ScriptContextDefineFunction = 61,
  ContextConstructByName = 62,
  ScriptContextCallHandler = 63,
  ContextConstructByNameB = 64,
  ReturnFromFunction = 65,
  InitArray = 66,
  InitObject = 67,
  EnumeratePoppedMemberValues = 68,
  DeleteMemberOfValue = 69,
  DeleteTargetMember = 70,
  TestMemberChain = 71,
  PopFrameIndex = 72,
  GetTargetPath = 73,
  ApplyTextToTargetA = 74,
  ApplyTextToTargetB = 75,
  ScriptContextDuplicateDisplayObject = 76,
  RunPendingActionsEntryA = 77,
  RunPendingActionsEntryB = 78,
  TopOperandText = 79,
  CallTopOperand = 80,
  CallTopTwoOperands = 81,
  GetMemberText = 82,
};
inline constexpr uint32_t kScriptContextSlotCount = 83;

// What the player passes: the words after the context (r4 on) and f1.
struct ScriptSlotResult {
  uint32_t r3 = 0;
  double f1 = 0.0;
  bool abandoned = false;  // a runtime error ended the operation
};
// Calls a slot of the context's class table with the context in r3. A
// runtime library error (the pool exhausted included) is logged as
// "[script] <error>: block abandoned" and sets the context's fault.
ScriptSlotResult CallScriptSlot(uint32_t context, ScriptContextSlot slot, std::initializer_list<uint32_t> words = {},
                                double f1 = 0.0);

// The limits scripts meet.
inline constexpr uint32_t kScriptStackLimit = 4096;
inline constexpr uint32_t kActionBlockDepthLimit = 32;
inline constexpr uint32_t kContextRegisterCount = 4;

// Sets the context's fault; the first fault of a context is logged
// ("[script] <what>").
void ReportScriptFault(uint32_t context, std::string_view what);
bool ScriptContextFaulted(uint32_t context);
void ClearScriptContextFault(uint32_t context);
// Forgets a context's host-side state (its construction and deletion).
// Saved block references are not released: the context's own fields and
// the pool's reset own the objects then.
void ForgetScriptContextState(uint32_t context);
// Gives up the saved references of the blocks begun and not ended.
void DropActionBlocks(uint32_t context);
// Blocks begun and not ended.
uint32_t ActionBlockDepth(uint32_t context);

// Our action block around the player's run of one block of action code:
// the begin records the operand stack's and the scope chain's counts and
// the activation, register array, target and frame marker, then sets up
// top-level code (BeginActionFrame); the end drops what the block left
// above those counts and restores the four fields.
void BeginActionBlock(uint32_t context, uint32_t target);
void EndActionBlock(uint32_t context);

// Top-level code: slot 10 with w, the target from the last scope, an
// integer -1 pushed through slot 20, the frame marker at the stack's first
// node, a new activation object and no register array. An empty scope
// chain keeps the target (the fault set).
inline constexpr uint32_t kBeginActionFrameAddress = 0x8216E480;
void BeginActionFrame(uint32_t context, uint32_t w);

// Type descriptors of the context's base and of the script context.
inline constexpr uint32_t kScriptContextBaseType = 0x8236C49C;
inline constexpr uint32_t kScriptContextType = 0x8236C774;

// The movie player's completion of a context (slot 1).
inline constexpr uint32_t kCreateMovieScriptContextAddress = 0x82177610;

// The routine the class table holds in a slot.
uint32_t ScriptContextSlotRoutine(ScriptContextSlot slot);

// The context class table: every slot of the map, the operations not built
// yet held by stand-ins that say so once.
void WriteScriptContextClassTable();
void RegisterScriptSlotRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
