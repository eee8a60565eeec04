/*
 * Implements a keyed map in guest memory and the global texture table built on it. A pool holds
 * the elements on a free or a used list, and an index of hash buckets, each the root of a binary
 * tree, maps a key to the address of an element's payload. For textures that payload is the
 * address of an owned texture entry. A map must be constructed before it is set up, and set up
 * before it takes entries. Insertion and removal must keep pool and index in step.
 */
#include "game/render_handlers/resource_map.h"

#include <array>

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "rex/memory/guest_heap.h"
#include "console/d3d_resources.h"
#include "console/heap.h"
#include "game/render_handlers/texture_data.h"
#include "game/scene/texture_registry.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

using Element = rex::GuestRef<ResourceMapElement>;
using Node = rex::GuestRef<ResourceMapNode>;

constexpr uint32_t kPoolOffset = offsetof(ResourceMap, pool);
constexpr uint32_t kIndexOffset = offsetof(ResourceMap, index);
constexpr uint32_t kFreeListOffset = offsetof(ResourceSlots, freeList);
constexpr uint32_t kUsedListOffset = offsetof(ResourceSlots, usedList);
constexpr uint32_t kSentinelOffset = offsetof(ResourceKeyMap, sentinel);
constexpr uint32_t kPayloadOffset = offsetof(ResourceMapElement, payload);

// Sizes of the two arrays; a size that does not fit 32 bits asks for all
// ones, so that the allocation fails instead of wrapping.
constexpr uint32_t SaturatedBytes(uint64_t bytes) { return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(bytes); }

// The remainder picks the bucket, so keys that differ by a multiple of kResourceMapBuckets share
// one tree.
uint32_t BucketAddress(uint32_t index, uint32_t key) {
  return index + offsetof(ResourceKeyMap, buckets) + 4 * (key % kResourceMapBuckets);
}

// The search of the bucket tree: returns the address of the link at which
// it stopped (the word there is the key's node, or the sentinel).
uint32_t FindLink(uint32_t index, uint32_t key) {
  const uint32_t sentinel = index + kSentinelOffset;
  // Absent branches point at the sentinel rather than zero, so planting the key there stops the
  // walk without a separate end test. It also means that even a lookup writes to the index, and
  // two searches of one index must not overlap.
  Node(sentinel)->key = key;  // every search ends
  uint32_t link = BucketAddress(index, key);
  for (;;) {
    const uint32_t node = Load<uint32_t>(link);
    const uint32_t node_key = Node(node)->key;
    // Returning the link instead of the node lets insertion and removal rewrite the parent's
    // pointer, or the bucket itself, without tracking which it was.
    if (node_key == key) return link;
    link = node + (key > node_key ? offsetof(ResourceMapNode, greater) : offsetof(ResourceMapNode, smaller));
  }
}

// Joins the neighbours of an element.
void Unlink(uint32_t element) {
  // The element keeps its own stale links, so it must be linked elsewhere before a list walk
  // reaches it.
  Element e(element);
  Element(e->prev)->next = uint32_t(e->next);
  Element(e->next)->prev = uint32_t(e->prev);
}

// Links an element in front of `position`.
void LinkBefore(uint32_t element, uint32_t position) {
  Element e(element);
  const uint32_t before = Element(position)->prev;
  e->next = position;
  e->prev = before;
  Element(before)->next = element;
  Element(position)->prev = element;
}

// A list is a ring through its sentinel; when empty, the sentinel points to itself both ways,
// which spares Unlink and LinkBefore any end cases.
void EmptyList(uint32_t sentinel) {
  Element s(sentinel);
  s->next = sentinel;
  s->prev = sentinel;
  s->payload = 0;
}

void EmptyBuckets(uint32_t index) {
  auto i = GuestRef<ResourceKeyMap>(index);
  for (auto& bucket : i->buckets) bucket = index + kSentinelOffset;
}

// The exit routine of the TextureTable.
void TextureTableExitRoutine() { DestructResourceMap(kTextureTable); }

constexpr std::array<ClassSlot, 1> kTextureTableClassSlots = {MakeClassSlot<&DeleteTextureTableGroup>()};

template <typename... Args> void RefuseHeader(fmt::format_string<Args...> what, Args&&... args) {
  if (auto* log = CoreLogger()) log->warn(what, std::forward<Args>(args)...);
}

}  // namespace

