// The voice layer's start and stop, its voice-creation flag and the
// middleware lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/media_platform/media_globals.h"
#include "game/support/guest.h"

namespace game {

struct VoiceLayerState {
  be<int32_t> outputUsers;         // 0: atomic
  be<int32_t> voiceUsers;          // 4: atomic
  be<uint32_t> engineLock;         // 8: WorkMemoryLock in engineLockWork, or 0
  uint8_t engineLockWork[32];      // 12
  uint8_t createFlag;              // 44: passed to every voice creation
  uint8_t reserved[3];             // 45
  be<int32_t> middlewareUsers;     // 48
  be<uint32_t> middlewareLock;     // 52
  uint8_t middlewareLockWork[32];  // 56
};
static_assert(sizeof(VoiceLayerState) == 88);

inline GuestRef<VoiceLayerState> VoiceLayer() { return GuestRef<VoiceLayerState>(kVoiceLayerStateAddress); }

// 0, or -1 when the first user could not build the engine lock.
int32_t VoiceLayerInitialize();
int32_t VoiceLayerFinalize();
int32_t SetVoiceCreateFlag(int32_t value);
void CreateMiddlewareLock();
void DestroyMiddlewareLock();
// Nothing while the lock does not exist.
void LockMiddleware();
void UnlockMiddleware();

}  // namespace game
