// The texture registry: the game thread's half of texture lifetime.
//
// Game code names a texture by a 32-bit key; the registry keeps the keys in
// the TextureRegistry (a ResourceMap of its own class: a key's slot holds its
// TextureEntry) and in up to 15 texture groups, and turns every request into
// a texture packet (42 to 47) that the render thread replays against its
// TextureTable. The registry never touches a texture: the render thread
// fills and frees the TextureEntry, and the game side forgets an entry
// before it queues packet 46 for it.
//
// Texture headers and packs come from game files: a header must lie in a
// live allocation and read "K8T\0" in either byte order; a pack must read
// "RPT\0", version 1, and its offset table and image headers must lie inside
// its allocation. Anything else is refused with a log line and queues
// nothing. Game thread, except ReleaseResourceMap (render thread, at
// shut-down).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// The group key of the render targets' textures and of the effect textures.
inline constexpr uint32_t kRenderTargetTextureGroup = 4;
inline constexpr uint32_t kEffectTextureGroup = 7;
inline constexpr uint32_t kTextureGroupCount = 15;

struct TextureGroupEntry {
  be<uint32_t> group;
  be<uint32_t> key;
};
static_assert(sizeof(TextureGroupEntry) == 8);

// The run of a group in the sorted entry array.
struct TextureGroupRun {
  be<uint32_t> start;
  be<uint32_t> count;
};

// Entries in use are sorted by group: group g occupies start[g] ..
// start[g] + count[g] - 1, and start[g] is the sum of the counts below g.
struct TextureGroupRegistry {
  be<uint32_t> capacity;
  be<uint32_t> unused;
  TextureGroupRun runs[kTextureGroupCount];
  be<uint32_t> entries;  // TextureGroupEntry array of `capacity`
  be<uint32_t> used;
};
static_assert(offsetof(TextureGroupRegistry, runs) == 8);
static_assert(offsetof(TextureGroupRegistry, entries) == 128);
static_assert(sizeof(TextureGroupRegistry) == 136);

// A block of texture images loaded as one. Image offsets count from +16.
struct TexturePack {
  be<uint32_t> magic;       // "RPT\0"
  be<uint32_t> version;     // 1
  be<uint32_t> tableKind;   // 1: offsets at +24 + 8i; else at +20 + 4i
  be<uint32_t> reserved;
  be<int32_t> imageCount;
};
static_assert(offsetof(TexturePack, imageCount) == 16);
inline constexpr uint32_t kTexturePackMagic = 0x52505400;
inline constexpr uint32_t kTexturePackVersion = 1;

// The global objects (our scene block) and the registry's class table (the
// image's read-only data; slot 0 the deleting destructor).
inline constexpr uint32_t kTextureRegistry = kSceneDataBlock + 0x000;
inline constexpr uint32_t kTextureGroupRegistry = kSceneDataBlock + 0x200;
inline constexpr uint32_t kTextureRegistryClassTable = kSceneImageData + 0x000;

// --- Texture operations ------------------------------------------------------
// An entry is the address of a key's slot payload word, which holds the
// key's TextureEntry.

// Registers the image's texture (key: the header's, replaced by `key` when
// that is not 0) under the group and queues packet 42; the entry, or 0 when
// the header is refused, its key is 0, the key is present or the registry
// is full.
uint32_t AcquireNamedTexture(uint32_t image, uint32_t group, uint32_t key);
// Every image of a pack, in table order; 1 when the pack was accepted and
// holds at least one image.
uint32_t AcquireNamedTextureEx(uint32_t pack, uint32_t group);
// Packet 43 for a new key of the group; the entry, or 0 (present or full).
uint32_t RegisterTextureByKey(uint32_t group, uint32_t key);
// Packet 44 (an empty one-level texture) for a new key, without a group or
// with one; the entry or 0.
uint32_t CreateDynamicTextureByKey(uint32_t key, uint32_t width, uint32_t height, uint32_t format);
uint32_t CreateDynamicTextureByKeyB(uint32_t group, uint32_t key, uint32_t width, uint32_t height,
                                    uint32_t format);
