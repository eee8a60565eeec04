// Stream buffers: the two-sided byte stores that carry movie data between the
// file readers, the stream layer and the decoders. Side 0 is free space, side 1
// data; a producer takes free space, fills it and puts it to the data side, a
// consumer takes data and puts it back to the free side. Two kinds share one
// operation table layout: the ring buffer over caller memory (with an overhang
// that mirrors the ring's start, so a region up to the overhang's length never
// wraps) and the memory buffer, a read-once view of a block already full of
// data. A third kind, the chunk queue, keeps no bytes of its own: it queues
// spans of someone else's memory on four ports (0 and 1 the free and data
// sides), in nodes of an array its creator supplies. Every operation runs
// under the sound module lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// The buffer pools, the module lock and the kinds' texts and tables.
inline constexpr uint32_t kStreamBufferDataBlock = OwnDataBlock(45);

// Slots of the operation table of every kind.
inline constexpr uint32_t kStreamBufferSetErrorCallbackSlot = 1;
inline constexpr uint32_t kStreamBufferPeekSlot = 2;
inline constexpr uint32_t kStreamBufferDestroySlot = 3;
inline constexpr uint32_t kStreamBufferGetNameSlot = 4;
inline constexpr uint32_t kStreamBufferResetSlot = 5;
inline constexpr uint32_t kStreamBufferTakeSlot = 6;
inline constexpr uint32_t kStreamBufferReturnSlot = 7;
inline constexpr uint32_t kStreamBufferPutSlot = 8;
inline constexpr uint32_t kStreamBufferAvailableSlot = 9;
inline constexpr uint32_t kStreamBufferSlotCount = 10;

inline constexpr uint32_t kRingStreamBufferCount = 384;
inline constexpr uint32_t kMemoryStreamBufferCount = 48;
inline constexpr uint32_t kChunkQueueStreamBufferCount = 96;
inline constexpr uint32_t kChunkQueuePortCount = 4;
// The code handed to a buffer's error callback for a request it cannot do.
inline constexpr int32_t kStreamBufferRefused = -3;

// A region: the address of its first byte and its length.
struct DataSpan {
  be<uint32_t> address;  // 0
  be<int32_t> length;    // 4
};
static_assert(sizeof(DataSpan) == 8);

struct RingStreamBuffer {
  be<uint32_t> classTable;        // 0
  be<int32_t> inUse;              // 4
  be<uint32_t> name;              // 8
  be<int32_t> dataCount;          // 12: bytes available to side 1
  be<int32_t> freeCount;          // 16: bytes available to side 0
  be<int32_t> freePosition;       // 20
  be<int32_t> dataPosition;       // 24
  be<uint32_t> base;              // 28
  be<int32_t> size;               // 32
  be<int32_t> overhang;           // 36
  be<uint32_t> freeTaken;         // 40: running totals, 32-bit, wrapping
  be<uint32_t> freePut;           // 44
  be<uint32_t> dataTaken;         // 48
  be<uint32_t> dataPut;           // 52
  be<uint32_t> errorCallback;     // 56: routine (argument, code), 0 = none
  be<uint32_t> errorCallbackArg;  // 60
  be<uint32_t> reserved[4];       // 64
};
static_assert(offsetof(RingStreamBuffer, inUse) == 4);
static_assert(offsetof(RingStreamBuffer, name) == 8);
static_assert(offsetof(RingStreamBuffer, dataCount) == 12);
static_assert(offsetof(RingStreamBuffer, freeCount) == 16);
static_assert(offsetof(RingStreamBuffer, freePosition) == 20);
static_assert(offsetof(RingStreamBuffer, dataPosition) == 24);
static_assert(offsetof(RingStreamBuffer, base) == 28);
static_assert(offsetof(RingStreamBuffer, size) == 32);
static_assert(offsetof(RingStreamBuffer, overhang) == 36);
static_assert(offsetof(RingStreamBuffer, freeTaken) == 40);
static_assert(offsetof(RingStreamBuffer, freePut) == 44);
static_assert(offsetof(RingStreamBuffer, dataTaken) == 48);
static_assert(offsetof(RingStreamBuffer, dataPut) == 52);
static_assert(offsetof(RingStreamBuffer, errorCallback) == 56);
static_assert(offsetof(RingStreamBuffer, errorCallbackArg) == 60);
static_assert(sizeof(RingStreamBuffer) == 80);

