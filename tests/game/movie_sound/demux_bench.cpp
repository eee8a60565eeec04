// The track demultiplexer's pump moving a frame's sound: a container of three
// stereo tracks at 54,000 bytes a second each (900 bytes a track in each
// 1/60 s, one chunk per track) in the player's input ring (81,000 bytes,
// overhang 8,192); each iteration puts the frame's three chunks into the input
// (not timed), runs PumpTrackDemultiplexers once (timed) and empties the
// track rings (not timed). The counter frame_share is the pump's time as a
// share of a 60 Hz frame (16.67 ms).
//
//   build/<preset>/tests/game/movie_sound/movie_sound_demux_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/media_platform/media_core.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_sound/track_demux.h"
#include "game/routines/routines.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"
#include "stream_ring_io.h"
#include "track_containers.h"

namespace {

constexpr uint32_t kSpan = 0x40000000;
constexpr uint32_t kBufferArray = 0x40000100;
constexpr uint32_t kInputArea = 0x40100000;
constexpr uint32_t kTrackAreas = 0x40200000;
constexpr int kTracks = 3;
constexpr int32_t kBytesPerFrame = 54000 / 60;

void Put(uint32_t buffer, const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (vk8test::PutIntoStream(buffer, kSpan, data, bytes.size(), bytes.size()) != bytes.size()) std::abort();
}

void Empty(uint32_t buffer) { vk8test::EmptyStream(buffer, kSpan); }

struct Setup {
  uint32_t input = 0;
  uint32_t tracks[kTracks] = {};
};

// Once for every run of the benchmark: the rings and a demultiplexer past its
// header.
const Setup& Prepare() {
  static const Setup setup = [] {
    rex::InitializeGuestMemory();
    if (!rex::InstallFunctionTable(game::GameFunctionTable().data())) std::abort();
    game::WriteMediaPlatformData();
    game::WriteMovieSoundData();
    game::WriteContainerSignature();
    game::InitRingStreamBuffers();
    game::InitDemultiplexerTable();
    Setup s;
    s.input = game::CreateRingStreamBuffer(kInputArea, 81000, 8192);
    for (int i = 0; i < kTracks; ++i) {
      s.tracks[i] = game::CreateRingStreamBuffer(kTrackAreas + 0x4000 * uint32_t(i), 8192, 64);
      rex::Store<uint32_t>(kBufferArray + 4 * uint32_t(i), s.tracks[i]);
    }
    const uint32_t d = game::CreateTrackDemultiplexer(kTracks, s.input, kBufferArray);
    game::StartTrackDemultiplexer(d);
    vk8test::ContainerHeaderLayout header;
    header.tracks.assign(kTracks, {48000, 2});
    Put(s.input, vk8test::MakeContainerHeader(header));
    game::PumpTrackDemultiplexers();
    if (rex::GuestRef<game::TrackDemultiplexer>(d)->state != game::kDemuxTransfer) std::abort();
    return s;
  }();
  return setup;
}

void PumpAFrameOfThreeStereoTracks(benchmark::State& state) {
  const Setup& s = Prepare();
  const uint32_t input = s.input;
  std::string frame;
  for (int i = 0; i < kTracks; ++i) {
    frame += vk8test::MakeDataChunk(uint8_t(i), vk8test::TrackBytes(uint8_t(i), kBytesPerFrame), 12);
  }
  double pumped = 0;
  for (auto _ : state) {
    Put(input, frame);
    const auto start = std::chrono::steady_clock::now();
    game::PumpTrackDemultiplexers();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    pumped += seconds;
    for (uint32_t track : s.tracks) {
      if (game::GetAvailable(track, 1) != kBytesPerFrame) std::abort();
      Empty(track);
    }
  }
  state.counters["frame_share"] = pumped / double(state.iterations()) * 60.0;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}
BENCHMARK(PumpAFrameOfThreeStereoTracks)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
