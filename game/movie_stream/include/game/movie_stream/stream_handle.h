// The stream handle: the stream layer's per-movie object in caller memory
// (13,976 bytes at a 32-byte boundary), with its create parameters, state
// words, error record, option arrays, callback area, clock areas, eight track
// records and nine stage records. Parts that later layers fill (header
// information, statistics, clock records, timing block) keep their sizes here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kStreamLayerVersion = 13976;  // also the handle's size in bytes
inline constexpr uint32_t kStreamHandleSize = 13976;
inline constexpr uint32_t kStreamHandleAlign = 32;
inline constexpr uint32_t kStreamOptionCount = 100;
inline constexpr uint32_t kStreamHandleCount = 8;
inline constexpr uint32_t kTrackCount = 8;
inline constexpr int32_t kNoTrack = 8;
inline constexpr int32_t kInfoTrackIndex = 7;
inline constexpr uint32_t kStageCount = 9;
inline constexpr int32_t kNoStage = 9;
inline constexpr uint32_t kCallbackAreaWords = 23;

struct MovieErrorRecord {
  be<uint32_t> errorCallback;     // 0: routine (argument, code), 0 = none
  be<uint32_t> errorCallbackArg;  // 4
  be<int32_t> firstError;         // 8: 0 = none
  be<uint32_t> reserved[2];       // 12
};
static_assert(sizeof(MovieErrorRecord) == 20);

// The caller's 17 words, copied into the handle's head.
struct StreamCreateParams {
  be<uint32_t> stageHandlerList;  // 0: nine StageHandlerTable addresses, 0 = stage absent
  be<uint32_t> trackBufferArea;   // 4: rounded up to 32 before the copy
  be<int32_t> bufferSizes[7];     // 8: track buffers 0-6
  be<int32_t> word10;             // 36
  be<int32_t> blockSize;          // 40: block size of the input data
  be<int32_t> words12[4];         // 44
  be<uint32_t> handleMemory;      // 60
  be<int32_t> handleMemorySize;   // 64: 14,008 to 28,016
};
static_assert(offsetof(StreamCreateParams, blockSize) == 40);
static_assert(sizeof(StreamCreateParams) == 68);

// --- Tracks ---------------------------------------------------------------------

enum TrackKind : int32_t {
  FrameTrack = 1,
  StreamTrack = 2,
  InfoTrack = 3,
  ExternalInputTrack = 4,
  InternalInputTrack = 5,
};

struct TrackSourceRecord {
  be<int32_t> mode;            // 0: 0 = managed by the library
  be<uint32_t> chunkBuffer;    // 4: the ChunkBuffer, 0 = none
  be<uint32_t> bufferAddress;  // 8
  be<int32_t> usableSize;      // 12: bytes of the ring area
  be<int32_t> reserve;         // 16: bytes behind the ring area
  be<int32_t> spare;           // 20
};
static_assert(sizeof(TrackSourceRecord) == 24);

struct TrackEntryRing {
  be<uint32_t> base;
  be<int32_t> capacity;
  be<int32_t> count;
  be<int32_t> writeIndex;
  be<int32_t> readIndex;
};
static_assert(sizeof(TrackEntryRing) == 20);

// Up to two contiguous pieces of one side of a ChunkBuffer.
struct TrackSpan {
  be<uint32_t> firstAddress;   // 0
  be<int32_t> firstLength;     // 4
  be<uint32_t> secondAddress;  // 8
  be<int32_t> secondLength;    // 12
  be<uint32_t> zero[3];        // 16
};
static_assert(sizeof(TrackSpan) == 28);

// Words 4-18 of a track record, by kind.
struct InputTrackBlock {
  TrackSourceRecord source;   // words 4-9
  be<uint32_t> scanPointer;   // word 10
  be<int32_t> scanState;      // word 11
  be<int32_t> suppliedBytes;  // word 12
  be<int32_t> consumedBytes;  // word 13
  TrackEntryRing entryRing;   // words 14-18
};
struct FrameTrackBlock {
  be<uint32_t> bufferAddress;   // word 4
  be<int32_t> bufferSize;       // word 5
  be<uint32_t> cleared[2];      // words 6-7
  be<uint32_t> frameInfoTable;  // word 8
  be<uint32_t> reserved[10];    // words 9-18
};
struct StreamTrackBlock {
  be<uint32_t> bufferAddress;  // word 4
  be<int32_t> bufferSize;      // word 5
  be<uint32_t> cleared[10];    // words 6-15
  be<uint32_t> reserved[3];    // words 16-18
};
struct InfoTrackBlock {
  be<uint32_t> entries[3][4];  // words 4-15: info entries 0-2
  be<uint32_t> reserved[3];    // words 16-18
};
union TrackKindBlock {
  InputTrackBlock input;
  FrameTrackBlock frame;
  StreamTrackBlock stream;
  InfoTrackBlock info;
  be<uint32_t> words[15];
};
static_assert(sizeof(TrackKindBlock) == 60);

