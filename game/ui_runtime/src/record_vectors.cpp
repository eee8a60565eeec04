/*
 * Keeps growable arrays of three record kinds in pool memory, addressing vectors, iterators and
 * records as 32-bit guest addresses. One set of kind-independent routines does the work; a
 * RecordKind table supplies the size, construct, assign and destroy steps, and thin named wrappers
 * bind each kind to them. Appends and inserts meet in InsertN, which either shifts records in
 * place or moves them to a larger block, while erasing copies the tail down and destroys the
 * leftovers. Slots below a vector's last are constructed and slots from last to end are raw, so
 * the choice between construct and assign matters throughout. The last function binds the wrappers
 * to guest addresses.
 */
#include "game/ui_runtime/record_vectors.h"

#include "console/crt.h"
#include "console/heap.h"
#include "game/session_transport/transport_errors.h"
#include "game/support/stack_frame.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_script/bounded_iterator.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// Copies in ascending order, one 32-bit word at a time, so the byte count is a multiple of 4: 10
// words are 40 bytes.
void CopyRecordWords(uint32_t target, uint32_t source, uint32_t words) {
  for (uint32_t i = 0; i < 4 * words; i += 4) Store<uint32_t>(target + i, Load<uint32_t>(source + i));
}

// What tells the two record kinds apart.
struct RecordKind {
  // Stride in bytes between neighbouring records. InsertN copies size / 4 whole words, so it has
  // to be a multiple of 4.
  uint32_t size;
  void (*construct)(uint32_t target, uint32_t source);  // into raw storage
  // The target must already be constructed. A display record keeps its own class word, and a text
  // record lets go of or reuses what it holds through PoolStringAssignSub.
  void (*assign)(uint32_t target, uint32_t source);
  void (*destroy)(uint32_t record);                      // null: nothing to destroy
};

void ConstructDisplay(uint32_t target, uint32_t source) { DisplayRecordConstructCopy(0, target, source); }
// Starts at offset 4 because word 0 is the class word, which construction has already set in the
// target. The 10 words cover offsets 4 to 43.
void AssignDisplay(uint32_t target, uint32_t source) { CopyRecordWords(target + 4, source + 4, 10); }
// Goes through the record's own class, so the class word must be intact. The zero is the flags
// argument as DeleteDisplayRecord reads it: bit 0 clear means the memory is not released, which
// matters because the record sits inside a shared block.
void DestroyDisplay(uint32_t record) { CallGuest(VirtualRoutine(record, 0), record, uint32_t{0}); }
void ConstructSymbol(uint32_t target, uint32_t source) { SymbolRecordConstructCopy(0, target, source); }
void AssignSymbol(uint32_t target, uint32_t source) { CopyRecordWords(target, source, 14); }

void ConstructText(uint32_t target, uint32_t source) {
  // Raw storage has to be tidied before the assignment, which works on an existing string. The
  // second argument is 0 here and 1 in DestroyText, where the record is already constructed.
  PoolStringTidy(target, 0, 0);
  PoolStringAssignSub(target, source, 0, kWholeString);
}
void AssignText(uint32_t target, uint32_t source) {
  // Self-assignment is skipped, so a string is not rebuilt from its own contents.
  if (target != source) PoolStringAssignSub(target, source, 0, kWholeString);
}
void DestroyText(uint32_t record) { PoolStringTidy(record, 1, 0); }

constexpr RecordKind kText{kTextHolderRecordSize, &ConstructText, &AssignText, &DestroyText};
constexpr RecordKind kDisplay{kDisplayRecordSize, &ConstructDisplay, &AssignDisplay, &DestroyDisplay};
// Symbol records are plain words with nothing to release; the null destroy makes DestroyRange
// return at once.
constexpr RecordKind kSymbol{kSymbolRecordSize, &ConstructSymbol, &AssignSymbol, nullptr};

// Counts constructed records. A vector without storage has first 0 and counts as empty, whatever
// last holds.
uint32_t SizeOf(const RecordKind& k, uint32_t vector) {
  auto v = VectorAt(vector);
  return v->first == 0 ? 0 : (v->last - v->first) / k.size;
}
// Counts slots up to end, raw ones included, so capacity minus size is the room InsertN can fill
// without a new block.
uint32_t CapacityOf(const RecordKind& k, uint32_t vector) {
  auto v = VectorAt(vector);
  return v->first == 0 ? 0 : (v->end - v->first) / k.size;
}

