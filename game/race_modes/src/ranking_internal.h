// What the ranking and the race progress step share: entries by index, the
// cars' words they read, the online records and the bounded name copy.
#pragma once

#include "game/support/once_flag.h"

#include <atomic>
#include <cstdint>
#include <utility>

#include <spdlog/spdlog.h>

#include "game/car_dynamics/race_car.h"
#include "game/race_modes/ranking.h"
#include "game/support/log.h"

namespace game::ranking_detail {

inline uint32_t EntryAddress(const RankingList& l, int32_t i) { return l.entries + 64 * uint32_t(i); }
inline bool IsOnline(const RankingList& l) { return l.header.raceKind == kOnlineRaceKind; }
// The list's entry count, never below 0.
inline int32_t EntryCount(const RankingList& l) { return l.entries == 0 || l.count < 0 ? 0 : int32_t(l.count); }

// A car's words; an entry without a car reads as a car that is out.
inline bool CarActive(uint32_t car) { return car != 0 && CarAt(car).active != 0; }
inline int32_t CarFlags(uint32_t car) { return car == 0 ? 0 : int32_t(CarAt(car).kind); }

float RaceModeZero();
// The online manager, or 0.
uint32_t OnlineManagerObject();
// The online manager's 96-byte record of the player of an entry index (-1:
// the local record), and the 48-byte network state of a table index; 0
// when there is no manager, no table or the index lies outside the 14.
uint32_t PlayerRecordOf(uint32_t manager, int32_t index);
uint32_t PlayerTableRecord(uint32_t manager, int32_t index);
uint32_t PlayerNetStateAt(uint32_t manager, int32_t index);
// Copies the zero-terminated name at `from` into a 16-byte field, at most 15
// bytes and the terminator.
void CopyName(uint8_t* to, uint32_t from);

void SortBy(uint32_t list, int32_t start, bool online);

// A warning in the "core" log, the first time only.
template <typename... Args>
void LogOnce(OnceFlag& logged, fmt::format_string<Args...> text, Args&&... args) {
  if (!logged.First()) return;
  if (auto* log = CoreLogger()) log->warn(text, std::forward<Args>(args)...);
}

}  // namespace game::ranking_detail
