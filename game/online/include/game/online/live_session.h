// The Live session wrapper as the race flows use it: a kind-2 race asks it
// for its next command when the race ends early, steps it and closes it.
// The session layer is not built: the wrapper holds no session, so it is
// always idle (state word +28 = 0) and its calls keep nothing (logged once).
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t kLiveSessionSize = 64;
uint32_t LiveSessionObject();
void RequestLiveSessionCommand(uint32_t session);
void UpdateLiveSession(uint32_t session);
uint32_t IsLiveSessionIdle(uint32_t session);
void CloseLiveSession(uint32_t session);

}  // namespace game
