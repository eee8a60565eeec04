// Model files: attached and relocated once in both magics, refused whole
// when they do not fit, node-table accessors at their counts, draw objects
// per slot, release, and the dimension block the car code reads.
#include <string>
#include <vector>

#include "console/heap.h"
#include "game/car_dynamics/car_data.h"
#include "game/render_handlers/draw_objects.h"
#include "game/render_queue/model_files.h"
#include "mesh_test.h"
#include "model_files.h"

namespace {

using vk8test::ModelFile;
using vk8test::SampleModelFile;

// All three addresses lie inside the 0x400 bytes that SetUp claims, 0x100 apart, so the two
// records and the dimension block do not overlap.
constexpr uint32_t kRecord = 0x40040000, kSecondRecord = 0x40040100, kDims = 0x40040200;
// Put into a record's file field before an attach that must fail. Finding it there afterwards
// shows that the refusal left the field alone.
constexpr uint32_t kKeptFile = 0x12345678;

// Stores v most significant byte first, as the file holds its words: 0x7FFFFFF0 at 16 becomes 7F,
// FF, FF, F0 in bytes 16 to 19. The index is not checked, so at + 3 must lie inside b.
void PutWord(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

class ModelFileTest : public vk8test::MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    Claim(kRecord, 0x400);
    Claim(game::kCarConstantsAddress, game::kCarDynamicsImageDataEnd - game::kCarConstantsAddress);
    game::WriteCarDynamicsConstants();
    // Set after the constants are written, so that 0.5 is the scale the dimension tests run with.
    // Halving is exact in binary, which lets them compare floats with EXPECT_EQ.
    game::kCarConstants->courseScale = 0.5f;
  }
  // Copies the bytes out of guest memory, so a snapshot keeps its values when the block is changed
  // later.
  std::vector<uint8_t> Snapshot(uint32_t block, std::size_t size) const {
    const uint8_t* p = rex::GuestToHost(block);
    return {p, p + size};
  }
  rex::GuestRef<game::ModelRecord> Record(uint32_t r = kRecord) { return rex::GuestRef<game::ModelRecord>(r); }
  // True only when a heap block starts exactly at the address. An address in the middle of some
  // other block counts as not live.
  bool Live(uint32_t address) const {
    console::HeapExtent extent;
    return console::FindHeapExtent(address, extent) && extent.start == address;
  }
  // A record with the file attached.
  uint32_t Attach(const ModelFile& f, uint32_t record = kRecord) {
    // Clears the record before attaching, so nothing from an earlier attach is left in it. A
    // refusal is reported but does not end the test, and the file's address is returned either
    // way.
    const uint32_t file = Place(f.Bytes());
    game::ClearModelRecord(record);
    EXPECT_EQ(game::AttachModelFile(record, file, 1), 1u);
    return file;
  }
};

