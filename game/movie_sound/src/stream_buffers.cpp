/*
 * Implements three kinds of stream buffer, a ring, a fixed memory block and a queue of chunks,
 * behind one shared set of class table slots. Data moves as spans: a user takes a region from one
 * side, works on it, then puts it on the other side or returns what it didn't use. In a ring, side
 * 0 is free space and side 1 is data, so a writer takes from 0 and puts to 1 while a reader does
 * the reverse. Records live in fixed pools guarded by one module lock, and a module must be
 * initialised before its buffers are created.
 */
#include "game/movie_sound/stream_buffers.h"

#include <algorithm>
#include <cstring>

#include "console/crt.h"
#include "game/media_platform/work_locks.h"
#include "game/movie/byte_spans.h"
#include "game/movie_sound/sound_player.h"
#include "game/support/call_trace.h"
#include "game/support/class_table.h"

namespace game {

namespace {

StreamBufferModules& Modules() { return *BufferModules(); }

// Every operation on a buffer runs inside one of these.
class ModuleLock {
 public:
  // With no lock handle, before the first init or after the last finalize, entering and leaving do
  // nothing. The lock must admit a second entry by the same thread, because creating a chunk queue
  // calls its reset while already holding it.
  ModuleLock() { LockSoundModule(); }
  ~ModuleLock() { UnlockSoundModule(); }
  ModuleLock(const ModuleLock&) = delete;
  ModuleLock& operator=(const ModuleLock&) = delete;
};

constexpr std::string_view kNullBuffer = ": no buffer";
constexpr std::string_view kNotInUse = ": buffer not in use";
constexpr std::string_view kSizeZero = ": ring of size 0";

// Call this with the module lock held and keep using the record only under that lock. Failures go
// to the general error report, since without a live record there is no error callback to use.
template <typename Record> Record* Valid(uint32_t buffer, std::string_view operation) {
  if (buffer == 0) {
    ReportStreamBufferError(operation, kNullBuffer);
    return nullptr;
  }
  Record* record = GuestRef<Record>(buffer).get();
  if (record->inUse == 0) {
    ReportStreamBufferError(operation, kNotInUse);
    return nullptr;
  }
  return record;
}

// The operations every kind does alike.
template <typename Record> void SetErrorCallbackOf(uint32_t buffer, uint32_t function, uint32_t argument,
                                                   std::string_view operation) {
  ModuleLock locked;
  if (auto* record = Valid<Record>(buffer, operation)) {
    // A function of 0 is accepted and silences later refusals.
    record->errorCallback = function;
    record->errorCallbackArg = argument;
  }
}
template <typename Record> uint32_t NameOf(uint32_t buffer, std::string_view operation) {
  ModuleLock locked;
  auto* record = Valid<Record>(buffer, operation);
  return record != nullptr ? uint32_t(record->name) : 0;
}
template <typename Record> void DestroyRecord(uint32_t buffer, std::string_view operation) {
  TraceCall("DestroyStreamBuffer");
  ModuleLock locked;
  // Zeroing the record clears inUse, which gives the slot back to the pool. It clears the class
  // table too, so the buffer can't be called through the table afterwards. The memory behind the
  // buffer belongs to the caller and isn't touched.
  if (auto* record = Valid<Record>(buffer, operation)) std::memset(record, 0, sizeof(*record));
}

// Runs the callback while the caller still holds the module lock, so a callback that waits for
// another thread using these buffers would block.
void Refuse(uint32_t callback, uint32_t argument) {
  if (callback != 0) CallGuest<void>(callback, argument, kStreamBufferRefused);
}

void ClearSpan(uint32_t span) {
  GuestRef<DataSpan>(span)->address = 0;
  GuestRef<DataSpan>(span)->length = 0;
}

void CopyGuest(uint32_t destination, uint32_t source, int32_t length) {
  // A negative length would turn into a huge size_t, so it is stopped here along with zero.
  if (length <= 0) return;
  std::memmove(rex::GuestToHost(destination), rex::GuestToHost(source), size_t(length));
}

template <auto Fn> constexpr ClassSlot Slot() { return MakeClassSlot<Fn>(); }

// The order of entries is the contract: it must agree with the slot constants used by the calls
// through the table, and be the same for all three kinds. Slot 0 stays empty.
constexpr ClassSlot kRingSlots[kStreamBufferSlotCount] = {
    {},
    Slot<&RingSetErrorCallback>(),
    Slot<&RingPeekRegion>(),
    Slot<&RingDestroy>(),
    Slot<&RingGetName>(),
    Slot<&RingReset>(),
    Slot<&RingTakeRegion>(),
    Slot<&RingReturnRegion>(),
    Slot<&RingPutRegion>(),
    Slot<&RingGetAvailable>(),
};
constexpr ClassSlot kMemorySlots[kStreamBufferSlotCount] = {
    {},
    Slot<&MemorySetErrorCallback>(),
    Slot<&MemoryPeekRegion>(),
    Slot<&MemoryDestroy>(),
    Slot<&MemoryGetName>(),
    Slot<&MemoryReset>(),
    Slot<&MemoryTakeRegion>(),
    Slot<&MemoryReturnRegion>(),
    Slot<&MemoryPutRegion>(),
    Slot<&MemoryGetAvailable>(),
};
constexpr ClassSlot kChunkQueueSlots[kStreamBufferSlotCount] = {
    {},
    Slot<&ChunkQueueSetErrorCallback>(),
    Slot<&ChunkQueuePeekRegion>(),
    Slot<&ChunkQueueDestroy>(),
    Slot<&ChunkQueueGetName>(),
    Slot<&ChunkQueueReset>(),
    Slot<&ChunkQueueTakeRegion>(),
    Slot<&ChunkQueueReturnRegion>(),
    Slot<&ChunkQueuePutRegion>(),
    Slot<&ChunkQueueGetAvailable>(),
};
// The default reporters have no slot in a class table but are called by address through
// errorCallback, so they are listed here to be registered as well.
constexpr ClassSlot kBufferRoutines[] = {Slot<&RingDefaultErrorReporter>(), Slot<&MemoryDefaultErrorReporter>(),
                                         Slot<&ChunkQueueDefaultErrorReporter>()};

// Taking the array by reference makes sizeof cover the whole pool and not just a pointer.
template <typename Record, std::size_t N> void ClearPool(Record (&pool)[N]) { std::memset(pool, 0, sizeof(pool)); }

// The side's count and position of a ring; null for a side it does not have.
struct RingSide {
  be<int32_t>* count;
  be<int32_t>* position;
  be<uint32_t>* taken;
  be<uint32_t>* put;
};
// A null count is the sign of a bad side, and callers must test it before using any of the
// pointers.
RingSide SideOf(RingStreamBuffer& ring, int32_t side) {
  if (side == 0) return {&ring.freeCount, &ring.freePosition, &ring.freeTaken, &ring.freePut};
  if (side == 1) return {&ring.dataCount, &ring.dataPosition, &ring.dataTaken, &ring.dataPut};
  return {nullptr, nullptr, nullptr, nullptr};
}

// A region must be contiguous, so it may run into the overhang but not past it. With size 100,
// overhang 20, position 90 and count 50, a wish for 40 gets 30, as room is 100 + 20 - 90. The sum
// is done in 64 bits so that size plus overhang can't overflow.
int32_t RingRegionLength(const RingStreamBuffer& ring, int32_t count, int32_t position, int32_t wanted) {
  const int64_t room = int64_t(ring.size) + int64_t(ring.overhang) - int64_t(position);
  // A negative wanted length takes nothing (it would move the side backwards).
  return int32_t(std::max<int64_t>(0, std::min<int64_t>({int64_t(count), room, int64_t(wanted)})));
}

}  // namespace

// --- Sound module lock --------------------------------------------------------

void CreateSoundModuleLock() {
  SoundModuleLock& lock = Modules().lock;
  lock.references = lock.references + 1;
  // The first of the three modules to start creates the lock, and later ones only add a reference.
  if (lock.references == 1) lock.handle = CreateWorkLock(rex::HostToGuest(lock.work), kWorkLockMinimumSize);
}

void DestroySoundModuleLock() {
  SoundModuleLock& lock = Modules().lock;
  lock.references = lock.references - 1;
  // The lock goes away with its last reference. Clearing the handle turns later locking into a
  // no-op instead of an entry into a destroyed lock.
  if (lock.references == 0 && lock.handle != 0) {
    DestroyWorkLock(lock.handle);
    lock.handle = 0;
  }
}

void LockSoundModule() {
  if (const uint32_t handle = Modules().lock.handle; handle != 0) EnterWorkLock(handle);
}

void UnlockSoundModule() {
  if (const uint32_t handle = Modules().lock.handle; handle != 0) LeaveWorkLock(handle);
}

// Joins both parts into at most 71 characters. The operation has priority and the reason is cut to
// what is left: an operation of 60 characters leaves 11 for the reason.
void ReportStreamBufferError(std::string_view operation, std::string_view reason) {
  constexpr std::size_t kMessageLength = 71;
  char message[kMessageLength + 1] = {};
  const std::size_t first = std::min(operation.size(), kMessageLength);
  std::memcpy(message, operation.data(), first);
  const std::size_t second = std::min(reason.size(), kMessageLength - first);
  std::memcpy(message + first, reason.data(), second);
  SoundPlayerFormatMessage(std::string_view(message, first + second));
}

// --- Modules ------------------------------------------------------------------

void InitRingStreamBuffers() {
  TraceCall("InitRingStreamBuffers");
  // The lock has to exist before the guard on the next line, which would otherwise lock nothing.
  CreateSoundModuleLock();
  ModuleLock locked;
  // Only the first user clears the pool, so a repeated init leaves existing buffers alive.
  if (Modules().ringUsers == 0) ClearPool(Modules().rings);
  Modules().ringUsers = Modules().ringUsers + 1;
}

void FinalizeRingStreamBuffers() {
  TraceCall("FinalizeRingStreamBuffers");
  {
    // The inner block releases the lock before the module's reference is dropped, as that may
    // destroy the lock.
    ModuleLock locked;
    Modules().ringUsers = Modules().ringUsers - 1;
    // When the last user leaves, buffers still in use are wiped with the pool, and their handles
    // then fail the inUse test.
    if (Modules().ringUsers == 0) ClearPool(Modules().rings);
  }
  DestroySoundModuleLock();
}

void InitMemoryStreamBuffers() {
  TraceCall("InitMemoryStreamBuffers");
  CreateSoundModuleLock();
  ModuleLock locked;
  if (Modules().memoryUsers == 0) ClearPool(Modules().memories);
  Modules().memoryUsers = Modules().memoryUsers + 1;
}

void FinalizeMemoryStreamBuffers() {
  TraceCall("FinalizeMemoryStreamBuffers");
  {
    ModuleLock locked;
    Modules().memoryUsers = Modules().memoryUsers - 1;
    // As with rings, live memory buffers end here, but the blocks they read from stay with their
    // owner.
    if (Modules().memoryUsers == 0) ClearPool(Modules().memories);
  }
  DestroySoundModuleLock();
}

void InitChunkQueueStreamBuffers() {
  TraceCall("InitChunkQueueStreamBuffers");
  CreateSoundModuleLock();
  ModuleLock locked;
  if (Modules().chunkQueueUsers == 0) ClearPool(Modules().chunkQueues);
  Modules().chunkQueueUsers = Modules().chunkQueueUsers + 1;
}

void FinalizeChunkQueueStreamBuffers() {
  TraceCall("FinalizeChunkQueueStreamBuffers");
  {
    ModuleLock locked;
    Modules().chunkQueueUsers = Modules().chunkQueueUsers - 1;
    // Clears the queue records only; the node arrays belong to the callers that supplied them.
    if (Modules().chunkQueueUsers == 0) ClearPool(Modules().chunkQueues);
  }
  DestroySoundModuleLock();
}

// --- Ring buffers -------------------------------------------------------------

uint32_t CreateRingStreamBuffer(uint32_t base, int32_t size, int32_t overhang) {
  ModuleLock locked;
  for (RingStreamBuffer& ring : Modules().rings) {
    if (ring.inUse != 0) continue;
    std::memset(&ring, 0, sizeof(ring));
    ring.classTable = kRingStreamBufferTable;
    ring.inUse = 1;
    ring.name = kRingStreamBufferName;
    ring.base = base;
    ring.size = size;
    ring.overhang = overhang;
    // A new ring is all free space; the memset has already set the data count, both positions and
    // the counters to 0.
    ring.freeCount = size;
    ring.errorCallback = rex::HostRoutineAddress<&RingDefaultErrorReporter>();
    ring.errorCallbackArg = rex::HostToGuest(&ring);
    return rex::HostToGuest(&ring);
  }
  return 0;
}

void RingSetErrorCallback(uint32_t buffer, uint32_t function, uint32_t argument) {
  SetErrorCallbackOf<RingStreamBuffer>(buffer, function, argument, "ring set error callback");
}

// Looks without moving anything. The result is 1 only if the full wanted length can be had in one
// contiguous piece, while length_out gets the shorter length that is possible. For an invalid
// buffer length_out is left unwritten.
int32_t RingPeekRegion(uint32_t buffer, int32_t side, int32_t wanted, uint32_t length_out) {
  ModuleLock locked;
  auto* ring = Valid<RingStreamBuffer>(buffer, "ring peek region");
  if (ring == nullptr) return 0;
  const RingSide s = SideOf(*ring, side);
  if (s.count == nullptr) {
    Refuse(ring->errorCallback, ring->errorCallbackArg);
    Store<int32_t>(length_out, 0);
    return wanted == 0 ? 1 : 0;
  }
  const int32_t length = RingRegionLength(*ring, *s.count, *s.position, wanted);
  Store<int32_t>(length_out, length);
  return length == wanted ? 1 : 0;
}

void RingDestroy(uint32_t buffer) {
  TraceCall("DestroyStreamBuffer");
  ModuleLock locked;
  auto* ring = Valid<RingStreamBuffer>(buffer, "ring destroy");
  if (ring == nullptr) return;
  std::memset(ring, 0, sizeof(*ring));
}

uint32_t RingGetName(uint32_t buffer) { return NameOf<RingStreamBuffer>(buffer, "ring get name"); }

// Drops all data and any region still in hand, and restarts the counters. Base, size, overhang and
// the error callback are kept.
void RingReset(uint32_t buffer) {
  ModuleLock locked;
  auto* ring = Valid<RingStreamBuffer>(buffer, "ring reset");
  if (ring == nullptr) return;
  ring->dataCount = 0;
  ring->freeCount = ring->size;
  ring->freePosition = 0;
  ring->dataPosition = 0;
  ring->freeTaken = 0;
  ring->freePut = 0;
  ring->dataTaken = 0;
  ring->dataPut = 0;
}

void RingTakeRegion(uint32_t buffer, int32_t side, int32_t wanted, uint32_t span) {
  ModuleLock locked;
  auto* ring = Valid<RingStreamBuffer>(buffer, "ring take region");
  if (ring == nullptr) return;
  // The new position below is taken modulo the size, so a size of 0 has to be turned away first.
  if (ring->size == 0) {
    ReportStreamBufferError("ring take region", kSizeZero);
    return;
  }
  const RingSide s = SideOf(*ring, side);
  if (s.count == nullptr) {
    ClearSpan(span);
    Refuse(ring->errorCallback, ring->errorCallbackArg);
    return;
  }
  // The span may be shorter than wanted. With size 100, overhang 20 and position 90, taking 30
  // yields offsets 90 to 119 and moves the position to (90 + 30) % 100 = 20. The bytes leave this
  // side's count now but join the other side only when they are put there, so in between both
  // counts add up to less than the size.
  const int32_t position = *s.position;
  const int32_t length = RingRegionLength(*ring, *s.count, position, wanted);
  GuestRef<DataSpan>(span)->address = ring->base + uint32_t(position);
  GuestRef<DataSpan>(span)->length = length;
  *s.position = int32_t((int64_t(position) + length) % ring->size);
  *s.count = *s.count - length;
  *s.taken = *s.taken + uint32_t(length);
}

// Undoes the latest take of the same side, wholly or for its unused tail. The span must therefore
// end where the side's position now stands.
void RingReturnRegion(uint32_t buffer, int32_t side, uint32_t span) {
  ModuleLock locked;
  auto* ring = Valid<RingStreamBuffer>(buffer, "ring return region");
  if (ring == nullptr) return;
  if (ring->size == 0) {
    ReportStreamBufferError("ring return region", kSizeZero);
    return;
  }
  const int32_t length = GuestRef<DataSpan>(span)->length;
  const uint32_t address = GuestRef<DataSpan>(span)->address;
  if (length <= 0 || address == 0) return;
  const RingSide s = SideOf(*ring, side);
  if (s.count == nullptr) {
    ClearSpan(span);
    Refuse(ring->errorCallback, ring->errorCallbackArg);
    return;
  }
  const int64_t size = ring->size;
  // Both values are brought into 0 to size - 1; size is added before the second remainder because
  // C++ keeps the sign of a negative one. After a take of 30 at 90 in a ring of 100 the position
  // is 20. Returning all 30 expects (20 - 30) mod 100 = 90, and returning the last 20 from offset
  // 100, inside the overhang, gives 0 on both sides.
  const int64_t offset = ((int64_t(address) - int64_t(uint32_t(ring->base))) % size + size) % size;
  const int64_t expected = ((int64_t(*s.position) - length) % size + size) % size;
  if (offset == expected) {
    *s.position = int32_t(offset);
    *s.count = *s.count + length;
  } else {
    Refuse(ring->errorCallback, ring->errorCallbackArg);
  }
  *s.taken = *s.taken - uint32_t(length);
}

// Completes a transfer by raising the count of the side that receives the bytes. Positions don't
// change here, since each side's position moves only with its own takes and returns. Empty spans
// are ignored.
void RingPutRegion(uint32_t buffer, int32_t side, uint32_t span) {
  ModuleLock locked;
  auto* ring = Valid<RingStreamBuffer>(buffer, "ring put region");
  if (ring == nullptr) return;
  const int32_t length = GuestRef<DataSpan>(span)->length;
  const uint32_t address = GuestRef<DataSpan>(span)->address;
  if (length <= 0 || address == 0) return;
  if (side == 1) {
    const uint32_t base = ring->base;
    const int64_t size = ring->size;
    const int64_t overhang = ring->overhang;
    const int64_t offset = int64_t(address) - int64_t(base);
    // The mirror after the ring's end keeps a copy of its first bytes.
    if (offset >= 0 && offset < overhang) {
      // With size 100 and overhang 20, a put of 30 bytes at offset 5 copies min(30, 20 - 5) = 15
      // of them to offset 105. A reader that takes a region across the end then sees the same
      // bytes as at the start.
      const int64_t n = std::min<int64_t>(length, overhang - offset);
      CopyGuest(base + uint32_t(size + offset), address, int32_t(n));
    }
    // What was written past the ring's end belongs at its start.
    const int64_t end = offset + length;
    if (end > size) {
      // A put of 30 bytes at offset 90 in a ring of 100 ends at 120, so the last 20, at offsets
      // 100 to 119, are copied to the start of the ring.
      const int64_t n = std::min<int64_t>(length, end - size);
      CopyGuest(base, base + uint32_t(end - n), int32_t(n));
    }
    ring->dataCount = ring->dataCount + length;
    ring->dataPut = ring->dataPut + uint32_t(length);
  } else if (side == 0) {
    // Giving back consumed bytes is pure counting: the address isn't compared with the ring, so
    // the reader must put back just what it took from the data side.
    ring->freeCount = ring->freeCount + length;
    ring->freePut = ring->freePut + uint32_t(length);
  } else {
    ClearSpan(span);
    Refuse(ring->errorCallback, ring->errorCallbackArg);
  }
}

// This is the side's total, which one take may not deliver: 50 bytes from position 90 in a ring of
// 100 with overhang 20 come out as 30 first and 20 after.
int32_t RingGetAvailable(uint32_t buffer, int32_t side) {
  ModuleLock locked;
  auto* ring = Valid<RingStreamBuffer>(buffer, "ring get available");
  if (ring == nullptr) return 0;
  if (side == 1) return ring->dataCount;
  if (side == 0) return ring->freeCount;
  Refuse(ring->errorCallback, ring->errorCallbackArg);
  return 0;
}

uint32_t GetRingBufferBase(uint32_t buffer) {
  ModuleLock locked;
  auto* ring = Valid<RingStreamBuffer>(buffer, "ring get base");
  return ring != nullptr ? uint32_t(ring->base) : 0;
}

int32_t GetRingBufferSize(uint32_t buffer) {
  ModuleLock locked;
  auto* ring = Valid<RingStreamBuffer>(buffer, "ring get size");
  return ring != nullptr ? int32_t(ring->size) : 0;
}

int32_t GetRingBufferOverhang(uint32_t buffer) {
  ModuleLock locked;
  auto* ring = Valid<RingStreamBuffer>(buffer, "ring get overhang");
  return ring != nullptr ? int32_t(ring->overhang) : 0;
}

// Kind 0 reads what was taken and kind 1 what was put since the last reset. An unknown side or
// kind gives 0 without telling the error callback.
uint32_t GetRingBufferCounter(uint32_t buffer, int32_t side, int32_t kind) {
  ModuleLock locked;
  auto* ring = Valid<RingStreamBuffer>(buffer, "ring get counter");
  if (ring == nullptr) return 0;
  const RingSide s = SideOf(*ring, side);
  if (s.count == nullptr || (kind != 0 && kind != 1)) return 0;
  return kind == 0 ? uint32_t(*s.taken) : uint32_t(*s.put);
}

void RingDefaultErrorReporter(uint32_t, int32_t) {
  SoundPlayerFormatMessage("ring stream buffer: a request the buffer cannot do was refused");
}

// --- Memory buffers -----------------------------------------------------------

uint32_t CreateMemoryStreamBuffer(uint32_t base, int32_t size) {
  // The whole block counts as data from the start, so nothing has to be put before reading. The
  // block stays the caller's and must outlive the buffer.
  ModuleLock locked;
  for (MemoryStreamBuffer& memory : Modules().memories) {
    if (memory.inUse != 0) continue;
    std::memset(&memory, 0, sizeof(memory));
    memory.classTable = kMemoryStreamBufferTable;
    memory.inUse = 1;
    memory.name = kMemoryStreamBufferName;
    memory.remaining = size;
    memory.position = 0;
    memory.base = base;
    memory.size = size;
    memory.errorCallback = rex::HostRoutineAddress<&MemoryDefaultErrorReporter>();
    memory.errorCallbackArg = rex::HostToGuest(&memory);
    return rex::HostToGuest(&memory);
  }
  return 0;
}

void MemorySetErrorCallback(uint32_t buffer, uint32_t function, uint32_t argument) {
  SetErrorCallbackOf<MemoryStreamBuffer>(buffer, function, argument, "memory set error callback");
}

int32_t MemoryPeekRegion(uint32_t buffer, int32_t side, int32_t wanted, uint32_t length_out) {
  ModuleLock locked;
  auto* memory = Valid<MemoryStreamBuffer>(buffer, "memory peek region");
  if (memory == nullptr) return 0;
  int32_t length = 0;
  // Side 0 has no room to offer, so its length stays 0 and the peek succeeds just for a wanted
  // length of 0.
  if (side == 1) {
    length = std::min<int32_t>(memory->remaining, wanted);
  } else if (side != 0) {
    Refuse(memory->errorCallback, memory->errorCallbackArg);
  }
  Store<int32_t>(length_out, length);
  return length == wanted ? 1 : 0;
}

void MemoryDestroy(uint32_t buffer) { DestroyRecord<MemoryStreamBuffer>(buffer, "memory destroy"); }

uint32_t MemoryGetName(uint32_t buffer) { return NameOf<MemoryStreamBuffer>(buffer, "memory get name"); }

void MemoryReset(uint32_t buffer) {
  ModuleLock locked;
  if (auto* memory = Valid<MemoryStreamBuffer>(buffer, "memory reset")) {
    // Rewinds to the start, which makes the whole block readable again.
    memory->remaining = memory->size;
    memory->position = 0;
  }
}

void MemoryTakeRegion(uint32_t buffer, int32_t side, int32_t wanted, uint32_t span) {
  ModuleLock locked;
  auto* memory = Valid<MemoryStreamBuffer>(buffer, "memory take region");
  if (memory == nullptr) return;
  // Side 0 is a known side that is always empty, so it gets an empty span without a complaint;
  // other numbers are refused.
  if (side != 1) {
    ClearSpan(span);
    if (side != 0) Refuse(memory->errorCallback, memory->errorCallbackArg);
    return;
  }
  // With 20 bytes remaining, a wish for 50 gets 20 and a negative one gets 0. Position rises by as
  // much as remaining falls, so the two keep adding up to the size.
  const int32_t length = std::max<int32_t>(0, std::min<int32_t>(memory->remaining, wanted));
  GuestRef<DataSpan>(span)->address = memory->base + uint32_t(int32_t(memory->position));
  GuestRef<DataSpan>(span)->length = length;
  memory->position = memory->position + length;
  memory->remaining = memory->remaining - length;
}

void MemoryReturnRegion(uint32_t buffer, int32_t side, uint32_t span) {
  ModuleLock locked;
  auto* memory = Valid<MemoryStreamBuffer>(buffer, "memory return region");
  if (memory == nullptr) return;
  const int32_t length = GuestRef<DataSpan>(span)->length;
  const uint32_t address = GuestRef<DataSpan>(span)->address;
  if (length <= 0 || address == 0) return;
  if (side == 1) {
    // Stepping back is limited to the block: at position 30 of 100, returning 50 gives position 0
    // and remaining min(100, 70 + 50) = 100. The 64-bit sum keeps a huge length from overflowing.
    memory->position = std::max<int32_t>(memory->position - length, 0);
    memory->remaining = int32_t(std::min<int64_t>(memory->size, int64_t(memory->remaining) + length));
    // The comparison uses the position after the step back, where the returned span should begin.
    // A mismatch is reported to the callback, but the step back stands.
    if (address - uint32_t(memory->base) != uint32_t(int32_t(memory->position))) {
      Refuse(memory->errorCallback, memory->errorCallbackArg);
    }
  } else if (side == 0) {
    Refuse(memory->errorCallback, memory->errorCallbackArg);
  } else {
    ClearSpan(span);
    Refuse(memory->errorCallback, memory->errorCallbackArg);
  }
}

void MemoryPutRegion(uint32_t buffer, int32_t side, uint32_t span) {
  ModuleLock locked;
  auto* memory = Valid<MemoryStreamBuffer>(buffer, "memory put region");
  if (memory == nullptr) return;
  // Puts to sides 0 and 1 are accepted and change nothing, so a reader can hand consumed regions
  // back here just as it does with a ring.
  if (GuestRef<DataSpan>(span)->length <= 0 || GuestRef<DataSpan>(span)->address == 0) return;
  if (side != 0 && side != 1) {
    ClearSpan(span);
    Refuse(memory->errorCallback, memory->errorCallbackArg);
  }
}

int32_t MemoryGetAvailable(uint32_t buffer, int32_t side) {
  ModuleLock locked;
  auto* memory = Valid<MemoryStreamBuffer>(buffer, "memory get available");
  if (memory == nullptr) return 0;
  if (side == 1) return memory->remaining;
  if (side != 0) Refuse(memory->errorCallback, memory->errorCallbackArg);
  return 0;
}

int32_t GetMemoryBufferSize(uint32_t buffer) {
  ModuleLock locked;
  auto* memory = Valid<MemoryStreamBuffer>(buffer, "memory get size");
  return memory != nullptr ? int32_t(memory->size) : 0;
}

void MemoryDefaultErrorReporter(uint32_t, int32_t) {
  SoundPlayerFormatMessage("memory stream buffer: a request the buffer cannot do was refused");
}

// --- Chunk queues --------------------------------------------------------------

namespace {

// A node handle of 0 means the end of a list, so callers must test for it before coming here.
ChunkNode& NodeAt(uint32_t node) { return *GuestRef<ChunkNode>(node); }

// The node count bounds every walk: each node is in exactly one list, so a
// queue never holds more (a node array the caller overwrote ends a walk
// there instead of looping).
uint32_t LastNode(const ChunkQueueStreamBuffer& queue, uint32_t head) {
  uint32_t node = head;
  // Counting starts at 1 because the head is already one node. The head itself must not be 0.
  for (int32_t i = 1; i < queue.nodeCount && NodeAt(node).link != 0; ++i) node = NodeAt(node).link;
  return node;
}

// A node from the free-node list, or 0 (the error callback told) when none is left.
uint32_t PopFreeNode(ChunkQueueStreamBuffer& queue) {
  // The popped node still links to the next free node, so the caller must overwrite link when it
  // queues the node.
  const uint32_t node = queue.freeNodes;
  if (node == 0) {
    Refuse(queue.errorCallback, queue.errorCallbackArg);
    return 0;
  }
  queue.freeNodes = NodeAt(node).link;
  return node;
}

bool ValidPort(ChunkQueueStreamBuffer& queue, int32_t port) {
  // The cast to unsigned covers negative ports with one comparison, as -1 becomes 4294967295.
  if (uint32_t(port) < kChunkQueuePortCount) return true;
  Refuse(queue.errorCallback, queue.errorCallbackArg);
  return false;
}

}  // namespace

// The node array is the caller's memory, must hold count nodes and has to stay in place while the
// queue lives. Joining mode 1 lets neighbouring chunks merge and long ones be cut; with other
// values chunks pass through as they were put.
uint32_t CreateChunkQueueStreamBuffer(uint32_t nodes, int32_t count, int32_t joining_mode) {
  ModuleLock locked;
  if (nodes == 0 || count < 1) {
    ReportStreamBufferError("chunk queue create", ": no nodes");
    return 0;
  }
  for (ChunkQueueStreamBuffer& queue : Modules().chunkQueues) {
    if (queue.inUse != 0) continue;
    std::memset(&queue, 0, sizeof(queue));
    queue.classTable = kChunkQueueStreamBufferTable;
    queue.inUse = 1;
    queue.joiningMode = uint8_t(joining_mode);
    queue.name = kChunkQueueStreamBufferName;
    queue.nodes = nodes;
    queue.nodeCount = count;
    queue.errorCallback = rex::HostRoutineAddress<&ChunkQueueDefaultErrorReporter>();
    queue.errorCallbackArg = rex::HostToGuest(&queue);
    const uint32_t buffer = rex::HostToGuest(&queue);
    // Comes last because the reset checks inUse and builds the free list from nodes and nodeCount.
    ChunkQueueReset(buffer);
    return buffer;
  }
  return 0;
}

void ChunkQueueSetErrorCallback(uint32_t buffer, uint32_t function, uint32_t argument) {
  SetErrorCallbackOf<ChunkQueueStreamBuffer>(buffer, function, argument, "chunk queue set error callback");
}

int32_t ChunkQueuePeekRegion(uint32_t buffer, int32_t port, int32_t wanted, uint32_t length_out) {
  ModuleLock locked;
  auto* queue = Valid<ChunkQueueStreamBuffer>(buffer, "chunk queue peek region");
  if (queue == nullptr) return 0;
  Store<int32_t>(length_out, 0);
  if (!ValidPort(*queue, port)) return 0;
  const uint32_t head = queue->queues[port];
  if (head == 0) return 0;
  // Only the head chunk is considered, not the port's total. With 30 bytes at the head and 20
  // wanted, mode 1 answers 1 and the other modes 0, while length_out is 30 in both cases.
  const int32_t length = NodeAt(head).chunk.length;
  Store<int32_t>(length_out, length);
  if (queue->joiningMode == 1) return length >= wanted ? 1 : 0;
  return length == wanted ? 1 : 0;
}

void ChunkQueueDestroy(uint32_t buffer) { DestroyRecord<ChunkQueueStreamBuffer>(buffer, "chunk queue destroy"); }

uint32_t ChunkQueueGetName(uint32_t buffer) { return NameOf<ChunkQueueStreamBuffer>(buffer, "chunk queue get name"); }

void ChunkQueueReset(uint32_t buffer) {
  ModuleLock locked;
  auto* queue = Valid<ChunkQueueStreamBuffer>(buffer, "chunk queue reset");
  if (queue == nullptr) return;
  const uint32_t first = queue->nodes;
  const int32_t count = queue->nodeCount;
  // Chains every node to its neighbour in the array, the last one ending in 0, and makes that
  // chain the free list. Queued chunks are forgotten, though the memory they point to isn't
  // touched.
  for (int32_t i = 0; i < count; ++i) {
    ChunkNode& node = NodeAt(first + uint32_t(i) * sizeof(ChunkNode));
    node.link = i + 1 < count ? first + uint32_t(i + 1) * sizeof(ChunkNode) : 0;
    node.chunk.address = 0;
    node.chunk.length = 0;
  }
  queue->freeNodes = count > 0 ? first : 0;
  for (auto& head : queue->queues) head = 0;
}

void ChunkQueueTakeRegion(uint32_t buffer, int32_t port, int32_t wanted, uint32_t span) {
  ModuleLock locked;
  auto* queue = Valid<ChunkQueueStreamBuffer>(buffer, "chunk queue take region");
  if (queue == nullptr) return;
  // Clearing the span up front makes a bad port, an empty queue and a chunk that may not be cut
  // all come out as an empty region.
  ClearSpan(span);
  if (!ValidPort(*queue, port)) return;
  const uint32_t head = queue->queues[port];
  if (head == 0) return;
  ChunkNode& node = NodeAt(head);
  // A head chunk that is short enough is handed over whole, even if shorter than wanted; it isn't
  // filled up from the next chunk.
  if (node.chunk.length <= wanted) {
    *GuestRef<DataSpan>(span) = node.chunk;
    // The queue must move on to node.link before that link is reused to push the node onto the
    // free list.
    queue->queues[port] = node.link;
    node.link = queue->freeNodes;
    queue->freeNodes = head;
    return;
  }
  // The first part of a longer chunk, when chunks may be cut.
  const uint32_t first = head + offsetof(ChunkNode, chunk);
  // In the cutting case the node stays at the head of its queue. In other modes a chunk of 100
  // with 40 wanted stays as it is, and the caller gets an empty span.
  if (queue->joiningMode == 1) ClampSpan(first, wanted, span, first);
}

void ChunkQueueReturnRegion(uint32_t buffer, int32_t port, uint32_t span) {
  ModuleLock locked;
  auto* queue = Valid<ChunkQueueStreamBuffer>(buffer, "chunk queue return region");
  if (queue == nullptr) return;
  const DataSpan given = *GuestRef<DataSpan>(span);
  if (given.length <= 0 || given.address == 0) return;
  if (!ValidPort(*queue, port)) return;
  const uint32_t head = queue->queues[port];
  // Returned data goes to the front, so it is the next to be taken. If it ends where the head
  // begins, the two merge without using a node: 24 bytes at 1000 before a head at 1024 make the
  // head start at 1000 and grow by 24.
  if (queue->joiningMode == 1 && head != 0 &&
      uint32_t(given.address) + uint32_t(int32_t(given.length)) == NodeAt(head).chunk.address) {
    NodeAt(head).chunk.address = given.address;
    NodeAt(head).chunk.length = NodeAt(head).chunk.length + given.length;
    return;
  }
  // With no free node the chunk isn't queued, and the error callback has already been told.
  const uint32_t node = PopFreeNode(*queue);
  if (node == 0) return;
  NodeAt(node).chunk = given;
  NodeAt(node).link = head;
  queue->queues[port] = node;
}

void ChunkQueuePutRegion(uint32_t buffer, int32_t port, uint32_t span) {
  ModuleLock locked;
  auto* queue = Valid<ChunkQueueStreamBuffer>(buffer, "chunk queue put region");
  if (queue == nullptr) return;
  const DataSpan given = *GuestRef<DataSpan>(span);
  if (given.length <= 0 || given.address == 0) return;
  if (!ValidPort(*queue, port)) return;
  const uint32_t head = queue->queues[port];
  // The tail isn't stored, so each put walks the queue to find it, and the cost grows with the
  // number of queued chunks.
  const uint32_t last = head != 0 ? LastNode(*queue, head) : 0;
  // New data that begins where the last chunk ends extends that chunk: a tail of 24 bytes at 1000
  // takes in a chunk at 1024. This saves nodes when data arrives in small consecutive pieces.
  if (queue->joiningMode == 1 && last != 0 &&
      uint32_t(NodeAt(last).chunk.address) + uint32_t(int32_t(NodeAt(last).chunk.length)) == given.address) {
    NodeAt(last).chunk.length = NodeAt(last).chunk.length + given.length;
    return;
  }
  const uint32_t node = PopFreeNode(*queue);
  if (node == 0) return;
  NodeAt(node).chunk = given;
  // Without this the new tail would still link to the free list, and walks would run on from the
  // queue into unused nodes.
  NodeAt(node).link = 0;
  if (last != 0) {
    NodeAt(last).link = node;
  } else {
    queue->queues[port] = node;
  }
}

int32_t ChunkQueueGetAvailable(uint32_t buffer, int32_t port) {
  ModuleLock locked;
  auto* queue = Valid<ChunkQueueStreamBuffer>(buffer, "chunk queue get available");
  if (queue == nullptr || !ValidPort(*queue, port)) return 0;
  int64_t total = 0;
  uint32_t node = queue->queues[port];
  // Adds up all chunks of the port, though one take gives at most the head chunk. The walk is
  // bounded by the node count, and the 64-bit total is capped at INT32_MAX for the return value.
  for (int32_t i = 0; i < queue->nodeCount && node != 0; ++i, node = NodeAt(node).link) {
    total += NodeAt(node).chunk.length;
  }
  return int32_t(std::min<int64_t>(total, INT32_MAX));
}

void ChunkQueueDefaultErrorReporter(uint32_t, int32_t) {
  SoundPlayerFormatMessage("chunk queue stream buffer: a request the buffer cannot do was refused");
}

// --- Through the table ----------------------------------------------------------

void DestroyStreamBuffer(uint32_t buffer) {
  CallGuest<void>(VirtualRoutine(buffer, kStreamBufferDestroySlot), buffer);
}
uint32_t GetStreamBufferName(uint32_t buffer) {
  return CallGuest<uint32_t>(VirtualRoutine(buffer, kStreamBufferGetNameSlot), buffer);
}
void ResetStreamBuffer(uint32_t buffer) { CallGuest<void>(VirtualRoutine(buffer, kStreamBufferResetSlot), buffer); }
// For a chunk queue the side argument is the port number.
void TakeRegion(uint32_t buffer, int32_t side, int32_t wanted, uint32_t span) {
  CallGuest<void>(VirtualRoutine(buffer, kStreamBufferTakeSlot), buffer, side, wanted, span);
}
void ReturnRegion(uint32_t buffer, int32_t side, uint32_t span) {
  CallGuest<void>(VirtualRoutine(buffer, kStreamBufferReturnSlot), buffer, side, span);
}
void PutRegion(uint32_t buffer, int32_t side, uint32_t span) {
  CallGuest<void>(VirtualRoutine(buffer, kStreamBufferPutSlot), buffer, side, span);
}
int32_t GetAvailable(uint32_t buffer, int32_t side) {
  return CallGuest<int32_t>(VirtualRoutine(buffer, kStreamBufferAvailableSlot), buffer, side);
}

// Has to run before the first call through a class table. The names are written as guest strings
// because the records hold their guest addresses.
void WriteStreamBufferData() {
  WriteClassTable(kRingStreamBufferTable, kRingSlots);
  WriteClassTable(kMemoryStreamBufferTable, kMemorySlots);
  WriteClassTable(kChunkQueueStreamBufferTable, kChunkQueueSlots);
  rex::WriteGuestString(kRingStreamBufferName, kRingStreamBufferNameText);
  rex::WriteGuestString(kMemoryStreamBufferName, kMemoryStreamBufferNameText);
  rex::WriteGuestString(kChunkQueueStreamBufferName, kChunkQueueStreamBufferNameText);
}

// Covers the three class tables and the default reporters, so that each routine reached by guest
// address is known to the function table.
void RegisterStreamBufferRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kRingSlots);
  RegisterClassTable(builder, kMemorySlots);
  RegisterClassTable(builder, kChunkQueueSlots);
  RegisterClassTable(builder, kBufferRoutines);
}

}  // namespace game
