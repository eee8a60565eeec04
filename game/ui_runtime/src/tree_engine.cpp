/*
 * Red-black tree steps on guest nodes, shared by containers whose node layouts differ and are
 * described by a Shape. The head node closes the tree: its parent link is the root, its left link
 * the first node and its right link the last, and it counts as nil, so walks end there. Inserting
 * and erasing relink nodes, keep those three links right and then restore the colours. Allocating
 * and freeing nodes and changing the count are left to the caller.
 */
#include "game/ui_runtime/tree_engine.h"

#include "console/crt.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/support/ppc_support.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"

namespace game::tree {

// The node passed in must be a real one, not nil; with no left child it is its own minimum.
uint32_t Min(const Shape& s, uint32_t n) {
  while (!IsNil(s, Left(n))) n = Left(n);
  return n;
}

uint32_t Max(const Shape& s, uint32_t n) {
  while (!IsNil(s, Right(n))) n = Right(n);
  return n;
}

// Iterators can be compared when both belong to the same tree; an iterator without a tree traps
// even against another such one.
bool Comparable(uint32_t a, uint32_t b) {
  if (Iter(a)->tree == 0 || Iter(a)->tree != Iter(b)->tree) {
    ContainerTrap();
    return false;
  }
  return true;
}

// Lifts x's right child y into x's place and hands y's left subtree to x, which keeps the order: x
// < old Left(y) < y. The right child must be a real node. Colours stay as they are.
void RotateLeft(const Shape& s, uint32_t tree, uint32_t x) {
  const uint32_t y = Right(x);
  SetRight(x, Left(y));
  // A nil child can be the head, whose parent link is the root, so it must not be written here.
  if (!IsNil(s, Left(y))) SetParent(Left(y), x);
  SetParent(y, Parent(x));
  const uint32_t head = Head(tree);
  if (x == Root(tree)) {
    SetParent(head, y);
  } else if (x == Left(Parent(x))) {
    SetLeft(Parent(x), y);
  } else {
    SetRight(Parent(x), y);
  }
  SetLeft(y, x);
  SetParent(x, y);
}

void RotateRight(const Shape& s, uint32_t tree, uint32_t x) {
  const uint32_t y = Left(x);
  SetLeft(x, Right(y));
  if (!IsNil(s, Right(y))) SetParent(Right(y), x);
  SetParent(y, Parent(x));
  const uint32_t head = Head(tree);
  if (x == Root(tree)) {
    SetParent(head, y);
  } else if (x == Right(Parent(x))) {
    SetRight(Parent(x), y);
  } else {
    SetLeft(Parent(x), y);
  }
  SetRight(y, x);
  SetParent(x, y);
}

// Moves to the smallest node of the right subtree, or else up to the first ancestor reached from
// its left side. With 2 over 1 and 3, 1 goes to 2, 2 goes to 3, and 3 climbs past 2 to the head,
// which is the end position.
void Next(const Shape& s, uint32_t iterator) {
  auto it = Iter(iterator);
  uint32_t node = it->node;
  if (it->tree == 0 || IsNil(s, node)) {
    ContainerTrap();
    return;
  }
  if (!IsNil(s, Right(node))) {
    node = Min(s, Right(node));
  } else {
    uint32_t parent;
    while (!IsNil(s, parent = Parent(node)) && node == Right(parent)) node = parent;
    node = parent;
  }
  it->node = node;
}

void Prev(const Shape& s, uint32_t iterator, bool trap_before_first) {
  auto it = Iter(iterator);
  uint32_t node = it->node;
  if (it->tree == 0) {
    ContainerTrap();
    return;
  }
  if (IsNil(s, node)) {
    // Stepping back from the end: the head's right link is the last node.
    node = Right(node);
    if (IsNil(s, node)) {
      ContainerTrap();  // an empty tree has no last node
      return;
    }
  } else if (!IsNil(s, Left(node))) {
    node = Max(s, Left(node));
  } else {
    uint32_t parent;
    while (!IsNil(s, parent = Parent(node)) && node == Left(parent)) node = parent;
    node = parent;
    // Without the flag, stepping back from the first node leaves the iterator on the head.
    if (trap_before_first && IsNil(s, node)) {
      ContainerTrap();  // before the first node
      return;
    }
  }
  it->node = node;
}

void CheckInsertLength(uint32_t tree) {
  // The signed 64-bit form matters when no bytes are free: the limit becomes -1 and even an empty
  // tree refuses, where an unsigned limit would wrap to a huge one.
  if (int64_t(Count(tree)) >= int64_t(PoolFreeBytes()) - 1) console::ThrowLengthError(kSetTooLongText);
}

namespace {

// A child by side (0 left, 1 right) and the rotation that lifts it: the
// rebalancing below is written once for both mirror images.
uint32_t Child(uint32_t n, int side) { return side == 0 ? Left(n) : Right(n); }
void Rotate(const Shape& s, uint32_t tree, uint32_t x, int side) {
  // Rotating toward `side` lifts the child on the other side.
  if (side == 0) {
    RotateLeft(s, tree, x);
  } else {
    RotateRight(s, tree, x);
  }
}

}  // namespace

// The node must arrive with its parent link set, nil children and the colour red; this routine
// writes the links that point to it. Inserting 10, 20, 30 in turn makes 30 a red child of red 20
// with no red uncle, so 20 turns black, 10 red, and a left rotation about 10 makes 20 the root.
void LinkAndRebalance(const Shape& s, uint32_t tree, bool add_left, uint32_t parent, uint32_t node) {
  const uint32_t head = Head(tree);
  if (parent == head) {
    SetParent(head, node);
    SetLeft(head, node);
    SetRight(head, node);
  } else if (add_left) {
    SetLeft(parent, node);
    if (parent == Left(head)) SetLeft(head, node);
  } else {
    SetRight(parent, node);
    if (parent == Right(head)) SetRight(head, node);
  }
  uint32_t p = node;
  while (Colour(s, Parent(p)) == kRed) {
    const uint32_t pp = Parent(p);
    const uint32_t g = Parent(pp);
    const int side = pp == Left(g) ? 0 : 1;  // where the parent hangs
    const uint32_t uncle = Child(g, 1 - side);
    // With a red uncle, recolouring is enough here, but the grandparent is now red and may clash
    // with its own parent, so the check moves up two levels.
    if (Colour(s, uncle) == kRed) {
      SetColour(s, pp, kBlack);
      SetColour(s, uncle, kBlack);
      SetColour(s, g, kRed);
      p = g;
      continue;
    }
    // An inner child is first turned into an outer one, as for 10, 30, 20, so that the final
    // rotation lifts the middle key.
    if (p == Child(pp, 1 - side)) {
      p = pp;
      Rotate(s, tree, p, side);
    }
    SetColour(s, Parent(p), kBlack);
    SetColour(s, Parent(Parent(p)), kRed);
    Rotate(s, tree, Parent(Parent(p)), 1 - side);
  }
  SetColour(s, Root(tree), kBlack);
}

// A node with two children is replaced by relinking its successor, not by copying the value, so
// other nodes keep their addresses. The erased node itself is not freed.
void UnlinkAndRebalance(const Shape& s, uint32_t tree, uint32_t e) {
  const uint32_t head = Head(tree);
  uint32_t p = e;
  uint32_t f;
  if (IsNil(s, Left(e))) {
    f = Right(e);
  } else if (IsNil(s, Right(e))) {
    f = Left(e);
  } else {
    p = Min(s, Right(e));
    f = Right(p);
  }
  // The parent of f is tracked apart, because f may be nil and then has no parent link of its own
  // to follow.
  uint32_t fp;
  if (p == e) {
    fp = Parent(e);
    if (!IsNil(s, f)) SetParent(f, fp);
    if (Root(tree) == e) {
      SetParent(head, f);
    } else if (Left(fp) == e) {
      SetLeft(fp, f);
    } else {
      SetRight(fp, f);
    }
    // The first node has no left child, so its successor is the smallest node of its right subtree
    // or else its parent. For the sole node that parent is the head, which gives the links of an
    // empty tree.
    if (Left(head) == e) SetLeft(head, IsNil(s, f) ? fp : Min(s, f));
    if (Right(head) == e) SetRight(head, IsNil(s, f) ? fp : Max(s, f));
  } else {
    SetParent(Left(e), p);
    SetLeft(p, Left(e));
    if (p == Right(e)) {
      fp = p;
    } else {
      fp = Parent(p);
      if (!IsNil(s, f)) SetParent(f, fp);
      SetLeft(fp, f);
      SetRight(p, Right(e));
      SetParent(Right(e), p);
    }
    if (Root(tree) == e) {
      SetParent(head, p);
    } else if (Left(Parent(e)) == e) {
      SetLeft(Parent(e), p);
    } else {
      SetRight(Parent(e), p);
    }
    SetParent(p, Parent(e));
    // The successor takes over e's colour and e takes the successor's, so the test below sees the
    // colour that really left the tree.
    const uint8_t c = Colour(s, p);
    SetColour(s, p, Colour(s, e));
    SetColour(s, e, c);
  }
  // Taking out a red node changes no path's count of black nodes.
  if (Colour(s, e) != kBlack) return;
  for (; f != Root(tree) && Colour(s, f) == kBlack; fp = Parent(f)) {
    const int side = f == Left(fp) ? 0 : 1;  // where the short side is
    uint32_t w = Child(fp, 1 - side);
    // A red sibling is rotated above the parent first, so that the new sibling is black and the
    // cases below apply.
    if (Colour(s, w) == kRed) {
      SetColour(s, w, kBlack);
      SetColour(s, fp, kRed);
      Rotate(s, tree, fp, side);
      w = Child(fp, 1 - side);
    }
    if (IsNil(s, w)) {
      f = fp;
    } else if (Colour(s, Child(w, side)) == kBlack && Colour(s, Child(w, 1 - side)) == kBlack) {
      // Reddening the sibling evens the two sides, but the whole subtree is now one black node
      // short, so the loop goes on from the parent.
      SetColour(s, w, kRed);
      f = fp;
    } else {
      // The last rotation needs a red child on the sibling's far side; if the red one is on the
      // near side, it is rotated outwards first.
      if (Colour(s, Child(w, 1 - side)) == kBlack) {
        SetColour(s, Child(w, side), kBlack);
        SetColour(s, w, kRed);
        Rotate(s, tree, w, 1 - side);
        w = Child(fp, 1 - side);
      }
      SetColour(s, w, Colour(s, fp));
      SetColour(s, fp, kBlack);
      SetColour(s, Child(w, 1 - side), kBlack);
      Rotate(s, tree, fp, side);
      break;
    }
  }
  SetColour(s, f, kBlack);
}

// The nodes are not visited, so they must be freed beforehand or their addresses are lost.
void ResetHead(uint32_t tree) {
  const uint32_t head = Head(tree);
  SetParent(head, head);
  SetCount(tree, 0);
  SetLeft(head, head);
  SetRight(head, head);
}

}  // namespace game::tree