uint32_t AllocateRecords(const RecordKind& k, uint64_t count) {
  // The product is taken in 64 bits so that a large count cannot wrap to a small allocation;
  // anything that does not fit 32 bits ends in the length error instead.
  const uint64_t bytes = count * k.size;
  if (bytes > 0xFFFFFFFFu) ThrowPoolVectorLengthError();
  return PoolAllocOrThrow(uint32_t(bytes));
}

// Walks upwards and treats the target as raw. The source records stay constructed, so a caller
// moving a block still has to destroy them afterwards.
void ConstructRange(const RecordKind& k, uint32_t target, uint32_t first, uint32_t last) {
  for (uint32_t s = first; s < last; s += k.size, target += k.size) k.construct(target, s);
}

void DestroyRange(const RecordKind& k, uint32_t first, uint32_t last) {
  if (!k.destroy) return;
  for (uint32_t r = first; r < last; r += k.size) k.destroy(r);
}

// True when the position lies within [first, last] of the vector.
bool PositionInside(uint32_t vector, uint32_t at) {
  auto v = VectorAt(vector);
  // Without storage, 0 is the one valid position, and it is what Append passes for such a vector.
  if (v->first == 0) return at == 0;
  return at >= v->first && at <= v->last;
}

// Inserts n copies of one record before the address at. The raw address stops being valid if the
// block is replaced, so callers that need the position afterwards must work it out again, as
// TextHolderInsertOne does.
void InsertN(const RecordKind& k, uint32_t vector, uint32_t at, uint32_t n, uint32_t record) {
  if (n == 0) return;
  if (!PositionInside(vector, at)) {
    ContainerTrap();  // a position outside the vector: nothing inserted
    return;
  }
  auto v = VectorAt(vector);
  const uint64_t size = SizeOf(k, vector), capacity = CapacityOf(k, vector);
  const int64_t max = int64_t(PoolFreeBytes());
  // The element count is held against the pool's free-byte figure, in signed 64-bit arithmetic so
  // that the subtraction cannot wrap.
  if (max - int64_t(size) < int64_t(n)) ThrowPoolVectorLengthError();
  // The record may lie in the vector itself: work from a copy.
  GuestStackFrame frame;
  const uint32_t value = frame.Allocate(k.size);
  // A word-for-word copy rather than a constructed record, which is why no destroy is called on it
  // later.
  CopyRecordWords(value, record, k.size / 4);
  const uint32_t first = v->first, last = v->last;
  if (capacity < size + n) {
    // Grows by half, or to the exact need if that is larger. With capacity 8 and 8 records, one
    // more gives 12 slots, while ten more give 18 because 12 is too few. Capacity 1 grows to 2,
    // since half of 1 rounds down to 0. If growing by half would pass the limit, the 0 makes the
    // exact need win.
    uint64_t new_capacity = max - int64_t(capacity / 2) >= int64_t(capacity) ? capacity + capacity / 2 : 0;
    if (new_capacity < size + n) new_capacity = size + n;
    const uint32_t storage = AllocateRecords(k, new_capacity);
    const uint32_t before = at - first;
    // The new block is filled in three parts: records before the position, the n new ones, then
    // the rest. The old records are the source, so they are destroyed and their block freed only
    // after all three parts are built.
    ConstructRange(k, storage, first, at);
    for (uint32_t i = 0; i < n; ++i) k.construct(storage + before + i * k.size, value);
    ConstructRange(k, storage + before + n * k.size, at, last);
    DestroyRange(k, first, last);
    if (first != 0) PoolFree(first);
    v->first = storage;
    v->last = uint32_t(storage + (size + n) * k.size);
    v->end = uint32_t(storage + new_capacity * k.size);
    return;
  }
  // Records from the position to the end. Comparing this with n decides how many of the slots
  // being written are still raw.
  const uint32_t after = (last - at) / k.size;
  const uint32_t shift = n * k.size;
  if (after < n) {
    // The new run reaches past the old last. With 5 records and 3 inserted at index 4, record 4 is
    // constructed in slot 7, slots 5 and 6 are constructed from the value, and slot 4, already a
    // record, is assigned.
    ConstructRange(k, at + shift, at, last);
    for (uint32_t r = last; r < at + shift; r += k.size) k.construct(r, value);
    // Raised once the slots between the old and new last are constructed, so last never covers a
    // raw slot.
    v->last = last + shift;
    for (uint32_t r = at; r < last; r += k.size) k.assign(r, value);
  } else {
    // The tail is at least as long as the gap. With 5 records and 2 inserted at index 1, records 3
    // and 4 are constructed in slots 5 and 6, records 2 and 1 are assigned to slots 4 and 3, and
    // slots 1 and 2 take the value.
    ConstructRange(k, last, last - shift, last);
    v->last = last + shift;
    // Runs from the top down because source and target overlap; going upwards would overwrite
    // records not yet moved. When the tail is exactly n long the loop does nothing.
    for (uint32_t s = last - shift, t = last; s > at;) {
      s -= k.size;
      t -= k.size;
      k.assign(t, s);
    }
    for (uint32_t r = at; r < at + shift; r += k.size) k.assign(r, value);
  }
}

