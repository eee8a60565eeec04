// Read-back of a target's texture: its tiled level 0 copied texel by texel
// into a plain row-major buffer of 32-bit texels, handed to the image sink
// (request word, pixels, width, height). The sink is ReturnMinusOne, reached
// through the function table: it keeps nothing. Render thread only.
#pragma once

#include <cstdint>

namespace game {

// ReadBackTargetTexture with the TargetTexture record's texture.
int32_t ReadBackTarget(uint32_t record, uint32_t request);
// Copies the record's width x height texels of `texture` and calls the sink;
// returns the sink's result. When the texture cannot be locked or the buffer
// allocated, nothing is copied, the sink is not called and 0 is returned.
int32_t ReadBackTargetTexture(uint32_t record, uint32_t request, uint32_t texture);
// The index in texels of texel (x, y) in a tiled level `width_in_blocks`
// blocks wide of `bytes_per_block`-byte blocks (0 for 0 bytes).
uint32_t TiledTexelOffset(uint32_t x, uint32_t y, uint32_t width_in_blocks, uint32_t bytes_per_block);

}  // namespace game
