#include "game/race_modes/race_state.h"

#include <cstring>

#include "game/race/race_records.h"
#include "game/support/guest.h"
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

void PrepareRaceState() {
  const uint32_t state = Load<uint32_t>(RaceStatePointer());
  if (state == 0) return;
  ClearRecordBlockB(state);
  ClearRecordBlockA(state + 64);
}

uint32_t RaceModeGlobalsAddress() {
  static const uint32_t globals = rex::memory::AllocateGuestData(4 * kRaceModeGlobalsWords);
  return globals;
}

void ClearRaceModeGlobals() { std::memset(GuestToHost(RaceModeGlobalsAddress()), 0, 4 * kRaceModeGlobalsWords); }

void PauseRaceMusic(uint32_t mode) { (void)mode; }
void ResumeRaceMusic(uint32_t mode) { (void)mode; }

}  // namespace game
