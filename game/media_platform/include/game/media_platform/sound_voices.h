// The sound voice engine: one SoundOutputVoice per output plays 16-bit
// samples, taken from one or two channel sample queues, through one source
// voice of the console audio library. A ring of 128 packet slots is filled
// from the queues and submitted packet by packet; a four-state machine
// (stopped, starting, playing, ended) is stepped once a frame; the audio
// library's completion callback counts the packets played. Record
// operations run under the voice layer's engine lock. Also the voice's
// volume and the gains of its channel map.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/media_platform/media_globals.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kVoicePacketSlots = 128;
inline constexpr int32_t kVoicePacketSlotBytes = 1024;
inline constexpr int32_t kVoiceFramesPerPacket = 256;
inline constexpr int32_t kVoiceMapEntries = 12;
inline constexpr int32_t kVoiceSpeakers = 6;
inline constexpr int32_t kVoiceCreationRate = 48000;

enum SoundVoiceState : int32_t {
  kSoundVoiceStopped = 0,
  kSoundVoiceStarting = 1,
  kSoundVoicePlaying = 2,
  kSoundVoiceEnded = 3,
};

// An entry of a channel map: input channel, speaker, gain.
struct VoiceMapEntry {
  uint8_t input;       // 0
  uint8_t speaker;     // 1
  uint8_t pad[2];      // 2
  be<float> gain;      // 4
};
static_assert(sizeof(VoiceMapEntry) == 8);

struct SoundOutputVoice {
  be<int32_t> valid;                                                // 0
  be<int32_t> state;                                                // 4
  uint8_t packets[kVoicePacketSlots][kVoicePacketSlotBytes];        // 8
  be<uint32_t> audioVoice;                                          // 131080
  be<int32_t> currentRate;                                          // 131084
  be<int64_t> submitted;                                            // 131088
  be<int64_t> completed;                                            // 131096: the completion callback's
  be<int64_t> refilled;                                             // 131104
  be<uint32_t> queues[2];                                           // 131112
  be<int32_t> channelCount;                                         // 131120
  be<int32_t> stepByteLimit;                                        // 131124
  be<int32_t> framesPerPacket;                                      // 131128
  be<int32_t> requestedRate;                                        // 131132
  VoiceMapEntry channelMap[kVoiceMapEntries];                       // 131136
  be<int32_t> pauseFlag;                                            // 131232
  be<int32_t> endFlag;                                              // 131236
};
static_assert(offsetof(SoundOutputVoice, packets) == 8);
static_assert(offsetof(SoundOutputVoice, audioVoice) == 131080);
static_assert(offsetof(SoundOutputVoice, submitted) == 131088);
static_assert(offsetof(SoundOutputVoice, completed) == 131096);
static_assert(offsetof(SoundOutputVoice, refilled) == 131104);
static_assert(offsetof(SoundOutputVoice, queues) == 131112);
static_assert(offsetof(SoundOutputVoice, channelMap) == 131136);
static_assert(offsetof(SoundOutputVoice, endFlag) == 131236);
static_assert(sizeof(SoundOutputVoice) == 131240);

// The layer's constant data (ours by role; written always): the channel-map
// template, the two configuration bytes, the rate-change constants and the
// level constants of the volume and pan.
struct VoiceLayerConstants {
  VoiceMapEntry mapTemplate[kVoiceMapEntries];  // 0
  uint8_t configByte0;                          // 96: the creation block's byte 57
  uint8_t configByte1;                          // 97: the map's entry count (12 above 11)
  uint8_t pad[6];                               // 98
  be<double> pitchScale;                        // 104: c1, Hz to the pitch's ratio
  be<double> pitchBase;                         // 112: c2, the ratio of one pitch unit
  be<double> gainBase;                          // 120: B
  be<double> gainExponentScale;                 // 128: E
  be<float> levelScale;                         // 136: K, a player's level to L
  be<float> floorLevel;                         // 140: F
  be<float> floorGain;                          // 144: G
  be<float> panTable[16];                       // 148: T, level by distance to a speaker
};
static_assert(offsetof(VoiceLayerConstants, pitchScale) == 104);
static_assert(offsetof(VoiceLayerConstants, panTable) == 148);
static_assert(sizeof(VoiceLayerConstants) == 212);

inline constexpr uint32_t kVoiceLayerConstantsAddress = kMediaPlatformDataBlock + 0xF000;
inline GuestRef<VoiceLayerConstants> VoiceConstants() {
  return GuestRef<VoiceLayerConstants>(kVoiceLayerConstantsAddress);
}
void WriteVoiceLayerConstants();

// Record operations: 0, or -1 after a message. The `Locked` forms and the
// operations marked so run under the engine lock.
int32_t CreateSoundVoice(uint32_t record_out);
int32_t CreateSoundVoiceLocked(uint32_t record_out);
int32_t DestroySoundVoice(uint32_t record);
int32_t DestroySoundVoiceLocked(uint32_t record);
// queues: the address of `count` queue references.
int32_t SetSoundVoiceSources(uint32_t record, uint32_t queues, int32_t count, int32_t step_byte_limit);
int32_t SetSoundVoiceChannelCount(uint32_t record, int32_t count);
int32_t SetSoundVoiceRate(uint32_t record, int32_t rate);
int32_t StartSoundVoice(uint32_t record);
int32_t StopSoundVoice(uint32_t record);
int32_t PauseSoundVoice(uint32_t record);
int32_t ResumeSoundVoice(uint32_t record);
int32_t MarkSoundVoiceEnd(uint32_t record);
int32_t GetSoundVoiceState(uint32_t record, uint32_t state_out);
int32_t GetSoundVoiceRate(uint32_t record, uint32_t rate_out);
// out: an int64 of frames played since the last start.
int32_t GetVoicePositionLocked(uint32_t record, uint32_t position_out);
int32_t StepSoundVoice(uint32_t record);
// Starts together the voices whose start was scheduled since the last call.
int32_t FinishVoiceUpdate();
// The audio library's completion callback: info's first word is the record.
void CountCompletedPacket(uint32_t info);

// Internal steps (the lock held), open for the tests.
int32_t GetVoicePosition(uint32_t record, uint32_t position_out);
int32_t MeasureVoiceInput(uint32_t record);
void SubmitPrimingPackets(uint32_t record, int32_t bytes);
void SubmitRefillPackets(uint32_t record, int32_t bytes);
int32_t SubmitVoicePacket(uint32_t record, int32_t slot, int32_t frames);
void ApplyVoiceRate(uint32_t record);
void StepStartingVoice(uint32_t record);
void StepPlayingVoice(uint32_t record);

// Levels: a player's integer level to L (K x value) and L to a linear gain.
float VoiceLevelFromValue(int32_t value);
float VoiceGainOfLevel(float level);
// Under the engine lock: the voice's overall level. The record is not
// checked.
int32_t SetVoiceVolume(uint32_t record, float level);
// One map entry's gain (entry input x 6 + speaker): 0, or -1 after a message.
int32_t SetVoiceChannelLevel(uint32_t record, int32_t input, int32_t speaker, float level);
int32_t SetVoiceChannelLevelLocked(uint32_t record, int32_t input, int32_t speaker, float level);

void RegisterSoundVoiceRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
