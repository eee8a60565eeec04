// A sound stream played through a sound output: the input goes into the
// output's source ring (81,000 bytes, overhang 8,192) in pieces while the
// sound output service runs (the stream decoder's header and decode steps,
// the output step, its loop and track-end callbacks) and recording voices
// take 800 samples a channel each pass, until the output ends, fails or stops
// or nothing moves any more. Looping is switched off after three loops. The
// source and the output's work memory end at guard bands. The source never
// holds more than was put in, the output's state stays one of the seven and
// the voice never takes more than the decoder delivered and the silence the
// output padded with.
// Input: one byte of options (bit 0: skip zero fill after an end chunk;
// bits 1-3: the piece size, 1 << (2 * value) bytes; bit 4: a mono output
// instead of a stereo one), then the stream.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "game/math/math_data.h"
#include "game/media_platform/media_core.h"
#include "game/movie_sound/sound_decoder.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_sound/stream_decoder.h"
#include "game/routines/routines.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"
#include "game/media_platform/sound_voices.h"
#include "recording_voices.h"
#include "stream_ring_io.h"

namespace {

using namespace game;

constexpr uint32_t kSpan = 0x40000000;
constexpr uint32_t kVoiceSpan = 0x40000100;
constexpr uint32_t kInputArea = 0x40100000;
constexpr uint32_t kWorkArea = 0x40200000;
constexpr int32_t kInputSize = 81000, kInputOverhang = 8192;
constexpr int32_t kWorkSize = 63 + 2 * 16576 + 292 + 2048;
constexpr std::size_t kMostBytes = 1 << 20;
constexpr int kMostPasses = 100000;
constexpr int32_t kMostLoops = 3;

void Start() {
  static const bool started = [] {
    if (!rex::InstallFunctionTable(GameFunctionTable().data())) std::abort();
    WriteMediaPlatformData();
    WriteMovieSoundData();
    WriteMathImageData();
    WriteSoundDecoderImageData();
    // The audio library the voices play through, on its manual clock (kept to the end).
    static vk8test::ManualAudio audio;  // shut down by its destructor at exit
    if (!audio.started()) std::abort();
    SoundPlayerInit();
    InitRingStreamBuffers();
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
  const std::size_t piece = std::size_t(1) << (2 * ((options >> 1) & 7));
  const int channels = (options & 0x10) != 0 ? 1 : 2;
  ++data;
  --size;
  const std::string input_memory(std::size_t(kInputSize + kInputOverhang), '\0');
  const std::string work_memory(std::size_t(kWorkSize), '\0');
  vk8fuzz::GuardedRange input_range(kInputArea, input_memory);
  vk8fuzz::GuardedRange work_range(kWorkArea, work_memory);
  const uint32_t source = CreateRingStreamBuffer(kInputArea, kInputSize, kInputOverhang);
  const uint32_t output = CreateSoundOutputLocked(channels, kWorkArea, kWorkSize);
  VK8_FUZZ_CHECK(source != 0 && output != 0);
  StartSoundOutputOnBuffer(output, source);
  SetSoundOutputSkipZeroFill(output, options & 1);
  SoundOutput& o = *rex::GuestRef<SoundOutput>(output);
  const StreamDecoder& s = *rex::GuestRef<StreamDecoder>(o.decoder);
  vk8test::RecordingVoices voices(kVoiceSpan, 800, false);

  std::size_t fed = 0;
  int64_t delivered = 0;  // by the decoder, over every track
  int64_t padding = 0;    // silence the output added to its first ring
  double heard_samples = 0;  // of the source, by the voice
  int idle = 0;
  for (int pass = 0; pass < kMostPasses && idle < 3 && o.state >= kOutputStarting && o.state <= kOutputDraining;
       ++pass) {
    const std::size_t put = vk8test::PutIntoStream(source, kSpan, data + fed, size - fed, piece);
    fed += put;
    const int32_t unread = GetAvailable(source, 1);
    const int32_t before = s.samplesDelivered;
    const int32_t discarded = o.discardedSamples;
    const int64_t heard = voices.Count(o.voice, 0);
    const bool padding_pass = o.state == kOutputPrepared;
    RunSoundOutputServiceLocked();
    const int32_t added = o.discardedSamples != discarded ? o.discardedSamples - discarded - before + s.samplesDelivered
                                                          : s.samplesDelivered - before;
    delivered += added > 0 ? added : 0;
    // A pass in the prepared state may pad the first ring with up to
    // samplesPerCall x 2 samples of silence (the voice may take some in the
    // same pass, so the ring's growth does not show it all).
    if (padding_pass && GetStreamDecoderState(o.decoder) == kStreamFinished) padding += 2 * int64_t(o.samplesPerCall);
    voices.Pass();
    // The voice plays its samples at their rate: the frames heard of the
    // 48,000 Hz mix are source samples x 48,000 / rate.
    const int32_t rate = rex::GuestRef<SoundOutputVoice>(rex::GuestRef<SoundOutputSlot>(o.voice)->voice)->currentRate;
    heard_samples += double(voices.Count(o.voice, 0) - heard) * double(rate) / 48000.0;
    if (o.loopCount >= kMostLoops) o.loopEnable = 0;
    VK8_FUZZ_CHECK(o.state >= kOutputIdle && o.state <= kOutputFailed);
    VK8_FUZZ_CHECK(GetAvailable(source, 1) >= 0 && std::size_t(GetAvailable(source, 1)) <= fed);
    VK8_FUZZ_CHECK(heard_samples <= double(delivered + padding) + 2.0);
    idle = put == 0 && voices.Count(o.voice, 0) == heard && GetAvailable(source, 1) == unread &&
                   s.samplesDelivered == before
               ? idle + 1
               : 0;
  }

  DestroySoundOutputLocked(output);
  DestroyStreamBuffer(source);
  return 0;
}
