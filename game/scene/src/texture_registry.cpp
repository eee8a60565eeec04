/*
 * Keeps the map from texture keys to registry entries and the lists of keys by group, and queues
 * the render commands that go with each change. A new key passes through NewGroupEntry, which
 * makes the entry and its texture record; the caller then loads the record's address from the
 * entry and queues a load, register or create. Group lists share one packed array ordered by
 * group, where a run (start, count) marks each group's part, so an insertion or clearing moves the
 * runs of later groups too. InitResourceMap has to succeed before the rest is used.
 */
#include "game/scene/texture_registry.h"

#include <cstring>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_handlers/texture_data.h"
#include "game/render_handlers/texture_packets.h"
#include "game/render_queue/packet_writers.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "movie_layer_internal.h"

namespace game {

namespace {

constexpr uint32_t kRegistryIndex = kTextureRegistry + offsetof(ResourceMap, index);
constexpr uint32_t kPackImages = offsetof(TexturePack, imageCount);  // image offsets count from here
constexpr uint32_t kHeaderBytes = sizeof(TextureDataBlock);

rex::GuestRef<TextureGroupRegistry> Groups() { return GuestRef<TextureGroupRegistry>(kTextureGroupRegistry); }

template <typename... Args> void Warn(fmt::format_string<Args...> what, Args&&... args) {
  if (auto* log = CoreLogger()) log->warn(what, std::forward<Args>(args)...);
}

using movie_layer::GameRenderer;

// The key's slot (its entry) when it is registered with one, else 0.
uint32_t RegisteredEntry(uint32_t key) {
  // The lookup yields the address of a map node, or 0 when the key is unknown. A node whose slot
  // is 0 gives the same answer as an unknown key.
  const uint32_t node = LookupResourceBucket(kRegistryIndex, key);
  return node != 0 ? uint32_t(GuestRef<ResourceMapNode>(node)->slot) : 0;
}

// The entry of a new key, which then joins the group. The key goes into the
// map first so that a key the map refuses never stays in a group.
uint32_t NewGroupEntry(uint32_t group, uint32_t key, bool grouped) {
  // A key that already has an entry yields 0, not that entry, so callers queue nothing for a
  // duplicate. FindTextureInMap is the way to get the existing one.
  if (RegisteredEntry(key) != 0) return 0;
  const uint32_t entry = CreateRegistryEntry(key);
  if (entry != 0 && grouped) AddTextureToGroup(group, key);
  return entry;
}

TextureGroupEntry* EntryArray() {
  return reinterpret_cast<TextureGroupEntry*>(GuestToHost(Groups()->entries));
}

// Whether the group key names a group of an allocated registry with keys.
bool GroupInUse(uint32_t group) {
  auto g = Groups();
  return g->entries != 0 && group < kTextureGroupCount && g->used != 0;
}

// The offset of image i of a pack (counted from +16), as its table kind says.
uint32_t TableOffset(uint32_t table_kind, uint32_t i) { return table_kind == 1 ? 24 + 8 * i : 20 + 4 * i; }

// Whether a pack's table and every image header (and the image file of a
// kind-1 header, in either byte order) lie inside the `held` bytes of its
// allocation.
bool PackInsideAllocation(uint32_t pack, uint64_t held, uint32_t table_kind, uint32_t count) {
  // The sum is done in 64 bits so that a huge count cannot wrap to a small size. Three images of
  // table kind 1 need 24 + 8 * 3 = 48 bytes, while the other layout needs 20 + 4 * 3 = 32.
  if (uint64_t(TableOffset(table_kind, 0)) + (table_kind == 1 ? 8ull : 4ull) * count > held) {
    Warn("[textures] texture pack {:08X}: the table of {} images runs past its {} bytes; refused", pack, count, held);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    // The stored offset is widened before 16 is added, so a value near the 32-bit limit stays
    // large and fails the test. An offset of 0x100 puts the header at pack + 0x110.
    const uint64_t image = kPackImages + uint64_t(Load<uint32_t>(pack + TableOffset(table_kind, i)));
    bool inside = image + kHeaderBytes <= held;
    if (inside) {
      const uint32_t at = pack + uint32_t(image);
      // A magic that reads back reversed marks a header in the other byte order, and then kind and
      // imageSize must be swapped before they are compared.
      const bool swapped = Load<uint32_t>(at) == rex::ByteSwap(kTextureDataMagic);
      auto read16 = [&](uint32_t o) { const uint16_t v = Load<uint16_t>(at + o); return swapped ? rex::ByteSwap(v) : v; };
      auto read32 = [&](uint32_t o) { const uint32_t v = Load<uint32_t>(at + o); return swapped ? rex::ByteSwap(v) : v; };
      // Only this kind has its imageSize checked, as bytes that follow directly after the header.
      // Headers of other kinds pass once the header itself fits.
      if (read16(offsetof(TextureDataBlock, kind)) == kTextureDataImageFile) {
        inside = image + kHeaderBytes + read32(offsetof(TextureDataBlock, imageSize)) <= held;
      }
    }
    if (!inside) {
      Warn("[textures] texture pack {:08X}: image {} runs past its {} bytes; refused", pack, i, held);
      return false;
    }
  }
  return true;
}

}  // namespace

uint32_t AcquireNamedTexture(uint32_t image, uint32_t group, uint32_t key) {
  // The file's own key is read even when the caller supplies one, so an image whose key reads as 0
  // is refused whatever the key argument says.
  uint32_t k = ReadTextureFileKey(image);
  if (k == 0) return 0;
  if (key != 0) k = key;
  const uint32_t entry = NewGroupEntry(group, k, true);
  if (entry == 0) return 0;
  CreateTextureAndQueueLoad(Load<uint32_t>(entry), image, k);
  return entry;
}

uint32_t AcquireNamedTextureEx(uint32_t pack, uint32_t group) {
  // The size has to be known before the first field is read, since the magic and version tests
  // below already load from the header.
  const uint64_t held = console::HeapBytesFrom(pack);
  if (held < sizeof(TexturePack)) {
    Warn("[textures] texture pack {:08X}: not inside an allocation of a pack header; refused", pack);
    return 0;
  }
  auto p = GuestRef<TexturePack>(pack);
  if (p->magic != kTexturePackMagic || p->version != kTexturePackVersion) {
    Warn("[textures] texture pack {:08X}: magic {:08X} version {} is not a texture pack; refused", pack,
         uint32_t(p->magic), uint32_t(p->version));
    return 0;
  }
  // The count is read as signed, so a value with the top bit set counts as negative and ends here
  // along with 0, without a warning.
  const int32_t count = p->imageCount;
  if (count <= 0) return 0;
  const uint32_t table_kind = p->tableKind;
  // The whole pack is checked before the first image is registered, so a pack with one bad image
  // registers none of them.
  if (!PackInsideAllocation(pack, held, table_kind, uint32_t(count))) return 0;
  for (uint32_t i = 0; i < uint32_t(count); ++i) {
    // Key 0 makes each image go by the key in its own file. The result is not looked at: an image
    // whose key is already registered is passed over and the pack still returns 1.
    AcquireNamedTexture(pack + kPackImages + Load<uint32_t>(pack + TableOffset(table_kind, i)), group, 0);
  }
  return 1;
}

uint32_t RegisterTextureByKey(uint32_t group, uint32_t key) {
  const uint32_t entry = NewGroupEntry(group, key, true);
  if (entry != 0) QueueRegisterTexture(GameRenderer(), Load<uint32_t>(entry), key);
  return entry;
}

uint32_t CreateDynamicTextureByKeyB(uint32_t group, uint32_t key, uint32_t width, uint32_t height,
                                    uint32_t format) {
  const uint32_t entry = NewGroupEntry(group, key, true);
  if (entry != 0) QueueCreateTexture(GameRenderer(), Load<uint32_t>(entry), key, width, height, format);
  return entry;
}

// The key joins no group (the 0 is unused), so UnloadTextureGroup will not reach it through a list
// and it has to be removed by key.
uint32_t CreateDynamicTextureByKey(uint32_t key, uint32_t width, uint32_t height, uint32_t format) {
  const uint32_t entry = NewGroupEntry(0, key, false);
  if (entry != 0) QueueCreateTexture(GameRenderer(), Load<uint32_t>(entry), key, width, height, format);
  return entry;
}

void QueueTexturePixelUpdate(uint32_t row_bytes, uint32_t rows, uint32_t entry, uint32_t source) {
  if (entry == 0) {
    Warn("[textures] pixel update without a texture entry; not queued");
    return;
  }
  QueueUpdateTexture(GameRenderer(), row_bytes, rows, Load<uint32_t>(entry), source);
}

uint32_t FindTextureInMap(uint32_t key) { return RegisteredEntry(key); }

// Gives 0 for an unknown key before anything is queued. The key's place in its group list is left
// alone, which lets UnloadTextureGroup walk the list by index while it removes.
uint32_t RemoveTextureByKey(uint32_t key) {
  const uint32_t entry = RegisteredEntry(key);
  if (entry == 0) return 0;
  QueueRemoveTexture(GameRenderer(), key);
  Store<uint32_t>(entry, 0);  // the render thread owns the TextureEntry from here on
  return RemoveTextureEntry(kTextureRegistry, key);
}

// The unbind is queued ahead of the removal, so the render side drops its texture bindings before
// it meets the remove command.
uint32_t ReleaseTextureByKey(uint32_t key) {
  QueueUnbindTextures(GameRenderer());
  return RemoveTextureByKey(key) != 0 ? 1 : 0;
}

uint32_t UnloadTextureGroup(uint32_t group) {
  const int32_t count = int32_t(GetTextureGroupCount(group));
  if (count == 0) return 0;
  QueueUnbindTextures(GameRenderer());
  for (int32_t i = 0; i < count; ++i) {
    if (RemoveTextureByKey(GetTextureGroupKey(group, uint32_t(i))) == 0) return 0;
  }
  // The list is cleared only after the last key is removed, because the loop above reads its keys
  // from it.
  ClearTextureGroup(group);
  return 1;
}

uint32_t InitResourceMap(uint32_t capacity) {
  if (SetUpResourceMap(kTextureRegistry, capacity) == 0) return 0;
  if (InitTextureGroupRegistry(capacity) == 0) return 0;
  return InitTextureTable(capacity);
}

void ReleaseResourceMap() {
  FreeResourceGroup(kTextureRegistry);
  ReleaseTextureGroupRegistry();
  ReleaseTextureTable();
}

uint32_t CreateRegistryEntry(uint32_t key) {
  GuestStackFrame frame;
  // The insert is handed the address of a zeroed guest word, so the frame has to stay alive until
  // that call is over.
  const uint32_t zero = frame.Allocate(4);
  Store<uint32_t>(zero, 0);
  const uint32_t entry = InsertResourceSlot(kTextureRegistry, key, zero);
  if (entry == 0) {
    Warn("[textures] texture registry: key {:08X} refused (registered, or the registry is full)", key);
    return 0;
  }
  CreateTextureEntry(entry);
  return entry;
}

void CreateTextureAndQueueLoad(uint32_t record, uint32_t image, uint32_t key) {
  const uint32_t data = CreateTextureFromPixels(record, image);
  QueueLoadTexture(GameRenderer(), record, data, key);
}

// Adds at the end of the group's run and keeps the array ordered by group. With runs of 2 and 1
// entries for groups 0 and 1, adding to group 0 moves the entry at 2 to 3, writes the new one at 2
// and changes group 1's start from 2 to 3. Gives 0 when the array is full; a key already listed is
// not looked for.
uint32_t AddTextureToGroup(uint32_t group, uint32_t key) {
  auto g = Groups();
  if (g->entries == 0 || group >= kTextureGroupCount || g->used == g->capacity) return 0;
  const uint32_t used = g->used;
  const uint32_t at = g->runs[group].start + g->runs[group].count;
  TextureGroupEntry* entries = EntryArray();
  std::memmove(entries + at + 1, entries + at, (used - at) * sizeof(TextureGroupEntry));
  entries[at].group = group;
  entries[at].key = key;
  g->used = used + 1;
  g->runs[group].count = g->runs[group].count + 1;
  // Empty groups are moved as well, since start + count is where their first key will go.
  for (uint32_t h = group + 1; h < kTextureGroupCount; ++h) g->runs[h].start = g->runs[h].start + 1;
  return 1;
}

void ClearTextureGroup(uint32_t group) {
  if (!GroupInUse(group)) return;
  auto g = Groups();
  const uint32_t count = g->runs[group].count;
  if (count == 0) return;
  const uint32_t start = g->runs[group].start;
  const uint32_t used = g->used;
  TextureGroupEntry* entries = EntryArray();
  // Closes the gap left by the run. With 5 entries in use, start 1 and count 2, the entries at 3
  // and 4 move down to 1 and 2, and later groups start 2 lower.
  std::memmove(entries + start, entries + start + count, (used - start - count) * sizeof(TextureGroupEntry));
  g->runs[group].count = 0;
  g->used = used - count;
  for (uint32_t h = group + 1; h < kTextureGroupCount; ++h) g->runs[h].start = g->runs[h].start - count;
}

uint32_t GetTextureGroupCount(uint32_t group) { return GroupInUse(group) ? uint32_t(Groups()->runs[group].count) : 0; }

uint32_t GetTextureGroupKey(uint32_t group, uint32_t index) {
  if (!GroupInUse(group) || index >= Groups()->runs[group].count) return 0;
  return EntryArray()[Groups()->runs[group].start + index].key;
}

uint32_t InitTextureGroupRegistry(uint32_t capacity) {
  // 0x1FFFFFFF entries of 8 bytes is the most that fits in 32 bits. A larger capacity asks for
  // 0xFFFFFFFF bytes, where the plain product would wrap and could ask for a block far too small.
  const uint32_t bytes = capacity > 0x1FFFFFFF ? 0xFFFFFFFFu : 8 * capacity;
  const uint32_t entries = console::malloc(bytes);
  if (entries == 0) return 0;
  auto g = Groups();
  g->entries = entries;
  g->capacity = capacity;
  g->used = 0;
  for (auto& run : g->runs) run = {};
  return 1;
}

void ReleaseTextureGroupRegistry() {
  auto g = Groups();
  if (g->entries != 0) {
    console::OperatorDelete(g->entries);
    // With the pointer at 0 the group functions see no registry and do nothing, and a second
    // release does not delete the array again.
    g->entries = 0;
  }
  g->used = 0;
}

}  // namespace game
