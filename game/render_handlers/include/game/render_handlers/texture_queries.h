// The texture services of the draw code: binding a texture entry's texture
// to a sampler and asking for a level's size. A texture entry is two words:
// the Direct3D texture (0: none) and, for a texture built on the game
// thread, its pixel memory.
// SetTextureForDraw: render thread only; the size queries: any thread.
#pragma once

#include <cstdint>

namespace game {

// SetTexture (device, sampler, word 0 of the entry); a zero word binds none.
void SetTextureForDraw(uint32_t entry, uint32_t sampler);
// The width and height in texels of a level of the entry's texture (2D,
// cube or volume); 0 without a texture or for another kind of resource.
uint32_t GetTextureWidth(uint32_t entry, uint32_t level);
uint32_t GetTextureHeight(uint32_t entry, uint32_t level);

}  // namespace game
