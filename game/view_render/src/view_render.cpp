/*
 * Builds and tears down a 3D view in guest memory and publishes the class tables and routines
 * behind it. CreateView makes the draw state first, because the screen layer queues need one of
 * its draw contexts, and DestroyView releases the queues before the contexts they were given. In
 * the draw state each DrawState is paired with a DrawContext, and all pairs share one shade
 * record. Failed allocations are mostly stored as 0 and skipped later. The remaining functions
 * reset cameras, start slot fades, draw nodes and write matrix commands.
 */
#include "game/view_render/view_render.h"

#include <array>
#include <cmath>
#include <cstring>

#include "console/heap.h"
#include "game/common/common.h"
#include "game/math/math_data.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/draw_transforms.h"
#include "game/render_queue/command_queue.h"
#include "game/render_queue/interpreter.h"
#include "game/render_queue/queue_sets.h"
#include "game/render_queue/render_queue_data.h"
#include "game/scene/scene_nodes.h"
#include "game/support/class_table.h"
#include "game/support/stand_in.h"
#include "game/view_render/node_parts.h"
#include "game/view_render/part_animators.h"
#include "game/view_render/view_frame.h"
#include "game/view_render/view_defaults.h"
#include "game/view_render/view_pipeline.h"
#include "game/view_render/view_projection.h"
#include "game/view_render/view_scene_draw.h"
#include "game/view_render/view_transforms.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr const char* kViewService = "3D view";
constexpr uint32_t kMatrixBytes = 64;
constexpr uint32_t kViewClearColour = 0xFF000000;
constexpr uint32_t kMatrixPacket = 56;

rex::GuestRef<RenderView> View(uint32_t view) { return GuestRef<RenderView>(view); }
rex::GuestRef<ViewDrawState> State(uint32_t state) { return GuestRef<ViewDrawState>(state); }

// Operator new of zeroed memory; 0 when the allocation fails.
uint32_t Allocate(uint32_t size) {
  const uint32_t block = console::OperatorNew(size);
  if (block != 0) std::memset(GuestToHost(block), 0, size);
  return block;
}

// Frees only the block itself, so whatever it owns has to be released first. Zeroing the field
// makes a repeated call harmless.
void FreeIfSet(rex::be<uint32_t>& field) {
  if (field != 0) console::OperatorDelete(field);
  field = 0;
}

// A camera's DrawState: identity matrices until the scene update writes
// them, then the projection fields and the full-screen viewport.
uint32_t MakeViewProjection() {
  const uint32_t block = Allocate(sizeof(DrawState));
  if (block == 0) return 0;
  auto s = GuestRef<DrawState>(block);
  for (be<float>* m : {s->model, s->modelView, s->view, s->inverseView, s->projection, s->viewProjection,
                       s->previousViewProjection}) {
    // Every fifth element from index 0 lies on the diagonal of the 4x4 matrix.
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  }
  // Reads the field of view, aspect and clip planes from the image data, so WriteViewImageData has
  // to run before a view is created.
  return InitViewProjection(block);
}

uint32_t MakeShadeRecord() {
  const uint32_t block = Allocate(sizeof(ShadeRecord));
  if (block != 0) InitShadeRecord(block);
  return block;
}

// The context only borrows both pointers. Several contexts share one shade record, so freeing a
// context must leave that record alone.
uint32_t MakeDrawContext(uint32_t shade, uint32_t draw_state) {
  const uint32_t block = Allocate(sizeof(DrawContext));
  if (block != 0) {
    GuestRef<DrawContext>(block)->shade = shade;
    GuestRef<DrawContext>(block)->drawState = draw_state;
  }
  return block;
}

// One layer queue into a new handle; 0 when the handle's allocation fails.
uint32_t MakeLayerQueue(uint32_t draw_context, uint32_t flags, uint32_t descriptor, bool target_rect) {
  const uint32_t slot = Allocate(4);
  if (slot == 0) return 0;
  CreateCommandQueue(slot, kCommandQueueCapacity, draw_context, flags, descriptor);
  // The handle can exist while its queue does not, so the queue is checked separately. A queue
  // without a draw context gets no target rectangle either.
  if (target_rect && Load<uint32_t>(slot) != 0 && draw_context != 0) {
    SetQueueTargetRect(slot, 0, 0, kLayerTargetWidth, kLayerTargetHeight);
  }
  return slot;
}

