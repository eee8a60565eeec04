#include "game/ui_runtime/ui_pool.h"

#include "console/heap.h"
#include "game/support/guest.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// Block address, size, initialised flag.
uint32_t PoolGlobals() {
  static const uint32_t block = rex::memory::AllocateGuestData(12);
  return block;
}

}  // namespace

void InitPool(uint32_t size) {
  if (Load<uint32_t>(PoolGlobals() + 8) != 0) return;
  Store<uint32_t>(PoolGlobals(), console::OperatorNewArray(size));
  Store<uint32_t>(PoolGlobals() + 4, size);
  Store<uint32_t>(PoolGlobals() + 8, 1);
}

void ShutdownPool() {
  console::OperatorDeleteArray(Load<uint32_t>(PoolGlobals()));
  Store<uint32_t>(PoolGlobals(), 0);
  Store<uint32_t>(PoolGlobals() + 8, 0);
}

UiPoolState UiPool() {
  return {Load<uint32_t>(PoolGlobals()), Load<uint32_t>(PoolGlobals() + 4), Load<uint32_t>(PoolGlobals() + 8) != 0};
}

}  // namespace game
