// Geometry blocks as the game files hold them, in a heap block of the
// input's size: prepared (byte order, relocation) when they fit, left as
// they are when not, and then their part table and materials built. A
// prepared block must hold only links into itself; preparing it again
// changes nothing. Input: the block.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/heap.h"
#include "fuzz_support.h"
#include "game/render_handlers/draw_objects.h"
#include "game/render_handlers/geometry_blocks.h"
#include "game/render_handlers/materials.h"
#include "rex/memory/guest_heap.h"

namespace {

using namespace game;

uint32_t g_start = 0, g_end = 0;

// A link of the prepared block, `size` bytes at `address`, must lie in it.
void Inside(uint64_t address, uint64_t size) {
  if (address < g_start || address + size > g_end) std::abort();
}

void CheckPrepared(uint32_t block) {
  if (CheckGeometryBlockMagic(block) != 0) std::abort();
  const auto h = GuestRef<GeometryBlockHeader>(block);
  const uint32_t parts = h->partSection, materials = h->materialSection;
  const uint32_t vertices = h->vertexSection, indices = h->indexSection;
  for (uint32_t section : {parts, materials, vertices, indices}) Inside(section, 8);
  const uint32_t m = Load<uint32_t>(materials + 4);
  Inside(materials, 8 + 4 * uint64_t(m));
  for (uint32_t i = 0; i < m; ++i) Inside(Load<uint32_t>(materials + 8 + 4 * i), sizeof(MaterialRecordHead));
  const uint32_t n = Load<uint32_t>(parts + 4);
  Inside(parts, 8 + 4 * uint64_t(n));
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t part = Load<uint32_t>(parts + 8 + 4 * i);
    if (part == 0) continue;
    Inside(part, sizeof(PartSourceRecord));
    Inside(GuestRef<PartSourceRecord>(part)->material, sizeof(MaterialRecordHead));
  }
  const uint32_t k = Load<uint32_t>(vertices + 4);
  Inside(vertices, 8 + 12 * uint64_t(k));
  const uint32_t j = Load<uint32_t>(indices + 4);
  Inside(indices, 8 + 8 * uint64_t(j));
  for (uint32_t i = 0; i < j; ++i) {
    const auto list = GuestRef<IndexListRecord>(indices + 8 + 8 * i);
    if (list->indices != 0) Inside(list->indices, 2 * uint64_t(uint32_t(list->count)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  rex::memory::GeneralHeap().ResetForTesting();
  if (size < 4 || size > 0x100000) return 0;
  const uint32_t block = console::malloc(uint32_t(size));
  if (block == 0) std::abort();
  const uint32_t held = console::HeapBytesFrom(block);
  std::memcpy(GuestToHost(block), data, size);
  std::memset(GuestToHost(block + uint32_t(size)), 0, held - size);
  g_start = block;
  g_end = block + held;

  if (!PrepareGeometryBlock(block)) {
    if (std::memcmp(GuestToHost(block), data, size) != 0) std::abort();
    console::free(block);
    return 0;
  }
  CheckPrepared(block);
  const std::vector<uint8_t> prepared(GuestToHost(block), GuestToHost(block) + held);
  if (!PrepareGeometryBlock(block) || std::memcmp(GuestToHost(block), prepared.data(), held) != 0) std::abort();

  // The part table and its materials (no index set: no device here).
  const uint32_t table = console::OperatorNew(sizeof(DrawPartTable));
  if (table == 0) std::abort();
  BuildDrawPartTable(table, GuestRef<GeometryBlockHeader>(block)->partSection, 0, 0, 0);
  ReleaseDrawPartTable(table);
  console::OperatorDelete(table);
  console::free(block);
  return 0;
}
