// The layer's voice outputs as the sound outputs call them: least so far
// ("[stand-in]" once). 32 records keep the channel rings, flags and settings
// they are given; nothing is played and no sample is taken from the rings
// (a consumer of the rings, such as the tests' recording voices, plays
// them through the records' fields).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/media_platform/media_globals.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kVoiceOutputCount = 32;

struct VoiceOutput {
  uint8_t inUse;          // 0
  uint8_t running;        // 1
  uint8_t hold;           // 2
  uint8_t channelCount;   // 3
  be<uint32_t> rings[2];  // 4: the channel rings
  be<int32_t> volume;     // 12: the level last set
  be<int16_t> pan[2];     // 16: the pan last set, clamped to -15..+15
  be<uint32_t> samplesPlayed;  // 20: 0 at every start; a ring consumer counts here
  be<uint32_t> sampleRate;     // 24
  uint8_t endOfData;           // 28: no more data follows
  uint8_t routed;              // 29: set by RouteOutputChannel; pans then move no level
  uint8_t slotMask[2];         // 30: per channel, the speaker slots routed (bit per slot)
  be<int32_t> levels[2][6];    // 32: per channel and speaker slot, the level routed
};
static_assert(sizeof(VoiceOutput) == 80);

inline constexpr uint32_t kVoiceOutputsAddress = kMediaPlatformDataBlock + 0xA600;
static_assert(0xA600 + kVoiceOutputCount * sizeof(VoiceOutput) <= 0xC000);
inline uint32_t VoiceOutputAddress(uint32_t index) { return kVoiceOutputsAddress + index * uint32_t(sizeof(VoiceOutput)); }

// rings: the address of an array of `channels` ring addresses. The first
// free record, or 0 when all 32 are in use.
uint32_t VoiceOutCreate(uint32_t rings, int32_t channels);
void VoiceOutRelease(uint32_t voice);
// Flag 1 starts the voice (its played count and end flag cleared); any
// other flag stops it.
void VoiceOutSetRunning(uint32_t voice, int32_t flag);
void VoiceOutStop(uint32_t voice);
// Stops the voice when the flag is not 0.
void VoiceOutStopIfFlag(uint32_t voice, int32_t flag);
// The samples waiting in the first channel ring (its data side's bytes / 2).
int32_t VoiceOutQueuedSamples(uint32_t voice);
// 0, or -1 (logged) for a count other than 1 or 2 or no voice.
int32_t VoiceOutSetChannelCount(uint32_t voice, int32_t channels);
void VoiceOutSetSampleRate(uint32_t voice, uint32_t rate);
void VoiceOutSetEndFlag(uint32_t voice);
void VoiceOutSetHold(uint32_t voice, int32_t flag);
void VoiceOutSetVolume(uint32_t voice, int32_t level);
void VoiceOutSetPan(uint32_t voice, int32_t channel, int32_t pan);
// The samples played (low 32 bits) and the sample rate.
void VoiceOutGetPosition(uint32_t voice, uint32_t samples_out, uint32_t rate_out);
// 2 while running, else 0.
int32_t VoiceOutGetState(uint32_t voice);
int32_t ServiceVoiceOutputs();
// Under the library lock: the level of the sound output's voice's channel in
// a speaker slot (0..5), and the voice marked as routed. A null output or
// one not in use is logged.
void RouteOutputChannel(uint32_t output, int32_t channel, int32_t slot, int32_t level);

}  // namespace game
