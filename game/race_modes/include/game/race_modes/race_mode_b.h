// Race mode B: the player's car against the opponent cars (race kinds 0, 1
// and 10). A countdown, the approach to the start line, then the player's
// laps and splits and every opponent's timed; the player's place from the
// race's ranking every frame; the race ends after the last lap or when the
// time runs out; a finish may grant award entries and replace the course
// record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/race_modes/race_mode.h"
#include "game/race_modes/ranking.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

enum RaceBPhase : int32_t {
  kRaceBCountdown = 0,
  kRaceBApproach = 1,
  kRaceBTimedLaps = 2,
  kRaceBResult = 3,
  kRaceBTimedLapsWait = 4,
  kRaceBApproachWait = 5,
  kRaceBFinished = 6,
  kRaceBPhaseCount = 7,
};

struct RaceModeB {
  RaceMode base;
  be<int32_t> phase;
  be<uint32_t> car;          // the player's car
  be<int32_t> stopFrame;     // the step reports the end at this frame; -1 none
  be<int32_t> waitFrames;    // frames left in the wait after a time-up
  be<int32_t> lapEvent;      // this frame: 0 none, 1 a lap, 2 the last lap
  RankingList ranking;
};
static_assert(offsetof(RaceModeB, phase) == 880);
static_assert(offsetof(RaceModeB, car) == 884);
static_assert(offsetof(RaceModeB, stopFrame) == 888);
static_assert(offsetof(RaceModeB, waitFrames) == 892);
static_assert(offsetof(RaceModeB, lapEvent) == 896);
static_assert(offsetof(RaceModeB, ranking) == 900);
static_assert(sizeof(RaceModeB) == 1676);

inline RaceModeB& RaceModeBAt(uint32_t mode) { return *GuestRef<RaceModeB>(mode); }

// The award progress of race mode B (RaceAwardProgress): tables A (+0) and
// B (+600) of 30 rows of five words, and single award words from +1200
// (+1200 is RaceCarFlagWord).
uint32_t RaceAwardProgress();
inline constexpr uint32_t kRaceAwardTableB = 600;
inline constexpr uint32_t kRaceCarFlagWord = 1200;

uint32_t ConstructRaceModeB(uint32_t object);
uint32_t DestructRaceModeB(uint32_t mode);
uint32_t DeleteRaceModeB(uint32_t mode, uint32_t flags);
void SetUpRaceModeB(uint32_t mode, uint32_t record);

int32_t StepRaceModeB(uint32_t mode);
void BuildRaceModeBSlotLists(uint32_t mode);
void FinishRaceModeB(uint32_t mode);
int32_t RefreshRaceModeBRecord(uint32_t mode);
// The phase handlers of RaceBPhaseTable (phase 6 runs the result phase's
// handler).
int32_t RaceBCountdownPhase(uint32_t mode);
int32_t RaceBApproachPhase(uint32_t mode);
int32_t RaceBTimedLapsPhase(uint32_t mode);
int32_t RaceBResultPhase(uint32_t mode);
int32_t RaceBTimedLapsWaitPhase(uint32_t mode);
int32_t RaceBApproachWaitPhase(uint32_t mode);
// The per-frame rules of the timed laps and of the approach.
void UpdateRaceBTimedLaps(uint32_t mode);
void UpdateRaceBApproach(uint32_t mode);
void UpdateCarTimingDisplays(uint32_t mode);
// The award entries of a free run's finish.
void AwardRaceBResults(uint32_t mode);

void WriteRaceModeBTables();
void RegisterRaceModeBRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
