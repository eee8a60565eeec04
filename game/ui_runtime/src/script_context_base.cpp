/*
 * Lays out a fresh script context in guest memory, range by range, and reads script array elements
 * as shared references. Both routines are registered at guest addresses so that guest code can
 * call them.
 */
#include "game/ui_runtime/script_context_base.h"

#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_object.h"
#include "game/ui_script/script_slots.h"
#include "game/ui_script/script_stack.h"
#include "rex/ppc/guest_call.h"

namespace game {

uint32_t ConstructScriptContext(uint32_t object) {
  ForgetScriptContextState(object);
  auto c = ContextAt(object);
  c->classTable = kScriptContextBaseClass;
  TreeConstruct41(object + offsetof(ScriptContext, internedNames));
  // While a preset keeps index -1 it cannot match in ResolveScriptName, which tests presets only
  // for names that have a symbol index.
  for (uint32_t k = 0; k < kPresetNameCount; ++k) {
    c->presetNames[k].owner = 0;
    c->presetNames[k].symbolIndex = -1;
    c->presetNames[k].internSet = 0;
    c->presetNames[k].internedString = 0;
  }
  for (uint32_t offset = offsetof(ScriptContext, global); offset < offsetof(ScriptContext, operandStack); offset += 4) {
    Store<uint32_t>(object + offset, 0);
  }
  InitRefList(object + offsetof(ScriptContext, operandStack));
  c->frameMarker.list = 0;
  c->frameMarker.node = 0;
  InitRefList(object + offsetof(ScriptContext, scopeChain));
  TreeConstruct41(object + offsetof(ScriptContext, displayObjects));
  InitRefList(object + offsetof(ScriptContext, pendingActions));
  // The bound is inclusive, so the word at offset 400 is cleared too.
  for (uint32_t offset = offsetof(ScriptContext, displayClassObject); offset <= 400; offset += 4) {
    Store<uint32_t>(object + offset, 0);
  }
  return object;
}

uint32_t ValueArrayAt(uint32_t result, uint32_t array, uint32_t n) {
  auto a = ScriptArrayAt(array);
  // Elements are 8-byte references, so n = 3 reads at begin + 24. A missing buffer or an index
  // past the end yields a new undefined value, not an empty reference; n is unsigned, so a
  // negative index also ends there.
  if (a->begin != 0 && n < ArrayCount(array)) {
    CopySharedRef(result, uint32_t(a->begin) + 8 * n);
    return result;
  }
  return InitSharedRef(result, NewUndefinedValue());
}

void RegisterScriptContextBaseRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kConstructScriptContextAddress, &rex::GuestAdapter<&ConstructScriptContext>);
  builder.Add(kValueArrayAtAddress, &rex::GuestAdapter<&ValueArrayAt>);
}

}  // namespace game
