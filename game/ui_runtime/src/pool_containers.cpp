/*
 * Implements linked lists, vectors of shared references and checked range copies over guest memory
 * taken from the UI pool. Lists are circular around a head node, so the head is both the end
 * position and the neighbour of the first and last nodes. Bounded iterators carry a base, an index
 * and a bound, and the range routines compare these before they touch elements. A failed check
 * goes through one trap routine, after which the caller still fills in a result and returns.
 * Copies into existing reference slots use AssignSharedRef, while copies that construct a
 * reference use CopySharedRef.
 */
#include "game/ui_runtime/pool_containers.h"

#include "console/crt.h"
#include "game/support/ppc_support.h"
#include "game/support/stack_frame.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_script/bounded_iterator.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// Takes the words by value, so `result` may be the very iterator they were read from, as in
// ListPopBack.
uint32_t SetListIterator(uint32_t result, uint32_t list, uint32_t node) {
  ListIteratorAt(result)->list = list;
  ListIteratorAt(result)->node = node;
  return result;
}

// An empty list with a head of the given size.
void InitList(uint32_t list, uint32_t head_size) {
  // The head links to itself, so an empty list has next and prev equal to head and insertion needs
  // no special case. Only the links are written; the rest of the head holds no value.
  const uint32_t head = PoolAllocOrThrow(head_size);
  ListLinksAt(head)->next = head;
  ListLinksAt(head)->prev = head;
  ListAt(list)->head = head;
  ListAt(list)->count = 0;
}

uint32_t CopyBounded(uint32_t result, uint32_t iterator) {
  *BoundedAt(result) = *BoundedAt(iterator);
  return result;
}

}  // namespace

// Callers do not count on this ending the routine: each one follows it with a return, a break or a
// fallback.
void ContainerTrap() { ppc_trap(rex::CurrentContext(), rex::GuestBase(), 22); }

void ListIncreaseSize(uint32_t list, uint32_t n) {
  auto l = ListAt(list);
  // Signed 64-bit: a count already past the free bytes cannot grow further.
  const int64_t free = int64_t(PoolFreeBytes()) - int64_t(l->count);
  // The limit is measured in free pool bytes, not in nodes. With 100 bytes free and a count of 40,
  // n = 60 passes and n = 61 raises the length error.
  if (free < int64_t(n)) console::ThrowLengthError(kListTooLongText);
  l->count = l->count + n;
}

// Inserts before `position`, so an end() position appends. `word` is the address of the value, not
// the value.
void ListInsertWord(uint32_t list, uint32_t position, uint32_t word) {
  const uint32_t at = ListIteratorAt(position)->node;
  const uint32_t node = PoolAllocOrThrow(12);
  ListLinksAt(node)->next = at;
  ListLinksAt(node)->prev = ListLinksAt(at)->prev;
  Store<uint32_t>(node + 8, Load<uint32_t>(word));
  // The count is checked before either neighbour is changed, so a length error leaves the list's
  // own links and count as they were.
  ListIncreaseSize(list, 1);
  ListLinksAt(at)->prev = node;
  ListLinksAt(ListLinksAt(node)->prev)->next = node;
}

// Removes one node and yields an iterator to the one after it. Nodes must carry a SharedRef after
// their links, since it is released here; on a refused call the result repeats the iterator passed
// in.
uint32_t ListErase(uint32_t result, uint32_t list, uint32_t iterator) {
  const uint32_t owner = ListIteratorAt(iterator)->list;
  const uint32_t node = ListIteratorAt(iterator)->node;
  // A null list word, an iterator of another list, or end(): nothing erased.
  if (owner == 0 || owner != list || node == ListAt(owner)->head) {
    ContainerTrap();
    return SetListIterator(result, owner, node);
  }
  // Both neighbours are read before the block goes back to the pool. `owner` and `node` were also
  // read first, which lets `result` and `iterator` share storage.
  const uint32_t next = ListLinksAt(node)->next, prev = ListLinksAt(node)->prev;
  ListLinksAt(prev)->next = next;
  ListLinksAt(next)->prev = prev;
  ReleaseSharedRef(node + offsetof(SharedRefNode, value));
  PoolFree(node);
  ListAt(list)->count = ListAt(list)->count - 1;
  return SetListIterator(result, owner, next);
}

