// Effect module 12's game side: 1,500 spinning particles that request kind
// 13 throws around a direction, falling under gravity and drag with a floor
// on their fall speed, scaled by a 180-entry life table and fading out once
// their life has passed. Effect worker only; module 12's prepare reads the
// particles. Also the effects' wave table, which the car emitters sample.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/effect_modules/effect_constants.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kModule12ParticleCount = 1'500;
inline constexpr int32_t kModule12TableEntries = 180;
inline constexpr uint32_t kEffectWaveSamples = 16'384;

struct Module12ParticleSet {
  be<uint32_t> particles;  // 1,500 Module12Particle, owned; 0 when none
  be<int32_t> cursor;
  be<uint32_t> randomState;
};
static_assert(sizeof(Module12ParticleSet) == 12);

struct Module12Particle {
  be<float> position[4];
  be<float> velocity[4];  // per frame
  be<float> first;        // life table channel 1 x baseFirst
  be<float> baseFirst;
  uint8_t unused40[8];
  be<float> cellColumn;   // 0 or 1
  be<float> cellRow;      // 0 or 1
  be<float> cellUnused[2];
  be<float> size;         // life table channel 2 x baseSize
  be<float> baseSize;
  be<float> angle;
  be<float> angleStep;
  be<float> fallFloor;    // the lowest vertical velocity
  be<int32_t> life;
  be<int32_t> age;
  be<int32_t> inUse;
};
static_assert(offsetof(Module12Particle, first) == 32);
static_assert(offsetof(Module12Particle, cellColumn) == 48);
static_assert(offsetof(Module12Particle, cellRow) == 52);
static_assert(offsetof(Module12Particle, size) == 64);
static_assert(offsetof(Module12Particle, angle) == 72);
static_assert(offsetof(Module12Particle, fallFloor) == 80);
static_assert(offsetof(Module12Particle, life) == 84);
static_assert(offsetof(Module12Particle, age) == 88);
static_assert(offsetof(Module12Particle, inUse) == 92);
static_assert(sizeof(Module12Particle) == 96);

// Module-wide: entry i scales the particles of age i (channel 1 the first
// value, channel 2 the size; channel 3 is not read). Our own guest data.
struct Module12LifeTable {
  be<float> entries[kModule12TableEntries][3];
};
static_assert(sizeof(Module12LifeTable) == 2'160);
uint32_t Module12LifeTableAddress();
// The wave table: 16,384 signed 8-bit samples (our own guest data, written
// with the image constants).
uint32_t EffectWaveTableAddress();

// Image constants by role (floats; the two clamps doubles, the cell seed a
// word that the spawns advance).
namespace module12 {
inline constexpr uint32_t kBase = kEffectConstants + 0x200;
inline constexpr uint32_t SpawnCountFactor = kBase + 0x00;
inline constexpr uint32_t UnitScale = kBase + 0x04;
inline constexpr uint32_t SpinFactor = kBase + 0x08;
inline constexpr uint32_t DecayFactor = kBase + 0x0C;
inline constexpr uint32_t RemovalThreshold = kBase + 0x10;
inline constexpr uint32_t GravityStep = kBase + 0x14;
inline constexpr uint32_t DragFactor = kBase + 0x18;
inline constexpr uint32_t TableStep = kBase + 0x1C;
// Key A: P0 (x, y, z) then P3; key B: P1 then P2.
inline constexpr uint32_t CurveKeyA = kBase + 0x20;
inline constexpr uint32_t CurveKeyB = kBase + 0x38;
inline constexpr uint32_t LowClamp = kBase + 0x50;
inline constexpr uint32_t HighClamp = kBase + 0x58;
inline constexpr uint32_t WaveRateFactor = kBase + 0x60;
inline constexpr uint32_t WaveOutputScale = kBase + 0x64;
// The module-wide generator word of the texture cell choice.
inline constexpr uint32_t CellSeed = kBase + 0x68;
inline constexpr uint32_t kEnd = kBase + 0x6C;
static_assert(kEnd <= ImageDataBlock(18));
}  // namespace module12
void WriteModule12ImageData();

// Pool 0, cursor 0, generator state 0. Returns the set.
uint32_t ConstructModule12Set(uint32_t set);
// A new pool of cleared particles, then the reset. Returns 144,012. A pool
// that cannot be allocated leaves the set empty (logged once).
uint32_t InitModule12Set(uint32_t set);
// Cursor 0, every particle cleared, the life table rebuilt.
void ResetModule12Set(uint32_t set);
// Request kind 13.
void SpawnModule12Particles(uint32_t set, uint32_t position, uint32_t direction, float spread, float count_rate,
                            float fall_floor, int32_t life, float base_size, float base_first);
void PrepareModule12Set(uint32_t set);
uint32_t FindFreeModule12Particle(uint32_t set);
void ClearModule12Particle(uint32_t particle);

// The wave table at x: interpolated between two samples, wrapping.
float SampleEffectWaveTable(float x);

}  // namespace game
