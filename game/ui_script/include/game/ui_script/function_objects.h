// Script functions (kind 12: a function a movie's script defined, with its
// code position, parameter table, register count and preset flags) and
// string-holder objects (kind 11: an object carrying a string value, the
// sound class's instances).
#pragma once

#include <cstdint>

#include "game/support/guest.h"
#include "game/ui_runtime/script_string.h"
#include "game/ui_script/script_object.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kScriptFunctionClass = 0x820112C4;
inline constexpr uint32_t kScriptFunctionTypeName = 0x8201136C;
// The name text starts 168 bytes past the class table's address, so a table written there has room
// for at most 42 four-byte slots before it would overwrite the name.
static_assert(kScriptFunctionTypeName == kScriptFunctionClass + 168);
// Four bytes more than the 52 of the ScriptFunction layout, so the block size and sizeof must not
// be used for one another.
inline constexpr uint32_t kScriptFunctionBlockSize = 56;
inline constexpr uint32_t kScriptFunctionType = 0x8236CAA8;
inline constexpr uint32_t kStringHolderClass = 0x8201137C;
inline constexpr uint32_t kStringHolderTypeName = 0x82011424;
static_assert(kStringHolderTypeName == kStringHolderClass + 168);
inline constexpr uint32_t kStringHolderBlockSize = 80;
inline constexpr uint32_t kStringHolderType = 0x8236CAF0;

// A view of big-endian guest memory: the pointers are 32-bit guest addresses, and the fields must
// keep their offsets.
struct ScriptFunction {
  ScriptObject base;
  be<uint32_t> context;         // +20
  // What InvokeScriptValue answers when the callee is a script function, so that execution goes on
  // in the function's body.
  be<uint32_t> codePosition;    // +24
  be<uint32_t> parametersWord;  // +28 not used
  // Begin, end and storage end delimit a growable array. Its length is not stored: with begin
  // 0x1000 and end 0x100C, FunctionParameterCount gives 12 / 4 = 3, and equal addresses mean no
  // parameters.
  be<uint32_t> parametersBegin; // +32 signed 32-bit entries
  be<uint32_t> parametersEnd;
  be<uint32_t> parametersStorageEnd;
  be<int32_t> registerCount;    // +44
  be<uint32_t> presetFlags;     // +48
};
static_assert(sizeof(ScriptFunction) == 52);
// The end and storage-end fields are not named here, but with +32 and +44 fixed, the two words
// between them can only lie at +36 and +40.
static_assert(offsetof(ScriptFunction, context) == 20 && offsetof(ScriptFunction, codePosition) == 24 &&
              offsetof(ScriptFunction, parametersBegin) == 32 && offsetof(ScriptFunction, registerCount) == 44 &&
              offsetof(ScriptFunction, presetFlags) == 48);

struct StringHolderObject {
  ScriptObject base;
  ScriptString text;  // +20
};
// This also pins ScriptString at 56 bytes (20 + 56 = 76); a change to that type's size stops the
// build here.
static_assert(sizeof(StringHolderObject) == 76 && offsetof(StringHolderObject, text) == 20);

inline constexpr uint32_t kConstructScriptFunctionAddress = 0x8216DF90;
inline constexpr uint32_t kCopyScriptFunctionAddress = 0x8216E050;
inline constexpr uint32_t kDestroyScriptFunctionAddress = 0x8216E0E8;
inline constexpr uint32_t kDeleteScriptFunctionAddress = 0x8216E270;
inline constexpr uint32_t kFunctionGetKindAddress = 0x8216E038;
inline constexpr uint32_t kFunctionGetTypeNameAddress = 0x8216E040;
inline constexpr uint32_t kConstructStringHolderObjectAddress = 0x8216E358;
inline constexpr uint32_t kDestroyStringHolderObjectAddress = 0x8216E3D0;
inline constexpr uint32_t kDeleteStringHolderObjectAddress = 0x8216E430;
inline constexpr uint32_t kHolderGetKindAddress = 0x8216E3B8;
inline constexpr uint32_t kHolderGetTypeNameAddress = 0x8216E3C0;

uint32_t ConstructScriptFunction(uint32_t object, uint32_t context, uint32_t position, int32_t n, int32_t registers,
                                 uint32_t flags, uint32_t entries);
// The source's fields and parameters; no properties.
uint32_t CopyScriptFunction(uint32_t object, uint32_t source);
uint32_t DestroyScriptFunction(uint32_t function);
// The deleting form, with the same signature as DeleteStringHolderObject; DestroyScriptFunction
// takes no flags.
uint32_t DeleteScriptFunction(uint32_t function, uint32_t flags);
int32_t FunctionGetKind(uint32_t function);
uint32_t FunctionGetTypeName(uint32_t function);
// Slot 10: the context the function was defined in.
uint32_t FunctionGetContext(uint32_t function);
uint32_t ConstructStringHolderObject(uint32_t object);
uint32_t DestroyStringHolderObject(uint32_t object);
uint32_t DeleteStringHolderObject(uint32_t object, uint32_t flags);
// Kind 11, against 12 from FunctionGetKind; InvokeScriptValue chooses by kind, and a holder is not
// a script function to it although it carries a string.
int32_t HolderGetKind(uint32_t object);
uint32_t HolderGetTypeName(uint32_t object);
// The parameter count ((end - begin) / 4).
uint32_t FunctionParameterCount(uint32_t function);

void RegisterFunctionObjectRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
