// Stream slots, their holders and the stream directory over the stream
// engine's channels (the engine's threads stopped: the tests read the
// requests the slot operations post).
#include <cstring>
#include <string>

#include "console/heap.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/stream_slots.h"
#include "game/sound/stream_engine.h"
#include "rex/memory/guest_heap.h"
#include "sound_fixtures.h"
#include "sound_test.h"

namespace {

using game::StreamSlot;

// The slot, the holder and the blocks lie in the 0x2000 bytes SetUp claims. File f's block starts
// at 0x40001000 + 0x100 * f, so file 3's is at 0x40001300, and a block longer than 0x100 bytes
// would run into the next file's.
constexpr uint32_t kSlot = 0x40000000;
constexpr uint32_t kHolder = 0x40000200;
constexpr uint32_t kStreamSlotsBlock = 0x40001000;

class StreamSlots : public vk8test::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    Claim(kSlot, 0x2000);
    ASSERT_EQ(game::InitStreamEngine(4), 0);
    game::StopStreamEngine();
    game::WriteStreamFileTables();
    directory_ = console::OperatorNew(8);
    ASSERT_EQ(game::CreateStreamDirectory(directory_), directory_);
    rex::Store<uint32_t>(game::StreamDirectoryPointer(), directory_);
    game::ResetStreamSlotRecord(kSlot);
  }
  void TearDown() override {
    // The last test has already released the globals when this runs, so the release must also
    // accept a directory whose table is 0.
    game::ReleaseStreamGlobals(directory_);
    console::OperatorDelete(directory_);
    rex::Store<uint32_t>(game::StreamDirectoryPointer(), 0);
    SoundTest::TearDown();
  }
  static rex::GuestRef<StreamSlot> S() { return rex::GuestRef<StreamSlot>(kSlot); }
  static game::StreamChannel& C(int32_t channel) { return game::StreamChannelRecord(channel); }
  // A directory block of the given start sectors for `file`, `bytes` long.
  void Block(uint32_t file, const std::vector<uint32_t>& sectors, uint32_t bytes = 0) {
    const std::string block = vk8test::MakeStreamDirectory(sectors);
    Claim(kStreamSlotsBlock + 0x100 * file, 0x100);
    std::memcpy(rex::GuestToHost(kStreamSlotsBlock + 0x100 * file), block.data(), block.size());
    ASSERT_EQ(game::SetStreamDataBlock(game::StreamDirectoryTable(), file, kStreamSlotsBlock + 0x100 * file), 0);
    // With `bytes` left at 0 the file gets the block's real size. A smaller value leaves the whole
    // block in memory but tells the directory that less of it counts.
    game::SetStreamDataBlockSize(file, bytes != 0 ? bytes : uint32_t(block.size()));
  }
  uint32_t directory_ = 0;
};

TEST_F(StreamSlots, ChannelsAndNames) {
  EXPECT_EQ(S()->homeChannel, -1);
  EXPECT_EQ(S()->channel, -1);
  EXPECT_EQ(S()->startOffset, 0);
  EXPECT_EQ(S()->entryIndex, -1);
  EXPECT_EQ(S()->fileIndex, -1);
  EXPECT_EQ(S()->spare, -1);
  EXPECT_EQ(game::SetStreamSlotName(kSlot, 4, 1), -1);
  EXPECT_EQ(S()->channel, -1) << "a bad channel changes nothing";
  EXPECT_EQ(S()->fileName[0], '\0');
  EXPECT_EQ(game::SetStreamSlotName(kSlot, 2, 1), 0);
  EXPECT_EQ(S()->homeChannel, 2);
  EXPECT_STREQ(S()->fileName, game::kStreamFileNameTexts[1]);
  EXPECT_EQ(game::SetStreamSlotChannel(kSlot, 3), 0);
  EXPECT_EQ(S()->channel, 3);
  EXPECT_EQ(S()->homeChannel, 2) << "the home channel is the first one";
  EXPECT_EQ(game::SetStreamSlotChannel(kSlot, -1), -1);
  // The result -1 covers both an index that is already selected and one out of range. The name
  // stays as it was in either case, so -1 does not mean that the slot lacks the wanted name.
  EXPECT_EQ(game::SelectNameByIndex(kSlot, 1), -1) << "already selected";
  EXPECT_EQ(game::SelectNameByIndex(kSlot, 4), -1);
  EXPECT_STREQ(S()->fileName, game::kStreamFileNameTexts[1]);
  // The result follows the channel step alone: file 7 is refused, file 1 from the earlier call
  // stays selected, and the call still gives 0.
  EXPECT_EQ(game::SetStreamSlotName(kSlot, 0, 7), 0) << "a bad file index still sets the channel";
  EXPECT_EQ(S()->channel, 0);
  EXPECT_EQ(S()->fileIndex, 1);
}

