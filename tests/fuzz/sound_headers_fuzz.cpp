// A sound track through a sound decoder: the input's header through the
// header dispatcher (the ADPCM stream header or a plain format), then its
// data block by block through the block step into two planes of 1,024 frames
// whose overshoot room ends at a guard band, with the decoder's default
// callbacks. The input lies between guard bands. Every block is delivered,
// no block takes more bytes than it was given or more frames than the planes
// hold, and the loop ends.
// Input: one byte of options (bits 0-2: the input of a block, 1 << (value
// + 4) bytes; bit 3: the downmix switch), then the track.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "game/math/math_data.h"
#include "game/media_platform/media_core.h"
#include "game/movie_sound/sound_decoder.h"
#include "game/movie_sound/sound_headers.h"
#include "game/movie_sound/sound_player.h"
#include "game/routines/routines.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace {

using namespace game;

constexpr uint32_t kInput = 0x40000000;
constexpr uint32_t kPlanes = 0x41000000;
constexpr int32_t kCapacity = 1024;
constexpr int32_t kDistance = kCapacity + kAdpcmFrameSamples - 1;
constexpr std::size_t kMostBytes = 1 << 20;

void Start() {
  static const bool started = [] {
    if (!rex::InstallFunctionTable(GameFunctionTable().data())) std::abort();
    WriteMediaPlatformData();
    WriteMovieSoundData();
    WriteMathImageData();
    WriteSoundDecoderImageData();
    return true;
  }();
  (void)started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  if (size < 1 || size > kMostBytes) return 0;
  Start();
  const uint8_t options = data[0];
  const int32_t block_input = int32_t(1) << ((options & 7) + 4);
  ++data;
  --size;
  InitSoundDecoderTables();
  SoundDecoderWords()->downmix = (options >> 3) & 1;
  vk8fuzz::GuardedRange input(kInput, data, size);
  const std::string planes(std::size_t(2 * kDistance) * 2, '\0');
  vk8fuzz::GuardedRange output(kPlanes, planes);
  const uint32_t decoder = CreateSoundDecoder(2, kPlanes, kCapacity, kDistance);
  VK8_FUZZ_CHECK(decoder != 0);
  const int32_t header = ParseSoundHeader(decoder, kInput, int32_t(size));
  VK8_FUZZ_CHECK(header <= 0 || GetSoundDecoderChannelCount(decoder) == 1 || GetSoundDecoderChannelCount(decoder) == 2);
  if (header > 0 && std::size_t(header) <= size) {
    std::size_t at = std::size_t(header);
    for (int block = 0; block < 4096; ++block) {
      const int32_t given = int32_t(std::min<std::size_t>(size - at, std::size_t(block_input)));
      SetSoundDecoderInput(decoder, kInput + uint32_t(at), given);
      RequestSoundDecoderBlock(decoder);
      RunSoundDecoderStep(decoder);
      VK8_FUZZ_CHECK(GetSoundDecoderStepState(decoder) == kStepDelivered);
      const int32_t frames = GetSoundDecoderFramesProduced(decoder);
      const int32_t bytes = GetSoundDecoderBlockBytes(decoder);
      VK8_FUZZ_CHECK(frames >= 0 && frames <= kCapacity);
      VK8_FUZZ_CHECK(bytes >= 0 && bytes <= given);
      AcknowledgeSoundDecoderBlock(decoder);
      at += std::size_t(bytes);
      if (frames == 0) break;
    }
  }
  ReleaseSoundDecoder(decoder);
  return 0;
}
