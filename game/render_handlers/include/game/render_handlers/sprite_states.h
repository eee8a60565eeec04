// The sprite groups' begin and end states, the screen mapping they leave
// for the quad handlers, and the line-strip draw of screen points. The
// interpreter calls a begin routine when the packet type changes to one of
// 14 to 18 and an end routine when it changes away.
//
// This build has no group sampler, blend or alpha-test states yet: the
// begin states bind the group's declaration and program and fill
// SpriteTexelScale, and say once in the log ("[stand-in]") that the rest is
// not set. The end states are whole.
// Render thread only.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

// Pixels to clip space for the quad handlers, from the colour target's size
// W x H: x offset ScreenUnit / W, y offset TexelSpanY / H, and those two
// times ClipSpanX as the x and y scale.
struct SpriteTexelScale {
  be<float> xOffset;
  be<float> yOffset;
  be<float> xScale;
  be<float> yScale;
};
static_assert(sizeof(SpriteTexelScale) == 16);
// The address of the global.
uint32_t SpriteTexelScaleAddress();

// The begin hooks of packet groups 14, 16 and 18 (A: declaration 1, program
// 2), 15 (B: declaration 56, program 1) and 17 (C: declaration 1, program
// 6). The five group parameter words are passed on unread.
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

// Packet 6: `count` screen points of three s16 {x, y, z} as one line strip
// of SpriteVertexP in the colour (declaration 0, program 0).
void DrawSpriteGroup1(uint32_t points, uint32_t count, uint32_t colour);

}  // namespace game
