// Race mode D: the timed run of race kind 2. Player 1's laps and splits are
// timed against the stored course record from the first crossing of the
// start line; the run ends after its laps or when the time runs out; a
// finished free run may replace the course record and writes its
// statistics to the live session. With exactly two player cars the second
// runs beside the first (its splits timed in the race state's per-car
// table) until the frame its HUD slot object names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/race_modes/race_mode.h"
#include "game/race_modes/ranking.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

enum RaceDPhase : int32_t {
  kRaceDCountdown = 0,
  kRaceDApproach = 1,
  kRaceDTimedLaps = 2,
  kRaceDResult = 3,
  kRaceDTimedLapsWait = 4,
  kRaceDApproachWait = 5,
  kRaceDFinished = 6,
  kRaceDPhaseCount = 7,
};

// The statistics-write states (+1696).
enum RaceDStatsState : int32_t {
  kStatsNotStarted = 0,
  kStatsSettling = 1,
  kStatsDone = 2,
  kStatsStarting = 3,
};

inline constexpr int32_t kRaceDSampleLaps = 3;
inline constexpr int32_t kRaceDSamples = 10;

struct RaceModeD {
  RaceMode base;
  be<int32_t> phase;
  be<uint32_t> car1;
  be<uint32_t> car2;            // two players only
  be<int32_t> stopFrame;        // the step reports the end at this frame; -1 none
  be<int32_t> waitFrames;       // frames left in the wait after a time-up
  be<int32_t> lapEvent;         // this frame: 0 none, 1 a lap, 2 the last lap
  RankingList ranking;
  be<int32_t> slotActive[2];    // the HUD slot objects of players 1 and 2 in use
  be<float> withdrawFrame;      // the frame at which car 2 is withdrawn
  be<float> carValue;           // player 1's car value
  be<int32_t> statsState;       // RaceDStatsState
  be<int32_t> word1700;
  be<int32_t> statsPending;     // 1 while a statistics write is pending
  be<int32_t> samples[kRaceDSampleLaps][kRaceDSamples];
  be<int32_t> sampleState;      // 0 waiting, 1 counting, 2 taken
  be<int32_t> sampleCounts[kRaceDSampleLaps];
  be<int32_t> sampleFrames;     // frames since the sampled event started
};
static_assert(offsetof(RaceModeD, phase) == 880);
static_assert(offsetof(RaceModeD, car1) == 884);
static_assert(offsetof(RaceModeD, car2) == 888);
static_assert(offsetof(RaceModeD, stopFrame) == 892);
static_assert(offsetof(RaceModeD, waitFrames) == 896);
static_assert(offsetof(RaceModeD, lapEvent) == 900);
static_assert(offsetof(RaceModeD, ranking) == 904);
static_assert(offsetof(RaceModeD, slotActive) == 1680);
static_assert(offsetof(RaceModeD, withdrawFrame) == 1688);
static_assert(offsetof(RaceModeD, carValue) == 1692);
static_assert(offsetof(RaceModeD, statsState) == 1696);
static_assert(offsetof(RaceModeD, statsPending) == 1704);
static_assert(offsetof(RaceModeD, samples) == 1708);
static_assert(offsetof(RaceModeD, sampleState) == 1828);
static_assert(offsetof(RaceModeD, sampleCounts) == 1832);
static_assert(offsetof(RaceModeD, sampleFrames) == 1844);
static_assert(sizeof(RaceModeD) == 1848);

inline RaceModeD& RaceModeDAt(uint32_t mode) { return *GuestRef<RaceModeD>(mode); }

uint32_t ConstructRaceModeD(uint32_t object);
uint32_t DestructRaceModeD(uint32_t mode);
uint32_t DeleteRaceModeD(uint32_t mode, uint32_t flags);
void SetUpRaceModeD(uint32_t mode, uint32_t record);

int32_t StepRaceModeD(uint32_t mode);
void BuildRaceModeDSlotLists(uint32_t mode);
void FinishRaceModeD(uint32_t mode);
int32_t RefreshRaceModeDRecord(uint32_t mode);
// The phase handlers of RaceDPhaseTable (phase 6 does nothing).
int32_t RaceDCountdownPhase(uint32_t mode);
int32_t RaceDApproachPhase(uint32_t mode);
int32_t RaceDTimedLapsPhase(uint32_t mode);
int32_t RaceDResultPhase(uint32_t mode);
int32_t RaceDTimedLapsWaitPhase(uint32_t mode);
int32_t RaceDApproachWaitPhase(uint32_t mode);
int32_t RaceDFinishedPhase(uint32_t mode);
void UpdateRaceDTimedLaps(uint32_t mode);
void UpdateRaceDApproach(uint32_t mode);
// The 44-byte statistics record of the run (RaceStatsRecord).
void FillRaceStatsRecord(uint32_t mode, uint32_t record);

void WriteRaceModeDTables();
void RegisterRaceModeDRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
