#include "game/ui_runtime/pool_containers.h"

#include "console/crt.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "rex/ppc/guest_call.h"

namespace game {

void ListIncreaseSize(uint32_t list, uint32_t n) {
  auto l = GuestRef<PoolList>(list);
  // Signed 64-bit: a count already past the free bytes cannot grow further.
  const int64_t free = int64_t(PoolFreeBytes()) - int64_t(l->count);
  if (free < int64_t(n)) console::ThrowLengthError(kListTooLongText);
  l->count = l->count + n;
}

void RegisterPoolContainerRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kListIncreaseSizeAddress, &rex::GuestAdapter<&ListIncreaseSize>);
}

}  // namespace game
