// The blocks of the arcade program's second range, named by their entries.
#pragma once

#include <cstdint>

#include "game/arcade_program/arcade_instructions.h"

namespace game {

// The pair and place helpers.
#define VK8_ARCADE_BLOCKS_2000(X) \
  X(2000) X(200F) X(2012) X(2015) X(2018) X(202D) X(2052) X(2055) X(205A) X(205D) X(2066)

#define VK8_DECLARE_ARCADE_MIDDLE_BLOCK(entry) uint32_t ArcadeBlock##entry(uint32_t machine);
VK8_ARCADE_BLOCKS_2000(VK8_DECLARE_ARCADE_MIDDLE_BLOCK)
#undef VK8_DECLARE_ARCADE_MIDDLE_BLOCK

}  // namespace game