// Leaves the map empty and without arrays, and allocates nothing. Old contents are overwritten,
// not freed, so this is for raw storage.
uint32_t ConstructResourceMap(uint32_t map) {
  auto m = GuestRef<ResourceMap>(map);
  m->classWord = kResourceMapClassTable;
  m->pool.elements = 0;
  m->pool.capacity = 0;
  m->pool.usedCount = 0;
  EmptyList(map + kPoolOffset + kFreeListOffset);
  EmptyList(map + kPoolOffset + kUsedListOffset);
  m->index.nodes = 0;
  m->index.freeNode = 0;
  m->index.nodeCapacity = 0;
  m->index.nodeCount = 0;
  m->index.sentinel = {};
  // Empty buckets already, so that a lookup before set-up finds nothing.
  EmptyBuckets(map + kIndexOffset);
  return map;
}

// Sets up both halves or neither: if the pool cannot be allocated, the index nodes are given back.
// Returns 1 on success and 0 on failure.
uint32_t SetUpResourceMap(uint32_t map, uint32_t capacity) {
  if (AllocateIndexNodes(map + kIndexOffset, capacity) == 0) return 0;
  if (AllocatePoolElements(map + kPoolOffset, capacity) == 0) {
    FreeIndexNodes(map + kIndexOffset);
    return 0;
  }
  return 1;
}

uint32_t AllocateIndexNodes(uint32_t index, uint32_t capacity) {
  auto i = GuestRef<ResourceKeyMap>(index);
  uint32_t nodes = 0;
  // A capacity of zero succeeds without an array; nodes stays 0, which later lookups and inserts
  // read as an empty index.
  if (capacity != 0) {
    nodes = console::malloc(SaturatedBytes(uint64_t(sizeof(ResourceMapNode)) * capacity));
    if (nodes == 0) {
      i->nodes = 0;
      i->freeNode = 0;
      i->nodeCapacity = 0;
      i->nodeCount = 0;
      EmptyBuckets(index);
      return 0;
    }
  }
  i->nodes = nodes;
  i->nodeCapacity = capacity;
  InitResourceSlotArray(index);
  return 1;
}

uint32_t AllocatePoolElements(uint32_t pool, uint32_t capacity) {
  auto p = GuestRef<ResourceSlots>(pool);
  uint32_t elements = 0;
  if (capacity != 0) {
    // Four extra bytes in front hold the element count. DeleteTextureSlotArray later finds it at
    // elements - 4 and frees the block from there, not from the first element.
    const uint32_t block = console::malloc(SaturatedBytes(4 + uint64_t(sizeof(ResourceMapElement)) * capacity));
    if (block == 0) {
      p->elements = 0;
      p->capacity = 0;
      // Runs after elements is zeroed, so both lists come up empty.
      InitResourceSlots(pool);
      return 0;
    }
    Store<uint32_t>(block, capacity);  // the array's count word
    elements = block + 4;
    for (uint32_t e = 0; e < capacity; ++e) {
      // Teardown visits each element, used or not, and treats a nonzero payload as an owned entry,
      // so fresh memory must not keep stray values here.
      Element(elements + uint32_t(sizeof(ResourceMapElement)) * e)->payload = 0;
    }
  }
  p->elements = elements;
  p->capacity = capacity;
  InitResourceSlots(pool);
  return 1;
}

// The buckets are left as they were and may point into the freed array. The zero in nodes is what
// makes lookup, insertion and removal turn back before they follow them.
void FreeIndexNodes(uint32_t index) {
  auto i = GuestRef<ResourceKeyMap>(index);
  console::OperatorDelete(i->nodes);
  i->nodes = 0;
  i->freeNode = 0;
  i->nodeCapacity = 0;
}

void DestroyResourcePool(uint32_t pool) {
  auto p = GuestRef<ResourceSlots>(pool);
  // Destroys the textures still held by the elements, then frees the block that carries them.
  if (p->elements != 0) DeleteTextureSlotArray(p->elements, kDeleteArray | kDeleteFrees);
  p->elements = 0;
  p->capacity = 0;
  // The lists named the freed elements.
  InitResourceSlots(pool);
}

// Frees both arrays but keeps the map itself, which can be set up again with a new capacity.
void ClearResourceMap(uint32_t map) {
  FreeIndexNodes(map + kIndexOffset);
  DestroyResourcePool(map + kPoolOffset);
}

