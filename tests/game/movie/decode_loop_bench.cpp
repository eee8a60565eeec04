// VideoDecodeStep over a 640 x 360 stream of groups of I, P and B pictures
// (libavcodec's mpeg1video encoder, 2 Mbit/s) already in the video track:
// the decode steps until the picture track ends, every picture taken and
// given back as the game does. Beside it libavcodec's single-threaded
// decode of the same pictures (cut by its parser before the timing and
// taken without a copy; our side's unit scan is timed, as the decode loop
// does it). Report the time per picture as a share of a 60 Hz frame
// (16.67 ms) and the ratio of the two per-picture times.
//
//   build/<preset>/tests/game/movie/decode_loop_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "game/movie/video_decode_loop.h"
#include "game/movie_stream/time_stamp_ring.h"
#include "decoder_bench_report.h"
#include "movie_video_setup.h"

namespace {

using namespace game;

constexpr int kWidth = 640, kHeight = 360, kPictures = 120;
constexpr uint32_t kWords = 0x40870000;
constexpr uint32_t kPayload = 0x40880000;
constexpr int32_t kPacketBytes = 2048;

const vk8test::MpegStreams& Stream() {
  static const vk8test::MpegStreams streams = vk8test::BenchmarkVideo(kWidth, kHeight, kPictures, 12, 2, 2'000'000);
  return streams;
}

vk8test::MovieVideoLayout Layout() {
  vk8test::MovieVideoLayout l;
  l.max_width = kWidth;
  l.max_height = kHeight;
  l.video_track_bytes = 0x800000;
  return l;
}

void StartMovieLayers() {
  static const bool started = [] {
    rex::InitializeGuestMemory();
    vk8test::StartMovieVideoLayers(Layout());
    return true;
  }();
  (void)started;
}

// A stream handle whose video track holds the whole stream.
uint32_t FilledStream() {
  const uint32_t stream = vk8test::NewVideoStream(Layout());
  if (stream == 0) std::abort();
  const std::string& video = Stream().video;
  for (size_t at = 0; at < video.size(); at += kPacketBytes) {
    const std::string part = video.substr(at, kPacketBytes);
    std::memcpy(rex::GuestToHost(kPayload), part.data(), part.size());
    if (WriteVideoPacket(stream, 0, kPayload, int32_t(part.size()), -1) != 1) std::abort();
  }
  SetTrackEndOfData(stream, kVideoTrackIndex, 1);
  SetTrackCompleted(stream, kVideoTrackIndex, 1);
  return stream;
}

void CloseStream(uint32_t stream) {
  VideoDetach(stream);
  CloseStreamHandle(stream);
}

void VideoDecodeStepPerPicture(benchmark::State& state) {
  if (!Stream().problem.empty()) {
    state.SkipWithError(Stream().problem.c_str());
    return;
  }
  StartMovieLayers();
  int64_t pictures = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const uint32_t stream = FilledStream();
    state.ResumeTiming();
    int shown = 0;
    for (int guard = 0; guard < 100000 && GetPictureTrackEnded(stream) != 1; ++guard) {
      VideoDecodeStep(stream);
      while (true) {
        MovieGetPicture(stream, kWords, 0);
        const uint32_t picture = rex::Load<uint32_t>(kWords);
        if (picture == 0) break;
        ++shown;
        MovieReleasePicture(stream, picture, 0);
      }
    }
    state.PauseTiming();
    if (shown != kPictures) state.SkipWithError("not every picture was decoded");
    pictures += shown;
    CloseStream(stream);
    state.ResumeTiming();
  }
  vk8test::PerPictureCounters(state, pictures);
}
BENCHMARK(VideoDecodeStepPerPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return vk8test::RunDecoderBenchmarks(argc, argv, "VideoDecodeStepPerPicture", &Stream, kPictures, false);
}
