/*
 * Answers the sound stream close and the cabinet release without doing either: both calls are
 * traced and passed to one shared note, and no state changes.
 */
#include "game/arcade_machine/arcade_machine.h"

#include "game/support/call_trace.h"
#include "game/support/stand_in.h"

namespace game {

namespace {
StandInOnce g_arcade_machine_note;
void NoteArcadeMachine(const char* call) {
  TraceCall(call);
  g_arcade_machine_note.Log("Arcade machine", "the arcade machine is not built: its calls keep nothing");
}
}  // namespace

void CloseArcadeSoundStream() { NoteArcadeMachine("CloseArcadeSoundStream"); }
void ReleaseArcadeMachine() { NoteArcadeMachine("ReleaseArcadeMachine"); }

}  // namespace game
