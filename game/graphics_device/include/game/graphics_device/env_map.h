// Environment maps: a cube texture of the scene around one point, drawn in
// four passes instead of six. The caller draws its scene once for each face
// of a tetrahedron centred on the point into one face surface of edge x
// 2 edge pixels (faces 0 and 1 share the upper square, 2 and 3 the lower
// one, a diagonal clip plane between them); after the fourth face the
// builder resamples the four faces into the six faces of a cube target, one
// six-vertex strip per cube face that unfolds the tetrahedron.
//
// A builder is reached through a handle: a word (the cell) that holds the
// builder's address, 0 when there is none. The shared objects and matrix
// tables live in GraphicsManagerGlobals and are built by the first builder.
//
// A face index outside 0 to 3, and a cell that holds no builder (but for
// ReleaseEnvMapBuilder), are logged and change nothing; the accessors then
// return 0.
// Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/graphics_device/graphics_data.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kEnvMapFaceCount = 4;

struct EnvMapBuilder {
  be<int32_t> state;         // -1 idle, else the face pass most recently begun
  be<int32_t> edge;          // side of a face square in pixels
  be<uint32_t> cubeTarget;   // CubeTarget of the six cube faces
  be<uint32_t> faceSurface;  // ManagedTarget of edge x 2 edge
};
static_assert(sizeof(EnvMapBuilder) == 16);
static_assert(offsetof(EnvMapBuilder, faceSurface) == 12);

// One diagonal clip plane {a, b, c, d} of a face pass.
struct EnvMapClipPlane {
  be<float> a, b, c, d;
};
static_assert(sizeof(EnvMapClipPlane) == 16);
// The plane of `face` in EnvMapClipPlanes (the face is not checked).
inline rex::GuestRef<EnvMapClipPlane> EnvMapClipPlanes(uint32_t face) {
  return GuestRef<EnvMapClipPlane>(kEnvMapClipPlaneData + uint32_t(sizeof(EnvMapClipPlane)) * face);
}

// --- Handle operations ----------------------------------------------------------

// Allocates a builder and, when that succeeds, runs InitEnvMapBuilder; the
// cell gets the builder or 0.
void CreateEnvMapBuilder(uint32_t cell, int32_t edge, int32_t cube_edge, float near_distance, float far_distance);
// DestroyEnvMapBuilder and frees the builder when the cell holds one; the
// cell always becomes 0.
void ReleaseEnvMapBuilder(uint32_t cell);
void BeginEnvMapFace(uint32_t cell, uint32_t face, uint32_t colour);
void FinishEnvMap(uint32_t cell);
// Addresses of the face's entry of EnvMapFaceViews and EnvMapFaceProjections.
uint32_t GetEnvMapFaceView(uint32_t face);
uint32_t GetEnvMapFaceProjection(uint32_t face);
int32_t GetEnvMapFaceSize(uint32_t cell);
// The top row of the face's square: (face / 2) x edge.
int32_t GetEnvMapFaceTop(uint32_t cell, uint32_t face);
// The builder's CubeTarget; its first word is the cube texture.
uint32_t GetEnvMapCubeTarget(uint32_t cell);

// --- Record operations ----------------------------------------------------------

// The constructor: the first live builder builds the declaration, the strip
// and the matrix tables (with its near and far distances); every builder
// gets its face surface and cube target.
void InitEnvMapBuilder(uint32_t builder, int32_t edge, int32_t cube_edge, float near_distance, float far_distance);
// Releases the builder's targets and, with the last builder, the strip and
// the declaration; the matrix tables stay.
void DestroyEnvMapBuilder(uint32_t builder);
void CreateEnvMapDeclaration(uint32_t device);
void CreateEnvMapStrip(uint32_t device);

// --- Face passes and resampling -------------------------------------------------

// Face 0 binds the face surface, turns clip plane 0 on and clears both
// squares; every face sets its square's viewport and its clip plane.
void BeginEnvMapFacePass(uint32_t builder, uint32_t face, uint32_t colour);
// After face 3: resolves the face surface, turns the clip plane off and
// resamples into the cube target. Always leaves the builder idle.
void FinishEnvMapFaces(uint32_t builder);
void ResampleEnvMapToCube(uint32_t builder, uint32_t device);

// --- Transforms -----------------------------------------------------------------

// The look-at view of the face from the centre towards its corner direction.
void BuildEnvMapFaceView(uint32_t out, uint32_t face);
// The face's perspective, shifted and sheared so that the face's triangle
// fills its half of a square.
void BuildEnvMapFaceProjection(uint32_t out, uint32_t face, float near_distance, float far_distance);
// EnvMapCubeFaceTransforms: the view x projection of each cube face.
void BuildEnvMapCubeFaceTransforms();

}  // namespace game
