/*
 * Builds sound test data in memory as byte strings: tone banks, environment presets, a text
 * configuration, stream files and a stream directory. Bank, environment and directory words are
 * big-endian, while the RIFF stream headers and their samples are little-endian, so each side has
 * its own write helper. Stream files start with a fixed 2048-byte header from MakeStreamHeader, to
 * which the two file builders add the sample data. Tones are computed sines, so the same arguments
 * describe the same signal.
 */
#include "sound_fixtures.h"

#include <bit>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

namespace vk8test {

namespace {

// Stores big-endian and grows the string with zeros when the word lies past its end. It never
// shrinks the string, so fields can be written in any order.
void PutBankWord(std::string& bytes, std::size_t at, uint32_t value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4, '\0');
  for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (24 - 8 * i));
}
void PutBankFloat(std::string& bytes, std::size_t at, float value) {
  PutBankWord(bytes, at, std::bit_cast<uint32_t>(value));
}
void PutBankHalf(std::string& bytes, std::size_t at, uint16_t value) {
  if (bytes.size() < at + 2) bytes.resize(at + 2, '\0');
  bytes[at] = char(value >> 8);
  bytes[at + 1] = char(value);
}

}  // namespace

ToneBank MakeToneBank(int32_t bank_id, const std::vector<ToneEntry>& tones) {
  ToneBank bank;
  std::string& d = bank.data;
  // The entries start at the first multiple of 16 after the 32-byte header and the offset table.
  // Five tones end at 52, so the first entry is at 64; three end at 44, which gives 48.
  const std::size_t first = (32 + 4 * tones.size() + 15) & ~std::size_t{15};
  d.assign(first + kToneBankEntrySize * tones.size(), '\0');
  d[1] = 2;  // format 2.0
  d[2] = 0;
  PutBankWord(d, 8, uint32_t(bank_id));
  PutBankWord(d, 12, uint32_t(tones.size()));
  PutBankWord(d, 24, 32);  // the entry offset table
  for (std::size_t e = 0; e < tones.size(); ++e) {
    const ToneEntry& t = tones[e];
    const std::size_t entry = first + kToneBankEntrySize * e;
    PutBankWord(d, 32 + 4 * e, uint32_t(entry));
    // Read before this tone's samples are appended, so it is the byte position where they begin in
    // the sample data all tones share.
    const uint32_t offset = uint32_t(bank.samples.size());
    for (uint32_t i = 0; i < t.frames; ++i) {
      const double v = t.amplitude * std::sin(2.0 * std::numbers::pi * t.frequency * i / t.rate);
      // The amplitude must stay within -1 to 1, or the rounded value no longer fits 16 bits.
      const int16_t sample = int16_t(std::lround(v * 32767.0));
      bank.samples.push_back(char(uint16_t(sample) >> 8));
      bank.samples.push_back(char(uint16_t(sample) & 0xFF));
    }
    PutBankWord(d, entry + 8, 1);  // PCM
    PutBankWord(d, entry + 16, 2 * t.frames);
    PutBankWord(d, entry + 20, offset);
    PutBankWord(d, entry + 12, t.signFlags);
    // A tone without a loop keeps the zeros the assign above put in these three words.
    if (t.loop) {
      PutBankWord(d, entry + 28, 0);
      PutBankWord(d, entry + 32, t.frames);
      PutBankWord(d, entry + 112, 2);
    }
    PutBankWord(d, entry + 36, uint32_t(t.furtherEntries));
    PutBankFloat(d, entry + 44, t.level);
    PutBankFloat(d, entry + 48, t.lowFrequencyOffset);
    PutBankWord(d, entry + 52, uint32_t(t.pitch));
    PutBankFloat(d, entry + 56, t.pan);
    PutBankFloat(d, entry + 64, t.spread);
    PutBankWord(d, entry + 76, uint32_t(t.preset));
    PutBankWord(d, entry + 84, uint32_t(t.soundGroup));
    PutBankFloat(d, entry + 96, t.categorySend);
    PutBankWord(d, entry + 108, uint32_t(t.sequenceMode));
    PutBankWord(d, entry + 116, uint32_t(t.fadeInMs));
    PutBankWord(d, entry + 132, uint32_t(t.fadeOutMs));
    PutBankFloat(d, entry + 136, t.levelTrim);
    PutBankWord(d, entry + 140, uint32_t(t.pitchRange));
    PutBankFloat(d, entry + 144, t.levelRange);
    PutBankFloat(d, entry + 148, t.panRange);
    PutBankFloat(d, entry + 152, t.spreadRange);
    PutBankWord(d, entry + 88, uint32_t(t.limitClass));
    PutBankWord(d, entry + 92, uint32_t(t.category));
    PutBankWord(d, entry + 100, uint32_t(t.priority));
    PutBankWord(d, entry + 104, uint32_t(t.probability));
    // The tail: the PCM format record.
    PutBankHalf(d, entry + 172, 1);
    PutBankHalf(d, entry + 174, 1);
    PutBankWord(d, entry + 176, t.rate);
    // One 16-bit channel takes 2 bytes a frame, so a rate of 48000 gives 96000 bytes a second.
    PutBankWord(d, entry + 180, 2 * t.rate);
    PutBankHalf(d, entry + 184, 2);
    PutBankHalf(d, entry + 186, 16);
  }
  return bank;
}

