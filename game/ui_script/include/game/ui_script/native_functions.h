// The native-function object: the built-in object through which UI scripts
// call 22 functions of the game. Its member table is built per object from
// the function names and their argument signatures (letters F, I, S); a
// call converts the script arguments to native words by the signature, calls
// the movie creator's NativeTarget (one class-table slot per function; four
// functions are fixed routines or a direct store), and wraps the result by
// the result signature.
//
// Scripts are outside input: an argument the call did not pass converts to
// a 0 word and no argument array is made without arguments; text arguments
// stay valid for the call in their holders; an index above 21 answers empty;
// no NativeTarget keeps the result defaults; result cells the pool cannot
// give raise the length error.
#pragma once

#include <cstdint>

#include "game/support/guest.h"
#include "game/ui_script/builtin_object.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kNativeFunctionObjectClass = 0x82011EA4;
inline constexpr uint32_t kNativeFunctionBlockSize = 64;
inline constexpr uint32_t kNativeFunctionCount = 22;
inline constexpr uint32_t kNativeMemberTableBlockSize = 372;
inline constexpr uint32_t kNativeHandlerTable = 0x8236CE20;
inline constexpr uint32_t kNativeHandlerTableEnd = kNativeHandlerTable + 4 * kNativeFunctionCount;

inline constexpr uint32_t kRegisterGlobalScriptNamesAddress = 0x82174728;
inline constexpr uint32_t kInitNativeMemberNamesAddress = 0x82176B10;
inline constexpr uint32_t kDestroyNativeFunctionObjectAddress = 0x82176C08;
inline constexpr uint32_t kInvokeNativeMethodAddress = 0x82176C58;
inline constexpr uint32_t kDispatchNativeMemberAddress = 0x82177238;
inline constexpr uint32_t kDeleteNativeFunctionObjectAddress = 0x821772B0;
inline constexpr uint32_t kGetZeroFloatAddress = 0x8213F360;

// One routine address per member index (every one InvokeNativeMethod).
struct NativeMemberHandlerTable {
  be<uint32_t> routine[kNativeFunctionCount];
};
static_assert(sizeof(NativeMemberHandlerTable) == kNativeHandlerTableEnd - kNativeHandlerTable);

struct NativeFunctionObject {
  BuiltinObject base;
  be<uint32_t> memberTable;   // +48: 4 bytes into its pool block; 0 until built
  be<uint32_t> nativeTarget;  // +52: the movie creator's listener (context +404)
  be<uint32_t> movieObject;   // +56: the UI movie handle (context +408)
};
static_assert(sizeof(NativeFunctionObject) == 60);
static_assert(offsetof(NativeFunctionObject, memberTable) == 48 && offsetof(NativeFunctionObject, nativeTarget) == 52 &&
              offsetof(NativeFunctionObject, movieObject) == 56);

// The signature letters.
enum class NativeSignatureLetter : uint8_t { Float = 'F', Integer = 'I', String = 'S' };

// One function: its name text and argument and result signature texts.
struct NativeFunction {
  const char* name;
  uint32_t nameText;
  uint32_t argumentSignature;
  uint32_t resultSignature;
};
extern const NativeFunction kNativeFunctions[kNativeFunctionCount];
// The ten signature texts and their letters (image data).
struct NativeSignature {
  uint32_t text;
  const char* letters;
};
inline constexpr uint32_t kNativeSignatureCount = 10;
extern const NativeSignature kNativeSignatures[kNativeSignatureCount];
inline constexpr uint32_t kNativeTextsFirst = 0x82011CAC;
inline constexpr uint32_t kNativeTextsEnd = 0x82011E20;
inline constexpr uint32_t kFloatResultSignature = 0x82011F80;

// The NativeTarget's slots (slot 0 is its destructor).
inline constexpr uint32_t kNativeTargetSlotCount = 19;

// Stores the target and movie object, builds the 22 records and the closing
// record in a pool block of their own.
void RegisterGlobalScriptNames(uint32_t object, uint32_t target, uint32_t movie);
// Slot 42: BuildMemberMap.
void InitNativeMemberNames(uint32_t object, uint32_t context);
// Slot 41: the object's own table (+48).
uint32_t NativeMemberTable(uint32_t object);
uint32_t DestroyNativeFunctionObject(uint32_t object);
uint32_t DeleteNativeFunctionObject(uint32_t object, uint32_t flags);
uint32_t DispatchNativeMember(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
uint32_t InvokeNativeMethod(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
// A new native-function object of the context (its members registered),
// held by no reference yet.
uint32_t NewNativeFunctionObject(uint32_t context);
// The context class's operation: the globals, then the native object bound
// under the movie signature name.
void CreateMovieScriptContext(uint32_t context, uint32_t player);

void WriteNativeFunctionClassTable();
void WriteNativeHandlerTable();
// Stand-ins for the image: the names and the signatures.
void WriteNativeFunctionTexts();
void WriteFloatResultSignature();

void RegisterNativeFunctionRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
