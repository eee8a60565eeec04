// View nodes and their node array. A view node is the render-side object of
// one car of a race or of a front-end screen's 3D scene: it keeps two draw
// halves (ElementHalf, a ModelInstance each, 3984 bytes apart), of which the
// render thread writes one (the write half) while the other (the read half)
// is drawn; the hand-over flips them. Nodes hold their text object, element
// record, parameters, three embedded animators, an owned animator, a part
// list (node_parts.h), effect groups, lights and emitters. Four classes by
// the definition's kind: ViewNodeA (kinds 0, 5, 6), ViewNodeB (1),
// ViewNodeC (2, 3), ViewNodeD (4); other code names them WheeledViewNode,
// ExtendedViewNode, RigidViewNode and ThirdViewNode.
//
// A NodeArray (other code: ViewNodeList) holds the nodes in 48-byte
// NodeSlots (ViewNodeSlot), up to four pass lists of slot pointers and a
// table of element records, one per node definition. Node definitions are
// model files (model_files.h); their element record is a ModelRecord.
//
// Node creation runs on the game thread for race nodes and on the render
// thread for packet 52; the draw halves keep the threads apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/render_queue/model_instances.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// One draw half: the ModelInstance and its padding to 3984 bytes. Other
// code names it NodeMatrixHalf. The node code's names for its fields:
// colour +3840 = lightTint, colour vectors and layout values +3856..+3943 =
// opacity entries 1-22 (channel values), +3944 = shadingFactor, +3972 =
// lightSet (the text object), +3977 = hidden (the draw flags).
struct ElementHalf {
  ModelInstance instance;
  uint8_t pad3980[4];
};
static_assert(sizeof(ElementHalf) == 3984);
using NodeMatrixHalf = ElementHalf;

// A small animator: class table, value; the three embedded animators and
// the owned ones start so.
struct NodeAnimator {
  be<uint32_t> classTable;
  be<float> value;
};
static_assert(sizeof(NodeAnimator) == 8);

// The owned animator (other code: the node driver, NodeDriver). The default
// animator is its first 12 bytes (class, two floats); the hinge animator
// (80 bytes, class kHingeAnimatorClassB for an animator record whose kind
// byte +7 is 1) takes four floats (the third from record +32), the three
// floats of record +20..+28, the three values of SetDriverValues as two
// mirrored rows, and the matrix word (record u16 +4).
struct NodeDriver {
  be<uint32_t> classTable;
  be<float> values[4];        // +4
  be<float> recordValues[3];  // +20
  be<float> rows[2][4];       // +32: (x, y, z, 1), (-x, y, z, 1)
  be<int32_t> matrix;         // +64
  uint8_t pad68[12];
};
static_assert(offsetof(NodeDriver, recordValues) == 20);
static_assert(offsetof(NodeDriver, rows) == 32);
static_assert(offsetof(NodeDriver, matrix) == 64);
static_assert(sizeof(NodeDriver) == 80);

// Effect groups (+8320): a state byte per pass (0 none, 1 start pending,
// 2 running), the record count, the 36-byte records (four 8-byte effect-slot
// handles, then the definition) with their count 4 bytes ahead, and the
// definition's 40-byte parameter records.
struct NodeEffectGroup {
  uint8_t states[4];
  be<int32_t> count;
  be<uint32_t> records;
  be<uint32_t> parameters;
};
static_assert(sizeof(NodeEffectGroup) == 16);

// Emitters (+8344): frame counter, mode, slot byte, count and array.
struct NodeEmitterSet {
  be<int32_t> counter;
  uint8_t mode;
  uint8_t slot;
  be<uint16_t> count;
  be<uint32_t> emitters;
};
static_assert(sizeof(NodeEmitterSet) == 12);

// An emitter (64 bytes): a point and direction in the frame of half matrix
// `matrix`, two effect parameters, the trigger mask (bit 0 the triggered
// effect, bit m the random effect of mode m), the state (0 idle, 1 the
// kind-D effect, 2 the random effect) and the two effects' handle areas.
// The array's count lies 16 bytes ahead of the first emitter.
struct NodeEmitter {
  be<float> point[4];
  be<float> direction[4];
  be<float> parameter2;  // to the effect record's +52
  be<float> parameter1;  // to the effect record's +48
  be<uint16_t> matrix;
  uint8_t mask;
  uint8_t state;
  be<uint32_t> handleD;
  be<uint32_t> handleRandom[2];
  uint8_t pad56[8];
};
static_assert(offsetof(NodeEmitter, parameter2) == 32);
static_assert(offsetof(NodeEmitter, matrix) == 40);
static_assert(offsetof(NodeEmitter, state) == 43);
static_assert(offsetof(NodeEmitter, handleRandom) == 48);
static_assert(sizeof(NodeEmitter) == 64);

