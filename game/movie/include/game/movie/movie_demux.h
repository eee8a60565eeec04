// The movie's system-stream demultiplexer record (one SystemStreamDemux per
// stream handle, stage 1's working area in the handle), the packet sinks
// registered by stream id, the default elementary-stream writers that copy
// payloads into the video, audio and extra tracks with sub-stream choice and
// time stamps, the caller-fed input operations, and the end-of-stream words
// of the output tracks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/movie/movie_globals.h"
#include "game/movie_stream/stream_handle.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kDemuxSinkCount = 0xFF - 0xBC + 1;  // stream ids 0xBC to 0xFF

struct SystemStreamDemux {
  be<uint32_t> parser;                 // 0: the stream layer's parser object
  be<int32_t> videoStreamCount;        // 4
  be<int32_t> audioStreamCount;        // 8
  be<int64_t> firstAudioTimeAll;       // 12
  be<int64_t> firstAudioTimeFile;      // 20
  be<int32_t> endCodeCount;            // 28
  be<int32_t> lastVideoSubstream;      // 32
  be<int32_t> lastAudioSubstream;      // 36
  be<int32_t> firstVideoSubstream;     // 40
  be<int32_t> firstAudioSubstream;     // 44
  be<int32_t> selectedVideoSubstream;  // 48
  be<int32_t> selectedAudioSubstream;  // 52
  be<int32_t> endCodeSeen;             // 56
  be<uint32_t> sinks[kDemuxSinkCount]; // 60: entry id - 0xBC
  be<uint32_t> sinkNotify;             // 332
  be<uint32_t> sinkNotifyArg;          // 336
  be<int32_t> junkCount;               // 340: -1 = not counting
  // The stream object's demultiplexer words, kept with it: the byte
  // counters, the position just past the first end code and the header
  // snapshot block (0 = none).
  be<uint64_t> inputPosition;          // 344
  be<uint64_t> demuxedBytes;           // 352
  be<uint64_t> overheadBytes;          // 360
  be<int32_t> endCodePosition;         // 368: negative until the first end code
  be<uint32_t> snapshot;               // 372
  be<int32_t> packetHeaderBytes;       // 376: header bytes before the payload being dispatched
  // The stream object's time words of the queued-file bookkeeping: its base
  // time value (kept through the header snapshot) and the file time offset
  // (this file's first audio time against the first file's).
  be<int64_t> baseTime;                // 380
  be<int64_t> fileTimeOffset;          // 388
  // The input's expected size and the byte limit (0 or less = none); the
  // input counts as fully read once track 0 has seen that many bytes.
  be<int32_t> expectedInputSize;       // 396
  be<int32_t> inputByteLimit;          // 400
  char movieName[64];                  // 404: the file the handle's queue read first, for the log
  // The picture start codes written into the video track, for the log (with
  // the last bytes written, where one may begin).
  be<int32_t> picturesWritten;         // 468
  uint8_t pictureCarry[3];             // 472
  uint8_t pictureCarryCount;           // 475
  be<int32_t> endLogged;               // 476: 1 once the end line was logged
  // The last unit taken when it was a 12-byte pack header (packHeld 1): a
  // movie header packet is counted from the pack start code in front of it,
  // which the parse loop has let go of when the packet comes.
  uint8_t packHeader[12];              // 480
  be<int32_t> packHeld;                // 492
};
static_assert(offsetof(SystemStreamDemux, firstAudioTimeAll) == 12);
static_assert(offsetof(SystemStreamDemux, sinks) == 60);
static_assert(offsetof(SystemStreamDemux, junkCount) == 340);
static_assert(offsetof(SystemStreamDemux, baseTime) == 380);
static_assert(sizeof(SystemStreamDemux) == 496);

