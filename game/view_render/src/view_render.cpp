#include "game/view_render/view_render.h"

#include <array>
#include <cstring>

#include "console/heap.h"
#include "game/common/common.h"
#include "game/math/math_data.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_queue/command_queue.h"
#include "game/render_queue/interpreter.h"
#include "game/render_queue/queue_sets.h"
#include "game/render_queue/render_queue_data.h"
#include "game/support/class_table.h"
#include "game/support/stand_in.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr const char* kViewService = "3D view";
constexpr uint32_t kMatrixBytes = 64;
constexpr uint32_t kViewWidth = 1280;
constexpr uint32_t kViewHeight = 720;
constexpr uint32_t kViewClearColour = 0xFF000000;
constexpr uint32_t kMatrixPacket = 56;

rex::GuestRef<RenderView> View(uint32_t view) { return GuestRef<RenderView>(view); }

uint32_t Allocate(uint32_t size) {
  const uint32_t block = console::OperatorNew(size);
  if (block != 0) std::memset(GuestToHost(block), 0, size);
  return block;
}

void FreeIfSet(rex::be<uint32_t>& field) {
  if (field != 0) console::OperatorDelete(field);
  field = 0;
}

void StoreIdentity(be<float>* m) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// A camera's DrawState: identity matrices and the full view as viewport.
uint32_t MakeDrawState() {
  const uint32_t block = Allocate(sizeof(DrawState));
  if (block == 0) return 0;
  auto s = GuestRef<DrawState>(block);
  for (be<float>* m : {s->model, s->modelView, s->view, s->inverseView, s->projection, s->viewProjection,
                       s->previousViewProjection}) {
    StoreIdentity(m);
  }
  s->viewport.Width = kViewWidth;
  s->viewport.Height = kViewHeight;
  s->viewport.MinZ = Load<float>(kImageZero);
  s->viewport.MaxZ = Load<float>(kImageOne);
  return block;
}

uint32_t MakeShadeRecord() {
  const uint32_t block = Allocate(sizeof(ShadeRecord));
  if (block != 0) GuestRef<ShadeRecord>(block)->clearColour = kViewClearColour;
  return block;
}

uint32_t MakeDrawContext(uint32_t shade, uint32_t draw_state) {
  const uint32_t block = Allocate(sizeof(DrawContext));
  if (block != 0) {
    GuestRef<DrawContext>(block)->shade = shade;
    GuestRef<DrawContext>(block)->drawState = draw_state;
  }
  return block;
}

// One layer queue of a half into a new slot word; 0 when there is none.
uint32_t MakeLayerQueue(uint32_t draw_context, uint32_t flags, uint32_t tag, bool target_rect) {
  const uint32_t slot = Allocate(4);
  if (slot == 0) return 0;
  CreateCommandQueue(slot, kCommandQueueCapacity, draw_context, flags, tag);
  if (target_rect && Load<uint32_t>(slot) != 0 && draw_context != 0) {
    SetQueueTargetRect(slot, 0, 0, kViewWidth, kViewHeight);
  }
  return slot;
}

void ReleaseLayerQueue(rex::be<uint32_t>& slot) {
  if (slot != 0) {
    ReleaseCommandQueue(slot);
    console::OperatorDelete(slot);
  }
  slot = 0;
}

// --- The kind-0 queue set ---------------------------------------------------

rex::GuestRef<ViewQueues> Set(uint32_t set) { return GuestRef<ViewQueues>(set); }

uint32_t DeleteViewQueues(uint32_t set, uint32_t flags) {
  auto s = Set(set);
  if (s->queueSlot != 0) {
    ReleaseCommandQueue(s->queueSlot);
    console::OperatorDelete(s->queueSlot);
    s->queueSlot = 0;
  }
  s->classTable = kQueueSetClassTable;
  if ((flags & 1) != 0) console::OperatorDelete(set);
  return set;
}

// Frame restart: rewinds the set's queue and returns its slot.
uint32_t ResetFrameQueue(uint32_t set) {
  ResetCommandQueue(Set(set)->queueSlot);
  return Set(set)->queueSlot;
}

uint32_t GetFrameParams(uint32_t set) { return set + uint32_t(offsetof(ViewQueues, frameParams)); }

uint32_t GetFrameQueueSlot(uint32_t set) { return Set(set)->queueSlot; }

// The 3D view draw: nothing is drawn, so the render thread replays the
// set's queue itself.
uint8_t DrawView3D(uint32_t, uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kViewService, "DrawView3D: no 3D view is drawn");
  return 0;
}