// A light item (48 bytes) from a 32-byte light definition.
struct NodeLight {
  be<float> position[4];  // x negated in a mirrored twin
  be<float> shape[4];
  be<float> value;
  be<uint16_t> identifier;
  uint8_t klass;  // definition byte 3 >> 6
  uint8_t kind;   // 16 with definition byte 3 bit 0, else 15
  uint8_t pad40[8];
};
static_assert(offsetof(NodeLight, value) == 32);
static_assert(offsetof(NodeLight, klass) == 38);
static_assert(sizeof(NodeLight) == 48);

struct ViewNode {
  be<uint32_t> classTable;
  uint8_t unused4[12];
  ElementHalf halves[2];            // +16 half 1, +4000 half 0
  be<uint32_t> textObject;          // +7984
  be<uint32_t> elementRecord;       // +7988, a ModelRecord whose file is the definition
  uint8_t unused7992[8];
  be<float> position[4];            // +8000
  be<float> angles[4];              // +8016
  be<float> thirdVector[4];         // +8032
  be<float> cornerPoints[4][4];     // +8048
  be<float> cornerAngles[4][4];     // +8112
  be<float> colourValues[2];        // +8176
  be<float> halfParams[4];          // +8184 .. +8196
  be<float> shadingValue;           // +8200
  be<float> partParams[3];          // +8204 .. +8212
  be<uint16_t> partCount;           // +8216
  uint8_t mode;                     // +8218
  uint8_t direction;                // +8219
  int8_t state;                     // +8220
  uint8_t flag;                     // +8221
  uint8_t emitterTrigger;           // +8222
  int8_t counterEnable;             // +8223
  be<float> halfParamsE[2];         // +8224, +8228
  uint8_t unused8232[8];
  be<float> vectorE[4];             // +8240
  be<float> colour[4];              // +8256
  uint8_t elementIndex;             // +8272: handed to DrawElementTree (DrawModelSlotFaded)
  uint8_t halfSelector;             // +8273
  be<uint16_t> frameCounter;        // +8274
  NodeAnimator animator1;           // +8276
  be<uint32_t> ownedAnimator;       // +8284
  NodeAnimator animator2;           // +8288
  NodeAnimator animator3;           // +8296
  be<uint32_t> flickerSeed;         // +8304
  be<float> flickerEnvelope;        // +8308
  be<int32_t> partListCount;        // +8312
  be<uint32_t> partListArray;       // +8316
  NodeEffectGroup effectGroups;     // +8320
  be<int32_t> lightCount;           // +8336
  be<uint32_t> lights;              // +8340
  NodeEmitterSet emitters;          // +8344
  uint8_t unused8356[12];
};
static_assert(offsetof(ViewNode, halves) == 16);
static_assert(offsetof(ViewNode, halves[1]) == 4000);
static_assert(offsetof(ViewNode, textObject) == 7984);
static_assert(offsetof(ViewNode, elementRecord) == 7988);
static_assert(offsetof(ViewNode, position) == 8000);
static_assert(offsetof(ViewNode, cornerPoints) == 8048);
static_assert(offsetof(ViewNode, cornerAngles) == 8112);
static_assert(offsetof(ViewNode, colourValues) == 8176);
static_assert(offsetof(ViewNode, shadingValue) == 8200);
static_assert(offsetof(ViewNode, partParams) == 8204);
static_assert(offsetof(ViewNode, partCount) == 8216);
static_assert(offsetof(ViewNode, state) == 8220);
static_assert(offsetof(ViewNode, halfParamsE) == 8224);
static_assert(offsetof(ViewNode, vectorE) == 8240);
static_assert(offsetof(ViewNode, colour) == 8256);
static_assert(offsetof(ViewNode, elementIndex) == 8272);
static_assert(offsetof(ViewNode, halfSelector) == 8273);
static_assert(offsetof(ViewNode, animator1) == 8276);
static_assert(offsetof(ViewNode, ownedAnimator) == 8284);
static_assert(offsetof(ViewNode, animator2) == 8288);
static_assert(offsetof(ViewNode, animator3) == 8296);
static_assert(offsetof(ViewNode, flickerSeed) == 8304);
static_assert(offsetof(ViewNode, partListCount) == 8312);
static_assert(offsetof(ViewNode, effectGroups) == 8320);
static_assert(offsetof(ViewNode, lightCount) == 8336);
static_assert(offsetof(ViewNode, emitters) == 8344);
static_assert(sizeof(ViewNode) == 8368);

struct ViewNodeA {
  ViewNode base;
  be<float> restCorners[4][4];  // +8368
};
static_assert(sizeof(ViewNodeA) == 8432);
using WheeledViewNode = ViewNodeA;

struct ViewNodeB {
  ViewNodeA base;
  be<float> pivot1[4];   // +8432
  be<float> pivot0[4];   // +8448
  be<float> shearScale;  // +8464
  uint8_t pad8468[12];
};
static_assert(offsetof(ViewNodeB, pivot1) == 8432);
static_assert(offsetof(ViewNodeB, shearScale) == 8464);
static_assert(sizeof(ViewNodeB) == 8480);
using ExtendedViewNode = ViewNodeB;

using ViewNodeC = ViewNode;
using RigidViewNode = ViewNodeC;

