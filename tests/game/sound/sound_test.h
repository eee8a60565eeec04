// What the sound tests share: the sound image data, the console's audio
// library on the test's own clock, and sample data of chosen shape.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/sound/cue_manager.h"
#include "guest_test.h"
#include "sound_fixtures.h"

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

// A started sound system (the standard configuration unless a test starts
// its own) with tone banks to play.
class SoundCueTest : public SoundTest {
 protected:
  static constexpr uint32_t kOut = 0x40000000;       // play ids and other outs
  static constexpr uint32_t kSettings = 0x40000100;  // a VoiceSettings
  static constexpr uint32_t kBlock = 0x40000200;     // a 3D parameter block

  void SetUp() override;
  // Restarts the sound system with another configuration text.
  void Restart(const std::string& config);
  uint32_t Heap(const std::string& bytes);
  // Registers the bank; its slot.
  int32_t Register(const ToneBank& bank);
  static uint32_t Manager();
  static uint32_t Table();
  static game::CueInstance& I(uint32_t index);
  static uint32_t PlayId() { return rex::Load<uint32_t>(kOut); }
  // The instances that carry the play id, in index order.
  static std::vector<uint32_t> InstancesOf(uint32_t play_id);
  // The entries of the bank in registry slot `slot` whose sounds the play
  // id's instances hold.
  static std::vector<int32_t> EntriesOf(int32_t slot, uint32_t play_id);
  // UpdateCueInstanceFrame of an instance into kSettings.
  rex::GuestRef<game::VoiceSettings> Settings(uint32_t index, int32_t* status = nullptr);
  // The root mean square of channel c of interleaved six-channel frames.
  static float Rms(const std::vector<float>& frames, uint32_t c);
  static int ZeroCrossings(const std::vector<float>& frames, uint32_t c);
  // The sound random generator's next `count` draws from `seed`, computed
  // apart from the game's.
  static std::vector<int32_t> Draws(uint32_t seed, int count);
};

}  // namespace vk8test
