/*
 * Drives the game side's texture requests and checks that the render side's table ends up agreeing
 * with them. A request changes the game side's key map and group registry at once, while the
 * render side learns of it through packets in the layer-0 queue, so the two differ until the queue
 * is replayed. Each test first sizes the map with InitResourceMap, makes its requests, looks at
 * what was queued, replays, and then compares keys, entries, used slots and live textures.
 * Refusals are checked from the other end: no packet queued and no group changed.
 */
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../render_queue/render_queue_test.h"
#include "console/d3d_resources.h"
#include "console/heap.h"
#include "dds_files.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_handlers/texture_data.h"
#include "game/render_handlers/texture_packets.h"
#include "game/render_handlers/texture_queries.h"
#include "game/render_queue/interpreter.h"
#include "game/scene/texture_registry.h"
#include "game/view_render/view_render.h"
#include "texture_blocks.h"

namespace {

using game::TextureGroupRegistry;
using vk8test::TextureBlock;

constexpr uint32_t kArgb = 0x18280186;
// Where the key sits in a texture header, in bytes. Images inside a pack carry the same header, so
// the pack test adds this to each image's start.
constexpr uint32_t kKeyOffset = 8;

// The registry's packets go through a renderer's main view into its layer-0
// queue; Replay runs that queue on the render side as the render thread
// would.
class TextureRegistryTest : public vk8test::RenderQueueTest {
 protected:
  // Objects are linked from the inside out: view, renderer, game object, then the global pointer
  // that leads to them. The map gets no capacity here; a test has to call InitResourceMap before
  // its first request.
  void SetUp() override {
    RenderQueueTest::SetUp();
    Start();
    Claim(game::kSceneDataBlock, 0x400);
    Claim(game::kTextureTable, sizeof(game::ResourceMap));
    Claim(game::kTextureRegistryClassTable, 4);
    Claim(game::kResourceMapClassTable, 4);
    Claim(game::kDrawParamConstants, game::kDrawParamConstantsEnd - game::kDrawParamConstants);
    game::WriteDrawParamConstants();
    game::WriteTextureRegistryClassTable();
    game::WriteResourceMapClassTable();
    vk8test::InstallRoutines(&game::RegisterSceneRoutines);
    game::CreateResourceGroup(game::kTextureRegistry);
    game::ConstructResourceMap(game::kTextureTable);

    renderer_ = Next(sizeof(game::Renderer));
    view_ = game::CreateView(Next(game::kRenderViewBytes), 0);
    rex::GuestRef<game::Renderer>(renderer_)->mainView = view_;
    const uint32_t object = Next(sizeof(game::GameObject));
    rex::GuestRef<game::GameObject>(object)->renderer = renderer_;
    WriteBE<uint32_t>(game::kGameObjectPointer, object);
  }
  // The map and the view go before the base fixture, the reverse of SetUp, where the base came
  // first.
  void TearDown() override {
    game::ReleaseResourceMap();
    game::DestroyView(view_);
    RenderQueueTest::TearDown();
  }

  // The view holds two layer-0 queues and the low bit of its index picks the current one: index 5
  // gives element 1. It is looked up on each call, so a changed index is followed.
  uint32_t Layer0() const {
    auto v = rex::GuestRef<game::RenderView>(view_);
    return v->layer0[v->index & 1];
  }
  // Bytes written into the layer-0 queue since the last replay.
  uint32_t Queued() const { return Queue(Layer0())->write - Queue(Layer0())->data; }
  // Tests that expect Queued() to be 0 after a refusal replay first, so that packets of earlier
  // accepted requests are not counted.
  void Replay() { game::ExecuteDrawQueue(Layer0()); }

