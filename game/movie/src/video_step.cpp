// The small operations around the video decoder: decoder options, the
// start-of-step and end-of-step work of the decode step, the picture
// track's readiness and end, a picture skipped unseen, the decoder's status
// codes, the first-sequence bookkeeping and the output track's operations.
#include <algorithm>
#include <climits>

#include "console/crt.h"
#include "game/movie/movie_demux.h"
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

constexpr int32_t kOptionSkipsPicture = 5;
constexpr int32_t kStepSlotVideoEnabled = 5;
constexpr int32_t kSlotEndOnClock = 15;
constexpr int32_t kSlotSuppressOption = 28;
constexpr int32_t kStepStateStarting = 2;
constexpr int32_t kVariableBitRate = 0x3FFFF;
constexpr int32_t kSnapshotHeaderLimit = 512;
constexpr int32_t kBitRateUnit = 50;  // bytes per second of one bit-rate step (400 bit/s)
constexpr int32_t kDecoderOptionCount = 16;
// The last picture stays on show for two display frames at 59.94 Hz.
constexpr int64_t kShowTailNumerator = 2000;
constexpr int64_t kShowTailDenominator = 59940;

}  // namespace

// --- Decoder options ------------------------------------------------------------------

int32_t MovieSetDecoderOption(uint32_t stream, int32_t option, int32_t value) {
  if (stream != 0 && ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kVideoErrorOptionHandle);
  if (option < 0 || option >= kDecoderOptionCount) return 0;
  // Option 5 is always cleared (pictures are not skipped inside the decoder).
  if (option == kOptionSkipsPicture) value = 0;
  // A null stream sets the library's default option; a stream whose
  // decoder is not attached has nothing to set.
  const uint32_t decoder = stream != 0 ? VideoDecoderOfStream(stream) : 0;
  if (stream != 0 && decoder == 0) return 0;
  if (SetDecoderParameter(decoder, option, value) != 0) return RecordMovieError(stream, kVideoErrorOption);
  return 0;
}

// --- Decode-step work ----------------------------------------------------------------------

void PrepareVideoStep(uint32_t stream) {
  if (GetHandleSlotWord(stream, kSlotSuppressOption) != 0) MovieSetDecoderOption(stream, kOptionSkipsPicture, 0);
}

void PrimeDecoderFromHandleHeader(uint32_t stream) {
  VideoDecodeContext* c = AttachedVideoContext(stream);
  const VideoStreamWords& w = VideoWordsOf(stream);
  if (c == nullptr || c->decoder == 0 || w.storedHeader[0] == 0 || w.storedHeader[1] == 0) return;
  if (c->acceptMask != kAcceptSequenceOnly) return;
  GuestStackFrame frame;
  const uint32_t block = frame.Allocate(12);
  Store<uint32_t>(block, w.storedHeader[0]);
  Store<uint32_t>(block + 4, w.storedHeader[1]);
  if (DecodeStoredHeader(c->decoder, block, block + 8) == 0) {
    c->decodeLevel = 2;
    c->acceptMask = kAcceptGroup;
  }
}

int32_t PictureTrackDrained(uint32_t stream, int32_t waiting) {
  const VideoDecodeContext* c = AttachedVideoContext(stream);
  if (c == nullptr || c->inputEnded == 0) return 0;
  if (waiting == 0) return 1;
  const VideoStreamWords& w = VideoWordsOf(stream);
  if (StreamAt(stream).accessMode == 1 && waiting == 1) return w.heldPictureCount > w.heldPictureMark ? 1 : 0;
  return 0;
}

void EndPictureTrackWhenDone(uint32_t stream) {
  if (AttachedVideoContext(stream) == nullptr) return;
  const int32_t waiting = CountReadyFrames(stream);  // CountWaitingFrames
  if (waiting == -1 || PictureTrackDrained(stream, waiting) == 1) {
    SetPictureTrackEnded(stream, 1);
    if (VideoWordsOf(stream).pendingPictures == 0) SetHandleSlotWord(stream, kStepSlotVideoEnabled, 0);
  }
}

int32_t HasEnoughDecodedFrames(uint32_t stream) {
  if (AttachedVideoContext(stream) == nullptr) return 0;
  int32_t waiting = std::max(CountReadyFrames(stream), 0);
  const VideoStreamWords& w = VideoWordsOf(stream);
  if (StreamAt(stream).accessMode == 2) waiting += w.heldPictureCount;
  const int32_t setting = StreamAt(stream).createParams[kCreateFrameCountWord];
  const int32_t needed = w.prefillLimit == -1 ? setting : std::min<int32_t>(setting, w.prefillLimit);
  return waiting >= needed ? 1 : 0;
}