// Packet 45 with the entry's TextureEntry (nothing for entry 0).
void QueueTexturePixelUpdate(uint32_t row_bytes, uint32_t rows, uint32_t entry, uint32_t source);
// The key's entry, or 0.
uint32_t FindTextureInMap(uint32_t key);
// Packet 47, then RemoveTextureByKey; 1 when the key was removed.
uint32_t ReleaseTextureByKey(uint32_t key);
// Packet 47 once, then every key of the group removed in run order; 1 when
// all were and the group was emptied, 0 for an empty group (nothing queued)
// or at the first key that is no longer registered (the rest stay).
uint32_t UnloadTextureGroup(uint32_t group);
// The registry, the groups and the TextureTable set up for `capacity` keys
// each (a map of capacity n holds n - 1 keys); 1, or 0 at the first failure.
uint32_t InitResourceMap(uint32_t capacity);
// At render shut-down: the registry's storage, the groups and the
// TextureTable released.
void ReleaseResourceMap();

// --- Internal steps ----------------------------------------------------------

// A new slot for the key with a fresh TextureEntry; the entry, or 0.
uint32_t CreateRegistryEntry(uint32_t key);
// Prepares the image for the entry (CreateTextureFromPixels) and queues
// packet 42 with what that returns.
void CreateTextureAndQueueLoad(uint32_t record, uint32_t image, uint32_t key);
// Packet 46 for a registered key, its slot's payload cleared, the key
// removed; 1, or 0 when the key is absent.
uint32_t RemoveTextureByKey(uint32_t key);
// Appends the key to the group's run; 0 (nothing changed) for a group of 15
// or more, a full or unallocated registry.
uint32_t AddTextureToGroup(uint32_t group, uint32_t key);
void ClearTextureGroup(uint32_t group);
uint32_t GetTextureGroupCount(uint32_t group);
// Key `index` of the group's run, or 0.
uint32_t GetTextureGroupKey(uint32_t group, uint32_t index);
uint32_t InitTextureGroupRegistry(uint32_t capacity);
void ReleaseTextureGroupRegistry();

// --- The registry's class ----------------------------------------------------
// The game-side ResourceMap class: its slots hold TextureEntries that the
// render thread owns, so releasing it only clears the payload words.

// Constructor: an empty map without storage; returns the map.
uint32_t CreateResourceGroup(uint32_t group);
// Destructor body.
void ReleaseResourceGroup(uint32_t group);
// Deleting destructor (class table slot 0): flag bit 0 frees the object.
uint32_t DeleteResourceGroup(uint32_t group, uint32_t flags);
// Both arrays freed; the map must be set up again before further use.
void FreeResourceGroup(uint32_t group);
void ReleaseResourceSlots(uint32_t slots);
// Clears the payload word of the slot (flag bit 1: of every slot of the
// array, last first) and frees as flag bit 0 says; returns the block.
uint32_t DeleteResourceSlotArray(uint32_t slot, uint32_t flags);
// Resets the index of a ResourceMap (a ResourceKeyMap): with a node array,
// every node free in array order and every bucket empty.
void InitResourceSlotArray(uint32_t index);

// The static initialiser of the TextureRegistry (CreateResourceGroup, and
// ReleaseResourceGroup registered as exit routine).
void ConstructTextureRegistryGlobal();
// A second resource-group record of the module: constant data that nothing
// builds (no initialiser); its members' destructors are empty, so its exit
// routine (ResetResourceGroup) leaves it as it is.
uint32_t ResourceGroupRecordObject();
void ResetResourceGroup(uint32_t record);
// Registers the record's exit routine (the record itself needs no start-up).
void ResourceGroupRecordInitialiser();
// The registry's class table (routine addresses: written always).
void WriteTextureRegistryClassTable();
void RegisterSceneRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
