// Clears of the bound render targets and the depth-stencil surface through
// the device's Clear, over the whole targets. Depths are given as a distance
// from the near side and stored as ScreenUnit minus that distance (formed in
// double precision, rounded to single). Render thread only.
#pragma once

#include <cstdint>

namespace game {

// The game image's unit and zero constants: the depth base of the clears
// and the threshold of the clear packet.
float ScreenUnit();
float ScreenZero();

// The colour targets only (depth argument ScreenUnit, stencil 0).
void ClearColourTargets(uint32_t colour);
// Colour targets, depth and stencil; the second word is not used.
void ClearTargetsAndDepth(uint32_t colour, uint32_t unused, uint32_t stencil, float depth);
// Depth and stencil only.
void ClearDepthStencil(uint32_t stencil, float depth);

}  // namespace game
