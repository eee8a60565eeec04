// The video decode stage's server step: the video track cut into units at
// start codes, headers read, pictures decoded into frame records or skipped
// unseen, and the picture track's end and completion.
#include <algorithm>
#include <climits>

#include "console/crt.h"
#include "game/movie/video_decode_loop.h"
#include "game/movie/video_timing.h"
#include "game/movie_stream/frame_pool.h"
#include "game/movie_stream/stream_clock.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/time_stamp_ring.h"
#include "game/movie_stream/video_decoder.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr int32_t kLoopSlotVideoEnabled = 5;
constexpr int32_t kSlotSoundEnabled = 6;
constexpr int32_t kSlotDecodeEveryPicture = 39;
constexpr int32_t kSlotSkipEveryPicture = 47;
constexpr int32_t kSlotContinueAfterEnd = 49;
constexpr int32_t kSlotSkipEndCodes = 57;
constexpr int32_t kLoopStateStarting = 2;
// Steps in a row that consume nothing before the loop waits for data (a
// unit the decoder does not take would otherwise be offered for ever).
constexpr int32_t kIdleStepLimit = 4;

const TrackSpan& LoopRegion(uint32_t region) { return *GuestRef<TrackSpan>(region); }

// Track data can lie in two pieces, the second continuing the first elsewhere in memory. With
// 0x100 bytes at 0x1000 and 0x20 at 0x800 the end is 0x820; without the second piece it is 0x1100.
uint32_t DataEnd(const TrackSpan& r) {
  if (r.secondLength > 0) return r.secondAddress + uint32_t(int32_t(r.secondLength));
  return r.firstAddress + uint32_t(std::max<int32_t>(r.firstLength, 0));
}

// The region without its first `n` bytes.
void DropFront(uint32_t from, uint32_t to, int32_t n) {
  // Works on a copy in `to`, so the caller's region stays whole. With pieces of 3 and 10 bytes and
  // n = 4, the first piece empties, the second loses 1 byte, and its remaining 9 become the first
  // piece.
  TrackSpan& r = *GuestRef<TrackSpan>(to);
  console::memcpy(to, from, sizeof(TrackSpan));
  const int32_t first = std::min<int32_t>(n, r.firstLength);
  r.firstAddress = r.firstAddress + uint32_t(first);
  r.firstLength = r.firstLength - first;
  const int32_t second = std::min<int32_t>(n - first, r.secondLength);
  if (second > 0) {
    r.secondAddress = r.secondAddress + uint32_t(second);
    r.secondLength = r.secondLength - second;
  }
  // Keeps the rule that data begin in the first piece, so a region with an empty first piece has
  // no second one.
  if (r.firstLength == 0 && r.secondLength > 0) {
    r.firstAddress = r.secondAddress;
    r.firstLength = r.secondLength;
    r.secondAddress = 0;
    r.secondLength = 0;
  }
}

// The offset of the first start code of `mask` after the unit's own four
// bytes, or -1.
int32_t FirstAfterUnit(uint32_t region, uint32_t mask) {
  GuestStackFrame frame;
  const uint32_t rest = frame.Allocate(sizeof(TrackSpan));
  const uint32_t cls = frame.Allocate(4);
  DropFront(region, rest, 4);
  const uint32_t at = FindStartCodeAcrossSeam(rest, mask, cls);
  // The search ran on the region without its first four bytes; adding 4 turns the offset back into
  // one of the full region. A code found at 96 lies at 100.
  return at != 0 ? RegionOffset(rest, at) + 4 : -1;
}

// The movie information holds width, then height. While the width is still 0 no picture matches.
bool SizeMatchesMovie(uint32_t stream, const VideoStreamInfo& p) {
  const uint32_t movie = MovieInformationOf(stream);
  return Load<int32_t>(movie) > 0 && p.width == Load<int32_t>(movie) && p.height == Load<int32_t>(movie + 4);
}

