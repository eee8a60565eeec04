// Cue slots, the game sound object's mix table and the interface sounds.
//
// A cue slot (IdPair) keeps the instance handle of a cue the game started
// and the bank the cue came from, so that the cue can be queried, ramped or
// stopped later. The one game sound object (GameCuePlayer) holds 22 such
// slots, one per layer of the front end's layered cue set, and the mix
// table of 40 records that the data registry fills. Interface sounds are
// cues of bank 520 started into the caller's slot (PlayUiSound).
//
// Other code names some of these routines by what they do to a "cue slot":
// PlayCueOnSlot = PlayIdPairCue, PlayEnvironmentCueOnSlot = FadeInIdPairCue,
// EnvironmentCueCallOnSlot = RampIdPairCue, IsCueSlotFinished =
// IsIdPairPlaying, AreAllCueSlotsBusy = NoIdPairPlaying, and the mix table
// its "cue table": ClearCueTable = InitGameCueMixes, LoadCueTable =
// LoadGameCueMixes, GetCueTableValue = GetMixLayerLevel, GetCueTableWord =
// GetMixLeadLayer. The sound system's calls under their other names:
// SndPlayCueWithParams = SndPlayCueDefault, SndEnvironmentPlayCue =
// SndPlayCueFadeIn, SndEnvironmentCueCall = SndRampCueVolume, SndGetCueStateB
// = SndIsCuePlaying. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// A cue slot: the play id the sound system wrote when the cue started (0
// after InitIdPair) and the bank the cue was played from (-1).
struct IdPair {
  be<uint32_t> playId;
  be<int32_t> bankId;
};
static_assert(sizeof(IdPair) == 8);

inline constexpr int32_t kCueSlotCount = 22;
inline constexpr int32_t kCueMixCount = 40;
inline constexpr int32_t kCueMixVariants = 4;
inline constexpr int32_t kCueMixLayers = 32;
// The silent volume and zero phase the mixes and the player start from.
inline constexpr float kCueLowLevel = 0.0f;
// The interface sounds are cues of this bank; sounds 0..35 exist.
inline constexpr int32_t kUiSoundBank = 520;
inline constexpr int32_t kUiSoundCount = 36;

// One layer of a mix: on byte, fade time in milliseconds, volume.
struct CueMixLayer {
  uint8_t on;
  uint8_t pad1;
  be<int16_t> fadeMs;
  be<float> volume;
};
static_assert(sizeof(CueMixLayer) == 8);

// A mix record (GameCueMix) of the table (268 bytes apart): 32 layers, the lead layer
// (-1 none), the lead's cycle count and a float the game does not read.
struct CueMixRecord {
  CueMixLayer layers[kCueMixLayers];
  be<int16_t> lead;
  be<uint16_t> cycleCount;
  be<float> last;
  uint8_t unused[4];
};
static_assert(offsetof(CueMixRecord, lead) == 256);
static_assert(offsetof(CueMixRecord, cycleCount) == 258);
static_assert(offsetof(CueMixRecord, last) == 260);
static_assert(sizeof(CueMixRecord) == 268);

// The mix table: a header word, then record (4 * group + variant) for
// groups 0..9 and variants 0..3.
struct CueMixTable {
  be<uint32_t> header;
  CueMixRecord records[kCueMixCount];
};
static_assert(offsetof(CueMixTable, records) == 4);
static_assert(sizeof(CueMixTable) == 4 + 40 * 268);

// The source records of the data registry's chain: the record's layout
// shifted by 4 bytes, read up to their 268th byte.
inline constexpr uint32_t kCueMixSourceShift = 4;
inline constexpr uint32_t kCueMixSourceBytes = 268;

struct GameCuePlayer {
  be<int32_t> previousGroup;
  be<int32_t> group;
  be<int32_t> previousVariant;
  be<int32_t> variant;
  be<int32_t> pendingGroup;
  be<int32_t> pendingVariant;
  uint8_t active;
  uint8_t pad25[3];
  be<int32_t> lead;
  be<float> phase;
  be<float> step;
  IdPair pairs[kCueSlotCount];
  uint8_t layerOn[kCueSlotCount];
  uint8_t pad238[2];
  CueMixTable mixes;
};
static_assert(offsetof(GameCuePlayer, active) == 24);
static_assert(offsetof(GameCuePlayer, lead) == 28);
static_assert(offsetof(GameCuePlayer, phase) == 32);
static_assert(offsetof(GameCuePlayer, step) == 36);
static_assert(offsetof(GameCuePlayer, pairs) == 40);
static_assert(offsetof(GameCuePlayer, layerOn) == 216);
static_assert(offsetof(GameCuePlayer, mixes) == 240);
static_assert(sizeof(GameCuePlayer) == 240 + 10724);

// The layered cue set: the 22 cues of this bank run together, one per layer.
inline constexpr int32_t kGameCueBank = 522;
// The lead layer's pan phase: one whole turn and its limits (one turn
// about zero), and the factor of the step per update.
inline constexpr float kCueTurn = 6.28318531f;
inline constexpr float kCuePhaseHigh = 3.14159265f;
inline constexpr float kCuePhaseLow = -3.14159265f;
inline constexpr float kCueStepRate = 1.0f;

// The one game sound object, built by its static initialiser.
inline constexpr uint32_t kGameCuePlayer = kAudioControlDataBlock + 0x6000;
inline constexpr int kGameCuePlayerPosition = 164;
// The registry's table type of the 40 mix records.
inline constexpr uint32_t kGameCueMixTableType = 11;

