// The sprite groups' begin and end states and the screen mapping they leave
// for the quad handlers. The interpreter calls a begin routine when the
// packet type changes to one of 14 to 18 and an end routine when it changes
// away.
// Render thread only.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

// Pixels to clip space for the quad handlers, from the colour target's size
// W x H: x offset ScreenUnit / W, y offset TexelSpanY / H, and those two
// times ClipSpanX as the x and y scale. Known elsewhere as
// SpriteScreenMapping and ScreenClipTable (whose TwoConstant is ClipSpanX).
struct SpriteTexelScale {
  be<float> xOffset;
  be<float> yOffset;
  be<float> xScale;
  be<float> yScale;
};
static_assert(sizeof(SpriteTexelScale) == 16);
// The address of the global.
uint32_t SpriteTexelScaleAddress();

// The group's states from the five group parameter words: sampler 0
// address U and V clamp for a word 0, wrap otherwise; its filters linear for
// a filter word other than 0, point otherwise; then the blend mode (0 add
// source x alpha, 1 the same with operation 1, 2 alpha blending, 3 target
// times source alpha, 4 off, 5 and above untouched) and the alpha-test mode
// (0 off, 1 alpha above 0, 2 alpha 255 only, 3 and above untouched).
void SetSpriteGroupStates(uint32_t wrap_u, uint32_t wrap_v, uint32_t filter, uint32_t blend_mode,
                          uint32_t alpha_mode);

// The begin hooks of packet groups 14, 16 and 18 (A: declaration 1, program
// 2), 15 (B: declaration 56, program 1) and 17 (C: declaration 1, program
// 6). The five group parameter words go on to SetSpriteGroupStates.
void BeginSpriteGroupStateA(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4);
void BeginSpriteGroupStateB(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4);
void BeginSpriteGroupStateC(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4);
// The end of 14, 15, 16 and 18: the 2D default states.
void EndSpriteGroupStateB();
// The end of 17: the 2D default states, then no texture on samplers 0 to 2.
void EndSpriteGroupStateA();
// Alpha test on (greater than 0), alpha blending with source alpha and
// inverse source alpha, sampler 0 clamped and bilinear.
void RestoreSpriteRenderStates();

}  // namespace game
