// The context's operations on popped values and scopes (pop, drop, the
// popped value as a condition or a frame, variable assignment and local
// definition, member enumeration, discards), on names, targets and texts
// (variable reads, named targets, texts applied to a target's display
// object, a display object's member as text, URL-encoded variable text),
// and the destruction of the context's base.
//
// Scripts are outside input: an empty scope chain where a scope is needed
// and a PopScope of the last scope do nothing but set the fault; empty
// activation and target references are skipped in the search; variable
// texts are read up to their zero byte or kVariablesTextLimit bytes.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kMarkPoppedDisplayObjectAddress = 0x821665C0;
inline constexpr uint32_t kPopScopeAddress = 0x82166678;
inline constexpr uint32_t kPopValueAddress = 0x821666D8;
inline constexpr uint32_t kSetVariableAddress = 0x821666E0;
inline constexpr uint32_t kDefineLocalAddress = 0x82166A08;
inline constexpr uint32_t kEnumeratePoppedMemberNamesAddress = 0x82166B90;
inline constexpr uint32_t kEnumeratePoppedMemberValuesAddress = 0x82166C40;
inline constexpr uint32_t kPopBooleanAddress = 0x82166CF0;
inline constexpr uint32_t kDropValueAddress = 0x82166D80;
inline constexpr uint32_t kPopFrameIndexAddress = 0x82166DF0;
inline constexpr uint32_t kDiscardStackEntriesAddress = 0x82166EB8;
inline constexpr uint32_t kGetVariableAddress = 0x8216E888;
inline constexpr uint32_t kResolveTargetByNameAddress = 0x8216E798;
inline constexpr uint32_t kApplyTextToTargetAAddress = 0x8216ED00;
inline constexpr uint32_t kApplyTextToTargetBAddress = 0x8216EE90;
inline constexpr uint32_t kGetMemberTextAddress = 0x8216F020;
inline constexpr uint32_t kLoadVariablesTextAddress = 0x8216D618;
inline constexpr uint32_t kPoolStringAppendCharsAddress = 0x8216D4C0;
inline constexpr uint32_t kDestroyContextBaseAddress = 0x8216F100;
inline constexpr uint32_t kDeleteContextBaseAddress = 0x8216F1D8;
// The class table a destroyed context base is left with.
inline constexpr uint32_t kScriptContextRootClass = 0x820106EC;
inline constexpr uint32_t kVariablesTextLimit = 0x10000;

void MarkPoppedDisplayObject(uint32_t context);
// Slot 9 of the new innermost scope.
uint32_t PopScope(uint32_t context);
void PopValue(uint32_t context);
void DropValue(uint32_t context);
uint32_t PopBoolean(uint32_t context);
// The name's first holder (activation, target, scopes from the outermost,
// global), else the innermost scope, gets the value.
void SetVariable(uint32_t context);
void DefineLocal(uint32_t context, uint32_t present);
void EnumeratePoppedMemberNames(uint32_t context);
void EnumeratePoppedMemberValues(uint32_t context);
int32_t PopFrameIndex(uint32_t context);
// 3 entries, or 7 when the second from the top is true.
void DiscardStackEntries(uint32_t context);
void GetVariable(uint32_t context);
uint32_t ResolveTargetByName(uint32_t context);
void ApplyTextToTargetA(uint32_t context);
void ApplyTextToTargetB(uint32_t context);
// The address of the member's text (the context's text buffer), or the
// image's empty text.
uint32_t GetMemberText(uint32_t context, uint32_t object, uint32_t name);
void LoadVariablesText(uint32_t object, uint32_t context, uint32_t text);
// Appends n copies of the character's low byte.
uint32_t PoolStringAppendChars(uint32_t s, uint32_t n, uint32_t character);
void DestroyContextBase(uint32_t context);
uint32_t DeleteContextBase(uint32_t context, uint32_t flags);

void RegisterContextOperationRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