int32_t IsVideoInputFinished(uint32_t stream) {
  if (GetTrackEndOfData(stream, kVideoTrackIndex) == 1) return 1;
  const VideoDecodeContext* c = AttachedVideoContext(stream);
  if (c == nullptr || c->decoder == 0) return 1;
  GuestStackFrame frame;
  const uint32_t rate = frame.Allocate(4);
  Store<int32_t>(rate, 0);
  GetVideoBitRate(c->decoder, rate);  // GetDecoderBitRate
  if (Load<int32_t>(rate) == kVariableBitRate) return 1;
  // GetTrackTotalBytes is the track layer's GetTrackBytesSupplied.
  if (GetTrackBytesSupplied(stream, kVideoTrackIndex) >= c->frameLimit) return 1;
  return GetTrackBytesSupplied(stream, kVideoTrackIndex) >= GetTrackBufferSize(stream, kVideoTrackIndex) ? 1 : 0;
}

void ValidateFirstDecodedEntry(uint32_t stream) {
  if (FirstDecodedFrame(stream) != INT32_MAX) TimeEntry(stream, kFirstDecodedEntry).present = 1;
}

uint32_t UpdateVideoPosition64(uint32_t stream) {
  const uint32_t track = VideoTrackObjectOf(stream);
  if (track == 0) return 0;
  GuestStackFrame frame;
  const uint32_t totals = frame.Allocate(8);
  GetChunkBufferTotals(track, totals, totals + 4);
  VideoStreamWords& w = VideoWordsOf(stream);
  w.videoPosition = uint64_t(MakeInt64FromPair(int64_t(uint64_t(w.videoPosition)), Load<uint32_t>(totals + 4)));
  return track;
}

void CountPictureByType(uint32_t stream, int32_t kind, int32_t type) {
  VideoStreamWords& w = VideoWordsOf(stream);
  const uint32_t t = type >= 0 && type < 5 ? uint32_t(type) : 0;
  if (kind == 1) w.skippedByType[t] = w.skippedByType[t] + 1;
}

int32_t CheckDecoderStatus(uint32_t stream, int32_t status, int32_t count, int32_t code) {
  if (status == 0) return 0;
  if (status == -2 || status == -3) return count > 0 ? 0 : RecordMovieError(stream, status);
  return RecordMovieError(stream, code);
}

int32_t SkipPictureUnseen(uint32_t stream, uint32_t track_object) {
  VideoDecodeContext* c = AttachedVideoContext(stream);
  if (c == nullptr) return 0;
  NoteSkippedTimecode(stream);
  const int32_t before = ChunkTotal(track_object, 1);  // ReadBufferCounter
  int32_t status = 0;
  if (IsLastVideoUnit(stream, kUnitEndMask) == 1) {
    // The last picture of a video without a sequence end code (as a system
    // stream's muxer writes it) runs to the end of the ended track: it is
    // passed over whole. The decoder's skip would find no next picture and
    // fail the movie.
    SkipStreamBytes(track_object, 1, before);
  } else {
    status = SkipToNextPicture(c->decoder, track_object);  // SkipPictureInDecoder
  }
  const int32_t used = before - ChunkTotal(track_object, 1);
  const int32_t result = CheckDecoderStatus(stream, status, used, kVideoErrorSkip);
  AddVideoBytesConsumed(stream, used);
  if (result != 0) return result;
  VideoStreamWords& w = VideoWordsOf(stream);
  if (w.skipDecision < 0) c->lastSkipDecision = 1;
  CountPictureByType(stream, 1, c->pictureInfo.pictureCodingType);
  return 0;
}

// --- Track-ended words ---------------------------------------------------------------------

int32_t PictureTrackOf(uint32_t stream) { return StageOf(stream, kVideoStreamStage).outputTracks[0]; }
int32_t GetPictureTrackEnded(uint32_t stream) { return GetTrackEndOfData(stream, PictureTrackOf(stream)); }
void SetPictureTrackEnded(uint32_t stream, int32_t value) {
  if (PictureTrackOf(stream) != kNoTrack) SetTrackEndOfData(stream, PictureTrackOf(stream), value);
}
int32_t GetVideoTrackEnded(uint32_t stream) { return GetTrackEndOfData(stream, kVideoTrackIndex); }
int32_t CommitVideoRead(uint32_t stream, int32_t count) { return ConsumeTrackData(stream, kVideoTrackIndex, count); }

// --- First-sequence bookkeeping ----------------------------------------------------------

// The movie information is the handle's stream information words (width,
// height, the two next words, the bit-rate value, ..., the buffer size).
uint32_t MovieInformationOf(uint32_t stream) { return rex::HostToGuest(&StreamAt(stream).streamInfo[0]); }

