// One sequence header, group or picture unit through the decoder's header
// reading: the bytes it used, the sequence's size check and callback, the
// display adjust, the picture's presentation time and time code; on the
// movie's first sequence header the movie information and the frame memory
// layout.
#include <algorithm>

#include "console/crt.h"
#include "game/movie/decoder_config.h"
#include "game/movie/video_decode_loop.h"
#include "game/movie/video_timing.h"
#include "game/movie_stream/frame_pool.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/time_stamp_ring.h"
#include "game/movie_stream/video_decoder.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// Takes one coded unit through header parsing and turns the result into picture information,
// timing and, once per movie, frame memory. DecodePicture drives the steps: it counts the bytes
// used, may reject a sequence, and finds the time through PictureTime. For a unit class the stream
// accepts, it goes on to ShowPicture and SetupOnFirstSequence, which ends in FrameMemoryLayout.
// The steps share the stream's decode context, and rejection travels through the status output as
// -2, while the return value carries errors.
constexpr int32_t kSlotFirstPictureShown = 52;
constexpr int32_t kSlotLimitByStartFill = 60;
constexpr int32_t kReferenceFrameLimit = 14;
constexpr int32_t kDisplayAdjustLimit = 512;

VideoDecodeContext& DecodeContextOf(uint32_t stream) { return *GuestRef<VideoDecodeContext>(VideoDecodeContextOf(stream)); }

// Rows of 16 lines, with a negative height taken as 0: 480 gives 30 and 1080 gives 68.
int64_t Rows16(int32_t h) { return (int64_t(std::max(h, 0)) + 15) / 16; }
int64_t Units128(int64_t x) { return (x + 127) / 128; }
int64_t Align16(int32_t w) { return (int64_t(std::max(w, 0)) + 15) / 16 * 16; }
// v: the 256-byte units of one frame's planes.
int64_t FrameUnits(int32_t w, int32_t h) { return 8 * Rows16(h) * (Units128(Align16(w)) + Units128(Align16(w) / 2)); }

}  // namespace

// Twice FrameStride, that is two frames with 128 spare bytes each: 983296 for 640x480.
int64_t FrameMemoryNeed(int32_t width, int32_t height) {
  return 4096 * Rows16(height) * (Units128(Align16(width)) + Units128(Align16(width) / 2)) + 256;
}

int64_t FrameStride(int32_t width, int32_t height) { return 256 * FrameUnits(width, height) + 128; }

int32_t FrameMemoryLayout(uint32_t stream, uint32_t info) {
  VideoDecodeContext& c = DecodeContextOf(stream);
  const int32_t width = Load<int32_t>(info);
  const int32_t height = Load<int32_t>(info + 4);
  const int32_t max_width = c.config[kDecoderLargestWidth];
  const int32_t max_height = c.config[kDecoderLargestHeight];
  // Compares memory, not width and height separately, so a 480x640 sequence passes a 640x480
  // configuration: both need 1920 units per frame.
  if (FrameMemoryNeed(width, height) > FrameMemoryNeed(max_width, max_height)) {
    return RecordMovieError(stream, kVideoErrorFrameMemory);
  }
  const int64_t stride = FrameStride(width, height);
  const int32_t configured = std::clamp<int32_t>(c.config[kDecoderFrameCount], 0, int32_t(kVideoFrameRecords));
  const uint32_t base = uint32_t(c.config[kDecoderFrameBase]);
  int32_t frames = configured;
  // With a base address the frames share one contiguous area, so smaller pictures may yield more
  // frames than configured. Three frames configured at 640x480 give 1474944 bytes; at 320x240 the
  // stride is 153728 and nine fit, subject to kVideoFrameRecords. With base 0, the addresses
  // already in the context are used.
  if (base != 0) {
    const int64_t memory = int64_t(configured) * FrameStride(max_width, max_height);
    frames = int32_t(std::min<int64_t>(memory / stride, kVideoFrameRecords));
    if (frames < configured) return RecordMovieError(stream, kVideoErrorFrameMemory);
    const uint32_t display = uint32_t(c.config[kDecoderDisplayBase]);
    c.displayBuffers[0] = display;
    c.displayBuffers[1] = display + uint32_t(stride);
    for (uint32_t i = 0; i < kVideoFrameRecords; ++i) {
      c.frameAddresses[i] = int32_t(i) < frames ? base + uint32_t(int64_t(i) * stride) : 0;
    }
  }
  for (uint32_t i = 0; i < 2; ++i) {
    ComputeFramePlanes(c.displayBuffers[i], width, height, rex::HostToGuest(&c.displayPlanes[i]));
  }
  GuestStackFrame frame;
  const uint32_t table = frame.Allocate(4 * kVideoFrameRecords);
  int32_t count = 0;
  const bool references = StreamOutputMode(stream) == kOutputModeReferences;
  if (references) {
    // The two display buffers take the first table entries as reference frames, so at most 14 pool
    // frames follow them.
    frames = std::min(frames, kReferenceFrameLimit);
    Store<uint32_t>(table, c.displayBuffers[0]);
    Store<uint32_t>(table + 4, c.displayBuffers[1]);
    count = 2;
  }
  for (int32_t i = 0; i < frames && count < int32_t(kVideoFrameRecords); ++i) {
    Store<uint32_t>(table + 4 * uint32_t(count++), c.frameAddresses[i]);
  }
  InitFrameRecords(rex::HostToGuest(&c.frames[0]), table, count);
  c.frameCount = count;
  if (references) {
    // Both references are taken from the pool, so this must come after InitFrameRecords has set it
    // up from the table.
    c.olderReference = AllocateFrameRecord(stream);  // TakeFreeFrame
    c.newerReference = AllocateFrameRecord(stream);
  }
  return 0;
}