struct ViewNodeD {
  ViewNodeA base;
  be<uint16_t> emissionDelays[3];  // +8432, one per mode 1 to 3
  be<uint16_t> delayCounter;       // +8438
  uint8_t pad8440[8];
};
static_assert(offsetof(ViewNodeD, emissionDelays) == 8432);
static_assert(offsetof(ViewNodeD, delayCounter) == 8438);
static_assert(sizeof(ViewNodeD) == 8448);
using ThirdViewNode = ViewNodeD;

// An entry of the node array's element table: the element record (a
// ModelRecord, 0: free) and its state (0 created, 1 draw objects made).
struct ElementRecordEntry {
  be<uint32_t> record;
  be<uint32_t> state;
};
static_assert(sizeof(ElementRecordEntry) == 8);

// A slot of the node array.
struct NodeSlot {
  be<float> sortKey;        // +0
  be<uint32_t> node;        // +4, 0: none
  be<int16_t> kind;         // +8: the creator's value; -1 free
  uint8_t labelFlag;        // +10: the node carries a world-anchored label
  uint8_t pad11;
  be<float> radius;         // +12
  be<float> heightOffset;   // +16
  uint8_t unused20[12];
  be<float> anchor[4];      // +32: the label's world anchor (tracked position)
};
static_assert(offsetof(NodeSlot, kind) == 8);
static_assert(offsetof(NodeSlot, labelFlag) == 10);
static_assert(offsetof(NodeSlot, heightOffset) == 16);
static_assert(offsetof(NodeSlot, anchor) == 32);
static_assert(sizeof(NodeSlot) == 48);
using ViewNodeSlot = NodeSlot;

inline constexpr uint32_t kNodePassListCount = 4;

struct NodeArray {
  be<int16_t> capacity;                    // +0
  be<int16_t> activeCount;                 // +2
  be<uint32_t> slots;                      // +4
  be<uint32_t> activeList;                 // +8
  be<int16_t> listCounts[kNodePassListCount];  // +12
  be<uint32_t> lists[kNodePassListCount];      // +20
  be<uint32_t> records;                    // +36: 8-byte entries {element record, state}
  be<uint32_t> recordWord;                 // +40
  be<uint32_t> drawContext;                // +44
  be<uint32_t> focusSlot;                  // +48
  uint8_t pass;                            // +52
  uint8_t drawFlags;                       // +53
  uint8_t tableByte;                       // +54
  uint8_t tableMode;                       // +55
  uint8_t focusDetail;                     // +56
  uint8_t pad57[3];
  be<float> detailThresholds[2];           // +60
  be<float> fadeStart;                     // +68
  be<float> fadeScale;                     // +72
};
static_assert(offsetof(NodeArray, listCounts) == 12);
static_assert(offsetof(NodeArray, lists) == 20);
static_assert(offsetof(NodeArray, records) == 36);
static_assert(offsetof(NodeArray, drawContext) == 44);
static_assert(offsetof(NodeArray, pass) == 52);
static_assert(offsetof(NodeArray, detailThresholds) == 60);
static_assert(offsetof(NodeArray, fadeScale) == 72);
static_assert(sizeof(NodeArray) == 76);
using ViewNodeList = NodeArray;

// The per-frame record a node's update copies in (344 bytes; the gaps are
// not read).
struct NodeUpdateRecord {
  int8_t state;            // +0
  uint8_t pad1;
  uint8_t mode;            // +2
  uint8_t pad3;
  uint8_t direction;       // +4
  uint8_t flag;            // +5
  uint8_t emitterTrigger;  // +6
  int8_t counterEnable;    // +7
  uint8_t pad8[8];
  be<float> position[3];   // +16
  be<float> angles[3];     // +28
  be<float> thirdVector[3];     // +40
  be<float> corners[4][3];      // +52
  be<float> cornerAngles[4][3]; // +100
  be<float> colourValues[2];    // +148
  be<float> halfParams[4];      // +156
  uint8_t pad172[48];
  be<float> partParams[3];      // +220
  // +232: a word (the car display record's pulse frames left, the preview's
  // sequence timer); its low half is the node's +8216.
  be<uint32_t> partCount;
  be<float> halfParamsE[2];     // +236
  be<float> vectorE[3];         // +244
  uint8_t pad256[24];
  be<float> shadingValue;       // +280
  uint8_t pad284[48];
  be<float> colour[3];          // +332
};
static_assert(offsetof(NodeUpdateRecord, position) == 16);
static_assert(offsetof(NodeUpdateRecord, corners) == 52);
static_assert(offsetof(NodeUpdateRecord, cornerAngles) == 100);
static_assert(offsetof(NodeUpdateRecord, colourValues) == 148);
static_assert(offsetof(NodeUpdateRecord, partParams) == 220);
static_assert(offsetof(NodeUpdateRecord, partCount) == 232);
static_assert(offsetof(NodeUpdateRecord, halfParamsE) == 236);
static_assert(offsetof(NodeUpdateRecord, vectorE) == 244);
static_assert(offsetof(NodeUpdateRecord, shadingValue) == 280);
static_assert(offsetof(NodeUpdateRecord, colour) == 332);
static_assert(sizeof(NodeUpdateRecord) == 344);