// A lookup gives -1 for a bad file or entry, 0 for a valid file without a block whatever the
// entry, and otherwise the entry's sector times 2048. An offset of 0 can thus mean sector 0 or no
// block; HasStreamDataBlock tells the two apart.
TEST_F(StreamSlots, EntryOffsetsComeFromTheBlocksWithinTheirBytes) {
  const uint32_t table = game::StreamDirectoryTable();
  EXPECT_EQ(game::GetStreamEntryOffset(table, 4, 0), -1);
  EXPECT_EQ(game::GetStreamEntryOffset(table, 1, 5), 0) << "a file without a block plays from its start";
  EXPECT_EQ(game::HasStreamDataBlock(table, 1), 0);
  Block(1, {0, 3, 9});
  EXPECT_EQ(game::HasStreamDataBlock(table, 1), 1);
  EXPECT_EQ(game::HasStreamDataBlock(table, 4), 0);
  EXPECT_EQ(game::SetStreamDataBlock(table, 4, kStreamSlotsBlock), -1);
  struct Case {
    int32_t entry, offset;
  };
  // With three entries, entry 2 gives 9 * 2048 = 18432, and entry 3, equal to the count, is the
  // first one refused.
  for (const Case& k : {Case{0, 0}, Case{1, 3 * 2048}, Case{2, 9 * 2048}, Case{3, -1}, Case{-1, -1}}) {
    EXPECT_EQ(game::GetStreamEntryOffset(table, 1, k.entry), k.offset) << k.entry;
  }
  // A count beyond the block's bytes: entries past them are refused.
  Block(2, {1, 2, 3, 4}, 16 + 8);
  // The count is raised to 1000 after the block is in place, so only the size of 24 bytes can stop
  // a lookup. Entry 1 still fits and gives 4096; entry 2 is refused although its sector is there
  // in memory.
  rex::Store<uint32_t>(kStreamSlotsBlock + 0x200 + 4, 1000);
  EXPECT_EQ(game::GetStreamEntryOffset(table, 2, 1), 2 * 2048);
  EXPECT_EQ(game::GetStreamEntryOffset(table, 2, 2), -1);
  EXPECT_EQ(game::GetStreamFileChannel(0, 2), 2);
  EXPECT_EQ(game::GetStreamFileChannel(1, 2), -1);
  // As a signed byte 0x84 is -124, so it fails for being below 0, while 4 fails for lying past the
  // last channel.
  EXPECT_EQ(game::GetStreamFileChannel(0, 0x84), -1) << "a negative byte";
  EXPECT_EQ(game::GetStreamFileChannel(0, 4), -1);
}

// The clip players' edge list, on the slots (their names for the slot
// routines: SetStreamSlotChannel, GetStreamBankClipOffset = our entry
// offset, HasStreamBank, RequestStreamSlotPause = the go to a primed slot).
TEST_F(StreamSlots, TheClipPlayersEdgeCases) {
  EXPECT_EQ(game::SetStreamSlotChannel(kSlot, 2), 0);
  EXPECT_EQ(S()->channel, 2);
  EXPECT_EQ(S()->homeChannel, 2);
  EXPECT_EQ(game::SetStreamSlotChannel(kSlot, 1), 0);
  EXPECT_EQ(S()->channel, 1);
  EXPECT_EQ(S()->homeChannel, 2);
  const uint32_t table = game::StreamDirectoryTable();
  Block(3, {0, 37});
  // Sector 37 * 2048 = 75776.
  EXPECT_EQ(game::GetStreamEntryOffset(table, 3, 1), 75776);
  EXPECT_EQ(game::GetStreamEntryOffset(table, 3, 2), -1);
  EXPECT_EQ(game::GetStreamEntryOffset(table, 2, 1), 0) << "a bank without a header";
  EXPECT_EQ(game::HasStreamDataBlock(table, 4), 0) << "no fifth bank after the four";
  // A start that is only requested is not primed yet, so the go is refused. The request is cleared
  // first so that a go posted by mistake would show.
  C(1).phase = game::kStreamStartRequested;  // reduced phase 1
  C(1).request = game::kNoRequest;
  EXPECT_EQ(game::StartPrimedStreamSlot(kSlot), -1);
  EXPECT_EQ(C(1).request, game::kNoRequest) << "nothing is sent";
  // No engine thread runs to end the stream, so the test puts the phase it set by hand back to
  // idle.
  C(1).phase = game::kStreamIdle;
}