void PictureTime(uint32_t stream, uint32_t info, uint32_t position, uint32_t time_out, uint32_t anchor_out,
                 int32_t new_group) {
  // Both outputs start at -1, meaning no time, so the early returns for a missing picture start
  // code or a negative stamp leave a defined result.
  Store<int64_t>(time_out, -1);
  Store<int64_t>(anchor_out, -1);
  if (position == 0) return;
  GuestStackFrame frame;
  const uint32_t entry = frame.Allocate(sizeof(TrackTimeStampEntry));
  LookUpTrackTimeStamp(stream, kVideoTrackIndex, position, entry);
  if (GuestRef<TrackTimeStampEntry>(entry)->timeStamp < 0) return;
  const uint32_t anchor = rex::HostToGuest(&DecodeContextOf(stream).timeAnchor);
  Store<int64_t>(time_out, PictureTimeFromStamp(stream, anchor, info, entry, new_group, anchor_out));
}

void ShowPicture(uint32_t stream, uint32_t info, int64_t time, int32_t new_group) {
  const int32_t shown = GetHandleSlotWord(stream, kSlotFirstPictureShown);
  // The slot holds 0 until a first picture is accepted and 1 from then on; any other value
  // suppresses the time code.
  if (shown != 0 && shown != 1) return;
  if (shown == 0) {
    const VideoStreamInfo& p = *GuestRef<VideoStreamInfo>(info);
    // Without a time stamp, the first picture must open a new group, carry no skip decision and be
    // accepted by AcceptFirstPicture. This is evaluated even when the time is valid, so testing
    // the time first would drop that call.
    const bool passes = p.groupCount != 0 && VideoWordsOf(stream).skipDecision < 0 && new_group != 0 &&
                        AcceptFirstPicture(stream, info) == 1;
    if (time < 0 && !passes) return;
    SetHandleSlotWord(stream, kSlotFirstPictureShown, 1);
  }
  ComputePictureTimecode(stream, info, time, new_group);
}

int32_t SetupOnFirstSequence(uint32_t stream, uint32_t decoder, uint32_t info, uint32_t unit) {
  const uint32_t movie = MovieInformationOf(stream);
  // A nonzero word here marks the movie information as already set up, so later sequence headers
  // return without laying out the frames again.
  if (Load<int32_t>(movie + 16) != 0) return 0;
  GuestStackFrame frame;
  const uint32_t words = frame.Allocate(16);
  if (GetVideoBitRate(decoder, words) != 0) return RecordMovieError(stream, kVideoErrorBitRate);  // GetDecoderBitRate
  const int32_t bit_rate = Load<int32_t>(words);
  GetVideoVbvInfo(decoder, words + 4, words + 8, words + 12);  // GetSequenceParameters
  const int32_t buffer_size = Load<int32_t>(words + 4);
  const int32_t start_fill = Load<int32_t>(words + 12);
  VideoDecodeContext& c = DecodeContextOf(stream);
  if (GetHandleSlotWord(stream, kSlotLimitByStartFill) != 0) {
    // A start fill of -1 means none was given and the buffer size stands in. The limit never
    // exceeds the track buffer: -1 with a buffer size of 100000 and a track buffer of 80000 gives
    // 80000.
    c.frameLimit = std::min(start_fill == -1 ? buffer_size : start_fill, GetTrackBufferSize(stream, kVideoTrackIndex));
  } else {
    c.frameLimit = 0;
  }
  SaveSequenceHeader(stream, bit_rate, unit);
  // Must precede FrameMemoryLayout, which reads the width and height from this movie information.
  FillMovieInformation(movie, bit_rate, info, buffer_size);
  return FrameMemoryLayout(stream, movie);
}

