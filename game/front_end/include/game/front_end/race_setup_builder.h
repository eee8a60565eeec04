// The race set-up builder: the player's front-end choices (the progress
// block's race set-up words) turned into the race set-up block the race
// code reads, from the front end's record tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/race/race_records.h"

namespace game {

// The race set-up block is the race's RaceSetup; the builder's names for
// its parts are laps (lapCount), players (playerEntries), playerStyles
// (paint), event (eventPart), course (stagePart) and secondPlayer
// (rivalPresent).
struct PaintPart {
  uint8_t colourIndex;
  uint8_t pad[3];
  be<float> offsets[3];
};
static_assert(sizeof(PaintPart) == 16);
static_assert(3 * sizeof(PaintPart) == kStyleBlockSize);

// The event part's words that the builder writes itself for the race types
// other than 0 (the others come only from an unpacked event record).
inline constexpr uint32_t kEventPartHeader = offsetof(EventRecord, word00);
inline constexpr uint32_t kEventPartCategory = offsetof(EventRecord, recordClass);
inline constexpr uint32_t kEventPartSelector = offsetof(EventRecord, word08);
inline constexpr uint32_t kEventPartKindCode = offsetof(EventRecord, gridSelector);
inline constexpr uint32_t kEventPartKindFlag = offsetof(EventRecord, word10);
inline constexpr uint32_t kEventPartZeroWord = offsetof(EventRecord, word14);
inline constexpr uint32_t kEventPartStageName = offsetof(EventRecord, courseName);
inline constexpr uint32_t kEventPartLapCount = offsetof(EventRecord, word34);
inline constexpr uint32_t kEventPartRaceType = offsetof(EventRecord, raceKind);

// Zeroes the block (releasing its in-race menu and HUD element first) and
// fills it from the progress block and the record tables by race type: 0
// the selected event list's event, 1 and 2 a single race, 3 the local
// players' race, 4 and 5 the online race's settings, 6 nothing. A missing
// item, stage or event ends the build with what it has filled. The game
// flow calls it DrawFrontEndLayout when a race is counted.
void BuildRaceSetup(uint32_t setup);

}  // namespace game
