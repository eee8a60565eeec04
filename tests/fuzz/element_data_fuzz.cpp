// Screen element data as the HUD layout package holds it: a named-entry
// block bound to an element (only whole records inside the block are
// counted and read), every name of the built table searched, the table
// released, then a texture list whose textures are acquired under group 5
// (records and images only inside the list's allocation). Both blocks stay
// as they were. Input: a big-endian word n, n bytes of named-entry block,
// the rest the texture list.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/heap.h"
#include "fuzz_support.h"
#include "heap_input.h"
#include "game/render_handlers/resource_map.h"
#include "game/scene/texture_registry.h"
#include "game/screen_elements/screen_element.h"
#include "rex/memory/guest_heap.h"

namespace {

constexpr uint32_t kElement = 0x41000000;

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::Guest();
  rex::memory::GeneralHeap().ResetForTesting();
  rex::memory::PhysicalHeap().ResetForTesting();
  if (size < 4 || size > 0x100000) return 0;
  uint32_t named = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
  if (named > size - 4) named = uint32_t(size - 4);
  const uint8_t* named_bytes = data + 4;
  const uint8_t* list_bytes = named_bytes + named;
  const std::size_t list_size = size - 4 - named;

  vk8fuzz::ZeroGuest(kElement, sizeof(ScreenElement));
  const uint32_t block = vk8fuzz::HeapCopy(named_bytes, named);
  const int32_t bound = BindElementData(kElement, block, named);
  auto e = GuestRef<ScreenElement>(kElement);
  Check(bound == (block == 0 ? 1 : 0));
  const int32_t count = e->namedEntryCount;
  // Each counted record takes at least 12 bytes of the block.
  Check(count >= 0 && uint64_t(count) * 12 <= named);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t record = e->namedEntries + 12 * uint32_t(i);
    const uint32_t name = Load<uint32_t>(record);
    Check(name != 0);
    // The first record of that name is found, with its first entry.
    const uint32_t found = FindElementEntry(kElement, name);
    Check(found != 0 && found <= record);
    Check(FindElementEntryByName(kElement, name) == Load<int32_t>(found + 4));
  }
  // A second bind of the same block builds the same table again.
  Check(BindElementData(kElement, block, named) == bound);
  Check(int32_t(e->namedEntryCount) == count);
  ReleaseElementEntries(kElement);
  Check(e->namedEntries == 0u);
  if (block != 0) {
    Check(std::memcmp(rex::GuestToHost(block), named_bytes, named) == 0);
    console::free(block);
  }

  vk8fuzz::ZeroGuest(kSceneDataBlock, 0x400);
  vk8fuzz::ZeroGuest(kTextureTable, sizeof(ResourceMap));
  CreateResourceGroup(kTextureRegistry);
  ConstructResourceMap(kTextureTable);
  Check(InitResourceMap(64) == 1);
  const uint32_t list = vk8fuzz::HeapCopy(list_bytes, list_size);
  if (list != 0) {
    Check(LookupElementResources(list) == 0);
    for (uint32_t i = 0; i < GetTextureGroupCount(kElementTextureGroup); ++i) {
      // Every key of the group is one a record named, with its entry.
      const uint32_t key = GetTextureGroupKey(kElementTextureGroup, i);
      bool named = false;
      const uint64_t held = console::HeapBytesFrom(list);
      const int32_t count = Load<int32_t>(list + kTextureListCount);
      for (uint64_t r = 0; r < uint64_t(count > 0 ? count : 0) && 8 + 12 * (r + 1) <= held; ++r) {
        named = named || kElementTextureKeyBase + Load<uint32_t>(list + 8 + 12 * uint32_t(r) + 4) == key;
      }
      Check(named && FindTextureInMap(key) != 0);
    }
    console::free(list);
  }
  ReleaseResourceMap();
  return 0;
}
