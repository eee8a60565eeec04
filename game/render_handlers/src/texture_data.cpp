/*
 * Checks blocks of texture data and turns them into a copy or a texture. CreateTextureFromPixels
 * measures the block with HeapBytesFrom, then either returns a heap copy of an image file or
 * builds a header and pixel memory from a raw description and stores both in the entry.
 * SwapTextureDataHeader reverses the byte order of the header fields in place; a block in the
 * other order has to pass through it first. Sizes are compared in 64 bits, and refusals are logged
 * with the block's key.
 */
#include "game/render_handlers/texture_data.h"

#include <bit>
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/d3d_extension.h"
#include "console/d3d_formats.h"
#include "console/d3d_resources.h"
#include "console/heap.h"
#include "game/render_handlers/resource_map.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "handler_internal.h"

namespace game {

namespace {

constexpr uint32_t kHeaderBytes = sizeof(TextureDataBlock);
using handler_internal::kTexturePool;
constexpr uint32_t kNoMipOffset = uint32_t(-1);
constexpr uint32_t kAnywhere = uint32_t(-1);
constexpr uint32_t kCubeFaces = 6;
constexpr uint32_t kTextureHeaderBytes = sizeof(console::TextureHeader);

template <typename... Args> void Refuse(uint32_t key, fmt::format_string<Args...> what, Args&&... args) {
  if (auto* log = CoreLogger()) {
    log->error("[textures] texture data of key {:08X}: {}; refused", key, fmt::format(what, std::forward<Args>(args)...));
  }
}

// The key of a block of `held` bytes, 0 when even that is not held.
uint32_t KeyOf(uint32_t block, uint64_t held) {
  // The length is tested before the read, so a truncated block can still be reported. A returned 0
  // may also be a real key of 0.
  return held >= offsetof(TextureDataBlock, key) + 4 ? Load<uint32_t>(block + offsetof(TextureDataBlock, key)) : 0;
}

// Fills the texture header for the description and returns the bytes its
// data needs (0: impossible).
uint32_t SetTextureHeader(uint32_t header, const RawTextureDescription& d) {
  // A cube passes only its width, since its faces are square. The default branch takes volumes;
  // DescriptionFault has to have ruled out other values by then.
  switch (d.dimension) {
    case kTextureDimension2D:
      return console::XgSetTextureHeaderA(d.width, d.height, d.levels, 0, d.format, kTexturePool, 0, kNoMipOffset, 0,
                                          header, 0, 0);
    case kTextureDimensionCube:
      return console::XgSetTextureHeaderB(d.width, d.levels, 0, d.format, kTexturePool, 0, kNoMipOffset, header, 0, 0);
    default:
      return console::XgSetTextureHeaderC(d.width, d.height, d.depth, d.levels, 0, d.format, kTexturePool, 0,
                                          kNoMipOffset, header, 0, 0);
  }
}

// The reason a raw description cannot be built, or nullptr.
const char* DescriptionFault(const RawTextureDescription& d) {
  const uint32_t dimension = d.dimension;
  // The range test relies on the dimension constants being consecutive, with 2D first and volume
  // last.
  if (dimension < kTextureDimension2D || dimension > kTextureDimensionVolume) return "unknown dimension";
  // Zero is refused along with values above the limit.
  auto within = [](uint32_t value, uint32_t limit) { return value >= 1 && value <= limit; };
  if (!within(d.width, console::kMaxTextureEdge)) return "width out of range";
  if (dimension != kTextureDimensionCube && !within(d.height, console::kMaxTextureEdge)) {
    return "height out of range";
  }
  if (dimension == kTextureDimensionVolume && !within(d.depth, console::kMaxVolumeDepth)) return "depth out of range";
  if (!within(d.levels, console::kMaxTextureLevels)) return "level count out of range";
  return nullptr;
}

// Copies the faces of a cube: each face level after level, a packed mip
// tail as one block. False when the source would run past `end`.
bool CopyCubeFaces(uint32_t header, uint32_t levels, uint32_t edge, uint32_t height, uint32_t source,
                   uint64_t end) {
  const uint32_t tail = console::XgGetTileLayout(edge, height, 0);
  GuestStackFrame frame;
  // One scratch buffer serves the layout, lock and tile calls below, so each result must be read
  // before the next call.
  const uint32_t out = frame.Allocate(4 * console::TileLayoutWords::kCount);
  // Each copy advances the source, so faces and levels must be visited in the order they are
  // stored. The sum is formed in 64 bits and cannot wrap past the end test.
  auto copy = [&](uint32_t destination, uint32_t bytes) {
    if (uint64_t(source) + bytes > end) return false;
    std::memmove(GuestToHost(destination), GuestToHost(source), bytes);
    source += bytes;
    console::InvalidateResourceRange(header, 0);
    return true;
  };
  for (uint32_t face = 0; face < kCubeFaces; ++face) {
    for (uint32_t level = 0; level < levels; ++level) {
      // The first level in the tail brings the rest with it. With 8 levels and a tail at 5, levels
      // 0 to 4 are copied singly, level 5 copies the tail block and the loop moves on to the next
      // face. A texture of one level is always copied as a level.
      if (level >= tail && levels > 1) {
        console::ComputeTextureLayout(header, face, level, out);
        if (!copy(Load<uint32_t>(out), Load<uint32_t>(out + 4))) return false;
        break;
      }
      console::LockCubeFaceRect(header, face, level, out, 0, 0);
      // Read before the next call, which is handed the same buffer.
      const uint32_t destination = Load<uint32_t>(out + 4);
      const uint32_t bytes = console::XgTileHelperEntry(header, level, out);
      if (destination == 0 || !copy(destination, bytes)) return false;
    }
  }
  return true;
}

// The result holds the header and the image together and belongs to the caller, who has to release
// it. Every refusal returns 0.
uint32_t CopyImageFile(uint32_t block, uint64_t held, uint32_t key) {
  const uint32_t size = GuestRef<TextureDataBlock>(block)->imageSize;
  if (size == 0) {
    Refuse(key, "empty image file");
    return 0;
  }
  // Widened first: a size of 0xFFFFFFFF plus the header would wrap to a small number in 32 bits
  // and pass the test.
  const uint64_t bytes = uint64_t(size) + kHeaderBytes;
  if (bytes > held) {
    Refuse(key, "image file of {} bytes runs past the {} bytes held", size, held - kHeaderBytes);
    return 0;
  }
  const uint32_t copy = console::malloc(uint32_t(bytes));
  if (copy == 0) {
    Refuse(key, "no memory for a copy of {} bytes", bytes);
    return 0;
  }
  std::memmove(GuestToHost(copy), GuestToHost(block), bytes);
  return copy;
}

// The entry is written only at the very end, so a refusal leaves it as it was.
void BuildRawTexture(uint32_t entry, uint32_t block, uint64_t held, uint32_t key) {
  const RawTextureDescription d = *GuestRef<RawTextureDescription>(block + kHeaderBytes);
  if (const char* fault = DescriptionFault(d)) {
    Refuse(key, "{} (dimension {}, {} x {} x {}, {} levels)", fault, uint32_t(d.dimension), uint32_t(d.width),
           uint32_t(d.height), uint32_t(d.depth), uint32_t(d.levels));
    return;
  }
  // The size first, on a scratch header, so that a refusal allocates nothing.
  uint32_t bytes = 0;
  {
    GuestStackFrame frame;
    bytes = SetTextureHeader(frame.Allocate(kTextureHeaderBytes), d);
  }
  if (bytes == 0) {
    Refuse(key, "format {:08X} cannot make that texture", uint32_t(d.format));
    return;
  }
  // The pixels start at kRawTexturePixels, so 4096 bytes of data need a block of at least that
  // offset plus 4096.
  if (uint64_t(kRawTexturePixels) + bytes > held) {
    Refuse(key, "{} bytes of pixels run past the {} bytes held", bytes, held - kRawTexturePixels);
    return;
  }
  const uint32_t header = console::malloc(kTextureHeaderBytes);
  // If the header could not be allocated this is 0 too, so the one test below covers both
  // failures.
  const uint32_t memory =
      header != 0 ? console::XPhysicalAlloc(bytes, kAnywhere, 0, kTexturePixelProtection) : 0;
  if (memory == 0) {
    console::free(header);
    Refuse(key, "no memory for a texture of {} bytes", bytes);
    return;
  }
  // The same description that was measured on the scratch header now fills the real one, so the
  // allocated size matches it.
  SetTextureHeader(header, d);
  console::XgSetTextureHeaderD(header, memory);
  const uint32_t pixels = block + kRawTexturePixels;
  if (d.dimension == kTextureDimensionCube) {
    // The total was checked; the faces are checked as they are copied too.
    CopyCubeFaces(header, d.levels, d.width, d.height, pixels, uint64_t(block) + held);
  } else {
    std::memmove(GuestToHost(memory), GuestToHost(pixels), bytes);
  }
  // From here on the entry holds the only record of both allocations.
  auto e = GuestRef<TextureEntry>(entry);
  e->texture = header;
  e->pixelMemory = memory;
}

}  // namespace

// Only an image file gives a non-zero result, the address of its copy. Raw data returns 0 whether
// it was built or refused; success shows in the entry's fields.
uint32_t CreateTextureFromPixels(uint32_t entry, uint32_t block) {
  const uint64_t held = console::HeapBytesFrom(block);
  const uint32_t key = KeyOf(block, held);
  if (held < kHeaderBytes) {
    Refuse(key, "the block is shorter than its header ({} bytes held)", held);
    return 0;
  }
  // This path needs neither a texture description nor an entry, so both are tested only after it.
  if (GuestRef<TextureDataBlock>(block)->kind == kTextureDataImageFile) return CopyImageFile(block, held, key);
  if (held < kRawTexturePixels) {
    Refuse(key, "the block is shorter than its texture description ({} bytes held)", held);
    return 0;
  }
  if (entry == 0) {
    Refuse(key, "no texture entry");
    return 0;
  }
  BuildRawTexture(entry, block, held, key);
  return 0;
}

// Works in place, so a second call undoes the first. All checks come before the first store, and a
// refused block stays unchanged.
void SwapTextureDataHeader(uint32_t block) {
  const uint64_t held = console::HeapBytesFrom(block);
  // The stored key is still in the other byte order and is swapped here for the log only.
  const uint32_t key = rex::ByteSwap(KeyOf(block, held));
  if (held < kHeaderBytes) {
    Refuse(key, "the block is shorter than its header ({} bytes held)", held);
    return;
  }
  auto swap32 = [&](uint32_t at) { Store<uint32_t>(block + at, rex::ByteSwap(Load<uint32_t>(block + at))); };
  auto swap16 = [&](uint32_t at) { Store<uint16_t>(block + at, rex::ByteSwap(Load<uint16_t>(block + at))); };
  // The kind must be worked out before the fields are swapped, because it decides how far the swap
  // reaches. A stored 0x0100 reads as kind 1.
  const bool image_file = rex::ByteSwap(Load<uint16_t>(block + 4)) == kTextureDataImageFile;
  if (!image_file && held < kRawTexturePixels) {
    Refuse(key, "the block is shorter than its texture description ({} bytes held)", held);
    return;
  }
  swap32(0);
  swap16(4);
  swap16(6);
  swap32(8);
  swap32(12);
  if (!image_file) {
    // The description is treated as 32-bit words throughout; the pixels after it are not touched.
    for (uint32_t at = kHeaderBytes; at < kRawTexturePixels; at += 4) swap32(at);
  }
}

}  // namespace game
