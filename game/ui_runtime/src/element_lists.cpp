/*
 * Erases and releases elements of circular guest lists, and holds the part of the display-object
 * table that works by raw offsets. A list's head node marks its end, and each node carries its
 * element's address at offset 8. Removal walks the list with a two-word functor; a matching
 * element is destroyed and returned to its owner first, then its node is unlinked and freed.
 * Writes to a table are checked against its cell count and dropped with a warning when they don't
 * fit.
 */
#include "game/ui_runtime/element_lists.h"

#include <spdlog/spdlog.h>

#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/ui_pool.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

uint32_t SetListIt(uint32_t result, uint32_t list, uint32_t node) {
  ListIteratorAt(result)->list = list;
  ListIteratorAt(result)->node = node;
  return result;
}

// Destroys the element and hands it back to the owner.
void Dispose(uint32_t element, uint32_t owner) {
  // Flags 0 runs the destructor but keeps the memory, which the owner's slot 2 then frees. For a
  // movie host that is MovieHostFree.
  CallGuest(VirtualRoutine(element, 0), element, uint32_t{0});
  CallGuest(VirtualRoutine(owner, 2), owner, element);
}

// The remove-if walk: `test`(functor copy, element) answers 1 for a node to
// erase.
void RemoveIf(uint32_t list, uint32_t functor, uint32_t (*test)(uint32_t, uint32_t)) {
  GuestStackFrame frame;
  const uint32_t copy = frame.Allocate(8);
  Store<uint32_t>(copy, Load<uint32_t>(functor));
  Store<uint32_t>(copy + 4, Load<uint32_t>(functor + 4));
  const uint32_t it = frame.Allocate(sizeof(ListIterator));
  const uint32_t head = ListAt(list)->head;
  if (head == 0) return;
  uint32_t node = ListLinksAt(head)->next;
  while (node != head) {
    if (test(copy, Load<uint32_t>(node + 8)) != 0) {
      SetListIt(it, list, node);
      // The same iterator is input and result: the erase moves it to the following node, because
      // the links of the erased one are gone.
      ElementListErase(it, list, it);
      node = ListIteratorAt(it)->node;
    } else {
      node = ListLinksAt(node)->next;
    }
  }
}

void LogTableOverrun(OnceFlag& logged, const char* what) {
  if (logged.First()) CoreLogger()->warn("[ui] a display-object table's {}: nothing written", what);
}
// One flag for each kind of overrun, shared by all tables, so a warning about one kind does not
// silence the other.
OnceFlag g_index_overrun_logged;
OnceFlag g_list_overrun_logged;

}  // namespace

uint32_t ElementListErase(uint32_t result, uint32_t list, uint32_t iterator) {
  // Both words are read before anything is written, since RemoveIf passes the same address as
  // result and iterator.
  const uint32_t owner = ListIteratorAt(iterator)->list;
  const uint32_t node = ListIteratorAt(iterator)->node;
  if (owner == 0 || owner != list || node == ListAt(owner)->head) {
    ContainerTrap();  // no list, another list or end(): nothing unlinked
    return SetListIt(result, owner, node);
  }
  const uint32_t next = ListLinksAt(node)->next, prev = ListLinksAt(node)->prev;
  ListLinksAt(prev)->next = next;
  ListLinksAt(next)->prev = prev;
  PoolFree(node);
  ListAt(list)->count = ListAt(list)->count - 1;
  return SetListIt(result, owner, next);
}

// Releases the elements from first up to but not including last and leaves their nodes linked with
// stale addresses, so the caller must clear the list afterwards, as ClearIdWatchers does. The
// result receives a copy of the functor's one word.
uint32_t ForEachReleaseElement(uint32_t result, uint32_t first, uint32_t last, uint32_t functor) {
  Store<uint32_t>(result, Load<uint32_t>(functor));
  const uint32_t list = ListIteratorAt(first)->list;
  if (list == 0 || list != ListIteratorAt(last)->list) {
    ContainerTrap();
    return result;
  }
  const uint32_t head = ListAt(list)->head;
  for (uint32_t node = ListIteratorAt(first)->node; node != ListIteratorAt(last)->node;
       node = ListLinksAt(node)->next) {
    if (node == head) {
      ContainerTrap();  // past the end
      break;
    }
    ReleaseElementFunctor(functor, Load<uint32_t>(node + 8));
  }
  return result;
}

