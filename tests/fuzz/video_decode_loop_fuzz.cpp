// A movie's video elementary stream through the video track of a stream
// handle as the demultiplexer's video writer fills it, 2,048 bytes at a
// time, with the video decode step after every block and the pictures taken
// and given back, then the end of the track. The first byte chooses the
// end-code slots (49, 57) and the skip slots (2 to 4, 47). Every step
// returns, the picture track ends unless the stream failed, and nothing in
// the guard bands around the frame memory and the input is touched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "fuzz_support.h"
#include "game/movie/video_decode_loop.h"
#include "game/movie_stream/time_stamp_ring.h"
#include "movie_video_setup.h"

namespace {

using namespace game;

constexpr uint32_t kWords = 0x40870000;
constexpr uint32_t kInput = 0x46000000;
constexpr int32_t kBlock = 2048;

vk8test::MovieVideoLayout Layout() {
  vk8test::MovieVideoLayout l;
  l.frame_stride = 0x100000;  // a 720 x 576 frame fits
  l.frame_count = 4;
  l.max_width = 720;
  l.max_height = 576;
  l.video_track_bytes = 0x10000;
  l.block_bytes = kBlock;
  return l;
}

void TakePictures(uint32_t stream) {
  for (int n = 0; n < 32; ++n) {
    MovieGetPicture(stream, kWords, 0);
    const uint32_t picture = rex::Load<uint32_t>(kWords);
    if (picture == 0) return;
    VK8_FUZZ_CHECK(MovieReleasePicture(stream, picture, 0) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool started = [] {
    vk8fuzz::Guest();
    vk8test::StartMovieVideoLayers(Layout());
    return true;
  }();
  (void)started;
  const vk8test::MovieVideoLayout l = Layout();
  const uint32_t frame_end = l.frames + uint32_t(l.frame_count + 2) * l.frame_stride;
  vk8fuzz::InputReader in(data, size);
  const uint8_t choice = in.U8();
  const std::string_view video = in.Rest();
  const uint32_t stream = vk8test::NewVideoStream(l);
  if (stream == 0) std::abort();
  SetHandleSlotWord(stream, 6, 0);
  SetHandleSlotWord(stream, 49, choice & 1);
  SetHandleSlotWord(stream, 57, (choice >> 1) & 1);
  SetHandleSlotWord(stream, 4, (choice >> 2) & 1 ? 0 : 1);
  SetHandleSlotWord(stream, 47, (choice >> 3) & 1);
  // The frame memory's neighbours are guard bands; the input is copied in
  // from a guarded range, block by block.
  vk8fuzz::GuardedRange before(l.frames - vk8fuzz::kGuardBytes, "", 0);
  vk8fuzz::GuardedRange after(frame_end + vk8fuzz::kGuardBytes, "", 0);
  vk8fuzz::GuardedRange input(kInput, video);
  for (std::size_t at = 0; at < video.size(); at += kBlock) {
    const int32_t n = int32_t(std::min<std::size_t>(kBlock, video.size() - at));
    for (int tries = 0; tries < 64 && WriteVideoPacket(stream, 0, kInput + uint32_t(at), n, -1) != 1; ++tries) {
      VideoDecodeStep(stream);
      TakePictures(stream);
    }
    VideoDecodeStep(stream);
    TakePictures(stream);
  }
  SetTrackEndOfData(stream, kVideoTrackIndex, 1);
  SetTrackCompleted(stream, kVideoTrackIndex, 1);
  for (int steps = 0; steps < 4096 && GetPictureTrackEnded(stream) != 1; ++steps) {
    VideoDecodeStep(stream);
    TakePictures(stream);
  }
  VK8_FUZZ_CHECK(GetPictureTrackEnded(stream) == 1 || StreamAt(stream).errors.firstError != 0);
  VK8_FUZZ_CHECK(VideoDetach(stream) == 0);
  CloseStreamHandle(stream);
  return 0;
}
