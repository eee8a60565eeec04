#include "game/ui_script/ui_script.h"

#include "game/ui_script/script_object.h"
#include "game/ui_script/script_slots.h"
#include "game/ui_script/script_stack.h"

namespace game {

void RegisterUiScriptRoutines(rex::FunctionTableBuilder& builder) {
  RegisterOperandStackRoutines(builder);
  RegisterScriptOperatorRoutines(builder);
  RegisterScriptSlotRoutines(builder);
  RegisterScriptObjectClassRoutines(builder);
}

void WriteUiScriptClassTables() {
  WriteScriptContextClassTable();
  WriteScriptObjectClassTables();
}

}  // namespace game
