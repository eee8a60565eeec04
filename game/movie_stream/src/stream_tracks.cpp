/*
 * Sets up the eight tracks of a stream and moves bytes through the input tracks among them.
 * SetupTracks splits one memory area among the tracks; tracks 0 to 2 get a ring of their own or
 * wait for a source given by AttachInputSource, while the others hold frames, stream data or info
 * entries. Readers and writers first peek at up to two contiguous pieces and then consume or
 * commit a byte count, which moves those bytes between the data side (1) and the space side (0) of
 * the chunk buffer. AdvanceTrack also keeps the running totals and raises pendingWork, so that the
 * state machine steps the stream again.
 */
#include "game/movie_stream/stream_tracks.h"

#include "console/crt.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/stream_stages.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr int32_t kWholeSide = 0x7FFFFFFF;
constexpr uint32_t kTrackSpanWords = 7;

MovieTrackRecord& RecordAt(uint32_t records, int32_t track) {
  return *GuestRef<MovieTrackRecord>(records + uint32_t(track) * sizeof(MovieTrackRecord));
}
uint32_t RecordAddress(uint32_t records, int32_t track) {
  return records + uint32_t(track) * sizeof(MovieTrackRecord);
}
uint32_t BlockAddress(uint32_t record) { return record + offsetof(MovieTrackRecord, block); }

// The chunk buffer of a present track, or 0.
uint32_t PresentBuffer(const MovieTrackRecord& record) {
  // Callers need only test for 0: it covers both an absent track and one whose chunk buffer was
  // released while present stayed set.
  return record.present != 0 ? uint32_t(record.block.input.source.chunkBuffer) : 0;
}

bool InRange(uint32_t pointer, uint32_t address, int32_t length) {
  // The end is exclusive and computed in 64 bits, so a range that reaches the top of the address
  // space does not wrap. With address 0x1000 and length 0x100, 0x10FF is inside and 0x1100 is not;
  // a length of 0 contains nothing.
  return pointer >= address && uint64_t(pointer) < uint64_t(address) + uint64_t(uint32_t(length));
}

}  // namespace

// --- Set-up ---------------------------------------------------------------------

void LayoutTrackBuffers(uint32_t* addresses, const int32_t* sizes, uint32_t base) {
  addresses[0] = base;
  // Each buffer starts where the one before it ends, so sizes needs one entry fewer than
  // addresses. Base 0x1000 with sizes 0x100, 0x80 and 0 gives 0x1000, 0x1100, 0x1180 and 0x1180: a
  // track of size 0 takes no room.
  for (uint32_t k = 1; k < kTrackCount; ++k) addresses[k] = addresses[k - 1] + uint32_t(sizes[k - 1]);
}

// Writes the header fields only; the block keeps its contents, which is why SetupInputTrack can
// call it after StoreTrackSource.
void InitTrackHeader(uint32_t record, int32_t kind, int32_t present) {
  MovieTrackRecord& r = *GuestRef<MovieTrackRecord>(record);
  r.kind = kind;
  r.present = present;
  r.endOfData = 0;
  r.completed = 0;
  r.writerStage = kNoStage;
  r.readerStage = kNoStage;
}

int32_t CreateTrackChunkBuffer(uint32_t source, uint32_t buffer, int32_t size, int32_t reserve) {
  TrackSourceRecord& s = *GuestRef<TrackSourceRecord>(source);
  s.mode = 0;
  s.bufferAddress = buffer;
  // The reserve comes out of the given size, and the subtraction is done in 64 bits. A size of
  // 1000 with a reserve of 100 leaves a ring of 900 bytes; a size no larger than the reserve is an
  // error.
  s.usableSize = int32_t(int64_t(size) - reserve);
  s.chunkBuffer = 0;
  if (s.usableSize <= 0) return RecordMovieError(0, kErrorTrackBufferTooSmall);
  s.reserve = reserve;
  s.spare = 0;
  s.chunkBuffer = CreateRingStreamBuffer(buffer, s.usableSize, reserve);
  if (s.chunkBuffer == 0) return RecordMovieError(0, kErrorTrackRingFailed);
  return 0;
}

