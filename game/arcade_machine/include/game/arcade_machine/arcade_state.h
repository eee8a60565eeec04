// Save and load of the arcade machine's state: the board, the processor and
// the renderer's flip flag write their fields to a stream object of the
// caller's, one operation per field, and read them back in the same order.
// The stream's encoding is its own; only its finish status is looked at.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

// A stream: an object whose first word is its class table. A writing
// stream takes each value as the operation's argument, a reading stream
// returns it (the block operation fills the memory).
struct ArcadeStateStream {
  be<uint32_t> classTable;
};

// Slots of a stream's class table (slot 0 is not used here).
inline constexpr uint32_t kArcadeStreamFinishSlot = 1;  // () -> status byte, 0: success
inline constexpr uint32_t kArcadeStreamBlockSlot = 2;   // (address, length)
inline constexpr uint32_t kArcadeStreamFlagSlot = 3;    // flag byte
inline constexpr uint32_t kArcadeStreamByteSlot = 4;
inline constexpr uint32_t kArcadeStreamWordSlot = 5;  // 16 bits
inline constexpr uint32_t kArcadeStreamLongSlot = 6;  // 32 bits

// Each 1 when the stream's finish reported 0, else 0. The board writes its
// RAM area, watchdog, latches, ports and vector byte, then the processor's
// state, whose finish is its result.
uint32_t SaveArcadeMachine(uint32_t machine, uint32_t stream);
uint32_t LoadArcadeMachine(uint32_t machine, uint32_t stream);
uint32_t WriteArcadeCpuState(uint32_t state, uint32_t stream);
uint32_t ReadArcadeCpuState(uint32_t state, uint32_t stream);
uint32_t SaveRendererFlip(uint32_t renderer, uint32_t stream);
uint32_t LoadRendererFlip(uint32_t renderer, uint32_t stream);

}  // namespace game