  // A texture header (and what follows it) in an allocation of its own, in
  // either byte order, with the key given.
  static uint32_t Header(const TextureBlock& block, bool little_endian, uint32_t key) {
    std::vector<uint8_t> bytes = block.Bytes(little_endian);
    // The key is written in the header's own byte order. Key 0x101 becomes 01 01 00 00 when
    // little-endian (shifts 0, 8, 16, 24) and 00 00 01 01 when big-endian (shifts 24, 16, 8, 0).
    for (int i = 0; i < 4; ++i) bytes[kKeyOffset + i] = uint8_t(key >> (8 * (little_endian ? i : 3 - i)));
    // The header must start a heap allocation as large as the block: the reader refuses one that
    // lies outside the heap, and a little-endian one whose allocation is too short.
    const uint32_t at = console::malloc(uint32_t(bytes.size()));
    std::memcpy(rex::GuestToHost(at), bytes.data(), bytes.size());
    return at;
  }
  static TextureBlock Raw() { return vk8test::RawTextureBlock(1, 8, 8, 1, 1, 8 * 8 * 4); }
  static TextureBlock ImageFile() {
    vk8test::Dds dds;
    dds.texels = vk8test::Counting(8 * 8 * 4);
    return vk8test::ImageFileBlock(dds.File());
  }

  // The registry's and the TextureTable's keys among the candidates; each
  // key of both must name the same TextureEntry on both sides.
  std::set<uint32_t> RegistryKeys(std::initializer_list<uint32_t> candidates) const {
    // Only the candidates are looked up, so a key outside the list goes unseen here. A stray key
    // on one side alone shows up when UsedSlots is compared.
    std::set<uint32_t> keys;
    for (uint32_t key : candidates) {
      if (game::FindTextureInMap(key) != 0) keys.insert(key);
    }
    return keys;
  }
  std::set<uint32_t> TableKeys(std::initializer_list<uint32_t> candidates) const {
    std::set<uint32_t> keys;
    for (uint32_t key : candidates) {
      if (game::LookupTextureEntry(key) != 0) keys.insert(key);
    }
    return keys;
  }
  // FindTextureInMap returns the address of the map's slot, not the entry, hence the load;
  // LookupTextureEntry returns the entry itself. The key must be present, since a missing one
  // would load from address 0.
  static uint32_t EntryOf(uint32_t key) { return rex::Load<uint32_t>(game::FindTextureInMap(key)); }
  // The registry and the table share the ResourceMap layout, so one accessor reads either.
  static uint32_t UsedSlots(uint32_t map) { return rex::GuestRef<game::ResourceMap>(map)->pool.usedCount; }
  static rex::GuestRef<TextureGroupRegistry> Groups() {
    return rex::GuestRef<TextureGroupRegistry>(game::kTextureGroupRegistry);
  }
  static std::vector<uint32_t> GroupKeys(uint32_t group) {
    std::vector<uint32_t> keys;
    for (uint32_t i = 0; i < game::GetTextureGroupCount(group); ++i) keys.push_back(game::GetTextureGroupKey(group, i));
    return keys;
  }

