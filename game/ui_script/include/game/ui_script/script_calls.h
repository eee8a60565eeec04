// Script function calls and their frames, the scope, member and frame
// operations, member access and call operations, function definitions, the
// context's deletion, the script globals with their built-in objects, and
// object construction by name.
//
// Scripts are outside input: calls nest at most kCallDepthLimit frames (a
// call past that enters nothing: its arguments are popped, the resume
// position returned and the fault set); a frame the stack has no room for
// is not entered either; malformed frames, markers and scopes have no
// effect but the fault.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "game/ui_script/builtin_object.h"
#include "game/ui_script/script_object.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kCallDepthLimit = 256;

inline constexpr uint32_t kCallScriptFunctionAddress = 0x8216F628;
inline constexpr uint32_t kPushWithScopeAddress = 0x82169120;
inline constexpr uint32_t kDeleteMemberOfValueAddress = 0x8216A120;
inline constexpr uint32_t kDeleteTargetMemberAddress = 0x8216A2E0;
inline constexpr uint32_t kTestMemberChainAddress = 0x8216A450;
inline constexpr uint32_t kReturnFromFunctionAddress = 0x8216A5E8;
inline constexpr uint32_t kGetTargetPathAddress = 0x8216BAF0;
inline constexpr uint32_t kPushDisplayNodeScopeAddress = 0x8216BCB8;
inline constexpr uint32_t kUnbindDisplayNodeAddress = 0x8216B9A8;
inline constexpr uint32_t kScriptContextGetMemberAddress = 0x82174E18;
inline constexpr uint32_t kScriptContextSetMemberAddress = 0x821750E0;
inline constexpr uint32_t kScriptContextCallFunctionAddress = 0x82175530;
inline constexpr uint32_t kScriptContextCallMethodAddress = 0x82175638;
inline constexpr uint32_t kScriptContextCallHandlerAddress = 0x82175C20;
inline constexpr uint32_t kScriptContextDefineFunctionAddress = 0x82175350;
inline constexpr uint32_t kScriptContextDuplicateDisplayObjectAddress = 0x82174CA8;
inline constexpr uint32_t kRunPendingActionsEntryAAddress = 0x82175C10;
inline constexpr uint32_t kRunPendingActionsEntryBAddress = 0x82175C18;
inline constexpr uint32_t kDeleteScriptContextAddress = 0x82175E48;
inline constexpr uint32_t kCreateScriptGlobalsAddress = 0x82174A08;
inline constexpr uint32_t kDeleteMathObjectAddress = 0x82174290;
inline constexpr uint32_t kDeleteKeyObjectAddress = 0x821742E8;
inline constexpr uint32_t kDeleteDisplayObjectClassObjectAddress = 0x82174340;
inline constexpr uint32_t kDeleteSoundClassObjectAddress = 0x82174398;
inline constexpr uint32_t kRunPendingActionsAddress = 0x8216FD18;
inline constexpr uint32_t kConstructNamedObjectAddress = 0x82175EA0;
inline constexpr uint32_t kContextConstructByNameAddress = 0x821776C8;
inline constexpr uint32_t kContextConstructByNameBAddress = 0x82177778;
inline constexpr uint32_t kCallPlayerMethodAddress = 0x8217AD90;

// The built-in classes the globals create.
inline constexpr uint32_t kMathObjectClass = 0x820115EC;
inline constexpr uint32_t kKeyObjectClass = 0x82011764;
inline constexpr uint32_t kDisplayObjectClassObjectClass = 0x82011884;
inline constexpr uint32_t kSoundClassObjectClass = 0x82011A64;
inline constexpr uint32_t kMathObjectBlockSize = 52;
inline constexpr uint32_t kClassObjectBlockSize = 56;  // with the movie player at +48

