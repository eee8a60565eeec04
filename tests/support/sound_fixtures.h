// Writers of the sound system's game data for tests and the game folder:
// sound configuration texts and tone banks (format 2.0, one PCM tone per
// entry, with its sample data block).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk8test {

struct ToneEntry {
  float frequency = 1000.0f;
  uint32_t rate = 48000;
  uint32_t frames = 4800;
  float amplitude = 0.5f;
  int32_t category = 0;
  int32_t priority = 500;
  int32_t probability = 100;
  int32_t limitClass = 0;
  int32_t furtherEntries = 0;  // entries after this one that its cue also plays
  // The sound's start values (levels in decibels, pitch in cents, pan in
  // radians), their random ranges and sign flags, and its envelopes.
  float level = 0.0f;
  float lowFrequencyOffset = 0.0f;
  int32_t pitch = 0;
  float pan = 0.0f;
  float spread = 0.0f;
  uint32_t signFlags = 0;
  int32_t pitchRange = 0;
  float levelRange = 0.0f, panRange = 0.0f, spreadRange = 0.0f;
  float levelTrim = 0.0f;
  int32_t soundGroup = 0;
  float categorySend = 0.0f;
  int32_t sequenceMode = 0;
  int32_t fadeInMs = 0, fadeOutMs = 0;
  bool loop = false;  // the whole tone repeats
  int32_t preset = 0;  // the 3D preset
};

struct ToneBank {
  std::string data;     // the bank data block
  std::string samples;  // the sample data block (16-bit big-endian sines)
};

// The entries follow the entry offset table (at 32), 188 bytes each.
inline constexpr uint32_t kToneBankEntrySize = 188;

ToneBank MakeToneBank(int32_t bank_id, const std::vector<ToneEntry>& tones);

// An environment description block of `presets` presets (264 bytes
// apart): ten zones each, from full level close by to silence far away,
// later presets reaching farther and with more send (a tunnel or a stand).
std::string MakeEnvironmentDescription(int32_t presets);

// A configuration text: master group 0, music, effects and voice groups 1-3
// under it, categories 0-9 under the effects group with effect slots 1-8,
// voice-limit class 0 of 64 voices and class 1 of 8, silence at -96.
std::string StandardSoundConfig();
// The same with category c under sound group category_groups[c], and the
// definitions of further sound groups (lines "grpN = PARENT LEVEL PAN PITCH").
std::string StandardSoundConfig(const std::array<int, 10>& category_groups, std::string_view more_groups = {});

// A stream file's stream: a 2048-byte RIFF WAVE header (format, sampler,
// parameter and data chunks, the data chunk's header in its last 8 bytes)
// followed by the data. PCM data is the little-endian 16-bit samples given.
struct StreamFileLayout {
  uint16_t channels = 2;
  uint32_t rate = 48000;
  int32_t loopFrame = -1;  // -1: no sampler chunk
  uint16_t noLoop = 0;     // the parameter chunk's no-loop field
  uint16_t directStereo = 0;
  bool parameterChunk = true;
  // The parameter chunk's stream level (dB, added to its group's level) and
  // sound group.
  float level = 1.0f;
  uint16_t soundGroup = 0;
  // Non-zero: a compressed format chunk (32 bytes) with this stream count
  // and one stream entry of these loop points and sub-frame byte.
  uint16_t xmaStreams = 0;
  uint32_t xmaLoopStart = 0;
  uint32_t xmaLoopEnd = 0;
  uint8_t xmaSubframes = 0;
};
std::string MakeStreamHeader(const StreamFileLayout& layout, uint32_t data_size);
std::string MakeStreamFile(const StreamFileLayout& layout, const std::vector<int16_t>& samples);
// The header, then the data bytes as given, padded with zeros to a whole
// number of 2048-byte sectors (the next stream of the file starts there).
std::string MakeStreamFileBytes(const StreamFileLayout& layout, const std::string& data);
// Interleaved samples of a sine tone per channel (channel c at frequency
// base x (c + 1)), amplitude `peak`.
std::vector<int16_t> MakeToneSamples(uint16_t channels, uint32_t frames, uint32_t rate, double base, int16_t peak);
// A StreamDirectoryBlock: the entry count at 4, start sectors from 16.
std::string MakeStreamDirectory(const std::vector<uint32_t>& sectors);

}  // namespace vk8test