TEST_F(ModelFileTest, AttachingRelocatesEveryLinkOnceInEitherMagic) {
  for (uint32_t magic : {0x564B3843u, 0x4B384300u}) {
    SCOPED_TRACE(magic);
    ModelFile f = SampleModelFile();
    f.magic = magic;
    // Relocation marks the file by setting bit 0 of this half-word, so 0x8000 must read back as
    // 0x8001 and not as 1.
    f.flags = 0x8000;  // other bits are kept
    const std::vector<uint8_t> bytes = f.Bytes();
    const uint32_t file = Attach(f);
    EXPECT_EQ(Word(kRecord), file);
    EXPECT_EQ(ReadBE<uint16_t>(file + 6), 0x8001);
    // The slot table starts at byte 16 with one word per slot, so slot 3's link is at 16 + 3 * 4 =
    // 28.
    EXPECT_EQ(Word(file + 16), file + f.slot_at[0]);
    EXPECT_EQ(Word(file + 16 + 12), file + f.slot_at[3]);
    EXPECT_EQ(Word(file + 20), 0u);                              // an empty slot stays 0
    EXPECT_EQ(Word(file + f.slot_at[0] + 4), file + f.geometry_at[0]);  // from the file's start
    EXPECT_EQ(Word(file + f.slot_at[3] + 4), 0u);
    EXPECT_EQ(Word(file + 12), file + f.resources_at);
    EXPECT_EQ(Word(file + f.resources_at + 136), file + f.resources_at + 0x10);  // from the block's start
    EXPECT_EQ(Word(file + f.resources_at + 140), file + f.resources_at + 0x20);
    EXPECT_EQ(ReadBE<uint16_t>(file + f.resources_at + 2), 1);
    // The expected address is built from the bytes as they were before loading, so each of these
    // links is checked against the offset it really held.
    for (uint32_t link : {80u, 84u, 88u, 92u, 96u}) {
      uint32_t offset = 0;
      for (int i = 0; i < 4; ++i) offset = offset << 8 | bytes[link + i];
      EXPECT_EQ(Word(file + link), file + offset) << link;
    }
    // A second record, and a second relocation, change nothing.
    const std::vector<uint8_t> once = Snapshot(file, bytes.size());
    game::ClearModelRecord(kSecondRecord);
    EXPECT_EQ(game::AttachModelFile(kSecondRecord, file, 0), 1u);
    game::RelocateModelFile(file);
    // Offsets become addresses in place, so adding the file's start a second time would spoil
    // every link. The full byte comparison covers the header flag as well as the links.
    EXPECT_EQ(Snapshot(file, bytes.size()), once);
    // The second record was attached to a file already relocated, and it still has to find the
    // tables through it.
    EXPECT_EQ(game::GetNodeTable2Count(kSecondRecord), 3u);
  }
}

TEST_F(ModelFileTest, AFileThatDoesNotFitIsRefusedWholeAndLeftAsLoaded) {
  struct Case {
    std::string what;
    void (*change)(std::vector<uint8_t>&, const ModelFile&);
  };
  // Each change edits the unrelocated image, with f telling where the slots, tables and resources
  // ended up. Links in these bytes are still offsets, so a value such as 0x7FFFFFF0 points far
  // past the end whatever address the file is loaded at.
  const Case cases[] = {
      {"another magic", [](std::vector<uint8_t>& b, const ModelFile&) { b[0] = 'X'; }},
      {"version 2", [](std::vector<uint8_t>& b, const ModelFile&) { b[5] = 2; }},
      {"slot entry past the end",
       [](std::vector<uint8_t>& b, const ModelFile&) { PutWord(b, 16, 0x7FFFFFF0); }},
      {"part count past the end", [](std::vector<uint8_t>& b, const ModelFile& f) { b[f.slot_at[3]] = 0x40; }},
      {"part matrix past the instance's 60",
       [](std::vector<uint8_t>& b, const ModelFile& f) { b[f.slot_at[0] + 8 + 1] = 60; }},
      {"part opacity past the instance's 23",
       [](std::vector<uint8_t>& b, const ModelFile& f) { b[f.slot_at[0] + 8 + 3] = 23; }},
      {"two slots on one entry", [](std::vector<uint8_t>& b, const ModelFile& f) { PutWord(b, 20, f.slot_at[3]); }},
      // Slot 3's one part lies on the first resource offset (0x10: matrix 0,
      // opacity 16); relocating the offset would make the part index past
      // every instance.
      {"slot parts on the resource offsets",
       [](std::vector<uint8_t>& b, const ModelFile& f) {
         // Parts begin 8 bytes into a slot entry, so an entry at resource byte 128 has its first
         // part at byte 136, which is the first resource offset. Setting byte 129 gives the entry
         // its part.
         PutWord(b, 28, f.resources_at + 128);
         b[f.resources_at + 129] = 1;
       }},
      {"draw data past the end",
       [](std::vector<uint8_t>& b, const ModelFile& f) { PutWord(b, f.slot_at[3] + 4, 0x7FFFFFF0); }},
      {"draw data not a geometry block",
       [](std::vector<uint8_t>& b, const ModelFile& f) { PutWord(b, f.slot_at[3] + 4, f.resources_at); }},
      {"resource offsets past the end",
       [](std::vector<uint8_t>& b, const ModelFile& f) { PutWord(b, f.resources_at + 4, 0x01000000); }},
      {"node table 3 count past the end",
       [](std::vector<uint8_t>& b, const ModelFile& f) { PutWord(b, f.table_at[2], 0xFFFFFFFF); }},
      {"further table past the end", [](std::vector<uint8_t>& b, const ModelFile&) { PutWord(b, 92, 0x100000); }},
  };
  const ModelFile f = SampleModelFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken afresh from f for each case, so one case's damage never carries over into the next.
    std::vector<uint8_t> bytes = f.Bytes();
    c.change(bytes, f);
    const uint32_t file = Place(bytes);
    game::ClearModelRecord(kRecord);
    Record()->file = kKeptFile;
    EXPECT_EQ(game::AttachModelFile(kRecord, file, 7), 0u);
    EXPECT_EQ(Record()->drawFlag, 7);  // stored whatever follows
    EXPECT_EQ(Word(kRecord), kKeptFile);
    // Equal bytes mean that no link was relocated before the bad field was found: a refused file
    // is not left half converted.
    EXPECT_EQ(Snapshot(file, bytes.size()), bytes);
  }
  // A file outside every heap allocation.
  Claim(0x40050000, 0x1000);
  // These are the sample's own valid bytes, so only the place where they lie can cause the
  // refusal.
  const std::vector<uint8_t> bytes = f.Bytes();
  WriteBytes(0x40050000, bytes.data(), uint32_t(bytes.size()));
  EXPECT_EQ(game::AttachModelFile(kRecord, 0x40050000, 0), 0u);
  EXPECT_EQ(Snapshot(0x40050000, bytes.size()), bytes);
}

