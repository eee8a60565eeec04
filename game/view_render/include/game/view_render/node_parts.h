// The parts of view nodes: small objects that each own one matrix of the
// node's matrix table (an ElementHalf's 60 matrices), one part animator
// (part_animators.h) and two point lists. A node keeps them in a part list
// {s32 count, guest pointer to the array of part pointers}, built from the
// node definition's part table (u32 count, then 72-byte part records) in
// parent-first order. Other code names the parts tracks (NodeTrack), the
// part list the track set, the point lists wave blocks and the part
// animators controllers. Three part classes: the spinning part (SpinTrack:
// definition byte 4 bit 2) turns about one axis and builds its matrix with
// BuildPartMatrix; the axis track (AxisTrack: bit 2 clear, bits 0-1 not 0)
// scales, turns and moves with its controller's phase (EvaluateAxisTrack);
// the point part (WaveTrack: byte 4 bits 0-2 clear) keeps its point lists
// (wave blocks) and builds its matrix with BuildAnimatedPartMatrix. Render
// thread; parts in guest memory, big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// A point list: a count and up to eight points of three floats.
inline constexpr uint32_t kPointListCapacity = 8;
struct PointList {
  be<int32_t> count;
  be<float> points[kPointListCapacity][3];
};
static_assert(sizeof(PointList) == 100);

struct NodePart {
  be<uint32_t> classTable;
  uint8_t unused4[12];
  be<float> local[4][4];   // rotation from the definition's angles, translation in row 3
  be<uint32_t> animator;   // the part animator, 0: none
  be<int16_t> matrix;      // own matrix in the node's matrix table
  be<int16_t> parent;      // parent matrix in the same table
  be<uint32_t> trigger;    // the animator's trigger descriptor
  uint8_t unused92[4];
  // Spinning part: angle, base rate, channel rates, axis (1 x, 2 y, 3 z).
  // Point part: an offset vector (+96), scales (+112), angle rate (+124),
  // axis (+128). Reached by the offsets below.
  be<uint32_t> values[12];  // +96
  be<float> pointParameter;  // +144
  uint8_t unused148[12];
  PointList listA;           // +160
  uint8_t unused260[108];
  be<float> inputs[2];       // +368, +372: the point part's angle input and x scale
  uint8_t unused376[8];
  PointList listB;           // +384
  uint8_t unused484[108];
  be<float> scales[2];       // +592, +596: the point part's y and z offset scales
  uint8_t unused600[8];
};
static_assert(offsetof(NodePart, local) == 16);
static_assert(offsetof(NodePart, animator) == 80);
static_assert(offsetof(NodePart, matrix) == 84);
static_assert(offsetof(NodePart, parent) == 86);
static_assert(offsetof(NodePart, trigger) == 88);
static_assert(offsetof(NodePart, values) == 96);
static_assert(offsetof(NodePart, pointParameter) == 144);
static_assert(offsetof(NodePart, listA) == 160);
static_assert(offsetof(NodePart, inputs) == 368);
static_assert(offsetof(NodePart, listB) == 384);
static_assert(offsetof(NodePart, scales) == 592);
inline constexpr uint32_t kNodePartBytes = sizeof(NodePart);

// Field offsets of the two part layouts.
inline constexpr uint32_t kSpinAngle = 96;
inline constexpr uint32_t kSpinBaseRate = 100;
inline constexpr uint32_t kSpinChannelRates = 104;
inline constexpr uint32_t kSpinAxis = 116;
inline constexpr uint32_t kPointOffset = 96;
inline constexpr uint32_t kPointScales = 112;
inline constexpr uint32_t kPointAngleRate = 124;
inline constexpr uint32_t kPointAxis = 128;
inline constexpr uint32_t kPointAngleInput = 368;
inline constexpr uint32_t kPointScaleX = 372;
inline constexpr uint32_t kPointScaleY = 592;
inline constexpr uint32_t kPointScaleZ = 596;

// A part record of the definition's part table.
inline constexpr uint32_t kPartRecordBytes = 72;
// Matrix indices address one of the ElementHalf's 60 matrices.
inline constexpr uint32_t kNodeMatrixCount = 60;

// Part class slots: 0 delete, 1 step the animator, 2 build the matrix into
// a matrix table, 3 initialise from a record, 4 refresh, 5 reset.
inline constexpr uint32_t kPartDeleteSlot = 0;
inline constexpr uint32_t kPartStepSlot = 1;
inline constexpr uint32_t kPartEvaluateSlot = 2;
inline constexpr uint32_t kPartInitSlot = 3;
inline constexpr uint32_t kPartRefreshSlot = 4;
inline constexpr uint32_t kPartResetSlot = 5;
inline constexpr uint32_t kPartSlotCount = 6;

// Image data: the spin rate scale s, the animated angle scale k, the list B
// parameter scale, the default point table (eight points, run-time data) and
// the principal-range wrap (math_data.h's period constants).
inline constexpr uint32_t kSpinRateScale = 0x8200150C;
inline constexpr uint32_t kAnimatedAngleScale = 0x82005218;
inline constexpr uint32_t kPointListBScale = 0x82010014;
inline constexpr uint32_t kDefaultPointTable = 0x824D56C0;

