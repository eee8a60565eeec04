// Race mode A: the race of two to four local players with no opponent cars.
// A countdown on the race clock, then every lap and split of every player
// timed, players 1 and 2 ranked head to head, the first to complete the last
// lap wins and the others have at most ten seconds left; the race ends two
// seconds after the last finish, or after a two-second wait at a time-up.
// A preset run ends at its preset frame and writes no results.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/race_modes/race_mode.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// The phases of race mode A (word +880).
enum RaceAPhase : int32_t {
  kRaceACountdown = 0,
  kRaceAOpen = 1,
  kRaceAClosing = 2,
  kRaceAClosingWait = 3,
  kRaceAOpenWait = 4,
  kRaceAFinished = 5,
  kRaceAPhaseCount = 6,
};

struct RaceModeA {
  RaceMode base;
  be<int32_t> phase;
  be<uint32_t> cars[4];
  be<int32_t> stopFrame;     // the step reports the end at this frame; -1 none
  be<int32_t> waitFrames;    // frames left in the wait after a time-up
  be<int32_t> lapEvents[4];  // kLapEvent*
};
static_assert(offsetof(RaceModeA, phase) == 880);
static_assert(offsetof(RaceModeA, cars) == 884);
static_assert(offsetof(RaceModeA, stopFrame) == 900);
static_assert(offsetof(RaceModeA, waitFrames) == 904);
static_assert(offsetof(RaceModeA, lapEvents) == 908);
static_assert(sizeof(RaceModeA) == 924);

inline RaceModeA& RaceModeAAt(uint32_t mode) { return *GuestRef<RaceModeA>(mode); }

// Construction, the deleting destructor (slot 0) and the set-up from a
// RaceModeSetupRecord.
uint32_t ConstructRaceModeA(uint32_t object);
uint32_t DeleteRaceModeA(uint32_t mode, uint32_t flags);
void SetUpRaceModeA(uint32_t mode, uint32_t record);

// Slot 1: one frame; non-zero ends the controller's race phase.
int32_t StepRaceModeA(uint32_t mode);
// The phase handlers of RaceAPhaseTable; the last is also slot 4.
int32_t RaceACountdownPhase(uint32_t mode);
int32_t RaceAOpenPhase(uint32_t mode);
int32_t RaceAClosingPhase(uint32_t mode);
int32_t RaceAClosingWaitPhase(uint32_t mode);
int32_t RaceAOpenWaitPhase(uint32_t mode);
int32_t RefreshRaceModeARecords(uint32_t mode);
// 1 when some examined player's lap event is not / is the last lap's.
int32_t RaceAPlayersStillRacing(uint32_t mode);
int32_t RaceAAnyPlayerFinished(uint32_t mode);
// The lap and split rules of the open phases (1, 4) and the closing ones
// (2, 3).
void UpdateRaceAOpenLaps(uint32_t mode);
void UpdateRaceAClosingLaps(uint32_t mode);
// Slot 2: the HUD slot objects' lists; slot 3: the end of the race.
void BuildRaceModeASlotLists(uint32_t mode);
void FinishRaceModeA(uint32_t mode);

// The class table and the phase table (image data).
void WriteRaceModeATables();
void RegisterRaceModeARoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
