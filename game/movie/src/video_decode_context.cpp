/*
 * Binds a movie stream to a video decoder: claims a context slot from a fixed set, creates a
 * decoder for it, lends decoded pictures to the caller and takes them back. The context's address
 * sits in the stream's video stage record, and zero there means the stream has no video.
 * VideoModuleStart clears the shared decoder configuration, so it comes before any attach.
 * VideoAttach copies that configuration into the context, VideoStart may feed the decoder a stored
 * sequence header, and VideoDetach copies the frame layout back and frees decoder and slot. A
 * picture lent by MovieGetPicture returns through MovieReleasePicture.
 */
#include "game/movie/video_decode_context.h"

#include <algorithm>
#include <limits>

#include "console/crt.h"
#include "game/movie/decoder_config.h"
#include "game/movie/movie_demux.h"
#include "game/movie/video_timing.h"
#include "game/movie_stream/frame_pool.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/video_decoder.h"
#include "game/support/class_table.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr int32_t kSlotVideoEnabled = 5;
constexpr int32_t kSlotStartAtHeader = 48;
constexpr int32_t kDecoderOptionA = 1;
constexpr int32_t kDecoderOptionB = 2;
constexpr int32_t kDecoderOptionOutputMode = 6;
constexpr int32_t kDecodeLevelAttached = 5;
constexpr int32_t kDecodeLevelStarted = 2;
// Start values of acceptMask, which HandleVideoUnit tests against the class bits of a header it
// has read. The second is the first with bit 0x08 added (0xC0 | 0x08 = 0xC8).
constexpr int32_t kAcceptInitial = 0xC0;
constexpr int32_t kAcceptAtHeader = 0xC8;
constexpr int32_t kDecoderLibraryInstances = 8;

VideoDecodeContext& ContextAt(uint32_t context) { return *GuestRef<VideoDecodeContext>(context); }

// The decoder's error callback, reached through the decoder's error record.
void VideoDecoderErrorCallbackRoutine(uint32_t stream, int32_t code) { VideoDecoderErrorCallback(stream, code); }

// VideoErrorCallbackAddress takes entry 0, so the error callback has to stay first when entries
// are added or moved.
constexpr ClassSlot kVideoRoutines[] = {
    MakeClassSlot<&VideoDecoderErrorCallbackRoutine>(), MakeClassSlot<&VideoStageStart>(),
    MakeClassSlot<&VideoStageReset>(), MakeClassSlot<&VideoSinkFetch>(), MakeClassSlot<&VideoSinkRelease>()};

}  // namespace

namespace {
// The index must be below kVideoContextSlotCount; the loops in this namespace keep to that bound.
VideoContextSlot& SlotAt(uint32_t i) { return *GuestRef<VideoContextSlot>(kVideoContextSlots + i * sizeof(VideoContextSlot)); }
}  // namespace

// Finds the stream's slot or claims a free one, so a call can change the slot table. Returns 0 for
// a zero stream and when each slot belongs to another stream.
uint32_t VideoContextAddress(uint32_t stream) {
  if (stream == 0) return 0;
  // The whole table is searched for the owner before a free slot is taken. With the stream in slot
  // 3 and slot 0 free, a single pass would claim slot 0 and leave the stream owning two.
  for (uint32_t i = 0; i < kVideoContextSlotCount; ++i) {
    if (SlotAt(i).owner == stream) return rex::HostToGuest(&SlotAt(i).context);
  }
  for (uint32_t i = 0; i < kVideoContextSlotCount; ++i) {
    if (SlotAt(i).owner == 0) {
      SlotAt(i).owner = stream;
      return rex::HostToGuest(&SlotAt(i).context);
    }
  }
  return 0;
}

// Gives up ownership and leaves the context's contents as they are; InitVideoDecodeContext clears
// them for the next owner. The stream != 0 test matters because 0 is the mark of a free slot.
void ReleaseVideoContext(uint32_t stream) {
  for (uint32_t i = 0; i < kVideoContextSlotCount; ++i) {
    if (stream != 0 && SlotAt(i).owner == stream) SlotAt(i).owner = 0;
  }
}

// Reads the stage record, not the slot table, so it claims nothing and gives 0 before VideoAttach
// and after a completed VideoDetach.
uint32_t VideoDecodeContextOf(uint32_t stream) { return stream != 0 ? uint32_t(StageOf(stream, kVideoStreamStage).instance) : 0; }