  uint32_t renderer_ = 0;
  uint32_t view_ = 0;
};

TEST_F(TextureRegistryTest, FramesOfTextureRequestsLeaveBothSidesWithTheSameKeysAndEntries) {
  ASSERT_EQ(game::InitResourceMap(16), 1u);
  constexpr uint32_t kRaw = 0x101, kFile = 0x102, kDynamic = 0x103, kRegistered = 0x104;
  const auto candidates = {kRaw, kFile, kDynamic, kRegistered};
  // Replays before comparing, because the sides may differ while packets are waiting. Equal keys,
  // equal entry addresses and equal slot counts together mean the two maps match.
  auto in_step = [&](const char* frame) {
    Replay();
    EXPECT_EQ(RegistryKeys(candidates), TableKeys(candidates)) << frame;
    for (uint32_t key : RegistryKeys(candidates)) {
      EXPECT_EQ(EntryOf(key), game::LookupTextureEntry(key)) << frame << " key " << key;
    }
    EXPECT_EQ(UsedSlots(game::kTextureRegistry), UsedSlots(game::kTextureTable)) << frame;
  };

  // Frame 1: a raw texture built on the game thread, an image file under a
  // key of the caller's, a dynamic texture and a registered one.
  const uint32_t raw = Header(Raw(), true, kRaw);
  // The header's key 0x999 is overridden by the kFile passed to the acquire below; the raw texture
  // passes 0 there and so takes the key from its header.
  const uint32_t file = Header(ImageFile(), false, 0x999);
  ASSERT_NE(game::AcquireNamedTexture(raw, 3, 0), 0u);
  ASSERT_NE(game::AcquireNamedTexture(file, 3, kFile), 0u);
  ASSERT_NE(game::CreateDynamicTextureByKeyB(5, kDynamic, 64, 8, kArgb), 0u);
  ASSERT_NE(game::RegisterTextureByKey(5, kRegistered), 0u);
  in_step("frame 1");
  EXPECT_EQ(RegistryKeys(candidates).size(), 4u);
  // These addresses are saved now because frame 2 removes the key, after which the entry can no
  // longer be found to check that its header and pixels were freed.
  const uint32_t raw_header = rex::Load<uint32_t>(EntryOf(kRaw));
  const uint32_t raw_pixels = rex::Load<uint32_t>(EntryOf(kRaw) + 4);
  const uint32_t file_texture = rex::Load<uint32_t>(EntryOf(kFile));
  EXPECT_TRUE(Live(file_texture));
  const uint32_t dynamic_texture = rex::Load<uint32_t>(EntryOf(kDynamic));
  EXPECT_EQ(game::GetTextureWidth(EntryOf(kFile), 0), 8u);
  EXPECT_EQ(game::GetTextureWidth(EntryOf(kDynamic), 0), 64u);
  EXPECT_NE(raw_pixels, 0u);

  // Frame 2: rows into the dynamic texture; the raw texture released.
  const uint32_t source = Next(64 * 4 * 2);
  // Byte i holds i + 1, wrapping at 256, so byte 5 of the source is 6. That is the value looked
  // for in the texture after the replay.
  for (uint32_t i = 0; i < 64 * 4 * 2; ++i) rex::Store<uint8_t>(source + i, uint8_t(i + 1));
  game::QueueTexturePixelUpdate(64 * 4, 2, game::FindTextureInMap(kDynamic), source);
  EXPECT_EQ(game::ReleaseTextureByKey(kRaw), 1u);
  EXPECT_EQ(game::FindTextureInMap(kRaw), 0u) << "the game side forgets the key at once";
  in_step("frame 2");
  const uint32_t data = rex::GuestRef<console::TextureHeader>(dynamic_texture)->BaseAddress;
  EXPECT_EQ(ReadBE<uint8_t>(data + 5), 6);
  EXPECT_EQ(console::HeapBytesFrom(raw_header), 0u) << "the game-built texture is freed";
  EXPECT_EQ(console::HeapBytesFrom(raw_pixels), 0u);

  // Frame 3: group 5 unloaded; group 3 stops at its released key and keeps
  // the rest.
  EXPECT_EQ(game::UnloadTextureGroup(5), 1u);
  EXPECT_EQ(game::UnloadTextureGroup(3), 0u);
  in_step("frame 3");
  EXPECT_EQ(RegistryKeys(candidates), (std::set<uint32_t>{kFile}));
  EXPECT_FALSE(Live(dynamic_texture));
  EXPECT_EQ(GroupKeys(5), std::vector<uint32_t>{});
  // Releasing a texture by key does not take the key out of its group. kRaw therefore still heads
  // group 3, its second release fails, and the unload stops before it reaches kFile.
  EXPECT_EQ(GroupKeys(3), (std::vector<uint32_t>{kRaw, kFile}));

  // Frame 4: a key released and acquired again in one frame is removed and
  // entered again on the render side, in that order.
  const uint32_t old_entry = EntryOf(kFile);
  const std::size_t live = console::LiveResources().size();
  EXPECT_EQ(game::ReleaseTextureByKey(kFile), 1u);
  ASSERT_NE(game::AcquireNamedTexture(file, 6, kFile), 0u);
  // The key is the same before and after, so only a different entry address shows that a new entry
  // was made.
  EXPECT_NE(EntryOf(kFile), old_entry);
  in_step("frame 4");  // the new entry is the table's: the removal ran first
  EXPECT_EQ(console::LiveResources().size(), live) << "the old texture freed, the new one made";
  EXPECT_TRUE(Live(rex::Load<uint32_t>(EntryOf(kFile))));
}

TEST_F(TextureRegistryTest, AMapOfCapacityFourRefusesTheFourthKeyOnBothSides) {
  ASSERT_EQ(game::InitResourceMap(4), 1u);
  // Three keys are all that a map of capacity 4 takes; the fourth is refused with a slot's worth
  // of capacity apparently left.
  for (uint32_t key : {0x11u, 0x12u, 0x13u}) EXPECT_NE(game::RegisterTextureByKey(3, key), 0u) << key;
  Replay();
  vk8test::LogCapture log;
  EXPECT_EQ(game::RegisterTextureByKey(3, 0x14), 0u);
  // The dynamic texture path must refuse as well, since it enters the map without going through a
  // group.
  EXPECT_EQ(game::CreateDynamicTextureByKey(0x14, 8, 8, kArgb), 0u);
  EXPECT_EQ(Queued(), 0u) << "nothing is queued for a refused key";
  EXPECT_TRUE(log.Contains("key 00000014 refused"));
  EXPECT_EQ(GroupKeys(3), (std::vector<uint32_t>{0x11, 0x12, 0x13})) << "a refused key joins no group";

  // The render side refuses the same fourth key.
  const uint32_t holder = Next(4);
  game::CreateTextureEntry(holder);
  // The packet is written by hand, entry first and key second, because the game side would refuse
  // the key and never queue it. This reaches the render side's own capacity check.
  Packet(Layer0(), 43, {ReadBE<uint32_t>(holder), 0x14});
  Replay();
  EXPECT_EQ(game::LookupTextureEntry(0x14), 0u);
  // A refused packet leaves the entry with whoever made it, so the test frees it.
  console::free(ReadBE<uint32_t>(holder));

  EXPECT_EQ(game::UnloadTextureGroup(3), 1u);
  Replay();
  EXPECT_EQ(UsedSlots(game::kTextureRegistry), 0u);
  EXPECT_EQ(UsedSlots(game::kTextureTable), 0u);
  EXPECT_EQ(game::GetTextureGroupCount(3), 0u);
}

TEST_F(TextureRegistryTest, HeadersAreReadInEitherByteOrderAndOtherMagicIsRefused) {
  ASSERT_EQ(game::InitResourceMap(16), 1u);
  struct Case {
    const char* name;
    std::function<uint32_t()> header;
    uint32_t key;  // 0: refused
  };
  const Case cases[] = {
      {"raw, big-endian", [] { return Header(Raw(), false, 0x21); }, 0x21},
      {"raw, little-endian", [] { return Header(Raw(), true, 0x22); }, 0x22},
      {"image file, big-endian", [] { return Header(ImageFile(), false, 0x23); }, 0x23},
      {"image file, little-endian", [] { return Header(ImageFile(), true, 0x24); }, 0x24},
      {"foreign magic",
       [] {
         const uint32_t h = Header(Raw(), false, 0x25);
         rex::Store<uint32_t>(h, 0x4B385401);
         return h;
       },
       0},
      {"not in an allocation",
       [this] {
         const uint32_t h = Next(64);
         const auto bytes = Raw().Bytes(false);
         // The bytes are a well-formed big-endian header, so the place they lie in is the only
         // ground for refusal.
         WriteBytes(h, bytes.data(), 48);
         return h;
       },
       0},
      {"little-endian and cut short", [] {
         auto bytes = Raw().Bytes(true);
         // Twenty bytes still include the key at offset 8, so a readable key alone is not enough
         // for a little-endian header to be accepted.
         const uint32_t h = console::malloc(20);
         std::memcpy(rex::GuestToHost(h), bytes.data(), 20);
         return h;
       },
       0},
  };
  for (const Case& c : cases) {
    const uint32_t header = c.header();
    std::vector<uint8_t> before(48);
    std::memcpy(before.data(), rex::GuestToHost(header), 48);
    vk8test::LogCapture log;
    EXPECT_EQ(game::ReadTextureFileKey(header), c.key) << c.name;
    if (c.key == 0) {
      EXPECT_EQ(std::memcmp(before.data(), rex::GuestToHost(header), 48), 0) << c.name << ": not changed";
      EXPECT_FALSE(log.Lines().empty()) << c.name << ": refusal logged";
      // The accepted cases before this one have left packets waiting, as the replay comes after
      // the loop. The count is therefore compared with itself rather than with 0. The key 0x77
      // given by the caller does not rescue a refused header.
      const uint32_t queued = Queued();
      EXPECT_EQ(game::AcquireNamedTexture(header, 2, 0x77), 0u) << c.name;
      EXPECT_EQ(Queued(), queued) << c.name << ": nothing queued";
      continue;
    }
    EXPECT_EQ(ReadBE<uint32_t>(header), game::kTextureDataMagic) << c.name;
    // The snapshot is taken again because the first read may have turned the header big-endian in
    // place. A second read must find it already converted and leave it alone.
    std::memcpy(before.data(), rex::GuestToHost(header), 48);
    EXPECT_EQ(game::ReadTextureFileKey(header), c.key) << c.name << ": second read";
    EXPECT_EQ(std::memcmp(before.data(), rex::GuestToHost(header), 48), 0) << c.name << ": swapped once";
    EXPECT_NE(game::AcquireNamedTexture(header, 2, 0), 0u) << c.name;
  }
  Replay();
  // 0x25 and 0x77 are asked for only to show that they are absent: the key in the foreign header
  // and the one offered with each refused header.
  EXPECT_EQ(TableKeys({0x21, 0x22, 0x23, 0x24, 0x25, 0x77}), (std::set<uint32_t>{0x21, 0x22, 0x23, 0x24}));
}

TEST_F(TextureRegistryTest, AcquiringTwiceOrWithAKeyOfZeroChangesNothing) {
  ASSERT_EQ(game::InitResourceMap(16), 1u);
  const uint32_t image = Header(Raw(), false, 0x31);
  ASSERT_NE(game::AcquireNamedTexture(image, 2, 0), 0u);
  Replay();
  EXPECT_EQ(game::AcquireNamedTexture(image, 4, 0), 0u) << "already registered";
  // A header key of 0 is refused even though the caller supplies 0x32; the caller's key replaces a
  // header key only when that one is not 0.
  EXPECT_EQ(game::AcquireNamedTexture(Header(Raw(), false, 0), 4, 0x32), 0u) << "header key 0";
  EXPECT_EQ(Queued(), 0u);
  EXPECT_EQ(GroupKeys(2), std::vector<uint32_t>{0x31}) << "the first acquirer's group keeps it";
  EXPECT_EQ(GroupKeys(4), std::vector<uint32_t>{});
  EXPECT_EQ(game::FindTextureInMap(0x32), 0u);
}

TEST_F(TextureRegistryTest, PacksAreTakenWholeOrRefusedWhole) {
  ASSERT_EQ(game::InitResourceMap(16), 1u);
  using Damage = std::function<void(std::vector<uint8_t>&)>;
  // The result serves twice: it is what acquiring the pack returns and also what unloading its
  // group returns, 1 with two keys in it and 0 when it stayed empty.
  struct Case {
    const char* name;
    uint32_t table_kind;
    Damage damage;
    uint32_t result;
  };
  const std::size_t image_bytes = ImageFile().Bytes(false).size();
  const Case cases[] = {
      {"table kind 1", 1, {}, 1},
      {"table kind 0", 0, {}, 1},
      {"other magic", 1, [](auto& b) { vk8test::PutBE32(b, 0, 0x52505401); }, 0},
      {"version 2", 1, [](auto& b) { vk8test::PutBE32(b, 4, 2); }, 0},
      {"no images", 1, [](auto& b) { vk8test::PutBE32(b, 16, 0); }, 0},
      {"negative count", 1, [](auto& b) { vk8test::PutBE32(b, 16, uint32_t(-1)); }, 0},
      {"table past the pack", 1, [](auto& b) { vk8test::PutBE32(b, 16, 1000); }, 0},
      {"image past the pack", 1, [](auto& b) { vk8test::PutBE32(b, 32, 0x10000); }, 0},
      {"image file past the pack", 1,
       [&](auto& b) {  // image 1 is little-endian: its stated size grows
         // The pack ends with image 1, so this is byte 12 of that image's header. Adding 0x10 to
         // the second byte of a little-endian word raises the size by 4096. Image 0 is still
         // intact, so the refusal must come before it is taken.
         const std::size_t at = b.size() - image_bytes + 12;
         b[at + 1] = uint8_t(b[at + 1] + 0x10);
       },
       0},
  };
  uint32_t key = 0x400;
  for (const Case& c : cases) {
    // Every case gets fresh keys, 0x401 and 0x402 for the first, so nothing left by an earlier
    // case can pass for this one's textures.
    const uint32_t first = ++key, second = ++key;
    auto bytes = vk8test::TexturePackBytes({ImageFile().Bytes(false), ImageFile().Bytes(true)}, c.table_kind);
    // The keys go into the two image headers (the second little-endian).
    vk8test::PutBE32(bytes, 64 + kKeyOffset, first);
    // Swapping first and then storing big-endian leaves the key little-endian in memory: 0x402 is
    // stored as 02 04 00 00.
    vk8test::PutBE32(bytes, 64 + image_bytes + kKeyOffset, __builtin_bswap32(second));
    if (c.damage) c.damage(bytes);
    const uint32_t pack = console::malloc(uint32_t(bytes.size()));
    std::memcpy(rex::GuestToHost(pack), bytes.data(), bytes.size());
    EXPECT_EQ(game::AcquireNamedTextureEx(pack, 6), c.result) << c.name;
    const std::vector<uint32_t> expected = c.result ? std::vector<uint32_t>{first, second} : std::vector<uint32_t>{};
    EXPECT_EQ(GroupKeys(6), expected) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(Queued(), 0u) << c.name;
      // Image 1 is little-endian, so this also shows that no header is converted in place before
      // the whole pack has been accepted.
      EXPECT_EQ(std::memcmp(rex::GuestToHost(pack), bytes.data(), bytes.size()), 0) << c.name << ": not changed";
    }
    Replay();
    EXPECT_EQ(TableKeys({first, second}).size(), expected.size()) << c.name;
    // Emptying the group and replaying again leaves an empty queue and group 6 free for the next
    // case.
    EXPECT_EQ(game::UnloadTextureGroup(6), c.result) << c.name;
    Replay();
  }
}

