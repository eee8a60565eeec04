// Effect module 4's game side: 256 flipbook particles that request kind 15
// places; each plays for 128 worker frames without moving, its colour taken
// from one of four colour curves sampled in advance (the request picks the
// scheme) and its texture cell from an 8 x 8 flipbook, two frames a cell.
// Effect worker only; module 4's prepare copies the live particles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/effect_modules/effect_constants.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kModule4ParticleCount = 256;
inline constexpr int32_t kModule4Frames = 128;
inline constexpr int32_t kModule4Schemes = 4;
inline constexpr int32_t kModule4Live = 2;  // the state word of a live particle

struct Module4ParticleSet {
  be<uint32_t> particles;  // 256 Module4Particle, owned; 0 when none
  be<int32_t> cursor;
};
static_assert(sizeof(Module4ParticleSet) == 8);

struct Module4Particle {
  be<float> position[4];
  be<float> colour[4];   // the colour table entry for the scheme and frame
  be<float> size;        // carried from the request
  be<int32_t> column;    // 0 to 7
  be<int32_t> row;       // 0 to 7
  be<uint32_t> reserved44;
  be<float> cell[4];     // the cell table entry (u, v, 0, 0)
  be<int32_t> frame;     // 0 at spawn
  be<int32_t> state;     // 0 free, 2 live
  be<int32_t> scheme;    // 0 to 3
  be<uint32_t> reserved76;
};
static_assert(offsetof(Module4Particle, colour) == 16);
static_assert(offsetof(Module4Particle, size) == 32);
static_assert(offsetof(Module4Particle, column) == 36);
static_assert(offsetof(Module4Particle, cell) == 48);
static_assert(offsetof(Module4Particle, frame) == 64);
static_assert(offsetof(Module4Particle, state) == 68);
static_assert(offsetof(Module4Particle, scheme) == 72);
static_assert(sizeof(Module4Particle) == 80);

// Module-wide (our own guest data): the 16 control points (curve s uses
// points 4s to 4s + 3), the colour table (entry s x 128 + f) and the cell
// table (entry column x 8 + row).
struct Module4Tables {
  be<float> curves[16][4];
  be<float> colours[kModule4Schemes * kModule4Frames][4];
  be<float> cells[64][4];
};
static_assert(offsetof(Module4Tables, colours) == 256);
static_assert(offsetof(Module4Tables, cells) == 256 + 8'192);
uint32_t Module4TablesAddress();

// Image constants by role: the curve values k1 to k9, the cell step (also
// k10) and the colour step.
namespace module4 {
inline constexpr uint32_t kBase = kEffectConstants + 0x2C0;
inline constexpr uint32_t CurveValues = kBase + 0x00;  // k1 to k9
inline constexpr uint32_t CellStep = kBase + 0x24;
inline constexpr uint32_t ColourStep = kBase + 0x28;
inline constexpr uint32_t kEnd = kBase + 0x2C;
static_assert(kEnd <= ImageDataBlock(18));
}  // namespace module4
void WriteModule4ImageData();

// Pool 0, then the colour curves. Returns the set.
uint32_t ConstructModule4Set(uint32_t set);
// A new pool of cleared particles (none when the allocation fails, logged
// once), the curves, then the reset. Returns 20,488.
uint32_t InitModule4Set(uint32_t set);
// Cursor 0, every particle cleared, both tables rebuilt.
void ResetModule4Set(uint32_t set);
// Request kind 15: one particle; the scheme is kept in 0 to 3 (its low two
// bits). Dropped when all are live.
void SpawnModule4Particle(uint32_t set, uint32_t position, float size, int32_t scheme);
void PrepareModule4Set(uint32_t set);
uint32_t FindFreeModule4Particle(uint32_t set);
void ClearModule4Particle(uint32_t particle);
void SetModule4ColourCurves();
void BuildModule4Tables();

}  // namespace game
