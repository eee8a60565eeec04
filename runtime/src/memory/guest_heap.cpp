/*
 * Hands out and takes back blocks of fixed guest address ranges, keeping all bookkeeping in host
 * memory. A table with one atomic entry per granule records where blocks start, how long they are
 * and whether they are freed. Small freed blocks wait in per-size shared lists, or in a per-thread
 * cache in front of them, and are marked and reused without merging. Large ones go straight back
 * to the free ranges and merge with their neighbours. The mutex guards the lists, ranges and
 * totals, while table entries and a thread's own cache are used without it. A generation number
 * makes caches filled before a reset count as empty.
 */
#include "rex/memory/guest_heap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <spdlog/spdlog.h>

#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace rex::memory {

namespace {

// Exclusive end of the range that begins at kGuestImageBase.
constexpr uint32_t kImageAndTableEnd = 0x82A8D000;

// Both ranges are half-open, so touching ends count as disjoint. The sum is 64-bit because a range
// may reach the top of the 32-bit space.
constexpr bool Disjoint(uint32_t a, uint32_t a_size, uint32_t b, uint32_t b_end) {
  return uint64_t{a} + a_size <= b || a >= b_end;
}
constexpr bool OutsideReservedRanges(uint32_t base, uint32_t size) {
  return Disjoint(base, size, kGuestImageBase, kImageAndTableEnd) &&
         Disjoint(base, size, kHostRoutineBase, kHostRoutineLimit) &&
         // No region straddles the start of the shifted high range.
         Disjoint(base, size, kGuestHighRegionStart - 1, kGuestHighRegionStart + 1);
}
// Moving a region onto a reserved range stops the build here.
static_assert(OutsideReservedRanges(kGeneralHeapBase, kGeneralHeapSize));
static_assert(OutsideReservedRanges(kGuestStackBase, kGuestStackSize));
static_assert(OutsideReservedRanges(kGuestDataBase, kGuestDataSize));
static_assert(OutsideReservedRanges(kPhysicalHeapBase, kPhysicalHeapSize));
static_assert(kGeneralHeapBase + kGeneralHeapSize <= kGuestStackBase);
static_assert(kGuestStackBase + kGuestStackSize <= kGuestImageBase);

// The alignment must be a power of two: AlignUp(40, 16) is 55 with the low four bits cleared, 48.
// The 64-bit type keeps sums near 4 GiB from wrapping.
constexpr uint64_t AlignUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

}  // namespace

// One thread's freed small blocks, a stack per size: the most recently freed
// block of a size is handed out first, as with the shared lists. Only the
// owning thread changes it; the heap's totals read its counts.
struct GuestHeap::ThreadCache {
  static constexpr uint32_t kCapacity = 64;  // blocks per size; half go to the shared list when full
  static constexpr uint32_t kRefill = 16;    // blocks taken from the shared list at once

  GuestHeap* heap = nullptr;
  // The heap generation the slots belong to. If it differs from the heap's, the cached addresses
  // predate a reset and must not be used.
  std::atomic<uint64_t> generation{0};
  std::array<std::atomic<uint32_t>, kSizeClasses> counts{};
  std::array<std::array<uint32_t, kCapacity>, kSizeClasses> slots{};

  // Relaxed order is enough for the owner, which is the one thread that writes the slots; the
  // totals read the count but never the slots.
  uint32_t Count(uint32_t size_class) const { return counts[size_class].load(std::memory_order_relaxed); }
  void SetCount(uint32_t size_class, uint32_t count) { counts[size_class].store(count, std::memory_order_relaxed); }
  // Deletes this cache, so nothing may touch it afterwards.
  void Release() { heap->ReleaseCache(this); }
};