TEST_F(ModelFileTest, ACountTheFileReadsMayNotLieOnWhatASlotBlockRewrites) {
  // Node table 1 starts on slot 0's geometry block's part-section link: its
  // count reads as the link's offset, which preparing the block turns into
  // an address, a count far past the file.
  const ModelFile f = SampleModelFile();
  std::vector<uint8_t> bytes = f.Bytes();
  // Byte 84 holds node table 1's link. The new target is inside the file and suitably placed for a
  // word, so a plain bounds check on the unrelocated bytes would let it pass.
  PutWord(bytes, 84, f.geometry_at[0] + 8);
  const uint32_t file = Place(bytes);
  game::ClearModelRecord(kRecord);
  vk8test::LogCapture log;
  EXPECT_EQ(game::AttachModelFile(kRecord, file, 0), 0u);
  EXPECT_TRUE(log.Contains("enclosing block's record")) << "refused for the overlap, not for a size";
  EXPECT_EQ(Snapshot(file, bytes.size()), bytes);
}

TEST_F(ModelFileTest, NodeTableAccessorsStopAtTheirCounts) {
  const ModelFile f = SampleModelFile();
  const uint32_t file = Attach(f);
  // Each table opens with a 4-byte count, so the first record or entry is at + 4. Records take 32
  // bytes in table 1 and 36 in table 2.
  const uint32_t t1 = file + f.table_at[0], t2 = file + f.table_at[1], t3 = file + f.table_at[2];
  EXPECT_EQ(game::GetNodeTable1Count(kRecord), 2u);
  EXPECT_EQ(game::GetNodeTable1Record(kRecord, 1), t1 + 4 + 32);
  EXPECT_EQ(game::GetNodeTable1Record(kRecord, 2), 0u);
  EXPECT_EQ(game::GetNodeTable2Record(kRecord, 2), t2 + 4 + 72);
  EXPECT_EQ(game::GetNodeTable2Record(kRecord, 3), 0u);
  // Compared as signed, this index would be -1, pass as less than 3 and give an address 36 bytes
  // before the first record.
  EXPECT_EQ(game::GetNodeTable2Record(kRecord, 0xFFFFFFFF), 0u);  // unsigned compare
  EXPECT_EQ(game::GetNodeTable3Count(kRecord), 2u);
  EXPECT_EQ(game::GetNodeTable3Entry(kRecord, 1), t3 + 4 + 8);
  // Table 3 holds its count, then all the 8-byte entries, then all the 40-byte records. The
  // records' start therefore depends on the count: with two entries it is 4 + 2 * 8 = 20.
  EXPECT_EQ(game::GetNodeTable3Record(kRecord, 0), t3 + 4 + 16);  // past both entries
  EXPECT_EQ(game::GetNodeTable3Record(kRecord, 1), t3 + 4 + 16 + 40);
  EXPECT_EQ(game::GetNodeTable3Entry(kRecord, 2), 0u);
  EXPECT_EQ(game::GetNodeTable3Record(kRecord, 2), 0u);
  EXPECT_EQ(game::CountNodeTable1Slots(kRecord), 3u);
  EXPECT_EQ(game::CountNodeTable2Slots(kRecord), 4u);  // byte 2 of 0, 5 and 0

  // A file without tables, and a record without a file.
  ModelFile bare = SampleModelFile();
  bare.table1.reset();
  // Table 2 is present with no records while tables 1 and 3 are absent, so both a count of zero
  // and a missing table are covered.
  bare.table2 = std::vector<std::pair<uint8_t, uint8_t>>{};
  bare.table3.reset();
  Attach(bare, kSecondRecord);
  game::ClearModelRecord(kRecord);
  for (uint32_t r : {kRecord, kSecondRecord}) {
    EXPECT_EQ(game::GetNodeTable1Count(r), 0u);
    EXPECT_EQ(game::GetNodeTable2Count(r), 0u);
    EXPECT_EQ(game::GetNodeTable1Record(r, 0), 0u);
    EXPECT_EQ(game::GetNodeTable3Entry(r, 0), 0u);
    EXPECT_EQ(game::GetNodeTable3Record(r, 0), 0u);
    EXPECT_EQ(game::CountNodeTable1Slots(r), 0u);
    EXPECT_EQ(game::CountNodeTable2Slots(r), 0u);
  }
}

