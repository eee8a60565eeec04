// Effect module 10's game side: 512 animated puffs (request kind 7) that
// drift with drag, take their alpha and size from a 60-entry life table by
// age, walk one cell a frame through an 8 x 16 texture atlas and end after
// 60 frames or when their alpha falls below a floor. Effect worker only;
// module 10's prepare reads the puffs and the cell table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/effect_modules/effect_constants.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kModule10PuffCount = 512;
inline constexpr int32_t kModule10PushFieldCount = 10;
inline constexpr int32_t kModule10LifeFrames = 60;
inline constexpr int32_t kModule10CellColumns = 8;
inline constexpr int32_t kModule10CellRows = 16;

struct Module10ParticleSet {
  be<uint32_t> puffs;       // 512 Module10Particle, owned; 0 when none
  be<int32_t> cursor;       // the slot handed out last
  be<uint32_t> pushFields;  // 10 Module10PushField, owned
};
static_assert(sizeof(Module10ParticleSet) == 12);

struct Module10Particle {
  be<float> position[4];
  be<float> velocity[4];  // per frame
  be<float> colour[4];    // alpha: the current one
  be<float> opacity;      // times the life table's alpha factor
  be<int32_t> column;     // 0 to 7
  be<int32_t> row;        // 0 to 15
  be<float> size;         // current
  be<float> baseSize;     // times the life table's size factor
  be<int32_t> reserved;   // the spawn writes 60
  be<int32_t> age;
  be<int32_t> inUse;
};
static_assert(sizeof(Module10Particle) == 80);
static_assert(offsetof(Module10Particle, opacity) == 48);
static_assert(offsetof(Module10Particle, column) == 52);
static_assert(offsetof(Module10Particle, row) == 56);
static_assert(offsetof(Module10Particle, size) == 60);
static_assert(offsetof(Module10Particle, age) == 72);
static_assert(offsetof(Module10Particle, inUse) == 76);

struct Module10PushField {
  be<float> centre[4];
  be<float> radius;
  be<int32_t> inUse;
  uint8_t pad[8];
};
static_assert(sizeof(Module10PushField) == 32);

// Module-wide: the life table (alpha factor, size factor by age), the cell
// table (column x 256 + row x 16: u and v offsets of the cell) and module
// 10's own seed. Our own guest data, zero at program start.
struct Module10LifeTable {
  be<float> entries[kModule10LifeFrames][2];
};
struct Module10CellTable {
  be<float> cells[kModule10CellColumns][kModule10CellRows][4];
};
static_assert(sizeof(Module10CellTable) == 2'048);
uint32_t Module10LifeTableAddress();
uint32_t Module10CellTableAddress();
uint32_t Module10SeedAddress();

// Image constants by role.
namespace module10 {
inline constexpr uint32_t kBase = kEffectConstants + 0x140;
inline constexpr uint32_t HorizontalScatter = kBase + 0x00;
inline constexpr uint32_t VerticalScatter = kBase + 0x04;  // also the cells' column step
inline constexpr uint32_t DragFactor = kBase + 0x08;
inline constexpr uint32_t AlphaFloor = kBase + 0x0C;
inline constexpr uint32_t RowStep = kBase + 0x10;
inline constexpr uint32_t LifeTableStep = kBase + 0x14;
// (start alpha, start size, end alpha, end size), then (first inner alpha,
// first inner size, second inner alpha, second inner size).
inline constexpr uint32_t LifeCurveEnds = kBase + 0x20;
inline constexpr uint32_t LifeCurveInner = kBase + 0x30;
inline constexpr uint32_t kEnd = kBase + 0x40;
}  // namespace module10
void WriteModule10ImageData();

uint32_t ConstructModule10Set(uint32_t set);
// Returns the bytes of the set and its tables, 41,292.
uint32_t InitModule10Set(uint32_t set);
void ReleaseModule10Set(uint32_t set);
// Cursor 0, every puff cleared, both module-wide tables rebuilt (the seed
// is kept).
void ResetModule10Set(uint32_t set);
// Request kind 7: one puff near the position (dropped when all are live).
void SpawnModule10Particle(uint32_t set, uint32_t position, uint32_t velocity, uint32_t colour, float speed_spread,
                           float opacity, float base_size);
void PrepareModule10Set(uint32_t set);
uint32_t FindFreeModule10Particle(uint32_t set);
void ClearModule10Particle(uint32_t puff);

}  // namespace game
