// The device's default render and sampler states, the restore tables that
// keep the values later draws put back, and the target-extent record.
// Render thread only.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace game {

// Globals of our data block. DefaultRenderStateTable: 69 entries {state
// code, value} and the terminator; built once per run.
inline constexpr uint32_t kDefaultRenderStateTable = kGraphicsDeviceDataBlock + 0x0000;
inline constexpr uint32_t kDefaultRenderStateEntries = 69;
// SavedRenderStates (388 words) and SavedSamplerStates (80 words), indexed by
// state code: the value of state n is word 4n.
inline constexpr uint32_t kSavedRenderStates = kGraphicsDeviceDataBlock + 0x0400;
inline constexpr uint32_t kSavedRenderStateWords = 388;
inline constexpr uint32_t kSavedSamplerStates = kGraphicsDeviceDataBlock + 0x0C00;
inline constexpr uint32_t kSavedSamplerStateWords = 80;

// DefaultSamplerOrder: the order in which the samplers receive their
// defaults, sampler 0 last.
inline constexpr uint32_t kDefaultSamplerOrder[20] = {16, 17, 18, 19, 1, 2, 3, 4, 5, 6,
                                                      7,  8,  9,  10, 11, 12, 13, 14, 15, 0};

// Applies the default render states, captures the restore values, applies
// the sampler defaults and re-creates the target-extent record.
void ApplyDefaultDeviceState(uint32_t device);
uint32_t GetSavedRenderState(uint32_t code);
uint32_t GetSavedSamplerState(uint32_t code);
void SetSavedSamplerState(uint32_t code, uint32_t value);
// Frees the target-extent record if there is one and clears its pointer.
void ReleaseTargetExtent();

}  // namespace game
