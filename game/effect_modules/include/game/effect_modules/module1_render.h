// Module 1's quad: the corner templates (n, n), (n, s), (s, s), (s, n) in
// x and y (z c0), with s the sprite sheet's cell step and n the negative
// extent, and the colour scale that maps a colour component to its byte.
#pragma once

#include <cstdint>

#include "game/effect_modules/effect_constants.h"
#include "game/particle_effects/module1_sprites.h"

namespace game {

inline constexpr uint32_t kModule1MaxVertices = 256;  // the vertex array: 64 quads

// Other names of module 1's records: the game side's particle, the render
// record its prepare writes, the sheet's cell table.
using Fx1SimParticle = Module1Particle;
using Fx1Particle = Module1RenderRecord;
using Fx1AtlasTable = Module1CellTable;

namespace module1_quad {
inline constexpr uint32_t NegativeExtent = kEffectConstants + 0x6D0;
inline constexpr uint32_t ColourScale = kEffectConstants + 0x6D4;
inline constexpr uint32_t kEnd = kEffectConstants + 0x6D8;
static_assert(kEnd <= ImageDataBlock(18));
}  // namespace module1_quad
void WriteModule1QuadImageData();

}  // namespace game