namespace {

// The calling thread's cache of the one heap with thread caches; its blocks
// go back to that heap when the thread ends.
struct CacheHolder {
  GuestHeap::ThreadCache* cache = nullptr;
  ~CacheHolder() {
    if (cache != nullptr) cache->Release();
  }
};
thread_local CacheHolder tl_cache;

// True for the first caller only. tl_cache holds one pointer per thread and does not say for which
// heap, so a second caching heap would be handed blocks of the first.
bool ClaimThreadCaches() {
  static std::atomic<bool> claimed{false};
  return !claimed.exchange(true);
}

}  // namespace

GuestHeap::GuestHeap(std::string_view name, uint32_t base, uint32_t size, bool thread_caches)
    : name_(name),
      base_(base),
      size_(size & ~(kGranule - 1)),
      thread_caches_(thread_caches && ClaimThreadCaches()) {
  // One entry per granule, indexed by a block's start. Zero means that no block starts there.
  table_bytes_ = std::size_t{size_ / kGranule} * sizeof(uint32_t);
  if (table_bytes_ != 0) {
    // Pages of the table are only made where blocks start.
    void* table = mmap(nullptr, table_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                       -1, 0);
    if (table == MAP_FAILED) {
      if (auto* log = GetLogger("kernel")) {
        log->critical("{}: no host memory for the block table ({} bytes)", name_, table_bytes_);
        log->flush();
      }
      std::abort();
    }
    table_ = static_cast<std::atomic<uint32_t>*>(table);
    InsertFree(base_, size_);
  }
}

GuestHeap::~GuestHeap() {
  if (table_ != nullptr) munmap(table_, table_bytes_);
}

// The two maps index the same ranges, by address and by size, and must change together. This does
// not merge; ReturnToRanges does that before calling it.
void GuestHeap::InsertFree(uint32_t start, uint32_t size) {
  free_by_address_.emplace(start, size);
  free_by_size_.emplace(size, start);
}

void GuestHeap::EraseFree(std::map<uint32_t, uint32_t>::iterator it) {
  // The size index goes first, because its key is read through the iterator that the next line
  // invalidates.
  free_by_size_.erase({it->second, it->first});
  free_by_address_.erase(it);
}

GuestHeap::ThreadCache& GuestHeap::OwnCache() {
  ThreadCache* cache = tl_cache.cache;
  // The usual path takes no lock; a missing or outdated cache goes to RefreshCache.
  if (cache != nullptr && cache->generation.load(std::memory_order_relaxed) ==
                              generation_.load(std::memory_order_acquire)) [[likely]] {
    return *cache;
  }
  return RefreshCache();
}

// Returns 0 on failure. The injected failures are consumed before any argument is looked at, so
// they also hit requests that a cache could serve.
uint32_t GuestHeap::Allocate(uint32_t size, uint32_t alignment, uint32_t highest_address) {
  uint32_t pending = fail_next_.load(std::memory_order_relaxed);
  // Each failing call uses up exactly one count, even with several threads here. A lost exchange
  // reloads pending, and the loop ends with 0 if others took the last one.
  while (pending != 0 && !fail_next_.compare_exchange_weak(pending, pending - 1)) {
  }
  if (pending != 0) return 0;
  uint32_t refused = fail_size_.load(std::memory_order_relaxed);
  // Matches the size as requested, before rounding, and fires once.
  if (refused != 0 && refused == size && fail_size_.compare_exchange_strong(refused, 0)) return 0;

  if (alignment < kGranule) alignment = kGranule;
  if ((alignment & (alignment - 1)) != 0) return 0;
  // An empty request still gets a granule, so that its address is unique. In 64 bits a size of
  // 0xFFFFFFFF rounds up to 0x100000000 and is refused below instead of wrapping to 0.
  const uint64_t need = AlignUp(size == 0 ? 1 : size, kGranule);
  if (need > size_) return 0;
  // Cached blocks are taken without looking at their address, so requests with a stricter
  // alignment or an upper limit must take the locked path.
  if (thread_caches_ && need <= kQuickListMax && alignment == kGranule && highest_address == 0xFFFFFFFF) {
    return AllocateCached(uint32_t(need));
  }

  std::lock_guard lock(mutex_);
  return AllocateLocked(need, alignment, highest_address);
}

