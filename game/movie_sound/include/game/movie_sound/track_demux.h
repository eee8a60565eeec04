// The track demultiplexer: it reads one sound player's input (an interleaved
// track container, or headerless sound data) and spreads it over the
// player's track buffers, one per track. The server pass pumps every
// demultiplexer once: the header phase until the container header has been
// read, then the transfer phase, which moves each data chunk's payload into
// its track's buffer (headerless data go whole to track 0). Chunks come
// from movie files: a chunk that could never move ends the transfer with a
// report instead of holding every track for ever.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie_sound/sound_messages.h"
#include "game/movie_sound/track_container.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kTrackDemultiplexerCount = 4;
inline constexpr uint32_t kTrackBufferCapacity = 32;

enum TrackDemultiplexerState : uint8_t {
  kDemuxIdle = 0,
  kDemuxHeader = 1,
  kDemuxTransfer = 2,
  kDemuxEnd = 3,
  kDemuxError = 4,
};
enum ContainerMode : int32_t { kContainerWithHeader = 0, kContainerHeaderless = 1 };

// DemultiplexChunks' result when no data chunk was accepted.
inline constexpr int32_t kNoChunkAccepted = -3;

struct TrackDemultiplexer {
  uint8_t inUse;                                   // 0
  uint8_t state;                                   // 1: TrackDemultiplexerState
  int8_t trackBufferCount;                         // 2
  uint8_t hold;                                    // 3: while non-zero the transfer does nothing
  uint8_t continueAfterEnd;                        // 4
  uint8_t reserved[3];                             // 5
  be<int32_t> counters[3];                         // 8: cleared at each start
  be<uint32_t> input;                              // 20: StreamBuffer, side 1 the unread data
  be<uint32_t> trackBuffers[kTrackBufferCapacity]; // 24
  ContainerHeader header;                          // 152
  be<int32_t> containerMode;                       // 6480
  be<uint32_t> headerCallback;                     // 6484: routine (argument, header), 0 = none
  be<uint32_t> headerCallbackArg;                  // 6488
};
static_assert(offsetof(TrackDemultiplexer, counters) == 8);
static_assert(offsetof(TrackDemultiplexer, input) == 20);
static_assert(offsetof(TrackDemultiplexer, header) == 152);
static_assert(offsetof(TrackDemultiplexer, containerMode) == 6480);
static_assert(sizeof(TrackDemultiplexer) == 6492);

struct DemultiplexerTable {
  be<int32_t> starts;  // 0: table starts less table ends
  be<uint32_t> reserved[3];
  TrackDemultiplexer records[kTrackDemultiplexerCount];  // 16
};

inline constexpr uint32_t kDemultiplexerTableAddress = kMovieSoundTablesBlock + 0x100;
static_assert(0x100 + sizeof(DemultiplexerTable) <= kOwnDataBlockSize);
static_assert(sizeof(SoundMessageChannel) <= 0x100);

inline GuestRef<DemultiplexerTable> Demultiplexers() {
  return GuestRef<DemultiplexerTable>(kDemultiplexerTableAddress);
}

// The table's start and end (reference-counted; the first start and the last
// end zero the four records).
void InitDemultiplexerTable();
void FinalizeDemultiplexerTable();

// The first free record, in state 0 over `track_count` buffers (at most 32)
// of the array at `track_buffers`; 0 when none is free.
uint32_t CreateTrackDemultiplexer(int32_t track_count, uint32_t input, uint32_t track_buffers);
// Zeroes the record (frees it); nothing for 0.
void ReleaseTrackDemultiplexer(uint32_t record);
// The counters cleared, state 1 (header).
void StartTrackDemultiplexer(uint32_t record);
void StopTrackDemultiplexer(uint32_t record);
void SetDemultiplexerInput(uint32_t record, uint32_t input);
void SetDemultiplexerContinue(uint32_t record, int32_t flag);
// The container header's declared track count, sign-extended.
int32_t GetContainerTrackCount(uint32_t record);
int32_t GetContainerMode(uint32_t record);
// Called with (argument, header) once the header has been read; (0, 0)
// removes it.
void SetDemultiplexerCallback(uint32_t record, uint32_t function, uint32_t argument);

// One step of each record in table order.
void PumpTrackDemultiplexers();
void StepTrackDemultiplexer(uint32_t record);
// The header phase: a 6,144-byte header consumed (mode 0), headerless data
// recognised (mode 1, nothing consumed) or, with too little input, a wait.
void ReadContainerHeader(uint32_t record);
// Moves up to one chunk per declared track; the tail value of the last data
// chunk accepted, or kNoChunkAccepted.
int32_t DemultiplexChunks(uint32_t record);
// As much of the input as track buffer 0 has room for, unchanged.
void CopyHeaderlessInput(uint32_t record);

}  // namespace game
