// The keyed resource map and the render thread's TextureTable.
//
// A ResourceMap maps 32-bit keys to one payload word each. Its elements come
// from a pool allocated once at set-up (a free and a used list, circular
// through sentinels); its keys are found through 101 buckets (key mod 101),
// each an unbalanced search tree whose empty links point to the sentinel
// node. The address of an element's payload word is its slot: users keep
// and pass slots. Nothing is allocated after set-up; the index never hands
// out its last free node, so a map of capacity n holds at most n - 1 keys.
//
// In the texture tables a payload word holds the address of a TextureEntry
// (two words: the texture object, and the pixel memory of a texture the
// game thread built itself). The TextureTable is the render thread's map;
// the game-side texture registry has its own instance of the same class.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

struct ResourceMapElement {
  be<uint32_t> next;
  be<uint32_t> prev;
  be<uint32_t> payload;
};
static_assert(sizeof(ResourceMapElement) == 12);

struct ResourceMapNode {
  be<uint32_t> greater;  // subtree of larger keys; the next free node while free
  be<uint32_t> smaller;  // subtree of smaller keys
  be<uint32_t> key;
  be<uint32_t> slot;     // payload word of the element holding the key's value
};
static_assert(sizeof(ResourceMapNode) == 16);

// The element pool.
struct ResourceSlots {
  be<uint32_t> elements;         // first element; the array's count word lies ahead of it
  ResourceMapElement freeList;   // sentinel
  ResourceMapElement usedList;   // sentinel
  be<uint32_t> capacity;
  be<uint32_t> usedCount;
};
static_assert(offsetof(ResourceSlots, freeList) == 4);
static_assert(offsetof(ResourceSlots, usedList) == 16);
static_assert(offsetof(ResourceSlots, capacity) == 28);
static_assert(offsetof(ResourceSlots, usedCount) == 32);
static_assert(sizeof(ResourceSlots) == 36);

inline constexpr uint32_t kResourceMapBuckets = 101;

// The key index.
struct ResourceKeyMap {
  be<uint32_t> nodes;         // node array, 0 before set-up
  be<uint32_t> freeNode;      // first free node; free nodes chain through `greater`, the last has 0
  be<uint32_t> nodeCapacity;
  be<uint32_t> nodeCount;
  ResourceMapNode sentinel;   // every empty link points here
  be<uint32_t> buckets[kResourceMapBuckets];
};
static_assert(offsetof(ResourceKeyMap, nodeCount) == 12);
static_assert(offsetof(ResourceKeyMap, sentinel) == 16);
static_assert(offsetof(ResourceKeyMap, buckets) == 32);
static_assert(sizeof(ResourceKeyMap) == 436);

struct ResourceMap {
  be<uint32_t> classWord;
  ResourceSlots pool;
  ResourceKeyMap index;
};
static_assert(offsetof(ResourceMap, pool) == 4);
static_assert(offsetof(ResourceMap, index) == 40);
static_assert(offsetof(ResourceMap, index) + offsetof(ResourceKeyMap, sentinel) == 56);
static_assert(offsetof(ResourceMap, index) + offsetof(ResourceKeyMap, buckets) == 72);
static_assert(sizeof(ResourceMap) == 476);

struct TextureEntry {
  be<uint32_t> texture;      // Direct3D texture or the game's own texture header; 0: none
  be<uint32_t> pixelMemory;  // physical memory of a texture built on the game thread, or 0
};
static_assert(sizeof(TextureEntry) == 8);

// The render thread's map (our data block) and its class table (the image's
// read-only data; slot 0 the deleting destructor).
inline constexpr uint32_t kTextureTable = kRenderHandlersDataBlock + 0x100;
inline constexpr uint32_t kResourceMapClassTable = kRenderHandlersImageData + 0x00;
// The capacity the game's start-up gives both texture maps.
inline constexpr uint32_t kTextureTableCapacity = 2000;

// --- The class ---------------------------------------------------------------

// An empty map without storage (every bucket the sentinel); returns the map.
// Also named InitTextureGroupB (and the destructor InitTextureGroupA).
uint32_t ConstructResourceMap(uint32_t map);
// Storage for `capacity` elements and nodes; 1, or 0 (nothing kept) when an
// allocation fails.
uint32_t SetUpResourceMap(uint32_t map, uint32_t capacity);
// The node array (16 x capacity bytes, saturating) and InitResourceSlotArray;
// 1, or 0 when it could not be allocated (the index then has no nodes).
uint32_t AllocateIndexNodes(uint32_t index, uint32_t capacity);
// The element array (a count word and 12 x capacity bytes, saturating), every
// payload 0, then InitResourceSlots; 1, or 0 when it could not be allocated.
uint32_t AllocatePoolElements(uint32_t pool, uint32_t capacity);
// Frees the node array: nodes, freeNode and nodeCapacity 0.
void FreeIndexNodes(uint32_t index);
// Destroys the elements' payloads and frees the array; the pool is left
// empty with capacity 0.
void DestroyResourcePool(uint32_t pool);
// Frees both arrays; the map must be set up again before further use.
void ClearResourceMap(uint32_t map);
void DestructResourceMap(uint32_t map);