// Writes a 16-byte header and one 264-byte block for each preset. A count of zero gives the header
// alone.
std::string MakeEnvironmentDescription(int32_t presets) {
  std::string d(16, '\0');
  PutBankWord(d, 8, uint32_t(presets));
  PutBankWord(d, 12, 264);
  // Distance (m), distance level, send level, low-frequency level (dB),
  // carried value and audibility of the ten zones of preset 0.
  constexpr float kZones[10][6] = {
      {4, 0, -14, 0, 1, 1.0f},      {12, -2, -12, -2, 1, 0.9f},   {25, -6, -10, -5, 1, 0.8f},
      {45, -12, -8, -9, 1, 0.65f},  {70, -18, -7, -14, 1, 0.5f},  {110, -26, -6, -22, 1, 0.35f},
      {160, -36, -6, -32, 1, 0.2f}, {230, -48, -6, -46, 1, 0.1f}, {320, -66, -6, -66, 1, 0.05f},
      {450, -96, -6, -96, 1, 0.0f},
  };
  for (int32_t p = 0; p < presets; ++p) {
    const std::size_t at = 16 + 264 * std::size_t(p);
    // Later presets reach further and send more. Preset 2 has reach 2 and send 4, so its first
    // zone moves from distance 4 to 8 and its send level from -14 to -10.
    const float reach = 1.0f + 0.5f * float(p), send = 2.0f * float(p);
    for (std::size_t z = 0; z < 10; ++z) {
      const float values[6] = {kZones[z][0] * reach, kZones[z][1], kZones[z][2] + send, kZones[z][3], kZones[z][4],
                               kZones[z][5]};
      for (std::size_t f = 0; f < 6; ++f) PutBankFloat(d, at + 24 * z + 4 * f, values[f]);
    }
    // Ten zones of 24 bytes fill 240 bytes; the last zone's distance is then repeated after them,
    // and the resize pads the block with zeros to its full 264 bytes.
    PutBankFloat(d, at + 240, kZones[9][0] * reach);
    d.resize(at + 264, '\0');
  }
  return d;
}

std::string StandardSoundConfig() {
  std::array<int, 10> effects;
  effects.fill(2);
  return StandardSoundConfig(effects);
}

// The array gives the group number of each category. Numbers above 3 need their own group line in
// more_groups, which is inserted as it stands and so must end with a newline, or the first
// category line would run into it.
std::string StandardSoundConfig(const std::array<int, 10>& category_groups, std::string_view more_groups) {
  std::string text =
      "/ sound groups: the master group and its music, effects and voice groups\n"
      "grp0 = root 0 0 0\n"
      "grp1 = grp0 0 0 0\n"
      "grp2 = grp0 0 0 0\n"
      "grp3 = grp0 0 0 0\n";
  text += more_groups;
  // Effects are dealt out in turn over the eight fx lines, so categories 8 and 9 share fx1 and fx2
  // with categories 0 and 1.
  for (int c = 0; c < 10; ++c) text += fmt::format("categ{} = grp{} 0 fx{}\n", c, category_groups[std::size_t(c)], 1 + c % 8);
  for (int s = 1; s <= 8; ++s) text += fmt::format("fx{} = {}\n", s, s - 1);
  text += "voices0 = 64\nvoices1 = 8\nsilence = -96\nend\n";
  return text;
}

