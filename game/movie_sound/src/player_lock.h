// The sound player's lock (the media layer's library lock, recursive) for a
// scope.
#pragma once

#include "game/media_platform/voice_layer.h"

namespace game {

class PlayerLock {
 public:
  PlayerLock() { LockMiddleware(); }
  ~PlayerLock() { UnlockMiddleware(); }
  PlayerLock(const PlayerLock&) = delete;
  PlayerLock& operator=(const PlayerLock&) = delete;
};

}  // namespace game
