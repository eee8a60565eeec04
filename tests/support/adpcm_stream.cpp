#include "adpcm_stream.h"

#include <algorithm>

namespace vk8test {

namespace {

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

std::string MakeAdpcmStreamHeader(const AdpcmStreamSpec& spec) {
  std::string h(20, '\0');
  PutStreamWord(h, 0, 0x8000);
  h[4] = char(spec.encoding);
  h[5] = char(spec.frameBytes);
  h[6] = char(spec.bits);
  h[7] = char(spec.channels);
  PutStreamLong(h, 8, spec.sampleRate);
  PutStreamLong(h, 12, spec.totalFrames);
  PutStreamWord(h, 16, spec.cutoff);
  h[18] = char(spec.version);
  h[19] = char(spec.scrambleMode);
  const bool v4 = spec.version == 4;
  if (spec.version >= 4) {
    h.resize(32, '\0');
    for (int c = 0; c < 2; ++c) {
      PutStreamWord(h, 24 + 4 * std::size_t(c), uint16_t(spec.histories[c][0]));
      PutStreamWord(h, 26 + 4 * std::size_t(c), uint16_t(spec.histories[c][1]));
    }
  }
  const std::size_t base = v4 ? 32 : 20;
  if (spec.loopFlag != 0 || spec.info) {
    h.resize(base + 24, '\0');
    PutStreamWord(h, base + 2, spec.loopFlag);
    PutStreamLong(h, base + 8, uint32_t(spec.loopStart));
    PutStreamLong(h, base + 12, uint32_t(spec.loopStartByte));
    PutStreamLong(h, base + 16, uint32_t(spec.loopEnd));
    PutStreamLong(h, base + 20, uint32_t(spec.loopEndByte));
    // The readers want the header to reach past the loop block.
    h.resize(v4 ? 60 : 48, '\0');
  }
  if (spec.info) {
    const std::size_t t = (v4 ? 36 : 24) + (spec.loopFlag != 0 ? 20 : 0);
    h.resize(std::max<std::size_t>(t + 32, v4 ? 72 : 60), '\0');
    PutStreamLong(h, t, 0x41494E46);
    PutStreamLong(h, t + 4, spec.infoWord);
    for (int i = 0; i < 16; ++i) h[t + 8 + std::size_t(i)] = char(i + 1);
    PutStreamWord(h, t + 24, spec.infoValue);
    PutStreamWord(h, t + 28, spec.pans[0]);
    PutStreamWord(h, t + 30, spec.pans[1]);
  }
  PutStreamWord(h, 2, uint32_t(h.size() - 4));
  return h;
}

std::string MakeAdpcmEndChunk(uint16_t length) {
  std::string e(std::size_t(length) + 4, '\0');
  PutStreamWord(e, 0, 0x8001);
  PutStreamWord(e, 2, length);
  return e;
}

}  // namespace vk8test
