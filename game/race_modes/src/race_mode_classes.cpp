/*
 * Turns race-clock values into text, writes the race's log lines, and passes table set-up and
 * routine registration on to race-mode classes A to D. Times arrive in race-clock counts and go
 * through RaceTimeText before they are logged. Each log function asks CoreLogger for the logger on
 * its own call and does nothing when there is none.
 */
#include "game/race_modes/race_mode_classes.h"

#include <cstdint>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "game/race_modes/race_state.h"
#include "game/support/log.h"

namespace game {

// The sign is taken off first so that the minutes, seconds and remainder are cut from a positive
// number. At three counts to the millisecond, 1799295 gives 599765 ms and "9:59.765", and -9000
// gives "-0:03.000". The division truncates toward zero, so -2 counts prints as zero without a
// sign.
std::string RaceTimeText(int32_t counts) {
  const int64_t ms = int64_t(counts) / kRaceClockGrid;
  const int64_t magnitude = ms < 0 ? -ms : ms;
  return fmt::format("{}{}:{:02}.{:03}", ms < 0 ? "-" : "", magnitude / 60000, magnitude / 1000 % 60, magnitude % 1000);
}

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

void LogCourseRecord(int32_t total, int32_t record, bool replaced, bool allowed) {
  auto* log = CoreLogger();
  if (log == nullptr) return;
  if (replaced) {
    log->info("[race] the course record {} is replaced by {}", RaceTimeText(record), RaceTimeText(total));
  } else {
    // `allowed` only picks the wording here; a replaced record ignores it.
    log->info("[race] the course record {} is kept: {} {}", RaceTimeText(record), RaceTimeText(total),
              allowed ? "is not faster" : "may not set records");
  }
}

void WriteRaceModeClassTables() {
  WriteRaceModeATables();
  WriteRaceModeBTables();
  WriteRaceModeCTables();
  WriteRaceModeDTables();
}

void RegisterRaceModeClassRoutines(rex::FunctionTableBuilder& builder) {
  RegisterRaceModeARoutines(builder);
  RegisterRaceModeBRoutines(builder);
  RegisterRaceModeCRoutines(builder);
  RegisterRaceModeDRoutines(builder);
}

}  // namespace game
