// Race mode C: the online race (race kind 4). Each console of the session
// times its own player car (the car manager's first) and the split points
// of the other cars; every console starts the countdown from one mark on the
// session clock; a peer that leaves the session takes its car out of the
// race; the local result goes to the online manager, and the session host
// hands the finishing order to the peers at the end. The race ends when the
// session says so.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/race_modes/race_mode.h"
#include "game/race_modes/ranking.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

enum RaceCPhase : int32_t {
  kRaceCCountdown = 0,
  kRaceCApproach = 1,
  kRaceCTimedLaps = 2,
  kRaceCResult = 3,
  kRaceCTimedLapsWait = 4,
  kRaceCApproachWait = 5,
  kRaceCHold = 6,
  kRaceCPhaseCount = 7,
};

struct RaceModeC {
  RaceMode base;
  be<uint32_t> listenerTable;  // the SessionEventListener part's class table
  be<int32_t> phase;
  be<uint32_t> car;            // the local player's car
  be<int32_t> stopFrame;       // the step reports the end at this frame; -1 none
  be<int32_t> waitFrames;      // frames left in the wait after a time-up
  be<int32_t> lapEvent;        // this frame: 0 none, 1 a lap, 2 the last lap
  RankingList ranking;
  uint8_t unused690[16];
  be<int32_t> setUpComplete;
};
static_assert(offsetof(RaceModeC, listenerTable) == 880);
static_assert(offsetof(RaceModeC, phase) == 884);
static_assert(offsetof(RaceModeC, car) == 888);
static_assert(offsetof(RaceModeC, stopFrame) == 892);
static_assert(offsetof(RaceModeC, waitFrames) == 896);
static_assert(offsetof(RaceModeC, lapEvent) == 900);
static_assert(offsetof(RaceModeC, ranking) == 904);
static_assert(offsetof(RaceModeC, ranking.order) == 1668);
static_assert(offsetof(RaceModeC, setUpComplete) == 1696);
static_assert(sizeof(RaceModeC) == 1700);

inline RaceModeC& RaceModeCAt(uint32_t mode) { return *GuestRef<RaceModeC>(mode); }
// The object's SessionEventListener part.
inline constexpr uint32_t kRaceCListenerOffset = offsetof(RaceModeC, listenerTable);

// The race state's time limit of an online race (13 minutes), and the
// minute it is cut to once the session's race phase is 4.
inline constexpr int32_t kRaceCTimeLimit = 2340000;
inline constexpr int32_t kRaceCLastMinute = 180000;

// The values of the session the mode reads: the session's race phase (the
// online manager's +1224) and the local net-state record's race state.
inline constexpr uint32_t kSessionPhaseStartMark = 2;
inline constexpr uint32_t kSessionPhaseLastMinute = 4;
inline constexpr uint32_t kSessionPhaseOver = 5;
inline constexpr uint32_t kSessionPhaseClosed = 6;
enum NetRaceState : int32_t {
  kNetRaceOver = 0,
  kNetRacing = 2,
  kNetFinished = 3,
  kNetRetired = 5,
  kNetRacingWithoutResult = 8,
};
// The local player record's state once the race is over for the session.
inline constexpr uint32_t kPlayerStateRaceOver = 8;

uint32_t ConstructRaceModeC(uint32_t object);
uint32_t DestructRaceModeC(uint32_t mode);
uint32_t DeleteRaceModeC(uint32_t mode, uint32_t flags);
void SetUpRaceModeC(uint32_t mode, uint32_t record);
// The race controller's name for the set-up of class C.
void SetUpRaceModeCEntry(uint32_t mode, uint32_t record);

int32_t StepRaceModeC(uint32_t mode);
void BuildRaceModeCSlotLists(uint32_t mode);
void FinishRaceModeC(uint32_t mode);
// Slot 4 is none of the class's own routines: it changes nothing.
int32_t PrepareRaceFrameC(uint32_t mode);
// The SessionEventListener operation OnSessionEvent (listener = the object
// + 880): a peer that left takes its opponent car out of the race; then the
// standings.
void HandleRaceCPeerEvent(uint32_t listener, uint32_t event);

// The phase handlers of RaceCPhaseTable; each returns 0.
int32_t RaceCCountdownPhase(uint32_t mode);
int32_t RaceCApproachPhase(uint32_t mode);
int32_t RaceCTimedLapsPhase(uint32_t mode);
int32_t RaceCResultPhase(uint32_t mode);
int32_t RaceCTimedLapsWaitPhase(uint32_t mode);
int32_t RaceCApproachWaitPhase(uint32_t mode);
int32_t RaceCHoldPhase(uint32_t mode);
// The lap rules: the approach to the start line, the timed laps, and the
// copy of the cars' lap times for the HUD.
void UpdateRaceCApproach(uint32_t mode);
void UpdateRaceCTimedLaps(uint32_t mode);
void CopyLapTimesToCars(uint32_t mode);

void WriteRaceModeCTables();
// The global object built before main at its start-up position: race mode
// C's phase table (RaceCPhaseTable, read by its step through RaceModeStateTable)
// with its seven handlers, each with a this adjustment of 0. Returns 0.
uint32_t InitRaceModeStateTable();
inline constexpr int kRaceModeStateTablePosition = 187;
void RegisterRaceModeCRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
