// The arcade program's second range (0x1235-0x220B): its blocks, each at an
// address of the host routine range (the game's block table gives this range
// no guest addresses of its own).
#pragma once

#include <cstdint>
#include <span>

#include "game/arcade_machine/arcade_cpu.h"

namespace game {

// A block of this range: the first range's ArcadeBlock (state in, next PC out).
using ArcadeProgramBlock = ArcadeBlock;

// The blocks of the second range built so far, in address order.
std::span<const ArcadeBlockEntry> ArcadeProgramMiddleBlocks();

}  // namespace game