void StoreTrackSource(uint32_t block, uint32_t source, uint32_t record, int32_t present) {
  // Holds the lock over the whole change, so that code taking the same lock never sees a new
  // source with old counters or an old scan position.
  StreamLocked locked;
  MovieTrackRecord& r = *GuestRef<MovieTrackRecord>(record);
  InputTrackBlock& b = GuestRef<TrackKindBlock>(block)->input;
  r.present = present;
  // The source record is copied, so the caller's record may be temporary, as it is in
  // SetupInputTrack.
  b.source = *GuestRef<TrackSourceRecord>(source);
  b.scanPointer = 0;
  b.scanState = 0;
  b.suppliedBytes = 0;
  b.consumedBytes = 0;
  b.entryRing = TrackEntryRing{};
}

int32_t SetupInputTrack(uint32_t records, const uint32_t* addresses, const int32_t* sizes, int32_t track,
                        int32_t reserve) {
  const uint32_t record = RecordAddress(records, track);
  if (sizes[track] == 0) {
    // Size 0 means that the stream makes no ring of its own. The track stays absent until
    // AttachTrackSource, which accepts only this kind, supplies a source.
    InitTrackHeader(record, ExternalInputTrack, 0);
    return 0;
  }
  GuestStackFrame frame;
  const uint32_t local = frame.Allocate(sizeof(TrackSourceRecord));
  if (const int32_t error = CreateTrackChunkBuffer(local, addresses[track], sizes[track], reserve); error != 0) {
    return error;
  }
  StoreTrackSource(BlockAddress(record), local, record, 1);
  InitTrackHeader(record, InternalInputTrack, 1);
  return 0;
}

void SetupFrameTrack(uint32_t stream, uint32_t records, const uint32_t* addresses, const int32_t* sizes,
                     int32_t track) {
  const uint32_t record = RecordAddress(records, track);
  // Frame tracks have no chunk buffer. A size of 0 marks the track absent, and ForwardPeekToWriter
  // then asks the writing stage for the frame instead.
  InitTrackHeader(record, FrameTrack, sizes[track] != 0 ? 1 : 0);
  FrameTrackBlock& b = RecordAt(records, track).block.frame;
  b.bufferAddress = addresses[track];
  b.bufferSize = sizes[track];
  b.cleared[0] = 0;
  b.cleared[1] = 0;
  // Both frame tracks of a stream, 3 and 5, point at the same frame info table.
  b.frameInfoTable = FrameInfoTableOf(stream);
  ClearFrameInfoInUse(stream);
}

void SetupStreamTrack(uint32_t records, const uint32_t* addresses, const int32_t* sizes, int32_t track) {
  const uint32_t record = RecordAddress(records, track);
  InitTrackHeader(record, StreamTrack, sizes[track] != 0 ? 1 : 0);
  StreamTrackBlock& b = RecordAt(records, track).block.stream;
  b.bufferAddress = addresses[track];
  b.bufferSize = sizes[track];
  for (auto& word : b.cleared) word = 0;
}

void SetupInfoTrack(uint32_t records, const uint32_t*, const int32_t*, int32_t track) {
  // Needs no memory from the shared area, so it is present whatever the sizes are. The unnamed
  // parameters only keep the signature in line with the other set-up functions.
  InitTrackHeader(RecordAddress(records, track), InfoTrack, 1);
  for (auto& entry : RecordAt(records, track).block.info.entries) {
    for (auto& word : entry) word = 0;
  }
}

int32_t SetupTracks(uint32_t stream, uint32_t params) {
  const StreamCreateParams& p = *GuestRef<StreamCreateParams>(params);
  const uint32_t records = rex::HostToGuest(StreamAt(stream).tracks);
  int32_t sizes[7];
  for (uint32_t k = 0; k < 7; ++k) sizes[k] = p.bufferSizes[k];
  uint32_t addresses[kTrackCount];
  LayoutTrackBuffers(addresses, sizes, p.trackBufferArea);
  // Checked before the remainder below is taken, since a divisor of 0 is undefined.
  const int32_t block_size = p.blockSize;
  if (block_size <= 0) {
    // A block size of 0 or less has no ring of whole blocks.
    return RecordMovieError(0, kErrorTrackBufferTooSmall);
  }
  // The remainder becomes the reserve, so the ring holds whole blocks: 1000 bytes with blocks of
  // 300 give a reserve of 100 and a ring of 900. A buffer smaller than one block, say 200, leaves
  // 0 usable bytes and fails. An error returns at once, with the rings of earlier input tracks
  // still alive and the later tracks not set up.
  if (int32_t error = SetupInputTrack(records, addresses, sizes, 0, sizes[0] % block_size); error != 0) return error;
  if (int32_t error = SetupInputTrack(records, addresses, sizes, 1, kTrack1Reserve); error != 0) return error;
  if (int32_t error = SetupInputTrack(records, addresses, sizes, 2, 0); error != 0) return error;
  SetupFrameTrack(stream, records, addresses, sizes, 3);
  SetupStreamTrack(records, addresses, sizes, 4);
  SetupFrameTrack(stream, records, addresses, sizes, 5);
  SetupStreamTrack(records, addresses, sizes, 6);
  SetupInfoTrack(records, addresses, sizes, 7);
  return 0;
}

