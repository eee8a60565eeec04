// The sound output service playing a frame's sound: three stereo outputs at
// 48,000 Hz, each started on its own source ring (81,000 bytes, overhang
// 8,192) and playing. Each iteration puts a frame's frames into every source
// (800 samples a channel: 25 stereo frames of 36 bytes; not timed), runs
// RunSoundOutputServiceLocked once (timed: the stream decoders, the output
// steps and the voice service) and lets recording voices take 800 samples a
// channel (not timed). The counter frame_share is the pass's time as a share
// of a 60 Hz frame (16.67 ms).
//
//   build/<preset>/tests/game/movie_sound/movie_sound_output_service_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "adpcm_coding.h"
#include "adpcm_stream.h"
#include "game/math/math_data.h"
#include "game/media_platform/media_core.h"
#include "game/movie_sound/sound_decoder.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_sound/stream_decoder.h"
#include "game/routines/routines.h"
#include "recording_voices.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"
#include "sound_decoder_setup.h"
#include "stream_ring_io.h"

namespace {

constexpr uint32_t kSpan = 0x40000000;
constexpr uint32_t kVoiceSpan = 0x40000100;
constexpr uint32_t kAreas = 0x40100000;
constexpr uint32_t kAreaStride = 0x40000;
constexpr int kOutputs = 3;
constexpr int kSamplesPerFrame = 48000 / 60;
constexpr int32_t kWorkSize = 63 + 2 * 16576 + 292 + 2048;

void Put(uint32_t buffer, const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (vk8test::PutIntoStream(buffer, kSpan, data, bytes.size(), bytes.size()) != bytes.size()) std::abort();
}

struct Setup {
  uint32_t outputs[kOutputs] = {};
  uint32_t sources[kOutputs] = {};
  std::string frame;  // a frame's worth of stereo ADPCM frames
};

Setup& Prepare() {
  static Setup setup = [] {
    if (!vk8test::StartSoundBenchGuest()) std::abort();
    // The audio library the voices play through, on its manual clock (kept to the end).
    if (!(new vk8test::ManualAudio())->started()) std::abort();
    std::atexit([] { console::XAudioShutDownEntry(); });
    game::SoundPlayerInit();
    game::InitRingStreamBuffers();
    vk8test::AdpcmStreamLayout layout;
    layout.channels = 2;
    layout.sampleRate = 48000;
    layout.totalFrames = 1u << 30;  // too long to end
    vk8test::AdpcmCoding coding = vk8test::PredictorCoding(layout.cutoff, 48000, kSpan + 16);
    Setup s;
    s.frame = vk8test::EncodeAdpcm(
        {vk8test::SweepSignal(kSamplesPerFrame, 48000, 15000), vk8test::NoiseSignal(kSamplesPerFrame, 3, 9000)},
        coding);
    for (int i = 0; i < kOutputs; ++i) {
      const uint32_t area = kAreas + kAreaStride * uint32_t(3 * i);
      s.sources[i] = game::CreateRingStreamBuffer(area, 81000, 8192);
      s.outputs[i] = game::CreateSoundOutputLocked(2, area + 2 * kAreaStride, kWorkSize);
      if (s.sources[i] == 0 || s.outputs[i] == 0) std::abort();
      game::StartSoundOutputOnBuffer(s.outputs[i], s.sources[i]);
      Put(s.sources[i], vk8test::MakeAdpcmStreamHeader(layout));
    }
    return s;
  }();
  return setup;
}

void PlayAFrameOfThreeStereoOutputs(benchmark::State& state) {
  Setup& s = Prepare();
  vk8test::RecordingVoices voices(kVoiceSpan, kSamplesPerFrame, false);
  const auto pass = [&] {
    for (uint32_t source : s.sources) Put(source, s.frame);
    const auto start = std::chrono::steady_clock::now();
    game::RunSoundOutputServiceLocked();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    voices.Pass();
    return seconds;
  };
  // Until every output plays.
  for (int i = 0; i < 8; ++i) pass();
  for (uint32_t output : s.outputs) {
    if (game::GetStateByte(output) != game::kOutputPlaying) std::abort();
  }
  double stepped = 0;
  for (auto _ : state) {
    const double seconds = pass();
    state.SetIterationTime(seconds);
    stepped += seconds;
  }
  for (uint32_t output : s.outputs) {
    if (game::GetStateByte(output) != game::kOutputPlaying) std::abort();
  }
  state.counters["frame_share"] = stepped / double(state.iterations()) * 60.0;
  state.SetItemsProcessed(int64_t(state.iterations()) * kOutputs * 2 * kSamplesPerFrame);
}
BENCHMARK(PlayAFrameOfThreeStereoOutputs)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