// The caller holds the mutex and has already rounded need.
uint32_t GuestHeap::AllocateLocked(uint64_t need, uint32_t alignment, uint32_t highest_address) {
  // The granule count sits above the listed bit: 48 bytes are 3 granules, stored as 6.
  const uint32_t entry = uint32_t(need / kGranule) << 1;
  if (need <= kQuickListMax && alignment == kGranule) {
    auto& list = size_lists_[need / kGranule];
    // Only the top of the list is tried; if it lies above the limit, the free ranges serve the
    // request.
    if (!list.empty() && list.back() + need - 1 <= highest_address) {
      const uint32_t address = list.back();
      list.pop_back();
      // Storing the entry without the listed bit makes the block live again. The totals stay as
      // they are, since a listed block never left them.
      Entry(address).store(entry, std::memory_order_release);
      return address;
    }
  }
  uint32_t address = AllocateFromRanges(need, alignment, highest_address);
  if (address == 0) {
    // Waiting small blocks may be what splits the free space, so they are merged back before the
    // request is given up.
    ReturnListedBlocks();
    address = AllocateFromRanges(need, alignment, highest_address);
  }
  if (address == 0) return 0;
  Entry(address).store(entry, std::memory_order_release);
  // Small blocks stay out of this map; FindBlock finds them by probing the table.
  if (need > kQuickListMax) large_blocks_.emplace(address, uint32_t(need));
  ++blocks_;
  block_bytes_ += need;
  return address;
}

uint32_t GuestHeap::AllocateCached(uint32_t need) {
  ThreadCache& cache = OwnCache();
  const uint32_t size_class = need / kGranule;
  uint32_t count = cache.Count(size_class);
  if (count == 0) [[unlikely]] {
    // A nonzero result is a block carved from the free ranges and already marked live, so it
    // bypasses the cache.
    if (const uint32_t address = RefillCache(cache, need); address != 0) return address;
    count = cache.Count(size_class);
    // Neither the shared list nor the ranges had anything left.
    if (count == 0) return 0;
  }
  const uint32_t address = cache.slots[size_class][--count];
  cache.SetCount(size_class, count);
  Entry(address).store(size_class << 1, std::memory_order_release);
  return address;
}

// Takes a batch of the shared list's blocks of the size into the cache and
// returns 0, or, when the list is empty, the block from the free ranges.
uint32_t GuestHeap::RefillCache(ThreadCache& cache, uint32_t need) {
  const uint32_t size_class = need / kGranule;
  std::lock_guard lock(mutex_);
  auto& list = size_lists_[size_class];
  const uint32_t take = uint32_t(std::min<std::size_t>(list.size(), ThreadCache::kRefill));
  if (take == 0) return AllocateLocked(need, kGranule, 0xFFFFFFFF);
  // The most recently freed block ends on top.
  for (uint32_t i = take; i-- > 0;) {
    cache.slots[size_class][i] = list.back();
    list.pop_back();
  }
  cache.SetCount(size_class, take);
  return 0;
}

// Best fit: the search starts at the smallest range of sufficient size, lowest address first among
// equals, and moves on when alignment or the limit rules a range out.
uint32_t GuestHeap::AllocateFromRanges(uint64_t need, uint32_t alignment, uint32_t highest_address) {
  for (auto it = free_by_size_.lower_bound({uint32_t(need), 0}); it != free_by_size_.end(); ++it) {
    const uint64_t start = it->second;
    const uint64_t end = start + it->first;
    const uint64_t address = AlignUp(start, alignment);
    if (address + need > end || address + need - 1 > highest_address) continue;

    // Start and end are copies, as this erases the range the iterator points to. For 0x1000 bytes
    // aligned to 0x1000 from a range at 0x1010 of size 0x2000, the block is at 0x2000, with 0xFF0
    // bytes left before it and 0x10 after.
    EraseFree(free_by_address_.find(uint32_t(start)));
    if (address > start) InsertFree(uint32_t(start), uint32_t(address - start));
    if (address + need < end) InsertFree(uint32_t(address + need), uint32_t(end - address - need));
    // Kept as an offset from the base, so that a reset drops only pages that blocks may have
    // touched.
    if (address + need - base_ > high_water_) high_water_ = address + need - base_;
    return uint32_t(address);
  }
  return 0;
}

