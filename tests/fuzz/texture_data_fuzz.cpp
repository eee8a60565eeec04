// Texture data blocks as the game files hold them, in a heap block of the
// input's size: the header turned big-endian when its magic reads
// otherwise (as the registry's reader does), then the texture prepared.
// Whatever is made must come from inside the block. Input: the block.
#include <cstdlib>
#include <cstring>

#include "console/d3d.h"
#include "console/d3d_resources.h"
#include "console/heap.h"
#include "fuzz_support.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_handlers/texture_data.h"
#include "rex/memory/guest_heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::Guest();
  rex::memory::GeneralHeap().ResetForTesting();
  rex::memory::PhysicalHeap().ResetForTesting();
  if (size == 0 || size > 0x100000) return 0;
  const uint32_t block = console::malloc(uint32_t(size));
  const uint32_t entry = console::malloc(sizeof(TextureEntry));
  if (block == 0 || entry == 0) std::abort();
  std::memcpy(rex::GuestToHost(block), data, size);
  const uint32_t held = console::HeapBytesFrom(block);
  std::memset(rex::GuestToHost(block + uint32_t(size)), 0, held - size);
  GuestRef<TextureEntry>(entry)->texture = 0;
  GuestRef<TextureEntry>(entry)->pixelMemory = 0;

  if (held >= 4 && Load<uint32_t>(block) != kTextureDataMagic) SwapTextureDataHeader(block);
  const uint32_t copy = CreateTextureFromPixels(entry, block);
  const auto header = GuestRef<TextureDataBlock>(block);
  if (copy != 0) {
    const uint64_t bytes = uint64_t(header->imageSize) + sizeof(TextureDataBlock);
    if (header->kind != kTextureDataImageFile || bytes > held || console::HeapBytesFrom(copy) < bytes ||
        std::memcmp(rex::GuestToHost(copy), rex::GuestToHost(block), bytes) != 0) {
      std::abort();
    }
    console::free(copy);
  }
  const uint32_t texture = GuestRef<TextureEntry>(entry)->texture;
  if (texture != 0) {
    const auto t = GuestRef<console::TextureHeader>(texture);
    const uint32_t memory = GuestRef<TextureEntry>(entry)->pixelMemory;
    if (copy != 0 || memory == 0 || t->BaseAddress != memory ||
        uint64_t(t->DataSize) + kRawTexturePixels > held || console::HeapBytesFrom(memory) < t->DataSize) {
      std::abort();
    }
    ReleaseTextureRecordResources(entry);
  } else if (GuestRef<TextureEntry>(entry)->pixelMemory != 0) {
    std::abort();
  }
  console::free(entry);
  console::free(block);
  return 0;
}
