// Decode frames and reference pictures, the frame records' set-up, the
// side-data buffers and the picture record lent to the game.
#include <algorithm>

#include "console/crt.h"
#include "game/movie/video_decode_context.h"
#include "game/movie_stream/frame_pool.h"
#include "game/movie_stream/stream_controls.h"
#include "game/movie_stream/stream_layer.h"

namespace game {

namespace {

constexpr uint32_t kPictureInfoWords = 32;
constexpr int32_t kCodingI = 1;
constexpr int32_t kCodingP = 2;
constexpr int32_t kCodingB = 3;

VideoDecodeContext& FrameContextAt(uint32_t context) { return *GuestRef<VideoDecodeContext>(context); }
FrameRecord& DecodeFrameAt(uint32_t frame) { return *GuestRef<FrameRecord>(frame); }

int32_t PictureInfoWord(const VideoStreamInfo& info, uint32_t index) {
  return Load<int32_t>(rex::HostToGuest(&info) + 4 * index);
}
uint8_t PictureInfoByte(const VideoStreamInfo& info, uint32_t index) { return Load<uint8_t>(rex::HostToGuest(&info) + index); }

// The planes of a reference frame (0: none) of a w x h picture; a negative
// size counts as 0.
void ReferencePlanes(uint32_t frame, int32_t width, int32_t height, PlaneSet& out) {
  const uint32_t luma = frame != 0 ? uint32_t(DecodeFrameAt(frame).frameAddress) : 0;
  ComputeFramePlanes(luma, std::max(width, 0), std::max(height, 0), rex::HostToGuest(&out));
}

}  // namespace

// --- Decode frames -----------------------------------------------------------------------

int32_t AcquireDecodeFrame(uint32_t stream, uint32_t picture_info, uint32_t target, uint32_t frame_out) {
  // Returns 0 with the target filled, or -1 with 0 in frame_out when there is no video context or
  // no frame record to be had.
  const uint32_t context = VideoDecodeContextOf(stream);
  Store<uint32_t>(frame_out, 0);
  if (context == 0) return -1;
  VideoDecodeContext& c = FrameContextAt(context);
  const bool second_field = c.pendingFrame != 0;
  // TakeFreeFrame, unless the second field of a pair goes into the frame of
  // the first.
  const uint32_t frame = second_field ? uint32_t(c.pendingFrame) : AllocateFrameRecord(stream);
  Store<uint32_t>(frame_out, frame);
  if (frame == 0) {
    // Tells a missing frame apart from a missing context, since both return -1. The next call that
    // gets a frame clears it.
    c.waiting = 1;
    return -1;
  }
  FrameRecord& f = DecodeFrameAt(frame);
  // The record keeps its own copy of the picture information, and the target is later pointed at
  // that copy, so the decoder does not depend on the caller's buffer.
  console::memcpy(rex::HostToGuest(&f.streamInfo), picture_info, kPictureInfoWords * 4);
  f.time = c.currentTime;
  const VideoStreamInfo& info = *GuestRef<VideoStreamInfo>(picture_info);
  const int32_t type = info.pictureCodingType;
  const bool reference = type == kCodingI || type == kCodingP;
  DecodeTarget& t = *GuestRef<DecodeTarget>(target);
  if (StreamOutputMode(stream) == kOutputModeReferences) {
    // Only the first field of a pair moves the references. A second move for the same frame would
    // drop the other reference and leave this frame in both places.
    if (reference && !second_field) {
      // ReleaseReferenceFrame: the older reference is no longer predicted from.
      DropFrameReference(c.olderReference);
      c.olderReference = c.newerReference;
      c.newerReference = frame;
    }
    ReferencePlanes(c.olderReference, info.width, info.height, t.olderReference);
    ReferencePlanes(c.newerReference, info.width, info.height, t.newerReference);
  } else {
    if (reference) {
      // Each index flips between 0 and 1, so indexes 0 and 1 become 1 and 0 and the two plane sets
      // trade roles. B pictures leave them alone.
      c.displayIndex[0] = c.displayIndex[0] ^ 1;
      c.displayIndex[1] = c.displayIndex[1] ^ 1;
      c.newerReference = frame;
    }
    // The mask keeps the lookup at plane set 0 or 1 whatever the index word holds.
    t.olderReference = c.displayPlanes[uint32_t(c.displayIndex[0]) & 1u];
    t.newerReference = c.displayPlanes[uint32_t(c.displayIndex[1]) & 1u];
  }
  t.outputLuma = f.frameAddress;
  t.pictureInfo = rex::HostToGuest(&f.streamInfo);
  t.zero[0] = 0;
  t.zero[1] = 0;
  c.waiting = 0;
  return 0;
}

void GetReferenceCounts(uint32_t stream, uint32_t context, uint32_t count1_out, uint32_t count2_out) {
  (void)stream;
  const VideoDecodeContext& c = FrameContextAt(context);
  const int32_t type = c.pictureInfo.pictureCodingType;
  int32_t a = 0;
  int32_t b = 0;
  if (type == kCodingP && c.olderReference != 0) {
    a = DecodeFrameAt(c.olderReference).decoderCounts[0];
    b = DecodeFrameAt(c.olderReference).decoderCounts[1];
  } else if (type == kCodingB) {
    // A B picture adds up the references that are present: first counts of 3 and 4 give 7, and a
    // missing one adds nothing.
    for (const uint32_t reference : {uint32_t(c.olderReference), uint32_t(c.newerReference)}) {
      if (reference == 0) continue;
      a += DecodeFrameAt(reference).decoderCounts[0];
      b += DecodeFrameAt(reference).decoderCounts[1];
    }
  }
  Store<int32_t>(count1_out, a);
  Store<int32_t>(count2_out, b);
}

void CopyPictureSideData(uint32_t slot, uint32_t buffer) {
  const SideDataSlot& from = *GuestRef<SideDataSlot>(buffer);
  SideDataSlot& to = *GuestRef<SideDataSlot>(slot);
  // A negative length copies nothing and is stored as 0. The slot keeps its own address; only the
  // bytes and the length come from the buffer.
  const int32_t length = std::max<int32_t>(from.length, 0);
  console::memcpy(to.address, from.address, uint32_t(length));
  to.length = length;
}

// --- Frame records ------------------------------------------------------------------------

void InitTimecodeEntry(uint32_t entry, int32_t frame) {
  TimedEntry& e = *GuestRef<TimedEntry>(entry);
  e.present = 0;
  FillWords(rex::HostToGuest(&e.timeCode), 0, 8);
  e.value = frame;
  // A scale of 1 keeps the entry usable as a ratio, where 0 would be a zero denominator.
  e.scale = 1;
}

// Each word then reads as -1 when taken as signed, which sets an unset record apart from one
// filled with zeros.
void MarkPictureInfoUnset(uint32_t info) { FillWords(info, 0xFFFFFFFFu, kPictureInfoWords); }

void InitFrameRecords(uint32_t first, uint32_t addresses, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t record = first + uint32_t(i) * sizeof(FrameRecord);
    FrameRecord& f = DecodeFrameAt(record);
    f.state = FrameFree;
    f.referenced = 0;
    InitTimecodeEntry(rex::HostToGuest(&f.timeCode[0]), 0);
    // Record i takes the i-th word of the address list, so the list must hold at least count
    // addresses.
    f.frameAddress = Load<uint32_t>(addresses + 4 * uint32_t(i));
    f.gameWords[0] = 0;
    f.gameWords[1] = 1;
    f.decoderCounts[0] = 0;
    f.decoderCounts[1] = 0;
    f.word84 = 0;
    f.entryFrame = 0;
    f.accountedFrame = 0;
    f.sequenceId = -1;
    MarkPictureInfoUnset(rex::HostToGuest(&f.streamInfo));
  }
}

