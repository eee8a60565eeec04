#include "game/race_modes/race_state.h"

#include "rex/memory/guest_heap.h"

namespace game {

uint32_t RaceStatePointer() {
  static const uint32_t word = rex::memory::AllocateGuestData(4);
  return word;
}

}  // namespace game