// What the decoder receives for one picture: the two references, the
// output frame's planes and address, where the picture information goes.
void BuildDecodeRequest(const DecodeTarget& t, const VideoStreamInfo& p, uint32_t request) {
  DecodeRequest& r = *GuestRef<DecodeRequest>(request);
  // Cleared first so that fields not filled below reach the decoder as zero. The older reference
  // travels in forwardPlanes, the newer in currentPlanes and the output in callerPlanes.
  console::memset(request, 0, sizeof(DecodeRequest));
  console::memcpy(rex::HostToGuest(&r.forwardPlanes), rex::HostToGuest(&t.olderReference), sizeof(PlaneSet));
  console::memcpy(rex::HostToGuest(&r.currentPlanes), rex::HostToGuest(&t.newerReference), sizeof(PlaneSet));
  ComputeFramePlanes(t.outputLuma, p.width, p.height, rex::HostToGuest(&r.callerPlanes));
  r.frameBase = t.outputLuma;
  r.infoOut = t.pictureInfo;
}

}  // namespace

// Describes what lies at the front of the video track without removing it. skip_out = 1 marks
// bytes to drop before a start code. A class with length 4 is a unit not yet complete, except for
// a sequence end, and a greater length is a unit ready to handle. A nonzero result comes from
// CheckVideoTrackRoom and stops the loop.
int32_t FindNextVideoUnit(uint32_t stream, uint32_t length_out, uint32_t class_out, uint32_t skip_out) {
  Store<int32_t>(length_out, 0);
  Store<uint32_t>(class_out, 0);
  Store<int32_t>(skip_out, 0);
  GuestStackFrame frame;
  const uint32_t region = frame.Allocate(sizeof(TrackSpan));
  const uint32_t cls_word = frame.Allocate(4);
  PeekTrackData(stream, kVideoTrackIndex, region);  // GetTrackReadRegion
  const TrackSpan& r = LoopRegion(region);
  const int32_t total = std::max<int32_t>(r.firstLength, 0) + std::max<int32_t>(r.secondLength, 0);
  if (total == 0) return 0;
  const uint32_t at = FindStartCodeAcrossSeam(region, kUnitStartMask, cls_word);
  const int32_t offset = at != 0 ? RegionOffset(region, at) : -1;
  if (offset != 0) {
    // Bytes before the first start code; without one, all but the last
    // three (they may begin a start code).
    const int32_t skip = offset > 0 ? offset : std::max(total - 3, 0);
    // With 10 bytes and no start code, 7 are dropped. With 3 or fewer nothing is, and length,
    // class and flag all stay 0, which leaves the caller to wait for data.
    Store<int32_t>(length_out, skip);
    Store<int32_t>(skip_out, skip > 0 ? 1 : 0);
    return 0;
  }
  const uint32_t cls = Load<uint32_t>(cls_word);
  Store<uint32_t>(class_out, cls);
  Store<int32_t>(length_out, 4);
  // A sequence end is just its four-byte code, so there is no end to look for.
  if (cls == kStartSequenceEnd) return 0;
  const uint32_t scan = frame.Allocate(8);
  GetTrackScanPosition(stream, kVideoTrackIndex, scan, scan + 4);  // GetRememberedUnitEnd
  uint32_t last = Load<uint32_t>(scan);
  const uint32_t remembered_end = Load<uint32_t>(scan + 4);
  const uint32_t data_end = DataEnd(r);
  bool wait = false;
  if (CheckRememberedUnitEnd(region, cls, last) == 1) {
    // The data still end where they did at the last scan, so scanning again would find nothing
    // new.
    if (remembered_end == data_end) {
      wait = true;
    } else {
      last = FindLastStartCodeAcrossSeam(region, kUnitEndMask, cls_word);
      SetTrackScanPosition(stream, kVideoTrackIndex, last, int32_t(data_end));  // RememberUnitEnd
    }
  }
  if (!wait && last == 0) wait = true;
  if (!wait) {
    // The length reaches to the last start code found, so it can span more than one unit, such as
    // a sequence header with its group and first picture.
    const int32_t length = RegionOffset(region, last);
    const uint32_t last_class = ClassifyStartCode(last);
    // The headers' own picture (or group) must be complete too.
    if (last_class == kStartPicture && (cls & (kStartSequence | kStartGroup)) != 0) {
      // If the last start code is also the first picture code, that picture has no end yet. With a
      // sequence at 0 and its only picture code at 40, both offsets are 40 and the unit waits; a
      // second picture code at 900 makes the length 900.
      wait = FirstAfterUnit(region, kStartPicture) == length;
    } else if (last_class == kStartGroup && cls == kStartSequence) {
      wait = FirstAfterUnit(region, kStartGroup) == length;
    }
    if (!wait) {
      Store<int32_t>(length_out, length);
      return 0;
    }
  }
  // Once the track has ended no later start code can come: the unit runs
  // to the end of the data (the last picture of a stream without an end
  // code is decoded, not dropped).
  if (GetTrackEndOfData(stream, kVideoTrackIndex) == 1) {
    // A lone start code keeps length 4, so it is not passed on as a unit with contents.
    if (total > 4) Store<int32_t>(length_out, total);
    return 0;
  }
  return CheckVideoTrackRoom(stream);
}

