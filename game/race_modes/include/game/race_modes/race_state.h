// What the race controller uses of the race modes: the race-mode object's
// class slots and result words, and the global race state's result words.
// The race modes themselves are not built yet: nothing sets the race-state
// pointer, and a race-mode object is reached only through its class table.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// Slots of a race-mode object's class table.
enum RaceModeSlot : uint32_t {
  kRaceModeDeleteSlot = 0,  // deleting destructor (object, flags): bit 1 frees
  kRaceModeStepSlot = 1,    // race step: 0 while the race goes on, else its report
  kRaceModeLateStepSlot = 2,
  kRaceModeEndSlot = 3,     // end-of-race step
  kRaceModeEarlyStepSlot = 4,
};

// Words of a race-mode object.
inline constexpr uint32_t kRaceModeResultOffset = 764;
inline constexpr uint32_t kRaceModeSlotResultOffset = 768;  // the class-A controlling slot after the race

// Result words of the race state.
inline constexpr uint32_t kRaceStateResultAOffset = 812;
inline constexpr uint32_t kRaceStateResultBOffset = 816;

// The address of the global race-state pointer word (0 while no race state
// is set).
uint32_t RaceStatePointer();
// The address of the second race-state pointer word, through which the HUD
// side of the race state is reached (0 while none is set).
uint32_t RaceStateHudPointer();

// Resets the race state (when the pointer is set) for a new race. Not built
// in full: only ClearRecordBlockB on the state and ClearRecordBlockA on its
// +64 run; no settings are copied.
void PrepareRaceState();
// The race-mode globals: 774 words, cleared before an ordinary or online race.
inline constexpr uint32_t kRaceModeGlobalsWords = 774;
uint32_t RaceModeGlobalsAddress();
// Zeroes the 774 words of the race-mode globals.
void ClearRaceModeGlobals();

// ---- The race-mode classes A to D ---------------------------------------------
// Sizes of the race-mode objects of the controller classes.
inline constexpr uint32_t kRaceModeSizeA = 924;
inline constexpr uint32_t kRaceModeSizeB = 1676;
inline constexpr uint32_t kRaceModeSizeC = 1700;
inline constexpr uint32_t kRaceModeSizeD = 1848;
// Construct the race-mode object of the class at `object` and return it.
// Not built yet: each clears its object and gives it one class table of our
// own whose slots do nothing (the race step reports nothing, so the race
// runs until the game flow leaves it; slot 0 frees with flag bit 1).
uint32_t ConstructRaceModeA(uint32_t object);
uint32_t ConstructRaceModeB(uint32_t object);
uint32_t ConstructRaceModeC(uint32_t object);
uint32_t ConstructRaceModeD(uint32_t object);
// Set the race mode up from a RaceDescription. Not built yet: they do
// nothing.
void SetUpRaceModeA(uint32_t mode, uint32_t description);
void SetUpRaceModeB(uint32_t mode, uint32_t description);
void SetUpRaceModeCEntry(uint32_t mode, uint32_t description);
void SetUpRaceModeD(uint32_t mode, uint32_t description);
// The routines of that class table, for the function table.
void RegisterRaceModeRoutines(rex::FunctionTableBuilder& builder);

// The race mode's music around a pause: paused while the game is paused,
// resumed in every other racing frame. The race music is not built yet:
// these do nothing.
void PauseRaceMusic(uint32_t mode);
void ResumeRaceMusic(uint32_t mode);

}  // namespace game
