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

inline constexpr uint32_t kMovieHostBaseClass = 0x820105F0;

// The movie definition's (view's) tables that the records are built from.
struct MovieDefinitionTables {
  be<uint32_t> base;            // +0 the data's base address
  uint8_t unused4[52];
  be<uint32_t> entryTable;      // +56 8-byte entries: second word = offset from the base
  uint8_t unused60[8];
  be<uint32_t> groupsBegin;     // +68 12-byte entries
  be<uint32_t> groupsEnd;
  uint8_t unused76[4];
  be<uint32_t> indicesBegin;    // +80 4-byte entry indices
  be<uint32_t> indicesEnd;
};
static_assert(offsetof(MovieDefinitionTables, entryTable) == 56 && offsetof(MovieDefinitionTables, groupsBegin) == 68 &&
              offsetof(MovieDefinitionTables, indicesBegin) == 80);

inline constexpr uint32_t kConstructDisplayRecordSetAddress = 0x8215F170;
inline constexpr uint32_t kBuildDisplayRecordsAddress = 0x82161A78;
inline constexpr uint32_t kDestroyDisplayRecordSetAddress = 0x82161660;
inline constexpr uint32_t kDeleteDisplayRecordSetAddress = 0x82161A28;
inline constexpr uint32_t kClearIdWatchersAddress = 0x821603B0;
inline constexpr uint32_t kMovieHostAllocAddress = 0x8215FA78;
inline constexpr uint32_t kMovieHostFreeAddress = 0x8215F3B8;
inline constexpr uint32_t kCreateDisplayObjectAddress = 0x821602C8;
inline constexpr uint32_t kDestroyDisplayObjectAddress = 0x8215F3C0;
inline constexpr uint32_t kGetHostRecordAddress = 0x8215F4D0;
inline constexpr uint32_t kAddIdWatcherAddress = 0x821616D8;
inline constexpr uint32_t kRemoveIdWatchersAddress = 0x82160428;

// The host's class-table slots.
enum MovieHostSlot : uint32_t {
  kMovieHostDeleteSlot = 0,
  kMovieHostAllocSlot = 1,
  kMovieHostFreeSlot = 2,
  kMovieHostPrepareSlot = 3,
  kMovieHostCreateSlot = 4,
  kMovieHostDestroySlot = 5,
  kMovieHostButtonSlot = 6,
  kMovieHostRecordSlot = 7,
  kMovieHostQueueSlot = 8,
  kMovieHostExecutorSlot = 11,
  kMovieHostSlotCount = 12,
};

// MovieLoadPart, ConstructMovieHost: the class table, both vectors without
// storage and an empty watcher list; the other words are left as they are.
uint32_t ConstructDisplayRecordSet(uint32_t object);
// MovieHostLoad (the host's prepare, slot 3): stores the player and the
// definition, rebuilds the button records (one per listed index) and the
// focus groups (one per 12-byte entry, each told its position), then binds
// the action executor. An end below its begin makes no record.
void BuildDisplayRecords(uint32_t host, uint32_t owner, uint32_t definition);
// DestroyMovieHost: the watchers released, the list, both vectors and
// their storage given back, the base class table.
void DestroyDisplayRecordSet(uint32_t host);
uint32_t DeleteDisplayRecordSet(uint32_t host, uint32_t flags);
// Every watcher destroyed and handed back through the host's slot 2, the
// list emptied.
void ClearIdWatchers(uint32_t host);

// Movie memory blocks: a pool block of size + 4 bytes whose first word
// holds that size; the address is the block + 4. A size the pool cannot
// give raises the length error before anything is written.
uint32_t MovieHostAlloc(uint32_t host, uint32_t size);
void MovieHostFree(uint32_t host, uint32_t address);
// A 416-byte display object with its 36-byte table (n = the definition's
// first word), told to the script context unless `quiet`, then handed to
// the watchers of its id. A block the pool cannot give raises the length
// error after what was taken went back.
uint32_t CreateDisplayObject(uint32_t host, uint32_t parent, uint32_t view, uint32_t definition, int32_t id,
                             uint32_t quiet);
// Event 1, the destructor, the script context told, the table deleted,
// the block freed.
void DestroyDisplayObject(uint32_t host, uint32_t object);
// Focus group `index` (a 56-byte record), 0 past the records.
uint32_t GetHostRecord(uint32_t host, int32_t index);
// Appends a watcher to the list (a 0 watcher is ignored).
void AddIdWatcher(uint32_t host, uint32_t watcher);
void RemoveIdWatchers(uint32_t host, int32_t id);
// Slot 6: the button record whose source record's first word (its name
// index) is the id, or 0. Slot 11: the action executor at +56.
uint32_t FindHostButton(uint32_t host, int32_t id);
uint32_t GetHostExecutor(uint32_t host);

void WriteMovieHostClassTables();

void RegisterMovieHostRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