// Decides once per picture whether to skip it. The two handle words overrule everything, with
// skipping winning if both are set.
int32_t ShouldSkipPicture(uint32_t stream, uint32_t unit) {
  if (GetHandleSlotWord(stream, kSlotSkipEveryPicture) == 1) return 1;
  if (GetHandleSlotWord(stream, kSlotDecodeEveryPicture) == 1) return 0;
  VideoStreamWords& w = VideoWordsOf(stream);
  // A decision of 0 or more is reused when the same picture is offered again, as happens when no
  // frame was free. This keeps UpdateDecodeLevel from running twice for one picture.
  if (w.skipDecision >= 0) return w.skipDecision;
  VideoDecodeContext* c = AttachedVideoContext(stream);
  if (c == nullptr) return 0;
  const int32_t type = c->pictureInfo.pictureCodingType;
  // The tests run in order and the first nonzero answer stands; later ones are then not called.
  int32_t skip = SkipBeforeSeekTarget(stream);
  if (skip == 0) skip = SkipByPictureType(stream, type);
  if (skip == 0) skip = SkipBySliceCheck(stream, type, unit);
  if (skip == 0) skip = SkipByDecodeLevel(stream, type);
  if (skip == 0) skip = SkipLatePicture(stream, type);
  w.skipDecision = skip;
  UpdateDecodeLevel(stream, rex::HostToGuest(&c->pictureInfo), skip);
  return skip;
}

