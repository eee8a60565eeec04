// The render-side objects that the graphics manager's render-object slots
// hold, and the shading tables of its start-up.
//
// Draw objects are in draw_objects.h. This build has no model nodes or
// shading tables yet: a model node is made without groups, so its draws
// draw nothing, and the shading tables are not made. Each routine says so
// in the log ("[stand-in]"), the frequent ones once.
// Render thread only.
#pragma once

#include <cstdint>

#include "game/render_handlers/draw_objects.h"

namespace game {

// Shading start-up and shut-down of the graphics manager.
void InitShadingTables();
void ShutdownShadingTables();

// The part count of the held draw object: the u32 at the address in its
// word 1 (0 for an empty object or an empty holder).
uint32_t LoadIndirectWord(uint32_t holder);
// DrawObjectPart on the held object.
void DrawObjectPartAt(uint32_t holder, uint32_t part);

// Model nodes: built from a node data block into a holder word.
void CreateModelNode(uint32_t holder, uint32_t node_data);
void ReleaseModelNode(uint32_t holder);
uint32_t GetModelNodeGroupCount(uint32_t holder);
// Draws one LOD group of the held node; `use_set_b` picks the second set.
void DrawModelNodeGroupAt(uint32_t holder, uint32_t group, uint32_t unused, uint8_t use_set_b, float lod);
// Model shading around node draws.
void BeginModelDrawing(uint32_t a, uint32_t b);
void EndModelDrawing(uint32_t a, uint32_t b);

}  // namespace game
