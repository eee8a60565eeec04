/*
 * Tests the table code on big-endian images in guest memory: attaching views, finding records and
 * columns, chaining blocks, and checking an image's layout. Attaching rewrites the block itself,
 * its text offsets becoming addresses, so that state is shared by every view on the block and
 * lasts until it is undone. Searches walk from view to view through the next links. The search
 * tests compare record ids over the fixture's two-block chain; the tests of damaged images alter a
 * fresh copy per case and look for the reason text.
 */
#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/heap.h"
#include "data_tables_test.h"
#include "rex/memory/guest_heap.h"

namespace {

using namespace game;
using vk8test::DataTablesTest;
using vk8test::TableBlockBuilder;

// Stands for no record in the case tables: as an expected id it is what Id gives for address 0,
// and as a start it becomes address 0, which searches from the chain's beginning.
constexpr int32_t kNone = -1;

// Writes a big-endian word, the order in which ReadBE reads the block: 1000 (0x3E8) becomes 00 00
// 03 E8. The caller keeps at + 3 inside the vector.
void Put32(std::vector<uint8_t>& block, uint32_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) block[at + i] = uint8_t(value >> (24 - 8 * i));
}

using RecordTables = DataTablesTest;

TEST_F(RecordTables, AttachReadsTheHeaderAndTurnsTextOffsetsIntoAddressesOnce) {
  const std::vector<uint8_t> a = BlockA();
  Put(kBlockA, a);
  const uint32_t text_word = RecordOf(1) + 4;
  const uint32_t offset = ReadBE<uint32_t>(text_word);
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(a.data() + offset)), "alphabet");

  NewView(kViewA);
  EXPECT_EQ(AttachRecordBlock(kViewA, 0), 0u);
  EXPECT_EQ(View(kViewA).block, 0u);
  EXPECT_EQ(AttachRecordBlock(kViewA, kBlockA), 1u);
  const RecordBlock& v = View(kViewA);
  EXPECT_EQ(v.classTable, kRecordBlockClassTable);
  EXPECT_EQ(v.tableType, kType);
  EXPECT_EQ(v.key, 3u);
  EXPECT_EQ(v.columnCount, 5u);
  EXPECT_EQ(v.recordCount, 5u);
  EXPECT_EQ(v.firstRecordOffset, FirstRecordOffset());
  EXPECT_EQ(v.recordStride, kStride);
  EXPECT_EQ(v.firstRecord, kBlockA + FirstRecordOffset());
  EXPECT_EQ(v.endRecord, kBlockA + FirstRecordOffset() + 5 * kStride);
  EXPECT_EQ(v.columnOffsets, kBlockA + 16);
  EXPECT_EQ(v.columnNameOffsets, kBlockA + 16 + 20);
  EXPECT_EQ(v.columnTypes, kBlockA + 16 + 40);
  EXPECT_EQ(v.block, kBlockA);
  EXPECT_EQ(v.ready, 1);
  EXPECT_EQ(v.next, 0u);

  // Text words hold addresses, the record without a text keeps 0, numbers
  // stay, and the block is marked.
  EXPECT_EQ(ReadBE<uint32_t>(text_word), kBlockA + offset);
  EXPECT_EQ(ReadBE<uint32_t>(RecordOf(3) + 4), 0u);
  EXPECT_EQ(ReadBE<int32_t>(RecordOf(1)), 1);
  EXPECT_EQ(ReadBE<uint8_t>(kBlockA) & kBlockHoldsAddresses, kBlockHoldsAddresses);

  // An attached view refuses another block; a second view on the same block
  // adds nothing to the addresses.
  EXPECT_EQ(AttachRecordBlock(kViewA, kBlockB), 0u);
  EXPECT_EQ(View(kViewA).block, kBlockA);
  Attached(kViewB, kBlockA);
  EXPECT_EQ(ReadBE<uint32_t>(text_word), kBlockA + offset);

  // Back to offsets once, and again to addresses.
  UnrelocateRecordBlock(kViewA);
  UnrelocateRecordBlock(kViewB);
  EXPECT_EQ(ReadBE<uint32_t>(text_word), offset);
  EXPECT_EQ(ReadBE<uint32_t>(RecordOf(3) + 4), 0u);
  EXPECT_EQ(ReadBE<uint8_t>(kBlockA) & kBlockHoldsAddresses, 0);
  RelocateRecordBlock(kViewB);
  EXPECT_EQ(ReadBE<uint32_t>(text_word), kBlockA + offset);

  // Reset keeps only the class table; the view can attach again.
  ResetRecordBlock(kViewA);
  RecordBlock expected{};
  expected.classTable = kRecordBlockClassTable;
  EXPECT_EQ(std::memcmp(&View(kViewA), &expected, sizeof(RecordBlock)), 0);
  EXPECT_EQ(AttachRecordBlock(kViewA, kBlockA), 1u);
}

