// A movie's sound played through a whole sound player: the input goes into
// the player's input ring (81,000 bytes, overhang 8,192) in pieces while
// server passes run (the player server's step and the demultiplexer's pump,
// the outputs' service) and recording voices take 800 samples a channel,
// until the player finishes or fails, nothing moves any more, or 600 passes
// have run. The input ring and the player's work area end at guard bands.
// The input never holds more than was put in, and the player's and its
// outputs' states stay among their own.
// Input: one byte of options (bit 0: go on past end chunks; bits 1-3: the
// piece size, 1 << (2 * value) bytes), then the sound data.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "game/math/math_data.h"
#include "game/media_platform/media_core.h"
#include "game/movie_sound/sound_decoder.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/sound_players.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_sound/stream_decoder.h"
#include "game/movie_sound/track_container.h"
#include "game/movie_sound/track_demux.h"
#include "game/routines/routines.h"
#include "recording_voices.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"
#include "stream_ring_io.h"

namespace {

using namespace game;

constexpr uint32_t kSpan = 0x40000000;
constexpr uint32_t kVoiceSpan = 0x40000100;
constexpr uint32_t kInputArea = 0x40100000;
constexpr uint32_t kWorkArea = 0x40200000;
constexpr int32_t kInputSize = 81000, kInputOverhang = 8192;
constexpr int kTracks = 3;
constexpr int32_t kWorkSize = kTracks * (2 * 16576 + 64) + kTracks * (8192 + 64) + 8192 + 4 * 2048;
constexpr std::size_t kMostBytes = 1 << 20;
constexpr int kMostPasses = 600;

void Start() {
  static const bool started = [] {
    if (!rex::InstallFunctionTable(GameFunctionTable().data())) std::abort();
    WriteMediaPlatformData();
    WriteMovieSoundData();
    WriteMathImageData();
    WriteSoundDecoderImageData();
    WriteContainerSignature();
    // The audio library the voices play through, on its manual clock (kept to the end).
    static vk8test::ManualAudio audio;  // shut down by its destructor at exit
    if (!audio.started()) std::abort();
    StartSoundPlayerServer();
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
  ++data;
  --size;
  const std::string input_memory(std::size_t(kInputSize + kInputOverhang), '\0');
  const std::string work_memory(std::size_t(kWorkSize), '\0');
  vk8fuzz::GuardedRange input_range(kInputArea, input_memory);
  vk8fuzz::GuardedRange work_range(kWorkArea, work_memory);
  const uint32_t input = CreateRingStreamBuffer(kInputArea, kInputSize, kInputOverhang);
  const uint32_t player = CreateSoundPlayer(kTracks, 2, kWorkArea, kWorkSize);
  VK8_FUZZ_CHECK(input != 0 && player != 0);
  SetSoundPlayerLoop(player, options & 1);
  StartSoundPlayer(player, input);
  const SoundPlayerRecord& p = *rex::GuestRef<SoundPlayerRecord>(player);
  vk8test::RecordingVoices voices(kVoiceSpan, 800, false);

  std::size_t fed = 0;
  int idle = 0;
  for (int pass = 0; pass < kMostPasses && idle < 3; ++pass) {
    const std::size_t put = vk8test::PutIntoStream(input, kSpan, data + fed, size - fed, piece);
    fed += put;
    const int32_t unread = GetAvailable(input, 1);
    int64_t heard = 0;
    for (int i = 0; i < kTracks; ++i) heard += voices.Count(uint32_t(rex::GuestRef<SoundOutput>(p.trackOutputs[i])->voice), 0);
    SoundPlayerServer();
    RunSoundOutputServiceLocked();
    voices.Pass();
    const int32_t state = GetSoundPlayerState(player);
    VK8_FUZZ_CHECK(state >= kPlayerStopped && state <= kPlayerError);
    VK8_FUZZ_CHECK(GetAvailable(input, 1) >= 0 && std::size_t(GetAvailable(input, 1)) <= fed);
    int64_t now = 0;
    for (int i = 0; i < kTracks; ++i) {
      const uint32_t output_state = GetStateByte(p.trackOutputs[i]);
      VK8_FUZZ_CHECK(output_state <= uint32_t(kOutputFailed));
      now += voices.Count(uint32_t(rex::GuestRef<SoundOutput>(p.trackOutputs[i])->voice), 0);
    }
    if (state == kPlayerFinished || state == kPlayerError) break;
    idle = put == 0 && now == heard && GetAvailable(input, 1) == unread ? idle + 1 : 0;
  }

  DestroySoundPlayer(player);
  DestroyStreamBuffer(input);
  return 0;
}
