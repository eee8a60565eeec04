// The render view of the 3D view code: what the render queue and the render
// thread need of it.
//
// This build has no 3D view drawing, view nodes or path followers yet. The
// view is made with its scene (ten cameras, each with its DrawState and
// DrawContext, and the scene's ShadeRecord), its two queue sets, its three
// double-buffered layer queues, key table and feedback cell; the kind-0
// queue set keeps and replays its one queue but draws no 3D view; the view
// nodes and path followers are empty objects whose entries do nothing. Each
// entry that does less than the full view code says so in the log
// ("[stand-in]"), the per-frame ones once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

struct RenderView {
  be<uint32_t> index;           // 0 or 1: the half the game thread writes
  be<uint32_t> initialKind;     // kind of the two first queue sets (0)
  be<uint32_t> pendingKind;     // queue-set kind to make at the next hand-over; 2 none
  be<uint32_t> sceneState;      // 0 none, 1 scene set, 2 scene cleared, 3 scene copied
  be<uint32_t> sceneContext;    // ViewSceneContext
  be<uint32_t> sets[2];         // one queue set per half
  be<uint32_t> pathFollowers;   // the renderer's path-follower set
  be<uint32_t> drawState;       // the view's own DrawState
  be<uint32_t> shade;           // the view's own ShadeRecord
  be<uint32_t> drawContext;     // {shade, drawState}
  be<uint32_t> nodeRoot;        // the view's ViewNodeRoot
  be<uint32_t> layer0[2];       // QueueSlots: resources
  be<uint32_t> layer1[2];       // drawing, with the scene's draw context 1
  be<uint32_t> layer2[2];       // drawing, with the view's own draw context
  be<uint32_t> frameWord;       // cleared at every hand-over and queue restart
  be<uint32_t> keyRefTable;     // KeyRefTable
  be<uint32_t> feedbackCell;    // the render feedback cell
  be<uint32_t> clearColour;     // colour of the clear before the copy pass
  uint8_t skipSync;             // 1: the next queue-set sync is skipped
  uint8_t overlayFlag;          // passed to the frame overlay
  uint8_t pad0[2];
};
static_assert(offsetof(RenderView, sceneContext) == 16);
static_assert(offsetof(RenderView, sets) == 20);
static_assert(offsetof(RenderView, pathFollowers) == 28);
static_assert(offsetof(RenderView, drawContext) == 40);
static_assert(offsetof(RenderView, nodeRoot) == 44);
static_assert(offsetof(RenderView, layer0) == 48);
static_assert(offsetof(RenderView, layer1) == 56);
static_assert(offsetof(RenderView, layer2) == 64);
static_assert(offsetof(RenderView, frameWord) == 72);
static_assert(offsetof(RenderView, keyRefTable) == 76);
static_assert(offsetof(RenderView, feedbackCell) == 80);
static_assert(offsetof(RenderView, clearColour) == 84);
static_assert(offsetof(RenderView, skipSync) == 88);
static_assert(offsetof(RenderView, overlayFlag) == 89);
static_assert(sizeof(RenderView) == 92);

inline constexpr uint32_t kSceneCameraCount = 10;

// The view's scene: cameras (a DrawState each), their draw contexts and the
// scene state the render queue reads.
struct ViewSceneContext {
  be<int32_t> cameraCount;
  be<uint32_t> cameras[kSceneCameraCount];       // DrawState of camera c
  be<uint32_t> shade;                            // ShadeRecord
  be<uint32_t> drawContexts[kSceneCameraCount];  // DrawContext of camera c
  uint8_t reserved0[456];
  uint8_t sceneActive;                           // read by the render thread every frame
  uint8_t reserved1[3];
  be<uint32_t> sceneNode;                        // its scene node object, or 0
  be<uint32_t> flagsA;                           // bit 1: a scene node is set
  be<uint32_t> flagsB;
  be<uint32_t> pendingReset;
  be<float> blendFactor;                         // of the path-follower values
  uint8_t reserved2[264];
};
static_assert(offsetof(ViewSceneContext, shade) == 44);
static_assert(offsetof(ViewSceneContext, drawContexts) == 48);
static_assert(offsetof(ViewSceneContext, sceneActive) == 544);
static_assert(offsetof(ViewSceneContext, sceneNode) == 548);
static_assert(offsetof(ViewSceneContext, flagsA) == 552);
static_assert(offsetof(ViewSceneContext, flagsB) == 556);
static_assert(offsetof(ViewSceneContext, blendFactor) == 564);
static_assert(sizeof(ViewSceneContext) == 832);

