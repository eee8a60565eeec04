#include "game/graphics_device/device_states.h"

namespace game {

namespace {

// Register `reg` of a constant copy := (x, y, z, w), and its group of four
// marked in the dirty mask.
void WriteConstant(be<float> (&constants)[console::kConstantRegisterCount][4], be<uint64_t>& dirty, uint32_t reg,
                   float x, float y, float z, float w) {
  constants[reg][0] = x;
  constants[reg][1] = y;
  constants[reg][2] = z;
  constants[reg][3] = w;
  dirty = uint64_t(dirty) | console::ConstantDirtyBit(reg);
}

}  // namespace

void SetPixelConstant(uint32_t device, uint32_t reg, float x, float y, float z, float w) {
  auto d = GuestRef<console::GraphicsDevice>(device);
  WriteConstant(d->PixelConstants, d->PixelConstantDirty, reg, x, y, z, w);
}

void SetVertexConstant(uint32_t device, uint32_t reg, float x, float y, float z, float w) {
  auto d = GuestRef<console::GraphicsDevice>(device);
  WriteConstant(d->VertexConstants, d->VertexConstantDirty, reg, x, y, z, w);
}

}  // namespace game