bool GuestHeap::ReportBadFree(uint32_t address) const {
  if (auto* log = GetLogger("kernel")) {
    log->error("{}: free of {:08X}, which is not an allocated block; ignored", name_, address);
  }
  return false;
}

bool GuestHeap::FreeCached(ThreadCache& cache, uint32_t address, uint32_t size) {
  const uint32_t size_class = size / kGranule;
  uint32_t count = cache.Count(size_class);
  if (count == ThreadCache::kCapacity) [[unlikely]] {
    // A full cache of 64 keeps its newest 32, so the block being freed lands in slot 32.
    SpillCache(cache, size_class);
    count = cache.Count(size_class);
  }
  cache.slots[size_class][count] = address;
  cache.SetCount(size_class, count + 1);
  return true;
}

bool GuestHeap::Free(uint32_t address) {
  // Checked first, because the table has no entry for an address outside the heap.
  if (!Contains(address) || address % kGranule != 0) return ReportBadFree(address);
  // Marking the block freed is the one step two frees of a block race for:
  // only one of them sees it live.
  auto& entry = Entry(address);
  uint32_t value = entry.load(std::memory_order_acquire);
  do {
    if (value == 0 || (value & kListedBit) != 0) return ReportBadFree(address);
  } while (!entry.compare_exchange_weak(value, value | kListedBit, std::memory_order_acq_rel,
                                        std::memory_order_acquire));
  // On success value still holds the entry from before the mark, which gives the size.
  const uint32_t size = (value >> 1) * kGranule;
  if (thread_caches_ && size <= kQuickListMax) return FreeCached(OwnCache(), address, size);
  std::lock_guard lock(mutex_);
  FreeLocked(address, size);
  return true;
}

void GuestHeap::SpillCache(ThreadCache& cache, uint32_t size_class) {
  std::lock_guard lock(mutex_);
  FlushCacheLocked(cache, size_class, ThreadCache::kCapacity / 2);
}

void GuestHeap::FreeLocked(uint32_t address, uint32_t size) {
  if (size <= kQuickListMax) {
    // The entry keeps its size and listed bit: a second free is caught by the bit, and
    // ReturnListedBlocks needs the size.
    size_lists_[size / kGranule].push_back(address);
  } else {
    Entry(address).store(0, std::memory_order_release);
    large_blocks_.erase(address);
    --blocks_;
    block_bytes_ -= size;
    ReturnToRanges(address, size);
  }
}

// Keeps free ranges from ever touching each other. With 0x1000-0x1100 and 0x1140-0x1200 free,
// returning 0x40 bytes at 0x1100 leaves one range at 0x1000 of size 0x200.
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

// Needs the mutex for the list and must run on the cache's own thread, since it rewrites the
// slots. With 64 blocks and keep 32, slots 0-31 move out and 32-63 slide down.
void GuestHeap::FlushCacheLocked(ThreadCache& cache, uint32_t size_class, uint32_t keep) {
  const uint32_t count = cache.Count(size_class);
  if (count <= keep) return;
  auto& slots = cache.slots[size_class];
  const uint32_t moved = count - keep;
  // The oldest blocks go, the most recently freed stay on top.
  size_lists_[size_class].insert(size_lists_[size_class].end(), slots.begin(), slots.begin() + moved);
  std::copy(slots.begin() + moved, slots.begin() + count, slots.begin());
  cache.SetCount(size_class, keep);
}

