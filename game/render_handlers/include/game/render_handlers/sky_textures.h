// The sky lookup textures of a light record: two 32 x 32 textures computed
// texel by texel from a sky parameter record (DrawSlotParamRecord) and its
// second block (SkyParameterBlock) through the texture-extension library's
// per-texel fill. Render thread only.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

// The fill data the callbacks get (12 bytes on the caller's stack): the
// second block, the light record's four floats, the parameter record.
struct SkyFillData {
  be<uint32_t> block;
  be<uint32_t> floats;
  be<uint32_t> record;
};
static_assert(sizeof(SkyFillData) == 12);

// The light record's floats (at `floats`) set to 1, then texture A filled
// by FillSkyTexelA and texture B by FillSkyTexelB (FillLightTextures is
// its other name). A texture word of 0 (the device made none) is skipped.
void FillImageSlotTextures(uint32_t texture_a, uint32_t texture_b, uint32_t floats, uint32_t record,
                           uint32_t block);

// The per-texel callbacks (TexelFillCallbackA and B), reached through the
// function table: `out` receives four floats, `coordinate` holds the
// texel's (u, v) in 0..1, `data` a SkyFillData. The texel is the mean of
// five sub-samples of a unit hemisphere over the disc of radius one that
// the texture spans (y upward); w is 1.
// A: the banded sky colour with its glow and edge terms.
void FillSkyTexelA(uint32_t out, uint32_t coordinate, uint32_t texel_size, uint32_t data);
// B: the spread of two lobes whose exponents depend on the direction.
void FillSkyTexelB(uint32_t out, uint32_t coordinate, uint32_t texel_size, uint32_t data);

void RegisterSkyTextureRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
