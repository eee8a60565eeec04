/*
 * Moves an index and bound pair forward for guest callers, summing in 64 bits so that a large step
 * cannot wrap around and pass the bound check.
 */
#include "game/ui_script/bounded_iterator.h"

#include "game/support/guest.h"
#include "game/ui_runtime/pool_containers.h"
#include "rex/ppc/guest_call.h"

namespace game {

bool AdvanceBoundedChecked(uint32_t result, uint32_t iterator, uint32_t n) {
  const BoundedIterator it = *GuestRef<BoundedIterator>(iterator);
  const uint64_t index = uint64_t{it.index} + n;
  auto r = GuestRef<BoundedIterator>(result);
  *r = it;
  // Stored even when the check below fails. With bound 5, index 3 plus 2 passes, since the end
  // itself is allowed; plus 3 traps.
  r->index = uint32_t(index);
  if (uint64_t{it.bound} < index) {
    ContainerTrap();
    return false;
  }
  return true;
}

uint32_t AdvanceBoundedIterator(uint32_t result, uint32_t iterator, uint32_t n) {
  AdvanceBoundedChecked(result, iterator, n);
  return result;
}

void RegisterBoundedIteratorRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kAdvanceBoundedIteratorAddress, &rex::GuestAdapter<&AdvanceBoundedIterator>);
}

}  // namespace game
