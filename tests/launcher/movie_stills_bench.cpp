// The banner's stills from the generated folder's opening movie (1,380
// pictures of 1280 x 720 in groups of 15): `vk8_movie_stills` for pictures
// 352 and 1352, which scans the stream and decodes two intra pictures with
// the game's decoder, against libavcodec's single-threaded decoder taking
// every picture up to the last still (1,366 pictures, cut by its parser
// before the timing): the work a player that decodes up to the frames
// does. Reported at the end: the ratio of our time to libavcodec's.
//
//   build/<preset>/tests/launcher/movie_stills_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "movie_still.h"
#include "mpeg_streams.h"
#include "opening_movie.h"

namespace {

const std::string& Movie() {
  static const std::string movie = [] {
    std::string problem;
    return gamefolder::OpeningMovieBytes(problem);
  }();
  return movie;
}

// The video's pictures in stream order, up to the group of picture 1352.
const std::vector<std::string>& Pictures() {
  static const std::vector<std::string> pictures = [] {
    std::string problem, video;
    for (const vk8test::DemuxedPacket& p : vk8test::DemuxWithLibavformat(Movie(), problem))
      if (p.stream_id == 0xE0) video += p.payload;
    std::vector<std::string> all = vk8test::SplitPicturesWithLibavcodec(video, problem);
    if (all.size() > 1366) all.resize(1366);
    return all;
  }();
  return pictures;
}

double g_ours = 0, g_reference = 0;

void BM_MovieStills(benchmark::State& state) {
  FILE* f = fmemopen(const_cast<char*>(Movie().data()), Movie().size(), "rb");
  const int32_t numbers[2] = {352, 1352};
  int decoded = 0;
  for (auto _ : state) {
    std::rewind(f);
    MovieStill stills[2];
    decoded = vk8_movie_stills(f, numbers, 2, stills);
    vk8_movie_free(&stills[0]);
    vk8_movie_free(&stills[1]);
  }
  std::fclose(f);
  if (decoded != 2) state.SkipWithError("the stills were not decoded");
  state.counters["stills"] = decoded;
}

void BM_LibavcodecUpToTheStill(benchmark::State& state) {
  vk8test::LibavcodecPictureDecoder decoder(vk8test::LibavcodecPictureDecoder::Transform::kDefault);
  int pictures = 0;
  for (auto _ : state) pictures = decoder.Decode(Pictures());
  state.counters["pictures"] = pictures;
}

}  // namespace

BENCHMARK(BM_MovieStills)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LibavcodecUpToTheStill)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints the ratio of the two benchmarks' real times after the run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.benchmark_name().find("BM_MovieStills") == 0) g_ours = r.GetAdjustedRealTime();
      if (r.benchmark_name().find("BM_LibavcodecUpToTheStill") == 0) g_reference = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (g_ours > 0 && g_reference > 0)
      std::printf("stills / libavcodec up to the still: %.3f\n", g_ours / g_reference);
  }
};

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
