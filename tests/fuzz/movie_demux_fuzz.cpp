// A movie file through the movie library's demultiplexer: the input arrives
// in the stream handle's input track in blocks of 2,048 bytes, MovieDemuxStep
// runs after each (collecting the stream information and keeping system
// headers in the header snapshot while the handle prepares) and the video
// and audio tracks are emptied; at the end the input ends, the stream must
// end within a few steps, a decoded picture is asked for and given back, and
// the snapshot's stored headers parse again. Nothing is consumed beyond the
// bytes put in. The video decode step runs after every block on what the
// demultiplexer wrote into the video track, and every picture it decodes is
// taken and given back; at the end the picture track ends unless the stream
// failed.
// Input: the movie file's bytes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "demux_handle.h"
#include "game/movie/decoder_config.h"
#include "game/movie/video_decode_context.h"
#include "game/movie/video_decode_loop.h"
#include "game/movie_stream/video_decoder.h"
#include "game/mpeg_video/decode_tables.h"
#include "game/routines/routines.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace {

using namespace game;

constexpr uint32_t kArea = 0x40000000;
constexpr uint32_t kSpan = kArea + 0x800;
constexpr uint32_t kWords = kArea + 0x900;
constexpr uint32_t kData = 0x41000000;
constexpr int32_t kInputSize = 16 * 1024;
constexpr int32_t kOutputSize = 16 * 1024;
constexpr std::size_t kBlock = 2048;
constexpr std::size_t kMostBytes = 1 << 20;
// The decoder's buffers: two display buffers and four frames of 1 MiB (a
// 720 x 576 picture fits), for pictures up to 720 x 576.
constexpr uint32_t kDecoderWords = kArea + 0xA00;
constexpr uint32_t kFrames = 0x48000000;
constexpr uint32_t kFrameStride = 0x100000;
constexpr int32_t kFrameCount = 4;

void Check(bool holds) {
  if (!holds) std::abort();
}

// The decode step on the video track, its pictures taken and given back;
// the audio track emptied, and the video track too once the stream failed
// or it is more than half full (nothing more would be taken from it).
void DecodeAndDrain(uint32_t stream) {
  VideoDecodeStep(stream);
  for (int n = 0; n < 32; ++n) {
    MovieGetPicture(stream, kWords, kWords + 4);
    const uint32_t picture = rex::Load<uint32_t>(kWords);
    if (picture == 0) break;
    Check(MovieReleasePicture(stream, picture, 0) == 0);
  }
  if (const int32_t n = GetTrackDataSize(stream, 2); n > 0) ConsumeTrackData(stream, 2, n);
  if (StreamAt(stream).streamState < 0 || GetTrackDataSize(stream, 1) > kOutputSize / 2) vk8test::DrainDemuxOutputs(stream);
}

uint32_t Stream() {
  static const uint32_t stream = [] {
    if (!rex::InstallFunctionTable(GameFunctionTable().data())) std::abort();
    WriteMpegVideoImageData();
    WriteMpegVideoRoutineTables();
    WriteVideoDecoderImageData();
    WriteVideoDecoderRoutineTables();
    const uint32_t s = vk8test::StartDemuxHandle(kArea, kInputSize, kOutputSize);
    if (s == 0) std::abort();
    for (uint32_t i = 0; i < 9; ++i) rex::Store<int32_t>(kDecoderWords + 4 * i, 0);
    rex::Store<int32_t>(kDecoderWords + 4 * kDecoderLargestWidth, 720);
    rex::Store<int32_t>(kDecoderWords + 4 * kDecoderLargestHeight, 576);
    rex::Store<int32_t>(kDecoderWords + 4 * kDecoderFrameCount, kFrameCount);
    rex::Store<uint32_t>(kDecoderWords + 64, kFrames);
    rex::Store<uint32_t>(kDecoderWords + 68, kFrames + kFrameStride);
    for (uint32_t i = 0; i < 16; ++i) rex::Store<uint32_t>(kDecoderWords + 128 + 4 * i, kFrames + (i + 2) * kFrameStride);
    MovieSetDecoderBuffers(kDecoderWords, kDecoderWords + 64, kDecoderWords + 128);
    StreamAt(s).createParams[kCreateOutputModeWord] = kOutputModeReferences;
    StreamAt(s).createParams[kCreateFrameCountWord] = 2;
    return s;
  }();
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  if (size > kMostBytes) return 0;
  const uint32_t stream = Stream();
  // A fresh demultiplexer on emptied tracks for each input.
  Check(DemuxStageStart(stream, 0, 0, 0) == 0);
  for (int32_t track : {0, 1, 2}) {
    if (const int32_t n = GetTrackDataSize(stream, track); n > 0) ConsumeTrackData(stream, track, n);
    SetTrackEndOfData(stream, track, 0);
    SetTrackCompleted(stream, track, 0);
  }
  StreamHandle& s = StreamAt(stream);
  s.streamState = 2;
  s.errors.firstError = 0;
  for (int32_t slot : {5, 6, 79, 80}) s.effectiveOptions[slot] = 1;
  for (int32_t slot : {29, 30}) s.effectiveOptions[slot] = -1;
  // A fresh video context and decoder for each input.
  Check(VideoAttach(stream) == 0);
  SetTrackEndOfData(stream, PictureTrackOf(stream), 0);
  SetTrackCompleted(stream, PictureTrackOf(stream), 0);
  SystemStreamDemux& d = *rex::GuestRef<SystemStreamDemux>(DemuxRecordOf(stream));
  d.snapshot = DemuxRecordOf(stream) + kDemuxSnapshotOffset;
  vk8fuzz::ZeroGuest(d.snapshot, sizeof(DemuxHeaderSnapshot));
  vk8fuzz::GuardedRange input(kData, data, size);
  std::size_t put = 0;
  int idle = 0;
  while (put < size && idle < 3) {
    const std::size_t n = vk8test::PutDemuxInput(stream, kSpan, rex::GuestToHost(kData + uint32_t(put)),
                                                 std::min(kBlock, size - put));
    put += n;
    idle = n == 0 ? idle + 1 : 0;
    MovieDemuxStep(stream);
    DecodeAndDrain(stream);
    Check(d.demuxedBytes <= put);
  }
  SetTrackEndOfData(stream, 0, 1);
  for (int i = 0; i < 4 && AllOutputTracksEnded(stream) == 0 && s.streamState > 0; ++i) {
    MovieDemuxStep(stream);
    DecodeAndDrain(stream);
  }
  // Every picture ends: the video the track still holds is decoded to the
  // end of the picture track, unless the stream failed.
  SetTrackCompleted(stream, 1, 1);
  for (int i = 0; i < 4096 && GetPictureTrackEnded(stream) != 1 && s.streamState > 0; ++i) DecodeAndDrain(stream);
  Check(GetPictureTrackEnded(stream) == 1 || s.streamState < 0 || put < size || GetTrackEndOfData(stream, 1) != 1);
  // A failed stream (an error recorded) stops where it is; any other ends.
  Check(AllOutputTracksEnded(stream) == 1 || s.streamState < 0 || put < size);
  Check(d.demuxedBytes <= put);
  // A picture asked for and given back (none is decoded here).
  MovieGetPicture(stream, kWords, kWords + 4);
  if (const uint32_t picture = rex::Load<uint32_t>(kWords); picture != 0) MovieReleasePicture(stream, picture, 0);
  // The snapshot completed: its stored headers parse again.
  rex::GuestRef<DemuxHeaderSnapshot>(d.snapshot)->valid = 1;
  RestoreHeaderSnapshot(stream);
  d.snapshot = 0;
  return 0;
}