int32_t DecodePicture(uint32_t stream, uint32_t unit, uint32_t track_object, uint32_t unit_class, uint32_t status_out) {
  VideoDecodeContext& c = DecodeContextOf(stream);
  VideoStreamWords& w = VideoWordsOf(stream);
  const uint32_t decoder = c.decoder;
  Store<int32_t>(status_out, 0);
  w.skipDecision = -1;
  // 1. The side-data buffer, its length cleared.
  if (c.sideData.decoderBuffer.address != 0) {
    c.sideData.decoderBuffer.length = 0;
    SetPictureUserDataBuffer(decoder, c.sideData.decoderBuffer.address, c.sideData.size);
  }
  // 2. The headers (DecodeHeaders), the bytes they used.
  const int32_t before = ChunkTotal(track_object, 1);
  const int32_t status = ParseVideoHeaders(decoder, track_object);
  // The bytes used are the drop in the chunk total: 5000 before and 4200 after means 800.
  const int32_t used = before - ChunkTotal(track_object, 1);
  Store<int32_t>(status_out, status);
  const int32_t checked = CheckDecoderStatus(stream, status, used, kVideoErrorHeaders);
  // Counted before the error return, so a unit that fails still has its consumed bytes in the
  // total.
  AddVideoBytesConsumed(stream, used);
  if (checked != 0) return checked;
  // 3. Rejected, or the picture information.
  if (status == -2) return 0;
  const uint32_t info = rex::HostToGuest(&c.pictureInfo);
  if (GetVideoStreamInfo(decoder, info) != 0) return RecordMovieError(stream, kVideoErrorPictureInfo);
  const VideoStreamInfo& p = c.pictureInfo;
  w.pictureDimensions[0] = p.macroblocksPerRow;
  w.pictureDimensions[1] = p.macroblockRows;
  // 4. A new sequence keeps the movie's size; its callback may refuse it.
  if (unit_class == kStartSequence) {
    const uint32_t movie = MovieInformationOf(stream);
    const int32_t width = Load<int32_t>(movie);
    // A width of 0 means no sequence has been set up yet, so the first one passes with any size.
    if (width > 0 && (p.width != width || p.height != Load<int32_t>(movie + 4))) {
      Store<int32_t>(status_out, -2);
      return 0;
    }
    if (w.sequenceCallback != 0 &&
        CallGuest<int32_t>(w.sequenceCallback, uint32_t(w.sequenceCallbackArg), uint32_t(int32_t(p.width)),
                           uint32_t(int32_t(p.height))) != 0) {
      Store<int32_t>(status_out, -2);
      return 0;
    }
  }
  // 5. Display adjust.
  const int32_t type = p.pictureCodingType;
  if (type == kPictureI) c.displayAdjust = 0;
  if (StreamOutputMode(stream) == kOutputModeReferences && c.newerReference != 0 && type != kPictureI) {
    const int32_t r = GuestRef<FrameRecord>(c.newerReference)->streamInfo.temporalReference;
    const int32_t t = p.temporalReference;
    if (type == kPictureP && t < r && r < kDisplayAdjustLimit) c.displayAdjust = 1;
    if (type == kPictureB && t >= r) c.displayAdjust = 1;
  }
  // 6. The picture's data: the side data's length, the group change.
  if (c.sideData.decoderBuffer.address != 0) {
    GetPictureUserData(decoder, 0, rex::HostToGuest(&c.sideData.decoderBuffer.length));
  }
  int32_t new_group = 0;
  if (p.groupCount != c.lastGroupNumber) {
    c.lastGroupNumber = p.groupCount;
    new_group = 1;
  }
  c.newGroup = new_group;
  const uint32_t data = Load<uint32_t>(unit);
  const int32_t length = Load<int32_t>(unit + 4);
  // 7. The header callback: the sequence's bytes up to its first slice.
  const StreamCallbackArea& callbacks = StreamAt(stream).callbacks;
  if (unit_class == kStartSequence && callbacks.headerHook != 0 && data != 0 && length > 0) {
    if (const uint32_t slice = FindNextStartCode(data, length, kStartSlice); slice != 0) {
      // The length includes the four bytes of the slice start code: a slice found at offset 140
      // passes 144 bytes. If no slice is found, the hook is not called.
      CallGuest<void>(callbacks.headerHook, uint32_t(callbacks.headerHookArg), data, slice + 4 - data);
    }
  }
  // 8. The picture's time.
  const uint32_t picture = data != 0 && length > 0 ? FindNextStartCode(data, length, kStartPicture) : 0;
  GuestStackFrame frame;
  const uint32_t times = frame.Allocate(16);
  PictureTime(stream, info, picture, times, times + 8, new_group);
  const int64_t time = Load<int64_t>(times);
  // Stored before the class test, so a unit that is not accepted also replaces the current time,
  // with -1 if it has none.
  c.currentTime = time;
  // 9. Time code and first-sequence set-up of an accepted unit.
  if ((uint32_t(int32_t(c.acceptMask)) & unit_class) == 0) return 0;
  PrepareFrameTimecode(stream, info, new_group);
  ShowPicture(stream, info, time, new_group);
  NoteFirstTimecode(stream);
  NoteCurrentTimecode(stream);
  return SetupOnFirstSequence(stream, decoder, info, unit);
}

}  // namespace game