void ListPopBack(uint32_t list) {
  const uint32_t head = ListAt(list)->head;
  const uint32_t last = ListLinksAt(head)->prev;
  if (last == head) {
    ContainerTrap();  // an empty list: nothing to pop
    return;
  }
  GuestStackFrame frame;
  const uint32_t it = frame.Allocate(sizeof(ListIterator));
  SetListIterator(it, list, last);
  // The iterator that ListErase writes back is not needed, so the same slot serves for input and
  // output.
  ListErase(it, list, it);
}

// Drops nodes from the back until at most `count` remain: a list of 5 with count 3 loses its last
// two, and a shorter list is left alone. A head of 0 also ends the loop.
void PopListTo(uint32_t list, uint32_t count) {
  while (ListAt(list)->count > count && ListAt(list)->head != 0) ListPopBack(list);
}

// Erases from `first` up to but not including `last`, and returns `last`. Its two words are read
// at the start, because `last` itself stays in the list and remains the right answer after the
// erasures.
uint32_t ListEraseRange(uint32_t result, uint32_t list, uint32_t first, uint32_t last) {
  const uint32_t head = ListAt(list)->head;
  const uint32_t last_list = ListIteratorAt(last)->list, last_node = ListIteratorAt(last)->node;
  if (ListIteratorAt(first)->list == 0 || ListIteratorAt(first)->list != list) {
    ContainerTrap();
    return SetListIterator(result, last_list, last_node);
  }
  // A range that begins at the first node may cover the whole list; if it also ends at the head,
  // ClearRefList does the work in one call instead of node by node.
  if (ListIteratorAt(first)->node == ListLinksAt(head)->next) {
    if (last_list == 0 || last_list != list) {
      ContainerTrap();
      return SetListIterator(result, last_list, last_node);
    }
    if (last_node == head) {
      ClearRefList(list);
      return SetListIterator(result, last_list, last_node);
    }
  }
  GuestStackFrame frame;
  const uint32_t it = frame.Allocate(sizeof(ListIterator));
  SetListIterator(it, ListIteratorAt(first)->list, ListIteratorAt(first)->node);
  while (ListIteratorAt(it)->node != last_node) {
    if (ListIteratorAt(it)->node == head) {
      ContainerTrap();  // the range runs past the end
      break;
    }
    // ListErase stores the following node back into `it`, and that is what moves the loop forward.
    ListErase(it, list, it);
  }
  return SetListIterator(result, last_list, last_node);
}

// Twelve bytes match the nodes of ListInsertWord: two links and a word at offset 8.
void InitPoolList(uint32_t list) { InitList(list, 12); }
void InitRefList(uint32_t list) { InitList(list, sizeof(SharedRefNode)); }

// Frees the nodes but keeps the head, so the list can be used again. Values are not released, so
// unlike ListErase this does not give up a SharedRef held in a node.
void RecordListClear(uint32_t list) {
  const uint32_t head = ListAt(list)->head;
  if (head == 0) return;
  uint32_t node = ListLinksAt(head)->next;
  // The list is made empty before the first node is freed; the old chain is then reachable only
  // through `node`.
  ListLinksAt(head)->next = head;
  ListLinksAt(head)->prev = head;
  ListAt(list)->count = 0;
  while (node != head && node != 0) {
    // The link has to be read before its node returns to the pool.
    const uint32_t next = ListLinksAt(node)->next;
    PoolFree(node);
    node = next;
  }
}

// Releases the references between first and last, then the block that held them. The three words
// end as 0, so a second call finds nothing to free.
void RefVectorDestroy(uint32_t vector) {
  auto v = GuestRef<PoolVector>(vector);
  if (const uint32_t first = v->first; first != 0) {
    for (uint32_t e = first; e < v->last; e += sizeof(SharedRef)) ReleaseSharedRef(e);
    PoolFree(first);
  }
  v->first = 0;
  v->last = 0;
  v->end = 0;
}