// --- Sources ----------------------------------------------------------------------

int32_t ValidateTrackSource(uint32_t source) {
  const TrackSourceRecord& s = *GuestRef<TrackSourceRecord>(source);
  if (s.chunkBuffer == 0) return -1;
  // Address, size and spare are checked for mode 0 only, the mode that CreateTrackChunkBuffer
  // sets. Other modes need just a chunk buffer.
  if (s.mode != 0) return 0;
  return s.bufferAddress != 0 && s.usableSize > 0 && s.spare <= 0 ? 0 : -1;
}

int32_t AttachTrackSource(uint32_t stream, uint32_t source, int32_t track) {
  MovieTrackRecord& r = TrackOf(stream, track);
  if (r.kind != ExternalInputTrack) return RecordMovieError(stream, kErrorTrackNotExternal);
  const uint32_t record = rex::HostToGuest(&r);
  // A source without a chunk buffer marks the track absent. AttachInputSource cannot get here with
  // one, as ValidateTrackSource rejects it first.
  StoreTrackSource(BlockAddress(record), source, record, GuestRef<TrackSourceRecord>(source)->chunkBuffer != 0 ? 1 : 0);
  return 0;
}

int32_t AttachInputSource(uint32_t stream, uint32_t source) {
  if (ValidateTrackSource(source) != 0) return RecordMovieError(stream, kErrorTrackSourceInvalid);
  int32_t track = 0;
  // The source goes to the track of the first stage that has a handler: stage 1 to track 0, stage
  // 2 to track 1, stage 3 to track 2. Without any of them it goes to track 0.
  if (HasStageHandler(stream, 1)) {
    track = 0;
  } else if (HasStageHandler(stream, 2)) {
    track = 1;
  } else if (HasStageHandler(stream, 3)) {
    track = 2;
  }
  return AttachTrackSource(stream, source, track);
}

void ReleaseTrackChunkBuffer(uint32_t stream, int32_t track) {
  MovieTrackRecord& r = TrackOf(stream, track);
  // Only rings made by SetupInputTrack are destroyed here. An attached source still belongs to
  // whoever supplied it.
  if (r.kind != InternalInputTrack) return;
  const uint32_t buffer = r.block.input.source.chunkBuffer;
  if (buffer == 0) return;
  DestroyStreamBuffer(buffer);
  // Makes a second release do nothing, and makes PresentBuffer return 0 although present stays
  // set.
  r.block.input.source.chunkBuffer = 0;
}

void ReleaseInputChunkBuffers(uint32_t stream) {
  for (int32_t track = 0; track < 3; ++track) ReleaseTrackChunkBuffer(stream, track);
}

// --- Chunk helpers ----------------------------------------------------------------

int32_t PeekChunks(uint32_t buffer, int32_t side, uint32_t chunk1, uint32_t chunk2) {
  // Looks without moving anything: the pieces are taken, noted and given back in reverse order.
  // With 100 bytes available and 60 of them before the ring's end, chunk1 gets 60, chunk2 gets 40
  // and the result is 100. If one piece covers the total, chunk2 is zeroed.
  const int32_t total = GetAvailable(buffer, side);
  TakeRegion(buffer, side, kWholeSide, chunk1);
  if (GuestRef<DataSpan>(chunk1)->length < total) {
    TakeRegion(buffer, side, kWholeSide, chunk2);
    ReturnRegion(buffer, side, chunk2);
  } else {
    GuestRef<DataSpan>(chunk2)->address = 0;
    GuestRef<DataSpan>(chunk2)->length = 0;
  }
  ReturnRegion(buffer, side, chunk1);
  return total;
}