TEST_F(TextureRegistryTest, GroupRunsStayContiguousAsGroupsGrowAndEmpty) {
  ASSERT_EQ(game::InitResourceMap(16), 1u);
  for (uint32_t key : {0x51u, 0x52u}) game::RegisterTextureByKey(5, key);
  game::RegisterTextureByKey(9, 0x91);
  game::RegisterTextureByKey(3, 0x31);
  auto g = Groups();
  auto runs = [&] {
    std::vector<std::pair<uint32_t, uint32_t>> r;
    for (uint32_t group : {3u, 5u, 9u}) r.emplace_back(g->runs[group].start, g->runs[group].count);
    return r;
  };
  // Runs lie in order of group number, not of registration. Group 3 came last yet starts at 0,
  // which pushed group 5 from 0 to 1 and group 9 from 2 to 3.
  EXPECT_EQ(runs(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {1, 2}, {3, 1}}));
  EXPECT_EQ(GroupKeys(5), (std::vector<uint32_t>{0x51, 0x52}));
  EXPECT_EQ(GroupKeys(9), std::vector<uint32_t>{0x91});
  game::ClearTextureGroup(3);
  // Clearing group 3 closes the gap: the later runs each move down by one and the used count falls
  // from 4 to 3.
  EXPECT_EQ(runs(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {0, 2}, {2, 1}}));
  EXPECT_EQ(g->used, 3u);
  EXPECT_EQ(GroupKeys(9), std::vector<uint32_t>{0x91});

  // Group keys of 15 and above: the texture is made, in no group.
  EXPECT_NE(game::RegisterTextureByKey(15, 0xF1), 0u);
  EXPECT_EQ(g->used, 3u);
  Replay();
  EXPECT_EQ(game::UnloadTextureGroup(15), 0u);
  EXPECT_EQ(game::UnloadTextureGroup(12), 0u) << "an empty group";
  EXPECT_EQ(Queued(), 0u) << "not even packet 47";
  EXPECT_EQ(game::ReleaseTextureByKey(0xF1), 1u);
  EXPECT_EQ(game::ReleaseTextureByKey(0xF1), 0u);

  // A full group registry: the texture is made without a group.
  game::ReleaseTextureGroupRegistry();
  // The registry is released first and then set up again with room for two keys. AddTextureToGroup
  // fills it without making textures, so the third key meets a full registry while the map still
  // has space.
  ASSERT_EQ(game::InitTextureGroupRegistry(2), 1u);
  EXPECT_EQ(game::AddTextureToGroup(1, 0x61), 1u);
  EXPECT_EQ(game::AddTextureToGroup(1, 0x62), 1u);
  EXPECT_NE(game::RegisterTextureByKey(1, 0x63), 0u);
  EXPECT_EQ(GroupKeys(1), (std::vector<uint32_t>{0x61, 0x62}));
  // Index 2 is one past the last key of a group of two, and reads as 0.
  EXPECT_EQ(game::GetTextureGroupKey(1, 2), 0u);
}

