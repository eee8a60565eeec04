// The effect modules' constants of the game image, by role (floats unless
// said otherwise): module 7's debris and swirls, module 7's quad template,
// the draws' sampler value Z and module 2's near distances. A loaded image
// carries them; without one WriteEffectConstantsImageData stands in with
// values that make the effects plausible on screen (debris tumbles, falls
// and settles within about a second; swirls fade in a few seconds).
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace game {

inline constexpr uint32_t kEffectConstants = kEffectConstantsImageData;

// Module 7 spawns: the range of both angles, the two spin scales, the factor
// of a swirl's velocity, the gust vector (four floats).
inline constexpr uint32_t kModule7AngleRange = kEffectConstants + 0x00;
inline constexpr uint32_t kModule7FirstSpinScale = kEffectConstants + 0x04;
inline constexpr uint32_t kModule7SecondSpinScale = kEffectConstants + 0x08;
inline constexpr uint32_t kModule7SwirlSpeedFactor = kEffectConstants + 0x0C;
inline constexpr uint32_t kModule7GustVector = kEffectConstants + 0x10;
// Module 7's step: ground friction, the angle of a resting piece, gravity
// per frame, the flutter's base and depth, drag, the angle period and its
// reciprocal, the swirls' push and decay factors.
inline constexpr uint32_t kModule7GroundFriction = kEffectConstants + 0x20;
inline constexpr uint32_t kModule7RestingAngle = kEffectConstants + 0x24;
inline constexpr uint32_t kModule7GravityStep = kEffectConstants + 0x28;
inline constexpr uint32_t kModule7FlutterBase = kEffectConstants + 0x2C;
inline constexpr uint32_t kModule7FlutterDepth = kEffectConstants + 0x30;
inline constexpr uint32_t kModule7DragFactor = kEffectConstants + 0x34;
inline constexpr uint32_t kModule7AnglePeriod = kEffectConstants + 0x38;
inline constexpr uint32_t kModule7AnglePeriodReciprocal = kEffectConstants + 0x3C;
inline constexpr uint32_t kModule7SwirlPushFactor = kEffectConstants + 0x40;
inline constexpr uint32_t kModule7SwirlDecay = kEffectConstants + 0x44;
// Module 7's quad: corner x values x0 and x1, height h, and the texture
// cell steps cA (across) and cB (down).
inline constexpr uint32_t kModule7QuadX0 = kEffectConstants + 0x48;
inline constexpr uint32_t kModule7QuadX1 = kEffectConstants + 0x4C;
inline constexpr uint32_t kModule7QuadHeight = kEffectConstants + 0x50;
inline constexpr uint32_t kModule7CellStepA = kEffectConstants + 0x54;
inline constexpr uint32_t kModule7CellStepB = kEffectConstants + 0x58;
// Z: the draws' sampler state 7 value (as its bits) and module 7's fixed
// point (Z, Z, Z).
inline constexpr uint32_t kEffectDrawZ = kEffectConstants + 0x5C;
// Module 2's near test: a trail is near a reference closer than L1 or
// farther than L2 (a lap away).
inline constexpr uint32_t kModule2NearDistance = kEffectConstants + 0x60;
inline constexpr uint32_t kModule2FarDistance = kEffectConstants + 0x64;
inline constexpr uint32_t kEffectConstantsEnd = kEffectConstants + 0x68;
static_assert(kEffectConstantsEnd <= ImageDataBlock(18));

void WriteEffectConstantsImageData();

}  // namespace game
