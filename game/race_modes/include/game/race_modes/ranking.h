// The ranking of a race's cars: one entry per car, kept up to date with its
// car and sorted every frame; the order array lists the cars from first to
// last. Race modes B, C and D each embed one list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/race_modes/race_state.h"
#include "game/support/guest.h"

namespace game {

struct RankingEntry {
  be<uint32_t> car;
  be<int32_t> laps;          // lap count used for ranking; -99: out of the race
  be<float> distance;        // the car's course distance; K0 after the finish
  be<int32_t> time;          // ranking time: kNoRaceTime until the finish
  be<int32_t> finishTime;
  be<int32_t> state;         // 0 racing, 1 finished, -1 out (online), -2 left the online race
  be<int32_t> index;         // -1 the local car; opponent i: i
  be<int32_t> tieBreak;      // the car's word +176
  uint8_t name[16];          // online: zero-terminated
  be<uint64_t> identity;     // online
  be<uint32_t> recordWord;   // online: 1 when the player record's byte +77 is set
  uint8_t unused03C[4];
};
static_assert(offsetof(RankingEntry, laps) == 4);
static_assert(offsetof(RankingEntry, distance) == 8);
static_assert(offsetof(RankingEntry, time) == 12);
static_assert(offsetof(RankingEntry, finishTime) == 16);
static_assert(offsetof(RankingEntry, state) == 20);
static_assert(offsetof(RankingEntry, index) == 24);
static_assert(offsetof(RankingEntry, tieBreak) == 28);
static_assert(offsetof(RankingEntry, name) == 32);
static_assert(offsetof(RankingEntry, identity) == 48);
static_assert(offsetof(RankingEntry, recordWord) == 56);
static_assert(sizeof(RankingEntry) == 64);

struct RankingList {
  be<uint32_t> entries;      // count x RankingEntry
  be<int32_t> count;
  be<uint32_t> localCar;     // player car 1
  RaceHeader header;
  uint8_t settings[kRaceSettingsSize];
  be<int32_t> finishWord;    // 1 once the ranking step marked a finish
  be<uint32_t> order;        // count words: the car of each place
  be<uint32_t> carManager;
  be<float> k;
};
static_assert(offsetof(RankingList, localCar) == 8);
static_assert(offsetof(RankingList, header) == 12);
static_assert(offsetof(RankingList, header.raceKind) == 72);
static_assert(offsetof(RankingList, settings) == 76);
static_assert(offsetof(RankingList, finishWord) == 760);
static_assert(offsetof(RankingList, order) == 764);
static_assert(offsetof(RankingList, carManager) == 768);
static_assert(offsetof(RankingList, k) == 772);
static_assert(sizeof(RankingList) == 776);

inline RankingList& RankingListAt(uint32_t list) { return *GuestRef<RankingList>(list); }
inline RankingEntry& RankingEntryAt(uint32_t entry) { return *GuestRef<RankingEntry>(entry); }

// The lap count of a car that is out of the race.
inline constexpr int32_t kOutOfRaceLaps = -99;
// Requested-mode word of a finished car.
inline constexpr int32_t kCarModeFinished = 1;
// The car's place word, written by the sorts.
inline constexpr uint32_t kCarPlaceOffset = 720;
// The flag word of the local player's car.
inline constexpr int32_t kLocalPlayerCarFlags = 0x8001;

// ---- Set-up, release, look-ups and marks ----------------------------------------
void InitRankingList(uint32_t list);
void FreeRankingList(uint32_t list);
void ClearRankingEntries(uint32_t list);
// setup: the race header and settings (748 bytes, as the race state's
// first 748); k: stored at +772; withSecondPlayer: entry 1 is player car 2.
void SetUpRankingList(uint32_t list, uint32_t carManager, uint32_t setup, float k, int32_t withSecondPlayer);
void BuildRankingList(uint32_t list, uint32_t carManager, uint32_t setup, float k, int32_t withSecondPlayer);
int32_t FindLocalRankingEntry(uint32_t list);
int32_t FindRankingEntryByCarWord(uint32_t list, int32_t key);
uint32_t FindMarkedRankingCar(uint32_t list);
void MarkRankingEntryFinished(uint32_t list, int32_t time, int32_t finishTime);
void MarkRankingEntryResult(uint32_t list, int32_t time, int32_t finishTime, int32_t laps, float distance);

// ---- Order and standings --------------------------------------------------------
void SnapshotRankingEntry(uint32_t entry);
void SnapshotRankingEntryOnline(uint32_t entry);
void RefreshRankingEntries(uint32_t list);
int32_t RanksAhead(uint32_t entry, int32_t laps, int32_t time, int32_t state, float distance);
int32_t RanksAheadOnline(uint32_t entry, int32_t laps, int32_t time, int32_t state, int32_t carActive,
                         int32_t tieBreak, float distance);
void SortRanking(uint32_t list, int32_t start);
void SortRankingOnline(uint32_t list, int32_t start);
void UpdateRanking(uint32_t list);

// ---- The race progress step -----------------------------------------------------
void StepRaceProgress(uint32_t list);
void StepRaceProgressAfterFinish(uint32_t list);

}  // namespace game
