/*
 * Builds the ordered containers of the UI runtime on a shared red-black tree engine: word trees,
 * name trees, property trees, and the value map and intern set, which share one 44-byte node
 * shape. The engine handles links, colours and walks, while the code here supplies comparisons,
 * node values and their release. Each tree has a head node marked nil that stands for end(), with
 * its left and right links leading to the smallest and largest nodes. Inserts find a place, build
 * a red node and then link it. Erasures unlink a node before releasing its value and block.
 */
#include "game/ui_runtime/pool_trees.h"

#include "console/crt.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/support/stack_frame.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "rex/ppc/guest_call.h"
#include "game/ui_runtime/tree_engine.h"

namespace game {

using namespace tree;

namespace {

GuestRef<ScriptNameKey> NameAt(uint32_t name) { return GuestRef<ScriptNameKey>(name); }

// Copies the four words of a name as they are. A name owns nothing that is counted, so there is
// nothing to release in the target.
void CopyName(uint32_t target, uint32_t source) {
  for (uint32_t i = 0; i < 16; i += 4) Store<uint32_t>(target + i, Load<uint32_t>(source + i));
}

// A node block of the given shape with its links, colour and a clear nil
// byte; the value is the caller's.
void WriteNodeFrame(const Shape& s, uint32_t node, uint32_t left, uint32_t parent, uint32_t right, uint8_t colour) {
  SetLeft(node, left);
  SetParent(node, parent);
  SetRight(node, right);
  SetColour(s, node, colour);
  Store<uint8_t>(node + s.nil, 0);
}

// A head of the given shape: links 0, black, nil byte 0 (the caller marks it).
uint32_t BuyHead(const Shape& s) {
  // Gives 0 when the pool has no block; ConstructWithHead and TreeBuyHeadNode41 turn that into the
  // length error.
  const uint32_t node = PoolAlloc(s.node_size);
  if (node != 0) WriteNodeFrame(s, node, 0, 0, 0, kBlack);
  return node;
}

// Makes `head` the head of an empty tree.
void MakeEmptyTree(const Shape& s, uint32_t tree, uint32_t head) {
  // The nil mark is what stops descents and walks at the head. With all three links on itself, the
  // smallest node, the largest node and the root are all end().
  Store<uint8_t>(head + s.nil, 1);
  SetParent(head, head);
  SetLeft(head, head);
  SetRight(head, head);
  GuestRef<PoolTree>(tree)->head = head;
  SetCount(tree, 0);
}

// An empty tree with a head of the given shape; raises the length error
// when the pool has none.
uint32_t ConstructWithHead(const Shape& s, uint32_t tree, uint32_t head) {
  if (head == 0) console::ThrowLengthError(kPoolExhaustedText);
  MakeEmptyTree(s, tree, head);
  return tree;
}

uint32_t KeyWord(uint32_t value) { return Load<uint32_t>(value); }

// The nil test comes before the key is read, because the head carries no key. With keys 10 and 20,
// a search for 15 has 20 as lower bound; 15 < 20 shows it is not a match, so the result is end().
uint32_t FindIn(const Shape& s, uint32_t result, uint32_t tree, uint32_t key, uint32_t found) {
  // `found` is the lower bound: an equal key or end().
  if (found == 0 || IsNil(s, found) || key < KeyWord(found + kValue)) return SetIterator(result, tree, Head(tree));
  return SetIterator(result, tree, found);
}

// --- Value map.
constexpr uint32_t kValueMapRef = offsetof(ValueMapNode, pair) + offsetof(ValueMapPair, value) + offsetof(NamedRef, ref);

// The reference has to go before the block that stores it; the key and name words need no release.
void ReleaseValueMapNode(uint32_t node) {
  ReleaseSharedRef(node + kValueMapRef);
  PoolFree(node);
}

void ReleasePropertyNode(uint32_t node) {
  ReleaseSharedRef(node + offsetof(PropertyTreeNode, value) + offsetof(NamedRef, ref));
  PoolFree(node);
}

// The text may own a pool block of its own, which is given back before the node.
void ReleaseInternSetNode(uint32_t node) {
  PoolStringTidy(node + offsetof(InternSetNode, text), 1, 0);
  PoolFree(node);
}

uint32_t ValueMapKeyAt(uint32_t node) { return Load<uint32_t>(node + kValue); }

// The unique insert of both 44-byte trees: `less` orders two values by
// their addresses; `insert_at`(result, tree, add_left, parent, value) links.
template <typename Less, typename InsertAt>
uint32_t InsertUnique(uint32_t result, uint32_t tree, uint32_t value, Less less, InsertAt insert_at) {
  // Walks down to a free place, remembering the last node and the side taken. An equal value sends
  // the walk right, so a duplicate can only be the value just before the free place, and one more
  // comparison settles it. With root 10 and right child 20, inserting 10 goes right and then left,
  // steps back from 20 to 10 and reports the existing node.
  const uint32_t head = Head(tree);
  uint32_t where = head;
  bool add_left = true;
  for (uint32_t node = Root(tree); !IsNil(k44Shape, node);) {
    where = node;
    add_left = less(value, node + kValue);
    node = add_left ? Left(node) : Right(node);
  }
  GuestStackFrame frame;
  const uint32_t it = frame.Allocate(sizeof(TreeIterator));
  SetIterator(it, tree, where);
  // The iterator is the first part of InsertResult, so `insert_at` and SetIterator fill it through
  // `result` and only the flag is left to set.
  auto r = GuestRef<InsertResult>(result);
  if (add_left) {
    // A place left of the smallest node has nothing before it to compare with. An empty tree also
    // comes here, as its head is its own left link.
    if (where == Left(head)) {
      insert_at(result, tree, 1, where, value);
      r->inserted = 1;
      return result;
    }
    TreePrev41(it);
  }
  // The node at `it` is not greater than the new value; if it is not less either, the two are
  // equal and nothing is inserted.
  if (less(Iter(it)->node + kValue, value)) {
    insert_at(result, tree, add_left ? 1 : 0, where, value);
    r->inserted = 1;
  } else {
    SetIterator(result, tree, Iter(it)->node);
    r->inserted = 0;
  }
  return result;
}

// Erases the iterator's node; `release` gives up the node's value and
// block.
uint32_t EraseOne(const Shape& shape, uint32_t result, uint32_t tree, uint32_t iterator, void (*release)(uint32_t)) {
  // Read before `result` is written, so both may be the same iterator, as EraseRange relies on.
  const uint32_t e = Iter(iterator)->node;
  if (Iter(iterator)->tree != tree || tree == 0) {
    ContainerTrap();  // an iterator of no tree or of another one: nothing is erased
    return SetIterator(result, Iter(iterator)->tree, e);
  }
  if (IsNil(shape, e)) console::ThrowOutOfRange(kMapEraseEndText);
  GuestStackFrame frame;
  const uint32_t next = frame.Allocate(sizeof(TreeIterator));
  // The successor is found while the node is still linked; after the unlink its links could no
  // longer be followed.
  SetIterator(next, tree, e);
  Next(shape, next);
  UnlinkAndRebalance(shape, tree, e);
  release(e);
  // The count is kept from wrapping below 0.
  if (Count(tree) > 0) SetCount(tree, Count(tree) - 1);
  return SetIterator(result, tree, Iter(next)->node);
}

// [first, last) of a 44-byte tree: all at once from begin to end, else node
// by node.
uint32_t EraseRange(uint32_t result, uint32_t tree, uint32_t first, uint32_t last, void (*clear)(uint32_t),
                    void (*release)(uint32_t)) {
  const uint32_t head = Head(tree);
  // Iterators that cannot be compared erase nothing, and the result is `first` unchanged.
  if (!Comparable(first, last)) return SetIterator(result, Iter(first)->tree, Iter(first)->node);
  // Clearing the whole tree frees the nodes without rebalancing after each one. The tree is empty
  // afterwards, so Left(head) is end().
  if (Iter(first)->node == Left(head) && Iter(last)->node == head) {
    clear(tree);
    return SetIterator(result, tree, Left(head));
  }
  GuestStackFrame frame;
  const uint32_t it = frame.Allocate(sizeof(TreeIterator));
  SetIterator(it, Iter(first)->tree, Iter(first)->node);
  while (Iter(it)->node != Iter(last)->node) {
    if (IsNil(k44Shape, Iter(it)->node)) {
      ContainerTrap();  // the range runs past the end
      break;
    }
    // EraseOne stores the successor back into `it`, which moves the loop on.
    EraseOne(k44Shape, it, tree, it, release);
  }
  return SetIterator(result, Iter(it)->tree, Iter(it)->node);
}

// The destructor of a 44-byte tree: everything erased, the head freed.
void DestroyTree(uint32_t tree, void (*clear)(uint32_t), void (*release)(uint32_t)) {
  // A head of 0 marks a tree already destroyed, so a second call does nothing.
  const uint32_t head = Head(tree);
  if (head == 0) return;
  GuestStackFrame frame;
  const uint32_t first = frame.Allocate(sizeof(TreeIterator));
  const uint32_t last = frame.Allocate(sizeof(TreeIterator));
  SetIterator(first, tree, Left(head));
  SetIterator(last, tree, head);
  // The range from smallest node to head takes the all-at-once path of EraseRange, through
  // `clear`. The head is freed only after that, since clearing still works through it.
  EraseRange(first, tree, first, last, clear, release);
  PoolFree(head);
  GuestRef<PoolTree>(tree)->head = 0;
  SetCount(tree, 0);
}

// Compares the first word of each value as unsigned, which is where the value map keeps its key.
bool KeyLess(uint32_t a, uint32_t b) { return Load<uint32_t>(a) < Load<uint32_t>(b); }
bool TextLess(uint32_t a, uint32_t b) { return PoolStringLess(a, b) != 0; }

}  // namespace

// --- Names.

uint32_t CompareScriptIds(uint32_t a, uint32_t b) {
  // Returns 1 when `a` sorts before `b`. Names with a symbol index come first, in signed index
  // order, then interned names by string address: 3 sorts before 7, and either sorts before an
  // interned name. Owner and intern set take no part. Comparing addresses rather than text relies
  // on equal texts being interned once.
  const int32_t ia = NameAt(a)->symbolIndex, ib = NameAt(b)->symbolIndex;
  if (ia != -1 && ib != -1) return ia < ib ? 1 : 0;
  if (ia != -1) return 1;
  if (ib != -1) return 0;
  return NameAt(a)->internedString < NameAt(b)->internedString ? 1 : 0;
}

// The target must already be a valid NamedRef, since its reference is assigned over; MakeNamedRef
// is the one for raw storage.
uint32_t NamedRefAssign(uint32_t target, uint32_t source) {
  CopyName(target, source);
  AssignSharedRef(target + offsetof(NamedRef, ref), source + offsetof(NamedRef, ref));
  return target;
}

// Takes over the caller's reference: `ref` is released here, so the caller must not release it
// again. Copying first keeps the object referenced throughout.
uint32_t MakeNamedRef(uint32_t target, uint32_t name, uint32_t ref) {
  CopyName(target, name);
  CopySharedRef(target + offsetof(NamedRef, ref), ref);
  ReleaseSharedRef(ref);
  return target;
}

// --- Word tree.

void TreeRotateRight21(uint32_t tree, uint32_t node) { RotateRight(kWordShape, tree, node); }
void TreeRotateLeft21(uint32_t tree, uint32_t node) { RotateLeft(kWordShape, tree, node); }
void TreeNext21(uint32_t iterator) { Next(kWordShape, iterator); }
void TreePrev21(uint32_t iterator) { Prev(kWordShape, iterator, false); }

// Finds the first node whose key is not less than the given one, or the head if there is none.
// `key` is the address of the key word.
uint32_t WordTreeLowerBound(uint32_t tree, uint32_t key) {
  const uint32_t k = Load<uint32_t>(key);
  return LowerBound(kWordShape, tree, [k](uint32_t value) { return KeyWord(value) < k; });
}

// A tree address of 0 traps and gives an iterator of two zero words instead of reading through it.
uint32_t WordTreeLowerBoundIter(uint32_t result, uint32_t tree, uint32_t key) {
  if (tree == 0) {
    ContainerTrap();
    return SetIterator(result, 0, 0);
  }
  return SetIterator(result, tree, WordTreeLowerBound(tree, key));
}

uint32_t WordTreeFind(uint32_t result, uint32_t tree, uint32_t key) {
  return FindIn(kWordShape, result, tree, Load<uint32_t>(key), WordTreeLowerBound(tree, key));
}

uint32_t TreeBuyHeadNode21() { return BuyHead(kWordShape); }

// `value` is the address of two words, the key and the word stored with it. Returns 0 when the
// pool has no block, so the caller must test for that before linking.
uint32_t WordTreeBuyNode(uint32_t left, uint32_t parent, uint32_t right, uint32_t value, uint32_t colour,
                         uint32_t nil) {
  const uint32_t node = PoolAlloc(sizeof(WordTreeNode));
  if (node == 0) return 0;
  WriteNodeFrame(kWordShape, node, left, parent, right, uint8_t(colour));
  // Replaces the clear nil byte that WriteNodeFrame has just written with the caller's choice.
  Store<uint8_t>(node + kWordShape.nil, uint8_t(nil));
  Store<uint32_t>(node + kValue, Load<uint32_t>(value));
  Store<uint32_t>(node + kValue + 4, Load<uint32_t>(value + 4));
  return node;
}

uint32_t WordTreeConstruct(uint32_t tree) { return ConstructWithHead(kWordShape, tree, TreeBuyHeadNode21()); }

// Frees the nodes without rebalancing and leaves the head and count alone, so the caller has to
// reset them as WordTreeClear does. The tree argument is not used.
void WordTreeEraseSubtree(uint32_t, uint32_t node) { EraseSubtree(kWordShape, node, &PoolFree); }

void WordTreeClear(uint32_t tree) {
  // The root is reached through the head, so the nodes are freed before the head is reset.
  WordTreeEraseSubtree(tree, Root(tree));
  ResetHead(tree);
}

uint32_t WordTreeErase(uint32_t result, uint32_t tree, uint32_t iterator) {
  return EraseOne(kWordShape, result, tree, iterator, &PoolFree);
}

// --- Name-word tree.

void TreeRotateLeft33(uint32_t tree, uint32_t node) { RotateLeft(kNameWordShape, tree, node); }
void TreeRotateRight33(uint32_t tree, uint32_t node) { RotateRight(kNameWordShape, tree, node); }
void TreeNext33(uint32_t iterator) { Next(kNameWordShape, iterator); }
void TreePrev33(uint32_t iterator) { Prev(kNameWordShape, iterator, false); }

uint32_t NameTreeLowerBoundNode(uint32_t tree, uint32_t name) {
  // The tree must have been built in CompareScriptIds order, or the descent would take wrong
  // turns.
  return LowerBound(kNameWordShape, tree, [name](uint32_t value) { return CompareScriptIds(value, name) != 0; });
}

uint32_t NameTreeLowerBound(uint32_t result, uint32_t tree, uint32_t name) {
  return SetIterator(result, tree, NameTreeLowerBoundNode(tree, name));
}

uint32_t TreeBuyHeadNode33() { return BuyHead(kNameWordShape); }

void TreeInit33(uint32_t tree) { ConstructWithHead(kNameWordShape, tree, TreeBuyHeadNode33()); }

uint32_t TreeBuyNode33(uint32_t left, uint32_t parent, uint32_t right, uint32_t value, uint32_t colour) {
  const uint32_t node = PoolAlloc(sizeof(NameWordTreeNode));
  if (node == 0) return 0;
  WriteNodeFrame(kNameWordShape, node, left, parent, right, uint8_t(colour));
  // The value is 20 bytes: the 16 of a name and one word after it, copied without any reference
  // counting.
  for (uint32_t i = 0; i < 20; i += 4) Store<uint32_t>(node + kValue + i, Load<uint32_t>(value + i));
  return node;
}

// The values are plain words, so returning each block to the pool is the whole release.
void TreeEraseSubtree(uint32_t, uint32_t node) { EraseSubtree(kNameWordShape, node, &PoolFree); }

void TreeClear(uint32_t tree) {
  TreeEraseSubtree(tree, Root(tree));
  ResetHead(tree);
}

// --- Property tree.

void TreeRotateLeft37(uint32_t tree, uint32_t node) { RotateLeft(kPropertyShape, tree, node); }
void TreeRotateRight37(uint32_t tree, uint32_t node) { RotateRight(kPropertyShape, tree, node); }
void TreeNext37(uint32_t iterator) { Next(kPropertyShape, iterator); }

uint32_t TreeBuyHeadNode37() { return BuyHead(kPropertyShape); }

uint32_t PropertyTreeConstruct(uint32_t tree) {
  return ConstructWithHead(kPropertyShape, tree, TreeBuyHeadNode37());
}

// Property nodes hold a counted reference, so each goes through ReleasePropertyNode and not
// straight to PoolFree.
void PropertyTreeEraseSubtree(uint32_t, uint32_t node) { EraseSubtree(kPropertyShape, node, &ReleasePropertyNode); }

// --- 44-byte trees.

void TreeRotateLeft41(uint32_t tree, uint32_t node) { RotateLeft(k44Shape, tree, node); }
void TreeRotateRight41(uint32_t tree, uint32_t node) { RotateRight(k44Shape, tree, node); }
void TreeNext41(uint32_t iterator) { Next(k44Shape, iterator); }
void TreePrev41(uint32_t iterator) { Prev(k44Shape, iterator, true); }

// Raises the length error itself, so TreeConstruct41 can use the head without testing it for 0.
uint32_t TreeBuyHeadNode41() {
  const uint32_t head = BuyHead(k44Shape);
  if (head == 0) console::ThrowLengthError(kPoolExhaustedText);
  return head;
}

uint32_t TreeConstruct41(uint32_t tree) {
  MakeEmptyTree(k44Shape, tree, TreeBuyHeadNode41());
  return tree;
}

// --- Value map.

uint32_t ValueMapLowerBoundNode(uint32_t map, uint32_t key) {
  // The key is loaded once, so the comparison reads guest memory only for the nodes.
  const uint32_t k = Load<uint32_t>(key);
  return LowerBound(k44Shape, map, [k](uint32_t value) { return KeyWord(value) < k; });
}

uint32_t ValueMapLowerBound(uint32_t result, uint32_t map, uint32_t key) {
  return SetIterator(result, map, ValueMapLowerBoundNode(map, key));
}

uint32_t ValueMapFind(uint32_t result, uint32_t map, uint32_t key) {
  return FindIn(k44Shape, result, map, Load<uint32_t>(key), ValueMapLowerBoundNode(map, key));
}

// The pair has its key at 0, the name at 4 to 19 and the reference at 20. The target is raw
// storage: it gets a reference of its own, and the source keeps its own.
void ValueMapPairCopy(uint32_t target, uint32_t source) {
  Store<uint32_t>(target, Load<uint32_t>(source));
  CopyName(target + 4, source + 4);
  CopySharedRef(target + 20, source + 20);
}

void ValueMapPairMake(uint32_t target, uint32_t key, uint32_t named_ref) {
  Store<uint32_t>(target, Load<uint32_t>(key));
  CopyName(target + 4, named_ref);
  CopySharedRef(target + 20, named_ref + offsetof(NamedRef, ref));
}

// Fills in a block the caller has already allocated; the pair is copied, so the caller still has
// to release its own.
uint32_t ValueMapConstructNode(uint32_t node, uint32_t left, uint32_t parent, uint32_t right, uint32_t pair,
                               uint32_t colour) {
  WriteNodeFrame(k44Shape, node, left, parent, right, uint8_t(colour));
  ValueMapPairCopy(node + kValue, pair);
  return node;
}

// Links a new node under `parent` on the given side. The place must be free and right for the key,
// because neither is checked here. Only the low byte of `add_left` counts.
uint32_t ValueMapInsertAt(uint32_t result, uint32_t map, uint32_t add_left, uint32_t parent, uint32_t pair) {
  CheckInsertLength(map);
  const uint32_t head = Head(map);
  // The length check and the allocation come before the count or links change, so a failure in
  // either leaves the map as it was.
  const uint32_t node = PoolAllocOrThrow(sizeof(ValueMapNode));
  // The new node is a red leaf: the head stands in for both missing children.
  ValueMapConstructNode(node, head, parent, head, pair, kRed);
  SetCount(map, Count(map) + 1);
  LinkAndRebalance(k44Shape, map, (add_left & 0xFF) != 0, parent, node);
  return SetIterator(result, map, node);
}

// A key already present keeps its old value; the result then names the existing node with its flag
// at 0.
uint32_t ValueMapInsert(uint32_t result, uint32_t map, uint32_t pair) {
  return InsertUnique(result, map, pair, &KeyLess, &ValueMapInsertAt);
}

// Tries to place the pair right beside `hint` and so skip the descent from the root. A hint that
// does not fit, or a key equal to the hint's, falls through to the plain insert at the end, so a
// poor hint costs time and not correctness.
uint32_t ValueMapInsertHint(uint32_t result, uint32_t map, uint32_t hint, uint32_t pair) {
  const uint32_t k = Load<uint32_t>(pair);
  const uint32_t head = Head(map);
  const uint32_t h = Iter(hint)->node;
  if (Count(map) == 0) return ValueMapInsertAt(result, map, 1, head, pair);
  GuestStackFrame frame;
  if (Iter(hint)->tree == 0 || Iter(hint)->tree != map) {
    ContainerTrap();  // a hint of no tree or of another one: the plain insert
  } else if (h == Left(head)) {
    // Before the smallest node there is no predecessor to compare, so one test is enough.
    if (k < ValueMapKeyAt(h)) return ValueMapInsertAt(result, map, 1, h, pair);
  } else if (h == head) {
    // For an end() hint the key must be above the largest, which the head's right link gives.
    if (ValueMapKeyAt(Right(head)) < k) return ValueMapInsertAt(result, map, 0, Right(head), pair);
  } else if (k < ValueMapKeyAt(h)) {
    const uint32_t p = frame.Allocate(sizeof(TreeIterator));
    SetIterator(p, map, h);
    TreePrev41(p);
    const uint32_t pn = Iter(p)->node;
    if (ValueMapKeyAt(pn) < k) {
      // The key lies between two adjacent nodes, and one of them has a free side facing the gap.
      // With keys 10 and 20, hint 20 and new key 15, it goes right of 10 if that link is nil,
      // otherwise left of 20.
      if (IsNil(k44Shape, Right(pn))) return ValueMapInsertAt(result, map, 0, pn, pair);
      return ValueMapInsertAt(result, map, 1, h, pair);
    }
  } else if (ValueMapKeyAt(h) < k) {
    const uint32_t n = frame.Allocate(sizeof(TreeIterator));
    SetIterator(n, map, h);
    TreeNext41(n);
    const uint32_t nn = Iter(n)->node;
    // The mirror case, with the key after the hint. The head is tested first, because end() has no
    // key to compare.
    if (nn == head || k < ValueMapKeyAt(nn)) {
      if (IsNil(k44Shape, Right(h))) return ValueMapInsertAt(result, map, 0, h, pair);
      return ValueMapInsertAt(result, map, 1, nn, pair);
    }
  }
  // The plain insert also deals with duplicates; its flag is dropped here, so the caller cannot
  // tell a new node from an old one.
  const uint32_t inserted = frame.Allocate(sizeof(InsertResult));
  ValueMapInsert(inserted, map, pair);
  return SetIterator(result, map, Iter(inserted)->node);
}

// Returns the address of the value for `key`, first inserting an empty one if the key is missing,
// so a lookup can change the map. The address points into the node and is of no use once that node
// is erased.
uint32_t ValueMapIndex(uint32_t map, uint32_t key) {
  GuestStackFrame frame;
  const uint32_t it = frame.Allocate(sizeof(TreeIterator));
  ValueMapLowerBound(it, map, key);
  if (Iter(it)->tree == 0 || Iter(it)->tree != map) ContainerTrap();
  const uint32_t k = Load<uint32_t>(key);
  uint32_t node = Iter(it)->node;
  // The lower bound is either the key's own node or the first one above it; only the second case,
  // or end(), needs an insert.
  if (IsNil(k44Shape, node) || k < ValueMapKeyAt(node)) {
    const uint32_t named = frame.Allocate(sizeof(NamedRef));
    auto n = GuestRef<NamedRef>(named);
    n->name.owner = 0;
    // Index -1 with no interned string is the name that GetNameKeyText turns into empty text.
    n->name.symbolIndex = -1;
    n->name.internSet = 0;
    n->name.internedString = 0;
    n->ref.object = 0;
    n->ref.countCell = 0;
    const uint32_t pair = frame.Allocate(sizeof(ValueMapPair));
    ValueMapPairMake(pair, key, named);
    const uint32_t inserted = frame.Allocate(sizeof(TreeIterator));
    // The lower bound is the node just after the new key, which is the position the hint insert
    // tests for.
    ValueMapInsertHint(inserted, map, it, pair);
    // The node has its own copy of the reference by now, so those of the two temporaries are
    // released.
    ReleaseSharedRef(pair + 20);
    ReleaseSharedRef(named + offsetof(NamedRef, ref));
    node = Iter(inserted)->node;
  }
  if (IsNil(k44Shape, node)) ContainerTrap();
  return node + offsetof(ValueMapNode, pair) + offsetof(ValueMapPair, value);
}

uint32_t ValueMapErase(uint32_t result, uint32_t map, uint32_t iterator) {
  return EraseOne(k44Shape, result, map, iterator, &ReleaseValueMapNode);
}

// Passing ValueMapClear as well lets a range over the whole map be dropped in one go.
uint32_t ValueMapEraseRange(uint32_t result, uint32_t map, uint32_t first, uint32_t last) {
  return EraseRange(result, map, first, last, &ValueMapClear, &ReleaseValueMapNode);
}

void ValueMapEraseSubtree(uint32_t, uint32_t node) { EraseSubtree(k44Shape, node, &ReleaseValueMapNode); }

void ValueMapClear(uint32_t map) {
  // Releases the reference in each node along with its block; ResetHead follows because the old
  // root no longer exists.
  ValueMapEraseSubtree(map, Root(map));
  ResetHead(map);
}

void ValueMapDestroy(uint32_t map) { DestroyTree(map, &ValueMapClear, &ReleaseValueMapNode); }

// --- Intern set.

uint32_t InternSetConstructNode(uint32_t node, uint32_t left, uint32_t parent, uint32_t right, uint32_t text,
                                uint32_t colour) {
  WriteNodeFrame(k44Shape, node, left, parent, right, uint8_t(colour));
  const uint32_t copy = node + offsetof(InternSetNode, text);
  // The node's memory is raw, so the text is first made a valid empty string. Assigning straight
  // away would read a meaningless capacity and could try to free a block that was never taken.
  PoolStringTidy(copy, 0, 0);
  PoolStringAssignSub(copy, text, 0, kWholeString);
  return node;
}

uint32_t InternSetInsertAt(uint32_t result, uint32_t set, uint32_t add_left, uint32_t parent, uint32_t text) {
  CheckInsertLength(set);
  const uint32_t head = Head(set);
  const uint32_t node = PoolAllocOrThrow(sizeof(InternSetNode));
  try {
    InternSetConstructNode(node, head, parent, head, text, kRed);
  } catch (...) {
    PoolFree(node);  // the copy's block could not be had: nothing is linked
    throw;
  }
  // Reached only with a complete node, so a failed text copy leaves count and links untouched.
  SetCount(set, Count(set) + 1);
  LinkAndRebalance(k44Shape, set, (add_left & 0xFF) != 0, parent, node);
  return SetIterator(result, set, node);
}

// The text itself is the key, so two strings with the same characters share one node. The set
// stores its own copy, and the caller keeps the string it passed.
uint32_t InternSetInsert(uint32_t result, uint32_t set, uint32_t text) {
  return InsertUnique(result, set, text, &TextLess, &InternSetInsertAt);
}

uint32_t InternSetEraseOne(uint32_t result, uint32_t set, uint32_t iterator) {
  return EraseOne(k44Shape, result, set, iterator, &ReleaseInternSetNode);
}

uint32_t InternSetEraseRange(uint32_t result, uint32_t set, uint32_t first, uint32_t last) {
  return EraseRange(result, set, first, last, &InternSetClear, &ReleaseInternSetNode);
}

void InternSetEraseSubtree(uint32_t, uint32_t node) { EraseSubtree(k44Shape, node, &ReleaseInternSetNode); }

void InternSetClear(uint32_t set) {
  InternSetEraseSubtree(set, Root(set));
  ResetHead(set);
}

void InternSetDestroy(uint32_t set) { DestroyTree(set, &InternSetClear, &ReleaseInternSetNode); }

// Interns `text` and returns the set with the address of the stored copy. Interning "abc" twice
// gives the same address both times, which is what lets names be compared by address. The string
// belongs to its node, so the address must not outlive that node or the set.
uint32_t InternInsertGet(uint32_t result, uint32_t set, uint32_t text) {
  GuestStackFrame frame;
  const uint32_t inserted = frame.Allocate(sizeof(InsertResult));
  InternSetInsert(inserted, set, text);
  const uint32_t node = GuestRef<InsertResult>(inserted)->it.node;
  auto r = GuestRef<InternedText>(result);
  r->set = set;
  if (GuestRef<InsertResult>(inserted)->it.tree == 0 || IsNil(k44Shape, node)) {
    ContainerTrap();
    r->text = 0;
    return result;
  }
  r->text = node + offsetof(InternSetNode, text);
  return result;
}

// Binds each guest address to its host routine. The property tree's rotations, walk and subtree
// erasure are exposed here, though this code has no property insert that uses them.
void RegisterPoolTreeRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kCompareScriptIdsAddress, &rex::GuestAdapter<&CompareScriptIds>);
  builder.Add(kNamedRefAssignAddress, &rex::GuestAdapter<&NamedRefAssign>);
  builder.Add(kMakeNamedRefAddress, &rex::GuestAdapter<&MakeNamedRef>);
  builder.Add(kTreeRotateRight21Address, &rex::GuestAdapter<&TreeRotateRight21>);
  builder.Add(kTreeRotateLeft21Address, &rex::GuestAdapter<&TreeRotateLeft21>);
  builder.Add(kTreeNext21Address, &rex::GuestAdapter<&TreeNext21>);
  builder.Add(kTreePrev21Address, &rex::GuestAdapter<&TreePrev21>);
  builder.Add(kWordTreeLowerBoundAddress, &rex::GuestAdapter<&WordTreeLowerBound>);
  builder.Add(kWordTreeLowerBoundIterAddress, &rex::GuestAdapter<&WordTreeLowerBoundIter>);
  builder.Add(kWordTreeFindAddress, &rex::GuestAdapter<&WordTreeFind>);
  builder.Add(kTreeBuyHeadNode21Address, &rex::GuestAdapter<&TreeBuyHeadNode21>);
  builder.Add(kWordTreeBuyNodeAddress, &rex::GuestAdapter<&WordTreeBuyNode>);
  builder.Add(kWordTreeConstructAddress, &rex::GuestAdapter<&WordTreeConstruct>);
  builder.Add(kWordTreeEraseSubtreeAddress, &rex::GuestAdapter<&WordTreeEraseSubtree>);
  builder.Add(kWordTreeClearAddress, &rex::GuestAdapter<&WordTreeClear>);
  builder.Add(kWordTreeEraseAddress, &rex::GuestAdapter<&WordTreeErase>);
  builder.Add(kTreeRotateLeft33Address, &rex::GuestAdapter<&TreeRotateLeft33>);
  builder.Add(kTreeRotateRight33Address, &rex::GuestAdapter<&TreeRotateRight33>);
  builder.Add(kTreeRotateRight37Address, &rex::GuestAdapter<&TreeRotateRight37>);
  builder.Add(kTreeBuyHeadNode37Address, &rex::GuestAdapter<&TreeBuyHeadNode37>);
  builder.Add(kPropertyTreeConstructAddress, &rex::GuestAdapter<&PropertyTreeConstruct>);
  builder.Add(kPropertyTreeEraseSubtreeAddress, &rex::GuestAdapter<&PropertyTreeEraseSubtree>);
  builder.Add(kTreeNext33Address, &rex::GuestAdapter<&TreeNext33>);
  builder.Add(kTreePrev33Address, &rex::GuestAdapter<&TreePrev33>);
  builder.Add(kNameTreeLowerBoundNodeAddress, &rex::GuestAdapter<&NameTreeLowerBoundNode>);
  builder.Add(kNameTreeLowerBoundAddress, &rex::GuestAdapter<&NameTreeLowerBound>);
  builder.Add(kTreeBuyHeadNode33Address, &rex::GuestAdapter<&TreeBuyHeadNode33>);
  builder.Add(kTreeInit33Address, &rex::GuestAdapter<&TreeInit33>);
  builder.Add(kTreeBuyNode33Address, &rex::GuestAdapter<&TreeBuyNode33>);
  builder.Add(kTreeEraseSubtreeAddress, &rex::GuestAdapter<&TreeEraseSubtree>);
  builder.Add(kTreeClearAddress, &rex::GuestAdapter<&TreeClear>);
  builder.Add(kTreeRotateLeft37Address, &rex::GuestAdapter<&TreeRotateLeft37>);
  builder.Add(kTreeNext37Address, &rex::GuestAdapter<&TreeNext37>);
  builder.Add(kTreeRotateLeft41Address, &rex::GuestAdapter<&TreeRotateLeft41>);
  builder.Add(kTreeRotateRight41Address, &rex::GuestAdapter<&TreeRotateRight41>);
  builder.Add(kTreeNext41Address, &rex::GuestAdapter<&TreeNext41>);
  builder.Add(kTreePrev41Address, &rex::GuestAdapter<&TreePrev41>);
  builder.Add(kTreeBuyHeadNode41Address, &rex::GuestAdapter<&TreeBuyHeadNode41>);
  builder.Add(kTreeConstruct41Address, &rex::GuestAdapter<&TreeConstruct41>);
  builder.Add(kValueMapLowerBoundNodeAddress, &rex::GuestAdapter<&ValueMapLowerBoundNode>);
  builder.Add(kValueMapLowerBoundAddress, &rex::GuestAdapter<&ValueMapLowerBound>);
  builder.Add(kValueMapFindAddress, &rex::GuestAdapter<&ValueMapFind>);
  builder.Add(kValueMapIndexAddress, &rex::GuestAdapter<&ValueMapIndex>);
  builder.Add(kValueMapInsertHintAddress, &rex::GuestAdapter<&ValueMapInsertHint>);
  builder.Add(kValueMapInsertAddress, &rex::GuestAdapter<&ValueMapInsert>);
  builder.Add(kValueMapInsertAtAddress, &rex::GuestAdapter<&ValueMapInsertAt>);
  builder.Add(kValueMapEraseAddress, &rex::GuestAdapter<&ValueMapErase>);
  builder.Add(kValueMapEraseRangeAddress, &rex::GuestAdapter<&ValueMapEraseRange>);
  builder.Add(kValueMapEraseSubtreeAddress, &rex::GuestAdapter<&ValueMapEraseSubtree>);
  builder.Add(kValueMapClearAddress, &rex::GuestAdapter<&ValueMapClear>);
  builder.Add(kValueMapDestroyAddress, &rex::GuestAdapter<&ValueMapDestroy>);
  builder.Add(kValueMapConstructNodeAddress, &rex::GuestAdapter<&ValueMapConstructNode>);
  builder.Add(kValueMapPairCopyAddress, &rex::GuestAdapter<&ValueMapPairCopy>);
  builder.Add(kValueMapPairMakeAddress, &rex::GuestAdapter<&ValueMapPairMake>);
  builder.Add(kInternSetInsertAddress, &rex::GuestAdapter<&InternSetInsert>);
  builder.Add(kInternSetInsertAtAddress, &rex::GuestAdapter<&InternSetInsertAt>);
  builder.Add(kInternSetConstructNodeAddress, &rex::GuestAdapter<&InternSetConstructNode>);
  builder.Add(kInternSetEraseOneAddress, &rex::GuestAdapter<&InternSetEraseOne>);
  builder.Add(kInternSetEraseRangeAddress, &rex::GuestAdapter<&InternSetEraseRange>);
  builder.Add(kInternSetEraseSubtreeAddress, &rex::GuestAdapter<&InternSetEraseSubtree>);
  builder.Add(kInternSetClearAddress, &rex::GuestAdapter<&InternSetClear>);
  builder.Add(kInternSetDestroyAddress, &rex::GuestAdapter<&InternSetDestroy>);
  builder.Add(kInternInsertGetAddress, &rex::GuestAdapter<&InternInsertGet>);
}

}  // namespace game
