// Texture packs as the game files hold them, in a heap block of the input's
// size, handed to the texture registry: the pack's table and image headers
// are checked against the block, each image's header is read (turned
// big-endian when it reads reversed) and its texture prepared. A refused
// pack is left as it was and registers nothing; an accepted one registers
// only keys its images name, each with a TextureEntry. Input: the pack.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/heap.h"
#include "fuzz_support.h"
#include "game/render_handlers/resource_map.h"
#include "game/scene/texture_registry.h"
#include "rex/memory/guest_heap.h"

namespace {

constexpr uint32_t kCapacity = 64;
constexpr uint32_t kGroup = 3;

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::Guest();
  rex::memory::GeneralHeap().ResetForTesting();
  rex::memory::PhysicalHeap().ResetForTesting();
  if (size == 0 || size > 0x100000) return 0;
  vk8fuzz::ZeroGuest(kSceneDataBlock, 0x400);
  vk8fuzz::ZeroGuest(kTextureTable, sizeof(ResourceMap));
  CreateResourceGroup(kTextureRegistry);
  ConstructResourceMap(kTextureTable);
  Check(InitResourceMap(kCapacity) == 1);

  const uint32_t pack = console::malloc(uint32_t(size));
  Check(pack != 0);
  std::memcpy(rex::GuestToHost(pack), data, size);
  const uint32_t held = console::HeapBytesFrom(pack);
  std::memset(rex::GuestToHost(pack + uint32_t(size)), 0, held - size);
  const std::vector<uint8_t> before(rex::GuestToHost(pack), rex::GuestToHost(pack) + held);

  const uint32_t accepted = AcquireNamedTextureEx(pack, kGroup);
  const auto slots = GuestRef<ResourceMap>(kTextureRegistry)->pool;
  const uint32_t keys = GetTextureGroupCount(kGroup);
  if (accepted == 0) {
    Check(std::memcmp(before.data(), rex::GuestToHost(pack), held) == 0);
    Check(slots.usedCount == 0 && keys == 0);
  } else {
    Check(slots.usedCount == keys);
    for (uint32_t i = 0; i < keys; ++i) {
      const uint32_t key = GetTextureGroupKey(kGroup, i);
      const uint32_t entry = FindTextureInMap(key);
      Check(key != 0 && entry != 0 && Load<uint32_t>(entry) != 0);
    }
  }
  ReleaseResourceMap();
  return 0;
}
