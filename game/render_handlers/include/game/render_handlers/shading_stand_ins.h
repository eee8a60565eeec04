// What the draw parameters, the device reset and the sprite shading call of
// the model shading constants (the light directions and the global colour)
// and of the model cull view, until those are built: the setters store what
// they are given, with the behaviour their callers rely on, in globals of
// their own; SetupCullView sets up nothing and says so once ("[stand-in]").
// The model shading's own build replaces this file whole. Render thread
// only.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace game {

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
void SetupCullView();

}  // namespace game
