// The 3D kind (kind 0) of a render view's frame: one frame's worth of 3D
// view data. The game thread fills the game-side frame through its class
// slots (the pending state, the camera records, the object records and the
// requests); the render thread copies the records into the other frame,
// draws it (slot 21) and serves its requests at the end of the draw
// (slot 23). The frame index of the RenderView keeps the two threads apart:
// no lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kViewFrameClassTable = 0x8200FB2C;
// The layer-0 queue's descriptor (stored as its tag, never read).
inline constexpr uint32_t kViewFrameQueueDescriptor = 0x8200FB14;

inline constexpr uint32_t kViewRecordCount = 4;
inline constexpr uint32_t kFrameIdEntryCount = 32;
inline constexpr uint32_t kFrameIdEntryBytes = 348;
inline constexpr uint32_t kShadingRecordBytes = 228;
inline constexpr uint32_t kMatrixWords = 16;

// Changes the game thread records for the next draw of the frame (912
// bytes). Index k of the primary arrays is the layer (0 the frame's own
// camera, 1 to 4 the camera slots); target index k - 1 is layer k.
struct ViewPendingState {
  uint8_t sceneFlag;
  uint8_t shadingFlag;
  uint8_t primaryMatrixFlags[5];
  uint8_t targetMatrixFlags[4];
  uint8_t projectionFlags[5];
  be<uint32_t> scene;
  uint8_t shadingBlock[kShadingRecordBytes];
  uint8_t pad0[8];
  be<float> primaryMatrices[5][kMatrixWords];
  be<float> targetMatrices[4][kMatrixWords];
  be<float> projections[5][4];  // field of view, aspect, near, far
};
static_assert(offsetof(ViewPendingState, targetMatrixFlags) == 7);
static_assert(offsetof(ViewPendingState, projectionFlags) == 11);
static_assert(offsetof(ViewPendingState, scene) == 16);
static_assert(offsetof(ViewPendingState, shadingBlock) == 20);
static_assert(offsetof(ViewPendingState, primaryMatrices) == 256);
static_assert(offsetof(ViewPendingState, targetMatrices) == 576);
static_assert(offsetof(ViewPendingState, projections) == 832);
static_assert(sizeof(ViewPendingState) == 912);
// The frame code calls it the frame's camera state.
using FrameCameraState = ViewPendingState;

// A camera slot's on-screen parameters (544 bytes), filled whole by
// SetFrameViewRecord; the selectors start their inline pass records.
struct ViewRecord {
  be<uint32_t> passMode;          // 0 to 3
  be<int32_t> focusIndex;         // object record of the focus; negative none
  uint8_t eventByte;              // written by the draw
  uint8_t nodeUpdateFlag;
  uint8_t pad0[6];
  be<float> frustumPlanes[24];    // written by the draw
  be<uint32_t> nodeEventArgument;
  be<int32_t> nodeTime;
  uint8_t pad1[8];
  be<float> vector[4];
  be<float> screenPosition[4];
  be<uint32_t> viewMatrix;        // written by the draw
  uint8_t pad2[12];
  be<uint32_t> word176;
  be<int32_t> fadeSelector;
  uint8_t fadeRecord[32];
  be<int32_t> gradeSelector;
  uint8_t gradeRecord[100];
  be<int32_t> colourSelector;
  uint8_t colourRecord[24];
  be<uint32_t> filterSelector;
  uint8_t filterRecord[12];
  be<int32_t> depthRangeSelector;
  uint8_t depthRangeRecord[20];
  be<int32_t> depthPlaneSelector;
  uint8_t depthPlaneRecord[64];
  be<int32_t> mainSelector;
  uint8_t mainRecord[20];
  be<uint32_t> lightBlockSwitch;
  be<uint32_t> lightBlock[12];
  uint8_t rest[12];
};
static_assert(offsetof(ViewRecord, eventByte) == 8);
static_assert(offsetof(ViewRecord, frustumPlanes) == 16);
static_assert(offsetof(ViewRecord, nodeEventArgument) == 112);
static_assert(offsetof(ViewRecord, nodeTime) == 116);
static_assert(offsetof(ViewRecord, vector) == 128);
static_assert(offsetof(ViewRecord, screenPosition) == 144);
static_assert(offsetof(ViewRecord, viewMatrix) == 160);
static_assert(offsetof(ViewRecord, word176) == 176);
static_assert(offsetof(ViewRecord, fadeSelector) == 180);
static_assert(offsetof(ViewRecord, gradeSelector) == 216);
static_assert(offsetof(ViewRecord, colourSelector) == 320);
static_assert(offsetof(ViewRecord, filterSelector) == 348);
static_assert(offsetof(ViewRecord, depthRangeSelector) == 364);
static_assert(offsetof(ViewRecord, depthPlaneSelector) == 388);
static_assert(offsetof(ViewRecord, mainSelector) == 456);
static_assert(offsetof(ViewRecord, lightBlockSwitch) == 480);
static_assert(offsetof(ViewRecord, lightBlock) == 484);
static_assert(sizeof(ViewRecord) == 544);
// One per camera slot of the frame.
using ViewSlot = ViewRecord;

