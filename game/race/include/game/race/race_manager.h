// The race manager: the holder of a race's cars. Two car arrays (player
// cars and opponents), each one block of whole 7,744-byte cars after a
// 16-byte header whose first word is the count, and two tables of car
// addresses over both arrays: the car table that the race step keeps in
// course order and the start-order table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/race/race_records.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kMaxPlayerCars = 4;
inline constexpr int32_t kMaxOpponentCars = 16;
inline constexpr int32_t kOnlineOpponentCars = 14;
// Car array blocks: the count word 16 bytes before car 0.
inline constexpr uint32_t kCarArrayHeader = 16;
// The opponent entries of the race set-up's entry block (RaceSetup +28).
inline constexpr uint32_t kOpponentEntriesOffset = 624;

// Flag bits of the car arrays' deleting destructors (slot 0).
inline constexpr uint32_t kCarArrayDeleteFree = 1;
inline constexpr uint32_t kCarArrayDeleteArray = 2;

struct RaceManager {
  EventRecord event;
  CourseRecord course;             // its course key at +744
  be<uint32_t> raceFlags;          // bit 2: course-order sort and collisions
  be<int32_t> playerCount;
  be<int32_t> opponentCount;
  be<uint32_t> playerCars;         // car 0 of the player array, 0 none
  uint8_t unused2F8[4];
  be<uint32_t> opponentCars;       // car 0 of the opponent array, 0 none
  uint8_t unused300[4];
  be<uint32_t> carTable;           // course order, farthest first
  be<uint32_t> startOrderTable;    // creation order
  be<uint32_t> randomState;
  be<uint32_t> randomStart;        // the random state at the race start
  be<uint32_t> stepDuration;
  be<int32_t> catchUpLevel;
  uint8_t unused320[4];
  be<uint32_t> racingLineTable;    // the course's RacingLineTable, for the opponents
  be<uint32_t> nameBlock;          // the opponents' named tables
  be<uint32_t> driverTableBlock;   // the opponents' driver table
  be<uint32_t> controlsLock;
};
static_assert(offsetof(RaceManager, course) == 64);
static_assert(offsetof(RaceManager, course.courseKey) == 744);
static_assert(offsetof(RaceManager, raceFlags) == 748);
static_assert(offsetof(RaceManager, playerCount) == 752);
static_assert(offsetof(RaceManager, opponentCount) == 756);
static_assert(offsetof(RaceManager, playerCars) == 760);
static_assert(offsetof(RaceManager, opponentCars) == 768);
static_assert(offsetof(RaceManager, carTable) == 776);
static_assert(offsetof(RaceManager, startOrderTable) == 780);
static_assert(offsetof(RaceManager, randomState) == 784);
static_assert(offsetof(RaceManager, randomStart) == 788);
static_assert(offsetof(RaceManager, racingLineTable) == 804);
static_assert(offsetof(RaceManager, stepDuration) == 792);
static_assert(offsetof(RaceManager, catchUpLevel) == 796);
static_assert(offsetof(RaceManager, nameBlock) == 808);
static_assert(offsetof(RaceManager, driverTableBlock) == 812);
static_assert(offsetof(RaceManager, controlsLock) == 816);
static_assert(sizeof(RaceManager) == 820);

inline RaceManager& ManagerAt(uint32_t manager) { return *GuestRef<RaceManager>(manager); }

// Clears the count, array, table and start words (+748..+792).
uint32_t ConstructRaceManager(uint32_t manager);
// Allocates and constructs the manager of the controller (+784; 0 when the
// allocation fails).
void CreateRaceManager(uint32_t controller);
// Builds both car arrays and both tables from the entries (the set-up's
// entry block); the online race gets fourteen opponents whatever the
// entries say.
void CreateRaceCars(uint32_t manager, uint32_t entries, int32_t online);
uint32_t GetPlayerCar(uint32_t manager, int32_t i);
uint32_t GetOpponentCar(uint32_t manager, int32_t i);
uint32_t GetTableCar(uint32_t manager, int32_t i);
// Place of player car i in the car table; -1 when it is not there, 0 when
// there is no car table.
int32_t FindPlayerCarPosition(uint32_t manager, int32_t i);
int32_t CountActiveCars(uint32_t manager);
// Frees both tables and both arrays (the cars destroyed from the last to
// the first) and clears their words.
void ReleaseRaceCars(uint32_t manager);
// ReleaseRaceCars, then ConstructRaceManager's clearing.
void ResetRaceManager(uint32_t manager);
// The deleting destructors (slot 0) of the PlayerCar and OpponentCar
// classes: with kCarArrayDeleteArray every car of the array that `cars` starts
// (count in its header) from the last to the first and, with kCarArrayDeleteFree,
// the block; else the one car and, with kCarArrayDeleteFree, its memory. Return
// `cars`.
uint32_t DeletePlayerCars(uint32_t cars, uint32_t flags);
uint32_t DeleteOpponentCars(uint32_t cars, uint32_t flags);

}  // namespace game