// The queue is released through its handle, so the handle's memory has to be freed second.
void ReleaseLayerQueue(rex::be<uint32_t>& slot) {
  if (slot != 0) {
    ReleaseCommandQueue(slot);
    console::OperatorDelete(slot);
  }
  slot = 0;
}

// --- The frame's class table -----------------------------------------------------

std::array<ClassSlot, kQueueSetClassSlots> ViewFrameSlots() {
  // The index is the slot number in the class table, so entries must keep their places. Slot 2
  // stays empty.
  std::array<ClassSlot, kQueueSetClassSlots> slots{};
  slots[0] = MakeClassSlot<&DeleteSceneFrame>();
  slots[1] = MakeClassSlot<&ResetFrameQueue>();
  slots[3] = MakeClassSlot<&SetSlotMatrixA>();
  slots[4] = MakeClassSlot<&SetSlotMatrixB>();
  slots[5] = MakeClassSlot<&SetSlotProjection>();
  slots[6] = MakeClassSlot<&BeginSceneFrame>();
  slots[7] = MakeClassSlot<&RequestSceneReset>();
  slots[8] = MakeClassSlot<&GetFrameSettings>();
  slots[9] = MakeClassSlot<&UpdateFrameScene>();
  slots[10] = MakeClassSlot<&SetObjectRecord>();
  slots[11] = MakeClassSlot<&SetFrameViewRecord>();
  slots[12] = MakeClassSlot<&AttachFrameScene>();
  slots[13] = MakeClassSlot<&RequestSceneDetach>();
  slots[14] = MakeClassSlot<&SetFrameShadingRecord>();
  slots[15] = MakeClassSlot<&EnlistFrameSceneId>();
  slots[16] = MakeClassSlot<&RequestSceneRelease>();
  slots[17] = MakeClassSlot<&CopyFrameRecords>();
  slots[18] = MakeClassSlot<&GetFrameQueueSlot>();
  slots[19] = MakeClassSlot<&SetFrameMatrix>();
  slots[20] = MakeClassSlot<&SetFrameProjection>();
  slots[21] = MakeClassSlot<&DrawView3D>();
  slots[22] = MakeClassSlot<&RunFrameQueue>();
  slots[23] = MakeClassSlot<&ServiceViewFrameRequests>();
  return slots;
}

}  // namespace

// Fills memory that the caller provides and returns the same address. It overwrites the fields
// without releasing old contents, so a view in use has to go through DestroyView first.
uint32_t CreateView(uint32_t view, uint32_t path_followers) {
  auto v = View(view);
  v->index = 0;
  v->skipSync = 0;
  v->pendingKind = kNoPendingQueueSet;
  v->sceneState = 0;
  v->initialKind = kQueueSetKindView;
  // This block is not cleared here because ConstructViewDrawState zeroes all of it.
  const uint32_t scene = console::OperatorNew(sizeof(ViewDrawState));
  v->pathFollowers = path_followers;
  v->sceneContext = scene != 0 ? ConstructViewDrawState(scene) : 0;
  v->sets[0] = CreateQueueSet(view, v->initialKind);
  v->sets[1] = CreateQueueSet(view, v->initialKind);
  v->drawState = MakeViewProjection();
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
  v->nodeRoot = root != 0 ? InitNodeArray(root) : 0;
  // The draw state only borrows the node root; the view owns and frees it.
  if (scene != 0) State(scene)->nodeList = v->nodeRoot;
  // Index 1 is the first camera of the viewport layout, whose ids run from 1 to 4. The result is a
  // DrawContext, as the queues expect, not the camera's DrawState.
  const uint32_t screen_context = scene != 0 ? GetCameraDrawContext(scene, 1) : 0;
  for (int i = 0; i < 2; ++i) {
    // The base layer has no draw context, so it gets no target rectangle and no handover below.
    v->layer0[i] = MakeLayerQueue(0, 0, kBaseLayerDescriptor, false);
    v->layer1[i] = MakeLayerQueue(screen_context, kQueueSharesNodeRoot, kScreenLayerDescriptor, true);
    v->layer2[i] = MakeLayerQueue(v->drawContext, 0, kOverlayLayerDescriptor, true);
    // Both halves of each share one DrawContext.
    HandOverQueueProjection(v->layer1[i]);
    HandOverQueueProjection(v->layer2[i]);
  }
  return view;
}

