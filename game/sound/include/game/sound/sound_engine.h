// The audio engine object: the wave table (registered sound samples), the
// voice table (one engine voice per cue instance) and the ten category
// voices, over the console's audio library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kWaveSlotCount = 512;
inline constexpr uint32_t kEngineVoiceCount = 192;
inline constexpr uint32_t kCategoryCount = 10;
inline constexpr uint32_t kSpeakerCount = 6;

// One registered sample: the bank registry's six description words.
struct WaveSlot {
  be<uint32_t> inUse;           // 0 free, 1 holds a description
  be<uint32_t> owner;           // the engine object
  be<uint32_t> description[6];  // 0: 0; 1: data size; 2: data address; 3: format record; 4, 5: registry's
};
static_assert(sizeof(WaveSlot) == 32);

struct WaveTable {
  be<uint32_t> owner;
  be<uint32_t> reserved;
  WaveSlot slots[kWaveSlotCount];
};
static_assert(sizeof(WaveTable) == 16392);

struct EngineVoice {
  be<uint32_t> owner;
  be<uint32_t> voice;          // the library's source voice, 0 none
  be<uint32_t> categoryVoice;  // the category voice it sends to, 0 none
  uint8_t status;              // written by the library: 0x20 ended, 0x03 active
  uint8_t statusPad[3];
  be<uint32_t> waveIndex;
  be<uint32_t> stopRequested;
  be<uint32_t> state;  // 0 unbound, 1 bound
  be<float> sendLevel;
  be<float> secondSendLevel;
  be<int32_t> category;  // 0-9, -1 none
  uint8_t reserved[8];
};
static_assert(sizeof(EngineVoice) == 48);
static_assert(offsetof(EngineVoice, status) == 12);
static_assert(offsetof(EngineVoice, sendLevel) == 28);
static_assert(offsetof(EngineVoice, category) == 36);

struct VoiceTable {
  be<uint32_t> owner;
  EngineVoice voices[kEngineVoiceCount];
};
static_assert(sizeof(VoiceTable) == 9220);

struct SoundEngineObject {
  be<uint32_t> owner;
  WaveTable waveTable;
  VoiceTable voiceTable;
  be<uint32_t> categoryVoices[kCategoryCount];
};
static_assert(sizeof(SoundEngineObject) == 25656);
static_assert(offsetof(SoundEngineObject, waveTable) == 4);
static_assert(offsetof(SoundEngineObject, voiceTable) == 16396);
static_assert(offsetof(SoundEngineObject, categoryVoices) == 25616);

// Wave format record, as the binds read it (big-endian): PCM at 2 the
// channel count (low byte used), at 4 the rate, at 14 the bits per sample;
// XMA at 8 the stream count, from 12 one record per stream.
struct PcmWaveFormat {
  be<uint16_t> formatTag;
  be<uint16_t> channels;
  be<uint32_t> sampleRate;
  be<uint32_t> bytesPerSecond;
  be<uint16_t> blockAlign;
  be<uint16_t> bitsPerSample;
};
static_assert(sizeof(PcmWaveFormat) == 16);
struct XmaStreamFormat {
  be<uint32_t> bytesPerSecond;
  be<uint32_t> sampleRate;
  be<uint32_t> loopStart;
  be<uint32_t> loopEnd;
  uint8_t subframes;
  uint8_t channels;
  be<uint16_t> channelMask;
};
static_assert(sizeof(XmaStreamFormat) == 20);
struct XmaWaveFormat {
  uint8_t header[8];
  be<uint16_t> streamCount;
  uint8_t pad[2];
  XmaStreamFormat streams[1];  // streamCount of them
};
static_assert(offsetof(XmaWaveFormat, streams) == 12);

// Engine object.
uint32_t ConstructSoundEngine(uint32_t engine);
int32_t InitSoundEngine(uint32_t engine);
int32_t SetCategoryEffect(uint32_t engine, uint32_t category, int32_t effect_index);
void ShutdownSoundEngine(uint32_t engine);
void DestroySoundEngine(uint32_t engine);
int32_t CreateCategoryVoices(uint32_t engine);
void ReleaseCategoryVoices(uint32_t engine);

// Engine pools.
uint32_t ConstructEnginePools(uint32_t engine);
int32_t InitEnginePools(uint32_t engine, uint32_t owner_record);
void ShutdownEnginePools(uint32_t engine);
void DestroyEnginePools(uint32_t engine);
void PollEngineVoices(uint32_t engine);
uint32_t ConstructWaveTable(uint32_t table);
int32_t InitWaveTable(uint32_t table, uint32_t owner_record);
void DestroyWaveTable(uint32_t table);
uint32_t ConstructVoiceTable(uint32_t table);
int32_t InitVoiceTable(uint32_t table, uint32_t owner_record);
void DestroyVoiceTable(uint32_t table);
int32_t PollVoiceTable(uint32_t table);
uint32_t GetEngineVoice(uint32_t table, int32_t index);
// The first free wave slot filled from the six description words that start
// 8 bytes into `record`: its index, -1 when the fill fails, -3 when all 512
// slots are in use.
int32_t AddWave(uint32_t table, uint32_t record);
uint32_t GetWaveSlot(uint32_t table, uint32_t index);
int32_t ReleaseWave(uint32_t table, uint32_t index);

// Wave slots.
void ConstructWaveSlot(uint32_t slot);
void InitWaveSlot(uint32_t slot, uint32_t owner_record);
int32_t IsWaveSlotUsed(uint32_t slot);
int32_t FillWaveSlot(uint32_t slot, uint32_t description);

// Engine voices (-2: the record is not bound).
void ConstructEngineVoice(uint32_t rec);
int32_t InitEngineVoice(uint32_t rec, uint32_t owner_record);
int32_t SetEngineVoiceCategory(uint32_t rec, int32_t category);
void SetEngineVoiceSends(uint32_t rec, float send_level, float second_level);
int32_t BindPcmVoice(uint32_t rec, uint32_t wave_index, int32_t mode, int32_t loop_start, int32_t loop_length);
int32_t BindXmaVoice(uint32_t rec, uint32_t wave_index, int32_t mode);
int32_t BindEngineVoice(uint32_t rec, uint32_t wave_index, int32_t kind, int32_t mode, int32_t loop_start,
                        int32_t loop_length);
int32_t CreatePcmVoice(uint32_t rec, uint32_t wave_index, int32_t mode, int32_t loop_start, int32_t loop_length);
int32_t CreateXmaVoice(uint32_t rec, uint32_t wave_index, int32_t mode);
int32_t RouteEngineVoice(uint32_t rec, uint32_t channel_count);
int32_t StartEngineVoice(uint32_t rec);
int32_t CheckEngineVoice(uint32_t rec);
int32_t StopEngineVoice(uint32_t rec);
int32_t RequestEngineVoiceStop(uint32_t rec);
int32_t SetEngineVoiceLevel(uint32_t rec, float level);
int32_t SetEngineVoicePitch(uint32_t rec, float pitch);
int32_t SetEngineVoiceSpeakerLevels(uint32_t rec, uint32_t levels, int32_t count);
int32_t IsEngineVoiceActive(uint32_t rec);
void PollEngineVoice(uint32_t rec);
void ReleaseEngineVoice(uint32_t rec);
void DestroyEngineVoice(uint32_t rec);

}  // namespace game