TEST_F(ModelFileTest, EachSlotWithDrawDataGetsAHolderUntilRelease) {
  const ModelFile f = SampleModelFile();
  const uint32_t file = Attach(f);
  Record()->drawFlag = 1;
  game::CreateModelDrawObjects(kRecord);
  const uint32_t holder = Record()->holders[0];
  ASSERT_NE(holder, 0u);
  // A holder's first word is the address of the draw object. Both addresses are kept in locals
  // because release zeroes the record's holders, and the checks below still need them.
  const uint32_t object = Word(holder);
  ASSERT_NE(object, 0u);
  EXPECT_EQ(rex::GuestRef<game::DrawObject>(object)->flag, 1);
  EXPECT_NE(uint32_t(rex::GuestRef<game::DrawObject>(object)->partTable), 0u);
  for (uint32_t s = 1; s < 8; ++s) EXPECT_EQ(uint32_t(Record()->holders[s]), 0u) << s;  // slot 3 has no draw data
  game::ReleaseModelRecord(kRecord);
  EXPECT_FALSE(Live(holder));
  EXPECT_FALSE(Live(object));
  for (uint32_t s = 0; s < 8; ++s) EXPECT_EQ(uint32_t(Record()->holders[s]), 0u);
  EXPECT_EQ(Word(kRecord), 0u);
  EXPECT_TRUE(Live(file));  // the file is the loader's

  // A cleared record releases nothing and stores zeros.
  game::ClearModelRecord(kRecord);
  game::ReleaseModelRecord(kRecord);
  EXPECT_EQ(Word(kRecord), 0u);
}

class ModelDimensions : public ModelFileTest {
 protected:
  // Fills the block with 0xAB before the call, so a byte the reader leaves unwritten shows up. The
  // result refers to the one block at kDims, so the next Read overwrites it. The file need not be
  // attached first.
  game::CarModelDimensions& Read(uint32_t file) {
    Claim(kDims, sizeof(game::CarModelDimensions));
    const std::vector<uint8_t> fill(sizeof(game::CarModelDimensions), 0xAB);
    WriteBytes(kDims, fill.data(), uint32_t(fill.size()));
    game::ReadModelDimensions(kDims, file);
    return *rex::GuestRef<game::CarModelDimensions>(kDims);
  }
  // Builds an otherwise default file whose table 2 has one record per flag, in order. The other
  // settable byte of each record stays 0.
  static ModelFile WithTable2(uint16_t kind, std::vector<uint8_t> flags) {
    ModelFile f;
    f.kind = kind;
    std::vector<std::pair<uint8_t, uint8_t>> records;
    for (uint8_t flag : flags) records.push_back({0, flag});
    f.table2 = records;
    return f;
  }
};

