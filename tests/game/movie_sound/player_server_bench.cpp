// The sound player server playing a frame's sound: one player of three
// stereo 48,000 Hz tracks, its input a ring (16,384 bytes, overhang 4,096)
// fed with a container. Each iteration puts a frame's chunks into the input
// (one chunk a track of 800 samples a channel: 25 stereo frames of 36 bytes;
// not timed), runs one player server pass (SoundPlayerServer: the player's
// step and the demultiplexer's pump) and the outputs' and file queues'
// service under the library lock (timed), and lets recording voices take
// 800 samples a channel (not timed). The counter frame_share is the timed
// part as a share of a 60 Hz frame (16.67 ms).
//
//   build/<preset>/tests/game/movie_sound/movie_sound_player_server_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "adpcm_coding.h"
#include "adpcm_stream.h"
#include "game/movie_sound/file_queues.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/sound_players.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_sound/track_container.h"
#include "recording_voices.h"
#include "rex/memory.h"
#include "sound_decoder_setup.h"
#include "stream_ring_io.h"
#include "track_containers.h"

namespace {

constexpr uint32_t kSpan = 0x40000000;
constexpr uint32_t kVoiceSpan = 0x40000100;
constexpr uint32_t kInputArea = 0x40100000;
constexpr uint32_t kWorkArea = 0x40200000;
constexpr int kTracks = 3;
constexpr int kSamplesPerFrame = 48000 / 60;
constexpr int32_t kWorkSize = 3 * 33216 + 3 * 8256 + 8192 + 8 * 2048;

void Put(uint32_t buffer, const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (vk8test::PutIntoStream(buffer, kSpan, data, bytes.size(), bytes.size()) != bytes.size()) std::abort();
}

struct Setup {
  uint32_t player = 0;
  uint32_t input = 0;
  std::string frame;  // one chunk a track: a frame's sound
};

// One pass as the server runs it: the player server, then the outputs'
// and the file queues' service.
void ServerPass() {
  game::SoundPlayerServer();
  game::RunSoundOutputServiceLocked();
  game::ServiceFileQueuesLocked();
}

Setup& Prepare() {
  static Setup setup = [] {
    if (!vk8test::StartSoundBenchGuest()) std::abort();
    game::WriteContainerSignature();
    // The audio library the voices play through, on its manual clock (kept to the end).
    if (!(new vk8test::ManualAudio())->started()) std::abort();
    std::atexit([] { console::XAudioShutDownEntry(); });
    game::StartSoundPlayerServer();
    Setup s;
    s.player = game::CreateSoundPlayer(kTracks, 2, kWorkArea, kWorkSize);
    s.input = game::CreateRingStreamBuffer(kInputArea, 16384, 4096);
    if (s.player == 0 || s.input == 0) std::abort();
    vk8test::AdpcmStreamLayout layout;
    layout.channels = 2;
    layout.sampleRate = 48000;
    layout.totalFrames = 1u << 30;  // too long to end
    vk8test::AdpcmCoding coding = vk8test::PredictorCoding(layout.cutoff, 48000, kSpan + 16);
    const std::string frames = vk8test::EncodeAdpcm(
        {vk8test::SweepSignal(kSamplesPerFrame, 48000, 15000), vk8test::NoiseSignal(kSamplesPerFrame, 3, 9000)},
        coding);
    for (int i = 0; i < kTracks; ++i) s.frame += vk8test::MakeDataChunk(uint8_t(i), frames);
    vk8test::ContainerHeaderLayout header;
    header.regions = {{0, 0, 0, 0}};
    header.extras = {{0, 1, 0, 0}};
    header.tracks.assign(kTracks, {48000, 2});
    std::string start = vk8test::MakeContainerHeader(header);
    for (int i = 0; i < kTracks; ++i) start += vk8test::MakeDataChunk(uint8_t(i), vk8test::MakeAdpcmStreamHeader(layout));
    game::StartSoundPlayer(s.player, s.input);
    Put(s.input, start);
    return s;
  }();
  return setup;
}

void PlayAFrameOfThreeStereoTracks(benchmark::State& state) {
  Setup& s = Prepare();
  vk8test::RecordingVoices voices(kVoiceSpan, kSamplesPerFrame, false);
  const auto pass = [&] {
    Put(s.input, s.frame);
    const auto start = std::chrono::steady_clock::now();
    ServerPass();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    voices.Pass();
    return seconds;
  };
  // Until the player plays.
  for (int i = 0; i < 12; ++i) pass();
  if (game::GetSoundPlayerState(s.player) != game::kPlayerPlaying) std::abort();
  double stepped = 0;
  for (auto _ : state) {
    const double seconds = pass();
    state.SetIterationTime(seconds);
    stepped += seconds;
  }
  if (game::GetSoundPlayerState(s.player) != game::kPlayerPlaying) std::abort();
  state.counters["frame_share"] = stepped / double(state.iterations()) * 60.0;
  state.SetItemsProcessed(int64_t(state.iterations()) * kTracks * 2 * kSamplesPerFrame);
}
BENCHMARK(PlayAFrameOfThreeStereoTracks)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
