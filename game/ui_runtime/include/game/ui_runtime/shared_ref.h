// Shared references: an 8-byte record {object, count cell} that holds every
// script value and object of the UI runtime. The count is a 4-byte block of
// the UI pool; the last release frees it and destroys the object through
// slot 0 of its class table with the argument 1 (deleting destructor).
//
// Scripts make as many references as they like (outside input): a count
// never wraps (a copy of a count at its largest leaves it there, logged
// once, and the object then lives until the pool's reset), and a count cell
// or node the pool cannot give raises the length error before anything is
// written.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

struct SharedRef {
  be<uint32_t> object;     // 0 when empty
  be<uint32_t> countCell;  // a pool block holding the count; 0 when empty
};
static_assert(sizeof(SharedRef) == 8);
static_assert(offsetof(SharedRef, countCell) == 4);
inline GuestRef<SharedRef> SharedRefAt(uint32_t ref) { return GuestRef<SharedRef>(ref); }

// A list node carrying a reference.
struct SharedRefNode {
  be<uint32_t> next;
  be<uint32_t> prev;
  SharedRef value;
};
static_assert(sizeof(SharedRefNode) == 16);
static_assert(offsetof(SharedRefNode, value) == 8);

inline constexpr uint32_t kInitSharedRefAddress = 0x8215C370;
inline constexpr uint32_t kReleaseSharedRefAddress = 0x8215C060;
inline constexpr uint32_t kAssignSharedRefAddress = 0x8215C3C8;
inline constexpr uint32_t kNewPoolPairAddress = 0x8215C8A0;

// Fills the record with the object and, for a non-zero object, a new count
// cell holding 1.
uint32_t InitSharedRef(uint32_t ref, uint32_t object);
// Gives up the record's count: at 0 frees the cell, then destroys the
// object. The record is left empty; one without a count cell is untouched.
void ReleaseSharedRef(uint32_t ref);
// Releases the destination, then copies the source into it (count + 1).
uint32_t AssignSharedRef(uint32_t destination, uint32_t source);
// A 16-byte list node {next, prev, a copy of the reference}.
uint32_t NewPoolPair(uint32_t list, uint32_t next, uint32_t prev, uint32_t ref);

// The copy idiom: both words copied, the count raised by 1.
void CopySharedRef(uint32_t destination, uint32_t source);
// Raises a count cell's count by 1 (never past its largest value).
void AddSharedRefCount(uint32_t count_cell);

void RegisterSharedRefRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
