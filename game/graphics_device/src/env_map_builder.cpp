// Environment map builders: creation and release, the shared declaration,
// strip and matrix tables, and the accessors of the 3D views.
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/d3d.h"
#include "console/heap.h"
#include "game/graphics_device/env_map.h"
#include "game/graphics_device/managed_targets.h"
#include "game/graphics_device/render_globals.h"
#include "game/support/log.h"
#include "graphics_internal.h"

namespace game {

namespace {

constexpr uint32_t kFaceFormatIndex = 0;
constexpr uint8_t kRenderTargetFlag = 1;
// The strip buffer's usage and pool.
constexpr uint32_t kStripUsage = 8;
constexpr uint32_t kStripPool = 1;

// Gives the guest address of a globals field, for callees that take guest addresses instead of
// host references.
uint32_t GlobalsField(std::size_t offset) { return kGraphicsManagerGlobalsAddress + uint32_t(offset); }

}  // namespace

namespace graphics_internal {

// A cell is the guest address of a word that holds a builder's address. A zero cell and a cell
// that holds zero both log under the caller's name and give 0, so callers need to test only the
// result.
uint32_t EnvMapBuilderIn(const char* routine, uint32_t cell) {
  const uint32_t builder = cell != 0 ? Load<uint32_t>(cell) : 0;
  if (builder == 0) {
    if (auto* log = CoreLogger()) log->error("{}: the cell {:#x} holds no environment map builder", routine, cell);
  }
  return builder;
}

// The index is unsigned, so a negative value passed in arrives as a huge one and fails the same
// single comparison.
bool IsEnvMapFace(const char* routine, uint32_t face) {
  if (face < kEnvMapFaceCount) return true;
  if (auto* log = CoreLogger()) log->error("{}: face {} is not a tetrahedron face; ignored", routine, face);
  return false;
}

}  // namespace graphics_internal

using graphics_internal::EnvMapBuilderIn;
using graphics_internal::IsEnvMapFace;

// The cell's previous word is overwritten without being released, so an earlier builder must go
// through ReleaseEnvMapBuilder first. If the allocation fails, the cell receives 0, which
// EnvMapBuilderIn later reports.
void CreateEnvMapBuilder(uint32_t cell, int32_t edge, int32_t cube_edge, float near_distance, float far_distance) {
  if (cell == 0) {
    if (auto* log = CoreLogger()) log->error("CreateEnvMapBuilder: no cell; nothing created");
    return;
  }
  const uint32_t builder = console::OperatorNew(sizeof(EnvMapBuilder));
  if (builder != 0) InitEnvMapBuilder(builder, edge, cube_edge, near_distance, far_distance);
  Store<uint32_t>(cell, builder);
}

// Safe to repeat on the same cell: the first call leaves 0 there, and the next one then skips the
// destruction.
void ReleaseEnvMapBuilder(uint32_t cell) {
  if (cell == 0) {
    if (auto* log = CoreLogger()) log->error("ReleaseEnvMapBuilder: no cell");
    return;
  }
  if (const uint32_t builder = Load<uint32_t>(cell); builder != 0) {
    // Must come before the delete, because the target handles are read from the builder's own
    // memory.
    DestroyEnvMapBuilder(builder);
    console::OperatorDelete(builder);
  }
  Store<uint32_t>(cell, 0);
}

void BeginEnvMapFace(uint32_t cell, uint32_t face, uint32_t colour) {
  if (const uint32_t builder = EnvMapBuilderIn("BeginEnvMapFace", cell); builder != 0) {
    BeginEnvMapFacePass(builder, face, colour);
  }
}

void FinishEnvMap(uint32_t cell) {
  if (const uint32_t builder = EnvMapBuilderIn("FinishEnvMap", cell); builder != 0) FinishEnvMapFaces(builder);
}

// Returns an address inside the shared table, not a copy. A matrix is 16 floats or 64 bytes, so
// face 2 starts 128 bytes in. The table is filled when the first live builder is initialised.
uint32_t GetEnvMapFaceView(uint32_t face) {
  if (!IsEnvMapFace("GetEnvMapFaceView", face)) return 0;
  return GlobalsField(offsetof(GraphicsManagerGlobals, EnvMapFaceViews)) + face * 64;
}

uint32_t GetEnvMapFaceProjection(uint32_t face) {
  if (!IsEnvMapFace("GetEnvMapFaceProjection", face)) return 0;
  return GlobalsField(offsetof(GraphicsManagerGlobals, EnvMapFaceProjections)) + face * 64;
}

int32_t GetEnvMapFaceSize(uint32_t cell) {
  const uint32_t builder = EnvMapBuilderIn("GetEnvMapFaceSize", cell);
  return builder != 0 ? int32_t(GuestRef<EnvMapBuilder>(builder)->edge) : 0;
}

// Two faces share one square and the two squares are stacked. With an edge of 256, faces 0 and 1
// give 0, and faces 2 and 3 give 256. This must agree with the viewport set in
// BeginEnvMapFacePass.
int32_t GetEnvMapFaceTop(uint32_t cell, uint32_t face) {
  const uint32_t builder = EnvMapBuilderIn("GetEnvMapFaceTop", cell);
  if (builder == 0 || !IsEnvMapFace("GetEnvMapFaceTop", face)) return 0;
  return int32_t(face / 2) * GuestRef<EnvMapBuilder>(builder)->edge;
}

uint32_t GetEnvMapCubeTarget(uint32_t cell) {
  const uint32_t builder = EnvMapBuilderIn("GetEnvMapCubeTarget", cell);
  return builder != 0 ? uint32_t(GuestRef<EnvMapBuilder>(builder)->cubeTarget) : 0;
}

// The declaration, strip and matrix tables are shared by all live builders and made only when the
// count rises from 0. Near and far distances therefore take effect only for that first builder;
// later ones use the projections already there.
void InitEnvMapBuilder(uint32_t builder, int32_t edge, int32_t cube_edge, float near_distance, float far_distance) {
  auto g = GraphicsGlobals();
  const int32_t live = g->EnvMapBuilderCount;
  g->EnvMapBuilderCount = live + 1;
  if (live == 0) {
    const uint32_t device = g->Device;
    CreateEnvMapDeclaration(device);
    CreateEnvMapStrip(device);
    for (uint32_t face = 0; face < kEnvMapFaceCount; ++face) {
      BuildEnvMapFaceView(GlobalsField(offsetof(GraphicsManagerGlobals, EnvMapFaceViews)) + face * 64, face);
      BuildEnvMapFaceProjection(GlobalsField(offsetof(GraphicsManagerGlobals, EnvMapFaceProjections)) + face * 64,
                                face, near_distance, far_distance);
    }
    BuildEnvMapCubeFaceTransforms();
  }
  auto b = GuestRef<EnvMapBuilder>(builder);
  b->edge = edge;
  // No face has begun. FinishEnvMapFaces resamples only when this has reached the last face.
  b->state = -1;
  // Twice as high as wide, since four faces lie two to a square: an edge of 256 gives 256 x 512.
  b->faceSurface = CreateManagedSurface(uint32_t(edge), 2 * uint32_t(edge), kFaceFormatIndex, kRenderTargetFlag);
  b->cubeTarget = CreateCubeTarget(uint32_t(cube_edge), kFaceFormatIndex, kRenderTargetFlag);
}

// Counterpart of InitEnvMapBuilder, to be called once for each initialised builder, or the shared
// count goes wrong. The last one out releases the strip buffer and the declaration; the matrix
// tables own nothing and are simply rebuilt by the next first builder.
void DestroyEnvMapBuilder(uint32_t builder) {
  auto b = GuestRef<EnvMapBuilder>(builder);
  ReleaseCubeTarget(b->cubeTarget);
  b->cubeTarget = 0;
  ReleaseManagedResource(b->faceSurface);
  b->faceSurface = 0;
  auto g = GraphicsGlobals();
  g->EnvMapBuilderCount = int32_t(g->EnvMapBuilderCount) - 1;
  if (g->EnvMapBuilderCount != 0) return;
  graphics_internal::ReleaseResourceWord(g->EnvMapStripBuffer);
  if (const uint32_t declaration = g->EnvMapDeclaration; declaration != 0) {
    console::ReleaseVertexDeclaration(declaration);
    g->EnvMapDeclaration = 0;
  }
}

void CreateEnvMapDeclaration(uint32_t) {
  GraphicsGlobals()->EnvMapDeclaration = console::CreateVertexDeclaration(kEnvMapStripElements);
}

void CreateEnvMapStrip(uint32_t device) {
  const uint32_t buffer = console::CreateVertexBuffer(device, kEnvMapStripBytes, kStripUsage, kStripPool);
  GraphicsGlobals()->EnvMapStripBuffer = buffer;
  const uint32_t data = console::LockBuffer(buffer, 0, 0, 0);
  if (data == 0) return;  // no buffer: the library said why
  // Copied byte for byte, so the floats keep the guest's byte order. Both addresses are guest ones
  // and must be translated for the host's memcpy.
  std::memcpy(GuestToHost(data), GuestToHost(kEnvMapStripVertices), kEnvMapStripBytes);
  console::UnlockBuffer(buffer);
}

}  // namespace game
