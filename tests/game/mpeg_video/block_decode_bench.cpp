// The block layer of intra pictures: the macroblocks of a 640 x 360 stream
// of I pictures (libavcodec's mpeg1video encoder, 6 Mbit/s) through the
// intra macroblock routine (instance slot 740: the six block decoders, the
// dequantisation and the inverse-transform dispatch). A first decode of the
// whole stream records, at every call of 740, the bit reader, the quantiser
// scale and the DC predictors; the benchmark then replays those calls alone
// through the slot. Beside it libavcodec's single-threaded decode of the
// whole stream (cut by its parser before the timing, pictures not copied).
// Reported: the time per picture, as a share of a 60 Hz frame, and at the
// end the ratios of our time to libavcodec's.
//
//   build/<preset>/tests/game/mpeg_video/block_decode_bench

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "decoder_bench_report.h"
#include "game/mpeg_video/block_drivers.h"
#include "video_decoder_setup.h"

namespace {

constexpr int kWidth = 640, kHeight = 360, kPictures = 30;

const vk8test::MpegStreams& Stream() {
  static const vk8test::MpegStreams streams = vk8test::BenchmarkVideo(kWidth, kHeight, kPictures, 1, 0, 6'000'000);
  return streams;
}

// The instance words a call of 740 reads that change from macroblock to
// macroblock: the bit reader (0..15), the quantiser scale (776), the DC
// predictors (876..887) and the reader's end (5524).
struct MacroblockEntry {
  static constexpr std::array<std::pair<uint32_t, uint32_t>, 4> kRanges = {{{0, 16}, {776, 4}, {876, 12}, {5524, 4}}};
  std::array<uint8_t, 36> bytes;
  void Take(uint32_t instance) {
    uint8_t* out = bytes.data();
    for (const auto& [offset, size] : kRanges) {
      std::memcpy(out, rex::GuestToHost(instance + offset), size);
      out += size;
    }
  }
  void Put(uint32_t instance) const {
    const uint8_t* in = bytes.data();
    for (const auto& [offset, size] : kRanges) {
      std::memcpy(rex::GuestToHost(instance + offset), in, size);
      in += size;
    }
  }
};

struct Recorded {
  uint32_t instance = 0;
  std::vector<MacroblockEntry> macroblocks;
  int pictures = 0;
};

const Recorded& Record() {
  static const Recorded recorded = [] {
    static vk8test::VideoDecoderBench bench(Stream().video);
    Recorded r;
    r.instance = bench.Start();
    vk8test::FakeRoutines recorder;
    recorder.Add(rex::HostRoutineAddress<&game::DecodeIntraMacroblockBlocks>(),
                 [&r](rex::PPCContext& ctx, uint8_t*) {
                   MacroblockEntry e;
                   e.Take(ctx.r3.u32);
                   r.macroblocks.push_back(e);
                   ctx.r3.u64 = uint64_t(game::DecodeIntraMacroblockBlocks(ctx.r3.u32));
                 });
    auto loop = bench.Loop(kWidth, kHeight, 3);
    while (loop.Next()) {
    }
    r.pictures = loop.decoded();
    return r;
  }();
  return recorded;
}

void IntraMacroblocksPerPicture(benchmark::State& state) {
  if (!Stream().problem.empty()) {
    state.SkipWithError(Stream().problem.c_str());
    return;
  }
  const Recorded& r = Record();
  constexpr size_t kMacroblocks = size_t(kPictures) * 40 * 23;
  if (r.pictures != kPictures || r.macroblocks.size() != kMacroblocks) {
    state.SkipWithError("the stream's macroblocks did not all reach 740");
    return;
  }
  const uint32_t routine = rex::GuestRef<game::DecoderInstance>(r.instance)->intraMacroblockRoutine;
  int64_t pictures = 0;
  for (auto _ : state) {
    for (const MacroblockEntry& e : r.macroblocks) {
      e.Put(r.instance);
      rex::CallGuest<int32_t>(routine, r.instance);
    }
    pictures += r.pictures;
  }
  vk8test::PerPictureCounters(state, pictures);
}
BENCHMARK(IntraMacroblocksPerPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return vk8test::RunDecoderBenchmarks(argc, argv, "IntraMacroblocksPerPicture", &Stream, kPictures, false);
}
