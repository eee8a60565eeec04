// The UI pool: the one heap of the UI runtime. A single block of guest
// memory, taken once at start-up, carved into 100 power-of-two size classes
// with a free list each, a bump region from which new blocks are cut and a
// list of large free blocks. Every string, container node, reference count
// and script value of the UI players lives in it.
//
// The pool holds what movie scripts make (outside input): a request it
// cannot serve answers 0, and the routines that build on it raise the
// runtime library's length error (PoolAllocOrThrow) instead of writing
// through a 0 block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// The pool of the game run: 17,825,792 bytes.
inline constexpr uint32_t kUiPoolSize = 0x1100000;
inline constexpr uint32_t kPoolClassCount = 100;
inline constexpr uint32_t kPoolBlockHeaderSize = 16;
// Requests above this size have no class: they are large blocks whose size
// word is the requested size.
inline constexpr uint32_t kLargestClassRequest = 0x80000;

// The pool descriptor: fourteen words of the image's data.
struct PoolDescriptor {
  be<uint32_t> block;           // as operator new[] returned it; 0 when no pool exists
  be<uint32_t> createdSize;     // written last by InitPool; read by nobody
  be<uint32_t> created;         // 1 after InitPool, 0 before and after ShutdownPool
  be<uint32_t> lowWaterMark;    // the smallest bump remainder since the last set-up
  be<uint32_t> bumpRemainder;   // bytes from the bump pointer to the pool end
  be<uint32_t> size;            // the pool covers [start, start + size)
  be<uint32_t> usedHead;        // most recently handed-out block first; 0 = empty
  be<uint32_t> bumpPointer;     // header address of the next block cut from the bump region
  be<uint32_t> largeFreeHead;   // 0 = empty
  be<uint32_t> classFreeBytes;  // extents of every block on the class free lists
  be<uint32_t> classHeads;      // the array of class free-list heads (= start)
  be<uint32_t> start;
  be<uint32_t> classCount;      // 100
  be<uint32_t> minimumShift;    // 3
};
inline constexpr uint32_t kPoolDescriptorAddress = 0x824D5B14;
static_assert(sizeof(PoolDescriptor) == 56);
static_assert(kPoolDescriptorAddress + offsetof(PoolDescriptor, block) == 0x824D5B14);
static_assert(kPoolDescriptorAddress + offsetof(PoolDescriptor, createdSize) == 0x824D5B18);
static_assert(kPoolDescriptorAddress + offsetof(PoolDescriptor, created) == 0x824D5B1C);
static_assert(kPoolDescriptorAddress + offsetof(PoolDescriptor, lowWaterMark) == 0x824D5B20);
static_assert(kPoolDescriptorAddress + offsetof(PoolDescriptor, bumpRemainder) == 0x824D5B24);
static_assert(kPoolDescriptorAddress + offsetof(PoolDescriptor, size) == 0x824D5B28);
static_assert(kPoolDescriptorAddress + offsetof(PoolDescriptor, usedHead) == 0x824D5B2C);
static_assert(kPoolDescriptorAddress + offsetof(PoolDescriptor, bumpPointer) == 0x824D5B30);
static_assert(kPoolDescriptorAddress + offsetof(PoolDescriptor, largeFreeHead) == 0x824D5B34);
static_assert(kPoolDescriptorAddress + offsetof(PoolDescriptor, classFreeBytes) == 0x824D5B38);
static_assert(kPoolDescriptorAddress + offsetof(PoolDescriptor, classHeads) == 0x824D5B3C);
static_assert(kPoolDescriptorAddress + offsetof(PoolDescriptor, start) == 0x824D5B40);
static_assert(kPoolDescriptorAddress + offsetof(PoolDescriptor, classCount) == 0x824D5B44);
static_assert(kPoolDescriptorAddress + offsetof(PoolDescriptor, minimumShift) == 0x824D5B48);

inline GuestRef<PoolDescriptor> Pool() { return GuestRef<PoolDescriptor>(kPoolDescriptorAddress); }

// The 16 bytes in front of every block handed out.
struct PoolBlockHeader {
  be<uint32_t> next;      // used list, or the free list the block lies on
  be<uint32_t> prev;      // used list and large free list; stale on a class list
  be<uint32_t> sizeWord;  // class 0..99, or the requested size of a large block
  be<uint32_t> flag;      // 0 for every block handed out; PoolFree ignores others
};
static_assert(sizeof(PoolBlockHeader) == 16);
static_assert(offsetof(PoolBlockHeader, sizeWord) == 8);
static_assert(offsetof(PoolBlockHeader, flag) == 12);

inline constexpr uint32_t kPoolAllocAddress = 0x8215BCB8;
inline constexpr uint32_t kInitPoolAddress = 0x8215C1F8;
inline constexpr uint32_t kResetPoolAddress = 0x8215BAE0;
inline constexpr uint32_t kInitPoolFreeListsAddress = 0x8215B5B8;
inline constexpr uint32_t kGetPoolSizeClassAddress = 0x8215B7B8;
inline constexpr uint32_t kPoolFreeAddress = 0x8215B668;
inline constexpr uint32_t kShutdownPoolAddress = 0x8215B080;

// Creates the pool once: 0 when it was created, 1 when it already existed.
uint32_t InitPool(uint32_t size);
// Forgets every block: free lists and used list empty, the bump region from
// its beginning again (also called ForwardToUiRuntimeB and
// ResetUiPoolIfPresent). Without a pool it does nothing.
void ResetPool();
// A payload of at least `size` bytes at a multiple of 16, or 0 (size 0, a
// corrupt class list head, nothing fits).
uint32_t PoolAlloc(uint32_t size);
// The empty state: head array cleared, lists empty, bump region from the
// end of the head array.
void InitPoolFreeLists();
// 0 for 0, else the index of the highest set bit; -1 when that is not below
// the class count.
int32_t GetPoolSizeClass(uint32_t value);
// Returns a block; 0, unaligned, flagged and foreign addresses are ignored.
void PoolFree(uint32_t payload);
// Frees the pool block when the pool exists, logging its low-water mark.
void ShutdownPool();

// The free-byte count every container on the pool takes as its largest
// size: bump remainder plus the bytes on the class free lists.
uint64_t PoolFreeBytes();
// PoolAlloc, raising the length error (the pool's exhaustion text) instead
// of answering 0.
uint32_t PoolAllocOrThrow(uint32_t size);
// Payload bytes of a block by its header's size word.
uint64_t PoolPayloadBytes(uint32_t size_word);

void RegisterUiPoolRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
