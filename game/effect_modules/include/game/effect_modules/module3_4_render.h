// Module 4's render record (what its prepare writes into the game half and
// its update reads), and module 3's corner template: what module 3's update
// builds its quads from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/effect_modules/effect_constants.h"
#include "game/particle_effects/module3_particles.h"
#include "game/support/guest.h"

namespace game {

// One live module-4 particle, copied from its game-side record.
struct Module4RenderRecord {
  be<float> position[4];
  be<float> colour[4];
  be<float> size;
  uint8_t unused36[12];  // not written
  be<float> cell[4];     // the cell's texture offsets (u, v, 0, 0)
};
static_assert(offsetof(Module4RenderRecord, size) == 32);
static_assert(offsetof(Module4RenderRecord, cell) == 48);
static_assert(sizeof(Module4RenderRecord) == 64);

inline constexpr int32_t kModule3MaxRecords = 1'024;  // the vertex array's quads

// Other names of module 3's records: the game side's particle, the render
// record its prepare writes, the grid's frame table.
using Fx3SimParticle = Module3Particle;
using Fx3Particle = Module3RenderRecord;
using Fx3AtlasTable = Module3FrameTable;

// Module 3's quad: corners (x, y, z, a, b) 0 to 3 are (xl, c0, c0, c0, bv),
// (xl, yh, c0, c0, c0), (c1, yh, c0, au, c0), (c1, c0, c0, au, bv); the
// colour scale maps a colour component to its byte.
namespace module3_quad {
inline constexpr uint32_t CornerXLow = kEffectConstants + 0x68;
inline constexpr uint32_t CornerYHigh = kEffectConstants + 0x6C;
inline constexpr uint32_t CornerU = kEffectConstants + 0x70;
inline constexpr uint32_t CornerV = kEffectConstants + 0x74;
inline constexpr uint32_t ColourScale = kEffectConstants + 0x78;
inline constexpr uint32_t kEnd = kEffectConstants + 0x7C;
}  // namespace module3_quad
void WriteModule3QuadImageData();

}  // namespace game
