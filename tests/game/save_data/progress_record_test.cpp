// The progress and settings record: its stored form byte by byte, the round
// trip, the version check and the unsaved words.
#include <gtest/gtest.h>

#include <vector>

#include "game/front_end/settings_defaults.h"
#include "game/save_data/progress_record.h"
#include "game/save_data/save_data.h"
#include "game/save_data/save_stream.h"
#include "guest_test.h"

namespace {

using namespace game;

constexpr uint32_t kProgressRecordStream = 0x40000000;
constexpr uint32_t kProgressRecordBuffer = 0x40100000;
// The block's 7816 bytes are 1954 words, the part of the progress block that the tests fill and
// compare.
constexpr uint32_t kBlockWords = 7816 / 4;
constexpr uint32_t kTableWords = sizeof(ProgressTable) / 4;

// Save and Load go through the same stream and buffer, with the record registered anew each time.
// Tests change guest words or buffer bytes between the two calls.
class ProgressRecordTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    vk8test::InstallRoutines(&RegisterSaveDataRoutines);
    WriteSaveDataTables();
    Claim(kProgressBlock, kProgressBlockSize);
    Claim(kProgressTable, sizeof(ProgressTable));
    Claim(kProgressRecord, sizeof(ProgressRecord));
    Claim(kProgressRecordStream, kSaveStreamSize);
    Claim(kProgressRecordBuffer, kSaveStreamCapacity);
    ResetGameSettings(kProgressBlock);
  }
  // Puts the stream back to its start but leaves the buffer's bytes, which is how Load reads what
  // Save, or a test itself, put there.
  void NewStream() { InitSaveStream(kProgressRecordStream, kProgressRecordBuffer, kSaveStreamCapacity); }
  void Save() {
    NewStream();
    AddSaveRecord(kProgressRecordStream, kProgressRecord);
    SaveRecordListA(kProgressRecordStream);
  }
  // Returns 0 when the record was read and -1 when its version was refused.
  int32_t Load() {
    NewStream();
    AddSaveRecord(kProgressRecordStream, kProgressRecord);
    return SaveRecordListB(kProgressRecordStream);
  }
  uint32_t Block(uint32_t offset) { return ReadBE<uint32_t>(kProgressBlock + offset); }
  void SetBlock(uint32_t offset, uint32_t value) { WriteBE<uint32_t>(kProgressBlock + offset, value); }
  uint8_t Stored(uint32_t offset) { return ReadBE<uint8_t>(kProgressRecordBuffer + offset); }
  // Every word of the block and the table holds `f(its offset)`.
  template <typename F> void FillWords(F f) {
    for (uint32_t i = 0; i < kBlockWords; ++i) SetBlock(4 * i, f(4 * i));
    // Adding 0x10000 tells table words from block words with the same offset.
    for (uint32_t i = 0; i < kTableWords; ++i) WriteBE<uint32_t>(kProgressTable + 4 * i, f(0x10000 + 4 * i));
  }
  // The block's words come first, then the table's, so index i is block offset 4 * i below
  // kBlockWords and a table word from there on.
  std::vector<uint32_t> AllWords() {
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < kBlockWords; ++i) words.push_back(Block(4 * i));
    for (uint32_t i = 0; i < kTableWords; ++i) words.push_back(ReadBE<uint32_t>(kProgressTable + 4 * i));
    return words;
  }
  // The block's first word and a half-open range: the word at kProgressUnsavedEnd is saved again.
  static bool Unsaved(uint32_t block_offset) {
    return block_offset == 0 || (block_offset >= kProgressUnsavedFirst && block_offset < kProgressUnsavedEnd);
  }
};

TEST_F(ProgressRecordTest, ARoundTripRestoresEverySavedWordAndLeavesTheUnsavedOnes) {
  // Low-byte fields hold values below 256, so every saved word survives.
  FillWords([](uint32_t offset) { return (offset * 7 + 3) & 0xFF; });
  // These four words are stored whole, so values above 255 must survive the round trip. The last
  // lies at table offset 1200 + 5364 + 32 = 6596.
  SetBlock(192, 0xDEADBEEF);
  SetBlock(1212, 0x01020304);
  SetBlock(7504, 0xCAFEF00D);
  WriteBE<uint32_t>(kProgressTable + 1200 + 36 * 149 + 32, 0x89ABCDEF);
  const std::vector<uint32_t> saved = AllWords();
  Save();
  EXPECT_EQ(StreamBytesUsed(kProgressRecordStream), kProgressStoredSize);

  // A pattern that differs from each saved value shows which words the load wrote and which it
  // left.
  FillWords([](uint32_t) { return 0x5A5A5A5Au; });
  ASSERT_EQ(Load(), 0);
  // The load must consume exactly as many bytes as the save wrote, or reader and writer disagree
  // about a field.
  EXPECT_EQ(StreamBytesUsed(kProgressRecordStream), kProgressStoredSize);
  const std::vector<uint32_t> loaded = AllWords();
  for (uint32_t i = 0; i < loaded.size(); ++i) {
    const uint32_t offset = 4 * i;
    if (i < kBlockWords && Unsaved(offset)) {
      EXPECT_EQ(loaded[i], 0x5A5A5A5Au) << "unsaved block word +" << offset;
    } else {
      EXPECT_EQ(loaded[i], saved[i]) << (i < kBlockWords ? "block +" : "table +")
                                     << (i < kBlockWords ? offset : offset - 4 * kBlockWords);
    }
  }
}

