#include "game/host_fixes/host_fixes.h"

#include "console/d3d.h"
#include "rex/ppc/guest_call.h"
#include "game/support/stand_in.h"

namespace game {

void LodBiasOverride(uint32_t device, uint32_t sampler, uint32_t bias) {
  static StandInOnce once;
  once.Log("host fixes", "LodBiasOverride: the bias is passed on unchanged");
  console::SetMipLodBiasState(device, sampler, bias);
}

void RegisterHostFixRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(console::SamplerStateHandlerAddress(console::kSamplerMipLodBias), &rex::GuestAdapter<&LodBiasOverride>);
}

}  // namespace game
