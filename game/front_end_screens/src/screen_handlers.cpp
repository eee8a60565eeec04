#include "game/front_end_screens/screen_handlers.h"

#include "game/support/stand_in.h"

namespace game {

namespace {
StandInOnce g_screen_handler_note;
void NoteScreenHandler() { g_screen_handler_note.Log("Front-end screens", "not built: their handlers keep nothing"); }
}  // namespace

uint32_t RunScreenHandlerB(uint32_t, uint32_t, uint32_t) {
  NoteScreenHandler();
  return 0;
}
void DrawScreenHandlerD(uint32_t) { NoteScreenHandler(); }
void RunScreenHandlerC(uint32_t, uint32_t) { NoteScreenHandler(); }
void SetBlendStateForScreenB(uint32_t) { NoteScreenHandler(); }
void LookupScreenObjectB(uint32_t) { NoteScreenHandler(); }

}  // namespace game