int32_t MoveChunkBytes(uint32_t buffer, int32_t side, int32_t maximum) {
  GuestStackFrame frame;
  const uint32_t chunk = frame.Allocate(sizeof(DataSpan));
  GuestRef<DataSpan>(chunk)->address = 0;
  GuestRef<DataSpan>(chunk)->length = 0;
  TakeRegion(buffer, side, maximum, chunk);
  const int32_t length = GuestRef<DataSpan>(chunk)->length;
  // The bytes change sides: consumed data (1) becomes free space (0), and filled space (0) becomes
  // data (1). The result may be less than maximum, because one call yields one contiguous piece.
  PutRegion(buffer, side == 0 ? 1 : 0, chunk);
  return length;
}

void ProbeChunkBufferClasses() {
  StreamLayerWords& words = StreamWords();
  GuestStackFrame frame;
  // The trial buffers live in this frame's memory, so both are destroyed before the function
  // returns.
  const uint32_t area = frame.Allocate(8);
  // A kind whose pool has no free record is known by its name text, which
  // is what its buffers report as their class.
  words.ringBufferClass = kRingStreamBufferName;
  if (const uint32_t ring = CreateRingStreamBuffer(area, 8, 0); ring != 0) {
    words.ringBufferClass = GetStreamBufferName(ring);
    DestroyStreamBuffer(ring);
  }
  words.blockBufferClass = kMemoryStreamBufferName;
  if (const uint32_t block = CreateMemoryStreamBuffer(area, 8); block != 0) {
    words.blockBufferClass = GetStreamBufferName(block);
    DestroyStreamBuffer(block);
  }
}

// Compares against the class word that ProbeChunkBufferClasses stores, so the probe has to run
// first.
int32_t IsRingChunkBuffer(uint32_t buffer) {
  return GetStreamBufferName(buffer) == StreamWords().ringBufferClass ? 1 : 0;
}

int32_t IsBlockChunkBuffer(uint32_t buffer) {
  return GetStreamBufferName(buffer) == StreamWords().blockBufferClass ? 1 : 0;
}

void GetChunkBufferTotals(uint32_t buffer, uint32_t written_out, uint32_t consumed_out) {
  uint32_t written = 0;
  uint32_t consumed = 0;
  if (IsRingChunkBuffer(buffer)) {
    written = GetRingBufferCounter(buffer, 1, 1);
    consumed = GetRingBufferCounter(buffer, 0, 1);
  } else if (IsBlockChunkBuffer(buffer)) {
    // A memory buffer counts as fully written from the start. With a size of 4096 and 1000 bytes
    // still to read, the totals are 4096 written and 3096 consumed. A buffer of any other class
    // reports 0 for both.
    written = uint32_t(GetMemoryBufferSize(buffer));
    consumed = written - uint32_t(GetAvailable(buffer, 1));
  }
  Store<uint32_t>(written_out, written);
  Store<uint32_t>(consumed_out, consumed);
}

int64_t MakeInt64FromPair(int64_t previous, uint32_t now) {
  const uint64_t p = uint64_t(previous);
  uint64_t high = p >> 32;
  // A low word smaller than the previous one means that the 32-bit counter wrapped: 0x1FFFFFFF0
  // followed by 0x10 gives 0x200000010. Only one wrap can be seen, so calls must come more often
  // than the counter wraps.
  if (now < uint32_t(p)) high += 1;
  return int64_t((high << 32) | now);
}

// --- Access -----------------------------------------------------------------------

int32_t PeekTrack(uint32_t stream, int32_t track, uint32_t span, int32_t side) {
  // Cleared first, so an absent track reads as two empty pieces; the return value is 0 in that
  // case too.
  for (uint32_t i = 0; i < kTrackSpanWords; ++i) Store<uint32_t>(span + 4 * i, 0);
  const uint32_t buffer = PresentBuffer(TrackOf(stream, track));
  if (buffer != 0) PeekChunks(buffer, side, span, span + sizeof(DataSpan));
  return 0;
}

