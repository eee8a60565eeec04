#include "game/race_modes/race_state.h"

#include <cstring>
#include <string>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/stream_manager.h"
#include "game/car_dynamics/race_car.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/race_flow_a.h"
#include "game/race/race_records.h"
#include "game/race_modes/race_mode.h"
#include "game/race_modes/race_mode_classes.h"
#include "game/support/log.h"

namespace game {

namespace {

void SetPointers(uint32_t state) {
  Store<uint32_t>(RaceStatePointer(), state);
  Store<uint32_t>(RaceStateHudPointer(), state);
}

}  // namespace

uint32_t RaceStatePointer() { return kRaceStatePointerAddress; }
uint32_t RaceStateHudPointer() { return kRaceStateHudPointerAddress; }

void CreateRaceState() {
  if (CurrentRaceState() != 0) DestroyRaceState();
  const uint32_t state = console::OperatorNew(sizeof(RaceState));
  SetPointers(state);
  std::memset(GuestToHost(state), 0, sizeof(RaceState));
  const uint32_t buffer = console::OperatorNew(sizeof(RaceStateBuffer));
  RaceStateAt(state).buffer = buffer;
  std::memset(GuestToHost(buffer), 0, sizeof(RaceStateBuffer));
}

void DestroyRaceState() {
  const uint32_t state = CurrentRaceState();
  if (state == 0) return;
  const uint32_t buffer = RaceStateAt(state).buffer;
  if (buffer != 0) console::OperatorDelete(buffer);
  console::OperatorDelete(state);
  SetPointers(0);
}

void PrepareRaceState() {
  const uint32_t state = CurrentRaceState();
  if (state == 0) return;
  RaceState& s = RaceStateAt(state);
  // The header's first fifteen words and the settings' first seven; the
  // race kind (header word 15) stays.
  ClearRecordBlockB(state + offsetof(RaceState, header));
  ClearRecordBlockA(state + offsetof(RaceState, settings));
  s.presetRun = 0;
  s.targetTotalTime = 0;
  s.targetBestLap = 0;
  s.timeLeft = 0;
  s.laps = 0;
  s.courseCameraDistance = Load<float>(kRaceModeZero);
  s.raceClock = 0;
  s.countdownStart = 0;
  s.raceProgress = 0;
  s.carCount = 0;
  s.stepCounter = 0;
  // Player 1's record only: the others keep the last race's values until the
  // class set-up writes them.
  std::memset(&s.players[0], 0, sizeof(PlayerHudRecord));
  if (s.buffer != 0) std::memset(GuestToHost(s.buffer), 0, sizeof(RaceStateBuffer));
  s.managerWord780 = 0;
  s.managerWord776 = 0;
  s.orderArray = 0;
  s.carCountB = 0;
  s.markedCar = 0;
}

void CopyCarHudValues(uint32_t mode, int32_t player) {
  (void)mode;
  const uint32_t state = CurrentRaceState();
  if (state == 0 || player < 0 || player >= kMaxLocalPlayers) return;
  PlayerHudRecord& r = RaceStateAt(state).players[player];
  // A record without its car has nothing to copy.
  if (r.car == 0) return;
  const RaceCar& car = CarAt(r.car);
  r.speed = float(car.scaledSpeed);
  r.courseDistance = float(car.tracker.courseDistance);
  r.lateral = float(car.tracker.lateral);
  r.engineMultiple = float(car.engineSpeedMultipleB);
  r.gear = int32_t(car.gearDisplayB);
  r.values656[0] = float(car.values290[0]);
  r.values656[1] = float(car.values290[1]);
  r.loadLevel = float(car.loadLevelCopy);
  r.levels[0] = float(car.levelCopies[0]);
  r.levels[1] = float(car.levelCopies[1]);
  r.levels[2] = float(car.levelCopies[2]);
  r.holdFlag = int32_t(car.holdFlag);
}

namespace {

// The race clock for the music steps' lines (none without a race state).
std::string RaceClockText() {
  const uint32_t state = CurrentRaceState();
  return state != 0 ? RaceTimeText(RaceStateAt(state).raceClock) : std::string("none");
}

}  // namespace

void PauseRaceMusic(uint32_t mode) {
  RaceMode& m = *GuestRef<RaceMode>(mode);
  if (m.musicPaused != 0) return;
  PauseStreamSlot(StreamManager());
  m.musicPaused = 1;
  if (auto* log = CoreLogger()) log->info("[race] the race music pauses at race clock {}", RaceClockText());
}

void ResumeRaceMusic(uint32_t mode) {
  RaceMode& m = *GuestRef<RaceMode>(mode);
  if (m.musicPaused != 1) return;
  // The track the player chose, perhaps in the pause.
  const int32_t chosen = GameRaceSetup().musicTrack;
  const bool change = chosen != m.musicTrack && m.musicChangeAllowed != 0;
  if (change) {
    StopManagedStream(StreamManager());
    RequestStreamTrack(StreamManager(), uint32_t(chosen));
    m.musicTrack = chosen;
  } else {
    ResumeManagedStream(StreamManager());
    // Without a change allowed the chosen track is taken all the same, so
    // that the next resume does not request it.
    if (m.musicChangeAllowed == 0) m.musicTrack = chosen;
  }
  m.musicPaused = 0;
  if (auto* log = CoreLogger()) {
    if (change) {
      log->info("[race] the race music plays track {} at race clock {}", chosen, RaceClockText());
    } else {
      log->info("[race] the race music resumes at race clock {}", RaceClockText());
    }
  }
}

}  // namespace game
