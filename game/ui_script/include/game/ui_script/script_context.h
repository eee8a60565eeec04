// The script context: the per-movie state of the script runtime, the
// 416-byte script root object of a movie instance (class table
// 0x82011B64). The operand stack's top is the last node of its list.
#pragma once

#include <cstdint>

#include "game/support/guest.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/shared_ref.h"

namespace game {

inline constexpr uint32_t kScriptContextClass = 0x82011B64;
inline constexpr uint32_t kScriptContextSize = 416;
inline constexpr uint32_t kPresetNameCount = 15;

struct ScriptContext {
  be<uint32_t> classTable;
  be<uint32_t> movie;                           // the movie player whose kind-7 symbols name things
  PoolTree internedNames;                       // the texts no symbol holds
  ScriptNameKey presetNames[kPresetNameCount];  // key k at +20 + 16k
  SharedRef global;                             // +260
  SharedRef activation;                         // +268: the running function's locals
  SharedRef registers;                          // +276: its register array, or empty
  SharedRef root;                               // +284
  SharedRef target;                             // +292: this / target
  SharedRef localRegisters[4];                  // +300: registers 0 to 3 while +276 is empty
  PoolList operandStack;                        // +332
  ListIterator frameMarker;                     // +344: {operand stack, the current call's marker node}
  PoolList scopeChain;                          // +352
  PoolTree displayObjects;                      // +364: display object -> {name key, its script object}
  PoolList pendingActions;                      // +376
  SharedRef displayClassObject;                 // +388: the display-object class object
  SharedRef soundClassObject;                   // +396: the sound class object
  be<uint32_t> nativeTarget;                    // +404: the movie creator's listener
  be<uint32_t> movieObject;                     // +408: the UI movie handle
  be<uint32_t> word412;
};
static_assert(sizeof(ScriptContext) == kScriptContextSize);
static_assert(offsetof(ScriptContext, movie) == 4);
static_assert(offsetof(ScriptContext, internedNames) == 8);
static_assert(offsetof(ScriptContext, presetNames) == 20);
static_assert(offsetof(ScriptContext, global) == 260);
static_assert(offsetof(ScriptContext, activation) == 268);
static_assert(offsetof(ScriptContext, registers) == 276);
static_assert(offsetof(ScriptContext, root) == 284);
static_assert(offsetof(ScriptContext, target) == 292);
static_assert(offsetof(ScriptContext, localRegisters) == 300);
static_assert(offsetof(ScriptContext, operandStack) == 332);
static_assert(offsetof(ScriptContext, frameMarker) == 344);
static_assert(offsetof(ScriptContext, scopeChain) == 352);
static_assert(offsetof(ScriptContext, displayObjects) == 364);
static_assert(offsetof(ScriptContext, pendingActions) == 376);
static_assert(offsetof(ScriptContext, displayClassObject) == 388);
static_assert(offsetof(ScriptContext, soundClassObject) == 396);
static_assert(offsetof(ScriptContext, nativeTarget) == 404);
static_assert(offsetof(ScriptContext, movieObject) == 408);

inline GuestRef<ScriptContext> ContextAt(uint32_t context) { return GuestRef<ScriptContext>(context); }

}  // namespace game