TEST_F(RecordTables, TheDeletingOperationPutsBackTheClassTableAndFreesOnlyWithBitZero) {
  // A local reader (flags 0): its class table back, its fields and memory
  // kept. One on the heap (flags 1): returned to the heap. Both return the
  // view; class slot 0 is this operation.
  Attached(kViewA, kBlockA);
  View(kViewA).classTable = 0;
  EXPECT_EQ(DeleteDataReader(kViewA, 0), kViewA);
  EXPECT_EQ(View(kViewA).classTable, kRecordBlockClassTable);
  EXPECT_EQ(View(kViewA).block, kBlockA);
  const uint32_t object = console::OperatorNew(sizeof(RecordBlock));
  // Counted after the allocation, so the difference of one is the object itself. Flags 3 has bit 1
  // set beside bit 0 and still frees; afterwards the address is only compared, not read.
  const std::size_t live = rex::memory::GeneralHeap().LiveBlocks();
  EXPECT_EQ(DeleteDataReader(object, 3), object);
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), live - 1);
  EXPECT_EQ(ReadBE<uint32_t>(kRecordBlockClassTable + 4 * kRecordBlockDeleteSlot),
            rex::HostRoutineAddress<&DeleteDataReader>());
}

TEST_F(RecordTables, RecordNumbersRunThroughTheChain) {
  const uint32_t chain = Chain();
  const struct {
    int32_t n;
    int32_t id;
  } cases[] = {{0, 0}, {4, 4}, {5, 10}, {7, 12}, {8, kNone}, {-1, kNone}, {INT32_MIN, kNone}};
  // A holds five records, so number 5 is 5 - 5 = 0 in B, id 10, and 8 leaves 3, past B's three
  // records. INT32_MIN must be refused before a record count is subtracted from it, which would
  // overflow.
  for (const auto& c : cases) EXPECT_EQ(Id(GetRecordInChain(chain, c.n)), c.id) << c.n;
  EXPECT_EQ(GetRecordInChain(kViewB, 0), RecordOf(10));
  EXPECT_EQ(GetRecordInChain(0, 0), 0u);
}