struct MemoryStreamBuffer {
  be<uint32_t> classTable;        // 0
  be<int32_t> inUse;              // 4
  be<uint32_t> name;              // 8
  be<int32_t> remaining;          // 12: bytes not yet taken
  be<int32_t> position;           // 16: offset of the next byte to take
  be<uint32_t> base;              // 20
  be<int32_t> size;               // 24
  be<uint32_t> errorCallback;     // 28
  be<uint32_t> errorCallbackArg;  // 32
};
static_assert(offsetof(MemoryStreamBuffer, base) == 20);
static_assert(offsetof(MemoryStreamBuffer, errorCallback) == 28);
static_assert(sizeof(MemoryStreamBuffer) == 36);

// A chunk: a node of the creator's array (nodes 16 bytes apart), in the
// free-node list or in one port's queue.
struct ChunkNode {
  be<uint32_t> link;  // 0: the next node of its list, 0 at the end
  be<uint32_t> word;  // 4: the queue leaves it alone
  DataSpan chunk;     // 8
};
static_assert(sizeof(ChunkNode) == 16);

struct ChunkQueueStreamBuffer {
  be<uint32_t> classTable;                    // 0
  uint8_t inUse;                              // 4
  uint8_t joiningMode;                        // 5: 1 = chunks are cut and merged, else whole
  uint8_t reserved[2];                        // 6
  be<uint32_t> name;                          // 8
  be<uint32_t> nodes;                         // 12: the first node of the array
  be<int32_t> nodeCount;                      // 16
  be<uint32_t> freeNodes;                     // 20: head of the free-node list, 0 = empty
  be<uint32_t> queues[kChunkQueuePortCount];  // 24: first node of each port's queue
  be<uint32_t> errorCallback;                 // 40
  be<uint32_t> errorCallbackArg;              // 44
};
static_assert(offsetof(ChunkQueueStreamBuffer, joiningMode) == 5);
static_assert(offsetof(ChunkQueueStreamBuffer, queues) == 24);
static_assert(sizeof(ChunkQueueStreamBuffer) == 48);

struct SoundModuleLock {
  uint8_t work[32];        // 0
  be<uint32_t> handle;     // 32: 0 while no lock exists
  be<int32_t> references;  // 36
};

struct StreamBufferModules {
  SoundModuleLock lock;                                // 0
  be<int32_t> ringUsers;                               // 40
  be<int32_t> memoryUsers;                             // 44
  be<int32_t> chunkQueueUsers;                         // 48
  be<uint32_t> reserved[3];                            // 52
  RingStreamBuffer rings[kRingStreamBufferCount];      // 64
  MemoryStreamBuffer memories[kMemoryStreamBufferCount];
  ChunkQueueStreamBuffer chunkQueues[kChunkQueueStreamBufferCount];
};
static_assert(offsetof(StreamBufferModules, rings) == 64);

inline constexpr uint32_t kStreamBufferModulesAddress = kStreamBufferDataBlock;
// Constants: the two kinds' operation tables and texts (ours, written always).
inline constexpr uint32_t kRingStreamBufferTable = kStreamBufferDataBlock + 0xA000;
inline constexpr uint32_t kMemoryStreamBufferTable = kStreamBufferDataBlock + 0xA040;
inline constexpr uint32_t kRingStreamBufferName = kStreamBufferDataBlock + 0xA080;
inline constexpr uint32_t kMemoryStreamBufferName = kStreamBufferDataBlock + 0xA0A0;
inline constexpr uint32_t kChunkQueueStreamBufferTable = kStreamBufferDataBlock + 0xA0C0;
inline constexpr uint32_t kChunkQueueStreamBufferName = kStreamBufferDataBlock + 0xA100;
static_assert(sizeof(StreamBufferModules) <= 0xA000);

inline constexpr char kRingStreamBufferNameText[] = "ring stream buffer";
inline constexpr char kMemoryStreamBufferNameText[] = "memory stream buffer";
inline constexpr char kChunkQueueStreamBufferNameText[] = "chunk queue stream buffer";

inline GuestRef<StreamBufferModules> BufferModules() {
  return GuestRef<StreamBufferModules>(kStreamBufferModulesAddress);
}

// The sound module lock: reference-counted creation, recursive.
void CreateSoundModuleLock();
void DestroySoundModuleLock();
void LockSoundModule();
void UnlockSoundModule();

// Joins the operation's and the reason's texts (71 characters at most) and
// hands them to the sound player's message channel.
void ReportStreamBufferError(std::string_view operation, std::string_view reason);

