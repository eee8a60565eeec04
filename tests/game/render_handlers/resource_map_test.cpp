/*
 * Checks a hashed map in guest memory whose index keeps the keys of each bucket in a tree and
 * whose payloads sit in a pool of linked elements. The fixture constructs a small map and the
 * texture table before a test, and its helpers read the stored words directly to compare trees,
 * lists and counts with what the calls return. A map has to be constructed and then set up with a
 * capacity before it accepts keys. Insertions hand over the payload by address, through one shared
 * word. In the last test the payloads are addresses of texture entries, which the table itself
 * frees.
 */
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "console/d3d_resources.h"
#include "console/heap.h"
#include "d3d_test.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_handlers/texture_packets.h"

namespace {

using game::ResourceMap;
using game::ResourceMapElement;
using game::ResourceMapNode;

// A small map of the fixture area and the TextureTable, each torn down
// after the test.
class ResourceMapTest : public vk8test::Direct3DTest {
 protected:
  static constexpr uint32_t kMap = 0x42000000;
  static constexpr uint32_t kValue = 0x42001000;  // the initial payload of an insertion
  static constexpr uint32_t kIndex = kMap + offsetof(ResourceMap, index);
  static constexpr uint32_t kPool = kMap + offsetof(ResourceMap, pool);

  void SetUp() override {
    Direct3DTest::SetUp();
    Claim(kMap, sizeof(ResourceMap));
    Claim(kValue, 4);
    Claim(game::kTextureTable, sizeof(ResourceMap));
    game::ConstructResourceMap(kMap);
    game::ConstructResourceMap(game::kTextureTable);
  }
  void TearDown() override {
    // The small map's payloads are plain numbers, not texture entries.
    const uint32_t elements = Map()->pool.elements;
    // Element e starts at elements + 12 * e and has its payload at offset 8. Clearing the map
    // destroys the entry a payload points to, so a plain number such as 1005 left there would be
    // taken for an address. Zero stands for no entry. A map without storage has no elements to
    // visit.
    for (uint32_t e = 0; elements != 0 && e < Map()->pool.capacity; ++e) WriteBE<uint32_t>(elements + 12 * e + 8, 0);
    game::ClearResourceMap(kMap);
    game::ReleaseTextureTable();
    Direct3DTest::TearDown();
  }

