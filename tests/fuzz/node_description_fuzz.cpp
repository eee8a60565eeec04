// Node descriptions through the render side of view nodes. Input: a
// 344-byte state record (used as the mode-0 state record and as the full
// update record), then the description. The description goes into a heap
// block of its own size; a one-slot node list makes the node from it
// (checks, creation, parts, lights, sprites, emitters); the node is updated
// in list mode 0 and in mode 3, prepared, swapped, its light set run for
// every pass (start and fade), its sprites drawn and its lists cleared from
// the read half, and the effect node table's trails updated; then the list
// is destroyed: the heap holds what it held before (the trails' point slots
// are freed with the view nodes).
#include <cstdlib>
#include <cstring>

#include "console/heap.h"
#include "game/particle_effects/effect_constants_trails.h"
#include "game/particle_effects/effect_node_lists.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/effect_system.h"
#include "game/render_handlers/draw_state.h"
#include "game/view_render/node_parts.h"
#include "game/view_render/node_state.h"
#include "game/view_render/view_nodes.h"
#include "heap_input.h"
#include "rex/memory/guest_heap.h"
#include "view_node_fuzz.h"

namespace {
constexpr std::size_t kRecordBytes = sizeof(game::NodeUpdateRecord);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::ViewNodeGuest();
  game::WriteEffectHelperImageData();
  game::WriteTrailGlowImageData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  rex::memory::GeneralHeap().ResetForTesting();
  if (size < kRecordBytes + 4 || size > kRecordBytes + 0x40000) return 0;
  const uint32_t record = console::malloc(kRecordBytes);
  const uint32_t array = console::malloc(sizeof(NodeArray));
  if (record == 0 || array == 0) std::abort();
  std::memcpy(GuestToHost(record), data, kRecordBytes);
  const uint32_t file = vk8fuzz::HeapCopy(data + kRecordBytes, size - kRecordBytes);
  // The effect system's module-9 pair, its node table and a draw context
  // whose view matrix the trails read.
  const uint32_t pair = console::malloc(sizeof(EffectGroupC) + 4);
  const uint32_t context = console::malloc(sizeof(DrawContext) + sizeof(DrawState));
  if (pair == 0 || context == 0) std::abort();
  std::memset(GuestToHost(context), 0, sizeof(DrawContext) + sizeof(DrawState));
  auto state = GuestRef<DrawState>(context + sizeof(DrawContext));
  for (uint32_t i = 0; i < 16; ++i) state->view[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  GuestRef<DrawContext>(context)->drawState = context + sizeof(DrawContext);
  Store<uint32_t>(kCurrentDrawContext, context);
  const uint32_t holder = pair + sizeof(EffectGroupC);
  GuestRef<EffectGroupC>(pair)->nodeTableHolder = holder;
  GuestRef<EffectGroupC>(pair)->module9Object = 0;
  Store<uint32_t>(holder, 0);
  CreateEffectNodeTable(holder);
  EffectWorker()->groupC = pair;
  InitNodeArray(array);
  const uint64_t before = rex::memory::GeneralHeap().BytesInUse();
  if (CreateNodeArray(array, 1, 1) != 1) std::abort();
  if (CreateViewNode(array, 0, file, 0, 0) == 1) {
    const uint32_t node = Load<uint32_t>(GuestRef<NodeArray>(array)->slots + 4);
    for (uint32_t mode : {0u, 3u, 0u}) {
      if (mode == 0) {
        ClearNodeListMode(array);
      } else {
        SetNodeListMode(array, mode, 1);
      }
      UpdateViewObject(array, 0, record);
      CallGuest(VirtualRoutine(node, kNodePrepareSlot), node, 1u, 0u);
      SwapViewNodeBuffers(array);
      const uint32_t half = GetNodeReadHalf(node);
      for (uint32_t pass = 0; pass < 4; ++pass) StepEffectGroupSlot(node + 8320, half, pass);
      StepNodeLights(node);
      UpdateEffectGroupRecords(node + 8320, 0);
      DispatchNodeEvent(array, 0);
      UpdateEffectNodeList(holder);
    }
  }
  DestroyNodeList(array);
  if (rex::memory::GeneralHeap().BytesInUse() != before) std::abort();
  EffectWorker()->groupC = 0;
  Store<uint32_t>(kCurrentDrawContext, 0);
  DestroyEffectNodeTable(holder);
  console::free(pair);
  console::free(context);
  console::free(array);
  console::free(record);
  console::free(file);
  return 0;
}
