#include "game/view_render/inset_view.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include <spdlog/spdlog.h>

#include "game/cameras/view_frustum.h"
#include "game/effect_modules/effect_module_entries.h"
#include "game/graphics_device/managed_targets.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/scene_sprites.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/draw_transforms.h"
#include "game/render_handlers/packet_handlers.h"
#include "game/render_handlers/screen_primitives.h"
#include "game/render_queue/command_queue.h"
#include "game/scene/scene_nodes.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"
#include "game/view_render/scene_shading.h"
#include "game/view_render/view_frame.h"
#include "game/view_render/view_pipeline.h"
#include "game/view_render/view_projection.h"
#include "game/view_render/view_render.h"
#include "game/view_render/view_scene_texture.h"

namespace game {

namespace {

rex::GuestRef<ViewDrawState> InsetState(uint32_t state) { return GuestRef<ViewDrawState>(state); }

constexpr uint32_t kMaxInsetCameras = 4;
constexpr uint32_t kInsetScreenWidth = 1280;
constexpr uint32_t kViewportWidth = offsetof(DrawState, viewport) + 8;
constexpr uint32_t kViewportHeight = offsetof(DrawState, viewport) + 12;
static_assert(kViewportWidth == 736 && kViewportHeight == 740);

// The camera count as a table index base (1 to 4), 0 when outside.
uint32_t InsetCameraCount(uint32_t state) {
  const int32_t n = InsetState(state)->targetCount;
  return n >= 1 && uint32_t(n) <= kMaxInsetCameras ? uint32_t(n) : 0;
}

// The inset projection of slot k: the box of the camera count gives the
// aspect (a count outside the table keeps the camera's aspect).
void SetInsetProjection(uint32_t state, uint32_t k, float far) {
  const uint32_t c = GetInsetCamera(state, k);
  float aspect = Load<float>(c + offsetof(DrawState, P1));
  if (const uint32_t n = InsetCameraCount(state); n != 0) {
    const uint32_t box = kInsetBoxTable + 8 * (n - 1);
    aspect = float(Load<int32_t>(box)) / float(Load<int32_t>(box + 4));
  }
  SetDrawProjection(c, Load<float>(kInsetFieldOfView), aspect, Load<float>(kViewNear), far);
}

void ApplyInsetTransform(uint32_t state, uint32_t k) {
  const uint32_t c = GetInsetCamera(state, k);
  SetDrawTransform(c);
  ApplyDrawContextViewport(c);
  SetCurrentDrawContext(InsetState(state)->targetPairs[k]);
}

void ApplyInsetCamera(uint32_t state, uint32_t k, float far) {
  SetInsetProjection(state, k, far);
  ApplyInsetTransform(state, k);
}

// Where the inset box lies on the main camera's viewport.
struct InsetBox {
  uint32_t n, w, a, b;
  int32_t top;
};
bool LocateInsetBox(uint32_t state, uint32_t k, uint32_t c, InsetBox& box) {
  box.n = InsetCameraCount(state);
  box.w = Load<uint32_t>(c + kViewportWidth);
  if (box.n == 0 || k >= kMaxInsetCameras || box.w == 0) return false;
  const uint32_t entry = kInsetBoxTable + 8 * (box.n - 1);
  box.a = Load<uint32_t>(entry);
  box.b = Load<uint32_t>(entry + 4);
  const float fraction = Load<float>(kInsetPositionTable + 4 * (4 * (box.n - 1) + k));
  const float t = float(Load<int32_t>(c + kViewportHeight)) * fraction;
  // Truncated toward zero to an s32 (saturating outside its range).
  const int32_t whole = std::isnan(t) ? 0 : t >= 2147483648.0f ? INT32_MAX : t <= -2147483648.0f ? INT32_MIN : int32_t(t);
  box.top = int32_t(uint32_t(whole) + 2);
  return true;
}

// Camera 9 draws the environment faces; its context is the fifth target pair.
constexpr uint32_t kEnvironmentCamera = 4;
constexpr uint32_t kEnvironmentFaceCount = 4;
// The node passes of the inset view and of an environment face.
constexpr uint32_t kInsetUpdatePass = 4;
constexpr uint32_t kInsetFirstDrawPass = 5;
constexpr uint32_t kInsetSecondDrawPass = 7;
constexpr uint32_t kFaceUpdatePass = 5;
constexpr uint32_t kFaceDrawPass = 4;
// DrawViewStep's pass flags for the inset view.
constexpr uint32_t kInsetStepFlags = 23;

uint32_t SlotFrustum(uint32_t slot) { return slot + uint32_t(offsetof(ViewRecord, frustumPlanes)); }
bool SlotNodeFlag(uint32_t slot) { return GuestRef<ViewRecord>(slot)->nodeUpdateFlag != 0; }


}  // namespace

uint32_t GetInsetCamera(uint32_t state, uint32_t k) { return InsetState(state)->targetContexts[k]; }

void SelectSceneDrawContext(uint32_t state, uint32_t c) { SetCurrentDrawContext(GetCameraDrawContext(state, c)); }

void BeginInsetView(uint32_t state, uint32_t k) {
  auto s = InsetState(state);
  SetInsetProjection(state, k, Load<float>(kViewFar));
  if (const uint32_t target = s->targetSurfaces[k]; target != 0) BindManagedTargets(target);
  ClearToShadeColour(s->shadingRecord);
  ApplyInsetTransform(state, k);
  Store<uint32_t>(ViewSceneTexture, EnvironmentBuilderTexture(s->environmentBuilders[k]));
}

void ReapplyInsetCamera(uint32_t state, uint32_t k) { ApplyInsetCamera(state, k, Load<float>(kViewFar)); }
void ReapplyInsetCameraB(uint32_t state, uint32_t k) { ApplyInsetCamera(state, k, Load<float>(kInsetFarB)); }

void EndInsetView(uint32_t state, uint32_t k) {
  Store<uint32_t>(ViewSceneTexture, LoadWordIfSet(0));
  if (const uint32_t target = InsetState(state)->targetSurfaces[k]; target != 0) ResolveManagedTarget(target);
}

bool BuildInsetFrame(uint32_t state, uint32_t k, uint32_t c, uint32_t out) {
  InsetBox box;
  if (!LocateInsetBox(state, k, c, box)) return false;
  const uint32_t w = box.w, a = box.a, b = box.b, top = uint32_t(box.top);
  const uint32_t m = box.n == 1 ? 1 : 2;
  const uint32_t x1 = ((w - a) >> 1) * kInsetScreenWidth / w;
  const uint32_t x2 = ((w + a) >> 1) * kInsetScreenWidth / w;
  const uint32_t y1 = m + top * kInsetScreenWidth * m / w;
  const uint32_t y2 = m + (top + b) * kInsetScreenWidth * m / w;
  const uint32_t points[kInsetFrameVertices][2] = {{x1, y1}, {x1 - 2, y1 - 2}, {x2, y1}, {x2 + 2, y1 - 2},
                                                   {x2, y2}, {x2 + 2, y2 + 2}, {x1, y2}, {x1 - 2, y2 + 2},
                                                   {x1, y1}, {x1 - 2, y1 - 2}};
  for (uint32_t i = 0; i < kInsetFrameVertices; ++i) {
    Store<int16_t>(out + 6 * i, int16_t(points[i][0]));
    Store<int16_t>(out + 6 * i + 2, int16_t(points[i][1]));
    Store<int16_t>(out + 6 * i + 4, 0);
  }
  return true;
}

void PresentInsetView(uint32_t state, uint32_t k, uint32_t c) {
  const uint32_t target = k < kMaxInsetCameras ? InsetState(state)->targetSurfaces[k] : 0;
  // Nothing was drawn into a slot without an inset target.
  if (target == 0) return;
  GuestStackFrame frame;
  const uint32_t points = frame.Allocate(6 * kInsetFrameVertices);
  InsetBox box;
  if (!LocateInsetBox(state, k, c, box) || !BuildInsetFrame(state, k, c, points)) {
    static OnceFlag said;
    if (said.First() && CoreLogger() != nullptr) {
      CoreLogger()->warn("[view] PresentInsetView: camera slot {} has no viewport width or camera count; no inset is shown",
                         k);
    }
    return;
  }
  // Through the function table: the host's sprite-group scope wraps it.
  CallGuest(DrawSpriteGroupAddress(6), points, kInsetFrameVertices, kInsetFrameColour);
  const float one = Load<float>(kImageOne), zero = Load<float>(kImageZero);
  DrawViewOverlay(target, int32_t((box.w - box.a) >> 1), box.top, int32_t(box.a), int32_t(box.b), one, zero, zero,
                  one);
}

void BuildSlotFrustum(uint32_t out, uint32_t c) {
  auto camera = GuestRef<DrawState>(c);
  BuildViewFrustum(out, camera->P0, camera->P1, camera->P2, camera->P3);
  GuestRef<ViewFrustum>(out)->viewMatrix = c + uint32_t(offsetof(DrawState, view));
}

uint32_t DrawInsetView(uint32_t state, uint32_t scene_node, uint32_t k, uint32_t slot, float p) {
  auto s = InsetState(state);
  // Nothing to draw into, or nothing to draw with: the slot's targets and
  // cameras are made with the view's targets, and a slot without them shows
  // no inset (the camera's projection would be written at guest address 0).
  if (k >= kMaxInsetCameras || s->targetSurfaces[k] == 0 || GetInsetCamera(state, k) == 0) return 0;
  const uint32_t c = GetInsetCamera(state, k);
  const uint32_t frustum = SlotFrustum(slot);
  // Passes 5 and 7 draw with the inset camera's context as pass 4 does.
  const uint32_t context = s->targetPairs[k];
  BeginInsetView(state, k);
  BuildSlotFrustum(frustum, c);
  if (scene_node != 0) UpdateResourceNode(scene_node, k, kInsetUpdatePass, frustum, 0, SlotNodeFlag(slot), 0, p);
  const uint32_t nodes = s->nodeList;
  DrawViewStep(nodes, c, GuestRef<ViewRecord>(slot)->focusIndex, kInsetStepFlags, 0, 0, 0, GetSceneFloatB(state),
               GetSceneFloatC(state));
  // No shading record: the per-node primary light stays as the main view set it.
  DrawViewScene(nodes, 0);
  if (scene_node != 0) DrawResourceNode(scene_node, k, kInsetFirstDrawPass, frustum, context, 0);
  ReapplyInsetCameraB(state, k);
  if (scene_node != 0) DrawResourceNode(scene_node, k, kInsetSecondDrawPass, frustum, context, 0);
  ReapplyInsetCamera(state, k);
  DrawViewBackground(nodes, GuestRef<ViewRecord>(slot)->focusIndex, s->backgroundColour, Load<float>(kInsetBackgroundValue));
  DrawViewSceneB(nodes, state);
  FxModule2Draw();
  FxModule3Update();
  FxModule3Draw();
  EndInsetView(state, k);
  return 1;
}

void DrawSlotEnvironmentFaces(uint32_t state, uint32_t scene_node, uint32_t k, uint32_t slot, uint32_t position,
                              float p) {
  auto s = InsetState(state);
  if (k >= kMaxInsetCameras || s->environmentBuilders[k] == 0) return;
  const uint32_t camera = s->targetContexts[kEnvironmentCamera];
  const uint32_t context = s->targetPairs[kEnvironmentCamera];
  const uint32_t frustum = SlotFrustum(slot);
  for (uint32_t face = 0; face < kEnvironmentFaceCount; ++face) {
    BeginEnvironmentFaceDraw(state, k, face, position);
    BuildSlotFrustum(frustum, camera);
    if (scene_node != 0) {
      UpdateResourceNode(scene_node, k, kFaceUpdatePass, frustum, 0, SlotNodeFlag(slot), 0, p);
      DrawResourceNode(scene_node, k, kFaceDrawPass, frustum, context, 0);
    }
    FinishEnvironmentFace(state, k);
  }
}

void WriteInsetImageData() {
  // Boxes in the 1440 x 800 viewport units: a wide strip for one camera,
  // a narrower one for two stripes, the same for quadrants.
  const int32_t boxes[kMaxInsetCameras][2] = {{480, 120}, {360, 80}, {240, 60}, {240, 60}};
  for (uint32_t n = 0; n < kMaxInsetCameras; ++n) {
    Store<int32_t>(kInsetBoxTable + 8 * n, boxes[n][0]);
    Store<int32_t>(kInsetBoxTable + 8 * n + 4, boxes[n][1]);
  }
  for (uint32_t i = 0; i < 4 * kMaxInsetCameras; ++i) Store<float>(kInsetPositionTable + 4 * i, 0.02f);
  Store<float>(kInsetFieldOfView, 1.04719758f);
}

void WriteInsetConstants() {
  Store<float>(kInsetFarB, 10000.0f);
  Store<float>(kInsetBackgroundValue, 1.0f);
}

}  // namespace game