TEST_F(RecordTables, ColumnsAreFoundByExactName) {
  const uint32_t chain = Chain();
  // Names match as a whole and with case. A null name chooses column 0, while an empty name is
  // looked up and not found.
  const struct {
    const char* name;
    int32_t column;
  } cases[] = {{nullptr, 0}, {"name", 0}, {"id", 1}, {"mid", 3}, {"odd", 4},
               {"Name", -1}, {"nam", -1}, {"names", -1}, {"", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(FindTableColumn(chain, ColumnName(c.name)), c.column) << (c.name ? c.name : "(none)");
  }
}

TEST_F(RecordTables, TextSearchesByMode) {
  const uint32_t chain = Chain();
  const struct {
    const char* text;
    const char* column;
    uint32_t mode;
    // The search begins behind this record: "alpha" after record 0 skips the match there and goes
    // on to 11.
    int32_t after;
    int32_t id;
  } cases[] = {
      {"alpha", "name", kTextEqual, kNone, 0},
      {"alpha", "name", kTextEqual, 0, 11},  // on into the next block
      {"alph", "name", kTextEqual, kNone, kNone},
      {"Alpha", "name", kTextEqual, kNone, kNone},
      {"gamma", nullptr, kTextEqual, kNone, 10},  // no column name: the first column
      {"alp", "name", kTextPrefix, kNone, 0},
      {"alp", "name", kTextPrefix, 0, 1},
      {"lpha", "name", kTextPrefix, kNone, kNone},
      {"bet", "name", kTextSuffix, kNone, 1},
      {"ab", "name", kTextSuffix, kNone, 12},  // "abab": only the first "ab" is tested
      {"alphabets", "name", kTextSuffix, kNone, kNone},
      {"mm", "name", kTextContains, kNone, 10},
      {"ph", "name", kTextContains, 0, 1},
      // An empty text: prefix and contains match every text word that is
      // not 0 (record 3 has none), suffix only the empty text.
      {"", "name", kTextPrefix, kNone, 0},
      {"", "name", kTextPrefix, 2, 4},
      {"", "name", kTextContains, 2, 4},
      {"", "name", kTextSuffix, kNone, 4},
      {"", "name", kTextEqual, kNone, 4},
      {"alpha", "name", 14, kNone, kNone},
      {"alpha", "name", 0, kNone, kNone},
      {"alpha", "nosuch", kTextEqual, kNone, kNone},
      // A column of numbers holds no texts: its values are never read as
      // addresses, not even for the empty text.
      {"", "id", kTextPrefix, kNone, kNone},
      {"", "small", kTextContains, kNone, kNone},
  };
  for (const auto& c : cases) {
    const uint32_t after = c.after == kNone ? 0 : RecordOf(c.after);
    // The text and the column name go to separate guest buffers, so both stay valid for the call
    // whichever argument is evaluated first.
    EXPECT_EQ(Id(FindTableRecord(chain, Text(c.text), ColumnName(c.column), after, c.mode)), c.id)
        << '"' << c.text << "\" mode " << c.mode << " after " << c.after;
  }
}

TEST_F(RecordTables, ValueSearchesByModeAndColumnType) {
  const uint32_t chain = Chain();
  const struct {
    int32_t value;
    const char* column;
    // The record's value stands on the left of the comparison: 0 with kValueLess finds record 0,
    // since -5 < 0; the other way round, the first match would be record 1. An unknown mode
    // matches nothing: 6 finds no record, though record 10 holds 1.
    uint32_t mode;
    int32_t after;
    int32_t id;
  } cases[] = {
      {-5, "small", kValueEqual, kNone, 0},
      {-1, "small", kValueEqual, kNone, 11},  // signed bytes, in the next block
      {-128, "small", kValueEqual, kNone, 4},
      {0, "small", kValueNotEqual, kNone, 0},
      {0, "small", kValueLess, kNone, 0},
      {0, "small", kValueGreater, kNone, 1},
      {5, "small", kValueLessOrEqual, 0, 1},
      {127, "small", kValueGreaterOrEqual, kNone, 3},
      {-300, "mid", kValueEqual, kNone, 0},
      {-32768, "mid", kValueEqual, kNone, 4},
      {32767, "mid", kValueEqual, kNone, 3},
      {11, "id", kValueGreater, kNone, 12},
      {3, "id", kValueEqual, 3, kNone},
      // A column of another type reads 0 whatever the record holds there.
      {0, "odd", kValueEqual, 0, 1},
      {0, "odd", kValueNotEqual, kNone, kNone},
      {1, "small", 6, kNone, kNone},
      {1, "nosuch", kValueEqual, kNone, kNone},
  };
  for (const auto& c : cases) {
    const uint32_t after = c.after == kNone ? 0 : RecordOf(c.after);
    EXPECT_EQ(Id(FindTableRecordAlt(chain, c.value, ColumnName(c.column), after, c.mode)), c.id)
        << c.value << " in " << c.column << " mode " << c.mode << " after " << c.after;
  }
}

TEST_F(RecordTables, SearchStartsOutsideTheFirstBlockBeginAtTheNextBlocksFirstRecord) {
  const uint32_t chain = Chain();
  const uint32_t name = ColumnName("name");
  // Behind the last record of A, behind a record of B and far away: each
  // search begins with B's first record.
  for (uint32_t after : {RecordOf(4), RecordOf(11), 0x4F000000u}) {
    // A start counts only in the block the search is given. With RecordOf(11) the hit is record 11
    // itself again, and the next search even finds record 10, which lies before the start.
    EXPECT_EQ(Id(FindTableRecord(chain, Text("alpha"), name, after, kTextEqual)), 11) << std::hex << after;
    EXPECT_EQ(Id(FindTableRecord(chain, Text("gamma"), name, after, kTextEqual)), 10) << std::hex << after;
  }
  // Column -1 is what FindTableColumn gives for an unknown name; used as an index it would read in
  // front of the column tables. Record 11 does hold "alpha", so the empty result comes from the
  // column alone.
  EXPECT_EQ(Id(SearchRecordsByText(chain, Text("alpha"), -1, RecordOf(0), kTextEqual)), kNone);
  EXPECT_EQ(Id(SearchRecordsByValue(chain, 0, -1, RecordOf(0), kValueEqual)), kNone);
}

TEST_F(RecordTables, SearchesSkipBlocksThatAreNotReady) {
  const uint32_t chain = Chain();
  // Attaching sets ready to 1, so it is cleared by hand here. The blocks stay attached and linked;
  // a search steps over one with 0 and goes on along next.
  View(kViewA).ready = 0;
  View(kViewB).ready = 0;
  EXPECT_EQ(Id(FindTableRecord(chain, Text("alpha"), ColumnName("name"), 0, kTextEqual)), kNone);
  View(kViewB).ready = 1;
  EXPECT_EQ(Id(FindTableRecord(chain, Text("alpha"), ColumnName("name"), 0, kTextEqual)), 11);
  EXPECT_EQ(Id(FindTableRecordAlt(chain, -5, ColumnName("small"), 0, kValueEqual)), kNone);
  MarkRecordChainReady(chain);
  EXPECT_EQ(View(kViewA).ready, 1);
  EXPECT_EQ(View(kViewB).ready, 1);
  EXPECT_EQ(Id(FindTableRecord(chain, Text("alpha"), ColumnName("name"), 0, kTextEqual)), 0);
}

TEST_F(RecordTables, InsertionKeepsChainsOrderedByFallingKeyWithEachKeyOnce) {
  // Keys in the order of insertion, then the keys along the finished chain. For {1, 3, 2}, 3 goes
  // in front of 1, then 2 between them. A key already held, as the second 2 in {2, 2, 1}, is not
  // linked in again.
  const struct {
    std::vector<uint8_t> inserted;
    std::vector<uint32_t> chain;
  } cases[] = {
      {{1, 3, 2}, {3, 2, 1}}, {{3, 1, 2}, {3, 2, 1}}, {{1, 2, 3}, {3, 2, 1}},
      {{2, 2, 1}, {2, 1}},    {{2, 1, 1, 2}, {2, 1}}, {{7}, {7}},
  };
  constexpr uint32_t kBlocks = 0x40002000, kViews = 0x40011000;
  for (const auto& c : cases) {
    uint32_t head = 0;
    for (std::size_t i = 0; i < c.inserted.size(); ++i) {
      const uint32_t view = kViews + uint32_t(i) * 64;
      Attached(view, Put(kBlocks + uint32_t(i) * 256, Columns(c.inserted[i]).Build()));
      // The result has to replace head, since a higher key goes in front: a head kept at the view
      // of key 1 would miss 3 and 2.
      head = head == 0 ? view : InsertRecordBlock(head, view);
    }
    std::vector<uint32_t> keys;
    // The limit of 8 ends the walk if the links form a loop. The longest chain expected is 3, so a
    // loop fails the comparison instead of hanging the test.
    for (uint32_t b = head; b != 0 && keys.size() < 8; b = View(b).next) keys.push_back(View(b).key);
    EXPECT_EQ(keys, c.chain) << testing::PrintToString(c.inserted);
    for (uint32_t key = 0; key < 9; ++key) {
      const bool held = std::find(c.chain.begin(), c.chain.end(), key) != c.chain.end();
      EXPECT_EQ(RecordChainHasKey(head, key), held ? 1u : 0u) << key;
    }
  }
}

TEST_F(RecordTables, CorruptBlocksAreRefusedWithTheReason) {
  const std::vector<uint8_t> good = BlockA();
  const uint32_t size = uint32_t(good.size());
  const uint32_t first = FirstRecordOffset();
  // After the 16-byte header come, for each column, a 4-byte offset, then the 4-byte name offsets,
  // then the 1-byte types. With 5 columns the name offsets begin at 36 and the types at 56, ending
  // before 61.
  const uint32_t names = 16 + 4 * 5;
  using Block = std::vector<uint8_t>;
  const struct {
    const char* what;
    // Some damage would pass a check done in 32 bits: a first record at 0xFFFFFFF0 plus 5 * 16
    // bytes wraps to 64, which is inside the block, so the extent has to be computed wider.
    std::function<void(Block&)> mutate;
    uint32_t checked_size;  // 0: the block's size
    const char* reason;
  } cases[] = {
      {"short", [](Block&) {}, 15, "cannot hold the header"},
      {"columns", [](Block& b) { b[3] = 200; }, 0, "tables of 200 columns"},
      {"count", [](Block& b) { Put32(b, 4, 1000); }, 0, "1000 records"},
      {"first record", [](Block& b) { Put32(b, 8, 0xFFFFFFF0); }, 0, "records of 16 bytes"},
      {"stride", [](Block& b) { Put32(b, 12, 0xFFFFFFFF); }, 0, "records of 4294967295"},
      {"column offset", [](Block& b) { Put32(b, 16 + 4 * 1, 14); }, 0, "column 1 at 14"},
      {"column name", [&](Block& b) { Put32(b, names + 4 * 1, size); }, 0, "name of column 1"},
      {"text", [&](Block& b) { Put32(b, first + 2 * kStride + 4, size + 4); }, 0, "text of record 2 column 0"},
      // The last text loses its terminator and runs to the block's end.
      {"unterminated", [&](Block& b) { b[size - 1] = 'x'; }, 0, "text of record 4 column 0"},
      {"flag", [](Block& b) { b[0] = kBlockHoldsAddresses; }, 0, "addresses already"},
      // Records from the header on, or over the last column type.
      {"records over header", [](Block& b) { Put32(b, 8, 0); }, 0, "records at 0 lie over its header"},
      {"records over types", [](Block& b) { Put32(b, 8, 16 + 9 * 5 - 1); }, 0, "records at 60 lie over"},
      // A second text column sharing one byte of the first's word, from
      // either side.
      {"text words above", [&](Block& b) {
         // Makes column 4 a text column. At 7 it takes bytes 7 to 10 of a record and shares byte 7
         // with column 0, which takes 4 to 7; turning one word into an address would then change
         // the other.
         b[names + 20 + 4] = kColumnText;
         Put32(b, 16 + 4 * 4, 7);
       }, 0,
       "text columns 0 and 4 overlap"},
      {"text words below", [&](Block& b) {
         b[names + 20 + 4] = kColumnText;
         // Now column 4 takes bytes 1 to 4 and shares byte 4, so a comparison in one direction
         // only would miss one of the two cases.
         Put32(b, 16 + 4 * 4, 1);
       }, 0,
       "text columns 0 and 4 overlap"},
  };
  EXPECT_EQ(CheckTableBlock(Put(kBlockA, good), size), "");
  for (const auto& c : cases) {
    Block block = good;
    c.mutate(block);
    Put(kBlockA, block);
    const std::string reason = CheckTableBlock(kBlockA, c.checked_size ? c.checked_size : size);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
  }
  // Text words side by side are sound, and each is turned into an address
  // once.
  const Block pair =
      TableBlockBuilder(kType, 1, 8).Column("a", kColumnText, 0).Column("b", kColumnText, 4).Record({"x", "y"}).Build();
  EXPECT_EQ(CheckTableBlock(Put(kBlockB, pair), uint32_t(pair.size())), "");
  Attached(kViewB, kBlockB);
  const uint32_t record = View(kViewB).firstRecord;
  EXPECT_EQ(rex::GuestStringView(ReadBE<uint32_t>(record)), "x");
  EXPECT_EQ(rex::GuestStringView(ReadBE<uint32_t>(record + 4)), "y");
  // 64 bytes from 0xFFFFFFF0 wrap to 0x30 in 32 bits, an end below the start. The range from
  // 0xDFFFFFF0 ends at 0xE0000030 without wrapping and is refused too.
  EXPECT_NE(CheckTableBlock(0xFFFFFFF0u, 64).find("past the guest space"), std::string::npos);
  EXPECT_NE(CheckTableBlock(0xDFFFFFF0u, 64).find("past the guest space"), std::string::npos);
}

// A block attached before (its texts turned into addresses, flag bit 1
// set) is checked with its text words as addresses: the same geometry, and
// every text inside the block.
TEST_F(RecordTables, AnAttachedBlockIsCheckedWithItsTextsAsAddresses) {
  const std::vector<uint8_t> good = BlockA();
  const uint32_t size = uint32_t(good.size());
  EXPECT_NE(CheckAttachedTableBlock(Put(kBlockA, good), size).find("not marked as addresses"), std::string::npos);
  Attached(kViewA, kBlockA);
  // Taken from guest memory, since the attach changed the block there while the vector above still
  // holds offsets.
  const std::vector<uint8_t> attached(rex::GuestToHost(kBlockA), rex::GuestToHost(kBlockA) + size);
  EXPECT_EQ(CheckAttachedTableBlock(kBlockA, size), "");
  EXPECT_NE(CheckTableBlock(kBlockA, size).find("addresses already"), std::string::npos);
  const uint32_t text_word = FirstRecordOffset() + 2 * kStride + 4;
  const struct {
    const char* what;
    // Text words are now held against the block's address range: 8 lies inside the block as an
    // offset, but far below kBlockA as an address. The count 0x696E6700 times 16 bytes needs more
    // than 32 bits, so a product cut to 32 bits would understate the extent.
    uint32_t offset, value;
    const char* reason;
  } cases[] = {
      {"count", 4, 1000, "1000 records"},
      {"a count past the word's records", 4, 0x696E6700, "records of"},
      {"text past the block", text_word, kBlockA + size + 4, "text of record 2 column 0"},
      {"text below the block", text_word, kBlockA - 8, "text of record 2 column 0"},
      {"an offset, not an address", text_word, 8, "text of record 2 column 0"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> block = attached;
    Put32(block, c.offset, c.value);
    Put(kBlockA, block);
    const std::string reason = CheckAttachedTableBlock(kBlockA, size);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
  }
}

}  // namespace