uint32_t VideoDecoderOfStream(uint32_t stream) {
  const uint32_t context = VideoDecodeContextOf(stream);
  return context != 0 ? uint32_t(ContextAt(context).decoder) : 0;
}

int32_t StreamOutputMode(uint32_t stream) { return StreamAt(stream).createParams[kCreateOutputModeWord]; }

uint32_t VideoErrorCallbackAddress() { return kVideoRoutines[0].address(); }

// --- Module start, detach, error callback -------------------------------------------

int32_t VideoModuleStart() {
  // The library comes up first; if that fails, the shared configuration is left untouched and the
  // error tells a busy library from other failures.
  const int32_t result = InitVideoDecoderLibrary(kDecoderLibraryInstances, kVideoDecoderWorkArea);
  if (result != 0) {
    return RecordMovieError(0, result == kDecoderLibraryBusy ? kVideoErrorModuleLibrary : kVideoErrorModuleStart);
  }
  DecoderConfig& config = *DecoderConfiguration();
  for (auto& word : config.words) word = 0;
  for (auto& address : config.displayBuffers) address = 0;
  for (auto& address : config.frames) address = 0;
  // While this is 0, VideoAttach does not call SetPictureOutput.
  config.outputSetUp = 0;
  return 0;
}

int32_t DestroyVideoDecoder(uint32_t decoder) { return ReleaseDecoderInstance(decoder); }

int32_t VideoDetach(uint32_t stream) {
  const uint32_t context = VideoDecodeContextOf(stream);
  // Without a decoder there is nothing to give back, so detaching twice, or detaching a stream
  // that had no video, succeeds and leaves the configuration alone.
  if (context == 0 || ContextAt(context).decoder == 0) return 0;
  VideoDecodeContext& c = ContextAt(context);
  // The stream object's (possibly rewritten) frame layout goes back to the
  // library, so that the next attach sees it.
  DecoderConfig& config = *DecoderConfiguration();
  // Mirrors the copy in InitVideoDecodeContext; a word added to one copy needs adding to the
  // other, or it is lost between detach and attach.
  for (uint32_t i = 0; i < 9; ++i) config.words[i] = c.config[i];
  for (uint32_t i = 0; i < 2; ++i) config.displayBuffers[i] = c.displayBuffers[i];
  for (uint32_t i = 0; i < kVideoFrameRecords; ++i) config.frames[i] = c.frameAddresses[i];
  config.sideDataBase = c.sideData.base;
  config.sideDataCount = c.sideData.count;
  config.sideDataSize = c.sideData.size;
  // On failure the decoder, the stage record and the slot all stay as they were, so a later detach
  // still finds them.
  if (DestroyVideoDecoder(c.decoder) != 0) return RecordMovieError(stream, kVideoErrorDetach);
  c.decoder = 0;
  // Cleared along with the slot's release: once the slot has no owner another stream can claim it,
  // and this stream must not keep pointing at its context.
  StageOf(stream, kVideoStreamStage).instance = 0;
  ReleaseVideoContext(stream);
  return 0;
}

// Codes 0, -2 and -3 are not recorded as movie errors; DecodeStoredHeader likewise takes them as a
// normal outcome once a header was read.
void VideoDecoderErrorCallback(uint32_t stream, int32_t code) {
  if (code == 0 || code == -2 || code == -3) return;
  RecordMovieError(stream, code);
}

// --- Context and attach ---------------------------------------------------------------

void InitPictureTimeAnchor(uint32_t anchor) {
  PictureTimeAnchor& a = *GuestRef<PictureTimeAnchor>(anchor);
  a.anchorReference = 0;
  a.frameOffset = 0;
  a.maxDistance = 0;
  a.lastStampTime = -1;
  a.lastStampWords[0] = 0;
  a.lastStampWords[1] = -1;
}