// Takes the address of an iterator and insists that it belongs to this vector before handing its
// element to InsertN. The display and symbol InsertN wrappers skip this ownership test and rely on
// the range check alone.
void InsertAt(const RecordKind& k, uint32_t vector, uint32_t position, uint32_t n, uint32_t record) {
  if (VectorIteratorAt(position)->vector != vector) {
    ContainerTrap();
    return;
  }
  InsertN(k, vector, VectorIteratorAt(position)->element, n, record);
}

// Never shrinks, and grows to exactly n slots rather than by half. Addresses and iterators into
// the old block are stale after a move.
void Reserve(const RecordKind& k, uint32_t vector, uint32_t n) {
  if (int64_t(n) > int64_t(PoolFreeBytes())) ThrowPoolVectorLengthError();
  if (CapacityOf(k, vector) >= n) return;
  auto v = VectorAt(vector);
  const uint32_t first = v->first, last = v->last;
  // Taken while first and last still describe the old block, since the new last is computed from
  // it.
  const uint32_t size = SizeOf(k, vector);
  const uint32_t storage = AllocateRecords(k, n);
  ConstructRange(k, storage, first, last);
  DestroyRange(k, first, last);
  if (first != 0) PoolFree(first);
  v->first = storage;
  v->last = storage + size * k.size;
  v->end = storage + n * k.size;
}

void Append(const RecordKind& k, uint32_t vector, uint32_t record) {
  InsertN(k, vector, VectorAt(vector)->first == 0 ? 0 : uint32_t(VectorAt(vector)->last), 1, record);
}

// Through a checked destination: each step traps (and stops) when the
// destination is not below its vector's last.
uint32_t CopyToChecked(const RecordKind& k, uint32_t result, uint32_t first, uint32_t last, uint32_t destination) {
  // Vector and element are read before result is written, so result and destination may be the
  // same iterator. Target slots must hold constructed records, as they are assigned. The returned
  // iterator stands just past the last record written, also after an early stop.
  const uint32_t vector = VectorIteratorAt(destination)->vector;
  uint32_t at = VectorIteratorAt(destination)->element;
  for (uint32_t s = first; s != last; s += k.size) {
    if (vector == 0 || at >= VectorAt(vector)->last) {
      ContainerTrap();
      break;
    }
    k.assign(at, s);
    at += k.size;
  }
  VectorIteratorAt(result)->vector = vector;
  VectorIteratorAt(result)->element = at;
  return result;
}

// Copies from the end downwards into the slots below the destination index, so a range can be
// moved up over itself. From index 5 with bound 8, two records go to slots 4 and 3, and the result
// ends at index 3.
uint32_t CopyBackward(const RecordKind& k, uint32_t result, uint32_t first, uint32_t last, uint32_t destination) {
  *BoundedAt(result) = *BoundedAt(destination);
  auto r = BoundedAt(result);
  while (last != first) {
    // Index 0 has nothing below it, and the slot about to be written must lie under the bound. The
    // test comes before the decrement, so after a trap the result still marks the last slot
    // written.
    if (r->base == 0 || r->index == 0 || r->index - 1 >= r->bound) {
      ContainerTrap();
      break;
    }
    r->index = r->index - 1;
    last -= k.size;
    k.assign(r->base + r->index * k.size, last);
  }
  return result;
}

