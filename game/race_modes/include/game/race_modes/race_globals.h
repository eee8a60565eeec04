// The results block of the last race and the race modes' global words. The
// block outlives the race objects: the game flow and the online screens read
// it after the race.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/race_modes/race_modes_data.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kMaxResults = 16;
// The online tables (names, identities, record words) hold 14 players.
inline constexpr int32_t kMaxOnlineResults = 14;
inline constexpr uint32_t kResultNameSize = 16;

struct RaceModeGlobals {
  be<int32_t> raceProgress;         // race state +784 at the end of the race
  uint8_t unused004[68];
  be<int32_t> resultCount;
  uint8_t entries[kMaxResults][140];  // the entry record of the car in place k
  uint8_t unused90C[140];
  be<int32_t> resultTimes[kMaxResults];  // -1: none
  uint8_t unused9D8[4];
  // Offline races write speed values here; online races the players' slots,
  // which overlap them from the fourth word on.
  union {
    be<float> speedValues[kMaxResults];
    struct {
      uint8_t unused[12];
      be<int32_t> slots[kMaxOnlineResults];
    } online;
  } values;
  uint8_t names[kMaxOnlineResults][kResultNameSize];  // zero-terminated
  be<uint64_t> identities[kMaxOnlineResults];
  be<uint32_t> recordWords[kMaxOnlineResults];
  be<int32_t> localPlace;
  be<int32_t> timeWords[3];
  be<int32_t> recordTotal;
  be<int32_t> recordBestLap;
  be<int32_t> recordSplits[9];
  uint8_t statsWritten;
  uint8_t saveByte;  // the result screen's: 1 when the player chose to save
  uint8_t localCarBits[2];
  uint8_t statsRecord[44];
  be<int32_t> viewOptionWord;
};
static_assert(offsetof(RaceModeGlobals, resultCount) == 72);
static_assert(offsetof(RaceModeGlobals, entries) == 76);
static_assert(offsetof(RaceModeGlobals, resultTimes) == 2456);
static_assert(offsetof(RaceModeGlobals, values.speedValues) == 2524);
static_assert(offsetof(RaceModeGlobals, values.online.slots) == 2536);
static_assert(offsetof(RaceModeGlobals, names) == 2592);
static_assert(offsetof(RaceModeGlobals, identities) == 2816);
static_assert(offsetof(RaceModeGlobals, recordWords) == 2928);
static_assert(offsetof(RaceModeGlobals, localPlace) == 2984);
static_assert(offsetof(RaceModeGlobals, timeWords) == 2988);
static_assert(offsetof(RaceModeGlobals, recordTotal) == 3000);
static_assert(offsetof(RaceModeGlobals, recordBestLap) == 3004);
static_assert(offsetof(RaceModeGlobals, recordSplits) == 3008);
static_assert(offsetof(RaceModeGlobals, statsWritten) == 3044);
static_assert(offsetof(RaceModeGlobals, localCarBits) == 3046);
static_assert(offsetof(RaceModeGlobals, statsRecord) == 3048);
static_assert(offsetof(RaceModeGlobals, viewOptionWord) == 3092);
static_assert(sizeof(RaceModeGlobals) == kRaceModeGlobalsSize);

inline RaceModeGlobals& Results() { return *GuestRef<RaceModeGlobals>(kRaceModeGlobalsAddress); }

// The addresses of the three global words: the race progress copy, the lap
// offset added to the ranking snapshots' lap counts, and the flag that makes
// the ranking count laps (set by BuildRankingList).
inline uint32_t RaceProgressWord() { return kRaceProgressWordAddress; }
inline uint32_t LapOffsetWord() { return kLapOffsetWordAddress; }
inline uint32_t LapRankingFlag() { return kLapRankingFlagAddress; }

// Zeroes the whole results block.
void ClearRaceModeGlobals();

}  // namespace game