void RunFrameQueue(uint32_t set) { ExecuteDrawQueue(Set(set)->queueSlot); }

// Every other slot: the view calls and scene requests of the 3D view code,
// which this build does not have.
void ViewQueuesCall() {
  static StandInOnce once;
  once.Log(kViewService, "queue-set view calls do nothing");
}

std::array<ClassSlot, kQueueSetClassSlots> ViewQueuesSlots() {
  std::array<ClassSlot, kQueueSetClassSlots> slots;
  slots.fill(MakeClassSlot<&ViewQueuesCall>());
  slots[kQueueSetDeleteSlot] = MakeClassSlot<&DeleteViewQueues>();
  slots[kQueueSetRestartSlot] = MakeClassSlot<&ResetFrameQueue>();
  slots[kQueueSetGetConfigurationSlot] = MakeClassSlot<&GetFrameParams>();
  slots[kQueueSetQueueSlot] = MakeClassSlot<&GetFrameQueueSlot>();
  slots[kQueueSetRenderSlot] = MakeClassSlot<&DrawView3D>();
  slots[kQueueSetCopyPassSlot] = MakeClassSlot<&RunFrameQueue>();
  return slots;
}

// --- The path-follower set --------------------------------------------------

constexpr ClassSlot kPathFollowerSlots[] = {MakeClassSlot<&DeletePathFollowerSet>()};

}  // namespace

uint32_t CreateView(uint32_t view, uint32_t path_followers) {
  LogStandInCall(kViewService, "CreateView: a view without 3D drawing, view nodes or path followers");
  auto v = View(view);
  v->index = 0;
  v->skipSync = 0;
  v->pendingKind = 2;
  v->sceneState = 0;
  v->initialKind = 0;
  const uint32_t scene = console::OperatorNew(sizeof(ViewSceneContext));
  v->pathFollowers = path_followers;
  v->sceneContext = scene != 0 ? ConstructViewScene(scene) : 0;
  v->sets[0] = CreateQueueSet(view, v->initialKind);
  v->sets[1] = CreateQueueSet(view, v->initialKind);
  v->drawState = MakeDrawState();
  v->clearColour = kViewClearColour;
  v->shade = MakeShadeRecord();
  v->drawContext = MakeDrawContext(v->shade, v->drawState);
  v->frameWord = 0;
  v->overlayFlag = 0;
  v->pad0[0] = 0;
  v->pad0[1] = 0;
  const uint32_t table = Allocate(kKeyRefTableBytes);
  if (table != 0) ClearKeyRefTable(table);
  v->keyRefTable = table;
  const uint32_t cell = Allocate(4);
  if (cell != 0) SetRenderFeedbackCell(cell, kRenderFeedbackVariable);
  v->feedbackCell = cell;
  const uint32_t root = console::OperatorNew(kViewNodeRootBytes);
  v->nodeRoot = root != 0 ? InitViewTransform(root) : 0;
  const uint32_t layer1_context = scene != 0 ? GetViewFlagA(scene, 1) : 0;
  for (int i = 0; i < 2; ++i) {
    v->layer0[i] = MakeLayerQueue(0, 0, kBaseLayerDescriptor, false);
    v->layer1[i] = MakeLayerQueue(layer1_context, kQueueSharesNodeRoot, kScreenLayerDescriptor, true);
    v->layer2[i] = MakeLayerQueue(v->drawContext, 0, kOverlayLayerDescriptor, true);
  }
  return view;
}

void DestroyView(uint32_t view) {
  auto v = View(view);
  for (int i = 0; i < 2; ++i) {
    ReleaseLayerQueue(v->layer2[i]);
    ReleaseLayerQueue(v->layer1[i]);
    ReleaseLayerQueue(v->layer0[i]);
  }
  if (v->nodeRoot != 0) DestroyNodeListB(v->nodeRoot);
  FreeIfSet(v->nodeRoot);
  if (v->feedbackCell != 0) ClearRenderFeedbackCell(v->feedbackCell);
  FreeIfSet(v->feedbackCell);
  FreeIfSet(v->keyRefTable);
  FreeIfSet(v->drawContext);
  FreeIfSet(v->shade);
  FreeIfSet(v->drawState);
  if (v->sceneContext != 0) DestructViewScene(v->sceneContext);
  FreeIfSet(v->sceneContext);
  for (int i = 1; i >= 0; --i) {
    if (const uint32_t set = v->sets[i]; set != 0) CallGuest(VirtualRoutine(set, kQueueSetDeleteSlot), set, 1u);
    v->sets[i] = 0;
  }
}