uint32_t RefCopyAssign(uint32_t result, uint32_t first, uint32_t last, uint32_t destination) {
  const uint32_t vector = GuestRef<VectorIterator>(destination)->vector;
  uint32_t at = GuestRef<VectorIterator>(destination)->element;
  for (uint32_t source = first; source != last; source += sizeof(SharedRef)) {
    // The limit is the vector's current last element, not its storage end: this overwrites
    // elements and does not append. Elements copied before the trap stay copied, and the result
    // points just after them.
    if (vector == 0 || at >= GuestRef<PoolVector>(vector)->last) {
      ContainerTrap();  // past the destination's last element: nothing more is written
      break;
    }
    AssignSharedRef(at, source);
    at += sizeof(SharedRef);
  }
  GuestRef<VectorIterator>(result)->vector = vector;
  GuestRef<VectorIterator>(result)->element = at;
  return result;
}

uint32_t RefFillN(uint32_t result, uint32_t destination, uint32_t n, uint32_t value) {
  // The start position is saved first because the next call writes `result`, which may be the same
  // storage as `destination`.
  const BoundedIterator d = *BoundedAt(destination);
  // The whole count is checked before the first write, so a fill that does not fit writes no
  // elements at all.
  if (!AdvanceBoundedChecked(result, destination, n)) return result;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t at = d.base + sizeof(SharedRef) * (d.index + i);
    if (at != 0) CopySharedRef(at, value);
  }
  return result;
}

// Uses `result` as the running write position and tests the bound for each element, so a copy that
// does not fit is partly done. With index 3, bound 5 and four sources, two are copied, the trap is
// raised and the result has index 5.
uint32_t RefCopyToBounded(uint32_t result, uint32_t first, uint32_t last, uint32_t destination) {
  CopyBounded(result, destination);
  auto r = BoundedAt(result);
  for (uint32_t source = first; source != last; source += sizeof(SharedRef)) {
    if (r->index >= r->bound) {
      ContainerTrap();  // past the bound: nothing more is written
      break;
    }
    const uint32_t at = r->base + sizeof(SharedRef) * r->index;
    if (at != 0) CopySharedRef(at, source);
    r->index = r->index + 1;
  }
  return result;
}

namespace {

// Moves n words to the destination's index when the bound allows.
uint32_t MoveWordsToBounded(uint32_t result, uint32_t first, uint32_t n, uint32_t destination, bool source_ok) {
  const BoundedIterator d = *BoundedAt(destination);
  if (!AdvanceBoundedChecked(result, destination, n)) return result;
  // An empty move returns before the source check. An empty range at a vector's end has source_ok
  // false and would otherwise trap.
  if (n == 0) return result;
  if (d.index >= d.bound || !source_ok) {
    ContainerTrap();
    return result;
  }
  // memmove allows the two ranges to overlap.
  console::memmove_s(d.base + 4 * d.index, 4 * n, first, 4 * n);
  return result;
}

// Converts a byte distance to words with signed division: 20 bytes give 5, while a reversed pair 8
// bytes apart gives 0xFFFFFFFE, a count that is then put to the bound check.
uint32_t WordCount(uint32_t first, uint32_t last) { return uint32_t(int32_t(last - first) / 4); }

}  // namespace

// The source is a pair of plain addresses with no container to check against, so it is passed as
// good.
uint32_t WordCopyToBounded(uint32_t result, uint32_t first, uint32_t last, uint32_t destination) {
  return MoveWordsToBounded(result, first, WordCount(first, last), destination, true);
}