struct MovieTrackRecord {
  be<int32_t> kind;         // 0: TrackKind
  be<int32_t> present;      // 4
  be<int32_t> endOfData;    // 8
  be<int32_t> completed;    // 12
  TrackKindBlock block;     // 16: words 4-18
  be<int32_t> writerStage;  // 76: 9 = none
  be<int32_t> readerStage;  // 80
};
static_assert(offsetof(MovieTrackRecord, block) == 16);
static_assert(offsetof(InputTrackBlock, suppliedBytes) == 32);
static_assert(offsetof(MovieTrackRecord, writerStage) == 76);
static_assert(sizeof(MovieTrackRecord) == 84);

// --- Stages ---------------------------------------------------------------------

struct MovieStageRecord {
  be<int32_t> endSeen;           // 0
  be<int32_t> completeSeen;      // 4
  be<uint32_t> instance;         // 8: the stage's working object
  be<uint32_t> handlerTable;     // 12: StageHandlerTable, 0 = absent
  be<int32_t> inputTrack;        // 16: 8 = none
  be<int32_t> outputTracks[3];   // 20
  be<int32_t> stageValue;        // 32: -1 = none
};
static_assert(sizeof(MovieStageRecord) == 36);

// --- Clock areas ----------------------------------------------------------------

struct TimeCodeRecord {
  be<int32_t> rateCode;     // 0
  be<int32_t> dropFrame;    // 4
  be<int32_t> hours;        // 8
  be<int32_t> minutes;      // 12
  be<int32_t> seconds;      // 16
  be<int32_t> frames;       // 20
  be<int32_t> extraFrames;  // 24
  be<int16_t> reserved;     // 28
  be<int16_t> fieldCount;   // 30
};
static_assert(sizeof(TimeCodeRecord) == 32);

struct TimedEntry {
  be<int32_t> present;      // 0
  TimeCodeRecord timeCode;  // 4
  be<int32_t> value;        // 36
  be<int32_t> scale;        // 40
};
static_assert(sizeof(TimedEntry) == 44);

inline constexpr uint32_t kClockSourceCount = 7;
inline constexpr uint32_t kClockRingSize = 32;

struct MovieClockRecord {
  be<uint32_t> clockSources[kClockSourceCount];  // 0: indexed by option 15
  TimeCodeRecord currentTimeCode;               // 28
  TimedEntry timedEntries[6];                   // 60
  be<int32_t> soundTimeA;                       // 324
  be<int32_t> soundTimeB;                       // 328
  be<int64_t> ptsA;                             // 332: 90 kHz, -1 = none
  be<int64_t> ptsB;                             // 340
  be<int32_t> word348;                          // 348
  be<int32_t> intervalTotal;                    // 352
  be<int32_t> intervalCount;                    // 356
  be<int32_t> intervalRing[kClockRingSize];     // 360
  be<int32_t> soundRate;                        // 488
  be<int32_t> soundTotal;                       // 492
  be<int32_t> soundWriteCount;                  // 496
  be<int32_t> soundReadCount;                   // 500
  be<int32_t> soundPositions[kClockRingSize];   // 504
  be<int32_t> lastFrameTime;                    // 632
  be<int32_t> lastFrameScale;                   // 636
  be<int32_t> spareTime;                        // 640
  be<int32_t> spareScale;                       // 644
  be<int32_t> clockTime;                        // 648
  be<int32_t> clockScale;                       // 652
  be<int32_t> lastEventTime;                    // 656
  be<int32_t> smoothedInterval;                 // 660
  be<int32_t> maxInterval;                      // 664
  be<int32_t> minInterval;                      // 668
  be<int32_t> word672;                          // 672
  be<int32_t> displayCounter;                   // 676
  be<int32_t> stepIncrement;                    // 680
  be<int32_t> startHold;                        // 684: the word after stepIncrement
  be<int32_t> words688[2];                      // 688
  be<int32_t> lateCount;                        // 696
  be<int32_t> lastLateFrameTime;                // 700
  be<int32_t> lastDecision;                     // 704
  be<int32_t> lastDecidedFrameTime;             // 708
  be<int32_t> playCounter;                      // 712: -1 = not running
  be<int32_t> elapsedBase;                      // 716
  be<uint32_t> extClock;                        // 720
  be<int32_t> extLastSample;                    // 724
  be<int32_t> extTotal;                         // 728
  be<int32_t> extScale;                         // 732
  be<int32_t> extWrap;                          // 736
  be<uint32_t> extClockArg;                     // 740
};
static_assert(offsetof(MovieClockRecord, intervalRing) == 360);
static_assert(offsetof(MovieClockRecord, soundPositions) == 504);
static_assert(offsetof(MovieClockRecord, stepIncrement) == 680);
static_assert(offsetof(MovieClockRecord, playCounter) == 712);

// --- The handle -----------------------------------------------------------------

inline constexpr uint32_t kMovieHeaderInfoSize = 2196;
inline constexpr uint32_t kStreamStatisticsWords = 42;
inline constexpr uint32_t kMovieClockRecordSize = 744;
inline constexpr uint32_t kSyncClockRecordSize = 444;
inline constexpr uint32_t kStreamTimingBlockSize = 224;
inline constexpr uint32_t kFrameInfoRecordCount = 16;
inline constexpr uint32_t kFrameInfoRecordSize = 128;