// A part with no animator, matrix indices 0 and both point lists made
// (InitPointList). Other code names it CreateWaveTrack (its point lists'
// set-up InitWaveBlock).
uint32_t ConstructNodePart(uint32_t part);
// The common set-up: matrix indices, local matrix, the part animator. Other
// code names it InitTrackCommon.
void InitNodePart(uint32_t part, uint32_t definition);
void InitSpinningPart(uint32_t part, uint32_t definition);
// The point part's initialisation (other code names it InitWaveTrack):
// InitNodePart, then InitTrackValues: the axis (byte 5 bits 0-1), the angle
// rate (value A, +32), the offset (the evaluation vector: +36, +40, +44, 0)
// and the target scales (+48, +52, +56) of its record; then the offset
// scaled by kWaveVectorScale, the start value (+144, the point lists' time
// step) = record byte 6 x kWaveStartScale + byte 7 x kWaveStartFine, and
// the point lists evaluated once. The axis track initialises as far as
// InitTrackValues.
inline constexpr float kWaveVectorScale = 1.0f;
inline constexpr float kWaveStartScale = 1.0f / 60.0f;          // a frame per unit of byte 6
inline constexpr float kWaveStartFine = 1.0f / (60.0f * 256.0f);  // byte 7 its 256th parts
inline constexpr uint32_t kWaveStartValue = 144;
void InitPointPart(uint32_t part, uint32_t definition);
void InitTrackValues(uint32_t part, uint32_t definition);
void InitAxisTrack(uint32_t part, uint32_t definition);
// The axis track into the matrix table: with p its animator's value, each
// target scale g gives u + d' p (d = g - 1; d' = d (1 + d p) / g while x
// grows or y and z shrink, else d); own = diag(scales) x rotation about the
// axis by A p x local, row 3 + p x offset, x parent.
void EvaluateAxisTrack(uint32_t part, uint32_t table);
void BuildPartMatrix(uint32_t part, uint32_t table);
void BuildAnimatedPartMatrix(uint32_t part, uint32_t table);
void StepPartAnimator(uint32_t part, uint32_t argument);
// The spinning part's step (slot 1) with the frame state record: its
// animator stepped, then its state k (GetControllerState) picks channel
// rate k (+104 + 4k; k outside 0 to 2 takes rate 0); angle += rate x the
// animator's value + the base rate, wrapped into one turn. A part without
// an animator turns by its base rate.
void StepSpinTrack(uint32_t part, uint32_t record);
void ResetPartAnimator(uint32_t part);
void ResetPartAngle(uint32_t part);
void ResetPointPart(uint32_t part);
void ResetPointList(uint32_t list);
void ResetPartPointLists(uint32_t part);
// Both point lists (wave blocks) evaluated with the part's +144. Other code
// names it EvaluateWaveTrack.
void UpdatePartPointLists(uint32_t part);
// Every part in list order: with the flag, slot 1 (step) with the frame
// state record a; then slot 2 (evaluate) into the matrix table b. Other
// code names it EvaluateTrackSet.
void UpdateNodeParts(uint32_t list, uint32_t a, uint32_t b, uint32_t flag);
void RefreshNodeParts(uint32_t list);
// Slot 0: the part's animator deleted, then the part freed when bit 0 of
// the flags is set.
uint32_t DeleteNodePart(uint32_t part, uint32_t flags);
// Rest values, then ResetPointList.
void InitPointList(uint32_t list);
// A point list as a wave block (224 bytes): its count (at most 16 used),
// entries {angle, angular speed, amplitude}, and a sum vector in its last
// 16 bytes (the part's +368 and +592). Each entry's angle advances by speed
// x the time step and is wrapped into one turn; the sum is the amplitudes
// times (sine, cosine, 0, 0) of the angles, taken in whole steps of the turn.
inline constexpr uint32_t kWaveEntryCapacity = 16;
inline constexpr uint32_t kWaveBlockSum = 208;
inline constexpr float kWaveTurnSteps = 65536.0f / 6.2831853f;
// Other code names it RebuildPointList (a part's point list rebuilt).
void EvaluateWaveBlock(uint32_t block, float time_step);
// The float at `angle` wrapped into one turn around zero, in place (other
// code names it WrapAngleInPlace, and WrapAnglePrincipal): n =
// trunc((a + copysign(pi, a)) x turns per radian) (saturating; NaN gives the
// most negative word), then a - n x full turn as one fused step.
void WrapAngleToHalfTurn(uint32_t angle);
// The same on a value.
float WrappedToHalfTurn(float angle);

// The part list of a node from the definition's part table (0: none): each
// record's part of its class, constructed and initialised, placed before
// the parts that take its matrix as their parent; then the animators of a
// trigger group get common lengths. `file` is the node definition that
// holds the table: a table that does not lie inside the definition's heap
// block, or a record whose matrix indices are 60 or more, is refused and
// logged. Other code names it CreateTrackSet.
void CreateNodeParts(uint32_t list, uint32_t table, uint32_t file);
// Deletes every part (slot 0, flags 1) and the array; count and array 0.
// Other code names it ReleaseTrackSet.
void ReleaseNodeParts(uint32_t list);

uint32_t SpinningPartClassTable();
uint32_t PointPartClassTable();
uint32_t AxisTrackClassTable();
void WriteNodePartClassTables();
void RegisterNodePartRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