// The header snapshot: what a file queued behind the first starts with (its
// stream information, sub-stream choice and time base), followed by the
// video part that keeps the first sequence header.
inline constexpr int32_t kSnapshotHeaderBytes = 176;
struct DemuxHeaderSnapshot {
  be<int32_t> valid;                          // 0
  be<int32_t> bytesPerSecond;                 // 4
  be<int32_t> kindOneWord4;                   // 8
  be<int32_t> videoStreamCount;               // 12
  be<int32_t> audioStreamCount;               // 16
  be<int32_t> word20;                         // 20: left alone
  be<int64_t> baseTime;                       // 24
  be<int64_t> firstAudioTimeAll;              // 32
  be<int32_t> firstVideoSubstream;            // 40
  be<int32_t> firstAudioSubstream;            // 44
  uint8_t videoHeader[kSnapshotHeaderBytes];  // 48: the system header that announced video
  uint8_t audioHeader[kSnapshotHeaderBytes];  // 224
  be<int32_t> videoHeaderLength;              // 400
  be<int32_t> audioHeaderLength;              // 404
};
static_assert(offsetof(DemuxHeaderSnapshot, videoHeader) == 48);
static_assert(sizeof(DemuxHeaderSnapshot) == 408);

// The video part (SaveSequenceHeader fills it): {holds, header length,
// bytes per second, rate known, the 11-word first time-code entry of the
// stream's MovieTimeState, the stored sequence header}.
inline constexpr int32_t kSnapshotSequenceBytes = 512;
struct VideoHeaderSnapshot {
  be<int32_t> holds;                               // 0
  be<int32_t> headerLength;                        // 4
  be<int32_t> bytesPerSecond;                      // 8
  be<int32_t> rateKnown;                           // 12
  be<int32_t> firstEntry[11];                      // 16
  uint8_t header[kSnapshotSequenceBytes];          // 60
};
static_assert(sizeof(VideoHeaderSnapshot) == 572);
inline constexpr uint32_t kHeaderSnapshotBytes = sizeof(DemuxHeaderSnapshot) + sizeof(VideoHeaderSnapshot);

// The record lies at the start of the handle's stage work area; the header
// snapshot block and the view of bytes across the input ring's end follow.
inline constexpr uint32_t kDemuxWorkOffset = 0;
inline constexpr uint32_t kDemuxWorkSize = 512;
static_assert(sizeof(SystemStreamDemux) <= kDemuxWorkSize);
inline constexpr uint32_t kDemuxSnapshotOffset = kDemuxWorkSize;
inline constexpr uint32_t kDemuxViewOffset = 1536;
inline constexpr int32_t kDemuxViewBytes = 2816;  // more than a 2,048-byte pack's packet
static_assert(kDemuxSnapshotOffset + kHeaderSnapshotBytes <= kDemuxViewOffset);
inline constexpr uint32_t kDemuxWorkEnd = kDemuxViewOffset + kDemuxViewBytes;

// The movie information record: the handle's 16 stream information words
// (MovieInformationOf gives its address).
struct MovieInformation {
  be<int32_t> width;             // 0: 0 or less = not yet known
  be<int32_t> height;            // 4
  be<int32_t> sequenceWords[2];  // 8
  be<int32_t> bitRate;           // 16: 0 until the first sequence header
  be<int32_t> sequenceWord4;     // 20
  be<int32_t> streamRate;        // 24: 50 bytes per second, 0 = not yet known
  be<int32_t> word28;            // 28
  be<int32_t> bufferSize;        // 32
  be<int32_t> headerMirror[3];   // 36: the movie header's display words
  be<int32_t> kindOneWord4;      // 48: the video system header's word 4
  be<int32_t> audioStreamCount;  // 52: -1 = not yet known
  be<int32_t> videoStreamCount;  // 56: -1 = not yet known
  be<int32_t> word60;            // 60
};
static_assert(offsetof(MovieInformation, headerMirror) == 36);
static_assert(sizeof(MovieInformation) == 64);
uint32_t DemuxRecordAddress(uint32_t stream);
// The stream handle's record (stage 1's instance), or 0.
uint32_t DemuxRecordOf(uint32_t stream);
// The file the handle's demultiplexer reads, for log lines ("movie" before
// its first step).
std::string MovieNameOfStream(uint32_t stream);

