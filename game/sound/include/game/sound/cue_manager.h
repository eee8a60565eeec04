// The cue manager: the one object that holds the sound bank registry, the
// 192 cue instances (instance i drives engine voice i), the start list, the
// output mode and the level constants.
//
// This build has the object, its output mode and level conversion, and the
// instance clocks; the sound configuration, the sound groups, the instance
// state step, the ramps and the per-instance frame computation stand in with
// the least the frame update needs (each says so in the log once).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kCueInstanceCount = 192;
inline constexpr uint32_t kCueStartRecordCount = 32;
inline constexpr uint32_t kSoundBankRegistrySize = 131856;

struct CueStartRecord {
  be<float> level;
  be<float> pitch;
  be<float> channelLevels[6];
  be<int32_t> submitKind;
  be<int32_t> loop;
  be<int32_t> submitArg1;
  be<int32_t> submitArg2;
  be<int32_t> category;
  be<float> send1;
  be<float> send2;
  be<int32_t> entryIndex;
  be<int32_t> instanceIndex;
};
static_assert(sizeof(CueStartRecord) == 68);

struct CueManager {
  be<int32_t> lastElapsedMs;
  be<uint32_t> lastPlayId;
  be<int32_t> outputMode;
  be<float> levelScale;
  be<float> silenceLevel;
  CueStartRecord startList[kCueStartRecordCount];
  be<uint32_t> registry;
  be<uint32_t> instances;
  be<uint32_t> levelMath;
};
static_assert(sizeof(CueManager) == 2208);
static_assert(offsetof(CueManager, silenceLevel) == 16);
static_assert(offsetof(CueManager, registry) == 2196);

struct CueInstance {
  be<uint32_t> playId;
  be<int32_t> bankSlot;
  be<uint32_t> state;  // 0 free, 1 playing, 2 starting, 4 stopping
  be<uint32_t> reserved;
  be<uint32_t> sound;
  be<float> startLevel;
  be<float> startPan;
  be<int32_t> startPitch;
  be<float> startSpread;
  be<int32_t> limitClass;
  be<int32_t> positioned;
  be<int32_t> playMs;
  be<int32_t> stopMs;
  be<float> params3D[11];
  be<float> paramA;
  be<float> paramB;
  be<int32_t> paramC;
};
static_assert(sizeof(CueInstance) == 108);
static_assert(offsetof(CueInstance, playMs) == 44);
static_assert(offsetof(CueInstance, paramA) == 96);

struct CueInstanceTable {
  CueInstance records[kCueInstanceCount];
  be<uint32_t> reserved;
};
static_assert(sizeof(CueInstanceTable) == 20740);

inline constexpr uint32_t kCueInstanceFree = 0;
inline constexpr uint32_t kCueInstancePlaying = 1;
inline constexpr uint32_t kCueInstanceStarting = 2;
inline constexpr uint32_t kCueInstanceStopping = 4;

// The per-instance result of the frame computation.
struct VoiceSettings {
  be<float> level;
  be<float> pitch;
  be<float> channelLevels[6];
  be<float> send1;
  be<float> send2;
  be<int32_t> action;  // 1: stop and release the voice
};
static_assert(sizeof(VoiceSettings) == 44);

// The CueManager constructor: initial values, the three owned objects.
uint32_t ConstructCueManager(uint32_t manager);
int32_t InitCueManager(uint32_t manager, uint32_t config, uint32_t wave_table);
void ReleaseCueManagerObjects(uint32_t manager);
// The registry's shut-down: every registered bank's waves released, the
// registry emptied.
void ShutdownBankRegistry(uint32_t registry);

// The sound groups' effect index of category c (group 64 + c), -1 for none.
int32_t GetCategoryEffectPreset(uint32_t manager, int32_t category);
// Takes and clears the effect-changed flag of category c's group.
int32_t TakeCategoryEffectChanged(uint32_t manager, int32_t category);

// Instance table operations of the frame update.
void AdvanceInstanceClocks(uint32_t table, int32_t elapsed_ms);
void StepInstanceState(uint32_t table, int32_t index, int32_t voice_active);
int32_t UpdateCueInstanceFrame(uint32_t manager, int32_t index, uint32_t settings);
// Advances the cue volume ramps by the elapsed milliseconds.
void UpdateCueRamps(uint32_t ramp_table, int32_t elapsed_ms);
// The static cue ramp table.
uint32_t CueRampTable();

}  // namespace game
