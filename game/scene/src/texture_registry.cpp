#include "game/scene/texture_registry.h"

#include "game/render_handlers/resource_map.h"
#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

uint32_t InitResourceMap(uint32_t entry_count) {
  LogStandInCall("Texture registry", "resource map for {} entries", entry_count);
  return InitTextureTable(entry_count);
}

uint32_t UnloadTextureGroup(uint32_t group_key) {
  LogStandInCall("Texture registry", "unload group {}", group_key);
  return 1;
}

uint32_t RegisterTextureByKey(uint32_t group_key, uint32_t key) {
  LogStandInCall("Texture registry", "RegisterTextureByKey: key {:08X} of group {} not registered", key, group_key);
  return 0;
}

void InitResourceSlotArray(uint32_t index) {
  auto i = GuestRef<ResourceKeyMap>(index);
  const uint32_t nodes = i->nodes;
  if (nodes == 0) return;
  const uint32_t count = i->nodeCapacity;
  for (uint32_t n = 0; n < count; ++n) {
    const uint32_t node = nodes + uint32_t(sizeof(ResourceMapNode)) * n;
    GuestRef<ResourceMapNode>(node)->greater = n + 1 < count ? node + uint32_t(sizeof(ResourceMapNode)) : 0;
  }
  i->freeNode = count != 0 ? nodes : 0;
  for (auto& bucket : i->buckets) bucket = index + uint32_t(offsetof(ResourceKeyMap, sentinel));
  i->nodeCount = 0;
}

}  // namespace game
