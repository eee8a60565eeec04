// VideoDecodeStep over a 640 x 360 stream of groups of I, P and B pictures
// (libavcodec's mpeg1video encoder, 2 Mbit/s) already in the video track:
// the decode steps until the picture track ends, every picture taken and
// given back as the game does. Beside it libavcodec's single-threaded
// decode of the same pictures. Report the time per picture as a share of
// a 60 Hz frame (16.67 ms) and the ratio of the two per-picture times.
//
//   build/<preset>/tests/game/movie/decode_loop_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "console/heap.h"
#include "game/media_platform/media_core.h"
#include "game/media_platform/media_globals.h"
#include "game/movie/decoder_config.h"
#include "game/movie/movie_demux.h"
#include "game/movie/movie_globals.h"
#include "game/movie/movie_library.h"
#include "game/movie/movie_player.h"
#include "game/movie/movie_stages.h"
#include "game/movie/video_decode_context.h"
#include "game/movie/video_decode_loop.h"
#include "game/movie/video_skip_defaults.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_stream/stream_clock.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/time_stamp_ring.h"
#include "game/movie_stream/video_decoder.h"
#include "game/mpeg_video/decode_tables.h"
#include "game/routines/routines.h"
#include "mpeg_streams.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace {

using namespace game;

constexpr int kWidth = 640, kHeight = 360, kPictures = 120;
constexpr uint32_t kCreate = 0x40800000;
constexpr uint32_t kHandleMemory = 0x40810000;
constexpr uint32_t kConfigWords = 0x40860000;
constexpr uint32_t kWords = 0x40870000;
constexpr uint32_t kPayload = 0x40880000;
constexpr uint32_t kTracks = 0x44000000;
constexpr uint32_t kFrames = 0x48000000;
constexpr uint32_t kFrameStride = 0x80000;
constexpr int32_t kFrameCount = 6;
constexpr int32_t kVideoTrackBytes = 0x800000;
constexpr int32_t kPacketBytes = 2048;
constexpr double kFrameSeconds = 1.0 / 60.0;

const vk8test::MpegStreams& Stream() {
  static const vk8test::MpegStreams streams = [] {
    vk8test::MpegStreamOptions o;
    o.pictures = kPictures;
    o.width = kWidth;
    o.height = kHeight;
    o.gop_size = 12;
    o.max_b_frames = 2;
    o.bit_rate = 2'000'000;
    auto s = vk8test::MakeSystemStream(o);
    s.video += std::string("\0\0\1\xB7", 4);
    return s;
  }();
  return streams;
}

void StartMovieLayers() {
  static bool started = false;
  if (started) return;
  started = true;
  rex::InitializeGuestMemory();
  if (!rex::InstallFunctionTable(GameFunctionTable().data())) std::abort();
  WriteMediaPlatformData();
  WriteMovieImageData();
  WriteVideoSkipDefaults();
  WriteMovieStageTables();
  WriteMovieSoundData();
  WriteMovieStreamData();
  WriteStreamLayerImageData();
  WriteStreamClockTables();
  WriteStreamClockImageData();
  WriteMpegVideoImageData();
  WriteMpegVideoRoutineTables();
  WriteVideoDecoderImageData();
  WriteVideoDecoderRoutineTables();
  MwInitializeEntry(1, 0);
  MovieLibInitialize(kMovieLibInitParamsAddress);
  for (uint32_t i = 0; i < 9; ++i) rex::Store<int32_t>(kConfigWords + 4 * i, 0);
  rex::Store<int32_t>(kConfigWords + 4 * kDecoderLargestWidth, kWidth);
  rex::Store<int32_t>(kConfigWords + 4 * kDecoderLargestHeight, kHeight);
  rex::Store<int32_t>(kConfigWords + 4 * kDecoderFrameCount, kFrameCount);
  rex::Store<uint32_t>(kConfigWords + 64, kFrames);
  rex::Store<uint32_t>(kConfigWords + 68, kFrames + kFrameStride);
  for (uint32_t i = 0; i < 16; ++i) rex::Store<uint32_t>(kConfigWords + 128 + 4 * i, kFrames + (i + 2) * kFrameStride);
  MovieSetDecoderBuffers(kConfigWords, kConfigWords + 64, kConfigWords + 128);
}

// A stream handle whose video track holds the whole stream.
uint32_t FilledStream() {
  std::memset(rex::GuestToHost(kCreate), 0, sizeof(StreamCreateParams));
  StreamCreateParams& p = ParamsOf(kCreate);
  p.stageHandlerList = kMovieStageHandlerList;
  p.trackBufferArea = kTracks;
  p.bufferSizes[0] = 0x4000;
  p.bufferSizes[1] = kVideoTrackBytes;
  p.bufferSizes[2] = 0x800;
  p.blockSize = kPacketBytes;
  p.handleMemory = kHandleMemory;
  p.handleMemorySize = int32_t(kStreamHandleSize + 32);
  const uint32_t stream = CreateStreamHandle(kCreate, 0);
  if (stream == 0) std::abort();
  StreamAt(stream).createParams[kCreateOutputModeWord] = kOutputModeReferences;
  StreamAt(stream).createParams[kCreateFrameCountWord] = 2;
  StageOf(stream, 1).instance = DemuxRecordAddress(stream);
  DemuxReset(DemuxRecordOf(stream));
  if (VideoAttach(stream) != 0) std::abort();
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
  state.counters["pictures"] = benchmark::Counter(double(pictures), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["share_of_frame"] =
      benchmark::Counter(double(pictures) * kFrameSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(VideoDecodeStepPerPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

void LibavcodecSingleThreadedPerPicture(benchmark::State& state) {
  if (!Stream().problem.empty()) {
    state.SkipWithError(Stream().problem.c_str());
    return;
  }
  int64_t pictures = 0;
  for (auto _ : state) {
    std::string problem;
    const auto decoded = vk8test::DecodeWithLibavcodec(Stream().video, problem);
    if (int(decoded.size()) != kPictures) state.SkipWithError("libavcodec did not decode every picture");
    pictures += int64_t(decoded.size());
    benchmark::DoNotOptimize(decoded.data());
  }
  state.counters["pictures"] = benchmark::Counter(double(pictures), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["share_of_frame"] =
      benchmark::Counter(double(pictures) * kFrameSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(LibavcodecSingleThreadedPerPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