// Releases what CreateView made but not the view's own memory, which stays with the caller. Fields
// are zeroed along the way.
void DestroyView(uint32_t view) {
  auto v = View(view);
  for (int i = 0; i < 2; ++i) {
    ReleaseLayerQueue(v->layer2[i]);
    ReleaseLayerQueue(v->layer1[i]);
    ReleaseLayerQueue(v->layer0[i]);
  }
  // The nodes go first, since the call needs the root that the next line frees.
  if (v->nodeRoot != 0) DestroyNodeListB(v->nodeRoot);
  FreeIfSet(v->nodeRoot);
  if (v->feedbackCell != 0) ClearRenderFeedbackCell(v->feedbackCell);
  FreeIfSet(v->feedbackCell);
  FreeIfSet(v->keyRefTable);
  FreeIfSet(v->drawContext);
  FreeIfSet(v->shade);
  FreeIfSet(v->drawState);
  // The targets go with the view (the draw state's release leaves them).
  if (v->sceneContext != 0) {
    // This needs the draw state still intact, because the surfaces and builders are found through
    // its fields.
    ReleaseViewTargets(v->sceneContext);
    ReleaseViewDrawState(v->sceneContext);
  }
  FreeIfSet(v->sceneContext);
  // The sets go in the reverse order of their creation, each through the delete routine of its own
  // class table.
  for (int i = 1; i >= 0; --i) {
    if (const uint32_t set = v->sets[i]; set != 0) CallGuest(VirtualRoutine(set, kQueueSetDeleteSlot), set, 1u);
    v->sets[i] = 0;
  }
}

uint32_t ConstructViewDrawState(uint32_t state) {
  // Cleared first so that surfaces, builders and counters start at zero, which the other functions
  // read as absent.
  std::memset(GuestToHost(state), 0, sizeof(ViewDrawState));
  auto s = State(state);
  const float zero = Load<float>(kImageZero), one = Load<float>(kImageOne);
  s->unitValue = one;
  s->valueA = Load<float>(kViewFar);
  s->valueB = one;
  // All primary and target pairs below point to this one record, so a change to it reaches each of
  // them.
  s->shadingRecord = MakeShadeRecord();
  for (uint32_t i = 0; i < kPrimaryContextCount; ++i) {
    s->primaryContexts[i] = MakeViewProjection();
    s->primaryPairs[i] = MakeDrawContext(s->shadingRecord, s->primaryContexts[i]);
  }
  for (uint32_t j = 0; j < kTargetContextCount; ++j) {
    s->targetContexts[j] = MakeViewProjection();
    s->targetPairs[j] = MakeDrawContext(s->shadingRecord, s->targetContexts[j]);
  }
  for (uint32_t j = 0; j < kTargetCount; ++j) {
    s->targetTimers[j] = zero;
    // The records are arrays of 32-bit words, so floats are stored by their bits. Word 8 is the
    // duration, and one keeps the division in AdvanceTargetTimer valid.
    s->targetEntryRecords[j][1] = std::bit_cast<uint32_t>(zero);
    s->targetEntryRecords[j][2] = std::bit_cast<uint32_t>(zero);
    s->targetEntryRecords[j][8] = std::bit_cast<uint32_t>(one);
  }
  for (uint32_t i = 0; i < kViewTransformCount; ++i) {
    BuildViewTransformSet(state + uint32_t(offsetof(ViewDrawState, viewTransforms)) + 64 * i, i);
  }
  return state;
}

// Index 4, the environment context, lies outside the loop over the four targets and is freed by
// itself. The shade record goes last because the pairs point to it. The state block and the view
// targets are left to the caller.
void ReleaseViewDrawState(uint32_t state) {
  auto s = State(state);
  FreeIfSet(s->targetPairs[4]);
  FreeIfSet(s->targetContexts[4]);
  for (uint32_t j = 0; j < kTargetCount; ++j) {
    FreeIfSet(s->targetContexts[j]);
    FreeIfSet(s->targetPairs[j]);
  }
  for (uint32_t i = 0; i < kPrimaryContextCount; ++i) {
    FreeIfSet(s->primaryPairs[i]);
    FreeIfSet(s->primaryContexts[i]);
  }
  FreeIfSet(s->shadingRecord);
}