TEST_F(StreamSlots, PlayingPostsTheEntrysOffsetOnTheSlotsChannel) {
  Block(1, {0, 3, 9});
  ASSERT_EQ(game::SetStreamSlotName(kSlot, 2, 1), 0);
  // The active flag is tested before the slot is written, which is why the entry index is still -1
  // after the refused play.
  rex::GuestRef<game::StreamDirectory>(directory_)->active = 0;
  EXPECT_EQ(game::PlayStreamSlot(kSlot, 1), -1);
  EXPECT_EQ(S()->entryIndex, -1) << "an inactive directory leaves the slot alone";
  EXPECT_EQ(C(2).phase, game::kStreamIdle);
  ASSERT_EQ(game::ActivateStreamDirectory(directory_), 0);
  EXPECT_EQ(game::PlayStreamSlot(kSlot, 1), 0);
  EXPECT_EQ(S()->entryIndex, 1);
  EXPECT_EQ(S()->startOffset, 3 * 2048);
  EXPECT_EQ(C(2).phase, game::kStreamStartRequested);
  EXPECT_EQ(C(2).startOffset, 3u * 2048);
  EXPECT_STREQ(C(2).fileName, game::kStreamFileNameTexts[1]);
  EXPECT_EQ(C(2).waitForGo, 0);
  // A refused entry still changes the slot: the failed lookup's -1 replaces the start offset 6144,
  // while the entry index keeps the last entry that was accepted. The two fields then no longer
  // describe the same entry.
  EXPECT_EQ(game::PlayStreamSlot(kSlot, 3), -1) << "entry N";
  EXPECT_EQ(S()->startOffset, -1);
  EXPECT_EQ(S()->entryIndex, 1);
  // This play is accepted while the first start is still pending and replaces its offset, 6144
  // becoming 18432. It differs from the plain play in setting waitForGo.
  EXPECT_EQ(game::PlayStreamSlotAlt(kSlot, 2), 0);
  EXPECT_EQ(C(2).waitForGo, 1);
  EXPECT_EQ(C(2).startOffset, 9u * 2048);
  // A name the engine refuses (79 characters or more) reduces to -1.
  std::memset(S()->fileName, 'a', 100);
  // The name is written straight into the slot, past the routine that picks names by index. Entry
  // 0 is valid and the directory active, so the -1 can only come from the name.
  S()->fileName[100] = '\0';
  EXPECT_EQ(game::PlayStreamSlot(kSlot, 0), -1);
}

TEST_F(StreamSlots, PhasesLengthsAndTheGo) {
  ASSERT_EQ(game::SetStreamSlotName(kSlot, 1, 0), 0);
  EXPECT_EQ(game::IsStreamSlotIdle(kSlot), 1);
  EXPECT_EQ(game::StartPrimedStreamSlot(kSlot), -1) << "not primed";
  C(1).phase = game::kStreamPrimed;
  EXPECT_EQ(game::IsStreamSlotIdle(kSlot), 0);
  EXPECT_EQ(game::IsStreamSlotPrimed(kSlot), 1);
  EXPECT_EQ(game::StartPrimedStreamSlot(kSlot), 0);
  EXPECT_EQ(C(1).request, game::kGoRequest);
  // Two seconds of mono 48 kHz data, one played: 1000 units remain.
  C(1).phase = game::kStreamPlaying;
  // One channel of 48000 two-byte samples is 96000 bytes a second, so 192000 bytes last 2000 ms.
  // The remaining length counts from the submit position: (192000 - 96000) / 96000 is one second,
  // or 1000 ms.
  C(1).channelCount = 1;
  C(1).sampleRate = 48000;
  C(1).dataSize = 2 * 96000;
  C(1).submitPosition = 96000;
  EXPECT_EQ(game::GetStreamSlotLength(kSlot), 2000);
  EXPECT_EQ(game::GetStreamSlotRemaining(kSlot), 1000);
  EXPECT_EQ(game::PauseStreamSlotStream(kSlot), 0);
  EXPECT_EQ(C(1).request, game::kPauseRequest);
  EXPECT_EQ(game::SetStreamSlotVolume(kSlot, 0.25f), 0);
  EXPECT_EQ(float(C(1).level), 0.25f);
  EXPECT_EQ(game::StopStreamSlot(kSlot), 0);
  // A channel holds one request at a time: the stop takes the place of the pause, which nothing
  // has picked up.
  EXPECT_EQ(C(1).request, game::kStopRequest);
  // A slot without a channel: the engine refuses it; it reads idle, length 0.
  game::ResetStreamSlotRecord(kSlot);
  EXPECT_EQ(game::IsStreamSlotIdle(kSlot), 1);
  EXPECT_EQ(game::IsStreamSlotPrimed(kSlot), 0);
  EXPECT_EQ(game::GetStreamSlotLength(kSlot), 0);
  EXPECT_EQ(game::StartPrimedStreamSlot(kSlot), -1);
  C(1).phase = game::kStreamIdle;
}

