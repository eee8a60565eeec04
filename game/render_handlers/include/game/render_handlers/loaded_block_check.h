// Checks of load-in-place blocks of the game files against the heap
// allocation that holds them, reading a block in the order it is in. Every
// range that preparing a block writes is taken as a region; regions must lie
// inside the allocation and, so that no step changes what a later step
// reads, must not overlap. Ranges that are only read (by the check, or by a
// later build from the prepared block) are kept as reads: they may share
// bytes with each other but not with a region.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "console/heap.h"
#include "game/render_handlers/geometry_blocks.h"

namespace game {

class LoadedBlockCheck {
 public:
  LoadedBlockCheck(const console::HeapExtent& extent, bool reversed)
      : start_(extent.start), end_(uint64_t(extent.start) + extent.size), reversed_(reversed) {}

  const char* failure() const { return failure_; }
  uint64_t failure_address() const { return failure_address_; }

 protected:
  uint32_t Word(uint32_t a) const;
  uint16_t Half(uint32_t a) const;
  bool Fail(const char* field, uint64_t address = 0) {
    failure_ = field;
    failure_address_ = address;
    return false;
  }
  bool Check(uint64_t address, uint64_t size, const char* field) {
    return (address >= start_ && address + size <= end_) || Fail(field, address);
  }
  bool Take(uint64_t address, uint64_t size, const char* field) {
    if (!Check(address, size, field)) return false;
    if (size != 0) regions_.emplace_back(address, address + size);
    return true;
  }
  // A range that is read and must not be rewritten by any step.
  bool Read(uint64_t address, uint64_t size, const char* field) {
    if (!Check(address, size, field)) return false;
    if (size != 0) reads_.push_back({address, address + size, field});
    return true;
  }
  // Fails when two regions overlap, or a read overlaps a region.
  bool Disjoint();
  // The regions and the reads, for the check of a block embedded in this
  // one (GeometryBlockFits).
  std::vector<GuestSpan> Spans() const;

  struct ReadRange {
    uint64_t begin, end;
    const char* field;
  };

  uint64_t start_, end_;
  bool reversed_;
  std::vector<std::pair<uint64_t, uint64_t>> regions_;
  std::vector<ReadRange> reads_;

 private:
  const char* failure_ = "";
  uint64_t failure_address_ = 0;
};

// The allocation holding a block and whether its magic reads byte-reversed;
// false, logged as "<name> <block>: ...", when no allocation holds it or its
// magic is none of `kind`'s (magic check 2).
bool FindLoadedBlock(const char* name, const char* kind, uint32_t block, uint32_t (*magic)(uint32_t),
                     console::HeapExtent& extent, bool& reversed);
// Logs a block that does not fit; returns false.
bool RefuseLoadedBlock(const char* name, uint32_t block, const console::HeapExtent& extent,
                       const LoadedBlockCheck& check);

}  // namespace game
