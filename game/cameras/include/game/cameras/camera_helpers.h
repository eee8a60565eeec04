// Small routines the camera behaviours share: the camera presets, an eased
// ratio, a three-phase move profile, affine matrix helpers and the clearing
// of a camera's links. No state of their own: any thread.
#pragma once

#include <array>
#include <cstdint>

namespace game {

// The camera presets: 40-byte records, record i at kCameraPresets + 40 i;
// callers pass their own camera's index.
inline constexpr uint32_t kCameraPresets = 0x82340AB0;
inline constexpr uint32_t kCameraPresetSize = 40;
inline constexpr uint32_t kCameraPresetCount = 10;  // the records our stand-in writes
// The eased ratio's lower clamp and sine scale (image constants).
inline constexpr uint32_t kEaseLowerClamp = 0x820017D8;
inline constexpr uint32_t kEaseSineScale = 0x82000E0C;

// The preset's field of view into the view (+80) and its perspective scale
// 1 / tan(fov / 2) into +460, +340 cleared, the preset words +4, +36, +16,
// +24 and +32 into +408, +448, +436, +332 and +412.
void ApplyCameraPreset(int32_t index, uint32_t view);

// The eight view parameters a camera's record gives, in the order +420,
// +416, +424, +428, +432, +436, +444, +448 of the view (a 0 for +448 stands
// for -2, "not given"); +440 is not written.
void CopyViewParameters(uint32_t view, const std::array<int32_t, 8>& words);

// The 3 x 3 rotation (rows 16 bytes apart, 48 bytes) of the angle record
// {a, b, c wrapped, order code 4} into `out`.
void RotationOfWrappedAngles(uint32_t out, float a, float b, float c);

// 1/2 (1 + sin(S clamp(x - 1/2, L, 1/2))).
float EaseSineStep(float x);

// A trapezoid speed profile whose position runs from zero to one: after
// `start` frames it accelerates for `accelerate`, cruises for `cruise` and
// decelerates for `decelerate` frames. Writes the speed and then the
// position (floats at the two addresses) for frame count t. The camera
// argument is not read (EvaluateMotionProfile).
void EvaluateMoveProfile(uint32_t camera, int32_t t, uint32_t position, uint32_t speed, int32_t start,
                         int32_t accelerate, int32_t cruise, int32_t decelerate);

// Columns 0..2 of rows 0..3 of the source, column 3 = (0, 0, 0, 1).
void CopyAffineColumns(uint32_t out, uint32_t source);
// The inverse of the source (Gauss-Jordan without row exchange) through a
// copy; out may be the source.
void InvertMatrixCopy(uint32_t out, uint32_t source);
// The inverse of the affine part of the source into columns 0..2 of out;
// out's column 3 keeps what it held.
void InvertAffineColumns(uint32_t out, uint32_t source);

// The angle key table's reset: count 8, keys 0 to 7 at the wrapped K0 with
// their rates and amplitudes (keys 8 to 15 untouched).
void ResetAngleKeyTable(uint32_t table);
// Camera 6 on the opening shot, else on record `*parameter` of its table;
// with neither, its running flag cleared. A shot it already runs is not
// restarted (SetShotCameraParameter).
void StartRecordCamera(uint32_t camera, uint32_t parameter);

// The point kept off the course (CorrectCameraEye): the move from
// `previous` to `point` against the walls the area map lists at the point
// (path index, line), the correction into `out` with its height lifted half
// the margin above the course where the course is higher. Returns non-zero
// when a wall moved it.
int32_t PlaceOnCourse(uint32_t point, uint32_t previous, int32_t index, int32_t line, uint32_t out);

// A camera's links to the view block: words +4, +12 and +24 cleared
// (ClearThreeWords).
void ClearCameraLinks(uint32_t camera);

// Stands in for the preset table and the ease constants.
void WriteCameraPresetImageData();
void WriteEaseImageData();

}  // namespace game
