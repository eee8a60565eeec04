#include "game/race_modes/race_mode_classes.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "game/car_dynamics/race_car.h"
#include "game/race/race_controller.h"
#include "game/race/race_manager.h"
#include "game/race_modes/line_crossing.h"
#include "game/race_modes/race_modes_data.h"
#include "game/race_modes/race_state.h"
#include "game/support/log.h"

#include "game/race_modes/race_mode.h"
#include "game/race_modes/race_mode_a.h"
#include "game/race_modes/race_mode_b.h"
#include "game/race_modes/race_mode_d.h"
#include "game/support/class_table.h"
#include "game/support/guest.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// The start and finish line lies at course distance K0.
constexpr int32_t kLineStep = kRaceClockStep;
constexpr int32_t kLineGrid = kRaceClockGrid;
constexpr int32_t kRaceOverReport = 1;
// The HUD record's requested mode: held (behind the start line), racing,
// finished.
constexpr int32_t kHudHeld = 2;
constexpr int32_t kHudRacing = 0;
constexpr int32_t kHudFinished = 1;

// [stand-in] Player 1's car races its laps: the race clock, its HUD record
// (laps, last and best lap) and a log line per lap; the race is over after
// the last lap.
int32_t StandInRaceModeStep(uint32_t mode) {
  const uint32_t state = CurrentRaceState();
  if (state == 0) return kRaceOverReport;
  RaceState& s = RaceStateAt(state);
  PlayerHudRecord& r = s.players[0];
  const int32_t clock = s.raceClock;
  int32_t report = 0;
  if (r.car != 0 && CarAt(r.car).active != 0 && r.requestedMode != kHudFinished) {
    const RaceCar& car = CarAt(r.car);
    const int32_t phase = clock - kLineGrid * (clock / kLineGrid);
    const int32_t offset = LineCrossingOffset(r.car + uint32_t(offsetof(RaceCar, tracker)), kRaceModeZero, kLineStep,
                                              kLineGrid, phase);
    const int32_t laps = car.tracker.laps;
    const bool crossed = offset >= -(kLineGrid - 1);
    const int32_t at = clock + offset;
    if (crossed && r.requestedMode == kHudHeld && laps >= 0) {
      // A car on the grid behind the line starts its first lap there.
      r.requestedMode = kHudRacing;
      r.finishClock = at;
      if (auto* log = CoreLogger()) {
        log->info("[race] car 0 crossed the start line at {}: lap 1 of {}", RaceTimeText(at), int32_t(s.laps));
      }
    } else if (crossed && r.requestedMode == kHudRacing && laps > r.laps) {
      const int32_t time = at - r.finishClock;
      r.laps = laps;
      r.lastLap = time;
      if (time < r.bestLap) r.bestLap = time;
      r.finishClock = at;
      r.raceTime = at;
      if (auto* log = CoreLogger()) {
        log->info("[race] car 0: lap {} of {} in {}", laps, int32_t(s.laps), RaceTimeText(time));
      }
      if (laps >= s.laps) {
        r.requestedMode = kHudFinished;
        if (auto* log = CoreLogger()) {
          log->info("[race] car 0 finished {} laps at {}: the race is over", laps, RaceTimeText(at));
        }
        report = kRaceOverReport;
      }
    }
    r.lapClock = clock + kLineStep - r.finishClock;
  }
  s.raceClock = clock + kLineStep;
  CopyCarHudValues(mode, 0);
  return report;
}
void StandInRaceModeIdle(uint32_t mode) { (void)mode; }

constexpr ClassSlot kStandInRaceModeSlots[] = {
    MakeClassSlot<&DeleteRaceMode>(), MakeClassSlot<&StandInRaceModeStep>(), MakeClassSlot<&StandInRaceModeIdle>(),
    MakeClassSlot<&StandInRaceModeIdle>(), MakeClassSlot<&StandInRaceModeIdle>()};

uint32_t StandInRaceModeTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(sizeof(uint32_t) * std::size(kStandInRaceModeSlots));
  return table;
}

uint32_t ConstructStandInRaceMode(uint32_t object, uint32_t size) {
  std::memset(GuestToHost(object), 0, size);
  ConstructRaceMode(object);
  WriteClassTable(StandInRaceModeTable(), kStandInRaceModeSlots);
  Store<uint32_t>(object, StandInRaceModeTable());
  return object;
}

// The common step, then [stand-in] the race state's laps and clock and
// player 1's HUD record.
void SetUpStandInRaceMode(uint32_t mode, uint32_t description) {
  InitRaceModeCommon(mode, description);
  const RaceModeSetupRecord& d = *GuestRef<RaceModeSetupRecord>(description);
  const uint32_t manager = d.manager;
  const uint32_t state = CurrentRaceState();
  if (state == 0) return;
  RaceState& s = RaceStateAt(state);
  s.laps = d.laps;
  s.raceClock = 0;
  PlayerHudRecord& r = s.players[0];
  r.car = manager != 0 ? GetPlayerCar(manager, 0) : 0;
  r.laps = 0;
  r.lapClock = 0;
  r.lastLap = kNoRaceTime;
  r.bestLap = kNoRaceTime;
  r.raceTime = 0;
  r.finishClock = 0;
  // A car placed behind the start line (its tracker a lap short) is held
  // until it crosses the line; one on or past it races from the start.
  r.requestedMode = r.car != 0 && CarAt(r.car).tracker.laps < 0 ? kHudHeld : kHudRacing;
  CopyCarHudValues(mode, 0);
}

}  // namespace

std::string RaceTimeText(int32_t counts) {
  const int64_t ms = int64_t(counts) / kRaceClockGrid;
  const int64_t magnitude = ms < 0 ? -ms : ms;
  return fmt::format("{}{}:{:02}.{:03}", ms < 0 ? "-" : "", magnitude / 60000, magnitude / 1000 % 60, magnitude % 1000);
}

uint32_t ConstructRaceModeC(uint32_t object) { return ConstructStandInRaceMode(object, kRaceModeSizeC); }
void SetUpRaceModeCEntry(uint32_t mode, uint32_t description) { SetUpStandInRaceMode(mode, description); }

void LogRaceStart(int32_t players, int32_t laps) {
  if (auto* log = CoreLogger()) log->info("[race] the race starts: {} laps, {} player cars", laps, players);
}
void LogRaceLineCrossed(int32_t player, int32_t time, int32_t laps) {
  if (auto* log = CoreLogger()) {
    log->info("[race] car {} crossed the start line at {}: lap 1 of {}", player, RaceTimeText(time), laps);
  }
}
void LogRaceLap(int32_t player, int32_t lap, int32_t laps, int32_t time) {
  if (auto* log = CoreLogger()) log->info("[race] car {}: lap {} of {} in {}", player, lap, laps, RaceTimeText(time));
}
void LogRaceFinish(int32_t player, int32_t laps, int32_t time) {
  if (auto* log = CoreLogger()) log->info("[race] car {} finished {} laps at {}", player, laps, RaceTimeText(time));
}
void LogRaceOver(int32_t frame) {
  if (auto* log = CoreLogger()) log->info("[race] the race is over (race-mode frame {})", frame);
}

void WriteRaceModeClassTables() {
  WriteRaceModeATables();
  WriteRaceModeBTables();
  WriteRaceModeDTables();
}

void RegisterRaceModeClassRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kStandInRaceModeSlots);
  RegisterRaceModeARoutines(builder);
  RegisterRaceModeBRoutines(builder);
  RegisterRaceModeDRoutines(builder);
}

}  // namespace game
