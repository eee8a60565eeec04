// The video decode loop's fixture: a stream handle built by the stream
// layer with the library's stage tables (source, demultiplexer, video
// decode stage, video sink), a decoder configuration of explicit frame
// buffers, the video context attached, and helpers that write compressed
// video into the video track as the demultiplexer's writer does.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "game/movie/decoder_config.h"
#include "game/movie/movie_demux.h"
#include "game/movie/video_decode_context.h"
#include "game/movie/video_decode_loop.h"
#include "game/movie/video_timing.h"
#include "game/movie_stream/frame_pool.h"
#include "game/movie_stream/stream_clock.h"
#include "game/movie_stream/time_stamp_ring.h"
#include "game/movie_stream/video_decoder.h"
#include "game/mpeg_video/decode_tables.h"
#include "stream_test.h"

namespace videoloop {

using namespace game;

inline constexpr uint32_t kCreate = 0x40800000;
inline constexpr uint32_t kHandleMemory = 0x40810000;
inline constexpr uint32_t kRingMemory = 0x40850000;
inline constexpr uint32_t kConfigWords = 0x40860000;
inline constexpr uint32_t kPayload = 0x40870000;   // one packet's payload on its way in
inline constexpr uint32_t kScratch = 0x40880000;
inline constexpr uint32_t kTracks = 0x44000000;    // the track buffers
inline constexpr uint32_t kFrames = 0x48000000;    // frame memory
inline constexpr uint32_t kFrameStride = 0x80000;  // 512 KiB a frame
inline constexpr int32_t kFrameCount = 6;

class VideoLoopTest : public streamtest::StreamLayer {
 protected:
  // `video_bytes`: the video track's size.
  void Build(int32_t video_bytes = 0x40000, int32_t max_width = 720, int32_t max_height = 480,
             int32_t frames = kFrameCount) {
    Claim(kCreate, 0x100);
    Claim(kHandleMemory, kStreamHandleSize + 64);
    Claim(kRingMemory, 0x1000);
    Claim(kConfigWords, 0x200);
    Claim(kPayload, 0x10000);
    Claim(kScratch, 0x1000);
    Claim(kTracks, 0x400000);
    Claim(kFrames, uint32_t(frames + 2) * kFrameStride);
    Claim(kVideoDecoderLibraryDataBlock, 0x10000);
    Claim(kVideoDecoderWorkArea, kVideoDecoderWorkAreaSize);
    vk8test::InstallRoutines(&RegisterMpegVideoRoutines);
    vk8test::InstallRoutines(&RegisterVideoDecoderRoutines);
    WriteMpegVideoImageData();
    WriteMpegVideoRoutineTables();
    WriteVideoDecoderImageData();
    WriteVideoDecoderRoutineTables();
    StartLibrary();
    Configure(max_width, max_height, frames);
    std::memset(rex::GuestToHost(kCreate), 0, sizeof(StreamCreateParams));
    StreamCreateParams& p = ParamsOf(kCreate);
    p.stageHandlerList = kMovieStageHandlerList;
    p.trackBufferArea = kTracks;
    p.bufferSizes[0] = 0x4000;
    p.bufferSizes[1] = video_bytes;
    p.bufferSizes[2] = 0x800;
    p.blockSize = 2048;
    p.handleMemory = kHandleMemory;
    p.handleMemorySize = int32_t(kStreamHandleSize + 32);
    stream_ = CreateStreamHandle(kCreate, 0);
    ASSERT_NE(stream_, 0u);
    StreamHandle& s = StreamAt(stream_);
    s.createParams[kCreateOutputModeWord] = kOutputModeReferences;
    s.createParams[kCreateFrameCountWord] = 2;
    StageOf(stream_, 1).instance = DemuxRecordAddress(stream_);
    DemuxReset(DemuxRecordOf(stream_));
    SetVideoRingMemory(stream_, kRingMemory, 64 * 16);
    ASSERT_EQ(VideoAttach(stream_), 0);
    ASSERT_NE(VideoDecodeContextOf(stream_), 0u);
  }
  void TearDown() override {
    if (stream_ != 0) VideoDetach(stream_);
    MovieLibFinalize();
    StreamLayer::TearDown();
  }
  // Explicit buffers: two display buffers, then `count` frames.
  void Configure(int32_t max_width, int32_t max_height, int32_t count) {
    for (uint32_t i = 0; i < 9; ++i) Store<int32_t>(kConfigWords + 4 * i, 0);
    Store<int32_t>(kConfigWords + 4 * kDecoderLargestWidth, max_width);
    Store<int32_t>(kConfigWords + 4 * kDecoderLargestHeight, max_height);
    Store<int32_t>(kConfigWords + 4 * kDecoderFrameCount, count);
    Store<uint32_t>(kConfigWords + 64, kFrames);
    Store<uint32_t>(kConfigWords + 68, kFrames + kFrameStride);
    for (uint32_t i = 0; i < 16; ++i) Store<uint32_t>(kConfigWords + 128 + 4 * i, kFrames + (i + 2) * kFrameStride);
    MovieSetDecoderBuffers(kConfigWords, kConfigWords + 64, kConfigWords + 128);
  }

  VideoDecodeContext& C() { return *rex::GuestRef<VideoDecodeContext>(VideoDecodeContextOf(stream_)); }
  VideoStreamWords& W() { return VideoWordsOf(stream_); }
  void Slot(int32_t slot, int32_t value) { StreamAt(stream_).effectiveOptions[slot] = value; }
  int32_t FirstError() { return StreamAt(stream_).errors.firstError; }

  // One packet's payload into the video track through the demultiplexer's
  // video writer (1 when it was taken).
  int32_t Feed(const std::string& bytes, int64_t pts = -1) {
    std::memcpy(rex::GuestToHost(kPayload), bytes.data(), bytes.size());
    return WriteVideoPacket(stream_, 0, kPayload, int32_t(bytes.size()), pts);
  }
  int32_t Feed(const std::vector<uint8_t>& bytes, int64_t pts = -1) {
    return Feed(std::string(bytes.begin(), bytes.end()), pts);
  }
  int32_t TrackBytes() { return GetTrackDataSize(stream_, kVideoTrackIndex); }

  uint32_t stream_ = 0;
};

}  // namespace videoloop