// Guest addresses other code calls these two through.
inline constexpr uint32_t kPlayUiSoundAddress = 0x820C71E0;
inline constexpr uint32_t kInitIdPairAddress = 0x820C64A0;

// ---- Cue slots -------------------------------------------------------------------
// Play id 0, bank -1.
void InitIdPair(uint32_t pair);
// Each starts a cue and, when the sound system accepts it (status 0 or
// above), records the bank in the pair and returns 0; else -1 and the bank
// stays. PlayCueForObject: the bank's default parameters.
int32_t PlayCueForObject(uint32_t pair, int32_t bank, int32_t cue);
// Volume as parameter A, the low level as B, 0 as C.
int32_t PlayIdPairCue(uint32_t pair, int32_t bank, int32_t cue, float volume);
// Starts at the low level and ramps to `target` over `fade_ms`.
int32_t FadeInIdPairCue(uint32_t pair, int32_t bank, int32_t cue, int32_t fade_ms, float target);
// Ramps the pair's cue to `target`; 0, or -1 when the sound system refuses.
int32_t RampIdPairCue(uint32_t pair, float target, int32_t fade_ms);
// 1 while an instance carries the pair's play id (0 for play id 0).
int32_t IsIdPairPlaying(uint32_t pair);
// 1 when none of the player's 22 pairs plays, 0 as soon as one does.
int32_t NoIdPairPlaying(uint32_t player);

// ---- Interface sounds --------------------------------------------------------------
// n for sounds 0..35, -1 for any other.
int32_t GetUiSoundCue(int32_t sound);
// Plays interface sound `sound` (bank 520, cue GetUiSoundCue(sound)) into
// the caller's pair; the result is PlayCueForObject's.
int32_t PlayUiSound(uint32_t pair, int32_t sound);

// ---- Mix table ---------------------------------------------------------------------
// Every record: layers off, fade 0, volume low; lead -1, cycle count 0,
// last float low.
void InitGameCueMixes(uint32_t table);
// Copies the 40 records of the registry's mix chain when it holds exactly
// 40 records (a record missing from the chain leaves its table record);
// -1 without change otherwise.
int32_t LoadGameCueMixes(uint32_t table);
// No range check: callers pass group < 10, variant < 4, layer < 32.
float GetMixLayerLevel(uint32_t table, int32_t group, int32_t variant, int32_t layer);
int32_t GetMixLeadLayer(uint32_t table, int32_t group, int32_t variant);

// Layer readers of mix (4 * group + variant).
int32_t GetMixLayerOn(uint32_t table, int32_t group, int32_t variant, int32_t layer);
int32_t GetMixLayerFade(uint32_t table, int32_t group, int32_t variant, int32_t layer);
int32_t GetMixCycleCount(uint32_t table, int32_t group, int32_t variant);
// 1 when layers 0..21 of the player's mix are all off.
int32_t IsMixSilent(uint32_t player, int32_t group, int32_t variant);

// ---- More cue slot operations (0 when the sound system's status is 0 or above, else -1)
int32_t StopIdPairCue(uint32_t pair);
int32_t SetIdPairCueParamB(uint32_t pair, float value);
// Fades the cue to silence over the time, then stops it.
int32_t FadeOutIdPairCue(uint32_t pair, int32_t fade_ms);

// ---- The layered cue set (the front end's) -------------------------------------------
// Selects mix (group, variant): while the set runs its layers are switched
// by volume ramps (a silent mix fades every layer out and stops the set);
// otherwise the set starts at once, or waits while a cue of the previous
// set still plays. A negative variant is 0; -1 for a negative group (and
// nothing changes), else 0.
int32_t PlayGameCue(uint32_t player, int32_t group, int32_t variant);
// Selects the player's own mix again (PlayGameCue with its group and
// variant): the front end's menu re-applies the menu mix when it opens
// (there named PlayGameCueVariantB).
int32_t PlayGameCueFromRecord(uint32_t player);
// Starts the 22 layers of the mix: audible ones at their volume, the
// others silent.
void StartLayers(uint32_t player, int32_t group, int32_t variant);
// The per-frame step: the lead's pan phase turns; a waiting mix starts once
// no pair plays.
void UpdateGameCues(uint32_t player);
// Stops every layer; the mix stays selected. 0.
int32_t StopGameCues(uint32_t player);
// The front end's step before it unloads the menu sound bank (the bank of
// the layers): the set's cues stop, the mix stays selected for the next
// PlayGameCueFromRecord. StopGameCues's result. Also named
// PlayGameCueVariantA.
int32_t QueryCueRecord(uint32_t player);
// As the stop, and no mix is selected.
void ResetGameCues(uint32_t player);

// ---- The game sound object ---------------------------------------------------------
// Construction: the pairs initialised, the mixes cleared, the state words
// -1, inactive, phase and step low, no layer on.
void InitCueTables(uint32_t player);
// The state words -1, inactive, lead -1, phase and step low, no layer on,
// then LoadGameCueMixes on its table; the pairs are not touched. The result
// is LoadGameCueMixes's.
int32_t ResetGameSoundObject(uint32_t player);
// The static initialiser at kGameCuePlayerPosition (no exit routine).
void GameCuePlayerInitialiser();
void GameCuePlayerExitRoutine();

void RegisterCueSlotRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
