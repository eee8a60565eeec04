// The user-interface sounds the HUD plays: a sound's two-word handle record
// and the play call. The cue table that turns a sound number into a played
// sound is not built yet: the play call says so once and plays nothing.
// Game thread only.
#pragma once

#include <cstdint>

#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kInitIdPairAddress = 0x820C64A0;
inline constexpr uint32_t kPlayUiSoundAddress = 0x820C71E0;

// The handle record's first word 0, its second -1.
void InitIdPair(uint32_t pair);
// Least form: nothing is played (logged once with the first sound number).
void PlayUiSound(uint32_t handle, int32_t sound);

void RegisterUiSoundRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
