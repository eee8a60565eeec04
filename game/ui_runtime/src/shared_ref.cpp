/*
 * Counts references to guest objects through pairs of words: an object address and the address of
 * a count cell taken from the UI pool. InitSharedRef starts a count at 1, CopySharedRef and
 * AssignSharedRef raise it, and ReleaseSharedRef lowers it and destroys the object when it reaches
 * 0. An empty reference has a count cell of 0, which the add and release steps skip.
 */
#include "game/ui_runtime/shared_ref.h"

#include <spdlog/spdlog.h>

#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/ui_runtime/ui_pool.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {


constexpr uint32_t kDeletingDestructorSlot = 0;

}  // namespace

void AddSharedRefCount(uint32_t count_cell) {
  if (count_cell == 0) return;
  const uint32_t count = Load<uint32_t>(count_cell);
  // One more would wrap 0xFFFFFFFF to 0, so the count stays where it is.
  if (count == 0xFFFFFFFF) {
    static OnceFlag logged;
    if (logged.First()) {
      CoreLogger()->warn("[ui] a reference count reached its largest value: its object lives until the pool's reset");
    }
    return;
  }
  Store<uint32_t>(count_cell, count + 1);
}

// The destination is overwritten without a release, so it must be raw memory or an empty
// reference; AssignSharedRef serves a live destination.
void CopySharedRef(uint32_t destination, uint32_t source) {
  const uint32_t object = SharedRefAt(source)->object, cell = SharedRefAt(source)->countCell;
  SharedRefAt(destination)->object = object;
  SharedRefAt(destination)->countCell = cell;
  AddSharedRefCount(cell);
}

uint32_t InitSharedRef(uint32_t ref, uint32_t object) {
  uint32_t cell = 0;
  // A null object gets no cell, so releasing the reference later does nothing.
  if (object != 0) {
    cell = PoolAllocOrThrow(4);
    Store<uint32_t>(cell, 1);
  }
  SharedRefAt(ref)->object = object;
  SharedRefAt(ref)->countCell = cell;
  return ref;
}

void ReleaseSharedRef(uint32_t ref) {
  const uint32_t cell = SharedRefAt(ref)->countCell;
  if (cell == 0) return;
  const uint32_t count = Load<uint32_t>(cell) - 1;
  Store<uint32_t>(cell, count);
  const uint32_t object = SharedRefAt(ref)->object;
  // Both words are cleared before the destructor runs, so a destructor that comes back to this
  // reference finds it empty.
  SharedRefAt(ref)->countCell = 0;
  SharedRefAt(ref)->object = 0;
  if (count == 0) {
    PoolFree(cell);
    if (object != 0) CallGuest(VirtualRoutine(object, kDeletingDestructorSlot), object, uint32_t{1});
  }
}

uint32_t AssignSharedRef(uint32_t destination, uint32_t source) {
  if (destination == source) return destination;
  // The source's count goes up first: a destination holding the only other
  // reference to the same object keeps it alive through the release.
  const uint32_t object = SharedRefAt(source)->object, cell = SharedRefAt(source)->countCell;
  AddSharedRefCount(cell);
  ReleaseSharedRef(destination);
  SharedRefAt(destination)->object = object;
  SharedRefAt(destination)->countCell = cell;
  return destination;
}

uint32_t NewPoolPair(uint32_t list, uint32_t next, uint32_t prev, uint32_t ref) {
  const uint32_t node = PoolAllocOrThrow(sizeof(SharedRefNode));
  auto n = GuestRef<SharedRefNode>(node);
  n->next = next;
  n->prev = prev;
  // The node's memory is fresh from the pool and holds no reference yet; AssignSharedRef would
  // release whatever words lie there.
  CopySharedRef(node + offsetof(SharedRefNode, value), ref);
  return node;
}

void RegisterSharedRefRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kInitSharedRefAddress, &rex::GuestAdapter<&InitSharedRef>);
  builder.Add(kReleaseSharedRefAddress, &rex::GuestAdapter<&ReleaseSharedRef>);
  builder.Add(kAssignSharedRefAddress, &rex::GuestAdapter<&AssignSharedRef>);
  builder.Add(kNewPoolPairAddress, &rex::GuestAdapter<&NewPoolPair>);
}

}  // namespace game
