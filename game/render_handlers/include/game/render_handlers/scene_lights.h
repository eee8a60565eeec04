// The scene's lighting for model parts: the scene light constants (VS/PS 0
// to 4) from a light set (an ImageSlotSet) and the current ShadeRecord, the
// hemisphere pair, light slots 0 to 2 and the lighting mode byte (the
// draw-slot flag byte of the draw parameters); the scene model pass's
// set-up; projector A's reset. Render thread only.
#pragma once

#include <cstdint>

namespace game {

// With A0 = slotA[0], V = vectorC and B0 = slotB[0] of the current
// ShadeRecord and tint (k0, k1, k2) at `tint`: register 0 = colour A x
// (A0 k), 3 = colour B x (V k), 4 = (B0, 0), each w 0; registers 1 and 2
// are zero. B0 becomes light direction 0; the five registers go to both
// shaders; the hemisphere pair from the set's values a and b; light slots
// 0 to 2 from the set's records; the lighting mode byte = `mode`. Without
// a current draw context the ShadeRecord's vectors count as zero.
void SetSceneLights(uint32_t light_set, uint32_t tint, uint8_t mode);

// Part culling on, no index buffer bound (ResetDeviceDrawState), shading
// factor 1 and the default scene colour as the global colour (packet 35's
// routine).
void BeginSceneModelPass();

// Projector A without a texture and with the tint of the default projector
// colour.
void SetDefaultProjectorState();

}  // namespace game
