// The small operations on script objects that the script runtime and the
// name resolution stand on: name equality, the text order of pool strings,
// member access through an object's member provider (its class object, word
// +4), clearing a list of shared references, kind equality, the integer
// value as a number and the empty 8-byte script object.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// ScriptName: the 16-byte key by which script names are compared (never as
// text).
struct ScriptNameKey {
  be<uint32_t> owner;
  be<int32_t> symbolIndex;     // -1: no symbol of the movie
  be<uint32_t> internSet;      // or 0
  be<uint32_t> internedString; // the interned copy's address, or 0
};
static_assert(sizeof(ScriptNameKey) == 16);
static_assert(offsetof(ScriptNameKey, symbolIndex) == 4);
static_assert(offsetof(ScriptNameKey, internSet) == 8);
static_assert(offsetof(ScriptNameKey, internedString) == 12);

// The head of every script object: class table, then the member provider.
struct ScriptObjectHead {
  be<uint32_t> classTable;
  be<uint32_t> memberProvider;  // 0: none
};
static_assert(sizeof(ScriptObjectHead) == 8);

// The member provider's slots.
inline constexpr uint32_t kProviderGetMemberSlot = 44;
inline constexpr uint32_t kProviderSetMemberSlot = 45;
inline constexpr uint32_t kProviderCallMemberSlot = 46;
// The value slots these operations call.
inline constexpr uint32_t kValueKindSlot = 6;
inline constexpr uint32_t kValueToIntegerSlot = 23;

inline constexpr uint32_t kEmptyObjectBlockSize = 12;

inline constexpr uint32_t kScriptNameEqualsAddress = 0x8215C308;
inline constexpr uint32_t kPoolStringLessAddress = 0x8215CA70;
inline constexpr uint32_t kGetMemberThroughClassAddress = 0x8215C430;
inline constexpr uint32_t kSetMemberThroughClassAddress = 0x8215C4D8;
inline constexpr uint32_t kCallMemberThroughClassAddress = 0x8215C580;
inline constexpr uint32_t kClearRefListAddress = 0x8215D810;
inline constexpr uint32_t kSameKindAddress = 0x8215BF98;
inline constexpr uint32_t kIntegerValueToNumberAddress = 0x8215B890;
inline constexpr uint32_t kNewEmptyObject8Address = 0x8215BF30;
inline constexpr uint32_t kAppendNewEmptyObjectAddress = 0x8215ECE0;

// ScriptObjectOpC308: 1 when the keys name the same text.
uint32_t ScriptNameEquals(uint32_t a, uint32_t b);
// ScriptObjectOpCA70: 1 when a orders before b, byte by byte, the shorter first.
uint32_t PoolStringLess(uint32_t a, uint32_t b);
// ScriptObjectOpC430: the member through the provider's slot 44; empty
// without a provider or a member.
uint32_t GetMemberThroughClass(uint32_t result, uint32_t object, uint32_t name);
// ScriptObjectOpC4D8: writes through slot 45; 1 on success. The by-value
// reference is released in every case.
uint32_t SetMemberThroughClass(uint32_t object, uint32_t name, uint32_t ref);
// ScriptObjectOpC580: calls through slot 46 with the vector's references.
uint32_t CallMemberThroughClass(uint32_t result, uint32_t object, uint32_t name, uint32_t arguments);
// ReleaseScriptPair: empties a list of references (the head stays).
void ClearRefList(uint32_t list);
uint32_t SameKind(uint32_t a, uint32_t b);
// The value's slot 23, as a single-precision number.
float IntegerValueToNumber(uint32_t value);
// NullClone: a new empty object (a NullValue), or 0 when the pool is exhausted.
uint32_t NewEmptyObject8();
// Appends a reference to a new empty object to the list.
void AppendNewEmptyObject(uint32_t ignored, uint32_t list);

void RegisterScriptObjectRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
