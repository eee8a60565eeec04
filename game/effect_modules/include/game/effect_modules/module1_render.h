// Module 1's quad: the corner templates (n, n), (n, s), (s, s), (s, n) in
// x and y (z c0), with s the sprite sheet's cell step and n the negative
// extent, and the colour scale that maps a colour component to its byte.
#pragma once

#include <cstdint>

#include "game/effect_modules/effect_constants.h"

namespace game {

inline constexpr uint32_t kModule1MaxVertices = 256;  // the vertex array: 64 quads

namespace module1_quad {
inline constexpr uint32_t NegativeExtent = kEffectConstants + 0x6D0;
inline constexpr uint32_t ColourScale = kEffectConstants + 0x6D4;
inline constexpr uint32_t kEnd = kEffectConstants + 0x6D8;
static_assert(kEnd <= ImageDataBlock(18));
}  // namespace module1_quad
void WriteModule1QuadImageData();

}  // namespace game
