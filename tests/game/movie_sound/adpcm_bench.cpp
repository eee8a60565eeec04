// The ADPCM decoder's speed. RunAdpcmJob decoding 60 s of 44,100 Hz stereo
// frames (the tests' encoder made them from a sweep and noise) in jobs of
// 128 frames a channel, against the tests' plain reference decoder on the
// same frames: samples_per_second of each, and the ratio is the reference's
// time over the job's. Then one block of RunSoundDecoderStep on a 48,000 Hz
// stereo stream (a 1/60 s frame's 800 frames), whose frame_share is its time
// as a share of a 60 Hz frame (16.67 ms).
//
//   build/<preset>/tests/game/movie_sound/movie_sound_adpcm_bench

#include <benchmark/benchmark.h>

#include "sound_decoder_setup.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "adpcm_coding.h"
#include "adpcm_stream.h"
#include "game/math/math_data.h"
#include "game/media_platform/media_core.h"
#include "game/movie_sound/sound_decoder.h"
#include "game/movie_sound/sound_headers.h"
#include "game/movie_sound/sound_player.h"
#include "game/routines/routines.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace {

// Guest addresses. The stereo block's header goes in the bytes directly below kFrames, so that
// header and frames lie back to back.
constexpr uint32_t kFrames = 0x40000000;
constexpr uint32_t kOut = 0x44000000;
constexpr uint32_t kPlaces = 0x47000000;
constexpr int kRate = 44100;
constexpr int kSeconds = 60;
// The division drops a half frame: 2,646,000 / 32 = 82,687.5 gives 82,687 frames, or 2,645,984
// samples a channel.
constexpr int kChannelFrames = kRate * kSeconds / 32;  // frames of one channel
constexpr int kJobFrames = 128;

// The encoded stereo frames and the coding values from before the first frame, which both decoders
// need to start from.
struct Track {
  std::string frames;
  vk8test::AdpcmCoding coding;
};

// Built once, on the first call, and shared by the benchmarks whichever of them runs first. The
// guest must be started before anything touches guest memory.
const Track& Prepare() {
  static const Track track = [] {
    if (!vk8test::StartSoundBenchGuest()) std::abort();
    game::InitSoundDecoderTables();
    Track t;
    game::ComputePredictorCoefficients(500, kRate, kPlaces, kPlaces + 2);
    t.coding.coefficient1 = rex::Load<int16_t>(kPlaces);
    t.coding.coefficient2 = rex::Load<int16_t>(kPlaces + 2);
    t.coding.scrambleMultiplier = 0x4E6D;
    t.coding.scrambleAddend = 0x3039;
    // The encoder gets its own copy, so t.coding keeps the starting scramble state.
    vk8test::AdpcmCoding encoder = t.coding;
    t.frames = vk8test::EncodeAdpcm({vk8test::SweepSignal(kChannelFrames * 32, kRate, 20000),
                                     vk8test::NoiseSignal(kChannelFrames * 32, 3, 8000)},
                                    encoder);
    // The job reads the frames from guest memory, the reference decoder from the host string.
    std::memcpy(rex::GuestToHost(kFrames), t.frames.data(), t.frames.size());
    return t;
  }();
  return track;
}

void DecodeSixtySecondsInJobs(benchmark::State& state) {
  const Track& t = Prepare();
  const uint32_t job = game::AllocAdpcmJob();
  for (auto _ : state) {
    // Each iteration decodes from the first frame again, so the scramble and the decoder's history
    // must go back to the start.
    game::SetAdpcmJobScramble(job, t.coding.scrambleState, t.coding.scrambleMultiplier, t.coding.scrambleAddend);
    game::ResetAdpcmJob(job);
    for (int done = 0; done < kChannelFrames; done += kJobFrames) {
      // The last job is short: 645 jobs of 128 cover 82,560 frames and leave 127.
      const int count = std::min(kJobFrames, kChannelFrames - done);
      // A frame is 18 bytes, so a left and right pair takes 36, and the count passed covers both
      // channels.
      game::SubmitAdpcmStereoJob(job, kFrames + uint32_t(done) * 36, 2 * count, kOut, kOut + 0x1000);
      game::StartAdpcmJob(job);
      game::RunAdpcmJob(job);
      // A job that decoded fewer frames would look fast, so it ends the run instead of being
      // timed.
      if (game::GetAdpcmJobResult(job) != 2 * count) std::abort();
      game::AcknowledgeAdpcmJob(job);
    }
  }
  game::FreeAdpcmJob(job);
  state.counters["samples_per_second"] =
      benchmark::Counter(double(state.iterations()) * kChannelFrames * 32 * 2, benchmark::Counter::kIsRate);
}
BENCHMARK(DecodeSixtySecondsInJobs)->Unit(benchmark::kMillisecond);

void DecodeSixtySecondsWithTheReference(benchmark::State& state) {
  const Track& t = Prepare();
  for (auto _ : state) {
    // A fresh copy for each pass, so that every pass starts from the same scramble state.
    vk8test::AdpcmCoding coding = t.coding;
    auto samples = vk8test::DecodeAdpcmReference(t.frames, 2, 2 * kChannelFrames, coding);
    benchmark::DoNotOptimize(samples.data());
  }
  state.counters["samples_per_second"] =
      benchmark::Counter(double(state.iterations()) * kChannelFrames * 32 * 2, benchmark::Counter::kIsRate);
}
BENCHMARK(DecodeSixtySecondsWithTheReference)->Unit(benchmark::kMillisecond);

void OneStereoBlockOfAFrame(benchmark::State& state) {
  Prepare();
  constexpr int32_t kFrameSamples = 48000 / 60;
  vk8test::AdpcmStreamLayout layout;
  layout.channels = 2;
  layout.sampleRate = 48000;
  // Long enough that the stream does not end during the run: 2^30 / 800 is over 1.3 million
  // blocks.
  layout.totalFrames = 1 << 30;
  const std::string header = vk8test::MakeAdpcmStreamHeader(layout);
  std::memcpy(rex::GuestToHost(kFrames - uint32_t(header.size())), header.data(), header.size());
  const uint32_t decoder = game::CreateSoundDecoder(2, kOut, kFrameSamples, kFrameSamples + 64);
  if (game::ParseSoundHeader(decoder, kFrames - uint32_t(header.size()), int32_t(header.size())) <= 0) std::abort();
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // 800 samples a channel are 25 frames of 32, and 25 pairs of 36 bytes are 900 bytes. The same
    // input is given again for every block.
    game::SetSoundDecoderInput(decoder, kFrames, 25 * 36);
    game::RequestSoundDecoderBlock(decoder);
    game::RunSoundDecoderStep(decoder);
    game::AcknowledgeSoundDecoderBlock(decoder);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  // Checked once after the loop, outside the timing, against the size of one block.
  if (game::GetSoundDecoderFramesProduced(decoder) != kFrameSamples) std::abort();
  game::ReleaseSoundDecoder(decoder);
  // Mean seconds a block times 60: a block of 0.1 ms gives 0.006, or 0.6% of a frame.
  state.counters["frame_share"] = total / double(state.iterations()) * 60.0;
}
BENCHMARK(OneStereoBlockOfAFrame)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
