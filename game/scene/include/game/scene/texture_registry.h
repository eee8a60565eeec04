// The texture registry: named textures by group.
//
// This build has no registry yet: the start-up and the group unload report
// success and keep nothing.
#pragma once

#include <cstdint>

namespace game {

// The group key of the effect textures.
inline constexpr uint32_t kEffectTextureGroup = 7;

// Creates the keyed resource map for `entry_count` entries; 1 on success.
uint32_t InitResourceMap(uint32_t entry_count);
// Unloads every texture registered under the key; 1, or 0 when one could
// not be removed.
uint32_t UnloadTextureGroup(uint32_t group_key);

}  // namespace game
