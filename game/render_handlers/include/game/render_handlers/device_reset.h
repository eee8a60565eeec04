// The device draw-state reset between kinds of drawing, and the sprite
// shading set-up. Both work on the graphics manager's device through the
// Direct3D entry points and its sampler-state handler table. Render thread
// only.
#pragma once

#include <cstdint>

namespace game {

// ResetShadersAndSamplers, then no index buffer.
void ResetDeviceDrawState();
// No current shader pair, no shaders, and every sampler below SamplerCount
// unbound with clamp addressing and linear filtering (LOD bias 0, maximum
// mip level 0, anisotropy 2). SamplerCount itself is kept.
void ResetShadersAndSamplers();
// Vertex and pixel constants 0 to 6 from the current ShadeRecord (rows 0, 3
// and 4 from its paramC, paramB and paramF; the others zero), the light
// vector published, and the sprites' LOD bias on samplers 0 to 7.
void SetSpriteShading();

}  // namespace game
