#include "game/race_modes/race_state.h"

#include <cstring>

#include "game/race/race_records.h"
#include "console/heap.h"
#include "game/support/class_table.h"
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

namespace {

// The one class of the race-mode objects this build makes: slot 0 frees
// with flag bit 1, the race step reports nothing, the other steps do nothing.
uint32_t DeleteStandInRaceMode(uint32_t mode, uint32_t flags) {
  if (flags & 1) console::free(mode);
  return mode;
}
int32_t StandInRaceModeStep(uint32_t mode) {
  (void)mode;
  return 0;
}
void StandInRaceModeIdle(uint32_t mode) { (void)mode; }

constexpr ClassSlot kStandInRaceModeSlots[] = {
    MakeClassSlot<&DeleteStandInRaceMode>(), MakeClassSlot<&StandInRaceModeStep>(),
    MakeClassSlot<&StandInRaceModeIdle>(), MakeClassSlot<&StandInRaceModeIdle>(), MakeClassSlot<&StandInRaceModeIdle>()};

uint32_t StandInRaceModeTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(sizeof(uint32_t) * std::size(kStandInRaceModeSlots));
  return table;
}

uint32_t ConstructStandInRaceMode(uint32_t object, uint32_t size) {
  std::memset(GuestToHost(object), 0, size);
  WriteClassTable(StandInRaceModeTable(), kStandInRaceModeSlots);
  Store<uint32_t>(object, StandInRaceModeTable());
  return object;
}

}  // namespace

uint32_t ConstructRaceModeA(uint32_t object) { return ConstructStandInRaceMode(object, kRaceModeSizeA); }
uint32_t ConstructRaceModeB(uint32_t object) { return ConstructStandInRaceMode(object, kRaceModeSizeB); }
uint32_t ConstructRaceModeC(uint32_t object) { return ConstructStandInRaceMode(object, kRaceModeSizeC); }
uint32_t ConstructRaceModeD(uint32_t object) { return ConstructStandInRaceMode(object, kRaceModeSizeD); }
void SetUpRaceModeA(uint32_t mode, uint32_t description) { (void)mode, (void)description; }
void SetUpRaceModeB(uint32_t mode, uint32_t description) { (void)mode, (void)description; }
void SetUpRaceModeCEntry(uint32_t mode, uint32_t description) { (void)mode, (void)description; }
void SetUpRaceModeD(uint32_t mode, uint32_t description) { (void)mode, (void)description; }

void RegisterRaceModeRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kStandInRaceModeSlots); }

void PauseRaceMusic(uint32_t mode) { (void)mode; }
void ResumeRaceMusic(uint32_t mode) { (void)mode; }

}  // namespace game
