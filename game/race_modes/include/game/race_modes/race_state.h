// The race state: the one global record through which the race mode
// publishes the race (header and settings, race clock, progress, one HUD
// record per local player, the buffer of split and lap times). The game flow
// creates it before a race and destroys it afterwards; the race controller's
// common set-up prepares it for each race.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/race_modes/race_modes_data.h"
#include "game/support/guest.h"

namespace game {

// Race clock: 3,000 counts a second, 50 a frame; one hour stands for a time
// not yet taken.
inline constexpr int32_t kRaceClockStep = 50;
inline constexpr int32_t kRaceClockGrid = 3;
inline constexpr int32_t kNoRaceTime = 10800000;

inline constexpr uint32_t kCarEntryRecordSize = 140;

// One local player's record for the HUD (252 bytes).
struct PlayerHudRecord {
  uint8_t entry[kCarEntryRecordSize];  // the car's entry record (car +32..+171)
  be<int32_t> requestedMode;           // car +196: 2 held, 0 racing, 1 finished, 3 out of time
  be<int32_t> laps;                    // laps completed
  be<int32_t> place;
  be<int32_t> lapClock;                // time of the current lap
  be<int32_t> lastLap;
  be<int32_t> bestLap;                 // kNoRaceTime: none
  be<int32_t> lapTimes[3];
  be<int32_t> bestLapNumber;           // -1: none
  be<int32_t> raceTime;
  be<int32_t> finishClock;
  // The car's instrument values (CopyCarHudValues).
  be<float> speed;                     // car +240
  be<float> courseDistance;            // car +984
  be<float> lateral;                   // car +988
  be<float> engineMultiple;            // car +668
  be<int32_t> unused204[2];            // not written
  be<int32_t> gear;                    // car +664
  be<float> values656[2];              // car +656, +660
  be<float> loadLevel;                 // car +680
  be<float> levels[3];                 // car +684..+692
  be<int32_t> holdFlag;                // car +676
  be<int32_t> setupWord884;            // set-up record +884
  be<uint32_t> car;
};
static_assert(offsetof(PlayerHudRecord, requestedMode) == 140);
static_assert(offsetof(PlayerHudRecord, laps) == 144);
static_assert(offsetof(PlayerHudRecord, place) == 148);
static_assert(offsetof(PlayerHudRecord, lapClock) == 152);
static_assert(offsetof(PlayerHudRecord, lastLap) == 156);
static_assert(offsetof(PlayerHudRecord, bestLap) == 160);
static_assert(offsetof(PlayerHudRecord, lapTimes) == 164);
static_assert(offsetof(PlayerHudRecord, bestLapNumber) == 176);
static_assert(offsetof(PlayerHudRecord, raceTime) == 180);
static_assert(offsetof(PlayerHudRecord, finishClock) == 184);
static_assert(offsetof(PlayerHudRecord, speed) == 188);
static_assert(offsetof(PlayerHudRecord, courseDistance) == 192);
static_assert(offsetof(PlayerHudRecord, lateral) == 196);
static_assert(offsetof(PlayerHudRecord, engineMultiple) == 200);
static_assert(offsetof(PlayerHudRecord, gear) == 212);
static_assert(offsetof(PlayerHudRecord, values656) == 216);
static_assert(offsetof(PlayerHudRecord, loadLevel) == 224);
static_assert(offsetof(PlayerHudRecord, levels) == 228);
static_assert(offsetof(PlayerHudRecord, holdFlag) == 240);
static_assert(offsetof(PlayerHudRecord, setupWord884) == 244);
static_assert(offsetof(PlayerHudRecord, car) == 248);
static_assert(sizeof(PlayerHudRecord) == 252);

inline constexpr int32_t kSplitTableLaps = 99;
inline constexpr int32_t kSplitTableSplits = 3;
inline constexpr int32_t kOwnSplitTables = 5;      // players 1 to 4, then the leader's (table 4)
inline constexpr int32_t kLeaderSplitTable = 4;
inline constexpr int32_t kOtherCarTables = 16;

// The split and lap times of a race (31,568 bytes). Time words of -1: the
// line has not been passed.
struct RaceStateBuffer {
  be<int32_t> splitTables[kOwnSplitTables][kSplitTableLaps][kSplitTableSplits];
  be<int32_t> splitIndex[kOwnSplitTables];
  be<int32_t> lapRow[kOwnSplitTables];
  be<float> splitDistances[kSplitTableSplits];  // course distances of the split lines
  be<int32_t> splitCount;
  be<int32_t> otherSplitTables[kOtherCarTables][kSplitTableLaps][kSplitTableSplits];
  be<int32_t> otherSplitIndex[kOtherCarTables];
  be<int32_t> otherLapIndex[kOtherCarTables];
  be<int32_t> otherLapTimes[kOtherCarTables][kSplitTableLaps];
  be<uint32_t> otherCars[kOtherCarTables];  // 0 ends the list
  be<int32_t> recordSplits[3][kSplitTableSplits];
};
static_assert(offsetof(RaceStateBuffer, splitTables[4]) == 4752);
static_assert(offsetof(RaceStateBuffer, splitIndex) == 5940);
static_assert(offsetof(RaceStateBuffer, splitIndex[4]) == 5956);
static_assert(offsetof(RaceStateBuffer, lapRow) == 5960);
static_assert(offsetof(RaceStateBuffer, lapRow[4]) == 5976);
static_assert(offsetof(RaceStateBuffer, splitDistances) == 5980);
static_assert(offsetof(RaceStateBuffer, splitCount) == 5992);
static_assert(offsetof(RaceStateBuffer, otherSplitTables) == 5996);
static_assert(offsetof(RaceStateBuffer, otherSplitIndex) == 25004);
static_assert(offsetof(RaceStateBuffer, otherLapIndex) == 25068);
static_assert(offsetof(RaceStateBuffer, otherLapTimes) == 25132);
static_assert(offsetof(RaceStateBuffer, otherCars) == 31468);
static_assert(offsetof(RaceStateBuffer, recordSplits) == 31532);
static_assert(sizeof(RaceStateBuffer) == 31568);

// The set-up record's race header (64 bytes), copied into the race mode,
// the race state and the ranking list.
struct RaceHeader {
  be<uint32_t> eventKey;       // +0: the event's key text
  be<int32_t> raceNumber;      // +4
  be<int32_t> word8;
  be<int32_t> publishedCount;  // +12: the places published
  be<int32_t> words16[5];
  be<int32_t> event;           // +36: the event's number, shown as a count
  be<int32_t> raceClass;       // +40
  be<int32_t> grade;           // +44: 5 the alternative entrant texts
  be<int32_t> words48[3];
  be<int32_t> raceKind;        // +60: 3 the two-player game, 4 online
};
static_assert(offsetof(RaceHeader, event) == 36);
static_assert(offsetof(RaceHeader, grade) == 44);
static_assert(offsetof(RaceHeader, raceKind) == 60);
inline constexpr uint32_t kRaceHeaderSize = sizeof(RaceHeader);
static_assert(kRaceHeaderSize == 64);
inline constexpr uint32_t kRaceSettingsSize = 684;
// Words of the settings block (offsets within it): the split lines' course
// distances and the number of splits.
inline constexpr uint32_t kSettingsSplitDistances = 28;
inline constexpr uint32_t kSettingsSplitCount = 40;
inline constexpr int32_t kMaxLocalPlayers = 4;
// The local players' split tables at the buffer's start: for player p, lap
// l and split i the race time at that split, -1 not passed.
using LapSplitTable = be<int32_t>[kMaxLocalPlayers][kSplitTableLaps][kSplitTableSplits];

// The race state (1,952 bytes).
struct RaceState {
  RaceHeader header;
  uint8_t settings[kRaceSettingsSize];
  be<int32_t> presetRun;            // F: 0 = an ordinary race
  be<int32_t> targetTotalTime;
  be<int32_t> targetBestLap;
  be<int32_t> timeLeft;
  be<int32_t> laps;
  be<int32_t> word768;
  be<float> courseCameraDistance;   // K0 after PrepareRaceState
  be<int32_t> raceClock;            // 0 at the start, +50 a frame
  be<int32_t> countdownStart;
  be<int32_t> raceProgress;         // copied into RaceProgressWord
  be<int32_t> carCount;
  be<int32_t> activeCarCount;       // online
  be<int32_t> playerCarCount;       // 1 to 4
  be<int32_t> hudClassFlag;
  be<int32_t> word804;
  be<int32_t> stepCounter;
  be<int32_t> setupWords[3];        // +812..+820
  PlayerHudRecord players[kMaxLocalPlayers];
  be<int32_t> publishedRanking[16];  // race mode B: the entries' car words in ranking order
  be<uint32_t> buffer;              // RaceStateBuffer
  be<int32_t> managerWord780;
  be<int32_t> managerWord776;
  be<uint32_t> orderArray;          // the ranking list's order array
  be<int32_t> carCountB;
  be<uint32_t> markedCar;
  be<int32_t> hudSetupWords[8];     // set-up record +852, +856, +860..+872, +880, +888
};
static_assert(offsetof(RaceState, header.raceKind) == 60);
static_assert(offsetof(RaceState, settings) == 64);
static_assert(offsetof(RaceState, presetRun) == 748);
static_assert(offsetof(RaceState, targetTotalTime) == 752);
static_assert(offsetof(RaceState, targetBestLap) == 756);
static_assert(offsetof(RaceState, timeLeft) == 760);
static_assert(offsetof(RaceState, laps) == 764);
static_assert(offsetof(RaceState, courseCameraDistance) == 772);
static_assert(offsetof(RaceState, raceClock) == 776);
// The race clock's word in the race state (RaceClock).
inline constexpr uint32_t RaceClock = offsetof(RaceState, raceClock);
static_assert(offsetof(RaceState, countdownStart) == 780);
static_assert(offsetof(RaceState, raceProgress) == 784);
static_assert(offsetof(RaceState, carCount) == 788);
static_assert(offsetof(RaceState, activeCarCount) == 792);
static_assert(offsetof(RaceState, playerCarCount) == 796);
static_assert(offsetof(RaceState, hudClassFlag) == 800);
static_assert(offsetof(RaceState, stepCounter) == 808);
static_assert(offsetof(RaceState, setupWords) == 812);
static_assert(offsetof(RaceState, players) == 824);
static_assert(offsetof(RaceState, players[0].place) == 972);
static_assert(offsetof(RaceState, players[3]) == 1580);
static_assert(offsetof(RaceState, publishedRanking) == 1832);
static_assert(offsetof(RaceState, buffer) == 1896);
static_assert(offsetof(RaceState, managerWord780) == 1900);
static_assert(offsetof(RaceState, managerWord776) == 1904);
static_assert(offsetof(RaceState, orderArray) == 1908);
static_assert(offsetof(RaceState, carCountB) == 1912);
static_assert(offsetof(RaceState, markedCar) == 1916);
static_assert(offsetof(RaceState, hudSetupWords) == 1920);
static_assert(sizeof(RaceState) == 1952);

// The header's race kind of the online race.
inline constexpr int32_t kOnlineRaceKind = 4;

// Words of the race state that the race controller keeps after the race.
inline constexpr uint32_t kRaceStateResultAOffset = offsetof(RaceState, setupWords[0]);
inline constexpr uint32_t kRaceStateResultBOffset = offsetof(RaceState, setupWords[1]);

// The addresses of the two race-state pointer words: the race modes' own and
// the one the HUD side reads. Both hold the same value, written only by
// CreateRaceState and DestroyRaceState; 0 while there is no race state.
uint32_t RaceStatePointer();
uint32_t RaceStateHudPointer();
// The race state, or 0.
inline uint32_t CurrentRaceState() { return Load<uint32_t>(RaceStatePointer()); }
inline RaceState& RaceStateAt(uint32_t state) { return *GuestRef<RaceState>(state); }
inline RaceStateBuffer& RaceStateBufferAt(uint32_t buffer) { return *GuestRef<RaceStateBuffer>(buffer); }

// Destroys an existing race state, then allocates a new one and its buffer,
// both zeroed, and sets both pointers.
void CreateRaceState();
// Frees the buffer and the record and clears both pointers; nothing without
// a race state.
void DestroyRaceState();
// Resets the race state for a new race: the header except the race kind,
// the race words, player 1's HUD record, the buffer and the ranking words.
// Nothing without a race state.
void PrepareRaceState();
// Refreshes player `player`'s HUD record (0 to 3) from the car in its word
// +248. `mode` is not used.
void CopyCarHudValues(uint32_t mode, int32_t player);

// The race music around a pause, called by the race frames: a paused frame
// pauses the stream manager's stream once (the mode's word +844 holds the
// pause); the first frame after the pause resumes it, or, when the race
// allows a change of track (+784) and the player chose another track, stops
// it and requests the chosen one. Each logs its step once with the race
// clock.
void PauseRaceMusic(uint32_t mode);
void ResumeRaceMusic(uint32_t mode);

}  // namespace game