// The library-wide count of sink writes that found less room than they
// reported.
inline constexpr uint32_t kDemuxSinkOverflowAddress = kMovieDataBlock + 0x1D80;

// Start-code classes of the system stream.
inline constexpr uint32_t kClassPack = 0x10000;
inline constexpr uint32_t kClassSystemHeader = 0x20000;
inline constexpr uint32_t kClassPacket = 0x40000;
inline constexpr uint32_t kClassProgramEnd = 0x80000;

inline constexpr int32_t kDemuxErrorStreamIdHandle = int32_t(0xFF000171);
inline constexpr int32_t kDemuxErrorPool = int32_t(0xFF000D01);
inline constexpr int32_t kDemuxErrorParse = int32_t(0xFF000D03);
inline constexpr int32_t kDemuxErrorPacketInfo = int32_t(0xFF000D06);
inline constexpr int32_t kDemuxErrorNoParser = int32_t(0xFF000D08);
inline constexpr int32_t kDemuxErrorCallback = int32_t(0xFF000D09);
inline constexpr int32_t kDemuxErrorDestroy = int32_t(0xFF000D0A);
inline constexpr int32_t kDemuxErrorNotSupported = int32_t(0xFF000D0B);
inline constexpr int32_t kDemuxErrorSnapshot = int32_t(0xFF000D0D);
inline constexpr int32_t kDemuxErrorDamaged = int32_t(0xFF000D0E);
inline constexpr int32_t kTimeStampQueueRefused = int32_t(0xFF000421);
inline constexpr int32_t kFeedNotSupportedError = int32_t(0xFF000501);

// The stream handle's track words by role: the stream object's inputTrack,
// videoTrack, audioTrack and extraTrack are the demultiplexer stage's input
// and three outputs, its feedTrack the source stage's output (8 = none).
// Track regions and commits are the stream layer's: GetTrackWriteRegion =
// PeekTrackSpace, CommitTrackWrite = CommitTrackData. Errors go through
// RecordMovieError (MovieRecordError) after ValidateStreamHandle
// (MovieValidateStream).
int32_t DemuxInputTrack(uint32_t stream);
int32_t DemuxVideoTrack(uint32_t stream);
int32_t DemuxAudioTrack(uint32_t stream);
int32_t DemuxExtraTrack(uint32_t stream);
int32_t FeedTrack(uint32_t stream);

// --- The demultiplexer -------------------------------------------------------------------

// One server step over the input track (stage 1's step); 0 or an error code.
int32_t MovieDemuxStep(uint32_t stream);
int32_t DemuxParseLoop(uint32_t stream);
// result, consumed and junk are words (result 0 or an error code).
void DemuxParseUnit(uint32_t stream, uint32_t data, int32_t length, int32_t total, uint32_t out);
int32_t DemuxInputReady(uint32_t stream, uint32_t data, int32_t length, int32_t total);
int32_t DemuxResync(uint32_t stream, uint32_t data, int32_t length, int32_t total);
// out: {result, bytes taken, complete}.
void DemuxDispatchPacket(uint32_t stream, uint32_t payload, int32_t length, uint32_t out);
// The readable bytes of the input track: {pointer, contiguous length,
// total}; a run shorter than the view across the ring's end is copied into
// the view whole.
int32_t DemuxGetInput(uint32_t stream, uint32_t out);
int32_t DemuxConsumeInput(uint32_t stream, int32_t count);
int32_t DemuxCreate(uint32_t stream);
int32_t DemuxDestroy(uint32_t stream);
int32_t DemuxModuleInit();
int32_t DemuxModuleFinalize();
void DemuxErrorCallback(uint32_t stream, int32_t code);
int32_t DemuxNotSupported(uint32_t stream);
void DemuxPacketHook(uint32_t stream, uint32_t id, int64_t value);
// The stage's table slots: create at start, destroy at reset.
int32_t DemuxStageStart(uint32_t stream, uint32_t a, uint32_t b, uint32_t c);
int32_t DemuxStageReset(uint32_t stream, uint32_t a, uint32_t b, uint32_t c);
// The end line of a movie, once every output track has ended: "[movie]
// NAME: finished, N bytes demultiplexed, M overhead, P pictures" (P: the
// picture start codes written into the video track).
void LogMovieFinished(uint32_t stream);
// Counts the picture start codes of a payload written into the video track.
void CountWrittenPictures(uint32_t stream, uint32_t payload, int32_t length);