// Module start and stop (reference-counted; the first start and the last stop
// clear the pool).
void InitRingStreamBuffers();
void FinalizeRingStreamBuffers();
void InitMemoryStreamBuffers();
void FinalizeMemoryStreamBuffers();
void InitChunkQueueStreamBuffers();
void FinalizeChunkQueueStreamBuffers();

// A buffer from its pool, or 0 when all are in use.
uint32_t CreateRingStreamBuffer(uint32_t base, int32_t size, int32_t overhang);
uint32_t CreateMemoryStreamBuffer(uint32_t base, int32_t size);
// Over `count` (at least 1) nodes of 16 bytes at `nodes`; joining mode 1 cuts
// and merges chunks. A missing array or a count below 1 is reported (0).
uint32_t CreateChunkQueueStreamBuffer(uint32_t nodes, int32_t count, int32_t joining_mode);

// The ring kind's operations (table slots and direct ones).
void RingSetErrorCallback(uint32_t buffer, uint32_t function, uint32_t argument);
int32_t RingPeekRegion(uint32_t buffer, int32_t side, int32_t wanted, uint32_t length_out);
void RingDestroy(uint32_t buffer);
uint32_t RingGetName(uint32_t buffer);
void RingReset(uint32_t buffer);
void RingTakeRegion(uint32_t buffer, int32_t side, int32_t wanted, uint32_t span);
void RingReturnRegion(uint32_t buffer, int32_t side, uint32_t span);
void RingPutRegion(uint32_t buffer, int32_t side, uint32_t span);
int32_t RingGetAvailable(uint32_t buffer, int32_t side);
uint32_t GetRingBufferBase(uint32_t buffer);
int32_t GetRingBufferSize(uint32_t buffer);
int32_t GetRingBufferOverhang(uint32_t buffer);
// kind 0: bytes taken from the side, 1: bytes put to it.
uint32_t GetRingBufferCounter(uint32_t buffer, int32_t side, int32_t kind);
void RingDefaultErrorReporter(uint32_t argument, int32_t code);

// The memory kind's.
void MemorySetErrorCallback(uint32_t buffer, uint32_t function, uint32_t argument);
int32_t MemoryPeekRegion(uint32_t buffer, int32_t side, int32_t wanted, uint32_t length_out);
void MemoryDestroy(uint32_t buffer);
uint32_t MemoryGetName(uint32_t buffer);
void MemoryReset(uint32_t buffer);
void MemoryTakeRegion(uint32_t buffer, int32_t side, int32_t wanted, uint32_t span);
void MemoryReturnRegion(uint32_t buffer, int32_t side, uint32_t span);
void MemoryPutRegion(uint32_t buffer, int32_t side, uint32_t span);
int32_t MemoryGetAvailable(uint32_t buffer, int32_t side);
int32_t GetMemoryBufferSize(uint32_t buffer);
void MemoryDefaultErrorReporter(uint32_t argument, int32_t code);

// The chunk-queue kind's (sides are ports 0 to 3).
void ChunkQueueSetErrorCallback(uint32_t buffer, uint32_t function, uint32_t argument);
int32_t ChunkQueuePeekRegion(uint32_t buffer, int32_t port, int32_t wanted, uint32_t length_out);
void ChunkQueueDestroy(uint32_t buffer);
uint32_t ChunkQueueGetName(uint32_t buffer);
void ChunkQueueReset(uint32_t buffer);
void ChunkQueueTakeRegion(uint32_t buffer, int32_t port, int32_t wanted, uint32_t span);
void ChunkQueueReturnRegion(uint32_t buffer, int32_t port, uint32_t span);
void ChunkQueuePutRegion(uint32_t buffer, int32_t port, uint32_t span);
int32_t ChunkQueueGetAvailable(uint32_t buffer, int32_t port);
void ChunkQueueDefaultErrorReporter(uint32_t argument, int32_t code);

// Calls through a buffer's operation table, for any kind.
void DestroyStreamBuffer(uint32_t buffer);
uint32_t GetStreamBufferName(uint32_t buffer);
void ResetStreamBuffer(uint32_t buffer);
void TakeRegion(uint32_t buffer, int32_t side, int32_t wanted, uint32_t span);
void ReturnRegion(uint32_t buffer, int32_t side, uint32_t span);
void PutRegion(uint32_t buffer, int32_t side, uint32_t span);
int32_t GetAvailable(uint32_t buffer, int32_t side);

void WriteStreamBufferData();
void RegisterStreamBufferRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