// Class tables of the nodes (nine slots each) and of the node animators
// (six slots each).
inline constexpr uint32_t kNodeAnimatorBaseClass = 0x8200FDE8;
inline constexpr uint32_t kNodeAnimator1Class = 0x8200FE04;
inline constexpr uint32_t kDefaultOwnedAnimatorClass = 0x8200FE20;
inline constexpr uint32_t kHingeAnimatorClass = 0x8200FE40;
inline constexpr uint32_t kHingeAnimatorClassB = 0x8200FE60;  // definition byte 7 = 1
inline constexpr uint32_t kNodeAnimator3Class = 0x8200FE80;
inline constexpr uint32_t kNodeAnimator2Class = 0x8200FE9C;
inline constexpr uint32_t kViewNodeClass = 0x8200FEC4;
inline constexpr uint32_t kViewNodeAClass = 0x8200FEE8;
inline constexpr uint32_t kViewNodeCClass = 0x8200FF0C;
inline constexpr uint32_t kViewNodeBClass = 0x8200FF30;
inline constexpr uint32_t kViewNodeDClass = 0x8200FF54;
inline constexpr uint32_t kNodeClassSlotCount = 9;
inline constexpr uint32_t kNodeAnimatorSlotCount = 6;

// Node class slots.
inline constexpr uint32_t kNodeDrawMatrixSlot = 1;
inline constexpr uint32_t kNodeDeleteSlot = 2;
inline constexpr uint32_t kNodeInitSlot = 3;
inline constexpr uint32_t kNodeReadHalfSlot = 4;
inline constexpr uint32_t kNodeEventSlot = 5;
inline constexpr uint32_t kNodePrepareSlot = 6;
// Node animator slots.
inline constexpr uint32_t kNodeAnimatorDeleteSlot = 0;
inline constexpr uint32_t kNodeAnimatorStepASlot = 1;
inline constexpr uint32_t kNodeAnimatorStepBSlot = 2;
inline constexpr uint32_t kNodeAnimatorFrameSlot = 4;
inline constexpr uint32_t kNodeAnimatorApplySlot = 5;

// Image data of the nodes: the node kinds' bounding radii, the array's
// detail thresholds and fade start, the corner constants KA and KB and the
// effect-group switch byte.
inline constexpr uint32_t kNodeRadiusKind0 = 0x8200FF88;
inline constexpr uint32_t kNodeRadiusKind1 = 0x8200FF8C;
inline constexpr uint32_t kNodeRadiusSmall = 0x8200158C;
inline constexpr uint32_t kNodeRadiusKind3 = 0x82000BF8;
inline constexpr uint32_t kNodeDetailThresholdA = 0x8200FF84;
inline constexpr uint32_t kNodeFadeStart = 0x82001BB4;  // also the second detail threshold
inline constexpr uint32_t kCornerConstantA = 0x820017D8;  // KA
inline constexpr uint32_t kCornerConstantB = 0x82000DD0;  // KB, also the field-of-view scale
inline constexpr uint32_t kNodeParamScale = 0x8200FDDC;   // KS of the half's layout values
inline constexpr uint32_t kNodeFadeEnd = 0x8200FF90;
inline constexpr uint32_t kKind2BehindLimit = 0x8200FF94;
inline constexpr uint32_t kNodeFadeDistanceScale = 0x820016A0;  // the image's minus one
// The largest node kind CreateNodeForSlot makes.
inline constexpr uint32_t kLastNodeKind = 6;

// The halves: the write half at node + 16 + 3984 h, the read half at
// node + 4000 - 3984 h.
uint32_t NodeReadHalf(uint32_t node);

// Construction, reset and destruction. ConstructViewNode is the base
// constructor (other code names it ConstructViewNodeBase): both halves built
// (identity matrices, channel values at one), no owned draw object or
// element record, the embedded animators with their classes, empty part
// sets. ResetNodeState (other code: ResetViewNodeState) resets the per-frame
// state fields; every class constructor runs it.
uint32_t ConstructViewNode(uint32_t node);
void ResetNodeState(uint32_t node);
uint32_t ConstructNodeA(uint32_t node);
uint32_t ConstructNodeB(uint32_t node);
uint32_t ConstructNodeC(uint32_t node);
uint32_t ConstructNodeD(uint32_t node);
// The base destructor (other code names it DestructViewNodeBase): base
// class, the emitter set released, the embedded animators back to their
// common base class.
void DestructViewNode(uint32_t node);
uint32_t DeleteViewNode(uint32_t node, uint32_t flags);
uint32_t DeleteNodeA(uint32_t node, uint32_t flags);
void DestructNodeB(uint32_t node);
uint32_t DeleteNodeB(uint32_t node, uint32_t flags);
uint32_t DeleteNodeC(uint32_t node, uint32_t flags);
void DestructNodeD(uint32_t node);
uint32_t DeleteNodeD(uint32_t node, uint32_t flags);
void ReleaseNodeAResources(uint32_t node);

