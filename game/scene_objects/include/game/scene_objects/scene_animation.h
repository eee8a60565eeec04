// What the animated scene object types share: the animation cursor bound to
// a clip of the resource context's animation table, the pose sampler, the
// record's rotation matrix, and the image data of types 6, 9, 17, 21 and 33
// (constants by role, entry maps, the rotor mount table and the cabin
// pattern).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/animation/anim_clip.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// The record fields of the animated types: the animation number (an entry
// of the animation table) and the play parameters (mode, start time,
// speed, and for type 6 the rewind flag).
inline constexpr uint32_t kAnimationNumberField = 0xE0;
inline constexpr uint32_t kPlayParameterField = 0x3800;

// The cursor the pose sampler reads: the animation code's clip view (block
// at +0, the sampler's key index at +24, the sample time at +28).
using AnimationCursor = AnimClipView;
static_assert(sizeof(AnimationCursor) == 36);
static_assert(offsetof(AnimationCursor, time) == 28);

// The clip that entry n of the animation table of the environment's
// resource context holds (the table 4 bytes into the context): 0, logged,
// when there is no context, no table or n is outside its items.
uint32_t FindSceneAnimation(uint32_t environment, int32_t n, uint32_t record);

// Clears the nine cursor words and binds the cursor to the clip, converting
// the clip in place the first time (PrepareAnimClip, with its block check).
// 1 when the clip can be sampled: a clip the check refuses, or one of fewer
// than two frames, leaves the cursor cleared and gives 0 (logged).
uint32_t FixupDataBlockA(uint32_t cursor, uint32_t block);

// The pose of a channel at the cursor's sample time into an AnimKey
// (position and scale floats at +0 and +12, angles at +24); the scene types
// pass no second cursor.
void SampleAnimationPose(uint32_t out, uint32_t cursor, uint32_t second, uint32_t channel);

// The frame count of the clip the cursor is bound to (0 when unbound).
uint32_t AnimationFrameCount(uint32_t cursor);

// out = the rotation of the record's rotation field (a, b, c), as the
// scene types build it; out lies at a 16-byte boundary.
void BuildRecordRotation(uint32_t out, uint32_t record);

// The wrap of an angle into one turn around zero: a - n T with n the turns
// of (a + half a turn, signed like a) truncated, one fused step.
float WrapSceneAngle(float a);

// The scene random seed of the scattered groups (a data word of ours, 0 at
// program start).
uint32_t SceneRandomSeed();

// --- Image data -------------------------------------------------------------------
// Type 17: R frame duration unit, K speed unit, U scatter and offset unit,
// S time rate (frames per time-step unit), Q angle unit, Q2 hold phase
// scale, G random scale.
inline constexpr uint32_t kAnimatedTypeImageData = kSceneAnimationImageData;
inline constexpr uint32_t kGroupFrameUnit = kAnimatedTypeImageData + 0x00;
inline constexpr uint32_t kGroupSpeedUnit = kAnimatedTypeImageData + 0x04;
inline constexpr uint32_t kGroupOffsetUnit = kAnimatedTypeImageData + 0x08;
inline constexpr uint32_t kGroupTimeRate = kAnimatedTypeImageData + 0x0C;
inline constexpr uint32_t kGroupAngleUnit = kAnimatedTypeImageData + 0x10;
inline constexpr uint32_t kGroupHoldScale = kAnimatedTypeImageData + 0x14;
inline constexpr uint32_t kGroupRandomScale = kAnimatedTypeImageData + 0x18;
// Type 21: W1 spin, W2 sway and W3 bob rates, E1 sway and E2 bob amplitudes.
inline constexpr uint32_t kRotorSpinRate = kAnimatedTypeImageData + 0x1C;
inline constexpr uint32_t kRotorSwayRate = kAnimatedTypeImageData + 0x20;
inline constexpr uint32_t kRotorBobRate = kAnimatedTypeImageData + 0x24;
inline constexpr uint32_t kRotorSwayAmplitude = kAnimatedTypeImageData + 0x28;
inline constexpr uint32_t kRotorBobAmplitude = kAnimatedTypeImageData + 0x2C;
// Type 9: the turn constant (numerator of the speed), the start speed and
// the cabin angle step.
inline constexpr uint32_t kWheelTurnConstant = kAnimatedTypeImageData + 0x30;
inline constexpr uint32_t kWheelStartSpeed = kAnimatedTypeImageData + 0x34;
inline constexpr uint32_t kCabinAngleStep = kAnimatedTypeImageData + 0x38;
// Type 6: speed unit, angle unit, position unit, the switch times S12, S14.
inline constexpr uint32_t kKeyframeSpeedUnit = kAnimatedTypeImageData + 0x3C;
inline constexpr uint32_t kKeyframeAngleUnit = kAnimatedTypeImageData + 0x40;
inline constexpr uint32_t kKeyframePositionUnit = kAnimatedTypeImageData + 0x44;
inline constexpr uint32_t kKeyframeSwitchTime12 = kAnimatedTypeImageData + 0x48;
inline constexpr uint32_t kKeyframeSwitchTime14 = kAnimatedTypeImageData + 0x4C;
// Tables (s32 entries of the stamped position table, 0-73).
inline constexpr uint32_t kEmitterEntryCount = 3;
inline constexpr uint32_t kRotorEntryCount = 4;
inline constexpr uint32_t kAnimationEntryCount = 60;
inline constexpr uint32_t kCabinCount = 32;
inline constexpr uint32_t EmitterEntryMap = kAnimatedTypeImageData + 0x50;
inline constexpr uint32_t RotorEntryMap = EmitterEntryMap + 4 * kEmitterEntryCount;
inline constexpr uint32_t AnimationEntryMap = RotorEntryMap + 4 * kRotorEntryCount;
// The cabin model index (0-3) of each cabin position.
inline constexpr uint32_t CabinPatternTable = AnimationEntryMap + 4 * kAnimationEntryCount;

// One rotor mount of the mount table (20 bytes, big-endian).
struct MountDescriptor {
  be<float> offset[3];
  be<int32_t> tiltAxis;  // 0, 1, 2: axes A, B, C; other values: no tilt
  be<float> tiltAngle;   // radians
};
static_assert(offsetof(MountDescriptor, tiltAxis) == 12);
static_assert(sizeof(MountDescriptor) == 20);
inline constexpr uint32_t kMountCount = 8;
inline constexpr uint32_t kRotorMountTable = CabinPatternTable + 4 * kCabinCount;
inline constexpr uint32_t kAnimatedTypeImageDataEnd = kRotorMountTable + kMountCount * sizeof(MountDescriptor);
static_assert(kAnimatedTypeImageDataEnd <= ImageDataBlock(17));
void WriteAnimatedTypeImageData();

}  // namespace game
