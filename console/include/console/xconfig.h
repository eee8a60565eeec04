// The console settings the game reads.
#pragma once

#include <cstdint>

namespace console {

// Console language: 1 English.
inline constexpr uint32_t kConsoleLanguage = 1;
// Game region of the console.
inline constexpr uint32_t kConsoleGameRegion = 0x00FF;

uint32_t XGetLanguage();
uint32_t XGetGameRegion();
// Tests: the region code XGetGameRegion answers (kConsoleGameRegion again to
// undo).
void SetGameRegionForTesting(uint32_t region);

}  // namespace console