// Can follow ClearResourceMap: the zeroed nodes and elements words keep either array from being
// freed twice.
void DestructResourceMap(uint32_t map) {
  GuestRef<ResourceMap>(map)->classWord = kResourceMapClassTable;
  if (GuestRef<ResourceMap>(map)->index.nodes != 0) FreeIndexNodes(map + kIndexOffset);
  DestroyResourcePool(map + kPoolOffset);
}

// Returns the node address for the key, or 0 if there is none, hiding the sentinel from callers.
uint32_t LookupResourceBucket(uint32_t index, uint32_t key) {
  // Without nodes the buckets may still name a freed array.
  if (GuestRef<ResourceKeyMap>(index)->nodes == 0) return 0;
  const uint32_t node = Load<uint32_t>(FindLink(index, key));
  return node == index + kSentinelOffset ? 0 : node;
}

// Adds a leaf that maps the key to a payload address. Returns 0 without changing the tree when the
// key is present or no node can be taken; an existing key is never overwritten.
uint32_t InsertIndexNode(uint32_t index, uint32_t key, uint32_t slot) {
  auto i = GuestRef<ResourceKeyMap>(index);
  if (i->nodes == 0 || i->nodeCount > i->nodeCapacity) return 0;
  const uint32_t sentinel = index + kSentinelOffset;
  // The link found here is where the search for the key fell off the tree, so storing the new node
  // there keeps the tree ordered.
  const uint32_t link = FindLink(index, key);
  if (Load<uint32_t>(link) != sentinel) return 0;  // present
  const uint32_t g = i->freeNode;
  // The last free node is never handed out.
  if (g == 0 || Node(g)->greater == 0) return 0;
  i->freeNode = uint32_t(Node(g)->greater);
  Node n(g);
  n->key = key;
  // Must follow the read of the next free node above, since it overwrites the chain link.
  n->greater = sentinel;
  n->smaller = sentinel;
  Store<uint32_t>(link, g);
  n->slot = slot;
  i->nodeCount = i->nodeCount + 1;
  return 1;
}

// Takes the key's node out of its tree and puts it at the front of the free chain. The payload it
// names is untouched; releasing that is the caller's task.
uint32_t RemoveIndexNode(uint32_t index, uint32_t key) {
  auto i = GuestRef<ResourceKeyMap>(index);
  if (i->nodes == 0) return 0;
  const uint32_t sentinel = index + kSentinelOffset;
  const uint32_t link = FindLink(index, key);
  const uint32_t found = Load<uint32_t>(link);
  if (found == sentinel) return 0;
  Node n(found);
  uint32_t replacement;
  // With at most one real child, that child, or the sentinel for a leaf, moves straight into the
  // node's place.
  if (n->greater == sentinel) {
    replacement = n->smaller;
  } else if (n->smaller == sentinel) {
    replacement = n->greater;
  } else {
    // The largest key of the smaller subtree takes the node's place.
    uint32_t parent_link = found + offsetof(ResourceMapNode, smaller);
    replacement = n->smaller;
    while (Node(replacement)->greater != sentinel) {
      parent_link = replacement + offsetof(ResourceMapNode, greater);
      replacement = Node(replacement)->greater;
    }
    // Must come before the child pointers are copied. If 50 is removed and its smaller child 30
    // has just a smaller child 20, this sets 50's smaller link to 20, and 30 then copies 20. In
    // the other order 30 would point to itself.
    Store<uint32_t>(parent_link, uint32_t(Node(replacement)->smaller));
    Node(replacement)->greater = uint32_t(n->greater);
    Node(replacement)->smaller = uint32_t(n->smaller);
  }
  Store<uint32_t>(link, replacement);
  // The greater field turns from tree link to free-chain link, so it is overwritten only after the
  // replacement has taken over the children.
  n->greater = uint32_t(i->freeNode);
  i->freeNode = found;
  i->nodeCount = i->nodeCount - 1;
  return 1;
}

// Copies the word at value_address into a pool element and indexes it under the key. Returns the
// payload's address, or 0 if the pool or index is full or the key exists.
uint32_t InsertResourceSlot(uint32_t map, uint32_t key, uint32_t value_address) {
  const uint32_t pool = map + kPoolOffset;
  const uint32_t used = pool + kUsedListOffset;
  GuestStackFrame frame;
  const uint32_t out = frame.Allocate(4);
  // Passing the first used element as the position puts the new one at the head of the used list.
  TakeResourceSlot(out, pool, Element(used)->next, value_address);
  const uint32_t element = Load<uint32_t>(out);
  if (element == used) return 0;  // no element was free
  const uint32_t slot = element + kPayloadOffset;
  if (InsertIndexNode(map + kIndexOffset, key, slot) != 0) return slot;
  // Undoes the take, so that a refused key does not cost the pool an element.
  ReleasePoolElement(pool, element);
  return 0;
}

