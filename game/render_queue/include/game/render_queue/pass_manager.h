// The screen-pass manager that the graphics manager creates at its start-up.
//
// This build has no screen passes yet: the manager is its zeroed block,
// holds no pass objects and releases nothing; both routines say so in the
// log ("[stand-in]").
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t kPassManagerBytes = 60;
// PassManagerInstance: the manager's pointer to itself, set when it is made.
inline constexpr uint32_t kPassManagerInstance = 0x82509A38;

// Builds the manager in its 60-byte block and returns the block.
uint32_t CreatePassManager(uint32_t block);
// Releases what the manager holds, not its block.
void DestroyPassManager(uint32_t manager);

}  // namespace game
