/*
 * Brings the drawn scene to the display and presents it. DrawTargetCopy resolves the scene and
 * draws it into the display target; DrawFrameOverlay then adds an optional outline and hands over
 * to FinishAndPresentFrame, which draws the fades, resolves the composed frame, filters and
 * presents. The word at kFrameDoneFlag is 0 while the copy or the finish runs and 1 afterwards.
 * DrawCompositeStage reads it and shows the composed frame again only when it is set and enough
 * time has passed.
 */
#include "game/graphics_device/frame_present.h"

#include <array>

#include "console/d3d.h"
#include "console/d3d_resources.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/graphics_manager.h"
#include "game/graphics_device/read_back.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/screen_filter.h"
#include "game/graphics_device/target_records.h"
#include "game/graphics_device/target_set.h"
#include "game/math/math_data.h"
#include "game/render_handlers/packet_handlers.h"
#include "game/render_handlers/screen_primitives.h"
#include "game/render_queue/screen_fades.h"
#include "graphics_internal.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace gi = graphics_internal;

namespace {

constexpr uint32_t kOutlineColour = 0xFFFF0000;

void SetFrameDone(uint32_t done) { Store<uint32_t>(kFrameDoneFlag, done); }

// The composed frame over the whole target last bound (TargetExtent's size),
// half a pixel left and up, through program 85.
void DrawCompositeQuad(uint32_t device) {
  auto g = GraphicsGlobals();
  gi::BeginScreenQuadStates(device);
  console::SetTexture(device, 0, gi::TargetTextureOf(g->ComposedFrameTarget));
  uint32_t width = 0, height = 0;
  if (const uint32_t extent = g->TargetExtent; extent != 0) {
    width = GuestRef<TargetExtent>(extent)->width;
    height = GuestRef<TargetExtent>(extent)->height;
  }
  const float c0 = Load<float>(kImageZero), c1 = Load<float>(kImageOne), cm = Load<float>(kClipMinusOne);
  const float a = c1 / float(width), b = c1 / float(height);
  // Runs from the lower-left corner around to the lower-right one, with v = 1 at the bottom
  // because texture rows go down while clip y goes up. Clip space is 2 units wide, so 1 / width is
  // half a pixel: at 1280 the left edge lies at -1 - 1/1280.
  const std::array<gi::QuadCorner, 4> quad = {
      {{cm - a, b - c1, c0, c1}, {cm - a, b + c1, c0, c0}, {c1 - a, b + c1, c1, c0}, {c1 - a, b - c1, c1, c1}}};
  BindDeclarationAndProgram(device, 1, 85);
  gi::DrawQuadFan(device, quad);
  gi::EndScreenQuadStates(device);
}

}  // namespace

void DrawTargetCopy(uint32_t drop_depth, uint32_t mirror, uint32_t read_back) {
  auto g = GraphicsGlobals();
  SetFrameDone(0);
  // Comes first because the read-back and the copy quad both use the resolved scene.
  ResolveSceneTarget();
  if (read_back != 0) ReadBackTarget(g->SceneTarget, read_back);
  gi::BindTarget(g->DisplayTarget, g->Device, 0);
  g->CurrentColourTarget = g->DisplayTarget;
  // Only the low byte counts as the flag: 0x100 leaves the depth surface bound, 0x101 drops it.
  if ((drop_depth & 0xFF) != 0) {
    console::SetDepthStencilSurface(g->Device, 0);
    g->CurrentDepthTarget = 0;
  }
  console::SetTexture(g->Device, 0, GetSceneTargetTexture());
  DrawCopyQuad(g->Device, g->PresentParameters.BackBufferWidth, g->PresentParameters.BackBufferHeight, gi::kSceneWidth,
               gi::kSceneHeight, mirror);
  SetFrameDone(1);
}

void DrawFrameOverlay(uint32_t outline, uint32_t read_back) {
  auto g = GraphicsGlobals();
  if ((outline & 0xFF) != 0) {
    // Keeps the outline from being hidden by depth left in the bound surface.
    gi::SetDeviceRenderState(g->Device, gi::kDepthTestState, 0);
    // Through the function table: the host's sprite-group scope wraps it.
    CallGuest(DrawSpriteGroupAddress(1), kSafeAreaOutline, kSafeAreaOutlinePoints, kOutlineColour);
    gi::SetDeviceRenderState(g->Device, gi::kDepthTestState, 1);
  }
  FinishAndPresentFrame(read_back);
  RecaptureDisplaySurface(g->DisplayTarget, g->Device);
  SetRenderTargetSet();
}

// Fades are drawn before the resolve, so the composed frame and its read-back include them. The
// filter pass comes after it and therefore appears in neither.
void FinishAndPresentFrame(uint32_t read_back) {
  auto g = GraphicsGlobals();
  SetFrameDone(0);
  const uint32_t device = g->Device;
  gi::BindTarget(g->DisplayTarget, device, 0);
  console::SetDepthStencilSurface(device, 0);
  UpdateScreenFades(g->PassManagerOwner);
  DrawScreenFades(g->PassManagerOwner);
  gi::ResolveTarget(g->ComposedFrameTarget);
  if (read_back != 0) ReadBackTarget(g->ComposedFrameTarget, read_back);
  if (GuestRef<ScreenFilterParameters>(kScreenFilterParameters)->Enabled != 0) {
    DrawScreenFilterPass(kScreenFilterParameters);
  }
  PresentCaptureTarget(g->DisplayTarget, device);
  // Without a frame timer (its allocation failed) there is nothing to mark.
  if (const uint32_t timer = g->FrameTimer; timer != 0) MarkFrameTimer(timer);
  SetFrameDone(1);
}

// Returns 0 on every path, so the result doesn't tell whether a frame was presented.
int32_t DrawCompositeStage(double threshold) {
  if (Load<uint32_t>(kFrameDoneFlag) == 0) return 0;
  auto g = GraphicsGlobals();
  // Without a frame timer no time since the last present is known.
  const uint32_t timer = g->FrameTimer;
  if (timer == 0) return 0;
  // Written as a negated comparison so that an elapsed time equal to the threshold, or a NaN on
  // either side, also returns without drawing.
  if (!(GetFrameTimerElapsed(timer) > threshold)) return 0;

  const uint32_t device = g->Device;
  // The getters hand out references, which are released below once both surfaces are bound again.
  // Either may be 0.
  const uint32_t saved_target = console::GetRenderTarget(device, 0);
  const uint32_t saved_depth = console::GetDepthStencilSurface(device);
  gi::BindTarget(g->DisplayTarget, device, 0);
  console::SetDepthStencilSurface(device, 0);
  DrawCompositeQuad(device);
  FinishAndPresentFrame(0);
  // FinishAndPresentFrame leaves the display target bound without depth, so the caller's surfaces
  // go back here.
  console::SetRenderTarget(device, 0, saved_target);
  console::SetDepthStencilSurface(device, saved_depth);
  if (saved_depth != 0) console::ReleaseResource(saved_depth);
  if (saved_target != 0) console::ReleaseResource(saved_target);
  // This second quad goes into the restored target and samples the composed frame that
  // FinishAndPresentFrame has just resolved.
  DrawCompositeQuad(device);
  return 0;
}

}  // namespace game
