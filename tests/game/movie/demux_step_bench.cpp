// The movie demultiplexer's server step over a 50 MB system stream in memory
// (a stream of libavformat's MPEG-1 muxer, video and sound, repeated): the
// bytes put into the stream handle's input track as it has room,
// MovieDemuxStep cutting them into the video and audio tracks through the
// default writers (time stamps queued), the tracks emptied after each step;
// against libavformat's MPEG demultiplexer reading the same bytes. Report
// the ratio of the two MB/s figures (bytes_per_second).
//
//   build/dev/tests/game/movie/demux_step_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demux_handle.h"
#include "game/routines/routines.h"
#include "mpeg_streams.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace {

using namespace game;

constexpr uint32_t kArea = 0x40000000;
constexpr uint32_t kSpan = kArea + 0x800;
constexpr int32_t kInputSize = 256 * 1024;
constexpr int32_t kOutputSize = 64 * 1024;

const std::string& Stream() {
  const std::string& bytes = vk8test::BenchmarkSystemStream();
  if (bytes.empty()) std::abort();
  return bytes;
}

uint32_t Setup() {
  static const uint32_t stream = [] {
    rex::InitializeGuestMemory();
    if (!rex::InstallFunctionTable(GameFunctionTable().data())) std::abort();
    const uint32_t s = vk8test::StartDemuxHandle(kArea, kInputSize, kOutputSize);
    if (s == 0) std::abort();
    return s;
  }();
  return stream;
}

void MovieDemuxStepOverTheStream(benchmark::State& state) {
  const uint32_t stream = Setup();
  const std::string& bytes = Stream();
  uint64_t video = 0;
  for (auto _ : state) {
    DemuxStageStart(stream, 0, 0, 0);
    if (const int32_t n = GetTrackDataSize(stream, 0); n > 0) ConsumeTrackData(stream, 0, n);
    vk8test::DrainDemuxOutputs(stream);
    for (int32_t track : {0, 1, 2}) SetTrackEndOfData(stream, track, 0);
    video = 0;
    std::size_t at = 0;
    while (AllOutputTracksEnded(stream) == 0) {
      at += vk8test::PutDemuxInput(stream, kSpan, reinterpret_cast<const uint8_t*>(bytes.data()) + at, bytes.size() - at);
      if (at == bytes.size()) SetTrackEndOfData(stream, 0, 1);
      if (MovieDemuxStep(stream) != 0) std::abort();
      video += uint64_t(GetTrackDataSize(stream, 1));
      vk8test::DrainDemuxOutputs(stream);
    }
    if (DemuxRecordOf(stream) == 0 || GuestRef<SystemStreamDemux>(DemuxRecordOf(stream))->demuxedBytes < bytes.size() - 4) {
      std::abort();
    }
    benchmark::DoNotOptimize(video);
  }
  state.counters["video_bytes"] = double(video);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(MovieDemuxStepOverTheStream)->Unit(benchmark::kMillisecond);

void LibavformatOverTheStream(benchmark::State& state) {
  Setup();
  std::size_t packets = 0;
  for (auto _ : state) {
    std::string problem;
    packets = vk8test::DemuxWithLibavformat(Stream(), problem, false).size();
    benchmark::DoNotOptimize(packets);
  }
  state.counters["packets"] = double(packets);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Stream().size()));
}
BENCHMARK(LibavformatOverTheStream)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
