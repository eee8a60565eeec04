// The string value of the script runtime (kind 7): its text is its own pool
// string, or the text a script name key stands for (a kind-7 symbol of the
// movie, or an interned text of the context).
#pragma once

#include <cstdint>
#include <string>

#include "game/support/guest.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/script_objects.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kScriptStringClassTable = 0x82010FD4;
inline constexpr uint32_t kScriptStringBlockSize = 60;
inline constexpr uint32_t kScriptStringTypeName = 0x8201107C;
static_assert(kScriptStringTypeName == kScriptStringClassTable + 168);

struct ScriptString {
  be<uint32_t> classTable;
  be<uint32_t> baseWord;
  uint8_t ownsText;  // 1: the pool string at +28; 0: the text the name key stands for
  uint8_t pad9[3];
  ScriptNameKey name;
  PoolString text;
};
static_assert(sizeof(ScriptString) == 56);
static_assert(offsetof(ScriptString, ownsText) == 8 && offsetof(ScriptString, name) == 12 &&
              offsetof(ScriptString, text) == 28);

inline constexpr uint32_t kConstructScriptStringAddress = 0x82164C00;
inline constexpr uint32_t kConstructNameStringAddress = 0x82163B38;
inline constexpr uint32_t kStringCloneAddress = 0x82164C68;
inline constexpr uint32_t kStringToBooleanAddress = 0x82163BD0;
inline constexpr uint32_t kStringToIntegerAddress = 0x82163C68;
inline constexpr uint32_t kPoolStringEqualsAddress = 0x82163D58;
inline constexpr uint32_t kDeleteStringValueAddress = 0x82163DF8;
inline constexpr uint32_t kStringKindAddress = 0x82163BB8;
inline constexpr uint32_t kStringTypeNameAddress = 0x82163BC0;
inline constexpr uint32_t kDestroyScriptStringAddress = 0x82163DA8;
inline constexpr uint32_t kCopyScriptStringAddress = 0x82164888;
inline constexpr uint32_t kPoolStringAssignAddress = 0x8215D878;
inline constexpr uint32_t kConstructEmptyScriptStringAddress = 0x82163EA8;
inline constexpr uint32_t kScriptStringToNumberAddress = 0x82163CE0;
inline constexpr uint32_t kScriptStringToTextAddress = 0x821670F8;
inline constexpr uint32_t kScriptStringAppendAddress = 0x82167148;
inline constexpr uint32_t kScriptStringEqualsAddress = 0x821671E8;
inline constexpr uint32_t kScriptStringLessAddress = 0x821672A0;
inline constexpr uint32_t kScriptStringGreaterAddress = 0x82167358;
inline constexpr uint32_t kStringGetNameKeyAddress = 0x8216D7A0;

// A string value owning a copy of the pool string.
uint32_t ConstructScriptString(uint32_t self, uint32_t text);
// ConstructKeyedScriptString: a string value whose text is the key's.
uint32_t ConstructNameString(uint32_t self, uint32_t name);
// CloneScriptString: a copy in a new 60-byte block.
uint32_t StringClone(uint32_t self);
// 1 when the text is not empty.
uint32_t StringToBoolean(uint32_t self);
// The text through strtol with base 0.
int32_t StringToInteger(uint32_t self);
// ScriptObjectOp3D58: 1 when the two pool strings have the same bytes.
uint32_t PoolStringEquals(uint32_t a, uint32_t b);
uint32_t DeleteStringValue(uint32_t self, uint32_t flags);
// ScriptStringGetKind, ScriptStringGetTypeName.
int32_t StringKind(uint32_t self);
uint32_t StringTypeName(uint32_t self);
// DestroyStringValueBody: the pool string released, the base class table
// back (the block is not freed).
uint32_t DestroyScriptString(uint32_t self);
// CopyConstructString: class table, flag byte, key and a copy of the text.
uint32_t CopyScriptString(uint32_t self, uint32_t source);
// Copy construction of a pool string: empty, then the whole source.
uint32_t PoolStringAssign(uint32_t s, uint32_t source);

// An owning string value with the empty text.
uint32_t ConstructEmptyScriptString(uint32_t self);
// The current text through strtod, rounded to single precision (a text
// that is no number gives 0).
double ScriptStringToNumber(uint32_t self);
// Constructs `result` holding the current text.
uint32_t ScriptStringToText(uint32_t result, uint32_t self);
// Makes the text its own (the key's text copied first; the key words stay)
// and appends the value's ToScriptString text; past the largest length the
// length error leaves the text as it was.
void ScriptStringAppend(uint32_t self, uint32_t value);
// The current text against the value's ToScriptString text, byte by byte
// (unsigned), the shorter first: always a textual comparison.
uint32_t ScriptStringEquals(uint32_t self, uint32_t value);
uint32_t ScriptStringLess(uint32_t self, uint32_t value);
uint32_t ScriptStringGreater(uint32_t self, uint32_t value);
// The key of its own text against the context, or a copy of its key.
uint32_t StringGetNameKey(uint32_t result, uint32_t self, uint32_t context);

// The guest address of a string value's current (zero-terminated) text.
uint32_t ScriptStringTextAddress(uint32_t self);
std::string ScriptStringText(uint32_t self);

void RegisterScriptStringRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
