// What the draw parameters, the device reset and the sprite shading call of
// the model shading (the light directions, the global colour, the light
// slots) and of the model cull view, until those are built: each stores what
// it is given in globals of its own with the behaviour its callers rely on;
// SetupCullView sets up nothing and says so once ("[stand-in]"). Render
// thread only.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace game {

// DrawSlotTables, indexed by draw slot 0 to 15: a vector of four floats per
// slot, two floats per slot and two texture object words per slot.
inline constexpr uint32_t kDrawSlotVectors = kRenderHandlersDataBlock + 0x9100;
inline constexpr uint32_t kDrawSlotValues = kRenderHandlersDataBlock + 0x9200;
inline constexpr uint32_t kDrawSlotTextures = kRenderHandlersDataBlock + 0x9280;
// The light-direction table (three float4, w = 0) and the model light
// direction (float4).
inline constexpr uint32_t kLightDirections = kRenderHandlersDataBlock + 0x9300;
inline constexpr uint32_t kModelLightDirection = kRenderHandlersDataBlock + 0x9330;

// Entry `index` (0 to 2) of the light-direction table := (x, y, z, 0) from
// three floats at v; the model light direction likewise.
void SetLightDirection(int32_t index, uint32_t v);
void SetModelLightDirection(uint32_t v);
// The tint colour (MeshShadeParams +20) := four floats at c, also written
// into vertex and pixel constant 12 of the device, marked changed.
void SetGlobalColour(uint32_t c);
// Publishes an ImageSlot as draw slot `index` (the ApplyDrawSlotRecord of
// the draw parameters): its textures, its four floats and its two floats
// as 2v - 1.
void SetLightSlot(uint32_t index, uint32_t record);
void SetupCullView();

}  // namespace game
