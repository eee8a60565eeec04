/*
 * Answers 0 for a call on a script value without running it, yet still releases the callee and
 * operand references it was handed.
 */
#include "game/ui_script/invoke_value.h"

#include "game/support/stand_in.h"
#include "game/ui_runtime/shared_ref.h"

namespace game {

namespace {
StandInOnce g_invoke_note;
}  // namespace

uint32_t InvokeScriptValue(uint32_t, uint32_t, uint32_t callee, uint32_t operand) {
  g_invoke_note.Log("script", "script values are not called by kind yet: the call answers 0");
  ReleaseSharedRef(callee);
  ReleaseSharedRef(operand);
  return 0;
}

}  // namespace game
