// The race-mode base class: the 880 bytes every race mode shares, its class
// table of five operations that the race controller calls, construction,
// destruction and the common set-up step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/race_modes/race_state.h"
#include "game/support/guest.h"

namespace game {

struct RaceMode {
  be<uint32_t> classTable;
  RaceHeader header;                  // the set-up record's race header ...
  uint8_t settings[kRaceSettingsSize];  // ... and settings block
  be<int32_t> frame;                  // +1 per StepRaceMode
  be<int32_t> seed;
  be<int32_t> presetRun;              // F: 0 = an ordinary race
  be<int32_t> endFrame;               // frame of the end decision, -1: not yet
  be<int32_t> result;                 // class A: the winner's player index
  be<int32_t> classWord;
  be<int32_t> openRace;               // 1 in every frame of the running race
  be<int32_t> musicWord;              // set with musicChangeAllowed
  be<int32_t> musicChangeAllowed;     // non-zero allows a change of music track
  be<int32_t> musicFrame;             // frame in which the two words above become 1; -1 never
  be<int32_t> musicTrack;
  be<int32_t> overlayRequest;         // one-shot request to the controller
  be<int32_t> signals[4];
  be<int32_t> overlayRequestFrame;    // frame in which overlayRequest is set
  be<int32_t> signalFrames[4];
  be<int32_t> stepState;              // 0 running, 1 stopping, 2 stopped
  be<int32_t> startMark;
  be<int32_t> musicPaused;
  be<int32_t> presetClockPassed;
  be<int32_t> localFinished;
  be<uint32_t> hudSlots[5];           // players 1 and 2, then class A's others
  be<uint32_t> carManager;
};
static_assert(offsetof(RaceMode, header) == 4);
static_assert(offsetof(RaceMode, settings) == 68);
static_assert(offsetof(RaceMode, frame) == 752);
static_assert(offsetof(RaceMode, seed) == 756);
static_assert(offsetof(RaceMode, presetRun) == 760);
static_assert(offsetof(RaceMode, endFrame) == 764);
static_assert(offsetof(RaceMode, result) == 768);
static_assert(offsetof(RaceMode, classWord) == 772);
static_assert(offsetof(RaceMode, openRace) == 776);
static_assert(offsetof(RaceMode, musicWord) == 780);
static_assert(offsetof(RaceMode, musicChangeAllowed) == 784);
static_assert(offsetof(RaceMode, musicFrame) == 788);
static_assert(offsetof(RaceMode, musicTrack) == 792);
static_assert(offsetof(RaceMode, overlayRequest) == 796);
static_assert(offsetof(RaceMode, signals) == 800);
static_assert(offsetof(RaceMode, overlayRequestFrame) == 816);
static_assert(offsetof(RaceMode, signalFrames) == 820);
static_assert(offsetof(RaceMode, stepState) == 836);
static_assert(offsetof(RaceMode, startMark) == 840);
static_assert(offsetof(RaceMode, musicPaused) == 844);
static_assert(offsetof(RaceMode, presetClockPassed) == 848);
static_assert(offsetof(RaceMode, localFinished) == 852);
static_assert(offsetof(RaceMode, hudSlots) == 856);
static_assert(offsetof(RaceMode, carManager) == 876);
static_assert(sizeof(RaceMode) == 880);

inline RaceMode& RaceModeAt(uint32_t mode) { return *GuestRef<RaceMode>(mode); }

// Slots of a race mode's class table.
enum RaceModeSlot : uint32_t {
  kRaceModeDeleteSlot = 0,     // DestroyRaceMode(mode, flags): bit 0 frees
  kRaceModeStepSlot = 1,       // StepRaceMode: 0 while the race goes on
  kRaceModeLateStepSlot = 2,   // UpdateRaceModeLate
  kRaceModeEndSlot = 3,        // FinishRaceMode
  kRaceModeEarlyStepSlot = 4,  // PrepareRaceFrame
};
inline constexpr uint32_t kRaceModeDeleteFree = 1;

// The classes' lap event words: nothing, a lap completed, the last lap
// completed.
inline constexpr int32_t kLapEventNone = 0;
inline constexpr int32_t kLapEventLap = 1;
inline constexpr int32_t kLapEventLast = 2;

// The race-mode set-up record's words that the common set-up reads.
inline constexpr uint32_t kSetupRecordCarManager = 768;

// The five operations, through the object's class table.
uint32_t DestroyRaceMode(uint32_t mode, uint32_t flags);
int32_t StepRaceMode(uint32_t mode);
void UpdateRaceModeLate(uint32_t mode);
void FinishRaceMode(uint32_t mode);
int32_t PrepareRaceFrame(uint32_t mode);

// The base class: the table and the seed word; the table again; the
// destructor and, with flag bit 0, the memory freed. Return the object.
uint32_t ConstructRaceMode(uint32_t mode);
uint32_t DestructRaceMode(uint32_t mode);
uint32_t DeleteRaceMode(uint32_t mode, uint32_t flags);
// The set-up step of every class: LapOffsetWord = 0, the car manager from
// the set-up record.
void InitRaceModeCommon(uint32_t mode, uint32_t setupRecord);

}  // namespace game