// --- The picture record -------------------------------------------------------------------

uint32_t PictureRecordBase(uint32_t picture) { return picture - kFrameInfoPayloadOffset; }

void FillPictureRecord(uint32_t stream, uint32_t frame, uint32_t picture_out) {
  // PictureRecordFor.
  const uint32_t record = FrameInfoOfRecord(stream, frame);
  // The game is given the payload's address, not the record's. The word stored at the head stays
  // outside what it sees.
  const uint32_t picture = record + kFrameInfoPayloadOffset;
  Store<uint32_t>(picture_out, picture);
  Store<int32_t>(record, 1);
  // The context is used without a test for 0, so the stream must have its video attached before a
  // picture is filled in.
  FrameContextAt(VideoDecodeContextOf(stream)).currentFrame = frame;
  const FrameRecord& f = DecodeFrameAt(frame);
  const VideoStreamInfo& info = f.streamInfo;
  // Field by field: the record's payload holds the picture's 119 bytes only.
  MoviePicture& p = *GuestRef<MoviePicture>(picture);
  p.width = PictureInfoWord(info, 0);
  p.height = PictureInfoWord(info, 1);
  p.info2 = PictureInfoWord(info, 2);
  p.info3 = PictureInfoWord(info, 3);
  p.codingType = info.pictureCodingType;
  p.gameWords[0] = f.gameWords[0];
  p.gameWords[1] = f.gameWords[1];
  p.outputMode = StreamOutputMode(stream);
  p.frameAddress = f.frameAddress;
  p.frameWords[0] = f.decoderCounts[0];
  p.frameWords[1] = f.decoderCounts[1];
  p.frameWords[2] = f.word84;
  p.frameWords[3] = f.entryFrame;
  p.frameWords[4] = f.accountedFrame;
  p.frameWords[5] = int32_t(uint32_t(f.sideDataSlot));
  p.info16 = PictureInfoWord(info, 16);
  p.info17 = PictureInfoWord(info, 17);
  // Word 16 decides this value: 1 when it is nonzero, 2 when it is 0.
  p.presence = PictureInfoWord(info, 16) != 0 ? 1 : 2;
  p.time = f.time;
  p.info14 = PictureInfoWord(info, 14);
  p.info15 = PictureInfoWord(info, 15);
  p.info18 = PictureInfoWord(info, 18);
  p.info19 = PictureInfoWord(info, 19);
  p.infoHalves[0] = Load<uint16_t>(rex::HostToGuest(&info) + 80);
  p.infoHalves[1] = Load<uint16_t>(rex::HostToGuest(&info) + 82);
  // Bytes 84 and 88 are left out of the record. Bytes 85 to 87 go to places 0 to 2, and the loop
  // puts 89 to 100 in places 3 to 14.
  p.infoBytes[0] = PictureInfoByte(info, 85);
  p.infoBytes[1] = PictureInfoByte(info, 86);
  p.infoBytes[2] = PictureInfoByte(info, 87);
  for (uint32_t i = 0; i < 12; ++i) p.infoBytes[3 + i] = PictureInfoByte(info, 89 + i);
}