// Constructs copies of [first, last) at the destination's index onwards,
// each step checked against the bound first.
uint32_t UninitCopy(const RecordKind& k, uint32_t result, uint32_t first, uint32_t last, uint32_t destination) {
  *BoundedAt(result) = *BoundedAt(destination);
  auto r = BoundedAt(result);
  for (uint32_t s = first; s != last; s += k.size) {
    if (r->index >= r->bound) {
      ContainerTrap();
      break;
    }
    k.construct(r->base + r->index * k.size, s);
    // Advanced only after the record is built, so the result index always separates built slots
    // from raw ones. From index 6 with bound 8, three records fill slots 6 and 7 and the third
    // traps with the index at 8.
    r->index = r->index + 1;
  }
  return result;
}

// Here first and last are addresses of vector iterators, not of records as in UninitCopy. They
// must name the same vector and end no later than its last; otherwise nothing is constructed and
// the result equals the destination.
uint32_t UninitCopyChecked(const RecordKind& k, uint32_t result, uint32_t first, uint32_t last,
                           uint32_t destination) {
  const uint32_t vector = VectorIteratorAt(first)->vector;
  if (vector == 0 || vector != VectorIteratorAt(last)->vector || VectorIteratorAt(last)->element > VectorAt(vector)->last) {
    ContainerTrap();
    *BoundedAt(result) = *BoundedAt(destination);
    return result;
  }
  return UninitCopy(k, result, VectorIteratorAt(first)->element, VectorIteratorAt(last)->element, destination);
}

uint32_t UninitFillN(const RecordKind& k, uint32_t result, uint32_t destination, uint32_t n, uint32_t record) {
  // Saved before the advance writes result, so the base and starting index hold even if result and
  // destination are the same iterator. The advance is settled before the first record is built: a
  // refused n constructs nothing, unlike UninitCopy, which can stop halfway.
  const BoundedIterator d = *BoundedAt(destination);
  if (!AdvanceBoundedChecked(result, destination, n)) return result;
  for (uint32_t i = 0; i < n; ++i) k.construct(d.base + (d.index + i) * k.size, record);
  return result;
}

uint32_t CheckedIter(const RecordKind& k, uint32_t result, uint32_t vector, uint32_t element) {
  auto v = VectorAt(vector);
  const uint32_t first = v->first;
  // The bound is the capacity, not the size, so the iterator can reach the raw slots between last
  // and end that the uninitialised copies and fills write to.
  const uint32_t bound = first == 0 ? 0 : (v->end - first) / k.size;
  const int32_t index = int32_t(element - first) / int32_t(k.size);
  auto r = BoundedAt(result);
  r->word = 0;
  r->base = first;
  r->index = uint32_t(index);
  r->bound = bound;
  // An index equal to the bound is accepted as the end position; for example, a vector without
  // storage and element 0 gives index 0 and bound 0.
  if (int64_t(bound) < index) ContainerTrap();
  return result;
}

// Closes [first, last): the tail moves down, the records left over at the
// end are destroyed.
uint32_t EraseRange(const RecordKind& k, uint32_t result, uint32_t vector, uint32_t first, uint32_t last) {
  *VectorIteratorAt(result) = *VectorIteratorAt(first);
  if (VectorIteratorAt(first)->vector == 0 || VectorIteratorAt(first)->vector != VectorIteratorAt(last)->vector || VectorIteratorAt(first)->vector != vector) {
    ContainerTrap();
    return result;
  }
  // Both ends are read out before anything moves. The result, already set to first, then names the
  // record that followed the erased ones, or the new last if there were none.
  const uint32_t from = VectorIteratorAt(first)->element, to = VectorIteratorAt(last)->element;
  if (from == to) return result;
  if (to < from || to > VectorAt(vector)->last) {
    ContainerTrap();
    return result;
  }
  const uint32_t old_last = VectorAt(vector)->last;
  GuestStackFrame frame;
  const uint32_t moved = frame.Allocate(sizeof(VectorIterator));
  // With 6 records and [1, 3) erased, records 3, 4 and 5 are assigned to slots 1 to 3, the new
  // last is slot 4, and slots 4 and 5 are destroyed. The vector's last is lowered at the end
  // because CopyToChecked tests each step against it.
  CopyToChecked(k, moved, to, old_last, first);
  const uint32_t new_last = VectorIteratorAt(moved)->element;
  DestroyRange(k, new_last, old_last);
  VectorAt(vector)->last = new_last;
  return result;
}

}  // namespace

