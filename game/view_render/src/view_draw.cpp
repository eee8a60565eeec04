#include "game/view_render/view_draw.h"

#include <cstring>

#include "console/d3d.h"
#include "game/cameras/view_frustum.h"
#include "game/common/common.h"
#include "game/graphics_device/frame_present.h"
#include "game/graphics_device/pass_entry_points.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/render_object_slots.h"
#include "game/graphics_device/render_state_presets.h"
#include "game/graphics_device/target_set.h"
#include "game/math/math_data.h"
#include "game/particle_effects/view_effect_entries.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/draw_transforms.h"
#include "game/render_handlers/packet_handlers.h"
#include "game/render_handlers/target_clears.h"
#include "game/render_queue/queue_sets.h"
#include "game/render_queue/text_labels.h"
#include "game/scene/scene_nodes.h"
#include "rex/memory/guest_heap.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"
#include "game/view_render/camera_passes.h"
#include "game/view_render/inset_view.h"
#include "game/view_render/scene_shading.h"
#include "game/view_render/view_frame.h"
#include "game/view_render/view_pipeline.h"
#include "game/view_render/view_projection.h"
#include "game/view_render/view_render.h"
#include "game/view_render/view_scene_draw.h"
#include "game/view_render/view_scene_texture.h"

namespace game {

namespace {

constexpr const char* kDrawService = "3D view";
constexpr uint32_t kPassModes[4] = {7, 2, 0, 7};
constexpr uint32_t kObjectRecordBytes = 348;
constexpr uint32_t kObjectRecordCount = 32;

auto DrawFrame(uint32_t frame) { return GuestRef<ViewFrame>(frame); }
auto DrawScene(uint32_t scene) { return GuestRef<ViewDrawState>(scene); }
uint32_t SlotRecord(uint32_t frame, uint32_t k) { return frame + 64 + 544 * k; }
uint32_t CameraId(uint32_t k) { return Load<uint32_t>(kCameraIds + 4 * k); }
uint32_t CameraTag(uint32_t k) { return Load<uint32_t>(kCameraTags + 4 * k); }

// The pass record a selector chooses: s >= 1 entry s - 1 of the table, -1
// the selector's own field, anything else none.
uint32_t PassRecord(uint32_t slot, uint32_t selector_offset, uint32_t table, uint32_t size) {
  const int32_t s = Load<int32_t>(slot + selector_offset);
  if (s >= 1) return table + size * uint32_t(s - 1);
  if (s == -1) return slot + selector_offset;
  return 0;
}

// The colour of HsvToColour (HsvToColourWord) as three bytes.
void HsvBytes(int32_t h, int32_t s, int32_t v, uint8_t out[3]) {
  GuestStackFrame frame;
  const uint32_t word = frame.Allocate(4);
  Store<uint32_t>(word, 0xFF000000u);
  HsvToColour(word, h, s, v, 0);
  for (uint32_t i = 0; i < 3; ++i) out[i] = Load<uint8_t>(word + 1 + i);
}

// The light block of camera slot `slot` at kViewLightBlock, or 0 without one.
uint32_t FillLightBlock(uint32_t slot) {
  if (Load<uint32_t>(slot + 480) == 0) return 0;
  const uint32_t b = kViewLightBlock;
  Store<uint32_t>(b, Load<uint32_t>(slot + 484));
  for (uint32_t i = 0; i < 6; ++i) Store<float>(b + 4 + 4 * i, Load<float>(slot + 488 + 4 * i));
  Store<float>(b + 40, Load<float>(slot + 512));
  Store<float>(b + 44, Load<float>(slot + 516));
  int32_t v = Load<int32_t>(slot + 528);
  const float t = Load<float>(kShadingColourScale);
  float s = Load<float>(kImageOne);
  if (v >= 256) {
    s = float(v) * t;
    v = 255;
  }
  uint8_t c[3];
  HsvBytes(Load<int32_t>(slot + 520), Load<int32_t>(slot + 524), v, c);
  for (uint32_t i = 0; i < 3; ++i) Store<float>(b + 28 + 4 * i, float(float(float(c[i]) * s) * t));
  return b;
}

// A selector loop of the screen passes: `before` ahead of the first camera
// with a record, `run` per such camera, `after` once when any ran.
template <typename Before, typename Run, typename After>
void PassLoop(uint32_t frame, uint32_t n, uint32_t selector, uint32_t table, uint32_t size, Before before, Run run,
              After after) {
  bool any = false;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t record = PassRecord(SlotRecord(frame, k), selector, table, size);
    if (record == 0) continue;
    if (!any) before();
    any = true;
    run(k, record);
  }
  if (any) after();
}

// The scene node's key tracks (the set its word points to, none when 0)
// evaluated at the slot's time, with the node's loop length.
void EvaluateSceneKeys(uint32_t node, uint32_t slot) {
  const uint32_t keys = Load<uint32_t>(node + kSceneNodeEnvironment);
  if (keys == 0) return;
  EvaluateNodeTransform(keys, float(Load<int32_t>(slot + 116)), float(Load<int32_t>(node + kSceneNodeTimeWord)));
}

}  // namespace