// The global object is a plain script object; the Math object a bare
// built-in; the other three keep the movie player at +48.
using GlobalObject = ScriptObject;
using MathObject = BuiltinObject;
struct KeyObject {
  BuiltinObject base;
  be<uint32_t> player;
};
static_assert(sizeof(KeyObject) == 52 && offsetof(KeyObject, player) == 48);
using DisplayObjectClassObject = KeyObject;
using SoundClassObject = KeyObject;

// Image data read here: the preset-name table (15 text addresses), the two
// global names, the path separator and the image's empty text.
inline constexpr uint32_t kPresetNameTable = 0x8236CD9C;
inline constexpr uint32_t kPresetNameTableEnd = kPresetNameTable + 4 * 15;
inline constexpr uint32_t kKeyObjectName = 0x82011E20;
inline constexpr uint32_t kMathObjectName = 0x82011E24;
inline constexpr uint32_t kGlobalNamesEnd = kMathObjectName + 8;
inline constexpr uint32_t kPathSeparatorText = 0x820039D8;
// Our own data where no image gives them: the preset texts.
inline constexpr uint32_t kPresetNameTexts = kUiScriptDataBlock;

// Binds the arguments, pushes the caller's frame and installs the callee's
// scope; the function's code position (or the resume position when it is
// 0 or not entered). The this reference is taken over and released.
uint32_t CallScriptFunction(uint32_t context, uint32_t thisRef, uint32_t function, uint32_t resumePosition,
                            uint32_t pushThis);
// Frames from the current one outward (0 at top level).
uint32_t CallDepth(uint32_t context);

uint32_t PushWithScope(uint32_t context);
void DeleteMemberOfValue(uint32_t context);
void DeleteTargetMember(uint32_t context);
void TestMemberChain(uint32_t context);
// The caller's resume position, or -1 when no frame is there.
int32_t ReturnFromFunction(uint32_t context, uint32_t has_value);
void GetTargetPath(uint32_t context);
void PushDisplayNodeScope(uint32_t context, uint32_t node);
void UnbindDisplayNode(uint32_t context, uint32_t node);
void ScriptContextGetMember(uint32_t context);
void ScriptContextSetMember(uint32_t context);
uint32_t ScriptContextCallFunction(uint32_t context, uint32_t resume);
uint32_t ScriptContextCallMethod(uint32_t context, uint32_t resume);
// -1 and nothing pushed when the node has no script object or no such
// handler.
int32_t ScriptContextCallHandler(uint32_t context, uint32_t node, uint32_t name, uint32_t argument);
void ScriptContextDefineFunction(uint32_t context, uint32_t position, int32_t name, int32_t count, int32_t registers,
                                 uint32_t flags, uint32_t parameters);
void ScriptContextDuplicateDisplayObject(uint32_t context);
void RunPendingActionsEntryA(uint32_t context, uint32_t executor);
void RunPendingActionsEntryB(uint32_t context, uint32_t executor);
uint32_t DeleteScriptContext(uint32_t context, uint32_t flags);
void CreateScriptGlobals(uint32_t context, uint32_t player);
uint32_t DeleteMathObject(uint32_t object, uint32_t flags);
uint32_t DeleteKeyObject(uint32_t object, uint32_t flags);
uint32_t DeleteDisplayObjectClassObject(uint32_t object, uint32_t flags);
uint32_t DeleteSoundClassObject(uint32_t object, uint32_t flags);
// The "new" operation: the position the caller continues at. Both values
// are taken over and released.
uint32_t ConstructNamedObject(uint32_t context, uint32_t resumePosition, uint32_t nameValue, uint32_t secondValue);
uint32_t ContextConstructByName(uint32_t context, uint32_t resume);
uint32_t ContextConstructByNameB(uint32_t context, uint32_t resume);

// The built-in classes of the globals and the native-function object, and
// their names.
void WriteScriptGlobalClassTables();
void WritePresetNames();
// The preset names' texts alone: they lie in our own data area, which no
// image carries, so they are written always (an image's table points at
// them).
void WritePresetNameTexts();
void WriteGlobalObjectNames();
void WritePathTexts();
void RegisterScriptCallRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
