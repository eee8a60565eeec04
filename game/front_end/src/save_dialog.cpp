#include <fmt/format.h>

#include "game/front_end/save_runner.h"
#include "game/support/call_trace.h"
#include "game/support/stand_in.h"

namespace game {

namespace {
StandInOnce g_save_dialog_note;
void NoteSaveDialog(const std::string& call) {
  TraceCall(call);
  g_save_dialog_note.Log("Front end", "the save-data dialog is not built: it keeps nothing and accepts no menu action");
}
}  // namespace

void InitSaveDialogRecord(uint32_t, uint32_t, uint32_t) { NoteSaveDialog("InitSaveDialogRecord"); }
void RunSaveDataDialog(uint32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t) { NoteSaveDialog("RunSaveDataDialog"); }
uint32_t CheckMenuItemAction(uint32_t, int32_t item, int32_t value) {
  NoteSaveDialog(fmt::format("CheckMenuItemAction({}, {})", item, value));
  return 0;
}

}  // namespace game
