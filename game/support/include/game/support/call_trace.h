// A trace of calls that least versions of unbuilt subsystems record, so that
// tests can check what their callers did, in which order. Off unless a test
// turns it on; any thread may record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace game {

void EnableCallTrace(bool on);
// Records a call (while the trace is on).
void TraceCall(std::string_view call);
// The calls recorded since the last take, and the trace emptied.
std::vector<std::string> TakeCallTrace();

}  // namespace game