// The frame's settings block, copied in by BeginSceneFrame.
struct ViewFrameSettings {
  be<uint32_t> first;
  be<uint32_t> viewCount;         // 1 to 4; 3 is laid out and drawn as 4
  be<uint32_t> third;
  be<uint32_t> targetFlag;        // non-zero: columns right to left
  be<uint32_t> idEntryCount;      // object records in use (at most 32 are copied)
};
static_assert(sizeof(ViewFrameSettings) == 20);

struct ViewFrame {
  be<uint32_t> classTable;
  be<uint32_t> drawState;         // the view's ViewDrawState, shared by both frames
  be<uint32_t> pathFollowers;
  be<uint32_t> queueSlot;         // the layer-0 queue's handle
  be<uint32_t> pending;           // ViewPendingState
  be<uint32_t> targetState;       // 2 layout pending, 1 laid out, 3 reset requested, 0 idle
  ViewFrameSettings settings;
  be<uint32_t> holdWord;          // first byte: the hold flag
  be<float> frameStep;
  uint8_t pad0[12];
  ViewRecord records[kViewRecordCount];
  be<uint32_t> idEntries;         // 32 FrameIdEntry records of 348 bytes
  be<uint32_t> sceneState;        // 1 attached, 2 detach requested, 0 idle
  be<uint32_t> nodeListState;     // 2 release requested, 0 idle
  uint8_t pad1[4];
};
static_assert(offsetof(ViewFrame, queueSlot) == 12);
static_assert(offsetof(ViewFrame, pending) == 16);
static_assert(offsetof(ViewFrame, targetState) == 20);
static_assert(offsetof(ViewFrame, settings) == 24);
static_assert(offsetof(ViewFrame, holdWord) == 44);
static_assert(offsetof(ViewFrame, frameStep) == 48);
static_assert(offsetof(ViewFrame, records) == 64);
static_assert(offsetof(ViewFrame, idEntries) == 2240);
static_assert(offsetof(ViewFrame, sceneState) == 2244);
static_assert(offsetof(ViewFrame, nodeListState) == 2248);
static_assert(sizeof(ViewFrame) == 2256);
// The 3D kind of frame; the only kind with a layout of its own here.
using SceneViewFrame = ViewFrame;
inline constexpr uint32_t kViewFrameBytes = sizeof(ViewFrame);

// The 44-byte scene record AttachFrameScene takes.
struct FrameSceneRecord {
  be<uint32_t> node;              // the scene node object to build
  be<uint32_t> definition;        // 0 none; its word +8 is the node count
  be<uint32_t> words[5];
  be<uint32_t> stackWords[4];
};
static_assert(sizeof(FrameSceneRecord) == 44);
// The node count CreateFrameSceneNode passes without a definition.
inline constexpr uint32_t kDefaultSceneNodeCount = 100;