// Decodes one picture into a free frame record and marks it ready for MovieGetPicture. The frame
// has to leave here either ready, pending or free again, or the pool would run short.
int32_t DecodePictureSlices(uint32_t stream, uint32_t track_object) {
  VideoDecodeContext* c = AttachedVideoContext(stream);
  if (c == nullptr) return 0;
  GuestStackFrame stack;
  const uint32_t target = stack.Allocate(sizeof(DecodeTarget));
  const uint32_t frame_word = stack.Allocate(4);
  const uint32_t counts = stack.Allocate(8);
  const uint32_t request = stack.Allocate(sizeof(DecodeRequest));
  const uint32_t info = rex::HostToGuest(&c->pictureInfo);
  // No frame available is not an error: the picture stays in the track, and the loop stops so that
  // a later step can try again.
  if (AcquireDecodeFrame(stream, info, target, frame_word) != 0) return 0;
  const uint32_t frame = Load<uint32_t>(frame_word);
  FrameRecord& f = *GuestRef<FrameRecord>(frame);
  GetReferenceCounts(stream, VideoDecodeContextOf(stream), counts, counts + 4);
  const SideDataSlot& slot = *GuestRef<SideDataSlot>(f.sideDataSlot);
  if (f.sideDataSlot != 0 && slot.address != 0 && c->sideData.decoderBuffer.address != 0) {
    // The slot holds one buffer of the configured size.
    c->sideData.decoderBuffer.length = std::clamp<int32_t>(c->sideData.decoderBuffer.length, 0, c->sideData.size);
    CopyPictureSideData(f.sideDataSlot, rex::HostToGuest(&c->sideData.decoderBuffer));
  }
  NoteFirstDecodedTimecode(stream);
  const int32_t type = c->pictureInfo.pictureCodingType;
  BuildDecodeRequest(*GuestRef<DecodeTarget>(target), c->pictureInfo, request);
  const int32_t before = ChunkTotal(track_object, 1);
  const int64_t start = ReadClockTicks();
  const int32_t status = DecodeVideoPicture(c->decoder, track_object, request);  // DecodeSlices
  const int64_t ticks = ReadClockTicks() - start;
  // The bytes taken are the fall in the track's chunk total: 5000 before and 1200 after means 3800
  // used.
  const int32_t used = before - ChunkTotal(track_object, 1);
  VideoStreamWords& w = VideoWordsOf(stream);
  const DecodeRequest& r = *GuestRef<DecodeRequest>(request);
  // Types outside 0 to 4 are counted in entry 0, which keeps the index inside the per-type tables.
  const uint32_t t = type >= 0 && type < 5 ? uint32_t(type) : 0;
  w.decodeTicks[t] = w.decodeTicks[t] + ticks;
  w.decoderTotals[0] = w.decoderTotals[0] + r.errorChange;
  w.decoderTotals[1] = w.decoderTotals[1] + r.skipChange;
  const int32_t result = CheckDecoderStatus(stream, status, used, kVideoErrorSlices);
  // Counted before the error check, since the decoder has taken these bytes from the track even
  // when it failed.
  AddVideoBytesConsumed(stream, used);
  if (result != 0) {
    f.state = FrameFree;
    return result;
  }
  if (used == 0) {
    // Nothing was decoded. The frame is freed unless a pending frame is waiting in the context.
    if (c->pendingFrame == 0) f.state = FrameFree;
    return 0;
  }
  c->orderBoundary = 0;  // headerSeen
  c->lastSkipDecision = 0;
  c->pictureOpen = 0;
  FinishFrameFromCurrent(stream, frame);
  f.orderKey1 = c->serviceCount;  // sequenceCount
  // A picture also carries the counts of its references: with 2 new errors, a displayAdjust of 0
  // and 3 from the references, 5 is stored.
  f.decoderCounts[0] = r.errorChange + c->displayAdjust + Load<int32_t>(counts);
  f.decoderCounts[1] = r.skipChange + Load<int32_t>(counts + 4);
  // MPEG-1 pictures are frame pictures (no first field waits in
  // pendingFrame): the frame is complete.
  const bool reference = type == kPictureI || type == kPictureP;
  f.state = reference && StreamOutputMode(stream) == kOutputModeReferences ? FrameReadyReference : FrameReady;
  w.decoderOutput[0] = f.decoderCounts[0];
  w.decoderOutput[1] = f.decoderCounts[1];
  c->skippedInRow = 0;
  w.decodedByType[t] = w.decodedByType[t] + 1;
  return 0;
}

// Prepares for another sequence behind an end code. It gives -1 while the clock has no position
// yet; the end code then stays in the track and is met again at the next step.
int32_t RestartAfterSequenceEnd(uint32_t stream) {
  VideoDecodeContext* c = AttachedVideoContext(stream);
  if (c == nullptr) return 0;
  const int32_t position = GetHandleSlotWord(stream, kSlotSoundEnabled) != 0 ? ReadSoundClock(stream) : ReadVideoClock(stream);
  if (position < 0) return -1;
  // A position of 0 means nothing has played, so neither the frame total nor the sequence count
  // moves.
  if (position > 0) {
    VideoStreamWords& w = VideoWordsOf(stream);
    w.framesAccounted = w.framesAccounted + position;  // AddFramesDone
    c->serviceCount = c->serviceCount + 1;
  }
  // Start values at opposite ends: any ordinary time is earlier than the one and later than the
  // other.
  InitTimecodeEntry(rex::HostToGuest(&TimeEntry(stream, kFirstEntry)), INT32_MAX);
  InitTimecodeEntry(rex::HostToGuest(&TimeEntry(stream, kLatestEntry)), -1);
  c->acceptMask = kAcceptSequenceOnly;
  return 0;
}