// --- Display records.

void DisplayRecordDestroyRange(uint32_t first, uint32_t last) { DestroyRange(kDisplay, first, last); }
void DisplayRecordFill(uint32_t first, uint32_t last, uint32_t record) {
  // Assigns rather than constructs, so the slots must already be display records; their class
  // words stay as they are.
  for (uint32_t r = first; r < last; r += kDisplayRecordSize) AssignDisplay(r, record);
}
uint32_t DisplayRecordCopyToChecked(uint32_t result, uint32_t first, uint32_t last, uint32_t destination) {
  return CopyToChecked(kDisplay, result, first, last, destination);
}
uint32_t DisplayRecordCopyBackward(uint32_t result, uint32_t first, uint32_t last, uint32_t destination) {
  return CopyBackward(kDisplay, result, first, last, destination);
}
uint32_t DisplayRecordUninitCopyChecked(uint32_t result, uint32_t first, uint32_t last, uint32_t destination,
                                        uint32_t) {
  return UninitCopyChecked(kDisplay, result, first, last, destination);
}
uint32_t DisplayRecordUninitCopy(uint32_t result, uint32_t first, uint32_t last, uint32_t destination, uint32_t) {
  return UninitCopy(kDisplay, result, first, last, destination);
}
// The unnamed second parameter holds its place so that the arguments after it keep their
// positions.
uint32_t DisplayRecordUninitFillN(uint32_t result, uint32_t, uint32_t destination, uint32_t n, uint32_t record) {
  return UninitFillN(kDisplay, result, destination, n, record);
}
void DisplayRecordConstructCopy(uint32_t, uint32_t target, uint32_t source) {
  if (target == 0) return;
  Store<uint32_t>(target, kDisplayRecordBaseClass);
  // The base class word is replaced at once by the final one, and the source's class word is not
  // copied. DestroyDisplay later calls through this word, so it must be set in raw storage.
  Store<uint32_t>(target, kDisplayRecordClass);
  CopyRecordWords(target + 4, source + 4, 10);
}
uint32_t DisplayRecordCheckedIter(uint32_t result, uint32_t vector, uint32_t element) {
  return CheckedIter(kDisplay, result, vector, element);
}
uint32_t DisplayRecordVectorEraseRange(uint32_t result, uint32_t vector, uint32_t first, uint32_t last) {
  return EraseRange(kDisplay, result, vector, first, last);
}
// Erases from first to last through two iterators built on the guest stack, the first of which
// also receives the result. The records are destroyed but the block is kept, so the capacity stays
// the same.
void DisplayRecordVectorClear(uint32_t vector) {
  GuestStackFrame frame;
  const uint32_t first = frame.Allocate(sizeof(VectorIterator));
  const uint32_t last = frame.Allocate(sizeof(VectorIterator));
  VectorIteratorAt(first)->vector = vector;
  VectorIteratorAt(first)->element = VectorAt(vector)->first;
  VectorIteratorAt(last)->vector = vector;
  VectorIteratorAt(last)->element = VectorAt(vector)->last;
  DisplayRecordVectorEraseRange(first, vector, first, last);
}
void DisplayRecordVectorReserve(uint32_t vector, uint32_t n) { Reserve(kDisplay, vector, n); }
void DisplayRecordVectorAppend(uint32_t vector, uint32_t record) { Append(kDisplay, vector, record); }
void DisplayRecordVectorInsertAt(uint32_t vector, uint32_t position, uint32_t n, uint32_t record) {
  InsertAt(kDisplay, vector, position, n, record);
}
void DisplayRecordVectorInsertN(uint32_t vector, uint32_t position, uint32_t n, uint32_t record) {
  // Passes the iterator's element straight on, without comparing its vector with the one given.
  InsertN(kDisplay, vector, VectorIteratorAt(position)->element, n, record);
}
void DisplayRecordVectorDestroy(uint32_t vector) {
  auto v = VectorAt(vector);
  if (v->first != 0) {
    DestroyRange(kDisplay, v->first, v->last);
    PoolFree(v->first);
  }
  // With all three words at 0 the vector reads as empty without storage, so a second call frees
  // nothing and later inserts start afresh.
  v->first = 0;
  v->last = 0;
  v->end = 0;
}
uint32_t GetDisplayRecordAt(uint32_t host, int32_t index) {
  // Reads a vector's first and last directly from the host at offsets 16 and 20. The result is the
  // record's address, or 0 for a negative index, one at or past the size, or a vector without
  // storage.
  const uint32_t first = Load<uint32_t>(host + 16), last = Load<uint32_t>(host + 20);
  if (index < 0 || first == 0 || uint32_t(index) >= (last - first) / kDisplayRecordSize) return 0;
  return first + uint32_t(index) * kDisplayRecordSize;
}
uint32_t DeleteDisplayRecord(uint32_t record, uint32_t flags) {
  Store<uint32_t>(record, kDisplayRecordClass);
  // Steps the class word back from the final class to the base before any release. Bit 0 of flags
  // decides whether the memory is released as well; the address is returned either way.
  Store<uint32_t>(record, kDisplayRecordBaseClass);
  if ((flags & 1) != 0) console::OperatorDelete(record);
  return record;
}

