// The effect system's entries for the effects of view nodes: the emitters'
// effects (kind A to E and the random effect, each on the emitter's handle
// area with a 72-byte effect record). The effect simulation is not built
// yet: no effect is started (handles stay 0, said once) and stopping one
// does nothing.
#pragma once

#include <cstdint>

#include "game/particle_effects/effect_node_lists.h"

namespace game {

void EmitEffectForNodeA(uint32_t handle);                   // stops the kind-D effect
void EmitEffectForNodeB(uint32_t handle, uint32_t record);  // continues the random effect
void EmitEffectForNodeC(uint32_t handle, uint32_t record);  // continues the kind-D effect
void EmitEffectForNodeD(uint32_t handle, uint32_t record);  // starts the kind-D effect
void EmitEffectForNodeE(uint32_t handle);                   // stops the random effect
void EmitRandomEffectForNode(uint32_t handle, uint32_t record);
// The trail entries (FindUnusedEffectSlot, UpdateEffectFade,
// ClearEffectListCount, ReleaseEffectNodes): effect_node_lists.h.
// The request form of AttachLightEntry ({effect list, palette matrix, value,
// pass}), handed to an empty routine: no lasting effect.
void AttachLightRequest(uint32_t request);
// A node sprite's draw request (kNodeSpriteRequestBytes): the palette
// matrix copied (64 bytes), the sprite parameter (u32), the size and the
// value (floats). Least: the effect modules keep no sprite list yet; the
// request is checked and dropped (said once).
inline constexpr uint32_t kNodeSpriteRequestBytes = 80;
void DrawEffectSprites(uint32_t request);

}  // namespace game
