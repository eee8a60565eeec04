// The game-side ResourceMap class of the TextureRegistry and its global.
#include <array>

#include "console/crt.h"
#include "console/heap.h"
#include "game/render_handlers/resource_map.h"
#include "game/scene/scene_nodes.h"
#include "game/scene/texture_registry.h"
#include "game/scene/ui_movie.h"
#include "game/support/class_table.h"
#include "game/support/guest.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr uint32_t kPoolOffset = offsetof(ResourceMap, pool);
constexpr uint32_t kIndexOffset = offsetof(ResourceMap, index);

// Runs at exit for the global registry. It is reached by its address, so RegisterSceneRoutines has
// to add it to the builder.
void TextureRegistryExitRoutine() { ReleaseResourceGroup(kTextureRegistry); }

constexpr std::array<ClassSlot, 1> kRegistryClassSlots = {MakeClassSlot<&DeleteResourceGroup>()};

void ResourceGroupRecordExitRoutine() { ResetResourceGroup(ResourceGroupRecordObject()); }
// The order matters: ResourceGroupRecordInitialiser registers the routine in place 1 to run at
// exit.
constexpr std::array<ClassSlot, 2> kGroupRecordSlots = {MakeClassSlot<&ResourceGroupRecordInitialiser>(),
                                                        MakeClassSlot<&ResourceGroupRecordExitRoutine>()};

}  // namespace

uint32_t CreateResourceGroup(uint32_t group) {
  ConstructResourceMap(group);
  // Set after the construction, so the group ends up with this table whatever the construction
  // leaves in that word.
  GuestRef<ResourceMap>(group)->classWord = kTextureRegistryClassTable;
  return group;
}

void ReleaseResourceGroup(uint32_t group) {
  GuestRef<ResourceMap>(group)->classWord = kTextureRegistryClassTable;
  // The index nodes are freed only if there are some, which lets a group that was never filled be
  // released too.
  if (GuestRef<ResourceMap>(group)->index.nodes != 0) FreeIndexNodes(group + kIndexOffset);
  ReleaseResourceSlots(group + kPoolOffset);
}

uint32_t DeleteResourceGroup(uint32_t group, uint32_t flags) {
  ReleaseResourceGroup(group);
  if ((flags & kDeleteFrees) != 0) console::OperatorDelete(group);
  return group;
}

// Frees the same two parts as ReleaseResourceGroup, but leaves the class word alone and does not
// test for nodes first.
void FreeResourceGroup(uint32_t group) {
  FreeIndexNodes(group + kIndexOffset);
  ReleaseResourceSlots(group + kPoolOffset);
}

void ReleaseResourceSlots(uint32_t slots) {
  auto s = GuestRef<ResourceSlots>(slots);
  if (s->elements != 0) DeleteResourceSlotArray(s->elements, kDeleteArray | kDeleteFrees);
  // With the address and capacity at 0, a second release finds nothing to delete.
  s->elements = 0;
  s->capacity = 0;
  // The lists named the freed slots: both are left empty, their sentinel
  // payloads 0.
  InitResourceSlots(slots);
}

uint32_t DeleteResourceSlotArray(uint32_t slot, uint32_t flags) {
  constexpr uint32_t kPayload = offsetof(ResourceMapElement, payload);
  if ((flags & kDeleteArray) == 0) {
    Store<uint32_t>(slot + kPayload, 0);
    if ((flags & kDeleteFrees) != 0) console::OperatorDelete(slot);
    return slot;
  }
  // An array has its element count in the word before the first element. The heap block starts at
  // that word, so that address is what gets freed and returned.
  const uint32_t block = slot - 4;
  // Goes from the last element to the first; a count of 3 visits 2, 1 and 0, and a count of 0
  // visits none.
  for (uint32_t e = Load<uint32_t>(block); e-- > 0;) {
    Store<uint32_t>(slot + uint32_t(sizeof(ResourceMapElement)) * e + kPayload, 0);
  }
  if ((flags & kDeleteFrees) != 0) console::OperatorDelete(block);
  return block;
}

void InitResourceSlotArray(uint32_t index) {
  auto i = GuestRef<ResourceKeyMap>(index);
  const uint32_t nodes = i->nodes;
  if (nodes == 0) return;
  const uint32_t count = i->nodeCapacity;
  for (uint32_t n = 0; n < count; ++n) {
    const uint32_t node = nodes + uint32_t(sizeof(ResourceMapNode)) * n;
    // Strings the nodes into a free list through their greater links: with three nodes, 0 leads to
    // 1, 1 to 2, and 2 ends the list with 0.
    GuestRef<ResourceMapNode>(node)->greater = n + 1 < count ? node + uint32_t(sizeof(ResourceMapNode)) : 0;
  }
  i->freeNode = count != 0 ? nodes : 0;
  // An empty bucket names the sentinel inside the map itself and not 0, so the map must stay at
  // this address once this has run.
  for (auto& bucket : i->buckets) bucket = index + uint32_t(offsetof(ResourceKeyMap, sentinel));
  i->nodeCount = 0;
}

void ConstructTextureRegistryGlobal() {
  CreateResourceGroup(kTextureRegistry);
  // Registered after the construction, so the exit routine finds a constructed registry.
  console::atexit(rex::HostRoutineAddress<&TextureRegistryExitRoutine>());
}

// The record is allocated at the first call and has the same address from then on.
uint32_t ResourceGroupRecordObject() {
  static const uint32_t record = rex::memory::AllocateGuestData(sizeof(ResourceMap));
  return record;
}

// The members (slot record, slot array, index) are plain records: their
// destructors do nothing and nothing of the record is freed.
void ResetResourceGroup(uint32_t /*record*/) {}

void ResourceGroupRecordInitialiser() { console::atexit(kGroupRecordSlots[1].address()); }

void WriteTextureRegistryClassTable() { WriteClassTable(kTextureRegistryClassTable, kRegistryClassSlots); }

void RegisterSceneRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kRegistryClassSlots);
  RegisterClassTable(builder, kGroupRecordSlots);
  RegisterMovieLayerRoutines(builder);
  RegisterSceneNodeRoutines(builder);
  // These two are not in a class table, so they are added one by one.
  builder.Add(rex::HostRoutineAddress<&ConstructTextureRegistryGlobal>(),
              &rex::GuestAdapter<&ConstructTextureRegistryGlobal>);
  builder.Add(rex::HostRoutineAddress<&TextureRegistryExitRoutine>(), &rex::GuestAdapter<&TextureRegistryExitRoutine>);
}

}  // namespace game
