// The effect system's entries for the effects of view nodes: the emitters'
// effects (kind A to E and the random effect, each on the emitter's handle
// area with a 72-byte effect record) and the effect slots of the nodes'
// effect groups. The effect simulation is not built yet: no effect is
// started (handles stay 0, said once) and stopping one does nothing.
#pragma once

#include <cstdint>

namespace game {

void EmitEffectForNodeA(uint32_t handle);                   // stops the kind-D effect
void EmitEffectForNodeB(uint32_t handle, uint32_t record);  // continues the random effect
void EmitEffectForNodeC(uint32_t handle, uint32_t record);  // continues the kind-D effect
void EmitEffectForNodeD(uint32_t handle, uint32_t record);  // starts the kind-D effect
void EmitEffectForNodeE(uint32_t handle);                   // stops the random effect
void EmitRandomEffectForNode(uint32_t handle, uint32_t record);
// A 16-byte slot request {handle address, two words, parameter record}:
// stores the address of a free effect slot in the handle, 0 when none.
void FindUnusedEffectSlot(uint32_t request);
// A 16-byte fade request {effect list, palette matrix, value, pass}: the
// list's effects follow the matrix and fade with the value. Nothing runs
// without started effects: no lasting effect.
void UpdateEffectFade(uint32_t request);
// The same request form with no matrix: the effect count (second word) of
// the request's effect list is set to 0; a request without a list changes
// nothing.
void ClearEffectListCount(uint32_t request);
// The request form of AttachLightEntry ({effect list, palette matrix, value,
// pass}), handed to an empty routine: no lasting effect.
void AttachLightRequest(uint32_t request);
// Releases the node lists of the two node effect groups. Least: the effect
// system builds no node lists yet, so there is nothing to release.
void ReleaseEffectNodes();
// A node sprite's draw request (kNodeSpriteRequestBytes): the palette
// matrix copied (64 bytes), the sprite parameter (u32), the size and the
// value (floats). Least: the effect modules keep no sprite list yet; the
// request is checked and dropped (said once).
inline constexpr uint32_t kNodeSpriteRequestBytes = 80;
void DrawEffectSprites(uint32_t request);

}  // namespace game
