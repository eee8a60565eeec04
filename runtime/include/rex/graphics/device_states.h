// The graphics device's render and sampler states and their value codes: one
// vocabulary for the game's render side, the console's Direct3D library and
// the drawing back ends. Render state n is entry n of the device's
// render-state handler table (its state code in the game's data is 4n);
// sampler state n is entry n of the sampler-state table, set per sampler.
#pragma once

#include <cstdint>

namespace rex::graphics {
// The names alone, for code that brings them into its own namespace.
inline namespace device_state_names {

// --- Render states ----------------------------------------------------------

inline constexpr uint32_t kDepthTestState = 10;
inline constexpr uint32_t kDepthFunctionState = 11;  // a compare function
inline constexpr uint32_t kDepthWriteState = 12;
inline constexpr uint32_t kCullModeState = 14;
// Blending: the colour factors and operation (18-20) and, when 16 is on, the
// alpha channel's own (21-23); 17 is the blend colour (ARGB).
inline constexpr uint32_t kAlphaBlendState = 15;
inline constexpr uint32_t kSeparateAlphaBlendState = 16;
inline constexpr uint32_t kBlendColourState = 17;
inline constexpr uint32_t kSourceBlendState = 18;
inline constexpr uint32_t kDestinationBlendState = 19;
inline constexpr uint32_t kBlendOperationState = 20;
inline constexpr uint32_t kSourceBlendAlphaState = 21;
inline constexpr uint32_t kDestinationBlendAlphaState = 22;
inline constexpr uint32_t kBlendOperationAlphaState = 23;
// Alpha test: on, reference (0-255), compare function.
inline constexpr uint32_t kAlphaTestState = 24;
inline constexpr uint32_t kAlphaReferenceState = 25;
inline constexpr uint32_t kAlphaFunctionState = 26;
// Stencil: on, two-sided, the front face's operations, function, reference
// and masks, then the same for back faces (36-42).
inline constexpr uint32_t kStencilEnableState = 27;
inline constexpr uint32_t kTwoSidedStencilState = 28;
inline constexpr uint32_t kStencilFailState = 29;
inline constexpr uint32_t kStencilDepthFailState = 30;
inline constexpr uint32_t kStencilPassState = 31;
inline constexpr uint32_t kStencilFunctionState = 32;
inline constexpr uint32_t kStencilReferenceState = 33;
inline constexpr uint32_t kStencilReadMaskState = 34;
inline constexpr uint32_t kStencilWriteMaskState = 35;
inline constexpr uint32_t kBackStencilFailState = 36;
inline constexpr uint32_t kBackStencilDepthFailState = 37;
inline constexpr uint32_t kBackStencilPassState = 38;
inline constexpr uint32_t kBackStencilFunctionState = 39;
inline constexpr uint32_t kBackStencilReferenceState = 40;
inline constexpr uint32_t kBackStencilReadMaskState = 41;
inline constexpr uint32_t kBackStencilWriteMaskState = 42;
// Bit n enables clip plane n (0-5).
inline constexpr uint32_t kClipPlaneEnableState = 43;
// Floats, as their bit patterns: the slope-scaled bias and the constant
// bias, in depth units of the 0..1 range.
inline constexpr uint32_t kSlopeScaledDepthBiasState = 51;
inline constexpr uint32_t kDepthBiasState = 52;
// The colour write masks of render targets 0-3 (kWrite... bits).
inline constexpr uint32_t kColourWriteMaskState = 53;
inline constexpr uint32_t kColourWriteMask1State = 54;
inline constexpr uint32_t kColourWriteMask2State = 55;
inline constexpr uint32_t kColourWriteMask3State = 56;
// The coarse depth test (0 off, 1 on): a quick, conservative depth test in
// front of the exact one. Our back ends test every pixel exactly, so it
// changes nothing they draw.
inline constexpr uint32_t kCoarseDepthTestState = 77;

inline constexpr uint32_t kRenderStateCount = 97;

// Compare functions (depth, alpha test, stencil): bit 0 passes when the new
// value is less, bit 1 when equal, bit 2 when greater.
inline constexpr uint32_t kCompareNever = 0;
inline constexpr uint32_t kCompareLess = 1;
inline constexpr uint32_t kCompareEqual = 2;
inline constexpr uint32_t kCompareLessEqual = 3;
inline constexpr uint32_t kCompareGreater = 4;
inline constexpr uint32_t kCompareNotEqual = 5;
inline constexpr uint32_t kCompareGreaterEqual = 6;
inline constexpr uint32_t kCompareAlways = 7;

// Cull modes: which faces are dropped, by their winding on screen.
inline constexpr uint32_t kCullNone = 0;
inline constexpr uint32_t kCullClockwise = 2;
inline constexpr uint32_t kCullCounterClockwise = 6;

// Blend factors.
inline constexpr uint32_t kBlendZero = 0;
inline constexpr uint32_t kBlendOne = 1;
inline constexpr uint32_t kBlendSourceColour = 4;
inline constexpr uint32_t kBlendInverseSourceColour = 5;
inline constexpr uint32_t kBlendSourceAlpha = 6;
inline constexpr uint32_t kBlendInverseSourceAlpha = 7;
inline constexpr uint32_t kBlendDestinationColour = 8;
inline constexpr uint32_t kBlendInverseDestinationColour = 9;
inline constexpr uint32_t kBlendDestinationAlpha = 10;
inline constexpr uint32_t kBlendInverseDestinationAlpha = 11;
inline constexpr uint32_t kBlendConstantColour = 12;
inline constexpr uint32_t kBlendInverseConstantColour = 13;
inline constexpr uint32_t kBlendSourceAlphaSaturate = 16;

// Blend operations.
inline constexpr uint32_t kBlendAdd = 0;
inline constexpr uint32_t kBlendSubtract = 1;
inline constexpr uint32_t kBlendMin = 2;
inline constexpr uint32_t kBlendMax = 3;
inline constexpr uint32_t kBlendReverseSubtract = 4;

// Stencil operations.
inline constexpr uint32_t kStencilKeep = 0;
inline constexpr uint32_t kStencilZero = 1;
inline constexpr uint32_t kStencilReplace = 2;
inline constexpr uint32_t kStencilIncrementClamp = 3;
inline constexpr uint32_t kStencilDecrementClamp = 4;
inline constexpr uint32_t kStencilInvert = 5;
inline constexpr uint32_t kStencilIncrementWrap = 6;
inline constexpr uint32_t kStencilDecrementWrap = 7;

// Colour write mask bits.
inline constexpr uint32_t kWriteRed = 1;
inline constexpr uint32_t kWriteGreen = 2;
inline constexpr uint32_t kWriteBlue = 4;
inline constexpr uint32_t kWriteAlpha = 8;

// --- Sampler states ---------------------------------------------------------

inline constexpr uint32_t kAddressUState = 0;
inline constexpr uint32_t kAddressVState = 1;
inline constexpr uint32_t kAddressWState = 2;
inline constexpr uint32_t kBorderColourState = 3;  // ARGB
inline constexpr uint32_t kMagFilterState = 4;
inline constexpr uint32_t kMinFilterState = 5;
inline constexpr uint32_t kMipFilterState = 6;
inline constexpr uint32_t kMipLodBiasState = 7;  // a float, as its bit pattern
inline constexpr uint32_t kMaxMipLevelState = 8;  // the largest level sampled (level 0 is the largest)
inline constexpr uint32_t kMaxAnisotropyState = 9;

inline constexpr uint32_t kSamplerStateCount = 20;
inline constexpr uint32_t kSamplerCount = 20;

// Address modes.
inline constexpr uint32_t kAddressWrap = 0;
inline constexpr uint32_t kAddressMirror = 1;
inline constexpr uint32_t kAddressClamp = 2;
inline constexpr uint32_t kAddressBorder = 3;
inline constexpr uint32_t kAddressMirrorOnce = 6;

// Filters (magnification, minification, mip).
inline constexpr uint32_t kFilterPoint = 0;
inline constexpr uint32_t kFilterLinear = 1;
inline constexpr uint32_t kMipFilterNone = 2;
inline constexpr uint32_t kFilterAnisotropic = 4;

// --- A new device's states ---------------------------------------------------

// The render states a device starts with: depth test and writes on with
// less-equal, counter-clockwise faces culled, no blending (one, zero), the
// alpha test off (always), stencil off (always, masks 0xFF), all colour
// channels written; every other state 0.
inline void FillDefaultRenderStates(uint32_t (&states)[kRenderStateCount]) {
  for (uint32_t& state : states) state = 0;
  states[kDepthTestState] = 1;
  states[kDepthFunctionState] = kCompareLessEqual;
  states[kDepthWriteState] = 1;
  states[kCullModeState] = kCullCounterClockwise;
  states[kSourceBlendState] = states[kSourceBlendAlphaState] = kBlendOne;
  states[kDestinationBlendState] = states[kDestinationBlendAlphaState] = kBlendZero;
  states[kAlphaFunctionState] = kCompareAlways;
  states[kStencilFunctionState] = states[kBackStencilFunctionState] = kCompareAlways;
  states[kStencilReadMaskState] = states[kStencilWriteMaskState] = 0xFF;
  states[kBackStencilReadMaskState] = states[kBackStencilWriteMaskState] = 0xFF;
  for (uint32_t s = kColourWriteMaskState; s <= kColourWriteMask3State; ++s) states[s] = 0xF;
}

// The sampler states each sampler starts with: wrapped, linear
// magnification and minification without mip levels, no anisotropy.
inline void FillDefaultSamplerStates(uint32_t (&states)[kSamplerStateCount]) {
  for (uint32_t& state : states) state = 0;
  states[kMagFilterState] = states[kMinFilterState] = kFilterLinear;
  states[kMipFilterState] = kMipFilterNone;
  states[kMaxAnisotropyState] = 1;
}

}  // namespace device_state_names
}  // namespace rex::graphics
