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
#include "rex/ppc/function_table.h"

namespace game {

// The two camera factors and the module constants they multiply (image data).
inline constexpr uint32_t kCameraFactorA = kCameraImageDataEnd;
inline constexpr uint32_t kCameraFactorB = kCameraFactorA + 4;
inline constexpr uint32_t kCameraValueConstants = kCameraFactorB + 4;   // six floats, in position order
inline constexpr uint32_t kPresetFieldConstants = kCameraValueConstants + 24;  // A, B, C
inline constexpr uint32_t kCameraFactorsEnd = kPresetFieldConstants + 12;
static_assert(kCameraFactorsEnd <= kCameraImageData + 0x1000);

// The table of camera presets under the name of its global object.
inline constexpr uint32_t CameraPresetTable = kCameraPresets;

// The six single float values and their start-up positions: the trackside
// camera's range and inner range, its motion band, the mount camera's band.
inline constexpr uint32_t kCameraValueAddresses[] = {kTracksideRange,      kTracksideInnerRange, kTracksideMotionHigh,
                                                     kTracksideMotionLow,  kMountMotionHigh,     kMountMotionLow};
inline constexpr int kCameraValuePositions[] = {21, 22, 26, 27, 30, 37};
inline constexpr int kCameraPresetTablePosition = 35;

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
