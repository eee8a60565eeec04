/*
 * Registers table blocks in a data registry in guest memory and checks the state each call leaves.
 * Registration copies a block into the registry's copy area, attaches a view to the copy and links
 * that view into the chain of the block's type. Lookups then start at the type slot and walk from
 * view to view by falling key. The fixture constructs an empty registry before each test, and
 * loops that need a fresh one per case construct it again at the same address.
 */
#include <cstring>
#include <vector>

#include "console/heap.h"
#include "data_tables_test.h"
#include "game/data_tables/data_registry.h"
#include "rex/memory/guest_heap.h"

namespace {

using namespace game;
using vk8test::DataTablesTest;

class Registry : public DataTablesTest {
 protected:
  static constexpr uint32_t kRegistry = 0x41000000;
  static constexpr uint32_t kSource = 0x40100000;

  void SetUp() override {
    DataTablesTest::SetUp();
    Claim(kRegistry, sizeof(DataRegistry));
    ConstructDataRegistry(kRegistry);
  }

 public:
  static DataRegistry& R() { return *rex::GuestRef<DataRegistry>(kRegistry); }
  static uint32_t Copy(uint32_t offset) { return kRegistry + uint32_t(offsetof(DataRegistry, copyArea)) + offset; }
  // Views must be addressed through this function once the index can pass 11, as the type slots
  // interrupt the row of views there.
  static uint32_t ViewOf(uint32_t index) { return RegistryViewAddress(kRegistry, index); }
  static RecordBlock& View(uint32_t index) { return *rex::GuestRef<RecordBlock>(ViewOf(index)); }
  // Public because the fill functions of the limits test call it through a Registry&, which C++
  // refuses for a protected member even inside a derived test class. An explicit size lets a
  // caller claim fewer bytes than the block has.
  uint32_t Register(const std::vector<uint8_t>& block, uint32_t size = 0) {
    Put(kSource, block);
    return RegisterDataBlock(kRegistry, kSource, size ? size : uint32_t(block.size()));
  }
  // The single record's id equals the key, so an id read through a chain tells which block it came
  // from.
  static std::vector<uint8_t> Block(uint8_t type, uint8_t key, std::size_t size = 0) {
    return vk8test::TableBlockBuilder(type, key, 4).Column("id", kColumnInt32, 0).Record({int32_t(key)}).Build(size);
  }
};

TEST_F(Registry, ConstructionClearsEverythingAndDestructionPutsTheClassTablesBack) {
  // Garbage first, so a field that construction skipped would show up as 0xAA bytes.
  std::memset(&R(), 0xAA, sizeof(DataRegistry));
  EXPECT_EQ(ConstructDataRegistry(kRegistry), kRegistry);
  EXPECT_EQ(R().classTable, kDataRegistryClassTable);
  RecordBlock reset{};
  reset.classTable = kRecordBlockClassTable;
  for (uint32_t i = 0; i < kRegistryViewCount; ++i) EXPECT_EQ(std::memcmp(&View(i), &reset, sizeof(reset)), 0) << i;
  const std::vector<uint8_t> zero(kRegistryCopyAreaSize, 0);
  EXPECT_EQ(std::memcmp(R().copyArea, zero.data(), zero.size()), 0);
  EXPECT_EQ(R().usedBytes, 0u);
  for (uint32_t slot : R().typeSlots) EXPECT_EQ(slot, 0u);
  EXPECT_EQ(R().viewsInUse, 0u);

  // Wiped so that the values found after destruction can only have been written by it.
  R().classTable = 0;
  for (uint32_t i = 0; i < kRegistryViewCount; ++i) View(i).classTable = 0;
  EXPECT_EQ(DestroyDataRegistry(kRegistry, 0), kRegistry);
  EXPECT_EQ(R().classTable, kDataRegistryClassTable);
  for (uint32_t i = 0; i < kRegistryViewCount; ++i) EXPECT_EQ(View(i).classTable, kRecordBlockClassTable) << i;

  // With flags bit 0 the object goes back to the heap.
  const uint32_t object = console::OperatorNew(sizeof(DataRegistry));
  ConstructDataRegistry(object);
  // Counted after the object is allocated and constructed, so the drop by one is the destructor's
  // release alone.
  const std::size_t live = rex::memory::GeneralHeap().LiveBlocks();
  EXPECT_EQ(DestroyDataRegistry(object, 1), object);
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), live - 1);
}