// --- Side-data buffers ----------------------------------------------------------------------

void ClearPictureOutput(uint32_t area) { console::memset(area, 0, sizeof(SideDataArea)); }

int32_t SetPictureOutput(uint32_t stream, uint32_t base, int32_t count, int32_t size) {
  const uint32_t context = VideoDecodeContextOf(stream);
  // A stream object without video has no side-data buffers.
  if (context == 0) return 0;
  SideDataArea& a = FrameContextAt(context).sideData;
  // A zero in any of the three turns side data off and counts as success, not as an error.
  if (base == 0 || count == 0 || size == 0) {
    ClearPictureOutput(rex::HostToGuest(&a));
    return 0;
  }
  // The count must be at least three above the stream's frame count, so 4 frames need 7 buffers.
  // The sum is made in 64 bits and cannot overflow, and a refused call leaves the earlier set-up
  // as it was.
  if (int64_t(count) < int64_t(StreamAt(stream).createParams[kCreateFrameCountWord]) + 3) {
    return RecordMovieError(stream, kVideoErrorOutputCount);
  }
  a.base = base;
  a.count = count;
  a.size = size;
  // Buffer 0 is the decoder's own, and the frame slots start at buffer 1. CopyPictureSideData can
  // then move a picture's data out of a buffer that no slot shares.
  a.decoderBuffer.address = base;
  a.decoderBuffer.length = 0;
  // One buffer is already taken, and there are no more slots than frame records. With 7 buffers of
  // 256 bytes, slots 0 to 5 start at base + 256 to base + 1536, if the record limit allows six.
  const int32_t n = std::min<int32_t>(count - 1, int32_t(kVideoFrameRecords));
  for (int32_t i = 0; i < n; ++i) {
    a.frameSlots[i].address = base + uint32_t(size) * uint32_t(i + 1);
    a.frameSlots[i].length = 0;
  }
  return 0;
}

}  // namespace game
