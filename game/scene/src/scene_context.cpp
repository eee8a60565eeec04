// Scene contexts: creation, loading a scene into one, unloading and
// destruction, the node handles and the forwarders to the scene object set.
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/course/area_map.h"
#include "game/data_tables/record_block.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/render_queue/packet_writers.h"
#include "game/scene/texture_registry.h"
#include "game/scene_objects/scene_object_set.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "scene_internal.h"
#include "movie_layer_internal.h"

namespace game {

using namespace scene_detail;


namespace {

constexpr uint32_t kLayerPairStride = 2 * kSceneLayerBytes;  // layers 2A and 2A + 1

using movie_layer::GameRenderer;

// The pair number is not checked; the context has four states, 0 to 3.
uint32_t StateOf(uint32_t context, uint32_t pair) {
  return context + uint32_t(offsetof(ResourceContext, pairs)) + uint32_t(sizeof(LayerPairState)) * pair;
}

// Gives 0 for a null context and for one whose set could not be allocated, so callers need only
// this one test before they use the set.
uint32_t ObjectSet(uint32_t context) { return context != 0 ? uint32_t(Context(context)->objects) : 0; }

bool IsLoaded(uint32_t context) {
  auto c = Context(context);
  // One of the three is enough, because a load does not always fill them all: handles need node
  // items, and key tracks need both key tables.
  return c->description != 0 || c->handleCount != 0 || c->keyTracks != 0;
}

}  // namespace

void ClearLayerPairState(uint32_t state) {
  auto s = State(state);
  s->header = 0;
  s->layers[0] = 0;
  s->layers[1] = 0;
  s->area = 0;
  s->cell = 0;
  s->flag163969 = 0;
  s->cellHold = 0;
}

// Unlike ClearLayerPairState this leaves the header alone, which CreateSceneNode has stored just
// before.
void InitLayerPairState(uint32_t state, uint32_t first_layer, uint32_t second_layer) {
  auto s = State(state);
  s->layers[0] = first_layer;
  s->layers[1] = second_layer;
  s->area = 0;
  s->cell = 0;
  s->flag163969 = 0;
  s->cellHold = 0;
}

void InitNodeTableHeader(uint32_t header) {
  auto h = Header(header);
  // The description is not set here; CreateResourceContext clears it separately.
  for (auto& word : h->state) word = -1;
  h->reverseLength = -1;
  h->mode = 0;
}

uint32_t CreateResourceContext(uint32_t context, uint8_t creation_byte) {
  auto c = Context(context);
  c->aux.block = 0;
  for (uint32_t a = 0; a < 4; ++a) ClearLayerPairState(StateOf(context, a));
  InitNodeTableHeader(GetNodeTableHeader(context));
  // No description is bound yet: the evaluation and drawing test for it.
  std::memset(GuestToHost(GetNodeTableHeader(context) + uint32_t(offsetof(NodeTableHeader, description))), 0,
              offsetof(NodeTableHeader, mode) - offsetof(NodeTableHeader, description));
  c->creationByte = creation_byte;
  c->description = 0;
  // The memory is the caller's (heap memory that held other things): the
  // key-track word says whether a load is to be undone, so it starts empty.
  c->keyTracks = 0;
  // A 0 is not an empty mark, as UnloadSceneNodes releases handles of 0 and above. handleCount
  // decides which handles are read.
  std::memset(c->handles, 0, sizeof(c->handles));

  const uint32_t set = console::OperatorNew(sizeof(SceneObjectSet));
  // If the heap has no room the field is 0, and the forwarders then do nothing.
  c->objects = set != 0 ? CreateSceneObjectSet(set) : 0;
  const uint32_t trees = console::OperatorNew(sizeof(SceneTreePair));
  if (trees != 0) {
    std::memset(GuestToHost(trees), 0, sizeof(SceneTreePair));
    auto t = GuestRef<SceneTreePair>(trees);
    t->trees[0][0] = 3;
    t->trees[1][0] = 3;
  }
  c->trees = trees;

  // The indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, so this is the identity.
  for (uint32_t i = 0; i < 16; ++i) c->baseMatrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
  c->handleCount = 0;
  // Each flag starts at 1, so ApplyNodeFlags passes 1 for a node until its flag is changed.
  std::memset(c->nodeFlags, 1, sizeof(c->nodeFlags));
  return context;
}

void ReleaseSceneTreePair(uint32_t) {}  // the tree headers own nothing

void DestroyResourceContext(uint32_t context) {
  // A context is unloaded before it is destroyed: its callers (the showcase's
  // and the race's ends) destroy a loaded one, whose render nodes would stay
  // held in the view. A later scene whose node item lands at the same address
  // would then only raise that node's count and draw the old draw object,
  // with materials naming texture entries freed since.
  if (IsLoaded(context)) UnloadSceneNodes(context);
  auto c = Context(context);
  if (const uint32_t trees = c->trees; trees != 0) {
    ReleaseSceneTreePair(trees);
    console::OperatorDelete(trees);
    c->trees = 0;
  }
  // The set goes after the unloading above, which still works on it.
  if (const uint32_t set = c->objects; set != 0) {
    DestroySceneObjectSet(set);
    console::OperatorDelete(set);
    c->objects = 0;
  }
}

void BindSceneTreePair(uint32_t pair, uint32_t treeBlockA, uint32_t treeBlockB) {
  auto t = GuestRef<SceneTreePair>(pair);
  // A block counts only if its address and its first word are both non-zero. Block A goes to the
  // tree 24 bytes into the pair and is noted in boundB, while block B goes to the first tree and
  // is noted in boundA. With only A given, boundB is 1 and boundA is 0.
  const bool a = treeBlockA != 0 && Load<uint32_t>(treeBlockA) != 0;
  if (a) BindCourseAreaTreeData(pair + 24, treeBlockA);
  t->boundB = a ? 1 : 0;
  const bool b = treeBlockB != 0 && Load<uint32_t>(treeBlockB) != 0;
  if (b) BindCourseAreaTreeData(pair, treeBlockB);
  t->boundA = b ? 1 : 0;
}

uint32_t CreateSceneNode(uint32_t context, uint32_t nodeItems, uint32_t textureNames, uint32_t description,
                         uint32_t objectData, uint32_t auxBlock, int32_t loopLength, uint32_t objectOwner,
                         uint32_t keyHeaderTable, uint32_t keyTable, int32_t reverseKeys, uint32_t treeBlockA,
                         uint32_t treeBlockB) {
  // The data is checked before the old scene is unloaded, so a refused load returns 0 and leaves
  // the current scene in place.
  if (CheckSceneData(nodeItems, textureNames, description, auxBlock, keyHeaderTable, keyTable) == 0) return 0;
  if (IsLoaded(context)) UnloadSceneNodes(context);

  // The cursors and the context and owner pair are guest memory for this call only, taken from the
  // frame because the routines below expect guest addresses.
  GuestStackFrame frame;
  const uint32_t items = frame.Allocate(sizeof(DataBlockCursor));
  const uint32_t names = frame.Allocate(sizeof(DataBlockCursor));
  const uint32_t pair = frame.Allocate(8);
  std::memset(GuestToHost(items), 0, sizeof(DataBlockCursor));
  if (nodeItems != 0) BindDataBlockCursor(items, nodeItems);
  if (textureNames != 0) BindDataBlockCursor(names, textureNames);

  auto c = Context(context);
  const uint32_t header = GetNodeTableHeader(context);
  c->description = description;
  if (nodeItems != 0) BindSceneDescription(header, description, items);
  if (auxBlock != 0) BindDataBlockCursor(context + uint32_t(offsetof(ResourceContext, aux)), auxBlock);
  if (c->trees != 0) BindSceneTreePair(c->trees, treeBlockA, treeBlockB);

  c->loopLength = loopLength;
  Store<uint32_t>(pair, context);
  Store<uint32_t>(pair + 4, objectOwner);
  if (ObjectSet(context) != 0) LoadSceneObjectSet(ObjectSet(context), objectData, loopLength, pair);

  // The header is stored first because InitLayerPairState does not set it. All four pairs share
  // the one node table of this context.
  for (uint32_t a = 0; a < 4; ++a) State(StateOf(context, a))->header = header;
  for (uint32_t a = 0; a < 4; ++a) {
    const uint32_t layers = ObjectSet(context) != 0 ? uint32_t(GuestRef<SceneObjectSet>(ObjectSet(context))->layers) : 0;
    // Pair A follows view A with both of its layers.
    InitLayerPairState(StateOf(context, a), layers + kLayerPairStride * a, layers + kLayerPairStride * a + kSceneLayerBytes);
  }

  // Key tracks need both tables. Without them, or if the allocation fails, the field is 0 and
  // unloading has nothing to destroy.
  if (keyHeaderTable != 0 && keyTable != 0) {
    const uint32_t set = console::OperatorNew(sizeof(KeyTrackSet));
    if (set != 0) ConstructKeyTrackSet(set);
    c->keyTracks = set;
    if (set != 0) BuildKeyTracks(set, keyHeaderTable, keyTable, reverseKeys, loopLength);
  } else {
    c->keyTracks = 0;
  }

  // The textures are acquired before the render nodes are queued. They share one group, so
  // UnloadSceneNodes can drop them together without a list of names.
  if (textureNames != 0) {
    const uint32_t count = GetWordAt12(names);
    for (uint32_t n = 0; n < count; ++n) AcquireNamedTexture(GetDataBlockItem(names, n), kSceneTextureGroup, 0);
  }

  if (nodeItems != 0) {
    uint32_t count = GetWordAt12(items);
    if (count > kSceneNodeSlots) {
      if (auto* log = CoreLogger()) {
        log->error("[scene] node items {:08X}: {} items; only the first {} get render nodes", nodeItems, count,
                   kSceneNodeSlots);
      }
      // The handles are kept in a fixed array in the context, so surplus items are dropped instead
      // of being written past its end.
      count = kSceneNodeSlots;
    }
    c->handleCount = int32_t(count);
    const uint32_t renderer = GameRenderer();
    for (uint32_t n = 0; n < count; ++n) {
      c->handles[n] = int32_t(QueueCreateSceneNode(renderer, GetDataBlockItem(items, n)));
    }
  }
  return 1;
}

void UnloadSceneNodes(uint32_t context) {
  auto c = Context(context);
  // This call destroys the key tracks and attaches nothing; it also clears their field, so
  // IsLoaded no longer counts them.
  AttachSceneNodeResource(context);
  const uint32_t renderer = GameRenderer();
  for (int32_t n = 0; n < c->handleCount; ++n) {
    // A negative handle stands for an item without a render node and is skipped.
    if (c->handles[n] >= 0) QueueReleaseSceneResource(renderer, uint32_t(int32_t(c->handles[n])));
  }
  // The scene's blocks may go with it: nothing may read them any more.
  c->handleCount = 0;
  c->description = 0;
  // The description is held in two places: IsLoaded tests the context's copy and ApplyNodeFlags
  // tests both, so they are cleared together.
  Header(GetNodeTableHeader(context))->description = 0;
  if (ObjectSet(context) != 0) UnloadSceneObjectSet(ObjectSet(context));
  UnloadTextureGroup(kSceneTextureGroup);
}

int32_t GetSceneNodeCount(uint32_t context) { return Context(context)->handleCount; }
// The index is not checked; callers keep it from 0 to below GetSceneNodeCount.
int32_t GetSceneNodeHandle(uint32_t context, int32_t n) {
  return Load<int32_t>(context + uint32_t(offsetof(ResourceContext, handles)) + 4 * uint32_t(n));
}
uint32_t GetNodeTableHeader(uint32_t context) { return context + uint32_t(offsetof(ResourceContext, nodeTable)); }

void ApplyNodeFlags(uint32_t context) {
  auto c = Context(context);
  const uint32_t header = GetNodeTableHeader(context);
  // Node items can outnumber the node records: only records are written.
  const uint32_t description = Header(header)->description;
  const int32_t nodes = description != 0 && c->description != 0 ? int32_t(GuestRef<SceneDescription>(description)->nodeCount) : 0;
  // Takes the smaller of the two counts, so 40 handles over 32 node records set 32 flags. Without
  // a description the count is 0 and nothing is written.
  const int32_t count = c->handleCount < nodes ? int32_t(c->handleCount) : nodes;
  for (int32_t n = 0; n < count; ++n) SetSceneNodeShown(header, uint32_t(n), c->nodeFlags[n]);
}

void AttachSceneNodeResource(uint32_t context) {
  auto c = Context(context);
  if (const uint32_t set = c->keyTracks; set != 0) {
    // Calls routine 0 of the set's class table with the flag 1, in the manner of a deleting
    // destructor. The field is cleared afterwards, so a second call does nothing.
    CallGuest<uint32_t>(VirtualRoutine(set, 0), set, 1u);
    c->keyTracks = 0;
  }
}

// This and the other forwarders return without effect when the context has no object set.
void ForwardNodeOpA(uint32_t context, uint32_t paused, uint32_t status_block, float time_step) {
  if (ObjectSet(context) != 0) UpdateSceneObjectSet(ObjectSet(context), paused, status_block, time_step);
}
void ForwardNodeOpB(uint32_t context, uint32_t id, uint32_t flag) {
  if (ObjectSet(context) != 0) EnlistSceneId(ObjectSet(context), int32_t(id), flag);
}
void ForwardNodeOpC(uint32_t context) {
  if (ObjectSet(context) != 0) ClearSceneObjectSetFlags(ObjectSet(context));
}
void ForwardNodeOpD(uint32_t context, uint32_t pair, uint32_t a, uint32_t b) {
  const uint32_t set = ObjectSet(context);
  if (set == 0) return;
  // The same access is made twice, with 0 and then 1 as the last argument, so one call covers
  // both.
  AccessSceneLayerPair(set, pair, a, b, 0);
  AccessSceneLayerPair(set, pair, a, b, 1);
}
void ForwardNodeOpE(uint32_t context, uint32_t a, uint32_t b, uint32_t flag) {
  if (ObjectSet(context) != 0) ResetSceneObjectSet(ObjectSet(context), a, b, flag);
}

}  // namespace game
