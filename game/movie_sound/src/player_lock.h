// The sound player's lock (the media layer's library lock, recursive) for a
// scope.
#pragma once

#include "game/media_platform/voice_layer.h"

namespace game {

// The player's names for entering and leaving it.
inline void EnterPlayerLock() { LockMiddleware(); }
inline void LeavePlayerLock() { UnlockMiddleware(); }

class PlayerLock {
 public:
  PlayerLock() { EnterPlayerLock(); }
  ~PlayerLock() { LeavePlayerLock(); }
  PlayerLock(const PlayerLock&) = delete;
  PlayerLock& operator=(const PlayerLock&) = delete;
};

}  // namespace game
