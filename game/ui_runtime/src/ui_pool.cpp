/*
 * Manages one block of guest memory that serves the UI runtime's allocations. InitPool obtains the
 * block and InitPoolFreeLists lays it out as an array of class list heads followed by the area
 * that the bump pointer carves up. PoolAlloc tries the list of the request's size class, then the
 * bump area, then the large free list, and PoolFree puts a block back in one of those three
 * places. Blocks in use are linked in a list of their own, and the state lives in the guest record
 * that Pool() gives.
 */
#include "game/ui_runtime/ui_pool.h"

#include <bit>

#include "console/crt.h"
#include "console/heap.h"
#include <spdlog/spdlog.h>

#include "game/support/log.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

GuestRef<PoolBlockHeader> Header(uint32_t address) { return GuestRef<PoolBlockHeader>(address); }

// Rounds up to a multiple of 16, so 17 becomes 32 and 32 stays.
constexpr uint64_t RoundUp16(uint64_t bytes) { return (bytes + 15) & ~uint64_t{15}; }

// Bytes from a block's header to the end of its payload.
uint64_t Extent(uint32_t size_word) { return kPoolBlockHeaderSize + PoolPayloadBytes(size_word); }

// Puts the block at the head of the used list with a fresh header.
uint32_t HandOut(uint32_t h, uint32_t size_word) {
  auto d = Pool();
  auto header = Header(h);
  header->sizeWord = size_word;
  header->prev = 0;
  const uint32_t old_head = d->usedHead;
  header->next = old_head;
  if (old_head != 0) Header(old_head)->prev = h;
  d->usedHead = h;
  header->flag = 0;
  return h + kPoolBlockHeaderSize;
}

// First fit on the large free list for a block of `b` payload bytes: an
// exact fit is unlinked whole, a block with 32 or more bytes to spare gives
// its tail; 0 when nothing fits.
uint32_t TakeFromLargeList(uint64_t b) {
  auto d = Pool();
  // The tail given away needs a header of its own besides its payload.
  const uint64_t need = b + kPoolBlockHeaderSize;
  for (uint32_t n = d->largeFreeHead; n != 0; n = Header(n)->next) {
    auto node = Header(n);
    // On this list a size word is a byte count even when it is small, so it is rounded directly
    // and not read as a class.
    const int64_t excess = int64_t(RoundUp16(node->sizeWord)) - int64_t(b);
    if (excess == 0) {
      const uint32_t prev = node->prev, next = node->next;
      if (prev != 0) Header(prev)->next = next;
      if (next != 0) Header(next)->prev = prev;
      if (d->largeFreeHead == n) d->largeFreeHead = next;
      return n;
    }
    if (excess >= 32) {
      // The front part stays linked where it is and shrinks by the tail's payload and header, so
      // its extent becomes exactly the excess, which is where the tail begins.
      node->sizeWord = uint32_t(node->sizeWord - need);
      return n + uint32_t(excess);
    }
  }
  return 0;
}

}  // namespace

// A size word below the class count is a class index, otherwise a byte count. With a minimum shift
// of 3, class 0 holds 16 bytes and class 1 holds 32.
uint64_t PoolPayloadBytes(uint32_t size_word) {
  auto d = Pool();
  if (size_word < d->classCount) {
    // 2 to the (class + minimum shift + 1), as a 32-bit shift: past 31 it is 0.
    const uint32_t shift = size_word + d->minimumShift + 1;
    return shift < 32 ? uint64_t{1} << shift : 0;
  }
  return RoundUp16(size_word);
}

// Counts the bump area and the class lists; blocks on the large free list are left out.
uint64_t PoolFreeBytes() { return uint64_t{Pool()->bumpRemainder} + Pool()->classFreeBytes; }

// Gives the position of the highest set bit, or -1 when that is beyond the last class; 0 is placed
// in class 0. For example, 5 gives 2.
int32_t GetPoolSizeClass(uint32_t value) {
  if (value == 0) return 0;
  const int32_t k = 31 - std::countl_zero(value);
  return k >= int32_t(Pool()->classCount) ? -1 : k;
}

// Forgets every block at once, in use or free, without running destructors, so no pool address may
// be used afterwards.
void InitPoolFreeLists() {
  auto d = Pool();
  const uint32_t start = d->start;
  const uint32_t count = d->classCount;
  d->classHeads = start;
  console::memset(start, 0, 4 * count);
  // The bump area starts at the first multiple of 16 after the list heads: nine heads at 0x1000
  // end at 0x1024, so it starts at 0x1030.
  const uint32_t bump = uint32_t((uint64_t{start} + 4ull * count + 15) & ~uint64_t{15});
  d->bumpPointer = bump;
  const uint32_t remainder = uint32_t(uint64_t{start} + d->size - bump);
  d->bumpRemainder = remainder;
  d->lowWaterMark = remainder;
  d->usedHead = 0;
  d->largeFreeHead = 0;
  d->classFreeBytes = 0;
}

// Returns 0 when it creates the pool and 1 when one already exists, in which case the new size is
// ignored.
uint32_t InitPool(uint32_t size) {
  auto d = Pool();
  if (d->created != 0) return 1;
  const uint32_t block = console::OperatorNewArray(size);
  d->block = block;
  d->start = block;
  d->size = size;
  // The class count must be stored before GetPoolSizeClass is called, which compares against it.
  // With more than four classes, 16 gives 4 and the minimum shift is 3.
  d->classCount = kPoolClassCount;
  d->minimumShift = uint32_t(GetPoolSizeClass(16) - 1);
  InitPoolFreeLists();
  d->createdSize = size;
  d->created = 1;
  CoreLogger()->info("[ui] UI pool: {} bytes, {} size classes", size, uint32_t(d->classCount));
  return 0;
}

