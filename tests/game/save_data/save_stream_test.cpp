// The save record stream: the versioned block's stored form, the walkers'
// order and results, and the stream's bounds.
#include <gtest/gtest.h>

#include <vector>

#include "game/save_data/save_data.h"
#include "game/save_data/save_stream.h"
#include "guest_test.h"

namespace {

using namespace game;

// Runs save records through a stream held in guest memory and checks the stored bytes, the results
// and where the position stops. Records are added to the stream first; then one walker sums their
// sizes, one writes them and one reads them back. Writing and reading share one position, so a
// test that reads what it wrote sets the stream up and adds the record again in between.
constexpr uint32_t kStream = 0x40000000;
constexpr uint32_t kRecordA = 0x40000100;
constexpr uint32_t kRecordB = 0x40000200;
constexpr uint32_t kTables = 0x40000300;
constexpr uint32_t kData = 0x40001000;
constexpr uint32_t kBuffer = 0x40100000;

class SaveStreamTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    vk8test::InstallRoutines(&RegisterSaveDataRoutines);
    WriteSaveDataTables();
    Claim(kStream, kSaveStreamSize);
  }
  void Stream(uint32_t capacity) {
    Claim(kBuffer, capacity);
    InitSaveStream(kStream, kBuffer, capacity);
  }
  void Block(uint32_t record, uint32_t length) {
    Claim(record, sizeof(VersionedBlockRecord));
    ConstructVersionedBlockRecord(record, kData, length);
  }
  // The position is a guest address, not an offset: an untouched stream reports kBuffer.
  uint32_t Position() { return GuestRef<SaveStream>(kStream)->position; }
  std::vector<uint8_t> Bytes(uint32_t address, uint32_t count) {
    std::vector<uint8_t> out(count);
    for (uint32_t i = 0; i < count; ++i) out[i] = ReadBE<uint8_t>(address + i);
    return out;
  }
  // A record whose class table calls recorders: `read_result` from Read.
  void FakeRecord(uint32_t record, uint32_t table, int32_t read_result, std::vector<uint32_t>& calls) {
    WriteBE<uint32_t>(record, table);
    // The size walker adds up what the entry at +0 returns, so two fakes give 14.
    WriteBE<uint32_t>(table + 0, fakes_.AddAnywhere([](rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 7; }));
    WriteBE<uint32_t>(table + 4, fakes_.AddAnywhere([](rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 0; }));
    // The vector is captured by reference and must outlive any call made through the table.
    WriteBE<uint32_t>(table + 8, fakes_.AddAnywhere([&calls, read_result](rex::PPCContext& ctx, uint8_t*) {
      // r3 carries the record's address in and the result out, so it is saved before it is
      // overwritten.
      calls.push_back(ctx.r3.u32);
      ctx.r3.u64 = uint64_t(int64_t(read_result));
    }));
  }
};

TEST_F(SaveStreamTest, ABlockIsStoredAsVersionLengthLowByteFirstAndData) {
  Stream(64);
  WriteBytes(kData, "\x11\x22\x33", 3);
  Block(kRecordA, 3);
  AddSaveRecord(kStream, kRecordA);
  EXPECT_EQ(Position(), kBuffer) << "adding does not move the position";
  EXPECT_EQ(SaveRecordListC(kStream), 8u);
  SaveRecordListA(kStream);
  EXPECT_EQ(Bytes(kBuffer, 8), (std::vector<uint8_t>{100, 3, 0, 0, 0, 0x11, 0x22, 0x33}));
  EXPECT_EQ(Position(), kBuffer + 8);
  EXPECT_EQ(GuestRef<VersionedBlockRecord>(kRecordA)->start, kBuffer);

  // Read back into a cleared data area of room for 3.
  WriteBytes(kData, "\0\0\0", 3);
  // Starting the stream again moves the position back and empties the record list but keeps the
  // buffer's bytes, which the read then consumes.
  InitSaveStream(kStream, kBuffer, 64);
  AddSaveRecord(kStream, kRecordA);
  EXPECT_EQ(SaveRecordListB(kStream), 0);
  EXPECT_EQ(Bytes(kData, 3), (std::vector<uint8_t>{0x11, 0x22, 0x33}));
  EXPECT_EQ(GuestRef<VersionedBlockRecord>(kRecordA)->version, 100u);
  EXPECT_EQ(Position(), kBuffer + 8);
}