// Words 0-22 of the callback area.
struct StreamCallbackArea {
  be<uint32_t> headerHook;          // 0: the header-arrival hook and its argument
  be<uint32_t> headerHookArg;       // 1
  be<uint32_t> notify[2][2];        // 2: two notify callbacks with their arguments
  be<uint32_t> decoderSink[3];      // 6: the three decoder-sink words
  be<uint32_t> packetCallback;      // 9: the packet hook and its argument
  be<uint32_t> packetCallbackArg;   // 10
  be<uint32_t> videoOutput[3];      // 11: picture records: address, count, size
  be<uint32_t> soundOutput[3];      // 14
  be<uint32_t> reserved17[4];       // 17
  be<int32_t> word21;               // 21: 0x7FFFFFFF at construction
  be<uint32_t> reserved22;          // 22
};
static_assert(sizeof(StreamCallbackArea) == kCallbackAreaWords * 4);

struct StreamHandle {
  be<int32_t> createParams[17];                    // 0: the StreamCreateParams words
  be<int32_t> pendingWork;                         // 68
  be<int32_t> streamState;                         // 72: 0 not running, 1-6, negative: failed in that state
  be<int32_t> requestedState;                      // 76
  be<int32_t> holdFlag;                            // 80
  be<int32_t> pauseNesting;                        // 84
  be<int32_t> accessMode;                          // 88
  be<int32_t> reserved92;                          // 92
  be<int32_t> stopRequest;                         // 96
  uint8_t headerInfo[kMovieHeaderInfoSize];        // 100: MovieHeaderInfo
  be<int32_t> streamInfo[16];                      // 2296
  be<int32_t> statistics[kStreamStatisticsWords];  // 2360: StreamStatistics
  MovieErrorRecord errors;                         // 2528
  be<int32_t> effectiveOptions[kStreamOptionCount];  // 2548
  be<int32_t> userOptions[kStreamOptionCount];       // 2948
  StreamCallbackArea callbacks;                      // 3348
  MovieClockRecord clock;                            // 3440
  be<uint32_t> clockTail[3];                         // 4184: cleared with the clock record
  uint8_t syncClock[kSyncClockRecordSize];           // 4196: SyncClockRecord
  // One FrameInfoRecord per frame record of the pool: the in-use word, a
  // second word, then the payload the caller receives.
  uint8_t frameInfoTable[kFrameInfoRecordCount * kFrameInfoRecordSize];  // 4640
  // The stages' working areas inside the handle (the demultiplexer's),
  // laid out by their layers.
  uint8_t stageWork[6040];                           // 6688
  be<uint32_t> restartRecord[3];                     // 12728
  MovieTrackRecord tracks[kTrackCount];              // 12740
  MovieStageRecord stages[kStageCount];              // 13412
  be<uint32_t> syncBlock[4];                         // 13736
  uint8_t timingBlock[kStreamTimingBlockSize];       // 13752: StreamTimingBlock
};
static_assert(offsetof(StreamHandle, streamState) == 72);
static_assert(offsetof(StreamHandle, headerInfo) == 100);
static_assert(offsetof(StreamHandle, errors) == 2528);
static_assert(offsetof(StreamHandle, effectiveOptions) == 2548);
static_assert(offsetof(StreamHandle, userOptions) == 2948);
static_assert(offsetof(StreamHandle, callbacks) == 3348);
static_assert(offsetof(StreamHandle, clock) == 3440);
static_assert(sizeof(MovieClockRecord) == kMovieClockRecordSize);
static_assert(offsetof(StreamHandle, tracks) == 12740);
static_assert(offsetof(StreamHandle, stages) == 13412);
static_assert(sizeof(StreamHandle) == kStreamHandleSize);

inline StreamHandle& StreamAt(uint32_t stream) { return *GuestRef<StreamHandle>(stream); }
inline StreamCreateParams& ParamsOf(uint32_t stream) { return *GuestRef<StreamCreateParams>(stream); }
inline uint32_t FrameInfoTableOf(uint32_t stream) { return rex::HostToGuest(StreamAt(stream).frameInfoTable); }
// Every FrameInfoRecord's in-use word to 0.
inline void ClearFrameInfoInUse(uint32_t stream) {
  for (uint32_t i = 0; i < kFrameInfoRecordCount; ++i) Store<uint32_t>(FrameInfoTableOf(stream) + i * kFrameInfoRecordSize, 0);
}
inline MovieTrackRecord& TrackOf(uint32_t stream, int32_t track) { return StreamAt(stream).tracks[track]; }
inline MovieStageRecord& StageOf(uint32_t stream, int32_t stage) { return StreamAt(stream).stages[stage]; }
// The handle's effective value of an option (0 to kStreamOptionCount - 1).
inline int32_t OptionOf(uint32_t stream, int32_t option) { return StreamAt(stream).effectiveOptions[option]; }

}  // namespace game
