#include "game/movie_stream/least_stream_object.h"

#include "game/movie_stream/frame_pool.h"

#include "game/movie/movie_library.h"
#include "game/movie_stream/playback_end.h"
#include "game/movie_stream/stream_clock.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr int32_t kPictureSourceStage = 0;
constexpr uint32_t kFramesOut = 6;   // statistics word: frames handed out
constexpr uint32_t kFramesBack = 7;  // frames given back
constexpr int32_t kLeastErrorInputHandle = int32_t(0xFF000139);
constexpr int32_t kLeastErrorTimeHandle = int32_t(0xFF000155);
constexpr int32_t kLeastErrorRateHandle = int32_t(0xFF000158);
constexpr int32_t kLeastErrorObtainHandle = int32_t(0xFF000136);
constexpr int32_t kLeastErrorReleaseHandle = int32_t(0xFF000137);
constexpr int32_t kLeastErrorDueHandle = int32_t(0xFF000183);

}  // namespace

LeastStreamRecord* LeastStreamRecordOf(uint32_t stream) {
  if (stream == 0) return nullptr;
  for (uint32_t i = 0; i < kStreamHandleCount; ++i) {
    if (Streams()->streamHandles[i] == stream) {
      return GuestRef<LeastStreamRecord>(kLeastStreamRecordsAddress + i * sizeof(LeastStreamRecord)).get();
    }
  }
  return nullptr;
}

// --- Entries ----------------------------------------------------------------------

int32_t SetStreamInput(uint32_t stream, uint32_t descriptor) {
  LeastStreamRecord* r = ValidateStreamHandle(stream) == 0 ? LeastStreamRecordOf(stream) : nullptr;
  if (r == nullptr) return RecordMovieError(0, kLeastErrorInputHandle);
  for (uint32_t i = 0; i < 6; ++i) r->input[i] = Load<int32_t>(descriptor + 4 * i);
  // The descriptor is the input track's source record {mode, chunk buffer,
  // buffer address, usable size, reserve, spare}.
  return AttachInputSourceChecked(stream, descriptor);
}

void StreamEndOfInput(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) return;
  const int32_t track = StageOf(stream, kPictureSourceStage).outputTracks[0];
  if (track == kNoTrack || GetTrackEndOfData(stream, track) == 1) return;
  SetTrackEndOfData(stream, track, 1);
  StreamAt(stream).pendingWork = 1;
}

int32_t StreamGetTime(uint32_t stream, uint32_t count, uint32_t rate) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kLeastErrorTimeHandle);
  // The playback clock's last reading (negative before the first one).
  GetClockReading(stream, count, rate);
  return 0;
}

int32_t MovieQueryBuffer(uint32_t stream, uint32_t rate_out) {
  LeastStreamRecord* r = ValidateStreamHandle(stream) == 0 ? LeastStreamRecordOf(stream) : nullptr;
  if (r == nullptr) return RecordMovieError(0, kLeastErrorRateHandle);
  // The frame rate of the video sequence header's rate code (thousandths of
  // a frame per second), 0 while no picture has given one.
  Store<int32_t>(rate_out, FrameRateOfCode(GetStreamFrameRateCode(stream)));
  return 0;
}

// --- Pictures ---------------------------------------------------------------------

int32_t QueueStreamPicture(uint32_t stream, uint32_t picture, int32_t due) {
  LibraryLock lock;
  LeastStreamRecord* r = ValidateStreamHandle(stream) == 0 ? LeastStreamRecordOf(stream) : nullptr;
  if (r == nullptr) return RecordMovieError(0, kLeastErrorObtainHandle);
  const uint32_t count = uint32_t(int32_t(r->pictureCount));
  if (count >= kLeastPictureQueue) return -1;
  r->pictures[count] = picture;
  r->picturesDue[count] = due;
  r->pictureCount = int32_t(count + 1);
  return 0;
}