int32_t InitVideoDecodeContext(uint32_t stream, uint32_t context) {
  // Checked before the context is cleared, so a refused configuration leaves the context's old
  // contents in place.
  if (CheckDecoderConfig() != 0) return RecordMovieError(0, kVideoErrorConfig);
  const DecoderConfig& config = *DecoderConfiguration();
  VideoDecodeContext& c = ContextAt(context);
  // Wipes whatever the slot's last owner left, including the decoder field. A decoder still stored
  // there has to be released beforehand, as VideoAttach does.
  console::memset(context, 0, sizeof(VideoDecodeContext));
  for (uint32_t i = 0; i < 9; ++i) c.config[i] = config.words[i];
  for (uint32_t i = 0; i < 2; ++i) c.displayBuffers[i] = config.displayBuffers[i];
  for (uint32_t i = 0; i < kVideoFrameRecords; ++i) c.frameAddresses[i] = config.frames[i];
  c.currentFrame = 0;
  c.decodeLevel = kDecodeLevelAttached;
  c.acceptMask = kAcceptInitial;
  c.inputEnded = 0;
  c.orderBoundary = 0;
  c.skippedInRow = 0;
  c.serviceCount = 0;
  c.lastGroupNumber = -1;
  c.newGroup = 0;
  c.frameLimit = std::numeric_limits<int32_t>::max();
  c.displayIndex[0] = 0;
  c.displayIndex[1] = 1;
  c.olderReference = 0;
  c.newerReference = 0;
  c.pendingFrame = 0;
  c.lastSkipDecision = 0;
  c.pictureOpen = 0;
  c.displayAdjust = 0;
  c.nextSequenceId = 0;
  // Until the first sequence header lays the frame memory out, the
  // configured frames are the records in use.
  c.frameCount = std::clamp<int32_t>(c.config[kDecoderFrameCount], 0, int32_t(kVideoFrameRecords));
  // Sets up the full set of kVideoFrameRecords records, not just the frameCount in use, as the
  // count can change when a sequence header is read.
  InitFrameRecords(rex::HostToGuest(&c.frames[0]), rex::HostToGuest(&c.frameAddresses[0]), int32_t(kVideoFrameRecords));
  MarkPictureInfoUnset(rex::HostToGuest(&c.pictureInfo));
  InitPictureTimeAnchor(rex::HostToGuest(&c.timeAnchor));
  ClearPictureOutput(rex::HostToGuest(&c.sideData));
  // Pairs frame i with side data slot i; DecodePictureSlices copies a picture's side data through
  // this address.
  for (uint32_t i = 0; i < kVideoFrameRecords; ++i) c.frames[i].sideDataSlot = rex::HostToGuest(&c.sideData.frameSlots[i]);
  c.currentTime = 0;
  c.waiting = 0;
  InitVideoStreamWords(stream);
  return 0;
}

// Gives the stream a context and a configured decoder. The decoder goes into the context as the
// last step but one, since a nonzero decoder there is what VideoDetach takes as attached.
int32_t VideoAttach(uint32_t stream) {
  // With video switched off this is a success without a context, and the other routines then treat
  // the stream as having no video.
  if (GetHandleSlotWord(stream, kSlotVideoEnabled) == 0) return 0;
  // Attached again (a new set-up of the same handle): the decoder it had
  // goes back to the library's pool instead of being lost with the context.
  if (const uint32_t old = VideoDecodeContextOf(stream); old != 0 && ContextAt(old).decoder != 0) {
    DestroyVideoDecoder(ContextAt(old).decoder);
    ContextAt(old).decoder = 0;
  }
  // On a second attach this returns the slot the stream already owns, so no further slot is used
  // up.
  const uint32_t context = VideoContextAddress(stream);
  if (context == 0) return RecordMovieError(0, kVideoErrorNoDecoder);
  StageOf(stream, kVideoStreamStage).instance = context;
  if (const int32_t result = InitVideoDecodeContext(stream, context); result != 0) return result;
  const uint32_t decoder = CreateDecoderInstance();
  if (decoder == 0) return RecordMovieError(0, kVideoErrorNoDecoder);
  if (SetDecoderErrorCallback(decoder, VideoErrorCallbackAddress(), stream) != 0) {
    // The context does not hold this decoder yet, so VideoDetach could not release it; it has to
    // be given back here.
    DestroyVideoDecoder(decoder);
    return RecordMovieError(0, kVideoErrorCallback);
  }
  SetDecoderParameter(decoder, kDecoderOptionA, GetHandleSlotWord(stream, 0));
  SetDecoderParameter(decoder, kDecoderOptionB, GetHandleSlotWord(stream, 1));
  SetDecoderParameter(decoder, kDecoderOptionOutputMode, StreamOutputMode(stream));
  ContextAt(context).decoder = decoder;
  const DecoderConfig& config = *DecoderConfiguration();
  // Picks up the side data layout from the shared configuration, where the last VideoDetach may
  // have left it.
  if (config.outputSetUp != 0) SetPictureOutput(stream, config.sideDataBase, config.sideDataCount, config.sideDataSize);
  return 0;
}

