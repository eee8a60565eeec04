// The screen element head: entry operations, the named-entry table built
// from its block (whole records only, a second bind releasing the first),
// the head's buffers and the texture list.
#include <set>

#include "../draw2d/element_fixture.h"
#include "game/scene/texture_registry.h"
#include "texture_blocks.h"

namespace {

// Exercises the functions that edit an element's entries, look up entries by name, build and free
// the named-entry table, and acquire the images of a texture list. The base fixture supplies
// element_, already bound to a table naming A and B, and tests needing another table call Bound,
// which copies a block to the heap and binds a fresh element to it. Bound remembers each such
// element in bound_, so TearDown can release their tables before the base fixture's own teardown
// runs. Most checks read results back from guest memory, and several compare the state before and
// after a call that must change nothing.
class ScreenElementTest : public vk8test::ElementTest {
 protected:
  // Binds a fresh element to the block; the element, for searches.
  uint32_t Bound(const std::vector<uint8_t>& block, int32_t* result = nullptr) {
    const uint32_t element = Next(sizeof(game::ScreenElement));
    bound_.push_back(element);
    const HeapBlock copy = HeapCopy(block);
    const int32_t r = game::BindElementData(element, copy.address, copy.size);
    if (result != nullptr) *result = r;
    return element;
  }
  void TearDown() override {
    for (uint32_t element : bound_) game::ReleaseElementEntries(element);
    ElementTest::TearDown();
  }
  std::vector<uint32_t> bound_;
};

TEST_F(ScreenElementTest, EntryOperationsChangeOnlyEntriesInsideTheList) {
  const uint32_t rect = Next(16);
  // Each value picks its own word: 10 goes to word 0 and 40 to word 3, at byte 12.
  for (int32_t v : {10, 20, 30, 40}) WriteBE<int32_t>(rect + 4 * uint32_t(v / 10 - 1), v);
  game::SetElementRect(element_, 2, rect);
  // Words 0 and 2 are the u edges, words 1 and 3 the v edges. The corners therefore run (10, 20),
  // (30, 20), (30, 40), (10, 40).
  EXPECT_EQ(Us(2), (std::vector<int32_t>{10, 30, 30, 10}));
  EXPECT_EQ(Vs(2), (std::vector<int32_t>{20, 20, 40, 40}));

  game::SetEntryQuadFloats(element_, 3, 0, 0, 8, 0, 8, 4, 0, 4);
  EXPECT_EQ(Quad(3), (std::vector<std::array<float, 2>>{{0, 0}, {8, 0}, {8, 4}, {0, 4}}));
  // The move puts the first corner at (100, 50) and keeps the 8 by 4 size, whereas the offset
  // below adds to every corner.
  game::MoveEntryQuadTo(element_, 3, 100, 50);
  EXPECT_EQ(Quad(3), (std::vector<std::array<float, 2>>{{100, 50}, {108, 50}, {108, 54}, {100, 54}}));
  game::OffsetEntryQuad(element_, 3, -0.5f, 2);
  EXPECT_EQ(Quad(3), (std::vector<std::array<float, 2>>{{99.5f, 52}, {107.5f, 52}, {107.5f, 56}, {99.5f, 56}}));
  // The arguments are u, v pairs, one per corner. The -7 shows that the words are read back
  // signed.
  game::SetEntryVertexWords(element_, 4, 1, 2, 3, 4, 5, 6, -7, 8);
  EXPECT_EQ(Us(4), (std::vector<int32_t>{1, 3, 5, -7}));
  EXPECT_EQ(Vs(4), (std::vector<int32_t>{2, 4, 6, 8}));

  const auto before = EntryBytes();
  // The indices just outside either end, plus the smallest int32. That one times an even record
  // size is 0 in 32 bits, so without a range check it would land on entry 0.
  for (int32_t index : {-1, kEntries, std::numeric_limits<int32_t>::min()}) {
    game::SetElementRect(element_, index, rect);
    game::SetEntryQuadFloats(element_, index, 1, 2, 3, 4, 5, 6, 7, 8);
    game::SetEntryVertexWords(element_, index, 1, 2, 3, 4, 5, 6, 7, 8);
    game::OffsetEntryQuad(element_, index, 5, 5);
    game::MoveEntryQuadTo(element_, index, 5, 5);
    EXPECT_EQ(EntryBytes(), before) << index;
  }
}

TEST_F(ScreenElementTest, NamesAreFoundByteForByteAndTheFirstOfTwoEqualNamesWins) {
  EXPECT_EQ(int32_t(Head()->namedEntryCount), 2);
  struct Case {
    const char* name;
    int32_t first;
  };
  // The misses cover a different case, a longer name that starts with a known one, an empty name
  // and an unknown one.
  for (const Case& c : {Case{"A", 0}, Case{"B", 2}, Case{"a", -1}, Case{"AB", -1}, Case{"", -1}, Case{"C", -1}}) {
    EXPECT_EQ(game::FindElementEntryByName(element_, Name(c.name)), c.first) << c.name;
  }
  // This search gives the address of the named record, or 0 when nothing matches, while the one
  // above gives the record's first entry index, or -1.
  const uint32_t b = game::FindElementEntry(element_, Name("B"));
  ASSERT_NE(b, 0u);
  EXPECT_EQ(int32_t(Record<game::NamedEntry>(b)->count), 3);
  EXPECT_EQ(game::FindElementEntry(element_, Name("Z")), 0u);

  const uint32_t twice = Bound(vk8test::NamedEntryBlock({{"", 4, 1}, {"dup", 1, 1}, {"dup", 3, 2}}));
  EXPECT_EQ(game::FindElementEntryByName(twice, Name("")), 4) << "an empty name is a name";
  EXPECT_EQ(game::FindElementEntryByName(twice, Name("dup")), 1);
  EXPECT_EQ(game::FindElementEntryByName(twice, Name("du")), -1);

  // Through the function table, as the HUD classes call it.
  EXPECT_EQ(rex::CallGuest<int32_t>(game::kFindElementEntryByNameAddress, element_, Name("B")), 2);
}

TEST_F(ScreenElementTest, OnlyWholeRecordsInsideTheBlockAreCountedAndRead) {
  // A record is a length word, the name without a terminator, the first entry and the count.
  // "first" takes 4 + 5 + 8 = 17 bytes, so the second record starts at 17 and the block ends at
  // 35.
  auto block = vk8test::NamedEntryBlock({{"first", 0, 2}, {"second", 2, 1}});
  struct Case {
    const char* what;
    std::size_t keep;   // bytes of the block kept
    uint32_t length;    // the second record's length word (0: as built)
    int32_t count;
  };
  const Case cases[] = {
      {"whole", block.size(), 0, 2},
      {"cut in the second record's count", block.size() - 2, 0, 1},
      {"cut in the second record's name", 17 + 4 + 3, 0, 1},
      {"cut in the second record's length word", 17 + 2, 0, 1},
      {"a length past the block", block.size(), 0xFFFFFFF0u, 1},
      {"a length one past the block", block.size(), 7, 1},
  };
  for (const Case& c : cases) {
    auto bytes = block;
    if (c.length != 0) vk8test::PutBE32(bytes, 17, c.length);
    bytes.resize(c.keep);
    int32_t result = -1;
    const uint32_t element = Bound(bytes, &result);
    // A damaged tail is no failure: the bind still reports 0 and keeps the whole records before
    // it.
    EXPECT_EQ(result, 0) << c.what;
    EXPECT_EQ(int32_t(game::Element(element)->namedEntryCount), c.count) << c.what;
    EXPECT_EQ(game::FindElementEntryByName(element, Name("first")), 0) << c.what;
    EXPECT_EQ(game::FindElementEntryByName(element, Name("second")), c.count == 2 ? 2 : -1) << c.what;
  }

  // No block, or size 0: result 1 and no table; releasing it does nothing.
  const uint32_t none = Next(sizeof(game::ScreenElement));
  EXPECT_EQ(game::BindElementData(none, 0, 40), 1);
  EXPECT_EQ(game::BindElementData(none, names_.address, 0), 1);
  EXPECT_EQ(uint32_t(game::Element(none)->namedEntries), 0u);
  EXPECT_EQ(game::FindElementEntryByName(none, Name("A")), -1);
  game::ReleaseElementEntries(none);
  EXPECT_EQ(uint32_t(game::Element(none)->namedEntries), 0u);
}

TEST_F(ScreenElementTest, ASecondBindReleasesTheFirstTableAndItsNames) {
  const uint32_t old_table = Head()->namedEntries;
  std::set<uint32_t> old_blocks = {old_table};
  // Table records are 12 bytes and begin with the address of the name's own block, so the old
  // table owns three blocks: itself and two names.
  for (uint32_t i = 0; i < 2; ++i) old_blocks.insert(ReadBE<uint32_t>(old_table + 12 * i));
  const HeapBlock other = HeapCopy(vk8test::NamedEntryBlock({{"C", 5, 1}}));
  ASSERT_EQ(game::BindElementData(element_, other.address, other.size), 0);
  EXPECT_EQ(game::FindElementEntryByName(element_, Name("C")), 5);
  EXPECT_EQ(game::FindElementEntryByName(element_, Name("A")), -1);
  // Each old block is free now, or holds one of the new table's blocks.
  const uint32_t new_table = Head()->namedEntries;
  const std::set<uint32_t> now_used = {new_table, ReadBE<uint32_t>(new_table)};
  for (uint32_t block : old_blocks) {
    // The allocator may hand a freed address out again, so a block still in use passes only if the
    // new table or its name occupies it.
    EXPECT_TRUE(console::HeapBytesFrom(block) == 0 || now_used.count(block) == 1) << std::hex << block;
  }

  // Releasing twice is harmless; the buffers likewise.
  game::ReleaseElementEntries(element_);
  game::ReleaseElementEntries(element_);
  EXPECT_EQ(uint32_t(Head()->namedEntries), 0u);
  // Only the pointer is cleared, so a nonzero count does not prove that a table exists.
  EXPECT_EQ(int32_t(Head()->namedEntryCount), 1) << "the count stays";
  game::ReleaseElementBuffers(element_);
  game::ReleaseElementBuffers(element_);
  EXPECT_EQ(uint32_t(Head()->baseQuads), 0u);
  EXPECT_EQ(uint32_t(Head()->perEntryWords), 0u);
}

TEST_F(ScreenElementTest, ATextureListAcquiresItsImagesUnderGroup5WithinTheList) {
  ASSERT_EQ(game::InitResourceMap(64), 1u);
  const auto image = vk8test::RawTextureBlock(1, 4, 4, 1, 1, 64).Bytes(false);
  // Three records; the third names an offset outside the list.
  auto list = [&](int32_t count, uint32_t third_offset) {
    // An 8-byte head with the count at byte 4, then three 12-byte records. The first image follows
    // at byte 44.
    std::vector<uint8_t> bytes(8 + 3 * 12, 0);
    vk8test::PutBE32(bytes, 4, uint32_t(count));
    const uint32_t first = uint32_t(bytes.size());
    bytes.insert(bytes.end(), image.begin(), image.end());
    const uint32_t second = uint32_t(bytes.size());
    bytes.insert(bytes.end(), image.begin(), image.end());
    const uint32_t offsets[3] = {first, second, third_offset};
    for (uint32_t i = 0; i < 3; ++i) {
      // Each record holds its image's offset from the start of the list, then the image's id: 7, 8
      // and 9.
      vk8test::PutBE32(bytes, 8 + 12 * i, offsets[i]);
      vk8test::PutBE32(bytes, 12 + 12 * i, 7 + i);
    }
    return bytes;
  };
  auto keys = [] {
    std::vector<uint32_t> found;
    for (uint32_t i = 0; i < game::GetTextureGroupCount(game::kElementTextureGroup); ++i) {
      found.push_back(game::GetTextureGroupKey(game::kElementTextureGroup, i));
    }
    return found;
  };
  EXPECT_EQ(game::LookupElementResources(HeapCopy(list(0, 0)).address), 0);
  EXPECT_TRUE(keys().empty()) << "count 0";
  EXPECT_EQ(game::LookupElementResources(HeapCopy(list(3, 0x7FFFFFF0)).address), 0);
  // The group number sits in the key's top byte above the id, so id 7 in group 5 becomes
  // 0x05000007.
  EXPECT_EQ(keys(), (std::vector<uint32_t>{0x05000007, 0x05000008})) << "the third image lies outside the list";
  EXPECT_NE(game::FindTextureInMap(0x05000008), 0u);
  // Emptying the group keeps these keys from satisfying the same expectation after the next
  // lookup.
  game::UnloadTextureGroup(game::kElementTextureGroup);

  // A count past the list's records reads only the records inside it.
  const HeapBlock short_list = HeapCopy(list(1000000, 0x7FFFFFF0));
  EXPECT_EQ(rex::CallGuest<int32_t>(game::kLookupElementResourcesAddress, short_list.address), 0);
  EXPECT_EQ(keys(), (std::vector<uint32_t>{0x05000007, 0x05000008}));
  // A list outside any allocation acquires nothing.
  game::UnloadTextureGroup(game::kElementTextureGroup);
  EXPECT_EQ(game::LookupElementResources(Next(64)), 0);
  EXPECT_TRUE(keys().empty());
}

}  // namespace
