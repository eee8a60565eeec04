// Sequence containers on the UI pool: the pool list (a sentinel head node
// and a count).
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

struct PoolList {
  be<uint32_t> allocator;  // not touched
  be<uint32_t> head;       // the sentinel node: head.next is the first element, head.prev the last
  be<uint32_t> count;
};
static_assert(sizeof(PoolList) == 12);
static_assert(offsetof(PoolList, head) == 4);
static_assert(offsetof(PoolList, count) == 8);

// A node's links (the value follows at +8).
struct PoolListLinks {
  be<uint32_t> next;
  be<uint32_t> prev;
};
static_assert(sizeof(PoolListLinks) == 8);

inline constexpr uint32_t kListIncreaseSizeAddress = 0x82160B88;

// PoolVectorGrow: the length check against the pool's free bytes (the list
// length error, nothing changed), then count += n.
void ListIncreaseSize(uint32_t list, uint32_t n);

void RegisterPoolContainerRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
