#include "game/scene/texture_registry.h"

#include "game/support/stand_in.h"

namespace game {

uint32_t InitResourceMap(uint32_t entry_count) {
  LogStandInCall("Texture registry", "resource map for {} entries", entry_count);
  return 1;
}

uint32_t UnloadTextureGroup(uint32_t group_key) {
  LogStandInCall("Texture registry", "unload group {}", group_key);
  return 1;
}

}  // namespace game
