// Whole pictures through the decoder: a 640 x 360 stream of groups of I, P
// and B pictures (libavcodec's mpeg1video encoder, 2 Mbit/s, the stream of
// decode_loop_bench), each picture's headers and the picture through
// `ParseVideoHeaders` and `DecodeVideoPicture` into three frames used in
// turn. Beside it libavcodec's single-threaded decoder on the same
// pictures, cut by its parser before the timing and taken without a copy:
// both sides do the same work. Reported: the time per picture, as a share
// of a 60 Hz frame (16.67 ms), the hash of our pictures (decode order,
// every displayed sample), and at the end the ratios of our time to
// libavcodec's.
//
//   build/<preset>/tests/game/mpeg_video/decode_bench

#include <benchmark/benchmark.h>

#include <cstdint>

#include "decoder_bench_report.h"
#include "video_decoder_setup.h"

namespace {

constexpr int kWidth = 640, kHeight = 360, kPictures = 120;

const vk8test::MpegStreams& Stream() {
  static const vk8test::MpegStreams streams = vk8test::BenchmarkVideo(kWidth, kHeight, kPictures, 12, 2, 2'000'000);
  return streams;
}

vk8test::VideoDecoderBench& Bench() {
  static vk8test::VideoDecoderBench bench(Stream().video);
  return bench;
}

// FNV-1a over every displayed sample of each picture in decode order.
uint64_t HashPictures() {
  auto& bench = Bench();
  bench.Start();
  auto loop = bench.Loop(kWidth, kHeight, 3);
  uint64_t hash = 1469598103934665603ull;
  while (loop.Next()) {
    for (int plane = 0; plane < 3; ++plane) {
      const int w = plane == 0 ? kWidth : kWidth / 2, h = plane == 0 ? kHeight : kHeight / 2;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) hash = (hash ^ loop.Sample(loop.frame(), plane, x, y)) * 1099511628211ull;
      }
    }
  }
  return loop.decoded() == kPictures ? hash : 0;
}

void DecodeVideoPicturePerPicture(benchmark::State& state) {
  if (!Stream().problem.empty()) {
    state.SkipWithError(Stream().problem.c_str());
    return;
  }
  const uint64_t hash = HashPictures();
  if (hash == 0) {
    state.SkipWithError("not every picture was decoded");
    return;
  }
  auto& bench = Bench();
  int64_t pictures = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.Start();
    auto loop = bench.Loop(kWidth, kHeight, 3);
    state.ResumeTiming();
    while (loop.Next()) {
    }
    pictures += loop.decoded();
  }
  vk8test::PerPictureCounters(state, pictures);
  // The hash's low 48 bits: a counter is a double.
  state.counters["picture_hash"] = double(hash & 0xFFFFFFFFFFFFull);
}
BENCHMARK(DecodeVideoPicturePerPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return vk8test::RunDecoderBenchmarks(argc, argv, "DecodeVideoPicturePerPicture", &Stream, kPictures, true);
}
