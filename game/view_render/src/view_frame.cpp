/*
 * Keeps the per-frame view object and gathers what callers want changed before the next draw. The
 * setters copy matrices, projections and shading into a separately allocated pending block, with a
 * flag for each entry, and ApplyViewFrameState passes that block to the draw state. Larger changes
 * go through three state words for targets, scene and node list: a request only sets its word, and
 * ServiceViewFrameRequests does the teardown later. Construction carries on when an allocation
 * gives 0, so users of the pending block, the queue cell and the object records test them first.
 */
#include "game/view_render/view_frame.h"

#include <algorithm>
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/graphics_device/target_set.h"
#include "game/math/math_data.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/render_forwarders.h"
#include "game/render_handlers/scene_lights.h"
#include "game/render_queue/command_queue.h"
#include "game/render_queue/interpreter.h"
#include "game/render_queue/queue_sets.h"
#include "game/render_queue/render_queue_data.h"
#include "game/scene/scene_nodes.h"
#include "game/scene_objects/scene_id_table.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"
#include "game/view_render/view_calls.h"
#include "game/view_render/view_pipeline.h"
#include "game/view_render/view_projection.h"
#include "game/view_render/scene_shading.h"
#include "game/view_render/view_render.h"

namespace game {

namespace {

constexpr const char* kFrameService = "3D view";
constexpr uint32_t kPendingMatrixBytes = 64;
constexpr uint32_t kViewRecordBytes = sizeof(ViewRecord);

rex::GuestRef<ViewFrame> Frame(uint32_t frame) { return GuestRef<ViewFrame>(frame); }
rex::GuestRef<ViewPendingState> Pending(uint32_t pending) { return GuestRef<ViewPendingState>(pending); }

// Gives 0 when the allocation in CreateViewQueues failed or the frame was destructed; the setters
// then drop their change silently.
uint32_t PendingOf(uint32_t frame) { return Frame(frame)->pending; }

// The layers whose matrices and projections the pending state keeps.
bool IsPendingLayer(uint32_t layer) { return layer <= kMaxViewCameras; }

// A pending change for an index outside first-4 is left out (said once
// per setter: a caller gets it wrong every frame).
void RefusePendingIndex(OnceFlag& said, const char* what, uint32_t index, uint32_t first) {
  if (!said.First()) return;
  if (auto* log = CoreLogger()) {
    // The index is printed as signed, so a caller that passed -1 sees -1 and not 4294967295.
    log->warn("[view] pending {} {} refused: the index is outside {}-{}", what, int32_t(index), first, kMaxViewCameras);
  }
}

// Fills x, y and z with the same value and w with its own; BeginSceneFrame uses it for the point
// (0, 0, 0, 1).
void StoreRecordVector(be<float>* v, float z, float p) {
  v[0] = z;
  v[1] = z;
  v[2] = z;
  v[3] = p;
}

}  // namespace

// --- Construction -------------------------------------------------------------

uint32_t CreateViewQueues(uint32_t frame, uint32_t draw_state, uint32_t path_followers) {
  // The caller supplies the frame's memory. Zeroing all of it covers the settings and view
  // records, which are not assigned below.
  std::memset(GuestToHost(frame), 0, sizeof(ViewFrame));
  auto f = Frame(frame);
  f->classTable = kViewFrameClassTable;
  f->drawState = draw_state;
  f->pathFollowers = path_followers;
  f->targetState = 0;
  f->sceneState = 0;
  f->nodeListState = 0;
  const uint32_t pending = console::OperatorNew(sizeof(ViewPendingState));
  // Clears the first 16 bytes only; the entries beyond them are filled by their setters.
  if (pending != 0) ClearViewStateHead(pending);
  f->pending = pending;
  const uint32_t slot = console::OperatorNew(4);
  if (slot != 0) {
    // The queue lives behind a four-byte cell. The cell is zeroed, then its address goes to
    // CreateCommandQueue, and the frame keeps that address: the queue calls here take the cell,
    // not the queue.
    Store<uint32_t>(slot, 0);
    CreateCommandQueue(slot, kCommandQueueCapacity, draw_state != 0 ? GetCameraDrawContext(draw_state, 0) : 0, 0,
                       kViewFrameQueueDescriptor);
  }
  f->queueSlot = slot;
  // The entries are not filled here; SetObjectRecord writes them one at a time.
  f->idEntries = console::OperatorNewArray(kFrameIdEntryCount * kFrameIdEntryBytes);
  return frame;
}

// Releases what CreateViewQueues allocated, in reverse order, and zeroes each field so that a
// second call finds nothing to free. The draw state and the path followers are not released here.
void DestructSceneFrame(uint32_t frame) {
  auto f = Frame(frame);
  f->classTable = kViewFrameClassTable;
  if (f->idEntries != 0) console::OperatorDeleteArray(f->idEntries);
  f->idEntries = 0;
  if (const uint32_t slot = f->queueSlot; slot != 0) {
    // The queue goes before its cell, because ReleaseCommandQueue finds it through the cell's
    // address.
    ReleaseCommandQueue(slot);
    console::OperatorDelete(slot);
  }
  f->queueSlot = 0;
  if (f->pending != 0) console::OperatorDelete(f->pending);
  f->pending = 0;
  // Leaves the object with its base class table, as a C++ destructor does once the derived part is
  // gone.
  f->classTable = kQueueSetClassTable;
}

// --- Class slots ----------------------------------------------------------------

uint32_t DeleteSceneFrame(uint32_t frame, uint32_t flags) {
  // Bit 0 of the flags says whether the frame's own memory is freed too. When it is, the returned
  // address is only a value and must not be read through.
  DestructSceneFrame(frame);
  if ((flags & 1) != 0) console::OperatorDelete(frame);
  return frame;
}

uint32_t ResetFrameQueue(uint32_t frame) {
  const uint32_t slot = Frame(frame)->queueSlot;
  if (slot != 0) ResetCommandQueue(slot);
  return slot;
}

// Valid layers start at kViewLayerFirstCamera; unlike SetSlotMatrixB, this path refuses layer 0.
void SetSlotMatrixA(uint32_t frame, uint32_t layer, uint32_t matrix) {
  if (const uint32_t pending = PendingOf(frame); pending != 0) SetSlotMatrixC(pending, layer, matrix);
}

void SetSlotMatrixB(uint32_t frame, uint32_t layer, uint32_t matrix) {
  if (const uint32_t pending = PendingOf(frame); pending != 0) SetPendingPrimaryMatrix(pending, layer, matrix);
}

void SetSlotProjection(uint32_t frame, uint32_t layer, float field_of_view, float near, float far) {
  float aspect = ViewAspect();
  // With two cameras the aspect comes from its own constant and not from ViewAspect. The scaling
  // routine changes a float in place through a guest address, so the value makes a round trip
  // through a guest stack cell.
  if (Frame(frame)->settings.viewCount == 2) {
    GuestStackFrame stack;
    const uint32_t scaled = stack.Allocate(4);
    Store<float>(scaled, Load<float>(kTwoCameraAspect));
    CallGuest(ScaleByWideAspectAddress(), scaled);
    aspect = Load<float>(scaled);
  }
  if (const uint32_t pending = PendingOf(frame); pending != 0) {
    SetPendingProjection(pending, layer, field_of_view, aspect, near, far);
  }
}

// Starts a new set of views. It resets every view record, so callers must set their records after
// this call, not before. State 2 makes the next ApplyViewFrameState rebuild the targets; it also
// replaces a reset request (3) that has not been serviced yet.
void BeginSceneFrame(uint32_t frame, uint32_t settings) {
  auto f = Frame(frame);
  std::memmove(&f->settings, GuestToHost(settings), sizeof(ViewFrameSettings));
  f->targetState = 2;
  const float zero = Load<float>(kImageZero), one = Load<float>(kImageOne);
  for (ViewRecord& r : f->records) {
    r.passMode = 2;
    r.focusIndex = 0;
    r.nodeEventArgument = 0;
    r.nodeTime = 0;
    StoreRecordVector(r.vector, zero, one);
    StoreRecordVector(r.screenPosition, zero, one);
    r.word176 = 0;
    // PassRecord treats a selector of 0 as no record, so a pass stays off until a caller selects
    // it.
    r.fadeSelector = 0;
    r.gradeSelector = 0;
    r.colourSelector = 0;
    r.filterSelector = 0;
    r.depthRangeSelector = 0;
    r.depthPlaneSelector = 0;
    r.mainSelector = 0;
  }
}

// Only marks the request; the targets stay usable until ServiceViewFrameRequests runs.
void RequestSceneReset(uint32_t frame) { Frame(frame)->targetState = 3; }

// The result points into the frame itself, so writes through it take effect at once and it dies
// with the frame.
uint32_t GetFrameSettings(uint32_t frame) { return frame + uint32_t(offsetof(ViewFrame, settings)); }

// Takes the frame's hold flag (byte 0 of the record) and time step (float at +4). With enable 0
// the scene node, node list and effect modules hear nothing, but the two values are still stored.
void UpdateFrameScene(uint32_t frame, uint32_t frame_record, uint32_t enable) {
  auto f = Frame(frame);
  if (enable != 0) {
    // Any non-zero byte becomes exactly 1, as the value is handed on as a flag and narrowed to a
    // byte below.
    const uint32_t hold = Load<uint8_t>(frame_record) != 0 ? 1 : 0;
    const uint32_t state = f->drawState;
    if (state != 0) {
      if (const uint32_t node = GuestRef<ViewDrawState>(state)->scene; node != 0) {
        GuestStackFrame stack;
        const uint32_t status = stack.Allocate(kSceneIdStatusBlockBytes);
        FillSceneIdStatus(frame, status);
        ForwardNodeOpA(node, hold, status, Load<float>(frame_record + 4));
      }
      if (const uint32_t nodes = GuestRef<ViewDrawState>(state)->nodeList; nodes != 0) {
        DispatchNodeEvent(nodes, hold);
      }
    }
    SetEffectModuleFlags(uint8_t(hold));
  }
  // The full first word is kept, although only its first byte decided the hold above.
  f->holdWord = Load<uint32_t>(frame_record);
  f->frameStep = Load<float>(frame_record + 4);
}

void SetObjectRecord(uint32_t frame, uint32_t index, uint32_t record) {
  const uint32_t entries = Frame(frame)->idEntries;
  // The index is unsigned, so a negative one arrives as a huge number and is refused by the same
  // test.
  if (index >= kFrameIdEntryCount || entries == 0) {
    if (auto* log = CoreLogger()) log->error("SetObjectRecord: object record {} is out of range; not stored", index);
    return;
  }
  std::memmove(GuestToHost(entries + index * kFrameIdEntryBytes), GuestToHost(record), kFrameIdEntryBytes);
}

// Writes straight into the frame's record, not into the pending block, and the next
// BeginSceneFrame overwrites it.
void SetFrameViewRecord(uint32_t frame, uint32_t index, uint32_t record) {
  if (index >= kViewRecordCount) {
    if (auto* log = CoreLogger()) log->error("SetFrameViewRecord: camera slot {} is out of range; not stored", index);
    return;
  }
  std::memmove(GuestToHost(frame + uint32_t(offsetof(ViewFrame, records)) + index * kViewRecordBytes),
               GuestToHost(record), kViewRecordBytes);
}

void AttachFrameScene(uint32_t frame, uint32_t scene_record) {
  auto f = Frame(frame);
  f->sceneState = 1;
  const uint32_t state = f->drawState;
  if (state == 0) return;
  auto s = GuestRef<ViewDrawState>(state);
  // RequestSceneDetach tests this bit, so a detach asked for before any attach is ignored.
  RaiseDrawStateFlags(state, kSceneAttachedBit);
  s->scene = CreateFrameSceneNode(scene_record, f->pathFollowers);
  RaiseDrawStateFlags(state, kSceneChangedBit);
  // The record starts zeroed: flag bytes +4 and +5 of 0 let the primary
  // light follow the scene node through the global shading record.
  GuestStackFrame stack;
  const uint32_t record = stack.Allocate(kShadingRecordBytes);
  std::memset(GuestToHost(record), 0, kShadingRecordBytes);
  // Reads the node just created, so it has to follow CreateFrameSceneNode. The result goes to the
  // draw state at once, whereas SetFrameShadingRecord waits for the next apply.
  BuildSceneLightingRecord(record, s->scene, 0);
  ApplySceneShading(state, record);
}

void RequestSceneDetach(uint32_t frame) {
  const uint32_t state = Frame(frame)->drawState;
  if (state != 0 && (GuestRef<ViewDrawState>(state)->flagWord & kSceneAttachedBit) != 0) {
    Frame(frame)->sceneState = 2;
  }
}

// Several calls before one draw leave only the last record, since the pending block holds a single
// shading entry.
void SetFrameShadingRecord(uint32_t frame, uint32_t record) {
  if (const uint32_t pending = PendingOf(frame); pending != 0) SetPendingShading(pending, record);
}

void EnlistFrameSceneId(uint32_t frame, uint32_t id, uint32_t record) {
  const uint32_t state = Frame(frame)->drawState;
  if (state == 0) return;
  if (const uint32_t node = GuestRef<ViewDrawState>(state)->scene; node != 0) {
    // The condition covers both tests: the node gets 1 when there is no record or the record's
    // word at +8 is 0, and otherwise 0.
    ForwardNodeOpB(node, id, record == 0 || Load<uint32_t>(record + 8) == 0 ? 1 : 0);
  }
}

// Despite its name this concerns the node list, not the scene node; RequestSceneDetach handles
// that one.
void RequestSceneRelease(uint32_t frame) { Frame(frame)->nodeListState = 2; }

// Replays this frame's state on another frame through that frame's class slots, so the receiver
// does its own storing and checks. Nothing in this frame changes.
void CopyFrameRecords(uint32_t frame, uint32_t other) {
  if (other == 0) return;
  auto f = Frame(frame);
  // The counts come from caller-supplied settings, so they are capped at the array sizes to keep
  // both loops inside this frame's data.
  const uint32_t cameras = std::min<uint32_t>(f->settings.viewCount, kViewRecordCount);
  for (uint32_t i = 0; i < cameras; ++i) {
    CallQueueSet(other, kQueueSetFrameBSlot, i, frame + uint32_t(offsetof(ViewFrame, records)) + i * kViewRecordBytes);
  }
  const uint32_t objects = std::min<uint32_t>(f->settings.idEntryCount, kFrameIdEntryCount);
  if (const uint32_t entries = f->idEntries; entries != 0) {
    for (uint32_t i = 0; i < objects; ++i) {
      CallQueueSet(other, kQueueSetFrameSlot, i, entries + i * kFrameIdEntryBytes);
    }
  }
  CallQueueSet(other, kQueueSetOptionSlot, frame + uint32_t(offsetof(ViewFrame, holdWord)), 0u);
}

uint32_t GetFrameQueueSlot(uint32_t frame) { return Frame(frame)->queueSlot; }

// A layer-0 matrix is the frame's own camera: kept as primary matrix 0 and
// applied at the next draw, like the camera slots' matrices.
void SetFrameMatrix(uint32_t frame, uint32_t matrix) {
  if (const uint32_t pending = PendingOf(frame); pending != 0) SetPendingPrimaryMatrix(pending, 0, matrix);
}

// Goes directly to the frame's queue, unlike SetFrameMatrix, which waits in the pending block.
void SetFrameProjection(uint32_t frame, float field_of_view, float near, float far) {
  if (const uint32_t slot = Frame(frame)->queueSlot; slot != 0) SetQueueProjection(slot, field_of_view, near, far);
}

void RunFrameQueue(uint32_t frame) {
  if (const uint32_t slot = Frame(frame)->queueSlot; slot != 0) ExecuteDrawQueue(slot);
}

// Carries out the requests noted in the three state words. Each word returns to 0 even without a
// draw state, so a request is tried once. Targets come first because their release still notifies
// the scene node, which the next block detaches and forgets.
void ServiceViewFrameRequests(uint32_t frame) {
  auto f = Frame(frame);
  const uint32_t state = f->drawState;
  if (f->targetState == 3) {
    if (state != 0 && GuestRef<ViewDrawState>(state)->rebuildCounter != 0) {
      if (const uint32_t node = GuestRef<ViewDrawState>(state)->scene; node != 0) ForwardNodeOpC(node);
      ExecSpriteOpE();
      ReleaseViewTargetSet(state);
    }
    f->targetState = 0;
  }
  if (f->sceneState == 2) {
    if (state != 0) {
      auto s = GuestRef<ViewDrawState>(state);
      // The node is detached while the draw state still points to it; only then is the pointer
      // dropped.
      if (const uint32_t node = s->scene; node != 0) DetachViewScene(node);
      s->scene = 0;
      ClearDrawStateFlags(state);
      if (const uint32_t camera = s->primaryContexts[1]; camera != 0) {
        auto c = GuestRef<DrawState>(camera);
        // With the scene gone, this context's viewport goes back to the full layer target.
        c->viewport.X = 0;
        c->viewport.Y = 0;
        c->viewport.Width = kLayerTargetWidth;
        c->viewport.Height = kLayerTargetHeight;
      }
    }
    f->sceneState = 0;
  }
  if (f->nodeListState == 2) {
    const uint32_t nodes = state != 0 ? uint32_t(GuestRef<ViewDrawState>(state)->nodeList) : 0;
    // The signed half word at the start of the list must be positive, so a list already emptied is
    // not destroyed again. The projector and mesh parameters below are reset either way.
    if (nodes != 0 && Load<int16_t>(nodes) > 0) DestroyNodeListB(nodes);
    SetDefaultProjectorState();  // DrawMeshSetA
    ResetMeshDrawParams();       // DrawMeshSetB
    f->nodeListState = 0;
  }
}

// --- Helpers --------------------------------------------------------------------

void ClearViewStateHead(uint32_t pending) { std::memset(GuestToHost(pending), 0, 16); }

void SetPendingShading(uint32_t pending, uint32_t record) {
  auto p = Pending(pending);
  p->shadingFlag = 1;
  // The record is copied whole, so the caller may reuse its memory after the call.
  std::memmove(p->shadingBlock, GuestToHost(record), kShadingRecordBytes);
}

void SetPendingPrimaryMatrix(uint32_t pending, uint32_t layer, uint32_t matrix) {
  if (!IsPendingLayer(layer)) {
    static OnceFlag said;
    RefusePendingIndex(said, "primary matrix", layer, 0);
    return;
  }
  auto p = Pending(pending);
  std::memmove(p->primaryMatrices[layer], GuestToHost(matrix), kPendingMatrixBytes);
  // The flag marks this layer's matrix as waiting; a second call before the draw replaces the
  // first.
  p->primaryMatrixFlags[layer] = 1;
}

void SetSlotMatrixC(uint32_t pending, uint32_t layer, uint32_t matrix) {
  if (layer < kViewLayerFirstCamera || layer > kMaxViewCameras) {
    static OnceFlag said;
    RefusePendingIndex(said, "target matrix", layer, kViewLayerFirstCamera);
    return;
  }
  auto p = Pending(pending);
  // Target matrices exist for camera layers only, so the array is shifted by one: layer 1 goes to
  // entry 0, layer 2 to entry 1.
  std::memmove(p->targetMatrices[layer - 1], GuestToHost(matrix), kPendingMatrixBytes);
  p->targetMatrixFlags[layer - 1] = 1;
}

void SetPendingProjection(uint32_t pending, uint32_t layer, float field_of_view, float aspect, float near,
                          float far) {
  if (!IsPendingLayer(layer)) {
    static OnceFlag said;
    RefusePendingIndex(said, "projection", layer, 0);
    return;
  }
  auto p = Pending(pending);
  p->projections[layer][0] = field_of_view;
  p->projections[layer][1] = aspect;
  p->projections[layer][2] = near;
  p->projections[layer][3] = far;
  p->projectionFlags[layer] = 1;
}

// Run at the start of the draw. Pending values go in on every call, but targets are rebuilt only
// in state 2, which drops to 1 afterwards, so one BeginSceneFrame causes one rebuild.
void ApplyViewFrameState(uint32_t frame) {
  auto f = Frame(frame);
  const uint32_t state = f->drawState;
  if (state == 0) return;
  if (const uint32_t pending = f->pending; pending != 0) ApplyPendingViewState(pending, state);
  if (f->targetState == 2) {
    // Three views are laid out as four; more than four as four (sound form).
    uint32_t count = f->settings.viewCount;
    // 1, 2 and 4 stay as they are, while 3 and 7 both become 4. DrawView3D applies the same rule
    // to its camera loops, and the two must agree.
    if (count == 3 || count > kMaxViewCameras) count = kMaxViewCameras;
    const uint8_t flag = f->settings.targetFlag != 0 ? 1 : 0;
    RebuildViewTargets(state, count, flag);
    LayOutViewports(state, int32_t(count), flag);
    f->targetState = 1;
  }
}

// Builds the status block that UpdateFrameScene hands to the scene node. The block is zeroed
// first, so entries past the count, or all of them when there are no object records, read as zero.
void FillSceneIdStatus(uint32_t frame, uint32_t status) {
  auto f = Frame(frame);
  std::memset(GuestToHost(status), 0, kSceneIdStatusBlockBytes);
  uint32_t count = f->settings.idEntryCount;
  if (count > kFrameIdEntryCount) {
    static OnceFlag said;
    if (said.First()) {
      if (auto* log = CoreLogger()) {
        log->warn("[view] the frame names {} scene ids; the first {} are used", count, kFrameIdEntryCount);
      }
    }
    count = kFrameIdEntryCount;
  }
  const uint32_t entries = f->idEntries;
  if (entries == 0) return;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t e = entries + kFrameIdEntryBytes * i;
    auto s = GuestRef<SceneIdStatus>(status + uint32_t(sizeof(SceneIdStatus)) * i);
    // Mind the crossed order: the first field takes byte +2 and the second byte +1.
    s->first = Load<uint8_t>(e + 2);
    s->second = Load<uint8_t>(e + 1);
    s->third = Load<uint8_t>(e + 3);
    // Read as signed, unlike the three bytes above, so 0xFF arrives as -1.
    s->fourth = Load<int8_t>(e + 8);
    s->value = Load<float>(e + 220);
    s->position = Load<float>(e + 280);
  }
}

uint32_t CreateFrameSceneNode(uint32_t scene_record, uint32_t path_followers) {
  auto r = GuestRef<FrameSceneRecord>(scene_record);
  const uint32_t definition = r->definition;
  // Without a definition there is no count to read, so the default is used.
  const int32_t count = definition != 0 ? Load<int32_t>(definition + 8) : int32_t(kDefaultSceneNodeCount);
  CreateSceneNode(r->node, r->words[0], r->words[1], r->words[2], r->words[3], r->words[4], count, path_followers,
                  r->stackWords[0], r->stackWords[1], int32_t(uint32_t(r->stackWords[2])), r->stackWords[3], 0);
  return r->node;
}

// Both modules must carry the same flag; UpdateFrameScene passes the hold value, 0 or 1.
void SetEffectModuleFlags(uint8_t flag) {
  SetEffectModuleFlag(9, flag);
  SetEffectModuleFlag(11, flag);
}

}  // namespace game
