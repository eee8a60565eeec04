// The render-side objects that the graphics manager's render-object slots
// hold, and the shading tables of its start-up.
//
// Draw objects are in draw_objects.h, model nodes in model_nodes.h, the
// draw-slot table that the shading start-up makes in draw_slots.h.
// Render thread only.
#pragma once

#include <cstdint>

#include "game/render_handlers/draw_objects.h"
#include "game/render_handlers/model_nodes.h"

namespace game {

// Shading start-up and shut-down of the graphics manager: forward to
// InitDrawSlotTable and ReleaseShadingTables (also named InitSpriteTables and
// ReleaseSpriteTables).
void InitShadingTables();
void ShutdownShadingTables();

// The part count of the held draw object: the u32 at the address in its
// word 1 (0 for an empty object or an empty holder).
uint32_t LoadIndirectWord(uint32_t holder);
// DrawObjectPart on the held object.
void DrawObjectPartAt(uint32_t holder, uint32_t part);

}  // namespace game
