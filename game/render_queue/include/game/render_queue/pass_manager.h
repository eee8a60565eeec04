// The screen-pass manager that the graphics manager creates at its start-up.
//
// This build has no screen passes yet: the manager is its zeroed block,
// holds no pass objects and releases nothing; both routines say so in the
// log ("[stand-in]").
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kPassManagerBytes = 60;
// PassManagerInstance: the manager's pointer to itself, set when it is made.
inline constexpr uint32_t kPassManagerInstance = 0x82509A38;

inline constexpr uint32_t kExposurePassCount = 4;
inline constexpr uint32_t kPassGroupCount = 5;

// The manager's members; 0 where a member was not made.
struct PassManager {
  be<uint32_t> colourFade;                          // ColourFade
  be<uint32_t> blurFade;                            // BlurFade
  be<uint32_t> exposurePasses[kExposurePassCount];  // ExposurePass of view 0 to 3
  // Pass groups 1 to 5: ConstantFilterPass, GlowPass, ViewCompositePass,
  // TexturedLayerPass, TintedDiscMesh.
  be<uint32_t> passGroups[kPassGroupCount];
};
static_assert(offsetof(PassManager, exposurePasses) == 8);
static_assert(offsetof(PassManager, passGroups) == 24);
static_assert(sizeof(PassManager) <= kPassManagerBytes);

// Pass group `group` (1 to 5) of the manager; 0 without a manager.
inline uint32_t PassGroupOf(uint32_t manager, uint32_t group) {
  return manager != 0 ? uint32_t(GuestRef<PassManager>(manager)->passGroups[group - 1]) : 0u;
}

// Builds the manager in its 60-byte block and returns the block.
uint32_t CreatePassManager(uint32_t block);
// Releases what the manager holds, not its block.
void DestroyPassManager(uint32_t manager);

}  // namespace game
