// Image constants of the trails (module 9), the glows (module 6), the
// glow nodes' sprites (module 5) and the occlusion measure, by role (floats
// unless said otherwise). A loaded image carries them; without one
// WriteTrailGlowImageData stands in with values that fit their roles:
// a view looks down +z (view-space z grows away from the camera), trails
// live 14 list updates and fade out over them, the measure window is 16 x 16
// pixels whose 64 samples add up to the visible share.
#pragma once

#include <cstdint>

#include "game/effect_modules/effect_constants.h"

namespace game {

inline constexpr uint32_t kTrailGlowConstants = kEffectConstants + 0x400;

// Trails: the intensity that feeds a trail, the depth where the near fade
// starts and the depth that cuts it off, the ramp between them (slope and
// offset: 1 at the fade start, 0 at the cut-off), the fade floor, the trail
// tuning value T, the factor that makes the fade step from T, module 9's
// depth bias.
inline constexpr uint32_t kTrailThreshold = kTrailGlowConstants + 0x00;
inline constexpr uint32_t kTrailFadeStartDepth = kTrailGlowConstants + 0x04;
inline constexpr uint32_t kTrailCutOffDepth = kTrailGlowConstants + 0x08;
inline constexpr uint32_t kTrailRampSlope = kTrailGlowConstants + 0x0C;
inline constexpr uint32_t kTrailRampOffset = kTrailGlowConstants + 0x10;
inline constexpr uint32_t kTrailFadeFloor = kTrailGlowConstants + 0x14;
inline constexpr uint32_t kTrailTuning = kTrailGlowConstants + 0x18;
inline constexpr uint32_t kTrailFadeStepFactor = kTrailGlowConstants + 0x1C;
inline constexpr uint32_t kTrailDepthBias = kTrailGlowConstants + 0x20;
// The measure: K the alpha of the depth-tested quad (one sample's share), E
// the screen margin in pixels, T the texel step of the 64 x 64 ring
// textures, S the horizontal viewport factor and texel-centre offset, V the
// vertical viewport factor, U the offset of normalised x and y (also the
// neutral colour of the glow models).
inline constexpr uint32_t kMeasureVisibleAlpha = kTrailGlowConstants + 0x24;
inline constexpr uint32_t kMeasureMargin = kTrailGlowConstants + 0x28;
inline constexpr uint32_t kMeasureTexelStep = kTrailGlowConstants + 0x2C;
inline constexpr uint32_t kMeasureViewportX = kTrailGlowConstants + 0x30;
inline constexpr uint32_t kMeasureViewportY = kTrailGlowConstants + 0x34;
inline constexpr uint32_t kEffectDrawU = kTrailGlowConstants + 0x38;
// The glow nodes' pull-back distance D; module 6's glow distance R.
inline constexpr uint32_t kGlowPullBack = kTrailGlowConstants + 0x3C;
inline constexpr uint32_t kGlowDistance = kTrailGlowConstants + 0x40;
// The sample grid's x (= y); its z is the effects' zero c0.
inline constexpr uint32_t kSampleGridXY = kTrailGlowConstants + 0x44;
// The measure quad: 4 vertices of x, y, z (pixels about the measured point).
inline constexpr uint32_t kMeasureQuadVertices = kTrailGlowConstants + 0x50;
// The glow quad's corner ka: the quad spans ka to c1 in x and y.
inline constexpr uint32_t kGlowQuadCorner = kTrailGlowConstants + 0x80;
inline constexpr uint32_t kTrailGlowConstantsEnd = kTrailGlowConstants + 0xD0;
// The effect package's three draw members' names (32 bytes each).
inline constexpr uint32_t kEffectDrawMemberNames = kTrailGlowConstants + 0xD0;
inline constexpr uint32_t kEffectDrawMemberNamesEnd = kEffectDrawMemberNames + 3 * 32;
static_assert(kEffectDrawMemberNamesEnd <= kEffectConstants + 0x600);

void WriteTrailGlowImageData();

}  // namespace game
