// Effect module 3's game side: 1,024 short-lived quads that the cars' rear
// wheels release one at a time (the direct entry), moved by a velocity that
// shrinks by a fixed drag each frame and stepped through the cells of a
// 16 x 8 texture grid as they age. Game thread only (group A); module 3's
// prepare copies the live particles into render records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/effect_modules/effect_constants.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kModule3ParticleCount = 1'024;
inline constexpr int32_t kModule3MaxLifetime = 128;
inline constexpr int32_t kModule3FrameCount = 128;

struct Module3ParticlePool {
  be<uint32_t> particles;  // 1,024 Module3Particle, owned; 0 when none
  be<int32_t> cursor;
};
static_assert(sizeof(Module3ParticlePool) == 8);

struct Module3Particle {
  be<float> position[4];
  be<float> velocity[4];  // per frame
  be<float> colour[4];    // alpha at +44
  be<float> nextAlpha;
  be<int32_t> frameColumn;  // term A: 0, 4, 8 or 12
  be<int32_t> frameRow;     // term B: from 1 at age 0, one up every fourth step
  be<float> size;
  be<float> stretch;        // vertical stretch factor
  be<float> nextSize;
  be<float> nextStretch;
  be<int32_t> age;
  be<int32_t> lifetime;     // at most 128
  be<int32_t> inUse;
  be<uint32_t> reserved;    // the adder's word
  be<uint32_t> unused;
};
static_assert(offsetof(Module3Particle, colour) == 32);
static_assert(offsetof(Module3Particle, nextAlpha) == 48);
static_assert(offsetof(Module3Particle, frameColumn) == 52);
static_assert(offsetof(Module3Particle, frameRow) == 56);
static_assert(offsetof(Module3Particle, size) == 60);
static_assert(offsetof(Module3Particle, stretch) == 64);
static_assert(offsetof(Module3Particle, age) == 76);
static_assert(offsetof(Module3Particle, lifetime) == 80);
static_assert(offsetof(Module3Particle, inUse) == 84);
static_assert(offsetof(Module3Particle, reserved) == 88);
static_assert(sizeof(Module3Particle) == 96);

// Module-wide: record 8 x i + j holds the offsets (u, v) = (i x column
// step, j x row step) of column i (0 to 15) and row j (0 to 7); a particle
// shows record 8 x A + B. Our own guest data.
struct Module3FrameRecord {
  be<float> u, v;
  uint8_t unused[8];
};
static_assert(sizeof(Module3FrameRecord) == 16);
struct Module3FrameTable {
  Module3FrameRecord records[kModule3FrameCount];
};
uint32_t Module3FrameTableAddress();

// One live particle as module 3's prepare writes it and the update reads it.
struct Module3RenderRecord {
  be<float> position[4];
  be<float> colour[4];
  be<float> size;
  be<float> stretch;
  uint8_t unused40[8];
  Module3FrameRecord frame;  // its u and v are the texture offsets
};
static_assert(offsetof(Module3RenderRecord, colour) == 16);
static_assert(offsetof(Module3RenderRecord, size) == 32);
static_assert(offsetof(Module3RenderRecord, stretch) == 36);
static_assert(offsetof(Module3RenderRecord, frame) == 48);
static_assert(sizeof(Module3RenderRecord) == 64);

// Image constants by role: k the drag, the frame table's column and row
// steps (the row step is the effects' cell size).
namespace module3 {
inline constexpr uint32_t kBase = kEffectConstants + 0x280;
inline constexpr uint32_t DragFactor = kBase + 0x00;
inline constexpr uint32_t ColumnStep = kBase + 0x04;
inline constexpr uint32_t CellSize = kBase + 0x08;
inline constexpr uint32_t kEnd = kBase + 0x0C;
static_assert(kEnd <= ImageDataBlock(18));
}  // namespace module3
void WriteModule3ImageData();

// A new array of 1,024 particles at their defaults (none when the
// allocation fails, logged once), then the reset.
void InitModule3Particles(uint32_t pool);
// Cursor 0, every particle to its defaults, the frame table rebuilt.
void ResetModule3Particles(uint32_t pool);
// Writes the defaults into offsets 0 to 91 of one particle: free.
void ResetModule3Particle(uint32_t particle);
void BuildModule3FrameTable();
void StepModule3Particles(uint32_t pool);
// A new particle (the spare vector is not used); nothing when all are live.
void AddModule3Particle(uint32_t pool, uint32_t position, uint32_t velocity, uint32_t spare, uint32_t word,
                        float alpha, float size, float stretch, int32_t lifetime);
uint32_t FindFreeModule3Particle(uint32_t pool);

}  // namespace game