// --- Construction -----------------------------------------------------------
// The frame in its kViewFrameBytes block; returns it.
uint32_t CreateViewQueues(uint32_t frame, uint32_t draw_state, uint32_t path_followers);
void DestructSceneFrame(uint32_t frame);

// --- Class slots, in slot order ------------------------------------------------
uint32_t DeleteSceneFrame(uint32_t frame, uint32_t flags);                      // 0
uint32_t ResetFrameQueue(uint32_t frame);                                        // 1
void SetSlotMatrixA(uint32_t frame, uint32_t layer, uint32_t matrix);            // 3
void SetSlotMatrixB(uint32_t frame, uint32_t layer, uint32_t matrix);            // 4
void SetSlotProjection(uint32_t frame, uint32_t layer, float field_of_view, float near, float far);  // 5
void BeginSceneFrame(uint32_t frame, uint32_t settings);                         // 6
void RequestSceneReset(uint32_t frame);                                          // 7
uint32_t GetFrameSettings(uint32_t frame);                                       // 8
void UpdateFrameScene(uint32_t frame, uint32_t frame_record, uint32_t enable);   // 9
void SetObjectRecord(uint32_t frame, uint32_t index, uint32_t record);           // 10
inline void SetFrameIdEntry(uint32_t frame, uint32_t index, uint32_t record) { SetObjectRecord(frame, index, record); }
void SetFrameViewRecord(uint32_t frame, uint32_t index, uint32_t record);        // 11
void AttachFrameScene(uint32_t frame, uint32_t scene_record);                    // 12
void RequestSceneDetach(uint32_t frame);                                         // 13
void SetFrameShadingRecord(uint32_t frame, uint32_t record);                     // 14
void EnlistFrameSceneId(uint32_t frame, uint32_t id, uint32_t record);           // 15
void RequestSceneRelease(uint32_t frame);                                        // 16
void CopyFrameRecords(uint32_t frame, uint32_t other);                           // 17
uint32_t GetFrameQueueSlot(uint32_t frame);                                      // 18
void SetFrameMatrix(uint32_t frame, uint32_t matrix);                            // 19
void SetFrameProjection(uint32_t frame, float field_of_view, float near, float far);  // 20
uint8_t DrawView3D(uint32_t frame, uint32_t scene_active, uint32_t target);     // 21
void RunFrameQueue(uint32_t frame);                                              // 22
void ServiceViewFrameRequests(uint32_t frame);                                   // 23

// --- Helpers ---------------------------------------------------------------------
// Zeroes the sixteen change flags of a pending state.
void ClearViewStateHead(uint32_t pending);
void SetPendingShading(uint32_t pending, uint32_t record);
void SetPendingPrimaryMatrix(uint32_t pending, uint32_t layer, uint32_t matrix);
// Target matrix n - 1 (n 1 to 4).
void SetSlotMatrixC(uint32_t pending, uint32_t layer, uint32_t matrix);
inline void SetPendingTargetMatrix(uint32_t pending, uint32_t n, uint32_t matrix) { SetSlotMatrixC(pending, n, matrix); }
void SetPendingProjection(uint32_t pending, uint32_t layer, float field_of_view, float aspect, float near,
                          float far);
// Applies and clears the frame's pending changes on the draw state; with
// targets requested, (re)builds them and lays out the viewports for the
// frame's view count.
void ApplyViewFrameState(uint32_t frame);
uint32_t CreateFrameSceneNode(uint32_t scene_record, uint32_t path_followers);
// The 32 SceneIdStatus entries of the frame's id entries at `status`: entry
// i from bytes 2, 1, 3 and 8 and the floats +220 and +280 of id entry i,
// for the id entry count (held to 32, logged once); the rest 0.
void FillSceneIdStatus(uint32_t frame, uint32_t status);
// The pause bytes of effect modules 9 and 11.
void SetEffectModuleFlags(uint8_t flag);
inline void SetEffectPauseFlags(uint8_t paused) { SetEffectModuleFlags(paused); }

}  // namespace game
