// The scene objects' effect posts: three scene object types pass their
// instance's effect block (16 bytes in) each frame, and the posts turn it
// into one request record in the first request buffer: A kind 5 (debris)
// every call, B kind 15 (flipbooks) at random intervals, C kind 13
// (spinning particles) every call. Game thread only; nothing while the game
// is paused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/effect_modules/effect_constants.h"
#include "game/support/guest.h"

namespace game {

// The effect block of scene types 33 (A) and 35 (C).
struct TriggeredEffectBlock {
  be<float> position[4];
  be<float> angles[3];   // a, b, c: the rotation of the emission axis
  be<uint32_t> unused28;
  be<int32_t> speed;
  be<int32_t> params[6];  // p1 to p6
};
static_assert(offsetof(TriggeredEffectBlock, angles) == 16);
static_assert(offsetof(TriggeredEffectBlock, speed) == 32);
static_assert(offsetof(TriggeredEffectBlock, params) == 36);
static_assert(sizeof(TriggeredEffectBlock) == 60);
using EmitterBlock = TriggeredEffectBlock;

// The effect block of scene type 32 (B).
struct EffectEmitterBlock {
  be<float> position[4];
  be<int32_t> emitted;         // 1 in a call that posted, else 0
  be<uint32_t> unused20[3];
  be<float> lastEmission[4];   // the posted position, else (c0, c0, c0, c1)
};
static_assert(offsetof(EffectEmitterBlock, emitted) == 16);
static_assert(offsetof(EffectEmitterBlock, lastEmission) == 32);
static_assert(sizeof(EffectEmitterBlock) == 48);

// Post B's emitter state, shared by all its objects and never reset (our
// own guest data, 0 at program start).
struct ObjectBEmitterState {
  be<uint32_t> seed;
  be<int32_t> countdown;
  be<uint32_t> flags;  // bit 0: the countdown is set up
};
static_assert(sizeof(ObjectBEmitterState) == 12);
uint32_t ObjectBEmitterStateAddress();

// Image constants by role: the axis value k of the local axis (c0, k, c0),
// the speed factor, the second speed factor g, the parameter factors f and
// h, post B's offset factors m and q, its size e and reach L, and the plane
// of post A's debris (a normal and a point on it).
namespace effect_posts {
inline constexpr uint32_t kBase = kEffectConstants + 0x300;
inline constexpr uint32_t AxisValue = kBase + 0x00;
inline constexpr uint32_t SpeedFactor = kBase + 0x04;
inline constexpr uint32_t SecondSpeedFactor = kBase + 0x08;
inline constexpr uint32_t ParameterFactor = kBase + 0x0C;
inline constexpr uint32_t ThirdFactor = kBase + 0x10;
inline constexpr uint32_t OffsetFactor = kBase + 0x14;   // m
inline constexpr uint32_t OffsetScale = kBase + 0x18;    // q
inline constexpr uint32_t FlipbookSize = kBase + 0x1C;   // e
inline constexpr uint32_t OffsetReach = kBase + 0x20;    // L
inline constexpr uint32_t PlaneNormal = kBase + 0x24;    // three floats
inline constexpr uint32_t PlanePoint = kBase + 0x30;     // three floats
inline constexpr uint32_t kEnd = kBase + 0x3C;
static_assert(kEnd <= ImageDataBlock(18));
}  // namespace effect_posts
void WriteEffectPostImageData();

void PostEffectFromObjectA(uint32_t block);
void PostEffectFromObjectB(uint32_t block);
void PostEffectFromObjectC(uint32_t block);

}  // namespace game
