// The stream decoders decoding a frame's sound: three stereo ADPCM streams at
// 48,000 Hz, each with its own input ring (81,000 bytes, overhang 8,192) and
// two channel rings (16,000 bytes, overhang 1,024). Each iteration puts a
// frame's frames into every input (800 samples a channel: 50 frames of 18
// bytes; not timed), runs StepAllStreamDecoders once (timed) and empties the
// channel rings (not timed). The counter frame_share is the step's time as a
// share of a 60 Hz frame (16.67 ms).
//
//   build/<preset>/tests/game/movie_sound/movie_sound_stream_decode_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "adpcm_coding.h"
#include "adpcm_stream.h"
#include "game/math/math_data.h"
#include "game/media_platform/media_core.h"
#include "game/movie_sound/sound_decoder.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_sound/stream_decoder.h"
#include "game/routines/routines.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"
#include "sound_decoder_setup.h"
#include "stream_ring_io.h"

namespace {

constexpr uint32_t kSpan = 0x40000000;
constexpr uint32_t kOutputArrays = 0x40000100;
constexpr uint32_t kAreas = 0x40100000;
constexpr uint32_t kAreaStride = 0x40000;
constexpr int kStreams = 3;
constexpr int kSamplesPerFrame = 48000 / 60;
// 8,000 samples a ring: ten frames of sound, so no frame is split at its end.
constexpr int32_t kOutputSize = 16000, kOutputOverhang = 1024;

void Put(uint32_t buffer, const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (vk8test::PutIntoStream(buffer, kSpan, data, bytes.size(), bytes.size()) != bytes.size()) std::abort();
}

void Empty(uint32_t buffer) { vk8test::EmptyStream(buffer, kSpan); }

struct Setup {
  uint32_t inputs[kStreams] = {};
  uint32_t outputs[kStreams][2] = {};
};

// Once for every run: the rings and three stream decoders past their
// headers (streams too long to end).
const Setup& Prepare() {
  static const Setup setup = [] {
    if (!vk8test::StartSoundBenchGuest()) std::abort();
    game::InitRingStreamBuffers();
    game::InitStreamDecoders();
    vk8test::AdpcmStreamLayout layout;
    layout.channels = 2;
    layout.sampleRate = 48000;
    layout.totalFrames = 1u << 30;
    Setup s;
    for (int i = 0; i < kStreams; ++i) {
      const uint32_t area = kAreas + kAreaStride * uint32_t(3 * i);
      s.inputs[i] = game::CreateRingStreamBuffer(area, 81000, 8192);
      for (uint32_t c = 0; c < 2; ++c) {
        s.outputs[i][c] = game::CreateRingStreamBuffer(
            area + kAreaStride + c * uint32_t(kOutputSize + kOutputOverhang), kOutputSize, kOutputOverhang);
        rex::Store<uint32_t>(kOutputArrays + 8 * uint32_t(i) + 4 * c, s.outputs[i][c]);
      }
      const uint32_t record = game::CreateStreamDecoder(s.inputs[i], 2, kOutputArrays + 8 * uint32_t(i));
      game::StartStreamDecoder(record);
      Put(s.inputs[i], vk8test::MakeAdpcmStreamHeader(layout));
      game::StepAllStreamDecoders();
      if (game::GetStreamDecoderState(record) != game::kStreamDecoding) std::abort();
    }
    return s;
  }();
  return setup;
}

void DecodeAFrameOfThreeStereoStreams(benchmark::State& state) {
  const Setup& s = Prepare();
  // The coefficients of the header's cut-off and rate.
  vk8test::AdpcmCoding coding = vk8test::PredictorCoding(vk8test::AdpcmStreamLayout{}.cutoff, 48000, kSpan + 16);
  const std::string frame = vk8test::EncodeAdpcm(
      {vk8test::SweepSignal(kSamplesPerFrame, 48000, 15000), vk8test::NoiseSignal(kSamplesPerFrame, 3, 9000)}, coding);
  double stepped = 0;
  for (auto _ : state) {
    for (uint32_t input : s.inputs) Put(input, frame);
    const auto start = std::chrono::steady_clock::now();
    game::StepAllStreamDecoders();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    stepped += seconds;
    for (const auto& rings : s.outputs) {
      for (uint32_t ring : rings) {
        if (game::GetAvailable(ring, 1) != 2 * kSamplesPerFrame) std::abort();
        Empty(ring);
      }
    }
  }
  state.counters["frame_share"] = stepped / double(state.iterations()) * 60.0;
  state.SetItemsProcessed(int64_t(state.iterations()) * kStreams * 2 * kSamplesPerFrame);
}
BENCHMARK(DecodeAFrameOfThreeStereoStreams)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
