// A font data block as the font file holds it, in a heap block of its own
// size, loaded into the FontSystem (the size taken from the allocation),
// then every text id of its index laid out by id into a small buffer and
// every text slot filled from ASCII and from a string; layout never writes
// past its capacity, and a refused block is left untouched. Input: the
// block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/heap.h"
#include "fuzz_support.h"
#include "game/draw2d/font_system.h"
#include "game/draw2d/layer_2d.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::GuestRef;
using game::GuestToHost;

constexpr uint32_t kLayout = 0x41000000;
constexpr uint32_t kLayoutBytes = 2048;
constexpr uint32_t kMark = 0xA5A5A5A5;
constexpr uint32_t kText = 0x41010000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  static const bool written = [] {
    game::WriteFontImageData();
    return true;
  }();
  (void)written;
  rex::memory::GeneralHeap().ResetForTesting();
  if (size < 4 || size > 0x100000) return 0;
  const uint32_t font = game::kFontSystem;
  vk8fuzz::ZeroGuest(font, sizeof(game::FontSystem));
  game::InitFontSystem(font);
  const uint32_t block = console::malloc(uint32_t(size));
  if (block == 0) std::abort();
  const uint32_t held = console::HeapBytesFrom(block);
  std::memcpy(GuestToHost(block), data, size);
  std::memset(GuestToHost(block + uint32_t(size)), 0, held - size);

  if (game::LoadFontData(font, block, 0) != 0) {
    if (std::memcmp(GuestToHost(block), data, size) != 0) std::abort();
    if (GuestRef<game::FontSystem>(font)->fontData != 0) std::abort();
    console::free(block);
    return 0;
  }
  auto f = GuestRef<game::FontSystem>(font);
  f->wrapWidth = 120;
  // Slots in both forms, then every id laid out (slot embeds reach them).
  rex::WriteGuestString(kText, "Slot 12 text, longer than any slot holds: 0123456789");
  for (uint32_t n = 0; n < game::kTextSlotCount; ++n) {
    const uint32_t slot = font + 412 + 72 * n;
    if (n % 2 == 0) {
      game::SetTextSlotAscii(font, slot, kText);
    } else {
      game::SetTextSlotFromString(font, slot, kText, int32_t(n % uint32_t(int32_t(f->faceCount))));
    }
  }
  const int32_t strings = f->stringCount;
  for (int32_t i = 0; i < strings && i < 4096; ++i) {
    const int32_t id = GuestRef<game::TextIndexEntry>(f->textIndex + 8 * uint32_t(i))->id;
    vk8fuzz::ZeroGuest(kLayout, kLayoutBytes + 4);
    game::Store<uint32_t>(kLayout + kLayoutBytes, kMark);
    const int32_t total = game::LayoutTextById(font, id, i % 3 == 0 ? 12 : 0, kLayout, kLayoutBytes);
    if (game::Load<uint32_t>(kLayout + kLayoutBytes) != kMark) std::abort();
    if (total > int32_t(kLayoutBytes)) std::abort();
    if (i % 5 == 0) game::SetTextSlotId(font, font + 412, id);
  }
  console::free(block);
  return 0;
}
