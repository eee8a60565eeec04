// The arcade program's last range (0x220C-0x3FFF): its blocks, each at an
// address of the host routine range.
#pragma once

#include <cstdint>
#include <span>

#include "game/arcade_machine/arcade_cpu.h"

namespace game {

// The blocks of the last range in address order, then the stand-ins for
// routines of the range not built yet.
std::span<const ArcadeBlockEntry> ArcadeProgramHighBlocks();

// Entries the game folder's tables name: the command routines the main loop
// dispatches, the screen-clear selector's two fills and the text routine.
inline constexpr uint16_t kArcadeColdStart = 0x230B;
inline constexpr uint16_t kArcadeRunTimeSetUp = 0x234B;
inline constexpr uint16_t kArcadeMainLoop = 0x238D;
inline constexpr uint16_t kArcadeCommandTable = 0x23A8;
inline constexpr uint16_t kArcadeScreenClearSelector = 0x23ED;
inline constexpr uint16_t kArcadeScreenClearTable = 0x23EF;
inline constexpr uint16_t kArcadeFillVideoRam = 0x23F3;
inline constexpr uint16_t kArcadeFillPlayfield = 0x2400;
inline constexpr uint16_t kArcadeClearColourRam = 0x240D;
inline constexpr uint16_t kArcadeByteToBcd = 0x2C44;
inline constexpr uint16_t kArcadeTextRoutine = 0x2C5E;
inline constexpr uint16_t kArcadeStringTable = 0x36A5;

}  // namespace game
