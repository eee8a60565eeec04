// Environment map face passes and the resampling into the cube target.
#include <bit>

#include "console/d3d.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/env_map.h"
#include "game/graphics_device/managed_targets.h"
#include "game/graphics_device/render_globals.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/view_render/view_transforms.h"
#include "graphics_internal.h"

namespace game {

namespace gi = graphics_internal;

namespace {

constexpr uint32_t kResampleProgram = 5;
// Three position floats and two texture coordinates, 5 x 4 bytes, matching the elements written to
// kEnvMapStripElements.
constexpr uint32_t kStripStride = 20;
constexpr uint32_t kStripVertices = 6;
constexpr uint32_t kLastFace = kEnvMapFaceCount - 1;
// Colour targets 0 to 3 and depth.
constexpr uint32_t kFaceClearFlags = console::kClearColourTargets | console::kClearDepth;

}  // namespace

// Faces must be begun from 0 to 3. Only face 0 binds and clears the surface, and the later ones
// draw into what is then bound; FinishEnvMapFaces expects face 3 to be the last begun.
void BeginEnvMapFacePass(uint32_t builder, uint32_t face, uint32_t colour) {
  if (!gi::IsEnvMapFace("BeginEnvMapFacePass", face)) return;
  auto b = GuestRef<EnvMapBuilder>(builder);
  const uint32_t device = gi::CurrentDevice();
  const float z = Load<float>(kImageZero);
  b->state = int32_t(face);
  if (face == 0) {
    BindManagedTargets(b->faceSurface);
    SetDeviceRenderState(device, kClipPlaneEnableState, 1);
    // Clears the whole surface once for all four faces. Depth goes to 0, the far end under the
    // greater-or-equal depth test.
    console::ClearBoundTargets(device, 0, 0, kFaceClearFlags, colour, z, 0, 0);
  }
  const int32_t edge = b->edge;
  auto viewport = GuestRef<console::GuestViewport>(gi::kScratchViewport);
  viewport->X = 0;
  viewport->Y = uint32_t(int32_t(face / 2) * edge);
  viewport->Width = uint32_t(edge);
  viewport->Height = uint32_t(edge);
  viewport->MinZ = z;
  viewport->MaxZ = Load<float>(kImageOne);
  console::SetViewport(device, gi::kScratchViewport);
  // The plane's a and b cut the square along its diagonal, with opposite signs for even and odd
  // faces, so the pair sharing a square doesn't overdraw each other. Dividing by the edge keeps
  // the shift the same fraction of a pixel at any size: 0.5 / 256 is about 0.00195.
  const float factor = Load<float>(face % 2 == 0 ? kImageOneHalf : kEnvMapOddPlaneOffset);
  EnvMapClipPlanes(face)->d = factor / float(edge);
  console::SetClipPlane(device, 0, EnvMapClipPlanes(face).address());
}

// The state returns to -1 in either case, so a second call without new passes resamples nothing.
void FinishEnvMapFaces(uint32_t builder) {
  auto b = GuestRef<EnvMapBuilder>(builder);
  if (b->state == int32_t(kLastFace)) {
    const uint32_t device = gi::CurrentDevice();
    // The resolve has to precede the resampling, which reads the surface as a texture. The clip
    // plane is switched off too, or it would cut the cube faces.
    ResolveManagedTarget(b->faceSurface);
    SetDeviceRenderState(device, kClipPlaneEnableState, 0);
    ResampleEnvMapToCube(builder, device);
  }
  b->state = -1;
}

// Draws the unfolded tetrahedron once for each cube face, with positions as directions from the
// centre and texture coordinates picking the place in the face surface. Only the matrix and the
// bound target differ between rounds.
void ResampleEnvMapToCube(uint32_t builder, uint32_t device) {
  auto b = GuestRef<EnvMapBuilder>(builder);
  auto g = GraphicsGlobals();
  SetDeviceRenderState(device, kCullModeState, kCullNone);
  SetDeviceRenderState(device, kDepthTestState, 0);
  SetDeviceRenderState(device, kAlphaTestState, 0);
  SetDeviceRenderState(device, kAlphaBlendState, 0);
  SetDeviceSamplerState(device, 0, kAddressUState, kAddressClamp);
  SetDeviceSamplerState(device, 0, kAddressVState, kAddressClamp);
  const float u = Load<float>(kImageOne);
  for (uint32_t i = 0; i < kCubeFaceCount; ++i) {
    BindCubeTargetFace(b->cubeTarget, i);
    console::SetVertexDeclaration(device, g->EnvMapDeclaration);
    console::SetPixelShader(device, PixelShaderAt(kResampleProgram));
    console::SetVertexShader(device, VertexShaderAt(kResampleProgram));
    console::SetTexture(device, 0, LoadWordIfSet(b->faceSurface));
    const uint32_t transform = kGraphicsManagerGlobalsAddress +
                               uint32_t(offsetof(GraphicsManagerGlobals, EnvMapCubeFaceTransforms)) +
                               i * uint32_t(sizeof(Matrix4x4));
    // Four registers take the four rows of this face's combined view and projection.
    console::SetVertexShaderConstantF(device, 0, transform, 4);
    SetPixelConstant(device, 0, u, u, u, u);
    console::SetStreamSource(device, 0, g->EnvMapStripBuffer, 0, kStripStride);
    console::DrawStreamVertices(device, console::kPrimitiveTriangleStrip, 0, kStripVertices);
    // Each face is resolved before the next one is bound.
    ResolveCubeTargetFace(b->cubeTarget, i);
  }
  // These are fixed values, not the ones found on entry, so a caller with other settings must set
  // them again.
  SetDeviceSamplerState(device, 0, kAddressUState, kAddressWrap);
  SetDeviceSamplerState(device, 0, kAddressVState, kAddressWrap);
  SetDeviceRenderState(device, kCullModeState, kCullCounterClockwise);
  SetDeviceRenderState(device, kAlphaTestState, 1);
  SetDeviceRenderState(device, kAlphaBlendState, 1);
  SetDeviceRenderState(device, kDepthTestState, 1);
}

}  // namespace game
