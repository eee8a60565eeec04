#pragma once
// Small accessors and sizes shared by the render-side handlers.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "console/heap.h"
#include "game/graphics_device/render_globals.h"
#include "game/render_handlers/draw_params.h"
#include "rex/memory.h"

namespace game::handler_internal {

// A 4x4 float matrix.
inline constexpr uint32_t kMatrixBytes = 64;
// The usage flags the handlers create index and vertex buffers with.
inline constexpr uint32_t kBufferUsage = 8;
// The memory pool textures are created in.
inline constexpr uint32_t kTexturePool = 1;

// The Direct3D device the graphics manager created.
inline uint32_t Device() { return GraphicsGlobals()->Device; }
// A float in guest memory.
inline float F(uint32_t address) { return rex::Load<float>(address); }
// The draw-parameter block and the mesh shading parameters.
inline rex::GuestRef<DrawParamBlock> DrawParams() { return rex::GuestRef<DrawParamBlock>(kDrawParamBlock); }
inline rex::GuestRef<MeshShadeParams> Shading() { return rex::GuestRef<MeshShadeParams>(kMeshShadeParams); }
// Light record `index` of a record table.
inline uint32_t LightSlotAddress(uint32_t table, uint32_t index) {
  return table + uint32_t(sizeof(LightRecord)) * index;
}
// The guest address of a field of a record.
inline uint32_t Field(uint32_t record, std::size_t offset) { return record + uint32_t(offset); }
inline void StoreThreeAt(uint32_t address, float a, float b, float c) {
  rex::Store<float>(address, a);
  rex::Store<float>(address + 4, b);
  rex::Store<float>(address + 8, c);
}
// A float truncated towards zero, saturated to the int32 range (NaN gives
// INT32_MIN), as the console's conversion does.
inline int32_t TruncateSaturating(float value) {
  if (std::isnan(value)) return INT32_MIN;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value < -2147483648.0f) return INT32_MIN;
  return int32_t(value);
}
// A heap block of `count` words of `word_size` bytes, the count coming from
// a game file: 0 (logged) when the heap has no room; a size past 32 bits
// asks for 0xFFFFFFFF bytes, which the heap refuses.
inline uint32_t NewWords(uint32_t count, uint32_t word_size = 4) {
  const uint64_t bytes = uint64_t(count) * word_size;
  return console::OperatorNewForInput(bytes > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(bytes));
}

}  // namespace game::handler_internal
