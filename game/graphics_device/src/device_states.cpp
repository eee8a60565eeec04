#include "game/graphics_device/device_states.h"

namespace game {

void SetPixelConstant(uint32_t device, uint32_t reg, float x, float y, float z, float w) {
  auto d = GuestRef<console::GraphicsDevice>(device);
  d->PixelConstants[reg][0] = x;
  d->PixelConstants[reg][1] = y;
  d->PixelConstants[reg][2] = z;
  d->PixelConstants[reg][3] = w;
  d->PixelConstantDirty = uint64_t(d->PixelConstantDirty) | console::ConstantDirtyBit(reg);
}

}  // namespace game
