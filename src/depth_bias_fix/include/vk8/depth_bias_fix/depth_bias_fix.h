// Depth and LOD bias: host routines in the place of two handlers of the
// Direct3D library's state tables (render thread).
//
// - DepthBiasOverride (the slope-scaled depth bias, r4 the float's bit
//   pattern): with vk8_quantize_depth_bias (on by default) the value is
//   rounded away from zero to eight steps per power of two, so that a back
//   end does not make a pipeline for every slightly different value; with
//   vk8_depth_bias_stats it logs every five seconds how often the bias was
//   set and how many different values were asked for and passed on
//   ("[depthbias]").
// - LodBiasOverride (the texture LOD bias, r5): with vk8_zero_lod_bias every
//   bias becomes 0.
#pragma once

#include <cstdint>

#include "rex/ppc/context.h"

namespace rex {
class FunctionTableBuilder;
}

namespace vk8 {

// The pattern passed on for the pattern asked for, when quantising: zeros,
// infinities and NaNs unchanged; others keep their sign, exponent and top
// three mantissa bits, the magnitude rounded up (the largest finite step,
// 0x7F700000, where rounding would reach infinity).
uint32_t QuantizeDepthBias(uint32_t pattern);

void DepthBiasOverride(rex::PPCContext& ctx, uint8_t* base);
void LodBiasOverride(rex::PPCContext& ctx, uint8_t* base);

// Adds both overrides at the handlers' addresses.
void RegisterDepthBiasRoutines(rex::FunctionTableBuilder& builder);

}  // namespace vk8