// The next decoded frame of the handle's video decode stage when its time
// has come by the playback clock; 0 when none is due (or no decoder runs).
uint32_t DueDecodedFrame(uint32_t stream) {
  if (FramePoolOf(stream) == 0) return 0;
  const uint32_t frame = SelectNextFrame(stream);
  if (frame == 0) return 0;
  const FrameRecord& f = *GuestRef<FrameRecord>(frame);
  return IsFrameTimeDueByOptions(stream, f.presentTime[0], f.presentTime[1]) == 1 ? frame : 0;
}

uint32_t AcquireStreamPicture(uint32_t stream) {
  LibraryLock lock;
  LeastStreamRecord* r = ValidateStreamHandle(stream) == 0 ? LeastStreamRecordOf(stream) : nullptr;
  if (r == nullptr) {
    RecordMovieError(0, kLeastErrorObtainHandle);
    return 0;
  }
  // Decoded frames through the video sink (MovieGetPicture), once due.
  if (r->pictureCount == 0) {
    if (DueDecodedFrame(stream) == 0) return 0;
    GuestStackFrame frame;
    const uint32_t word = frame.Allocate(4);
    ObtainFrame(stream, word);
    const uint32_t picture = Load<uint32_t>(word);
    if (picture != 0) r->heldPicture = picture;
    return picture;
  }
  const uint32_t picture = r->pictures[0];
  for (uint32_t i = 1; i < kLeastPictureQueue; ++i) {
    r->pictures[i - 1] = r->pictures[i];
    r->picturesDue[i - 1] = r->picturesDue[i];
  }
  r->pictures[kLeastPictureQueue - 1] = 0;
  r->picturesDue[kLeastPictureQueue - 1] = 0;
  r->pictureCount -= 1;
  // A picture taken while none is out counts as handed out.
  StreamHandle& s = StreamAt(stream);
  if (s.statistics[kFramesOut] == s.statistics[kFramesBack]) s.statistics[kFramesOut] += 1;
  r->heldPicture = picture;
  // The record's header word: 1 while the picture is out.
  Store<int32_t>(picture - 8, 1);
  return picture;
}

void ReleaseStreamPicture(uint32_t stream, uint32_t picture) {
  LibraryLock lock;
  LeastStreamRecord* r = ValidateStreamHandle(stream) == 0 ? LeastStreamRecordOf(stream) : nullptr;
  if (r == nullptr) {
    RecordMovieError(0, kLeastErrorReleaseHandle);
    return;
  }
  if (r->heldPicture == picture) r->heldPicture = 0;
  // A decoded frame goes back through the video sink (MovieReleasePicture).
  if (picture != 0 && FramePoolOf(stream) != 0 && FrameRecordOfInfo(stream, picture) != 0) {
    ReleaseFrame(stream, picture);
    return;
  }
  StreamHandle& s = StreamAt(stream);
  if (s.statistics[kFramesBack] < s.statistics[kFramesOut]) s.statistics[kFramesBack] += 1;
  if (picture != 0) Store<int32_t>(picture - 8, 0);
}

int32_t StreamNextPictureDue(uint32_t stream) {
  LibraryLock lock;
  LeastStreamRecord* r = ValidateStreamHandle(stream) == 0 ? LeastStreamRecordOf(stream) : nullptr;
  if (r == nullptr) {
    RecordMovieError(0, kLeastErrorDueHandle);
    return 0;
  }
  if (r->pictureCount == 0) return DueDecodedFrame(stream) != 0 ? 1 : 0;
  return r->picturesDue[0] != 0 ? 1 : 0;
}

// --- The picture queue's reset -----------------------------------------------------

void ResetLeastPictureQueue(uint32_t stream) {
  LeastStreamRecord* r = LeastStreamRecordOf(stream);
  if (r == nullptr) return;
  for (uint32_t i = 0; i < kLeastPictureQueue; ++i) {
    if (r->pictures[i] != 0) Store<int32_t>(r->pictures[i] - 8, 0);
    r->pictures[i] = 0;
    r->picturesDue[i] = 0;
  }
  r->pictureCount = 0;
  r->heldPicture = 0;
}

}  // namespace game
