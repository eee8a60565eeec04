/*
 * Wraps the system's critical section calls; InitLock must run on a lock before EnterLock or
 * LeaveLock.
 */
#include "game/effect_modules/module_lock.h"

namespace game {

uint32_t InitLock(uint32_t lock) {
  console::RtlInitializeCriticalSection(lock);
  return lock;
}

void EnterLock(uint32_t lock) { console::RtlEnterCriticalSection(lock); }

void LeaveLock(uint32_t lock) { console::RtlLeaveCriticalSection(lock); }

}  // namespace game
