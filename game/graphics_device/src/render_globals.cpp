/*
 * Allocates one four-byte guest word on first use and returns that same address afterwards.
 */
#include "game/graphics_device/render_globals.h"

#include "rex/memory/guest_heap.h"

namespace game {

uint32_t GraphicsDevicePointer() {
  static const uint32_t word = rex::memory::AllocateGuestData(4);
  return word;
}

}  // namespace game
