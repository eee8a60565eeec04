// The race entry list: the cars of the next race, drawn from the car table
// by the settings the game flow prepares, preferring cars and car groups
// used least and leaving out cars the player's progress keeps locked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/race/entry_record.h"
#include "game/race/race_data.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int kRaceEntries = 16;

// The 16 words the game flow prepares for a build.
struct RaceEntrySettings {
  be<int32_t> packageNumber;  // list mode 0: the race package name's word (the event's name text)
  be<uint32_t> word04;
  be<int32_t> classKey;       // cars whose entry word +32 equals it are drawn
  be<int32_t> entryCount;     // 1 to 16
  be<uint32_t> word10;
  be<uint32_t> fixedKeys[3];  // key texts of the fixed cars
  be<int32_t> packageNumberB; // list mode 1: its first word (the course's name text)
  be<uint32_t> word24;
  be<int32_t> styleRuleA;     // 1 standard styles, 8 style 0 only
  be<int32_t> styleRuleB;     // 3 style 0 only
  be<uint32_t> word30;
  be<int32_t> poolRule;       // -3, -1 fixed cars; 0, 1, 2 the car pool
  be<uint32_t> word38;
  be<int32_t> listMode;       // 0 or 1; anything else fills no entry
};
static_assert(sizeof(RaceEntrySettings) == 64);
static_assert(offsetof(RaceEntrySettings, fixedKeys) == 20);
static_assert(offsetof(RaceEntrySettings, packageNumberB) == 32);
static_assert(offsetof(RaceEntrySettings, styleRuleA) == 40);
static_assert(offsetof(RaceEntrySettings, poolRule) == 52);
static_assert(offsetof(RaceEntrySettings, listMode) == 60);

// Three 16-byte style records per entry; byte 0 of each is a style index.
struct StyleBlock {
  uint8_t records[3][16];
};
static_assert(sizeof(StyleBlock) == 48);

// The static initialiser of the RaceEntryList: step i clears the first word
// of entry i and empties slot i (-1); its exit routine is empty.
void RaceEntryListInitialiser();
void RaceEntryListExitRoutine();
inline constexpr int kRaceEntryListPosition = 45;

struct RaceEntryList {
  RaceEntrySettings settings;
  be<uint32_t> seed;
  be<int32_t> classKey;
  be<int32_t> entryCount;
  CarEntryRecord entries[kRaceEntries];
  be<int32_t> slots[kRaceEntries];  // i for a filled entry, -1 for an empty one
  uint8_t unused094C[64];
  be<int32_t> playerDriverIndex;    // 1, 3 or 20
  uint8_t unused098C[4];
  StyleBlock styles[kRaceEntries];
};
static_assert(offsetof(RaceEntryList, seed) == 64);
static_assert(offsetof(RaceEntryList, classKey) == 68);
static_assert(offsetof(RaceEntryList, entryCount) == 72);
static_assert(offsetof(RaceEntryList, entries) == 76);
static_assert(offsetof(RaceEntryList, slots) == 2316);
static_assert(offsetof(RaceEntryList, playerDriverIndex) == 2444);
static_assert(offsetof(RaceEntryList, styles) == 2452);
static_assert(sizeof(RaceEntryList) == 3220);
static_assert(sizeof(RaceEntryList) <= kEntryBuildArea - kRaceEntryListAddress);

// The one list of the game.
inline constexpr uint32_t kRaceEntryList = kRaceEntryListAddress;

// Car table record fields the build reads itself.
inline constexpr uint32_t kCarRecordLockKind = 48;
inline constexpr uint32_t kCarRecordGroup = 112;
inline constexpr uint32_t kCarRecordUnlockIndex = 136;
inline constexpr int32_t kLockedUntilUnlocked = 3;

// Limits of the build.
inline constexpr uint32_t kEntryBuildCars = 200;
inline constexpr uint32_t kEntryCandidates = 50;
inline constexpr uint32_t kStyleCount = 25;
inline constexpr int32_t kPickLimit = 99999;   // weights at or above it are never drawn
inline constexpr int32_t kPickTieLimit = 256;
inline constexpr int32_t kExcludedWeight = 999;

// Seed, head words, driver index and the first word of every entry 0; every
// slot -1. Everything else stays.
void ClearRaceEntryList(uint32_t list);
// Fills the list from the car table (see the notes in entry_list.cpp).
// `seedSource` holds the start seed, `settings` is a RaceEntrySettings;
// `unused` is not read; `allowAllStyles` lifts the standard style set;
// `groupPenalty` and `carPenalty` are added per draw to the drawn car's
// group and to the drawn car.
void BuildRaceEntries(uint32_t list, uint32_t seedSource, uint32_t settings, uint32_t unused, int32_t allowAllStyles,
                      int32_t groupPenalty, int32_t carPenalty);
// One of the indices below the count word's value whose weight is the
// smallest below 99,999, at random with the list's seed (which it
// advances); -1 when there is none.
int32_t PickLeastWeightIndex(uint32_t list, uint32_t weights, uint32_t countAddress);
// Requests the race's data package, whose name the settings' list mode and
// numbers give (the car package requests call it FormatRaceText with the
// game state's course selection record).
void RequestRacePackage(uint32_t settings);

}  // namespace game