// Virtual slots.
uint32_t GetNodeDrawMatrix(uint32_t node);  // slot 1: read half + 128
uint32_t GetNodeReadHalf(uint32_t node);    // slot 4: the read half itself
// Slot 5, the node event: the read half's facing mask from `record` (a
// DrawState-shaped record); a value below kLowestNodeRecord (the event's
// flag) keeps the mask.
void AnimateReadHalf(uint32_t node, uint32_t record, uint32_t table_byte);
inline constexpr uint32_t kLowestNodeRecord = 0x10000;
void EmptyNodeMethodA();
void EmptyNodeMethodB();

// Slot 3, the initialisation from the element record, the parameter block
// and the slot index: InitViewNodeCommon stores the record and makes the
// text, the owned animator, the parts, the effect groups (unless the switch
// byte is set), the light items and the emitters. Other code names
// InitViewNodeCommon BuildViewNodeParts; InitNodeD's channel-length table
// comes from CollectChannelLengths (ComputeChannelLengths).
void InitNodeA(uint32_t node, uint32_t record, uint32_t parameters, uint32_t index);
void InitNodeB(uint32_t node, uint32_t record, uint32_t parameters, uint32_t index);
void InitNodeC(uint32_t node, uint32_t record, uint32_t parameters, uint32_t index);
void InitNodeD(uint32_t node, uint32_t record, uint32_t parameters, uint32_t index);
void InitViewNodeCommon(uint32_t node, uint32_t record, uint32_t parameters, uint32_t index);
// ResetNodeState, then the corner points from the definition and their rest
// copy. Other code names it SetUpWheeledNode.
void InitNodeCorners(uint32_t node, uint32_t record);

// Slot 6, the preparation of the write half for the draw context: the draw
// flags from the state (0 drawn, 1 hidden when negative, 2 when 0); a
// negative state stops the emitters and writes nothing else. Then the
// layout values, the class's matrices, the parts, the emitters and the
// frame counter's flag.
void PrepareNodeAHalf(uint32_t node, uint32_t draw_context, uint32_t second);
void PrepareNodeBHalf(uint32_t node, uint32_t draw_context, uint32_t second);
void PrepareNodeCHalf(uint32_t node, uint32_t draw_context, uint32_t second);
void PrepareNodeDHalf(uint32_t node, uint32_t draw_context, uint32_t second);
// Which of the class-specific steps a class's preparation takes.
struct NodeHalfSteps {
  bool colours, corners, shear, owned, delayedEmitters;
};
void PrepareNodeHalf(uint32_t node, uint32_t draw_context, uint32_t second, NodeHalfSteps steps);
// The update record into the node's fields (bytes +4, +5, +6 stored as 1
// when not 0; vectors with w = 1).
void ApplyNodeUpdateRecord(uint32_t node, uint32_t record);
// The layout values, colour and mode pattern into the half; a flag steps
// the animators first.
void CopyNodeParamsToHalf(uint32_t node, uint32_t half, uint32_t flag);
// The emitter set's step and stop: counter, mode, the restart, stop and wrap
// conditions, and each emitter's effects.
// Other code names them UpdateEmitterSet and StopEmitterSet.
// The emitters' releases: DestroyNodeEmitterSet is ReleaseEmitterSet,
// DeleteNodeEmitters with an array flag DestroyEmitterArray.
void StepNodeEmitters(uint32_t set, uint32_t half, uint32_t trigger, int32_t mode, int32_t count);
void StopNodeEmitters(uint32_t set);
// The per-frame update of slot `index`'s node: UpdateViewNodeFull with the
// node update record when the list's mode byte (+55) is set, else
// SetViewNodeState with the state record; then the write half for listing
// (node_state.h). Nothing for an index past the slots or a free slot.
// Other code names it UpdateViewNode.
void UpdateViewObject(uint32_t array, uint32_t index, uint32_t record);

// The visible list of a pass: per used slot the read half's position in
// view space, the behind-viewer and cone tests, the sort key, detail level
// and fade factor; hidden nodes step their effect groups unless flags 0x30.
// Other code names it BuildNodeDrawList.
void BuildVisibleNodeList(uint32_t array, uint32_t projection, uint32_t focus, uint32_t flags, uint32_t pass);
float ComputeFadeFactor(uint32_t array, float x);
// The pass's fade values, the element records' draw objects, pass list k
// made the active list, filled and sorted. A pass past the four lists, or a
// list never made, draws nothing. Other code names it PrepareNodeLayer.
void DrawViewStep(uint32_t array, uint32_t projection, uint32_t focus, uint32_t flags, uint32_t unused_a,
                  uint32_t unused_b, uint32_t pass, float distance, float scale);