// The game variable that the view's feedback cell names.
inline constexpr uint32_t kRenderFeedbackVariable = 0x8236B830;

inline constexpr uint32_t kRenderViewBytes = sizeof(RenderView);
inline constexpr uint32_t kViewNodeRootBytes = 76;
inline constexpr uint32_t kPathFollowerSetBytes = 864;
inline constexpr uint32_t kViewQueuesBytes = 2256;
inline constexpr uint32_t kKeyRefTableBytes = 8192;

// The kind-0 queue set: class table, the scene context, the path-follower
// set, its QueueSlot and its 20-byte frame parameter block.
struct ViewQueues {
  be<uint32_t> classTable;
  be<uint32_t> sceneContext;
  be<uint32_t> pathFollowers;
  be<uint32_t> queueSlot;
  be<uint32_t> reserved;
  uint8_t reserved1[4];
  uint8_t frameParams[20];
};
static_assert(offsetof(ViewQueues, frameParams) == 24);
inline constexpr uint32_t kViewQueuesClassTable = 0x8200FB2C;

// Builds the view in its 92-byte block; returns it.
uint32_t CreateView(uint32_t view, uint32_t path_followers);
// Releases every member (each 0 afterwards); the caller frees the block.
void DestroyView(uint32_t view);
uint32_t ConstructViewScene(uint32_t scene);
void DestructViewScene(uint32_t scene);
// The scene's k-th DrawContext.
uint32_t GetViewFlagA(uint32_t scene, uint32_t k);

// The kind-0 queue set in its block (kViewQueuesBytes); returns the set.
uint32_t CreateViewQueues(uint32_t set, uint32_t scene, uint32_t path_followers);

// The view-node root: an empty object (kViewNodeRootBytes).
uint32_t InitViewTransform(uint32_t block);
void DestroyNodeListB(uint32_t root);
void ResetViewObject(uint32_t root);
void UpdateViewObject(uint32_t root, uint32_t a, uint32_t value);
void DispatchNodeEvent(uint32_t root, uint32_t flag);
uint8_t CreateNodeArray(uint32_t root, uint32_t a, uint32_t b);
uint32_t GetNodeArrayCount(uint32_t root);
uint32_t InitViewNodes(uint32_t root, uint32_t index, uint32_t key, uint32_t kind, uint32_t descriptor);
void UpdateNodeList(uint32_t root, uint32_t a);
void DestroyNodeList(uint32_t root);
void UpdateViewNodeB(uint32_t root);
void InitViewNodeTable(uint32_t root, uint32_t mode, uint32_t flag);
void ExecViewCommand40(uint32_t root, uint32_t slot, uint32_t payload);
// The steps of packet 34.
void DrawViewStep(uint32_t root, uint32_t draw_state, uint32_t focus, uint32_t flags, uint32_t unused_a,
                  uint32_t unused_b, uint32_t pass, float distance, float scale);
void DrawViewScene(uint32_t root, uint32_t shade);
void DrawViewElements(uint32_t root, uint32_t a);
void DrawViewSceneB(uint32_t root, uint32_t shade);
void UpdateViewLighting(uint32_t root, uint32_t draw_state, uint32_t passes);
void ViewReadC(uint32_t scene, uint32_t index, uint8_t event);

// Packet 56 with the 16 words of the matrix into the queue of the slot.
void WriteViewMatrixCommand(uint32_t matrix, uint32_t slot);

// The path-follower set: an empty object (kPathFollowerSetBytes) whose class
// slot 0 is its deleting destructor.
uint32_t ConstructPathFollowerSet(uint32_t block);
uint32_t DeletePathFollowerSet(uint32_t set, uint32_t flags);
void CreatePathFollowerSet(uint32_t set);
void PathFollowerSetOpA(uint32_t set, uint32_t value);
void PathFollowerSetOpB(uint32_t set);
void ReleasePathFollowerSet(uint32_t set);

// Class tables: the kind-0 queue set's (image data, our routines) and the
// path-follower set's.
void WriteViewRenderClassTables();
uint32_t PathFollowerSetClassTable();
void RegisterViewRenderRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
