/*
 * Switches the device between the scene's colour and depth targets and gives access to the other
 * shared targets. The globals CurrentColourTarget and CurrentDepthTarget remember the chosen pair,
 * so that it can be bound again after the device's targets were cleared or changed.
 */
#include "game/graphics_device/target_set.h"

#include "console/d3d.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/target_records.h"
#include "game/math/math_data.h"
#include "graphics_internal.h"

namespace game {

using graphics_internal::BindTarget;
using graphics_internal::CurrentDevice;
using graphics_internal::ResolveTarget;
using graphics_internal::TargetTextureOf;

namespace {

// The device surface of a TargetSurface record, none for no record.
uint32_t DepthSurfaceOf(uint32_t record) {
  return record != 0 ? uint32_t(GuestRef<TargetSurface>(record)->surface) : 0;
}

}  // namespace

void SetRenderTargetSet() {
  auto g = GraphicsGlobals();
  BindTarget(g->SceneTarget, g->Device, 0);
  g->CurrentColourTarget = g->SceneTarget;
  RestoreDepthSurface();
}

// Puts back the depth surface alone and leaves the colour target as it is. With no scene depth
// record, the device gets surface 0.
void RestoreDepthSurface() {
  auto g = GraphicsGlobals();
  console::SetDepthStencilSurface(g->Device, DepthSurfaceOf(g->SceneDepthSurface));
  g->CurrentDepthTarget = g->SceneDepthSurface;
}

void RebindCurrentTargets() {
  auto g = GraphicsGlobals();
  BindTarget(g->CurrentColourTarget, g->Device, 0);
  console::SetDepthStencilSurface(g->Device, DepthSurfaceOf(g->CurrentDepthTarget));
}

// Clears the device only. The current-target globals keep their values, which is what lets
// RebindCurrentTargets undo this.
void UnbindRenderTargets() {
  const uint32_t device = CurrentDevice();
  console::SetRenderTarget(device, 0, 0);
  console::SetDepthStencilSurface(device, 0);
}

void ResolveSceneTarget() { ResolveTarget(GraphicsGlobals()->SceneTarget); }

uint32_t GetSceneTargetTexture() { return TargetTextureOf(GraphicsGlobals()->SceneTarget); }

void ResolveDisplayTarget() { ResolveTarget(GraphicsGlobals()->DisplayTarget); }

uint32_t GetDisplayTargetTexture() { return TargetTextureOf(GraphicsGlobals()->DisplayTarget); }

uint32_t GetReducedTarget(uint32_t index) {
  auto g = GraphicsGlobals();
  switch (index) {
    case 0: return g->ReducedTargetA;
    case 1: return g->ReducedTargetB;
    // Every index from 2 up gives the third target.
    default: return *ReducedTargetC();
  }
}

void ApplyGameViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  // The viewport is built in a shared guest scratch block, so all six fields are set before each
  // use.
  auto v = GuestRef<console::GuestViewport>(graphics_internal::kScratchViewport);
  v->X = x;
  v->Y = y;
  v->Width = width;
  v->Height = height;
  v->MinZ = Load<float>(kImageZero);
  v->MaxZ = Load<float>(kImageOne);
  console::SetViewport(CurrentDevice(), graphics_internal::kScratchViewport);
}

}  // namespace game
