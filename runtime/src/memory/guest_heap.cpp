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
  uint32_t address = 0;
  if (need <= kQuickListMax && alignment == kGranule) {
    auto& list = size_lists_[need / kGranule];
    if (!list.empty() && list.back() + need - 1 <= highest_address) {
      address = list.back();
      list.pop_back();
      blocks_[address].listed = false;
    }
  }
  if (address == 0) {
    address = AllocateFromRanges(need, alignment, highest_address);
    if (address == 0) {
      ReturnListedBlocks();
      address = AllocateFromRanges(need, alignment, highest_address);
    }
    if (address == 0) return 0;
    blocks_.emplace(address, Block{uint32_t(need), false});
    if (need > kQuickListMax) large_blocks_.emplace(address, uint32_t(need));
  }
  ++live_blocks_;
  bytes_in_use_ += need;
  return address;
}

uint32_t GuestHeap::AllocateFromRanges(uint64_t need, uint32_t alignment, uint32_t highest_address) {
  for (auto it = free_by_size_.lower_bound({uint32_t(need), 0}); it != free_by_size_.end(); ++it) {
    const uint64_t start = it->second;
    const uint64_t end = start + it->first;
    const uint64_t address = AlignUp(start, alignment);
    if (address + need > end || address + need - 1 > highest_address) continue;

    EraseFree(free_by_address_.find(uint32_t(start)));
    if (address > start) InsertFree(uint32_t(start), uint32_t(address - start));
    if (address + need < end) InsertFree(uint32_t(address + need), uint32_t(end - address - need));
    if (address + need - base_ > high_water_) high_water_ = address + need - base_;
    return uint32_t(address);
  }
  return 0;
}

bool GuestHeap::Free(uint32_t address) {
  std::unique_lock lock(mutex_);
  auto it = blocks_.find(address);
  if (it == blocks_.end() || it->second.listed) {
    lock.unlock();
    if (auto* log = GetLogger("kernel")) {
      log->error("{}: free of {:08X}, which is not an allocated block; ignored", name_, address);
    }
    return false;
  }
  const uint32_t size = it->second.size;
  --live_blocks_;
  bytes_in_use_ -= size;
  if (size <= kQuickListMax) {
    it->second.listed = true;
    size_lists_[size / kGranule].push_back(address);
  } else {
    blocks_.erase(it);
    large_blocks_.erase(address);
    ReturnToRanges(address, size);
  }
  return true;
}

void GuestHeap::ReturnToRanges(uint32_t start, uint32_t size) {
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
}

void GuestHeap::ReturnListedBlocks() {
  for (auto& list : size_lists_) {
    for (uint32_t address : list) {
      auto it = blocks_.find(address);
      const uint32_t size = it->second.size;
      blocks_.erase(it);
      ReturnToRanges(address, size);
    }
    list.clear();
  }
}

uint32_t GuestHeap::BlockSize(uint32_t address) const {
  std::lock_guard lock(mutex_);
  auto it = blocks_.find(address);
  return it == blocks_.end() || it->second.listed ? 0 : it->second.size;
}

bool GuestHeap::FindBlock(uint32_t address, uint32_t& start, uint32_t& size) const {
  if (!Contains(address)) return false;
  std::lock_guard lock(mutex_);
  // Blocks never overlap, so only the nearest start at or below the address
  // can hold it. Large blocks are kept in order; a small block starts at most
  // kQuickListMax - 16 bytes below the address, so a few probes find it.
  if (auto it = large_blocks_.upper_bound(address); it != large_blocks_.begin()) {
    --it;
    if (address - it->first < it->second) {
      start = it->first;
      size = it->second;
      return true;
    }
  }
  const uint32_t lowest = address - base_ < kQuickListMax ? base_ : address - (kQuickListMax - kGranule);
  for (uint32_t probe = address & ~(kGranule - 1);; probe -= kGranule) {
    if (auto it = blocks_.find(probe); it != blocks_.end()) {
      if (it->second.listed || address - probe >= it->second.size) return false;
      start = probe;
      size = it->second.size;
      return true;
    }
    if (probe <= lowest) return false;
  }
}

std::size_t GuestHeap::LiveBlocks() const {
  std::lock_guard lock(mutex_);
  return live_blocks_;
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
  blocks_.clear();
  large_blocks_.clear();
  for (auto& list : size_lists_) list.clear();
  free_by_address_.clear();
  free_by_size_.clear();
  live_blocks_ = 0;
  bytes_in_use_ = 0;
  if (size_ != 0) InsertFree(base_, size_);
}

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