// --- Start --------------------------------------------------------------------------------

uint32_t HeaderSnapshotArea(uint32_t stream) {
  const uint32_t demux = DemuxRecordOf(stream);
  const uint32_t context = VideoDecodeContextOf(stream);
  if (demux == 0 || GuestRef<SystemStreamDemux>(demux)->snapshot == 0) return 0;
  // serviceCount rises when decoding restarts after a sequence end. From then on the stored header
  // belongs to an earlier sequence and is not offered.
  if (context != 0 && ContextAt(context).serviceCount > 0) return 0;
  // The video part of the snapshot lies directly behind the demuxer's DemuxHeaderSnapshot.
  return GuestRef<SystemStreamDemux>(demux)->snapshot + uint32_t(sizeof(DemuxHeaderSnapshot));
}

int32_t DecodeStoredHeader(uint32_t decoder, uint32_t block, uint32_t out) {
  // Accepted when the decoder read a sequence header from it; running out
  // of data after it is the normal end of a header alone.
  const int32_t before = GuestRef<DecoderInstance>(decoder)->streamInfo.sequenceCount;
  const int32_t result = ParseVideoHeadersInMemory(decoder, block, out);
  const bool read = GuestRef<DecoderInstance>(decoder)->streamInfo.sequenceCount > before;
  // A header read with -2 gives 0. A parse that returns 0 without raising sequenceCount gives -1,
  // so the caller still sees a failure; other results pass through unchanged.
  return read && (result == 0 || result == -2 || result == -3) ? 0 : (result != 0 ? result : -1);
}

// Feeds the stored sequence header to the decoder before any track data. Having no snapshot is not
// an error: the result is 0 and primed_out stays 0, which VideoStart reads to choose the accept
// mask.
int32_t PrimeDecoderFromSnapshot(uint32_t stream, uint32_t context, uint32_t primed_out) {
  Store<int32_t>(primed_out, 0);
  const uint32_t area = HeaderSnapshotArea(stream);
  if (area == 0) return 0;
  const VideoHeaderSnapshot& v = *GuestRef<VideoHeaderSnapshot>(area);
  if (v.holds == 0) return 0;
  // The stored first time-code entry becomes the stream's first entry.
  const uint32_t entry = rex::HostToGuest(&StreamAt(stream).clock.timedEntries[0]);
  // An entry is copied as eleven 32-bit words, 44 bytes in all.
  for (uint32_t i = 0; i < 11; ++i) Store<int32_t>(entry + 4 * i, v.firstEntry[i]);
  GuestStackFrame frame;
  const uint32_t block = frame.Allocate(8);
  const uint32_t consumed = frame.Allocate(4);
  Store<uint32_t>(block, rex::HostToGuest(v.header));
  // The clamp keeps the length within the stored header bytes; a negative length becomes 0.
  Store<int32_t>(block + 4, std::clamp<int32_t>(v.headerLength, 0, kSnapshotSequenceBytes));
  if (DecodeStoredHeader(ContextAt(context).decoder, block, consumed) != 0) {
    return RecordMovieError(stream, kVideoErrorStoredHeader);
  }
  Store<int32_t>(primed_out, 1);
  return 0;
}

int32_t VideoStart(uint32_t stream) {
  const uint32_t context = VideoDecodeContextOf(stream);
  if (context == 0) return 0;
  GuestStackFrame frame;
  const uint32_t primed = frame.Allocate(4);
  if (const int32_t result = PrimeDecoderFromSnapshot(stream, context, primed); result != 0) return result;
  VideoDecodeContext& c = ContextAt(context);
  c.decodeLevel = kDecodeLevelStarted;
  // Both conditions are needed: the handle asks to start at the header and the decoder really was
  // primed from one.
  c.acceptMask = Load<int32_t>(primed) == 1 && GetHandleSlotWord(stream, kSlotStartAtHeader) != 0 ? kAcceptAtHeader
                                                                                                  : kAcceptInitial;
  return 0;
}

