// Scene contexts: loading (description binding and its checks, key tracks,
// packets 50 and 51), key evaluation, the view cell search, the node command
// lists and their drawing through render-side model nodes.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../render_queue/render_queue_test.h"
#include "console/heap.h"
#include "game/cameras/view_frustum.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/game_flow/game_flow.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/render_object_slots.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/mesh_data.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_queue/interpreter.h"
#include "game/scene/scene_nodes.h"
#include "game/scene/texture_registry.h"
#include "game/scene_objects/scene_object_set.h"
#include "game/view_render/view_render.h"
#include "model_node_files.h"
#include "scene_builder.h"
#include "table_blocks.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/module11_anchored.h"

namespace {

using game::KeyTrackSet;
using game::LayerPairState;
using game::NodeTableHeader;
using game::PassBuffer;
using game::ResourceContext;
using game::SceneNodeRecord;
using rex::GuestRef;
using vk8test::SampleScene;
using vk8test::SceneLayout;
using Words = std::vector<uint16_t>;

// Words of 0x8000 and up are control codes; smaller words are indices or arguments. kMode and
// kNode each take the following word as their argument, and plain words after a node are its
// element indices. For example, {kMode, 0, kFixed, kNode, 1, 0, kListEnd} sets mode 0, opens the
// fixed section, selects node 1 and lists its element 0.
constexpr uint16_t kMode = 0x8006, kNode = 0x8004, kFixed = 0x8000, kCulled = 0x8001, kEnd = 0x8002,
                   kSplit = 0x8008, kListEnd = 0x8007;

// Each test gets an empty scene context, a main view whose draw queue receives the node packets,
// and a view frustum with zero planes. Tests load a scene with Load, place the view with SetView,
// and then read back queue packets or command list words from guest memory.
class SceneNodeTest : public vk8test::RenderQueueTest {
 protected:
  void SetUp() override {
    RenderQueueTest::SetUp();
    Start();
    // The fixed guest ranges are claimed before the writers below fill them and before the context
    // is created, so the order of these blocks matters. A test that touches another global address
    // has to claim that range as well.
    Claim(game::kSceneDataBlock, 0x400);
    Claim(game::kTextureTable, sizeof(game::ResourceMap));
    Claim(game::kTextureRegistryClassTable, 4);
    Claim(game::kResourceMapClassTable, 4);
    Claim(game::kSceneNodeImageData, game::kSceneNodeImageDataEnd - game::kSceneNodeImageData);
    Claim(game::kRecordBlockClassTable, 4 * game::kRecordBlockSlotCount);
    Claim(game::kRenderHandlersDataBlock + 0x2000, 0x1000);
    Claim(game::kDrawParamBlock, 0x200);
    Claim(game::kMeshDrawMode, 0x80);
    Claim(game::kMeshImageData, game::kMeshImageDataEnd - game::kMeshImageData);
    Claim(game::kGameStateObjectAddress + game::kGameStateSceneCode, 4);
    game::WriteMeshImageData();
    game::WriteTextureRegistryClassTable();
    game::WriteResourceMapClassTable();
    game::WriteSceneNodeImageData();
    game::WriteKeyTrackSetClassTable();
    // The key tracks' arc cosine is the effects' (its constants and c1).
    game::WriteEffectHelperImageData();
    game::WriteModule11ImageData();
    game::WriteDataTableClassTables();
    vk8test::InstallRoutines(&game::RegisterSceneRoutines);
    vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
    game::CreateResourceGroup(game::kTextureRegistry);
    game::ConstructResourceMap(game::kTextureTable);

    // Loading reaches the queue through the global game object, its renderer and that renderer's
    // main view. All three links must be in place before a scene is loaded, and Layer0 reads the
    // queue of this same view.
    renderer_ = Next(sizeof(game::Renderer));
    view_ = game::CreateView(Next(game::kRenderViewBytes), 0);
    GuestRef<game::Renderer>(renderer_)->mainView = view_;
    const uint32_t object = Next(sizeof(game::GameObject));
    GuestRef<game::GameObject>(object)->renderer = renderer_;
    WriteBE<uint32_t>(game::kGameObjectPointer, object);

    frustum_ = Next(sizeof(game::ViewFrustum) + 64);
    matrix_ = frustum_ + 256;
    Claim(matrix_, 64);
    // Elements 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, so this writes the identity.
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(matrix_ + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    WriteBE<uint32_t>(frustum_ + offsetof(game::ViewFrustum, viewMatrix), matrix_);

    // The context comes from the console heap because TearDown hands it back with OperatorDelete.
    // It stays at one address for the whole test, which lets a test destroy it and create it again
    // in place.
    context_ = console::OperatorNew(sizeof(ResourceContext));
    game::CreateResourceContext(context_, 0);
  }
  void TearDown() override {
    // Unloading queues a release packet for each live node, so it has to run while the view still
    // exists. The context is destroyed before its memory is freed, and the base fixture goes last.
    // A test that has already unloaded its scene can still pass through here, since a second
    // unload releases nothing.
    game::UnloadSceneNodes(context_);
    game::DestroyResourceContext(context_);
    console::OperatorDelete(context_);
    game::ReleaseResourceMap();
    game::DestroyView(view_);
    RenderQueueTest::TearDown();
  }

  static uint32_t Place(const std::vector<uint8_t>& bytes) {
    // The bytes go into guest memory unchanged, so a builder must already have laid out its words
    // in big-endian order. The result is a guest address, not a host pointer.
    const uint32_t block = console::malloc(uint32_t(bytes.size()));
    std::memcpy(rex::GuestToHost(block), bytes.data(), bytes.size());
    return block;
  }
  static std::vector<uint8_t> Bytes(uint32_t block, uint32_t size) {
    // The result is a copy, so it keeps the old contents when the guest block changes later. The
    // refusal test relies on that to compare a description before and after a load.
    const uint8_t* p = rex::GuestToHost(block);
    return {p, p + size};
  }
  // Node items that are model node files, so that the render side makes a
  // model node for each.
  static uint32_t ModelItems(uint32_t count) {
    // The items hold identical file bytes but each has its own place in the block, so their
    // addresses differ and a packet can be matched to its item.
    const std::vector<uint8_t> file = vk8test::SampleModelNodeFile().Bytes();
    return Place(vk8test::ItemBlock(std::vector<std::vector<uint8_t>>(count, file)));
  }
  uint32_t Load(const SceneLayout& layout, uint32_t items, uint32_t key_header = 0, uint32_t keys = 0,
                int32_t reverse = 0) {
    // Binding rewrites the description in place, turning offsets into addresses. Its address is
    // kept in description_ so that a test can work out each expected pointer as description_ plus
    // the builder's offset. The 100 passed below is the course length that reversed positions and
    // the wrap of the key loop are measured against.
    description_ = Place(layout.Bytes());
    return game::CreateSceneNode(context_, items, 0, description_, 0, 0, 100, 0, key_header, keys, reverse, 0, 0);
  }

  uint32_t Layer0() const {
    auto v = GuestRef<game::RenderView>(view_);
    // The view holds two queues for this layer and the low bit of its index picks the current one.
    return v->layer0[v->index & 1];
  }
  // Payload words of the queued packets of `type`, in queue order.
  std::vector<std::vector<uint32_t>> Packets(uint32_t type) const {
    std::vector<std::vector<uint32_t>> found;
    auto q = Queue(Layer0());
    // A packet is a type word, a payload byte count and then the payload from +8. The step comes
    // from PacketBytes, not from the payload size, because it must also cover the header. Nothing
    // is consumed here, so repeated calls see the older packets too, and counts grow over a test
    // until the queue is replayed or reset.
    for (uint32_t at = q->data; at < q->end;) {
      const uint32_t t = ReadBE<uint32_t>(at), bytes = ReadBE<uint32_t>(at + 4);
      if (t == type) {
        std::vector<uint32_t> words;
        for (uint32_t i = 0; i < bytes; i += 4) words.push_back(ReadBE<uint32_t>(at + 8 + i));
        found.push_back(words);
      }
      at += uint32_t(game::PacketBytes(bytes));
    }
    return found;
  }
  void Replay() { game::ExecuteDrawQueue(Layer0()); }

  GuestRef<ResourceContext> Context() const { return GuestRef<ResourceContext>(context_); }
  uint32_t Header() const { return game::GetNodeTableHeader(context_); }
  uint32_t State(uint32_t pair = 0) const {
    // The pair states are stored inside the context, so this is address arithmetic, with no
    // pointer to follow. Pair 0 is the one that the list tests build into.
    return context_ + offsetof(ResourceContext, pairs) + sizeof(LayerPairState) * pair;
  }
  GuestRef<SceneNodeRecord> NodeRecord(uint32_t n) const {
    return GuestRef<SceneNodeRecord>(game::GetSceneNodeRecord(Header(), n));
  }
  std::string Text(uint32_t at) const { return reinterpret_cast<const char*>(rex::GuestToHost(at)); }

  void SetView(int32_t position, float x, float y, float z) {
    // The horizontal position is stored twice, as x and z and again in position. Both copies are
    // set together so that the cell search and the distance tests see the same point.
    auto f = GuestRef<game::ViewFrustum>(frustum_);
    f->coursePosition = position;
    f->x = x;
    f->z = z;
    f->position[0] = x;
    f->position[1] = y;
    f->position[2] = z;
  }
  // One plane that keeps the spheres with x + radius >= limit (and rejects
  // the rest); planes of zeros keep everything.
  void KeepFrom(float limit) {
    // With this plane a sphere's distance outside is limit - x, and it is rejected when that
    // exceeds its radius. For a limit of 15 and radius 1, a sphere at x = 0 lies 15 outside and is
    // dropped, while one at x = 20 gives -5 and is kept. The other planes keep the values they
    // had.
    auto f = GuestRef<game::ViewFrustum>(frustum_);
    f->planes[0].x = -1.0f;
    f->planes[0].distance = limit;
  }
  static Words ListWords(uint32_t begin) {
    Words words;
    // The closing kListEnd is part of the result. There is no other bound, so the address must
    // point at a finished list.
    for (uint32_t at = begin;; at += 2) {
      words.push_back(rex::Load<uint16_t>(at));
      if (words.back() == kListEnd) return words;
    }
  }
  Words BaseList() const { return ListWords(State() + offsetof(LayerPairState, baseWords)); }
  // The words of a pass list start at the very beginning of its buffer, so this address serves
  // both as the PassBuffer and as the first word of the list.
  uint32_t Pass(uint32_t k) const { return State() + offsetof(LayerPairState, passes) + sizeof(PassBuffer) * k; }
  Words PassList(uint32_t k) const { return ListWords(Pass(k)); }

  uint32_t renderer_ = 0, view_ = 0, frustum_ = 0, matrix_ = 0, context_ = 0, description_ = 0;
};

// --- Loading -------------------------------------------------------------------

TEST_F(SceneNodeTest, AFreshContextHasTheIdentityAllFlagsSetAndNoHandles) {
  // The identity must be there before any load, since drawing copies this matrix into the draw
  // context's transforms.
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(float(Context()->baseMatrix[i]), i % 5 == 0 ? 1.0f : 0.0f) << i;
  for (uint8_t flag : Context()->nodeFlags) ASSERT_EQ(flag, 1);
  EXPECT_EQ(game::GetSceneNodeCount(context_), 0);
  auto h = GuestRef<NodeTableHeader>(Header());
  // A reverseLength of -1 means the course is not reversed. The cell search reads it on every
  // call, so a zero here would count as a length.
  EXPECT_EQ(int32_t(h->state[0]), -1);
  EXPECT_EQ(int32_t(h->reverseLength), -1);
  EXPECT_EQ(int32_t(h->mode), 0);
  EXPECT_NE(uint32_t(Context()->objects), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(Context()->trees), 3u);
}

// The context lives in heap memory that held other things: the key-track
// word, which the first load reads to see whether a scene is still loaded,
// starts empty however the memory was left.
TEST_F(SceneNodeTest, AContextMadeOverUsedMemoryHoldsNoKeyTracks) {
  const uint32_t memory = console::OperatorNew(sizeof(ResourceContext));
  // The fill gives the key-track word a nonzero junk value. If creation left it alone, the unload
  // below would take 0xA5A5A5A5 for a loaded key set.
  std::memset(rex::GuestToHost(memory), 0xA5, sizeof(ResourceContext));
  game::CreateResourceContext(memory, 0);
  EXPECT_EQ(uint32_t(GuestRef<ResourceContext>(memory)->keyTracks), 0u);
  EXPECT_EQ(game::GetSceneNodeCount(memory), 0);
  game::UnloadSceneNodes(memory);  // nothing to release: no call through the junk
  game::DestroyResourceContext(memory);
  console::OperatorDelete(memory);
}

TEST_F(SceneNodeTest, LoadingBindsTheDescriptionAndQueuesOneNodePerItem) {
  const SceneLayout layout = SampleScene();
  const uint32_t items = ModelItems(3);
  // After a successful load each offset in the description has become an address, so the
  // expectations below add the builder's offsets to the description's address.
  ASSERT_EQ(Load(layout, items), 1u);
  const uint32_t d = description_;
  auto h = GuestRef<NodeTableHeader>(Header());
  EXPECT_EQ(uint32_t(h->description), d);
  EXPECT_EQ(uint32_t(h->nodes), d + layout.node_offset);
  EXPECT_EQ(uint32_t(h->names), d + layout.name_offset);
  EXPECT_EQ(uint32_t(h->links), d + layout.link_offset);
  const char* names[] = {"first", "", "third"};
  for (uint32_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Text(NodeRecord(n)->name), names[n]);
    EXPECT_EQ(uint32_t(NodeRecord(n)->elements), d + layout.element_offsets[n]);
    // The item block has a table of 8-byte entries from +16, and the first word of an entry is the
    // item's offset from the block start. Node n is paired with item n.
    EXPECT_EQ(uint32_t(NodeRecord(n)->item), items + ReadBE<uint32_t>(items + 16 + 8 * n));
    EXPECT_EQ(uint32_t(NodeRecord(n)->shown), 1u);
  }
  EXPECT_EQ(uint32_t(NodeRecord(1)->name), d + layout.name_offset + 6);  // "first\0", then the empty name
  EXPECT_EQ(game::GetFixedRefList(Header()), d + layout.fixed_list_offset);
  for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(game::GetCellRunTable(Header(), int32_t(c)), d + layout.run_offsets[c]);

