// The stream tables' command entry the race menu calls.
//
// [stand-in] The stream tables' commands are not built: the call counts
// itself (logged once) and runs nothing.
#pragma once

#include <cstdint>

namespace game {

// Runs a stream command of the stream tables.
void StreamCommandG(uint32_t command);

struct CueRecordCalls {
  int streamCommands = 0;
  uint32_t lastStreamCommand = 0;
};
CueRecordCalls& CueRecordCallCounts();

}  // namespace game
