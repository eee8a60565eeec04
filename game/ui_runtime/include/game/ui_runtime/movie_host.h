// The movie host (DisplayRecordSet): the 84-byte object that hosts an
// instantiated movie definition for its player, with its vector of 44-byte
// display records, its vector of 56-byte symbol records, its list of id
// watchers and the embedded action executor.
#pragma once

#include <cstdint>

#include "game/support/guest.h"
#include "game/ui_runtime/pool_containers.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kMovieHostClass = 0x82010AE0;
inline constexpr uint32_t kMovieHostSize = 84;

struct MovieHost {
  be<uint32_t> classTable;
  be<uint32_t> owner;         // the player
  be<uint32_t> definition;    // the definition's view (player + 8)
  PoolVector displayRecords;  // 44-byte records
  PoolVector symbolRecords;   // 56-byte records
  PoolList watchers;          // 12-byte nodes
  uint8_t actionExecutor[28];
};
static_assert(sizeof(MovieHost) == kMovieHostSize);
static_assert(offsetof(MovieHost, displayRecords) == 12 && offsetof(MovieHost, displayRecords) + 4 == 16);
static_assert(offsetof(MovieHost, symbolRecords) == 28 && offsetof(MovieHost, watchers) == 44);
static_assert(offsetof(MovieHost, watchers) + offsetof(PoolList, head) == 48);
static_assert(offsetof(MovieHost, actionExecutor) == 56);

inline constexpr uint32_t kConstructDisplayRecordSetAddress = 0x8215F170;

// MovieLoadPart, ConstructMovieHost: the class table, both vectors without
// storage and an empty watcher list; the other words are left as they are.
uint32_t ConstructDisplayRecordSet(uint32_t object);

void RegisterMovieHostRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
