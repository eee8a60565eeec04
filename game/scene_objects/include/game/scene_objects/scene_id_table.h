// The scene id table of a scene object set: up to 32 enlisted ids, each
// with the position it had before the current frame, and the test whether
// a listed id passed a cycle position since the last frame. The game thread
// updates it; the render thread's crossing tests meet the update under the
// table's lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/scene_objects/scene_records.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kSceneIdCount = 32;

// One id's status as the caller's block holds it (12 bytes, by id).
struct SceneIdStatus {
  uint8_t first;
  uint8_t second;
  uint8_t third;
  int8_t fourth;
  be<float> value;
  be<float> position;  // on the set's cycle
};
static_assert(sizeof(SceneIdStatus) == 12);
inline constexpr uint32_t kSceneIdStatusBlockBytes = 12 * 32;

struct SceneIdTable {
  be<uint32_t> flags[kSceneIdCount];         // 0: not enlisted
  be<int32_t> cycleLength;
  SceneIdStatus previous[kSceneIdCount];     // the block of the last update
  be<uint32_t> listCount;
  be<int32_t> list[kSceneIdCount];           // ids in listing order
  be<float> values[kSceneIdCount];           // per list position: the id's previous position
};
static_assert(offsetof(SceneIdTable, cycleLength) == 128);
static_assert(offsetof(SceneIdTable, previous) == 132);
static_assert(offsetof(SceneIdTable, listCount) == 516);
static_assert(offsetof(SceneIdTable, values) == 648);
static_assert(sizeof(SceneIdTable) == 776);

void InitSceneIdTable(uint32_t table, int32_t cycle_length);
// Ids outside 0-31 and listings past 32 before a reset are refused (logged once).
void SetSceneIdFlag(uint32_t table, int32_t id, uint32_t flag);
void ResetSceneIdTable(uint32_t table);
void UpdateSceneIdTable(uint32_t table, uint32_t status_block);
uint32_t IsPositionBetween(uint32_t table, float p, float a, float b);
uint32_t TestSceneIdCrossing(uint32_t table, uint32_t mode, float p);

}  // namespace game
