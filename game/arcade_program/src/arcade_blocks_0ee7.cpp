// The arcade program's blocks 0x0EE7-0x1234 built so far: the lone RET at
// 0x1065, which also serves the return points without a block of their own.
#include "arcade_blocks.h"

namespace game {

// RET.
uint32_t ArcadeBlock1065(uint32_t machine) {
  ArcadeZ80<> z(machine);
  return z.Ret();
}

}  // namespace game
