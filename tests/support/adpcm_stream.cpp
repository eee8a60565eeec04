/*
 * Builds sound headers as byte strings, with no sample data behind them and no state kept between
 * calls. The stream header and end chunk are written field by field at fixed big-endian offsets
 * into a string that grows as needed, and the length word goes in last, once the size is settled.
 * The plain sound files' headers are mostly joined from the two- and four-byte pieces of Le16 to
 * Be32, so there the order of the pieces is the layout.
 */
#include "adpcm_stream.h"

#include <algorithm>
#include <cstring>

#include "game/movie_sound/adpcm_decoding.h"

namespace vk8test {

namespace {

// Stores the low 16 bits of `v`, high byte first; higher bits are dropped. The string only ever
// grows here, so fields can be written in any order without losing earlier ones.
void PutStreamWord(std::string& s, std::size_t at, uint32_t v) {
  if (s.size() < at + 2) s.resize(at + 2, '\0');
  s[at] = char(v >> 8);
  s[at + 1] = char(v);
}
void PutStreamLong(std::string& s, std::size_t at, uint32_t v) {
  PutStreamWord(s, at, v >> 16);
  PutStreamWord(s, at + 2, v & 0xFFFF);
}

}  // namespace

std::string MakeAdpcmStreamHeader(const AdpcmStreamLayout& layout) {
  std::string h(20, '\0');
  PutStreamWord(h, 0, 0x8000);
  h[4] = char(layout.encoding);
  h[5] = char(layout.frameBytes);
  h[6] = char(layout.bits);
  h[7] = char(layout.channels);
  PutStreamLong(h, 8, layout.sampleRate);
  PutStreamLong(h, 12, layout.totalFrames);
  PutStreamWord(h, 16, layout.cutoff);
  h[18] = char(layout.version);
  h[19] = char(layout.scrambleMode);
  const bool v4 = layout.version == 4;
  if (layout.version >= 4) {
    h.resize(32, '\0');
    for (int c = 0; c < 2; ++c) {
      PutStreamWord(h, 24 + 4 * std::size_t(c), uint16_t(layout.histories[c][0]));
      PutStreamWord(h, 26 + 4 * std::size_t(c), uint16_t(layout.histories[c][1]));
    }
  }
  // The loop block follows the fields before it: at 32 after the version 4 histories, at 20 in a
  // version 3 header.
  const std::size_t base = v4 ? 32 : 20;
  if (layout.loopFlag != 0 || layout.info) {
    h.resize(base + 24, '\0');
    PutStreamWord(h, base + 2, layout.loopFlag);
    PutStreamLong(h, base + 8, uint32_t(layout.loopStart));
    PutStreamLong(h, base + 12, uint32_t(layout.loopStartByte));
    PutStreamLong(h, base + 16, uint32_t(layout.loopEnd));
    PutStreamLong(h, base + 20, uint32_t(layout.loopEndByte));
    // The readers want the header to reach past the loop block.
    h.resize(v4 ? 60 : 48, '\0');
  }
  if (layout.info) {
    // With a loop flag the info chunk starts where the loop block ends, for version 3 at 24 + 20 =
    // 44. Without one it starts at 24 and its word and 16 counting bytes cover 28 to 47, which
    // overwrites the loop positions just written at 28 to 43.
    const std::size_t t = (v4 ? 36 : 24) + (layout.loopFlag != 0 ? 20 : 0);
    h.resize(std::max<std::size_t>(t + 32, v4 ? 72 : 60), '\0');
    PutStreamLong(h, t, 0x41494E46);
    PutStreamLong(h, t + 4, layout.infoWord);
    for (int i = 0; i < 16; ++i) h[t + 8 + std::size_t(i)] = char(i + 1);
    PutStreamWord(h, t + 24, layout.infoValue);
    PutStreamWord(h, t + 28, layout.pans[0]);
    PutStreamWord(h, t + 30, layout.pans[1]);
  }
  // Has to come after the last resize. The length leaves out the first four bytes: a plain version
  // 3 header of 20 bytes stores 16.
  PutStreamWord(h, 2, uint32_t(h.size() - 4));
  return h;
}

std::string MakeAdpcmEndChunk(uint16_t length) {
  // Counts like the header's length word: 12 gives 16 bytes in all.
  std::string e(std::size_t(length) + 4, '\0');
  PutStreamWord(e, 0, 0x8001);
  PutStreamWord(e, 2, length);
  return e;
}

// The braces make a string of exactly two characters, so zero bytes are kept.
std::string Le16(uint32_t v) { return {char(v), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
std::string Be16(uint32_t v) { return {char(v >> 8), char(v)}; }
std::string Be32(uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }

// A RIFF WAVE header: fmt chunk (after `gap` bytes of another chunk), data
// chunk of `data_size`.
std::string WaveHeader(int channels, uint32_t rate, int bits, int alignment, uint32_t data_size, int16_t format,
                       int gap) {
  std::string h = "RIFF" + Le32(36 + data_size) + "WAVE";
  // `gap` includes the chunk's own 8-byte heading, so it must be 0 or at least 8; a smaller one
  // would make the size negative and wrap.
  if (gap > 0) h += "JUNK" + Le32(uint32_t(gap - 8)) + std::string(std::size_t(gap - 8), '\0');
  h += "fmt " + Le32(16) + Le16(uint16_t(format)) + Le16(uint16_t(channels)) + Le32(rate) +
       Le32(rate * uint32_t(alignment)) + Le16(uint16_t(alignment)) + Le16(uint16_t(bits));
  return h + "data" + Le32(data_size);
}

// An AIFF header: COMM then SSND (offset 0).
std::string AiffHeader(int channels, uint32_t frames, int bits, uint16_t exponent, uint16_t mantissa,
                       bool with_common, uint32_t common_size) {
  std::string chunks;
  if (with_common) {
    // These fields take 18 bytes. The rate is an 80-bit float of which only the exponent and the
    // top 16 mantissa bits are given: 44100 Hz is 0x400E and 0xAC44.
    std::string c = Be16(uint16_t(channels)) + Be32(frames) + Be16(uint16_t(bits)) + Be16(exponent) + Be16(mantissa) +
                    std::string(6, '\0');
    c.resize(common_size, '\0');
    chunks += "COMM" + Be32(common_size) + c;
  }
  // The size counts the offset and block size words besides the samples: 100 stereo frames of 16
  // bits give 8 + 400.
  chunks += "SSND" + Be32(8 + frames * uint32_t(channels * bits / 8)) + Be32(0) + Be32(0);
  return "FORM" + Be32(uint32_t(4 + chunks.size() + frames * uint32_t(channels * bits / 8))) + "AIFF" + chunks;
}

std::string SndHeader(uint32_t encoding, uint32_t channels, uint32_t rate, uint32_t data_size, uint32_t offset) {
  std::string h = ".snd" + Be32(offset) + Be32(data_size) + Be32(encoding) + Be32(rate) + Be32(channels);
  // The six fields take 24 bytes; a larger offset is padded with zeros, a smaller one cuts
  // nothing.
  h.resize(std::max<std::size_t>(h.size(), offset), '\0');
  return h;
}

std::string RawPcmHeader(int channels, uint16_t rate, uint32_t count, uint8_t coding, uint8_t units) {
  std::string h(64, '\0');
  std::memcpy(h.data(), game::kRawPcmTag, 4);
  h[7] = char(units);
  h[8] = char(coding);
  h[9] = char(channels - 1);
  std::string c = Be32(count);
  std::memcpy(h.data() + 12, c.data(), 4);
  h[42] = char(rate >> 8);
  h[43] = char(rate);
  // The header's size is counted in units of 16 bytes: 5 units give 80, and fewer than 4 still
  // give 64.
  h.resize(std::max<std::size_t>(64, std::size_t(units) * 16), '\0');
  return h;
}


}  // namespace vk8test
