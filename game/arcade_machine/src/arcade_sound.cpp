// The three-voice waveform sound generator.
#include <algorithm>
#include <array>
#include <cstring>

#include "console/heap.h"
#include "game/arcade_machine/arcade_sound.h"

namespace game {
namespace {

// Mixes three looping 32-sample waveforms into signed 16-bit output, driven by a bank of four-bit
// registers. Construction fills the sample table from waveform nibbles and leaves the generator
// disabled. Each enabled call of ArcadeGenerateSound decodes the registers into voices, steps
// their accumulators once per output sample and writes the accumulators back, so the registers
// carry the phase from one call to the next. The fractional remainders of a scaled rate are kept
// in the sound object instead.
struct VoiceRegisters {
  uint32_t accumulator;  // the first of four nibble registers, lowest nibble first
  uint32_t frequency;
  uint32_t waveform;
  uint32_t volume;
};
// Four-nibble fields run upward from the index given: voice 0 has its accumulator in registers 1
// to 4 and its frequency in 17 to 20. The fields of the three voices do not overlap, and the
// highest index used is 31.
constexpr VoiceRegisters kVoiceRegisters[3] = {{1, 17, 5, 21}, {6, 22, 10, 26}, {11, 27, 15, 31}};

// Bits above the low four of a register are ignored. Registers holding 1, 2, 3, 4 give 0x4321, and
// the result never exceeds 0xFFFF.
uint32_t Nibbles(const uint8_t* registers, uint32_t first) {
  uint32_t value = 0;
  for (uint32_t k = 0; k < 4; ++k) value |= uint32_t(registers[first + k] & 15) << (4 * k);
  return value;
}

// A working copy for the mixing loop. Its waveform is a host pointer, while the ArcadeVoice record
// holds the guest address of the same samples.
struct Voice {
  uint32_t accumulator, frequency, volume;
  const be<int16_t>* waveform;
};

}  // namespace

void ConstructArcadeSound(uint32_t sound, uint32_t table, uint32_t count) {
  ArcadeSound& s = *GuestRef<ArcadeSound>(sound);
  s.classTable = kArcadeSoundClassTable;
  // Clearing comes before loading because a short waveform table fills only the front of the
  // samples; the rest then plays as zero.
  std::memset(s.samples, 0, sizeof(s.samples));
  for (auto& remainder : s.remainders) remainder = 0;
  s.enable = 0;
  s.rateRatio = kArcadeRateOne;
  LoadArcadeWaveforms(sound, table, count);
}

// Bit 0 of flags asks for the object's memory to be freed too; without it the storage stays with
// the caller.
void DestroyArcadeSound(uint32_t sound, uint32_t flags) {
  GuestRef<ArcadeSound>(sound)->classTable = kArcadeSoundClassTable;
  if (flags & 1) console::OperatorDelete(sound);
}

void LoadArcadeWaveforms(uint32_t sound, uint32_t table, uint32_t count) {
  // A zero table selects the built-in waveforms, and the count passed with it is ignored.
  if (table == 0) {
    table = kArcadeWaveformTable;
    count = kArcadeWaveformEntries;
  }
  // Limits the writes to kArcadeWaveformEntries samples. A smaller count leaves the later samples
  // as they were.
  count = std::min(count, kArcadeWaveformEntries);
  ArcadeSound& s = *GuestRef<ArcadeSound>(sound);
  for (uint32_t i = 0; i < count; ++i) {
    s.samples[i] = int16_t((Load<uint8_t>(table + i) & 15) * kArcadeLevelStep - kArcadeLevelOffset);
  }
}

uint32_t ArcadeGenerateSound(uint32_t sound, uint32_t registers, uint32_t output, uint32_t count) {
  ArcadeSound& s = *GuestRef<ArcadeSound>(sound);
  // While disabled, the output is filled with silence and the registers and remainders stay
  // untouched, so the voices resume at the same phase.
  if (s.enable == 0) {
    if (output != 0) std::memset(GuestToHost(output), 0, 2 * std::size_t(count));
    return 0;
  }
  uint8_t* r = GuestToHost(registers);
  std::array<Voice, 3> voices;
  for (uint32_t v = 0; v < 3; ++v) {
    const VoiceRegisters& at = kVoiceRegisters[v];
    ArcadeVoice& record = s.voices[v];
    record.accumulator = Nibbles(r, at.accumulator);
    record.frequency = Nibbles(r, at.frequency);
    record.waveformNumber = r[at.waveform] & 7u;
    record.volume = r[at.volume] & 15u;
    // A waveform is 32 samples of two bytes, hence 64 here and 32 in the host pointer below.
    // Waveform 3 starts 192 bytes, or 96 samples, into the table.
    record.waveform = sound + uint32_t(offsetof(ArcadeSound, samples)) + 64 * record.waveformNumber;
    voices[v] = {record.accumulator, record.frequency, record.volume, s.samples + 32 * record.waveformNumber};
  }
  const uint32_t ratio = s.rateRatio;
  const uint32_t whole = ratio >> 16, fraction = ratio & 0xFFFF;
  uint32_t remainders[3] = {s.remainders[0], s.remainders[1], s.remainders[2]};
  auto advance = [&](uint32_t v) {
    Voice& voice = voices[v];
    if (ratio == kArcadeRateOne) {
      voice.accumulator += voice.frequency;
      return;
    }
    // The ratio is 16.16 fixed point. With frequency 3 and ratio 0x18000, t is 0x18000: the first
    // step adds 3 + 1 and keeps 0x8000, the second adds 3 + 1 + 1 by the carry, making 9 in two
    // steps, or 4.5 each. Frequency and fraction are both below 0x10000, so the product fits in 32
    // bits.
    const uint32_t t = voice.frequency * fraction;
    const uint32_t sum = remainders[v] + (t & 0xFFFF);
    voice.accumulator += voice.frequency * whole + (t >> 16) + (sum >> 16);
    remainders[v] = sum & 0xFFFF;
  };
  // With no output buffer the voices still advance by count samples, so their phase stays in step
  // with time.
  if (output == 0) {
    for (uint32_t v = 0; v < 3; ++v) {
      if (ratio == kArcadeRateOne) {
        voices[v].accumulator += voices[v].frequency * count;
      } else {
        for (uint32_t n = 0; n < count; ++n) advance(v);
      }
    }
  } else {
    uint8_t* out = GuestToHost(output);
    for (uint32_t n = 0; n < count; ++n) {
      int32_t sample = 0;
      for (const Voice& voice : voices) {
        // Bits 11 to 15 of the accumulator pick the sample, so 0x0800 selects entry 1 and 0x10000
        // is back at entry 0.
        sample += int32_t(int16_t(voice.waveform[(voice.accumulator >> 11) & 31])) * int32_t(voice.volume);
      }
      // The sample is stored high byte first, whatever the host's byte order.
      out[2 * n] = uint8_t(uint32_t(sample) >> 8);
      out[2 * n + 1] = uint8_t(sample);
      for (uint32_t v = 0; v < 3; ++v) advance(v);
    }
  }
  for (uint32_t v = 0; v < 3; ++v) {
    s.remainders[v] = remainders[v];
    s.voices[v].accumulator = voices[v].accumulator;
    const uint32_t first = kVoiceRegisters[v].accumulator;
    // Only the low 16 bits fit in the four registers. The bits lost do not affect the sound,
    // because the waveform index uses none above bit 15.
    for (uint32_t k = 0; k < 4; ++k) r[first + k] = uint8_t((voices[v].accumulator >> (4 * k)) & 15);
  }
  return 1;
}

}  // namespace game