TEST_F(TextureRegistryTest, TheRegistryClassClearsItsSlotsWhileTheTableClassDestroysTheTextures) {
  ASSERT_EQ(game::InitResourceMap(8), 1u);
  const uint32_t entry = game::CreateDynamicTextureByKey(0x71, 8, 8, kArgb);
  ASSERT_NE(entry, 0u);
  const uint32_t record = ReadBE<uint32_t>(entry);
  Replay();
  // Read only after the replay, which is when the render side fills in the entry's texture.
  const uint32_t texture = ReadBE<uint32_t>(record);
  ASSERT_TRUE(Live(texture));

  // Both deleting destructors, reached through the class tables, flags 0.
  auto delete_through_class = [](uint32_t object) {
    const uint32_t table = rex::Load<uint32_t>(object);
    rex::CallGuest(rex::Load<uint32_t>(table), object, 0u);
  };
  // The registry goes first, while the table still holds the entry, so that clearing its slots can
  // be seen to leave the entry and its texture alive. Only the table's destructor frees them.
  delete_through_class(game::kTextureRegistry);
  EXPECT_EQ(game::FindTextureInMap(0x71), 0u);
  EXPECT_NE(console::HeapBytesFrom(record), 0u) << "the render side still owns the entry";
  EXPECT_TRUE(Live(texture));
  delete_through_class(game::kTextureTable);
  EXPECT_EQ(console::HeapBytesFrom(record), 0u);
  EXPECT_FALSE(Live(texture));
  EXPECT_EQ(ReadBE<uint32_t>(game::kTextureRegistry), game::kTextureRegistryClassTable);
}

}  // namespace
