// Draw-list nodes: the disc-shaped quad meshes of the screen passes (the
// overlay mesh and the tinted disc), a vertex buffer and an index buffer
// drawn as a quad list, with their build, draw and release.
//
// The mesh is the least the screen passes need: spokes on an ellipse of the
// two radii at depth 0, one ring word per vertex from the caller's guest
// callback (called with the ring fraction), the centre last.
// Render thread only.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

// RadialMesh (= DrawListNode), 16 bytes from operator new.
struct RadialMesh {
  be<uint32_t> vertexBuffer;  // 0: none
  be<uint32_t> indexBuffer;   // 16-bit indices; 0: none
  be<uint32_t> vertexCount;   // rings x spokes + 1
  be<uint32_t> quadCount;     // rings x spokes
};
static_assert(sizeof(RadialMesh) == 16);
using DrawListNode = RadialMesh;

// Vertex declaration of the mesh vertices (x, y, z, ARGB).
inline constexpr uint32_t kRadialMeshDeclaration = 55;

// A new mesh of `rings` x `spokes` quads, 0 without memory. Counts below 1
// or whose vertices 16-bit indices cannot reach give a mesh without buffers
// (logged).
uint32_t CreateRadialMesh(int32_t rings, int32_t spokes, uint32_t callback, float r1, float r2);
uint32_t BuildRadialMesh(uint32_t mesh, int32_t rings, int32_t spokes, uint32_t callback, float r1, float r2);
// The holder is not read.
inline uint32_t CreateDrawListNode(uint32_t /*holder*/, int32_t rings, int32_t spokes, uint32_t callback, float r1,
                                   float r2) {
  return CreateRadialMesh(rings, spokes, callback, r1, r2);
}
// Declaration 55, stream 0 = the vertex buffer (stride 16), the index
// buffer, a quad list of every quad. A mesh without buffers draws nothing.
void DrawRadialMesh(uint32_t mesh);
void DrawDrawListNode(uint32_t node);
inline void ForwardDrawRadialMesh(uint32_t mesh) { DrawDrawListNode(mesh); }
// Releases the index and vertex buffers and clears their words.
void ReleaseDrawListBuffers(uint32_t node);
// Nothing for 0; otherwise the buffers, then the node itself.
void ReleaseDrawListNode(uint32_t node);
inline void ReleaseRadialMesh(uint32_t mesh) { ReleaseDrawListNode(mesh); }

}  // namespace game