int32_t PeekTrackData(uint32_t stream, int32_t track, uint32_t span) { return PeekTrack(stream, track, span, 1); }
int32_t PeekTrackSpace(uint32_t stream, int32_t track, uint32_t span) { return PeekTrack(stream, track, span, 0); }

int32_t AdvanceTrack(uint32_t stream, int32_t track, int32_t count, int32_t side) {
  MovieTrackRecord& r = TrackOf(stream, track);
  const uint32_t buffer = PresentBuffer(r);
  if (count == 0 || buffer == 0) return 0;
  int32_t result = 0;
  int32_t moved = MoveChunkBytes(buffer, side, count);
  if (moved < count) {
    // The bytes wrap around the ring's end: the second piece.
    moved += MoveChunkBytes(buffer, side, count - moved);
    if (moved < count) result = RecordMovieError(stream, kErrorTrackShortMove);
  }
  // The counters follow the bytes that really moved.
  InputTrackBlock& b = r.block.input;
  if (side == 1) {
    // Consuming may have passed the saved scan pointer, so it is checked after the move and before
    // anyone can scan from it.
    if (track == 1) DropStaleScanPosition(rex::HostToGuest(&r.block));
    // A total that passes 0x7FFFFFFF turns negative and then stays as it is: 0x7FFFFFF0 plus 0x20
    // gives 0x80000010, and later moves no longer add to it. GetTrackBytesSupplied reports such a
    // total as 0x7FFFFFFF.
    if (b.consumedBytes >= 0) b.consumedBytes = int32_t(uint32_t(b.consumedBytes) + uint32_t(moved));
  } else {
    if (b.suppliedBytes >= 0) b.suppliedBytes = int32_t(uint32_t(b.suppliedBytes) + uint32_t(moved));
  }
  StreamAt(stream).pendingWork = 1;
  return result;
}

int32_t ConsumeTrackData(uint32_t stream, int32_t track, int32_t count) { return AdvanceTrack(stream, track, count, 1); }
int32_t CommitTrackData(uint32_t stream, int32_t track, int32_t count) { return AdvanceTrack(stream, track, count, 0); }

int32_t GetTrackDataSize(uint32_t stream, int32_t track) {
  GuestStackFrame frame;
  const uint32_t span = frame.Allocate(sizeof(TrackSpan));
  PeekTrackData(stream, track, span);
  return GuestRef<TrackSpan>(span)->firstLength + GuestRef<TrackSpan>(span)->secondLength;
}

int32_t GetTrackBytesSupplied(uint32_t stream, int32_t track) {
  StreamLocked locked;
  const InputTrackBlock& b = TrackOf(stream, track).block.input;
  if (b.suppliedBytes != 0) return b.suppliedBytes < 0 ? 0x7FFFFFFF : int32_t(b.suppliedBytes);
  // Nothing was counted by CommitTrackData, yet bytes were consumed, so the buffer was filled by
  // another route. The supply is then what was consumed plus what is still queued: 3000 and 500
  // give 3500.
  if (b.consumedBytes != 0) {
    const uint32_t buffer = b.source.chunkBuffer;
    const int32_t queued = buffer != 0 ? GetAvailable(buffer, 1) : 0;
    const int32_t sum = int32_t(uint32_t(b.consumedBytes) + uint32_t(queued));
    return sum < 0 ? 0x7FFFFFFF : sum;
  }
  return 0;
}

int32_t GetTrackBytesConsumed(uint32_t stream, int32_t track) { return TrackOf(stream, track).block.input.consumedBytes; }

void AddTrackBytesConsumed(uint32_t stream, int32_t track, int32_t count) {
  InputTrackBlock& b = TrackOf(stream, track).block.input;
  // Only the total changes; no bytes move in the chunk buffer. It stops at a negative total, as in
  // AdvanceTrack.
  if (b.consumedBytes >= 0) b.consumedBytes = int32_t(uint32_t(b.consumedBytes) + uint32_t(count));
}

int32_t GetTrackBufferSize(uint32_t stream, int32_t track) {
  return TrackOf(stream, track).block.input.source.usableSize;
}

int32_t GetTrackChunkBuffer(uint32_t stream, int32_t track, uint32_t out) {
  // Set before the check, so the caller holds 0 when the error is returned.
  Store<uint32_t>(out, 0);
  const MovieTrackRecord& r = TrackOf(stream, track);
  if (r.present == 0) return RecordMovieError(stream, kErrorTrackNoBuffer);
  Store<uint32_t>(out, r.block.input.source.chunkBuffer);
  return 0;
}