uint32_t ConstructViewScene(uint32_t scene) {
  std::memset(GuestToHost(scene), 0, sizeof(ViewSceneContext));
  auto s = GuestRef<ViewSceneContext>(scene);
  s->shade = MakeShadeRecord();
  for (uint32_t c = 0; c < kSceneCameraCount; ++c) {
    s->cameras[c] = MakeDrawState();
    s->drawContexts[c] = MakeDrawContext(s->shade, s->cameras[c]);
  }
  return scene;
}

void DestructViewScene(uint32_t scene) {
  auto s = GuestRef<ViewSceneContext>(scene);
  for (uint32_t c = 0; c < kSceneCameraCount; ++c) {
    FreeIfSet(s->drawContexts[c]);
    FreeIfSet(s->cameras[c]);
  }
  FreeIfSet(s->shade);
}

uint32_t GetViewFlagA(uint32_t scene, uint32_t k) { return GuestRef<ViewSceneContext>(scene)->drawContexts[k]; }

uint32_t CreateViewQueues(uint32_t set, uint32_t scene, uint32_t path_followers) {
  std::memset(GuestToHost(set), 0, kViewQueuesBytes);
  auto s = Set(set);
  s->classTable = kViewQueuesClassTable;
  s->sceneContext = scene;
  s->pathFollowers = path_followers;
  s->queueSlot = MakeLayerQueue(scene != 0 ? GetViewFlagA(scene, 0) : 0, 0, kSingleQueueDescriptor, false);
  return set;
}

uint32_t InitViewTransform(uint32_t block) {
  std::memset(GuestToHost(block), 0, kViewNodeRootBytes);
  return block;
}

void DestroyNodeListB(uint32_t) {}
void ResetViewObject(uint32_t) {}
void UpdateViewObject(uint32_t, uint32_t, uint32_t) {}
void DispatchNodeEvent(uint32_t, uint32_t) {}
uint8_t CreateNodeArray(uint32_t, uint32_t, uint32_t) { return 0; }
uint32_t GetNodeArrayCount(uint32_t) { return 0; }

uint32_t InitViewNodes(uint32_t, uint32_t, uint32_t key, uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kViewService, "InitViewNodes: no view nodes are made (key {:08X})", key);
  return 0;
}

void UpdateNodeList(uint32_t, uint32_t) {}
void DestroyNodeList(uint32_t) {}
void UpdateViewNodeB(uint32_t) {}
void InitViewNodeTable(uint32_t, uint32_t, uint32_t) {}
void ExecViewCommand40(uint32_t, uint32_t, uint32_t) {}

void DrawViewStep(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, float, float) {
  static StandInOnce once;
  once.Log(kViewService, "DrawViewStep: no view nodes are drawn");
}

void DrawViewScene(uint32_t, uint32_t) {}
void DrawViewElements(uint32_t, uint32_t) {}
void DrawViewSceneB(uint32_t, uint32_t) {}
void UpdateViewLighting(uint32_t, uint32_t, uint32_t) {}
void ViewReadC(uint32_t, uint32_t, uint8_t) {}

void WriteViewMatrixCommand(uint32_t matrix, uint32_t slot) {
  const uint32_t payload = BeginPacketIfFits(slot, kMatrixPacket, kMatrixBytes);
  if (payload == 0) return;
  std::memmove(GuestToHost(payload), GuestToHost(matrix), kMatrixBytes);
  EndCommandPacket(slot, payload + kMatrixBytes);
}

uint32_t ConstructPathFollowerSet(uint32_t block) {
  std::memset(GuestToHost(block), 0, kPathFollowerSetBytes);
  Store<uint32_t>(block, PathFollowerSetClassTable());
  return block;
}

uint32_t DeletePathFollowerSet(uint32_t set, uint32_t flags) {
  if ((flags & 1) != 0) console::OperatorDelete(set);
  return set;
}

void CreatePathFollowerSet(uint32_t) { LogStandInCall(kViewService, "CreatePathFollowerSet: no path followers made"); }
void PathFollowerSetOpA(uint32_t, uint32_t) {}
void PathFollowerSetOpB(uint32_t) {}
void ReleasePathFollowerSet(uint32_t) {}

uint32_t PathFollowerSetClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * std::size(kPathFollowerSlots));
  return table;
}

void WriteViewRenderClassTables() {
  WriteClassTable(kViewQueuesClassTable, ViewQueuesSlots());
  WriteClassTable(PathFollowerSetClassTable(), kPathFollowerSlots);
}

void RegisterViewRenderRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, ViewQueuesSlots());
  RegisterClassTable(builder, kPathFollowerSlots);
}

}  // namespace game