// A holder is one guest word with the address of a slot allocated for it. The held calls reach the
// slot through that word, and the release frees the slot and clears the word but leaves the
// holder's own memory to the test.
TEST_F(StreamSlots, HoldersOwnTheirSlot) {
  ASSERT_EQ(game::CreateStreamSlotHolder(kHolder), kHolder);
  // The address is read now because the word is 0 after the release, and the heap check at the end
  // still needs it.
  const uint32_t slot = rex::Load<uint32_t>(kHolder);
  ASSERT_NE(slot, 0u);
  EXPECT_EQ(rex::GuestRef<StreamSlot>(slot)->channel, -1);
  Block(0, {0, 4});
  EXPECT_EQ(game::SetHeldStreamSlotName(kHolder, 3, 0), 0);
  // The refused channel 5 leaves channel 3 in place, where the next play arrives.
  EXPECT_EQ(game::SetHeldStreamSlotChannel(kHolder, 5), -1);
  // The last argument picks the entry: entry 1 starts at 4 * 2048 = 8192, whatever the 0xDEAD
  // before it.
  EXPECT_EQ(game::PlayHeldStreamSlotAlt(kHolder, 0xDEAD, 1), 0);
  EXPECT_EQ(C(3).startOffset, 4u * 2048);
  EXPECT_EQ(game::IsHeldStreamSlotIdle(kHolder), 0);
  C(3).phase = game::kStreamPrimed;
  EXPECT_EQ(game::IsHeldStreamSlotPrimed(kHolder), 1);
  EXPECT_EQ(game::StartHeldPrimedStreamSlot(kHolder), 0);
  EXPECT_EQ(game::StopHeldStreamSlot(kHolder), 0);
  EXPECT_EQ(C(3).request, game::kStopRequest);
  EXPECT_EQ(game::PlayHeldStreamSlot(kHolder, 0, 9), -1);
  C(3).phase = game::kStreamIdle;
  game::ReleaseStreamSlotObject(kHolder);
  EXPECT_EQ(rex::Load<uint32_t>(kHolder), 0u);
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(slot), 0u) << "freed";
  game::ReleaseStreamSlotObject(kHolder);  // nothing left to free
}

TEST_F(StreamSlots, TheDirectoryIsActiveAndReleasesItsTable) {
  auto d = rex::GuestRef<game::StreamDirectory>(directory_);
  EXPECT_EQ(d->active, 1);
  // The table is one word for each of the four files, 0 while the file has no block. Its address
  // is kept here because the release clears the field it is read from.
  const uint32_t table = d->blocks;
  ASSERT_NE(table, 0u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(rex::Load<uint32_t>(table + 4 * i), 0u);
  game::ReleaseStreamGlobals(directory_);
  // The release frees the table but not the directory record, which can still be read here and is
  // deleted in TearDown.
  EXPECT_EQ(d->blocks, 0u);
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(table), 0u);
  EXPECT_EQ(game::StreamDirectoryTable(), 0u);
  EXPECT_EQ(game::GetStreamEntryOffset(0, 1, 0), 0) << "no table: no block";
}

}  // namespace