// Runs under the mutex. A cache from an older generation is left out, because its addresses
// already lie in ranges the reset made free.
void GuestHeap::ReturnListedBlocks() {
  // The calling thread's own cache joins the shared lists first; other
  // threads' caches stay theirs (each is bounded).
  if (thread_caches_ && tl_cache.cache != nullptr &&
      tl_cache.cache->generation.load(std::memory_order_relaxed) == generation_.load(std::memory_order_relaxed)) {
    for (uint32_t size_class = 0; size_class < kSizeClasses; ++size_class) {
      FlushCacheLocked(*tl_cache.cache, size_class, 0);
    }
  }
  for (auto& list : size_lists_) {
    for (uint32_t address : list) {
      auto& entry = Entry(address);
      // The size has to be read before the entry is cleared; the shift drops the listed bit.
      const uint32_t size = (entry.load(std::memory_order_relaxed) >> 1) * kGranule;
      entry.store(0, std::memory_order_release);
      --blocks_;
      block_bytes_ -= size;
      ReturnToRanges(address, size);
    }
    list.clear();
  }
}

// Creates the thread's cache on first use, or empties it after a reset. Registering it in caches_
// lets the totals see its blocks.
GuestHeap::ThreadCache& GuestHeap::RefreshCache() {
  ThreadCache* cache = tl_cache.cache;
  if (cache == nullptr) {
    cache = new ThreadCache;
    cache->heap = this;
    {
      std::lock_guard lock(mutex_);
      cache->generation.store(generation_.load(std::memory_order_relaxed), std::memory_order_relaxed);
      caches_.push_back(cache);
    }
    tl_cache.cache = cache;
  }
  const uint64_t now = generation_.load(std::memory_order_acquire);
  if (cache->generation.load(std::memory_order_relaxed) != now) {
    // A reset forgot every block, the cached ones too.
    for (uint32_t size_class = 0; size_class < kSizeClasses; ++size_class) cache->SetCount(size_class, 0);
    // Published after the counts are zeroed, so a total that sees the new generation cannot add
    // counts from the old one.
    cache->generation.store(now, std::memory_order_release);
  }
  return *cache;
}

void GuestHeap::ReleaseCache(ThreadCache* cache) {
  {
    // Flushing and unregistering share one lock, so no total counts the blocks twice or reads a
    // deleted cache.
    std::lock_guard lock(mutex_);
    if (cache->generation.load(std::memory_order_relaxed) == generation_.load(std::memory_order_relaxed)) {
      for (uint32_t size_class = 0; size_class < kSizeClasses; ++size_class) FlushCacheLocked(*cache, size_class, 0);
    }
    caches_.erase(std::find(caches_.begin(), caches_.end(), cache));
  }
  delete cache;
}

// Gives the rounded size, 48 for a request of 40, and 0 for a freed block or an address inside
// one.
uint32_t GuestHeap::BlockSize(uint32_t address) const {
  if (!Contains(address) || address % kGranule != 0) return 0;
  const uint32_t value = Entry(address).load(std::memory_order_acquire);
  return value == 0 || (value & kListedBit) != 0 ? 0 : (value >> 1) * kGranule;
}

bool GuestHeap::FindBlock(uint32_t address, uint32_t& start, uint32_t& size) const {
  if (!Contains(address)) return false;
  {
    std::lock_guard lock(mutex_);
    // Large blocks are kept in order: only the nearest start at or below the
    // address can hold it, as blocks never overlap.
    if (auto it = large_blocks_.upper_bound(address); it != large_blocks_.begin()) {
      --it;
      if (address - it->first < it->second) {
        start = it->first;
        size = it->second;
        return true;
      }
    }
  }
  // A small block starts at most kQuickListMax - 16 bytes below the address,
  // so a few probes of the table find it.
  const uint32_t lowest = address - base_ < kQuickListMax ? base_ : address - (kQuickListMax - kGranule);
  for (uint32_t probe = address & ~(kGranule - 1);; probe -= kGranule) {
    // The first nonzero entry below the address is the nearest block start. If that block is freed
    // or ends too early, no other can cover the address.
    if (const uint32_t value = Entry(probe).load(std::memory_order_acquire); value != 0) {
      const uint32_t block_size = (value >> 1) * kGranule;
      if ((value & kListedBit) != 0 || address - probe >= block_size) return false;
      start = probe;
      size = block_size;
      return true;
    }
    if (probe <= lowest) return false;
  }
}