TEST_F(Registry, BlocksAreCopiedAttachedAndTakeWholeKibibytes) {
  const struct {
    std::size_t size;
    uint32_t taken;
  } cases[] = {{0, 1024}, {1023, 1024}, {1024, 1024}, {1025, 2048}, {2048, 2048}, {2049, 3072}};
  for (const auto& c : cases) {
    ConstructDataRegistry(kRegistry);
    const std::vector<uint8_t> block = Block(5, 1, c.size);
    EXPECT_EQ(Register(block), 1u) << c.size;
    EXPECT_EQ(R().usedBytes, c.taken) << block.size();
    // Byte 0 is left out because it carries the flag kBlockHoldsAddresses, which may differ
    // between copy and source. The remaining bytes match since this block has no text column to
    // rewrite.
    EXPECT_EQ(std::memcmp(rex::GuestToHost(Copy(0)) + 1, block.data() + 1, block.size() - 1), 0);
    EXPECT_EQ(R().typeSlots[5], ViewOf(0));
    EXPECT_EQ(R().views[0].block, Copy(0));
    // A second block goes behind the first one's rounded size.
    EXPECT_EQ(Register(Block(6, 1)), 1u);
    EXPECT_EQ(R().views[1].block, Copy(c.taken));
    EXPECT_EQ(R().usedBytes, c.taken + 1024);
  }

  // Text offsets become addresses in the copy; the source keeps them.
  ConstructDataRegistry(kRegistry);
  const std::vector<uint8_t> a = BlockA();
  ASSERT_EQ(Register(a), 1u);
  const uint32_t word = FirstRecordOffset() + 4;
  // The source word is an offset from the start of the block, and this block's copy starts at
  // offset 0 of the copy area, so Copy() of the offset is the expected address.
  EXPECT_EQ(ReadBE<uint32_t>(Copy(word)), Copy(ReadBE<uint32_t>(kSource + word)));
  EXPECT_EQ(ReadBE<uint8_t>(kSource) & kBlockHoldsAddresses, 0);
  EXPECT_EQ(Id(FindTableRecord(R().typeSlots[kType], Text("abab"), ColumnName("name"), 0, kTextEqual)), 2);
}

TEST_F(Registry, TheHighestKeyHeadsTheChainOfItsType) {
  ASSERT_EQ(Register(BlockB()), 1u);  // key 1
  ASSERT_EQ(Register(BlockA()), 1u);  // key 3
  EXPECT_EQ(R().viewsInUse, 2u);
  const uint32_t head = R().typeSlots[kType];
  EXPECT_EQ(head, ViewOf(1));
  EXPECT_EQ(R().views[1].next, ViewOf(0));
  // Record numbers run on across the chain: the head holds 0 to 4, so 5 is the first record of the
  // block with key 1, and 8 is past its third and last.
  const struct {
    int32_t n;
    int32_t id;
  } records[] = {{0, 0}, {4, 4}, {5, 10}, {7, 12}, {8, -1}};
  for (const auto& r : records) EXPECT_EQ(Id(GetRecordInChain(head, r.n)), r.id) << r.n;

  // A key between them goes between them; the head stays.
  ASSERT_EQ(Register(Columns(2).Record({"beta", 20, 0, 0, 0}).Build()), 1u);
  EXPECT_EQ(R().typeSlots[kType], head);
  EXPECT_EQ(Id(GetRecordInChain(head, 5)), 20);
  EXPECT_EQ(Id(GetRecordInChain(head, 6)), 10);
}

