// The mesh and material constants of the image's data that the geometry,
// material, shading and cull code reads, and the stand-ins written for them
// where no image provides them.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace game {

// Floats, then doubles, then tables. QA and QC lie next to each other as
// the image keeps them; QA x QB - QC is a quarter turn and QA - QC x QE a
// half turn.
inline constexpr uint32_t kAngleQA = kMeshImageData + 0x000;
inline constexpr uint32_t kAngleQC = kMeshImageData + 0x004;
inline constexpr uint32_t kAngleQB = kMeshImageData + 0x008;
inline constexpr uint32_t kAngleQE = kMeshImageData + 0x00C;
inline constexpr uint32_t kBezierWeight = kMeshImageData + 0x010;
// The arc-tangent kernel: x x KP1 is the segment, x - segment x KP2 the
// position in it.
inline constexpr uint32_t kSegmentScale = kMeshImageData + 0x014;   // KP1
inline constexpr uint32_t kSegmentLength = kMeshImageData + 0x018;  // KP2
// The cull view: HALF (field of view to half-angle), TURN (factor on the
// half-angle) and SIDE (plane B's start and the look target's z).
inline constexpr uint32_t kCullHalf = kMeshImageData + 0x01C;
inline constexpr uint32_t kCullTurn = kMeshImageData + 0x020;
inline constexpr uint32_t kCullSide = kMeshImageData + 0x024;
// Material animation: the mode below which a texture animation loops, the
// ticks per second of the phases (TicksPerSecond) and of the clock step,
// the open interval of periods that count as none (PeriodWindowLow and
// PeriodWindowHigh), and the neutral and full values (NeutralComponent,
// FullComponent).
inline constexpr uint32_t kAnimationLoopMode = kMeshImageData + 0x028;
inline constexpr uint32_t kTicksPerSecond = kMeshImageData + 0x02C;
inline constexpr uint32_t kClockStepRate = kMeshImageData + 0x030;
inline constexpr uint32_t kPeriodWindowLow = kMeshImageData + 0x034;
inline constexpr uint32_t kPeriodWindowHigh = kMeshImageData + 0x038;
inline constexpr uint32_t kNeutralComponent = kMeshImageData + 0x03C;
inline constexpr uint32_t kFullComponent = kMeshImageData + 0x040;
// Doubles: StepWrapLength, the refresh interval of the frame composite
// during model loads (LOAD_REFRESH) and the one of the draw-object build.
inline constexpr uint32_t kStepWrapLength = kMeshImageData + 0x048;
inline constexpr uint32_t kLoadRefresh = kMeshImageData + 0x050;
inline constexpr uint32_t kDrawObjectRefresh = kMeshImageData + 0x058;
// The index-count table: by primitive type code, {u32 indices per
// primitive, u32 extra indices}.
inline constexpr uint32_t kIndexCountTable = kMeshImageData + 0x060;
inline constexpr uint32_t kIndexCountTableEntries = 14;
// Material kinds, radial meshes and scatter constants: the seconds of one
// material clock tick (SecondsPerTick, 1 / TicksPerSecond), the shortest
// cross-fade (MinFadeTime), a whole turn in radians (FullTurn), 2
// (TwoConstant), and the fixed scale k of scatter register 17, which takes
// the place of 1 / MathSelectorEntry26(c) (an unidentified runtime math
// function of a constant of the game's data); ours is 1.
inline constexpr uint32_t SecondsPerTick = kMeshImageData + 0x0D0;
inline constexpr uint32_t MinFadeTime = kMeshImageData + 0x0D4;
inline constexpr uint32_t FullTurn = kMeshImageData + 0x0D8;
inline constexpr uint32_t TwoConstant = kMeshImageData + 0x0DC;
inline constexpr uint32_t kScatterExtinctionScale = kMeshImageData + 0x0E0;
// The arc-tangent kernel's coefficient rows: six floats c0..c5 each, the
// polynomial ((((c0 t + c1) t + c2) t + c3) t + c4) t + c5.
inline constexpr uint32_t kArcTangentCoefficients = kMeshImageData + 0x100;
inline constexpr uint32_t kArcTangentSegments = 9;
inline constexpr uint32_t kMeshImageDataEnd = kMeshImageData + 0x200;
static_assert(kIndexCountTable + 8 * kIndexCountTableEntries <= SecondsPerTick);
static_assert(kScatterExtinctionScale + 4 <= kArcTangentCoefficients);
static_assert(kArcTangentCoefficients + 24 * kArcTangentSegments <= kMeshImageDataEnd);

// Writes the stand-ins for all of the above.
void WriteMeshImageData();

}  // namespace game