// The node holding the key, or 0 (also for an index without nodes).
uint32_t LookupResourceBucket(uint32_t index, uint32_t key);
// 1 when the key was entered with the slot; 0 when it is present or only the
// last free node is left.
uint32_t InsertIndexNode(uint32_t index, uint32_t key, uint32_t slot);
// 1 when the key was removed; 0 when absent.
uint32_t RemoveIndexNode(uint32_t index, uint32_t key);
// A new element at the front of the used list with the word at
// `value_address` as payload, entered under the key; returns its slot, or 0
// (the map unchanged) when the key is present or the map is full. Also
// named FindOrInsertTextureSlot.
uint32_t InsertResourceSlot(uint32_t map, uint32_t key, uint32_t value_address);
// Takes the first free element, links it before `position` with the word at
// `value_address` as payload and writes it to `out`; with every element in
// use it takes none and writes the used-list sentinel.
void TakeResourceSlot(uint32_t out, uint32_t pool, uint32_t position, uint32_t value_address);
// Unlinks a used element and puts it at the front of the free list.
void ReleasePoolElement(uint32_t pool, uint32_t element);
// Every element on the free list in array order, the used list empty.
void InitResourceSlots(uint32_t pool);
// Finds the used element of the key's slot: frees it and removes the key;
// 1, or 0 when the key or its element is not found. The payload is kept.
uint32_t RemoveTextureEntry(uint32_t map, uint32_t key);

// --- Texture records ---------------------------------------------------------

// Flags of DeleteTextureSlotArray: bit 0 frees the memory, bit 1 is the
// array form (the count word ahead of the first element).
inline constexpr uint32_t kDeleteFrees = 1;
inline constexpr uint32_t kDeleteArray = 2;
// Destroys the records of the element (or, in array form, of every element
// from the last to the first) and frees as the flags say; returns the block.
uint32_t DeleteTextureSlotArray(uint32_t element, uint32_t flags);
// The TextureEntry of a payload word: its resources released and the entry
// freed; the word becomes 0. Nothing for a zero word.
void DestroyTextureRecord(uint32_t payload);
// The pixel memory and the game's own header, or else the Direct3D texture,
// released; both words 0.
void ReleaseTextureRecordResources(uint32_t entry);

// --- The TextureTable --------------------------------------------------------

// SetUpResourceMap on the TextureTable: 1 when set up (also named
// FindTextureByName).
uint32_t InitTextureTable(uint32_t capacity);
// ClearResourceMap on the TextureTable: every remaining texture destroyed.
void ReleaseTextureTable();
// The TextureEntry of the key, or 0 when absent or its slot holds 0.
uint32_t LookupTextureEntry(uint32_t key);
// Packet 46's body: the key's entry and texture destroyed and the key
// removed; 1, or 0 when the key is absent.
uint32_t DeleteTextureByKey(uint32_t key);

// The deleting destructor of the TextureTable's class (its class table's slot
// 0): ClearResourceMap (every texture destroyed), then the object freed when
// flag bit 0 is set; returns the object.
uint32_t DeleteTextureTableGroup(uint32_t group, uint32_t flags);
// The key of a texture header ("K8T\0"), read by the game side. A header in
// the reverse byte order is turned big-endian in place first; a header that
// does not lie in a live allocation, or whose magic reads neither way, is
// refused with a log line: 0.
uint32_t ReadTextureFileKey(uint32_t header);
// The TextureTable's class table (routine addresses: written always).
void WriteResourceMapClassTable();

// The static initialiser of the TextureTable (ConstructResourceMap, the
// start-up's ConstructTextureTable, and its DestructResourceMap, the
// DestroyTextureTable, registered as exit routine).
void TextureTableInitialiser();
// Two words of the texture handlers' module data (a data area of our own):
// both 0 before main; no exit routine.
uint32_t TextureHandlerWords();
void TextureHandlerWordsInitialiser();
inline constexpr int kTextureHandlerWordsPosition = 219;

void RegisterResourceMapRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
