/*
 * Finds the heap allocation around a loaded block, tells from its magic whether the block is
 * byte-reversed, and checks the ranges gathered from its fields. Word and Half undo the reversal
 * for each value read, while Disjoint requires that no two regions overlap and that no read range
 * touches a region.
 */
#include "game/render_handlers/loaded_block_check.h"

#include <algorithm>
#include <spdlog/spdlog.h>

#include "game/support/guest.h"
#include "game/support/log.h"

namespace game {

uint32_t LoadedBlockCheck::Word(uint32_t a) const {
  const uint32_t v = Load<uint32_t>(a);
  return reversed_ ? rex::ByteSwap(v) : v;
}

uint16_t LoadedBlockCheck::Half(uint32_t a) const {
  const uint16_t v = Load<uint16_t>(a);
  return reversed_ ? rex::ByteSwap(v) : v;
}

// Ranges are half-open: [0, 16) and [16, 32) pass, [0, 16) and [12, 20) fail at 12. The sort
// changes regions_ itself, so a later Spans lists the regions by start.
bool LoadedBlockCheck::Disjoint() {
  std::sort(regions_.begin(), regions_.end());
  for (std::size_t i = 1; i < regions_.size(); ++i) {
    if (regions_[i].first < regions_[i - 1].second) return Fail("overlapping records", regions_[i].first);
  }
  // Disjoint and sorted by start, the regions are sorted by end too: the
  // first region ending past a read's start is the only one it can meet.
  for (const ReadRange& r : reads_) {
    const auto next = std::partition_point(regions_.begin(), regions_.end(),
                                           [&](const std::pair<uint64_t, uint64_t>& w) { return w.second <= r.begin; });
    // With regions [0, 16) and [32, 48), a read of [20, 40) skips the first and fails at 32, the
    // first shared byte.
    if (next != regions_.end() && next->first < r.end) return Fail(r.field, std::max(r.begin, next->first));
  }
  return true;
}

std::vector<GuestSpan> LoadedBlockCheck::Spans() const {
  std::vector<GuestSpan> spans;
  spans.reserve(regions_.size() + reads_.size());
  for (auto [begin, end] : regions_) spans.push_back({begin, end, true});
  for (const ReadRange& r : reads_) spans.push_back({r.begin, r.end, false});
  return spans;
}

bool FindLoadedBlock(const char* name, const char* kind, uint32_t block, uint32_t (*magic)(uint32_t),
                     console::HeapExtent& extent, bool& reversed) {
  if (!console::FindHeapExtent(block, extent)) {
    if (auto* log = CoreLogger()) log->error("{} {:08X}: not inside a heap allocation; left as loaded", name, block);
    return false;
  }
  // The four bytes of the magic must lie inside the allocation before they are read; the sum is
  // 64-bit so an address near the top can't wrap. Code 2 refuses the block, 1 means reversed.
  const uint32_t k = uint64_t(block) + 4 <= uint64_t(extent.start) + extent.size ? magic(block) : 2;
  if (k == 2) {
    if (auto* log = CoreLogger()) log->error("{} {:08X}: field magic is not {}", name, block, kind);
    return false;
  }
  reversed = k == 1;
  return true;
}

bool RefuseLoadedBlock(const char* name, uint32_t block, const console::HeapExtent& extent,
                       const LoadedBlockCheck& check) {
  if (auto* log = CoreLogger()) {
    // The size printed runs from the block to the allocation's end: a block 20 bytes into 100
    // prints 80.
    log->error("{} {:08X}: field {} at {:08X} does not fit its {} bytes; left as loaded", name, block, check.failure(),
               check.failure_address(), extent.size - (block - extent.start));
  }
  return false;
}

}  // namespace game
