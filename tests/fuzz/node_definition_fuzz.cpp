// View node definitions (model files) in a heap block of the input's size
// through the view nodes: a node array of one slot, the slot's node made
// from the definition (its element record attached, its animator record and
// part table checked against the block), its write half prepared in each
// state over two flips, its animators and parts stepped and an event sent,
// then the list destroyed: the heap holds what it held before. Input: the
// definition.
#include <cstdlib>
#include <cstring>

#include "console/heap.h"
#include "game/view_render/node_parts.h"
#include "game/view_render/view_nodes.h"
#include "heap_input.h"
#include "rex/memory/guest_heap.h"
#include "view_node_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::ViewNodeGuest();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  rex::memory::GeneralHeap().ResetForTesting();
  if (size < 4 || size > 0x40000) return 0;
  const uint32_t file = vk8fuzz::HeapCopy(data, size);
  const uint32_t array = console::malloc(sizeof(NodeArray));
  if (array == 0) std::abort();
  InitNodeArray(array);
  const uint64_t before = rex::memory::GeneralHeap().BytesInUse();
  if (CreateNodeArray(array, 1, 1) != 1) std::abort();
  if (CreateViewNode(array, 0, file, 0, 0) == 1) {
    const uint32_t node = Load<uint32_t>(GuestRef<NodeArray>(array)->slots + 4);
    for (int8_t state : {1, 0, -1, 1}) {
      GuestRef<ViewNode>(node)->state = state;
      CallGuest(VirtualRoutine(node, kNodePrepareSlot), node, 1u, 0u);
      SwapViewNodeBuffers(array);
      StepNodeAnimators(node);
      DispatchNodeEvent(array, 0);
    }
  }
  DestroyNodeList(array);
  if (rex::memory::GeneralHeap().BytesInUse() != before) std::abort();
  console::free(array);
  console::free(file);
  return 0;
}
