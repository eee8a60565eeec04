// The sound output layer: 32 output slots for the movie sound player, each
// owning one voice of the voice engine (sound_voices.h) that plays the
// slot's one or two channel sample queues; the per-frame step of all voices;
// the volume, the pan and the explicit speaker levels of a slot. The sound
// player serialises its calls with the middleware lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/media_platform/media_globals.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kSoundOutputSlotCount = 32;
// The most bytes a voice takes from each channel queue in one step.
inline constexpr int32_t kSoundOutputStepByteLimit = 8224;

struct SoundOutputSlot {
  be<int32_t> inUse;         // 0
  be<int32_t> channelCount;  // 4
  be<int32_t> volume;        // 8: the last volume set
  be<int32_t> pan[2];        // 12: the last pan set, per input channel
  be<uint32_t> queues[2];    // 20: the channel sample queues
  be<uint32_t> voice;        // 28: SoundOutputVoice, or 0
  be<int32_t> levelsSet;     // 32: explicit speaker levels switched the pan off
};
static_assert(offsetof(SoundOutputSlot, pan) == 12);
static_assert(offsetof(SoundOutputSlot, queues) == 20);
static_assert(offsetof(SoundOutputSlot, voice) == 28);
static_assert(sizeof(SoundOutputSlot) == 36);

inline constexpr uint32_t kSoundOutputSlotsAddress = kMediaPlatformDataBlock + 0xA600;
static_assert(0xA600 + kSoundOutputSlotCount * sizeof(SoundOutputSlot) <= 0xB600);
inline uint32_t SoundOutputSlotAddress(uint32_t index) {
  return kSoundOutputSlotsAddress + index * uint32_t(sizeof(SoundOutputSlot));
}
inline GuestRef<SoundOutputSlot> SlotAt(uint32_t slot) { return GuestRef<SoundOutputSlot>(slot); }

// The first user starts the voice layer and clears the slot table.
void VoiceOutInit();
// The last user releases every slot in use and stops the voice layer.
void VoiceOutShutdown();
// queues: the address of `count` queue references. A slot, or 0 when all 32
// are taken or the voice cannot be made.
uint32_t VoiceOutCreate(uint32_t queues, int32_t count);
void VoiceOutRelease(uint32_t slot);
void VoiceOutStop(uint32_t slot);
// Stops the voice when the flag is not 0.
void VoiceOutStopIfFlag(uint32_t slot, int32_t flag);
// Flag 1 starts the voice; any other flag stops it.
void VoiceOutSetRunning(uint32_t slot, int32_t flag);
// The frames played since the start (low 32 bits) and the voice's rate;
// nothing is written for a slot without a voice.
void VoiceOutGetPosition(uint32_t slot, uint32_t position_out, uint32_t rate_out);
// The 16-bit samples waiting in the first channel queue.
int32_t VoiceOutGetQueuedSamples(uint32_t slot);
int32_t VoiceOutMaxValue(uint32_t slot);
// 2 while the voice plays, else 0.
int32_t VoiceOutGetState(uint32_t slot);
// Steps every voice; the voices scheduled meanwhile start together.
void VoiceOutExecuteServer();
void VoiceOutSetChannelCount(uint32_t slot, int32_t count);
void VoiceOutSetSampleRate(uint32_t slot, int32_t rate);
// Volume, pan and speaker levels in the player's level unit (hundredths of
// a decibel, 0 full); pan -15 is speaker 0, +15 speaker 1, 0 speaker 2.
void VoiceOutSetVolume(uint32_t slot, int32_t volume);
void VoiceOutSetPan(uint32_t slot, int32_t input, int32_t pan);
void VoiceOutSetSpeakerLevel(uint32_t slot, int32_t input, int32_t speaker, int32_t level);
void VoiceOutSetEndFlag(uint32_t slot);
// Flag not 0 holds the voice; 0 lets it go on.
void VoiceOutSetPause(uint32_t slot, int32_t flag);

// Under the library lock: routes a sound output's input channel to a
// speaker at a level (its voice's explicit speaker level). A null output or
// one not in use is logged.
void RouteOutputChannel(uint32_t output, int32_t channel, int32_t speaker, int32_t level);

}  // namespace game
