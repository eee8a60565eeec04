/*
 * Builds, draws and frees a mesh of quads arranged in rings around a centre. The build writes the
 * vertices spoke by spoke with the centre last, and the indices rely on exactly that order. The
 * RadialMesh record owns its two buffers; a buffer word of 0 means there is none, and drawing then
 * does nothing. Release the buffers through the record before its memory goes.
 */
#include "game/render_handlers/draw_list_nodes.h"

#include <cmath>

#include "console/d3d.h"
#include "console/d3d_resources.h"
#include "console/heap.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/render_globals.h"
#include "game/render_handlers/mesh_data.h"
#include "game/render_handlers/render_constants.h"
#include "game/support/log.h"
#include <spdlog/spdlog.h>
#include "handler_internal.h"

namespace game {

namespace {

constexpr uint32_t kQuadListPrimitive = 13;
using handler_internal::kBufferUsage;

}  // namespace

// Returns 0 only when the record cannot be allocated; a refused size still gives a record, with no
// buffers.
uint32_t CreateRadialMesh(int32_t rings, int32_t spokes, uint32_t callback, float r1, float r2) {
  const uint32_t mesh = console::OperatorNew(sizeof(RadialMesh));
  return mesh != 0 ? BuildRadialMesh(mesh, rings, spokes, callback, r1, r2) : 0;
}

uint32_t BuildRadialMesh(uint32_t mesh, int32_t rings, int32_t spokes, uint32_t callback, float r1, float r2) {
  auto m = GuestRef<RadialMesh>(mesh);
  *m = {};
  // The product is taken in 64 bits so that large arguments cannot wrap past the limit test. With
  // 4 rings and 8 spokes there are 32 quads and 33 vertices.
  const int64_t quads = int64_t(rings) * spokes;
  if (rings < 0 || spokes < 0 || quads + 1 > kRadialMeshMaxVertices) {
    if (auto* log = CoreLogger()) log->error("radial mesh of {} rings by {} spokes: not built", rings, spokes);
    return mesh;
  }
  const uint32_t device = GraphicsGlobals()->Device;
  const uint32_t vertex_count = uint32_t(quads) + 1;
  m->vertexCount = vertex_count;
  m->quadCount = uint32_t(quads);
  const float depth = Load<float>(MeshDepth), zero = Load<float>(ZeroConstant), turn = Load<float>(FullTurn);
  m->vertexBuffer = console::CreateVertexBuffer(device, 16 * vertex_count, kBufferUsage, 0);
  if (const uint32_t vb = m->vertexBuffer; vb != 0) {
    if (uint32_t at = console::LockBuffer(vb, 0, 0, 0); at != 0) {
      auto put = [&at, depth](float x, float y, uint32_t word) {
        Store<float>(at, x);
        Store<float>(at + 4, y);
        Store<float>(at + 8, depth);
        Store<uint32_t>(at + 12, word);
        at += 16;
      };
      for (int32_t s = 0; s < spokes; ++s) {
        const float theta = float(s) * turn / float(spokes);
        const float x = float(double(r1) * std::cos(double(theta)));
        const float y = float(double(r2) * std::sin(double(theta)));
        for (int32_t k = 1; k <= rings; ++k) {
          // The rings of a spoke share one position and differ by the callback's word. It gets the
          // square root of the ring fraction: with 4 rings 0.5, 0.707, 0.866 and 1.
          put(x, y, CallGuest<uint32_t>(callback, std::sqrt(float(k) / float(rings))));
        }
      }
      put(zero, zero, CallGuest<uint32_t>(callback, zero));
      console::UnlockBuffer(vb);
    }
  }
  m->indexBuffer = console::CreateIndexBuffer(device, 8 * uint32_t(quads), kBufferUsage, 0);
  // A mesh without quads has no indices to write, so the lock is skipped.
  if (const uint32_t ib = m->indexBuffer; ib != 0 && quads != 0) {
    if (uint32_t at = console::LockBuffer(ib, 0, 0, 0); at != 0) {
      const auto vertex = [rings](int32_t s, int32_t k) { return uint16_t(s * rings + (k - 1)); };
      const uint16_t centre = uint16_t(vertex_count - 1);
      for (int32_t s = 0; s < spokes; ++s) {
        // The last spoke joins up with spoke 0 and closes the ring.
        const int32_t n = (s + 1) % spokes;
        for (int32_t k = 1; k <= rings; ++k) {
          // The innermost ring has no ring inside it, so both inner corners are the centre and the
          // quad shrinks to a triangle. With 4 rings and 8 spokes, spoke 7 and ring 1 give 28, 32,
          // 32, 0.
          const uint16_t quad[4] = {vertex(s, k), k == 1 ? centre : vertex(s, k - 1),
                                    k == 1 ? centre : vertex(n, k - 1), vertex(n, k)};
          for (uint16_t index : quad) {
            Store<uint16_t>(at, index);
            at += 2;
          }
        }
      }
      console::UnlockBuffer(ib);
    }
  }
  return mesh;
}

void DrawRadialMesh(uint32_t mesh) {
  auto m = GuestRef<RadialMesh>(mesh);
  if (m->vertexBuffer == 0 || m->indexBuffer == 0) return;
  const uint32_t device = GraphicsGlobals()->Device;
  console::SetVertexDeclaration(device, VertexDeclarationAt(kRadialMeshDeclaration));
  console::SetStreamSource(device, 0, m->vertexBuffer, 0, 16);
  console::SetIndices(device, m->indexBuffer);
  console::DrawIndexedStreamVertices(device, kQuadListPrimitive, 0, 0, 4 * m->quadCount);
}

// Clearing each word after its release lets this run again without releasing a buffer twice.
void ReleaseDrawListBuffers(uint32_t node) {
  auto n = GuestRef<RadialMesh>(node);
  if (n->indexBuffer != 0) console::ReleaseResource(n->indexBuffer);
  n->indexBuffer = 0;
  if (n->vertexBuffer != 0) console::ReleaseResource(n->vertexBuffer);
  n->vertexBuffer = 0;
}

void ReleaseDrawListNode(uint32_t node) {
  if (node == 0) return;
  ReleaseDrawListBuffers(node);
  console::OperatorDelete(node);
}

}  // namespace game
