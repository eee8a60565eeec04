// A frame of a playing movie's sound: a movie handle of the game's
// parameters (its stream object with its own sound track), 48,000 Hz stereo
// sound playing. Each iteration writes a frame's compressed sound into the
// stream's audio track as the demultiplexer would (800 samples a channel: 25
// stereo frames of 36 bytes; not timed), runs SoundTrackStep and the sound
// outputs' pass RunSoundOutputPass (its decoders, output steps and
// VoiceOutExecuteServer; timed), then lets recording voices take 800 samples
// (not timed). frame_share is the timed part's share of a 60 Hz frame.
//
// The reference in the same run, ReferenceDecodeOfAFrame: the tests'
// reference decoder decoding the same frame's bytes to samples (the least
// work a frame of this sound needs); the note gives the ratio of the two.
//
//   build/<preset>/tests/game/movie/movie_sound_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "adpcm_coding.h"
#include "adpcm_stream.h"
#include "game/media_platform/media_core.h"
#include "game/movie/movie_demux.h"
#include "game/movie/movie_globals.h"
#include "game/movie/movie_library.h"
#include "game/movie/movie_player.h"
#include "game/movie/sound_track.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/sound_track_outputs.h"
#include "game/movie_stream/stream_stages.h"
#include "game/movie_stream/stream_tracks.h"
#include "movie_test.h"
#include "recording_voices.h"
#include "rex/memory.h"
#include "sound_decoder_setup.h"

namespace {

constexpr uint32_t kPlaces = 0x40000000;
constexpr uint32_t kData = 0x40001000;
constexpr uint32_t kVoiceSpan = 0x40002000;
constexpr int kSamplesPerFrame = 48000 / 60;
constexpr int32_t kAudioTrack = 2;

struct Setup {
  uint32_t stream = 0;
  std::string frame;  // a frame's stereo ADPCM frames
  vk8test::AdpcmCoding coding;
};

void Write(uint32_t stream, const std::string& bytes) {
  std::memcpy(rex::GuestToHost(kData), bytes.data(), bytes.size());
  if (game::WriteTrackData(stream, kAudioTrack, kData, int32_t(bytes.size()), -1) != 1) std::abort();
}

Setup& Prepare() {
  static Setup setup = [] {
    if (!vk8test::StartSoundBenchGuest()) std::abort();
    if (!(new vk8test::ManualAudio())->started()) std::abort();
    std::atexit([] { console::XAudioShutDownEntry(); });
    const auto zero = [](uint32_t address, std::size_t size) { std::memset(rex::GuestToHost(address), 0, size); };
    movie_test::SetUpMovieLayers(zero);
    zero(game::kMovieSoundTablesBlock, game::kOwnDataBlockSize);
    vk8test::SetUpSoundDecoderImageData(zero);
    game::MwInitializeEntry(1, 0);
    game::MovieLibInitialize(game::kMovieLibInitParamsAddress);
    // The game's parameters (as the glue opens a movie), work memory of the
    // work size.
    auto p = rex::GuestRef<game::MovieCreateParams>(movie_test::kParams);
    std::memset(&*p, 0, sizeof(game::MovieCreateParams));
    p->kind = 1;
    p->maxBitRate = 24'000'000;
    p->width = 1280;
    p->height = 720;
    p->extraPictureBuffers = 2;
    p->readBufferSeconds = 1;
    p->workMemory = movie_test::kWork;
    p->workMemorySize = game::MovieCalcWorkSize(movie_test::kParams);
    const uint32_t handle = game::MovieCreateHandle(movie_test::kParams);
    if (handle == 0) std::abort();
    Setup s;
    s.stream = game::HandleAt(handle).streamObject;
    if (game::SoundTrackAreaOf(s.stream).record.output == 0) std::abort();
    vk8test::AdpcmStreamLayout layout;
    layout.channels = 2;
    layout.sampleRate = 48000;
    layout.totalFrames = 1u << 30;  // too long to end
    s.coding = vk8test::PredictorCoding(layout.cutoff, 48000, kPlaces);
    vk8test::AdpcmCoding coding = s.coding;
    s.frame = vk8test::EncodeAdpcm(
        {vk8test::SweepSignal(kSamplesPerFrame, 48000, 15000), vk8test::NoiseSignal(kSamplesPerFrame, 3, 9000)},
        coding);
    Write(s.stream, vk8test::MakeAdpcmStreamHeader(layout));
    return s;
  }();
  return setup;
}

void PlayAFrameOfAMoviesSound(benchmark::State& state) {
  Setup& s = Prepare();
  vk8test::RecordingVoices voices(kVoiceSpan, kSamplesPerFrame, false);
  const auto pass = [&] {
    Write(s.stream, s.frame);
    const auto start = std::chrono::steady_clock::now();
    game::SoundTrackStep(s.stream);
    game::RunSoundOutputPass(0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    voices.Pass();
    return seconds;
  };
  // The output fills, then the stream plays: the sound is released.
  for (int i = 0; i < 8; ++i) pass();
  game::CallStageHandler(s.stream, game::kSoundInterfaceStage, game::kStageSlotStartSound, 0, 0);
  for (int i = 0; i < 4; ++i) pass();
  const uint32_t output = game::SoundTrackAreaOf(s.stream).record.output;
  if (game::GetPlayerStatusByte(output) != game::kOutputPlaying) std::abort();
  double stepped = 0;
  for (auto _ : state) {
    const double seconds = pass();
    state.SetIterationTime(seconds);
    stepped += seconds;
  }
  if (game::GetPlayerStatusByte(output) != game::kOutputPlaying) std::abort();
  state.counters["frame_share"] = stepped / double(state.iterations()) * 60.0;
  state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kSamplesPerFrame);
}
BENCHMARK(PlayAFrameOfAMoviesSound)->UseManualTime();

void ReferenceDecodeOfAFrame(benchmark::State& state) {
  Setup& s = Prepare();
  for (auto _ : state) {
    vk8test::AdpcmCoding coding = s.coding;
    auto samples = vk8test::DecodeAdpcmReference(s.frame, 2, int32_t(s.frame.size() / 18), coding);
    benchmark::DoNotOptimize(samples.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kSamplesPerFrame);
}
BENCHMARK(ReferenceDecodeOfAFrame);

}  // namespace

BENCHMARK_MAIN();