// --- Symbol records.

void SymbolRecordConstructCopy(uint32_t, uint32_t target, uint32_t source) {
  if (target != 0) CopyRecordWords(target, source, 14);
}
uint32_t SymbolRecordCopyToChecked(uint32_t result, uint32_t first, uint32_t last, uint32_t destination) {
  return CopyToChecked(kSymbol, result, first, last, destination);
}
uint32_t SymbolRecordCopyBackward(uint32_t result, uint32_t first, uint32_t last, uint32_t destination) {
  return CopyBackward(kSymbol, result, first, last, destination);
}
uint32_t SymbolRecordUninitCopyChecked(uint32_t result, uint32_t first, uint32_t last, uint32_t destination,
                                       uint32_t) {
  return UninitCopyChecked(kSymbol, result, first, last, destination);
}
uint32_t SymbolRecordUninitCopy(uint32_t result, uint32_t first, uint32_t last, uint32_t destination) {
  return UninitCopy(kSymbol, result, first, last, destination);
}
uint32_t SymbolRecordUninitFill(uint32_t result, uint32_t destination, uint32_t n, uint32_t record) {
  return UninitFillN(kSymbol, result, destination, n, record);
}
void SymbolRecordFill(uint32_t first, uint32_t last, uint32_t record) {
  for (uint32_t r = first; r < last; r += kSymbolRecordSize) AssignSymbol(r, record);
}
uint32_t SymbolRecordCheckedIter(uint32_t result, uint32_t vector, uint32_t element) {
  return CheckedIter(kSymbol, result, vector, element);
}
uint32_t SymbolRecordVectorEraseRange(uint32_t result, uint32_t vector, uint32_t first, uint32_t last) {
  return EraseRange(kSymbol, result, vector, first, last);
}
void SymbolRecordVectorInsertN(uint32_t vector, uint32_t position, uint32_t n, uint32_t record) {
  InsertN(kSymbol, vector, VectorIteratorAt(position)->element, n, record);
}
void SymbolRecordVectorInsertAt(uint32_t vector, uint32_t position, uint32_t n, uint32_t record) {
  InsertAt(kSymbol, vector, position, n, record);
}
void SymbolRecordVectorReserve(uint32_t vector, uint32_t n) { Reserve(kSymbol, vector, n); }
void SymbolRecordVectorAppend(uint32_t vector, uint32_t record) { Append(kSymbol, vector, record); }
// Dropping last back to first is enough because symbol records need no destroying. The block and
// its capacity remain.
void SymbolRecordVectorClear(uint32_t vector) { VectorAt(vector)->last = VectorAt(vector)->first; }

// --- Text holders.