// Moves the first free element in front of position and fills its payload. Failure is reported by
// writing the used list's sentinel to out, which can never be a real element.
void TakeResourceSlot(uint32_t out, uint32_t pool, uint32_t position, uint32_t value_address) {
  auto p = GuestRef<ResourceSlots>(pool);
  const uint32_t free_sentinel = pool + kFreeListOffset;
  const uint32_t element = Element(free_sentinel)->next;
  if (p->usedCount >= p->capacity || element == free_sentinel) {
    Store<uint32_t>(out, pool + kUsedListOffset);
    return;
  }
  Unlink(element);
  p->usedCount = p->usedCount + 1;
  LinkBefore(element, position);
  Element(element)->payload = Load<uint32_t>(value_address);
  Store<uint32_t>(out, element);
}

// Returns the element to the front of the free list, so the latest released is the next taken. The
// payload word is not cleared.
void ReleasePoolElement(uint32_t pool, uint32_t element) {
  auto p = GuestRef<ResourceSlots>(pool);
  if (p->usedCount == 0) return;
  Unlink(element);
  const uint32_t free_sentinel = pool + kFreeListOffset;
  LinkBefore(element, Element(free_sentinel)->next);
  p->usedCount = p->usedCount - 1;
}

void InitResourceSlots(uint32_t pool) {
  auto p = GuestRef<ResourceSlots>(pool);
  const uint32_t free_sentinel = pool + kFreeListOffset;
  EmptyList(free_sentinel);
  EmptyList(pool + kUsedListOffset);
  const uint32_t elements = p->elements;
  const uint32_t count = elements != 0 ? uint32_t(p->capacity) : 0;
  for (uint32_t e = 0; e < count; ++e) {
    // Inserting before the sentinel appends, so the free list starts in array order and element 0
    // is taken first.
    LinkBefore(elements + uint32_t(sizeof(ResourceMapElement)) * e, free_sentinel);
  }
  p->usedCount = 0;
}

// Releases the pool element and its index node but does not destroy the texture entry. Returns 1
// if the key was found, otherwise 0.
uint32_t RemoveTextureEntry(uint32_t map, uint32_t key) {
  const uint32_t index = map + kIndexOffset;
  const uint32_t node = LookupResourceBucket(index, key);
  if (node == 0) return 0;
  const uint32_t slot = Node(node)->slot;
  if (slot == 0) return 0;
  const uint32_t used = map + kPoolOffset + kUsedListOffset;
  // The index stores payload addresses while the pool works with elements, so the used list is
  // walked to find the owner; the cost grows with the number in use.
  for (uint32_t s = Element(used)->next; s != used; s = Element(s)->next) {
    if (s + kPayloadOffset == slot) {
      ReleasePoolElement(map + kPoolOffset, s);
      RemoveIndexNode(index, key);
      return 1;
    }
  }
  return 0;
}

// Handles a single element or a whole array, chosen by kDeleteArray, and frees the memory only
// when kDeleteFrees is set. The array form returns the address of the count word, the single form
// that of the element.
uint32_t DeleteTextureSlotArray(uint32_t element, uint32_t flags) {
  if ((flags & kDeleteArray) == 0) {
    DestroyTextureRecord(element + kPayloadOffset);
    if ((flags & kDeleteFrees) != 0) console::OperatorDelete(element);
    return element;
  }
  const uint32_t block = element - 4;
  // Runs from last to first: a count of 3 visits 2, 1, 0, and a count of 0 visits none.
  for (uint32_t e = Load<uint32_t>(block); e-- > 0;) {
    DestroyTextureRecord(element + uint32_t(sizeof(ResourceMapElement)) * e + kPayloadOffset);
  }
  if ((flags & kDeleteFrees) != 0) console::OperatorDelete(block);
  return block;
}

void DestroyTextureRecord(uint32_t payload) {
  const uint32_t entry = Load<uint32_t>(payload);
  if (entry == 0) return;
  ReleaseTextureRecordResources(entry);
  console::OperatorDelete(entry);
  // Clearing the payload makes a second call, such as the pool's teardown, pass over this element.
  Store<uint32_t>(payload, 0);
}