uint32_t WordCopyVectorToBounded(uint32_t result, uint32_t first, uint32_t last, uint32_t destination) {
  const uint32_t vector = GuestRef<VectorIterator>(first)->vector;
  // Both ends must name the same nonzero vector; otherwise the distance between their elements
  // would mean nothing.
  if (vector == 0 || vector != GuestRef<VectorIterator>(last)->vector) {
    ContainerTrap();
    return CopyBounded(result, destination);
  }
  const uint32_t from = GuestRef<VectorIterator>(first)->element;
  const bool source_ok = from < GuestRef<PoolVector>(vector)->last;
  return MoveWordsToBounded(result, from, WordCount(from, GuestRef<VectorIterator>(last)->element), destination,
                            source_ok);
}

namespace {

// The element count of a checked range, or false (after the trap) when the
// two iterators do not make one.
bool RangeLength(uint32_t first, uint32_t last, uint32_t& n) {
  const BoundedIterator f = *BoundedAt(first), l = *BoundedAt(last);
  // Both iterators must have the same nonzero word and the same base, and `last` may not come
  // before `first` or lie past its bound. Indexes 2 and 5 then give n = 3, and equal indexes give
  // a valid empty range.
  if (f.word == 0 || f.word != l.word || f.base != l.base || l.index < f.index || l.index > l.bound) {
    ContainerTrap();
    return false;
  }
  n = l.index - f.index;
  return true;
}

// The result as the destination n elements on, or (after the trap) the
// destination unmoved.
bool AdvanceDestination(uint32_t result, uint32_t destination, uint32_t n) {
  if (AdvanceBoundedChecked(result, destination, n)) return true;
  CopyBounded(result, destination);
  return false;
}

// With base 0x2000, size 4, index 3 and k 2 this is 0x2000 + 4 * 5 = 0x2014.
uint32_t ElementAt(const BoundedIterator& it, uint32_t size, uint32_t k) { return it.base + size * (it.index + k); }

}  // namespace

uint32_t CheckedRangeCopy(uint32_t result, uint32_t first, uint32_t last, uint32_t destination) {
  // The result starts as the unmoved destination, which is what the caller gets if the source
  // range is refused.
  CopyBounded(result, destination);
  uint32_t n = 0;
  if (!RangeLength(first, last, n) || !AdvanceDestination(result, destination, n) || n == 0) return result;
  // `destination` is read again after `result` has been advanced, so the two must be separate
  // storage; if shared, the copy would start n elements too far on.
  const BoundedIterator d = *BoundedAt(destination);
  console::memmove_s(ElementAt(d, 4, 0), 4 * n, ElementAt(*BoundedAt(first), 4, 0), 4 * n);
  return result;
}

uint32_t WordRangeMove(uint32_t result, uint32_t first, uint32_t last, uint32_t destination) {
  return CheckedRangeCopy(result, first, last, destination);
}

uint32_t CheckedVectorRangeCopy(uint32_t result, uint32_t first, uint32_t last, uint32_t destination) {
  return CheckedRangeCopy(result, first, last, destination);
}

uint32_t WordFillN(uint32_t result, uint32_t destination, uint32_t n, uint32_t value) {
  CopyBounded(result, destination);
  if (!AdvanceDestination(result, destination, n)) return result;
  const BoundedIterator d = *BoundedAt(destination);
  // Read once before the first store, so a fill that runs over the value's own slot still writes
  // the original word.
  const uint32_t word = Load<uint32_t>(value);
  for (uint32_t k = 0; k < n; ++k) Store<uint32_t>(ElementAt(d, 4, k), word);
  return result;
}

// Copies so that the range ends at `destination_end`, last element first. That order lets a range
// move up over itself without overwriting a source before it has been copied.
uint32_t RefRangeCopyBackward(uint32_t result, uint32_t first, uint32_t last, uint32_t destination_end) {
  CopyBounded(result, destination_end);
  uint32_t n = 0;
  if (!RangeLength(first, last, n)) return result;
  const BoundedIterator d = *BoundedAt(destination_end);
  if (d.index < n || d.index > d.bound) {
    ContainerTrap();  // the slots before the end are fewer than the range
    return result;
  }
  const BoundedIterator f = *BoundedAt(first);
  for (uint32_t k = n; k > 0; --k) {
    // For n = 3 and an end index of 7 the slots written are 6, 5 and 4, and the result then has
    // index 4.
    AssignSharedRef(d.base + sizeof(SharedRef) * (d.index - n + k - 1), ElementAt(f, sizeof(SharedRef), k - 1));
  }
  BoundedAt(result)->index = d.index - n;
  return result;
}

