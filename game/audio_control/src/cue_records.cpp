#include "game/audio_control/cue_records.h"

#include "game/support/stand_in.h"

namespace game {

namespace {
StandInOnce g_command_note;
}  // namespace

CueRecordCalls& CueRecordCallCounts() {
  static CueRecordCalls calls;
  return calls;
}

void StreamCommandG(uint32_t command) {
  g_command_note.Log("Stream tables", "command {:#x}: the stream tables' commands are not built", command);
  CueRecordCalls& calls = CueRecordCallCounts();
  ++calls.streamCommands;
  calls.lastStreamCommand = command;
}

}  // namespace game
