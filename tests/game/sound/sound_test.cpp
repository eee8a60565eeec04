/*
 * Prepares guest memory and the audio library for a sound test, and supplies the helpers that
 * build PCM data, register banks, find cue instances and measure mixed output. SoundTest sets up
 * the data blocks and leaves the sound system stopped; SoundCueTest starts it on top of that.
 * Sound advances when a test calls Mix, whose frames then go to Rms or ZeroCrossings. Outputs of
 * game calls share the fixed guest addresses kOut and kSettings, so a result must be read before
 * the next call overwrites it.
 */
#include "sound_test.h"

#include <cmath>
#include <cstring>

#include "console/heap.h"
#include "game/sound/sound_bank_registry.h"

#include "console/audio.h"
#include "game/audio_control/sound_facade.h"
#include "game/math/math_data.h"
#include "game/render_handlers/mesh_data.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_system.h"
#include "game/sound/stream_engine.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/module11_anchored.h"

namespace vk8test {

void SoundTest::SetUp() {
  GuestMemoryTest::SetUp();
  console::UseManualAudioClock(true);
  console::FailAudioStartForTesting(false);
  // The routing tests read the voices' mix as the maps give it.
  console::UseRawAudioOutputForTesting(true);
  // The blocks are claimed before the image writers below fill them.
  Claim(game::kSoundDataBlock, game::kOwnDataBlockSize);
  Claim(game::kAudioControlDataBlock, game::kOwnDataBlockSize);
  Claim(game::kSoundImageData, game::kImageDataBlockSize);
  game::WriteSoundImageData();
  game::WriteAudioControlImageData();
  // The 3D environment's arctangent is the render side's.
  game::WriteMathImageData();
  Claim(game::kMeshImageData, game::kMeshImageDataEnd - game::kMeshImageData);
  game::WriteMeshImageData();
  // The effects' arc cosine (its constants and the effects' c1).
  game::WriteEffectHelperImageData();
  game::WriteModule11ImageData();
  // The stream engine's thread bodies run through the function table.
  InstallRoutines(&game::RegisterStreamEngineRoutines);
}

// The sound system stops before the library it plays through, and guest memory goes last because
// the shut-downs still read their pointers from it. The status of SoundShutdown is ignored, since
// a test may have stopped the system already.
void SoundTest::TearDown() {
  game::SndShutdownEnvironment();
  game::SoundShutdown();
  console::XAudioShutDownEntry();
  console::FailAudioStartForTesting(false);
  console::UseRawAudioOutputForTesting(false);
  GuestMemoryTest::TearDown();
}

// Samples are interleaved, channel c of frame f at 2 * (f * channels + c). The size is 2 bytes per
// sample: 480 stereo frames take 1920 bytes.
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
  // For 48000 Hz stereo at 16 bits this is 192000 bytes per second, and the block alignment below
  // is 4.
  WriteBE<uint32_t>(at + 8, rate * channels * bits / 8);
  WriteBE<uint16_t>(at + 12, uint16_t(channels * bits / 8));
  WriteBE<uint16_t>(at + 14, bits);
}

std::vector<float> SoundTest::Mix(uint32_t frames) {
  std::vector<float> out(std::size_t(frames) * 6);
  console::RenderAudioFrames(out.data(), frames);
  return out;
}

void SoundCueTest::SetUp() {
  SoundTest::SetUp();
  Claim(kOut, 0x1000);
  ASSERT_EQ(game::SoundInit(Heap(StandardSoundConfig())), 0);
}

// The shut-down must come first, as SoundInit refuses a system that is already started.
void SoundCueTest::Restart(const std::string& config) {
  ASSERT_EQ(game::SoundShutdown(), 0);
  ASSERT_EQ(game::SoundInit(Heap(config)), 0);
}

uint32_t SoundCueTest::Heap(const std::string& bytes) {
  // At least one byte is requested, so an empty string still gets a block of its own.
  const uint32_t block = console::malloc(uint32_t(std::max<std::size_t>(bytes.size(), 1)));
  std::memcpy(rex::GuestToHost(block), bytes.data(), bytes.size());
  return block;
}

int32_t SoundCueTest::Register(const ToneBank& bank) {
  const uint32_t registry = rex::GuestRef<game::CueManager>(Manager())->registry;
  EXPECT_EQ(game::RegisterSoundBank(registry, Heap(bank.data), Heap(bank.samples), kOut), 0);
  // The slot is read at once because the next play writes its play id to the same address.
  return rex::Load<int32_t>(kOut);
}

uint32_t SoundCueTest::Manager() { return rex::Load<uint32_t>(game::kCueManagerPointer); }
uint32_t SoundCueTest::Table() { return rex::GuestRef<game::CueManager>(Manager())->instances; }
game::CueInstance& SoundCueTest::I(uint32_t index) {
  return rex::GuestRef<game::CueInstanceTable>(Table())->records[index];
}

std::vector<uint32_t> SoundCueTest::InstancesOf(uint32_t play_id) {
  std::vector<uint32_t> found;
  for (uint32_t i = 0; i < game::kCueInstanceCount; ++i) {
    if (I(i).playId == play_id) found.push_back(i);
  }
  return found;
}

std::vector<int32_t> SoundCueTest::EntriesOf(int32_t slot, uint32_t play_id) {
  const uint32_t data =
      rex::GuestRef<game::SoundBankRegistry>(rex::GuestRef<game::CueManager>(Manager())->registry)->slots[slot].bankData;
  std::vector<int32_t> entries;
  for (uint32_t i : InstancesOf(play_id)) {
    for (int32_t e = 0; e < game::BankEntryCount(data); ++e) {
      // An instance is matched to an entry by the address of its voice block, so an entry held by
      // two instances appears twice.
      if (I(i).sound == game::BankEntryVoiceBlock(data, e)) entries.push_back(e);
    }
  }
  return entries;
}

// Each call fills the same record, so the settings of an earlier call are gone after the next one.
rex::GuestRef<game::VoiceSettings> SoundCueTest::Settings(uint32_t index, int32_t* status) {
  const int32_t result = game::UpdateCueInstanceFrame(Manager(), int32_t(index), kSettings);
  if (status != nullptr) *status = result;
  return rex::GuestRef<game::VoiceSettings>(kSettings);
}

// Needs at least one whole frame, as the sum is divided by the frame count. A constant 0.5 gives
// 0.5.
float SoundCueTest::Rms(const std::vector<float>& frames, uint32_t c) {
  double sum = 0.0;
  const std::size_t count = frames.size() / 6;
  for (std::size_t f = 0; f < count; ++f) sum += double(frames[6 * f + c]) * frames[6 * f + c];
  return float(std::sqrt(sum / double(count)));
}

// Zero counts as positive, so touching zero from above is no crossing. A tone crosses twice per
// cycle.
int SoundCueTest::ZeroCrossings(const std::vector<float>& frames, uint32_t c) {
  int crossings = 0;
  for (std::size_t f = 1; f < frames.size() / 6; ++f) {
    if ((frames[6 * (f - 1) + c] < 0.0f) != (frames[6 * f + c] < 0.0f)) ++crossings;
  }
  return crossings;
}

std::vector<int32_t> SoundCueTest::Draws(uint32_t seed, int count) {
  std::vector<int32_t> draws;
  for (int i = 0; i < count; ++i) {
    // The product wraps at 32 bits, and the draw is bits 16 to 30 of the new seed. From seed 0 the
    // first draws are 0 (seed 12345) and 10049.
    seed = seed * 110515245u + 12345u;
    draws.push_back(int32_t((seed >> 16) & 0x7FFF));
  }
  return draws;
}

}  // namespace vk8test
