// The draw slots as the model shaders read them: three render-side tables
// indexed by draw slot 0 to 15 (DrawSlotTables), loaded from ImageSlots.
// Render thread only.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace game {

// A vector of four floats per slot, two floats per slot and two texture
// object words per slot.
inline constexpr uint32_t kDrawSlotVectors = kRenderHandlersDataBlock + 0x9100;
inline constexpr uint32_t kDrawSlotValues = kRenderHandlersDataBlock + 0x9200;
inline constexpr uint32_t kDrawSlotTextures = kRenderHandlersDataBlock + 0x9280;
inline constexpr uint32_t kDrawSlotTablesEnd = kRenderHandlersDataBlock + 0x9300;

// Publishes a LightRecord as draw slot `index` (the ApplyDrawSlotRecord of
// the draw parameters): its two textures, its four floats, and its two
// floats v as 2v - 1.
void SetLightSlot(uint32_t index, uint32_t record);

}  // namespace game
