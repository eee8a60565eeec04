// The texture registry: named textures by group.
//
// This build has no registry of its own yet: its start-up and shut-down set
// up and release only the render thread's TextureTable, the group unload
// reports success and removes nothing, and RegisterTextureByKey registers
// nothing; each says so in the log ("[stand-in]"). The index reset of the
// keyed resource map is whole.
#pragma once

#include <cstdint>

namespace game {

// The group key of the effect textures.
inline constexpr uint32_t kEffectTextureGroup = 7;
// The group key of the render targets' textures.
inline constexpr uint32_t kRenderTargetTextureGroup = 4;

// Creates the keyed resource map for `entry_count` entries and sets up the
// TextureTable with the same capacity; 1 on success, 0 when the table could
// not be set up.
uint32_t InitResourceMap(uint32_t entry_count);
// Unloads every texture registered under the key; 1, or 0 when one could
// not be removed.
uint32_t UnloadTextureGroup(uint32_t group_key);
// Registers the key under the group with a new entry and writes packet 43;
// returns the slot, or 0 when the key exists. Here: always 0.
uint32_t RegisterTextureByKey(uint32_t group_key, uint32_t key);
// Resets the index of a keyed resource map (a ResourceKeyMap): with a node
// array, every node free in array order and every bucket empty.
void InitResourceSlotArray(uint32_t index);

}  // namespace game