TEST_F(ModelDimensions, TheSevenValuesWithTheCourseScaleAndTheTwoBytes) {
  for (uint32_t magic : {0x564B3843u, 0x4B384300u}) {
    // Only bit 0 of a record's flag counts: 0xFE has every other bit set and must not raise
    // tableFlag, while 0x01 in the third record does.
    ModelFile f = WithTable2(1, {0x00, 0xFE, 0x01, 0x00});
    f.magic = magic;
    const game::CarModelDimensions& d = Read(Place(f.Bytes()));
    const float expected[7] = {1, 2, 3, 4, 10, 6, 14};  // all but the fifth and seventh halved
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(ReadBE<float>(kDims + 4 * i), expected[i]) << i;
    EXPECT_EQ(d.tableFlag, 1);
    EXPECT_EQ(d.kindFlag, 1);
    EXPECT_EQ(ReadBE<uint16_t>(kDims + 0x1E), 0xABAB);  // past the record's 30 bytes
  }
}

TEST_F(ModelDimensions, TheBytesFromTheKindAndNodeTableTwo) {
  struct Case {
    std::string what;
    uint16_t kind;
    std::vector<uint8_t> flags;
    bool relocated;
    int32_t count;  // written over the table's count when not -2
    uint8_t table, kind_byte;
  };
  // The two results are independent. Kinds 1 and 2 give a kind byte of 1 and kinds 3 and 6 give 0,
  // while the table byte is 1 when a record within the count has bit 0 set.
  const Case cases[] = {
      {"kind 3, empty table", 3, {}, false, -2, 0, 0},
      {"kind 6, flagged last", 6, {0, 2, 1}, false, -2, 1, 0},
      {"kind 2, flags without bit 0", 2, {0xFE, 0x80}, false, -2, 0, 1},
      {"relocated table", 1, {0, 1}, true, -2, 1, 1},
      {"negative count", 1, {1, 1}, false, -1, 0, 1},
      {"count short of the flagged record", 1, {0, 0, 1}, false, 2, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const ModelFile f = WithTable2(k.kind, k.flags);
    const uint32_t file = Place(f.Bytes());
    // The marker for leaving the count alone is -2 because -1 is itself a case. A negative count
    // means no records and is not a refusal: the kind byte is still 1 there.
    if (k.count != -2) WriteBE<int32_t>(file + f.table_at[1], k.count);
    // Imitates a relocated file by hand: bit 0 of the flags is set and table 2's link becomes an
    // address. The reader must then use the link as it stands, without adding the file's start
    // again.
    if (k.relocated) {
      WriteBE<uint16_t>(file + 6, 1);
      WriteBE<uint32_t>(file + 88, file + f.table_at[1]);
    }
    const game::CarModelDimensions& d = Read(file);
    EXPECT_EQ(d.tableFlag, k.table);
    EXPECT_EQ(d.kindFlag, k.kind_byte);
  }
  // No table 2: no flagged node.
  ModelFile none;
  EXPECT_EQ(Read(Place(none.Bytes())).tableFlag, 0);
}

TEST_F(ModelDimensions, ARefusedFileGivesTheZeroRecord) {
  struct Case {
    std::string what;
    std::size_t at;
    uint8_t byte;
  } cases[] = {{"another magic", 0, 'X'}, {"version 2", 5, 2}, {"table 2 count past the end", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelFile f = WithTable2(1, {1});
    std::vector<uint8_t> bytes = f.Bytes();
    // A case with both position and byte 0 is the one for the table count, whose place is known
    // only from the file that was built.
    if (c.at != 0 || c.byte != 0) bytes[c.at] = c.byte;
    else bytes[f.table_at[1]] = 0x10;  // a count of 2^28
    const game::CarModelDimensions& d = Read(Place(bytes));
    // The block held 0xAB and the file has kind 1 and a flagged record, so zeros here can come
    // neither from an untouched block nor from an accepted file.
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(ReadBE<uint32_t>(kDims + 4 * i), 0u) << i;
    EXPECT_EQ(d.tableFlag, 0);
    EXPECT_EQ(d.kindFlag, 0);
  }
}

}  // namespace
