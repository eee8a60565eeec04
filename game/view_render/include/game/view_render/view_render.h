// The render view of the 3D view code: the one object through which the
// game thread sends view commands and the render thread draws the 3D view.
//
// A RenderView is double-buffered: two ViewFrames (view_frame.h) and two
// sets of three layer queues; the frame index selects the set the game
// thread fills, the render thread draws and replays the other. The view's
// ViewDrawState holds ten cameras (a DrawState and a DrawContext each), the
// shading record, the scene and the viewports the frames lay out.
//
// The view holds the renderer's path follower set (path_followers.h); its
// frames and the scene nodes they create are given the same set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/scene/path_followers.h"
#include "game/support/guest.h"
#include "game/view_render/view_nodes.h"
#include "game/view_render/view_scene_draw.h"
#include "rex/ppc/guest_atomic.h"

namespace game {

struct RenderView {
  be<uint32_t> index;           // 0 or 1: the frame and queues the game thread writes
  be<uint32_t> initialKind;     // frame kind of the two first frames (0)
  be<uint32_t> pendingKind;     // frame kind to make at the next hand-over; 2 none
  be<uint32_t> sceneState;      // hand-over state: 0 none, 1 activation, 2 reset request, 3 handed over
  be<uint32_t> sceneContext;    // the ViewDrawState
  be<uint32_t> sets[2];         // the ViewFrame of each frame index
  be<uint32_t> pathFollowers;   // the renderer's path-follower set
  be<uint32_t> drawState;       // the view's own DrawState (its projection)
  be<uint32_t> shade;           // the view's own ShadeRecord
  be<uint32_t> drawContext;     // {shade, drawState}; 0 when its allocation failed
  be<uint32_t> nodeRoot;        // the view's NodeArray, also at ViewDrawState::nodeList
  be<uint32_t> layer0[2];       // base queues, replayed first
  be<uint32_t> layer1[2];       // layer-6 (screen) queues, the scene's camera-1 context
  be<uint32_t> layer2[2];       // layer-5 (overlay) queues, the view's own context
  be<uint32_t> frameWord;       // current layer (SetViewCameraState); 0 at every hand-over
  be<uint32_t> keyRefTable;     // KeyRefTable
  be<uint32_t> feedbackCell;    // the render feedback cell
  be<uint32_t> clearColour;     // colour of the clear when the frame draw declines
  uint8_t skipSync;             // 1: records were submitted; the next frame-record copy is skipped
  uint8_t overlayFlag;          // passed to the frame overlay
  uint8_t pad0[2];
};
static_assert(offsetof(RenderView, pendingKind) == 8);
static_assert(offsetof(RenderView, sceneState) == 12);
static_assert(offsetof(RenderView, sceneContext) == 16);
static_assert(offsetof(RenderView, sets) == 20);
static_assert(offsetof(RenderView, pathFollowers) == 28);
static_assert(offsetof(RenderView, drawState) == 32);
static_assert(offsetof(RenderView, shade) == 36);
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

// Cameras of the draw state: 0 to 4 the primary contexts (on-screen views),
// 5 to 8 the target contexts, 9 the environment context.
inline constexpr uint32_t kPrimaryContextCount = 5;
inline constexpr uint32_t kTargetContextCount = 5;
inline constexpr uint32_t kSceneCameraCount = kPrimaryContextCount + kTargetContextCount;
inline constexpr uint32_t kTargetCount = 4;
inline constexpr uint32_t kViewTransformCount = 6;

// Bits of ViewDrawState::flagWord.
inline constexpr uint32_t kSceneAttachedBit = 1;
inline constexpr uint32_t kSceneChangedBit = 2;
inline constexpr uint32_t kPrimaryMatricesChangedBit = 4;

// The render-side record the 3D draw draws with (832 bytes).
struct ViewDrawState {
  be<int32_t> targetCount;                              // cameras laid out for (0 none)
  be<uint32_t> primaryContexts[kPrimaryContextCount];   // DrawState each
  be<uint32_t> targetContexts[kTargetContextCount];     // DrawState each; 4 the environment
  be<uint32_t> shadingRecord;                           // ShadeRecord shared by every pair
  be<uint32_t> primaryPairs[kPrimaryContextCount];      // DrawContext {shadingRecord, primary i}
  be<uint32_t> targetPairs[kTargetContextCount];        // DrawContext {shadingRecord, target j}
  be<uint32_t> targetEntryCounters[kTargetCount];
  uint8_t targetEntryFlags[kTargetCount];
  be<uint32_t> targetEntryWords[kTargetCount];
  be<uint32_t> targetSurfaces[kTargetCount];
  be<uint32_t> environmentBuilders[kTargetCount];
  uint8_t pad0[4];
  be<float> viewTransforms[kViewTransformCount][16];    // BuildViewTransformSet 0 to 5
  uint8_t targetFlag;                                   // read by the render thread (3D scene active)
  uint8_t pad1[3];
  be<uint32_t> scene;                                   // the scene node, 0 when none
  be<uint32_t> flagWord;                                // kScene... bits
  be<uint32_t> clearedWord;                             // bit 0: a 3D draw completed
  be<uint32_t> rebuildCounter;                          // non-zero: a scene reset is pending
  be<float> blendFactor;                                // of the path-follower values
  be<float> valueA;
  be<float> unitValue;
  be<float> valueB;
  be<uint32_t> word580;
  be<float> textScaleOverride;
  be<uint32_t> nodeList;                                // the view's NodeArray
  be<uint32_t> backgroundColour;
  be<float> viewPosition[3];
  be<uint32_t> word608;
  be<float> targetTimers[kTargetCount];                 // fade timers of the camera slots
  be<uint32_t> targetEntryRecords[kTargetCount][9];     // fade record copies; word 8 the duration
  uint8_t primaryLightSupplied[2];                      // 1 while the applied shading record set light slot 0
  uint8_t floatSetOverride[2];                          // not 0: floatSets[k] overrides the node's set k
  be<float> floatSets[2][6];                            // the shading record's float sets
  uint8_t rest[8];
};
static_assert(offsetof(ViewDrawState, primaryContexts) == 4);
static_assert(offsetof(ViewDrawState, targetContexts) == 24);
static_assert(offsetof(ViewDrawState, shadingRecord) == 44);
static_assert(offsetof(ViewDrawState, primaryPairs) == 48);
static_assert(offsetof(ViewDrawState, targetPairs) == 68);
static_assert(offsetof(ViewDrawState, targetEntryCounters) == 88);
static_assert(offsetof(ViewDrawState, targetEntryFlags) == 104);
static_assert(offsetof(ViewDrawState, targetEntryWords) == 108);
static_assert(offsetof(ViewDrawState, targetSurfaces) == 124);
static_assert(offsetof(ViewDrawState, environmentBuilders) == 140);
static_assert(offsetof(ViewDrawState, viewTransforms) == 160);
static_assert(offsetof(ViewDrawState, targetFlag) == 544);
static_assert(offsetof(ViewDrawState, scene) == 548);
static_assert(offsetof(ViewDrawState, flagWord) == 552);
static_assert(offsetof(ViewDrawState, clearedWord) == 556);
static_assert(offsetof(ViewDrawState, rebuildCounter) == 560);
static_assert(offsetof(ViewDrawState, blendFactor) == 564);
static_assert(offsetof(ViewDrawState, valueA) == 568);
static_assert(offsetof(ViewDrawState, valueB) == 576);
static_assert(offsetof(ViewDrawState, nodeList) == 588);
static_assert(offsetof(ViewDrawState, backgroundColour) == 592);
static_assert(offsetof(ViewDrawState, viewPosition) == 596);
static_assert(offsetof(ViewDrawState, targetTimers) == 612);
static_assert(offsetof(ViewDrawState, targetEntryRecords) == 628);
static_assert(offsetof(ViewDrawState, primaryLightSupplied) == 772);
static_assert(offsetof(ViewDrawState, floatSets) == 776);
static_assert(sizeof(ViewDrawState) == 832);

// The view's readiness. The game thread polls the draw state's target count,
// flag word and cleared word (GetViewTypeWord: the view has targets, a scene
// and has completed a 3D draw) while the render thread sets them; those
// words are written and polled atomically, a write releasing what the render
// thread built before it and the poll acquiring it.
inline uint32_t DrawStateWordAddress(uint32_t state, std::size_t offset) { return state + uint32_t(offset); }
inline void RaiseDrawStateFlags(uint32_t state, uint32_t bits) {
  rex::GuestAtomicFetchOr32(DrawStateWordAddress(state, offsetof(ViewDrawState, flagWord)), bits);
}
inline void MarkViewDrawCompleted(uint32_t state) {
  rex::GuestAtomicFetchOr32(DrawStateWordAddress(state, offsetof(ViewDrawState, clearedWord)), 1);
}
inline void ClearDrawStateFlags(uint32_t state) {
  rex::GuestAtomicStore32(DrawStateWordAddress(state, offsetof(ViewDrawState, flagWord)), 0);
  rex::GuestAtomicStore32(DrawStateWordAddress(state, offsetof(ViewDrawState, clearedWord)), 0);
}
inline void SetDrawStateTargetCount(uint32_t state, int32_t count) {
  rex::GuestAtomicStore32(DrawStateWordAddress(state, offsetof(ViewDrawState, targetCount)), uint32_t(count));
}
// 1 when the view has targets (count above 0), the low three flag bits are
// all set and a 3D draw has completed; otherwise 0.
inline uint32_t IsViewDrawReady(uint32_t state) {
  const auto word = [state](std::size_t offset) { return rex::GuestAtomicLoad32(DrawStateWordAddress(state, offset)); };
  return int32_t(word(offsetof(ViewDrawState, targetCount))) > 0 && (word(offsetof(ViewDrawState, flagWord)) & 7) == 7 &&
                 (word(offsetof(ViewDrawState, clearedWord)) & 1) != 0
             ? 1
             : 0;
}
// The render-side scene of a view.
using ViewScene = ViewDrawState;

// The game variable that the view's feedback cell names.
inline constexpr uint32_t kRenderFeedbackVariable = 0x8236B830;

inline constexpr uint32_t kRenderViewBytes = sizeof(RenderView);
inline constexpr uint32_t kViewNodeRootBytes = 76;
inline constexpr uint32_t kKeyRefTableBytes = 8192;
// The size of the layer queues' target rectangle.
inline constexpr uint32_t kLayerTargetWidth = 1280;
inline constexpr uint32_t kLayerTargetHeight = 720;

// Builds the view in its 92-byte block; returns it.
uint32_t CreateView(uint32_t view, uint32_t path_followers);
// Releases every member (each 0 afterwards); the caller frees the block.
void DestroyView(uint32_t view);

// The draw state in its 832 bytes: ten cameras (InitViewProjection), their
// DrawContexts, the shading record and the six view transforms. A failed
// allocation leaves its cell 0. Returns the block. The view code calls it
// ConstructViewScene.
uint32_t ConstructViewDrawState(uint32_t state);
// Frees the cameras, contexts and shading record (each cell 0 afterwards),
// not the 832 bytes.
void ReleaseViewDrawState(uint32_t state);
// The DrawContext of camera c (0 to 9); also named GetViewFlagA.
uint32_t GetCameraDrawContext(uint32_t state, uint32_t c);
// The DrawState of camera id (0 to 9).
uint32_t GetSceneCamera(uint32_t state, uint32_t id);
// Serves a pending scene reset: when the rebuild counter is not 0 it becomes
// 0, the target flag 0, the scene's resources are released and the four
// slot fade timers zeroed.
void ResetSceneCameras(uint32_t state);
inline void ReleaseViewTargetSet(uint32_t state) { ResetSceneCameras(state); }
// Fade state of camera slot j: the timer takes `start` when it is at least
// zero, else the duration of the slot's record copy; then a given record's
// nine words are copied into the slot's copy.
void StartSlotFade(uint32_t state, uint32_t j, uint32_t record, float start);
// Releases the resource attached to a detached scene node (its environment
// object).
void DetachViewScene(uint32_t scene_node);

// The node array's routines are view_nodes.h's.
// The steps of packet 34 are view_nodes.h's and view_scene_draw.h's.
// Every position of the node list's active list drawn with DrawViewNode
// (view_scene_draw.h), in list order; the second argument is not read.
void DrawViewElements(uint32_t root, uint32_t a);

// Packet 56 with the 16 words of the matrix into the queue.
void WriteViewMatrixCommand(uint32_t matrix, uint32_t slot);

// The path-follower set's routines are game/scene/path_followers.h's.

// Class tables: the frame's (image data, our routines), the path-follower
// set's, and those of the view nodes, their parts and part animators.
void WriteViewRenderClassTables();
void RegisterViewRenderRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
