// The race commentary: one object per race (the race controller's word
// +800) that watches the race state and the cars every race frame and asks
// the race voice for numbered cues (0 to 158), each at most once until it
// is re-armed. Its only output is PostVoiceEvent on the voice system. Main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/support/guest.h"

namespace game {

// Cue numbers (CommentaryCue) run from 0 to 158.
inline constexpr int32_t kCommentaryCueCount = 159;
inline constexpr int32_t kCommentaryPlayers = 2;
inline constexpr int32_t kPlaceSwapRecords = 17;

struct PlaceSwapRecord {
  be<int32_t> frames;
  be<int32_t> state;       // 0 to 2
  be<int32_t> firstSwap;   // frame count at the run's first swap
  be<int32_t> secondSwap;
};
static_assert(sizeof(PlaceSwapRecord) == 16);

struct CommentarySnapshot {
  be<int32_t> laps;        // player record +144
  be<int32_t> place;       // +148
  be<float> levels[3];     // +228, +232, +236
};
static_assert(sizeof(CommentarySnapshot) == 20);

struct RaceCommentary {
  be<uint32_t> players[kCommentaryPlayers];  // race state +824, +1076
  be<uint32_t> seed;
  be<int32_t> phase;               // 0 countdown, 1 racing, 2 finished
  be<int32_t> countdownFrames;
  be<int32_t> racingFrames;
  be<int32_t> lowValueFrames;      // RuleLowValueTimerCue
  be<int32_t> carFloatsLowFrames;  // RuleCarFloatsLowTimerCue
  uint8_t unused32[8];
  PlaceSwapRecord swaps[kPlaceSwapRecords];
  be<uint32_t> record;             // CommentaryRecord
  CommentarySnapshot snapshots[kCommentaryPlayers];
  be<int32_t> recordWordAtStart;   // race state +752 at race start
  be<int32_t> pending[kCommentaryPlayers];  // deferred cue; -1 none
  be<int32_t> cueSet;              // 0 to 3
  be<uint32_t> courseIntro;        // 1 course intro cue, 0 general
  uint8_t played[kCommentaryCueCount][kCommentaryPlayers];
  uint8_t unused694[2];
  be<int32_t> rearmFrames[kCommentaryCueCount][kCommentaryPlayers];
  be<float> firstLapDistance;
  be<int32_t> zoneState;           // 0 to 4
  be<int32_t> zoneIndex;
  uint8_t placeLostActive;
  uint8_t pad1981[3];
  be<int32_t> placeLostFrames;
  be<int32_t> placeLostCar;
  uint8_t placeGainedActive;
  uint8_t pad1993[3];
  be<int32_t> placeGainedFrames;
  be<int32_t> placeGainedCar;
};
static_assert(offsetof(RaceCommentary, seed) == 8);
static_assert(offsetof(RaceCommentary, phase) == 12);
static_assert(offsetof(RaceCommentary, countdownFrames) == 16);
static_assert(offsetof(RaceCommentary, racingFrames) == 20);
static_assert(offsetof(RaceCommentary, lowValueFrames) == 24);
static_assert(offsetof(RaceCommentary, carFloatsLowFrames) == 28);
static_assert(offsetof(RaceCommentary, swaps) == 40);
static_assert(offsetof(RaceCommentary, record) == 312);
static_assert(offsetof(RaceCommentary, snapshots) == 316);
static_assert(offsetof(RaceCommentary, snapshots[1].place) == 340);
static_assert(offsetof(RaceCommentary, recordWordAtStart) == 356);
static_assert(offsetof(RaceCommentary, pending) == 360);
static_assert(offsetof(RaceCommentary, cueSet) == 368);
static_assert(offsetof(RaceCommentary, courseIntro) == 372);
static_assert(offsetof(RaceCommentary, played) == 376);
static_assert(offsetof(RaceCommentary, rearmFrames) == 696);
static_assert(offsetof(RaceCommentary, firstLapDistance) == 1968);
static_assert(offsetof(RaceCommentary, zoneState) == 1972);
static_assert(offsetof(RaceCommentary, zoneIndex) == 1976);
static_assert(offsetof(RaceCommentary, placeLostActive) == 1980);
static_assert(offsetof(RaceCommentary, placeLostFrames) == 1984);
static_assert(offsetof(RaceCommentary, placeLostCar) == 1988);
static_assert(offsetof(RaceCommentary, placeGainedActive) == 1992);
static_assert(offsetof(RaceCommentary, placeGainedFrames) == 1996);
static_assert(offsetof(RaceCommentary, placeGainedCar) == 2000);
static_assert(sizeof(RaceCommentary) == 2004);

// The tuning record: record 0 of the data registry's table type 9.
struct CommentaryRecord {
  be<int32_t> rearmCounts[kCommentaryCueCount];  // negative: never re-armed
  be<int32_t> cueSetWeights[4];
  be<float> lowerMagnitude;
  be<float> upperMagnitude;
};
static_assert(offsetof(CommentaryRecord, cueSetWeights) == 636);
static_assert(offsetof(CommentaryRecord, lowerMagnitude) == 652);
static_assert(offsetof(CommentaryRecord, upperMagnitude) == 656);
static_assert(sizeof(CommentaryRecord) == 660);
inline constexpr uint32_t kCommentaryTableType = 9;
// The chain head of the commentary table (the registry's type slot 9).
inline constexpr uint32_t kCommentaryChainHead = 0x824BC898;
static_assert(RegistryTypeSlot(kDataRegistry, kCommentaryTableType) == kCommentaryChainHead);

// The statics, at their given addresses: never cleared by the commentary.
inline constexpr uint32_t kCloseBehindCounts = 0x823B0150;  // 18 words
inline constexpr uint32_t kCloseAheadCounts = 0x823B0198;   // 17 words
inline constexpr uint32_t kPlayerStateLatches = 0x823B01DC; // a byte per player
inline constexpr uint32_t kNearbyStateLatches = 0x823B01E0; // a byte per car index
inline constexpr uint32_t kZoneEntryClock = 0x823B01F4;
inline constexpr int32_t kCloseBehindSlots = 18;
inline constexpr int32_t kCloseAheadSlots = 17;
inline constexpr int32_t kNearbyLatchSlots = 20;

// Image data read by the commentary: the countdown cue table (four sets of
// four cues) and the thresholds, by role.
inline constexpr uint32_t kCountdownCueTable = 0x82003860;
inline constexpr uint32_t kCountdownOneSecond = 0x820038A0;
inline constexpr uint32_t kCountdownTwoSeconds = 0x82003858;
inline constexpr uint32_t kCountdownThreeSeconds = 0x82001D38;
inline constexpr uint32_t kFirstLapDistanceShort = 0x82003838;
inline constexpr uint32_t kCommentaryLimit = 0x82001550;  // difference limit, first-lap distance, sum threshold
inline constexpr uint32_t kNearGap = 0x82000BD8;
inline constexpr uint32_t kFarGap = 0x820017C8;           // also a sum threshold
inline constexpr uint32_t kLadderThresholds[8] = {0x82001D20, 0x82003854, 0x82003850, 0x8200384C,
                                                  0x82003848, 0x82003844, 0x82003840, 0x8200383C};
inline constexpr uint32_t kCloseBehindLimit = 0x820015E8;
inline constexpr uint32_t kCloseAheadLimit = 0x8200173C;
inline constexpr uint32_t kStateCueAheadLimit = 0x82001CB4;
inline constexpr uint32_t kStateCueBehindLimit = 0x820015A0;
inline constexpr uint32_t kPlaceWatchDelay = 0x82001C7C;
inline constexpr uint32_t kPlaceLostLimit = 0x82001614;
inline constexpr uint32_t kPlaceGainedLimit = 0x82001A94;
inline constexpr uint32_t kSumThresholdLow = 0x82001D40;
inline constexpr uint32_t kLowValueScale = 0x82000C30;   // the HUD's speed factor
inline constexpr uint32_t kLowValueLimit = 0x82001570;
// The game-state byte that keeps the race-over cue back.
inline constexpr uint32_t kRaceOverHoldByte = 0x82491744;

// ---- Object and cue requests -------------------------------------------------
void RequestCommentaryCue(uint32_t commentary, int32_t cue, int32_t player);
void FlushPendingCues(uint32_t commentary);
void RearmPlayedCues(uint32_t commentary, int32_t player);
void LoadCommentaryRecord(uint32_t commentary);
// The race controller's set-up calls it LayoutHudText.
void ResetRaceCommentary(uint32_t commentary);

// ---- Frame step ----------------------------------------------------------------
// The race frames call it UpdateHudByMode (mode 0 in the intro, 1 racing).
int32_t UpdateRaceCommentary(uint32_t commentary, int32_t mode);
int32_t PlayRaceIntroCue(uint32_t commentary);
void PlayRaceOverCue(uint32_t commentary);
int32_t StepRaceCommentary(uint32_t commentary);
void RunCountdownCommentary(uint32_t commentary);
void RunOnePlayerCommentary(uint32_t commentary);
void RunTwoPlayerCommentary(uint32_t commentary);

// ---- Rules: laps, finish, course progress ----------------------------------------
float GetGapToPlayer(uint32_t commentary, uint32_t car);
void RuleLapCompleted(uint32_t commentary);
void RuleTwoPlayerLapCompleted(uint32_t commentary, int32_t player);
void RuleRaceFinished(uint32_t commentary);
void RuleFinalLapCueA(uint32_t commentary, int32_t player);
void RuleFinalLapCueB(uint32_t commentary, int32_t player);
void RuleFirstLapDistanceCue(uint32_t commentary, int32_t player);
void RuleEarlyCarWordCue(uint32_t commentary, int32_t player);
void RuleValueLadderCue(uint32_t commentary);

// ---- Rules: the cars around the player ---------------------------------------------
int32_t CountActiveRaceCars();
uint32_t FindNeighbourCar();
void RuleCarCloseBehind(uint32_t commentary);
void RuleCarCloseAhead(uint32_t commentary);
void RuleRepeatedPlaceSwaps(uint32_t commentary);
void RulePlaceLostWatch(uint32_t commentary);
void RulePlaceGainedWatch(uint32_t commentary);
void RuleNearbyCarStateCue(uint32_t commentary);
void RuleNeighbourEventCue(uint32_t commentary);
void RuleOwnEventCue(uint32_t commentary);
void RuleTwoPlayerEventCue(uint32_t commentary);

// ---- Rules: the player car's state, zones and timers ---------------------------
int32_t TestPlayerCarQuad(uint32_t commentary);
void RulePlayerCarStateCues(uint32_t commentary, int32_t player);
int32_t FindCommentaryZone(uint32_t commentary, uint32_t out_index);
void RuleZoneTimingCue(uint32_t commentary);
void RuleCarTableFlagCue(uint32_t commentary);
void RuleCarFloatsLowTimerCue(uint32_t commentary);
void RuleLowValueTimerCue(uint32_t commentary);

// Stand-ins for the image's commentary data (cue table and thresholds),
// which lie between these two addresses of the image.
inline constexpr uint32_t kCommentaryImageDataFirst = kNearGap;
inline constexpr uint32_t kCommentaryImageDataEnd = kCountdownOneSecond + 4;
void WriteCommentaryImageData();

}  // namespace game