// Acts on the unit FindNextVideoUnit described. more_out = 1 asks the loop for another round; 0
// ends the step, because data or a frame is lacking, the input ended, or a picture was decoded.
int32_t HandleVideoUnit(uint32_t stream, int32_t length, uint32_t unit_class, int32_t skip, uint32_t more_out) {
  Store<int32_t>(more_out, 0);
  VideoDecodeContext* c = AttachedVideoContext(stream);
  if (c == nullptr) return 0;
  VideoStreamWords& w = VideoWordsOf(stream);
  w.videoStarved = 0;
  // Until a picture header has been read and accepted, class bits outside kUnitEndMask are
  // cleared, so slices with no open picture are not decoded.
  if (!(c->acceptMask == kAcceptPicture && c->pictureOpen != 0)) unit_class &= kUnitEndMask;
  const uint32_t track = VideoTrackObjectOf(stream);
  if (track == 0) return 0;
  if ((unit_class & (kStartSequenceEnd | kStartSequence | kStartGroup)) != 0) c->orderBoundary = 1;  // headerSeen
  if (unit_class == kStartSequenceEnd) {
    RefreshVideoStartState(stream);
    // Continuing after an end code takes precedence over merely skipping it. With neither word
    // set, the end code falls through and ends the input.
    if (GetHandleSlotWord(stream, kSlotContinueAfterEnd) != 0) {
      if (RestartAfterSequenceEnd(stream) == -1) return -1;
      SkipSequenceEndCodes(stream, track);
      Store<int32_t>(more_out, 1);
      return 0;
    }
    if (GetHandleSlotWord(stream, kSlotSkipEndCodes) != 0) {
      SkipSequenceEndCodes(stream, track);
      Store<int32_t>(more_out, 1);
      return 0;
    }
  }
  if (skip == 0) {
    if (unit_class == kStartSequenceEnd || IsVideoInputDrained(stream, length, unit_class) == 1) {
      // FinishPictureTrack waits for this flag before it completes the picture track.
      c->inputEnded = 1;  // inputDrained
      return 0;
    }
    // Four bytes are the start code alone, so the unit's contents are still to come.
    if (length < 5) {
      w.videoStarved = 1;
      return 0;
    }
  }
  GuestStackFrame frame;
  const uint32_t unit = frame.Allocate(12);
  if ((unit_class & (kStartSequence | kStartGroup | kStartPicture)) == 0) {
    if ((unit_class & kStartFirstSlice) != 0) {
      ReadVideoRegion(stream, unit);
      // A picture whose size is not the movie's (its sequence was refused)
      // is never decoded into frames laid out for another size.
      const bool skipped = !SizeMatchesMovie(stream, c->pictureInfo) || ShouldSkipPicture(stream, unit) == 1;
      // more_out stays 0 here, so a step decodes at most one picture, while skipped pictures let
      // the loop go on.
      if (!skipped) return DecodePictureSlices(stream, track);
      const int32_t result = SkipPictureUnseen(stream, track);
      if (result == 0) Store<int32_t>(more_out, 1);
      return result;
    }
    // Reached by unwanted units and by bytes before a start code. The loop goes on only if
    // something was released.
    Store<int32_t>(more_out, ReleaseToNextUnit(stream, kUnitEndMask) > 0 ? 1 : 0);
    return 0;
  }
  ReadVideoRegion(stream, unit);
  // Limits the first piece to the unit found, so bytes after it are not offered: with 2000 bytes
  // readable and a length of 900, 900 are passed.
  Store<int32_t>(unit + 4, std::min<int32_t>(Load<int32_t>(unit + 4), length));
  const uint32_t status = unit + 8;
  if (const int32_t result = DecodePicture(stream, unit, track, unit_class, status); result != 0) return result;
  if (Load<int32_t>(status) == 0) {
    c->pictureOpen = 1;
    // Headers whose class the mask lacks are still read, but they do not move the stream on to
    // accepting pictures.
    if ((uint32_t(int32_t(c->acceptMask)) & unit_class) != 0) c->acceptMask = kAcceptPicture;
  } else if (unit_class == kStartSequence && Load<int32_t>(status) == -2) {
    // The sequence header ran out of data or was not taken, so pictures are held off until another
    // sequence header is read.
    c->acceptMask = kAcceptSequenceOnly;
  }
  Store<int32_t>(more_out, 1);
  return 0;
}

