#include "game/race_modes/race_state.h"

#include "rex/memory/guest_heap.h"

namespace game {

uint32_t RaceStatePointer() {
  static const uint32_t word = rex::memory::AllocateGuestData(4);
  return word;
}

uint32_t RaceStateHudPointer() {
  static const uint32_t word = rex::memory::AllocateGuestData(4);
  return word;
}

void PauseRaceMusic(uint32_t mode) { (void)mode; }
void ResumeRaceMusic(uint32_t mode) { (void)mode; }

}  // namespace game