void ReleaseTextureRecordResources(uint32_t entry) {
  auto e = GuestRef<TextureEntry>(entry);
  // A nonzero pixelMemory means the entry owns its pixels and texture header separately, and both
  // are freed. Otherwise the texture is released as a D3D resource.
  if (e->pixelMemory != 0) {
    console::XPhysicalFree(e->pixelMemory);
    console::OperatorDelete(e->texture);
  } else if (e->texture != 0) {
    console::ReleaseResource(e->texture);
  }
  e->texture = 0;
  e->pixelMemory = 0;
}

uint32_t InitTextureTable(uint32_t capacity) { return SetUpResourceMap(kTextureTable, capacity); }

void ReleaseTextureTable() { ClearResourceMap(kTextureTable); }

// Goes from node to payload address to the entry stored there; a missing key gives 0.
uint32_t LookupTextureEntry(uint32_t key) {
  const uint32_t node = LookupResourceBucket(kTextureTable + kIndexOffset, key);
  if (node == 0) return 0;
  const uint32_t slot = Node(node)->slot;
  return slot != 0 ? Load<uint32_t>(slot) : 0;
}

uint32_t DeleteTextureByKey(uint32_t key) {
  const uint32_t node = LookupResourceBucket(kTextureTable + kIndexOffset, key);
  if (node == 0) return 0;
  const uint32_t slot = Node(node)->slot;
  if (slot == 0) return 0;
  // The record goes first, while the payload can still be reached through the index. Removal then
  // matches on the payload's address, so the zero now stored there does not matter.
  DestroyTextureRecord(slot);
  return RemoveTextureEntry(kTextureTable, key);
}

// The class table's delete routine: it clears the map, frees the group itself if asked, and
// returns the address, which is then for identification only.
uint32_t DeleteTextureTableGroup(uint32_t group, uint32_t flags) {
  ClearResourceMap(group);
  if ((flags & kDeleteFrees) != 0) console::OperatorDelete(group);
  return group;
}

// Returns the key from a texture header, converting a byte-reversed header in place, so a later
// call finds it already in order. A result of 0 also means refusal.
uint32_t ReadTextureFileKey(uint32_t header) {
  // Comes before the first load, so that an address outside a large enough heap allocation is
  // refused rather than read.
  if (console::HeapBytesFrom(header) < sizeof(TextureDataBlock)) {
    RefuseHeader("[textures] texture header {:08X} does not lie in an allocation of 16 bytes or more; refused", header);
    return 0;
  }
  const uint32_t magic = Load<uint32_t>(header);
  if (magic != kTextureDataMagic) {
    if (magic != rex::ByteSwap(kTextureDataMagic)) {
      RefuseHeader("[textures] texture header {:08X}: magic {:08X} is not a texture header; refused", header, magic);
      return 0;
    }
    SwapTextureDataHeader(header);
    // A header the swap refused (logged there) still reads reversed.
    if (Load<uint32_t>(header) != kTextureDataMagic) return 0;
  }
  return GuestRef<TextureDataBlock>(header)->key;
}

void WriteResourceMapClassTable() { WriteClassTable(kResourceMapClassTable, kTextureTableClassSlots); }

void TextureTableInitialiser() {
  ConstructResourceMap(kTextureTable);
  // The exit list takes a guest-callable address, which RegisterResourceMapRoutines binds to the
  // host routine.
  console::atexit(rex::HostRoutineAddress<&TextureTableExitRoutine>());
}

void RegisterResourceMapRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kTextureTableClassSlots);
  builder.Add(rex::HostRoutineAddress<&TextureTableInitialiser>(), &rex::GuestAdapter<&TextureTableInitialiser>);
  builder.Add(rex::HostRoutineAddress<&TextureTableExitRoutine>(), &rex::GuestAdapter<&TextureTableExitRoutine>);
}

uint32_t TextureHandlerWords() {
  // Allocated once on first use; later calls return the same two-word block.
  static const uint32_t words = rex::memory::AllocateGuestData(8);
  return words;
}

void TextureHandlerWordsInitialiser() {
  Store<uint32_t>(TextureHandlerWords(), 0);
  Store<uint32_t>(TextureHandlerWords() + 4, 0);
}

}  // namespace game
