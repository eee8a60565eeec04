// Host fixes: host routines that take the place of game or platform
// routines in the guest function table, so that every caller reaches them.
//
// This build has no host flags for them yet: LodBiasOverride passes every
// bias on unchanged (vk8_zero_lod_bias is not read) and HudDrawOverride runs
// the HUD's sprite draw without moving its commands for a widescreen layout;
// each says so in the log ("[stand-in]") at its first call.
#pragma once

#include <cstdint>

#include "rex/ppc/function_table.h"

namespace game {

// Stands in front of the device's mip-LOD-bias sampler-state handler.
void LodBiasOverride(uint32_t device, uint32_t sampler, uint32_t bias);
// Stands in front of the HUD's sprite draw (DrawHudSpriteGroups): every game
// call of it reaches this one, which runs it unchanged.
void HudDrawOverride(uint32_t element);

// Registers the host fixes; added after the routines they replace.
void RegisterHostFixRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
