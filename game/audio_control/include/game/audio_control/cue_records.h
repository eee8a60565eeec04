// The menu's cue records and the stream tables' command entry.
//
// [stand-in] The cue helpers and the stream tables' commands are not built:
// the calls count themselves (logged once) and play or run nothing.
#pragma once

#include <cstdint>

namespace game {

// Looks up the cue record of the cue helpers.
void QueryCueRecord(uint32_t record);
// Plays the game cue named by the record's two words.
void PlayGameCueFromRecord(uint32_t record);
// Runs a stream command of the stream tables.
void StreamCommandG(uint32_t command);

struct CueRecordCalls {
  int queries = 0;
  int plays = 0;
  int streamCommands = 0;
  uint32_t lastStreamCommand = 0;
};
CueRecordCalls& CueRecordCallCounts();

}  // namespace game