// Despite the similar names, this returns the DrawContext of a camera, while GetSceneCamera
// returns its DrawState. Neither checks the index.
uint32_t GetCameraDrawContext(uint32_t state, uint32_t c) {
  return Load<uint32_t>(state + uint32_t(offsetof(ViewDrawState, primaryPairs)) + 4 * c);
}

uint32_t GetSceneCamera(uint32_t state, uint32_t id) {
  return Load<uint32_t>(state + uint32_t(offsetof(ViewDrawState, primaryContexts)) + 4 * id);
}

void ResetSceneCameras(uint32_t state) {
  auto s = State(state);
  // A zero counter means that no targets were rebuilt since the last reset, so repeated calls cost
  // nothing.
  if (s->rebuildCounter == 0) return;
  s->rebuildCounter = 0;
  s->targetFlag = 0;
  ReleaseViewTargets(state);
  // Record 0 keeps the slot's fade record; only the timer goes to zero.
  for (uint32_t k = 0; k < kTargetCount; ++k) StartSlotFade(state, k, 0, Load<float>(kImageZero));
}

void StartSlotFade(uint32_t state, uint32_t j, uint32_t record, float start) {
  auto s = State(state);
  // A start below zero, or not a number, keeps the slot's own duration.
  if (start >= Load<float>(kImageZero)) {
    s->targetTimers[j] = start;
  } else {
    // The duration is read before a new record is copied in, so it comes from the old one. If the
    // slot holds 2.0 and the new record 5.0, a start of -1 gives a timer of 2.0.
    s->targetTimers[j] = std::bit_cast<float>(uint32_t(s->targetEntryRecords[j][8]));
  }
  if (record != 0) {
    std::memmove(s->targetEntryRecords[j], GuestToHost(record), sizeof(s->targetEntryRecords[j]));
  }
}

void DetachViewScene(uint32_t scene_node) { AttachSceneNodeResource(scene_node); }

void DrawViewElements(uint32_t root, uint32_t) {
  // The count is read once, so nodes activated while drawing wait for the next call.
  const int32_t n = GuestRef<NodeArray>(root)->activeCount;
  for (int32_t i = 0; i < n; ++i) DrawViewNode(root, i);
}

void WriteViewMatrixCommand(uint32_t matrix, uint32_t slot) {
  const uint32_t payload = BeginPacketIfFits(slot, kMatrixPacket, kMatrixBytes);
  // When the packet does not fit, the command is dropped without a message.
  if (payload == 0) return;
  // The matrix is copied into the queue, so the caller may reuse its own memory at once.
  std::memmove(GuestToHost(payload), GuestToHost(matrix), kMatrixBytes);
  EndCommandPacket(slot, payload + kMatrixBytes);
}

void WriteViewRenderClassTables() {
  WritePartAnimatorClassTables();
  WriteNodePartClassTables();
  WriteViewNodeClassTables();
  WriteClassTable(kViewFrameClassTable, ViewFrameSlots());
  WritePathFollowerClassTables();
}

// Registers the host functions behind the class tables. The frame's slots come from the same
// function that WriteViewRenderClassTables uses, so a slot changed there changes in both places.
void RegisterViewRenderRoutines(rex::FunctionTableBuilder& builder) {
  RegisterPartAnimatorRoutines(builder);
  RegisterNodePartRoutines(builder);
  RegisterViewNodeRoutines(builder);
  RegisterClassTable(builder, ViewFrameSlots());
  RegisterPathFollowerRoutines(builder);
  // The address is allocated on the first request and stays the same, so code that asked for it
  // earlier still reaches this routine.
  builder.Add(ScaleByWideAspectAddress(), &rex::GuestAdapter<&KeepAspectSlot>);
  builder.Add(rex::HostRoutineAddress<&RunViewDefaultsInitialiser>(), &rex::GuestAdapter<&RunViewDefaultsInitialiser>);
  builder.Add(rex::HostRoutineAddress<&InitViewColourEntries>(), &rex::GuestAdapter<&InitViewColourEntries>);
}

}  // namespace game