uint8_t DrawView3D(uint32_t frame, uint32_t scene_active, uint32_t target) {
  auto q = DrawFrame(frame);
  // 1. The frame's pending state (UpdateFrameLayout).
  ApplyViewFrameState(frame);
  const uint32_t scene = q->drawState;
  // 2. The readiness gate; the frame's requests (ProcessSceneRequests, slot 23).
  if (scene == 0 || DrawScene(scene)->targetCount <= 0 || (DrawScene(scene)->flagWord & 7) != 7) {
    CallQueueSet(frame, kQueueSetSceneRequestsSlot);
    SetRenderTargetSet();
    return 0;
  }
  auto s = DrawScene(scene);
  const uint32_t node = s->scene;
  const uint32_t nodes = s->nodeList;
  // 3. The mesh clock (StepMeshClock).
  if (Load<uint8_t>(frame + 44) == 0) AdvanceAnimationClock(q->frameStep);
  // 4. The camera count: 3 draws as 4; more than 4 draws 4 (sound form).
  int32_t count = int32_t(q->settings.viewCount);
  if (count == 3 || count > 4) count = 4;
  const uint32_t n = count > 0 ? uint32_t(count) : 0;
  const uint32_t multi = n > 1 ? 1 : 0;
  bool inset_drawn[4] = {};
  const auto cam = [&](uint32_t k) { return GetSceneCamera(scene, CameraId(k)); };
  const auto object_record = [&](int32_t i) -> uint32_t {
    if (i < 0 || uint32_t(i) >= kObjectRecordCount || q->idEntries == 0) return 0;
    return q->idEntries + kObjectRecordBytes * uint32_t(i);
  };
  // 5. Scene update loop.
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t c = cam(k);
    const uint32_t slot = SlotRecord(frame, k);
    uint8_t event = 0;
    if (s->targetEntryWords[k] < s->targetEntryCounters[k]) event = s->targetEntryFlags[k];
    s->targetEntryWords[k] = s->targetEntryCounters[k];
    Store<uint8_t>(slot + 8, event);
    if (event == 2) ForwardNodeOpD(node, k, Load<uint32_t>(slot + 112), Load<uint32_t>(slot + 116));
    BuildViewFrustum(slot + 16, Load<float>(c + 712), Load<float>(c + 716), Load<float>(c + 720),
                     Load<float>(c + 724));
    Store<uint32_t>(slot + 160, c + 256);
    UpdateResourceNode(node, k, CameraTag(k), slot + 16, 0, Load<uint8_t>(slot + 9) != 0 ? 1 : 0, multi,
                       GetSceneFloatA(scene));
    if (event != 0) ReleaseEffectGroupObject(k);
  }
  // 6.
  SpriteOpStub(Load<uint32_t>(kRenderObjectTablePointer));
  console::WriteGpuControlPacket(Load<uint32_t>(kGraphicsManagerGlobalsAddress), 0, 32, 96);
  // 7. Node transforms, environment faces and inset views.
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t slot = SlotRecord(frame, k);
    EvaluateSceneKeys(node, slot);
    ApplySceneFloatSet(scene, 1);
    // A focus index outside the 32 object records has no position: no faces.
    if (const uint32_t record = object_record(Load<int32_t>(slot + 4)); record != 0) {
      DrawSlotEnvironmentFaces(scene, node, k, slot, record + 16, GetSceneFloatA(scene));
    }
    // While a showcase runs (its render flag set) the draw leaves the inset
    // views out: a showcase shows no inset, and an inset would run the
    // effect modules once more for the view. The flag changes only between
    // frames handed over (the showcase's start and end).
    if (n <= 2 && Load<uint32_t>(slot) == 0 && Load<uint8_t>(ShowcaseRenderFlag()) == 0) {
      // Marked drawn only when DrawInsetView drew one.
      inset_drawn[k] = DrawInsetView(scene, node, k, slot, GetSceneFloatA(scene)) != 0;
    }
  }
  // 8.
  SetRenderTargetSet();
  ClearDepthStencil(1, Load<float>(kImageOne));  // SetDrawFloatStateA
  // 9. The main per-camera draw.
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t slot = SlotRecord(frame, k);
    BeginPrimaryContextDraw(scene, k, CameraId(k));
    const uint32_t c = cam(k);
    // The environment faces and the inset view (step 7) left their cameras'
    // frusta in the slot; the main camera's scene draws, which cull by the
    // slot's frustum and turn camera-facing models to its view matrix, take
    // it back for the main camera.
    BuildSlotFrustum(slot + 16, c);
    EvaluateSceneKeys(node, slot);
    ApplySceneFloatSet(scene, 0);
    ApplyViewTextScale(scene);
    const uint32_t mode = kPassModes[Load<uint32_t>(slot) & 3];
    if (nodes != 0) {
      DrawViewStep(nodes, c, Load<uint32_t>(slot + 4), mode, 0, 0, k, GetSceneFloatB(scene), GetSceneFloatC(scene));
    }
    int32_t focus = Load<int32_t>(slot + 4);
    const uint32_t focus_record = object_record(focus);
    if (focus < 0 || focus_record == 0 || Load<int8_t>(focus_record) < 0) focus = -1;
    if (nodes != 0) DrawSlotMeshSetA(nodes, Load<int32_t>(slot + 4), s->backgroundColour);
    const uint32_t block = FillLightBlock(slot);
    if (nodes != 0) DrawSlotMeshSetB(nodes, focus, block, GetSceneFloatD(scene));
    if (inset_drawn[k]) PresentInsetView(scene, k, c);
    if (nodes != 0) DrawViewScene(nodes, scene);
    // The scene node's passes take the camera's draw context (its word +4
    // is c, whose world matrix they set), as the inset and environment
    // passes take theirs.
    const uint32_t draw_context = GetCameraDrawContext(scene, CameraId(k));
    SetPassRenderStateD();
    DrawResourceNode(node, k, 1, slot + 16, draw_context, multi);
    DrawResourceNode(node, k, 0, slot + 16, draw_context, multi);
    DrawResourceNode(node, k, 2, slot + 16, draw_context, multi);
    SetPassRenderStateE();
    if (nodes != 0) {
      DrawViewBackground(nodes, Load<int32_t>(slot + 4), s->backgroundColour, Load<float>(kInsetFarB));
      DrawViewSceneB(nodes, scene);
    }
    DrawViewEffects(scene + 596, k, c, slot);
    DrawResourceNode(node, k, 3, slot + 16, draw_context, multi);
    DrawNodeLabels(slot + 144, scene_active);
    ClearCurrentViewTexture(scene);
  }
  // 10. The frame's layer-0 queue.
  CallQueueSet(frame, kQueueSetCopyPassSlot);
  // 11.
  console::WriteGpuControlPacket(Load<uint32_t>(kGraphicsManagerGlobalsAddress), 0, 16, 108);
  // 12, 13. Depth plane and depth range passes.
  PassLoop(
      frame, n, 388, kDepthPlanePassTable, 68, [&] { RunPassParams(n); },
      [&](uint32_t k, uint32_t record) { RunDepthPlanePass(k, record, cam(k)); }, [] { RunPassEmptyA(); });  // RunPassFlag
  PassLoop(
      frame, n, 364, kDepthRangePassTable, 24, [&] { RunPassSelectTargets(n); },
      [&](uint32_t k, uint32_t record) { RunDepthRangePass(k, record, cam(k)); }, [] { RunPassForwardA(); });
  // 14. Effect module 6 and the lighting of each camera's pass list.
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t c = cam(k);
    SetDrawTransform(c);
    ApplyDrawContextViewport(c);
    SelectSceneDrawContext(scene, CameraId(k));
    const uint32_t record = Load<uint32_t>(GetCameraDrawContext(scene, CameraId(k)));
    PrepareEffectModule6(record + 144, record + 160, Load<float>(record + 176), Load<float>(record + 180));
    DrawEffectModule6(c);
    if (nodes != 0) UpdateViewLighting(nodes, c, k);
  }
  // 15.
  DrawTargetCopy(1, scene_active, target);
  // 16. Colour passes.
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t record = PassRecord(SlotRecord(frame, k), 320, kColourPassTable, 28);
    if (record == 0) continue;
    ApplyDrawContextViewport(cam(k));
    SelectSceneDrawContext(scene, CameraId(k));
    uint8_t b[3];
    HsvBytes(Load<int32_t>(record + 4), Load<int32_t>(record + 8), Load<int32_t>(record + 12), b);
    RunPassForwardB(uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2], Load<float>(record + 16),
                    Load<float>(record + 20), Load<float>(record + 24));
  }
  // 17.
  RunViewFilterPasses(frame + 64, n, node);
  RunGradePasses(frame + 64, n, node);
  // 18. Main passes (RunPassGetField before and after).
  PassLoop(
      frame, n, 456, kMainPassTable, 24, [] { RunPassEmptyB(); },
      [&](uint32_t k, uint32_t record) {
        ApplyDrawContextViewport(cam(k));
        SelectSceneDrawContext(scene, CameraId(k));
        RunViewMainPass(k, record);
      },
      [] { RunPassEmptyB(); });
  // 19. Fade passes.
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t slot = SlotRecord(frame, k);
    const int32_t o = Load<int32_t>(slot + 180);
    const uint8_t event = Load<uint8_t>(slot + 8);
    const int32_t focus = Load<int32_t>(slot + 4);
    if (o != -2) {
      RunFadePass(o, event, scene, slot + 180, k, n, q->frameStep);
    } else if (focus < 0) {
      StartSlotFade(scene, k, 0, Load<float>(kImageZero));
    } else if (const uint32_t record = object_record(focus); record != 0) {
      RunFadePass(Load<int8_t>(record + 2), event, scene, 0, k, n, q->frameStep);
    }
  }
  // 20.
  SpriteOpStub(Load<uint32_t>(kRenderObjectTablePointer));
  if (const uint32_t hook = Load<uint32_t>(kCaptureHook); hook != 0) {
    Store<uint32_t>(hook, SpriteOpZero(Load<uint32_t>(kRenderObjectTablePointer)));
  }
  // 21, 22.
  MarkViewDrawCompleted(scene);
  CallQueueSet(frame, kQueueSetSceneRequestsSlot);
  return 1;
}

void DrawNodeLabels(uint32_t position, uint32_t scene_active) {
  DrawTextLabels(position, uint8_t(scene_active));
}

void RunViewMainPass(uint32_t k, uint32_t record) {
  GuestStackFrame frame;
  const uint32_t block = frame.Allocate(20);
  for (uint32_t i = 0; i < 5; ++i) Store<uint32_t>(block + 4 * i, Load<uint32_t>(record + 4 + 4 * i));
  RunPassMainWrapper(k, block);
}


uint32_t ShowcaseRenderFlag() {
  static const uint32_t flag = rex::memory::AllocateGuestData(4);
  return flag;
}

}  // namespace game
