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
// The same request form with no matrix: the list's effect count is cleared
// for the pass. Least: nothing to clear while no effect starts.
void ClearEffectListCount(uint32_t request);

}  // namespace game
