// Queue sets, the view calls of the game thread, and two view-owned tables.
//
// Besides its three layers every RenderView owns one queue set per half: a
// polymorphic object that owns further command queues and renders them. The
// render thread drives it through its class table at fixed points of the
// frame (slots 17, 21, 22); the game thread through the hand-over and the
// view calls here. Kind 0 is the 3D view code's set, kind 1 the
// SingleQueueSet below.
//
// Game thread, but for slots 17, 21 and 22 (render thread, other half).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "game/support/guest.h"

namespace game {

// Class-table slots of a queue set, by their callers' use.
enum QueueSetSlot : uint32_t {
  kQueueSetDeleteSlot = 0,            // (set, flags): bit 0 frees the set
  kQueueSetRestartSlot = 1,           // frame restart
  kQueueSetCameraMatrixSlot = 3,      // (layer, matrix)
  kQueueSetCameraMatrixBSlot = 4,     // (layer, matrix)
  kQueueSetCameraProjectionSlot = 5,  // (layer, field of view, near, far)
  kQueueSetApplyConfigurationSlot = 6,
  kQueueSetClearSceneSlot = 7,
  kQueueSetGetConfigurationSlot = 8,  // returns the configuration's address
  kQueueSetOptionSlot = 9,            // (value, 1)
  kQueueSetFrameSlot = 10,            // (a, configuration)
  kQueueSetFrameBSlot = 11,           // (a, b)
  kQueueSetFollowersSlot = 12,        // (configuration)
  kQueueSetReleaseFollowersSlot = 13,
  kQueueSetShadingSlot = 14,          // (shading record)
  kQueueSetSceneIdSlot = 15,          // (id, record)
  kQueueSetReleaseNodesSlot = 16,
  kQueueSetSyncSlot = 17,             // (other half's set)
  kQueueSetQueueSlot = 18,            // returns the address of a QueueSlot
  kQueueSetMatrixSlot = 19,           // (matrix)
  kQueueSetProjectionSlot = 20,       // (field of view, near, far)
  kQueueSetRenderSlot = 21,           // (flag, request) -> byte, non-zero when it drew
  kQueueSetCopyPassSlot = 22,
  kQueueSetSceneRequestsSlot = 23,    // the end-of-draw step
};

// What every kind starts with: its class table and the view's scene context.
struct QueueSet {
  be<uint32_t> classTable;
  be<uint32_t> sceneContext;
};

// A call through a queue set's class table; nothing (and R{}) without a set.
template <typename R = void, typename... Args> R CallQueueSet(uint32_t set, uint32_t slot, Args... args) {
  if (set == 0) {
    if constexpr (!std::is_void_v<R>) return R{};
    else return;
  }
  return CallGuest<R>(VirtualRoutine(set, slot), set, args...);
}

inline constexpr uint32_t kQueueSetKindView = 0;
inline constexpr uint32_t kQueueSetKindSingle = 1;
inline constexpr uint32_t kNoPendingQueueSet = 2;

inline constexpr uint32_t kSingleQueueSetRecordBytes = 348;

struct SingleQueueSet {
  be<uint32_t> classTable;
  be<uint32_t> sceneContext;
  be<uint32_t> pathFollowers;
  be<uint32_t> queueSlot;    // address of its QueueSlot, 0 when none
  be<uint32_t> recordCount;
  uint8_t block[20];
  be<uint32_t> records;      // array of 348-byte records, or 0
};
static_assert(offsetof(SingleQueueSet, sceneContext) == offsetof(QueueSet, sceneContext));
static_assert(offsetof(SingleQueueSet, queueSlot) == 12);
static_assert(offsetof(SingleQueueSet, block) == 20);
static_assert(offsetof(SingleQueueSet, records) == 40);
static_assert(sizeof(SingleQueueSet) == 44);

// The base's deleting destructor: the base class table, then the free when
// flags bit 0 is set.
uint32_t DeleteQueueSet(uint32_t set, uint32_t flags);
// Kind 0 or 1, or 0 for any other kind and a failed allocation.
uint32_t CreateQueueSet(uint32_t view, uint32_t kind);
uint32_t ConstructSingleQueueSet(uint32_t set, uint32_t scene, uint32_t path_followers);
void DestroySingleQueueSet(uint32_t set);
uint32_t DeleteSingleQueueSet(uint32_t set, uint32_t flags);
void ReleaseSingleQueueSetRecords(uint32_t set);
uint32_t GetSingleQueueSetBlock(uint32_t set);
// Copies one record into records[index]; refused (logged) when there is no
// record array or the record would run past the allocation holding it.
void StoreSingleQueueSetRecord(uint32_t set, uint32_t index, uint32_t record);
void WriteSingleQueueSetMatrix(uint32_t set, uint32_t matrix);

// View calls on the game half's set.
void SetViewScene(uint32_t view, uint32_t configuration);
void ClearViewScene(uint32_t view);
void SetViewSceneOption(uint32_t view, uint32_t value);
void UpdateViewFrame(uint32_t view, uint32_t a, uint32_t configuration);
void UpdateViewFrameB(uint32_t view, uint32_t a, uint32_t b);
void SetupViewPathFollowers(uint32_t view, uint32_t configuration);
void ReleaseViewPathFollowers(uint32_t view);
// Bit 1 of the view scene's flag word A, as 0 or 1.
uint32_t GetViewStateWord(uint32_t view);
// The follower of the set's scene node, or 0.
uint32_t GetSceneFollower(uint32_t set);

// KeyRefTable: 1024 entries {key, count}, taken from the top. Its clear,
// acquire and release are also named GetQueueStatsB, GetQueueStatsC and
// GetQueueStatsA.
inline constexpr uint32_t kKeyRefEntries = 1024;
void ClearKeyRefTable(uint32_t table);
// A held key: count + 1, its index at `out_index`, the new count returned. A
// new key: the first free entry from the top takes it, its index at
// `out_index`, 0 returned. A full table: -1 at `out_index`, 0 returned. The
// key test comes before the free test at every entry.
uint32_t AcquireKeyRef(uint32_t table, uint32_t key, uint32_t out_index);
// count - 1; at 0 the key is cleared. An index out of range is refused (logged).
void ReleaseKeyRef(uint32_t table, uint32_t index);

// The render feedback cell and the pointer to the registered one (also
// named GetRendererCounterA and GetRendererCounterB).
void SetRenderFeedbackCell(uint32_t cell, uint32_t variable);
void ClearRenderFeedbackCell(uint32_t cell);

void RegisterQueueSetRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
