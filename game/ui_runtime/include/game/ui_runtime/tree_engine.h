// The red-black tree operations that every pool tree shares, by node shape:
// where the colour and nil bytes lie and how big a node is. The links are
// always {left, parent, right} at +0, +4, +8 and the value at +12.
#pragma once

#include <cstdint>

#include "game/support/guest.h"
#include "game/ui_runtime/pool_trees.h"

namespace game::tree {

struct Shape {
  uint32_t colour;
  uint32_t nil;
  uint32_t node_size;
};
inline constexpr Shape kWordShape{20, 21, 24};
inline constexpr Shape kNameWordShape{32, 33, 36};
inline constexpr Shape kPropertyShape{36, 37, 40};
inline constexpr Shape k44Shape{40, 41, 44};
inline constexpr uint32_t kValue = 12;

inline uint32_t Left(uint32_t n) { return Load<uint32_t>(n); }
inline uint32_t Parent(uint32_t n) { return Load<uint32_t>(n + 4); }
inline uint32_t Right(uint32_t n) { return Load<uint32_t>(n + 8); }
inline void SetLeft(uint32_t n, uint32_t v) { Store<uint32_t>(n, v); }
inline void SetParent(uint32_t n, uint32_t v) { Store<uint32_t>(n + 4, v); }
inline void SetRight(uint32_t n, uint32_t v) { Store<uint32_t>(n + 8, v); }
inline bool IsNil(const Shape& s, uint32_t n) { return Load<uint8_t>(n + s.nil) != 0; }
inline uint8_t Colour(const Shape& s, uint32_t n) { return Load<uint8_t>(n + s.colour); }
inline void SetColour(const Shape& s, uint32_t n, uint8_t c) { Store<uint8_t>(n + s.colour, c); }

inline uint32_t Head(uint32_t tree) { return GuestRef<PoolTree>(tree)->head; }
inline uint32_t Root(uint32_t tree) { return Parent(Head(tree)); }
inline uint32_t Count(uint32_t tree) { return GuestRef<PoolTree>(tree)->count; }
inline void SetCount(uint32_t tree, uint32_t n) { GuestRef<PoolTree>(tree)->count = n; }

inline GuestRef<TreeIterator> Iter(uint32_t iterator) { return GuestRef<TreeIterator>(iterator); }
inline uint32_t SetIterator(uint32_t result, uint32_t tree, uint32_t node) {
  Iter(result)->tree = tree;
  Iter(result)->node = node;
  return result;
}

uint32_t Min(const Shape& s, uint32_t n);
uint32_t Max(const Shape& s, uint32_t n);
void RotateLeft(const Shape& s, uint32_t tree, uint32_t x);
void RotateRight(const Shape& s, uint32_t tree, uint32_t x);

// The iterator steps in place; a misuse traps and leaves the iterator.
void Next(const Shape& s, uint32_t iterator);
// `trap_before_first`: stepping back from the first node traps (and stays)
// instead of giving the head.
void Prev(const Shape& s, uint32_t iterator, bool trap_before_first);

// Traps when the iterators' tree words are 0 or differ; true when they may be
// compared.
bool Comparable(uint32_t a, uint32_t b);

// Links a new node (its links and value already written, the count already
// raised) under `parent` and rebalances; the root ends black.
void LinkAndRebalance(const Shape& s, uint32_t tree, bool add_left, uint32_t parent, uint32_t node);
// Unlinks a node (not the head) and rebalances; the node itself is left to
// the caller (its value to release, its block to free).
void UnlinkAndRebalance(const Shape& s, uint32_t tree, uint32_t e);

// Raises the length error when the tree's count is not below the pool's
// free bytes - 1.
void CheckInsertLength(uint32_t tree);

// Calls `release`(node) for every node of the subtree: the right subtree
// first, then the node, then on to its left child.
template <typename Release> void EraseSubtree(const Shape& s, uint32_t node, Release release) {
  while (!IsNil(s, node)) {
    EraseSubtree(s, Right(node), release);
    const uint32_t left = Left(node);
    release(node);
    node = left;
  }
}

// The lower bound under a "node's value orders before the key" test.
template <typename Below> uint32_t LowerBound(const Shape& s, uint32_t tree, Below below) {
  uint32_t result = Head(tree);
  uint32_t node = Root(tree);
  while (!IsNil(s, node)) {
    if (below(node + kValue)) {
      node = Right(node);
    } else {
      result = node;
      node = Left(node);
    }
  }
  return result;
}

// The tree after a clear: the root's subtree gone, the head linked to itself.
void ResetHead(uint32_t tree);

}  // namespace game::tree