TEST_F(SaveStreamTest, AnEmptyBlockIsFiveBytesAndReadsBackEmpty) {
  Stream(16);
  Block(kRecordA, 0);
  AddSaveRecord(kStream, kRecordA);
  SaveRecordListA(kStream);
  EXPECT_EQ(Bytes(kBuffer, 6), (std::vector<uint8_t>{100, 0, 0, 0, 0, 0}));
  InitSaveStream(kStream, kBuffer, 16);
  AddSaveRecord(kStream, kRecordA);
  EXPECT_EQ(SaveRecordListB(kStream), 0);
  EXPECT_EQ(GuestRef<VersionedBlockRecord>(kRecordA)->length, 0u);
  EXPECT_EQ(Position(), kBuffer + 5);
}

TEST_F(SaveStreamTest, ALengthOfFourBytesIsStoredLeastSignificantFirst) {
  const uint32_t length = 16909060;  // 0x01020304
  // The block is about 16 MiB, so from kData it would run into kBuffer at 0x40100000. The buffer
  // itself ends at 0x4112030C, below this address.
  const uint32_t data = 0x42000000;  // clear of the buffer
  Stream(length + 8);
  Claim(data, length);
  WriteBE<uint8_t>(data + length - 1, 0xAB);
  Block(kRecordA, length);
  GuestRef<VersionedBlockRecord>(kRecordA)->data = data;
  AddSaveRecord(kStream, kRecordA);
  SaveRecordListA(kStream);
  EXPECT_EQ(Bytes(kBuffer, 5), (std::vector<uint8_t>{100, 4, 3, 2, 1}));
  EXPECT_EQ(ReadBE<uint8_t>(kBuffer + 5 + length - 1), 0xAB);
  EXPECT_EQ(Position(), kBuffer + 5 + length);
}

TEST_F(SaveStreamTest, AWrongVersionFailsAfterOneByteLeavingTheBlockAlone) {
  Stream(16);
  // 0x63 is 99, not the accepted 100. The reader keeps that version in the record but stops there,
  // so the stored length 2 doesn't replace 3 and the position moves one byte.
  WriteBytes(kBuffer, "\x63\x02\x00\x00\x00\x55\x66", 7);  // version 99
  WriteBytes(kData, "\x01\x02\x03", 3);
  Block(kRecordA, 3);
  AddSaveRecord(kStream, kRecordA);
  EXPECT_EQ(SaveRecordListB(kStream), -1);
  auto r = GuestRef<VersionedBlockRecord>(kRecordA);
  EXPECT_EQ(r->version, 99u);
  EXPECT_EQ(r->length, 3u);
  EXPECT_EQ(Bytes(kData, 3), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Position(), kBuffer + 1);
}