void ReleaseElementFunctor(uint32_t functor, uint32_t element) { Dispose(element, Load<uint32_t>(functor)); }

// The functor is the object to test against, then the owner. An answer of 0 keeps the element
// queued; any other disposes of it, and the 1 returned makes RemoveIf drop the node.
uint32_t FinishedElementFunctor(uint32_t functor, uint32_t element) {
  if (CallGuest<uint32_t>(kDisplayObjectFlushAAddress, element, Load<uint32_t>(functor)) == 0) return 0;
  Dispose(element, Load<uint32_t>(functor + 4));
  return 1;
}

// Here the owner comes first and the id second, the reverse of where FinishedElementFunctor keeps
// its owner.
uint32_t ElementIdFunctor(uint32_t functor, uint32_t element) {
  if (Load<uint32_t>(element + 4) != Load<uint32_t>(functor + 4)) return 0;
  Dispose(element, Load<uint32_t>(functor));
  return 1;
}

void RemoveFinishedElements(uint32_t list, uint32_t functor) { RemoveIf(list, functor, &FinishedElementFunctor); }
void RemoveElementsWithId(uint32_t list, uint32_t functor) { RemoveIf(list, functor, &ElementIdFunctor); }

uint32_t DestroyAllocatorBlocks(uint32_t table) {
  Store<uint32_t>(table, kDisplayObjectTableClass);
  const uint32_t allocator = Load<uint32_t>(table + 4);
  // These are the addresses the constructor allocated. The one at 20 changes with each swap and is
  // not used. The offsets are not zeroed and 0 is not tested for, so this needs a fully
  // constructed table and must run once.
  for (uint32_t offset : {28u, 12u, 16u}) {
    CallGuest(VirtualRoutine(allocator, 2), allocator, Load<uint32_t>(table + offset));
  }
  Store<uint32_t>(table, kDisplayObjectTableBaseClass);
  return table;
}

void SetWordInArray20(uint32_t table, uint32_t index, uint32_t word) {
  if (index >= Load<uint32_t>(table + 8)) return LogTableOverrun(g_index_overrun_logged, "index past its arrays");
  Store<uint32_t>(Load<uint32_t>(table + 20) + 4 * index, word);
}

// Returns the number of listed words, which stays the same when the list is full: with n = 2,
// three appends return 1, 2 and 2, and the third word is dropped. Duplicates are kept.
uint32_t AppendWordToArray28(uint32_t table, uint32_t word) {
  const uint32_t count = Load<uint32_t>(table + 32);
  if (count >= Load<uint32_t>(table + 8)) {
    LogTableOverrun(g_list_overrun_logged, "list is full");
    return count;
  }
  Store<uint32_t>(Load<uint32_t>(table + 28) + 4 * count, word);
  Store<uint32_t>(table + 32, count + 1);
  return count + 1;
}

uint32_t GetFieldAt32(uint32_t object) { return Load<uint32_t>(object + 32); }
void EmptyRoutine() {}

void RegisterElementListRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kElementListEraseAddress, &rex::GuestAdapter<&ElementListErase>);
  builder.Add(kForEachReleaseElementAddress, &rex::GuestAdapter<&ForEachReleaseElement>);
  builder.Add(kReleaseElementFunctorAddress, &rex::GuestAdapter<&ReleaseElementFunctor>);
  builder.Add(kRemoveFinishedElementsAddress, &rex::GuestAdapter<&RemoveFinishedElements>);
  builder.Add(kFinishedElementFunctorAddress, &rex::GuestAdapter<&FinishedElementFunctor>);
  builder.Add(kRemoveElementsWithIdAddress, &rex::GuestAdapter<&RemoveElementsWithId>);
  builder.Add(kElementIdFunctorAddress, &rex::GuestAdapter<&ElementIdFunctor>);
  builder.Add(kDestroyAllocatorBlocksAddress, &rex::GuestAdapter<&DestroyAllocatorBlocks>);
  builder.Add(kSetWordInArray20Address, &rex::GuestAdapter<&SetWordInArray20>);
  builder.Add(kAppendWordToArray28Address, &rex::GuestAdapter<&AppendWordToArray28>);
  builder.Add(kGetFieldAt32Address, &rex::GuestAdapter<&GetFieldAt32>);
  builder.Add(kEmptyRoutineAddress, &rex::GuestAdapter<&EmptyRoutine>);
}

}  // namespace game
