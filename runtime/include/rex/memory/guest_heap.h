// Guest address-space allocation: the regions of guest memory that the
// runtime hands out, and the allocator that serves each of them.
//
// Regions (all outside the image 0x82000000-0x825A0000, the function table
// 0x825A0000-0x82A8D000 and the host routine range 0x8F000000-0x8F100000):
//   0x50000000-0x6FFFFFFF  general heap (runtime library heap, operator new)
//   0x70000000-0x7EFFFFFF  guest thread stacks
//   0x8E000000-0x8EFFFFFF  guest data of our own (globals and tables that
//                          have no given guest address; never freed)
//   0xA0000000-0xBFFFFFFF  physical memory (physical address = address - 0xA0000000)
// 0x40000000-0x4FFFFFFF belongs to no region: test fixtures use it freely.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rex::memory {

inline constexpr uint32_t kGeneralHeapBase = 0x50000000;
inline constexpr uint32_t kGeneralHeapSize = 0x20000000;
inline constexpr uint32_t kGuestStackBase = 0x70000000;
inline constexpr uint32_t kGuestStackSize = 0x0F000000;
inline constexpr uint32_t kGuestDataBase = 0x8E000000;
inline constexpr uint32_t kGuestDataSize = 0x01000000;
inline constexpr uint32_t kPhysicalHeapBase = 0xA0000000;
inline constexpr uint32_t kPhysicalHeapSize = 0x20000000;

// A best-fit allocator over one range of guest addresses. Its bookkeeping
// lives on the host, so nothing the guest writes can corrupt it; blocks never
// overlap, and a block is handed out again only after it was freed. Every
// block starts on a 16-byte boundary and its size is rounded up to 16 bytes.
// Freed small blocks wait in a list per size for the next request of that
// size; they go back to the free ranges (and merge with their neighbours)
// when a request finds no free range that fits. Thread-safe.
//
// A heap made with thread caches keeps each thread's freed small blocks in a
// list per size of that thread's own (a bounded number; the rest go to the
// shared lists), so that the common malloc and free take no lock. A thread's
// cached blocks go back to the shared lists when the thread ends; a reset
// drops them. Only one heap of the process may have thread caches.
class GuestHeap {
 public:
  static constexpr uint32_t kGranule = 16;

  GuestHeap(std::string_view name, uint32_t base, uint32_t size, bool thread_caches = false);
  ~GuestHeap();
  GuestHeap(const GuestHeap&) = delete;
  GuestHeap& operator=(const GuestHeap&) = delete;

  // A block of at least `size` bytes (0 counts as 1) at a multiple of
  // `alignment` (a power of two; less than 16 counts as 16) whose last byte
  // lies at or below `highest_address`. Returns 0 when no free range fits.
  uint32_t Allocate(uint32_t size, uint32_t alignment = kGranule, uint32_t highest_address = 0xFFFFFFFF);
  // Returns a block. An address that is not the start of a live block is
  // logged and ignored (false).
  bool Free(uint32_t address);
  // The rounded size of the live block that starts at the address, else 0.
  uint32_t BlockSize(uint32_t address) const;
  // The live block that holds the address anywhere in it: its start and
  // rounded size. False when no live block holds the address.
  bool FindBlock(uint32_t address, uint32_t& start, uint32_t& size) const;

  bool Contains(uint32_t address) const { return address - base_ < size_; }
  uint32_t base() const { return base_; }
  uint32_t size() const { return size_; }
  std::size_t LiveBlocks() const;
  uint64_t BytesInUse() const;

  // The next `count` calls of Allocate fail.
  void FailNextAllocationsForTesting(uint32_t count) { fail_next_.store(count); }
  // The next call of Allocate asking for exactly `size` bytes fails (0: none),
  // for a test that refuses one block among the many a routine allocates.
  void FailNextAllocationOfSizeForTesting(uint32_t size) { fail_size_.store(size); }
  // Forgets every block and gives the used pages back, so that the whole
  // region reads as zero again.
  void ResetForTesting();

  static constexpr uint32_t kQuickListMax = 2048;  // largest block kept in a size list
  static constexpr uint32_t kSizeClasses = kQuickListMax / kGranule + 1;
  struct ThreadCache;

 private:
  uint32_t AllocateLocked(uint64_t need, uint32_t alignment, uint32_t highest_address);
  uint32_t AllocateFromRanges(uint64_t need, uint32_t alignment, uint32_t highest_address);
  [[gnu::always_inline]] inline uint32_t AllocateCached(uint32_t need);
  [[gnu::always_inline]] inline bool FreeCached(ThreadCache& cache, uint32_t address, uint32_t size);
  [[gnu::noinline]] uint32_t RefillCache(ThreadCache& cache, uint32_t need);
  [[gnu::noinline]] void SpillCache(ThreadCache& cache, uint32_t size_class);
  void FreeLocked(uint32_t address, uint32_t size);
  bool ReportBadFree(uint32_t address) const;
  void ReturnToRanges(uint32_t start, uint32_t size);
  void ReturnListedBlocks();
  void InsertFree(uint32_t start, uint32_t size);
  void EraseFree(std::map<uint32_t, uint32_t>::iterator it);
  [[gnu::always_inline]] inline ThreadCache& OwnCache();
  [[gnu::noinline]] ThreadCache& RefreshCache();
  void FlushCacheLocked(ThreadCache& cache, uint32_t size_class, uint32_t keep);
  void ReleaseCache(ThreadCache* cache);
  std::pair<int64_t, int64_t> WaitingBlocksLocked() const;

  // The block table: one word per granule of the region, 0 where no block
  // starts, else the block's size in granules shifted left by one, bit 0 set
  // while the block is freed and waits in a size list.
  std::atomic<uint32_t>& Entry(uint32_t address) const { return table_[(address - base_) / kGranule]; }
  static constexpr uint32_t kListedBit = 1;

  const std::string name_;
  const uint32_t base_;
  const uint32_t size_;
  const bool thread_caches_;
  std::atomic<uint32_t>* table_ = nullptr;
  std::size_t table_bytes_ = 0;
  mutable std::mutex mutex_;
  std::map<uint32_t, uint32_t> free_by_address_;             // start -> size
  std::set<std::pair<uint32_t, uint32_t>> free_by_size_;     // (size, start)
  std::map<uint32_t, uint32_t> large_blocks_;                // live blocks above kQuickListMax: start -> size
  std::array<std::vector<uint32_t>, kSizeClasses> size_lists_;  // by size / 16
  std::vector<ThreadCache*> caches_;                         // the threads' caches, under the mutex
  std::atomic<uint64_t> generation_{1};                      // a reset makes every thread cache stale
  uint64_t blocks_ = 0;       // blocks carved from the free ranges, live or waiting in a list or cache
  uint64_t block_bytes_ = 0;
  uint64_t high_water_ = 0;  // end of the highest block ever handed out, from base
  std::atomic<uint32_t> fail_next_{0};
  std::atomic<uint32_t> fail_size_{0};
};

GuestHeap& GeneralHeap();
GuestHeap& StackHeap();
GuestHeap& PhysicalHeap();

// Zero-filled guest memory of our own for a global or table that has no
// given guest address. Never freed; running out ends the process.
uint32_t AllocateGuestData(uint32_t size, uint32_t alignment = GuestHeap::kGranule);

}  // namespace rex::memory