void DemuxReset(uint32_t demux);
int32_t MovieSetStreamIdHandler(uint32_t stream, int32_t id, uint32_t sink, uint32_t notify, uint32_t notify_arg);
int32_t WriteSinkData(uint32_t sink, uint32_t data, int32_t length);
int32_t WriteSinkRegion(uint32_t sink, uint32_t data, int32_t length);

// --- Writers and caller-fed input ----------------------------------------------------

int32_t WriteVideoPacket(uint32_t stream, int32_t number, uint32_t payload, int32_t length, int64_t stamp);
int32_t WriteAudioPacket(uint32_t stream, int32_t number, uint32_t payload, int32_t length, int64_t stamp);
int32_t WriteExtraPacket(uint32_t stream, int32_t number, uint32_t payload, int32_t length, int64_t stamp);
int32_t WriteTrackData(uint32_t stream, int32_t track, uint32_t data, int32_t length, int64_t stamp);
int32_t InitialVideoSubstream(uint32_t stream, int32_t number);
// The writer for a packet kind (video 1, audio 0, private 2); 0 for the
// kinds that carry nothing to play (padding, others).
using PacketWriter = int32_t (*)(uint32_t, int32_t, uint32_t, int32_t, int64_t);
PacketWriter DefaultPacketWriter(int32_t kind);
// The extra track's entry for a sub-stream: {sink, stream callback, user
// callback, user argument}. A sub-stream with a sink keeps its 18 header
// bytes when they carry the stream layer's marker at their end (UserDataMark).
void ExtraStreamEntry(uint32_t stream, int32_t track, int32_t number, uint32_t out);
int32_t ExtraStreamWantsHeader(uint32_t stream, int32_t number, uint32_t payload, int32_t length);
inline constexpr int32_t kExtraHeaderBytes = 18;

int32_t FeedInputEnd(uint32_t stream);
int32_t FeedInputRegion(uint32_t stream, uint32_t info);
int32_t FeedInputCommit(uint32_t stream, int32_t count);
int32_t FeedNotSupported(uint32_t stream);

// --- End of stream ----------------------------------------------------------------------

int32_t AllOutputTracksEnded(uint32_t stream);
void EndAllOutputTracks(uint32_t stream);
void DemuxInputEnded(uint32_t stream, uint32_t out);
int32_t IsFinalEndCode(uint32_t stream, uint32_t unit_class);
void CountEndCode(uint32_t stream);
int32_t GetEndCodeCount(uint32_t stream);
int32_t AnyOutputComplete(uint32_t stream);
// The snapshot, or 0 without a snapshot block or once end codes were counted.
uint32_t GetHeaderSnapshot(uint32_t stream);
void SetOutputsComplete(uint32_t stream, int32_t value);
int32_t InputFullyRead(uint32_t stream);
void DemuxCollectStreamInfo(uint32_t stream);
void StoreSystemHeaderCopy(uint32_t stream, uint32_t parser, uint32_t header, int32_t length);
int32_t RestoreHeaderSnapshot(uint32_t stream);

}  // namespace game
