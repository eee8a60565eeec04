/*
 * Counts the users of the voice layer and of a separate middleware lock, building each lock for
 * its first user and destroying it after the last. Both handles live in the shared VoiceLayer()
 * record. A handle of 0 means no lock, and code that would take it then runs unlocked.
 */
#include "game/media_platform/voice_layer.h"

#include "game/media_platform/media_core.h"
#include "game/media_platform/work_locks.h"
#include "media_internal.h"

namespace game {

using media::AddShared;
using media::FieldAddress;

int32_t VoiceLayerInitialize() {
  auto layer = VoiceLayer();
  // AddShared gives the count after the change, so a second user sees 2 and leaves the existing
  // lock alone.
  if (AddShared(layer->voiceUsers, 1) != 1) return 0;
  const uint32_t lock = CreateWorkLock(FieldAddress(layer->engineLockWork), kWorkLockMinimumSize);
  if (lock == 0) {
    MwLogMessage("voice layer: the engine lock could not be created");
    return -1;
  }
  layer->engineLock = lock;
  return 0;
}

int32_t VoiceLayerFinalize() {
  auto layer = VoiceLayer();
  if (AddShared(layer->voiceUsers, -1) == 0 && layer->engineLock != 0) {
    DestroyWorkLock(layer->engineLock);
    layer->engineLock = 0;
  }
  return 0;
}

int32_t SetVoiceCreateFlag(int32_t value) {
  auto layer = VoiceLayer();
  const uint32_t lock = layer->engineLock;
  if (lock != 0) EnterWorkLock(lock);
  // Keeps the low 8 bits, so 256 is stored as 0.
  layer->createFlag = uint8_t(value);
  if (lock != 0) LeaveWorkLock(lock);
  return 0;
}

void CreateMiddlewareLock() {
  auto layer = VoiceLayer();
  layer->middlewareUsers += 1;
  if (layer->middlewareUsers == 1) {
    layer->middlewareLock = CreateWorkLock(FieldAddress(layer->middlewareLockWork), kWorkLockMinimumSize);
  }
}

void DestroyMiddlewareLock() {
  auto layer = VoiceLayer();
  layer->middlewareUsers -= 1;
  if (layer->middlewareUsers == 0 && layer->middlewareLock != 0) {
    DestroyWorkLock(layer->middlewareLock);
    layer->middlewareLock = 0;
  }
}

void LockMiddleware() {
  if (const uint32_t lock = VoiceLayer()->middlewareLock; lock != 0) EnterWorkLock(lock);
}

void UnlockMiddleware() {
  // The handle is read afresh, so the lock must not be created or destroyed between LockMiddleware
  // and this call.
  if (const uint32_t lock = VoiceLayer()->middlewareLock; lock != 0) LeaveWorkLock(lock);
}


}  // namespace game
