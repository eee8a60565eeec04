// Clears of the bound render targets and the depth-stencil surface. Depths
// are given as distances from the near side and stored as ScreenUnit minus
// the distance. Render thread only.
#pragma once

#include <cstdint>

namespace game {

// Clears the colour targets to `colour`, depth to ScreenUnit - `depth` and
// stencil to `stencil`; the second word is not used.
void ClearTargetsAndDepth(uint32_t colour, uint32_t unused, uint32_t stencil, float depth);

}  // namespace game
