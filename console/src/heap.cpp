/*
 * Serves guest memory requests from two heaps: the C, operator new and Heap calls use the general
 * heap, the XPhysical calls the physical one. The calls differ mainly in how they treat
 * exhaustion: some return 0, HeapAlloc also sets the last error, and OperatorNew and
 * OperatorNewArray end the process. Counted arrays carry their length in front of the first
 * element, so they must be freed through DeleteArrayWithCount.
 */
#include "console/heap.h"

#include <cstdlib>
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/status.h"
#include "console/threads.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"

namespace console {

namespace {

constexpr uint32_t kArrayCountCookieSize = 4;
constexpr uint32_t kPhysicalPageSize = 4096;
// The handle of the process heap; no object stands behind it.
constexpr uint32_t kProcessHeap = 0xF0000100;

// The flush has to come before abort, which ends the process without running destructors and could
// lose the buffered message.
[[noreturn]] void OutOfMemory(const char* operation, uint32_t size) {
  if (auto* log = rex::GetLogger("kernel")) {
    log->critical("{}: out of guest memory ({} bytes requested); ending the process", operation, size);
    log->flush();
  }
  std::abort();
}

}  // namespace

uint32_t malloc(uint32_t size) { return rex::memory::GeneralHeap().Allocate(size); }

void free(uint32_t address) {
  if (address != 0) rex::memory::GeneralHeap().Free(address);
}

uint32_t GetProcessHeap() { return kProcessHeap; }

uint32_t HeapAlloc(uint32_t, uint32_t flags, uint32_t size) {
  const uint32_t block = rex::memory::GeneralHeap().Allocate(size);
  if (block == 0) {
    SetLastError(kErrorNotEnoughMemory);
    return 0;
  }
  if (flags & kHeapZeroMemory) std::memset(rex::GuestToHost(block), 0, size);
  return block;
}

uint32_t HeapFree(uint32_t, uint32_t, uint32_t block) {
  if (rex::memory::GeneralHeap().Free(block)) return 1;
  SetLastError(kErrorInvalidParameter);
  return 0;
}

uint32_t OperatorNew(uint32_t size) {
  uint32_t address = rex::memory::GeneralHeap().Allocate(size);
  if (address == 0) OutOfMemory("operator new", size);
  return address;
}

// For sizes that come from outside input: exhaustion is logged and 0 returned, so the caller must
// check the result, unlike with OperatorNew.
uint32_t OperatorNewForInput(uint32_t size) {
  const uint32_t address = rex::memory::GeneralHeap().Allocate(size);
  if (address == 0) {
    if (auto* log = rex::GetLogger("kernel")) {
      log->error("operator new: out of guest memory ({} bytes requested for outside input); the caller gets none",
                 size);
    }
  }
  return address;
}

uint32_t OperatorNewArray(uint32_t size) {
  uint32_t address = rex::memory::GeneralHeap().Allocate(size);
  if (address == 0) OutOfMemory("operator new[]", size);
  return address;
}

void OperatorDelete(uint32_t address) { free(address); }

void OperatorDeleteArray(uint32_t address) { free(address); }

// Lays out the count first and the elements after it. Ten elements of 12 bytes take 124 bytes, and
// the caller gets block + 4.
uint32_t NewArrayWithCount(uint32_t element_size, uint32_t count) {
  uint64_t total = uint64_t{element_size} * count + kArrayCountCookieSize;
  // A total beyond 32 bits asks for the largest size instead of wrapping. 0x10000 elements of
  // 0x10000 bytes would otherwise wrap to a 4-byte block.
  uint32_t block = OperatorNewArray(total > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(total));
  rex::Store<uint32_t>(block, count);
  return block + kArrayCountCookieSize;
}

uint32_t ArrayElementCount(uint32_t first_element) {
  return rex::Load<uint32_t>(first_element - kArrayCountCookieSize);
}

void DeleteArrayWithCount(uint32_t first_element) {
  if (first_element != 0) OperatorDeleteArray(first_element - kArrayCountCookieSize);
}

uint32_t XPhysicalAlloc(uint32_t size, uint32_t highest_address, uint32_t alignment, uint32_t) {
  using rex::memory::kPhysicalHeapBase;
  using rex::memory::kPhysicalHeapSize;
  if (size == 0 || size > kPhysicalHeapSize) return 0;
  if (alignment == 0) alignment = kPhysicalPageSize;
  // A power of two shares no bit with itself minus one; 0x3000 fails this test and gets 0.
  if ((alignment & (alignment - 1)) != 0) return 0;
  if (alignment < kPhysicalPageSize) alignment = kPhysicalPageSize;
  // Rounds up to whole pages in 64 bits: 5000 bytes become 8192.
  const uint32_t pages = uint32_t((uint64_t{size} + kPhysicalPageSize - 1) & ~uint64_t{kPhysicalPageSize - 1});
  // The caller's highest address is an offset into the physical heap; anything past the end is
  // clamped to the heap's last byte.
  const uint32_t limit = kPhysicalHeapBase + (highest_address < kPhysicalHeapSize ? highest_address : kPhysicalHeapSize - 1);
  return rex::memory::PhysicalHeap().Allocate(pages, alignment, limit);
}

void XPhysicalFree(uint32_t address) {
  if (address != 0) rex::memory::PhysicalHeap().Free(address);
}

bool FindHeapExtent(uint32_t address, HeapExtent& extent) {
  for (auto* heap : {&rex::memory::GeneralHeap(), &rex::memory::PhysicalHeap()}) {
    if (heap->FindBlock(address, extent.start, extent.size)) return true;
  }
  extent = {};
  return false;
}

// Counts the bytes from an address to the end of its block: 0x40 bytes into a 0x100-byte block
// leaves 0xC0. An address in neither heap gives 0.
uint32_t HeapBytesFrom(uint32_t address) {
  HeapExtent extent;
  return FindHeapExtent(address, extent) ? extent.start + extent.size - address : 0;
}

}  // namespace console
