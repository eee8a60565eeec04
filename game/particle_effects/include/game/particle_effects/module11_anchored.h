// Effect module 11's game side: 256 particles thrown in bursts (request
// kind 3) that move relative to one of 32 anchors (kind 4 moves an anchor,
// and its particles with it), fade by age through a colour table and bounce
// off the road plane of their burst. Effect worker only; module 11's prepare
// reads the particles. Also the arc cosine and the axis rotation that the
// bounce and other subsystems use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/effect_modules/effect_constants.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kModule11ParticleCount = 256;
inline constexpr int32_t kModule11AnchorCount = 32;
inline constexpr int32_t kModule11MaxAge = 30;

struct Module11ParticleSet {
  be<uint32_t> particles;  // 256 Module11Particle, owned
  be<int32_t> cursor;
  uint8_t unused8[8];
  be<float> anchors[kModule11AnchorCount][4];
  be<int32_t> liveCount;   // particles advanced by the last step
  uint8_t unused532[12];
};
static_assert(offsetof(Module11ParticleSet, anchors) == 16);
static_assert(offsetof(Module11ParticleSet, liveCount) == 528);
static_assert(sizeof(Module11ParticleSet) == 544);

struct Module11Particle {
  be<float> position[4];          // world
  be<float> previousPosition[4];  // world
  be<float> heading;              // radians, fixed at spawn
  be<float> secondAngle;
  uint8_t unused40[8];
  be<float> local[4];             // relative to the anchor
  be<float> previousLocal[4];
  be<float> velocity[4];          // per frame
  be<float> colour[4];            // base colour x the table entry for the age
  be<float> baseColour[4];
  be<float> plane[4];             // bounce plane (nx, ny, nz, d)
  be<int32_t> age;
  be<int32_t> life;
  be<int32_t> inUse;
  be<uint32_t> anchor;            // the anchor vector's address; 0 when cleared
};
static_assert(offsetof(Module11Particle, heading) == 32);
static_assert(offsetof(Module11Particle, local) == 48);
static_assert(offsetof(Module11Particle, velocity) == 80);
static_assert(offsetof(Module11Particle, colour) == 96);
static_assert(offsetof(Module11Particle, plane) == 128);
static_assert(offsetof(Module11Particle, age) == 144);
static_assert(offsetof(Module11Particle, anchor) == 156);
static_assert(sizeof(Module11Particle) == 160);

// Module-wide: the colour curve's four control points, then 30 entries, one
// per age. Our own guest data.
struct Module11ColourTable {
  be<float> controlPoints[4][4];
  be<float> entries[kModule11MaxAge][4];
};
static_assert(sizeof(Module11ColourTable) == 544);
uint32_t Module11ColourTableAddress();

// Image constants by role.
namespace module11 {
inline constexpr uint32_t kBase = kEffectConstants + 0x180;
inline constexpr uint32_t SpawnCountFactor = kBase + 0x00;
inline constexpr uint32_t SpinAngleFactor = kBase + 0x04;
inline constexpr uint32_t LiftFactor = kBase + 0x08;
inline constexpr uint32_t LiftOffset = kBase + 0x0C;
inline constexpr uint32_t LiftScale = kBase + 0x10;
inline constexpr uint32_t TintFactor = kBase + 0x14;
inline constexpr uint32_t FadeStep = kBase + 0x18;
inline constexpr uint32_t DragFactor = kBase + 0x1C;
inline constexpr uint32_t GravityStep = kBase + 0x20;
inline constexpr uint32_t BounceSpeedFactor = kBase + 0x24;
inline constexpr uint32_t BounceAngleFactor = kBase + 0x28;
inline constexpr uint32_t RestOffset = kBase + 0x2C;
inline constexpr uint32_t ColourTableStep = kBase + 0x30;
inline constexpr uint32_t K2 = kBase + 0x34;
inline constexpr uint32_t K3 = kBase + 0x38;
inline constexpr uint32_t K4 = kBase + 0x3C;
// InverseTrigApprox: the vectors L, M, N and the constants K and H.
inline constexpr uint32_t ArcL = kBase + 0x40;
inline constexpr uint32_t ArcM = kBase + 0x50;
inline constexpr uint32_t ArcN = kBase + 0x60;
inline constexpr uint32_t ArcK = kBase + 0x70;
inline constexpr uint32_t ArcH = kBase + 0x74;
inline constexpr uint32_t kEnd = kBase + 0x78;
static_assert(kEnd <= ImageDataBlock(18));
}  // namespace module11
void WriteModule11ImageData();

// Clears the pool word, sets every anchor to (c0, c0, c0, c1), then
// InitModule11Set. Returns the set.
uint32_t ConstructModule11Set(uint32_t set);
// A new pool of cleared particles, then the reset. Returns 41,504.
uint32_t InitModule11Set(uint32_t set);
// Cursor 0, every particle cleared, the colour table rebuilt (anchors kept).
void ResetModule11Set(uint32_t set);
// Request kind 4: anchor `index` (0 to 31; others ignored) = the vector.
void SetModule11Anchor(uint32_t set, int32_t index, uint32_t vector);
// Request kind 3: a burst on an anchor.
void SpawnModule11Particles(uint32_t set, int32_t anchor, uint32_t position, uint32_t velocity,
                            float position_spread, float velocity_spread, float count_rate, uint32_t plane);
void PrepareModule11Set(uint32_t set);
uint32_t FindFreeModule11Particle(uint32_t set);
void ClearModule11Particle(uint32_t particle);
void SetModule11ColourCurve();
void BuildModule11ColourTable();

// The arc cosine of x within about 1e-4 (0 at 1), finite a few steps past -1
// and 1 (rounded dot products of unit vectors).
float InverseTrigApprox(float x);
// The rotation by `angle` about the axis vector at `axis`; returns out.
uint32_t BuildEffectRotation(uint32_t out, uint32_t axis, float angle);

}  // namespace game
