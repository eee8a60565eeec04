// Sequence containers on the UI pool: the pool list (a sentinel head node
// and a count), the pool vector {first, last, end}, and the iterators that
// walk them: list and vector iterators {container, position} and the
// bounded array iterator {word, base, index, bound} through which raw
// storage is written.
//
// The containers hold what movie scripts make (outside input): iterator
// misuse (a null container word, an iterator of another container, erasing
// or stepping past the end, popping an empty list, writing past a bound)
// traps and then changes nothing; storage the pool cannot give raises the
// length error before anything is linked or copied; sizes are computed in
// 64 bits.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

struct PoolList {
  be<uint32_t> allocator;  // not touched
  be<uint32_t> head;       // the sentinel node: head.next is the first element, head.prev the last
  be<uint32_t> count;
};
static_assert(sizeof(PoolList) == 12);
static_assert(offsetof(PoolList, head) == 4);
static_assert(offsetof(PoolList, count) == 8);

// A node's links (the value follows at +8).
struct PoolListLinks {
  be<uint32_t> next;
  be<uint32_t> prev;
};
static_assert(sizeof(PoolListLinks) == 8);

struct PoolVector {
  be<uint32_t> allocator;
  be<uint32_t> first;
  be<uint32_t> last;  // one past the last element
  be<uint32_t> end;   // end of the storage
};
static_assert(sizeof(PoolVector) == 16);

// {container, node or element address}.
struct ListIterator {
  be<uint32_t> list;
  be<uint32_t> node;
};
struct VectorIterator {
  be<uint32_t> vector;
  be<uint32_t> element;
};
struct BoundedIterator {
  be<uint32_t> word;
  be<uint32_t> base;
  be<uint32_t> index;  // in elements
  be<uint32_t> bound;  // in elements
};
static_assert(sizeof(ListIterator) == 8 && sizeof(VectorIterator) == 8 && sizeof(BoundedIterator) == 16);

inline GuestRef<PoolList> ListAt(uint32_t list) { return GuestRef<PoolList>(list); }
inline GuestRef<PoolListLinks> ListLinksAt(uint32_t node) { return GuestRef<PoolListLinks>(node); }
inline GuestRef<PoolVector> VectorAt(uint32_t vector) { return GuestRef<PoolVector>(vector); }
inline GuestRef<ListIterator> ListIteratorAt(uint32_t it) { return GuestRef<ListIterator>(it); }
inline GuestRef<VectorIterator> VectorIteratorAt(uint32_t it) { return GuestRef<VectorIterator>(it); }
inline GuestRef<BoundedIterator> BoundedAt(uint32_t it) { return GuestRef<BoundedIterator>(it); }

// The trap of container and iterator misuse (type 22).
void ContainerTrap();

inline constexpr uint32_t kListIncreaseSizeAddress = 0x82160B88;
inline constexpr uint32_t kListInsertWordAddress = 0x82161010;
inline constexpr uint32_t kListPopBackAddress = 0x82164A78;
inline constexpr uint32_t kListEraseAddress = 0x821647E8;
inline constexpr uint32_t kListEraseRangeAddress = 0x82164AC8;
inline constexpr uint32_t kInitPoolListAddress = 0x8215D230;
inline constexpr uint32_t kInitRefListAddress = 0x8215D3D0;
inline constexpr uint32_t kRecordListClearAddress = 0x8215BEB0;
inline constexpr uint32_t kRefVectorDestroyAddress = 0x82165170;
inline constexpr uint32_t kRefCopyAssignAddress = 0x821639B8;
inline constexpr uint32_t kRefFillNAddress = 0x821651C8;
inline constexpr uint32_t kRefCopyToBoundedAddress = 0x82164750;
inline constexpr uint32_t kWordCopyToBoundedAddress = 0x82163558;
inline constexpr uint32_t kWordCopyVectorToBoundedAddress = 0x821635D0;
inline constexpr uint32_t kGetWordAtOrZeroAddress = 0x82163150;
inline constexpr uint32_t kWordRangeMoveAddress = 0x821634E0;
inline constexpr uint32_t kCheckedRangeCopyAddress = 0x821645C8;
inline constexpr uint32_t kCheckedVectorRangeCopyAddress = 0x82164908;
inline constexpr uint32_t kWordFillNAddress = 0x82164460;
inline constexpr uint32_t kRefRangeCopyBackwardAddress = 0x82163A38;
inline constexpr uint32_t kRefRangeCopyUninitializedAddress = 0x82164658;