void ResetPool() {
  if (Pool()->created != 0) InitPoolFreeLists();
}

uint32_t PoolAlloc(uint32_t size) {
  if (size == 0) return 0;
  auto d = Pool();
  // Subtracting 1 keeps exact powers of two in their own class. With a shift of 3, 16 gives 15 >>
  // 3 = 1 and class 0, while 17 gives 2 and class 1 with 32 bytes.
  const int32_t c = size > kLargestClassRequest ? -1 : GetPoolSizeClass((size - 1) >> d->minimumShift);
  const uint32_t start = d->start;
  if (c != -1) {
    const uint32_t head_word = d->classHeads + 4 * uint32_t(c);
    if (const uint32_t h = Load<uint32_t>(head_word); h != 0) {
      // A list head outside the pool fails the request instead of being followed.
      if (h < start || uint64_t{h} >= uint64_t{start} + d->size) return 0;
      Store<uint32_t>(head_word, Header(h)->next);
      d->classFreeBytes = uint32_t(d->classFreeBytes - Extent(Header(h)->sizeWord));
      return HandOut(h, uint32_t(c));
    }
  }
  const uint64_t b = c == -1 ? RoundUp16(size) : PoolPayloadBytes(uint32_t(c));
  const uint64_t need = b + kPoolBlockHeaderSize;
  uint32_t h = 0;
  if (need <= d->bumpRemainder) {
    h = d->bumpPointer;
    d->bumpPointer = uint32_t(h + need);
    const uint32_t remainder = uint32_t(d->bumpRemainder - need);
    d->bumpRemainder = remainder;
    // The mark follows the bump area alone, so blocks waiting on free lists don't raise it.
    if (remainder < d->lowWaterMark) d->lowWaterMark = remainder;
  } else {
    h = TakeFromLargeList(b);
    if (h == 0) return 0;
  }
  return HandOut(h, c == -1 ? size : uint32_t(c));
}

// A request for 0 bytes also ends in the error, since PoolAlloc answers it with 0.
uint32_t PoolAllocOrThrow(uint32_t size) {
  const uint32_t block = PoolAlloc(size);
  if (block == 0) console::ThrowLengthError(kPoolExhaustedText);
  return block;
}

// Ignores null, addresses that are not multiples of 16, blocks with a nonzero word just before the
// payload and addresses outside the pool.
void PoolFree(uint32_t p) {
  if (p == 0 || (p & 15) != 0) return;
  if (Load<uint32_t>(p - 4) != 0) return;
  auto d = Pool();
  const uint32_t start = d->start;
  if (p < start || uint64_t{p} >= uint64_t{start} + d->size) return;
  const uint32_t h = p - kPoolBlockHeaderSize;
  auto header = Header(h);
  const uint32_t prev = header->prev, next = header->next;
  if (prev != 0) Header(prev)->next = next;
  if (next != 0) Header(next)->prev = prev;
  if (d->usedHead == h) d->usedHead = next;
  const uint32_t size_word = header->sizeWord;
  const uint64_t extent = Extent(size_word);
  // A block that ends at the bump pointer is merged back into the bump area. Its free neighbours
  // are not merged with it; they stay on their lists.
  if (uint64_t{d->bumpPointer} == h + extent) {
    d->bumpPointer = h;
    d->bumpRemainder = uint32_t(d->bumpRemainder + extent);
  } else if (size_word < d->classCount) {
    const uint32_t head_word = d->classHeads + 4 * size_word;
    // Class lists are linked through next alone, since blocks leave them from the front; HandOut
    // rewrites prev.
    header->next = Load<uint32_t>(head_word);
    Store<uint32_t>(head_word, h);
    d->classFreeBytes = uint32_t(d->classFreeBytes + extent);
  } else {
    const uint32_t old_head = d->largeFreeHead;
    if (old_head != 0) Header(old_head)->prev = h;
    header->prev = 0;
    header->next = old_head;
    d->largeFreeHead = h;
  }
}

// Clearing the created mark lets a later InitPool build a new pool.
void ShutdownPool() {
  auto d = Pool();
  if (d->created == 0) return;
  CoreLogger()->info("[ui] UI pool released: lowest free {} bytes", uint32_t(d->lowWaterMark));
  console::OperatorDeleteArray(d->block);
  d->block = 0;
  d->created = 0;
}

void RegisterUiPoolRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kPoolAllocAddress, &rex::GuestAdapter<&PoolAlloc>);
  builder.Add(kInitPoolAddress, &rex::GuestAdapter<&InitPool>);
  builder.Add(kResetPoolAddress, &rex::GuestAdapter<&ResetPool>);
  builder.Add(kInitPoolFreeListsAddress, &rex::GuestAdapter<&InitPoolFreeLists>);
  builder.Add(kGetPoolSizeClassAddress, &rex::GuestAdapter<&GetPoolSizeClass>);
  builder.Add(kPoolFreeAddress, &rex::GuestAdapter<&PoolFree>);
  builder.Add(kShutdownPoolAddress, &rex::GuestAdapter<&ShutdownPool>);
}

}  // namespace game
