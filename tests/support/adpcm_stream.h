// Writers of the sound player's ADPCM stream header (big-endian, tagged
// 0x8000: the core fields, version and scramble mode, the version-4
// histories, a loop block and an info chunk) and of its end chunk.
#pragma once

#include <cstdint>
#include <string>

namespace vk8test {

struct AdpcmStreamLayout {
  uint8_t encoding = 0;
  uint8_t frameBytes = 18;
  uint8_t bits = 4;
  uint8_t channels = 1;
  uint32_t sampleRate = 44100;
  uint32_t totalFrames = 0;
  uint16_t cutoff = 500;
  uint8_t version = 3;
  uint8_t scrambleMode = 0;
  int16_t histories[2][2] = {{0, 0}, {0, 0}};  // version 4: per channel newest, older
  uint16_t loopFlag = 0;  // 0: no loop block is written (a block of zeros when an info chunk follows)
  int32_t loopStart = 0, loopEnd = 0, loopStartByte = 0, loopEndByte = 0;
  bool info = false;
  uint32_t infoWord = 1;
  uint16_t infoValue = 0;
  uint16_t pans[2] = {0xFF80, 0xFF80};
};

// The header, its length L + 4 as the fields need it.
std::string MakeAdpcmStreamHeader(const AdpcmStreamLayout& layout);
std::string MakeAdpcmEndChunk(uint16_t length = 12);

// Little- and big-endian fields, and the plain sound files' headers.
std::string Le16(uint32_t v);
std::string Le32(uint32_t v);
std::string Be16(uint32_t v);
std::string Be32(uint32_t v);
// A RIFF WAVE header: fmt chunk (after `gap` bytes of another chunk), data
// chunk of `data_size`.
std::string WaveHeader(int channels, uint32_t rate, int bits, int alignment, uint32_t data_size, int16_t format = 1,
                       int gap = 0);
// An AIFF header: COMM then SSND (offset 0).
std::string AiffHeader(int channels, uint32_t frames, int bits, uint16_t exponent, uint16_t mantissa,
                       bool with_common = true, uint32_t common_size = 18);
std::string SndHeader(uint32_t encoding, uint32_t channels, uint32_t rate, uint32_t data_size, uint32_t offset = 24);
std::string RawPcmHeader(int channels, uint16_t rate, uint32_t count, uint8_t coding = 0, uint8_t units = 4);

}  // namespace vk8test
