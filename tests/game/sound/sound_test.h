// What the sound tests share: the sound image data, the console's audio
// library on the test's own clock, and sample data of chosen shape.
#pragma once

#include <cstdint>
#include <vector>

#include "guest_test.h"

namespace vk8test {

class SoundTest : public GuestMemoryTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // 16-bit big-endian PCM frames of `channels` channels, every sample of
  // channel c the value values[c]; returns the byte size.
  uint32_t WriteConstantPcm(uint32_t at, uint32_t frames, const std::vector<int16_t>& values);
  // A PCM wave format record (PCM layout) at `at`.
  void WritePcmFormat(uint32_t at, uint16_t channels, uint32_t rate, uint16_t bits);
  // Mixes frames with the console's audio library (six floats each).
  std::vector<float> Mix(uint32_t frames);
};

}  // namespace vk8test
