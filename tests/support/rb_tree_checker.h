// Shared test support: checks a pool tree (the UI runtime's red-black trees
// with a head node) for every invariant: a black root, no red node with a
// red child, equal black heights, parent links, the head's root, leftmost
// and rightmost links, the element count, and strict key order. Returns an
// empty text when the tree is sound, else what is wrong.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rex/memory.h"

namespace vk8test {

struct TreeNodeShape {
  uint32_t colour;  // offset of the colour byte (0 red, 1 black)
  uint32_t nil;     // offset of the nil byte (1 only in the head)
};

// `less`(a, b): 1 when the value at node a + 12 orders before the value at
// node b + 12. `nodes`, when given, receives the nodes in order.
inline std::string CheckRedBlackTree(uint32_t tree, TreeNodeShape shape,
                                     const std::function<bool(uint32_t, uint32_t)>& less,
                                     std::vector<uint32_t>* nodes = nullptr) {
  auto left = [](uint32_t n) { return rex::Load<uint32_t>(n); };
  auto parent = [](uint32_t n) { return rex::Load<uint32_t>(n + 4); };
  auto right = [](uint32_t n) { return rex::Load<uint32_t>(n + 8); };
  auto nil = [&](uint32_t n) { return rex::Load<uint8_t>(n + shape.nil) != 0; };
  auto red = [&](uint32_t n) { return rex::Load<uint8_t>(n + shape.colour) == 0; };
  const uint32_t head = rex::Load<uint32_t>(tree + 4);
  const uint32_t count = rex::Load<uint32_t>(tree + 8);
  if (head == 0 || !nil(head)) return "the head is missing or not marked";
  if (red(head)) return "the head is red";
  const uint32_t root = parent(head);
  std::vector<uint32_t> order;
  std::string error;
  // Returns the black height of the subtree, -1 on an error.
  std::function<int(uint32_t, uint32_t, int)> walk = [&](uint32_t n, uint32_t up, int depth) -> int {
    if (nil(n)) return n == head ? 1 : (error = "a child link names another nil node", -1);
    if (depth > 64) return error = "the tree is too deep (a cycle?)", -1;
    if (parent(n) != up) return error = "a parent link is wrong", -1;
    if (red(n) && ((!nil(left(n)) && red(left(n))) || (!nil(right(n)) && red(right(n))))) {
      return error = "a red node has a red child", -1;
    }
    const int lh = walk(left(n), n, depth + 1);
    if (lh < 0) return -1;
    order.push_back(n);
    const int rh = walk(right(n), n, depth + 1);
    if (rh < 0) return -1;
    if (lh != rh) return error = "the black heights differ", -1;
    return lh + (red(n) ? 0 : 1);
  };
  if (root == head) {
    if (left(head) != head || right(head) != head) return "an empty tree's head links are not its own";
  } else {
    if (red(root)) return "the root is red";
    if (walk(root, head, 0) < 0) return error;
    if (left(head) != order.front()) return "the head's left is not the leftmost node";
    if (right(head) != order.back()) return "the head's right is not the rightmost node";
    for (std::size_t i = 1; i < order.size(); ++i) {
      if (!less(order[i - 1], order[i])) return "the nodes are out of order";
    }
  }
  if (order.size() != count) return "the count is " + std::to_string(count) + ", the tree holds " + std::to_string(order.size());
  if (nodes) *nodes = order;
  return {};
}

}  // namespace vk8test