  // Packet 50 carries the item address and the handle that will stand for the render node. The
  // handle is already known when the packet is queued, so the context can store it before the
  // render side has run.
  const auto created = Packets(50);
  ASSERT_EQ(created.size(), 3u);
  ASSERT_EQ(game::GetSceneNodeCount(context_), 3);
  for (uint32_t n = 0; n < 3; ++n) {
    EXPECT_EQ(created[n], (std::vector<uint32_t>{uint32_t(NodeRecord(n)->item), uint32_t(Context()->handles[n])}));
  }
  for (int32_t n = 0; n < 3; ++n) EXPECT_EQ(game::GetSceneNodeHandle(context_, n), int32_t(created[n][1]));

  // Packet 51 carries the handle alone. Releases come in the order of creation, which is why they
  // can be compared index by index.
  game::UnloadSceneNodes(context_);
  const auto released = Packets(51);
  ASSERT_EQ(released.size(), 3u);
  for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(released[n], std::vector<uint32_t>{created[n][1]});
  EXPECT_EQ(game::GetSceneNodeCount(context_), 0);
  game::UnloadSceneNodes(context_);
  EXPECT_EQ(Packets(51).size(), 3u) << "no handle is released twice";
}

TEST_F(SceneNodeTest, ASecondLoadUnloadsTheFirstAndALoadWithoutItemsBindsNothing) {
  ASSERT_EQ(Load(SampleScene(), ModelItems(3)), 1u);
  const auto first = Packets(50);
  ASSERT_EQ(Load(SampleScene(), ModelItems(2 + 1)), 1u);
  // The queue still holds the first load's packets. The second load therefore shows as three
  // releases of the first handles and as a total of six creations.
  const auto released = Packets(51);
  ASSERT_EQ(released.size(), 3u);
  for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(released[n][0], first[n][1]);
  EXPECT_EQ(Packets(50).size(), 6u);
  EXPECT_EQ(game::GetSceneNodeCount(context_), 3);

  game::UnloadSceneNodes(context_);
  // A load without items succeeds and still unloads what was there, but it leaves the description
  // word at 0 even though a description was passed in.
  ASSERT_EQ(Load(SampleScene(), 0), 1u);
  EXPECT_EQ(Packets(50).size(), 6u);
  EXPECT_EQ(game::GetSceneNodeCount(context_), 0);
  EXPECT_EQ(GuestRef<NodeTableHeader>(Header())->description, 0u) << "unbound";
}

// The showcase and the race destroy their loaded context at their end; the
// next visit loads the same package again, often at the same addresses.
TEST_F(SceneNodeTest, DestroyingALoadedContextReleasesItsNodesSoTheSameItemsLoadAfresh) {
  const uint32_t items = ModelItems(3);
  ASSERT_EQ(Load(SampleScene(), items), 1u);
  const auto created = Packets(50);
  ASSERT_EQ(created.size(), 3u);

  // The context is destroyed with its scene still loaded, with no unload before it, so the three
  // release packets must come from the destruction itself.
  game::DestroyResourceContext(context_);
  const auto released = Packets(51);
  ASSERT_EQ(released.size(), 3u) << "the destroyed context's nodes are given back";
  for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(released[n], std::vector<uint32_t>{created[n][1]});

  // The context is made again in the same memory, so context_ stays valid for the rest of the test
  // and for TearDown.
  game::CreateResourceContext(context_, 0);
  ASSERT_EQ(Load(SampleScene(), items), 1u);
  const auto again = Packets(50);
  ASSERT_EQ(again.size(), 6u) << "each item gets a render node made anew, not the old node's count raised";
  // The creation packets of both loads are still queued, so the second load's packets start at
  // index 3. They name the same item addresses as the first three.
  for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(again[3 + n][0], created[n][0]);
}

TEST_F(SceneNodeTest, ADescriptionWithoutNodesLinksOrAreasStillFillsTheHeader) {
  SceneLayout empty;
  // The item block has no entries. Unlike an item address of 0, it still counts as a scene, so the
  // description is bound and the header's pointers are relocated although there is nothing to
  // draw.
  ASSERT_EQ(Load(empty, Place(vk8test::ItemBlock({}))), 1u);
  auto h = GuestRef<NodeTableHeader>(Header());
  EXPECT_EQ(uint32_t(h->description), description_);
  EXPECT_EQ(uint32_t(h->nodes), description_ + empty.node_offset);
  EXPECT_EQ(uint32_t(h->links), description_ + empty.link_offset);
  EXPECT_EQ(game::GetSceneNodeCount(context_), 0);
  EXPECT_TRUE(Packets(50).empty());
}

TEST_F(SceneNodeTest, OnlyTheFirst256ItemsGetRenderNodes) {
  // There is one item more than the limit. The layout has no nodes of its own, so a scene may have
  // more items than nodes, while the reverse is refused below.
  std::vector<std::vector<uint8_t>> items(257, std::vector<uint8_t>(16, 0));
  for (std::size_t i = 0; i < items.size(); ++i) items[i][0] = uint8_t(i);
  ASSERT_EQ(Load(SceneLayout{}, Place(vk8test::ItemBlock(items))), 1u);
  EXPECT_EQ(game::GetSceneNodeCount(context_), 256);
  EXPECT_EQ(Packets(50).size(), 256u);
  // Unloading releases the 256 handles that were made and none for item 256, which never got one.
  game::UnloadSceneNodes(context_);
  EXPECT_EQ(Packets(51).size(), 256u);
}

TEST_F(SceneNodeTest, BadScenesAreRefusedWithNothingChanged) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&, const SceneLayout&)> spoil;
  };
  // Writes a big-endian word: byte 0 takes the top eight bits (a shift of 24) and byte 3 the
  // lowest.
  const auto set = [](std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * (3 - i)));
  };
  const auto get = [](const std::vector<uint8_t>& b, uint32_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
  };
  // Each case breaks one rule of an otherwise valid sample. Node records are 64 bytes with the
  // element count at +20, so 64 * 2 + 20 reaches node 2's count. A count of 0x8001 is refused
  // because element indices share the list words with the codes from 0x8000 up. The run case
  // claims 3 elements of node 0, which has 2.
  const Case cases[] = {
      {"truncated header", [](auto& b, auto&) { b.resize(80); }},
      {"last name unterminated",
       [](auto& b, auto& s) {
         // The names are stored as "first\0", "\0" and "third\0". The last one starts at 7, so its
         // terminator is at 7 + 5, and from there on no zero byte is left in the description.
         for (std::size_t i = s.name_offset + 7 + 5; i < b.size(); ++i) b[i] = 'x';
       }},
      {"more nodes than items", [&](auto& b, auto&) { set(b, 4, 4); }},
      {"element array past the end", [&](auto& b, auto& s) { set(b, s.node_offset + 64 * 2 + 20, 5000); }},
      {"element count as a list code", [&](auto& b, auto& s) { set(b, s.node_offset + 64 * 2 + 20, 0x8001); }},
      {"fixed list index past the end", [&](auto& b, auto& s) { set(b, s.fixed_list_offset, 100000); }},
      {"ordered node past the nodes", [&](auto& b, auto&) { set(b, get(b, 40) + 8, 3); }},
      {"run past the node's elements", [](auto& b, auto& s) { b[s.run_offsets[0] + 1] = 3; }},
      {"area cells past the run tables", [&](auto& b, auto&) { set(b, 12, 3); }},
      // Binding writes 1 into node 2's flag word: the restore reference's
      // node word, 0 when checked, would read 256 afterwards.
      {"restore reference over a node's flag word", [&](auto& b, auto& s) { set(b, 64, s.node_offset + 64 * 2 + 57); }},
      // Binding would relocate the shared array twice.
      {"two link records share a run table array",
       [&](auto& b, auto& s) { set(b, s.link_offset + 32 + 12, get(b, s.link_offset + 12)); }},
      // Cell 1's run table starts inside cell 0's (a valid walk of its
      // own): run tables that share bytes would let a description make the
      // check walk its bytes once per table.
      {"two run tables share bytes", [&](auto& b, auto& s) { set(b, s.run_array_offset + 4, s.run_offsets[0] + 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneLayout layout = SampleScene();
    std::vector<uint8_t> bytes = layout.Bytes();
    c.spoil(bytes, layout);
    const uint32_t items = ModelItems(3);
    const uint32_t d = Place(bytes);
    // Binding works in place, so a refused description must still match this copy byte for byte.
    // That holds only if all checks run before the first write; a check made during relocation
    // would leave some words already turned into addresses.
    const std::vector<uint8_t> before = Bytes(d, uint32_t(bytes.size()));
    EXPECT_EQ(game::CreateSceneNode(context_, items, 0, d, 0, 0, 100, 0, 0, 0, 0, 0, 0), 0u);
    EXPECT_EQ(Bytes(d, uint32_t(bytes.size())), before);
    EXPECT_EQ(game::GetSceneNodeCount(context_), 0);
    EXPECT_EQ(GuestRef<NodeTableHeader>(Header())->description, 0u);
    EXPECT_TRUE(Packets(50).empty());
  }
  // A node item whose offset leaves its block.
  std::vector<uint8_t> items = vk8test::ItemBlock({{1, 2, 3}, {4}, {5}});
  set(items, 16 + 8, 0x10000);
  // The spoiled word is the offset in entry 1 of the item table (table at +16, 8 bytes per entry).
  // The description itself is valid here, so the refusal comes from the item block alone.
  EXPECT_EQ(Load(SampleScene(), Place(items)), 0u);
  EXPECT_TRUE(Packets(50).empty());
}

// --- Key tracks ------------------------------------------------------------------

struct KeyRecord {
  // A negative position marks a separator between runs and is not a place on the course.
  float position;
  uint32_t word;
};

// Adds tracks built from two data tables. Keys are 128-byte records in the loaded set, and
// evaluation writes its result into the current key stored inside that set, where the tests read
// it.
class KeyTrackTest : public SceneNodeTest {
 protected:
  uint32_t Table(const std::vector<KeyRecord>& records, uint32_t stride = 128) {
    vk8test::TableBlockBuilder t(1, 0, stride);
    t.Column("position", game::kColumnInt32, 4).Column("word", game::kColumnInt32, 8);
    // Both columns are declared as integers, so the float position is passed as its bit pattern.
    // Converting its value would store 10 as the integer 10, which reads back as a tiny float.
    for (const KeyRecord& r : records) t.Record({int32_t(std::bit_cast<uint32_t>(r.position)), int32_t(r.word)});
    return Place(t.Build());
  }
  uint32_t KeySet() const { return Context()->keyTracks; }
  GuestRef<KeyTrackSet> Keys() const { return GuestRef<KeyTrackSet>(KeySet()); }
  uint32_t Key(int32_t i) const { return Keys()->keys + 128 * uint32_t(i); }
  uint32_t Current() const { return KeySet() + offsetof(KeyTrackSet, current); }
};

TEST_F(KeyTrackTest, KeyAndEventRunsBuildForwardAndReversed) {
  // The records before the first negative position are keys, and those after it are events up to
  // the next negative one. Here that gives keys 0, 10 and 20 and events 30 and 40; record 106
  // closes the event run. When reversed, a position p becomes 100 - p - 1 and the order flips so
  // that positions still rise: 20, 10, 0 turn into 79, 89, 99.
  const std::vector<KeyRecord> separated = {{0, 100}, {10, 101}, {20, 102}, {-5, 103}, {30, 104}, {40, 105}, {-2, 106}};
  struct Case {
    const char* name;
    std::vector<KeyRecord> records;
    int32_t reverse;
    std::vector<float> keys;
    std::vector<KeyRecord> events;
  } cases[] = {
      {"forward", separated, 0, {0, 10, 20}, {{30, 104}, {40, 105}}},
      {"reversed", separated, 1, {79, 89, 99}, {{59, 105}, {69, 104}}},
      {"no separator", {{0, 1}, {10, 2}, {20, 3}}, 0, {0, 10, 20}, {}},
      {"leading separator", {{-5, 1}, {30, 2}, {40, 3}}, 0, {}, {{30, 2}, {40, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The item address is 0, so no nodes are bound, yet the tracks are still built: they depend on
    // the two tables alone.
    ASSERT_EQ(Load(SceneLayout{}, 0, Table({{0, 7}}), Table(c.records), c.reverse), 1u);
    ASSERT_NE(KeySet(), 0u);
    ASSERT_EQ(int32_t(Keys()->keyCount), int32_t(c.keys.size()));
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      EXPECT_EQ(ReadBE<float>(Key(int32_t(i)) + 4), c.keys[i]) << i;
      // The rest of the record is copied with the key.
      const uint32_t source = c.reverse != 0 ? uint32_t(c.keys.size() - 1 - i) : uint32_t(i);
      EXPECT_EQ(ReadBE<uint32_t>(Key(int32_t(i)) + 8), c.records[source].word) << i;
    }
    ASSERT_EQ(int32_t(Keys()->eventCount), int32_t(c.events.size()));
    // An event is a pair of 8 bytes, the position and then the word, unlike a key, which keeps its
    // whole record.
    for (std::size_t j = 0; j < c.events.size(); ++j) {
      EXPECT_EQ(ReadBE<float>(Keys()->events + 8 * uint32_t(j)), c.events[j].position) << j;
      EXPECT_EQ(ReadBE<uint32_t>(Keys()->events + 8 * uint32_t(j) + 4), c.events[j].word) << j;
    }
    EXPECT_EQ(ReadBE<uint32_t>(Keys()->header + 8), 7u);
    game::UnloadSceneNodes(context_);
    EXPECT_EQ(KeySet(), 0u);
  }
  // Records too short for a key build no tracks; one table alone builds no set.
  ASSERT_EQ(Load(SceneLayout{}, 0, Table({{0, 7}}), Table(separated, 64)), 1u);
  EXPECT_EQ(int32_t(Keys()->keyCount), 0);
  EXPECT_EQ(Keys()->keys, 0u);
  // This load also unloads the set of the one before it, so the key-track word must come out as 0
  // and not keep the old address.
  ASSERT_EQ(Load(SceneLayout{}, 0, 0, Table(separated)), 1u);
  EXPECT_EQ(KeySet(), 0u);
}

TEST_F(KeyTrackTest, EvaluationBracketsTheViewPositionAndWrapsAroundTheLoop) {
  ASSERT_EQ(Load(SceneLayout{}, 0, Table({{0, 0}}), Table({{0, 0}, {10, 0}, {20, 0}})), 1u);
  // Values: a float at +8, a signed 16-bit at +34, bytes at +36 and +116.
  const float floats[3] = {0.0f, 100.0f, 200.0f};
  const int16_t halves[3] = {10, 13, -4};
  const uint8_t bytes[3] = {13, 10, 250};
  // The table has just two columns, so the remaining fields are written straight into the built
  // keys after loading. The byte at +32 is not interpolated; it shows which key the evaluation
  // took as its earlier one.
  for (int32_t i = 0; i < 3; ++i) {
    WriteBE<float>(Key(i) + 8, floats[i]);
    WriteBE<int16_t>(Key(i) + 34, halves[i]);
    WriteBE<uint8_t>(Key(i) + 36, bytes[i]);
    WriteBE<uint8_t>(Key(i) + 116, bytes[i]);
    WriteBE<uint8_t>(Key(i) + 32, uint8_t(40 + i));
  }
  // The last two cases run through the loop of length 100. For t = 25, u is 5 / 80: the float is
  // 200 - 200 / 16 = 187.5, the half is -4 + 14 / 16 = -3.125, cut to -3, and the byte is 250 -
  // 237 / 16 = 235.19, cut to 235. For t = -5, the elapsed length is -5 + 100 - 20 = 75 of the
  // same span.
  struct Case {
    int32_t t;
    float value;
    int16_t half;
    uint8_t byte;
    uint8_t copied;
  } cases[] = {
      {5, 50.0f, 11, 11, 40},        // u = 0.5 between keys 0 and 1; 11.5 truncates either way
      {10, 100.0f, 13, 10, 41},      // exactly on key 1
      {25, 187.5f, -3, 235, 42},     // wraps from key 2 to key 0: span 80, elapsed 5
      {-5, 12.5f, 9, 27, 42},        // before the first key: the last pair, elapsed 75
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    SetView(c.t, 0, 0, 0);
    // The evaluation takes its position from the coursePosition in the frustum, which SetView has
    // just written.
    game::UpdateResourceNode(context_, 0, 0, frustum_, 0, 0, 0, 100.0f);
    EXPECT_EQ(ReadBE<float>(Current() + 4), float(c.t));
    EXPECT_EQ(float(Keys()->evaluationPoint), float(c.t));
    EXPECT_FLOAT_EQ(ReadBE<float>(Current() + 8), c.value);
    EXPECT_EQ(ReadBE<int16_t>(Current() + 34), c.half);
    EXPECT_EQ(ReadBE<uint8_t>(Current() + 36), c.byte);
    EXPECT_EQ(ReadBE<uint8_t>(Current() + 116), c.byte) << "second pass";
    EXPECT_EQ(ReadBE<uint8_t>(Current() + 32), c.copied);
  }
}

TEST_F(KeyTrackTest, ASingleKeyIsCopiedWholeAndAContextWithoutKeysKeepsItsKey) {
  ASSERT_EQ(Load(SceneLayout{}, 0, Table({{0, 0}}), Table({{30, 9}})), 1u);
  WriteBE<float>(Key(0) + 8, 4.0f);
  SetView(50, 0, 0, 0);
  game::UpdateResourceNode(context_, 0, 0, frustum_, 0, 0, 0, 100.0f);
  // Up to the second pass's fields, which then follow the span of 0.
  EXPECT_EQ(Bytes(Current(), 114), Bytes(Key(0), 114));
  // The position is the key's own 30, not the view's 50: with one key there is no pair to
  // interpolate between, and the record is taken over as it is.
  EXPECT_EQ(ReadBE<float>(Current() + 4), 30.0f);

  ASSERT_EQ(Load(SceneLayout{}, 0, Table({{0, 0}}), Table({{-5, 0}, {30, 9}})), 1u);
  ASSERT_EQ(int32_t(Keys()->keyCount), 0);
  // With no keys there is nothing to evaluate, so the current key must be left alone. The 6 would
  // be overwritten if an empty track were treated like a single key.
  WriteBE<float>(Current() + 8, 6.0f);
  game::UpdateResourceNode(context_, 0, 0, frustum_, 0, 0, 0, 100.0f);
  EXPECT_EQ(ReadBE<float>(Current() + 8), 6.0f);
  EXPECT_EQ(BaseList().back(), kListEnd) << "the lists are still built";
}

TEST_F(KeyTrackTest, DirectionsInterpolateOnTheSphere) {
  const uint32_t p = Next(16), q = Next(16), out = Next(16);
  const auto put = [&](uint32_t at, float x, float y, float z) {
    WriteBE<float>(at, x);
    WriteBE<float>(at + 4, y);
    WriteBE<float>(at + 8, z);
    // The inputs get a fourth component of 0, so the 1 expected in the output must have been
    // written by the interpolation.
    WriteBE<float>(at + 12, 0.0f);
  };
  put(p, 0.6f, 0.0f, 0.8f);
  put(q, 0.6f, 0.0f, 0.8f);
  // Equal directions have an angle of 0, for which the usual sine weights would divide by 0. The
  // result is compared exactly, so the input has to come through without rounding.
  game::SlerpUnitVectors(out, p, q, 0.3f);
  EXPECT_EQ(GetFloats<4>(out), (std::array<float, 4>{0.6f, 0.0f, 0.8f, 1.0f})) << "identical directions";
  put(q, 0.0f, 1.0f, 0.0f);
  put(p, 1.0f, 0.0f, 0.0f);
  // The directions are a quarter turn apart, so at half way both weights are sin 45 / sin 90,
  // about 0.7071, and the result has unit length. A straight blend would give 0.5 and 0.5.
  game::SlerpUnitVectors(out, p, q, 0.5f);
  EXPECT_NEAR(ReadBE<float>(out), std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(ReadBE<float>(out + 4), std::sqrt(0.5f), 1e-5f);

  // A quarter turn of heading, level: half way is an eighth turn.
  const uint32_t heading = Next(2), pitch = Next(2);
  // Angles are 16-bit with 0x10000 as a full turn, so 0x4000 is a quarter turn and half way is
  // 0x2000. One unit of error is allowed. The pitch is unsigned, so a result just below level
  // would read 0xFFFF and fail the check that follows.
  game::InterpolateAnglePair(heading, pitch, 0, 0, 0x4000, 0, 0.5f);
  EXPECT_NEAR(ReadBE<uint16_t>(heading), 0x2000, 1);
  EXPECT_LE(ReadBE<uint16_t>(pitch), 1u);
  game::InterpolateAnglePair(heading, pitch, 0x1000, 0x0800, 0x1000, 0x0800, 0.25f);
  EXPECT_NEAR(ReadBE<uint16_t>(heading), 0x1000, 1);
  EXPECT_NEAR(ReadBE<uint16_t>(pitch), 0x0800, 1);
}

// --- View cell search ---------------------------------------------------------------

TEST_F(SceneNodeTest, TheViewCellIsSearchedFromTheStartAreaOn) {
  ASSERT_EQ(Load(SampleScene(), ModelItems(3)), 1u);
  const uint32_t area = Next(4), cx = Next(4), cz = Next(4);
  // Cells are 10 wide, so (15, 5) is cell (1, 0). The search starts in the area holding the course
  // position and goes on into the others, wrapping round. If no area holds the cell, the current
  // cell is returned, but with the start area: "no area holds the cell" goes in with area 1 and
  // comes out with 0. Division truncates toward zero, so -5 gives 0 and -15 gives -1.
  struct Case {
    const char* name;
    int32_t position;
    float x, z;
    int32_t reverse;  // header word +60
    int32_t current_area, current_cell;
    int32_t cell, found_area, cell_x, cell_z;
  } cases[] = {
      {"first area", 10, 15, 5, -1, 1, 3, 1, 0, 1, 0},
      {"second area", 60, 5, 15, -1, 0, 0, 2, 1, 0, 1},
      {"searched on into the first area", 60, 15, 5, -1, 0, 0, 1, 0, 1, 0},
      {"before the first area: the current one", -5, 5, 15, -1, 1, 0, 2, 1, 0, 1},
      {"no area holds the cell", 10, 95, 95, -1, 1, 3, 3, 0, 9, 9},
      {"reversed: 100 - 30 - 1 lies in the second area", 30, 95, 95, 100, 0, 2, 2, 1, 9, 9},
      {"negative coordinates", 10, -5, -15, -1, 0, 0, 0, 0, 0, -1},
      {"reversed past the word's range wraps to the second area", 1, 95, 95, INT32_MIN, 0, 2, 2, 1, 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The header word is set afresh for each case, since a length left by an earlier case would
    // reverse the position. The last case computes INT32_MIN - 1 - 1, which wraps to a large
    // positive position and so falls past the start of the second area.
    GuestRef<NodeTableHeader>(Header())->reverseLength = c.reverse;
    EXPECT_EQ(game::FindViewCell(Header(), c.position, 0, 0, area, c.current_area, c.current_cell, cx, c.x, c.z, cz),
              c.cell);
    EXPECT_EQ(ReadBE<int32_t>(area), c.found_area);
    EXPECT_EQ(ReadBE<int32_t>(cx), c.cell_x);
    EXPECT_EQ(ReadBE<int32_t>(cz), c.cell_z);
  }
}

TEST_F(SceneNodeTest, ANegativeAreaCountHoldsNoArea) {
  SceneLayout layout = SampleScene();
  std::vector<uint8_t> bytes = layout.Bytes();
  // The count is the big-endian word at +20, so 0x80 followed by three zero bytes is INT32_MIN. It
  // must be compared as signed: read as unsigned, it would be over two billion areas and the
  // searches would run off the table.
  bytes[20] = 0x80;  // area count INT32_MIN
  std::fill(bytes.begin() + 21, bytes.begin() + 24, 0);
  const uint32_t items = ModelItems(3);
  ASSERT_EQ(game::CreateSceneNode(context_, items, 0, Place(bytes), 0, 0, 100, 0, 0, 0, 0, 0, 0), 1u);
  // Each lookup reports "none" as -1, and FindViewCell turns that into keeping the cell it was
  // given.
  EXPECT_EQ(game::FindStartArea(Header(), 60), -1);
  EXPECT_EQ(game::FindCellInArea(Header(), 0, 0, 0), -1);
  const uint32_t area = Next(4), cx = Next(4), cz = Next(4);
  EXPECT_EQ(game::FindViewCell(Header(), 60, 0, 0, area, 1, 3, cx, 5, 5, cz), 3) << "the current cell stays";
}

TEST_F(SceneNodeTest, EachViewFollowsBothLayersOfItsOwnPair) {
  ASSERT_EQ(Load(SampleScene(), ModelItems(3)), 1u);
  const uint32_t layers = GuestRef<game::SceneObjectSet>(Context()->objects)->layers;
  ASSERT_NE(layers, 0u);
  for (uint32_t a = 0; a < 4; ++a) {
    SCOPED_TRACE(a);
    // Pair a uses layers 2a and 2a + 1, so four pairs cover layers 0 to 7 without sharing one.
    // Pair 3, for example, has layers 6 and 7.
    EXPECT_EQ(uint32_t(GuestRef<LayerPairState>(State(a))->layers[0]), layers + 2 * a * game::kSceneLayerBytes);
    EXPECT_EQ(uint32_t(GuestRef<LayerPairState>(State(a))->layers[1]), layers + (2 * a + 1) * game::kSceneLayerBytes);
  }
}

TEST_F(SceneNodeTest, SceneCodesCorrectTheViewCell) {
  ASSERT_EQ(Load(SampleScene(), ModelItems(3)), 1u);
  const uint32_t code = Next(4), cx = Next(4), cz = Next(4);
  // The game state holds the address of the code string, not the characters, so rewriting the
  // string changes the code for the next search.
  WriteBE<uint32_t>(game::kGameStateObjectAddress + game::kGameStateSceneCode, code);
  // The correction applies to the cell coordinates that are written out. The third character
  // counts for some codes only: "D1N" moves (63, 9) while "D1x" leaves it, but "B2N" and "B2x"
  // move (94, 56) alike.
  struct Case {
    const char* code;
    int32_t x, z, new_x, new_z;
  } cases[] = {
      {"B1", 101, 20, 102, 19},  // chained: no later rule moves it again
      {"B1", 106, 14, 107, 13},
      {"B2N", 94, 56, 93, 56},
      {"B2x", 94, 56, 93, 56},
      {"B2N", 95, 50, 95, 51},
      {"B3", 41, 13, 41, 12},
      {"B3", 40, 12, 41, 12},
      {"C1", 17, 30, 17, 31},
      {"D1N", 63, 9, 63, 8},
      {"D1x", 63, 9, 63, 9},
      {"A1", 101, 20, 101, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.x << "," << c.z);
    // All four bytes are cleared first, so a two-letter code after a three-letter one does not
    // keep the old third character and is still terminated.
    std::memset(rex::GuestToHost(code), 0, 4);
    std::memcpy(rex::GuestToHost(code), c.code, std::strlen(c.code));
    // Cell size 10, origin 0: the cell of (10x + 5, 10z + 5) is (x, z).
    game::FindViewCell(Header(), 10, 0, 0, 0, 0, 2, cx, float(10 * c.x + 5), float(10 * c.z + 5), cz);
    EXPECT_EQ(ReadBE<int32_t>(cx), c.new_x);
    EXPECT_EQ(ReadBE<int32_t>(cz), c.new_z);
  }
}

// --- Node command lists -----------------------------------------------------------------

TEST_F(SceneNodeTest, ListsOfTinyScenes) {
  // The base list holds what is in view for the cell, and the pass list narrows it by the distance
  // limit and the shown flags. The element count covers the pass list alone: for "sample" it is 1
  // fixed, 3 culled, 2 of node 0, 1 restored and 3 of node 2, which makes 10.
  struct Case {
    const char* name;
    std::function<void(SceneLayout&)> scene;
    std::function<void()> before;  // after loading
    uint32_t pass;
    float limit;
    Words base;
    Words list;  // pass list `pass`
    uint16_t counted;
  };
  const Words fixed = {kMode, 0, kFixed, kNode, 1, 0};
  const Case cases[] = {
      {"sample", [](SceneLayout&) {}, [] {}, 0, 1000.0f,
       {kMode, 0, kFixed, kNode, 1, 0, kCulled, kNode, 2, 0, 1, 2, kEnd, kNode, 0, 0, 1, kFixed, kNode, 1, 0, kEnd,
        kSplit, kMode, 0, kEnd, kNode, 2, 0, 1, 2, kListEnd},
       {kMode, 0, kFixed, kNode, 1, 0, kCulled, kNode, 2, 0, 1, 2, kEnd, kNode, 0, 0, 1, kFixed, kNode, 1, 0, kEnd,
        kSplit, kMode, 0, kEnd, kNode, 2, 0, 1, 2, kListEnd},
       10},
      {"no culled list, near elements only", [](SceneLayout& s) { s.culled_list.clear(); }, [] {}, 1,
       15.0f,
       {kMode, 0, kFixed, kNode, 1, 0, kEnd, kNode, 0, 0, 1, kFixed, kNode, 1, 0, kEnd, kSplit, kMode, 0, kEnd, kNode,
        2, 0, 1, 2, kListEnd},
       {kMode, 0, kFixed, kNode, 1, 0, kEnd, kNode, 0, 0, kFixed, kNode, 1, 0, kEnd, kSplit, kMode, 0, kEnd, kNode, 2,
        1, kListEnd},
       4},
      {"nodes not shown", [](SceneLayout&) {},
       [this] {
         // Hiding acts differently by section. A hidden fixed node keeps its kNode entry without
         // elements in both lists. A hidden node of the cell, here node 0, stays in the base list
         // in full and is dropped from the pass list, entry and all.
         for (uint32_t n : {0u, 1u}) game::SetSceneNodeShown(Header(), n, 0);
       },
       0, 1000.0f,
       {kMode, 0, kFixed, kNode, 1, kCulled, kNode, 2, 0, 1, 2, kEnd, kNode, 0, 0, 1, kFixed, kNode, 1, kEnd, kSplit,
        kMode, 0, kEnd, kNode, 2, 0, 1, 2, kListEnd},
       {kMode, 0, kFixed, kNode, 1, kCulled, kNode, 2, 0, 1, 2, kEnd, kFixed, kNode, 1, kEnd, kSplit, kMode, 0, kEnd,
        kNode, 2, 0, 1, 2, kListEnd},
       6},
      {"mode 3 lists every run element, culled spheres still tested", [](SceneLayout&) {},
       [this] { KeepFrom(15.0f); }, 3, 1000.0f,
       {kMode, 0, kFixed, kNode, 1, 0, kCulled, kNode, 2, 2, kEnd, kNode, 0, 0, 1, kFixed, kNode, 1, 0, kEnd,
        kSplit, kMode, 0, kEnd, kNode, 2, 0, 1, 2, kListEnd},
       {kMode, 0, kFixed, kNode, 1, 0, kCulled, kNode, 2, 2, kEnd, kNode, 0, 0, 1, kFixed, kNode, 1, 0, kEnd,
        kSplit, kMode, 0, kEnd, kNode, 2, 0, 1, 2, kListEnd},
       8},
      {"no restore without a kind-1 node before, no split below T",
       [](SceneLayout& s) {
         // The restore section is written after a kind-1 node, so clearing the kind removes it.
         // The lower order key of node 2 removes the kSplit, kMode, kEnd group that otherwise
         // comes before that node.
         s.nodes[0].kind = 0;
         s.nodes[2].order_key = 0.25f;
       },
       [] {}, 0, 1000.0f,
       {kMode, 0, kFixed, kNode, 1, 0, kCulled, kNode, 2, 0, 1, 2, kEnd, kNode, 0, 0, 1, kNode, 2, 0, 1, 2, kListEnd},
       {kMode, 0, kFixed, kNode, 1, 0, kCulled, kNode, 2, 0, 1, 2, kEnd, kNode, 0, 0, 1, kNode, 2, 0, 1, 2, kListEnd},
       9},
      {"a closing 0xFF alone: nothing for the node, but the restore rule sees it",
       [](SceneLayout& s) { s.runs[0] = {0xFF, 0, 3, 0xFF}; }, [] {}, 0, 1000.0f,
       {kMode, 0, kFixed, kNode, 1, 0, kCulled, kNode, 2, 0, 1, 2, kEnd, kFixed, kNode, 1, 0, kEnd, kSplit, kMode, 0,
        kEnd, kNode, 2, 0, 1, 2, kListEnd},
       {kMode, 0, kFixed, kNode, 1, 0, kCulled, kNode, 2, 0, 1, 2, kEnd, kFixed, kNode, 1, 0, kEnd, kSplit, kMode, 0,
        kEnd, kNode, 2, 0, 1, 2, kListEnd},
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneLayout layout = SampleScene();
    c.scene(layout);
    ASSERT_EQ(Load(layout, ModelItems(3)), 1u);
    // The frustum outlives each case, so a plane set by KeepFrom would still cull in the following
    // one. It must be cleared before c.before(), which may set it again.
    GuestRef<game::ViewFrustum>(frustum_)->planes[0] = {};
    c.before();
    SetView(10, 5, 0, 5);  // cell 0 of the first area
    game::BuildNodeCommandLists(State(), frustum_, c.pass, c.limit);
    EXPECT_EQ(GuestRef<LayerPairState>(State())->cell, 0);
    EXPECT_EQ(GuestRef<NodeTableHeader>(Header())->mode, int32_t(c.pass));
    EXPECT_EQ(BaseList(), c.base);
    EXPECT_EQ(PassList(c.pass), c.list);
    auto b = GuestRef<PassBuffer>(Pass(c.pass));
    EXPECT_EQ(uint16_t(b->elementCount), c.counted);
    EXPECT_EQ(uint32_t(b->start), Pass(c.pass));
    // The split position follows the 0x8008, or is the end without one.
    const Words& list = c.list;
    const auto split = std::find(list.begin(), list.end(), kSplit);
    // In "sample" the 0x8008 is word 22, so the split points at word 23, 46 bytes into the buffer.
    // Without the code it points at the closing kListEnd word itself, not past it.
    const uint32_t expected = split != list.end() ? Pass(c.pass) + 2 * uint32_t(split - list.begin() + 1)
                                                  : Pass(c.pass) + 2 * uint32_t(list.size() - 1);
    EXPECT_EQ(uint32_t(b->split), expected);
    // Each case loads its own layout, and the next one starts from an empty context.
    game::UnloadSceneNodes(context_);
  }
}

// The element words after the n-th entry of node `node` in a list.
Words ElementsOf(const Words& list, uint16_t node, int n) {
  for (std::size_t at = 0; at + 1 < list.size(); ++at) {
    // The counter drops only when the node matches, because the earlier conditions end the test
    // first. With n = 1 the first entry of the node is passed over and the second one is used.
    if (list[at] != kNode || list[at + 1] != node || n-- > 0) continue;
    Words elements;
    // The elements run up to the next control code. An empty result can mean an entry without
    // elements or no such entry.
    for (std::size_t e = at + 2; e < list.size() && list[e] < 0x8000; ++e) elements.push_back(list[e]);
    return elements;
  }
  return {};
}

TEST_F(SceneNodeTest, EachSphereOfALongNodeKeepsItsOwnAnswerAndItsPlace) {
  // Eleven spheres of node 2, in and out of the view by turns: the lists hold
  // exactly the ones inside (x + 1 >= 15), in index order, and the pass list
  // only those of them nearer to the view (5, 0, 5) than 50.
  SceneLayout layout = SampleScene();
  layout.nodes[2].spheres.clear();
  for (float x : {20.0f, 0.0f, 30.0f, 1.0f, 40.0f, 2.0f, 50.0f, 60.0f, 3.0f, 70.0f, 4.0f}) {
    layout.nodes[2].spheres.push_back({x, 0.0f, 0.0f, 1.0f});
  }
  // A run is a pair of bytes, the number of elements to skip and then the number to take, and 0xFF
  // closes a node's runs. Node 0 reads 0, 2. Node 2 reads 0, 4 and then 1, 6: it takes 0 to 3,
  // skips 4 and takes 5 to 10.
  layout.runs[0] = {0, 2, 0xFF, 0, 4, 1, 6, 0xFF};  // node 2: elements 0-3 and 5-10
  ASSERT_EQ(Load(layout, ModelItems(3)), 1u);
  KeepFrom(15.0f);
  SetView(10, 5, 0, 5);
  game::BuildNodeCommandLists(State(), frustum_, 0, 50.0f);
  // Sphere 4 (x = 40) is in view but outside the runs, so it appears in the culled section and not
  // under the node's own entry. The pass list filters just the run elements by distance: x = 50 is
  // about 45.3 away and stays, x = 60 is about 55.2 away and goes, yet both remain in the culled
  // section.
  EXPECT_EQ(ElementsOf(BaseList(), 2, 0), (Words{0, 2, 4, 6, 7, 9})) << "culled section";
  EXPECT_EQ(ElementsOf(BaseList(), 2, 1), (Words{0, 2, 6, 7, 9})) << "the node's runs";
  EXPECT_EQ(ElementsOf(PassList(0), 2, 0), (Words{0, 2, 4, 6, 7, 9})) << "culled section";
  EXPECT_EQ(ElementsOf(PassList(0), 2, 1), (Words{0, 2, 6})) << "the node's runs, near ones";
  // The masked list goes through all the spheres of a node and ignores the runs of the cell, so
  // sphere 4 is back.
  game::BuildMaskedPassList(State(), frustum_, 1);
  EXPECT_EQ(ElementsOf(PassList(1), 2, 0), (Words{0, 2, 4, 6, 7, 9}));
}

// The pass list takes the answers the base list found for a node's spheres
// only while nothing written since can have changed them. One node of three
// spheres (x = 20, 0 and 30, radius 1) under the plane that keeps x + 1 >= 15,
// seen from (5, 0, 5). By the time the pass list reads the node's spheres it
// has written 0x8002 0x8004 0x0000 at its start: placed there, the first
// sphere's x becomes a tiny negative number (out of view), and so does the
// kept plane's x component, which then leaves every sphere 15 outside.
TEST_F(SceneNodeTest, ThePassListTestsAgainWhatItsOwnWordsOverwrote) {
  struct Case {
    const char* name;
    bool spheres_under_the_list, view_under_the_list;
    float limit;
    Words list;
    uint16_t counted;
  };
  // The limit is compared with the distance to the sphere's centre. For x = 30 that is sqrt(25 *
  // 25 + 5 * 5), about 25.5, so a limit of 25 leaves it out although its radius of 1 reaches
  // nearer.
  const Case cases[] = {
      // The second kept sphere is 25.5 from the view.
      {"apart, near ones", false, false, 25.0f, {kEnd, kNode, 0, 0, kListEnd}, 1},
      {"apart", false, false, 1000.0f, {kEnd, kNode, 0, 0, 2, kListEnd}, 2},
      {"the spheres under the pass list", true, false, 1000.0f, {kEnd, kNode, 0, 2, kListEnd}, 1},
      {"the view under the pass list", false, true, 1000.0f, {kEnd, kNode, 0, kListEnd}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneLayout layout;
    layout.nodes = {{"lone", 0, 0.0f, {{20, 0, 0, 1}, {0, 0, 0, 1}, {30, 0, 0, 1}}}};
    layout.ordered_refs = {{0}};
    layout.fixed_list = layout.restore_list = layout.culled_list = {};
    layout.areas = {{0, 0, 1}};
    layout.cells = {{0, 0}};
    layout.runs = {{0, 3, 0xFF}};
    ASSERT_EQ(Load(layout, ModelItems(1)), 1u);
    KeepFrom(15.0f);
    SetView(10, 5, 0, 5);
    uint32_t view = frustum_;
    if (c.spheres_under_the_list) {
      // Three spheres of 16 bytes are copied to the start of the pass buffer and the node is
      // pointed at the copy. The first two list words then form the float 0x80028004 over the
      // first x, a tiny negative value, so that sphere now lies 15 outside the plane while the
      // third is untouched.
      std::memmove(rex::GuestToHost(Pass(0)), rex::GuestToHost(NodeRecord(0)->elements), 48);
      NodeRecord(0)->elements = Pass(0);
    }
    if (c.view_under_the_list) {
      // The whole frustum is copied, and its first float, the x of plane 0, is what the list words
      // overwrite. The plane's distance of 15 lies further on and survives, so all three spheres
      // now fail.
      std::memmove(rex::GuestToHost(Pass(0)), rex::GuestToHost(frustum_), sizeof(game::ViewFrustum));
      view = Pass(0);
    }
    game::BuildNodeCommandLists(State(), view, 0, c.limit);
    // The base list is the same in all four cases: it is built elsewhere and before the
    // overwriting, so it keeps elements 0 and 2.
    EXPECT_EQ(BaseList(), (Words{kMode, 0, kEnd, kNode, 0, 0, 2, kListEnd}));
    EXPECT_EQ(PassList(0), c.list);
    EXPECT_EQ(uint16_t(GuestRef<PassBuffer>(Pass(0))->elementCount), c.counted);
    game::UnloadSceneNodes(context_);
  }
}

TEST_F(SceneNodeTest, TheMaskedListTakesTheNodesOfItsPass) {
  ASSERT_EQ(Load(SampleScene(), ModelItems(3)), 1u);
  KeepFrom(15.0f);
  game::BuildMaskedPassList(State(), frustum_, 1);
  // Pass 1 picks node 2 and pass 0 picks node 0, each tested against the plane, so one element is
  // left in each. The list opens with the mode and kEnd, with no fixed or culled section.
  EXPECT_EQ(PassList(1), (Words{kMode, 0, kEnd, kNode, 2, 2, kListEnd}));
  game::BuildMaskedPassList(State(), frustum_, 0);
  EXPECT_EQ(PassList(0), (Words{kMode, 0, kEnd, kNode, 0, 1, kListEnd}));
  // Pass 33 writes into buffer 1 but does not select the nodes of pass 1. The buffer index wraps
  // while the node mask does not, so the list is empty and still properly ended.
  game::BuildMaskedPassList(State(), frustum_, 33);
  EXPECT_EQ(PassList(1), (Words{kMode, 0, kEnd, kListEnd}));
  // The alternate evaluation builds it for the request's mode.
  game::UpdateResourceNode(context_, 0, 4, frustum_, 0, 1, 0, 100.0f);
  EXPECT_EQ(PassList(2), (Words{kMode, 0, kEnd, kListEnd}));
}

TEST_F(SceneNodeTest, AnOverflowingListStopsAtItsEndKeepingTheFinalCode) {
  SceneLayout layout;
  // The 20000 spheres of the one fixed node are far more than a list can hold, so the list fills
  // up within its first section.
  layout.nodes = {{"big", 0, 0.0f, std::vector<std::array<float, 4>>(20000, {0, 0, 0, 1})}};
  layout.fixed_refs = {{0}};
  layout.fixed_list = {0};
  layout.culled_list = {};
  ASSERT_EQ(Load(layout, ModelItems(1)), 1u);
  const uint32_t words = State() + offsetof(LayerPairState, baseWords);
  // A marker value is put in first, so that the 0 expected below proves the builder wrote the word
  // and did not leave it alone.
  WriteBE<uint32_t>(State() + offsetof(LayerPairState, baseSplit), 0x12345678);
  game::BuildNodeCommandLists(State(), frustum_, 0, 100.0f);
  EXPECT_EQ(ReadBE<uint16_t>(words + 2 * (game::kNodeListWords - 1)), kListEnd);
  // Element e is at word 5 + e, after kMode, 0, kFixed, kNode and the node index. The last word is
  // kept for kListEnd, so the one before it, word N - 2, holds element N - 7. The end position is
  // then exactly one past the list.
  EXPECT_EQ(ReadBE<uint16_t>(words + 2 * (game::kNodeListWords - 2)), game::kNodeListWords - 7);
  EXPECT_EQ(GuestRef<LayerPairState>(State())->baseSplit, 0u);
  EXPECT_EQ(GuestRef<LayerPairState>(State())->basePosition, words + 2 * game::kNodeListWords);
}

// --- Drawing -------------------------------------------------------------------------

class SceneDrawTest : public SceneNodeTest {
 protected:
  void SetUp() override {
    SceneNodeTest::SetUp();
    ASSERT_EQ(Load(SampleScene(), ModelItems(3)), 1u);
    // The creation packets only describe the nodes; running the queue makes them. Until then the
    // slots behind the handles have no holder and a list would have nothing to draw.
    Replay();  // the render side makes the three model nodes
    for (int32_t n = 0; n < 3; ++n) ASSERT_NE(Holder(n), 0u) << n;
    draw_context_ = NewDrawContext();
    // The current draw context is also reachable through a global, which is set here to the same
    // context that the tests pass by argument.
    WriteBE<uint32_t>(game::kCurrentDrawContext, draw_context_);
  }
  uint32_t Holder(int32_t n) const {
    // The slot table is found through a pointer at a fixed address and has 16-byte slots indexed
    // by handle. The node must be loaded, since a handle of -1 would index before the table.
    const uint32_t table = rex::Load<uint32_t>(game::kRenderObjectSlotsAddress);
    return GuestRef<game::RenderObjectSlot>(table + 16 * uint32_t(game::GetSceneNodeHandle(context_, n)))->holder;
  }
  // Runs the words as a list of pass `pass`; the indexed draws it made.
  std::size_t Run(const Words& words, uint32_t pass = 0) {
    const uint32_t list = Next(2 * uint32_t(words.size()));
    for (std::size_t i = 0; i < words.size(); ++i) WriteBE<uint16_t>(list + 2 * uint32_t(i), words[i]);
    // A list run by hand has had no builder to store the view, and the distance of each element is
    // measured from it. The end address bounds the run, so the words need no closing kListEnd.
    // Counting from the mark leaves out draws recorded earlier.
    GuestRef<LayerPairState>(State())->view = frustum_;
    const std::size_t mark = Mark();
    EXPECT_EQ(game::RunNodeCommandList(State(), context_, 0, list, list + 2 * uint32_t(words.size()), pass), 0u);
    return RecordedSince<rex::graphics::IndexedDraw>(mark).size();
  }
  std::array<float, 4> Tint() const { return GetFloats<4>(game::kMeshShadeParams + 20); }

  uint32_t draw_context_ = 0;
};

// Element 0 of a sample model node at distance 0 draws its part 0 (two
// ranges); at distance 15 it picks an empty part.
TEST_F(SceneDrawTest, ListCodesSelectNodesAndModesAndTheDistanceIsHorizontal) {
  // The view is 50 above the elements, far beyond the 15 at which nothing is drawn. The draws
  // below are therefore only possible if the height is ignored.
  SetView(0, 0, 50, 0);
  // One drawn element gives 2 indexed draws, one for each range, so listing it twice gives 4. The
  // unknown codes 0x8003 and 0x8005 leave the selected node in force, while a mode code clears it
  // and the element after it has nothing to draw from.
  struct Case {
    const char* name;
    Words words;
    std::size_t draws;
  } cases[] = {
      {"element 0 of node 0", {kNode, 0, 0}, 2},
      {"element 0 of node 1, 7 away", {kNode, 1, 0}, 2},
      {"after a mode code no node is selected", {kNode, 0, kMode, 0, 0}, 0},
      {"mode 1 hands elements to the entries", {kNode, 0, kMode, 1, 0, 0}, 0},
      {"other codes are skipped", {kNode, 0, 0x8003, 0x8005, 0}, 2},
      {"the end code stops the list", {kNode, 0, kListEnd, 0}, 0},
      {"the split code stops the list", {kNode, 0, kSplit, 0}, 0},
      {"twice", {kNode, 0, 0, 0}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.words), c.draws);
  }
  SetView(0, 15, 0, 0);
  EXPECT_EQ(Run({kNode, 0, 0}), 0u) << "15 away";
  // Nodes past the handle count draw nothing.
  SetView(0, 0, 0, 20);  // at element 0 of node 2
  // The node index is checked against the handle count first, then the handle itself is checked.
  // Lowering the count and setting the handle to -1 test the two guards one at a time, with the
  // same view and words that draw twice in between.
  Context()->handleCount = 2;
  EXPECT_EQ(Run({kNode, 2, 0}), 0u);
  Context()->handleCount = 3;
  EXPECT_EQ(Run({kNode, 2, 0}), 2u);
  Context()->handles[2] = -1;
  EXPECT_EQ(Run({kNode, 2, 0}), 0u) << "a handle of -1";
}

TEST_F(SceneDrawTest, DrawModesRunTheirListsAndModeNineOnlyBrackets) {
  SetView(10, 0, 0, 0);
  // The lists have to be built before drawing, as DrawResourceNode runs the words that are already
  // there. Mode 9 draws nothing from the same lists, yet it goes through the closing steps too.
  game::BuildNodeCommandLists(State(), frustum_, 0, 1000.0f);
  const uint32_t transforms = rex::Load<uint32_t>(draw_context_ + 4);
  struct Case {
    uint32_t mode;
    bool draws;
  } cases[] = {{0, true}, {1, true}, {9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::size_t mark = Mark();
    game::DrawResourceNode(context_, 0, c.mode, frustum_, draw_context_, 0);
    EXPECT_EQ(!RecordedSince<rex::graphics::IndexedDraw>(mark).empty(), c.draws);
    // The end of model drawing puts the LOD bias back on every sampler.
    EXPECT_FALSE(RecordedSince<rex::graphics::SamplerStateSet>(mark).empty());
    if (c.draws) {
      // The transforms are reached through the pointer at +4 of the draw context. They must equal
      // the context's base matrix after each mode that draws.
      EXPECT_EQ(GetFloats<16>(transforms), GetFloats<16>(context_ + offsetof(ResourceContext, baseMatrix)));
    }
  }
}

TEST_F(SceneDrawTest, AModelInstanceSetsItsTintOnlyAroundItsTwoDraws) {
  const uint32_t matrix = Next(64);
  for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(matrix + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  // Starting from a colour that is not white makes it visible whether a call touches the tint at
  // all.
  game::SetTintColourWord(0x80402010);
  const auto tint = Tint();
  std::size_t mark = Mark();
  // The third argument comes back as the result. A white instance colour leaves the tint exactly
  // as it was, so the caller's colour is still in force afterwards.
  EXPECT_EQ(game::DrawModelInstance(0, matrix, 77, context_, 0xFFFFFFFF), 77u);
  EXPECT_FALSE(RecordedSince<rex::graphics::IndexedDraw>(mark).empty());
  EXPECT_EQ(Tint(), tint);
  game::DrawModelInstance(0, matrix, 0, context_, 0x80402010);
  // An instance with a colour of its own ends by setting the tint to white. It does not put back
  // the tint from before the call, so a caller that needs its own colour has to set it again.
  EXPECT_EQ(Tint(), (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
  mark = Mark();
  // Index 5 is past the three loaded nodes, and the call must return without making a draw.
  game::DrawModelInstance(5, matrix, 0, context_, 0x80402010);
  EXPECT_TRUE(RecordedSince<rex::graphics::IndexedDraw>(mark).empty()) << "no such node";
}

}  // namespace
