/*
 * Keeps the light directions and the global colour in guest memory, and writes the colour straight
 * into the device's constant arrays for both shader stages; SetupCullView only logs.
 */
#include "game/render_handlers/shading_stand_ins.h"

#include <cstring>

#include "console/d3d.h"
#include "game/graphics_device/render_globals.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/render_constants.h"
#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr uint32_t kGlobalColourRegister = 12;

void StoreDirection(uint32_t at, uint32_t v) {
  for (uint32_t c = 0; c < 3; ++c) Store<float>(at + 4 * c, Load<float>(v + 4 * c));
  // A zero w keeps a 4 x 4 transform from adding its translation to a direction.
  Store<float>(at + 12, Load<float>(ZeroConstant));
}

}  // namespace

void SetLightDirection(int32_t index, uint32_t v) { StoreDirection(kLightDirections + 16 * uint32_t(index), v); }

void SetModelLightDirection(uint32_t v) { StoreDirection(kModelLightDirection, v); }

void SetGlobalColour(uint32_t c) {
  const uint32_t tint = kMeshShadeParams + offsetof(MeshShadeParams, tint);
  std::memmove(GuestToHost(tint), GuestToHost(c), 16);
  const uint32_t device_address = GraphicsGlobals()->Device;
  // The tint is already stored at this point, so it is kept even without a device.
  if (device_address == 0) return;
  auto device = GuestRef<console::GraphicsDevice>(device_address);
  for (uint32_t k = 0; k < 4; ++k) {
    const float value = Load<float>(c + 4 * k);
    device->VertexConstants[kGlobalColourRegister][k] = value;
    device->PixelConstants[kGlobalColourRegister][k] = value;
  }
  // Writing the arrays does not itself mark register 12 as changed, so its bit is set for both
  // stages.
  const uint64_t bit = console::ConstantDirtyBit(kGlobalColourRegister);
  device->VertexConstantDirty = device->VertexConstantDirty | bit;
  device->PixelConstantDirty = device->PixelConstantDirty | bit;
}

void SetupCullView() {
  static StandInOnce once;
  once.Log("render handlers", "SetupCullView: no cull view set up");
}

}  // namespace game
