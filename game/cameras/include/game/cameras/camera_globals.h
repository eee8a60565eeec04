// The camera values derived before main. Each is the product, rounded to
// single precision, of a camera module's constant and one of the two common
// camera factors of the image: the first factor (the course's position
// units per metre) scales the trackside and mount cameras' six distance and
// motion values, the second (radians per degree) the presets' fields of view.
#pragma once

#include <cstdint>

#include "game/cameras/camera_helpers.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/chase_cameras.h"
#include "game/cameras/course_cameras.h"
#include "rex/ppc/function_table.h"

namespace game {

// The two camera factors and the module constants they multiply (image data).
inline constexpr uint32_t kCameraFactorA = kFreeCameraConstantsEnd;
inline constexpr uint32_t kCameraFactorB = kCameraFactorA + 4;
inline constexpr uint32_t kCameraValueConstants = kCameraFactorB + 4;   // six floats, in position order
inline constexpr uint32_t kPresetFieldConstants = kCameraValueConstants + 24;  // A, B, C
inline constexpr uint32_t kRowTableConstants = kPresetFieldConstants + 12;     // K, I, M, O, P
inline constexpr uint32_t kPairRecordConstants = kRowTableConstants + 20;      // four pairs
inline constexpr uint32_t kCameraFactorsEnd = kPairRecordConstants + 32;
static_assert(kCameraFactorsEnd <= kCameraImageData + 0x400);  // the race flow's data follows

// The table of camera presets under the name of its global object.
inline constexpr uint32_t CameraPresetTable = kCameraPresets;

// The six single float values and their start-up positions: the trackside
// camera's range and inner range, its motion band, the mount camera's band.
inline constexpr uint32_t kCameraValueAddresses[] = {kTracksideRange,      kTracksideInnerRange, kTracksideMotionHigh,
                                                     kTracksideMotionLow,  kMountMotionHigh,     kMountMotionLow};
inline constexpr int kCameraValuePositions[] = {21, 22, 26, 27, 30, 37};
inline constexpr int kCameraPresetTablePosition = 35;

// A ten-row table of four floats a row (row stride 32 bytes) and four
// four-word records whose first and third words are a pair of floats, each
// value the second factor x a module constant; and a hit-list header of the
// camera module. Data of ours: no camera routine of ours reads them.
inline constexpr uint32_t kCameraRowCount = 10;
inline constexpr uint32_t kCameraRowStride = 32;
uint32_t CameraRowTable();
inline constexpr int kCameraRowTablePosition = 28;
inline constexpr int kCameraPairRecordPositions[] = {31, 32, 38, 39};
uint32_t CameraPairRecord(int index);  // 16 bytes each
uint32_t CameraHitListHeader();
inline constexpr int kCameraHitListPosition = 34;
// Rows: 0 (K, K, K, M), 1 (K, I, K, M), 2, 4, 6, 8 (K, O, K, M),
// 3, 5, 7, 9 (K, P, K, M). Returns 0.
uint32_t InitCameraRowTable();
template <int Index> uint32_t InitCameraPairRecord();
// ClearAreaHitList on the header, NoOp on it registered as its exit routine.
uint32_t InitCameraHitListHeader();
uint32_t CameraPairInitialiserAt(int index);

// Value i = first factor x module constant i. Returns 0.
template <int Index> uint32_t InitCameraValue();
// The first field of presets 0 and 3 to 7 = A, of 1 and 8 = B, of 2 = C
// (each the second factor x its constant); all ten words of preset 9 = 0.
// Returns 0.
uint32_t InitCameraPresetTable();
// The start-up address of value i's initialiser.
uint32_t CameraValueInitialiserAt(int index);

// Stands in for the factors and constants: products equal to the values
// the cameras were tuned with.
void WriteCameraFactorImageData();
void RegisterCameraGlobalRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