// The element records' draw objects (CreateModelDrawObjects, which other
// code names CreateElementDrawObject) for every entry not yet prepared, up
// to the first entry without a record; such an entry's state becomes 1.
void PrepareElementDrawObjects(uint32_t array);
// The label of slot `index` hidden (ClearElementCount on the label table:
// HideTextLabel, which other code names FreeLabelEntry; the label table,
// NodeLabelTable elsewhere, is text_labels.h's TextLabels). Also named
// ClearElementSlotCount.
void ClearNodeLabel(uint32_t index);
// Slot `index`'s value (+16) and label: a text whose first byte is not 0
// is laid out as label `index` at the slot's anchor (flag 1), else the flag
// is 0. 0 when the index is outside the slots, else 1.
uint32_t SetViewNodeLabel(uint32_t array, uint32_t index, uint32_t text, float value);
// The effect groups' step for a node not visible in pass k.
void UpdateEffectGroupRecords(uint32_t set, uint32_t pass);

// The root matrix (matrix 0) of a half: BuildNodeRotation of the node's
// angles, with a scale flag first diag(t, s, s, 1) x that rotation; row 3
// the node's position; half byte +3978 = the flag, +3976 = node byte +8221
// (the root option byte). Also named BuildHalfBaseMatrix.
inline constexpr float kNodeRootScaleT = -1.0f;  // the scaled root mirrors the first axis
inline constexpr float kNodeRootScaleS = 1.0f;
void BuildNodeRootMatrix(uint32_t node, uint32_t half, uint32_t flag);
// The parts stepped (when the draw context is not 0) with {+8204, +8212,
// mode, +8216} and built into the write half.
void UpdateNodePartsFromParams(uint32_t node, uint32_t draw_context, uint32_t second);

// Animators.
void ResetAnimatorValue(uint32_t animator);
void StepAnimatorByFlag(uint32_t object, uint32_t flag);
uint32_t DeleteNodeAnimator(uint32_t animator, uint32_t flags);
// The owned animator from the definition's animator record (+80): a 12-byte
// default animator without one (or with one outside the definition, logged
// once), else an 80-byte hinge animator. Other code names it
// CreateNodeDriver.
void CreateOwnedAnimator(uint32_t node, uint32_t record);
// The three driver values into a hinge animator: its mirrored rows.
void SetDriverValues(uint32_t driver, float a, float b, float c);
// Animator 1 and the owned animator by the direction flag, animator 3's
// flicker with +8212, animator 2 with +8216 while the mode is above 0, else
// -1. Other code names it StepViewNodeDrivers. Animator 2's fade step comes
// with the render side's node code: its step slots are empty so far.
void StepNodeAnimatorsByFlag(uint32_t node);
// The owned animators' methods: the hinge pair into a half (80-byte
// classes), and their two steps. While the direction flag is set (slot 1)
// both values of the pair (+4, +8) rise by the rise step to the pair's
// ceiling; while it is clear (slot 2) the pair decays. The hinge classes
// run the countdown after either.
void ApplyHingeAnimator(uint32_t animator, uint32_t half);
void RaiseOwnedAnimator(uint32_t animator);
void StepOwnedAnimator(uint32_t animator);
void RaiseHingeAnimator(uint32_t animator);
void StepHingeAnimator(uint32_t animator);
uint32_t DeleteOwnedAnimator(uint32_t animator, uint32_t flags);
// The three small resets of the node's sub-objects: A the default owned
// animator's two floats (+4, +8), B the hinge animator's first, second and
// fourth floats (+4, +8, +16), C the flicker animator (+4 and +12 the rest
// value, its seed +8 the object's own address).
void ResetNodeDriverA(uint32_t object);
void ResetNodeDriverB(uint32_t object);
void ResetNodeDriverC(uint32_t object);

// Releases.
// Emitters, lights, effect groups, parts, the owned animator, then
// HideViewNode and the element record word 0; safe twice. Also named
// ReleaseNodeResources.
void ClearViewNode(uint32_t node);
// Byte +8220 = 0, both halves hidden (bit 0 of the draw flags), the text
// object released and the halves' text words 0. Also named
// HideNodeAndReleaseText.
void HideViewNode(uint32_t node);
// The text object at the word released and freed; the word 0. The text
// object is the node's owned draw object: other code names this
// ReleaseOwnedDrawObject.
void ReleaseNodeText(uint32_t text_word);
void DestroyNodeEmitterSet(uint32_t set);
void ReleaseLightSet(uint32_t set);

// Emitters: set-up from the definition's emitter table (+88; a definition
// whose byte 2 is set gives a mirrored twin), the effect record, the starts,
// continuations and stops of the two effects, and the release (bit 1 of the
// flags: an array, bit 0: free it). An emitter naming a matrix of 60 or more
// is refused at set-up (it emits nothing, logged once).
void InitNodeEmitters(uint32_t set, uint32_t record, uint32_t index);
// Other code names these routines by the emitter entry's steps:
// InitNodeEmitter InitEmitterEntry, BuildEmitterEffectRecord
// PrepareEmitRequest, DeleteNodeEmitters DestroyEmitterArray,
// StopEmitterEffectA EndContinuousEmit, StopEmitterRandomEffect
// StopEmitterEffects, StartEmitterEffectD BurstEmitter,
// StartEmitterRandomEffect RestartEmitter and EmitEmitterEffectBC RunEmitter.
void InitNodeEmitter(uint32_t emitter, uint32_t definition, uint32_t mirror);
void BuildEmitterEffectRecord(uint32_t emitter, uint32_t record, uint32_t half, uint32_t slot);
void DeleteNodeEmitters(uint32_t emitters, uint32_t flags);
void StopEmitterEffectA(uint32_t emitter);
void StopEmitterRandomEffect(uint32_t emitter);
uint32_t StartEmitterEffectD(uint32_t emitter, uint32_t half, uint32_t slot);
uint32_t StartEmitterRandomEffect(uint32_t emitter, uint32_t half, int32_t mode, int32_t count, uint32_t slot);
void EmitEmitterEffectBC(uint32_t emitter, uint32_t half, int32_t mode, int32_t count, uint32_t slot);
// ViewNodeD's emitter step: each mode waits its delay (frames, counted up to
// the delay and held there) before its emitters see it, with the count
// lowered by the delay.
void StepNodeDEmitters(uint32_t node, uint32_t half);

