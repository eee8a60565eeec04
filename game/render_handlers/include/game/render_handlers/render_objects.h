// The render-side objects that the graphics manager's render-object slots
// hold, and the shading tables of its start-up.
//
// This build has no model geometry, materials or shading yet: a draw object
// is made without parts and a model node without groups, so their draws
// draw nothing, and the shading tables are not made. Each routine says so
// in the log ("[stand-in]"), the frequent ones once.
// Render thread only.
#pragma once

#include <cstdint>

namespace game {

// Shading start-up and shut-down of the graphics manager.
void InitShadingTables();
void ShutdownShadingTables();

// Draw objects: built from a geometry block into a holder word.
void CreateDrawObject(uint32_t holder, uint32_t geometry, uint8_t flag);
// Destroys and frees the held object; the holder word becomes 0.
void ReleaseDrawObject(uint32_t holder);
// The u32 at the address held in word 1 of the held object: its part count.
uint32_t LoadIndirectWord(uint32_t holder);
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