uint32_t TextHolderCheckedIter(uint32_t result, uint32_t vector, uint32_t element) {
  return CheckedIter(kText, result, vector, element);
}
uint32_t TextHolderIteratorMinus(uint32_t result, uint32_t iterator, uint32_t n) {
  const VectorIterator it = *VectorIteratorAt(iterator);
  *VectorIteratorAt(result) = it;
  // The distance is computed in 64 bits so a large n cannot wrap, and it is compared with the
  // element before subtracting. On either trap the result remains an unmoved copy of the iterator.
  const uint64_t back = uint64_t(n) * kTextHolderRecordSize;
  if (it.vector == 0 || back > it.element) {
    ContainerTrap();
    return result;
  }
  const uint32_t element = uint32_t(it.element - back);
  auto v = VectorAt(it.vector);
  if (element < v->first || element > v->last) {
    ContainerTrap();
    return result;
  }
  VectorIteratorAt(result)->element = element;
  return result;
}
// Gives the address of the last constructed record, one stride below last, or 0 after a trap when
// the vector is empty.
uint32_t TextHolderBack(uint32_t vector) {
  auto v = VectorAt(vector);
  if (v->first == 0 || v->last == v->first) {
    ContainerTrap();
    return 0;
  }
  return v->last - kTextHolderRecordSize;
}
void TextHolderDestroyRange(uint32_t first, uint32_t last) { DestroyRange(kText, first, last); }
uint32_t TextHolderCopyBackward(uint32_t result, uint32_t first, uint32_t last, uint32_t destination) {
  return CopyBackward(kText, result, first, last, destination);
}
uint32_t TextHolderUninitCopy(uint32_t result, uint32_t first, uint32_t last, uint32_t destination) {
  return UninitCopy(kText, result, first, last, destination);
}
// Destroys the strings before freeing the block that holds them, then zeroes the vector so that it
// can be tidied again or reused.
void TextHolderTidy(uint32_t vector) {
  auto v = VectorAt(vector);
  if (v->first != 0) {
    DestroyRange(kText, v->first, v->last);
    PoolFree(v->first);
  }
  v->first = 0;
  v->last = 0;
  v->end = 0;
}
uint32_t TextHolderUninitFillN(uint32_t result, uint32_t destination, uint32_t n, uint32_t record) {
  return UninitFillN(kText, result, destination, n, record);
}
void TextHolderInsertN(uint32_t vector, uint32_t position, uint32_t n, uint32_t record) {
  InsertAt(kText, vector, position, n, record);
}
uint32_t TextHolderInsertOne(uint32_t result, uint32_t vector, uint32_t position, uint32_t record) {
  const uint32_t first = VectorAt(vector)->first;
  // Kept as a byte offset because the insert may move the records to a new block; adding it to the
  // new first gives the inserted record's address.
  const uint32_t offset = VectorIteratorAt(position)->element - first;
  InsertAt(kText, vector, position, 1, record);
  VectorIteratorAt(result)->vector = vector;
  VectorIteratorAt(result)->element = VectorAt(vector)->first + offset;
  return result;
}
void TextHolderPushBack(uint32_t vector, uint32_t record) { Append(kText, vector, record); }