// Effect groups (other code: the light set of light entries): set-up from
// the definition's table (+96), the pass slot step of a drawn node
// (RunLightSet: start, a slot request per record (StartLightEntry); running,
// UpdateLightFade per record), the hidden node's step (ClearLightSetLists:
// ClearLightList per record) and the release (DestroyLightArray). A
// definition naming a parameter record past the table, a light type whose
// channel (11 + type) lies past the half's 23, or a matrix of 60 or more is
// refused at set-up (its record requests nothing, logged once); a record
// whose request found no slot (handle 0) is not stepped.
// UpdateLightFade: the half's channel 11 + type, times the light scale
// unless the type is 4 or 5, with the palette matrix of the type's
// definition, handed to the effect system's fade.
inline constexpr uint32_t kHalfChannels = 3852;     // 23 floats, channel n at +4n
inline constexpr uint32_t kHalfChannelCount = 23;
inline constexpr uint32_t kLightChannelBase = 11;
inline constexpr float kLightFadeScale = 0.5f;      // glows at half their channel's strength
void UpdateLightFade(uint32_t record, uint32_t half, uint32_t pass);
// Its 16-byte request {effect list of the pass, palette matrix, value,
// pass}; false for a record without a definition or a pass past 3.
bool PrepareLightFade(uint32_t record, uint32_t half, uint32_t pass, uint32_t request);
void InitNodeEffectGroups(uint32_t set, uint32_t record);
void StepEffectGroupSlot(uint32_t set, uint32_t argument, uint32_t pass);
// The pass slot's start (also named StartEffectGroupRecords).
void StartLightSet(uint32_t set, uint32_t argument, uint32_t pass);
void RequestGroupEffectSlot(uint32_t record, uint32_t table, uint32_t pass);
// After the slot request, StartLightSet attaches each record:
// {effect list of the pass, palette matrix of its definition, zero, pass}
// handed to the effect system's empty attach (no lasting effect).
// PrepareLightAttach builds the request; false for a record without a
// definition or a pass past 3.
bool PrepareLightAttach(uint32_t record, uint32_t half, uint32_t pass, uint32_t request);
void AttachLightEntry(uint32_t record, uint32_t half, uint32_t pass);
// The running pass slot (also named UpdateEffectGroupSlot) and a hidden
// node's record step (also named UpdateEffectGroupRecord).
void UpdateLightSet(uint32_t set, uint32_t argument, uint32_t pass);
void ClearLightList(uint32_t record, uint32_t pass);
void DeleteEffectGroupRecords(uint32_t records, uint32_t flags);
// The switch byte: when not 0, nodes make no effect groups.
inline constexpr uint32_t kEffectGroupSwitch = 0x824D569C;

// Light items: the list (+8336) from the definition's light table (+84; a
// definition whose byte 2 is set gives a mirrored twin), the lighting pass
// step of every item with the read half, and the release of the array (the
// count is kept).
void InitNodeLights(uint32_t list, uint32_t record);
void InitNodeLight(uint32_t item, uint32_t definition, uint32_t mirror);
// Other code names the item list the sprite set: StepNodeLights is
// DrawSpriteSet and FreeNodeLightArray ReleaseSpriteSet.
void StepNodeLights(uint32_t node);
// One item drawn as a sprite (other code names it DrawNodeSprite; the item's
// value +32 is the sprite's size, +36 its palette matrix, +38 its sprite
// parameter, +39 its channel): while the half's channel value is not above
// the sprite threshold, DrawEffectSprites draws it: the matrix copied, the
// item's position, its shape values as the colour with the channel's value
// as alpha, its size, its parameter as the second-model flag. PrepareNodeSprite builds that request; false when the sprite is
// not drawn (value above the threshold, or a matrix of 60 or more).
inline constexpr float kNodeSpriteThreshold = 1.0f;  // channels start at one: drawn until raised
bool PrepareNodeSprite(uint32_t item, uint32_t half, uint32_t request);
void StepNodeLight(uint32_t item, uint32_t half);
void FreeNodeLightArray(uint32_t list);

