/*
 * Copies level 0 of a tiled texture into a linear buffer of 4 bytes a texel, row by row, passes it
 * to the image sink and frees it. The result is the sink's -1 when the copy was made and 0 when
 * the lock or the buffer failed.
 */
#include "game/graphics_device/read_back.h"

#include <spdlog/spdlog.h>

#include "console/d3d.h"
#include "console/d3d_extension.h"
#include "console/d3d_resources.h"
#include "console/heap.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/target_records.h"
#include "game/support/log.h"
#include "graphics_internal.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace gi = graphics_internal;

namespace {

constexpr uint32_t kLockReadOnly = 16;

}  // namespace

uint32_t TiledTexelOffset(uint32_t x, uint32_t y, uint32_t w, uint32_t b) {
  // The result counts blocks, not bytes; the caller scales it.
  return console::TiledBlockIndex(x, y, w, b);
}

int32_t ReadBackTarget(uint32_t record, uint32_t request) {
  return ReadBackTargetTexture(record, request, GuestRef<TargetTexture>(record)->texture);
}

int32_t ReadBackTargetTexture(uint32_t record, uint32_t request, uint32_t texture) {
  // Takes the texture off sampler 0 in case it is set there, before it is locked.
  console::SetTexture(gi::CurrentDevice(), 0, 0);
  // Cleared so that a lock that writes nothing leaves a data address of 0, which is tested below.
  Store<uint32_t>(gi::kScratchLock, 0);
  Store<uint32_t>(gi::kScratchLock + 4, 0);
  const int32_t locked = console::LockTextureLevel(texture, 0, gi::kScratchLock, 0, kLockReadOnly);
  const uint32_t data = Load<uint32_t>(gi::kScratchLock + 4);
  auto r = GuestRef<TargetTexture>(record);
  // Computed in 64 bits: 65536 x 65536 texels need 2^34 bytes, which would wrap to 0 in 32 bits.
  // Too large a size gives no buffer and ends in the error path.
  const uint64_t bytes = uint64_t{r->width} * r->height * 4;
  const uint32_t buffer = bytes <= UINT32_MAX ? console::malloc(uint32_t(bytes)) : 0;
  if (locked < 0 || data == 0 || buffer == 0) {
    if (auto* log = CoreLogger()) {
      log->error("ReadBackTargetTexture: texture {:08X} ({} x {}) could not be {}; nothing read back", texture,
                 uint32_t(r->width), uint32_t(r->height), buffer == 0 ? "given a buffer" : "locked");
    }
    console::free(buffer);
    return 0;
  }
  // The level's size bounds the reads: texels whose tiled place lies beyond
  // it (a level stored without the tiled padding) read as 0.
  const uint32_t level_bytes = console::XgTileHelperEntry(texture, 0, gi::kScratchTileLayout);
  using Words = console::TileLayoutWords;
  // The tiled place depends on the stored level's width in blocks, which can differ from the
  // record's width.
  const uint32_t width_in_blocks = Load<uint32_t>(gi::kScratchTileLayout + 4 * Words::kWidthInBlocks);
  const uint32_t bytes_per_block = Load<uint32_t>(gi::kScratchTileLayout + 4 * Words::kBytesPerBlock);
  for (uint32_t y = 0; y < r->height; ++y) {
    for (uint32_t x = 0; x < r->width; ++x) {
      // Kept in 64 bits so that a large index cannot wrap round and pass the bounds test: block
      // 0x40000000 would become byte 0.
      const uint64_t source = uint64_t{TiledTexelOffset(x, y, width_in_blocks, bytes_per_block)} * 4;
      const uint32_t texel = source + 4 <= level_bytes ? Load<uint32_t>(data + uint32_t(source)) : 0;
      // Rows are packed without padding: at width 320, texel (5, 2) goes to byte 4 * 645 = 2580.
      Store<uint32_t>(buffer + 4 * (y * r->width + x), texel);
    }
  }
  console::InvalidateResourceRange(texture, 0);
  // The buffer is freed right after this call, so a sink has to copy whatever it wants to keep.
  const int32_t result = CallGuest<int32_t>(rex::HostRoutineAddress<&ReturnMinusOne>(), request, buffer,
                                            uint32_t(r->width), uint32_t(r->height));
  console::free(buffer);
  return result;
}

}  // namespace game
