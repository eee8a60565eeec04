// ModuleLock: the game's global lock object, one critical section and
// nothing else. Most modules own one, built before main; only the effect
// modules enter theirs, around the state they share with the effect worker.
#pragma once

#include <cstdint>

#include "console/critical_section.h"

namespace game {

using ModuleLock = console::CriticalSection;

// Initialises the critical section at `lock`; returns `lock`.
uint32_t InitLock(uint32_t lock);
void EnterLock(uint32_t lock);
void LeaveLock(uint32_t lock);

}  // namespace game
