// The scene object set of a scene context, as the scene nodes call it.
//
// This build has no scene object types yet: a set is an 88-byte record with
// an array of eight empty SceneLayers at +68 (so no layer has an active
// list), and the calls keep only the set's own words; no instance is made or
// drawn. Each call that would do more says so in the log ("[stand-in]").
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/scene_objects/scene_layer.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kSceneLayerCount = 8;
inline constexpr uint32_t kSceneLayerBytes = sizeof(SceneLayer);
inline constexpr uint32_t kSceneLayerEntryList = offsetof(SceneLayer, activeList);  // 0 = none

struct SceneObjectSet {
  be<uint32_t> active;
  be<uint32_t> pairEnabled[4];  // +4
  be<uint32_t> pairWordA[4];    // +20
  be<uint32_t> pairWordB[4];    // +36
  be<uint32_t> frame;           // +52
  be<uint32_t> word56;
  uint8_t byte60;
  uint8_t pad[3];
  be<uint32_t> data;            // +64
  be<uint32_t> layers;          // +68: eight layers
  be<int32_t> loopLength;       // +72
  be<uint32_t> nodeTable;       // +76
  be<uint32_t> context;         // +80
  be<uint32_t> owner;           // +84
};
static_assert(offsetof(SceneObjectSet, pairWordA) == 20);
static_assert(offsetof(SceneObjectSet, frame) == 52);
static_assert(offsetof(SceneObjectSet, layers) == 68);
static_assert(offsetof(SceneObjectSet, nodeTable) == 76);
static_assert(sizeof(SceneObjectSet) == 88);

uint32_t CreateSceneObjectSet(uint32_t block);
// Where a scene context keeps its NodeTableHeader (GetNodeTableHeader).
inline constexpr uint32_t kContextNodeTableOffset = 655916;

// `pair` is two words {context, owner}.
void LoadSceneObjectSet(uint32_t set, uint32_t data, int32_t loop_length, uint32_t pair);
void UnloadSceneObjectSet(uint32_t set);
void DestroySceneObjectSet(uint32_t set);
void UpdateSceneObjectSet(uint32_t set, float time, uint32_t hold);
void EnlistSceneId(uint32_t set, uint32_t id);
void ClearSceneObjectSetFlags(uint32_t set);
void ResetSceneObjectSet(uint32_t set, uint32_t a, uint32_t b, uint32_t flag);
void AccessSceneLayerPair(uint32_t set, uint32_t pair, uint32_t a, uint32_t b, uint32_t flag);
void RestartSceneLayerPair(uint32_t set, uint32_t pair, uint32_t source, uint32_t flag);

}  // namespace game
