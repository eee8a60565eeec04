#include "sound_test.h"

#include "console/audio.h"
#include "game/audio_control/sound_facade.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_system.h"

namespace vk8test {

void SoundTest::SetUp() {
  GuestMemoryTest::SetUp();
  console::UseManualAudioClock(true);
  console::FailAudioStartForTesting(false);
  Claim(game::kSoundDataBlock, game::kOwnDataBlockSize);
  Claim(game::kAudioControlDataBlock, game::kOwnDataBlockSize);
  Claim(game::kSoundImageData, game::kImageDataBlockSize);
  game::WriteSoundImageData();
  game::WriteAudioControlImageData();
}

void SoundTest::TearDown() {
  game::SoundShutdown();
  console::XAudioShutDownEntry();
  console::FailAudioStartForTesting(false);
  GuestMemoryTest::TearDown();
}

uint32_t SoundTest::WriteConstantPcm(uint32_t at, uint32_t frames, const std::vector<int16_t>& values) {
  const uint32_t channels = uint32_t(values.size());
  Claim(at, 2 * frames * channels);
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < channels; ++c) rex::Store<int16_t>(base(), at + 2 * (f * channels + c), values[c]);
  }
  return 2 * frames * channels;
}

void SoundTest::WritePcmFormat(uint32_t at, uint16_t channels, uint32_t rate, uint16_t bits) {
  WriteBE<uint16_t>(at, 1);
  WriteBE<uint16_t>(at + 2, channels);
  WriteBE<uint32_t>(at + 4, rate);
  WriteBE<uint32_t>(at + 8, rate * channels * bits / 8);
  WriteBE<uint16_t>(at + 12, uint16_t(channels * bits / 8));
  WriteBE<uint16_t>(at + 14, bits);
}

std::vector<float> SoundTest::Mix(uint32_t frames) {
  std::vector<float> out(std::size_t(frames) * 6);
  console::RenderAudioFrames(out.data(), frames);
  return out;
}

}  // namespace vk8test