// Ties each address constant to an adapter around one wrapper. The adapter takes the function as a
// template argument, which is why each kind needs its own plain function instead of passing a
// RecordKind. A wrapper's parameter order is therefore part of what guest callers depend on.
void RegisterRecordVectorRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kTextHolderCheckedIterAddress, &rex::GuestAdapter<&TextHolderCheckedIter>);
  builder.Add(kTextHolderIteratorMinusAddress, &rex::GuestAdapter<&TextHolderIteratorMinus>);
  builder.Add(kTextHolderBackAddress, &rex::GuestAdapter<&TextHolderBack>);
  builder.Add(kTextHolderDestroyRangeAddress, &rex::GuestAdapter<&TextHolderDestroyRange>);
  builder.Add(kTextHolderCopyBackwardAddress, &rex::GuestAdapter<&TextHolderCopyBackward>);
  builder.Add(kTextHolderUninitCopyAddress, &rex::GuestAdapter<&TextHolderUninitCopy>);
  builder.Add(kTextHolderTidyAddress, &rex::GuestAdapter<&TextHolderTidy>);
  builder.Add(kTextHolderUninitFillNAddress, &rex::GuestAdapter<&TextHolderUninitFillN>);
  builder.Add(kTextHolderInsertNAddress, &rex::GuestAdapter<&TextHolderInsertN>);
  builder.Add(kTextHolderInsertOneAddress, &rex::GuestAdapter<&TextHolderInsertOne>);
  builder.Add(kTextHolderPushBackAddress, &rex::GuestAdapter<&TextHolderPushBack>);
  builder.Add(kDisplayRecordDestroyRangeAddress, &rex::GuestAdapter<&DisplayRecordDestroyRange>);
  builder.Add(kDisplayRecordFillAddress, &rex::GuestAdapter<&DisplayRecordFill>);
  builder.Add(kDisplayRecordCopyToCheckedAddress, &rex::GuestAdapter<&DisplayRecordCopyToChecked>);
  builder.Add(kDisplayRecordCopyBackwardAddress, &rex::GuestAdapter<&DisplayRecordCopyBackward>);
  builder.Add(kDisplayRecordUninitCopyCheckedAddress, &rex::GuestAdapter<&DisplayRecordUninitCopyChecked>);
  builder.Add(kDisplayRecordUninitCopyAddress, &rex::GuestAdapter<&DisplayRecordUninitCopy>);
  builder.Add(kDisplayRecordUninitFillNAddress, &rex::GuestAdapter<&DisplayRecordUninitFillN>);
  builder.Add(kDisplayRecordConstructCopyAddress, &rex::GuestAdapter<&DisplayRecordConstructCopy>);
  builder.Add(kDisplayRecordCheckedIterAddress, &rex::GuestAdapter<&DisplayRecordCheckedIter>);
  builder.Add(kDisplayRecordVectorEraseRangeAddress, &rex::GuestAdapter<&DisplayRecordVectorEraseRange>);
  builder.Add(kDisplayRecordVectorClearAddress, &rex::GuestAdapter<&DisplayRecordVectorClear>);
  builder.Add(kDisplayRecordVectorReserveAddress, &rex::GuestAdapter<&DisplayRecordVectorReserve>);
  builder.Add(kDisplayRecordVectorAppendAddress, &rex::GuestAdapter<&DisplayRecordVectorAppend>);
  builder.Add(kDisplayRecordVectorInsertAtAddress, &rex::GuestAdapter<&DisplayRecordVectorInsertAt>);
  builder.Add(kDisplayRecordVectorInsertNAddress, &rex::GuestAdapter<&DisplayRecordVectorInsertN>);
  builder.Add(kDisplayRecordVectorDestroyAddress, &rex::GuestAdapter<&DisplayRecordVectorDestroy>);
  builder.Add(kGetDisplayRecordAtAddress, &rex::GuestAdapter<&GetDisplayRecordAt>);
  builder.Add(kDeleteDisplayRecordAddress, &rex::GuestAdapter<&DeleteDisplayRecord>);
  builder.Add(kSymbolRecordConstructCopyAddress, &rex::GuestAdapter<&SymbolRecordConstructCopy>);
  builder.Add(kSymbolRecordCopyToCheckedAddress, &rex::GuestAdapter<&SymbolRecordCopyToChecked>);
  builder.Add(kSymbolRecordCopyBackwardAddress, &rex::GuestAdapter<&SymbolRecordCopyBackward>);
  builder.Add(kSymbolRecordUninitCopyCheckedAddress, &rex::GuestAdapter<&SymbolRecordUninitCopyChecked>);
  builder.Add(kSymbolRecordUninitCopyAddress, &rex::GuestAdapter<&SymbolRecordUninitCopy>);
  builder.Add(kSymbolRecordUninitFillAddress, &rex::GuestAdapter<&SymbolRecordUninitFill>);
  builder.Add(kSymbolRecordFillAddress, &rex::GuestAdapter<&SymbolRecordFill>);
  builder.Add(kSymbolRecordCheckedIterAddress, &rex::GuestAdapter<&SymbolRecordCheckedIter>);
  builder.Add(kSymbolRecordVectorEraseRangeAddress, &rex::GuestAdapter<&SymbolRecordVectorEraseRange>);
  builder.Add(kSymbolRecordVectorInsertNAddress, &rex::GuestAdapter<&SymbolRecordVectorInsertN>);
  builder.Add(kSymbolRecordVectorInsertAtAddress, &rex::GuestAdapter<&SymbolRecordVectorInsertAt>);
  builder.Add(kSymbolRecordVectorReserveAddress, &rex::GuestAdapter<&SymbolRecordVectorReserve>);
  builder.Add(kSymbolRecordVectorAppendAddress, &rex::GuestAdapter<&SymbolRecordVectorAppend>);
  builder.Add(kSymbolRecordVectorClearAddress, &rex::GuestAdapter<&SymbolRecordVectorClear>);
}

}  // namespace game
