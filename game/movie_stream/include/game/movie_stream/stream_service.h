// How an interface operation keeps clear of a movie handle's service step:
// it holds the server off the handles (the hold flags), waits whole display
// frames while the handle's step runs, at most 10, and lets go between
// rounds.
#pragma once

#include <cstdint>

namespace game {

inline constexpr int32_t kServiceWaitFrames = 10;

void SyncHandleService(uint32_t handle);
void WaitIfHandleInService(uint32_t handle);
// Gives up after 10 frames with the handle still in service (logged).
void WaitHandleServiceIdle(uint32_t handle);
int32_t GetHandleInService(uint32_t handle);
// For an open handle: 1 unless its service step runs; a closed handle is
// reported and answers 0.
int32_t IsHandleOutOfService(uint32_t handle);

}  // namespace game
