/*
 * Gathers the script modules' set-up into two entry points: one adds their routines to the
 * function table under construction, the other writes their class and handler tables into guest
 * memory. Neither keeps state of its own.
 */
#include "game/ui_script/ui_script.h"

#include "game/ui_script/builtin_object.h"
#include "game/ui_script/context_operations.h"
#include "game/ui_script/script_calls.h"
#include "game/ui_script/display_script_object.h"
#include "game/ui_script/display_class.h"
#include "game/ui_script/function_objects.h"
#include "game/ui_script/sound_class.h"
#include "game/ui_script/key_object.h"
#include "game/ui_script/math_object.h"
#include "game/ui_script/native_functions.h"
#include "game/ui_script/script_array.h"
#include "game/ui_script/script_object.h"
#include "game/ui_script/script_slots.h"
#include "game/ui_script/script_stack.h"

namespace game {

// Passes the same builder to each module in turn, so a new script class needs its registration
// call here as well as any table writer below.
void RegisterUiScriptRoutines(rex::FunctionTableBuilder& builder) {
  RegisterOperandStackRoutines(builder);
  RegisterScriptOperatorRoutines(builder);
  RegisterScriptSlotRoutines(builder);
  RegisterScriptObjectClassRoutines(builder);
  RegisterScriptArrayRoutines(builder);
  RegisterDisplayScriptObjectRoutines(builder);
  RegisterFunctionObjectRoutines(builder);
  RegisterContextOperationRoutines(builder);
  RegisterBuiltinObjectRoutines(builder);
  RegisterScriptCallRoutines(builder);
  RegisterMathObjectRoutines(builder);
  RegisterKeyObjectRoutines(builder);
  RegisterNativeFunctionRoutines(builder);
  RegisterDisplayClassRoutines(builder);
  RegisterSoundClassRoutines(builder);
}

void WriteUiScriptClassTables() {
  WriteScriptContextClassTable();
  WriteScriptObjectClassTables();
  WriteBuiltinObjectClassTable();
  WriteScriptGlobalClassTables();
  WriteMathRoutineTable();
  WriteKeyHandlerTable();
  WriteNativeHandlerTable();
  WriteDisplayRoutineTable();
  // Writes only the sound handlers; the member names need a separate call to
  // WriteSoundMemberNames.
  WriteSoundHandlerTable();
}

}  // namespace game