// Constructs references with CopySharedRef, so the destination slots must not already hold
// references that need releasing. Source and destination are both checked in full before the first
// slot is written.
uint32_t RefRangeCopyUninitialized(uint32_t result, uint32_t first, uint32_t last, uint32_t destination) {
  CopyBounded(result, destination);
  uint32_t n = 0;
  if (!RangeLength(first, last, n) || !AdvanceDestination(result, destination, n)) return result;
  const BoundedIterator d = *BoundedAt(destination), f = *BoundedAt(first);
  for (uint32_t k = 0; k < n; ++k) CopySharedRef(ElementAt(d, sizeof(SharedRef), k), ElementAt(f, sizeof(SharedRef), k));
  return result;
}

// Reads a word array whose first and last addresses lie at offsets 32 and 36 of the object. With
// first 0x1000 and last 0x100C there are three words: index 2 reads 0x1008, and index 3 gives 0.
uint32_t GetWordAtOrZero(uint32_t object, uint32_t index) {
  const uint32_t first = Load<uint32_t>(object + 32);
  const uint32_t last = Load<uint32_t>(object + 36);
  if (first == 0 || index >= (last - first) / 4) return 0;
  return Load<uint32_t>(first + 4 * index);
}

void RegisterPoolContainerRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kListIncreaseSizeAddress, &rex::GuestAdapter<&ListIncreaseSize>);
  builder.Add(kListInsertWordAddress, &rex::GuestAdapter<&ListInsertWord>);
  builder.Add(kListPopBackAddress, &rex::GuestAdapter<&ListPopBack>);
  builder.Add(kListEraseAddress, &rex::GuestAdapter<&ListErase>);
  builder.Add(kListEraseRangeAddress, &rex::GuestAdapter<&ListEraseRange>);
  builder.Add(kInitPoolListAddress, &rex::GuestAdapter<&InitPoolList>);
  builder.Add(kInitRefListAddress, &rex::GuestAdapter<&InitRefList>);
  builder.Add(kRecordListClearAddress, &rex::GuestAdapter<&RecordListClear>);
  builder.Add(kRefVectorDestroyAddress, &rex::GuestAdapter<&RefVectorDestroy>);
  builder.Add(kRefCopyAssignAddress, &rex::GuestAdapter<&RefCopyAssign>);
  builder.Add(kRefFillNAddress, &rex::GuestAdapter<&RefFillN>);
  builder.Add(kRefCopyToBoundedAddress, &rex::GuestAdapter<&RefCopyToBounded>);
  builder.Add(kWordCopyToBoundedAddress, &rex::GuestAdapter<&WordCopyToBounded>);
  builder.Add(kWordCopyVectorToBoundedAddress, &rex::GuestAdapter<&WordCopyVectorToBounded>);
  builder.Add(kGetWordAtOrZeroAddress, &rex::GuestAdapter<&GetWordAtOrZero>);
  builder.Add(kWordRangeMoveAddress, &rex::GuestAdapter<&WordRangeMove>);
  builder.Add(kCheckedRangeCopyAddress, &rex::GuestAdapter<&CheckedRangeCopy>);
  builder.Add(kCheckedVectorRangeCopyAddress, &rex::GuestAdapter<&CheckedVectorRangeCopy>);
  builder.Add(kWordFillNAddress, &rex::GuestAdapter<&WordFillN>);
  builder.Add(kRefRangeCopyBackwardAddress, &rex::GuestAdapter<&RefRangeCopyBackward>);
  builder.Add(kRefRangeCopyUninitializedAddress, &rex::GuestAdapter<&RefRangeCopyUninitialized>);
}

}  // namespace game
