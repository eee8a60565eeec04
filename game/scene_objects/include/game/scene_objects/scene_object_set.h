// The scene object set of a scene resource context: the typed records of
// one scene description, a definition per record in each of eight layers
// (four pairs, pair k following view k), the instance arrays of the
// fourteen codes and the id table. The game thread constructs, loads,
// resets, updates and destroys it; the render thread steps the layer pairs
// and draws their active entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/scene_objects/scene_layer.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kSceneLayerCount = 8;
inline constexpr uint32_t kSceneLayerPairs = 4;
inline constexpr uint32_t kSceneLayerBytes = sizeof(SceneLayer);
inline constexpr uint32_t kSceneLayerEntryList = offsetof(SceneLayer, activeList);  // 0 = none

// The two words a load is given and every instance routine gets by address.
struct SceneEnvironment {
  be<uint32_t> resourceContext;
  be<uint32_t> pathFollowers;  // the scene's path follower set
};
static_assert(sizeof(SceneEnvironment) == 8);

struct SceneObjectSet {
  be<uint32_t> loaded;
  be<uint32_t> restartRequests[4];  // +4: one per layer pair
  be<int32_t> pairCycles[4];        // +20
  be<int32_t> pairPositions[4];     // +36
  be<uint32_t> frameCounter;        // +52
  be<uint32_t> layerMode;           // +56: 1 selects layer-mask bit 0 for first layers, else bit 2
  uint8_t extraCondition;           // +60: every layer also requires mask bit 3
  uint8_t pad[3];
  be<uint32_t> directory;           // +64: SceneRecordDirectory (owned)
  be<uint32_t> layers;              // +68: eight SceneLayers
  be<uint32_t> instanceTable;       // +72: SceneInstanceTable (owned)
  be<uint32_t> contextMember;       // +76: the resource context's model list
  SceneEnvironment environment;     // +80
};
static_assert(offsetof(SceneObjectSet, pairCycles) == 20);
static_assert(offsetof(SceneObjectSet, frameCounter) == 52);
static_assert(offsetof(SceneObjectSet, extraCondition) == 60);
static_assert(offsetof(SceneObjectSet, layers) == 68);
static_assert(offsetof(SceneObjectSet, contextMember) == 76);
static_assert(sizeof(SceneObjectSet) == 88);

// The description's fields the set reads: +4 the record count, +16 the
// record offsets from the description's start.
inline constexpr uint32_t kDescriptionCountOffset = 4;
inline constexpr uint32_t kDescriptionOffsetTable = 16;

uint32_t CreateSceneObjectSet(uint32_t set);
void DestroySceneObjectSet(uint32_t set);
// 1 when the description (checked first against its heap block) was
// loaded; 0 when it was null or refused (the set is then unloaded).
uint32_t LoadSceneObjectSet(uint32_t set, uint32_t description, int32_t cycle_length, uint32_t environment);
void UnloadSceneObjectSet(uint32_t set);
void UpdateSceneObjectSet(uint32_t set, uint32_t paused, uint32_t status_block, float time_step);
void ResetSceneObjectSet(uint32_t set, uint32_t layer_mode, uint32_t unused, uint32_t extra_condition);
void ClearSceneObjectSetFlags(uint32_t set);
void AccessSceneLayerPair(uint32_t set, uint32_t pair, int32_t cycle, int32_t position, uint32_t which);
void RestartSceneLayerPair(uint32_t set, uint32_t pair, uint32_t clock, uint32_t which);
void EnlistSceneId(uint32_t set, int32_t id, uint32_t flag);
// The layer flags of a layer step: 8 with the extra condition, 2 for the
// second layer, else 1 in layer mode 1 and 4 otherwise.
uint32_t SceneLayerFlags(uint32_t set, uint32_t which);

// The description check: count and offset table inside the block, at most
// 32767 records, each record inside, a cycle length of 1 or more, and the
// fields types 5 and 34 need. Logs the first fault (record, field).
bool CheckSceneDescription(uint32_t description, int32_t cycle_length);
void BindSceneRecords(uint32_t directory, uint32_t description);
void ClearSceneRecordDirectory(uint32_t directory);

}  // namespace game
