// The race-mode classes A to D that the race controller's class set-ups
// make, and their set-ups from a RaceDescription.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// Sizes of the race-mode objects of the controller classes.
inline constexpr uint32_t kRaceModeSizeA = 924;
inline constexpr uint32_t kRaceModeSizeB = 1676;
inline constexpr uint32_t kRaceModeSizeC = 1700;
inline constexpr uint32_t kRaceModeSizeD = 1848;

// Construct the race-mode object of the class at `object` and return it.
// Not built yet: each clears its object, runs the base class's constructor
// and gives it one class table of our own: slot 0 the base's deleting
// destructor, a race step that reports nothing (so the race runs until the
// game flow leaves it) and late, end and early steps that do nothing.
uint32_t ConstructRaceModeA(uint32_t object);
uint32_t ConstructRaceModeB(uint32_t object);
uint32_t ConstructRaceModeC(uint32_t object);
uint32_t ConstructRaceModeD(uint32_t object);
// Set the race mode up from a RaceDescription. Not built yet: only the
// common step of every class (InitRaceModeCommon).
void SetUpRaceModeA(uint32_t mode, uint32_t description);
void SetUpRaceModeB(uint32_t mode, uint32_t description);
void SetUpRaceModeCEntry(uint32_t mode, uint32_t description);
void SetUpRaceModeD(uint32_t mode, uint32_t description);
// The routines of that class table, for the function table.
void RegisterRaceModeClassRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