void GetTrackScanPosition(uint32_t stream, int32_t track, uint32_t pointer_out, uint32_t state_out) {
  // Pointer and state belong together; the lock keeps a reader from getting one of them from
  // before a change and the other from after it.
  StreamLocked locked;
  const InputTrackBlock& b = TrackOf(stream, track).block.input;
  Store<uint32_t>(pointer_out, b.scanPointer);
  Store<int32_t>(state_out, b.scanState);
}

void SetTrackScanPosition(uint32_t stream, int32_t track, uint32_t pointer, int32_t state) {
  StreamLocked locked;
  InputTrackBlock& b = TrackOf(stream, track).block.input;
  b.scanPointer = pointer;
  b.scanState = state;
}

void DropStaleScanPosition(uint32_t block) {
  InputTrackBlock& b = GuestRef<TrackKindBlock>(block)->input;
  const uint32_t buffer = b.source.chunkBuffer;
  if (buffer == 0) return;
  GuestStackFrame frame;
  const uint32_t chunks = frame.Allocate(2 * sizeof(DataSpan));
  PeekChunks(buffer, 1, chunks, chunks + sizeof(DataSpan));
  const DataSpan& first = *GuestRef<DataSpan>(chunks);
  const DataSpan& second = *GuestRef<DataSpan>(chunks + sizeof(DataSpan));
  const uint32_t pointer = b.scanPointer;
  // The pointer is kept only while it lies in one of the two pieces of unread data. Otherwise
  // state is cleared with it, since a scan state means nothing without its position.
  if (!InRange(pointer, first.address, first.length) && !InRange(pointer, second.address, second.length)) {
    b.scanPointer = 0;
    b.scanState = 0;
  }
}

void SetTrackEndOfData(uint32_t stream, int32_t track, int32_t value) {
  if (track != kNoTrack) TrackOf(stream, track).endOfData = value;
}
int32_t GetTrackEndOfData(uint32_t stream, int32_t track) {
  return track == kNoTrack ? 0 : int32_t(TrackOf(stream, track).endOfData);
}
void SetTrackCompleted(uint32_t stream, int32_t track, int32_t value) {
  if (track != kNoTrack) TrackOf(stream, track).completed = value;
}
int32_t GetTrackCompleted(uint32_t stream, int32_t track) {
  // No track counts as completed, so a stage without one holds nothing up; MarkSourceCompleted
  // relies on this.
  return track == kNoTrack ? 1 : int32_t(TrackOf(stream, track).completed);
}

void SetTrackInfoEntry(uint32_t stream, int32_t track, int32_t entry, uint32_t source) {
  // An entry is four words. The index is used directly, so it must lie within the table.
  auto& words = TrackOf(stream, track).block.info.entries[entry];
  for (uint32_t i = 0; i < 4; ++i) words[i] = Load<uint32_t>(source + 4 * i);
}

void GetTrackInfoEntry(uint32_t stream, int32_t track, int32_t entry, uint32_t destination) {
  const auto& words = TrackOf(stream, track).block.info.entries[entry];
  for (uint32_t i = 0; i < 4; ++i) Store<uint32_t>(destination + 4 * i, words[i]);
}

int32_t ForwardPeekToWriter(uint32_t stream, int32_t track, uint32_t a, uint32_t b) {
  const MovieTrackRecord& r = TrackOf(stream, track);
  // A present track has its own buffer and nothing is forwarded: a and b are left untouched and
  // the result is 0.
  if (r.present != 0) return 0;
  return CallStageHandler(stream, r.writerStage, kStageSlotFetchFrame, a, b);
}

int32_t ForwardReleaseToWriter(uint32_t stream, int32_t track, uint32_t a, uint32_t b) {
  const MovieTrackRecord& r = TrackOf(stream, track);
  int32_t result = 0;
  if (r.present == 0) result = CallStageHandler(stream, r.writerStage, kStageSlotReleaseFrame, a, b);
  // Raised for present tracks too, so the next service call runs the stages after a release.
  StreamAt(stream).pendingWork = 1;
  return result;
}

}  // namespace game
