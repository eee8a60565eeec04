// The arcade board's three-voice waveform sound generator.
//
// It is programmed through 32 nibble registers at 0x5040-0x505F of the
// board's register area and switched on by latch 1: each voice has a 16-bit
// accumulator and frequency of four nibbles each, a waveform number (of
// eight 32-step waveforms) and a volume. Every output sample sums the three
// voices' waveform samples at accumulator bits 11-15 times their volumes;
// the accumulators advance by frequency times the rate ratio (16.16 fixed
// point) and are written back into the registers. Samples are signed 16-bit
// big-endian, one channel, 48,000 a second.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/arcade_machine/arcade_cpu.h"
#include "game/support/guest.h"

namespace game {

// The built-in waveform table (256 4-bit levels) and the sample stream's
// playback parameter (a float), in the console image.
inline constexpr uint32_t kArcadeWaveformTable = 0x8201E010;
inline constexpr uint32_t kArcadeWaveformEntries = 256;
inline constexpr uint32_t kArcadeStreamParameter = 0x82000BE8;
// A waveform level l (0-15) becomes the sample l x 85 - 595.
inline constexpr int32_t kArcadeLevelStep = 85;
inline constexpr int32_t kArcadeLevelOffset = 595;
inline constexpr uint32_t kArcadeRateOne = 0x10000;

struct ArcadeVoice {
  be<uint32_t> accumulator;     // 0
  be<uint32_t> frequency;       // 4
  be<uint32_t> waveformNumber;  // 8
  be<uint32_t> volume;          // 12
  be<uint32_t> waveform;        // 16: its 32 samples
};
static_assert(sizeof(ArcadeVoice) == 20);

struct ArcadeSound {
  be<uint32_t> classTable;                    // 0
  be<int16_t> samples[kArcadeWaveformEntries];  // 4: waveform w at 32w
  be<uint32_t> remainders[3];                 // 516: the fraction carried per voice
  uint8_t enable;                             // 528
  uint8_t pad[3];
  be<uint32_t> rateRatio;                     // 532: 16.16
  ArcadeVoice voices[3];                      // 536
};
static_assert(offsetof(ArcadeSound, remainders) == 516);
static_assert(offsetof(ArcadeSound, enable) == 528);
static_assert(offsetof(ArcadeSound, rateRatio) == 532);
static_assert(offsetof(ArcadeSound, voices) == 536);
static_assert(sizeof(ArcadeSound) == 596);

inline constexpr uint32_t kArcadeSoundDestructorSlot = 0;
inline constexpr uint32_t kArcadeSoundGenerateSlot = 1;
inline constexpr uint32_t kArcadeSoundClassTable = kArcadeMachineDataBlock + 0x100;

void ConstructArcadeSound(uint32_t sound, uint32_t table, uint32_t count);
void DestroyArcadeSound(uint32_t sound, uint32_t flags);
// A null table: the built-in one and 256 entries; otherwise at most 256.
void LoadArcadeWaveforms(uint32_t sound, uint32_t table, uint32_t count);
// `count` samples into `output` (null: the voices only advance); 1, or 0
// (silence written, registers untouched) while disabled.
uint32_t ArcadeGenerateSound(uint32_t sound, uint32_t registers, uint32_t output, uint32_t count);

void WriteArcadeSoundClassTable();
void RegisterArcadeSoundRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