// PoolVectorGrow: the length check against the pool's free bytes (the list
// length error, nothing changed), then count += n.
void ListIncreaseSize(uint32_t list, uint32_t n);
// Inserts a 12-byte node holding the word before the position.
void ListInsertWord(uint32_t list, uint32_t position, uint32_t word);
// Removes the last node of a list of references (the operand stack's top).
void ListPopBack(uint32_t list);
// Removes last nodes until the list holds `count` (a list without a head
// is left alone).
void PopListTo(uint32_t list, uint32_t count);
// ScriptObjectOp47E8: unlinks and frees one reference node; the result is the
// following node.
uint32_t ListErase(uint32_t result, uint32_t list, uint32_t iterator);
// EraseListRange: erases [first, last); the result is last.
uint32_t ListEraseRange(uint32_t result, uint32_t list, uint32_t first, uint32_t last);
// An empty list: a 12-byte head (16 bytes for a list of references) linked
// to itself, count 0; raises the length error when the pool has none.
void InitPoolList(uint32_t list);
void InitRefList(uint32_t list);
// Frees every node of a list of words (the head stays).
void RecordListClear(uint32_t list);

// ScriptObjectOp5170: releases every element, frees the storage, zeroes the
// three words.
void RefVectorDestroy(uint32_t vector);
uint32_t RefCopyAssign(uint32_t result, uint32_t first, uint32_t last, uint32_t destination);
uint32_t RefFillN(uint32_t result, uint32_t destination, uint32_t n, uint32_t value);
uint32_t RefCopyToBounded(uint32_t result, uint32_t first, uint32_t last, uint32_t destination);
uint32_t WordCopyToBounded(uint32_t result, uint32_t first, uint32_t last, uint32_t destination);
uint32_t WordCopyVectorToBounded(uint32_t result, uint32_t first, uint32_t last, uint32_t destination);
// ScriptObjectOp3150: word `index` of the vector at object +32, or 0.
uint32_t GetWordAtOrZero(uint32_t object, uint32_t index);

// Ranges through checked iterators (bounded iterators over one container:
// the same word and base, the last not before the first, within its
// bound). A range that breaks these, or a destination whose bound the
// range would pass, traps and writes nothing; the result is then the
// destination unmoved.
//
// The words of [first, last) moved to the destination (the ranges may
// overlap); the result is the destination after them. The three do the
// same checks.
uint32_t WordRangeMove(uint32_t result, uint32_t first, uint32_t last, uint32_t destination);
uint32_t CheckedRangeCopy(uint32_t result, uint32_t first, uint32_t last, uint32_t destination);
uint32_t CheckedVectorRangeCopy(uint32_t result, uint32_t first, uint32_t last, uint32_t destination);
// n words from the destination set to the word at `value`.
uint32_t WordFillN(uint32_t result, uint32_t destination, uint32_t n, uint32_t value);
// The references of [first, last) assigned backwards to the n slots before
// `destination_end`; the result is the first slot written.
uint32_t RefRangeCopyBackward(uint32_t result, uint32_t first, uint32_t last, uint32_t destination_end);
// The references of [first, last) copied into raw slots from the
// destination (each count + 1); the result is the destination after them.
uint32_t RefRangeCopyUninitialized(uint32_t result, uint32_t first, uint32_t last, uint32_t destination);

void RegisterPoolContainerRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
