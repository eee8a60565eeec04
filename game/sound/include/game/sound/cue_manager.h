// The cue manager: the one object that holds the sound bank registry, the
// 192 cue instances (instance i drives engine voice i), the start list, the
// output mode and the level constants.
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

inline constexpr int32_t kSndNoSuchPlayId = int32_t(0x8000000Fu);
inline constexpr int32_t kSndBadStartKind = int32_t(0x80000014u);

// The CueManager constructor: initial values, the three owned objects.
uint32_t ConstructCueManager(uint32_t manager);
// Reads the configuration, builds the sound groups, readies the registry.
int32_t InitCueManager(uint32_t manager, uint32_t config, uint32_t wave_table);
void ReleaseCueManagerObjects(uint32_t manager);

// Cue operations (by play id; they find the cue manager themselves).
int32_t PlayCue(int32_t bank_id, int32_t cue_index, float a, float b, int32_t c, uint32_t play_id_out);
int32_t PlayCueDefault(int32_t bank_id, int32_t cue_index, uint32_t play_id_out);
int32_t PlayCueById(int32_t bank_id, int32_t cue_index, int32_t limit_class, float a, float b, int32_t c,
                    uint32_t play_id_out);
// Copies start record `index` of the manager's start list to record_out;
// an index outside the list gives 0x80000000.
int32_t CopyStartRecord(uint32_t manager, int32_t index, uint32_t record_out);
int32_t PlayCueEx(int32_t bank_slot, int32_t cue_index, int32_t limit_class, float a, float b, int32_t c,
                  uint32_t block3d, uint32_t play_id_out);
int32_t StartCueSound(int32_t bank_slot, uint32_t record);
int32_t StopAllCues();
int32_t StopCueByPlayId(uint32_t play_id);
int32_t SetCueParams(uint32_t play_id, float a, float b, int32_t c);
int32_t SetCueParamA(uint32_t play_id, float a);
int32_t SetCueParamB(uint32_t play_id, float b);
int32_t SetCueParamInt(uint32_t play_id, int32_t c);
int32_t ReadCueParamA(uint32_t manager, uint32_t play_id, uint32_t out);
int32_t GetCueParamA(uint32_t play_id, uint32_t out);
int32_t UpdateCueInstances(uint32_t play_id, float a, float b, int32_t c, uint32_t block3d);
int32_t TestCueFinished(uint32_t manager, uint32_t play_id);
int32_t TestCuePlaying(uint32_t manager, uint32_t play_id);
int32_t IsCueFinished(uint32_t play_id);
int32_t IsCuePlaying(uint32_t play_id);
uint32_t GetInstancePlayId(int32_t index);
int32_t GetCueSoundValue(uint32_t play_id);
int32_t StopBankInstances(int32_t bank_slot);
// The index of the first instance carrying the play id (kCueInstanceCount
// when none does, or there is no manager). The instances before it carry
// other ids, so a caller that has just found it, and changed no play id
// since, may start the routines below there rather than at instance 0: they
// then give what SetCueParamA, UpdateCueInstances and GetCueSoundValue give.
uint32_t FirstInstanceWithPlayId(uint32_t play_id);
int32_t SetCueParamAFrom(uint32_t first, uint32_t play_id, float a);
int32_t UpdateCueInstancesFrom(uint32_t first, uint32_t play_id, float a, float b, int32_t c, uint32_t block3d);
int32_t CueSoundValueFrom(uint32_t first, uint32_t play_id);
// Parameter A of instance `index` (below kCueInstanceCount) of the current
// manager, which must exist.
float InstanceParamA(uint32_t index);

// Instance table operations of the frame update.
void AdvanceInstanceClocks(uint32_t table, int32_t elapsed_ms);
void StepInstanceState(uint32_t table, int32_t index, int32_t voice_active);
// The voice settings of instance `index` for this frame: 0 to apply them,
// else the voice is left as it is.
int32_t UpdateCueInstanceFrame(uint32_t manager, int32_t index, uint32_t settings);

}  // namespace game
