/*
 * Fills in graphics-state nodes and list heads in guest memory and links one global pair. The
 * node's initialiser must run before the head's, because it clears all nine words, including the
 * link back to the head.
 */
#include "game/graphics_state/graphics_state.h"

#include "rex/memory/guest_heap.h"

namespace game {

void InitGraphicsStateNode(uint32_t node, uint32_t value) {
  auto n = GuestRef<GraphicsStateNode>(node);
  for (auto& word : n->words) word = 0;
  // Value 108 gives 0x3600 after the shift and 0x403600 with the kind bit. Bits above the low
  // seven are dropped.
  n->words[2] = ((value & kNodeValueMask) << kNodeValueShift) | kNodeKindBit;
}

void InitListHead(uint32_t head, uint32_t node) {
  auto h = GuestRef<GraphicsListHead>(head);
  for (auto& word : h->words) word = 0;
  h->words[4] = node;
  h->words[0] = uint32_t(h->words[0]) | kListHeadBit;
  GuestRef<GraphicsStateNode>(node)->words[1] = head;
}

uint32_t ReturnZeroStub() { return 0; }
uint32_t GetWordAt16(uint32_t object) { return Load<uint32_t>(object + 16); }
uint32_t GetWordAt20(uint32_t object) { return Load<uint32_t>(object + 20); }

uint32_t GraphicsStateNodeObject() {
  // Allocated on the first call; later calls return the same address.
  static const uint32_t node = rex::memory::AllocateGuestData(sizeof(GraphicsStateNode));
  return node;
}

uint32_t GraphicsListHeadObject() {
  static const uint32_t head = rex::memory::AllocateGuestData(sizeof(GraphicsListHead));
  return head;
}

void GraphicsStateNodeInitialiser() { InitGraphicsStateNode(GraphicsStateNodeObject(), kGlobalNodeValue); }

void GraphicsListHeadInitialiser() { InitListHead(GraphicsListHeadObject(), GraphicsStateNodeObject()); }

}  // namespace game
