// Radial meshes (RadialMesh, also DrawListNode): disc-shaped meshes of
// spokes and rings in a vertex buffer and a 16-bit index buffer, drawn as a
// quad list. Every spoke vertex lies on the outer ellipse of the two radii
// at depth MeshDepth; the rings are told apart only by the ring word that
// the mesh's guest callback (RingWordCallback) computes from the ring
// fraction sqrt(k / R). The screen passes make one each at their set-up.
// Render thread only.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

// RadialMesh, 16 bytes from operator new.
struct RadialMesh {
  be<uint32_t> vertexBuffer;  // 0: none
  be<uint32_t> indexBuffer;   // 16-bit indices; 0: none
  be<uint32_t> vertexCount;   // rings x spokes + 1
  be<uint32_t> quadCount;     // rings x spokes
};
static_assert(sizeof(RadialMesh) == 16);
using DrawListNode = RadialMesh;

// Vertex declaration of the mesh vertices (x, y, z, ring word).
inline constexpr uint32_t kRadialMeshDeclaration = 55;
// 16-bit indices reach this many vertices.
inline constexpr int64_t kRadialMeshMaxVertices = 65536;

// A new mesh of `rings` x `spokes` quads, 0 without memory.
uint32_t CreateRadialMesh(int32_t rings, int32_t spokes, uint32_t callback, float r1, float r2);
inline uint32_t CreateDrawListNode(int32_t rings, int32_t spokes, uint32_t callback, float r1, float r2) {
  return CreateRadialMesh(rings, spokes, callback, r1, r2);
}
// Fills the mesh: spoke s, ring k (k = 1 .. R) is vertex s x R + k - 1, the
// centre vertex R x S; quads spoke by spoke, ring by ring, the first of each
// spoke a triangle through the centre, the last spoke wrapping to spoke 0.
// With R or S 0 only the centre vertex is written (an empty index buffer).
// Negative counts or more vertices than 16-bit indices reach give a mesh
// without buffers (logged); a buffer the device refuses is not written.
uint32_t BuildRadialMesh(uint32_t mesh, int32_t rings, int32_t spokes, uint32_t callback, float r1, float r2);
// Declaration 55, stream 0 = the vertex buffer (stride 16), the index
// buffer, a quad list of every quad. A mesh without buffers draws nothing.
void DrawRadialMesh(uint32_t mesh);
inline void DrawDrawListNode(uint32_t node) { DrawRadialMesh(node); }
inline void ForwardDrawRadialMesh(uint32_t mesh) { DrawRadialMesh(mesh); }
// Releases the index and vertex buffers and clears their words.
void ReleaseDrawListBuffers(uint32_t node);
// Nothing for 0; otherwise the buffers, then the node itself.
void ReleaseDrawListNode(uint32_t node);
inline void ReleaseRadialMesh(uint32_t mesh) { ReleaseDrawListNode(mesh); }

}  // namespace game