TEST_F(SaveStreamTest, AStoredLengthLargerThanTheDataAreaOrTheBytesLeftIsRefused) {
  struct Case {
    const char* what;
    uint32_t capacity;
    uint32_t room;
    uint8_t stored;
  };
  // Each case breaks one bound only. Length 5 fits the 59 bytes left of 64 but not the room of 4;
  // length 9 fits the room of 16, but 8 - 5 leaves just 3 bytes.
  const Case cases[] = {
      {"larger than the owner's data", 64, 4, 5},
      {"larger than the bytes left", 8, 16, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stream(c.capacity);
    const uint8_t stored[] = {100, c.stored, 0, 0, 0, 0xEE, 0xEE, 0xEE};
    WriteBytes(kBuffer, stored, sizeof(stored));
    WriteBytes(kData, "\x01\x01\x01\x01", 4);
    Block(kRecordA, c.room);
    // Calls the reader directly, with no record added, so the -1 is the block's own result and not
    // the walker's.
    EXPECT_EQ(ReadVersionedBlock(kRecordA, kStream), -1);
    EXPECT_EQ(GuestRef<VersionedBlockRecord>(kRecordA)->length, c.room);
    EXPECT_EQ(Bytes(kData, 4), (std::vector<uint8_t>{1, 1, 1, 1})) << "nothing copied";
  }
}

TEST_F(SaveStreamTest, TheWalkersFollowTheTableAndStopAtTheFirstFailingRead) {
  Stream(16);
  std::vector<uint32_t> calls;
  // A read result of 1 counts as a failure, and the walker turns it into -1.
  FakeRecord(kRecordA, kTables, 1, calls);
  FakeRecord(kRecordB, kTables + 16, 0, calls);
  AddSaveRecord(kStream, kRecordA);
  AddSaveRecord(kStream, kRecordB);
  EXPECT_EQ(SaveRecordListB(kStream), -1);
  EXPECT_EQ(calls, std::vector<uint32_t>{kRecordA}) << "the second record is never read";
  EXPECT_EQ(SaveRecordListC(kStream), 14u);

  // The fakes still hold a reference to this vector, so it is emptied and used again for the
  // second order.
  calls.clear();
  InitSaveStream(kStream, kBuffer, 16);
  AddSaveRecord(kStream, kRecordB);
  AddSaveRecord(kStream, kRecordA);
  EXPECT_EQ(SaveRecordListB(kStream), -1);
  EXPECT_EQ(calls, (std::vector<uint32_t>{kRecordB, kRecordA}));
}

TEST_F(SaveStreamTest, AnEmptyStreamWalksNothingAndReadsWell) {
  Stream(16);
  EXPECT_EQ(SaveRecordListC(kStream), 0u);
  SaveRecordListA(kStream);
  EXPECT_EQ(SaveRecordListB(kStream), 0);
  EXPECT_EQ(Position(), kBuffer);
  // The count is signed, and a negative one is walked as an empty list.
  GuestRef<SaveStream>(kStream)->recordCount = -3;
  EXPECT_EQ(SaveRecordListC(kStream), 0u);
}

TEST_F(SaveStreamTest, ASeventeenthRecordIsRefused) {
  vk8test::LogCapture log;
  Stream(16);
  // These addresses are only stored, never walked, so none of them needs to hold a record. The
  // refused one is kRecordA + 64.
  for (int i = 0; i < 17; ++i) AddSaveRecord(kStream, kRecordA + 4 * uint32_t(i));
  auto s = GuestRef<SaveStream>(kStream);
  EXPECT_EQ(s->recordCount, 16);
  EXPECT_EQ(s->records[15], kRecordA + 60);
  EXPECT_EQ(s->overflowed, 0u) << "the record after the table is not the overflow word";
  EXPECT_TRUE(log.Contains("[save] a save stream holds 16 records at most"));
}

TEST_F(SaveStreamTest, WritesPastTheCapacityAreDroppedAndMarkedReadsGiveZero) {
  // The block needs 8 bytes and has 6: the header and one data byte fit, and the last two data
  // bytes are dropped.
  Stream(6);
  WriteBytes(kData, "\x01\x02\x03", 3);
  WriteBE<uint8_t>(kBuffer + 6, 0x77);  // the byte after the buffer
  Block(kRecordA, 3);
  AddSaveRecord(kStream, kRecordA);
  SaveRecordListA(kStream);
  EXPECT_EQ(Position(), kBuffer + 6) << "the position stops at the end";
  EXPECT_TRUE(SaveStreamOverflowed(kStream));
  EXPECT_EQ(ReadBE<uint8_t>(kBuffer + 6), 0x77) << "nothing written past the buffer";

  InitSaveStream(kStream, kBuffer, 6);
  EXPECT_FALSE(SaveStreamOverflowed(kStream));
  // Six reads use up the buffer; the reads after them return 0 and leave the position at the end.
  for (int i = 0; i < 6; ++i) TakeStreamByte(kStream);
  EXPECT_EQ(TakeStreamByte(kStream), 0);
  EXPECT_EQ(TakeStreamWord(kStream), 0u);
  EXPECT_EQ(Position(), kBuffer + 6);
}

}  // namespace