int32_t FillMovieInformation(uint32_t info, int32_t bit_rate, uint32_t sequence, int32_t buffer_size) {
  for (uint32_t i = 0; i < 4; ++i) Store<int32_t>(info + 4 * i, Load<int32_t>(sequence + 4 * i));
  Store<int32_t>(info + 16, bit_rate);
  const int32_t word4 = Load<int32_t>(sequence + 16);
  Store<int32_t>(info + 20, word4);
  Store<int32_t>(info + 32, buffer_size);
  return word4;
}

void SaveSequenceHeader(uint32_t stream, int32_t bit_rate, uint32_t header) {
  const uint32_t area = HeaderSnapshotArea(stream);
  if (area == 0) return;
  VideoHeaderSnapshot& v = *GuestRef<VideoHeaderSnapshot>(area);
  if (v.holds != 0) return;
  const uint32_t address = Load<uint32_t>(header);
  const int32_t length = std::clamp<int32_t>(Load<int32_t>(header + 4), 0, kSnapshotHeaderLimit);
  console::memcpy(rex::HostToGuest(v.header), address, uint32_t(length));
  v.headerLength = length;
  if (bit_rate == kVariableBitRate) {
    v.bytesPerSecond = 0;
    v.rateKnown = 0;
  } else {
    v.bytesPerSecond = bit_rate * kBitRateUnit;
    v.rateKnown = 1;
  }
  console::memcpy(rex::HostToGuest(v.firstEntry), rex::HostToGuest(&TimeEntry(stream, kFirstEntry)), sizeof(TimedEntry));
  v.holds = 1;
}

// --- Output track -----------------------------------------------------------------------------

int32_t ReadOutputTrackRegion(uint32_t stream, uint32_t out, uint32_t arg) {
  const int32_t state = StreamAt(stream).streamState;
  if (state != 3 && state != 4) {
    Store<uint32_t>(out, 0);
    return 0;
  }
  return CallStageHandler(stream, kVideoOutputStage, kStageSlotFetchFrame, out, arg);
}

int32_t CommitOutputTrackRead(uint32_t stream, uint32_t a, uint32_t b) {
  return CallStageHandler(stream, kVideoOutputStage, kStageSlotReleaseFrame, a, b);
}

// The stream layer's playback-end test: no picture is to come, or the clock
// has passed the last picture's time and its two frames on show (no clock
// or no picture: nothing to wait for).
int32_t IsPlaybackOver(uint32_t stream) {
  const VideoStreamWords& w = VideoWordsOf(stream);
  if (w.pendingPictures == 0 || w.largestGameFps <= 0) return 1;
  GuestStackFrame frame;
  const uint32_t clock = frame.Allocate(8);
  GetClockReading(stream, clock, clock + 4);
  const int64_t num = Load<int32_t>(clock);
  const int64_t den = Load<int32_t>(clock + 4);
  if (num < 0 || den <= 0) return 1;
  // num / den >= frame / fps + tail.
  const __int128 left = __int128(num) * w.largestGameFps * kShowTailDenominator;
  const __int128 right = __int128(den) * (__int128(w.largestGameFrame) * kShowTailDenominator +
                                           __int128(kShowTailNumerator) * w.largestGameFps);
  return left >= right ? 1 : 0;
}

int32_t PropagateOutputTrackState(uint32_t stream) {
  if (GetHandleSlotWord(stream, kStepSlotVideoEnabled) == 0) return 0;
  const MovieStageRecord& r = StageOf(stream, kVideoOutputStage);
  const int32_t track = r.inputTrack;
  if (track == kNoTrack) return 0;
  if (r.endSeen != 1 && GetTrackEndOfData(stream, track) == 1 &&
      (GetHandleSlotWord(stream, kSlotEndOnClock) == 0 || IsPlaybackOver(stream) == 1)) {
    SetStageEndSeen(stream, kVideoOutputStage, 1);
    StreamAt(stream).pendingWork = 1;
  }
  if (r.completeSeen != 1 && GetTrackCompleted(stream, track) == 1) {
    SetStageCompleteSeen(stream, kVideoOutputStage, 1);
    StreamAt(stream).pendingWork = 1;
  }
  return 0;
}

int32_t VideoTrackIdle(uint32_t) { return 0; }

int32_t RestartVideoDecoder(uint32_t stream) {
  // RestartDecoderObject: a decode stopped by an abort request runs again.
  if (const uint32_t decoder = VideoDecoderOfStream(stream); decoder != 0) GuestRef<DecoderInstance>(decoder)->abortRequest = 0;
  return 0;
}

int32_t VideoOperationUnsupported(uint32_t stream) { return RecordMovieError(stream, kVideoErrorUnsupported); }

void VideoTrackNothing(uint32_t) {}

}  // namespace game
