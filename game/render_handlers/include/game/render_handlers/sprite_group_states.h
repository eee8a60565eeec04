// The device states around a run of sprite packets (types 14 to 18): the
// interpreter calls a begin routine when the packet type changes to one of
// them and an end routine when it changes away.
//
// The begin routines bind the group's declaration and shader pair and write
// SpriteTexelScale; they do not set the group's addressing, filtering and
// blend states yet (this build has no SetSpriteGroupStates; said once in the
// log, "[stand-in]"). The end routines are whole. Render thread only.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace game {

// SpriteTexelScale: ScreenUnit / W, TexelSpanY / H, and both times ClipSpanX,
// for the screen width W and height H (floats).
inline constexpr uint32_t kSpriteTexelScale = kRenderHandlersDataBlock + 0x10;

// Image data: TexelSpanY and ClipSpanX (f32).
inline constexpr uint32_t kTexelSpanY = kRenderHandlersImageData + 0x00;
inline constexpr uint32_t kClipSpanX = kRenderHandlersImageData + 0x04;
inline constexpr uint32_t kRenderHandlersImageDataEnd = kRenderHandlersImageData + 0x08;

// Begin of 14, 16 and 18 (declaration 1, shader pair 2), of 15 (56, 1) and
// of 17 (1, 6), with the five group parameter words.
void BeginSpriteGroupStateA(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4);
void BeginSpriteGroupStateB(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4);
void BeginSpriteGroupStateC(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4);
// End of 14, 15, 16 and 18: the 2D default states.
void EndSpriteGroupStateB();
// End of 17: the 2D default states, then no texture on samplers 0 to 2.
void EndSpriteGroupStateA();
// Alpha test on (greater than 0), alpha blending with source alpha and
// inverse source alpha, sampler 0 clamped and bilinear.
void RestoreSpriteRenderStates();

// Stands in for the image data above.
void WriteRenderHandlersImageData();

}  // namespace game
