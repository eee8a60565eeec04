/*
 * Sends the calls on a race mode through its class table, and supplies the base construction,
 * destruction and set-up that the concrete modes build on.
 */
#include "game/race_modes/race_mode.h"

#include "console/heap.h"
#include "game/race_modes/race_globals.h"

namespace game {

uint32_t DestroyRaceMode(uint32_t mode, uint32_t flags) {
  return CallGuest<uint32_t>(VirtualRoutine(mode, kRaceModeDeleteSlot), mode, flags);
}
int32_t StepRaceMode(uint32_t mode) { return CallGuest<int32_t>(VirtualRoutine(mode, kRaceModeStepSlot), mode); }
void UpdateRaceModeLate(uint32_t mode) { CallGuest(VirtualRoutine(mode, kRaceModeLateStepSlot), mode); }
void FinishRaceMode(uint32_t mode) { CallGuest(VirtualRoutine(mode, kRaceModeEndSlot), mode); }
int32_t PrepareRaceFrame(uint32_t mode) {
  return CallGuest<int32_t>(VirtualRoutine(mode, kRaceModeEarlyStepSlot), mode);
}

uint32_t ConstructRaceMode(uint32_t mode) {
  RaceMode& m = RaceModeAt(mode);
  m.classTable = kRaceModeClassTable;
  m.seed = 0;
  return mode;
}

uint32_t DestructRaceMode(uint32_t mode) {
  // Falls back to the base table, so later calls through it no longer reach a derived class.
  RaceModeAt(mode).classTable = kRaceModeClassTable;
  return mode;
}

uint32_t DeleteRaceMode(uint32_t mode, uint32_t flags) {
  DestructRaceMode(mode);
  // With the flag set the memory is gone, and the returned address must not be dereferenced.
  if (flags & kRaceModeDeleteFree) console::OperatorDelete(mode);
  return mode;
}

void InitRaceModeCommon(uint32_t mode, uint32_t setupRecord) {
  Store<int32_t>(LapOffsetWord(), 0);
  RaceModeAt(mode).carManager = Load<uint32_t>(setupRecord + kSetupRecordCarManager);
}

}  // namespace game
