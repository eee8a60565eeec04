// Module 8's quad: the corner points (L, L), (L, H), (H, H), (H, L) in x and
// y (z the base value Z), turned by the particle's angle and scaled by its
// size, with the texture offsets of one cell of the 8 x 8 grid (the frame
// table's cell size), and the colour scale that maps a colour component to
// its byte.
#pragma once

#include <cstdint>

#include "game/effect_modules/effect_constants.h"
#include "game/particle_effects/module8_streams.h"

namespace game {

inline constexpr uint32_t kModule8MaxVertices = 4'096;  // the vertex array: 1,024 quads

// Other names of module 8's records: the game side's particle, the render
// record its prepare writes, the grid's frame table.
using Fx8SimParticle = Module8Particle;
using Fx8Particle = Module8RenderRecord;
using Fx8AtlasTable = Module8FrameTable;

namespace module8_quad {
inline constexpr uint32_t CornerLow = kEffectConstants + 0x6D8;
inline constexpr uint32_t CornerHigh = kEffectConstants + 0x6DC;
inline constexpr uint32_t ColourScale = kEffectConstants + 0x6E0;
inline constexpr uint32_t kEnd = kEffectConstants + 0x6E4;
static_assert(kEnd <= ImageDataBlock(18));
}  // namespace module8_quad
void WriteModule8QuadImageData();

}  // namespace game