TEST_F(Registry, ViewsPastTheTwelfthFollowTheTypeSlots) {
  // Keys rise, so each new block becomes the head and the chain ends up running from key 12 down
  // to 0.
  for (uint8_t key = 0; key < 13; ++key) ASSERT_EQ(Register(Block(3, key)), 1u) << int(key);
  // Two blocks in the highest type slot and one in the last type.
  ASSERT_EQ(Register(Block(14, 0)), 1u);
  ASSERT_EQ(Register(Block(15, 0)), 1u);
  // The two addresses are 0x7C bytes apart, which spans view 11 itself and the type slots behind
  // it.
  EXPECT_EQ(ViewOf(11), kRegistry + 0x282B8u);
  EXPECT_EQ(ViewOf(12), kRegistry + 0x28334u);
  EXPECT_EQ(R().viewsInUse, 15u);
  // The thirteenth block heads its chain from after the type slots, and the
  // chain still reaches the first twelve.
  const uint32_t head = R().typeSlots[3];
  EXPECT_EQ(head, ViewOf(12));
  EXPECT_EQ(View(12).block, Copy(12 * 1024));
  EXPECT_EQ(View(12).next, ViewOf(11));
  for (int32_t k = 0; k < 13; ++k) EXPECT_EQ(Id(GetRecordInChain(head, k)), 12 - k) << k;
  EXPECT_EQ(ReadBE<uint32_t>(RegistryTypeSlot(kRegistry, 14)), ViewOf(13));
  EXPECT_EQ(ReadBE<uint32_t>(RegistryTypeSlot(kRegistry, 15)), ViewOf(14));
  EXPECT_EQ(R().typeSlots[4], 0u);
}

TEST_F(Registry, AKeyTheChainHoldsIsRefusedButKeepsItsCopy) {
  ASSERT_EQ(Register(BlockB()), 1u);
  const uint32_t head = R().typeSlots[kType];
  // The copy is made before the key is compared, so the refused block still uses up its 1024
  // bytes, while its view is neither attached nor counted.
  EXPECT_EQ(Register(BlockB()), 0u);
  EXPECT_EQ(R().typeSlots[kType], head);
  EXPECT_EQ(R().viewsInUse, 1u);
  EXPECT_EQ(R().usedBytes, 2048u);
  EXPECT_EQ(R().views[1].block, 0u);
  EXPECT_EQ(RegisterDataBlock(kRegistry, 0, 64), 0u);
  EXPECT_EQ(R().usedBytes, 2048u);
}

TEST_F(Registry, BlocksBeyondItsLimitsAreRefusedAndLogged) {
  vk8test::LogCapture log;
  const struct {
    const char* what;
    void (*fill)(Registry&);  // what is registered before
    std::vector<uint8_t> block;
    uint32_t size;  // 0: the block's size
    const char* reason;
  } cases[] = {
      {"type 16", [](Registry&) {}, Block(16, 0), 0, "table type 16 has no slot"},
      {"corrupt", [](Registry&) {}, Block(0, 0), 8, "cannot hold the header"},
      {"full", [](Registry& t) { EXPECT_EQ(t.Register(Block(0, 0, kRegistryCopyAreaSize - 1024)), 1u); },
       Block(1, 0, 1025), 0, "1025 bytes do not fit the 1024 bytes left"},
      {"views",
       [](Registry& t) {
         for (uint8_t key = 0; key < kRegistryViewCount; ++key) EXPECT_EQ(t.Register(Block(3, key)), 1u);
       },
       Block(3, 32), 0, "all 32 views are in use"},
  };
  for (const auto& c : cases) {
    ConstructDataRegistry(kRegistry);
    c.fill(*this);
    // A snapshot of the whole registry: unlike a repeated key, these refusals must come before any
    // byte is copied or counted.
    const DataRegistry before = R();
    log.Clear();
    EXPECT_EQ(Register(c.block, c.size), 0u) << c.what;
    EXPECT_EQ(std::memcmp(&R(), &before, sizeof(DataRegistry)), 0) << c.what;
    EXPECT_TRUE(log.Contains(c.reason)) << c.what;
    EXPECT_TRUE(log.Contains("core|error|[tables] data block at 0x40100000 not registered")) << c.what;
  }
}

}  // namespace