TEST_F(ProgressRecordTest, LowByteFieldsKeepEightBitsAndWholeWordsGoLowByteFirst) {
  // 300 is 0x12C, of which the low byte 0x2C = 44 is kept. The all-ones word keeps 255 and loads
  // back as 255, not as -1, because the byte is widened without a sign.
  SetBlock(36, 300);
  SetBlock(40, 0xFFFFFFFF);
  SetBlock(1212, 74565);  // 0x12345 seconds of play
  Save();
  // The first stored byte is the version, 150.
  EXPECT_EQ(Stored(0), 150);
  EXPECT_EQ(Stored(33), 44);
  EXPECT_EQ(Stored(34), 255);
  EXPECT_EQ(Stored(330), 0x45);
  EXPECT_EQ(Stored(331), 0x23);
  EXPECT_EQ(Stored(332), 0x01);
  EXPECT_EQ(Stored(333), 0x00);
  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(Block(36), 44u);
  EXPECT_EQ(Block(40), 255u);
  EXPECT_EQ(Block(1212), 74565u);
}

TEST_F(ProgressRecordTest, AnotherVersionIsRefusedAfterOneByteWithNothingChanged) {
  FillWords([](uint32_t offset) { return offset; });
  const std::vector<uint32_t> before = AllWords();
  // The neighbours on both sides of 150: an older and a newer version are refused alike.
  for (uint8_t version : {uint8_t(149), uint8_t(151)}) {
    SCOPED_TRACE(int(version));
    WriteBE<uint8_t>(kProgressRecordBuffer, version);
    // A byte behind the version that must stay unread; the count of one byte used confirms it.
    WriteBE<uint8_t>(kProgressRecordBuffer + 1, 0x99);
    EXPECT_EQ(Load(), -1);
    EXPECT_EQ(StreamBytesUsed(kProgressRecordStream), 1u);
    // The version field takes the byte that was read even though the record is refused; the block
    // and the table keep their words.
    EXPECT_EQ(GuestRef<ProgressRecord>(kProgressRecord)->version, version);
    EXPECT_EQ(AllWords(), before);
  }
}

TEST_F(ProgressRecordTest, ASaveOfTheRecordAloneTakesItsReservedSpaceZeroedPastTheStoredForm) {
  NewStream();
  AddSaveRecord(kProgressRecordStream, kProgressRecord);
  EXPECT_EQ(SaveRecordListC(kProgressRecordStream), kProgressRecordSaveSize);
  // With all bits set the last stored byte is 0xFF, so the step from stored form to zero padding
  // is visible.
  FillWords([](uint32_t) { return 0xFFFFFFFFu; });
  SaveRecordListA(kProgressRecordStream);
  EXPECT_EQ(Stored(kProgressStoredSize - 1), 0xFF);
  // Samples the padding every 997 bytes, starting with the first byte behind the stored form,
  // instead of reading all of it.
  for (uint32_t i = kProgressStoredSize; i < kProgressRecordSaveSize; i += 997) EXPECT_EQ(Stored(i), 0) << i;
}

// Every word holds its own offset (table words 0x10000 + theirs), so each
// stored byte names the field it came from; the digest pins the whole order.
TEST_F(ProgressRecordTest, TheStoredFormOfSelfNamingWordsHasAKnownDigest) {
  FillWords([](uint32_t offset) { return offset; });
  Save();
  // Fields stored out of address order, and group boundaries.
  EXPECT_EQ(Stored(3380), 6108 & 0xFF);
  // Words 6108 and 6112 are neighbours in the block but stored 306 bytes apart, while 6276
  // directly follows 6108. A walk in address order would fail here.
  EXPECT_EQ(Stored(3686), 6112 & 0xFF);
  EXPECT_EQ(Stored(3381), 6276 & 0xFF);
  // Byte 356 holds the low byte of 3624 (0xE28), which is 0x28.
  EXPECT_EQ(Stored(338 + 15 + 3), (3620 + 4) & 0xFF) << "group 1's fourth value, low byte first";
  EXPECT_EQ(Stored(3788 + 44 + 0), 4 & 0xFF) << "table group 1: word +4";
  // The table word at +4 holds 0x10004; low byte first it is 04 00 01 00, so its third byte is 1.
  EXPECT_EQ(Stored(3788 + 44 + 2), 0x01) << "its third byte: 0x10000";
  EXPECT_EQ(Stored(10388 + 2 * 5 + 1), (7200 + 20) & 0xFF) << "pair 5's second byte";
  // The last stored byte. 7820 lies past the block's 7816 bytes, so this is a table word; its
  // added 0x10000 does not show in the low byte, 0x8C.
  EXPECT_EQ(Stored(10693), (7820) & 0xFF);
  // FNV-1a (32-bit) over the 10,694 stored bytes; the value comes from an
  // independent walk of the stored-form table (a script, not this code).
  uint32_t digest = 2166136261u;
  // Each step multiplies the running value, so the result depends on the order of the bytes as
  // well as on their values. The product wraps at 32 bits, which is defined for unsigned numbers.
  for (uint32_t i = 0; i < kProgressStoredSize; ++i) digest = (digest ^ Stored(i)) * 16777619u;
  EXPECT_EQ(digest, 0x5B526595u);
}

}  // namespace
