#include "game/scene_objects/scene_object_set.h"

#include <cstring>

#include "console/heap.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr const char* kService = "scene object set";

auto Set(uint32_t set) { return GuestRef<SceneObjectSet>(set); }

}  // namespace

uint32_t CreateSceneObjectSet(uint32_t block) {
  std::memset(GuestToHost(block), 0, sizeof(SceneObjectSet));
  const uint32_t layers = console::OperatorNew(kSceneLayerCount * kSceneLayerBytes);
  for (uint32_t i = 0; i < kSceneLayerCount; ++i) ConstructSceneLayer(layers + i * kSceneLayerBytes);
  Set(block)->layers = layers;
  return block;
}

void LoadSceneObjectSet(uint32_t set, uint32_t data, int32_t loop_length, uint32_t pair) {
  auto s = Set(set);
  if (data == 0) {
    s->active = 0;
    return;
  }
  s->context = Load<uint32_t>(pair);
  s->owner = Load<uint32_t>(pair + 4);
  s->loopLength = loop_length;
  s->data = data;
  s->nodeTable = s->context + kContextNodeTableOffset;
  s->active = 1;
  static StandInOnce once;
  once.Log(kService, "load: no scene object instances or layer entries are made");
}

void UnloadSceneObjectSet(uint32_t set) { Set(set)->active = 0; }

void DestroySceneObjectSet(uint32_t set) {
  auto s = Set(set);
  console::OperatorDelete(s->layers);
  s->layers = 0;
}

void UpdateSceneObjectSet(uint32_t set, float, uint32_t hold) {
  auto s = Set(set);
  if (s->active == 0) return;
  if (hold == 0) s->frame = s->frame + 1;
}

void EnlistSceneId(uint32_t, uint32_t id) {
  static StandInOnce once;
  once.Log(kService, "EnlistSceneId {}: no instance table to mark", id);
}

void ClearSceneObjectSetFlags(uint32_t set) {
  auto s = Set(set);
  if (s->active == 0) return;
  s->word56 = 0;
  s->byte60 = 0;
}

void ResetSceneObjectSet(uint32_t set, uint32_t, uint32_t, uint32_t) {
  if (Set(set)->active == 0) return;
  static StandInOnce once;
  once.Log(kService, "reset: no layers or instances to reset");
}

void AccessSceneLayerPair(uint32_t set, uint32_t pair, uint32_t a, uint32_t b, uint32_t) {
  if (pair >= 4) return;
  auto s = Set(set);
  s->pairWordA[pair] = a;
  s->pairWordB[pair] = b;
}

void RestartSceneLayerPair(uint32_t set, uint32_t pair, uint32_t, uint32_t) {
  if (pair >= 4) return;
  auto s = Set(set);
  if (s->pairEnabled[pair] == 0) return;
  s->pairEnabled[pair] = 0;
}

}  // namespace game