// --- Picture hand-over --------------------------------------------------------------------

int32_t ConfirmPictureHandOver(uint32_t stream, uint32_t picture) {
  // No picture goes out once the handle was asked to stop.
  return picture != 0 && StreamAt(stream).stopRequest == 0 ? 1 : 0;
}

// Lends the next frame as a picture. A result of 0 with picture_out at 0 means none is available
// now, not a failure.
int32_t MovieGetPicture(uint32_t stream, uint32_t picture_out, uint32_t id_out) {
  Store<uint32_t>(picture_out, 0);
  const uint32_t context = VideoDecodeContextOf(stream);
  if (context == 0) return 0;
  // TakeDecodedFrame.
  const uint32_t frame = SelectNextFrame(stream);
  if (frame == 0) return 0;
  GuestStackFrame scratch;
  const uint32_t picture_word = scratch.Allocate(4);
  FillPictureRecord(stream, frame, picture_word);
  const uint32_t picture = Load<uint32_t>(picture_word);
  if (ConfirmPictureHandOver(stream, picture) == 0) {
    // Refused: the picture stays in its frame for a later hand-over.
    Store<int32_t>(PictureRecordBase(picture), 0);
    return 0;
  }
  Store<uint32_t>(picture_out, picture);
  if (StreamAt(stream).accessMode == kRecordModeStreamRecords) {
    // AssignStreamRecordId.
    const int32_t id = NextFrameSequenceId(stream);
    // The id is kept in the frame as well as returned, because MovieReleasePicture finds the frame
    // by it in this access mode.
    GuestRef<FrameRecord>(frame)->sequenceId = id;
    if (id_out != 0) Store<int32_t>(id_out, id);
  }
  return 0;
}

// Takes a lent picture back, by record id in stream-record mode and otherwise by picture address.
// The library lock is held throughout.
int32_t MovieReleasePicture(uint32_t stream, uint32_t picture, uint32_t record) {
  LibraryLock lock;
  const uint32_t context = VideoDecodeContextOf(stream);
  if (context == 0) return RecordMovieError(stream, kVideoErrorNotLent);
  uint32_t frame = 0;
  uint32_t picture_record = 0;
  if (StreamAt(stream).accessMode == kRecordModeStreamRecords) {
    // FindStreamRecord, then PictureRecordFor.
    frame = FindFrameBySequenceId(stream, int32_t(record));
    if (frame == 0) return RecordMovieError(stream, kVideoErrorNoRecord);
    picture_record = FrameInfoOfRecord(stream, frame);
  } else {
    if (picture == 0) return RecordMovieError(stream, kVideoErrorNotLent);
    picture_record = PictureRecordBase(picture);
    // FrameOfPicture: only a picture record of this handle's table counts.
    frame = FrameRecordOfInfo(stream, picture);
    // The record's first word is 1 while the picture is lent and is cleared on release, so
    // releasing the same picture twice ends here.
    if (frame == 0 || Load<int32_t>(picture_record) != 1) return RecordMovieError(stream, kVideoErrorNotLent);
    // In this mode the picture handed back must be the one from the context's current frame.
    if (frame != ContextAt(context).currentFrame) return RecordMovieError(stream, kVideoErrorWrongPicture);
  }
  if (picture_record != 0) Store<int32_t>(picture_record, 0);
  // PictureReleased.
  ReleaseShownFrame(frame);
  return 0;
}

// --- Stage handlers -------------------------------------------------------------------------

int32_t VideoStageStart(uint32_t stream, uint32_t, uint32_t, uint32_t) { return VideoAttach(stream); }
int32_t VideoStageReset(uint32_t stream, uint32_t, uint32_t, uint32_t) { return VideoDetach(stream); }
int32_t VideoSinkFetch(uint32_t stream, uint32_t picture_out, uint32_t id_out, uint32_t) {
  return MovieGetPicture(stream, picture_out, id_out);
}
int32_t VideoSinkRelease(uint32_t stream, uint32_t picture, uint32_t record, uint32_t) {
  return MovieReleasePicture(stream, picture, record);
}

void RegisterVideoContextRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kVideoRoutines); }

}  // namespace game
