// Whole pictures of a video elementary stream through the decoder's entry
// points, as the movie glue drives them: the headers of each picture, then
// the picture into a frame of its own, the two newest I or P pictures kept
// as the references. Frames lie one after another in guest memory, laid out
// for the stream's size; the loop also knows the order in which the
// pictures are shown. Used by tests, benchmarks and fuzz targets (no test
// fixture needed: the decoder library must be set up, the stream placed
// behind a chunk buffer).
#pragma once

#include <cstdint>
#include <vector>

#include "game/movie_stream/video_decoder.h"
#include "game/mpeg_video/decoder_instance.h"
#include "rex/memory.h"

namespace vk8test {

class MpegPictureLoop {
 public:
  // `frame_count` frames of `frame_stride` bytes from `frames` (a multiple
  // of 128); with 3 frames the loop reuses them as playback does, with one
  // frame per picture every picture stays. `request` (64 bytes) and `info`
  // (128 bytes) are scratch for the decode request.
  MpegPictureLoop(uint32_t instance, uint32_t source, uint32_t frames, uint32_t frame_stride, int frame_count,
                  uint32_t request, uint32_t info)
      : instance_(instance), source_(source), frames_(frames), stride_(frame_stride), count_(frame_count),
        request_(request), info_(info) {}

  // Decodes the next picture; false when the headers end the stream or the
  // decoder refuses the picture.
  bool Next() {
    if (game::ParseVideoHeaders(instance_, source_) != 0) return false;
    rex::GuestRef<game::DecoderInstance> d(instance_);
    if (width_ == 0) {
      width_ = d->streamInfo.width;
      height_ = d->streamInfo.height;
      const int w16 = (width_ + 15) & ~15;
      h16_ = (height_ + 15) & ~15;
      luma_pitch_ = (w16 + 127) & ~127;
      chroma_pitch_ = (w16 / 2 + 127) & ~127;
    }
    type_ = d->streamInfo.pictureCodingType;
    frame_ = FreeFrame();
    rex::GuestRef<game::DecodeRequest> r(request_);
    if (type_ != 3) {
      older_ = newer_;
      newer_ = frame_;
    }
    r->forwardPlanes = Planes(older_ < 0 ? frame_ : older_);
    r->currentPlanes = Planes(type_ != 3 ? frame_ : newer_);
    r->callerPlanes = Planes(frame_);
    r->frameBase = Planes(frame_).y;
    r->infoOut = info_;
    r->errorChange = 0;
    r->skipChange = 0;
    if (game::DecodeVideoPicture(instance_, source_, request_) != 0) return false;
    errors_ = r->errorChange;
    // A B picture is shown at once; an I or P picture once the next one of
    // them arrives (or the stream ends).
    if (type_ == 3) {
      shown_.push_back(frame_);
    } else {
      if (pending_ >= 0) shown_.push_back(pending_);
      pending_ = frame_;
    }
    ++decoded_;
    return true;
  }

  // The picture just decoded: its frame, type (1 I, 2 P, 3 B) and the
  // errors its decode counted.
  int frame() const { return frame_; }
  int type() const { return type_; }
  int32_t errors() const { return errors_; }
  int decoded() const { return decoded_; }
  // Frames in the order they are shown, the last reference included.
  std::vector<int> ShownFrames() const {
    std::vector<int> shown = shown_;
    if (pending_ >= 0) shown.push_back(pending_);
    return shown;
  }

  int width() const { return width_; }
  int height() const { return height_; }
  game::PlaneRecord Planes(int frame) const {
    const uint32_t base = frames_ + stride_ * uint32_t(frame);
    game::PlaneRecord p{};
    p.y = base;
    p.cb = base + uint32_t(luma_pitch_ * h16_);
    p.cr = p.cb + uint32_t(chroma_pitch_ * h16_ / 2);
    p.lumaPitch = int16_t(luma_pitch_);
    p.chromaPitch = int16_t(chroma_pitch_);
    return p;
  }
  // Sample (x, y) of plane 0 (luma), 1 (Cb) or 2 (Cr) of a frame.
  uint8_t Sample(int frame, int plane, int x, int y) const {
    const game::PlaneRecord p = Planes(frame);
    const uint32_t base = plane == 0 ? uint32_t(p.y) : plane == 1 ? uint32_t(p.cb) : uint32_t(p.cr);
    const int pitch = plane == 0 ? luma_pitch_ : chroma_pitch_;
    return rex::Load<uint8_t>(base + uint32_t(y * pitch + x));
  }
  // Bytes one frame of a width x height stream takes.
  static uint32_t FrameBytes(int width, int height) {
    const uint32_t w16 = (uint32_t(width) + 15) & ~15u, h16 = (uint32_t(height) + 15) & ~15u;
    const uint32_t bytes = ((w16 + 127) & ~127u) * h16 + ((w16 / 2 + 127) & ~127u) * h16;
    return (bytes + 127) & ~127u;
  }

 private:
  // The next frame in turn that holds neither reference.
  int FreeFrame() {
    for (int tries = 0; tries < count_; ++tries) {
      const int f = next_++ % count_;
      if (f != older_ && f != newer_) return f;
    }
    return next_++ % count_;
  }

  uint32_t instance_, source_, frames_, stride_;
  int count_;
  uint32_t request_, info_;
  int width_ = 0, height_ = 0, h16_ = 0, luma_pitch_ = 0, chroma_pitch_ = 0;
  int older_ = -1, newer_ = -1, pending_ = -1, next_ = 0;
  int frame_ = -1, type_ = 0, decoded_ = 0;
  int32_t errors_ = 0;
  std::vector<int> shown_;
};

}  // namespace vk8test