namespace {

// Writes the low bytes of the value, lowest first. Unlike the bank helpers it does not grow the
// string, so the caller must have sized it.
void PutLe(std::string& out, std::size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string MakeStreamHeader(const StreamFileLayout& layout, uint32_t data_size) {
  std::string h(2048, '\0');
  h.replace(0, 4, "RIFF");
  // The RIFF size leaves out its own 8-byte tag and size field: 2048 + data_size - 8.
  PutLe(h, 4, 2040 + data_size, 4);
  h.replace(8, 4, "WAVE");
  std::size_t at = 12;
  // Writes a tag and size at the cursor, moves the cursor past the chunk's data and returns where
  // that data starts, so fields are placed relative to it.
  auto chunk = [&](const char* tag, uint32_t size) {
    h.replace(at, 4, tag);
    PutLe(h, at + 4, size, 4);
    const std::size_t data = at + 8;
    at = data + size;
    return data;
  };
  // A nonzero stream count selects the 32-byte format chunk, which carries its own loop bounds;
  // zero selects the plain 16-byte PCM one.
  if (layout.xmaStreams != 0) {
    const std::size_t fmt = chunk("fmt ", 32);
    PutLe(h, fmt + 0, 0x165, 2);
    PutLe(h, fmt + 2, 16, 2);
    PutLe(h, fmt + 8, layout.xmaStreams, 2);
    PutLe(h, fmt + 11, 4, 1);
    PutLe(h, fmt + 12, layout.rate * layout.channels * 2u, 4);
    PutLe(h, fmt + 16, layout.rate, 4);
    PutLe(h, fmt + 20, layout.xmaLoopStart, 4);
    PutLe(h, fmt + 24, layout.xmaLoopEnd, 4);
    PutLe(h, fmt + 28, layout.xmaSubframes, 1);
    PutLe(h, fmt + 29, layout.channels, 1);
    PutLe(h, fmt + 30, layout.channels == 1 ? 4 : 3, 2);
  } else {
    const std::size_t fmt = chunk("fmt ", 16);
    PutLe(h, fmt + 0, 1, 2);
    PutLe(h, fmt + 2, layout.channels, 2);
    PutLe(h, fmt + 4, layout.rate, 4);
    PutLe(h, fmt + 8, layout.rate * layout.channels * 2u, 4);
    PutLe(h, fmt + 12, layout.channels * 2u, 2);
    PutLe(h, fmt + 14, 16, 2);
  }
  // Frame 0 is a valid loop start, so only a negative value leaves the chunk out.
  if (layout.loopFrame >= 0) {
    const std::size_t smpl = chunk("smpl", 60);
    PutLe(h, smpl + 28, 1, 4);  // one loop
    PutLe(h, smpl + 44, uint32_t(layout.loopFrame), 4);
  }
  if (layout.parameterChunk) {
    const std::size_t prm = chunk("vkpr", 40);
    PutLe(h, prm + 0, std::bit_cast<uint32_t>(layout.level), 4);
    PutLe(h, prm + 8, layout.soundGroup, 2);
    PutLe(h, prm + 20, layout.noLoop, 2);
    PutLe(h, prm + 22, layout.directStereo, 2);
  }
  // Padding up to the data chunk's header at 2040.
  chunk("JUNK", uint32_t(2040 - at - 8));
  // The padding has brought the cursor to 2040, so this 8-byte chunk header ends the 2048 bytes
  // exactly. With plain PCM and no optional chunks the cursor stood at 36 and the padding was 1996
  // bytes; with all chunks it stands at 168 at most, so the padding size cannot go below zero.
  chunk("data", data_size);
  return h;
}

// Samples are written in the order given, so several channels must already be interleaved. The
// file is not padded to a sector boundary.
std::string MakeStreamFile(const StreamFileLayout& layout, const std::vector<int16_t>& samples) {
  std::string file = MakeStreamHeader(layout, uint32_t(samples.size() * 2));
  for (int16_t s : samples) {
    file.push_back(char(uint16_t(s) & 0xFF));
    file.push_back(char(uint16_t(s) >> 8));
  }
  return file;
}

std::string MakeStreamFileBytes(const StreamFileLayout& layout, const std::string& data) {
  std::string file = MakeStreamHeader(layout, uint32_t(data.size())) + data;
  // Rounds the file up to whole 2048-byte sectors: 100 data bytes make 2148, which becomes 4096.
  // The header still gives the unpadded data size.
  file.resize((file.size() + 2047) / 2048 * 2048, '\0');
  return file;
}

// Returns interleaved samples in which each channel plays its own multiple of the base frequency,
// so mixed-up channels can be told apart: a base of 440 gives 440 on the first and 880 on the
// second.
std::vector<int16_t> MakeToneSamples(uint16_t channels, uint32_t frames, uint32_t rate, double base, int16_t peak) {
  std::vector<int16_t> out;
  out.reserve(std::size_t(frames) * channels);
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint16_t c = 0; c < channels; ++c) {
      const double phase = 2.0 * std::numbers::pi * base * (c + 1) * f / rate;
      out.push_back(int16_t(std::lround(peak * std::sin(phase))));
    }
  }
  return out;
}

// An empty list still gives the 16-byte header, with a count of zero.
std::string MakeStreamDirectory(const std::vector<uint32_t>& sectors) {
  std::string out(16 + 4 * sectors.size(), '\0');
  auto put_be = [&](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
  };
  put_be(4, uint32_t(sectors.size()));
  for (std::size_t i = 0; i < sectors.size(); ++i) put_be(16 + 4 * i, sectors[i]);
  return out;
}

}  // namespace vk8test