// Repeats find and handle until the stream is held, a call fails, no more work is asked for, or
// the steps stop making progress.
int32_t VideoDecodeLoop(uint32_t stream) {
  int32_t last = 0;
  GuestStackFrame frame;
  // Four words: length, class, skip flag and the request for another round.
  const uint32_t words = frame.Allocate(16);
  int32_t idle = 0;
  while (StreamAt(stream).holdFlag == 0) {  // the suspend word
    const int32_t before = GetTrackDataSize(stream, kVideoTrackIndex);
    int32_t result = FindNextVideoUnit(stream, words, words + 4, words + 8);
    if (result != 0) {
      last = result;
      break;
    }
    result = HandleVideoUnit(stream, Load<int32_t>(words), Load<uint32_t>(words + 4), Load<int32_t>(words + 8), words + 12);
    if (result != 0) {
      last = result;
      break;
    }
    if (Load<int32_t>(words + 12) != 1) break;
    // Any change in the track's size resets the count, so the limit is met only by four steps in a
    // row that leave the size as it was.
    idle = GetTrackDataSize(stream, kVideoTrackIndex) == before ? idle + 1 : 0;
    if (idle >= kIdleStepLimit) break;
  }
  // Runs on each way out of the loop, errors included, because earlier steps may have used data.
  UpdateVideoPosition64(stream);
  return last;
}

void FinishPictureTrack(uint32_t stream) {
  const VideoDecodeContext* c = AttachedVideoContext(stream);
  const int32_t pictures = PictureTrackOf(stream);
  // An already completed track returns here, so the first decoded entry is validated once.
  if (c == nullptr || pictures == kNoTrack || GetTrackCompleted(stream, pictures) == 1) return;
  if (GetTrackCompleted(stream, kVideoTrackIndex) != 1) return;
  // The stream layer ends a movie once its video sink is complete, so the
  // picture track is complete only when the decoder has used the video
  // track up (completing it once enough frames were decoded ended the movie
  // after its first pictures).
  if (c->inputEnded != 0) {
    SetTrackCompleted(stream, pictures, 1);
    ValidateFirstDecodedEntry(stream);
  }
}

// One server step for a stream with a decoder. The track is finished after the loop, since the
// loop is what sets inputEnded.
int32_t VideoDecodeStep(uint32_t stream) {
  if (GetHandleSlotWord(stream, kLoopSlotVideoEnabled) == 0) return 0;
  if (AttachedVideoContext(stream) == nullptr || GetPictureTrackEnded(stream) == 1) return 0;
  PrepareVideoStep(stream);
  // Offered only in the starting state, ahead of the loop, so that the decoder knows the header
  // before it meets track data.
  if (StreamAt(stream).streamState == kLoopStateStarting) PrimeDecoderFromHandleHeader(stream);
  const int32_t result = VideoDecodeLoop(stream);
  FinishPictureTrack(stream);
  EndPictureTrackWhenDone(stream);
  return result;
}

// Runs the decoder if there is one, then passes end and completion on. It does nothing until both
// the video track and the picture track exist.
int32_t VideoDecodeStageStep(uint32_t stream, uint32_t, uint32_t, uint32_t) {
  const int32_t video = StageOf(stream, kVideoStreamStage).inputTrack;
  const int32_t pictures = PictureTrackOf(stream);
  if (video == kNoTrack || pictures == kNoTrack) return 0;
  const bool decoding = GetHandleSlotWord(stream, kLoopSlotVideoEnabled) != 0 && AttachedVideoContext(stream) != nullptr;
  const int32_t result = decoding ? VideoDecodeStep(stream) : 0;
  // Without a decoder the picture track ends with its input.
  if (!decoding && GetTrackEndOfData(stream, video) == 1) {
    SetTrackEndOfData(stream, pictures, 1);
    if (GetTrackCompleted(stream, video) == 1) SetTrackCompleted(stream, pictures, 1);
  }
  const MovieStageRecord& r = StageOf(stream, kVideoStreamStage);
  // endSeen makes this happen once; without it each later step would raise pendingWork again.
  if (GetTrackEndOfData(stream, pictures) == 1 && r.endSeen == 0) {
    SetStageEndSeen(stream, kVideoStreamStage, 1);
    StreamAt(stream).pendingWork = 1;
  }
  // Watches the input video track, not the picture track, and completeSeen again limits it to one
  // time.
  if (GetTrackCompleted(stream, video) == 1 && r.completeSeen == 0) {
    SetStageCompleteSeen(stream, kVideoStreamStage, 1);
    StreamAt(stream).pendingWork = 1;
  }
  return result;
}

}  // namespace game