// Every block that exists (carved from the free ranges and not yet given
// back to them) is live, or freed and waiting in a shared list or a cache.
std::pair<int64_t, int64_t> GuestHeap::WaitingBlocksLocked() const {
  int64_t blocks = 0, bytes = 0;
  const uint64_t now = generation_.load(std::memory_order_relaxed);
  for (uint32_t size_class = 0; size_class < kSizeClasses; ++size_class) {
    int64_t count = int64_t(size_lists_[size_class].size());
    for (const ThreadCache* cache : caches_) {
      if (cache->generation.load(std::memory_order_acquire) == now) count += cache->Count(size_class);
    }
    blocks += count;
    bytes += count * int64_t(size_class * kGranule);
  }
  return {blocks, bytes};
}

std::size_t GuestHeap::LiveBlocks() const {
  std::lock_guard lock(mutex_);
  // Caches change without the mutex, so a block moving between threads may be counted twice. The
  // clamp keeps the result from going below zero.
  return std::size_t(std::max<int64_t>(int64_t(blocks_) - WaitingBlocksLocked().first, 0));
}

uint64_t GuestHeap::BytesInUse() const {
  std::lock_guard lock(mutex_);
  return uint64_t(std::max<int64_t>(int64_t(block_bytes_) - WaitingBlocksLocked().second, 0));
}

// Every address handed out before becomes invalid. Other threads' caches are not touched; each is
// emptied at its owner's next use.
void GuestHeap::ResetForTesting() {
  std::lock_guard lock(mutex_);
  fail_next_.store(0);
  fail_size_.store(0);
  if (high_water_ != 0) {
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    uint8_t* start = GuestToHost(InitializeGuestMemory(), base_);
    // Private anonymous pages read back as zero once dropped.
    madvise(start, AlignUp(high_water_, page), MADV_DONTNEED);
    // Dropped entries read as zero, meaning no block. A high water of 0x10000 covers 0x1000
    // entries, 0x4000 bytes; rounding up to a page may pass the table's end, hence the minimum.
    madvise(table_, std::min<uint64_t>(AlignUp(high_water_ / kGranule * sizeof(uint32_t), page), table_bytes_),
            MADV_DONTNEED);
  }
  high_water_ = 0;
  generation_.fetch_add(1, std::memory_order_acq_rel);
  large_blocks_.clear();
  for (auto& list : size_lists_) list.clear();
  free_by_address_.clear();
  free_by_size_.clear();
  blocks_ = 0;
  block_bytes_ = 0;
  if (size_ != 0) InsertFree(base_, size_);
}

GuestHeap& GeneralHeap() {
  // Never destroyed, so threads that end late can still give their caches back.
  static auto* heap = new GuestHeap("general heap", kGeneralHeapBase, kGeneralHeapSize, /*thread_caches=*/true);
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

// Never returns 0. The area is not reachable from elsewhere, so its blocks last as long as the
// process.
uint32_t AllocateGuestData(uint32_t size, uint32_t alignment) {
  static auto* area = new GuestHeap("guest data", kGuestDataBase, kGuestDataSize);
  uint32_t address = area->Allocate(size, alignment);
  if (address == 0) {
    if (auto* log = GetLogger("kernel")) {
      log->critical("The guest data area is exhausted ({} bytes requested)", size);
      // Abort does not run the normal exit steps, so the message is flushed first.
      log->flush();
    }
    std::abort();
  }
  return address;
}

}  // namespace rex::memory
