/*
 * Carries out the texture commands: loading, registering, creating, updating, removing and
 * unbinding. The first three enter the key in the texture table before anything else, and a key
 * that is refused gets no texture. A texture's address sits in the first word of its entry, where
 * the loaders and the create call are told to put it and where an update looks for it. An entry
 * address of 0 stands for a failed allocation and is checked before a texture is made.
 */
#include "game/render_handlers/texture_packets.h"

#include <cstring>

#include <spdlog/spdlog.h>

#include "console/d3d.h"
#include "console/d3d_extension.h"
#include "console/d3d_resources.h"
#include "console/heap.h"
#include "game/graphics_device/render_globals.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_handlers/texture_data.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "handler_internal.h"

namespace game {

namespace {

constexpr uint32_t kTextureSamplers = 8;
using handler_internal::kTexturePool;
// Loader arguments: the file's size without rounding, the default size,
// the file's format, the default filters.
constexpr uint32_t kFileSizeUnrounded = uint32_t(-2);
constexpr uint32_t kDefault = uint32_t(-1);
// Where a DDS image keeps its second capabilities word, and the header's size.
constexpr uint32_t kDdsCaps2Offset = 112;
constexpr uint32_t kDdsHeaderBytes = 128;
// "DDS " as the first four bytes read as a big-endian word.
constexpr uint32_t kDdsMagicWord = 0x44445320;
// DDS words are little-endian but are loaded big-endian here, so the bits appear byte-swapped: the
// volume flag 0x200000 is stored as 00 00 20 00 and reads as 0x2000, the cube flag 0x200 reads as
// 0x20000.
constexpr uint32_t kDdsVolumeBit = 0x2000;
constexpr uint32_t kDdsCubeBit = 0x20000;
constexpr uint32_t kDdsKindVolume = 1;
constexpr uint32_t kDdsKindCube = 2;

using handler_internal::Device;

template <typename... Args> void Warn(fmt::format_string<Args...> what, Args&&... args) {
  if (auto* log = CoreLogger()) log->warn(what, std::forward<Args>(args)...);
}

// Enters the key with the entry; false (logged) when the key is present or
// the table is full.
bool EnterKey(uint32_t entry, uint32_t key, const char* packet) {
  GuestStackFrame frame;
  const uint32_t zero = frame.Allocate(4);
  Store<uint32_t>(zero, 0);
  // The slot is created holding 0 and receives the entry only after the insertion succeeded, so a
  // key already present keeps its old entry.
  const uint32_t slot = InsertResourceSlot(kTextureTable, key, zero);
  if (slot == 0) {
    Warn("[textures] {}: key {:08X} not entered (present, or the table is full); no texture made", packet, key);
    return false;
  }
  Store<uint32_t>(slot, entry);
  return true;
}

// Loads the image file of a kind-1 copy into the entry.
void LoadImageFile(uint32_t entry, uint32_t file, uint32_t key) {
  const uint64_t held = console::HeapBytesFrom(file);
  if (held < sizeof(TextureDataBlock)) {
    Warn("[textures] packet 42: key {:08X}: the file is not a whole allocation; not loaded", key);
    return;
  }
  auto header = GuestRef<TextureDataBlock>(file);
  // Any other kind has no image to decode and is passed over without a log line.
  if (header->kind != kTextureDataImageFile) return;
  const uint32_t size = header->imageSize;
  if (sizeof(TextureDataBlock) + uint64_t(size) > held) {
    Warn("[textures] packet 42: key {:08X}: image of {} bytes runs past its copy; not loaded", key, size);
    return;
  }
  // The key is already in the table at this point and stays there with an entry of 0.
  if (entry == 0) {
    Warn("[textures] packet 42: key {:08X} has no entry; not loaded", key);
    return;
  }
  const uint32_t image = file + uint32_t(sizeof(TextureDataBlock));
  // Anything that is not a DDS volume or cube, PNG and JPEG included, takes the default branch.
  switch (GetDdsTextureKind(image, size)) {
    case kDdsKindVolume:
      console::CreateTextureFromFileInMemoryC(Device(), image, size, kDefault, kDefault, kDefault, 0, 0, kDefault,
                                              kTexturePool, kDefault, kDefault, 0, 0, 0, entry);
      break;
    case kDdsKindCube:
      console::CreateTextureFromFileInMemoryB(Device(), image, size, kDefault, 0, 0, kDefault, kTexturePool,
                                              kDefault, kDefault, 0, 0, 0, entry);
      break;
    default:
      console::CreateTextureFromFileInMemoryA(Device(), image, size, kFileSizeUnrounded, kFileSizeUnrounded, 0, 0,
                                              kDefault, kTexturePool, kDefault, kDefault, 0, 0, 0, entry);
      break;
  }
}

}  // namespace

// Takes ownership of the file: a non-zero one is released even when the key was refused or the
// load failed. With file 0 the key is still entered.
void ExecLoadTextureCommand(uint32_t entry, uint32_t file, uint32_t key) {
  const bool entered = EnterKey(entry, key, "packet 42");
  if (file == 0) return;
  if (entered) LoadImageFile(entry, file, key);
  console::OperatorDelete(file);
}

void ExecRegisterTextureCommand(uint32_t entry, uint32_t key) { EnterKey(entry, key, "packet 43"); }

void ExecCreateTextureCommand(uint32_t entry, uint32_t key, uint32_t width, uint32_t height, uint32_t format) {
  if (!EnterKey(entry, key, "packet 44")) return;
  if (entry == 0) {
    Warn("[textures] packet 44: key {:08X} has no entry; no texture made", key);
    return;
  }
  // Creates a single level, with the entry as the place that receives the texture.
  console::CreateCheckedTexture(Device(), width, height, 1, 0, format, kTexturePool, entry);
}

// Copies tightly packed source rows into level 0, whose rows lie a pitch apart. An entry without a
// texture is ignored.
void ExecUpdateTextureCommand(uint32_t row_bytes, uint32_t rows, uint32_t entry, uint32_t source) {
  const uint32_t texture = Load<uint32_t>(entry);
  if (texture == 0) return;
  GuestStackFrame frame;
  const uint32_t out = frame.Allocate(sizeof(console::LockedRect));
  console::LockTextureRect(texture, 0, out, 0, 0);
  auto locked = GuestRef<console::LockedRect>(out);
  const uint32_t pitch = locked->Pitch;
  uint32_t destination = locked->Address;
  // Zero rows must stay out of this block, since rows - 1 would wrap to a huge count.
  if (rows != 0) {
    // The rows must lie inside the texture's data, and the source inside the
    // address space.
    auto header = GuestRef<console::TextureHeader>(texture);
    const uint64_t data_end = uint64_t(header->BaseAddress) + header->DataSize;
    // The last row counts only its own bytes, not the full pitch: 3 rows of 100 bytes at pitch 256
    // reach 2 * 256 + 100 = 612.
    const uint64_t reach = uint64_t(rows - 1) * pitch + row_bytes;
    // A row longer than the pitch would run into the next one. All tests come before the first
    // copy, so an update is never partly applied for lack of room.
    if (destination == 0 || row_bytes > pitch || destination + reach > data_end ||
        uint64_t(source) + uint64_t(rows) * row_bytes > (uint64_t{1} << 32)) {
      Warn("[textures] packet 45: {} rows of {} bytes do not fit the texture (pitch {}); not copied", rows, row_bytes,
           pitch);
      return;
    }
  }
  for (; rows > 0; --rows) {
    std::memmove(GuestToHost(destination), GuestToHost(source), row_bytes);
    // With pitch 256 and rows of 100 bytes the destination moves through 0, 256, 512 while the
    // source moves through 0, 100, 200.
    destination += pitch;
    source += row_bytes;
  }
  console::InvalidateResourceRange(texture, 0);
}

void ExecRemoveTextureCommand(uint32_t key) { DeleteTextureByKey(key); }

void ExecUnbindTexturesCommand() {
  for (uint32_t sampler = 0; sampler < kTextureSamplers; ++sampler) console::SetTexture(Device(), sampler, 0);
}

void CreateTextureEntry(uint32_t slot) {
  const uint32_t entry = console::malloc(sizeof(TextureEntry));
  if (entry != 0) {
    // Fresh heap memory is not assumed to be zero, and ExecUpdateTextureCommand takes a texture of
    // 0 to mean that there is none.
    GuestRef<TextureEntry>(entry)->texture = 0;
    GuestRef<TextureEntry>(entry)->pixelMemory = 0;
  }
  // Stored even when the allocation failed, so the slot then holds 0 and not an old value.
  Store<uint32_t>(slot, entry);
}

uint32_t GetDdsTextureKind(uint32_t image, uint32_t size) {
  // Only a DDS file has a capabilities word at 112: any other image (PNG,
  // JPEG) is a plain texture whatever its byte 112 holds.
  if (size < kDdsHeaderBytes || Load<uint32_t>(image) != kDdsMagicWord) return 0;
  const uint32_t caps2 = Load<uint32_t>(image + kDdsCaps2Offset);
  // The volume bit is tested first and wins if both are set.
  if ((caps2 & kDdsVolumeBit) != 0) return kDdsKindVolume;
  if ((caps2 & kDdsCubeBit) != 0) return kDdsKindCube;
  return 0;
}

}  // namespace game
