// Effect module 1's game side: 64 emitters that view nodes start, move and
// stop (the direct entries), each releasing one sprite particle, and a pool
// of 64 particles that follow their emitter, walk a 4 x 4 sprite sheet as
// they age and end with their life or when their emitter stops. Stepped by
// group A's prepare; module 1's prepare copies the live particles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/effect_modules/effect_constants.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kModule1ParticleCount = 64;
inline constexpr int32_t kModule1EmitterCount = 64;
inline constexpr uint32_t kModule1EmitterBytes = 96;
inline constexpr uint32_t kModule1EmitterHeaderBytes = 16;
inline constexpr int32_t kModule1CellCount = 16;

struct Module1ParticleSet {
  be<uint32_t> particles;       // 64 Module1Particle, owned; 0 when none
  be<int32_t> particleCursor;   // the particle handed out last
  be<uint32_t> emitters;        // 64 Module1Emitter behind a 16-byte header, owned; 0 when none
  be<int32_t> emitterCursor;    // the emitter handed out last
};
static_assert(sizeof(Module1ParticleSet) == 16);
static_assert(offsetof(Module1ParticleSet, emitters) == 8);

struct Module1Particle {
  be<float> position[4];  // world: the emitter's position plus the offset
  be<float> offset[4];    // from the emitter
  be<float> velocity[4];  // per frame, added to the offset
  be<float> colour[4];
  be<float> reserved;
  be<int32_t> column;     // 0 to 3
  be<int32_t> row;
  be<float> size;
  be<float> angle;
  be<int32_t> age;        // negative while the start is delayed
  be<int32_t> active;     // 0 free, 1 live
  be<int32_t> kind;       // index into the life table
  be<uint32_t> visibility;
  be<uint32_t> owner;     // -1 when cleared
  be<uint32_t> emitter;   // the owning Module1Emitter, 0 when cleared
  be<uint32_t> reserved108;
};
static_assert(offsetof(Module1Particle, colour) == 48);
static_assert(offsetof(Module1Particle, reserved) == 64);
static_assert(offsetof(Module1Particle, column) == 68);
static_assert(offsetof(Module1Particle, row) == 72);
static_assert(offsetof(Module1Particle, size) == 76);
static_assert(offsetof(Module1Particle, angle) == 80);
static_assert(offsetof(Module1Particle, age) == 84);
static_assert(offsetof(Module1Particle, active) == 88);
static_assert(offsetof(Module1Particle, kind) == 92);
static_assert(offsetof(Module1Particle, visibility) == 96);
static_assert(offsetof(Module1Particle, owner) == 100);
static_assert(offsetof(Module1Particle, emitter) == 104);
static_assert(sizeof(Module1Particle) == 112);

inline constexpr int32_t kModule1EmitterFree = 0, kModule1EmitterRunning = 1, kModule1EmitterStopping = 2;

struct Module1Emitter {
  be<float> position[4];
  be<float> velocity[4];
  be<int32_t> toEmit;      // particles to release
  be<int32_t> emitted;     // particles released (or tried)
  be<int32_t> state;       // 0 free, 1 running, 2 stopping
  be<uint32_t> visibility;
  be<uint32_t> owner;
  be<int32_t> liveCount;   // its particles alive
  uint8_t unused[kModule1EmitterBytes - 56];
};
static_assert(offsetof(Module1Emitter, toEmit) == 32);
static_assert(offsetof(Module1Emitter, state) == 40);
static_assert(offsetof(Module1Emitter, liveCount) == 52);
static_assert(sizeof(Module1Emitter) == kModule1EmitterBytes);

// One live particle as module 1's prepare writes it and its update reads it.
struct Module1RenderRecord {
  be<float> position[4];
  be<float> colour[4];
  be<float> size;
  be<float> angle;
  uint8_t unused40[8];
  be<float> cell[4];      // the cell table's entry: u, v and two floats
  be<int32_t> owner;      // the view whose own particles these are
  be<int32_t> visibility; // 0: not drawn
  uint8_t unused72[8];
};
static_assert(offsetof(Module1RenderRecord, size) == 32);
static_assert(offsetof(Module1RenderRecord, angle) == 36);
static_assert(offsetof(Module1RenderRecord, cell) == 48);
static_assert(offsetof(Module1RenderRecord, owner) == 64);
static_assert(offsetof(Module1RenderRecord, visibility) == 68);
static_assert(sizeof(Module1RenderRecord) == 80);

// Module-wide: entry k holds (u, v) = ((k div 4) x s, (k mod 4) x s); a
// particle shows entry column x 4 + row. Our own guest data.
struct Module1CellTable {
  be<float> cells[kModule1CellCount][4];
};
static_assert(sizeof(Module1CellTable) == 256);
uint32_t Module1CellTableAddress();
// Module 1's own generator state word (our own guest data).
uint32_t Module1SeedAddress();

// Image constants by role: the cell step s (one cell of the sheet), the
// angle scale k (times a 24-bit draw) and the life table (signed frames by
// particle kind; only kind 0 is used).
namespace module1 {
inline constexpr uint32_t kBase = kEffectConstants + 0x600;
inline constexpr uint32_t CellStep = kBase + 0x00;
inline constexpr uint32_t AngleScale = kBase + 0x04;
inline constexpr uint32_t LifeTable = kBase + 0x08;
inline constexpr uint32_t kEnd = kBase + 0x0C;
static_assert(kEnd <= ImageDataBlock(18));
}  // namespace module1
void WriteModule1ImageData();

uint32_t ConstructModule1Set(uint32_t set);
// Frees what the set holds, allocates the particle pool and the emitter
// array (each left 0 when its allocation fails, logged once) and resets.
// (The render module state the groups could pass is not used.)
void InitModule1Set(uint32_t set);
// Particle cursor 0, every particle and emitter cleared, the cell table
// rebuilt; the emitter cursor stays.
void ResetModule1Set(uint32_t set);
void ReleaseModule1Set(uint32_t set);
void DestroyModule1Set(uint32_t set);
void ClearModule1Particle(uint32_t particle);
void ClearModule1Emitter(uint32_t emitter);
void BuildModule1CellTable();
uint32_t FindFreeModule1Particle(uint32_t set);
uint32_t FindFreeModule1Emitter(uint32_t set);
void EmitModule1Particle(uint32_t set, uint32_t emitter);
// The per-frame step: the emitters release, then the particles move, age
// and end.
void PrepareModule1Set(uint32_t set);
// The direct entries' routines: the handle slot gets the emitter's
// address (0 when none is free); int_param, count, float_a and float_b
// take no part.
void StartModule1Emitter(uint32_t set, uint32_t handle_slot, uint32_t position, uint32_t velocity, int32_t int_param,
                         int32_t count, float float_a, float float_b, uint32_t visibility, uint32_t owner);
void UpdateModule1Emitter(uint32_t set, uint32_t handle_slot, uint32_t position, uint32_t velocity,
                          uint32_t visibility);
void StopModule1Emitter(uint32_t set, uint32_t handle_slot);

}  // namespace game