  rex::GuestRef<ResourceMap> Map() const { return rex::GuestRef<ResourceMap>(kMap); }
  static rex::GuestRef<ResourceMapNode> Node(uint32_t node) { return rex::GuestRef<ResourceMapNode>(node); }
  // Inserts the key with the value; returns the slot (0: refused).
  uint32_t Insert(uint32_t key, uint32_t value) {
    WriteBE<uint32_t>(kValue, value);
    return game::InsertResourceSlot(kMap, key, kValue);
  }
  uint32_t FindNode(uint32_t key) const { return game::LookupResourceBucket(kIndex, key); }
  // The value held for the key, or 0 when it is absent.
  uint32_t Value(uint32_t key) const {
    const uint32_t node = FindNode(key);
    // The slot in a node is the address of the payload inside the pool element, hence the second
    // read. A stored 0 looks the same as an absent key here; FindNode tells them apart.
    return node == 0 ? 0 : ReadBE<uint32_t>(Node(node)->slot);
  }
  // The elements of a list from its sentinel's first link.
  std::vector<uint32_t> List(uint32_t sentinel) const {
    std::vector<uint32_t> elements;
    // The first word of an element links to the next, and the list is circular, so the walk ends
    // when it is back at the sentinel. The limit of 64 ends it when a damaged chain does not lead
    // back.
    for (uint32_t e = ReadBE<uint32_t>(sentinel); e != sentinel && elements.size() < 64; e = ReadBE<uint32_t>(e)) {
      elements.push_back(e);
    }
    return elements;
  }
  uint32_t UsedSentinel() const { return kPool + offsetof(game::ResourceSlots, usedList); }
  uint32_t FreeSentinel() const { return kPool + offsetof(game::ResourceSlots, freeList); }
};

TEST_F(ResourceMapTest, KeysOfOneBucketAreFoundAndRemovedOneByOne) {
  // The three keys leave remainder 5 when divided by 101. Inserted in rising order, 106 goes below
  // 5 and 207 below 106, so removing 5 takes out the root while the other two must stay reachable.
  ASSERT_EQ(game::SetUpResourceMap(kMap, 8), 1u);
  for (uint32_t key : {5u, 106u, 207u}) ASSERT_NE(Insert(key, key + 1000), 0u) << key;  // all in bucket 5
  for (uint32_t key : {5u, 106u, 207u}) EXPECT_EQ(Value(key), key + 1000) << key;
  EXPECT_EQ(FindNode(6), 0u);
  EXPECT_EQ(game::RemoveTextureEntry(kMap, 5), 1u);
  EXPECT_EQ(FindNode(5), 0u);
  EXPECT_EQ(Value(106), 1106u);
  EXPECT_EQ(Value(207), 1207u);
  EXPECT_EQ(game::RemoveTextureEntry(kMap, 5), 0u) << "absent";
  EXPECT_EQ(Map()->pool.usedCount, 2u);
  EXPECT_EQ(Map()->index.nodeCount, 2u);
}

TEST_F(ResourceMapTest, AMapHoldsOneKeyFewerThanItsCapacityAndRefusesPresentKeys) {
  ASSERT_EQ(game::SetUpResourceMap(kMap, 3), 1u);
  const uint32_t first = Insert(1, 11);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(Insert(1, 99), 0u) << "present";
  EXPECT_EQ(Value(1), 11u);
  ASSERT_NE(Insert(2, 22), 0u);
  // Keys 1 and 2 use two of the three nodes. The pool still has a free element at this point, so
  // it is the index that refuses key 3, and the element already taken for it has to go back.
  EXPECT_EQ(Insert(3, 33), 0u) << "the last free node is never handed out";
  EXPECT_EQ(FindNode(3), 0u);
  EXPECT_EQ(Map()->pool.usedCount, 2u) << "a refused key gives its element back";
  EXPECT_EQ(List(UsedSentinel()).size(), 2u);
  EXPECT_EQ(List(FreeSentinel()).size(), 1u);
  ASSERT_EQ(game::RemoveTextureEntry(kMap, 2), 1u);
  EXPECT_NE(Insert(3, 33), 0u);
}

TEST_F(ResourceMapTest, RemovingANodeWithTwoSubtreesPromotesTheLargestSmallerKey) {
  ASSERT_EQ(game::SetUpResourceMap(kMap, 16), 1u);
  // One bucket (0): 50 is the root, 20 and 80 below it, 10 and 30 below 20,
  // 25 below 30 (all times 101).
  for (uint32_t k : {50u, 20u, 80u, 10u, 30u, 25u}) ASSERT_NE(Insert(101 * k, k), 0u);
  // The addresses are noted before the removal, so the checks below prove that nodes are relinked
  // where they are and that no key is copied from one node to another.
  const uint32_t n20 = FindNode(101 * 20), n25 = FindNode(101 * 25), n30 = FindNode(101 * 30);
  const uint32_t n50 = FindNode(101 * 50), n80 = FindNode(101 * 80);
  // The largest key below 50 is 30, found by going from 20 to its greater side. It has no greater
  // child of its own, so it can move up to the root, and its smaller child 25 fills the gap it
  // leaves under 20.
  ASSERT_EQ(game::RemoveIndexNode(kIndex, 101 * 50), 1u);
  const uint32_t root = ReadBE<uint32_t>(kIndex + offsetof(game::ResourceKeyMap, buckets));
  EXPECT_EQ(root, n30);
  EXPECT_EQ(Node(n30)->smaller, n20);
  EXPECT_EQ(Node(n30)->greater, n80);
  EXPECT_EQ(Node(n20)->greater, n25) << "30's smaller subtree takes its place";
  for (uint32_t k : {20u, 80u, 10u, 30u, 25u}) EXPECT_EQ(Value(101 * k), k) << k;
  EXPECT_EQ(FindNode(101 * 50), 0u);
  EXPECT_EQ(Map()->index.freeNode, n50) << "the removed node is the next free one";
}

TEST_F(ResourceMapTest, ReleasedElementsAndNodesAreTakenAgainFirst) {
  ASSERT_EQ(game::SetUpResourceMap(kMap, 8), 1u);
  const uint32_t a = Insert(7, 70);
  const uint32_t b = Insert(8, 80);
  const uint32_t node_a = FindNode(7);
  EXPECT_EQ(List(UsedSentinel()), (std::vector<uint32_t>{b - 8, a - 8})) << "new elements go to the front";
  ASSERT_EQ(game::RemoveTextureEntry(kMap, 7), 1u);
  EXPECT_EQ(ReadBE<uint32_t>(a), 70u) << "the payload is not touched";
  // Key 7 was released last, so key 9 gets the same element and, as the next check shows, the same
  // node.
  EXPECT_EQ(Insert(9, 90), a);
  EXPECT_EQ(FindNode(9), node_a);
}

TEST_F(ResourceMapTest, SetUpListsEveryElementAndAnEmptyMapHasSelfLinkedSentinels) {
  game::InitResourceSlots(kPool);  // capacity 0, no array
  EXPECT_EQ(ReadBE<uint32_t>(FreeSentinel()), FreeSentinel());
  EXPECT_EQ(ReadBE<uint32_t>(FreeSentinel() + 4), FreeSentinel());
  EXPECT_EQ(ReadBE<uint32_t>(UsedSentinel()), UsedSentinel());
  EXPECT_EQ(FindNode(5), 0u) << "a map without storage finds nothing";
  EXPECT_EQ(Insert(5, 1), 0u);

  ASSERT_EQ(game::SetUpResourceMap(kMap, 4), 1u);
  const uint32_t elements = Map()->pool.elements;
  EXPECT_EQ(ReadBE<uint32_t>(elements - 4), 4u) << "the array's count word";
  EXPECT_EQ(List(FreeSentinel()), (std::vector<uint32_t>{elements, elements + 12, elements + 24, elements + 36}));
  EXPECT_EQ(ReadBE<uint32_t>(FreeSentinel() + 4), elements + 36);
  const uint32_t nodes = Map()->index.nodes;
  EXPECT_EQ(Map()->index.freeNode, nodes);
  // Free nodes are chained through their greater links. A node takes 16 bytes, so the fourth one
  // is at nodes + 3 * 16 = nodes + 48.
  EXPECT_EQ(Node(nodes + 48)->greater, 0u) << "the last free node ends the chain";
}

TEST_F(ResourceMapTest, AFailedSetUpReportsZeroAndKeepsNothing) {
  // At 16 bytes a node, 0x10000000 nodes need 2^32 bytes, which wraps to 0 in 32 bits. At 12 bytes
  // an element, 0x15555556 elements need 2^32 + 8, which wraps to 8. A wrapped size would get a
  // tiny block for a huge capacity, so set-up has to fail instead. One map goes through the three
  // attempts, so a failure must also leave it fit for another.
  for (uint32_t capacity : {0x10000000u, 0x15555556u, 0xFFFFFFFFu}) {  // sizes past 32 bits or the heap
    EXPECT_EQ(game::SetUpResourceMap(kMap, capacity), 0u) << capacity;
    EXPECT_EQ(Map()->index.nodes, 0u);
    EXPECT_EQ(Map()->pool.elements, 0u);
    EXPECT_EQ(Insert(5, 1), 0u);
    EXPECT_EQ(FindNode(5), 0u);
  }
}

TEST_F(ResourceMapTest, AClearedMapFindsNothingUntilSetUpAgain) {
  ASSERT_EQ(game::SetUpResourceMap(kMap, 8), 1u);
  ASSERT_NE(Insert(5, 0), 0u);  // no entry for the clear to destroy
  game::ClearResourceMap(kMap);
  EXPECT_EQ(FindNode(5), 0u);
  EXPECT_EQ(Insert(6, 1), 0u);
  EXPECT_EQ(Map()->pool.capacity, 0u);
  ASSERT_EQ(game::SetUpResourceMap(kMap, 8), 1u);
  // Key 5 was present before the clear, so finding it here would mean that an old bucket link had
  // survived.
  EXPECT_EQ(FindNode(5), 0u);
  EXPECT_NE(Insert(5, 2), 0u);
  EXPECT_EQ(Value(5), 2u);
}

// The TextureTable owns its entries: removing a key, or releasing the
// table, destroys the entry and its texture.
TEST_F(ResourceMapTest, TheTextureTableDestroysTheTexturesOfRemovedKeys) {
  ASSERT_EQ(game::InitTextureTable(8), 1u);
  constexpr uint32_t kSlots = 0x42002000;
  Claim(kSlots, 16);
  // Makes an entry, whose address the call leaves in word n of kSlots, and enters that address as
  // the payload. From then on the table owns the entry, and the test must not free it.
  auto enter = [&](uint32_t key, uint32_t n) {
    game::CreateTextureEntry(kSlots + 4 * n);
    const uint32_t entry = ReadBE<uint32_t>(kSlots + 4 * n);
    WriteBE<uint32_t>(kValue, entry);
    EXPECT_NE(game::InsertResourceSlot(game::kTextureTable, key, kValue), 0u);
    return entry;
  };
  // A Direct3D texture, one the game built (header and pixel memory), and
  // an entry without a texture.
  const uint32_t made = enter(0x100, 0);
  const uint32_t texture = console::CreateTexture(device(), 4, 4, 1, 1, 0, 0x18280186, 1, console::kResourceTexture);
  WriteBE<uint32_t>(made, texture);
  const uint32_t built = enter(0x200, 1);
  const uint32_t header = console::malloc(40);
  const uint32_t pixels = console::XPhysicalAlloc(4096, 0xFFFFFFFF, 0, 0x404);
  WriteBE<uint32_t>(built, header);
  WriteBE<uint32_t>(built + 4, pixels);
  const uint32_t empty = enter(0x300, 2);

  EXPECT_EQ(game::LookupTextureEntry(0x100), made);
  EXPECT_EQ(game::LookupTextureEntry(0x400), 0u);
  EXPECT_EQ(game::DeleteTextureByKey(0x100), 1u);
  EXPECT_EQ(game::LookupTextureEntry(0x100), 0u);
  for (const auto& live : console::LiveResources()) EXPECT_NE(live.address, texture);
  EXPECT_EQ(console::HeapBytesFrom(made), 0u) << "the entry is freed";
  EXPECT_EQ(game::DeleteTextureByKey(0x100), 0u) << "absent";
  EXPECT_EQ(game::DeleteTextureByKey(0x300), 1u);
  EXPECT_EQ(console::HeapBytesFrom(empty), 0u);

  // TearDown releases the table once more, so a release has to accept a table that is already
  // empty.
  game::ReleaseTextureTable();
  EXPECT_EQ(console::HeapBytesFrom(pixels), 0u) << "the pixel memory of a texture the game built";
  EXPECT_EQ(console::HeapBytesFrom(header), 0u);
  EXPECT_EQ(console::HeapBytesFrom(built), 0u);
  EXPECT_EQ(game::LookupTextureEntry(0x200), 0u);
}

}  // namespace
