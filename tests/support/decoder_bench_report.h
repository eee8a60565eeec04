// What the video decoder benchmarks share: the per-picture counters (time
// per picture, and as a share of a 60 Hz frame), libavcodec's side (its
// single-threaded decoder on the stream's pictures, cut by its parser
// before the timing and taken without a copy), and a main that, after the
// runs, prints the ratio of one benchmark's time per picture to each
// reference's, all from the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "mpeg_streams.h"

namespace vk8test {

inline void PerPictureCounters(benchmark::State& state, int64_t pictures) {
  constexpr double kFrameSeconds = 1.0 / 60.0;
  state.counters["pictures"] =
      benchmark::Counter(double(pictures), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["share_of_frame"] = benchmark::Counter(double(pictures) * kFrameSeconds,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The video elementary stream of a system stream (libavcodec's encoder)
// of a moving pattern, ended with a sequence end code.
inline MpegStreams BenchmarkVideo(int width, int height, int pictures, int gop_size, int max_b_frames, int bit_rate) {
  MpegStreamOptions o;
  o.width = width;
  o.height = height;
  o.pictures = pictures;
  o.gop_size = gop_size;
  o.max_b_frames = max_b_frames;
  o.bit_rate = bit_rate;
  MpegStreams s = MakeSystemStream(o);
  s.video += std::string("\0\0\1\xB7", 4);
  return s;
}

inline void LibavcodecPerPicture(benchmark::State& state, const MpegStreams& stream, int expected,
                                 LibavcodecPictureDecoder::Transform transform) {
  std::string problem = stream.problem;
  const std::vector<std::string> packets =
      problem.empty() ? SplitPicturesWithLibavcodec(stream.video, problem) : std::vector<std::string>{};
  LibavcodecPictureDecoder decoder(transform);
  if (problem.empty()) problem = decoder.problem();
  if (!problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  int64_t pictures = 0;
  for (auto _ : state) {
    const int n = decoder.Decode(packets);
    if (n != expected) state.SkipWithError("libavcodec did not decode every picture");
    pictures += n;
  }
  PerPictureCounters(state, pictures);
}

// Keeps each benchmark's seconds per picture (the median of repetitions
// when there are several).
class PerPictureReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto it = run.counters.find("pictures");
      if (it == run.counters.end() || run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      seconds_[run.run_name.function_name] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& seconds() const { return seconds_; }

 private:
  std::map<std::string, double> seconds_;
};

// Registers libavcodec's side on the stream (its floating-point AAN
// transform as LibavcodecFloatIdctPerPicture and, when asked, its default
// one as LibavcodecDefaultIdctPerPicture), runs the benchmarks and prints
// the ratio of `ours` to each of libavcodec's.
inline int RunDecoderBenchmarks(int argc, char** argv, const std::string& ours, const MpegStreams& (*stream)(),
                                int pictures, bool default_idct_too) {
  using Transform = LibavcodecPictureDecoder::Transform;
  std::vector<std::pair<std::string, Transform>> references = {{"LibavcodecFloatIdctPerPicture", Transform::kFloat}};
  if (default_idct_too) references.emplace_back("LibavcodecDefaultIdctPerPicture", Transform::kDefault);
  for (const auto& [name, transform] : references) {
    benchmark::RegisterBenchmark(name.c_str(), [stream, pictures, transform = transform](benchmark::State& state) {
      LibavcodecPerPicture(state, stream(), pictures, transform);
    })->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PerPictureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& s = reporter.seconds();
  const auto mine = s.find(ours);
  for (const auto& reference : references) {
    const auto theirs = s.find(reference.first);
    if (mine == s.end() || theirs == s.end() || theirs->second <= 0) continue;
    std::printf("%s / %s: %.2f (%.3f ms against %.3f ms per picture)\n", ours.c_str(), reference.first.c_str(),
                mine->second / theirs->second, mine->second * 1e3, theirs->second * 1e3);
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace vk8test
