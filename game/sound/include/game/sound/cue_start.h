// The cue start: a played cue becomes start records (one per sound that is
// to play, each with an instance claimed and its voice settings computed),
// the random start values and fade envelopes of a sound, and the per-frame
// voice settings of every instance.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kSndNoPlayIdOut = int32_t(0x80000012u);

// One entry of a sound bank's data block (big-endian); its voice block
// starts at byte 40, the wave format record at 172.
struct SoundEntry {
  uint8_t reserved0[8];
  be<int32_t> submitKind;  // 0 XMA, 1 PCM
  be<uint32_t> signFlags;  // the offset takes a random sign: bit 0 pitch, 1 level, 2 pan, 3 spread
  be<uint32_t> createWord;  // the sample data's size
  be<uint32_t> sampleOffset;
  uint8_t reserved1[4];
  be<int32_t> submitArg1;  // loop start (PCM)
  be<int32_t> submitArg2;  // loop length (PCM)
  be<int32_t> furtherEntries;  // on a cue's first entry: the entries after it that the cue plays
  uint8_t reserved2[4];
  be<float> level;
  be<float> lowFrequencyOffset;
  be<int32_t> pitch;
  be<float> pan;
  uint8_t reserved3[4];
  be<float> spread;
  uint8_t reserved4[8];
  be<int32_t> preset;  // the 3D preset of a positioned sound
  uint8_t reserved5[4];
  be<int32_t> soundGroup;
  be<int32_t> limitClass;
  be<int32_t> category;
  be<float> categorySend;
  be<int32_t> priority;
  be<int32_t> probability;
  be<int32_t> sequenceMode;  // 1 stop after the first sound that prepares, 2 stop at the first that fails
  be<uint32_t> flags;        // bit 1 loop
  be<int32_t> fadeInMs;
  uint8_t reserved6[12];
  be<int32_t> fadeOutMs;
  be<float> levelTrim;
  be<int32_t> pitchRange;
  be<float> levelRange;
  be<float> panRange;
  be<float> spreadRange;
  uint8_t reserved7[16];
};
static_assert(sizeof(SoundEntry) == 172);
static_assert(offsetof(SoundEntry, submitKind) == 8);
static_assert(offsetof(SoundEntry, signFlags) == 12);
static_assert(offsetof(SoundEntry, submitArg1) == 28);
static_assert(offsetof(SoundEntry, furtherEntries) == 36);
static_assert(offsetof(SoundEntry, level) == 44);
static_assert(offsetof(SoundEntry, pitch) == 52);
static_assert(offsetof(SoundEntry, spread) == 64);
static_assert(offsetof(SoundEntry, preset) == 76);
static_assert(offsetof(SoundEntry, soundGroup) == 84);
static_assert(offsetof(SoundEntry, categorySend) == 96);
static_assert(offsetof(SoundEntry, sequenceMode) == 108);
static_assert(offsetof(SoundEntry, fadeInMs) == 116);
static_assert(offsetof(SoundEntry, fadeOutMs) == 132);
static_assert(offsetof(SoundEntry, spreadRange) == 152);

inline constexpr uint32_t kEntryVoiceBlockOffset = 40;

// Cue start preparation.
int32_t PrepareCueStart(uint32_t manager, int32_t bank_slot, int32_t cue_index, int32_t limit_class,
                        uint32_t block3d, float a, float b, int32_t c, uint32_t play_id_out, uint32_t count_out);
int32_t PrepareEntryStart(uint32_t manager, uint32_t bank_data, int32_t bank_slot, int32_t entry_index,
                          int32_t limit_class, float a, float b, int32_t c, uint32_t play_id, uint32_t block3d,
                          uint32_t record_out);
// Frees a claimed instance whose voice never started for its sound, and
// stops the voice a stolen instance still drives.
void DiscardUnstartedInstance(uint32_t manager, int32_t index);

// Random start values and fade gains.
float FadeInGain(int32_t fade_ms, int32_t elapsed_ms);
float FadeOutGain(int32_t fade_ms, int32_t elapsed_ms);
float RandomFloatOffset(float range, int32_t bipolar);
int32_t RandomIntOffset(int32_t range, int32_t bipolar);
float EvalStartLevel(uint32_t entry);
int32_t EvalStartPitch(uint32_t entry);
float EvalStartPan(uint32_t entry);
float EvalStartSpread(uint32_t entry);

}  // namespace game
