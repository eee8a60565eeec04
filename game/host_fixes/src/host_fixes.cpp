/*
 * Puts two host wrappers in the guest function table; each logs once, then calls the routine it
 * fronts.
 */
#include "game/host_fixes/host_fixes.h"

#include "console/d3d.h"
#include "game/draw2d/sprite_draw.h"
#include "rex/ppc/guest_call.h"
#include "game/support/stand_in.h"

namespace game {

void LodBiasOverride(uint32_t device, uint32_t sampler, uint32_t bias) {
  static StandInOnce once;
  once.Log("host fixes", "LodBiasOverride: the bias is passed on unchanged");
  console::SetMipLodBiasState(device, sampler, bias);
}

void HudDrawOverride(uint32_t element) {
  static StandInOnce once;
  once.Log("host fixes", "HudDrawOverride: the HUD's 2D commands are not moved for a widescreen layout");
  DrawHudSpriteGroups(element);
}

// Each wrapper is added under the address of the routine it replaces, so guest calls to that
// address arrive here without any change to the callers.
void RegisterHostFixRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(console::SamplerStateHandlerAddress(console::kSamplerMipLodBias), &rex::GuestAdapter<&LodBiasOverride>);
  builder.Add(kDrawHudSpriteGroupsAddress, &rex::GuestAdapter<&HudDrawOverride>);
}

}  // namespace game
