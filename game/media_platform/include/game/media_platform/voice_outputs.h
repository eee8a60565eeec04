// The layer's voice outputs as the sound outputs call them: least so far
// ("[stand-in]" once). 32 records keep the channel rings, flags and settings
// they are given; nothing is played and no sample is taken from the rings.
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
  be<int32_t> volume;     // 12
};
static_assert(sizeof(VoiceOutput) == 16);

inline constexpr uint32_t kVoiceOutputsAddress = kMediaPlatformDataBlock + 0xA600;
static_assert(0xA600 + kVoiceOutputCount * sizeof(VoiceOutput) <= 0xC000);
inline uint32_t VoiceOutputAddress(uint32_t index) { return kVoiceOutputsAddress + index * uint32_t(sizeof(VoiceOutput)); }

// rings: the address of an array of `channels` ring addresses. The first
// free record, or 0 when all 32 are in use.
uint32_t VoiceOutCreate(uint32_t rings, int32_t channels);
void VoiceOutRelease(uint32_t voice);
void VoiceOutSetRunning(uint32_t voice, int32_t flag);
void VoiceOutStop(uint32_t voice);
void VoiceOutSetHold(uint32_t voice, int32_t flag);
// 2 while running, else 0.
int32_t VoiceOutGetState(uint32_t voice);
int32_t ServiceVoiceOutputs();

}  // namespace game
