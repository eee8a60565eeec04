// The system-stream demultiplexer over a 50 MB stream in memory (a stream of
// libavformat's MPEG-1 muxer, video and sound, repeated): RunDemux at each
// unit with the picture start-code scan of the video payloads, against
// libavformat's MPEG demultiplexer reading the same bytes. Report the ratio
// of the two MB/s figures (bytes_per_second).
//
//   build/dev/tests/game/movie_stream/demux_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "game/movie_stream/system_stream.h"
#include "game/movie_stream/video_decoder.h"
#include "game/routines/routines.h"
#include "mpeg_streams.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace {

constexpr uint32_t kPool = 0x40000000;
// Result words: the bytes consumed at +0, the flags at +4 and the PacketInfo record from +16.
constexpr uint32_t kWords = 0x40010000;
constexpr uint32_t kData = 0x41000000;

const std::string& Stream() {
  const std::string& bytes = vk8test::BenchmarkSystemStream();
  if (bytes.empty()) std::abort();
  return bytes;
}

// The static initialiser runs once per process, so whichever benchmark comes first pays for the
// copy, outside its timed loop. Guest memory has to be set up before GuestToHost can be used for
// it.
void Setup() {
  static const bool done = [] {
    rex::InitializeGuestMemory();
    if (!rex::InstallFunctionTable(game::GameFunctionTable().data())) std::abort();
    const std::string& s = Stream();
    std::memcpy(rex::GuestToHost(kData), s.data(), s.size());
    return true;
  }();
  (void)done;
}

void RunDemuxOverTheStream(benchmark::State& state) {
  Setup();
  using namespace game;
  const uint32_t size = uint32_t(Stream().size());
  int64_t pictures = 0;
  for (auto _ : state) {
    InitDemuxLibrary(1, kPool);
    const uint32_t object = CreateDemux();
    uint32_t at = kData;
    const uint32_t end = kData + size;
    pictures = 0;
    // A start code takes four bytes, so a shorter rest cannot begin another unit.
    while (at + 4 <= end) {
      RunDemux(object, at, int32_t(end - at), kWords, kWords + 4);
      at += uint32_t(rex::Load<int32_t>(kWords));
      const uint32_t flags = rex::Load<uint32_t>(kWords + 4);
      // No complete packet. If no system start code is recognised at the new position, go on one
      // byte; otherwise stop at an end code, or run the demultiplexer again from here.
      if ((flags & StartCodePacket) == 0 || (flags & StartCodeIncomplete) != 0) {
        if (at + 4 <= end && ClassifySystemStartCode(at) == 0) ++at;  // resynchronise
        else if ((flags & StartCodeEnd) != 0) break;
        continue;
      }
      GetPacketInfo(object, kWords + 16);
      const PacketInfo& p = *rex::GuestRef<PacketInfo>(kWords + 16);
      // A packet may state more payload than the stream still holds. The limit keeps the scan and
      // the next position inside the data.
      const uint32_t length = std::min<uint32_t>(uint32_t(int32_t(p.payloadLength)), end - at);
      if (p.kind == PacketKindVideo) {
        for (uint32_t s = at, e = at + length; s < e;) {
          const uint32_t found = FindNextStartCode(s, int32_t(e - s), kStartPicture);
          if (found == 0) break;
          ++pictures;
          // Goes on behind the four bytes of the code just found, or the same code would be found
          // for ever.
          s = found + 4;
        }
      }
      at += length;
    }
    DestroyDemux(object);
    benchmark::DoNotOptimize(pictures);
  }
  state.counters["pictures"] = double(pictures);
  // Bytes of all iterations, from which the library works out bytes_per_second. Both benchmarks
  // count the whole stream, so their figures compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(RunDemuxOverTheStream)->Unit(benchmark::kMillisecond);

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
