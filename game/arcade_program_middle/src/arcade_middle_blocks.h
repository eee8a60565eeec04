// The blocks of the arcade program's second range, named by their entries.
#pragma once

#include <cstdint>
#include <optional>

#include "game/arcade_program/arcade_instructions.h"

namespace game {

// The look-ahead check and the four objects' step flips.
#define VK8_ARCADE_BLOCKS_1ED0(X)                                                                   \
  X(1ED0) X(1EE3) X(1EED) X(1EFC) X(1EFE) X(1F07) X(1F14) X(1F25) X(1F2E) X(1F3B) X(1F4C) X(1F55) \
  X(1F62) X(1F73) X(1F7C) X(1F89)

// The pair and place helpers.
#define VK8_ARCADE_BLOCKS_2000(X) \
  X(2000) X(200F) X(2012) X(2015) X(2018) X(202D) X(2052) X(2055) X(205A) X(205D) X(2066)

// The status-byte routines.
#define VK8_ARCADE_BLOCKS_2069(X) \
  X(2069) X(207E) X(2086) X(208C) X(20A1) X(20A9) X(20AF) X(20C9) X(20D1) X(20D7) X(20F4)

#define VK8_DECLARE_ARCADE_MIDDLE_BLOCK(entry) uint32_t ArcadeBlock##entry(uint32_t machine);
VK8_ARCADE_BLOCKS_1ED0(VK8_DECLARE_ARCADE_MIDDLE_BLOCK)
VK8_ARCADE_BLOCKS_2000(VK8_DECLARE_ARCADE_MIDDLE_BLOCK)
VK8_ARCADE_BLOCKS_2069(VK8_DECLARE_ARCADE_MIDDLE_BLOCK)
#undef VK8_DECLARE_ARCADE_MIDDLE_BLOCK

// LD A,(flag); AND A: Z when the flag byte is 0.
inline void TestByteOf(ArcadeZ80<>& z, uint16_t flag) {
  z.LdAFrom(flag);
  z.And(z.s.a);
}

}  // namespace game
