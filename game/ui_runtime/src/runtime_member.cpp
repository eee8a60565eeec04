/*
 * Resets one UI runtime record to its starting state: ten words zeroed and the byte at 28 set to
 * 1.
 */
#include "game/ui_runtime/runtime_member.h"

#include "game/support/guest.h"

namespace game {

void InitUiRuntimeGlobal(uint32_t member) {
  for (uint32_t offset = 0; offset <= 24; offset += 4) Store<uint32_t>(member + offset, 0);
  Store<uint8_t>(member + 28, 1);
  for (uint32_t offset : {32u, 36u, 40u}) Store<uint32_t>(member + offset, 0);
}

}  // namespace game
