#include "rex/memory/guest_heap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include <spdlog/spdlog.h>

#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace rex::memory {

namespace {

constexpr uint32_t kImageAndTableEnd = 0x82A8D000;

constexpr bool Disjoint(uint32_t a, uint32_t a_size, uint32_t b, uint32_t b_end) {
  return uint64_t{a} + a_size <= b || a >= b_end;
}
constexpr bool OutsideReservedRanges(uint32_t base, uint32_t size) {
  return Disjoint(base, size, kGuestImageBase, kImageAndTableEnd) &&
         Disjoint(base, size, kHostRoutineBase, kHostRoutineLimit) &&
         // No region straddles the start of the shifted high range.
         Disjoint(base, size, kGuestHighRegionStart - 1, kGuestHighRegionStart + 1);
}
static_assert(OutsideReservedRanges(kGeneralHeapBase, kGeneralHeapSize));
static_assert(OutsideReservedRanges(kGuestStackBase, kGuestStackSize));
static_assert(OutsideReservedRanges(kGuestDataBase, kGuestDataSize));
static_assert(OutsideReservedRanges(kPhysicalHeapBase, kPhysicalHeapSize));
static_assert(kGeneralHeapBase + kGeneralHeapSize <= kGuestStackBase);
static_assert(kGuestStackBase + kGuestStackSize <= kGuestImageBase);

constexpr uint64_t AlignUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

}  // namespace

GuestHeap::GuestHeap(std::string_view name, uint32_t base, uint32_t size)
    : name_(name), base_(base), size_(size & ~(kGranule - 1)) {
  if (size_ != 0) InsertFree(base_, size_);
}

void GuestHeap::InsertFree(uint32_t start, uint32_t size) {
  free_by_address_.emplace(start, size);
  free_by_size_.emplace(size, start);
}

void GuestHeap::EraseFree(std::map<uint32_t, uint32_t>::iterator it) {
  free_by_size_.erase({it->second, it->first});
  free_by_address_.erase(it);
}

uint32_t GuestHeap::Allocate(uint32_t size, uint32_t alignment, uint32_t highest_address) {
  uint32_t pending = fail_next_.load(std::memory_order_relaxed);
  while (pending != 0 && !fail_next_.compare_exchange_weak(pending, pending - 1)) {
  }
  if (pending != 0) return 0;

  if (alignment < kGranule) alignment = kGranule;
  if ((alignment & (alignment - 1)) != 0) return 0;
  const uint64_t need = AlignUp(size == 0 ? 1 : size, kGranule);
  if (need > size_) return 0;

  std::lock_guard lock(mutex_);
  for (auto it = free_by_size_.lower_bound({uint32_t(need), 0}); it != free_by_size_.end(); ++it) {
    const uint64_t start = it->second;
    const uint64_t end = start + it->first;
    const uint64_t address = AlignUp(start, alignment);
    if (address + need > end || address + need - 1 > highest_address) continue;

    EraseFree(free_by_address_.find(uint32_t(start)));
    if (address > start) InsertFree(uint32_t(start), uint32_t(address - start));
    if (address + need < end) InsertFree(uint32_t(address + need), uint32_t(end - address - need));
    live_.emplace(uint32_t(address), uint32_t(need));
    bytes_in_use_ += need;
    if (address + need - base_ > high_water_) high_water_ = address + need - base_;
    return uint32_t(address);
  }
  return 0;
}

bool GuestHeap::Free(uint32_t address) {
  std::unique_lock lock(mutex_);
  auto live = live_.find(address);
  if (live == live_.end()) {
    lock.unlock();
    if (auto* log = GetLogger("kernel")) {
      log->error("{}: free of {:08X}, which is not an allocated block; ignored", name_, address);
    }
    return false;
  }
  uint32_t start = address;
  uint32_t size = live->second;
  live_.erase(live);
  bytes_in_use_ -= size;

  // Merge with the free neighbours on both sides.
  auto next = free_by_address_.lower_bound(start);
  if (next != free_by_address_.end() && next->first == start + size) {
    size += next->second;
    auto after = std::next(next);
    EraseFree(next);
    next = after;
  }
  if (next != free_by_address_.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == start) {
      start = prev->first;
      size += prev->second;
      EraseFree(prev);
    }
  }
  InsertFree(start, size);
  return true;
}

uint32_t GuestHeap::BlockSize(uint32_t address) const {
  std::lock_guard lock(mutex_);
  auto it = live_.find(address);
  return it == live_.end() ? 0 : it->second;
}

std::size_t GuestHeap::LiveBlocks() const {
  std::lock_guard lock(mutex_);
  return live_.size();
}

uint64_t GuestHeap::BytesInUse() const {
  std::lock_guard lock(mutex_);
  return bytes_in_use_;
}

void GuestHeap::ResetForTesting() {
  std::lock_guard lock(mutex_);
  fail_next_.store(0);
  if (high_water_ != 0) {
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    uint8_t* start = GuestToHost(InitializeGuestMemory(), base_);
    uint64_t length = AlignUp(high_water_, page);
    // Private anonymous pages read back as zero once dropped.
    madvise(start, length, MADV_DONTNEED);
  }
  high_water_ = 0;
  live_.clear();
  free_by_address_.clear();
  free_by_size_.clear();
  bytes_in_use_ = 0;
  if (size_ != 0) InsertFree(base_, size_);
}

// The process's heaps live as long as the process: guest threads that are
// still running while it exits may free into them.
GuestHeap& GeneralHeap() {
  static auto* heap = new GuestHeap("general heap", kGeneralHeapBase, kGeneralHeapSize);
  return *heap;
}

GuestHeap& StackHeap() {
  static auto* heap = new GuestHeap("stack heap", kGuestStackBase, kGuestStackSize);
  return *heap;
}

GuestHeap& PhysicalHeap() {
  static auto* heap = new GuestHeap("physical heap", kPhysicalHeapBase, kPhysicalHeapSize);
  return *heap;
}

uint32_t AllocateGuestData(uint32_t size, uint32_t alignment) {
  static auto* area = new GuestHeap("guest data", kGuestDataBase, kGuestDataSize);
  uint32_t address = area->Allocate(size, alignment);
  if (address == 0) {
    if (auto* log = GetLogger("kernel")) {
      log->critical("The guest data area is exhausted ({} bytes requested)", size);
      log->flush();
    }
    std::abort();
  }
  return address;
}

}  // namespace rex::memory
