// The arcade program's first range (0x0000-0x1234): its blocks, each under
// the guest address the game's block table names for its entry.
#pragma once

#include <cstdint>
#include <span>

#include "game/arcade_machine/arcade_cpu.h"

namespace game {

// The blocks of the first range, in address order, with the shared lone RET
// (0x1065) also at the return points without a block of their own.
std::span<const ArcadeBlockEntry> ArcadeProgramBlocks();

// The lone RET of entry 0x1065 and the guest address it answers at; return
// points that begin no block of their own (0x0266) name it too.
inline constexpr uint16_t kArcadeSharedRetEntry = 0x1065;
inline constexpr uint32_t kArcadeSharedRetAddress = 0x821BE540;

}  // namespace game
