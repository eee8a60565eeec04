// The eight tracks of a stream handle: one-way byte or record channels
// between the stages. Input tracks (0-2) carry a ring ChunkBuffer of the
// library or an application's source; frame and stream tracks (3-6) name a
// buffer area; track 7 holds three information entries. Track 8 is none.
// The ChunkBuffers are the sound player's stream buffers, reached only
// through their operation table.
#pragma once

#include <cstdint>

#include "game/movie_stream/stream_handle.h"

namespace game {

inline constexpr int32_t kTrack1Reserve = 2048;

int32_t SetupTracks(uint32_t stream, uint32_t params);
// records: the handle's track table; addresses[8] and sizes[7] host-side
// copies of the laid-out buffers.
int32_t SetupInputTrack(uint32_t records, const uint32_t* addresses, const int32_t* sizes, int32_t track,
                        int32_t reserve);
void SetupFrameTrack(uint32_t stream, uint32_t records, const uint32_t* addresses, const int32_t* sizes,
                     int32_t track);
void SetupStreamTrack(uint32_t records, const uint32_t* addresses, const int32_t* sizes, int32_t track);
void SetupInfoTrack(uint32_t records, const uint32_t* addresses, const int32_t* sizes, int32_t track);
void LayoutTrackBuffers(uint32_t* addresses, const int32_t* sizes, uint32_t base);
int32_t CreateTrackChunkBuffer(uint32_t source, uint32_t buffer, int32_t size, int32_t reserve);
void InitTrackHeader(uint32_t record, int32_t kind, int32_t present);
int32_t AttachInputSource(uint32_t stream, uint32_t source);
int32_t AttachTrackSource(uint32_t stream, uint32_t source, int32_t track);
int32_t ValidateTrackSource(uint32_t source);
void StoreTrackSource(uint32_t block, uint32_t source, uint32_t record, int32_t present);
void ReleaseTrackChunkBuffer(uint32_t stream, int32_t track);
void ReleaseInputChunkBuffers(uint32_t stream);

int32_t PeekTrack(uint32_t stream, int32_t track, uint32_t span, int32_t side);
int32_t PeekTrackData(uint32_t stream, int32_t track, uint32_t span);
int32_t PeekTrackSpace(uint32_t stream, int32_t track, uint32_t span);
int32_t AdvanceTrack(uint32_t stream, int32_t track, int32_t count, int32_t side);
int32_t ConsumeTrackData(uint32_t stream, int32_t track, int32_t count);
int32_t CommitTrackData(uint32_t stream, int32_t track, int32_t count);
int32_t GetTrackDataSize(uint32_t stream, int32_t track);
int32_t GetTrackBytesSupplied(uint32_t stream, int32_t track);
int32_t GetTrackBytesConsumed(uint32_t stream, int32_t track);
void AddTrackBytesConsumed(uint32_t stream, int32_t track, int32_t count);
int32_t GetTrackBufferSize(uint32_t stream, int32_t track);
int32_t GetTrackChunkBuffer(uint32_t stream, int32_t track, uint32_t out);
void GetTrackScanPosition(uint32_t stream, int32_t track, uint32_t pointer_out, uint32_t state_out);
void SetTrackScanPosition(uint32_t stream, int32_t track, uint32_t pointer, int32_t state);
void DropStaleScanPosition(uint32_t block);
void SetTrackEndOfData(uint32_t stream, int32_t track, int32_t value);
int32_t GetTrackEndOfData(uint32_t stream, int32_t track);
void SetTrackCompleted(uint32_t stream, int32_t track, int32_t value);
int32_t GetTrackCompleted(uint32_t stream, int32_t track);
void SetTrackInfoEntry(uint32_t stream, int32_t track, int32_t entry, uint32_t source);
void GetTrackInfoEntry(uint32_t stream, int32_t track, int32_t entry, uint32_t destination);
int32_t ForwardPeekToWriter(uint32_t stream, int32_t track, uint32_t a, uint32_t b);
int32_t ForwardReleaseToWriter(uint32_t stream, int32_t track, uint32_t a, uint32_t b);

// ChunkBuffer helpers.
int32_t PeekChunks(uint32_t buffer, int32_t side, uint32_t chunk1, uint32_t chunk2);
int32_t MoveChunkBytes(uint32_t buffer, int32_t side, int32_t maximum);
void ProbeChunkBufferClasses();
int32_t IsRingChunkBuffer(uint32_t buffer);
int32_t IsBlockChunkBuffer(uint32_t buffer);
void GetChunkBufferTotals(uint32_t buffer, uint32_t written_out, uint32_t consumed_out);
int64_t MakeInt64FromPair(int64_t previous, uint32_t now);

}  // namespace game