// The node array (InitNodeArray also named InitViewTransform: the shared
// ViewNodeRoot built in its block).
uint32_t InitNodeArray(uint32_t array);
// 1 when the array was filled; 0 when it already had slots or the slot
// table could not be allocated (then it stays empty: capacity 0).
uint8_t CreateNodeArray(uint32_t array, uint32_t capacity, uint32_t lists);
// The node object of the definition's kind (u16 at +8) into the slot with
// the kind's radius as its kind value; 0 and no object for kind 7 and
// above. Other code names it CreateViewNodeObject.
uint32_t CreateNodeForSlot(uint32_t unused, uint32_t record, uint32_t slot);
// The node of slot `index` made from `source` (a node definition) and
// initialised (slot 3); the slot's kind word takes `value`. 1 when made.
// Other code names it InitViewNodes.
uint32_t CreateViewNode(uint32_t array, uint32_t index, uint32_t source, uint32_t value, uint32_t parameters);
// The element record of `source` in the record table, made when none
// matches. Also named FindOrCreateElementRecord.
uint32_t AcquireElementRecord(uint32_t array, uint32_t source, uint8_t flag);
// The element record of a table entry released and freed; both words 0.
// Also named ReleaseNodeRecordEntry.
void ReleaseElementEntry(uint32_t entry);
// Entries 0 to capacity - 1 released, up to the first without a record.
// Other code names it ReleaseElementTable.
void ReleaseNodeArrayRecords(uint32_t array);
// The slot's node deleted (slot 2, flags 1), kind -1. Also named
// ReleaseNodeSlot and UpdateNodeList.
void ReleaseViewNode(uint32_t array, uint32_t index);
// The half selector of every node flipped. Also named FlipNodeHalves and
// ResetViewObject.
void SwapViewNodeBuffers(uint32_t array);
// Mode 1: +55/+56 = 1/0, 2: 2/0, 3 and 4: 3/1, with the detail thresholds;
// +54 = byte always. Also named InitViewNodeTable.
void SetNodeListMode(uint32_t array, uint32_t mode, uint32_t byte);
// Bytes +55, +56, +54 = 0. Also named ClearNodeArrayFlags and
// GetNodeArrayCount.
void ClearNodeListMode(uint32_t array);
// Slot 5 of every used node with (flag = 0) and byte +54.
void DispatchNodeEvent(uint32_t array, uint32_t flag);
// Every slot released, the element records, the slot table, pass lists and
// record table freed; capacity 0.
void DestroyNodeList(uint32_t array);
// The same, for an array whose 76 bytes its owner frees.
void DestroyNodeListB(uint32_t array);
// Packet 40: the text lines of slot `index`'s node. 1 when handed on.
uint32_t ExecViewCommand40(uint32_t array, uint32_t index, uint32_t payload);
// The node's text object (a 144-byte ImageSlotSet of three line records,
// in the node and both halves) from the style of its definition (the
// default style without one), and its three lines from 16-byte entries:
// number 0 the style's default text k, n a record of the text record chain
// plus the line's offset (a number past the chain keeps the default text).
// A definition's style must hold its default texts inside the definition's
// block (else logged once, not shown).
void CreateNodeText(uint32_t node, uint32_t record, uint32_t entries);
void SetNodeTextLines(uint32_t node, uint32_t entries);
inline constexpr uint32_t kDefaultNodeStyle = 0x824D51B0;
inline constexpr uint32_t kTextRecordChain = 0x824BC890;   // the chain head word
inline constexpr uint32_t kTextLineOffsets = 0x8200FEB4;   // three u32, in words
void WriteTextLineOffsets();
void UpdateViewNodeB(uint32_t array);
// The per-frame step of a node's animators and parts.
void StepNodeAnimators(uint32_t node);
// Positions lo to hi of the active list sorted by their slots' keys. Other
// code names it SortNodeDrawList.
void SortNodeListByKey(uint32_t array, int32_t lo, int32_t hi);
// The object at the word deleted through its slot 0 (A) or slot 2 (B) with
// flags 1; the word 0. Other code names them ReleaseObjectRef and
// ReleaseNodeObject.
void ReleaseOwnedObjectA(uint32_t field);
void ReleaseOwnedObjectB(uint32_t field);

void WriteViewNodeImageData();
inline constexpr uint32_t kViewNodeImageDataFirst = kNodeDetailThresholdA;
inline constexpr uint32_t kViewNodeImageDataEnd = kKind2BehindLimit + 4;
// The owned animators' rise step, a constant of our own: their pair
// reaches the ceiling within a few steps of the flag's setting (and
// decays more slowly once it clears).
inline constexpr uint32_t kOwnedPairRiseStep = kViewNodeOwnImageData;
inline constexpr uint32_t kViewNodeOwnImageDataEnd = kOwnedPairRiseStep + 4;
void WriteOwnedAnimatorImageData();
// The fade start (a depth), the kind-3 radius and the layout value scale,
// each alone.
void WriteNodeFadeStart();
void WriteNodeParamScale();
void WriteNodeKind3Radius();
void WriteViewNodeClassTables();
void RegisterViewNodeRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
